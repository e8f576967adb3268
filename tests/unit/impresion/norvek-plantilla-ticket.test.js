'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { TEXTO_IMPRESORA, cargarEn } = require('../helpers/load-script');
const { filas: FILAS, fila, cabecera } = require('../fixtures/ticket-filas');

// The printer texts are laid out by the printer text service over the code-page library.
function cargar() {
  return cargarEn({ structuredClone, TextEncoder }, ['js/hora-lima.js', 'js/payment-utils.js', ...TEXTO_IMPRESORA, 'js/ticket-template-utils.js']).NorvekPlantillaTicket;
}
const T = cargar();
const plano = (v) => JSON.parse(JSON.stringify(v));

function dorado(nombre, obtenido) {
  const archivo = path.join(__dirname, '..', 'fixtures', nombre);
  if (process.env.UPDATE_GOLDEN === '1') fs.writeFileSync(archivo, obtenido);
  assert.strictEqual(obtenido, fs.readFileSync(archivo, 'utf8'), `differs from ${nombre}`);
}

function almacen(inicial) {
  const datos = new Map(Object.entries(inicial || {}));
  return { getItem: (k) => (datos.has(k) ? datos.get(k) : null), setItem: (k, v) => datos.set(k, String(v)), datos };
}

test('template normalisation keeps every field in bounds', () => {
  const n = T.normalizarPlantilla({
    anchoPapelMm: '58',
    fuentePx: '30',
    logoAnchoMm: 'ancho',
    logoDataUrl: 'data:image/gif;base64,R0lGOD',
    separador: 'double',
    mostrarVendedor: 'false',
    mostrarPagado: false,
    mensajePie: '   ',
    textoPieAdicional: '',
    direccionEmpresa: '  ' + 'x'.repeat(300),
  });
  assert.strictEqual(n.anchoPapelMm, 58);
  assert.strictEqual(n.fuentePx, 14);
  assert.strictEqual(n.logoAnchoMm, 24);
  assert.strictEqual(n.logoDataUrl, '');
  assert.strictEqual(n.separador, 'dashed');
  assert.strictEqual(n.mostrarVendedor, true);
  assert.strictEqual(n.mostrarPagado, false);
  assert.strictEqual(n.mensajePie, 'Gracias por su compra');
  assert.strictEqual(n.textoPieAdicional, '');
  assert.strictEqual(n.direccionEmpresa.length, 240);
  for (const [entrada, ancho, fuente, logo] of [
    [{ anchoPapelMm: 57, fuentePx: 2, logoAnchoMm: 99 }, 80, 8, 45],
    [{ anchoPapelMm: 58, fuentePx: 11.5, logoAnchoMm: '30' }, 58, 11.5, 30],
    [{ anchoPapelMm: null, fuentePx: null, logoAnchoMm: true }, 80, 10, 24],
  ]) {
    const r = T.normalizarPlantilla(entrada);
    assert.deepStrictEqual([r.anchoPapelMm, r.fuentePx, r.logoAnchoMm], [ancho, fuente, logo], JSON.stringify(entrada));
  }
  assert.strictEqual(T.normalizarPlantilla({ logoDataUrl: 'DATA:IMAGE/JPG;base64,/9j/' }).logoDataUrl, 'DATA:IMAGE/JPG;base64,/9j/');
  for (const malo of [null, 'texto', 5, [1]]) assert.deepStrictEqual(plano(T.normalizarPlantilla(malo)), plano(T.PLANTILLA_DEFAULT));
  assert.ok(Object.isFrozen(T.PLANTILLA_DEFAULT));
});

test('template storage: damaged values fall back, saving normalises', () => {
  assert.strictEqual(T.obtenerPlantilla(almacen({ norvekPlantillaTicketV1: '{no json' })).anchoPapelMm, 80);
  assert.strictEqual(T.obtenerPlantilla({ getItem() { throw new Error('x'); } }).fuentePx, 10);
  assert.strictEqual(T.obtenerPlantilla(null).separador, 'dashed');
  const a = almacen();
  const g = T.guardarPlantilla({ anchoPapelMm: 58, fuentePx: 99 }, a);
  assert.strictEqual(g.fuentePx, 14);
  assert.strictEqual(JSON.parse(a.datos.get('norvekPlantillaTicketV1')).anchoPapelMm, 58);
  assert.throws(() => T.guardarPlantilla({}, {}), { message: 'El almacenamiento local no está disponible.' });
});

test('number reading', () => {
  for (const [v, n, m] of [
    ['S/ 7,5', 7.5, '7.50'],
    [12, 12, '12.00'],
    ['1,234.50', 0, '0.00'],
    [null, 0, '0.00'],
    ['-3.2', -3.2, '-3.20'],
    ['abc', 0, '0.00'],
  ]) {
    assert.strictEqual(T.numeroTicket(v), n, String(v));
    assert.strictEqual(T.monedaTicket(v), m, String(v));
  }
});

test('document type from the series', () => {
  for (const [serie, tipo] of [
    ['F001-00012', 'FACTURA ELECTRÓNICA'],
    ['FACTURA ELECTRONICA F001-12', 'FACTURA ELECTRÓNICA'],
    ['b001-5', 'BOLETA ELECTRÓNICA'],
    ['DOC B001-000123', 'BOLETA ELECTRÓNICA'],
    ['T001-88', 'TICKET DE VENTA'],
    ['88', 'TICKET DE VENTA'],
    ['', 'TICKET DE VENTA'],
  ]) {
    assert.strictEqual(T.tipoDocumentoDesdeSerie(serie), tipo, serie);
  }
});

test('ticket record from the rows', () => {
  const filas = T.filasTicket(FILAS);
  assert.strictEqual(filas.length, 2);
  const t = T.construirTicket(filas, { comprobantebuscar: 'B001-000123', total: 99 }, { mostrarVendedor: false }, 'OTRO');
  assert.strictEqual(t.empresa.nombre, 'COMERCIAL <b>ANDINA</b> S.A.C.');
  assert.strictEqual(t.empresa.ruc, '20123456789');
  assert.strictEqual(t.tipoDocumento, 'BOLETA ELECTRÓNICA');
  assert.strictEqual(t.mostrarTributos, true);
  assert.strictEqual(t.vendedor, 'ROSA QUISPE');
  assert.deepStrictEqual(plano(t.items), [
    { codigo: '1001', descripcion: 'ARROZ COSTEÑO EXTRA GRANO LARGO BOLSA 5KG', cantidad: '2', precioUnitario: '3.50', total: '7.00' },
    { codigo: 'P2', descripcion: 'Aceite', cantidad: '1', precioUnitario: '13.00', total: '13.00' },
  ]);
  assert.deepStrictEqual([t.total, t.pagado, t.vuelto, t.subtotal, t.igv], ['20.00', '50.00', '30.00', '16.95', '3.05']);
  assert.strictEqual(t.plantilla.mostrarVendedor, false);

  // Empty positions: paid equals total, generic customer and company, stored seller name.
  const vacia = T.construirTicket([fila({ 66: '', 31: '', 18: '', 25: '' }).split('|')], { ncodigo: 'T001-55', total: '12.5' }, null, 'JUAN');
  assert.deepStrictEqual(
    [vacia.empresa.nombre, vacia.cliente, vacia.items[0].cantidad, vacia.items[0].descripcion, vacia.total, vacia.pagado, vacia.vuelto, vacia.vendedor, vacia.mostrarTributos],
    ['EMPRESA NO INFORMADA', 'CLIENTES VARIOS', '1', 'Producto', '12.50', '12.50', '0.00', 'JUAN', false]
  );
  const cero = T.construirTicket([fila({ 18: '10', 25: '0.00', 66: '1.50' }).split('|')], {}, null, '');
  assert.deepStrictEqual([cero.pagado, cero.vuelto, cero.items[0].cantidad], ['0.00', '0.00', '1.50']);
  assert.throws(() => T.construirTicket(T.filasTicket('solo|cabecera'), {}), { message: 'El comprobante no contiene detalle para mostrar.' });
});

function ticketFijo(plantilla) {
  return T.construirTicket(T.filasTicket(FILAS), { comprobantebuscar: 'B001-000123' }, plantilla, '');
}

test('template text at 80 and 58 mm (golden)', () => {
  const t80 = T.generarTextoTicketSerial(ticketFijo(), { anchoPapelMm: 80, telefonoEmpresa: '01 555 1234', textoPieAdicional: 'Vuelva pronto' });
  const t58 = T.generarTextoTicketSerial(ticketFijo(), { anchoPapelMm: 58, direccionEmpresa: 'x' });
  dorado('ticket-texto-80.txt', t80);
  dorado('ticket-texto-58.txt', t58);
  assert.ok(t80.split('\n').includes('-'.repeat(42)));
  assert.ok(t58.split('\n').includes('-'.repeat(32)));
  // 80 mm printers with 48 columns (Font A on 576 dots) get lines of 48; any other value is 42.
  const t48 = T.generarTextoTicketSerial(ticketFijo(), { anchoPapelMm: 80, columnas80: 48 });
  assert.ok(t48.split('\n').includes('-'.repeat(48)) && t48.split('\n').every((l) => [...l].length <= 48));
  assert.deepStrictEqual([48, '48', 32, 'x', undefined].map((c) => T.normalizarPlantilla({ columnas80: c }).columnas80), [48, 48, 42, 42, 42]);
  assert.ok(t80.split('\n').includes('P.Unit S/ 3.50' + ' '.repeat(21) + 'S/ 7.00'));
  const sinPrecio = T.generarTextoTicketSerial(ticketFijo(), { mostrarPrecioUnitario: false });
  assert.ok(sinPrecio.split('\n').includes(' '.repeat(35) + 'S/ 7.00'));
  // A ticket has no tax lines; a boleta loses them only through the switch.
  const ticket = T.construirTicket(T.filasTicket(FILAS), { comprobantebuscar: 'T001-55' }, null, '');
  assert.ok(!T.generarTextoTicketSerial(ticket, {}).includes('IGV: S/'));
  assert.ok(!T.generarTextoTicketSerial(ticketFijo(), { mostrarTributos: false }).includes('IGV: S/'));
  assert.ok(T.generarTextoTicketSerial(ticketFijo(), {}).includes('IGV: S/ 3.05'));
  // A word longer than the line is split at the paper's width (the printer would break it there
  // anyway); nothing of it is dropped.
  const largo = { ...ticketFijo(), items: [{ cantidad: '1', descripcion: 'corto ' + 'L'.repeat(40) + ' fin', precioUnitario: '1.00', total: '1.00' }] };
  const lineas = T.generarTextoTicketSerial(largo, { anchoPapelMm: 58 }).split('\n');
  assert.ok(lineas.includes('1 x corto') && lineas.includes('L'.repeat(32)) && lineas.includes('L'.repeat(8) + ' fin'));
});

test('emission text (golden) with the series from the emission answer', () => {
  const filas = T.filasTicket(FILAS);
  const empresa = { nombre: 'COMERCIAL ANDINA', ruc: '', extraComprobante: ' Jr. Lima 100 ', extraTicket: 'Gracias', subdominio: 'andina' };
  // Instants in UTC: the paper shows Lima time (UTC−5), whatever the zone of this machine.
  const opciones = { ahora: new Date('2026-07-27T05:05:00Z'), sitioConsulta: 'https://{subdominio}.cpe.example/buscar' };
  const boleta = T.generarTextoEmision(filas, empresa, { ...opciones, serie: 'B001-00000045' });
  dorado('ticket-emision-boleta.txt', boleta);
  assert.ok(boleta.includes('BOLETA ELECTRONICA'));
  assert.ok(boleta.includes('RUC : 20123456789'));
  assert.ok(boleta.includes('FECHA   : 27/07/2026 12:05 AM'));
  assert.ok(boleta.includes('         SUBTOTAL  S/ 16.95'));
  assert.ok(boleta.includes('           VUELTO  S/ 30.00'));
  assert.ok(boleta.endsWith('\n\n\n\n'));
  // Descriptions wrap at their blanks to the paper's width.
  assert.ok(boleta.includes('\nARROZ COSTEÑO EXTRA GRANO LARGO\nBOLSA 5KG\n'));
  const ticket = T.generarTextoEmision(filas, {}, { ...opciones, ahora: new Date('2026-07-27T18:07:00Z'), serie: 'T001-88' });
  dorado('ticket-emision-ticket.txt', ticket);
  assert.ok(ticket.includes('     TICKET\n   T001-88\n'));
  assert.ok(!ticket.includes('SUBTOTAL'));
  assert.ok(ticket.includes('\n TELEFONO : 987654321'));
  assert.ok(ticket.includes('01:07 PM'));
  // A backend that puts the series in position 5 decides the type from it.
  const pos5 = T.generarTextoEmision([fila({ ...cabecera, 5: 'F001-77', 25: '0.00' }).split('|')], {}, opciones);
  assert.ok(pos5.includes('FACTURA ELECTRONICA') && pos5.includes('     F001-77'));
  assert.ok(pos5.includes('           VUELTO  S/ 0.00'));
});

test('HTML document escapes every value and follows the switches', () => {
  const html = T.generarHtmlTicket(ticketFijo({ logoDataUrl: 'data:image/png;base64,AAA"onerror="x' }));
  assert.ok(html.includes('COMERCIAL &lt;b&gt;ANDINA&lt;/b&gt; S.A.C.'));
  assert.ok(html.includes('María O&#039;Neil &quot;La Tía&quot; &lt;i&gt;'));
  assert.ok(!html.includes('<b>ANDINA'));
  assert.ok(html.includes('src="data:image/png;base64,AAA&quot;onerror=&quot;x"'));
  assert.ok(html.includes('size:80mm auto') && html.includes('width:76mm'));
  assert.ok(html.includes('Subtotal') && html.includes('P. unitario <span class="monto">S/ 3.50</span>'));
  const t = T.construirTicket(T.filasTicket(FILAS), { comprobantebuscar: 'T001-9' }, { anchoPapelMm: 58, separador: 'dotted', mostrarPrecioUnitario: false }, '');
  const h58 = T.generarHtmlTicket(t);
  assert.ok(h58.includes('size:58mm auto') && h58.includes('1px dotted #000'));
  assert.ok(!h58.includes('Subtotal') && !h58.includes('P. unitario'));
});

test('PDF file name', () => {
  assert.strictEqual(T.nombreArchivoPdf('B001-00000045'), 'B001-00000045.pdf');
  assert.strictEqual(T.nombreArchivoPdf('F 001/7'), 'F_001_7.pdf');
  assert.strictEqual(T.nombreArchivoPdf(''), 'ticket.pdf');
});

test('printer texts carry no control bytes from backend fields: ESC p (drawer) and GS V (cut) are dropped', () => {
  const CAJON = '\x1Bp\x00\x19\xFA'; // ESC p 0 25 250: open the cash drawer
  const CORTE = '\x1DV\x00'; // GS V 0: cut the paper
  const hostil = [
    fila(Object.fromEntries(Array.from({ length: 72 }, (_, i) => [i, 'COL' + i]))),
    fila({ ...cabecera, 48: `ANA${CORTE} TORRES`, 31: `PAN${CAJON} FRANCES\tx6`, 41: '2.00', 58: '2.00', 66: '1' }),
  ].join('¬');
  const filas = T.filasTicket(hostil);
  const textos = {
    emision: T.generarTextoEmision(filas, { nombre: `TIENDA${CAJON}`, ruc: '' }, { ahora: new Date('2026-07-27T17:00:00Z'), serie: `B001-9${CORTE}` }),
    plantilla: T.generarTextoTicketSerial(T.construirTicket(filas, { comprobantebuscar: 'B001-9' }, {}, ''), { textoEncabezado: `Hola${CORTE}` }),
  };
  for (const [nombre, t] of Object.entries(textos)) {
    // Nothing below a blank survives except the line feed; DEL and C1 controls neither.
    // eslint-disable-next-line no-control-regex -- control characters are what is looked for
    assert.doesNotMatch(t, /[\x00-\x09\x0B-\x1F\x7F-\x9F]/, nombre);
    assert.ok(t.includes('ANAV TORRES'), nombre);
    assert.ok(t.includes('PANp'), nombre);
    assert.ok(t.includes(' x6'), `${nombre}: a tab becomes a blank`);
  }
  assert.ok(textos.emision.includes('B001-9V'));
  assert.ok(textos.plantilla.includes('HolaV'));
});

test('a pre-sale reads as one on screen, in the PDF and on paper: nothing paid, no change, the amount still due', () => {
  const filas = T.filasTicket(FILAS);
  const t = T.construirTicket(filas, { ncodigo: '278010', comprobantebuscar: '', preventa: true }, null, '');
  assert.deepStrictEqual([t.esPreventa, t.tipoDocumento, t.mostrarTributos], [true, 'PREVENTA - PENDIENTE DE PAGO', false]);
  const html = T.generarHtmlTicket(t);
  const serial = T.generarTextoTicketSerial(t, {});
  for (const [nombre, textoTicket] of [['html', html], ['serial', serial]]) {
    assert.ok(!/pagado|vuelto/i.test(textoTicket), `${nombre}: ${textoTicket}`);
    assert.ok(/por pagar/i.test(textoTicket) && textoTicket.includes('20.00'), nombre);
    assert.ok(textoTicket.includes('PREVENTA - PENDIENTE DE PAGO'), nombre);
  }
  const emision = T.generarTextoEmision(filas, {}, { ahora: new Date('2026-07-27T18:07:00Z'), preventa: true });
  assert.ok(emision.includes('     PREVENTA\n   PENDIENTE DE PAGO\n'), emision);
  assert.ok(emision.includes('        POR PAGAR  S/ 20.00') && !/PAGADO|VUELTO| {5}TICKET\n/.test(emision), emision);
  // An emitted sale listed as such keeps its paid amount.
  const vendido = T.construirTicket(filas, { ncodigo: '278011', comprobantebuscar: 'T001-9', preventa: false }, null, '');
  assert.ok(T.generarHtmlTicket(vendido).includes('Pagado'));
});

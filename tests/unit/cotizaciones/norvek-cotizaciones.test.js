'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const { cargarScripts, AlmacenFalso, simple } = require('../helpers/load-script');

const ENLACES = { URL_OSTRABOT: 'https://wa.me/51900000009?text=Hola%20quiero%20cotizar', URL_NORVEK_PRO: 'https://tienda.example/norvek' };

function cargar(opciones = {}) {
  const pagina = cargarScripts(['js/norvek-palabras.js', 'js/norvek-storage.js', 'js/payment-utils.js', 'js/quotation-utils.js'], { settings: ENLACES, ...opciones });
  return { ...pagina, C: pagina.window.NorvekCotizaciones };
}

test('a quotation record is normalised: items, totals, fixed members', () => {
  const { C, reloj } = cargar();
  const r = C.normalizarCotizacion({
    id: '  ',
    fecha: 'ayer',
    cliente: '   ',
    documento: ' 12345678 ',
    moneda: 'USD',
    estado: 'EMITIDA',
    afectaCaja: true,
    total: 0,
    items: [
      { codigo: ' 7 ', descripcion: ' Arroz ', cantidad: 2, precio: '3,50' },
      { descripcion: 'Sin cantidad', cantidad: 0, precio: 9 },
      { descripcion: '', cantidad: '1,5', precio: -4, total: 'x' },
      { descripcion: 'Con total', cantidad: '3', precio: '1', total: '2,40' },
      { descripcion: 'Negativa', cantidad: -1, precio: 5 },
      'no es un registro',
    ],
  });
  assert.match(r.id, /^COT-20231114221320-[0-9A-Z]{5}$/);
  assert.equal(r.numero, r.id);
  assert.equal(r.fecha, new Date(reloj.ahora()).toISOString());
  assert.equal(r.cliente, 'CLIENTE VARIOS');
  assert.equal(r.documento, '12345678');
  assert.deepEqual([r.moneda, r.estado, r.afectaCaja], ['PEN', 'LOCAL', false]);
  assert.deepEqual(simple(r.items), [
    { codigo: '7', descripcion: 'Arroz', cantidad: 2, precio: 3.5, total: 7 },
    { codigo: '', descripcion: 'Producto', cantidad: 1.5, precio: 0, total: 0 },
    { codigo: '', descripcion: 'Con total', cantidad: 3, precio: 1, total: 2.4 },
  ]);
  assert.equal(r.total, 9.4, 'a total of 0 is the sum of the items');
  assert.deepEqual(simple(r.plantilla), simple(C.PLANTILLA_DEFAULT));

  for (const [total, esperado] of [['12,5', 12.5], ['abc', 7], [null, 7], ['0,00', 7]]) {
    const c = C.normalizarCotizacion({ total, items: [{ descripcion: 'A', cantidad: 2, precio: 3.5 }] });
    assert.equal(c.total, esperado, `total ${total}`);
  }
  const dada = C.normalizarCotizacion({ id: ' COT-1 ', numero: 'N-9', fecha: '2026-07-27T15:04:05Z' });
  assert.deepEqual([dada.id, dada.numero, dada.fecha], ['COT-1', 'N-9', '2026-07-27T15:04:05.000Z']);
});

test('the store keeps the 150 newest, replaces by id and survives damaged content', () => {
  const { C, localStorage, window } = cargar();
  const item = [{ descripcion: 'Pan', cantidad: 1, precio: 1 }];
  const base = Date.parse('2026-01-01T00:00:00Z');
  const guardadas = [];
  for (let i = 0; i < 150; i++) guardadas.push({ id: `Q${i}`, fecha: new Date(base + i * 60000).toISOString(), items: item });
  localStorage.setItem('norvekCotizacionesLocalesV1', JSON.stringify(guardadas));
  C.guardar({ id: 'Q150', fecha: new Date(base + 150 * 60000).toISOString(), items: item });
  const lista = C.listar();
  assert.equal(lista.length, 150);
  assert.equal(lista[0].id, 'Q150');
  assert.equal(lista[149].id, 'Q1', 'the oldest (Q0) was dropped');
  assert.equal(JSON.parse(window.NorvekStorage.leerTexto('norvekCotizacionesLocalesV1')).length, 150);

  C.guardar({ id: 'Q5', cliente: 'Otra vez', fecha: new Date(base + 999 * 60000).toISOString(), items: item });
  const despues = C.listar();
  assert.equal(despues.length, 150);
  assert.deepEqual([despues[0].id, despues[0].cliente], ['Q5', 'Otra vez']);
  assert.equal(despues.filter((c) => c.id === 'Q5').length, 1);

  assert.equal(C.eliminar('Q5'), true);
  assert.equal(C.eliminar('Q5'), false);
  assert.equal(C.eliminar(''), false);
  assert.equal(C.listar().length, 149);

  localStorage.setItem('norvekCotizacionesLocalesV1', '{roto');
  assert.deepEqual(simple(C.listar()), []);
  C.guardar({ id: 'nueva', items: item });
  assert.deepEqual(simple(C.listar().map((c) => c.id)), ['nueva']);
  localStorage.setItem('norvekCotizacionesLocalesV1', JSON.stringify({ no: 'lista' }));
  assert.deepEqual(simple(C.listar()), []);
});

test('saving fails with the user-facing messages and leaves the store alone', () => {
  const { C, localStorage } = cargar({ localStorage: { norvekCotizacionesLocalesV1: '[]' } });
  assert.throws(() => C.guardar({ items: [{ descripcion: 'X', cantidad: 0, precio: 5 }] }), {
    message: 'Agrega al menos un producto antes de guardar la cotización.',
  });
  assert.equal(localStorage.getItem('norvekCotizacionesLocalesV1'), '[]');

  const item = [{ descripcion: 'Pan', cantidad: 1, precio: 1 }];
  const lleno = cargar({ localStorage: new AlmacenFalso({}, { lleno: true }) }).C;
  for (const [nombre, accion] of [
    ['guardar in a full store', () => lleno.guardar({ items: item })],
    ['guardarPlantilla in a full store', () => lleno.guardarPlantilla({})],
    ['guardar with a read-only storage', () => C.guardar({ items: item }, { getItem: () => null })],
  ]) {
    assert.throws(accion, { message: 'No se encontró almacenamiento local disponible.' }, nombre);
  }
  assert.equal(lleno.eliminar('x'), false);
});

test('the quotation template is cut, clamped and defaulted', () => {
  const { C } = cargar();
  const casos = [
    [{ vigenciaDias: 400 }, 'vigenciaDias', 365],
    [{ vigenciaDias: 0 }, 'vigenciaDias', 7],
    [{ vigenciaDias: 'abc' }, 'vigenciaDias', 7],
    [{ vigenciaDias: '12,6' }, 'vigenciaDias', 13],
    [{ vigenciaDias: -3 }, 'vigenciaDias', 1],
    [{ logoAnchoMm: 10 }, 'logoAnchoMm', 16],
    [{ logoAnchoMm: 99 }, 'logoAnchoMm', 55],
    [{ logoAnchoMm: '' }, 'logoAnchoMm', 29],
    [{ color: '#16754' }, 'color', '#167544'],
    [{ color: 'red' }, 'color', '#167544'],
    [{ color: ' #A1b2C3 ' }, 'color', '#A1b2C3'],
    [{ titulo: '   ' }, 'titulo', 'COTIZACIÓN'],
    [{ rucEmpresa: ' 20123456789 ' }, 'rucEmpresa', '20123456789'],
    [{ empresa: 5 }, 'empresa', '5'],
    [{ empresa: { a: 1 } }, 'empresa', 'NORVEK PRO'],
    [{ logoDataUrl: 'data:image/gif;base64,R0lGODlh' }, 'logoDataUrl', ''],
    [{ logoDataUrl: 'data:image/png;base64,iVBORw0KGgo=" onerror="x' }, 'logoDataUrl', ''],
    [{ logoDataUrl: 'data:image/png;base64,iVBORw0KGgo=' }, 'logoDataUrl', 'data:image/png;base64,iVBORw0KGgo='],
    [{ logoDataUrl: 'data:image/webp;base64,UklGRg==' }, 'logoDataUrl', 'data:image/webp;base64,UklGRg=='],
  ];
  for (const [entrada, campo, esperado] of casos) {
    assert.equal(C.normalizarPlantilla(entrada)[campo], esperado, JSON.stringify(entrada));
  }
  const largos = C.normalizarPlantilla({ empresa: 'E'.repeat(150), terminos: 't'.repeat(2000), cuentasBancarias: 'c'.repeat(1300) });
  assert.deepEqual([largos.empresa.length, largos.terminos.length, largos.cuentasBancarias.length], [100, 1600, 1200]);
  assert.ok(Object.isFrozen(C.PLANTILLA_DEFAULT));
  assert.deepEqual(Object.keys(C.normalizarPlantilla({ ajeno: 1 })).sort(), Object.keys(C.PLANTILLA_DEFAULT).sort());

  const { C: C2, window } = cargar({ localStorage: { norvekPlantillaCotizacionV1: '[1,2]' } });
  assert.deepEqual(simple(C2.obtenerPlantilla()), simple(C2.PLANTILLA_DEFAULT));
  const guardada = C2.guardarPlantilla({ empresa: ' Bodega Sol ', vigenciaDias: 400 });
  assert.equal(guardada.vigenciaDias, 365);
  assert.equal(JSON.parse(window.NorvekStorage.leerTexto('norvekPlantillaCotizacionV1')).empresa, 'Bodega Sol');
  assert.equal(C2.obtenerPlantilla().empresa, 'Bodega Sol');
});

test('WhatsApp text of a quotation', () => {
  const { C } = cargar();
  const plantilla = { empresa: 'Bodega Sol', titulo: 'COTIZACIÓN', vigenciaDias: 15, cuentasBancarias: 'BCP · PEN · 123', pie: '' };
  const texto = C.textoParaWhatsApp(
    {
      numero: 'COT-7',
      fecha: '2026-07-27T15:04:05Z',
      cliente: 'Ana Díaz',
      direccion: 'Jr. Lima 1',
      items: [
        { descripcion: 'Arroz', cantidad: 2, precio: 3.5 },
        { descripcion: 'Azúcar', cantidad: '1,25', precio: '4' },
      ],
      plantilla: { empresa: 'La del registro' },
    },
    plantilla
  );
  assert.equal(
    texto,
    [
      '*Bodega Sol · COTIZACIÓN*',
      'Propuesta comercial',
      'N.° COT-7',
      `Fecha: ${C.fechaPeru('2026-07-27T15:04:05Z')}`,
      'No es comprobante y no afecta caja.',
      '',
      'Cliente: Ana Díaz',
      'Dirección: Jr. Lima 1',
      '',
      '*Detalle:*',
      '1. Arroz · 2 x S/ 3.50 = S/ 7.00',
      '2. Azúcar · 1.25 x S/ 4.00 = S/ 5.00',
      '',
      '*TOTAL COTIZADO: S/ 12.00*',
      'Vigencia: 15 días',
      'Forma de pago: Por coordinar',
      'Entrega: Recojo o envío coordinado',
      'Precios sujetos a disponibilidad y confirmación.',
      '',
      '*Cuentas bancarias:*',
      'BCP · PEN · 123',
      '',
      '*Términos y condiciones:*',
      C.PLANTILLA_DEFAULT.terminos,
      'Gracias por confiar en nosotros.',
      '',
      `🤖 Crea cotizaciones con OstraBot: ${ENLACES.URL_OSTRABOT}`,
      `📱 Cotización generada por Norvek Pro: ${ENLACES.URL_NORVEK_PRO}`,
    ].join('\n')
  );
  // Lima time whatever the device's zone: 15:04 UTC is 10:04 in Lima.
  assert.match(C.fechaPeru('2026-07-27T15:04:05Z'), /27.*jul.*2026.*10:04/);
  // Without an active template the record's own shapes the text.
  assert.match(C.textoParaWhatsApp({ plantilla: { empresa: 'La del registro' } }), /^\*La del registro · COTIZACIÓN\*/);
  for (const [dias, linea] of [[1, 'Vigencia: 1 día'], [2, 'Vigencia: 2 días']]) {
    assert.ok(C.textoParaWhatsApp({}, { ...plantilla, vigenciaDias: dias }).split('\n').includes(linea), linea);
  }
});

test('a WhatsApp number is nine digits starting with 9; +51 is added', () => {
  const { C } = cargar();
  for (const [tecleado, esperado] of [
    ['987 654 321', '51987654321'],
    ['987-654-321', '51987654321'],
    [987654321, '51987654321'],
    ['87654321', null],
    ['887654321', null],
    ['51987654321', null],
    ['9876543210', null],
    ['', null],
    [null, null],
  ]) {
    if (esperado) assert.equal(C.numeroWhatsApp(tecleado), esperado);
    else {
      assert.throws(() => C.numeroWhatsApp(tecleado), {
        message: 'Ingresa los 9 dígitos del celular peruano; el código +51 ya está incluido.',
      }, String(tecleado));
    }
  }
});

test('the order on the sale screen becomes a quotation', () => {
  const dom = new JSDOM(`<table><tbody id="tbodyproductos">
      <tr><td>Arroz</td><td class="countable" ncodproducto="101" cproductodesc="Arroz &lt;b&gt;" ncantidad="2" nprecio="3.50" ntotal="7.00"></td></tr>
      <tr><td class="countable" ncodproducto="102" cproductodesc="Aceite" ncantidad="1" nprecio="9,90" ntotal=""></td></tr>
    </tbody></table>
    <table><tbody><tr><td class="countable" ncodproducto="999" cproductodesc="Fuera del carrito" ncantidad="1" nprecio="1"></td></tr></tbody></table>
    <input id="txtrazonsocial" value=" Ana Díaz "><input id="txtNumeroDni" value="12345678">
    <input id="txtdireccioncliente" value=""><input id="txttelefonocliente" value="987654321">
    <span id="txttotalventa">16.90</span>`);
  const { C } = cargar({
    localStorage: {
      gsempresaglobal: 'TKDEMO0001',
      gsalmacen: 'Almacén viejo',
      nombrevendedor: 'MARIA',
      norvekPlantillaCotizacionV1: JSON.stringify({ empresa: 'Bodega Sol' }),
    },
  });
  const c = C.capturarDesdePos(dom.window.document);
  assert.deepEqual(
    simple(c.items.map((it) => [it.codigo, it.descripcion, it.cantidad, it.precio, it.total])),
    [['101', 'Arroz <b>', 2, 3.5, 7], ['102', 'Aceite', 1, 9.9, 9.9]]
  );
  assert.deepEqual(
    [c.cliente, c.documento, c.direccion, c.telefono, c.empresa, c.almacen, c.vendedor, c.total, c.plantilla.empresa],
    ['Ana Díaz', '12345678', '', '987654321', 'TKDEMO0001', 'Almacén viejo', 'MARIA', 16.9, 'Bodega Sol']
  );
});

'use strict';
// The past-sales panel end to end: sales recorded in the real sandbox, listed, annulled,
// reprinted (named queue and a faked serial printer), sent as receipts, and the cash closing
// checked against the sandbox's own sums, its print job, the serial bytes and the saved PDF.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');

const { abrirPrimeraTarjeta, iniciarEntorno } = require('./harness');
const { leer: leerEscPos } = require('../unit/helpers/lector-escpos');
const CodepageEncoder = require('@point-of-sale/codepage-encoder');

let entorno;
test.before(async () => {
  entorno = await iniciarEntorno();
});
test.after(async () => {
  if (entorno) await entorno.cerrar();
});

const TOKEN = 'TKDEMO0001';
const control = (ruta, cuerpo) => entorno.sandbox.control(ruta, cuerpo);

// An EmitirV3 body as the sale screen sends it: kind "8" ticket, "2" boleta; lines of
// [product, quantity, line total]; `extra` replaces members (customer, payment parts).
function venta(tipo, lineas, extra = {}) {
  const total = Math.round(lineas.reduce((s, l) => s + l[2], 0) * 100) / 100;
  return {
    token: TOKEN,
    CCONEXION: 'string',
    NCODEMPRESA: 1,
    CTELEFONO: '',
    NPEDIDO: '0',
    CDIRECCION: 'AV. LOS PINOS 123',
    CCODDOCUMENTOIMP: tipo,
    CCODCLIENTE: 3,
    CNOMBRECLIENTE: 'CLIENTES VARIOS',
    CCODDOCCLIENTE: '01',
    CNUMDOCCLIENTE: '88888888',
    CCODVENDEDOR: '2',
    CCODALMACEN: '1',
    NTOTAL: total,
    CESTADOFAC: '3',
    NMONTOPAGADO: total,
    NMONTOPENDIENTE: 0,
    COBSERVACIONES: 'EFECTIVO',
    CUSERCREA: `EFECTIVO:${total}`,
    CLOCALHOST: 'principal1',
    COBSERVACIONES2: '',
    DetalleComprobante: lineas.map(([codigo, cantidad, t], i) => ({
      NITEM: i + 1,
      NCODPRODUCTO: codigo,
      CPRODUCTODESC: 'PRODUCTO',
      NCANTIDAD: cantidad,
      NVENTATOTAL: String(t),
      NVAL_UNI: '1.00',
    })),
    PagoCabs: [{ NPAGOTOTAL: total, NMONTOVENTA: total, NVUELTO: 0, NCAJA: '1' }],
    ...extra,
  };
}

async function emitir(cuerpo) {
  const r = await entorno.sandbox.post('/Norvek/EmitirV3', cuerpo);
  assert.strictEqual(r.Exito, true, JSON.stringify(r));
  const id = JSON.parse(r.Rpta).NCODFACTURA;
  return (await control('/__test/document', { id })).document;
}

const stock = async (producto) => (await control('/__test/stock', { product: producto, warehouse: 1 })).stock;

// The sale screen with the serial printer faked, as a cashier with a till user signs in.
const abrir = ({ sesion = {}, ...op } = {}) => entorno.abrirPuntoVenta({ ...op, impresora: true, sesion: { gsUsuarioCaja: 'CAJERO01', ...sesion } });

async function abrirPanel(pagina) {
  await pagina.click('#btncargarventa');
  await pagina.locator('#offcanvasWithBackdropCargarVenta.show').waitFor();
}

// The panel's message once a search has ended, whether the panel is open or not.
const listado = (pagina, mensaje) => pagina.locator('#mensajeCargarVenta', { hasText: mensaje }).waitFor({ state: 'attached' });

async function buscar(pagina, mensaje) {
  await pagina.click('#btnbuscarventas');
  await listado(pagina, mensaje);
}

const fila = (pagina, serie) => pagina.locator('#tbodyCargarVenta tr', { hasText: serie });
const alertaVisible = (pagina, texto) => pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: texto }).waitFor();
const cerrarAlerta = (pagina) => pagina.locator('#norvekAlertVisual').getByRole('button', { name: 'Entendido' }).click();
const resumen = async (pagina) => [
  (await pagina.textContent('#cantidadVentasEmitidas')).trim(),
  (await pagina.textContent('#totalVentasEmitidas')).trim(),
];

test('three sales listed with count and total; annulling one returns stock, writes the kardex and drops the total', async () => {
  await control('/__test/reset');
  const a = await emitir(venta('8', [['101', '1', 4]]));
  const b = await emitir(
    venta('2', [['102', '1', 5.5]], { CNOMBRECLIENTE: '<img src=x onerror="window.__inyectado=1">ANA', CDIRECCION: '<b>JR. UNO</b>' })
  );
  const c = await emitir(venta('8', [['101', '2', 10]]));
  const stockAntes = await stock(101);
  const { contexto, pagina, red } = await abrir();
  try {
    // The list was loaded at start (today, all warehouses) and the filters then took their defaults.
    await listado(pagina, 'Cargado 3 registros.');
    await abrirPanel(pagina);
    const [primera] = red.procedimiento('spvnt_pedidoscsvweb4');
    assert.strictEqual(primera.ruta, '/chatrelay/Ejecutarv2');
    assert.strictEqual(primera.cuerpo.COBSERVACIONES, '{|fecha|:||,|cliente|:||,|nrocliente|:||,|ncodalmacen|:|0|}');
    assert.strictEqual(primera.cuerpo.CKEY, 'DEMO');
    const hoy = await pagina.evaluate(() => new Date().toLocaleDateString('en-CA'));
    assert.strictEqual(await pagina.inputValue('#fechaCargarVenta'), hoy);
    await pagina.waitForFunction(() => document.getElementById('cboalmacenCargarVenta').value === '1');
    assert.deepStrictEqual(await pagina.$$eval('#cboalmacenCargarVenta option', (o) => o.map((x) => [x.value, x.textContent.trim()])).then((l) => l[0]), ['0', 'TODOS']);

    assert.deepStrictEqual(await resumen(pagina), ['3', 'S/ 19.50']);
    assert.strictEqual(await pagina.locator('#tbodyCargarVenta tr').count(), 3);
    // Names and addresses from the backend are text, never markup.
    assert.strictEqual((await fila(pagina, b.CNUMFACTURA).locator('.norvek-pedido-cliente').textContent()).trim(), '<img src=x onerror="window.__inyectado=1">ANA-<b>JR. UNO</b>');
    assert.strictEqual(await pagina.locator('#tbodyCargarVenta img, #tbodyCargarVenta b').count(), 0);
    assert.strictEqual(await pagina.evaluate(() => window.__inyectado), undefined);
    // The receipt service's address is column 6 of the rows.
    assert.match(await pagina.evaluate(() => localStorage.getItem('urlwhatsapp')), /^http:\/\/[^/]+\/recibos$/);

    // Cancelling the confirmation sends nothing.
    await fila(pagina, c.CNUMFACTURA).locator('[data-accion="anular"]').click();
    const dialogo = pagina.locator('.norvek-dialog-overlay', { hasText: 'Anular venta' });
    await dialogo.waitFor();
    assert.match(
      await dialogo.textContent(),
      new RegExp(`¿Está seguro de que desea anular la venta ${c.CNUMFACTURA} por S/ 10\\.00\\?[\\s\\S]*Esta acción no se puede deshacer\\.`)
    );
    await dialogo.getByRole('button', { name: 'Cancelar' }).click();
    assert.strictEqual(red.procedimiento('spVNT_ANULARVENTA').length, 0);

    await fila(pagina, c.CNUMFACTURA).locator('[data-accion="anular"]').click();
    await pagina.locator('.norvek-dialog-danger', { hasText: 'Anular venta' }).click();
    await alertaVisible(pagina, 'Venta anulada correctamente');
    assert.strictEqual(red.procedimiento('spVNT_ANULARVENTA')[0].cuerpo.parametros, `${c.NCODFACTURA}|CAJERO01|prueba`);
    await cerrarAlerta(pagina);
    // Searched again with the current filters: the annulled sale stays, no longer emitted.
    await pagina.waitForFunction(() => document.getElementById('cantidadVentasEmitidas').textContent.trim() === '2');
    assert.deepStrictEqual(await resumen(pagina), ['2', 'S/ 9.50']);
    assert.match(await fila(pagina, 'ANULADA').textContent(), /10\.00/);
    const ultima = red.procedimiento('spvnt_pedidoscsvweb4').at(-1).cuerpo.COBSERVACIONES;
    assert.strictEqual(ultima, `{|fecha|:|${hoy}|,|cliente|:||,|nrocliente|:||,|ncodalmacen|:|1|}`);

    assert.strictEqual(await stock(101), stockAntes + 2);
    const anulada = (await control('/__test/document', { id: c.NCODFACTURA })).document;
    assert.strictEqual(anulada.annulled, true);
    assert.ok(anulada.kardex.some((k) => /ANULACION VENTA/.test(JSON.stringify(k))), JSON.stringify(anulada.kardex));
    assert.strictEqual((await control('/__test/document', { id: a.NCODFACTURA })).document.annulled, false);

    // An annulled row is not annulled, reprinted or sent again.
    for (const accion of ['anular', 'reimprimir', 'whatsapp']) {
      assert.strictEqual(await fila(pagina, 'ANULADA').locator(`[data-accion="${accion}"]`).isDisabled(), true, accion);
    }
    assert.strictEqual(await stock(101), stockAntes + 2);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

// The serial reprint of a one-line ticket sale of the demo shop, from what the sale was: the
// shop's ticket header row and its RUC, the customer, the sale's day in Lima, the held clock's
// 03:07 PM, the line and its totals; then the cut and the transport's three line feeds, all
// after its reset.
function bytesTicketSerial(d) {
  const dia = new Date(`${d.fecha.replace(' ', 'T')}Z`).toLocaleDateString('en-GB', { timeZone: 'America/Lima' });
  const dos = ':'.repeat(30);
  const guiones = '-'.repeat(30);
  const [l] = d.lines;
  const texto = [
    '     BODEGA DEMO NORVEK',
    dos,
    '     TICKET',
    `   ${d.CNUMFACTURA}`,
    dos,
    'RUC : 20601234565',
    'Av. Demostración 100 - Lima',
    dos,
    `CLIENTE : ${d.customerName}`,
    `RUC/DNI : ${d.customerDocNumber}`,
    `DIRECCION :${d.customerAddress}`,
    ' TELEFONO :',
    `FECHA   : ${dia} 03:07 PM`,
    `VENDEDOR   : ${d.sellerName}`,
    dos,
    'CANT       P.UNIT        P.TOT',
    guiones,
    l.descripcion,
    `1.00${' '.repeat(10)}4.00${' '.repeat(6)}4.00`,
    guiones,
    '',
    '    IMPORTE TOTAL  S/ 4.00',
    '           PAGADO  S/ 4.00',
    '           VUELTO  S/ 0.00',
    dos,
    'SON : CUATRO CON 00/100 SOLES',
    '',
    '.....Gracias por su compra.....',
    '',
  ].join('\n');
  // ESC @, ESC t 2 and the text in PC850 (the default table, each line encoded here by the library
  // itself, which has a glyph, not the line feed, at 0x0A), then GS V 66 0: feed to the cutter, cut.
  const lineas = `${texto}\n\n\n\n`.split('\n').map((l) => Buffer.from(CodepageEncoder.encode(l, 'cp850')));
  const cuerpo = Buffer.concat(lineas.flatMap((l, i) => (i ? [Buffer.from([0x0a]), l] : [l])));
  return Buffer.concat([Buffer.from([0x1b, 0x40, 0x1b, 0x74, 0x02]), cuerpo, Buffer.from([0x1d, 0x56, 0x42, 0x00])]);
}

test('reprint from the list: one queued job and one relay ping by name; on the serial port the ticket frame', async () => {
  await control('/__test/reset');
  const d = await emitir(venta('8', [['101', '1', 4]], { CNOMBRECLIENTE: 'LUIS <b>X</b>' }));

  let { contexto, pagina, red } = await abrir({ sesion: { nombreticketera: 'principal1' } });
  try {
    await listado(pagina, 'Cargado 1 registro.');
    await abrirPanel(pagina);
    await fila(pagina, d.CNUMFACTURA).locator('[data-accion="reimprimir"]').click();
    const fin = Date.now() + 10000;
    while ((await control('/__test/relay-pings')).items.length < 1 && Date.now() < fin) await new Promise((r) => setTimeout(r, 50));
    const trabajos = (await control('/__test/print-jobs')).items;
    assert.strictEqual(trabajos.length, 1, JSON.stringify(trabajos));
    assert.strictEqual(trabajos[0].kind, 'reprint');
    assert.strictEqual(trabajos[0].documentId, d.NCODFACTURA);
    assert.strictEqual(trabajos[0].printer, 'principal1');
    assert.deepStrictEqual((await control('/__test/relay-pings')).items.map((p) => p.ticketera), ['principal1']);
    assert.strictEqual(red.procedimiento('spvnt_imprimircsvweb2')[0].ruta, '/chatrelay/Ejecutarv2');
  } finally {
    await contexto.close();
  }

  ({ contexto, pagina, red } = await abrir({ sesion: { norvekUsarBluetooth: 'true', gsmac: 'webserial:0' } }));
  try {
    await listado(pagina, 'Cargado 1 registro.');
    await abrirPanel(pagina);
    // The paper shows the time of printing: the page's clock is held at 15:07 in Lima.
    await pagina.clock.setFixedTime(new Date('2027-03-04T20:07:30Z'));
    await fila(pagina, d.CNUMFACTURA).locator('[data-accion="reimprimir"]').click();
    const esperado = bytesTicketSerial(d);
    await pagina.waitForFunction(() => window.__bytesImpresora.slice(-4).join(',') === '29,86,66,0');
    const b = Buffer.from(await pagina.evaluate(() => window.__bytesImpresora.slice()));
    assert.ok(b.equals(esperado), `written:\n${leerEscPos(b).texto}\nexpected:\n${leerEscPos(esperado).texto}`);
    // The serial path never queues a named job.
    assert.strictEqual((await control('/__test/print-jobs')).items.filter((j) => j.kind === 'reprint').length, 1);
    // The print record follows the printer's acknowledgement of the last write, which may come
    // after the bytes are seen.
    const fin = Date.now() + 10000;
    while (!red.procedimiento('spVNT_imprimirweb2026').length && Date.now() < fin) await new Promise((r) => setTimeout(r, 50));
    assert.strictEqual(red.procedimiento('spVNT_imprimirweb2026').length, 1);
    // The list the cashier was reading stays on screen, its buttons still usable.
    assert.strictEqual(await pagina.locator('#tbodyCargarVenta tr').count(), 1);
    assert.ok(await fila(pagina, d.CNUMFACTURA).locator('[data-accion="reimprimir"]').isEnabled());
    assert.match(await pagina.textContent('#mensajeCargarVenta'), /Cargado 1 registro\./);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('the 58 mm preview never splits an amount across lines, whatever the name beside it', async () => {
  await control('/__test/reset');
  const cuerpo = venta('8', [['101', '3', 50.75], ['102', '1', 1234.5]], { CNOMBRECLIENTE: 'CLIENTES VARIOS' });
  cuerpo.NMONTOPAGADO = 1300;
  cuerpo.CUSERCREA = 'EFECTIVO:1300';
  cuerpo.PagoCabs = [{ NPAGOTOTAL: 1300, NMONTOVENTA: 1285.25, NVUELTO: 14.75, NCAJA: '1' }];
  const d = await emitir(cuerpo);
  const plantilla = { anchoPapelMm: 58, fuentePx: 12, mostrarPrecioUnitario: true, mostrarPagado: true, mostrarVuelto: true };
  const { contexto, pagina } = await abrir({ sesion: { norvekPlantillaTicketV1: JSON.stringify(plantilla) } });
  try {
    await listado(pagina, 'Cargado 1 registro.');
    await abrirPanel(pagina);
    await fila(pagina, d.CNUMFACTURA).locator('[data-accion="ver"]').click();
    await pagina.waitForSelector('#modalPreviewVenta.show');
    const marco = pagina.frameLocator('#marcoPreviewVenta');
    await marco.locator('.item').first().waitFor();
    // Every text that starts with "S/" and the amount after it, with the lines its glyphs sit on.
    const { vistos: montos, ancho } = await marco.locator('body').evaluate((body) => {
      const vistos = [];
      const recorrer = body.ownerDocument.createTreeWalker(body, NodeFilter.SHOW_TEXT);
      for (let n = recorrer.nextNode(); n; n = recorrer.nextNode()) {
        for (const m of n.data.matchAll(/S\/ [\d.,]+/g)) {
          const r = body.ownerDocument.createRange();
          r.setStart(n, m.index);
          r.setEnd(n, m.index + m[0].length);
          vistos.push({ texto: m[0], lineas: new Set([...r.getClientRects()].map((c) => Math.round(c.top))).size });
        }
      }
      return { vistos, ancho: body.ownerDocument.documentElement.scrollWidth - body.ownerDocument.documentElement.clientWidth };
    });
    assert.ok(montos.some((m) => m.texto === 'S/ 50.75'), JSON.stringify(montos));
    assert.deepStrictEqual(montos.filter((m) => m.lineas !== 1), [], JSON.stringify(montos));
    assert.ok(ancho <= 0, `the paper is ${ancho} px wider than its frame`);
  } finally {
    await contexto.close();
  }
});

test('receipt sending: 8 or 10 digits are refused before any request; 9 digits reach the receipt service', async () => {
  await control('/__test/reset');
  const d = await emitir(venta('2', [['101', '1', 4]]));
  const { contexto, pagina, red } = await abrir({ sesion: { nombrecarpetawhatsapp: 'bodegademo', comprobantebuscar: 'viejo' } });
  try {
    await listado(pagina, 'Cargado 1 registro.');
    await abrirPanel(pagina);
    for (const telefono of ['98765432', '9876543210']) {
      await pagina.fill('#txtnrocelularws', telefono);
      await fila(pagina, d.CNUMFACTURA).locator('[data-accion="whatsapp"]').click();
      await alertaVisible(pagina, 'Recuerda colocar el nro de celular al contacto que enviaras tu comprobante ❌');
      await cerrarAlerta(pagina);
    }
    assert.strictEqual(red.ruta('/recibos/enviar-comprobante-dinamico').length, 0);
    assert.strictEqual((await control('/__test/events', { service: 'receipt' })).items.length, 0);

    await pagina.fill('#txtnrocelularws', '987654321');
    await fila(pagina, d.CNUMFACTURA).locator('[data-accion="whatsapp"]').click();
    await pagina.locator('.iziToast', { hasText: `Comprobante ${d.CNUMFACTURA} enviado al 987654321` }).waitFor();
    const [evento] = (await control('/__test/events', { service: 'receipt' })).items;
    assert.deepStrictEqual(evento.body, { telefono: '987654321', comprobante: d.CNUMFACTURA, nombrecliente: 'bodegademo' });
    assert.strictEqual(await pagina.evaluate(() => localStorage.getItem('comprobantebuscar')), null);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

// Opens the closing window and resolves with its report text once the answer is in.
async function cierre(pagina) {
  await pagina.click('#btnactualizar');
  const reporte = pagina.locator('#norvekCierreCaja pre');
  await pagina.waitForFunction(() => {
    const pre = document.querySelector('#norvekCierreCaja pre');
    return pre && !/Consultando/.test(pre.textContent);
  });
  return reporte.textContent();
}

test('cash closing: sums per payment type equal the sandbox\'s, mixed payments in both; serial, named queue and PDF', async () => {
  await control('/__test/reset');
  await emitir(venta('2', [['101', '2', 35.5]], { COBSERVACIONES: 'MIXTO', CUSERCREA: 'YAPE:20.00|EFECTIVO:15.50' }));
  await emitir(venta('8', [['102', '1', 10.1]]));
  const esperado = await entorno.sandbox.post('/Norvek/EjecutarNorvek', { token: TOKEN, procedure: 'sp_sumatoria_tipo_pago', parametros: 'MARIA LOPEZ|ALMACÉN PRINCIPAL' });
  const sumas = JSON.parse(esperado.Rpta);
  assert.deepStrictEqual(sumas.map((s) => s.tipopago).sort(), ['EFECTIVO', 'YAPE']);
  const lineasPago = sumas.map((s) => `${s.tipopago}: S/ ${s.total}`);
  const sesion = { nombrecaja: '<b>CAJA</b> 01', norvekUsarBluetooth: 'true', gsmac: 'webserial:0' };

  let { contexto, pagina, red } = await abrir({ sesion });
  try {
    await pagina.fill('#txtbuscarproducto', 'arroz');
    const catalogoAntes = red.ruta('/Norvek/ListasDePrecionew').length;
    const texto = await cierre(pagina);
    const lineas = texto.split('\n');
    assert.deepStrictEqual(lineas.slice(0, 3), ['Cierre de caja : <b>CAJA</b> 01', 'Usuario : MARIA LOPEZ', 'Almacén : ALMACÉN PRINCIPAL']);
    // The date with its seconds would pass 58 mm paper's 32 columns: it goes under its label.
    assert.strictEqual(lineas[3], 'Fecha y hora :');
    assert.match(lineas[4], /^\d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d$/);
    assert.deepStrictEqual(lineas.slice(5, 8), ['-'.repeat(32), 'TOTAL VENTAS : 45.6', '-'.repeat(32)]);
    assert.deepStrictEqual(lineas.slice(8), [...lineasPago, '']);
    assert.strictEqual(await pagina.locator('#norvekCierreCaja b').count(), 0);
    // At the same time: the whole catalog again, and the product search emptied.
    assert.ok(red.ruta('/Norvek/ListasDePrecionew').length > catalogoAntes);
    assert.strictEqual(await pagina.inputValue('#txtbuscarproducto'), '');

    await pagina.locator('#norvekCierreCaja').getByRole('button', { name: 'Imprimir' }).click();
    await pagina.waitForFunction(() => window.__bytesImpresora.slice(-4).join(',') === '29,86,66,0');
    const bytes = Buffer.from(await pagina.evaluate(() => window.__bytesImpresora.slice()));
    // ESC @, PC850 (the default table), the text in it, the GS V 66 cut.
    const impreso = leerEscPos(bytes);
    assert.deepStrictEqual(impreso.comandos, ['ESC @', 'ESC t 2', 'GS V 66 0'], bytes.toString('hex'));
    assert.strictEqual(impreso.texto, texto);
    assert.ok(bytes.includes(Buffer.from('ALMAC\x90N', 'latin1')), 'É is byte 0x90 of PC850');
    // Escape closes the window.
    await pagina.keyboard.press('Escape');
    assert.strictEqual(await pagina.locator('#norvekCierreCaja').count(), 0);
  } finally {
    await contexto.close();
  }

  ({ contexto, pagina, red } = await abrir({ sesion: { ...sesion, norvekUsarBluetooth: 'false', nombreticketera: 'principal1' } }));
  try {
    const texto = await cierre(pagina);
    await pagina.locator('#norvekCierreCaja').getByRole('button', { name: 'Imprimir' }).click();
    await alertaVisible(pagina, 'Enviando el cierre de caja a la ticketera configurada…');
    const fin = Date.now() + 10000;
    let trabajos = [];
    while (!trabajos.length && Date.now() < fin) trabajos = (await control('/__test/print-jobs')).items.filter((j) => j.kind === 'cierrecaja');
    assert.strictEqual(trabajos.length, 1);
    assert.strictEqual(trabajos[0].printer, 'principal1');
    assert.strictEqual(trabajos[0].ctexto, texto);
    const [peticion] = red.procedimiento('spvnt_imprimircsvweb');
    assert.notStrictEqual(peticion.cuerpo.token, TOKEN, 'the named-printer queue takes its own token');
  } finally {
    await contexto.close();
  }

  ({ contexto, pagina } = await abrir({ sesion: { ...sesion, norvekUsarBluetooth: 'false' } }));
  try {
    const texto = await cierre(pagina);
    const [descarga] = await Promise.all([
      pagina.waitForEvent('download'),
      pagina.locator('#norvekCierreCaja').getByRole('button', { name: 'Imprimir' }).click(),
    ]);
    assert.strictEqual(descarga.suggestedFilename(), 'cierredecaja.pdf');
    const pdf = fs.readFileSync(await descarga.path()).toString('latin1');
    assert.match(pdf, /^%PDF-/);
    assert.match(pdf, /\/BaseFont \/Courier/);
    // The HTML in the register's name is printed as the characters it is.
    for (const linea of ['Cierre de caja : <b>CAJA</b> 01', 'TOTAL VENTAS : 45.6', ...lineasPago]) {
      assert.ok(pdf.includes(`(${linea})`), linea);
    }
    assert.ok(texto.includes('TOTAL VENTAS : 45.6'));
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('a closing answer that is not a JSON array shows its failure inside the window', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await abrir({
    rutas: [
      [
        /\/Norvek\/EjecutarNorvek$/,
        async (ruta) => {
          const cuerpo = JSON.parse(ruta.request().postData() || '{}');
          if (cuerpo.procedure !== 'sp_sumatoria_tipo_pago') return ruta.fallback();
          return ruta.fulfill({
            status: 200,
            contentType: 'application/json',
            headers: { 'Access-Control-Allow-Origin': '*' },
            body: JSON.stringify({ Exito: true, MensajeError: '', Pila: '', Rpta: '{"tipopago":"EFECTIVO","total":"5"}' }),
          });
        },
      ],
    ],
  });
  try {
    const texto = await cierre(pagina);
    assert.strictEqual(
      texto,
      'No se pudo consultar el resumen del cierre.\nLa respuesta del cierre no es una lista de tipos de pago.\n\nPuedes cerrar esta ventana y volver a intentarlo.'
    );
    assert.strictEqual(await pagina.locator('#norvekCierreCaja').getByRole('button', { name: 'Imprimir' }).count(), 0);
    // The backdrop closes it.
    await pagina.mouse.click(5, 5);
    assert.strictEqual(await pagina.locator('#norvekCierreCaja').count(), 0);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('a silent closing query ends at its limit with the failure inside the window', async () => {
  await control('/__test/reset');
  await control('/__test/fault', { kind: 'delay', route: '/Norvek/EjecutarNorvek', procedure: 'sp_sumatoria_tipo_pago', delayMs: 8000 });
  const { contexto, pagina } = await abrir({ pruebas: { tiempoLimiteConsultaMs: 700 } });
  try {
    const texto = await cierre(pagina);
    assert.strictEqual(
      texto,
      'No se pudo consultar el resumen del cierre.\nEl servicio Norvek no respondió dentro del tiempo límite.\n\nPuedes cerrar esta ventana y volver a intentarlo.'
    );
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await control('/__test/faults/clear');
    await contexto.close();
  }
});

test('after a lost emission answer, Cargar venta shows the sale that was recorded', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await abrir();
  try {
    await listado(pagina, 'Sin ventas para los filtros seleccionados.');
    await control('/__test/emission/drop', { count: 1 });
    await abrirPrimeraTarjeta(pagina);
    await pagina.click('#btnagregarproducto');
    await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
    await pagina.click('#btnpagarExacto');
    await pagina.waitForFunction(() => document.getElementById('txtpagado').textContent.trim() !== '');
    await pagina.click('#btnemitircard');
    await alertaVisible(pagina, 'Resultado de emisión incierto');
    await cerrarAlerta(pagina);

    const [registrado] = (await control('/__test/documents', { limit: 5 })).items;
    assert.ok(registrado, 'the sandbox recorded the sale');
    const d = (await control('/__test/document', { id: registrado.NCODFACTURA })).document;
    await abrirPanel(pagina);
    await buscar(pagina, 'Cargado 1 registro.');
    assert.ok((await fila(pagina, d.CNUMFACTURA).textContent()).includes(d.total.toFixed(2)));
    assert.deepStrictEqual(await resumen(pagina), ['1', `S/ ${d.total.toFixed(2)}`]);
  } finally {
    await contexto.close();
  }
});

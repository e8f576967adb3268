'use strict';
// EMITIR end to end: the real sale screen, the real sandbox and its fault injection, and a
// Web Serial printer faked by an init script that records every byte written. Every scenario
// is checked on the sandbox's stored documents, print jobs and relay pings, not only on screen.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const { AJUSTES, abrirPrimeraTarjeta, iniciarEntorno } = require('./harness');
const { leer: leerEscPos } = require('../unit/helpers/lector-escpos');

let entorno;
test.before(async () => {
  entorno = await iniciarEntorno();
});
test.after(async () => {
  if (entorno) await entorno.cerrar();
});

// A 4 × 2 black PNG: as a 24 mm logo on 80 mm paper it is 173 dots wide (22 bytes a row) and
// round(173 × 2 / 4) = 87 rows high, every row 21 × FF and F8 (the 3 padding dots stay white).
const LOGO_NEGRO = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAIAAADwyuo0AAAAC0lEQVR4nGNgwAUAABoAAbw84EEAAAAASUVORK5CYII=';

// The sale screen with the serial printer faked.
const abrir = (op = {}) => entorno.abrirPuntoVenta({ ...op, impresora: true });

// One card, exact cash payment: the cart is ready for EMITIR.
async function prepararVenta(pagina) {
  await abrirPrimeraTarjeta(pagina);
  await pagina.click('#btnagregarproducto');
  await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
  await pagina.click('#btnpagarExacto');
  await pagina.waitForFunction(() => document.getElementById('txtpagado').textContent.trim() !== '');
}

const ORDEN_LINEA = [
  'NCODEMPRESA', 'NCODAGENCIA', 'NCODFACTURA', 'NTIPOITEM', 'NITEM', 'NCODPRODUCTO', 'CPRODUCTODESC', 'CCODLOTE', 'NCANTIDAD',
  'CCODLISTAPRECIO', 'CUNDMEDIDA', 'NVALUNI', 'NVALBRUTO', 'NIGV', 'NVALORSINPROM', 'NDSCTOPROM', 'NVENTANETA', 'NDSCUNI', 'NDSCTO',
  'NCANTDESPACHADA', 'NVENTATOTAL', 'NCANTPORDESPACHAR', 'COBSERVACIONES', 'CUSERCREA', 'DFECHACREA', 'DFECHAMODIFICA', 'DFECHAELIMINA',
  'CUSERMODIFICA', 'CUSERELIMINA', 'CLOCALHOST', 'CESTADO', 'CPRODUCTODESCLARGA', 'NPORCDSCTO', 'NCANTDEVUELTA', 'NCANTPORDEVOLVER',
  'NVAL_UNI', 'NDSC_UNI', 'CINCLUYEIGV', 'CCHECKAFECTOIGV',
];

// Resolves once the condition holds (checked every 20 ms), fails after the time given.
async function hasta(condicion, ms = 10000) {
  const fin = Date.now() + ms;
  while (!(await condicion())) {
    if (Date.now() > fin) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, 20));
  }
}

const control = (ruta, cuerpo) => entorno.sandbox.control(ruta, cuerpo);
const documentos = async () => (await control('/__test/documents', { limit: 100 })).items;
const documento = async (id) => (await control('/__test/document', { id })).document;
const alertaVisible = (pagina, titulo) => pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: titulo }).waitFor();
const cerrarAlerta = (pagina) => pagina.locator('#norvekAlertVisual').getByRole('button', { name: 'Entendido' }).click();
const bloqueo = (pagina) => pagina.evaluate(() => JSON.parse(window.NorvekStorage.leerTexto('norvekEmisionBloqueada') || 'null'));
// Lists kept one key per entry, read as stored: the index's ids in order.
const listaGuardada = (pagina, indice, prefijo) =>
  pagina.evaluate(([i, p]) => JSON.parse(window.NorvekStorage.leerTexto(i) || '[]').map((id) => window.NorvekStorage.leerTexto(p + id)), [indice, prefijo]);
const historial = async (pagina) => (await listaGuardada(pagina, 'norvekHistorialEmisionesIndice', 'norvekHistorialEmision:')).map((t) => JSON.parse(t));
const logGuardado = async (pagina) => (await listaGuardada(pagina, 'norvekLogsServicioIndice', 'norvekLogServicio:')).join('\n');
const bytes = async (pagina) => Buffer.from(await pagina.evaluate(() => window.__bytesImpresora.slice()));
const textoBoton = (pagina) => pagina.evaluate(() => document.getElementById('btnemitircard').textContent.trim());
// The sale ends with GS V 66 0 (feed to the cutter and cut).
const esperarBytesCompletos = (pagina) =>
  pagina.waitForFunction(() => window.__bytesImpresora.length > 5 && window.__bytesImpresora.slice(-4).join(',') === '29,86,66,0');

test('double-click on EMITIR: one request, one document, and the serial printer gets the exact ticket frame', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await abrir({ sesion: { norvekUsarBluetooth: 'true', gsmac: 'webserial:0' } });
  const sonidos = [];
  pagina.on('response', (r) => {
    if (/\.mp3$/.test(r.url())) sonidos.push({ url: r.url(), status: r.status(), tipo: (r.headers()['content-type'] || '').split(';')[0] });
  });
  try {
    await prepararVenta(pagina);
    await pagina.dblclick('#btnemitircard');
    await esperarBytesCompletos(pagina);
    await alertaVisible(pagina, 'Venta concretada');

    assert.strictEqual(red.emisiones().length, 1);
    const docs = await documentos();
    assert.strictEqual(docs.length, 1);
    const d = await documento(docs[0].NCODFACTURA);
    assert.strictEqual(d.CNUMFACTURA, 'T001-00000001');
    assert.strictEqual(d.lines.length, 1);
    assert.strictEqual(d.sellerName, 'MARIA LOPEZ');
    assert.match(await pagina.locator('#norvekAlertVisual').textContent(), new RegExp(`Venta concretada ${d.NCODFACTURA}`));

    // Exactly: ESC @, ESC t 2 (PC850, the default table), the emission text in it, GS V 66 0
    // (no template logo).
    const b = await bytes(pagina);
    assert.strictEqual(b.subarray(0, 5).toString('hex'), '1b401b7402');
    assert.strictEqual(b.subarray(-4).toString('hex'), '1d564200');
    const { texto, comandos } = leerEscPos(b);
    assert.deepStrictEqual(comandos, ['ESC @', 'ESC t 2', 'GS V 66 0']);
    const linea = d.lines[0];
    for (const esperado of [
      '     BODEGA DEMO NORVEK',
      '     TICKET',
      '   T001-00000001',
      'CLIENTE : CLIENTES VARIOS',
      'RUC/DNI : 88888888',
      'VENDEDOR   : MARIA LOPEZ',
      'CANT       P.UNIT        P.TOT',
      `    IMPORTE TOTAL  S/ ${d.total.toFixed(2)}`,
      '           PAGADO  S/ ' + d.payment.NPAGOTOTAL.toFixed(2),
      '           VUELTO  S/ 0.00',
      '.....Gracias por su compra.....',
    ]) {
      assert.ok(texto.split('\n').includes(esperado), `line ${JSON.stringify(esperado)} in:\n${texto}`);
    }
    // The item line: quantity, unit price and total as the ticket rows deliver them.
    const item = new RegExp(`^${linea.cantidad}(\\.0+)? {10}${linea.precioUnit.toFixed(2)} {6}${linea.total.toFixed(2)}$`, 'm');
    assert.match(texto, item);
    assert.ok(texto.replace(/\n/g, ' ').includes(linea.descripcion), 'the description is whole, wrapped at its blanks');
    assert.ok(texto.split('\n').every((l) => l.length <= 32), 'no line passes 32 columns');
    assert.match(texto, /^RUC : \d{11}$/m);
    assert.ok(!texto.includes('SUBTOTAL'), 'a ticket has no subtotal and IGV lines');
    // A ticket has no lookup line: the thank-you line, its line feed, then the four closing ones.
    assert.ok(texto.endsWith('.....Gracias por su compra.....\n\n\n\n\n'), 'the text ends with the thank-you line and five line feeds');
    // Serial mode also posts the main print request, and never queues a named job. It follows
    // the printer's acknowledgement of the last write, which may come after the bytes are seen.
    await hasta(() => red.procedimiento('spVNT_imprimirweb2026').length > 0);
    assert.strictEqual(red.procedimiento('spVNT_imprimirweb2026').length, 1);
    assert.strictEqual(red.procedimiento('spvnt_imprimircsvweb').length, 0);
    assert.strictEqual(red.ruta('/imprimir-ticket').length, 0);

    assert.deepStrictEqual((await historial(pagina)).map((e) => [e.estado, e.comprobantebuscar]), [['emitido', String(d.NCODFACTURA)]]);
    assert.strictEqual((await bloqueo(pagina)).estado, 'emitido');
    // The sale is cleared with its total: the emitted amount is not offered as the next one's.
    assert.strictEqual(await pagina.locator('#tbodyproductos .countable').count(), 0);
    assert.strictEqual(await pagina.inputValue('#txtrazonsocial'), 'CLIENTES VARIOS');
    assert.strictEqual((await pagina.textContent('#txttotalventa')).trim(), '0.00');
    for (const id of ['#txtmontopagar', '#txtmontopagado']) assert.match(await pagina.inputValue(id), /^(0\.00)?$/, id);
    for (const id of ['#txtpagado', '#txtvuelto']) assert.strictEqual((await pagina.textContent(id)).trim(), '', id);
    // The line entry's members go in the route's order.
    const [cuerpo] = red.emisiones().map((e) => e.cuerpo);
    assert.deepStrictEqual(Object.keys(cuerpo.DetalleComprobante[0]), ORDEN_LINEA);
    // The sale sound was asked for and served as audio.
    await hasta(() => sonidos.some((r) => r.url.endsWith('/noti.mp3')), 5000).catch(() => {});
    const sonido = sonidos.find((r) => r.url.endsWith('/noti.mp3'));
    assert.ok(sonido, `the sale sound was requested: ${JSON.stringify(sonidos.map((r) => r.url))}`);
    assert.strictEqual(sonido.tipo, 'audio/mpeg');
    assert.ok([200, 206].includes(sonido.status), `status ${sonido.status}`);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('the ticket request goes alone: bookkeeping, the print record and the cleared screen follow the bytes; the sale in progress is gone before them', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await abrir({ sesion: { norvekUsarBluetooth: 'true', gsmac: 'webserial:0' } });
  try {
    await prepararVenta(pagina);
    await pagina.waitForFunction(() => sessionStorage.getItem('norvekVentaEnCurso') !== null);
    // What the page does, in order: each request it sends and each write to the port, with what
    // a reload would bring back at the first write.
    await pagina.evaluate(() => {
      window.__orden = [];
      const original = window.fetch;
      window.fetch = function (url, opciones) {
        const m = /"(?:procedure|CPROCEDURE)":"([^"]+)"/.exec(String((opciones && opciones.body) || ''));
        window.__orden.push(m ? m[1] : String(url).split('/').pop());
        return original.apply(this, arguments);
      };
      const escrituras = window.__escrituras;
      escrituras.push = function (...b) {
        window.__orden.push('bytes');
        if (!('__restaurable' in window)) {
          window.__restaurable = sessionStorage.getItem('norvekVentaEnCurso');
          window.__emitirAlImprimir = document.getElementById('btnemitircard').disabled;
        }
        return Array.prototype.push.apply(this, b);
      };
    });
    await pagina.click('#btnemitircard');
    await esperarBytesCompletos(pagina);
    await alertaVisible(pagina, 'Venta concretada');
    await pagina.waitForFunction(() => window.__orden.includes('spCTA_CAJAUPDATECSVWEB') && document.querySelectorAll('#tbodyproductos .countable').length === 0);
    const orden = await pagina.evaluate(() => window.__orden);
    const primero = orden.indexOf('bytes');
    assert.ok(primero > orden.indexOf('spVNT_FACTURATICKETCSVWEB') && orden.indexOf('spVNT_FACTURATICKETCSVWEB') > orden.indexOf('EmitirV3'), orden.join(' '));
    for (const despues of ['spVNT_imprimirweb2026', 'spVnt_updatecliente', 'spCTA_CAJAUPDATECSVWEB', 'venta']) {
      assert.ok(orden.indexOf(despues) > primero, `${despues} after the bytes: ${orden.join(' ')}`);
    }
    assert.strictEqual(await pagina.evaluate(() => window.__restaurable), null, 'nothing to bring back once the sale is confirmed');
    // EMITIR waits for the cleared screen: never enabled over the sale just emitted.
    assert.strictEqual(await pagina.evaluate(() => window.__emitirAlImprimir), true);
    await pagina.waitForFunction(() => !document.getElementById('btnemitircard').disabled);
    assert.strictEqual(red.emisiones().length, 1);
    assert.strictEqual((await documentos()).length, 1);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('a template logo goes first as a GS v 0 raster: 173 dots, 22 bytes a row, on 80 mm paper', async () => {
  await control('/__test/reset');
  const plantilla = JSON.stringify({ anchoPapelMm: 80, logoAnchoMm: 24, logoDataUrl: LOGO_NEGRO });
  const { contexto, pagina } = await abrir({ sesion: { norvekUsarBluetooth: 'true', gsmac: 'webserial:0', norvekPlantillaTicketV1: plantilla } });
  try {
    await prepararVenta(pagina);
    await pagina.click('#btnemitircard');
    await esperarBytesCompletos(pagina);
    const b = await bytes(pagina);
    const alto = 87;
    const fila = Buffer.concat([Buffer.alloc(21, 0xff), Buffer.from([0xf8])]);
    const cabecera = Buffer.from([0x1b, 0x40, 0x1b, 0x74, 0x02, 0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30, 0x00, 22, 0, alto, 0]);
    assert.strictEqual(b.subarray(0, cabecera.length).toString('hex'), cabecera.toString('hex'));
    const mapa = b.subarray(cabecera.length, cabecera.length + 22 * alto);
    assert.ok(mapa.equals(Buffer.concat(Array(alto).fill(fila))), 'every raster row is 21 × FF and F8');
    const resto = b.subarray(cabecera.length + 22 * alto);
    assert.strictEqual(resto.subarray(0, 4).toString('hex'), '0a1b6100');
    assert.match(leerEscPos(resto.subarray(4, -4), { inicial: 'cp850' }).texto, /^ {5}BODEGA DEMO NORVEK\n/);
    assert.strictEqual(resto.subarray(-4).toString('hex'), '1d564200');
    assert.strictEqual((await documentos()).length, 1);
  } finally {
    await contexto.close();
  }
});

test('busy twice then success: three requests about 3 s apart in all, one document, one "emitido" entry; named printer queue and relay ping', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await abrir({ sesion: { nombreticketera: 'principal1', norvekUsarBluetooth: 'false' } });
  try {
    await prepararVenta(pagina);
    await control('/__test/emission/busy', { count: 2 });
    await pagina.click('#btnemitircard');
    await alertaVisible(pagina, 'Venta concretada');
    const envios = red.emisiones();
    assert.strictEqual(envios.length, 3);
    const espera = envios[2].en - envios[0].en;
    // The waits are the page's own (1 s, then 2 s); a busy machine only adds to them.
    assert.ok(espera >= 2900 && espera < 15000, `waited ${espera} ms between the first and the third attempt`);
    assert.strictEqual(envios[1].en - envios[0].en >= 950, true);

    const docs = await documentos();
    assert.strictEqual(docs.length, 1);
    const codigo = docs[0].NCODFACTURA;
    assert.deepStrictEqual((await historial(pagina)).map((e) => [e.estado, e.comprobantebuscar]), [['emitido', String(codigo)]]);

    // Named printer: one queue request with the print-queue token, stored as one job for the
    // document, then one relay ping; nothing reaches the serial port.
    // The queue request, the relay ping and the sale event are not awaited by the sale: wait
    // until the sandbox has stored them.
    await hasta(async () => (await control('/__test/relay-pings')).items.length > 0);
    await hasta(async () => (await control('/__test/events', { service: 'venta' })).items.length > 0);
    const cola = red.procedimiento('spvnt_imprimircsvweb');
    assert.strictEqual(cola.length, 1);
    assert.strictEqual(cola[0].cuerpo.token, AJUSTES.PRINT_QUEUE_TOKEN);
    assert.strictEqual(cola[0].cuerpo.parametros, `{|caccion|:mandarimprimir,|cnombreticketera|:principal1,|ncodfactura|:${codigo}}`);
    const pings = red.ruta('/imprimir-ticket');
    assert.deepStrictEqual(pings.map((p) => p.cuerpo), [{ ticketera: 'principal1' }]);
    const trabajos = (await control('/__test/print-jobs')).items;
    assert.deepStrictEqual(
      trabajos.map((t) => [t.printer, t.kind, t.procedure, t.documentId]),
      [['principal1', 'mandarimprimir', 'spvnt_imprimircsvweb', codigo]]
    );
    const guardados = (await control('/__test/relay-pings')).items;
    assert.deepStrictEqual(guardados.map((p) => p.ticketera), ['principal1']);
    assert.strictEqual((await bytes(pagina)).length, 0);
    assert.strictEqual(await pagina.evaluate(() => window.__puertoAbierto), 0);
    assert.strictEqual(red.procedimiento('spVNT_FACTURATICKETCSVWEB').length, 0);
    // The sale event reached the notification service with the document code.
    const ventas = (await control('/__test/events', { service: 'venta' })).items;
    assert.deepStrictEqual(ventas.map((v) => v.body.numeroComprobante), [codigo]);
  } finally {
    await contexto.close();
  }
});

test('answer lost after commit: uncertain, "Mantener bloqueo" sends nothing, one document, the block survives a reload', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await abrir({ sesion: { nombreticketera: 'principal1' } });
  try {
    await prepararVenta(pagina);
    await control('/__test/emission/drop', { count: 1 });
    // The sandbox commits, sends the answer's headers and closes before the body: the page
    // cannot know the result, and the browser has no reason to send the POST again.
    await pagina.click('#btnemitircard');
    await alertaVisible(pagina, 'Resultado de emisión incierto');
    assert.match(await pagina.locator('#norvekAlertVisual').textContent(), /revise primero Cargar venta/);
    assert.strictEqual((await bloqueo(pagina)).estado, 'incierto');
    assert.deepStrictEqual((await historial(pagina)).map((e) => [e.estado, e.comprobantebuscar]), [['incierto', 'RESULTADO INCIERTO']]);
    assert.match(await textoBoton(pagina), /REVISAR EN CARGAR VENTA/);
    assert.strictEqual(red.emisiones().length, 1);
    assert.strictEqual((await documentos()).length, 1);
    // Nothing printed, nothing queued for a sale that is not confirmed.
    assert.strictEqual(red.procedimiento('spvnt_imprimircsvweb').length, 0);

    // The cart is kept: EMITIR again for the same sale meets the uncertain-result dialog.
    await cerrarAlerta(pagina);
    await pagina.click('#btnemitircard');
    const dialogo = pagina.getByRole('dialog').filter({ hasText: 'Emisión sin confirmar' });
    await dialogo.waitFor();
    await dialogo.getByRole('button', { name: 'Mantener bloqueo' }).click();
    await pagina.waitForFunction(() => !document.getElementById('btnemitircard').disabled);
    assert.strictEqual(red.emisiones().length, 1);
    assert.strictEqual((await documentos()).length, 1);
    assert.strictEqual((await bloqueo(pagina)).estado, 'incierto');

    await pagina.reload();
    await pagina.waitForSelector('html[data-norvek-listo="1"]');
    await pagina.waitForFunction(() => document.getElementById('btnemitircard').textContent.includes('REVISAR EN CARGAR VENTA'));
    assert.strictEqual((await bloqueo(pagina)).estado, 'incierto');
    assert.strictEqual((await documentos()).length, 1);
  } finally {
    await contexto.close();
  }
});

test('a rejected emission releases the block at once; the same cart then goes through', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await abrir({ sesion: { nombreticketera: 'principal1' } });
  try {
    await prepararVenta(pagina);
    // Warehouse 9 does not exist: the sandbox refuses the sale with Exito false (not busy).
    await pagina.evaluate(() => localStorage.setItem('gsCodAlmacen', '9'));
    await pagina.click('#btnemitircard');
    await alertaVisible(pagina, 'Error de emisión V3');
    assert.match(await pagina.locator('#norvekAlertVisual').textContent(), /El almacén 9 no existe\.[\s\S]*HTTP: 200/);
    assert.strictEqual(await bloqueo(pagina), null);
    assert.deepStrictEqual(await historial(pagina), []);
    assert.strictEqual((await documentos()).length, 0);
    assert.strictEqual(red.emisiones().length, 1);
    assert.match(await textoBoton(pagina), /^EMITIR$/);
    // The refusal is logged with the request as a command line, and the token is not in it.
    const registro = await logGuardado(pagina);
    assert.match(registro, /EmitirV3 rechazó la emisión[\s\S]*curl --request 'POST'/);
    assert.ok(!registro.includes('TKDEMO0001'), 'no company token in the log');

    await cerrarAlerta(pagina);
    await pagina.evaluate(() => localStorage.setItem('gsCodAlmacen', '1'));
    await pagina.click('#btnemitircard');
    await alertaVisible(pagina, 'Venta concretada');
    assert.strictEqual(red.emisiones().length, 2);
    assert.strictEqual((await documentos()).length, 1);
    assert.deepStrictEqual((await historial(pagina)).map((e) => e.estado), ['emitido']);
  } finally {
    await contexto.close();
  }
});

test('told to choose a seller, the cashier picks one and types in the search at once: the late focus on the seller list takes neither the keys nor the seller', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await abrir({ sesion: { nombreticketera: 'principal1', validarVendedor: 'true' } });
  try {
    await prepararVenta(pagina);
    // The page's timers wait for the test, as on a loaded machine where they run late.
    await pagina.clock.install();
    await pagina.clock.pauseAt(Date.now() + 1000);
    await pagina.click('#btnemitircard');
    await pagina.locator('.iziToast', { hasText: 'Seleccione el vendedor antes de emitir' }).waitFor({ state: 'attached' });
    await pagina.selectOption('#cbousuariologin', { label: 'MARIA LOPEZ' });
    await pagina.click('#txtbuscarproducto');
    await pagina.clock.runFor(1000);
    await pagina.keyboard.type('arroz');
    const vendedor = () => pagina.evaluate(() => {
      const sel = document.getElementById('cbousuariologin');
      return sel.options[sel.selectedIndex].text;
    });
    assert.deepStrictEqual([await pagina.inputValue('#txtbuscarproducto'), await vendedor()], ['arroz', 'MARIA LOPEZ']);
    assert.strictEqual(red.emisiones().length, 0);

    await pagina.clock.resume();
    await pagina.fill('#txtbuscarproducto', '');
    await pagina.click('#btnemitircard');
    await alertaVisible(pagina, 'Venta concretada');
    assert.deepStrictEqual(red.emisiones().map((e) => String(e.cuerpo.CCODVENDEDOR)), ['2']);
  } finally {
    await contexto.close();
  }
});

test('no answer within the (shortened) time limit: uncertain, the request cancelled, never recorded as emitted', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await abrir({ sesion: { nombreticketera: 'principal1' }, pruebas: { tiempoLimiteEmisionMs: 1500 } });
  try {
    await prepararVenta(pagina);
    await control('/__test/fault', { kind: 'delay', route: '/Norvek/EmitirV3', delayMs: 5000 });
    const inicio = Date.now();
    await pagina.click('#btnemitircard');
    await alertaVisible(pagina, 'Resultado de emisión incierto');
    const ms = Date.now() - inicio;
    // Not before the limit; that it gave up before the delayed answer shows in the state below.
    assert.ok(ms >= 1400, `gave up after ${ms} ms`);
    assert.match(await pagina.locator('#norvekAlertVisual').textContent(), /no respondió/);
    assert.strictEqual((await bloqueo(pagina)).estado, 'incierto');
    assert.deepStrictEqual((await historial(pagina)).map((e) => [e.estado, e.comprobantebuscar]), [['incierto', 'RESULTADO INCIERTO']]);
    assert.match(await textoBoton(pagina), /REVISAR EN CARGAR VENTA/);
    // Not retried: the sandbox committed the one request it got.
    assert.strictEqual(red.emisiones().length, 1);
    assert.strictEqual((await documentos()).length, 1);
    assert.strictEqual(red.procedimiento('spvnt_imprimircsvweb').length, 0);
  } finally {
    await contexto.close();
  }
});

test('ticket PDF of an emitted sale: the PDF writer is loaded on demand, the file is a 105 mm page with ink', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await abrir({ sesion: { nombreticketera: 'principal1' } });
  try {
    await prepararVenta(pagina);
    await pagina.click('#btnemitircard');
    await alertaVisible(pagina, 'Venta concretada');
    const [{ NCODFACTURA: codigo, CNUMFACTURA: serie }] = await documentos();
    // Without a record yet, the action explains itself.
    await cerrarAlerta(pagina);
    await pagina.evaluate(() => window.appOstravin.descargarTicketPdf());
    await alertaVisible(pagina, 'PDF no disponible');
    await cerrarAlerta(pagina);
    // The page may not have loaded the writer yet: it must fetch it itself.
    await pagina.evaluate(() => {
      delete window.jspdf;
    });
    const ticket = await pagina.evaluate((c) => window.appOstravin.prepararTicketVenta({ ncodigo: c.codigo, comprobantebuscar: c.serie }), { codigo, serie });
    assert.strictEqual(ticket.tipoDocumento, 'TICKET DE VENTA');
    assert.strictEqual(ticket.empresa.nombre.length > 0, true);
    const [descarga] = await Promise.all([pagina.waitForEvent('download'), pagina.evaluate(() => window.appOstravin.descargarTicketPdf())]);
    assert.strictEqual(descarga.suggestedFilename(), `${serie}.pdf`);
    const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'norvek-e2e-pdf-'));
    try {
      const archivo = path.join(dir, 't.pdf');
      await descarga.saveAs(archivo);
      assert.strictEqual(fs.readFileSync(archivo).subarray(0, 5).toString(), '%PDF-');
      // 25.4 dpi: one pixel per millimetre.
      require('child_process').execFileSync('pdftoppm', ['-gray', '-r', '25.4', '-f', '1', '-l', '1', archivo, path.join(dir, 'p')]);
      const pgm = fs.readFileSync(path.join(dir, fs.readdirSync(dir).find((f) => f.endsWith('.pgm'))));
      const [cab, ancho, alto] = pgm.toString('latin1', 0, 64).match(/^P5\s+(\d+)\s+(\d+)\s+\d+\s/);
      assert.deepStrictEqual([Number(ancho), Number(alto)], [105, 235]);
      const oscuros = pgm.subarray(cab.length).filter((v) => v < 160).length;
      assert.ok(oscuros > 50, `ink pixels: ${oscuros}`);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
    assert.strictEqual(await pagina.evaluate(() => typeof window.jspdf.jsPDF), 'function');
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('hostile customer name and address: delimiters never reach the row text, the ticket shows plain text', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await abrir({ sesion: { norvekUsarBluetooth: 'true', gsmac: 'webserial:0' } });
  try {
    await prepararVenta(pagina);
    // Typed into the customer panel (hidden behind its tab at this size).
    await pagina.evaluate(() => {
      for (const [id, valor] of [['txtrazonsocial', `<b>Ana</b> "La|Tía" ¬ O'Neil`], ['txtdireccioncliente', 'Jr. Uno|Dos ¬ 3']]) {
        const campo = document.getElementById(id);
        campo.value = valor;
        campo.dispatchEvent(new Event('input', { bubbles: true }));
      }
    });
    await pagina.click('#btnemitircard');
    await esperarBytesCompletos(pagina);
    await alertaVisible(pagina, 'Venta concretada');
    // The emission body is JSON: the name goes as typed, without the apostrophe.
    assert.strictEqual(red.emisiones()[0].cuerpo.CNOMBRECLIENTE, '<b>Ana</b> "La|Tía" ¬ ONeil');
    const [doc] = await documentos();
    assert.strictEqual((await documentos()).length, 1);
    // The customer update travels as a positional text: typed values lose "|" and "¬". It is
    // sent once the printer has acknowledged the ticket, which may come after its bytes are seen.
    await hasta(() => red.procedimiento('spVnt_updatecliente').length > 0);
    const [actualizar] = red.procedimiento('spVnt_updatecliente');
    assert.strictEqual(actualizar.cuerpo.parametros.split('|').length, 4, actualizar.cuerpo.parametros);
    // The ticket printed what the rows delivered, one item, nothing shifted into other columns.
    const texto = (await bytes(pagina)).subarray(2, -5).toString('utf8');
    const cliente = texto.split('\n').find((l) => l.startsWith('CLIENTE : '));
    assert.ok(cliente && cliente.includes('Ana') && !cliente.includes('|'), cliente);
    assert.match(texto, /^ +IMPORTE TOTAL {2}S\/ \d+\.\d\d$/m);
    assert.strictEqual(doc.CNUMFACTURA, 'T001-00000001');
    // Nothing of the name was taken for markup on the page.
    assert.strictEqual(await pagina.locator('#norvekAlertVisual b').count(), 0);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('the service log keeps no credential in clear: headers, nested passwords, JSON texts and query keys', async () => {
  const { contexto, pagina } = await abrir({ sesion: { nombreticketera: 'principal1' } });
  try {
    const perfil = AJUSTES.COMPANY_PROFILES.TKDEMO0001.datosPedido;
    const secretos = ['TKDEMO0001', perfil.CBD, perfil.CCONTRASENIA, perfil.CUSERCREA, 'clave-de-ana', 'eyJ0eXAiOiJKV1QifQ.e30.firma', AJUSTES.IMAGE_HOST_KEY];
    await pagina.evaluate(async ({ perfil, clave }) => {
      const opciones = {
        method: 'POST',
        headers: { Authorization: 'Bearer eyJ0eXAiOiJKV1QifQ.e30.firma', 'Content-Type': 'application/json' },
        body: JSON.stringify({
          token: 'TKDEMO0001',
          datosPedido: perfil,
          parametros: JSON.stringify({ caccion: 'login', cusuario: 'ana', ccontrasenia: 'clave-de-ana' }),
        }),
      };
      const url = 'http://127.0.0.1:61869/1/upload?key=' + clave;
      // The page's own request wrapper writes its entry, and the caller its command line.
      await fetch(url, opciones).catch(() => null);
      window.norvekRegistrarLogServicio('ERROR', 'Prueba de registro', window.NorvekServicioLog.construirCurlNorvek(url, opciones), 'prueba');
      window.norvekRegistrarLogServicio('ERROR', 'Prueba de registro', { respuesta: { sesion: { access_token: 'eyJ0eXAiOiJKV1QifQ.e30.firma', datos: perfil } } }, 'prueba');
    }, { perfil, clave: AJUSTES.IMAGE_HOST_KEY });
    const registro = await logGuardado(pagina);
    assert.match(registro, /--header 'Authorization: Bearer \*\*\*'/);
    assert.match(registro, /POST http:\/\/127\.0\.0\.1:61869\/1\/upload/);
    for (const s of secretos) assert.ok(!registro.includes(s), `${s} is in the log`);
    const reporte = await pagina.evaluate(() => window.NorvekServicioLog.construirReporteErrores(window.norvekObtenerLogsServicio(), (k) => window.NorvekStorage.leerTexto(k)).reporte);
    assert.match(reporte, /^Norvek POS - reporte de errores\n\nEmpresa: DEMO\n/);
    for (const s of secretos) assert.ok(!reporte.includes(s), `${s} is in the support report`);
  } finally {
    await contexto.close();
  }
});

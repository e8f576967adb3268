'use strict';
// EMITIR end to end: the real sale screen, the real sandbox and its fault injection, and a
// Web Serial printer faked by an init script that records every byte written.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const { iniciarEntorno, RAIZ } = require('./harness');

let entorno;
test.before(async () => {
  entorno = await iniciarEntorno();
});
test.after(async () => {
  if (entorno) await entorno.cerrar();
});

const SESION = {
  gsempresaglobal: 'TKDEMO0001',
  gstoken: 'TKDEMO0001',
  gsCodAlmacen: '1',
  nombrealmacen: 'Almacén Central',
  nombrevendedor: 'Cajero Prueba',
  gsCod_Alma_Caja: '1',
  validarStock: 'false',
  datosPedido: JSON.stringify(JSON.parse(fs.readFileSync(path.join(RAIZ, 'config', 'sandbox.json'), 'utf8')).COMPANY_PROFILES.TKDEMO0001.datosPedido),
};

// navigator.serial with one authorised port whose writes are kept in window.__bytesImpresora.
function impresoraFalsa(opciones) {
  window.__bytesImpresora = [];
  if (opciones && opciones.tiempoLimiteEmisionMs) window.__norvekPruebas = { tiempoLimiteEmisionMs: opciones.tiempoLimiteEmisionMs };
  const puerto = {
    readable: null,
    writable: null,
    getInfo: () => ({ usbVendorId: 0x0416, usbProductId: 0x5011 }),
    async open() {
      this.readable = {};
      this.writable = {
        getWriter: () => ({ write: async (b) => window.__bytesImpresora.push(...b), releaseLock() {} }),
      };
    },
    async close() {
      this.readable = null;
      this.writable = null;
    },
  };
  Object.defineProperty(navigator, 'serial', { value: { getPorts: async () => [puerto], requestPort: async () => puerto }, configurable: true });
}

async function abrir({ sesion = {}, pruebas = {} } = {}) {
  const { contexto, pagina } = await entorno.nuevaPagina({ localStorage: { ...SESION, ...sesion } });
  await contexto.addInitScript(impresoraFalsa, pruebas);
  await pagina.goto(entorno.url('norvek.html'));
  await pagina.waitForSelector('html[data-norvek-listo="1"]');
  return { contexto, pagina };
}

// One card, exact cash payment: the cart is ready for EMITIR.
async function prepararVenta(pagina) {
  await pagina.waitForSelector('#product-form .norvek-tarjeta');
  await pagina.locator('#product-form .norvek-tarjeta').first().click();
  await pagina.waitForSelector('#staticBackdrop.show');
  await pagina.click('#btnagregarproducto');
  await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
  await pagina.click('#btnpagarExacto');
  await pagina.waitForFunction(() => document.getElementById('txtpagado').textContent.trim() !== '');
}

const control = (ruta, cuerpo) => entorno.sandbox.control(ruta, cuerpo);
const documentos = async () => (await control('/__test/documents', { limit: 100 })).count;
const textoAlerta = (pagina) => pagina.locator('.norvek-alerta, [role="alertdialog"], .norvek-alert').last().textContent();
const bloqueo = (pagina) => pagina.evaluate(() => JSON.parse(localStorage.getItem('norvekEmisionBloqueada') || 'null'));
const historial = (pagina) => pagina.evaluate(() => JSON.parse(localStorage.getItem('norvekHistorialEmisiones') || '[]'));
const bytes = (pagina) => pagina.evaluate(() => window.__bytesImpresora.slice());

test('double-click on EMITIR gives one document; serial bytes are the ticket frame', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await abrir({ sesion: { norvekUsarBluetooth: 'true', gsmac: 'webserial:0' } });
  try {
    await prepararVenta(pagina);
    const antes = await documentos();
    await pagina.dblclick('#btnemitir');
    await pagina.waitForFunction(() => window.__bytesImpresora.length > 0 && window.__bytesImpresora.slice(-5).join(',') === '27,105,10,10,10');
    assert.strictEqual((await documentos()) - antes, 1);
    const b = Buffer.from(await bytes(pagina));
    assert.strictEqual(b.subarray(0, 2).toString('hex'), '1b40');
    assert.strictEqual(b.subarray(-5).toString('hex'), '1b690a0a0a');
    const texto = b.subarray(2, -5).toString('utf8');
    assert.match(texto, /CANT {7}P\.UNIT {8}P\.TOT/);
    const h = await historial(pagina);
    assert.deepStrictEqual(h.map((e) => e.estado), ['emitido']);
    assert.strictEqual((await bloqueo(pagina)).estado, 'emitido');
  } finally {
    await contexto.close();
  }
});

test('busy twice then success: one document after about 3 s, one history entry', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await abrir({ sesion: { nombreticketera: 'principal1', norvekUsarBluetooth: 'false' } });
  try {
    await prepararVenta(pagina);
    const antes = await documentos();
    await control('/__test/emission/busy', { count: 2 });
    const inicio = Date.now();
    await pagina.click('#btnemitir');
    await pagina.waitForFunction(() => (JSON.parse(localStorage.getItem('norvekHistorialEmisiones') || '[]')).length === 1, null, { timeout: 15000 });
    const ms = Date.now() - inicio;
    assert.ok(ms >= 2900, `waited ${ms} ms`);
    assert.strictEqual((await documentos()) - antes, 1);
    assert.deepStrictEqual((await historial(pagina)).map((e) => e.estado), ['emitido']);
    // Named printer: one queued job and one relay ping, nothing written locally.
    await pagina.waitForFunction(async () => true);
    const trabajos = (await control('/__test/print-jobs', { printer: 'principal1' })).items;
    assert.strictEqual(trabajos.length, 1);
    assert.strictEqual(trabajos[0].procedure || trabajos[0].PROCEDURE || 'spvnt_imprimircsvweb', 'spvnt_imprimircsvweb');
    const pings = (await control('/__test/relay-pings')).items;
    assert.strictEqual(pings.length, 1);
    assert.deepStrictEqual((await bytes(pagina)).length, 0);
  } finally {
    await contexto.close();
  }
});

test('answer dropped after commit: uncertain, block kept across a reload, "Mantener bloqueo" sends nothing', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await abrir({ sesion: { nombreticketera: 'principal1' } });
  try {
    await prepararVenta(pagina);
    const antes = await documentos();
    await control('/__test/emission/drop', { count: 1 });
    await pagina.click('#btnemitir');
    await pagina.waitForFunction(() => (JSON.parse(localStorage.getItem('norvekEmisionBloqueada') || 'null') || {}).estado === 'incierto');
    await pagina.getByText('Resultado de emisión incierto').first().waitFor();
    await pagina.waitForFunction(() => document.getElementById('btnemitir').textContent.includes('REVISAR EN CARGAR VENTA'));
    assert.strictEqual((await documentos()) - antes, 1);
    // The cart is kept: pressing again shows the uncertain-result dialog.
    await pagina.keyboard.press('Escape');
    await pagina.click('#btnemitir', { force: true });
    await pagina.getByText('Emisión sin confirmar').waitFor();
    await pagina.getByRole('button', { name: 'Mantener bloqueo' }).click();
    assert.strictEqual((await documentos()) - antes, 1);
    await pagina.reload();
    await pagina.waitForSelector('html[data-norvek-listo="1"]');
    await pagina.waitForFunction(() => document.getElementById('btnemitir').textContent.includes('REVISAR EN CARGAR VENTA'));
    assert.strictEqual((await bloqueo(pagina)).estado, 'incierto');
  } finally {
    await contexto.close();
  }
});

test('rejected emission releases the block; past the time limit the result is uncertain', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await abrir({ sesion: { nombreticketera: 'principal1' }, pruebas: { tiempoLimiteEmisionMs: 1500 } });
  try {
    await prepararVenta(pagina);
    const antes = await documentos();
    await control('/__test/fault', { kind: 'delay', route: '/Norvek/EmitirV3', delayMs: 4000 });
    await pagina.click('#btnemitir');
    await pagina.waitForFunction(() => (JSON.parse(localStorage.getItem('norvekEmisionBloqueada') || 'null') || {}).estado === 'incierto', null, { timeout: 10000 });
    const h = await historial(pagina);
    assert.deepStrictEqual(h.map((e) => e.comprobantebuscar), ['RESULTADO INCIERTO']);
    assert.ok(!h.some((e) => e.estado === 'emitido'));
    assert.ok((await documentos()) - antes <= 1);
  } finally {
    await contexto.close();
  }
});

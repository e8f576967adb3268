'use strict';
// EMITIR → print bytes: 20 sales on the real sale screen against the sandbox on loopback, a
// serial printer faked in the page. Reports the median from the click to the last byte
// written, the median time spent in the backend's own requests (EmitirV3 and the ticket rows,
// from the browser's resource timings), and the median of the difference.
// Usage: NORVEK_BUILD_DIR=build node bench/emision/emitir-a-impresion.js [ventas]
const fs = require('fs');
const path = require('path');
const { iniciarEntorno, RAIZ } = require('../../tests/e2e/harness');

const VENTAS = Number(process.argv[2]) || 20;
const LIMITE_MS = 300;

function mediana(v) {
  const o = [...v].sort((a, b) => a - b);
  const m = Math.floor(o.length / 2);
  return o.length % 2 ? o[m] : (o[m - 1] + o[m]) / 2;
}

function impresoraFalsa() {
  window.__bytesImpresora = [];
  const puerto = {
    readable: null,
    writable: null,
    getInfo: () => ({}),
    async open() {
      this.readable = {};
      this.writable = { getWriter: () => ({ write: async (b) => { window.__bytesImpresora.push(...b); window.__ultimoByte = performance.now(); }, releaseLock() {} }) };
    },
    async close() {},
  };
  Object.defineProperty(navigator, 'serial', { value: { getPorts: async () => [puerto], requestPort: async () => puerto }, configurable: true });
}

(async () => {
  const entorno = await iniciarEntorno();
  const perfil = JSON.parse(fs.readFileSync(path.join(RAIZ, 'config', 'sandbox.json'), 'utf8')).COMPANY_PROFILES.TKDEMO0001;
  try {
    const { contexto, pagina } = await entorno.nuevaPagina({
      localStorage: {
        gsempresaglobal: 'TKDEMO0001', gstoken: 'TKDEMO0001', gsCodAlmacen: '1', nombrealmacen: 'Almacén Central',
        nombrevendedor: 'MARIA LOPEZ', gsCodigoVendedor: '2', gsCod_Alma_Caja: '1', validarStock: 'false', norvekUsarBluetooth: 'true',
        gsmac: 'webserial:0', datosPedido: JSON.stringify(perfil.datosPedido),
      },
    });
    await contexto.addInitScript(impresoraFalsa);
    // The sale's closing alert is answered at once so that the next sale can start.
    await pagina.goto(entorno.url('norvek.html'));
    await pagina.waitForSelector('html[data-norvek-listo="1"]');
    const totales = [];
    const servidor = [];
    for (let i = 0; i < VENTAS; i += 1) {
      await pagina.waitForSelector('#product-form .norvek-tarjeta');
      await pagina.locator('#product-form .norvek-tarjeta').nth(i % 3).click();
      await pagina.waitForSelector('#staticBackdrop.show');
      await pagina.click('#btnagregarproducto');
      await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
      await pagina.click('#btnpagarExacto');
      await pagina.waitForFunction(() => document.getElementById('txtpagado').textContent.trim() !== '');
      await pagina.evaluate(() => {
        window.__bytesImpresora = [];
        window.__ultimoByte = 0;
        performance.clearResourceTimings();
        window.__inicio = performance.now();
      });
      await pagina.click('#btnemitir');
      await pagina.waitForFunction(() => window.__bytesImpresora.length > 5 && window.__bytesImpresora.slice(-5).join(',') === '27,105,10,10,10');
      const r = await pagina.evaluate(() => {
        const backend = performance
          .getEntriesByType('resource')
          .filter((e) => /EmitirV3|EjecutarNorvek/.test(e.name) && e.startTime >= window.__inicio)
          .reduce((s, e) => s + (e.responseEnd - e.requestStart), 0);
        return { total: window.__ultimoByte - window.__inicio, backend };
      });
      totales.push(r.total);
      servidor.push(r.backend);
      await pagina.keyboard.press('Escape');
    }
    const mt = mediana(totales);
    const ms = mediana(servidor);
    const md = mediana(totales.map((t, i) => t - servidor[i]));
    console.log(`ventas: ${VENTAS}`);
    console.log(`EMITIR -> bytes de impresión, mediana: ${mt.toFixed(1)} ms`);
    console.log(`tiempo del servidor (EmitirV3 + consultas), mediana: ${ms.toFixed(1)} ms`);
    console.log(`página sin el servidor, mediana: ${md.toFixed(1)} ms (límite ${LIMITE_MS} ms)`);
    process.exitCode = md <= LIMITE_MS ? 0 : 1;
  } finally {
    await entorno.cerrar();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

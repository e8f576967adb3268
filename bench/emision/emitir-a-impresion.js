'use strict';
// EMITIR → print bytes: 20 sales on the real sale screen against the sandbox on loopback, a
// serial printer faked in the page. Reports the median from the click to the last byte
// written, the median time of the three requests the sale waits for (seller lookup, EmitirV3,
// ticket rows: from sending to the answer read in full, as the page sees them), the server's own
// time of those requests (their Pila), and the median of the page's share (the difference).
// A request's end is the network's end of its answer (resource timing).
// Usage: NORVEK_BUILD_DIR=build node bench/emision/emitir-a-impresion.js [ventas]
const fs = require('fs');
const path = require('path');
const { abrirPrimeraTarjeta, iniciarEntorno, RAIZ } = require('../../tests/e2e/harness');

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
  // Each request's start and end as the page sees them (answer read in full), with its
  // route and procedure: the three the sale waits for are the backend's share.
  window.__peticiones = [];
  // The moment EMITIR is pressed, as the page sees it (not when the driver sent the click).
  document.addEventListener('click', (e) => {
    if (e.target && e.target.closest && e.target.closest('#btnemitircard')) window.__inicio = performance.now();
  }, true);
  const original = window.fetch;
  window.fetch = async function (url, opciones) {
    const p = { url: String(url), cuerpo: String((opciones && opciones.body) || ''), inicio: performance.now(), fin: 0 };
    window.__peticiones.push(p);
    const r = await original.apply(this, arguments);
    r.clone().text().then(
      (t) => {
        p.fin = performance.now();
        const m = /"Pila":"[^"]*?(\d+)ms"/.exec(t);
        p.pila = m ? Number(m[1]) : 0;
      },
      () => { p.fin = performance.now(); }
    );
    return r;
  };
}

(async () => {
  const entorno = await iniciarEntorno();
  const perfil = JSON.parse(fs.readFileSync(path.join(RAIZ, 'config', 'sandbox.json'), 'utf8')).COMPANY_PROFILES.TKDEMO0001;
  try {
    const { contexto, pagina } = await entorno.nuevaPagina({
      localStorage: {
        gsempresaglobal: 'TKDEMO0001', gstoken: 'TKDEMO0001', gsCodAlmacen: '1', nombrealmacen: 'ALMACÉN PRINCIPAL',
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
    const propio = [];
    for (let i = 0; i < VENTAS; i += 1) {
      // Every sale has its own total, so that none meets the duplicate dialog.
      await abrirPrimeraTarjeta(pagina);
      await pagina.fill('#txtpreioventa', (10 + i).toFixed(2));
      await pagina.click('#btnagregarproducto');
      await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' }).catch(async (e) => {
        const estado = await pagina.evaluate(() => ({
          precio: document.getElementById('txtpreioventa').value,
          cantidad: document.getElementById('txtcantidad').value,
          total: document.getElementById('txttotalproducto').value,
          avisos: Array.from(document.querySelectorAll('.iziToast, #norvekAlertVisual.norvek-alert-visible')).map((x) => x.innerText),
        }));
        throw new Error(`venta ${i + 1}: el diálogo del producto no se cerró ${JSON.stringify(estado)}\n${e.message}`);
      });
      await pagina.click('#btnpagarExacto');
      await pagina.waitForFunction(() => document.getElementById('txtpagado').textContent.trim() !== '');
      await pagina.evaluate(() => {
        window.__bytesImpresora = [];
        window.__ultimoByte = 0;
        window.__peticiones = [];
        performance.clearResourceTimings();
        window.__inicio = 0;
      });
      await pagina.click('#btnemitircard');
      await pagina.waitForFunction(() => window.__bytesImpresora.length > 5 && window.__bytesImpresora.slice(-5).join(',') === '27,105,10,10,10');
      const r = await pagina.evaluate(() => {
        const esperadas = /EmitirV3|spVnt_obtenervendedorcaja|spVNT_FACTURATICKETCSVWEB/;
        // Time covered by at least one of those requests (they barely overlap: each starts when
        // the page has read the one before).
        const tramos = window.__peticiones
          .filter((p) => esperadas.test(p.url + p.cuerpo) && p.inicio < window.__ultimoByte)
          .map((p) => {
            // The network's own end of the answer (resource timing), not when the page got to it.
            const e = performance
              .getEntriesByType('resource')
              .filter((x) => x.name === p.url && x.startTime >= p.inicio - 1)
              .sort((a, b) => a.startTime - b.startTime)[0];
            const fin = e && e.responseEnd > 0 ? e.responseEnd : p.fin || window.__ultimoByte;
            return [p.inicio, Math.min(fin, window.__ultimoByte)];
          })
          .sort((a, b) => a[0] - b[0]);
        let backend = 0;
        let hasta = -Infinity;
        for (const [a, b] of tramos) {
          if (b > hasta) backend += b - Math.max(a, hasta);
          hasta = Math.max(hasta, b);
        }
        const pila = window.__peticiones.filter((p) => esperadas.test(p.url + p.cuerpo)).reduce((s, p) => s + (p.pila || 0), 0);
        return { total: window.__ultimoByte - window.__inicio, backend, pila };
      });
      totales.push(r.total);
      servidor.push(r.backend);
      propio.push(r.pila);
      await pagina.locator('#norvekAlertVisual.norvek-alert-visible').getByRole('button', { name: 'Entendido' }).click();
    }
    const mt = mediana(totales);
    const ms = mediana(servidor);
    const md = mediana(totales.map((t, i) => t - servidor[i]));
    // The figure: click to bytes without the server's own time (loopback transfer included).
    const mf = mediana(totales.map((t, i) => t - propio[i]));
    console.log(`ventas: ${VENTAS}`);
    console.log(`EMITIR -> bytes de impresión, mediana: ${mt.toFixed(1)} ms`);
    console.log(`tiempo propio del servidor según Pila, mediana: ${mediana(propio).toFixed(1)} ms`);
    console.log(`EMITIR -> bytes sin el tiempo propio del servidor, mediana: ${mf.toFixed(1)} ms (límite ${LIMITE_MS} ms)`);
    console.log(`peticiones esperadas (vendedor + EmitirV3 + filas del ticket, red incluida), mediana: ${ms.toFixed(1)} ms`);
    console.log(`solo la página, mediana: ${md.toFixed(1)} ms`);
    process.exitCode = mf <= LIMITE_MS ? 0 : 1;
  } finally {
    await entorno.cerrar();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

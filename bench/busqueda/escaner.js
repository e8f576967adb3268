'use strict';
// A handheld scanner typing 30 keys per second outside any field of the real sale screen in
// Chromium, signed in to the sandbox's large seed (20,317 products): several 13-digit codes, each
// ended by Enter, typed through the browser's input pipeline about 33 ms apart; then the
// cart's lines and quantities are counted against the scans (bench/busqueda/escaneos.js).
// Usage: NORVEK_BUILD_DIR=<build> node bench/busqueda/escaner.js   (the end-to-end harness's
// asset table, sandbox and Chromium). Exits non-zero when a keystroke or a scan is lost.
const { iniciarEntorno, sesionCajero } = require('../../tests/e2e/harness');
const E = require('./escaneos');

async function main() {
  const entorno = await iniciarEntorno({ seed: 'large' });
  try {
    const { contexto, pagina } = await entorno.nuevaPagina({ localStorage: sesionCajero() });
    try {
      await pagina.goto(entorno.url('norvek.html'));
      await pagina.waitForSelector('html[data-norvek-listo="1"]', { timeout: 300000 });
      await pagina.waitForSelector('html[data-norvek-catalogo]', { state: 'attached', timeout: 600000 });
      await pagina.waitForFunction(() => window.NorvekSystemConfig.estado().estado !== 'cargando');
      if ((await pagina.textContent('#lblpistola')) !== 'Activado') await pagina.click('#btnpistola');
      if ((await pagina.textContent('#lblpistola')) !== 'Activado') throw new Error('the barcode reader did not switch on');
      await pagina.evaluate(() => document.activeElement && document.activeElement.blur());
      await pagina.evaluate(E.grabadorPagina.toString().replace(/^function [^(]*/, '(function') + `)(${E.CODIGOS.length}, 20000)`);
      const t0 = Date.now();
      // Each press itself takes a few milliseconds through the driver: the pause is shorter so
      // that key-downs land about 33 ms apart (the report gives the spacing the page saw).
      await pagina.keyboard.type(E.CODIGOS.join('\n') + '\n', { delay: E.MS_POR_TECLA - 3 });
      const tecleo = Date.now() - t0;
      const r = await pagina.evaluate(() => window.__escaner());
      const [ok, texto] = E.revisar(r);
      console.log(`Chromium, large seed: ${E.TECLAS} keys typed in ${tecleo} ms (${((E.TECLAS * 1000) / tecleo).toFixed(1)} keys/s)`);
      console.log(texto);
      if (!ok) process.exitCode = 1;
    } finally {
      await contexto.close();
    }
  } finally {
    await entorno.cerrar();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});

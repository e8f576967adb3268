'use strict';
// The Chromium half of the panel tour: the same page script, run on the end-to-end harness's
// pages and sandbox, with a picture of each panel it reports.
// Usage: node tools/panel-tour/chromium.js <repo-root> <page script> <output-dir>
const fs = require('fs');
const path = require('path');

const [raiz, guion, salida] = process.argv.slice(2);
const { iniciarEntorno } = require(path.join(raiz, 'tests', 'e2e', 'harness.js'));

(async () => {
  const entorno = await iniciarEntorno();
  try {
    for (const [w, h] of [[1280, 800], [960, 640]]) {
      const { contexto, pagina } = await entorno.nuevaPagina();
      await pagina.setViewportSize({ width: w, height: h });
      // The window's report channel, answered by the driver.
      let fin;
      const terminado = new Promise((r) => (fin = r));
      const pendientes = [];
      await pagina.exposeFunction('__norvekReporte', (texto) => {
        const m = /^panel (\S+)$/.exec(texto);
        if (m) pendientes.push(pagina.screenshot({ path: path.join(salida, `chromium-${w}x${h}-${m[1]}.png`) }));
        else if (texto === 'fin' || texto.startsWith('error')) fin(texto);
      });
      await contexto.addInitScript(() => {
        window.webkit = { messageHandlers: { norvekTest: { postMessage: (t) => window.__norvekReporte(t) } } };
      });
      await contexto.addInitScript({ content: fs.readFileSync(guion, 'utf8').replace('__PAUSA__', '1500') });
      await pagina.goto(entorno.url('norvek.html'));
      console.log(await terminado);
      await Promise.all(pendientes);
      await contexto.close();
    }
  } finally {
    await entorno.cerrar();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

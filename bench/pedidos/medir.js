'use strict';
// The past-sales list of a 2,000-sale day in Chromium: the real sale screen from the asset
// table, the panel open, the orders answer made in the page (bench/pedidos/medir-lista.js).
// Usage: NORVEK_BUILD_DIR=build node bench/pedidos/medir.js [runs]; exits 1 over the target.
const fs = require('fs');
const path = require('path');
const { iniciarEntorno } = require('../../tests/e2e/harness');

const OBJETIVO_MS = 200;
const REPETICIONES = Number(process.argv[2]) || 11;

async function main() {
  const entorno = await iniciarEntorno();
  try {
    const { pagina } = await entorno.abrirPuntoVenta();
    await pagina.click('#btncargarventa');
    await pagina.locator('#offcanvasWithBackdropCargarVenta.show').waitFor();
    await pagina.addScriptTag({ content: fs.readFileSync(path.join(__dirname, 'medir-lista.js'), 'utf8') });
    const r = await pagina.evaluate((n) => window.__norvekMedirPedidos(2000, n), REPETICIONES);
    console.log(`Chromium: 2,000 sales listed ${r.mediana.toFixed(1)} ms after the answer (median of ${r.tiempos.length - 1}; runs ${r.tiempos.map((t) => t.toFixed(0)).join(', ')} ms), target ≤ ${OBJETIVO_MS} ms`);
    console.log(`  medians: answer read and view patched ${r.partes[0].toFixed(1)} ms, layout ${r.partes[1].toFixed(1)} ms, until the frame ${r.partes[2].toFixed(1)} ms`);
    if (r.mediana > OBJETIVO_MS) process.exitCode = 1;
  } finally {
    await entorno.cerrar();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});

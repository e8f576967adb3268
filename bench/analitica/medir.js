'use strict';
// The sales analysis of 31 days of 2,000 sales each in Chromium: the real sale screen from the
// asset table, the answers made in the page (bench/analitica/medir-analitica.js).
// Usage: NORVEK_BUILD_DIR=build node bench/analitica/medir.js [runs]; exits 1 over the target.
const fs = require('fs');
const path = require('path');
const { iniciarEntorno } = require('../../tests/e2e/harness');

const OBJETIVO_MS = 500;
const REPETICIONES = Number(process.argv[2]) || 11;

async function main() {
  const entorno = await iniciarEntorno();
  try {
    const { pagina } = await entorno.abrirPuntoVenta();
    await pagina.addScriptTag({ content: fs.readFileSync(path.join(__dirname, 'medir-analitica.js'), 'utf8') });
    const r = await pagina.evaluate((n) => window.__norvekMedirAnalitica(2000, n), REPETICIONES);
    console.log(
      `Chromium: ${r.ventas} sales over 31 days analysed ${r.mediana.toFixed(1)} ms after the last answer (median of ${r.tiempos.length - 1}; runs ${r.tiempos.map((t) => t.toFixed(0)).join(', ')} ms), target ≤ ${OBJETIVO_MS} ms`
    );
    console.log(`  medians: answers read, grouped and view patched ${r.partes[0].toFixed(1)} ms, layout and frame ${r.partes[1].toFixed(1)} ms`);
    if (r.mediana > OBJETIVO_MS) process.exitCode = 1;
  } finally {
    await entorno.cerrar();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});

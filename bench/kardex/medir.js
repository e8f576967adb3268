'use strict';
// The kardex of 10,000 movements in Chromium: the real sale screen from the asset table, the
// report made in the page (bench/kardex/medir-kardex.js).
// Usage: NORVEK_BUILD_DIR=build node bench/kardex/medir.js [runs]; exits 1 when a median misses.
const fs = require('fs');
const path = require('path');
const { iniciarEntorno } = require('../../tests/e2e/harness');

const MOVIMIENTOS = 10000;
const OBJETIVO_RENDER_MS = 300;
const OBJETIVO_LIBRO_MS = 2000;
const REPETICIONES = Number(process.argv[2]) || 5;

async function main() {
  const entorno = await iniciarEntorno();
  try {
    const { pagina } = await entorno.abrirPuntoVenta();
    await pagina.addScriptTag({ content: fs.readFileSync(path.join(__dirname, 'medir-kardex.js'), 'utf8') });
    const r = await pagina.evaluate(([n, veces]) => window.__norvekMedirKardex(n, veces), [MOVIMIENTOS, REPETICIONES]);
    const lista = (v) => v.map((t) => t.toFixed(0)).join(', ');
    const md = r.medianas;
    console.log(
      `Chromium: kardex of ${MOVIMIENTOS} movements, grouping and first screenful painted median ${r.medianaRender.toFixed(0)} ms (runs ${lista(r.render)}; target ≤ ${OBJETIVO_RENDER_MS}), workbook median ${r.medianaLibro.toFixed(0)} ms (runs ${lista(r.libro)}; target ≤ ${OBJETIVO_LIBRO_MS})`
    );
    console.log(
      `Chromium: marks (medians, ms from the report): grouped ${md.agrupado.toFixed(0)}, first ${r.marcas[0].filas[0]} rows in ${md.dom40.toFixed(0)}, frame begins ${md.cuadro.toFixed(0)}, painted ${md.pintado.toFixed(0)}, rest of the day (${r.marcas[0].filas[1]} rows) in ${md.restoDom.toFixed(0)}, whole day painted ${md.dia.toFixed(0)}`
    );
    process.exitCode = r.medianaRender <= OBJETIVO_RENDER_MS && r.medianaLibro <= OBJETIVO_LIBRO_MS ? 0 : 1;
  } finally {
    await entorno.cerrar();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});

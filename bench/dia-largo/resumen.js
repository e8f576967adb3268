'use strict';
// The long day's figures from the window's output: time per sale at the start and the end
// (medians of the first and last 20 sales), beside the memory and storage lines the runner
// printed. Usage: node resumen.js <window output>
const fs = require('fs');
const texto = fs.readFileSync(process.argv[2], 'utf8');
const m = /norvek-test: tiempos (\[.*\])/.exec(texto);
if (!m) {
  console.log('figura tiempos: none reported');
  process.exit(0);
}
const tiempos = JSON.parse(m[1]);
const mediana = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};
const k = Math.min(20, Math.floor(tiempos.length / 2));
const inicio = mediana(tiempos.slice(0, k));
const fin = mediana(tiempos.slice(-k));
console.log(`figura tiempo_por_venta inicio_ms=${inicio} fin_ms=${fin} cambio=${(((fin - inicio) / inicio) * 100).toFixed(1)}%`);
// Local-storage writes per sale between two measurements, and those that replaced or removed a
// value over 1 kB (WebKit reads those back and holds its journal from then on).
for (const [, cuando, json] of texto.matchAll(/norvek-test: escrituras (inicio|ventas \S+) (\{.*\})/g)) {
  const { claves, largas } = JSON.parse(json);
  const [desde, hasta] = cuando === 'inicio' ? [1, 1] : cuando.slice(7).split('-').map(Number);
  const ventas = hasta - desde + 1;
  const total = Object.values(claves).reduce((a, b) => a + b, 0);
  const porClave = Object.entries(claves)
    .sort((a, b) => b[1] - a[1])
    .map(([k, n]) => `${k}=${(n / ventas).toFixed(1)}`)
    .join(' ');
  console.log(`figura escrituras ${cuando}: ${(total / ventas).toFixed(1)} por ${cuando === 'inicio' ? 'arranque' : 'venta'} (${porClave}); sobre 1 kB: ${JSON.stringify(largas)}`);
}

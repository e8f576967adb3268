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

'use strict';
// Medians of the desktop point-of-sale run, against their targets; exits 1 when one is missed.
// Usage: node bench/pos-desktop/resumen.js <window output> <printer reader output>
const fs = require('fs');

const [salidaVentana, salidaImpresora] = process.argv.slice(2);
// The family switch is held as a ratio (below); its milliseconds are printed without a target.
const OBJETIVOS = [
  ['arranque', 'navigation -> families shown', 1000, 'ms'],
  ['familia', 'switch to a family of 500 cards, all laid out', null, 'ms'],
  ['linea', 'one more line on a 100-line cart', 2, 'ms'],
  ['emitir', "EMITIR -> print bytes without the server's own time", 150, 'ms'],
];

function mediana(v) {
  const o = [...v].sort((a, b) => a - b);
  const m = Math.floor(o.length / 2);
  return o.length % 2 ? o[m] : (o[m - 1] + o[m]) / 2;
}

const medidas = {};
const clics = [];
const pares = []; // [switch, plain page]: ms from the selection / insertion to the first frame painted
for (const linea of fs.readFileSync(salidaVentana, 'utf8').split('\n')) {
  const m = /^norvek-test: medida (\S+) (.*)$/.exec(linea);
  if (!m) continue;
  const campos = m[2].split(' ').map(Number);
  if (m[1] === 'emitir') clics.push({ venta: campos[0], clic: campos[1], pila: campos[2] });
  else if (m[1] === 'familia-cuadro') pares.push(campos);
  else (medidas[m[1]] = medidas[m[1]] || []).push(campos[0]);
}
const tickets = new Map();
for (const linea of fs.readFileSync(salidaImpresora, 'utf8').split('\n')) {
  const m = /^ticket (\d+) (\S+) (\d+)$/.exec(linea);
  if (m) tickets.set(Number(m[1]), Number(m[2]));
}
const totales = [];
medidas.emitir = [];
for (const { venta, clic, pila } of clics) {
  if (!tickets.has(venta)) continue;
  totales.push(tickets.get(venta) - clic);
  medidas.emitir.push(tickets.get(venta) - clic - pila);
}
if (medidas.catalogo) console.log(`local catalog: ${medidas.catalogo[0]} products`);
let cumplido = true;
for (const [clave, nombre, objetivo, unidad] of OBJETIVOS) {
  const v = medidas[clave] || [];
  if (!v.length) {
    console.log(`${nombre}: no figure`);
    cumplido = false;
    continue;
  }
  const m = mediana(v);
  const ok = objetivo === null || m <= objetivo;
  cumplido = cumplido && ok;
  const decimales = objetivo !== null && objetivo < 10 ? 2 : 1;
  const media = v.reduce((s, x) => s + x, 0) / v.length;
  console.log(
    `${nombre}: median ${m.toFixed(decimales)} ${unidad} (${objetivo === null ? 'no target' : `target <= ${objetivo}: ${ok ? 'met' : 'NOT MET'}`}; ` +
      `${v.length} runs, ${Math.min(...v).toFixed(decimales)}-${Math.max(...v).toFixed(decimales)}, mean ${media.toFixed(decimales)})`
  );
}
// The switch against the plain page inserting the same cards' markup, each pair in the same
// moment of the same window; and the longest frame of any switch.
const LIMITE_RAZON = 1.2;
const LIMITE_CUADRO_MS = 50;
if (pares.length) {
  const razones = pares.map(([cambio, plano]) => cambio / plano);
  const r = mediana(razones);
  const ok = r <= LIMITE_RAZON;
  cumplido = cumplido && ok;
  console.log(
    `switch to a family of 500 cards, first screenful painted, against a plain page inserting the same markup: median ratio ${r.toFixed(2)} ` +
      `(limit <= ${LIMITE_RAZON}: ${ok ? 'met' : 'NOT MET'}; ${razones.length} pairs, ${Math.min(...razones).toFixed(2)}-${Math.max(...razones).toFixed(2)}; ` +
      `switch median ${mediana(pares.map((p) => p[0])).toFixed(1)} ms, plain page median ${mediana(pares.map((p) => p[1])).toFixed(1)} ms)`
  );
} else {
  console.log('switch against the plain page: no figure');
  cumplido = false;
}
const largos = medidas['familia-cuadro-largo'] || [];
if (largos.length) {
  const mayor = Math.max(...largos);
  const ok = mayor <= LIMITE_CUADRO_MS;
  cumplido = cumplido && ok;
  console.log(
    `longest frame while switching: ${mayor.toFixed(1)} ms (limit <= ${LIMITE_CUADRO_MS}: ${ok ? 'met' : 'NOT MET'}; ` +
      `median of each switch's longest ${mediana(largos).toFixed(1)} ms)`
  );
}
if (totales.length) {
  console.log(`  EMITIR -> print bytes with the server's time: median ${mediana(totales).toFixed(1)} ms; server's own time (Pila): median ${mediana(clics.map((c) => c.pila))} ms`);
}
if (clics.length && totales.length < clics.length) console.log(`  ${clics.length - totales.length} sale(s) without a ticket on the printer`);
process.exit(cumplido ? 0 : 1);

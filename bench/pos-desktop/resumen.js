'use strict';
// Medians of the desktop point-of-sale run, against their targets; exits 1 when one is missed.
// Usage: node bench/pos-desktop/resumen.js <window output> <printer reader output>
const fs = require('fs');

const [salidaVentana, salidaImpresora] = process.argv.slice(2);
const OBJETIVOS = [
  ['arranque', 'navigation -> families shown', 1000, 'ms'],
  ['familia', 'switch to a family of 500 cards', 40, 'ms'],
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
for (const linea of fs.readFileSync(salidaVentana, 'utf8').split('\n')) {
  const m = /^norvek-test: medida (\S+) (.*)$/.exec(linea);
  if (!m) continue;
  const campos = m[2].split(' ').map(Number);
  if (m[1] === 'emitir') clics.push({ venta: campos[0], clic: campos[1], pila: campos[2] });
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
  const ok = m <= objetivo;
  cumplido = cumplido && ok;
  const decimales = objetivo < 10 ? 2 : 1;
  const media = v.reduce((s, x) => s + x, 0) / v.length;
  console.log(
    `${nombre}: median ${m.toFixed(decimales)} ${unidad} (target <= ${objetivo}: ${ok ? 'met' : 'NOT MET'}; ` +
      `${v.length} runs, ${Math.min(...v).toFixed(decimales)}-${Math.max(...v).toFixed(decimales)}, mean ${media.toFixed(decimales)})`
  );
}
if (totales.length) {
  console.log(`  EMITIR -> print bytes with the server's time: median ${mediana(totales).toFixed(1)} ms; server's own time (Pila): median ${mediana(clics.map((c) => c.pila))} ms`);
}
if (clics.length && totales.length < clics.length) console.log(`  ${clics.length - totales.length} sale(s) without a ticket on the printer`);
process.exit(cumplido ? 0 : 1);

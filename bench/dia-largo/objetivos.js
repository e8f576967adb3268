'use strict';
// The long day's targets over its figure lines; exits 1 naming each one missed.
const fs = require('fs');
const lineas = fs.readFileSync(process.argv[2], 'utf8').split('\n');
const figuras = lineas
  .map((l) => /^figura ventas=(\d+) pss_kb=(\d+) almacen_bytes=(\d+) wal_bytes=(\d+)(?: (?:privada|anonima)_kb=(\d+))?/.exec(l))
  .filter(Boolean)
  .map((m) => ({ ventas: +m[1], pss: +m[2], almacen: +m[3], wal: +m[4], privada: m[5] === undefined ? NaN : +m[5] }));
const tiempo = lineas.map((l) => /^figura tiempo_por_venta inicio_ms=([\d.]+) fin_ms=([\d.]+)/.exec(l)).find(Boolean);
const fallos = [];
if (figuras.length >= 2) {
  const crece = (figuras[figuras.length - 1].pss - figuras[0].pss) / 1024;
  const ventas = figuras[figuras.length - 1].ventas - figuras[0].ventas;
  console.log(`memory: ${(figuras[0].pss / 1024).toFixed(1)} → ${(figuras[figuras.length - 1].pss / 1024).toFixed(1)} MB PSS over sales ${figuras[0].ventas}–${figuras[figuras.length - 1].ventas} (+${crece.toFixed(1)} MB)`);
  const privada = (figuras[figuras.length - 1].privada - figuras[0].privada) / 1024;
  if (Number.isFinite(privada)) console.log(`anonymous memory: ${(figuras[0].privada / 1024).toFixed(1)} → ${(figuras[figuras.length - 1].privada / 1024).toFixed(1)} MB (+${privada.toFixed(1)} MB) over the same sales`);
  if (crece > (10 * ventas) / 300) fallos.push(`memory grew ${crece.toFixed(1)} MB over ${ventas} sales (target ≤ ${((10 * ventas) / 300).toFixed(1)})`);
  const mayor = Math.max(...figuras.map((f) => f.almacen)) / 1048576;
  console.log(`storage: at most ${mayor.toFixed(2)} MB (WAL last ${(figuras[figuras.length - 1].wal / 1048576).toFixed(2)} MB)`);
  if (mayor > 5) fallos.push(`storage reached ${mayor.toFixed(2)} MB (target ≤ 5)`);
}
if (tiempo) {
  const cambio = (+tiempo[2] - +tiempo[1]) / +tiempo[1];
  if (cambio > 0.1) fallos.push(`time per sale ${tiempo[1]} → ${tiempo[2]} ms (+${(cambio * 100).toFixed(0)} %, target ≤ 10 %)`);
}
for (const f of fallos) console.log('missed: ' + f);
process.exit(fallos.length ? 1 : 0);

'use strict';
// What must hold after a day of sales in the window, checked against the sandbox's own records:
// prints "ok - …" or "not ok - … (detail)" per invariant; exits 1 when any fails.
// Usage: node dia-largo-invariantes.js <sales> <documents> <confirmed> <stock before> <stock after>
//        <sold> <closing text> <closing answer>   (files with the texts the check gathered)
const fs = require('fs');
const [ventasTxt, ...archivos] = process.argv.slice(2);
const [documentosTxt, confirmadosTxt, antesTxt, despuesTxt, vendidoTxt, cierreTxt, sumasTxt] = archivos.map((a) => fs.readFileSync(a, 'utf8'));

let fallas = 0;
function comprobar(nombre, fn) {
  let detalle = '';
  let ok = false;
  try {
    const r = fn();
    ok = r === true;
    if (!ok) detalle = typeof r === 'string' ? r : JSON.stringify(r);
  } catch (e) {
    detalle = e.message;
  }
  if (ok) console.log(`ok - ${nombre}`);
  else {
    fallas += 1;
    console.log(`not ok - ${nombre} (${String(detalle).slice(0, 400)})`);
  }
}
const leer = (t, defecto) => {
  try {
    return JSON.parse(t);
  } catch (_) {
    return defecto;
  }
};
const existencias = (t) => Object.fromEntries(String(t).trim().split(/\s+/).filter(Boolean).map((p) => p.split(':').map(Number)));
const centimos = (n) => Math.round(Number(n) * 100);

const ventas = Number(ventasTxt);
const documentos = (leer(documentosTxt, {}).items || []).filter((d) => d.origin !== 'PREVENTA');
const confirmados = leer(confirmadosTxt, { codigos: [], inciertas: 0 });
const vendido = leer(vendidoTxt, {});
const cierre = String(leer(cierreTxt, ''));
const sumas = leer(String(leer(sumasTxt, {}).Rpta || '[]'), []);

comprobar(`the sandbox holds ${ventas} documents, one per sale`, () => documentos.length === ventas || `got ${documentos.length}`);
comprobar('no document is there twice', () => new Set(documentos.map((d) => d.NCODFACTURA)).size === documentos.length);
comprobar('every sale confirmed on screen is in the sandbox, once', () => {
  const ids = new Set(documentos.map((d) => d.NCODFACTURA));
  const faltan = confirmados.codigos.filter((c) => !ids.has(c));
  if (faltan.length) return `missing ${faltan.join(',')}`;
  if (new Set(confirmados.codigos).size !== confirmados.codigos.length) return 'a code was confirmed twice';
  return confirmados.codigos.length + confirmados.inciertas === ventas || `confirmed ${confirmados.codigos.length} + uncertain ${confirmados.inciertas}`;
});
comprobar('the lost answers were met as uncertain results, not as errors', () => {
  const perdidas = Array.from({ length: ventas }, (_, i) => i).filter((i) => i === 13 || (i > 13 && i % 100 === 13)).length;
  return confirmados.inciertas === perdidas || `uncertain ${confirmados.inciertas} of ${perdidas}`;
});
comprobar('each series is numbered 1, 2, 3… with no gap', () => {
  const porSerie = {};
  for (const d of documentos) (porSerie[d.series] ||= []).push(Number(d.number));
  for (const [serie, numeros] of Object.entries(porSerie)) {
    numeros.sort((a, b) => a - b);
    if (!numeros.every((n, i) => n === i + 1)) return `${serie}: ${numeros.slice(0, 12).join(',')}…`;
  }
  return Object.keys(porSerie).length > 0;
});
comprobar('stock moved by exactly what was sold', () => {
  const antes = existencias(antesTxt);
  const despues = existencias(despuesTxt);
  const malos = Object.keys(antes).filter((p) => Math.abs(antes[p] - despues[p] - (vendido[p] || 0)) > 1e-9);
  return malos.length === 0 || malos.map((p) => `${p}: ${antes[p]} - ${despues[p]} ≠ ${vendido[p] || 0}`).join('; ');
});
comprobar("the cash closing shows the sandbox's sum for every payment type", () => {
  if (!sumas.length) return 'the sandbox gave no sums';
  const faltan = sumas.filter((s) => !cierre.split('\n').includes(`${s.tipopago}: S/ ${s.total}`));
  return faltan.length === 0 || `not in the closing: ${JSON.stringify(faltan)}`;
});
comprobar("the closing's total is the sum of the documents", () => {
  const m = /TOTAL VENTAS : ([\d.]+)/.exec(cierre);
  const suma = documentos.reduce((s, d) => s + centimos(d.total), 0);
  return (m && centimos(m[1]) === suma) || `closing ${m && m[1]}, documents ${suma / 100}`;
});
process.exit(fallas ? 1 : 0);

'use strict';
// A handheld scanner at 30 keys per second over the sandbox's large seed: the codes it types
// (13-digit barcodes of the seed's numbered lots, some scanned twice), what the cart must hold
// afterwards, and the page-side recorder of the keys the page received. Shared by the Chromium
// run (escaner.js) and the desktop window (en-ventana.js with xdotool).
// Usage: node bench/busqueda/escaneos.js codigos          the keys to type, one code per line
//        node bench/busqueda/escaneos.js revisar <json>   the page's report checked; non-zero on a loss
//        node bench/busqueda/escaneos.js incrustar <file> the recorder written over "/* __GRABADOR__ */"

const MS_POR_TECLA = 33; // 30 keys per second

// The large seed gives product n the barcode 775 + n on nine digits + its check digit.
function ean13(doce) {
  const suma = [...doce].reduce((s, d, i) => s + Number(d) * (i % 2 ? 3 : 1), 0);
  return doce + ((10 - (suma % 10)) % 10);
}
const PRODUCTOS = [100001, 100002, 104711, 100001, 119999, 104711, 110500, 100002];
const CODIGOS = PRODUCTOS.map((p) => ean13(`775${String(p).padStart(9, '0')}`));
const ESPERADO = PRODUCTOS.reduce((m, p) => ({ ...m, [p]: (m[p] || 0) + 1 }), {});
// Every digit and the Enter after each code.
const TECLAS = CODIGOS.reduce((n, c) => n + c.length + 1, 0);

// Runs in the page before the keys come: counts the key-downs the document receives and their
// spacing; `window.__escaner()` answers the report once the cart holds every scan or time is up.
function grabadorPagina(total, esperaMs) {
  const teclas = [];
  document.addEventListener('keydown', (e) => teclas.push([e.key, performance.now()]), true);
  // The reader's lookups and how they ended.
  const consultas = [];
  const fetchOriginal = window.fetch;
  window.fetch = function (recurso, ...resto) {
    const promesa = fetchOriginal.call(this, recurso, ...resto);
    if (String(recurso).includes('BuscarCodBar')) {
      const c = { codigo: new URL(String(recurso), location.href).searchParams.get('codbar'), fin: 'pendiente' };
      consultas.push(c);
      promesa.then((r) => (c.fin = String(r.status)), (e) => (c.fin = String(e && e.message)));
    }
    return promesa;
  };
  window.__escaner = () =>
    new Promise((resolve) => {
      const lineas = () =>
        Array.from(document.querySelectorAll('#tbodyproductos .countable')).map((c) => [c.getAttribute('ncodproducto'), Number(c.getAttribute('ncantidad'))]);
      let fin = 0;
      const mirar = () => {
        const l = lineas();
        const unidades = l.reduce((s, x) => s + x[1], 0);
        if (teclas.length && !fin) fin = performance.now() + esperaMs;
        if ((unidades >= total && teclas.length) || (fin && performance.now() > fin)) {
          const pasos = teclas.slice(1).map((t, i) => t[1] - teclas[i][1]).sort((a, b) => a - b);
          resolve({
            teclas: teclas.length,
            intervaloMediano: pasos.length ? pasos[Math.floor(pasos.length / 2)] : 0,
            intervaloMinimo: pasos.length ? pasos[0] : 0,
            lineas: l,
            foco: document.activeElement ? document.activeElement.id || document.activeElement.tagName : '',
            tecleado: teclas.map((t) => (t[0] === 'Enter' ? '/' : t[0])).join(''),
            consultas,
          });
          return;
        }
        setTimeout(mirar, 50);
      };
      mirar();
    });
}

// The report checked against the scans: [ok, one summary line].
function revisar(r) {
  const obtenido = Object.fromEntries(r.lineas.map(([p, n]) => [p, n]));
  const faltan = Object.entries(ESPERADO).filter(([p, n]) => obtenido[p] !== n);
  const sobran = Object.keys(obtenido).filter((p) => !(p in ESPERADO));
  const ok = r.teclas === TECLAS && !faltan.length && !sobran.length && r.lineas.length === Object.keys(ESPERADO).length;
  const lineas = r.lineas.map(([p, n]) => `${p}×${n}`).join(' ');
  const texto =
    `${CODIGOS.length} codes, ${r.teclas} of ${TECLAS} keys received, key-down spacing median ${r.intervaloMediano.toFixed(1)} ms ` +
    `(least ${r.intervaloMinimo.toFixed(1)} ms); ${r.consultas.length} lookups; cart ${lineas}; ${ok ? 'no dropped keystroke' : 'LOST: ' + JSON.stringify({ faltan, sobran, foco: r.foco, tecleado: r.tecleado, consultas: r.consultas })}`;
  return [ok, texto];
}

module.exports = { MS_POR_TECLA, CODIGOS, ESPERADO, TECLAS, grabadorPagina, revisar };

if (require.main === module) {
  const [orden, json] = process.argv.slice(2);
  if (orden === 'codigos') process.stdout.write(CODIGOS.join('\n') + '\n');
  else if (orden === 'revisar') {
    const [ok, texto] = revisar(JSON.parse(json));
    console.log(texto);
    if (!ok) process.exitCode = 1;
  } else if (orden === 'incrustar') {
    const fs = require('fs');
    const grabador = `(${grabadorPagina.toString()})(${CODIGOS.length}, 20000);`;
    fs.writeFileSync(json, fs.readFileSync(json, 'utf8').replace('/* __GRABADOR__ */', () => grabador));
  } else {
    console.error('usage: escaneos.js codigos | revisar <json> | incrustar <file>');
    process.exitCode = 2;
  }
}

'use strict';
// One keystroke's product suggestions over a catalog the size of the sandbox's large seed
// (20,317 products), in node and, when a Chromium is at hand, in the browser with the list
// items built as the sale screen builds them.
// Usage: node bench/busqueda/medir.js [--sin-chromium]
// Chromium is taken from $CHROMIUM or `chromium` on the PATH. Exits non-zero when a median
// exceeds the target.
const fs = require('fs');
const path = require('path');
const { cargarScripts } = require('../../tests/unit/helpers/load-script');
const { sourceOf } = require('../../tools/stage-pages/served-names');

const RAIZ = path.resolve(__dirname, '..', '..');
const SCRIPT = sourceOf(path.join(RAIZ, 'www'), 'js/product-search.js');
const OBJETIVO_MS = 8;
const REPETICIONES = 101;
const TOTAL = 20317;
// One letter matches nearly everything; a rare term scans everything and keeps little.
const TERMINOS = ['l', 'a', 'le', 'lech', 'leche', 'lote 19', 'pan', 'zzz'];

// The seed's base names, read from its source so the bench follows it; a short list otherwise.
function nombresBase() {
  try {
    const fuente = fs.readFileSync(path.join(RAIZ, 'sandbox', 'src', 'seed.cpp'), 'utf8');
    const bloque = fuente.slice(fuente.indexOf('familySeeds()'), fuente.indexOf('return seeds;'));
    const familias = [...bloque.matchAll(/\{"[^"]+",\s*\{([^}]*)\}/g)].map((m) => [...m[1].matchAll(/"([^"]+)"/g)].map((x) => x[1]));
    if (familias.length >= 10) return familias;
  } catch (_) {
    /* fall through */
  }
  return [['LECHE EVAPORADA', 'ARROZ SUPERIOR', 'PAN FRANCÉS', 'AZÚCAR RUBIA', 'CHOCOLATE CON LECHE', 'PIÑA EN RODAJAS']];
}

function catalogo() {
  const familias = nombresBase();
  const productos = [];
  let id = 1;
  // The demo shop's own products, then the numbered lots of the large seed.
  for (const bases of familias) for (const b of bases) for (const t of ['CHICO', 'GRANDE']) productos.push({ NCODPRODUCTO: id++, CPRODUCTODESC: `${b} ${t}`, NPRECIO: 1 + (id % 40), COBSERVACIONES: '' });
  for (let n = 0; productos.length < TOTAL; n++) {
    const bases = familias[n % familias.length];
    const nombre = `${bases[Math.floor(n / familias.length) % bases.length]} LOTE ${n + 1}`;
    productos.push({ NCODPRODUCTO: 100001 + n, CPRODUCTODESC: nombre, NPRECIO: 1 + ((n * 31) % 400) / 10, COBSERVACIONES: '' });
  }
  return productos;
}

function mediana(v) {
  const o = [...v].sort((a, b) => a - b);
  return o[Math.floor(o.length / 2)];
}

function medirNode(productos) {
  const B = cargarScripts(['js/product-search.js']).window.NorvekBusquedaProductos;
  const t0 = process.hrtime.bigint();
  const indice = B.crearIndice(productos);
  const indiceMs = Number(process.hrtime.bigint() - t0) / 1e6;
  const filas = [];
  for (const termino of TERMINOS) {
    const tiempos = [];
    let n = 0;
    for (let i = 0; i < REPETICIONES; i++) {
      const a = process.hrtime.bigint();
      n = B.sugerir(indice, termino).length;
      tiempos.push(Number(process.hrtime.bigint() - a) / 1e6);
    }
    filas.push({ termino, sugerencias: n, mediana: mediana(tiempos) });
  }
  return { indiceMs, filas };
}

function buscarChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of String(process.env.PATH || '').split(path.delimiter)) {
    for (const nombre of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, nombre);
      if (fs.existsSync(p)) return p;
    }
  }
  return null;
}

async function medirChromium(productos, ejecutable) {
  const { chromium } = require('playwright-core');
  const navegador = await chromium.launch({ executablePath: ejecutable, args: ['--no-sandbox', '--disable-dev-shm-usage'] });
  try {
    const pagina = await navegador.newPage();
    await pagina.setContent('<div class="search-input"><input id="txtbuscarproducto"><ul class="autocom-box"></ul></div>');
    await pagina.addScriptTag({ content: fs.readFileSync(SCRIPT, 'utf8') });
    return await pagina.evaluate(
      ({ productos, terminos, repeticiones }) => {
        const B = window.NorvekBusquedaProductos;
        const lista = document.querySelector('.autocom-box');
        const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
        const t0 = performance.now();
        const indice = B.crearIndice(productos);
        const indiceMs = performance.now() - t0;
        const filas = [];
        for (const termino of terminos) {
          const tiempos = [];
          let n = 0;
          for (let i = 0; i < repeticiones; i++) {
            const a = performance.now();
            const s = B.sugerir(indice, termino);
            lista.replaceChildren(...B.crearElementos(document, s));
            n = s.length;
            tiempos.push(performance.now() - a);
          }
          filas.push({ termino, sugerencias: n, mediana: mediana(tiempos) });
        }
        return { indiceMs, filas };
      },
      { productos, terminos: TERMINOS, repeticiones: REPETICIONES }
    );
  } finally {
    await navegador.close();
  }
}

function informe(nombre, r) {
  console.log(`\n${nombre}: index of ${TOTAL} products built in ${r.indiceMs.toFixed(1)} ms (once per catalog load)`);
  console.log('| term | suggestions | median per keystroke |');
  console.log('|---|---|---|');
  for (const f of r.filas) console.log(`| "${f.termino}" | ${f.sugerencias} | ${f.mediana.toFixed(3)} ms |`);
  return Math.max(...r.filas.map((f) => f.mediana));
}

async function main() {
  const productos = catalogo();
  let peor = informe('node', medirNode(productos));
  const ejecutable = process.argv.includes('--sin-chromium') ? null : buscarChromium();
  if (ejecutable) peor = Math.max(peor, informe('Chromium (ranking + list items)', await medirChromium(productos, ejecutable)));
  else console.log('\nChromium: not found, skipped');
  console.log(`\nworst median ${peor.toFixed(3)} ms, target ≤ ${OBJETIVO_MS} ms`);
  if (peor > OBJETIVO_MS) process.exitCode = 1;
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});

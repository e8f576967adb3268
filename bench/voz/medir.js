'use strict';
// A finished transcript to what the sale screen shows: the local reading of a spoken order
// (intent, catalog search with its tolerance for plurals and misheard words, reliable pick,
// proposal and panel texts) over a catalog the size of the sandbox's large seed (20,317
// products). Measured twice: with the catalog parsed from its stored JSON text for every order
// (what a page without a cache does) and with the parsed catalog kept between orders.
// Usage: node bench/voz/medir.js. Exits non-zero when a median exceeds the target.
const fs = require('fs');
const path = require('path');
const { sourceOf } = require('../../tools/stage-pages/served-names');

const RAIZ = path.resolve(__dirname, '..', '..');
const OBJETIVO_MS = 300;
const REPETICIONES = 21;
const TOTAL = 20317;
const ORDENES = [
  'Agrégame dos leches evaporadas en boleta',
  'quiero llevar tres gaseosas negras y paga con yape',
  'vende media de queso fresco',
  'agrega cuatro galletas de soda',
  'cuánto cuesta el arroz superior',
  'agrega un caviar',
  'paga con yape',
];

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
  return [['LECHE EVAPORADA', 'ARROZ SUPERIOR', 'GASEOSA NEGRA', 'QUESO FRESCO', 'GALLETAS DE SODA', 'AZÚCAR RUBIA']];
}

function catalogo() {
  const familias = nombresBase();
  const productos = [];
  let id = 1;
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

// The page's own engine runs the scripts on its global object; a vm context would slow every
// built-in call, so they are loaded as plain scripts here.
globalThis.window = globalThis;
for (const s of ['voice-assistant-utils.js', 'voice-assistant-tools.js']) require(sourceOf(path.join(RAIZ, 'www'), `js/${s}`));
const T = globalThis.NorvekVoiceTools;

const productos = catalogo();
const texto = JSON.stringify(productos);
const opciones = {
  documentos: [
    { valor: '01', texto: 'FACTURA ELECTRONICA' },
    { valor: '03', texto: 'BOLETA ELECTRONICA' },
    { valor: '12', texto: 'TICKET NOTA DE VENTA' },
  ],
  pagos: ['Seleccione', 'EFECTIVO', 'YAPE', 'PLIN', 'TARJETA'],
};

let fallo = false;
console.log(`Catalog: ${productos.length} products. Target: median ≤ ${OBJETIVO_MS} ms per order.`);
console.log('| Order | Parsed each time | Catalog kept | Result |');
console.log('|---|---|---|---|');
for (const orden of ORDENES) {
  const fresco = [];
  const guardado = [];
  let estado = '';
  for (let i = 0; i < REPETICIONES; i++) {
    let t0 = process.hrtime.bigint();
    T.interpretarTranscripcion(orden, JSON.parse(texto), opciones);
    fresco.push(Number(process.hrtime.bigint() - t0) / 1e6);
    t0 = process.hrtime.bigint();
    estado = T.interpretarTranscripcion(orden, productos, opciones).comprension.estado;
    guardado.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  const a = mediana(fresco);
  const b = mediana(guardado);
  if (a > OBJETIVO_MS || b > OBJETIVO_MS) fallo = true;
  console.log(`| ${orden} | ${a.toFixed(1)} ms | ${b.toFixed(1)} ms | ${estado} |`);
}
if (fallo) {
  console.error(`A median exceeds ${OBJETIVO_MS} ms.`);
  process.exit(1);
}

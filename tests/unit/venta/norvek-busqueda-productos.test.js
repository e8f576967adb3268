'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const { cargarScripts, simple } = require('../helpers/load-script');

const B = cargarScripts(['js/payment-utils.js', 'js/product-search.js']).window.NorvekBusquedaProductos;

const p = (codigo, nombre, precio = 1, obs = '') => ({ NCODPRODUCTO: codigo, CPRODUCTODESC: nombre, NPRECIO: precio, COBSERVACIONES: obs });

const CATALOGO = [
  p(1, 'ARROZ CON LECHE', 4),
  p(2, 'LECHE ENTERA', 4.5),
  p(3, 'Leche evaporada', '3.8'),
  p(4, 'DULCE DE LECHE', 6),
  p(5, 'lechuga', 1.2),
  p(6, 'LÉCHE FRANCESA', 9),
  p(7, 'PAN ÑAME', 5),
  p(8, 'PAN NUEZ', 7),
  p(9, 'PAN ZAPALLO', 2),
  p(10, 'pan oca', 2),
];

const nombres = (lista) => Array.from(lista, (s) => s.texto);

test('ranking: starts-with first, then contains, each in Spanish order, case folded, accents kept', async (t) => {
  const indice = B.crearIndice(CATALOGO);
  const casos = [
    ['leche', ['LECHE ENTERA', 'Leche evaporada', 'ARROZ CON LECHE', 'DULCE DE LECHE']],
    ['  LECH ', ['LECHE ENTERA', 'Leche evaporada', 'lechuga', 'ARROZ CON LECHE', 'DULCE DE LECHE']],
    ['léche', ['LÉCHE FRANCESA']],
    // Ñ sorts after N in Spanish, not after Z as code points would have it.
    ['pan', ['PAN NUEZ', 'PAN ÑAME', 'pan oca', 'PAN ZAPALLO']],
    ['', []],
    ['   ', []],
    ['xyz', []],
  ];
  for (const [termino, esperado] of casos) {
    await t.test(JSON.stringify(termino), () => assert.deepEqual(nombres(B.sugerir(indice, termino)), esperado));
  }
});

test('at most 30 suggestions, and a full starts-with group pushes every contains-match out', () => {
  const muchos = [];
  for (let i = 0; i < 40; i++) muchos.push(p(100 + i, `AZUCAR RUBIA ${String(i).padStart(2, '0')}`));
  muchos.push(p(1, 'BOLSA DE AZUCAR'));
  const r = B.sugerir(B.crearIndice(muchos), 'azucar');
  assert.equal(r.length, 30);
  assert.equal(r[0].texto, 'AZUCAR RUBIA 00');
  assert.equal(r[29].texto, 'AZUCAR RUBIA 29');
  assert.ok(!nombres(r).includes('BOLSA DE AZUCAR'));

  const pocos = muchos.slice(0, 25).concat([p(1, 'BOLSA DE AZUCAR')]);
  const r2 = B.sugerir(pocos, 'azucar');
  assert.equal(r2.length, 26);
  assert.equal(r2[25].texto, 'BOLSA DE AZUCAR', 'a plain catalog array is accepted too');
});

test('a suggestion carries code, price with two decimals and the occupied mark', () => {
  const r = B.sugerir(
    [p(41, 'HABITACION 101', '80', 'estado ocupado'), p('42', 'HABITACION 102', 79.999), p(43, 'HABITACION 103', 'abc'), null, { CPRODUCTODESC: null }],
    'habitacion'
  );
  assert.deepEqual(
    Array.from(r, (s) => [s.ncodproducto, s.name, s.texto, s.ocupado]),
    [
      ['41', '80.00', 'HABITACION 101', true],
      ['42', '80.00', 'HABITACION 102', false],
      ['43', '0.00', 'HABITACION 103', false],
    ]
  );
});

test('suggestion items show names with markup as text', () => {
  const { document } = new JSDOM('<ul></ul>').window;
  const sugerencias = B.sugerir([p(7, '<img src=x onerror=alert(1)> LECHE', 2.5, 'ocupado')], 'leche');
  const [li] = B.crearElementos(document, sugerencias);
  document.querySelector('ul').append(li);
  assert.equal(li.textContent, '<img src=x onerror=alert(1)> LECHE');
  assert.equal(document.querySelector('img'), null);
  assert.equal(li.getAttribute('ncodproducto'), '7');
  assert.equal(li.getAttribute('name'), '2.50');
  assert.equal(li.style.color, 'red');
});

test('arrow keys wrap through the suggestions', async (t) => {
  const casos = [
    // [current, total, key, expected]
    [-1, 3, 'ArrowDown', 0],
    [-1, 3, 'ArrowUp', 2],
    [0, 3, 'ArrowDown', 1],
    [2, 3, 'ArrowDown', 0],
    [0, 3, 'ArrowUp', 2],
    [7, 3, 'ArrowDown', 0],
    [1, 0, 'ArrowDown', -1],
    [1, 3, 'Enter', 1],
  ];
  for (const [actual, total, tecla, esperado] of casos) {
    await t.test(`${tecla} from ${actual} of ${total}`, () => assert.equal(B.moverResaltado(actual, total, tecla), esperado));
  }
});

test('the published service is frozen and its results are plain values', () => {
  assert.ok(Object.isFrozen(B));
  assert.equal(simple(B.sugerir(CATALOGO, 'nuez'))[0].producto.NCODPRODUCTO, 8);
});

// The index answers through sorted views; a plain scan of the locale-sorted names is the rule they
// must agree with, including names that hold the term twice, share prefixes, or differ only by accent.
test('the index gives what a plain scan of the sorted names gives', () => {
  const palabras = ['le', 'leche', 'lé', 'lata', 'la', 'pan', 'ñ', 'n', 'a', 'z', ' ', 'lel'];
  let semilla = 7;
  const azar = (n) => {
    semilla = (semilla * 1103515245 + 12345) % 2147483648;
    return semilla % n;
  };
  const catalogo = Array.from({ length: 600 }, (_, i) => {
    const nombre = Array.from({ length: 1 + azar(4) }, () => palabras[azar(palabras.length)]).join(azar(2) ? '' : ' ');
    return p(i, azar(3) ? nombre.toUpperCase() : nombre);
  });
  const colador = new Intl.Collator('es');
  const ordenados = catalogo
    .map((producto) => ({ producto, clave: producto.CPRODUCTODESC.toLocaleLowerCase('es') }))
    .sort((a, b) => colador.compare(a.clave, b.clave));
  const referencia = (t) => {
    const empiezan = ordenados.filter((e) => e.clave.startsWith(t)).slice(0, 30);
    const contienen = ordenados.filter((e) => e.clave.indexOf(t) > 0).slice(0, 30);
    return empiezan.concat(contienen).slice(0, 30).map((e) => e.producto.NCODPRODUCTO);
  };
  const indice = B.crearIndice(catalogo);
  for (const termino of ['l', 'le', 'lel', 'lé', 'a', 'la ', 'ñ', 'n', 'pan', 'z z', 'leche', 'zzzz']) {
    const t = termino.trim() ? termino.trim() : termino;
    assert.deepEqual(Array.from(B.sugerir(indice, termino), (s) => s.producto.NCODPRODUCTO), referencia(t), termino);
  }
});

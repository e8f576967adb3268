'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, AlmacenFalso, simple } = require('../helpers/load-script');

test('key register: names equal their texts and the sign-out lists', () => {
  const { NorvekStorage: S } = cargarScripts(['js/norvek-storage.js']).window;
  for (const k of ['uribase', 'gstoken', 'productos', 'gsCod_Alma_Caja', 'norvekWhatsAppAccesoSesion', 'jsoNReportes']) {
    assert.equal(S.CLAVES[k], k);
  }
  assert.ok(Object.isFrozen(S.CLAVES));
  assert.equal(S.PREFIJOS.catalogoLogin, 'norvekLoginCatalogo:');
  assert.equal(S.CLAVES_CIERRE_SESION.length, 14);
  assert.ok(!S.CLAVES_CIERRE_SESION.includes('gsempresaglobal'));
  // The working-hours rollback keeps the attempt's token, connection record and access tokens.
  assert.deepEqual(simple(S.CLAVES_FUERA_HORARIO), [
    'gsCodigoVendedor', 'gsNombreCaja', 'gsUsuarioCaja', 'gsNroCaja', 'gsCod_Alma_Caja', 'gsDesc_Alma_Caja',
    'gsCodAlmacen', 'nombrecaja', 'nombrevendedor', 'nombrealmacen',
  ]);
});

test('leerJson falls back on damaged or wrongly shaped values and never throws', async (t) => {
  const { NorvekStorage: S } = cargarScripts(['js/norvek-storage.js'], {
    localStorage: { roto: '{"a":', lista: '[1,2]', objeto: '{"a":1}', vacio: '', nulo: 'null' },
  }).window;
  const casos = [
    ['roto', undefined, { d: 1 }],
    ['ausente', undefined, { d: 1 }],
    ['vacio', undefined, { d: 1 }],
    ['lista', S.es.objeto, { d: 1 }],
    ['objeto', S.es.objeto, { a: 1 }],
    ['lista', S.es.lista, [1, 2]],
    ['nulo', S.es.objeto, { d: 1 }],
    ['objeto', () => { throw new Error('x'); }, { d: 1 }],
  ];
  for (const [clave, validar, esperado] of casos) {
    await t.test(`${clave}`, () => assert.deepEqual(simple(S.leerJson(clave, { d: 1 }, validar)), esperado));
  }
});

test('a full store or no store at all: writes report false, reads give defaults', () => {
  const lleno = new AlmacenFalso({ a: '1' }, { lleno: true });
  const p = cargarScripts(['js/norvek-storage.js'], { localStorage: lleno });
  const S = p.window.NorvekStorage;
  assert.equal(S.escribirTexto('a', '2'), false);
  assert.equal(S.leerTexto('a'), '1');
  assert.equal(p.consola.registros.warn.length, 1);
  assert.equal(S.escribirJson('b', { x: 1n }), false, 'a value JSON cannot hold is not written');

  const sin = cargarScripts(['js/norvek-storage.js'], { extras: { localStorage: undefined } }).window.NorvekStorage;
  assert.equal(sin.leerTexto('a', 'def'), 'def');
  assert.equal(sin.escribirTexto('a', 'x'), false);
  assert.deepEqual(simple(sin.leerJson('a', [])), []);

  const ses = cargarScripts(['js/norvek-storage.js']);
  ses.window.NorvekStorage.sesion.escribirTexto('norvekInventarioAdminAutorizado', '1');
  assert.equal(ses.sessionStorage.getItem('norvekInventarioAdminAutorizado'), '1');
  assert.equal(ses.localStorage.getItem('norvekInventarioAdminAutorizado'), null);
});

test('escapar neutralises markup', () => {
  const { NorvekHtml } = cargarScripts(['js/norvek-html.js']).window;
  assert.equal(NorvekHtml.escapar('<img src=x onerror="alert(1)">&\'`'), '&lt;img src=x onerror=&quot;alert(1)&quot;&gt;&amp;&#39;&#96;');
  assert.equal(NorvekHtml.escapar(null), '');
  assert.equal(NorvekHtml.escapar(12), '12');
});

// ---- lists kept one key per entry ------------------------------------------------------------

const LISTA = { indice: 'pIndice', prefijo: 'pEntrada:', anterior: 'pAntigua', maximo: 3 };
function abrirLista(almacen, opciones = {}) {
  const pagina = cargarScripts(['js/norvek-storage.js'], { localStorage: almacen });
  const avisos = [];
  const lista = pagina.window.NorvekStorage.listaPorEntradas({ ...LISTA, alDescartar: (t) => avisos.push(t), ...opciones });
  return { lista, avisos, almacen: pagina.localStorage };
}
const nombres = (lista) => Array.from(lista.leer(), (e) => e.n);
const entradasGuardadas = (almacen) => Object.keys(almacen.volcar()).filter((k) => k.startsWith(LISTA.prefijo)).length;

test('listaPorEntradas: appends keep order, the cap drops the oldest with its key, one entry per write', () => {
  const { lista, almacen } = abrirLista(new AlmacenFalso());
  const escritas = [];
  const setItem = almacen.setItem.bind(almacen);
  almacen.setItem = (k, v) => (escritas.push(k), setItem(k, v));
  for (const n of ['a', 'b', 'c', 'd', 'e']) assert.equal(lista.agregar({ n }), true);
  assert.deepEqual(nombres(lista), ['c', 'd', 'e']);
  assert.equal(entradasGuardadas(almacen), 3);
  assert.deepEqual(escritas.slice(-2).map((k) => k.split(':')[0]), ['pEntrada', 'pIndice'], 'the entry first, then the index');
  assert.equal(escritas.filter((k) => k === LISTA.anterior).length, 0);
  assert.equal(lista.agregarVarias([{ n: 'f' }, { n: 'g' }]), 2);
  assert.deepEqual(nombres(lista), ['e', 'f', 'g']);
  const [, segunda] = lista.leerConIds();
  assert.equal(lista.reemplazar(segunda.id, { n: 'F' }), true);
  assert.deepEqual(nombres(lista), ['e', 'F', 'g']);
  assert.equal(lista.reemplazar('no-esta', { n: 'x' }), false);
  lista.quitarTodo();
  assert.deepEqual(almacen.volcar(), {});
});

test('listaPorEntradas: two windows appending in turn keep each other\'s entries', () => {
  const almacen = new AlmacenFalso();
  const a = abrirLista(almacen).lista;
  const b = abrirLista(almacen).lista;
  a.agregar({ n: 'a1' });
  b.agregar({ n: 'b1' });
  a.agregar({ n: 'a2' });
  b.agregarVarias([{ n: 'b2' }]);
  assert.deepEqual(nombres(a), ['b1', 'a2', 'b2']);
  assert.deepEqual(nombres(b), ['b1', 'a2', 'b2']);
  assert.equal(entradasGuardadas(almacen), 3);
});

test('listaPorEntradas: old whole-list values, damaged indexes and entries', async (t) => {
  const ahora = 1_700_000_000_000; // the fake clock's start
  const casos = [
    // [case, stored, expected names, warnings expected, entry keys left]
    ['old list converted, newest kept, non-objects dropped', { pAntigua: JSON.stringify([{ n: 'v1' }, 7, { n: 'v2' }, { n: 'v3' }, { n: 'v4' }]) }, ['v2', 'v3', 'v4'], 0, 3],
    ['old list before what a new window appended', { pAntigua: '[{"n":"v1"}]', pIndice: '["k1"]', 'pEntrada:k1': '{"n":"nuevo"}' }, ['v1', 'nuevo'], 0, 2],
    ['damaged old value dropped with a warning', { pAntigua: '[{"n":' }, [], 1, 0],
    ['old value of the wrong shape dropped', { pAntigua: '{"n":1}' }, [], 1, 0],
    ['damaged index dropped, its old entries with it', { pIndice: '{roto', 'pEntrada:k1': '{"n":"x"}' }, [], 1, 0],
    ['index that is not a list dropped', { pIndice: '"k1"', 'pEntrada:k1': '{"n":"x"}' }, [], 1, 0],
    ['ids that are not texts dropped', { pIndice: '["k1",3,null]', 'pEntrada:k1': '{"n":"x"}' }, ['x'], 1, 1],
    ['damaged and missing entries leave the index', { pIndice: '["k1","k2","k3"]', 'pEntrada:k1': '{"n":"x"}', 'pEntrada:k2': '{ro' }, ['x'], 1, 1],
    ['entry of the wrong shape leaves the index', { pIndice: '["k1","k2"]', 'pEntrada:k1': '[1]', 'pEntrada:k2': '{"n":"y"}' }, ['y'], 1, 1],
    ['an old orphan entry is removed, a young one kept', {
      pIndice: '["k1"]', 'pEntrada:k1': '{"n":"x"}',
      [`pEntrada:${(ahora - 61000).toString(36)}.1ab`]: '{"n":"huerfana"}', [`pEntrada:${(ahora - 1000).toString(36)}.1ab`]: '{"n":"otra ventana"}',
    }, ['x'], 0, 2],
  ];
  for (const [caso, guardado, esperado, avisosEsperados, entradasQuedan] of casos) {
    await t.test(caso, () => {
      const { lista, avisos, almacen } = abrirLista(new AlmacenFalso(guardado));
      assert.deepEqual(nombres(lista), esperado);
      assert.equal(avisos.length, avisosEsperados, avisos.join(' / '));
      assert.equal(almacen.getItem(LISTA.anterior), null);
      assert.equal(entradasGuardadas(almacen), entradasQuedan);
      // What is left works: the next append lands after it and a fresh reader sees the same.
      lista.agregar({ n: 'sig' });
      assert.deepEqual(nombres(abrirLista(almacen).lista), [...esperado, 'sig'].slice(-LISTA.maximo));
    });
  }
});

test('listaPorEntradas: a full storage refuses the append and leaves nothing half-written', () => {
  const almacen = new AlmacenFalso();
  const { lista } = abrirLista(almacen);
  lista.agregar({ n: 'a' });
  const antes = almacen.volcar();
  almacen.lleno = true;
  assert.equal(lista.agregar({ n: 'b' }), false);
  assert.equal(lista.agregarVarias([{ n: 'b' }, { n: 'c' }]), 0);
  assert.deepEqual(almacen.volcar(), antes);
  assert.deepEqual(nombres(lista), ['a']);
});

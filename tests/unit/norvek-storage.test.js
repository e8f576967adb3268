'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, AlmacenFalso, simple } = require('./helpers/load-script');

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

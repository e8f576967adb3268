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

// ---- long values kept in pieces --------------------------------------------------------------

// WebKit reads back (and then holds open) any stored value over 1 kB that is replaced or
// removed; this store records each such touch. 512 characters are 1 kB in UTF-16.
class AlmacenWebKit extends AlmacenFalso {
  constructor(inicial) {
    super(inicial);
    this.largasTocadas = [];
  }
  tocar(k) {
    const v = this.getItem(k);
    if (v !== null && v.length > 512) this.largasTocadas.push(k);
  }
  setItem(k, v) {
    this.tocar(k);
    super.setItem(k, v);
  }
  removeItem(k) {
    this.tocar(k);
    super.removeItem(k);
  }
}
const abrir = (almacen) => cargarScripts(['js/norvek-storage.js'], { localStorage: almacen }).window.NorvekStorage;
const piezasGuardadas = (almacen) => Object.keys(almacen.volcar()).filter((k) => k.startsWith('norvekPieza:'));
const mayorValor = (almacen) => Math.max(0, ...Object.values(almacen.volcar()).map((v) => v.length));

test('pieces: a long value of a piece key reads back whole, is stored in pieces of at most 500 characters, and leaves no old pieces', async (t) => {
  const clave = 'norvekEmisionBloqueada';
  const casos = [
    ['short', 'x'.repeat(20)],
    ['exactly one piece', 'a'.repeat(500)],
    ['one character more', 'b'.repeat(501)],
    ['long, with characters outside Latin-1', 'ñ€🙂'.repeat(900)],
  ];
  const almacen = new AlmacenWebKit();
  const S = abrir(almacen);
  for (const [caso, valor] of casos) {
    await t.test(caso, () => {
      assert.equal(S.escribirTexto(clave, valor), true);
      assert.equal(S.leerTexto(clave), valor);
      assert.equal(abrir(almacen).leerTexto(clave), valor, 'another page reads the same');
      assert.ok(mayorValor(almacen) <= 500, `largest stored value ${mayorValor(almacen)}`);
      assert.equal(piezasGuardadas(almacen).length, Math.ceil(valor.length / 500) > 1 ? Math.ceil(valor.length / 500) : 0);
    });
  }
  assert.equal(S.quitar(clave), true);
  assert.deepEqual(almacen.volcar(), {});
  assert.deepEqual(almacen.largasTocadas, []);
  // Every local key, the catalog included, keeps a long value in pieces; session storage
  // (never on disk) keeps it whole.
  S.escribirTexto('productos', 'p'.repeat(2000));
  assert.equal(S.leerTexto('productos'), 'p'.repeat(2000));
  assert.ok(mayorValor(almacen) <= 500);
  const p = cargarScripts(['js/norvek-storage.js']);
  p.window.NorvekStorage.sesion.escribirTexto('norvekEmisionBloqueada', 's'.repeat(2000));
  assert.equal(p.sessionStorage.getItem('norvekEmisionBloqueada').length, 2000);
});

test('pieces: a day of long log entries, a full history index and large pending blocks never touch a stored value over 1 kB', () => {
  const almacen = new AlmacenWebKit({ norvekEmisionBloqueada: JSON.stringify({ viejo: 'v'.repeat(3000) }) });
  const S = abrir(almacen);
  const log = S.listaPorEntradas({ indice: 'norvekLogsServicioIndice', prefijo: S.PREFIJOS.logServicio, maximo: 40 });
  const historial = S.listaPorEntradas({ indice: 'norvekHistorialEmisionesIndice', prefijo: S.PREFIJOS.historialEmision, maximo: 100 });
  // An earlier version's block stored whole reads as it was; replacing it is the one read back.
  assert.equal(S.leerJson('norvekEmisionBloqueada').viejo.length, 3000);
  for (let venta = 0; venta < 150; venta += 1) {
    S.escribirJson('norvekEmisionBloqueada', { venta, lineas: Array.from({ length: 1 + (venta % 30) }, (_, i) => ({ producto: 'PRODUCTO ' + i, cantidad: i })) });
    log.agregarVarias(Array.from({ length: 10 }, (_, i) => ({ nivel: 'INFO', detalle: 'respuesta '.repeat(50 * (i % 4)) + venta })));
    historial.agregar({ venta, claveDuplicado: 'v2:' + venta });
    S.quitar('norvekEmisionBloqueada');
  }
  assert.deepEqual(almacen.largasTocadas, ['norvekEmisionBloqueada']);
  assert.ok(mayorValor(almacen) <= 500);
  assert.equal(log.leer().length, 40);
  assert.equal(log.leer()[37].detalle, 'respuesta '.repeat(150) + 149);
  assert.deepEqual(simple(historial.leer().map((e) => e.venta)), Array.from({ length: 100 }, (_, i) => i + 50));
  // Every piece left belongs to a value still stored.
  const referencias = Object.values(almacen.volcar()).filter((v) => v.startsWith('\u0001norvekPiezas:'));
  const esperadas = referencias.reduce((n, r) => n + Number(r.split(':')[2]), 0);
  assert.equal(piezasGuardadas(almacen).length, esperadas);
  log.quitarTodo();
  historial.quitarTodo();
  assert.deepEqual(almacen.volcar(), {});
});

test('pieces: damaged references, missing pieces, leftovers of a page that died and a full storage', async (t) => {
  const ahora = 1_700_000_000_000; // the fake clock's start
  const vieja = (ahora - 61000).toString(36) + '.1ab';
  const joven = (ahora - 1000).toString(36) + '.1ab';
  const clave = 'norvekEmisionBloqueada';
  const casos = [
    // [case, stored, expected read]
    ['a missing piece reads as missing', { [clave]: `\u0001norvekPiezas:${joven}:2:600`, [`norvekPieza:${clave}:${joven}:0`]: 'a'.repeat(500) }, null],
    ['a length that does not match reads as missing', { [clave]: `\u0001norvekPiezas:${joven}:1:9`, [`norvekPieza:${clave}:${joven}:0`]: 'abc' }, null],
    ['a reference that does not parse reads as missing', { [clave]: '\u0001norvekPiezas:X:y:z' }, null],
    ['a value stored whole reads as it is', { [clave]: '{"a":1}' }, '{"a":1}'],
  ];
  for (const [caso, guardado, esperado] of casos) {
    await t.test(caso, () => {
      const almacen = new AlmacenFalso(guardado);
      const S = abrir(almacen);
      assert.equal(S.leerTexto(clave, null), esperado);
      assert.equal(S.escribirTexto(clave, 'n'.repeat(1200)), true, 'a damaged value is simply replaced');
      assert.equal(S.leerTexto(clave), 'n'.repeat(1200));
      S.quitar(clave);
      assert.deepEqual(Object.keys(almacen.volcar()).filter((k) => !k.includes(joven)), []);
    });
  }
  await t.test('leftover pieces: old ones swept at the next long write, young ones and named ones kept', () => {
    const almacen = new AlmacenFalso({ [`norvekPieza:${clave}:${vieja}:0`]: 'x', [`norvekPieza:norvekLogServicio:k1:${joven}:0`]: 'y' });
    const S = abrir(almacen);
    S.escribirTexto(clave, 'z'.repeat(700));
    assert.deepEqual(piezasGuardadas(almacen).filter((k) => k.includes(vieja)), []);
    assert.equal(almacen.getItem(`norvekPieza:norvekLogServicio:k1:${joven}:0`), 'y');
    assert.equal(S.leerTexto(clave), 'z'.repeat(700));
  });
  await t.test('a full storage keeps the old value and leaves no new piece', () => {
    const almacen = new AlmacenFalso();
    const S = abrir(almacen);
    S.escribirTexto(clave, 'o'.repeat(800));
    const antes = almacen.volcar();
    let permitidas = 1;
    const setItem = almacen.setItem.bind(almacen);
    almacen.setItem = (k, v) => {
      if (permitidas-- <= 0) throw Object.assign(new Error('QuotaExceededError'), { name: 'QuotaExceededError' });
      setItem(k, v);
    };
    assert.equal(S.escribirTexto(clave, 'n'.repeat(1600)), false);
    assert.deepEqual(almacen.volcar(), antes);
    assert.equal(S.leerTexto(clave), 'o'.repeat(800));
  });
});

test('a value equal to the stored one is not written again', () => {
  const almacen = new AlmacenFalso({ ListaFamilias: '[{"f":1}]' });
  const S = abrir(almacen);
  const escritas = [];
  const setItem = almacen.setItem.bind(almacen);
  almacen.setItem = (k, v) => (escritas.push(k), setItem(k, v));
  S.escribirJson('ListaFamilias', [{ f: 1 }]);
  S.escribirTexto('norvekEmisionBloqueada', 'q'.repeat(900));
  S.escribirTexto('norvekEmisionBloqueada', 'q'.repeat(900));
  assert.deepEqual(escritas.filter((k) => !k.startsWith('norvekPieza:')), ['norvekEmisionBloqueada']);
  S.escribirJson('ListaFamilias', [{ f: 2 }]);
  assert.equal(S.leerTexto('ListaFamilias'), '[{"f":2}]');
});

test('pieces: the Web Storage handed to rule modules reads and writes through the pieces and lists no piece', () => {
  const almacen = new AlmacenWebKit({ norvekPlantillaTicketV1: 'w'.repeat(900) });
  const S = abrir(almacen);
  const vista = S.area();
  assert.equal(vista.getItem('norvekPlantillaTicketV1'), 'w'.repeat(900), 'a value stored whole by an earlier version');
  vista.setItem('norvekCotizacionesLocalesV1', 'c'.repeat(1700));
  vista.setItem('norvekDeviceIdentityV1', 'id-1');
  assert.equal(S.leerTexto('norvekCotizacionesLocalesV1'), 'c'.repeat(1700));
  assert.equal(vista.getItem('norvekCotizacionesLocalesV1'), 'c'.repeat(1700));
  assert.ok(almacen.getItem('norvekCotizacionesLocalesV1').length < 100);
  assert.deepEqual(simple(Array.from({ length: vista.length }, (_, i) => vista.key(i)).sort()), ['norvekCotizacionesLocalesV1', 'norvekDeviceIdentityV1', 'norvekPlantillaTicketV1']);
  assert.equal(vista.key(3), null);
  vista.removeItem('norvekCotizacionesLocalesV1');
  assert.equal(vista.getItem('norvekCotizacionesLocalesV1'), null);
  assert.deepEqual(piezasGuardadas(almacen), []);
  // A refusal reaches the module as storage's own error, and the old value stays.
  almacen.lleno = true;
  assert.throws(() => vista.setItem('norvekDeviceIdentityV1', 'id-2'), { name: 'QuotaExceededError' });
  assert.equal(vista.getItem('norvekDeviceIdentityV1'), 'id-1');
  assert.equal(cargarScripts(['js/norvek-storage.js'], { extras: { localStorage: undefined } }).window.NorvekStorage.area(), null);
});

test('pieces: with no room for both copies a cache drops its old copy, the emission block never does', async (t) => {
  // Storage that takes at most `limite` characters in all, as a browser's quota does.
  class AlmacenCupo extends AlmacenFalso {
    constructor(limite) {
      super();
      this.limite = limite;
    }
    setItem(k, v) {
      const usado = Object.entries(this.volcar()).reduce((n, [c, x]) => n + (c === k ? 0 : c.length + x.length), 0);
      if (usado + k.length + String(v).length > this.limite) throw Object.assign(new Error('QuotaExceededError'), { name: 'QuotaExceededError' });
      super.setItem(k, v);
    }
  }
  const casos = [
    // [key, new value kept, value read after]
    ['productos', true, 'nuevo'],
    ['norvekLoginCatalogo:general', true, 'nuevo'],
    ['norvekEmisionBloqueada', false, 'viejo'],
  ];
  for (const [clave, guardado, leido] of casos) {
    await t.test(clave, () => {
      const almacen = new AlmacenCupo(9000);
      const S = abrir(almacen);
      const valores = { viejo: 'v'.repeat(5000), nuevo: 'n'.repeat(5000) };
      assert.equal(S.escribirTexto(clave, valores.viejo), true);
      assert.equal(S.escribirTexto(clave, valores.nuevo), guardado);
      assert.equal(S.leerTexto(clave), valores[leido]);
      assert.equal(piezasGuardadas(almacen).length, 10, 'no piece of the other copy is left');
    });
  }
});

test('pieces: the mark under a key changes with every write and is short for a long value', () => {
  const almacen = new AlmacenFalso();
  const S = abrir(almacen);
  assert.equal(S.marca('productos'), null);
  S.escribirTexto('productos', 'a'.repeat(3000));
  const primera = S.marca('productos');
  assert.ok(primera.length < 100);
  S.escribirTexto('productos', 'a'.repeat(3000));
  assert.equal(S.marca('productos'), primera, 'an unchanged value keeps its mark');
  S.escribirTexto('productos', 'b'.repeat(3000));
  assert.notEqual(S.marca('productos'), primera);
});

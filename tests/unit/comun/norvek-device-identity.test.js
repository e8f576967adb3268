'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, AlmacenFalso } = require('../helpers/load-script');

const FORMA = /^WEB-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function cargar(opciones = {}) {
  return cargarScripts(['js/norvek-storage.js', 'js/device-identity.js'], opciones);
}

test('limpiar keeps letters, digits and . _ : - up to 120 characters', async (t) => {
  const { limpiar } = cargar().window.NorvekDeviceIdentity;
  const casos = [
    ['  WEB-abc 123 ', 'WEB-abc123'],
    ['caja#1/ñandú<script>', 'caja1andscript'],
    ['a.b_c:d-e', 'a.b_c:d-e'],
    [null, ''],
    [undefined, ''],
    [12345, '12345'],
    ['x'.repeat(130), 'x'.repeat(120)],
  ];
  for (const [entrada, esperado] of casos) {
    await t.test(String(entrada).slice(0, 20), () => assert.equal(limpiar(entrada), esperado));
  }
});

test('uuidAleatorio gives version-4 UUIDs with and without the platform generator', () => {
  const { uuidAleatorio } = cargar().window.NorvekDeviceIdentity;
  const sinGenerador = { crypto: { getRandomValues: (b) => b.fill(0xff) } };
  assert.equal(uuidAleatorio(sinGenerador), 'ffffffff-ffff-4fff-bfff-ffffffffffff');
  const ceros = { crypto: { getRandomValues: (b) => b.fill(0) } };
  assert.equal(uuidAleatorio(ceros), '00000000-0000-4000-8000-000000000000');
  assert.match(`WEB-${uuidAleatorio({})}`, FORMA, 'Math.random fall-back');
  assert.match(`WEB-${uuidAleatorio()}`, FORMA);
});

test('obtener creates once, cleans what is stored and always writes both keys', () => {
  const almacen = new AlmacenFalso();
  const p = cargar({ localStorage: almacen });
  const D = p.window.NorvekDeviceIdentity;
  const primera = almacen.getItem('norvekDeviceIdentityV1');
  assert.match(primera, FORMA, 'created at load');
  assert.equal(primera.length, 40, '"WEB-" and 36 characters of UUID');
  assert.equal(D.obtener(almacen), primera);

  almacen.setItem('norvekDeviceIdentityV1', '  WEB-caja 01 ');
  almacen.setItem('nombredispositivo', 'viejo');
  assert.equal(D.obtener(almacen), 'WEB-caja01');
  assert.equal(almacen.getItem('norvekDeviceIdentityV1'), 'WEB-caja01');
  assert.equal(almacen.getItem('nombredispositivo'), 'WEB-caja01');

  almacen.removeItem('norvekDeviceIdentityV1');
  const nueva = D.obtener(almacen);
  assert.match(nueva, FORMA);
  assert.equal(almacen.getItem('nombredispositivo'), nueva, 'the older key follows the new identity');

  const a = D.obtener(null);
  const b = D.obtener(undefined);
  assert.match(a, FORMA);
  assert.notEqual(a, b, 'without storage every call is fresh');

  const nativo = D.obtener(almacen, { device: { uuid: 'abc 123', platform: 'android' } });
  assert.equal(nativo, 'ANDROID-abc123');
  assert.equal(almacen.getItem('norvekDeviceIdentityV1'), 'ANDROID-abc123');

  const lleno = new AlmacenFalso({ norvekDeviceIdentityV1: 'WEB-x' }, { lleno: true });
  assert.equal(D.obtener(lleno), 'WEB-x', 'a storage that refuses writes still gives the identity');
});

test('sincronizarCampos fills the read-only fields', () => {
  const campo = { value: '', readOnly: false, title: '', atributos: {}, setAttribute(k, v) { this.atributos[k] = v; } };
  const p = cargar({ localStorage: { norvekDeviceIdentityV1: 'WEB-fijo' }, document: {
    readyState: 'complete',
    getElementById: (id) => (id === 'txtnombredispositivo' ? campo : null),
    addEventListener() {},
  } });
  assert.equal(campo.value, 'WEB-fijo');
  assert.equal(campo.readOnly, true);
  assert.equal(campo.atributos['aria-readonly'], 'true');
  assert.equal(campo.title, 'WEB-fijo');
  assert.equal(p.window.NorvekDeviceIdentity.sincronizarCampos(), 'WEB-fijo');
});

'use strict';
// The sign-in page's plain rules, with a minimal stand-in for Vue and the page's elements.
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, respuestaJson, simple } = require('./helpers/load-script');

function elemento(id) {
  const clases = new Set();
  return {
    id, value: '', checked: false, type: 'text', dataset: {}, options: [], selectedIndex: -1, atributos: {},
    classList: { toggle: (c, si) => (si ? clases.add(c) : clases.delete(c)), contains: (c) => clases.has(c), add: (c) => clases.add(c), remove: (c) => clases.delete(c) },
    setAttribute(k, v) { this.atributos[k] = String(v); },
    getAttribute(k) { return this.atributos[k] ?? null; },
    addEventListener() {},
    focus() {},
    closest: () => null,
    remove() {},
  };
}

// Enough of Vue 2 for the view's logic: data, methods bound to the instance, created().
function VueFalso(opciones) {
  Object.assign(this, opciones.data());
  for (const [k, f] of Object.entries(opciones.methods)) this[k] = f.bind(this);
  this.$nextTick = () => Promise.resolve();
  if (opciones.created) opciones.created.call(this);
}

function pagina({ localStorage = {}, fetch } = {}) {
  const elementos = {};
  const doc = {
    readyState: 'complete',
    getElementById: (id) => (elementos[id] = elementos[id] || elemento(id)),
    querySelectorAll: () => [],
    addEventListener() {},
  };
  const toasts = [];
  const iziToast = Object.fromEntries(['info', 'warning', 'error', 'success'].map((t) => [t, (o) => toasts.push({ tipo: t, ...o })]));
  const p = cargarScripts(
    ['js/norvek-storage.js', 'js/norvek-html.js', 'js/row-text.js', 'js/norvek-backend.js', 'login.js'],
    { localStorage, fetch, document: doc, extras: { Vue: VueFalso, iziToast } }
  );
  return { ...p, elementos, toasts, L: p.window.NorvekLogin };
}

test('WhatsApp phone and company normalisation', async (t) => {
  const { L } = pagina();
  const telefonos = [
    ['987654321', '51987654321'],
    ['987 654 321', '51987654321'],
    ['+51 987-654-321', '51987654321'],
    ['887654321', ''],
    ['12345', ''],
    ['1234567890', '1234567890'],
    ['123456789012345', '123456789012345'],
    ['1234567890123456', ''],
    [null, ''],
  ];
  for (const [entrada, esperado] of telefonos) {
    await t.test(`phone ${entrada}`, () => assert.equal(L.normalizarTelefonoWhatsappLogin(entrada), esperado));
  }
  assert.equal(L.normalizarEmpresaWhatsappLogin('  Bodega \t  Central\n '), 'Bodega Central');
  assert.equal(L.normalizarEmpresaWhatsappLogin('x'.repeat(70)), 'x'.repeat(60));
  assert.equal(L.normalizarEmpresaWhatsappLogin(undefined), '');
});

test('stored WhatsApp record: read only when both values are valid; saving follows the field rules', () => {
  let p = pagina({ localStorage: { norvekWhatsAppAccesoSesion: '{"phone":"987654321","companyName":" A  B "}' } });
  assert.deepEqual(simple(p.L.leerIdentidadWhatsappLogin()), { phone: '51987654321', companyName: 'A B' });
  assert.equal(p.elementos.txtcelularwhatsapp.value, '51987654321', 'a valid record fills the fields');
  for (const guardado of ['{roto', '[]', '{"phone":"1","companyName":"A"}', '{"phone":"987654321"}']) {
    assert.equal(pagina({ localStorage: { norvekWhatsAppAccesoSesion: guardado } }).L.leerIdentidadWhatsappLogin(), null);
  }

  p = pagina({ localStorage: { norvekWhatsAppAccesoSesion: '{"phone":"51911111111","companyName":"Previa"}' } });
  p.elementos.txtcelularwhatsapp.value = '';
  p.elementos.txtnombreempresawhatsapp.value = '  ';
  assert.equal(p.L.guardarIdentidadWhatsappLogin(true), true, 'both blank: nothing to check');
  assert.equal(p.localStorage.getItem('norvekWhatsAppAccesoSesion'), '{"phone":"51911111111","companyName":"Previa"}');

  p.elementos.txtcelularwhatsapp.value = '12345';
  p.elementos.txtnombreempresawhatsapp.value = 'Bodega';
  assert.equal(p.L.guardarIdentidadWhatsappLogin(true), false);
  assert.deepEqual(p.toasts.map((x) => [x.title, x.message]), [['Datos de WhatsApp', 'Ingresa un número celular válido con código de país.']]);
  assert.equal(p.elementos.txtcelularwhatsapp.atributos['aria-invalid'], 'true');

  p.elementos.txtcelularwhatsapp.value = '987654321';
  p.elementos.txtnombreempresawhatsapp.value = '';
  assert.equal(p.L.guardarIdentidadWhatsappLogin(false), false);
  assert.equal(p.toasts.length, 1, 'no message when errors are not shown');

  p.elementos.txtnombreempresawhatsapp.value = ' Bodega  Sur ';
  assert.equal(p.L.guardarIdentidadWhatsappLogin(true), true);
  assert.equal(p.elementos.txtcelularwhatsapp.value, '51987654321');
  assert.deepEqual(JSON.parse(p.localStorage.getItem('norvekWhatsAppAccesoSesion')), { phone: '51987654321', companyName: 'Bodega Sur' });
});

test('catalog cache: 7-day limit, damaged entries deleted, wrong shapes ignored', () => {
  const ahora = 1_700_000_000_000;
  const reg = [{ ncodigo: '1', cdescripcion: 'ADMIN' }];
  const clave = 'norvekLoginCatalogo:usuarios:TK';
  const casos = [
    [JSON.stringify({ guardadoEn: ahora - 6 * 86400000, registros: reg }), reg, true],
    [JSON.stringify({ guardadoEn: ahora - 8 * 86400000, registros: reg }), null, true],
    [JSON.stringify({ guardadoEn: ahora, registros: [] }), null, true],
    [JSON.stringify({ guardadoEn: 'ayer', registros: reg }), null, true],
    [JSON.stringify({ guardadoEn: ahora, registros: [{ ncodigo: 1 }, ...reg] }), reg, true],
    ['{"guardadoEn":', null, false],
  ];
  for (const [guardado, esperado, sigue] of casos) {
    const p = pagina({ localStorage: { [clave]: guardado } });
    assert.equal(p.L.claveCacheCatalogoLogin('usuarios', 'TK'), clave);
    assert.deepEqual(simple(p.L.leerCacheCatalogoLogin('usuarios', 'TK', ahora)), esperado, guardado);
    assert.equal(p.localStorage.getItem(clave) !== null, sigue, `kept: ${guardado}`);
  }
});

test('company load: one warning per load naming the lists without a cached copy', async () => {
  const reg = [{ ncodigo: '1', cdescripcion: 'GUARDADO' }];
  const p = pagina({
    localStorage: {
      gsempresaglobal: 'TK',
      'norvekLoginCatalogo:almacenes:TK': JSON.stringify({ guardadoEn: 1_700_000_000_000 - 1000, registros: reg }),
    },
    fetch: (url, op) => {
      const { procedure } = JSON.parse(op.body);
      if (procedure === 'spVNT_UserCajacsvweb') return respuestaJson({ Exito: true, Rpta: 'C|N¬1|ADMIN¬' });
      if (procedure === 'spCTA_CAJACOMBOCSVWEB') return respuestaJson({ Exito: true, Rpta: 'C|N' });
      return respuestaJson({}, 503);
    },
  });
  const vista = p.L.vista;
  const carga = vista.cargaEmpresaPromise;
  assert.ok(carga, 'the stored company loads at start');
  assert.equal(vista.CargarDatosEmpresa('TK'), carga, 'an unforced load of the same company is shared');
  await p.reloj.avanzar(10000);
  assert.equal(await carga, false);
  assert.deepEqual(simple(vista.usuarios), [{ ncodigo: '1', cdescripcion: 'ADMIN' }]);
  assert.deepEqual(simple(vista.almacenes), reg, 'the cached copy stays on screen');
  assert.deepEqual(simple(vista.cajas), []);
  assert.deepEqual(p.toasts.map((x) => [x.tipo, x.title, x.message, x.timeout]), [
    ['warning', 'Servicio temporalmente limitado', 'No se pudo actualizar: cajas. Reintente en unos segundos.', 6500],
  ]);
  assert.equal(vista.cargaEmpresaPromise, null, 'a finished load is forgotten');
  // 1 user call, 3 warehouse attempts, 1 cash-register call (an empty answer is not retried).
  assert.equal(p.fetch.llamadas.length, 5);
});

test('a newer company load stops the older one between lists', async () => {
  let responder;
  const p = pagina({
    localStorage: { gsempresaglobal: 'VIEJA' },
    fetch: (url, op) => {
      const { token } = JSON.parse(op.body);
      if (token === 'VIEJA') return new Promise((r) => (responder = () => r(respuestaJson({ Exito: true, Rpta: 'C|N¬1|VIEJO' }))));
      return respuestaJson({ Exito: true, Rpta: 'C|N¬2|NUEVO' });
    },
  });
  const vista = p.L.vista;
  const vieja = vista.cargaEmpresaPromise;
  p.localStorage.setItem('gsempresaglobal', 'NUEVA');
  const nueva = vista.CargarDatosEmpresa('NUEVA', { forzarServidor: true });
  await p.reloj.avanzar(1000);
  responder();
  await p.reloj.avanzar(1000);
  assert.equal(await vieja, false);
  assert.equal(await nueva, true);
  assert.deepEqual(simple(vista.usuarios), [{ ncodigo: '2', cdescripcion: 'NUEVO' }], 'the late answer is ignored');
  assert.equal(p.fetch.llamadas.filter((l) => l.cuerpo.token === 'VIEJA').length, 1);
});

'use strict';
// Company switches: unwrapping of the answer, the rule table and the cashier's changes.
const test = require('node:test');
const assert = require('node:assert');
const { cargarScripts, respuestaJson, respuestaTexto } = require('../helpers/load-script');

function cargar(manejador, local = {}) {
  const pagina = cargarScripts(['js/norvek-storage.js', 'js/norvek-backend.js', 'js/system-config-service.js'], {
    fetch: manejador,
    localStorage: { gsempresaglobal: ' TKDEMO0001 ', ...local },
  });
  return { pagina, S: pagina.window.NorvekSystemConfig };
}

test('request: fixed host, body and headers', async () => {
  const { pagina, S } = cargar(() => respuestaJson({ activarCodigoBarra: 'si' }));
  await S.ready;
  const [llamada] = pagina.fetch.llamadas;
  assert.strictEqual(llamada.url, 'http://127.0.0.1:61869/Norvek/EjecutarNorvek');
  assert.deepStrictEqual(llamada.cuerpo, { token: 'TKDEMO0001', procedure: 'spSystemConfigvweb', parametros: '1|1|' });
  assert.strictEqual(llamada.opciones.cache, 'no-store');
  assert.strictEqual(llamada.opciones.headers.Accept, 'application/json');
});

test('rules: forced, optional and device preference', async () => {
  const rpta = JSON.stringify([{ ACTIVARCODIGOBARRA: 'Sí', activarStockObligatorio: 'opcional No' }]);
  const { pagina, S } = cargar(() => respuestaJson({ Exito: true, Rpta: JSON.stringify({ CSV: rpta }) }), {
    norvekNotificacionesPushActivas: 'false',
    validarStock: 'true',
  });
  const estado = await S.ready;
  assert.strictEqual(estado.estado, 'ok');
  assert.strictEqual(estado.detalle, 'Configuración de empresa aplicada correctamente.');
  assert.strictEqual(S.activo('activarCodigoBarra'), true);
  assert.strictEqual(S.editable('activarCodigoBarra'), false);
  // the optional-off rule prevails over the sign-in preference at first
  assert.strictEqual(S.activo('activarStockObligatorio'), false);
  assert.strictEqual(S.editable('activarStockObligatorio'), true);
  assert.strictEqual(S.activo('mostrarNotificaciones'), false);
  assert.strictEqual(S.cambiar('activarCodigoBarra', false), false);
  assert.strictEqual(S.cambiar('inventado', true), false);
  assert.strictEqual(S.cambiar('activarStockObligatorio', true), true);
  assert.strictEqual(S.activo('activarStockObligatorio'), true);
  const opciones = JSON.parse(pagina.localStorage.getItem('norvekSystemConfigOpciones:TKDEMO0001'));
  assert.deepStrictEqual(opciones, { activarStockObligatorio: { regla: 'opcionalNo', activo: true } });
  // a rule never overwrites the device preference
  assert.strictEqual(pagina.localStorage.getItem('validarStock'), 'true');
  // without a rule the change writes the preference
  assert.strictEqual(S.cambiar('mostrarNotificaciones', true), true);
  assert.strictEqual(pagina.localStorage.getItem('norvekNotificacionesPushActivas'), 'true');
  const guardado = JSON.parse(pagina.localStorage.getItem('norvekSystemConfigEstado:TKDEMO0001'));
  assert.deepStrictEqual(guardado.reglas, { activarCodigoBarra: 'si', activarStockObligatorio: 'opcionalNo' });
});

test('a choice stored under another rule no longer applies', async () => {
  const opciones = JSON.stringify({ activarStockObligatorio: { regla: 'opcionalSi', activo: false } });
  const { S } = cargar(() => respuestaJson({ activarStockObligatorio: 'opcionalNo' }), {
    'norvekSystemConfigOpciones:TKDEMO0001': opciones,
  });
  await S.ready;
  assert.strictEqual(S.activo('activarStockObligatorio'), false);
  const { S: S2 } = cargar(() => respuestaJson({ activarStockObligatorio: 'opcionalSi' }), {
    'norvekSystemConfigOpciones:TKDEMO0001': opciones,
  });
  await S2.ready;
  assert.strictEqual(S2.activo('activarStockObligatorio'), false);
});

for (const [nombre, manejador, estadoEsperado, detalle] of [
  ['partial', () => respuestaJson({ activarCodigoBarra: 'quizas', mostrarNotificaciones: 'NO' }), 'parcial',
    'Configuración parcial. Valores omitidos: activarCodigoBarra'],
  ['no rules', () => respuestaJson({ activarCodigoBarra: 'x', activarStockObligatorio: 1 }), 'error',
    'Configuración no disponible. Se conservan las preferencias locales. El procedimiento no devolvió reglas reconocidas.'],
  ['two-element array', () => respuestaJson([{}, {}]), 'error',
    'Configuración no disponible. Se conservan las preferencias locales. La respuesta de configuración está vacía o es ambigua.'],
  ['refusal', () => respuestaJson({ Exito: false, MensajeError: 'x' }), 'error',
    'Configuración no disponible. Se conservan las preferencias locales. El servidor rechazó la consulta de configuración.'],
  ['bad JSON', () => respuestaTexto('{no'), 'error',
    'Configuración no disponible. Se conservan las preferencias locales. El procedimiento no devolvió una configuración JSON válida.'],
  ['HTTP 500', () => respuestaTexto('x', 500), 'error',
    'Configuración no disponible. Se conservan las preferencias locales. La consulta respondió HTTP 500.'],
  ['too deep', () => respuestaJson({ Rpta: { Rpta: { Rpta: { Rpta: { Rpta: { Rpta: { activarCodigoBarra: 'si' } } } } } } }), 'error',
    'Configuración no disponible. Se conservan las preferencias locales. El procedimiento no está disponible o no devolvió configuración.'],
]) {
  test(`load outcome: ${nombre}`, async () => {
    const { S } = cargar(manejador, { validarStock: 'true' });
    const estado = await S.ready;
    assert.strictEqual(estado.estado, estadoEsperado);
    assert.strictEqual(estado.detalle, detalle);
    if (estadoEsperado === 'error') {
      // device preferences stay in force
      assert.strictEqual(S.activo('activarStockObligatorio'), true);
      assert.strictEqual(S.editable('activarStockObligatorio'), true);
    }
  });
}

test('no company token and a timeout end in error without blocking', async () => {
  const { pagina, S } = cargar(() => respuestaJson({}), { gsempresaglobal: '  ' });
  assert.match((await S.ready).detalle, /No se identificó la empresa de la sesión\.$/);
  assert.strictEqual(pagina.fetch.llamadas.length, 0);

  const lento = cargar(() => new Promise(() => {}));
  assert.strictEqual(lento.S.estado().estado, 'cargando');
  assert.strictEqual(lento.S.editable('mostrarNotificaciones'), false);
  assert.strictEqual(lento.S.cambiar('mostrarNotificaciones', false), false);
  await lento.pagina.reloj.avanzar(10000);
  const estado = await lento.S.ready;
  assert.strictEqual(estado.detalle, 'Configuración no disponible. Se conservan las preferencias locales. Se agotó el tiempo de espera.');
  assert.ok(lento.pagina.fetch.llamadas[0].opciones.signal.aborted);
});

test('ready settles after the log entry and the event, also while the page is still loading', async () => {
  const orden = [];
  let alCargar = null;
  const documento = {
    readyState: 'loading',
    getElementById: () => null,
    addEventListener: (tipo, fn) => {
      if (tipo === 'DOMContentLoaded') alCargar = fn;
    },
  };
  const pagina = cargarScripts(['js/norvek-storage.js', 'js/norvek-backend.js', 'js/system-config-service.js'], {
    fetch: () => respuestaJson({ Exito: false, MensajeError: 'caído' }),
    localStorage: { gsempresaglobal: 'TKDEMO0001' },
    document: documento,
    extras: {
      norvekRegistrarLogServicio: (nivel, mensaje) => orden.push(`log ${mensaje}`),
      CustomEvent: class {
        constructor(tipo) {
          this.type = tipo;
        }
      },
      dispatchEvent: (ev) => orden.push(`evento ${ev.type}`),
    },
  });
  const S = pagina.window.NorvekSystemConfig;
  S.ready.then(() => orden.push('ready'));
  for (let i = 0; i < 20; i++) await pagina.reloj.avanzar(10);
  assert.deepStrictEqual(orden, [], 'nothing before the document is ready');
  assert.ok(alCargar, 'waits for the document');
  documento.readyState = 'interactive';
  alCargar();
  await S.ready;
  await Promise.resolve();
  assert.deepStrictEqual(orden, ['log Configuración de empresa', 'evento norvek:system-config', 'ready']);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, respuestaJson, respuestaTexto, simple, ajustesSandbox } = require('../helpers/load-script');

const AJ = ajustesSandbox();
const SCRIPTS = ['js/norvek-storage.js', 'js/norvek-backend.js'];

function pagina(fetch, localStorage = {}) {
  return cargarScripts(SCRIPTS, { fetch, localStorage });
}

// Runs a promise to its end while advancing the fake clock; returns [result, error, ms waited].
async function hastaElFinal(p, promesa) {
  let fin = null;
  promesa.then((v) => (fin = { v }), (e) => (fin = { e }));
  const inicio = p.reloj.ahora();
  for (let i = 0; i < 100 && !fin; i++) await p.reloj.avanzar(50);
  assert.ok(fin, 'the call never settled');
  return [fin.v, fin.e, p.reloj.ahora() - inicio];
}

test('baseApi keeps only the primary or the local base and rewrites anything else', async (t) => {
  const casos = [
    ['absent', undefined, AJ.URL_API_PRODUCCION],
    ['an old vendor host', 'https://viejo.example/Norvek/', AJ.URL_API_PRODUCCION],
    ['the local base', AJ.URL_API_LOCAL, AJ.URL_API_LOCAL],
    ['the primary base', AJ.URL_API_PRODUCCION, AJ.URL_API_PRODUCCION],
    ['the backup base', AJ.URL_API_NORVEK_RESPALDO, AJ.URL_API_PRODUCCION],
  ];
  for (const [nombre, guardada, esperada] of casos) {
    await t.test(nombre, () => {
      const p = pagina(null, guardada === undefined ? {} : { uribase: guardada });
      assert.equal(p.window.NorvekBackend.baseApi(), esperada);
      assert.equal(p.localStorage.getItem('uribase'), esperada);
    });
  }
  const p = pagina(null, {});
  assert.equal(p.window.NorvekBackend.alternarBase(), AJ.URL_API_LOCAL);
  assert.equal(p.localStorage.getItem('uribase'), AJ.URL_API_LOCAL);
  assert.equal(p.window.NorvekBackend.alternarBase(), AJ.URL_API_PRODUCCION);
});

test('ejecutarCatalogoLogin retry schedule', async (t) => {
  const ok = () => respuestaJson({ Exito: true, MensajeError: '', Pila: '', Rpta: 'C|N¬1|ADMIN' });
  const casos = [
    // [name, answers (status, 'red' for network failure, or a function), calls, ms waited, error text, error status]
    ['503 twice then 200 succeeds after 650 + 1400 ms', [503, 503, 'ok'], 3, 2050, null, undefined],
    ['404 fails at once', [404], 1, 0, 'El servicio Norvek respondió HTTP 404.', 404],
    ['400 fails at once', [400], 1, 0, 'El servicio Norvek respondió HTTP 400.', 400],
    ['network failure then 200', ['red', 'ok'], 2, 650, null, undefined],
    ['three network failures', ['red', 'red', 'red'], 3, 2050, 'No se pudo consultar el servicio Norvek.', undefined],
    ['HTTP 503 storm gives the last status', [503, 502, 503], 3, 2050, 'El servicio Norvek respondió HTTP 503.', 503],
    ['429 then 403 then 500', [429, 403, 500], 3, 2050, 'El servicio Norvek respondió HTTP 500.', 500],
    ['408 and 504 are retried', [408, 504, 'ok'], 3, 2050, null, undefined],
    ['Rpta not a string is not retried', ['incompleta'], 1, 0, 'El servicio Norvek devolvió una respuesta incompleta.', undefined],
    ['a non-JSON answer is not retried', ['html'], 1, 0, 'El servicio Norvek devolvió una respuesta no válida.', undefined],
  ];
  for (const [nombre, respuestas, llamadas, espera, textoError, status] of casos) {
    await t.test(nombre, async () => {
      const p = pagina((url, op, i) => {
        const r = respuestas[i];
        if (r === 'ok') return ok();
        if (r === 'red') throw new TypeError('Failed to fetch');
        if (r === 'incompleta') return respuestaJson({ Exito: true, Rpta: null });
        if (r === 'html') return respuestaTexto('<html>Bad gateway</html>');
        return respuestaJson({ Exito: false }, r);
      });
      const [v, e, ms] = await hastaElFinal(p, p.window.NorvekBackend.ejecutarCatalogoLogin('TK1', 'spVNT_UserCajacsvweb', '1|1|'));
      assert.equal(p.fetch.llamadas.length, llamadas);
      // Waits are 650 and 1400 ms; the clock advances in 50 ms steps, so allow one step.
      assert.ok(ms >= espera && ms <= espera + 50, `waited ${ms} ms`);
      if (textoError) {
        assert.equal(e.name, 'Error');
        assert.equal(e.message, textoError);
        assert.equal(e.status, status);
      } else {
        assert.equal(e, undefined);
        assert.equal(v.Rpta, 'C|N¬1|ADMIN');
      }
    });
  }
  await t.test('request form: first executor form, no cache, JSON accept', async () => {
    const p = pagina(ok, { uribase: AJ.URL_API_LOCAL });
    await hastaElFinal(p, p.window.NorvekBackend.ejecutarCatalogoLogin('TK1', 'spCTA_CAJACOMBOCSVWEB', '1|1|1|'));
    const [{ url, opciones }] = p.fetch.llamadas;
    assert.equal(url, `${AJ.URL_API_LOCAL}EjecutarNorvek`);
    assert.equal(opciones.method, 'POST');
    assert.equal(opciones.cache, 'no-store');
    assert.equal(opciones.redirect, 'follow');
    assert.equal(opciones.headers['Content-Type'], 'application/json');
    assert.equal(opciones.headers.Accept, 'application/json');
    assert.equal(opciones.body, '{"token":"TK1","procedure":"spCTA_CAJACOMBOCSVWEB","parametros":"1|1|1|"}');
  });
});

test('fetchNorvek falls back from the primary to the backup base', async (t) => {
  const casos = [
    ['primary 500: backup answer returned even if an error', {}, [500, 502], [AJ.URL_API_PRODUCCION, AJ.URL_API_NORVEK_RESPALDO], 502],
    ['primary 200: no backup', {}, [200], [AJ.URL_API_PRODUCCION], 200],
    ['primary down: backup', {}, ['red', 200], [AJ.URL_API_PRODUCCION, AJ.URL_API_NORVEK_RESPALDO], 200],
    ['local mode: only the local base', { uribase: AJ.URL_API_LOCAL }, [500], [AJ.URL_API_LOCAL], 500],
  ];
  for (const [nombre, guardado, respuestas, urls, status] of casos) {
    await t.test(nombre, async () => {
      const p = pagina((url, op, i) => {
        if (respuestas[i] === 'red') throw new TypeError('Failed to fetch');
        return respuestaJson({ Exito: true, Rpta: '[]' }, respuestas[i]);
      }, guardado);
      const r = await p.window.NorvekBackend.fetchNorvek('ListarFamiliasnew', { method: 'POST', body: '{"token":"T"}' });
      assert.equal(r.status, status);
      assert.deepEqual(p.fetch.llamadas.map((l) => l.url), urls.map((u) => `${u}ListarFamiliasnew`));
      assert.ok(p.fetch.llamadas.every((l) => l.opciones.body === '{"token":"T"}'), 'same options on every try');
    });
  }
  await t.test('every base unreachable', async () => {
    const p = pagina(null);
    await assert.rejects(p.window.NorvekBackend.fetchNorvek('ListarFamiliasnew', {}), { message: 'No se pudo conectar con el servicio Norvek.' });
    assert.equal(p.fetch.llamadas.length, 2);
  });
});

test('fetchValidarStock tries the API host then the web host', async () => {
  const urls = [`${AJ.API_HOST}/ValidarStock`, `${AJ.WEB_HOST}/ValidarStock`];
  let p = pagina((url, op, i) => respuestaJson({}, [503, 200][i]));
  assert.equal((await p.window.NorvekBackend.fetchValidarStock({ method: 'POST' })).status, 200);
  assert.deepEqual(p.fetch.llamadas.map((l) => l.url), urls);
  p = pagina((url, op, i) => {
    if (i === 0) return respuestaJson({}, 500);
    throw new TypeError('Failed to fetch');
  });
  await assert.rejects(p.window.NorvekBackend.fetchValidarStock({}), { message: 'No se pudo consultar el stock (HTTP 500).', status: 500 });
  p = pagina(null);
  await assert.rejects(p.window.NorvekBackend.fetchValidarStock({}), { message: 'No se pudo consultar el stock.' });
  // Two silent hosts: each try ends at the 20 s limit, then the check fails with its message.
  p = pagina((url, op) => new Promise((_, rechazar) => op.signal.addEventListener('abort', () => rechazar(new DOMException('abortado', 'AbortError')))));
  let fallo = null;
  const consulta = p.window.NorvekBackend.fetchValidarStock({}).catch((e) => (fallo = e));
  await p.reloj.avanzar(19999);
  assert.strictEqual(p.fetch.llamadas.length, 1);
  await p.reloj.avanzar(1);
  assert.strictEqual(p.fetch.llamadas.length, 2);
  await p.reloj.avanzar(20000);
  await consulta;
  assert.strictEqual(fallo && fallo.message, 'No se pudo consultar el stock.');
});

test('executor forms: bodies and hosts', async () => {
  const datosPedido = { CKEY: 'DEMO', CBD: 'b', CCONTRASENIA: 'c', CUSERCREA: 'u', CLOCALHOST: 'l', CURL: 'x', CPROCEDURE: 'viejo', COBSERVACIONES: 'viejo' };
  const p = pagina(() => respuestaJson({ Exito: true, Rpta: 'ok' }), {
    gsempresaglobal: 'TK1',
    uribase: AJ.URL_API_LOCAL,
    datosPedido: JSON.stringify(datosPedido),
  });
  const B = p.window.NorvekBackend;
  assert.equal((await B.ejecutar('spX', '1|1|')).Rpta, 'ok');
  await B.ejecutar('spY', '2|', { token: 'OTRO', base: 'http://b/Norvek/' });
  await B.ejecutarV2('spvnt_pedidoscsvweb4', '1|');
  await B.ruta('Login', { usuario: 'A' });
  await B.ruta('BuscarCodBar', undefined, { query: { codbar: '775', ncodempresa: 1, Token: 'TK1' } });
  const l = p.fetch.llamadas;
  assert.equal(l[0].url, `${AJ.URL_API_LOCAL}EjecutarNorvek`);
  assert.equal(l[0].opciones.body, '{"token":"TK1","procedure":"spX","parametros":"1|1|"}');
  assert.equal(l[1].url, 'http://b/Norvek/EjecutarNorvek');
  assert.equal(l[1].cuerpo.token, 'OTRO');
  // The connection record always goes to the API host, also in local mode, untouched but for the procedure.
  assert.equal(l[2].url, `${AJ.API_HOST}/chatrelay/Ejecutarv2`);
  assert.deepEqual(l[2].cuerpo, { ...datosPedido, CPROCEDURE: 'spvnt_pedidoscsvweb4', COBSERVACIONES: '1|' });
  assert.equal(l[3].url, `${AJ.URL_API_LOCAL}Login`);
  assert.equal(l[4].url, `${AJ.URL_API_LOCAL}BuscarCodBar?codbar=775&ncodempresa=1&Token=TK1`);
  assert.equal(l[4].opciones.method, 'GET');
});

test('ejecutar: HTTP errors and non-JSON answers become Spanish errors', async () => {
  let p = pagina(() => respuestaTexto('<h1>oops</h1>', 200));
  await assert.rejects(p.window.NorvekBackend.ejecutar('spX', ''), { message: 'El servicio Norvek devolvió una respuesta no válida.' });
  p = pagina(() => respuestaTexto('busy', 503));
  await assert.rejects(p.window.NorvekBackend.ejecutar('spX', ''), { message: 'El servicio Norvek respondió HTTP 503.', status: 503 });
  p = pagina(() => respuestaJson({ Exito: true, Rpta: '' }), { datosPedido: '{dañado' });
  await p.window.NorvekBackend.ejecutarV2('spZ', 'a');
  assert.deepEqual(p.fetch.llamadas[0].cuerpo, { CPROCEDURE: 'spZ', COBSERVACIONES: 'a' }, 'damaged record sends the empty record');
});

test('desenvolver reduces nested answers up to the given rounds', async (t) => {
  const { NorvekBackend: B } = pagina(null).window;
  const casos = [
    [{ Rpta: '{"Rpta":"{\\"stock\\":5}"}' }, 6, { stock: 5 }],
    [{ Rpta: '{"Rpta":"{\\"stock\\":5}"}' }, 2, { Rpta: '{"stock":5}' }],
    ['  {no json ', 3, '{no json'],
    ['[1,2]', 3, [1, 2]],
    ['texto', 3, 'texto'],
    [null, 3, null],
    [7, 3, 7],
  ];
  for (const [entrada, rondas, esperado] of casos) {
    await t.test(`${JSON.stringify(entrada)} x${rondas}`, () => assert.deepEqual(simple(B.desenvolver(entrada, rondas)), esperado));
  }
});

test('delimiter rule and refusals', () => {
  const { NorvekBackend: B } = pagina(null).window;
  assert.equal(B.limpiarValorUsuario('Av. Lima | 123 ¬ "B"'), 'Av. Lima  123  "B"');
  assert.equal(B.limpiarValorUsuario('Av. "Lima" | 1', { pipeQuoted: true }), 'Av. Lima  1');
  assert.equal(B.limpiarValorUsuario(null), '');
  // The parameter count stays the same when an address carries "|".
  const texto = ['20123', '999', B.limpiarValorUsuario('Jr. A|B')].map((v) => `${v}|`).join('');
  assert.equal(texto.split('|').length, 4);

  assert.equal(B.esRechazo({ Exito: true, Rpta: 'x' }), false);
  assert.equal(B.esRechazo({ Exito: false, MensajeError: 'No' }), true);
  assert.equal(B.esRechazo({ Exito: true, Rpta: '{"success":false,"mensaje":"Sin stock"}' }), true);
  assert.equal(B.esRechazo(null), true);
  assert.equal(B.mensajeRechazo({ Exito: true, Rpta: '{"success":false,"mensaje":"Sin stock"}' }), 'Sin stock');
  assert.equal(B.mensajeRechazo({ Exito: false, Mensaje: 'Ocupado' }), 'Ocupado');
  assert.throws(() => B.exigirExito({ Exito: false, MensajeError: 'Token inválido' }), { message: 'Token inválido' });
});

test('postJson: one request with its time limit, abort and Spanish failures', async (t) => {
  // An answer that never comes unless the request is aborted.
  const colgado = (url, op) =>
    new Promise((_, reject) => op.signal.addEventListener('abort', () => reject(new DOMException('The operation was aborted.', 'AbortError'))));
  const casos = [
    // [name, fetch manejador, options, expected value or error]
    ['JSON answer', () => respuestaJson({ Exito: true, Rpta: 'x' }), {}, { valor: { Exito: true, Rpta: 'x' } }],
    ['complete answer keeps status and text', () => respuestaTexto('{"a":1}', 201), { completa: true }, { valor: { datos: { a: 1 }, status: 201, texto: '{"a":1}' } }],
    ['status only', () => respuestaTexto('ignorado', 202), { leer: 'nada', completa: true }, { valor: { status: 202, texto: '' } }],
    ['non-2xx keeps status and body', () => respuestaTexto('fuera', 502), {}, { error: { message: 'El servicio Norvek respondió HTTP 502.', status: 502, cuerpo: 'fuera' } }],
    ['not JSON', () => respuestaTexto('<html>', 200), {}, { error: { message: 'El servicio Norvek devolvió una respuesta no válida.', respuestaInvalida: true, cuerpo: '<html>' } }],
    ['network failure hides the browser text', null, {}, { error: { message: 'No se pudo conectar con el servicio Norvek.', red: true, detalle: 'Failed to fetch' } }],
    ['time limit', colgado, { tiempoLimiteMs: 1000 }, { error: { message: 'El servicio Norvek no respondió dentro del tiempo límite.', tiempoAgotado: true } }],
  ];
  for (const [nombre, manejador, opciones, esperado] of casos) {
    await t.test(nombre, async () => {
      const p = pagina(manejador);
      const [valor, error, ms] = await hastaElFinal(p, p.window.NorvekBackend.postJson('http://h/x', { b: 1 }, opciones));
      if (esperado.error) {
        assert.ok(error, 'expected a failure');
        for (const [k, v] of Object.entries(esperado.error)) assert.equal(error[k], v, k);
        if (opciones.tiempoLimiteMs) assert.ok(ms >= 1000 && ms < 1100, `aborted after ${ms} ms`);
      } else {
        assert.equal(error, undefined);
        assert.deepEqual(simple(valor), esperado.valor);
      }
      const l = p.fetch.llamadas[0];
      assert.equal(l.opciones.method, 'POST');
      assert.equal(l.opciones.body, '{"b":1}');
      assert.equal(l.opciones.headers['Content-Type'], 'application/json');
    });
  }
  await t.test('the caller can cancel', async () => {
    const p = pagina(colgado);
    const control = new AbortController();
    const promesa = p.window.NorvekBackend.postJson('http://h/x', {}, { signal: control.signal, tiempoLimiteMs: 60000 });
    control.abort();
    await assert.rejects(promesa, { cancelado: true });
  });
});

test('fetchNorvek: every base unreachable throws the last network error, in Spanish', async () => {
  const p = pagina((url) => {
    throw new TypeError(url.includes('respaldo') || url === `${AJ.URL_API_NORVEK_RESPALDO}ListarFamiliasnew` ? 'Load failed' : 'Failed to fetch');
  });
  const error = await p.window.NorvekBackend.fetchNorvek('ListarFamiliasnew', {}).then(() => null, (e) => e);
  assert.equal(error.message, 'No se pudo conectar con el servicio Norvek.');
  assert.equal(error.detalle, 'Load failed', 'the backup was tried last');
  assert.equal(error.red, true);
});

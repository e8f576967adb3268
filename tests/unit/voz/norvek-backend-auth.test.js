'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, respuestaJson, respuestaTexto, simple } = require('../helpers/load-script');

const BASE = 'http://127.0.0.1:61869/api/norvek-pro';
const AHORA = 1_700_000_000_000;
const PORTAL = 'portal-SECRETO-123';

function montar({ manejador, almacen = {} } = {}) {
  const pagina = cargarScripts(['js/norvek-storage.js', 'js/norvek-backend.js', 'js/norvek-medios.js', 'js/backend-auth.js'], {
    settings: { NORVEK_PRO_API_BASE: BASE + '/' },
    localStorage: almacen,
    fetch: manejador,
    extras: { atob },
  });
  return { pagina, A: pagina.window.NorvekBackendAuth };
}

const jwt = (carga) => ['e30', Buffer.from(JSON.stringify(carga)).toString('base64url'), 'firma'].join('.');

test('a stored token is reused only while more than 30 s remain', async (t) => {
  const casos = [
    ['60 s left', String(AHORA + 60000), true],
    ['30.001 s left', String(AHORA + 30001), true],
    ['exactly 30 s left', String(AHORA + 30000), false],
    ['expired', String(AHORA - 1), false],
    ['damaged expiry', 'mañana', false],
    ['no expiry', null, false],
  ];
  for (const [nombre, expira, reutiliza] of casos) {
    await t.test(nombre, async () => {
      const almacen = { norvekBackendAccessToken: 'GUARDADO' };
      if (expira !== null) almacen.norvekBackendAccessExp = expira;
      const { pagina, A } = montar({ almacen });
      if (reutiliza) {
        assert.equal(await A.obtenerAccessToken(), 'GUARDADO');
        assert.equal(pagina.localStorage.getItem('norvekBackendAccessToken'), 'GUARDADO');
      } else {
        const vencido = { message: 'El acceso temporal venció. Abre Ajustes e ingresa nuevamente el token de sesión creado en el portal.' };
        await assert.rejects(A.obtenerAccessToken(), vencido);
        assert.equal(pagina.localStorage.getItem('norvekBackendAccessToken'), null);
        // The expiry stays, in the past, as the record that this device had an access.
        const queda = Number(pagina.localStorage.getItem('norvekBackendAccessExp'));
        assert.ok(queda > 0 && queda <= Math.max(AHORA, Number(expira) || 0));
        await assert.rejects(A.obtenerAccessToken(), vencido, 'a second attempt still says it expired');
      }
      assert.equal(pagina.fetch.llamadas.length, 0);
    });
  }
});

test('a device that never had an access is told how to get one, not that it expired', async () => {
  const { pagina, A } = montar();
  await assert.rejects(A.obtenerAccessToken(), {
    message:
      'Este equipo aún no tiene acceso al asistente de voz. Abre Ajustes, pulsa «Configurar acceso» en «Asistente de ventas por voz» e ingresa el token de sesión creado en el portal.',
    sinAcceso: true,
  });
  assert.deepEqual(pagina.localStorage.volcar(), {});
  assert.equal(pagina.fetch.llamadas.length, 0);
});

test('the portal token is exchanged once and never stored; the expiry comes from the answer, the token, or 55 minutes', async (t) => {
  const casos = [
    ['declared in data, milliseconds', { data: { accessToken: 'A1', expiresAt: AHORA + 600000 } }, 'A1', AHORA + 600000],
    ['declared as a date text', { access_token: 'A2', expires_at: new Date(AHORA + 7200000).toISOString() }, 'A2', AHORA + 7200000],
    ['declared in seconds', { token: 'A3', expiration: (AHORA + 900000) / 1000 }, 'A3', AHORA + 900000],
    ['from the token exp claim', { token: jwt({ exp: AHORA / 1000 + 3600 }) }, jwt({ exp: AHORA / 1000 + 3600 }), AHORA + 3600000],
    ['a token exp already past', { token: jwt({ exp: AHORA / 1000 - 10 }) }, jwt({ exp: AHORA / 1000 - 10 }), AHORA + 3300000],
    ['an opaque token', { data: { token: 'opaco' } }, 'opaco', AHORA + 3300000],
    ['an unreadable declared expiry', { token: 'A4', expiresAt: 'pronto' }, 'A4', AHORA + 3300000],
  ];
  for (const [nombre, respuesta, token, expira] of casos) {
    await t.test(nombre, async () => {
      const { pagina, A } = montar({
        manejador: () => respuestaJson(respuesta),
        almacen: { norvekBackendAccessToken: 'VIEJO', norvekBackendAccessExp: String(AHORA + 999999) },
      });
      // A portal token given means a new exchange even while the stored one is valid.
      assert.equal(await A.obtenerAccessToken(`  ${PORTAL} `), token);
      const [llamada] = pagina.fetch.llamadas;
      assert.equal(pagina.fetch.llamadas.length, 1);
      assert.equal(llamada.url, `${BASE}/auth/exchange`);
      assert.equal(llamada.opciones.method, 'POST');
      assert.equal(llamada.opciones.headers.Authorization, `Bearer ${PORTAL}`);
      assert.equal(llamada.opciones.headers['Content-Type'], 'application/json');
      assert.equal(llamada.opciones.body, '{}');
      const guardado = pagina.localStorage.volcar();
      assert.equal(guardado.norvekBackendAccessToken, token);
      assert.equal(guardado.norvekBackendAccessExp, String(expira));
      assert.ok(!JSON.stringify(guardado).includes(PORTAL), 'the portal token is not kept');
    });
  }
});

test('a refused exchange says why, stores nothing and keeps no old token', async (t) => {
  const casos = [
    ['401 without text', () => respuestaJson({}, 401), 'La sesión de Norvek venció. Inicia sesión nuevamente.'],
    ['error object', () => respuestaJson({ error: { message: 'Token de portal revocado.' } }, 403), 'Token de portal revocado.'],
    ['error text', () => respuestaJson({ error: 'Equipo no registrado.' }, 400), 'Equipo no registrado.'],
    ['message', () => respuestaJson({ message: 'Límite de equipos.' }, 429), 'Límite de equipos.'],
    ['2xx without a token', () => respuestaJson({ data: { ok: true } }), 'No se pudo autorizar el equipo (200).'],
    ['not JSON', () => respuestaTexto('<html>Bad gateway</html>', 502), 'No se pudo autorizar el equipo (502).'],
    [
      'no answer at all',
      () => {
        throw new TypeError('Failed to fetch');
      },
      'El navegador bloqueó la conexión con el backend de Norvek Pro. El servidor debe permitir el origen de esta página.',
    ],
  ];
  for (const [nombre, manejador, mensaje] of casos) {
    await t.test(nombre, async () => {
      const { pagina, A } = montar({
        manejador,
        almacen: { norvekBackendAccessToken: 'VIEJO', norvekBackendAccessExp: String(AHORA - 5) },
      });
      await assert.rejects(A.obtenerAccessToken(PORTAL), { message: mensaje });
      assert.deepEqual(pagina.localStorage.volcar(), {});
    });
  }
  await t.test('no backend address configured', async () => {
    const pagina = cargarScripts(['js/norvek-storage.js', 'js/norvek-backend.js', 'js/norvek-medios.js', 'js/backend-auth.js'], { settings: { NORVEK_PRO_API_BASE: '' } });
    await assert.rejects(pagina.window.NorvekBackendAuth.obtenerAccessToken(PORTAL), { message: 'No se pudo conectar con el backend de Norvek Pro.' });
    assert.equal(pagina.fetch.llamadas.length, 0);
  });
});

test('connection messages: a blocked request explains the origin rule; other failures keep their text', async (t) => {
  const { A } = montar();
  const bloqueado = 'El navegador bloqueó la conexión con el backend de Norvek Pro. El servidor debe permitir el origen de esta página.';
  const casos = [
    [new TypeError('Load failed'), bloqueado],
    [new Error('NetworkError when attempting to fetch resource.'), bloqueado],
    [Object.assign(new Error('No se pudo conectar con el servicio Norvek.'), { red: true }), bloqueado],
    [new Error('Token de portal revocado.'), 'Token de portal revocado.'],
    [new Error(''), 'No se pudo conectar con el backend de Norvek Pro.'],
    [null, 'No se pudo conectar con el backend de Norvek Pro.'],
    ['failed to fetch', bloqueado],
  ];
  for (const [error, mensaje] of casos) {
    await t.test(String(error), () => assert.equal(A.mensajeErrorConexion(error), mensaje));
  }
});

test('realtime session: the offer goes with the stored token and the answer SDP comes back', async () => {
  const almacen = { norvekBackendAccessToken: 'ACCESO', norvekBackendAccessExp: String(AHORA + 600000) };
  const { pagina, A } = montar({ almacen, manejador: () => respuestaTexto('v=0\r\no=- 2 2 IN IP4 127.0.0.1\r\n') });
  assert.equal(await A.solicitarSesionRealtime('v=0\r\noferta\r\n'), 'v=0\r\no=- 2 2 IN IP4 127.0.0.1\r\n');
  const [llamada] = pagina.fetch.llamadas;
  assert.equal(llamada.url, `${BASE}/assistant/realtime/session`);
  assert.deepEqual(simple(llamada.opciones.headers), { 'Content-Type': 'application/sdp', Authorization: 'Bearer ACCESO' });
  assert.equal(llamada.opciones.body, 'v=0\r\noferta\r\n');
});

test('realtime session refusals: 401 forgets the token, the body is cut to 300 characters, no token asks for the portal again', async () => {
  const almacen = { norvekBackendAccessToken: 'ACCESO', norvekBackendAccessExp: String(AHORA + 600000) };
  const largo = 'x'.repeat(400);
  const { pagina, A } = montar({ almacen, manejador: () => respuestaTexto(largo, 401) });
  await assert.rejects(A.solicitarSesionRealtime('oferta'), { message: `El backend del asistente respondió 401. ${'x'.repeat(300)}`, status: 401 });
  assert.equal(pagina.localStorage.getItem('norvekBackendAccessToken'), null);
  await assert.rejects(A.solicitarSesionRealtime('oferta'), { message: /^El acceso temporal venció/ });
  assert.equal(pagina.fetch.llamadas.length, 1);

  const otro = montar({ almacen: { ...almacen }, manejador: () => respuestaTexto('ocupado', 503) });
  await assert.rejects(otro.A.solicitarSesionRealtime('oferta'), { message: 'El backend del asistente respondió 503. ocupado' });
  assert.equal(otro.pagina.localStorage.getItem('norvekBackendAccessToken'), 'ACCESO', 'only a 401 forgets the token');
});

test('stopping aborts the realtime session request as a cancellation', async () => {
  const almacen = { norvekBackendAccessToken: 'ACCESO', norvekBackendAccessExp: String(AHORA + 600000) };
  const { pagina, A } = montar({
    almacen,
    manejador: (url, opciones) =>
      new Promise((resolve, reject) => {
        if (opciones.signal.aborted) reject(new DOMException('aborted', 'AbortError'));
        opciones.signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
      }),
  });
  const control = new AbortController();
  const pendiente = A.solicitarSesionRealtime('oferta', { signal: control.signal });
  await pagina.reloj.avanzar(0);
  assert.equal(pagina.fetch.llamadas.length, 1, 'the request is under way');
  control.abort();
  await assert.rejects(pendiente, { cancelado: true });

  const antes = new AbortController();
  antes.abort();
  await assert.rejects(A.solicitarSesionRealtime('oferta', { signal: antes.signal }), { cancelado: true });
  assert.equal(pagina.fetch.llamadas.length, 1, 'an attempt already stopped sends nothing');
});

'use strict';
// The gateway client: answers read as payloads or coded failures, media addresses, send
// confirmations, and the live socket's de-duplication and reconnection.
const test = require('node:test');
const assert = require('node:assert');
const { importarWhatsApp } = require('../helpers/whatsapp-modulos');

function respuesta(status, cuerpo) {
  const texto = typeof cuerpo === 'string' ? cuerpo : JSON.stringify(cuerpo);
  return { status, text: async () => texto, blob: async () => ({ tamano: texto.length }) };
}

test('api reads payloads and turns failures into coded Spanish errors', async () => {
  const { crearCliente } = await importarWhatsApp('cliente.js');
  const casos = [
    // [status, body, expected payload | { error text, codigo, httpStatus }]
    [200, { data: { id: 's1' } }, { id: 's1' }],
    [200, { data: null }, null],
    [200, { items: [1] }, { items: [1] }],
    [204, '', undefined],
    [200, 'no es json', {}],
    [200, { ok: false, error: { code: 'QR_ALREADY_PENDING', message: 'otro' } }, { error: 'Ya existe un código QR pendiente para esta sesión.', codigo: 'QR_ALREADY_PENDING', httpStatus: 200 }],
    [409, { code: 'IDEMPOTENCY_CONFLICT' }, { error: 'El identificador del mensaje ya fue usado para otro contenido.', codigo: 'IDEMPOTENCY_CONFLICT', httpStatus: 409 }],
    [404, { error: 'sin ruta' }, { error: 'sin ruta', httpStatus: 404 }],
    [500, { error: { message: 'explotó' }, message: 'no' }, { error: 'explotó', httpStatus: 500 }],
    [502, { message: 'puerta' }, { error: 'puerta', httpStatus: 502 }],
    [503, '<html>', { error: 'El servicio respondió HTTP 503.', httpStatus: 503 }],
    [400, { ok: false, error: { code: 'DESCONOCIDO', message: 'texto propio' } }, { error: 'texto propio', codigo: 'DESCONOCIDO', httpStatus: 400 }],
  ];
  for (const [status, cuerpo, esperado] of casos) {
    const cliente = crearCliente({ apiBase: 'https://api.vendor.example/api/norvek-pro', fetch: async () => respuesta(status, cuerpo) });
    const llamada = cliente.api('/x');
    if (esperado && typeof esperado === 'object' && 'error' in esperado) {
      await assert.rejects(llamada, (e) => {
        assert.strictEqual(e.message, esperado.error);
        assert.strictEqual(e.httpStatus, esperado.httpStatus);
        if (esperado.codigo) assert.strictEqual(e.codigo, esperado.codigo);
        return true;
      }, JSON.stringify(cuerpo));
    } else {
      assert.deepStrictEqual(await llamada, esperado, `${status} ${JSON.stringify(cuerpo)}`);
    }
  }
});

test('api sends JSON headers, leaves forms alone and words network failures', async () => {
  const { crearCliente } = await importarWhatsApp('cliente.js');
  const llamadas = [];
  const cliente = crearCliente({
    apiBase: 'http://127.0.0.1:1/api/norvek-pro/',
    fetch: async (url, op) => {
      llamadas.push([url, op]);
      return respuesta(200, {});
    },
  });
  await cliente.api('/messages/text', { method: 'POST', body: '{}', headers: { 'Idempotency-Key': 'k1' } });
  await cliente.api('/chats?limit=50');
  assert.strictEqual(llamadas[0][0], 'http://127.0.0.1:1/api/norvek-pro/messages/text');
  assert.deepStrictEqual(llamadas[0][1].headers, { 'Idempotency-Key': 'k1', Accept: 'application/json', 'Content-Type': 'application/json' });
  assert.deepStrictEqual(llamadas[1][1].headers, { Accept: 'application/json' });

  for (const [falla, texto] of [
    [new TypeError('Failed to fetch'), 'No se pudo conectar con el backend. Revisa la conexión y la configuración CORS.'],
    [new TypeError('NetworkError when attempting to fetch resource.'), 'No se pudo conectar con el backend. Revisa la conexión y la configuración CORS.'],
    [new Error('The operation was aborted.'), 'The operation was aborted.'],
  ]) {
    const c = crearCliente({ apiBase: 'http://x', fetch: async () => { throw falla; } });
    await assert.rejects(c.api('/chats'), { message: texto });
  }
});

test('media addresses: only the gateway origin, or https on its domain; anything else is not available', async () => {
  const { crearCliente } = await importarWhatsApp('cliente.js');
  const c = crearCliente({ apiBase: 'https://api.vendor.example/api/norvek-pro', fetch: async () => respuesta(200, {}) });
  for (const [entrada, esperado] of [
    ['', ''],
    ['  /media/m%201 ', 'https://api.vendor.example/api/norvek-pro/media/m%201'],
    ['http://cdn.vendor.example/a.jpg', 'https://cdn.vendor.example/a.jpg'],
    ['HTTP://vendor.example/a.jpg', 'https://vendor.example/a.jpg'],
    ['https://api.vendor.example:443/a.jpg', 'https://api.vendor.example/a.jpg'],
    // another host, however it is dressed up
    ['http://vendor.example.evil.test/a.jpg', ''],
    ['http://other.test/a.jpg', ''],
    ['//other.test/a.jpg', ''],
    ['https://usuario:clave@cdn.vendor.example/a.jpg', ''],
    ['https://api.vendor.example@other.test/a.jpg', ''],
    ['https://cdn.vendor.example:8443/a.jpg', ''],
    ['https://93.184.216.34/a.jpg', ''],
    ['https://[::1]/a.jpg', ''],
    ['ftp://cdn.vendor.example/a.jpg', ''],
    ['file:///etc/passwd', ''],
    ['javascript:alert(1)', ''],
    ['data:video/mp4;base64,AAAA', ''],
    ['blob:https://other.test/1', ''],
    ['http://[zz', ''],
  ]) {
    assert.strictEqual(c.resolverUrlMedia(entrada), esperado, entrada);
  }
  assert.strictEqual(c.rutaMedioPredeterminada('a/b c'), '/media/a%2Fb%20c');

  // A gateway on plain http and an address literal (the sandbox): its own origin only.
  const local = crearCliente({ apiBase: 'http://127.0.0.1:61869/api/norvek-pro', fetch: async () => respuesta(200, {}) });
  for (const [entrada, esperado] of [
    ['/media/m-1', 'http://127.0.0.1:61869/api/norvek-pro/media/m-1'],
    ['http://127.0.0.1:61869/api/norvek-pro/media/m-1', 'http://127.0.0.1:61869/api/norvek-pro/media/m-1'],
    ['http://127.0.0.1:61870/media/m-1', ''],
    ['https://127.0.0.1:61869/media/m-1', ''],
    ['http://localhost:61869/media/m-1', ''],
  ]) {
    assert.strictEqual(local.resolverUrlMedia(entrada), esperado, entrada);
  }
  // No host part in the base: a route cannot make one up.
  const sinRuta = crearCliente({ apiBase: 'http://gw.test', fetch: async () => respuesta(200, {}) });
  assert.strictEqual(sinRuta.resolverUrlMedia('@other.test/a.jpg'), '');

  const pedidas = [];
  const fallo = crearCliente({ apiBase: 'http://x', fetch: async (u) => (pedidas.push(u), respuesta(404, '')) });
  await assert.rejects(fallo.apiArchivo('/media/1'), { message: 'No se pudo cargar el archivo (404).' });
  await assert.rejects(fallo.apiArchivo('http://other.test/a.pdf'), { message: 'Archivo no disponible' });
  assert.deepStrictEqual(pedidas, ['http://x/media/1'], 'nothing is requested from another host');
});

test('send answers: transport first, then failure, identifier and status', async () => {
  const { evaluarRespuestaEnvio } = await importarWhatsApp('errores.js');
  const ok = { transport: 'norvek_pro' };
  const casos = [
    [{ message: { id: 'm1', status: 'queued' }, ...ok }, { status: 'queued', id: 'm1', whatsappId: null }],
    [{ message: { messageId: 'm1', whatsapp_id: 'w1', state: 'SENT', whatsapp: { transport: 'NORVEK_PRO' } } }, { status: 'sent', id: 'm1', whatsappId: 'w1' }],
    [{ id: 'm1', ...ok }, 'El backend creó el mensaje, pero no informó si quedó enviado o en cola.'],
    [{ status: 'queued', ...ok }, 'El backend aceptó la petición, pero no confirmó el identificador del mensaje de WhatsApp.'],
    [{ id: 'm1', status: 'failed', error: { message: 'número bloqueado' }, ...ok }, 'número bloqueado'],
    [{ id: 'm1', status: 'error', ...ok }, 'WhatsApp rechazó el mensaje.'],
    [{ id: 'm1', status: 'queued', transport: 'baileys' }, 'El backend no confirmó el transporte seguro norvek_pro al enviar el mensaje.'],
    [{ id: 'm1', status: 'queued', whatsapp: { transport: 'otro' }, transport: 'norvek_pro' }, 'El backend no confirmó el transporte seguro norvek_pro al enviar el mensaje.'],
  ];
  for (const [answer, esperado] of casos) {
    const log = [];
    const llamar = () => evaluarRespuestaEnvio(answer, 'c1', (nivel, detalle) => log.push([nivel, detalle]));
    if (typeof esperado === 'string') {
      assert.throws(llamar, { message: esperado }, JSON.stringify(answer));
      if (esperado.includes('transporte')) assert.strictEqual(log.length, 0, 'nothing logged before the transport check');
    } else {
      assert.deepStrictEqual(llamar(), esperado);
      assert.deepStrictEqual(log[0], ['INFO', { clientMessageId: 'c1', id: esperado.id, whatsappId: esperado.whatsappId, status: esperado.status, error: null }]);
    }
  }
});

test('event ids: a repeat is dropped, the 501st new id evicts the oldest', async () => {
  const { EventosVistos } = await importarWhatsApp('tiempo-real.js');
  const v = new EventosVistos();
  assert.strictEqual(v.registrar('e0'), true);
  assert.strictEqual(v.registrar('e0'), false);
  for (let i = 1; i <= 499; i++) v.registrar('e' + i);
  assert.strictEqual(v.registrar('e0'), false, 'still remembered among the last 500');
  v.registrar('e500');
  assert.strictEqual(v.tamano, 500);
  assert.strictEqual(v.registrar('e0'), true, 'forgotten after 500 newer ids');
  assert.strictEqual(v.registrar('e2'), false);
});

// A fake socket class and clock to drive the realtime client.
function banco({ habilitado = true, visible = true, tickets = ['t1', 't2', 't3'] } = {}) {
  const sockets = [];
  class SocketFalso {
    constructor(url) {
      this.url = url;
      this.readyState = 1;
      this.cerrado = false;
      sockets.push(this);
    }
    close() {
      this.cerrado = true;
      this.readyState = 3;
    }
    recibir(data) {
      this.onmessage({ data });
    }
    caer() {
      this.readyState = 3;
      if (this.onclose) this.onclose();
    }
  }
  const timers = [];
  const eventos = [];
  const registros = [];
  const cola = [...tickets];
  const estado = { habilitado, visible };
  return {
    sockets,
    timers,
    eventos,
    registros,
    estado,
    opciones: {
      WebSocket: SocketFalso,
      direccion: 'ws://gw/ws',
      pedirTicket: async () => cola.shift() || '',
      habilitado: () => estado.habilitado,
      ventanaVisible: () => estado.visible,
      alEvento: (e) => eventos.push(e),
      registrar: (t, e) => registros.push([t, e.message]),
      temporizador: { set: (f, ms) => (timers.push({ f, ms, vivo: true }), timers.length), clear: (i) => (timers[i - 1].vivo = false) },
    },
  };
}

test('socket: ticket in the address, repeated and malformed frames ignored, a throwing handler logged', async () => {
  const { crearTiempoReal } = await importarWhatsApp('tiempo-real.js');
  const b = banco();
  let lanzar = false;
  b.opciones.alEvento = (e) => {
    if (lanzar) throw new Error('roto');
    b.eventos.push(e);
  };
  const rt = crearTiempoReal(b.opciones);
  await rt.conectar();
  await rt.conectar(); // already open: no second ticket
  assert.strictEqual(b.sockets.length, 1);
  assert.strictEqual(b.sockets[0].url, 'ws://gw/ws?ticket=t1');
  const s = b.sockets[0];
  for (const f of [
    '{"type":"whatsapp.message.received","eventId":"a","data":{}}',
    '{"type":"whatsapp.message.received","eventId":"a","data":{}}',
    'no json',
    '[1,2]',
    '{"eventId":"sin-tipo"}',
    '{"type":"whatsapp.chat.updated","data":{}}',
    '{"type":"whatsapp.chat.updated","data":{}}',
  ]) s.recibir(f);
  assert.deepStrictEqual(b.eventos.map((e) => e.eventId || '-'), ['a', '-', '-']);
  lanzar = true;
  s.recibir('{"type":"x","eventId":"b"}');
  assert.deepStrictEqual(b.registros, [['Evento de WhatsApp', 'roto']]);
  lanzar = false;
  s.recibir('{"type":"y","eventId":"c"}');
  assert.strictEqual(b.eventos.length, 4, 'the socket keeps working after a bad handler');
});

test('socket: reconnects 5000 ms after a drop while shown, keeps seen ids, closing never reconnects', async () => {
  const { crearTiempoReal } = await importarWhatsApp('tiempo-real.js');
  const b = banco();
  let recargas = 0;
  const rt = crearTiempoReal({ ...b.opciones, alAbrir: () => recargas++ });
  await rt.conectar();
  b.sockets[0].onopen();
  assert.strictEqual(recargas, 1, 'an opening reloads what came before it');
  b.sockets[0].recibir('{"type":"t","eventId":"e1"}');
  b.sockets[0].caer();
  assert.strictEqual(b.timers.length, 1);
  assert.strictEqual(b.timers[0].ms, 5000);
  await b.timers[0].f();
  assert.strictEqual(b.sockets[1].url, 'ws://gw/ws?ticket=t2');
  b.sockets[1].onopen();
  assert.strictEqual(recargas, 2, 'a reopened socket reloads what arrived while it was down');
  b.sockets[1].recibir('{"type":"t","eventId":"e1"}');
  assert.strictEqual(b.eventos.length, 1, 'an event replayed after reconnection is handled once');

  rt.cerrar();
  assert.ok(b.sockets[1].cerrado);
  assert.strictEqual(b.timers.length, 1, 'closing schedules nothing');

  b.estado.habilitado = false;
  await rt.conectar();
  assert.strictEqual(b.sockets.length, 2, 'notifications off: no ticket, no socket');

  b.estado.habilitado = true;
  await rt.conectar();
  b.estado.visible = false;
  b.sockets[2].caer();
  assert.strictEqual(b.timers.length, 1, 'a hidden window does not reconnect');
});

test('socket: no ticket means no socket; two racing openings leave one socket', async () => {
  const { crearTiempoReal } = await importarWhatsApp('tiempo-real.js');
  const vacio = banco({ tickets: [] });
  await crearTiempoReal(vacio.opciones).conectar();
  assert.strictEqual(vacio.sockets.length, 0);

  const b = banco();
  const rt = crearTiempoReal(b.opciones);
  await Promise.all([rt.conectar(), rt.conectar()]);
  const abiertos = b.sockets.filter((s) => !s.cerrado);
  assert.strictEqual(abiertos.length, 1);
  assert.strictEqual(rt.socket, abiertos[0]);
});

test('QR polling: 2000 ms after each answer; stops on other states, on connected, at the third failure in a row', async () => {
  const { crearConsultaQr } = await importarWhatsApp('consulta-qr.js');
  function correr(respuestas) {
    const timers = [];
    const registro = [];
    const cola = [...respuestas];
    const q = crearConsultaQr({
      consultar: async () => {
        const r = cola.shift();
        if (r instanceof Error) throw r;
        return r;
      },
      pintar: (qr) => registro.push('pinta:' + qr.state),
      alConectar: async () => registro.push('conectado'),
      alFallar: (e, n) => registro.push('falla' + n),
      alDetenerPorErrores: () => registro.push('detenida'),
      temporizador: { set: (f, ms) => (timers.push([f, ms]), timers.length), clear: () => {} },
    });
    return { q, timers, registro };
  }
  const falla = new Error('x');
  const a = correr([{ state: 'qr_required' }, falla, falla, { state: 'connecting' }, falla, falla, falla]);
  await a.q.iniciar();
  for (let i = 0; i < 6; i++) await a.timers[i][0]();
  assert.deepStrictEqual(a.registro, ['pinta:qr_required', 'falla1', 'falla2', 'pinta:connecting', 'falla1', 'falla2', 'falla3', 'detenida']);
  assert.ok(a.timers.every(([, ms]) => ms === 2000));
  assert.strictEqual(a.timers.length, 6, 'nothing scheduled after the third failure');
  assert.strictEqual(a.q.activa, false);

  for (const [estado, esperado] of [['creating', ['pinta:creating']], ['connected', ['pinta:connected', 'conectado']]]) {
    const b = correr([{ state: estado }]);
    await b.q.iniciar();
    assert.deepStrictEqual(b.registro, esperado);
    assert.strictEqual(b.timers.length, 0, estado);
  }

  const c = correr([{ state: 'qr_required' }, { state: 'qr_required' }]);
  await c.q.iniciar();
  c.q.detener();
  await c.timers[0][0]();
  assert.deepStrictEqual(c.registro, ['pinta:qr_required'], 'a stopped polling runs no further cycle');
});

test('QR payloads: only an unexpired qr_required image is shown', async () => {
  const { leerQr } = await importarWhatsApp('consulta-qr.js');
  const ahora = Date.parse('2026-12-15T12:00:00Z');
  const img = 'data:image/png;base64,AAAA';
  for (const [qr, actual, texto] of [
    [{ state: 'qr_required', dataUrl: img }, true, 'Escanea este código desde WhatsApp.'],
    [{ state: 'qr_required', dataUrl: img, expiresAt: '2026-12-15T12:01:00Z' }, true, 'Escanea este código desde WhatsApp.'],
    [{ state: 'qr_required', dataUrl: img, expiresAt: '2026-12-15T11:59:00Z' }, false, 'El código QR venció. Genera uno nuevo.'],
    [{ state: 'qr_required', dataUrl: img, expiresAt: 'nunca' }, false, 'El código QR venció. Genera uno nuevo.'],
    [{ state: 'qr_required', dataUrl: 'javascript:alert(1)' }, false, 'Esperando respuesta de WhatsApp…'],
    [{ state: 'connecting' }, false, 'Preparando código QR…'],
    [{ state: 'logged_out' }, false, 'No hay un QR disponible. Genera uno nuevo.'],
    [null, false, 'Esperando respuesta de WhatsApp…'],
  ]) {
    const r = leerQr(qr, ahora);
    assert.strictEqual(r.actual, actual, JSON.stringify(qr));
    assert.strictEqual(r.texto, texto, JSON.stringify(qr));
  }
});

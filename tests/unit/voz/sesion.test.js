'use strict';
// The voice assistant's session on fakes: connecting and its refusals, the push-to-talk cycle
// with its 180 ms commit and 3500 ms no-phrase rule, the realtime events, and stopping.
const test = require('node:test');
const assert = require('node:assert/strict');
const { importarVoz, RelojFalso, crearMedios, crearPeerFalso, crearAuth, vaciar } = require('../helpers/voz-modulos');
const { cargarScripts } = require('../helpers/load-script');

const Medios = cargarScripts(['js/norvek-medios.js']).window.NorvekMedios;

let crearSesionVoz;
let R;
test.before(async () => {
  ({ crearSesionVoz } = await importarVoz('sesion.js'));
  R = await importarVoz('reglas.js');
});

const CATALOGO = [{ NCODPRODUCTO: 1, CPRODUCTODESC: 'PAN FRANCES', NPRECIO: 0.5 }];
const CONFIGURACION = { type: 'session.update', session: { type: 'realtime' } };

function montar(op = {}) {
  const reloj = new RelojFalso();
  const medios = op.medios === undefined ? crearMedios(op.microfono) : op.medios;
  const Peer = op.Peer === undefined ? crearPeerFalso() : op.Peer;
  const auth = op.auth || crearAuth();
  const r = { estados: [], comprension: {}, avisos: [], logs: [], transcripciones: [], llamadas: [], habla: [], callado: 0 };
  const sesion = crearSesionVoz({
    RTCPeerConnection: Peer,
    medios: () => medios,
    setTimeout: reloj.setTimeout,
    clearTimeout: reloj.clearTimeout,
    auth,
    habilitado: () => op.habilitado !== false,
    catalogo: () => (op.catalogo === undefined ? CATALOGO : op.catalogo),
    configuracion: () => CONFIGURACION,
    procesarTranscripcion: (t) => r.transcripciones.push(t),
    ejecutarHerramienta: (l) => {
      r.llamadas.push(l);
      return [{ type: 'conversation.item.create', item: { call_id: l.call_id } }, { type: 'response.create' }];
    },
    crearAudio: () => ({ play: async () => {}, remove() {} }),
    hablar: (t) => r.habla.push(t),
    callar: () => r.callado++,
    estado: (e) => r.estados.push(e),
    comprension: (campos) => {
      ['escuchado', 'intencion', 'accion', 'estado'].forEach((k, i) => {
        if (campos[i] !== undefined) r.comprension[k] = campos[i];
      });
    },
    aviso: (mensaje, titulo, bloqueante) => r.avisos.push({ mensaje, titulo, bloqueante }),
    log: (nivel, titulo, detalle, origen) => r.logs.push({ nivel, titulo, detalle, origen }),
    mensajeMicrofono: (e) => Medios.mensajeErrorMedios(e, 'microfono'),
  });
  const ultimo = () => r.estados[r.estados.length - 1];
  const pc = () => Peer.instancias[Peer.instancias.length - 1];
  return { sesion, reloj, medios, Peer, auth, r, ultimo, pc };
}

// Connected, channel open and the configuration acknowledged.
async function listo(op) {
  const m = montar(op);
  await m.sesion.iniciar();
  m.pc().canal.abrir();
  m.pc().canal.recibir({ type: 'session.created' });
  m.pc().canal.recibir({ type: 'session.updated' });
  m.pc().canal.enviados.length = 0;
  return m;
}

const pista = (m) => m.medios.flujos[m.medios.flujos.length - 1].pistas[0];

test('connecting is refused with the reason, before any microphone is asked for', async (t) => {
  const casos = [
    ['assistant disabled', { habilitado: false }, 'Asistente deshabilitado', 'Habilita el asistente de ventas desde Ajustes.'],
    ['empty catalog', { catalogo: [] }, 'Catálogo no disponible', /todavía no está cargado/],
    ['catalog that is not an array', { catalogo: {} }, 'Catálogo no disponible', /todavía no está cargado/],
    ['no media capture', { medios: null }, 'Micrófono no disponible', 'Este equipo no ofrece captura de audio compatible.'],
    ['no getUserMedia', { medios: {} }, 'Micrófono no disponible', 'Este equipo no ofrece captura de audio compatible.'],
    ['no WebRTC (the desktop window today)', { Peer: null }, 'Micrófono no disponible', /WebRTC/],
  ];
  for (const [nombre, op, titulo, mensaje] of casos) {
    await t.test(nombre, async () => {
      const m = montar(op);
      await m.sesion.iniciar();
      assert.equal(m.r.avisos.length, 1);
      assert.equal(m.r.avisos[0].titulo, titulo);
      assert.equal(m.r.avisos[0].bloqueante, true);
      if (mensaje instanceof RegExp) assert.match(m.r.avisos[0].mensaje, mensaje);
      else assert.equal(m.r.avisos[0].mensaje, mensaje);
      if (m.medios && m.medios.pedidos) assert.equal(m.medios.pedidos.length, 0);
      assert.equal(m.sesion.estado.conectando, false);
      assert.equal(m.sesion.estado.conectado, false);
    });
  }
});

test('connecting: muted microphone, the "oai-events" channel, the offer posted and the answer set', async () => {
  const m = montar({ microfono: { fallos: 1 } });
  await m.sesion.iniciar();
  // The first, tuned request failed; the plain one is logged and used.
  assert.equal(m.medios.pedidos[0].audio.echoCancellation, true);
  assert.equal(m.medios.pedidos[0].audio.noiseSuppression, true);
  assert.equal(m.medios.pedidos[0].audio.autoGainControl, true);
  assert.deepEqual(m.medios.pedidos[1], { audio: true });
  assert.ok(m.r.logs.some((l) => l.titulo === 'Micrófono Android' && /^Reintentando captura compatible: /.test(l.detalle) && l.origen === 'WebRTC'));
  assert.equal(pista(m).enabled, false, 'audio flows only while the button is held');
  const pc = m.pc();
  assert.equal(pc.pistas.length, 1);
  assert.equal(pc.canal.label, 'oai-events');
  assert.equal(m.auth.ofertas[0].sdp, 'v=0 oferta');
  assert.ok(m.auth.ofertas[0].opciones.signal, 'the session request can be aborted');
  assert.deepEqual(pc.remoteDescription, { type: 'answer', sdp: 'v=0 respuesta' });
  assert.deepEqual(
    m.r.estados.map((e) => e.texto),
    ['Solicitando micrófono…', 'Conectando con gpt-realtime-2.1…']
  );
  pc.canal.abrir();
  assert.deepEqual(m.ultimo(), { texto: 'Conectado · mantén presionado para hablar', activo: true, presionado: false, puedeDetener: true });
  pc.canal.recibir({ type: 'session.created' });
  assert.deepEqual(pc.canal.enviados, [CONFIGURACION]);
  assert.equal(m.ultimo().texto, 'Configurando reconocimiento de voz…');
  assert.equal(m.r.comprension.estado, 'Listo');
  // Connecting again while connected does nothing.
  await m.sesion.iniciar();
  assert.equal(m.Peer.instancias.length, 1);
});

test('a failed connection stops, logs and shows the connection message; the next attempt starts afresh', async (t) => {
  const vencido = new Error('El acceso temporal venció. Abre Ajustes e ingresa nuevamente el token de sesión creado en el portal.');
  const casos = [
    ['expired access token', { auth: crearAuth({ fallo: vencido }) }, vencido.message],
    // The engine's texts stay in the log; the cashier reads Spanish.
    [
      'refused microphone',
      { microfono: { fallos: 2 } },
      'Norvek Pro no tiene permiso para usar el micrófono. Permite el acceso al micrófono cuando el equipo lo pida y vuelve a intentarlo.',
      'Permission denied',
    ],
    [
      'no microphone (WebKit)',
      { microfono: { fallos: 2, error: Object.assign(new Error('Invalid constraint'), { name: 'OverconstrainedError' }) } },
      'No se encontró un micrófono. Conecta uno al equipo y vuelve a intentarlo.',
      'Invalid constraint',
    ],
  ];
  for (const [nombre, op, mensaje, detalle = mensaje] of casos) {
    await t.test(nombre, async () => {
      const m = montar(op);
      await m.sesion.iniciar();
      assert.deepEqual(m.r.avisos, [{ mensaje, titulo: 'Asistente de ventas', bloqueante: true }]);
      assert.ok(m.r.logs.some((l) => l.titulo === 'No se pudo iniciar el asistente' && l.origen === 'Micrófono' && l.detalle.includes(detalle)));
      assert.equal(m.sesion.estado.conectado, false);
      assert.equal(m.sesion.estado.microfono, false);
      assert.equal(m.r.comprension.estado, 'Detenido');
      if (m.Peer.instancias.length) assert.equal(m.pc().cerrado, true);
      for (const f of m.medios.flujos) assert.equal(f.pistas[0].readyState, 'ended');
    });
  }
  await t.test('after a failure a new attempt connects', async () => {
    const auth = crearAuth({ fallo: vencido });
    const m = montar({ auth });
    await m.sesion.iniciar();
    auth.obtenerAccessToken = async () => 'tk';
    await m.sesion.iniciar();
    assert.equal(m.Peer.instancias.length, 2);
    assert.equal(m.sesion.estado.conectado, true);
    assert.equal(m.pc().cerrado, false);
  });
});

test('a connection not made within 15 s stops with a message; one made in time is left alone', async (t) => {
  const mensaje = 'No se pudo conectar con el asistente de voz en 15 segundos. Revisa la conexión a internet y vuelve a intentarlo.';
  await t.test('the peer never connects', async () => {
    const m = montar();
    await m.sesion.iniciar();
    assert.equal(m.ultimo().texto, 'Conectando con gpt-realtime-2.1…');
    m.reloj.avanzar(14999);
    assert.deepEqual(m.r.avisos, []);
    m.reloj.avanzar(1);
    assert.deepEqual(m.r.avisos, [{ mensaje, titulo: 'Asistente de ventas', bloqueante: true }]);
    assert.deepEqual(m.ultimo(), { texto: 'Sin conexión con el asistente de voz', activo: false, presionado: false, puedeDetener: false });
    assert.equal(m.pc().cerrado, true);
    assert.equal(pista(m).readyState, 'ended');
    assert.equal(m.r.comprension.estado, 'Detenido');
    // The next hold connects afresh.
    await m.sesion.iniciar();
    assert.equal(m.Peer.instancias.length, 2);
  });
  await t.test('the session request never answers', async () => {
    const auth = crearAuth({ esperar: (op) => new Promise((r, f) => op.signal.addEventListener('abort', () => f(Object.assign(new Error('aborted'), { name: 'AbortError' })))) });
    const m = montar({ auth });
    const conectando = m.sesion.iniciar();
    await vaciar();
    m.reloj.avanzar(15000);
    await conectando;
    assert.equal(auth.ofertas[0].opciones.signal.aborted, true);
    assert.deepEqual(m.r.avisos, [{ mensaje, titulo: 'Asistente de ventas', bloqueante: true }], 'one message, not a second one for the aborted request');
  });
  await t.test('connected in time', async () => {
    const m = montar();
    await m.sesion.iniciar();
    m.reloj.avanzar(3000);
    m.pc().canal.abrir();
    m.reloj.avanzar(60000);
    assert.deepEqual(m.r.avisos, []);
    assert.equal(m.sesion.estado.conectado, true);
  });
});

test('stopping while connecting cancels silently, aborts the session request and can connect again', async () => {
  let soltar;
  const auth = crearAuth({ esperar: (op) => new Promise((r) => (soltar = () => r(op))) });
  const m = montar({ auth });
  const conectando = m.sesion.iniciar();
  await vaciar();
  assert.equal(m.sesion.estado.conectando, true);
  m.sesion.detener('Micrófono cedido al chat de WhatsApp');
  assert.equal(auth.ofertas[0].opciones.signal.aborted, true);
  soltar();
  await conectando;
  assert.deepEqual(m.r.avisos, []);
  assert.equal(m.pc().remoteDescription, null, 'the late answer is not applied');
  assert.deepEqual(m.ultimo(), { texto: 'Micrófono cedido al chat de WhatsApp', activo: false, presionado: false, puedeDetener: false });
  assert.equal(pista(m).readyState, 'ended');
  auth.solicitarSesionRealtime = async () => 'v=0 respuesta';
  await m.sesion.iniciar();
  assert.equal(m.sesion.estado.conectado, true);
});

test('a hold captures, the release commits 180 ms later, and the transcript is analysed 500 ms after it arrives', async () => {
  const m = await listo();
  const canal = m.pc().canal;
  await m.sesion.comenzarPulsacion({ boton: 0 });
  assert.deepEqual(canal.tipos(), ['input_audio_buffer.clear']);
  assert.equal(pista(m).enabled, true);
  assert.deepEqual(m.ultimo(), { texto: 'Escuchando… suelta para analizar', activo: true, presionado: true, puedeDetener: true });
  assert.equal(m.r.comprension.estado, 'Escuchando');
  assert.equal(m.r.callado, 1, 'local speech is cancelled');

  m.sesion.terminarPulsacion();
  assert.equal(pista(m).enabled, false);
  assert.equal(m.ultimo().texto, 'Analizando la frase completa…');
  assert.equal(m.r.comprension.estado, 'Procesando');
  m.reloj.avanzar(179);
  assert.deepEqual(canal.tipos(), ['input_audio_buffer.clear']);
  m.reloj.avanzar(1);
  assert.deepEqual(canal.tipos(), ['input_audio_buffer.clear', 'input_audio_buffer.commit']);

  canal.recibir({ type: 'conversation.item.input_audio_transcription.completed', item_id: 'i1', transcript: '  agrega dos   panes ' });
  canal.recibir({ type: 'conversation.item.input_audio_transcription.completed', item_id: 'i2', transcript: 'en boleta' });
  m.reloj.avanzar(499);
  assert.deepEqual(m.r.transcripciones, []);
  m.reloj.avanzar(1);
  assert.deepEqual(m.r.transcripciones, ['agrega dos panes en boleta']);
  assert.equal(m.ultimo().texto, 'Listo: mantén presionado para otra orden');
  m.reloj.avanzar(5000);
  assert.deepEqual(m.r.transcripciones, ['agrega dos panes en boleta'], 'the 3500 ms rule was replaced, not added');
  assert.notEqual(m.r.comprension.estado, 'Sin audio');
});

test('no transcript within 3500 ms of the release reports that no phrase was heard', async () => {
  const m = await listo();
  await m.sesion.comenzarPulsacion();
  m.sesion.terminarPulsacion();
  m.reloj.avanzar(3499);
  assert.equal(m.r.comprension.estado, 'Procesando');
  m.reloj.avanzar(1);
  assert.deepEqual(m.r.comprension, {
    escuchado: 'No se detectó una frase',
    intencion: 'Sin intención',
    accion: 'Mantén presionado, habla y suelta al terminar',
    estado: 'Sin audio',
  });
  assert.equal(m.ultimo().texto, 'No se detectó voz · vuelve a mantener presionado');
  assert.deepEqual(m.r.transcripciones, []);
});

test('transcripts: one per identifier and connection, none analysed while held, a new hold drops what was pending', async (t) => {
  await t.test('identifiers', () => {
    assert.equal(R.idTranscripcion({ item_id: 'x', transcript: 'pan' }), 'x');
    assert.equal(R.idTranscripcion({ transcript: 'pan' }), 'pan:0');
    assert.equal(R.idTranscripcion({ transcript: 'pan', content_index: 2 }), 'pan:2');
    assert.equal(R.unirTranscripciones([' a ', '', null, 'b\n c', 7]), 'a b c');
  });
  await t.test('the same item twice contributes once; a repeated text without item counts once', async () => {
    const m = await listo();
    const canal = m.pc().canal;
    const completo = (extra) => canal.recibir({ type: 'conversation.item.input_audio_transcription.completed', ...extra });
    completo({ item_id: 'i1', transcript: 'agrega pan' });
    completo({ item_id: 'i1', transcript: 'agrega pan' });
    completo({ transcript: 'en boleta' });
    completo({ transcript: 'en boleta', content_index: 0 });
    m.reloj.avanzar(500);
    assert.deepEqual(m.r.transcripciones, ['agrega pan en boleta']);
  });
  await t.test('a transcript that arrives while the button is held waits for the release', async () => {
    const m = await listo();
    const canal = m.pc().canal;
    await m.sesion.comenzarPulsacion();
    canal.recibir({ type: 'conversation.item.input_audio_transcription.completed', item_id: 'a', transcript: 'agrega pan' });
    m.reloj.avanzar(10000);
    assert.deepEqual(m.r.transcripciones, []);
    m.sesion.terminarPulsacion();
    m.reloj.avanzar(3500);
    assert.deepEqual(m.r.transcripciones, ['agrega pan']);
  });
  await t.test('a new hold cancels the pending commit and analysis', async () => {
    const m = await listo();
    const canal = m.pc().canal;
    await m.sesion.comenzarPulsacion();
    m.sesion.terminarPulsacion();
    canal.recibir({ type: 'conversation.item.input_audio_transcription.completed', item_id: 'a', transcript: 'agrega pan' });
    await m.sesion.comenzarPulsacion();
    m.reloj.avanzar(10000);
    assert.deepEqual(canal.tipos(), ['input_audio_buffer.clear', 'input_audio_buffer.clear']);
    assert.deepEqual(m.r.transcripciones, []);
    assert.deepEqual(m.sesion.estado.pendientes, []);
  });
  await t.test('identifiers are forgotten when the assistant stops', async () => {
    const m = await listo();
    m.pc().canal.recibir({ type: 'conversation.item.input_audio_transcription.completed', item_id: 'i1', transcript: 'pan' });
    m.reloj.avanzar(500);
    m.sesion.detener();
    await m.sesion.iniciar();
    m.pc().canal.abrir();
    m.pc().canal.recibir({ type: 'conversation.item.input_audio_transcription.completed', item_id: 'i1', transcript: 'pan' });
    m.reloj.avanzar(500);
    assert.deepEqual(m.r.transcripciones, ['pan', 'pan']);
  });
});

test('a hold that starts before the connection is ready captures once the configuration is acknowledged', async () => {
  const m = montar();
  await m.sesion.comenzarPulsacion({ boton: 0 });
  assert.equal(m.r.estados[0].texto, 'Conectando el micrófono… mantén presionado');
  const canal = m.pc().canal;
  assert.equal(m.sesion.estado.capturando, false);
  canal.abrir();
  assert.equal(m.ultimo().texto, 'Configurando reconocimiento… mantén presionado');
  canal.recibir({ type: 'session.created' });
  assert.deepEqual(canal.tipos(), ['session.update']);
  canal.recibir({ type: 'session.updated' });
  assert.deepEqual(canal.tipos(), ['session.update', 'input_audio_buffer.clear']);
  assert.equal(m.sesion.estado.capturando, true);
  assert.equal(pista(m).enabled, true);
  assert.equal(m.ultimo().texto, 'Escuchando… suelta para analizar');
});

test('releases that captured nothing, and a commit that cannot be sent', async (t) => {
  await t.test('released while still connecting', async () => {
    const m = montar();
    await m.sesion.comenzarPulsacion();
    m.sesion.terminarPulsacion();
    assert.equal(m.ultimo().texto, 'Conectando… cuando esté listo vuelve a mantener presionado');
    assert.equal(m.r.comprension.estado, 'Conectando');
    m.reloj.avanzar(10000);
    assert.equal(m.pc().canal.enviados.length, 0, 'no commit for a hold that captured nothing');
  });
  await t.test('a secondary mouse button or a second press is ignored', async () => {
    const m = await listo();
    await m.sesion.comenzarPulsacion({ boton: 2 });
    assert.equal(m.sesion.estado.presionando, false);
    await m.sesion.comenzarPulsacion({ boton: 0 });
    await m.sesion.comenzarPulsacion({ boton: 0 });
    assert.deepEqual(m.pc().canal.tipos(), ['input_audio_buffer.clear']);
  });
  await t.test('the channel is lost between the release and the commit', async () => {
    const m = await listo();
    await m.sesion.comenzarPulsacion();
    m.sesion.terminarPulsacion();
    m.pc().canal.readyState = 'closing';
    m.reloj.avanzar(180);
    assert.deepEqual(m.ultimo(), { texto: 'Se perdió la conexión antes de analizar el audio', activo: false, presionado: false, puedeDetener: true });
    assert.equal(m.r.comprension.estado, 'Sin conexión');
    m.reloj.avanzar(5000);
    assert.equal(m.r.comprension.estado, 'Sin conexión', 'the analysis was cancelled');
  });
});

test('service errors: a too-short hold is shown in the panel, any other error as an alert', async (t) => {
  const casos = [
    ['Error committing input audio buffer: buffer too small. Expected at least 100ms', true],
    ['The audio buffer is EMPTY BUFFER', true],
    ['input_audio_buffer_commit_empty', true],
    ['Rate limit reached', false],
    [undefined, false],
  ];
  for (const [mensaje, corto] of casos) {
    await t.test(String(mensaje), async () => {
      const m = await listo();
      await m.sesion.comenzarPulsacion();
      m.sesion.terminarPulsacion();
      m.pc().canal.recibir({ type: 'error', error: mensaje === undefined ? {} : { message: mensaje } });
      const texto = mensaje || 'OpenAI no pudo procesar la conversación.';
      assert.ok(m.r.logs.some((l) => l.nivel === 'ERROR' && l.titulo === 'Asistente de voz' && l.detalle === texto && l.origen === 'Realtime API'));
      if (corto) {
        assert.deepEqual(m.r.avisos, []);
        assert.equal(m.r.comprension.estado, 'Audio muy corto');
        assert.equal(m.ultimo().texto, 'Mantén presionado un poco más y vuelve a hablar');
        m.reloj.avanzar(5000);
        assert.equal(m.r.comprension.estado, 'Audio muy corto', 'the no-phrase analysis was cancelled');
      } else {
        assert.deepEqual(m.r.avisos, [{ mensaje: texto, titulo: 'Asistente de ventas', bloqueante: true }]);
      }
    });
  }
});

test('bad data-channel messages are logged or ignored, never thrown', async () => {
  const m = await listo();
  const canal = m.pc().canal;
  const enorme = JSON.stringify({ type: 'conversation.item.input_audio_transcription.completed', item_id: 'big', transcript: 'x'.repeat(1024 * 1024) });
  for (const d of ['{"type":', 'no es json', '[1,2]', 'null', '{"sin":"tipo"}', '{"type":"desconocido.evento"}', '{"type":"response.done","response":{"output":"x"}}']) {
    canal.onmessage({ data: d });
  }
  canal.onmessage({ data: new ArrayBuffer(4) });
  canal.onmessage({ data: enorme });
  canal.recibir({ type: 'conversation.item.input_audio_transcription.completed', transcript: '<img src=x onerror=alert(1)>' });
  m.reloj.avanzar(500);
  assert.equal(m.r.logs.filter((l) => l.titulo === 'Evento de voz inválido' && l.origen === 'Realtime API').length, 3);
  assert.equal(m.r.transcripciones.length, 1);
  assert.ok(m.r.transcripciones[0].endsWith(' <img src=x onerror=alert(1)>'), 'markup is passed on as text');
  assert.deepEqual(m.r.avisos, []);
});

test('model responses: a running one is cancelled by a new hold, and finished function calls run as tools', async () => {
  const m = await listo();
  const canal = m.pc().canal;
  canal.recibir({ type: 'response.created' });
  await m.sesion.comenzarPulsacion();
  assert.deepEqual(canal.tipos(), ['response.cancel', 'input_audio_buffer.clear']);
  m.sesion.terminarPulsacion();
  canal.enviados.length = 0;
  canal.recibir({
    type: 'response.done',
    response: { output: [{ type: 'message' }, { type: 'function_call', name: 'buscar_productos', call_id: 'c9', arguments: '{}' }, null] },
  });
  assert.deepEqual(m.r.llamadas.map((l) => l.call_id), ['c9']);
  assert.deepEqual(canal.tipos(), ['conversation.item.create', 'response.create']);
  assert.equal(m.ultimo().texto, 'Listo: puedes seguir hablando');
  assert.equal(m.sesion.estado.respuestaActiva, false);
  canal.recibir({ type: 'conversation.item.input_audio_transcription.failed' });
  assert.equal(m.r.comprension.estado, 'Error de audio');
  assert.deepEqual(m.r.habla, ['No pude entender el audio. Repite la orden.']);
});

test('a connection that ends mid-session stops cleanly and can be started again', async (t) => {
  for (const [nombre, cortar, texto] of [
    ['the data channel closes', (m) => m.pc().canal.cerrarRemoto(), 'Micrófono apagado'],
    ['the peer connection fails', (m) => m.pc().cambiarEstado('failed'), 'Conexión de voz interrumpida'],
  ]) {
    await t.test(nombre, async () => {
      const m = await listo();
      await m.sesion.comenzarPulsacion();
      const primero = m.pc();
      cortar(m);
      assert.equal(primero.cerrado, true);
      assert.equal(pista(m).readyState, 'ended');
      assert.deepEqual(m.ultimo(), { texto, activo: false, presionado: false, puedeDetener: false });
      assert.equal(m.r.comprension.accion, 'Micrófono apagado; no se están procesando órdenes');
      m.reloj.avanzar(10000);
      assert.equal(m.reloj.cuenta, 0);
      await m.sesion.comenzarPulsacion();
      assert.equal(m.Peer.instancias.length, 2);
      assert.equal(m.sesion.estado.conectado, true);
    });
  }
  await t.test('a disconnection only says so', async () => {
    const m = await listo();
    m.pc().cambiarEstado('disconnected');
    assert.equal(m.ultimo().texto, 'Conexión de voz interrumpida');
    assert.equal(m.sesion.estado.conectado, true);
    assert.ok(m.r.logs.some((l) => l.titulo === 'Estado WebRTC' && l.detalle === 'disconnected' && l.nivel === 'INFO'));
  });
});

test('the proposal dialog mutes a capturing hold and gives the microphone back when it closes', async () => {
  const m = await listo();
  await m.sesion.comenzarPulsacion();
  m.sesion.pausarMicrofono(true);
  assert.equal(pista(m).enabled, false);
  m.sesion.pausarMicrofono(false);
  assert.equal(pista(m).enabled, true);
  m.sesion.terminarPulsacion();
  m.sesion.pausarMicrofono(false);
  assert.equal(pista(m).enabled, false, 'no hold: the microphone stays muted');
});

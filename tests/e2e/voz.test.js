'use strict';
// The voice assistant in Chromium with a fake microphone fed a spoken order (a WAV made with
// espeak-ng): the button, the settings card and the credential dialog; refusals (an expired or
// refused token, an empty catalog, no WebRTC, a denied microphone); and whole orders over a real
// WebRTC connection to the sandbox's own realtime peer: the credential exchange, hold, release,
// the sandbox's scripted transcript, the proposal, "Confirmar y agregar", the lines in the cart;
// bad events on the data channel and a session the sandbox drops. Nothing is ever emitted by voice.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { iniciarEntorno, lanzarNavegador } = require('./harness');

// The order the fake microphone says, over and over, while the button is held.
const ORDEN_HABLADA = 'agrega dos garbanzos por kilo en boleta y paga con yape';

let e;
let dirAudio;
test.before(async () => {
  dirAudio = fs.mkdtempSync(path.join(os.tmpdir(), 'norvek-voz-'));
  const wav = path.join(dirAudio, 'orden.wav');
  execFileSync('espeak-ng', ['-v', 'es-419', '-w', wav, ORDEN_HABLADA]);
  e = await iniciarEntorno({
    argsNavegador: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', `--use-file-for-fake-audio-capture=${wav}`],
  });
});
test.after(async () => {
  if (e) await e.cerrar();
  if (dirAudio) fs.rmSync(dirAudio, { recursive: true, force: true });
});

const UNA_HORA = 3600 * 1000;
const tokenVigente = () => ({ norvekBackendAccessToken: 'tk-voz', norvekBackendAccessExp: String(Date.now() + UNA_HORA) });
const CORS = { 'access-control-allow-origin': '*', 'access-control-allow-headers': 'authorization, content-type', 'access-control-allow-methods': 'POST, OPTIONS' };

const alerta = async (pagina, titulo, texto) => {
  await pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: texto }).waitFor();
  assert.equal(await pagina.textContent('#norvekAlertVisual .norvek-alert-title'), titulo);
};

async function abrirAjustes(pagina) {
  await pagina.click('#tabAjustes');
  await pagina.waitForSelector('#offcanvasAjustesNorvek.show');
}

// Requests the voice assistant must never cause: an emission.
function vigilarEmisiones(pagina) {
  const emisiones = [];
  pagina.on('request', (r) => {
    if (/EmitirV3|Separar|Preventa/i.test(r.url())) emisiones.push(r.url());
  });
  return emisiones;
}

async function mantener(pagina) {
  const caja = await pagina.locator('#btnasistentevoz').boundingBox();
  await pagina.mouse.move(caja.x + caja.width / 2, caja.y + caja.height / 2);
  await pagina.mouse.down();
}

test('the sale screen has the push-to-talk button, and the settings card drives the switch and the status line', async () => {
  const { contexto, pagina, errores } = await e.abrirPuntoVenta({ sesion: { norvekAsistenteVozUrl: 'https://viejo.example/voz' } });
  try {
    const boton = pagina.locator('#btnasistentevoz');
    assert.equal(await boton.getAttribute('title'), 'Mantén presionado para hablar con el asistente');
    assert.equal(await boton.evaluate((b) => b.classList.contains('norvek-no-disponible')), false);
    assert.equal(await pagina.isVisible('#estadoAsistenteVoz'), false, 'the pill shows only while active');
    assert.equal(await pagina.isVisible('#panelInterpretacionVoz'), false);
    const almacen = await pagina.evaluate(() => ({ url: localStorage.getItem('norvekAsistenteVozUrl') }));
    assert.equal(almacen.url, null, 'the obsolete key is removed at start');

    await abrirAjustes(pagina);
    assert.equal(await pagina.isChecked('#chkAsistenteVoz'), true);
    assert.equal(await pagina.textContent('#estadoConexionVozAjustes'), 'Asistente habilitado · micrófono apagado');
    assert.equal(await pagina.isDisabled('#btnDetenerAsistenteVoz'), true);
    await pagina.click('#chkAsistenteVoz');
    assert.equal(await pagina.evaluate(() => localStorage.getItem('norvekAsistenteVozHabilitado')), 'false');
    assert.equal(await pagina.textContent('#estadoConexionVozAjustes'), 'Asistente desactivado');

    // Disabled: connecting is refused with the Part's alert, after the panel has closed.
    await pagina.click('#btnConectarAsistenteVoz');
    await alerta(pagina, 'Asistente deshabilitado', 'Habilita el asistente de ventas desde Ajustes.');
    assert.equal(await pagina.isVisible('#offcanvasAjustesNorvek'), false);
    await pagina.locator('#norvekAlertVisual').getByRole('button', { name: 'Entendido' }).click();

    await abrirAjustes(pagina);
    await pagina.click('#chkAsistenteVoz');
    assert.equal(await pagina.evaluate(() => localStorage.getItem('norvekAsistenteVozHabilitado')), 'true');
    assert.equal(await pagina.textContent('#estadoConexionVozAjustes'), 'Asistente habilitado · micrófono apagado');
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('the credential dialog: empty, refused and accepted portal tokens; the portal token is never stored', async () => {
  const portal = 'PORTAL-SECRETO-123';
  const intercambios = [];
  let respuesta = { status: 401, body: '{}' };
  const rutas = [
    [
      '**/api/norvek-pro/auth/exchange',
      (ruta) => {
        const r = ruta.request();
        if (r.method() === 'OPTIONS') return ruta.fulfill({ status: 204, headers: CORS });
        intercambios.push({ auth: r.headers()['authorization'], cuerpo: r.postData() });
        return ruta.fulfill({ status: respuesta.status, headers: { ...CORS, 'content-type': 'application/json' }, body: respuesta.body });
      },
    ],
  ];
  const { contexto, pagina, errores } = await e.abrirPuntoVenta({ rutas });
  try {
    await abrirAjustes(pagina);
    await pagina.click('#btnConfigurarAsistenteVoz');
    await pagina.waitForSelector('#modalCredencialAsistente.show');
    assert.equal(await pagina.isVisible('#offcanvasAjustesNorvek'), false, 'the panel closed before the dialog opened');
    await pagina.waitForFunction(() => document.activeElement && document.activeElement.id === 'txtTokenSesionPortal');
    assert.equal(await pagina.getAttribute('#txtTokenSesionPortal', 'type'), 'password');
    assert.equal(await pagina.getAttribute('#txtTokenSesionPortal', 'placeholder'), 'Pega el token de sesión del portal');

    await pagina.click('#btnConfirmarTokenSesion');
    assert.equal(await pagina.textContent('#mensajeTokenSesion'), 'Ingresa el token de sesión temporal creado en el portal.');
    assert.equal(intercambios.length, 0);

    await pagina.click('#btnMostrarTokenSesion');
    assert.equal(await pagina.getAttribute('#txtTokenSesionPortal', 'type'), 'text');
    assert.equal(await pagina.getAttribute('#btnMostrarTokenSesion', 'aria-label'), 'Ocultar token de sesión');

    // Refused by the backend: its 401 text.
    await pagina.fill('#txtTokenSesionPortal', portal);
    await pagina.click('#btnConfirmarTokenSesion');
    await pagina.locator('#mensajeTokenSesion', { hasText: 'La sesión de Norvek venció. Inicia sesión nuevamente.' }).waitFor();
    assert.deepEqual(intercambios[0], { auth: 'Bearer ' + portal, cuerpo: '{}' });
    assert.equal(await pagina.isEnabled('#btnConfirmarTokenSesion'), true);

    // Escape does not dismiss it.
    await pagina.keyboard.press('Escape');
    await pagina.waitForTimeout(400);
    assert.equal(await pagina.isVisible('#modalCredencialAsistente'), true);

    // A refusal with the backend's own text, shown as text.
    respuesta = { status: 403, body: JSON.stringify({ error: { message: '<b>Equipo</b> no autorizado' } }) };
    await pagina.click('#btnConfirmarTokenSesion');
    await pagina.locator('#mensajeTokenSesion', { hasText: '<b>Equipo</b> no autorizado' }).waitFor();
    assert.equal(await pagina.locator('#mensajeTokenSesion b').count(), 0);

    const expira = Date.now() + UNA_HORA;
    respuesta = { status: 200, body: JSON.stringify({ data: { accessToken: 'tk-nuevo', expiresAt: expira } }) };
    await pagina.click('#btnConfirmarTokenSesion');
    await pagina.waitForSelector('#modalCredencialAsistente', { state: 'hidden' });
    const guardado = await pagina.evaluate(() => ({ ...localStorage }));
    assert.equal(guardado.norvekBackendAccessToken, 'tk-nuevo');
    assert.equal(guardado.norvekBackendAccessExp, String(expira));
    assert.equal(guardado.norvekAsistenteVozHabilitado, 'true');
    assert.equal(await pagina.inputValue('#txtTokenSesionPortal'), '');
    for (const [clave, valor] of Object.entries(guardado)) assert.ok(!String(valor).includes(portal), `the portal token is not in ${clave}`);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('refusals to connect: an expired access token, an empty catalog, a window without WebRTC', async (t) => {
  await t.test('an expired stored token gives the "acceso temporal venció" alert and stops', async () => {
    const { contexto, pagina, errores } = await e.abrirPuntoVenta({
      sesion: { norvekBackendAccessToken: 'tk-viejo', norvekBackendAccessExp: String(Date.now() + 10000) },
    });
    try {
      await mantener(pagina);
      await alerta(pagina, 'Asistente de ventas', 'El acceso temporal venció. Abre Ajustes e ingresa nuevamente el token de sesión creado en el portal.');
      await pagina.mouse.up();
      const estado = await pagina.evaluate(() => ({ ...window.NorvekVoiceAssistant.estado, token: localStorage.getItem('norvekBackendAccessToken') }));
      assert.equal(estado.conectado, false);
      assert.equal(estado.microfono, false, 'the microphone was released');
      assert.equal(estado.token, null, 'a token with less than 30 s left is dropped');
      assert.deepEqual(errores, []);
    } finally {
      await contexto.close();
    }
  });

  await t.test('an empty catalog refuses to connect without asking for the microphone', async () => {
    const { contexto, pagina, errores } = await e.abrirPuntoVenta({
      sesion: tokenVigente(),
      antes: (c) =>
        c.addInitScript(() => {
          // The sale screen shows its cards, but the catalog on the device stays empty.
          const escribir = Storage.prototype.setItem;
          Storage.prototype.setItem = function (clave, valor) {
            return escribir.call(this, clave, clave === 'productos' ? '[]' : valor);
          };
          window.__pedidosMicrofono = 0;
          const original = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
          navigator.mediaDevices.getUserMedia = (r) => {
            window.__pedidosMicrofono++;
            return original(r);
          };
        }),
    });
    try {
      await abrirAjustes(pagina);
      await pagina.click('#btnConectarAsistenteVoz');
      await alerta(pagina, 'Catálogo no disponible', 'El catálogo local todavía no está cargado.');
      assert.equal(await pagina.evaluate(() => window.__pedidosMicrofono), 0);
      assert.deepEqual(errores, []);
    } finally {
      await contexto.close();
    }
  });

  await t.test('without RTCPeerConnection (the desktop window today) a Spanish message, no uncaught error', async () => {
    const { contexto, pagina, errores } = await e.abrirPuntoVenta({
      sesion: tokenVigente(),
      antes: (c) => c.addInitScript(() => delete window.RTCPeerConnection),
    });
    try {
      await mantener(pagina);
      await alerta(pagina, 'Micrófono no disponible', 'WebRTC');
      await pagina.mouse.up();
      assert.equal(await pagina.evaluate(() => window.NorvekVoiceAssistant.estado.microfono), false);
      assert.deepEqual(errores, []);
    } finally {
      await contexto.close();
    }
  });
});


// ---- against the sandbox's realtime peer ----------------------------------------------------

const control = (ruta, cuerpo) => e.sandbox.control(ruta, cuerpo);
const pausa = (ms) => new Promise((listo) => setTimeout(listo, ms));
const TRANSCRIPCION = 'conversation.item.input_audio_transcription.completed';

// Polls the sandbox's voice sessions until `condicion(estado)` holds.
async function esperarSandbox(condicion, ms = 15000) {
  const fin = Date.now() + ms;
  for (;;) {
    const estado = await control('/__test/voz/state');
    if (condicion(estado)) return estado;
    if (Date.now() > fin) throw new Error('sandbox voice state: ' + JSON.stringify(estado).slice(0, 3000));
    await pausa(100);
  }
}
const sesionAbierta = (estado) => estado.sessions.find((x) => !x.closed);

async function accesoDelSandbox() {
  const { token, expiresAt } = await control('/__test/auth/token', { kind: 'access' });
  return { norvekBackendAccessToken: token, norvekBackendAccessExp: String(expiresAt) };
}
const documentosDelSandbox = async () => (await control('/__test/documents', { limit: 1 })).count;
const logsDeVoz = (pagina) => pagina.evaluate(() => (window.norvekObtenerLogsServicio() || []).map((l) => [l.nivel, l.mensaje, l.detalle].join(' | ')));

// Holds the button until the page captures (connecting first when needed).
async function mantenerHastaCapturar(pagina) {
  await mantener(pagina);
  try {
    await pagina.waitForFunction(() => window.NorvekVoiceAssistant.estado.capturando, null, { timeout: 20000 });
  } catch (err) {
    const estado = await pagina.evaluate(() => window.NorvekVoiceAssistant.estado);
    throw new Error(`no capture: ${JSON.stringify(estado)} ${(await logsDeVoz(pagina)).slice(-6).join(' / ')}`);
  }
}

test('a spoken order to the sandbox peer: the exchange, hold, audio, release, its transcript, the proposal, "Confirmar y agregar", the lines in the cart, nothing emitted', async () => {
  const documentos = await documentosDelSandbox();
  const { token: portal } = await control('/__test/auth/token', { kind: 'portal' });
  await control('/__test/voz/script', { clear: true, transcripts: ['Agrega dos garbanzos x kg en boleta y paga con Yape'] });
  const { contexto, pagina, errores } = await e.abrirPuntoVenta();
  const emisiones = vigilarEmisiones(pagina);
  try {
    // The portal token is exchanged once through the credential dialog.
    await abrirAjustes(pagina);
    await pagina.click('#btnConfigurarAsistenteVoz');
    await pagina.waitForSelector('#modalCredencialAsistente.show');
    await pagina.fill('#txtTokenSesionPortal', portal);
    await pagina.click('#btnConfirmarTokenSesion');
    await pagina.waitForSelector('#modalCredencialAsistente', { state: 'hidden' });
    await pagina.waitForFunction(() => !document.querySelector('.modal-backdrop, .offcanvas-backdrop'));
    assert.match(await pagina.evaluate(() => localStorage.getItem('norvekBackendAccessToken')), /^[\w-]+\.[\w-]+\.[\w-]+$/);

    await mantenerHastaCapturar(pagina);
    assert.equal(await pagina.textContent('#estadoAsistenteVoz'), 'Escuchando… suelta para analizar');
    assert.equal(await pagina.getAttribute('#btnasistentevoz', 'aria-pressed'), 'true');
    let sesion = sesionAbierta(await esperarSandbox((x) => sesionAbierta(x) && sesionAbierta(x).audioBytes > 0));
    assert.equal(sesion.label, 'oai-events');
    assert.equal(sesion.user, 'ADMIN');
    const configuracion = sesion.events.find((x) => x.type === 'session.update');
    assert.equal(configuracion.session.audio.input.transcription.model, 'gpt-4o-transcribe');
    assert.match(configuracion.session.audio.input.transcription.prompt, /GARBANZOS/);
    assert.deepEqual(configuracion.session.tools.map((h) => h.name), ['obtener_contexto_pos', 'preparar_venta_por_nombre', 'buscar_productos', 'preparar_venta']);
    // The spoken order flows while the button is held.
    const antes = sesion.audioBytes;
    await pagina.waitForTimeout(1500);
    sesion = sesionAbierta(await esperarSandbox((x) => sesionAbierta(x).audioBytes > antes + 2000));

    await pagina.mouse.up();
    await pagina.waitForSelector('#modalPropuestaVoz.show');
    assert.equal(await pagina.getAttribute('#btnasistentevoz', 'aria-pressed'), 'false');
    sesion = sesionAbierta(await control('/__test/voz/state'));
    assert.deepEqual(sesion.events.map((x) => x.type), ['session.update', 'input_audio_buffer.clear', 'input_audio_buffer.commit']);
    assert.ok(sesion.sent.includes(TRANSCRIPCION), 'the scripted transcript went out after the commit');

    // The proposal's price is the device catalog's, whatever price list it holds now.
    const producto = await pagina.evaluate(() => JSON.parse(window.NorvekStorage.leerTexto('productos')).find((p) => p.CPRODUCTODESC === 'GARBANZOS X KG'));
    const codigo = String(producto.NCODPRODUCTO);
    const precio = Number(producto.NPRECIO);
    assert.equal(await pagina.textContent('#vozEscuchado'), 'Agrega dos garbanzos x kg en boleta y paga con Yape');
    assert.equal(await pagina.textContent('#vozIntencion'), 'Agregar producto');
    assert.equal(await pagina.textContent('#vozAccion'), `Propuesta local creada: 2 × GARBANZOS X KG a S/ ${precio.toFixed(2)}`);
    assert.equal(await pagina.textContent('#vozEstadoChip'), 'Propuesta lista');
    assert.deepEqual(await pagina.$$eval('#listaPropuestaVoz li', (li) => li.map((x) => x.innerText.replace(/\s+/g, ' ').trim())), [`2 × GARBANZOS X KG S/ ${(2 * precio).toFixed(2)}`]);
    assert.equal(await pagina.textContent('#propuestaVozDocumento'), 'Boleta electrónica');
    assert.equal(await pagina.textContent('#propuestaVozPago'), 'yape');
    assert.equal(await pagina.evaluate(() => document.querySelectorAll('#tbodyproductos .countable').length), 0, 'nothing is added before confirming');

    await pagina.click('#btnConfirmarPropuestaVoz');
    await pagina.waitForSelector('#modalPropuestaVoz', { state: 'hidden' });
    const venta = await pagina.evaluate(() => ({
      lineas: Array.from(document.querySelectorAll('#tbodyproductos .countable'), (c) => [c.getAttribute('ncodproducto'), c.getAttribute('ncantidad')]),
      documento: document.getElementById('cbodocventa').value,
      resumen: document.getElementById('txtdocumentoventa').textContent,
      pago: document.getElementById('cbotipopago').selectedOptions[0].text,
      total: document.getElementById('txttotalventa').textContent,
      chip: document.getElementById('vozEstadoChip').textContent,
    }));
    assert.deepEqual(venta.lineas, [[codigo, '2']]);
    assert.equal(venta.documento, '03');
    assert.equal(venta.resumen, 'BOLETA ELECTRÓNICA');
    assert.equal(venta.pago, 'YAPE');
    assert.equal(venta.total, (2 * precio).toFixed(2));
    assert.equal(venta.chip, 'Pedido preparado');

    // The same order again grows the line; the same transcription item is taken once.
    const transcripcion = (item_id, transcript) => control('/__test/voz/send', { event: { type: TRANSCRIPCION, item_id, content_index: 0, transcript } });
    await transcripcion('item-a', 'agrega un garbanzos x kg');
    await pagina.waitForSelector('#modalPropuestaVoz.show');
    await pagina.click('#btnConfirmarPropuestaVoz');
    await pagina.waitForFunction(() => document.querySelector('#tbodyproductos .countable').getAttribute('ncantidad') === '3');
    await pagina.waitForSelector('#modalPropuestaVoz', { state: 'hidden' });
    await transcripcion('item-a', 'agrega un garbanzos x kg');
    await pagina.waitForTimeout(900);
    assert.equal(await pagina.isVisible('#modalPropuestaVoz'), false);

    // Stopping from the settings card closes the channel, so the sandbox ends the session at once.
    await abrirAjustes(pagina);
    await pagina.click('#btnDetenerAsistenteVoz');
    const fin = await pagina.evaluate(() => window.NorvekVoiceAssistant.estado);
    assert.equal(fin.conectado, false);
    assert.equal(fin.texto, 'Micrófono apagado');
    await esperarSandbox((x) => !sesionAbierta(x), 5000);
    assert.deepEqual(emisiones, []);
    assert.equal(await documentosDelSandbox(), documentos, 'no document was emitted');
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

// The page's data channel, kept where the test can reach it, to deliver in the page an event
// no data channel can carry (the sandbox's and Chromium's carry at most 64 KiB).
const guardarCanal = (contexto) =>
  contexto.addInitScript(() => {
    const crear = RTCPeerConnection.prototype.createDataChannel;
    RTCPeerConnection.prototype.createDataChannel = function (...args) {
      window.__canalVoz = crear.apply(this, args);
      return window.__canalVoz;
    };
  });

test('bad input from the sandbox peer: malformed, unknown and huge events, markup in a transcript, a session dropped mid-hold', async (t) => {
  await control('/__test/voz/script', { clear: true });
  const { contexto, pagina, errores } = await e.abrirPuntoVenta({ sesion: await accesoDelSandbox(), antes: guardarCanal });
  const emisiones = vigilarEmisiones(pagina);
  const enviarTexto = (text) => control('/__test/voz/send', { text });
  const enviarEvento = (event, padding) => control('/__test/voz/send', padding ? { event, padding } : { event });
  // A transcript that arrives after release is read 500 ms later; the panel shows what was heard.
  const escuchado = async (texto) => {
    try {
      await pagina.waitForFunction((x) => document.getElementById('vozEscuchado').textContent === x, texto, { timeout: 8000 });
    } catch (err) {
      const estado = await pagina.evaluate(() => [window.NorvekVoiceAssistant.estado, document.getElementById('vozEscuchado').textContent]);
      throw new Error(`not heard: ${JSON.stringify(estado)} ${(await logsDeVoz(pagina)).slice(-8).join(' / ')} ${JSON.stringify((await control('/__test/voz/state')).sessions.map((x) => [x.closed, x.channelOpen, x.connectionState, x.sent, x.events.slice(-3)]))}`);
    }
  };
  try {
    await mantenerHastaCapturar(pagina);
    await pagina.mouse.up();
    await esperarSandbox((x) => sesionAbierta(x) && sesionAbierta(x).events.some((ev) => ev.type === 'input_audio_buffer.commit'));

    await t.test('malformed and unknown events are logged or ignored and the session goes on', async () => {
      const textos = [
        'esto no es JSON {',
        '[1,2,3]',
        '"solo texto"',
        'null',
        '{"type":42}',
        '{"sin":"tipo"}',
        '{"type":"evento.desconocido","detalle":{"a":[1,2]}}',
        '{"type":"session.updated","session":"no es objeto"}',
        '{"type":"conversation.item.input_audio_transcription.completed","item_id":"x-1","transcript":42}',
        '{"type":"conversation.item.input_audio_transcription.completed","item_id":{"no":"texto"},"transcript":["a"]}',
        '{"type":"response.done","response":{"output":"no es lista"}}',
        '{"type":"response.done","response":{"output":[null,7,{"type":"function_call","name":"no_existe","call_id":"c-1","arguments":"{mal"}]}}',
      ];
      for (const texto of textos) await enviarTexto(texto);
      await enviarEvento({ type: TRANSCRIPCION, item_id: 'tras-basura', transcript: 'cuánto cuesta el arroz superior' });
      await escuchado('cuánto cuesta el arroz superior');
      const estado = await pagina.evaluate(() => window.NorvekVoiceAssistant.estado);
      assert.equal(estado.conectado, true);
      assert.equal(estado.canalAbierto, true);
      const invalidos = (await logsDeVoz(pagina)).filter((l) => l.includes('Evento de voz inválido'));
      assert.ok(invalidos.length >= 1, 'the text that is not JSON is logged');
      // The unknown tool got its answer back on the channel.
      await esperarSandbox((x) => sesionAbierta(x).events.some((ev) => ev.type === 'conversation.item.create' && ev.item && ev.item.call_id === 'c-1'));
      assert.deepEqual(errores, []);
    });

    await t.test('a transcript with markup is shown as text', async () => {
      const marcado = 'busca <img src=x onerror="window.__xss=1"> <b>pan</b>';
      await enviarEvento({ type: TRANSCRIPCION, item_id: 'marcado', transcript: marcado });
      await escuchado(marcado);
      assert.equal(await pagina.textContent('#vozIntencion'), 'Consultar catálogo');
      assert.equal(await pagina.locator('#panelInterpretacionVoz img, #panelInterpretacionVoz b').count(), 0);
      assert.equal(await pagina.evaluate(() => window.__xss), undefined);
      assert.equal(await pagina.isVisible('#modalPropuestaVoz'), false);
      assert.deepEqual(errores, []);
    });

    await t.test('the largest event a channel carries, and a 1 MB one delivered in the page', async () => {
      // About 60 KiB on the wire: the sandbox pads the event with spaces.
      await enviarEvento({ type: TRANSCRIPCION, item_id: 'relleno', transcript: 'cuánto cuesta el queso fresco' }, 60000);
      await escuchado('cuánto cuesta el queso fresco');
      // 1 MB: no data channel here carries it, so it is dispatched on the page's own channel.
      const invalidos = async () => (await logsDeVoz(pagina)).filter((l) => l.includes('Evento de voz inválido')).length;
      const antes = await invalidos();
      const resultado = await pagina.evaluate(() => {
        const canal = window.__canalVoz;
        const entregar = (data) => canal.dispatchEvent(new MessageEvent('message', { data }));
        entregar('{"type":"evento.enorme","relleno":"' + 'x'.repeat(1 << 20) + '"}');
        entregar('{"type":"' + 'y'.repeat(1 << 20));
        entregar(JSON.stringify({ type: 'conversation.item.input_audio_transcription.completed', item_id: 'enorme', transcript: 'agrega '.repeat(150000) }));
        return { abierto: canal.readyState };
      });
      assert.equal(resultado.abierto, 'open');
      await pagina.waitForFunction(() => document.getElementById('vozEscuchado').textContent.length > 1000000, null, { timeout: 20000 });
      const estado = await pagina.evaluate(() => window.NorvekVoiceAssistant.estado);
      assert.equal(estado.conectado, true);
      assert.equal(await invalidos(), antes + 1, 'the broken 1 MB text is logged; the unknown 1 MB event is ignored');
      assert.deepEqual(errores, []);
    });

    await t.test('the sandbox dropping the session mid-hold stops cleanly, and the next hold connects again', async () => {
      await mantenerHastaCapturar(pagina);
      const primera = sesionAbierta(await control('/__test/voz/state')).id;
      await control('/__test/voz/close');
      await pagina.waitForFunction(() => !window.NorvekVoiceAssistant.estado.conectado);
      const parado = await pagina.evaluate(() => window.NorvekVoiceAssistant.estado);
      assert.equal(parado.microfono, false, 'the microphone was released');
      assert.equal(parado.presionando, false);
      assert.equal(parado.texto, 'Micrófono apagado');
      assert.equal(await pagina.getAttribute('#btnasistentevoz', 'aria-pressed'), 'false');
      await pagina.mouse.up();

      await control('/__test/voz/script', { transcripts: ['agrega un garbanzos x kg'] });
      await mantenerHastaCapturar(pagina);
      const segunda = sesionAbierta(await control('/__test/voz/state'));
      assert.notEqual(segunda.id, primera);
      await pagina.mouse.up();
      await pagina.waitForSelector('#modalPropuestaVoz.show');
      assert.equal(await pagina.textContent('#vozEscuchado'), 'agrega un garbanzos x kg');
      await pagina.click('#btnCancelarPropuestaVoz');
      await pagina.waitForSelector('#modalPropuestaVoz', { state: 'hidden' });
      assert.deepEqual(errores, []);
    });

    await abrirAjustes(pagina);
    await pagina.click('#btnDetenerAsistenteVoz');
    await esperarSandbox((x) => !sesionAbierta(x), 5000);
    assert.deepEqual(emisiones, []);
  } finally {
    await contexto.close();
  }
});

test('a denied microphone: the alert asks for the permission in Spanish, nothing connected', async () => {
  // A browser of its own without the switch that accepts every capture prompt: headless Chromium
  // then refuses the microphone as a cashier refusing the prompt would.
  const sinPermiso = await lanzarNavegador(['--use-fake-device-for-media-stream']);
  const { contexto, pagina, errores } = await e.abrirPuntoVenta({ sesion: await accesoDelSandbox(), navegador: sinPermiso });
  try {
    const sesiones = (await control('/__test/voz/state')).sessions.length;
    await mantener(pagina);
    await alerta(pagina, 'Asistente de ventas', 'Norvek Pro no tiene permiso para usar el micrófono. Permite el acceso al micrófono cuando el equipo lo pida y vuelve a intentarlo.');
    await pagina.mouse.up();
    const estado = await pagina.evaluate(() => window.NorvekVoiceAssistant.estado);
    assert.equal(estado.conectado, false);
    assert.equal(estado.microfono, false);
    assert.equal((await control('/__test/voz/state')).sessions.length, sesiones, 'no session was asked for');
    // The browser's own refusal stays in the service log for support.
    assert.ok((await logsDeVoz(pagina)).some((l) => l.includes('No se pudo iniciar el asistente') && /Permission denied/.test(l)));
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
    await sinPermiso.close();
  }
});

'use strict';
// The voice assistant in Chromium with a fake microphone: the button, the settings card and the
// credential dialog; refusals (an expired or refused token, an empty catalog, no WebRTC); and a
// whole order through a real WebRTC connection to a peer the test runs inside the page, standing
// in for the assistant backend: hold, release, a scripted transcript, the proposal, "Confirmar y
// agregar", the lines in the cart. Nothing is ever emitted by voice.
const test = require('node:test');
const assert = require('node:assert/strict');
const { iniciarEntorno } = require('./harness');

let e;
test.before(async () => {
  e = await iniciarEntorno({ argsNavegador: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'] });
});
test.after(() => e && e.cerrar());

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
    assert.equal(await pagina.getAttribute('#txtTokenSesionPortal', 'placeholder'), 'Pega el NORVEK_SESSION_TOKEN');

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

// The assistant backend's peer, run by the test inside the page: it answers the offer, sends
// "session.created", acknowledges the configuration and records every client event.
function peerDelBackend(pagina, oferta) {
  return pagina.evaluate(async (sdp) => {
    const pc = new RTCPeerConnection();
    const srv = { pc, recibidos: [], canal: null, pistas: 0 };
    window.__vozBackend = srv;
    pc.ontrack = () => srv.pistas++;
    pc.ondatachannel = (ev) => {
      const c = ev.channel;
      srv.canal = c;
      srv.enviar = (evento) => c.send(JSON.stringify(evento));
      c.onmessage = (m) => {
        const evento = JSON.parse(m.data);
        srv.recibidos.push(evento);
        if (evento.type === 'session.update') srv.enviar({ type: 'session.updated' });
      };
      const abrir = () => srv.enviar({ type: 'session.created' });
      if (c.readyState === 'open') abrir();
      else c.onopen = abrir;
    };
    await pc.setRemoteDescription({ type: 'offer', sdp });
    await pc.setLocalDescription(await pc.createAnswer());
    await new Promise((listo) => {
      if (pc.iceGatheringState === 'complete') return listo();
      pc.addEventListener('icegatheringstatechange', () => pc.iceGatheringState === 'complete' && listo());
      setTimeout(listo, 3000);
    });
    return pc.localDescription.sdp;
  }, oferta);
}

test('a spoken order over WebRTC: hold, release, transcript, proposal, "Confirmar y agregar", lines in the cart, nothing emitted', async () => {
  const sesiones = [];
  let pagina;
  const rutas = [
    [
      '**/api/norvek-pro/assistant/realtime/session',
      async (ruta) => {
        const r = ruta.request();
        if (r.method() === 'OPTIONS') return ruta.fulfill({ status: 204, headers: CORS });
        sesiones.push({ auth: r.headers()['authorization'], tipo: r.headers()['content-type'] });
        const respuesta = await peerDelBackend(pagina, r.postData());
        return ruta.fulfill({ status: 200, headers: { ...CORS, 'content-type': 'application/sdp' }, body: respuesta });
      },
    ],
  ];
  const abierto = await e.abrirPuntoVenta({ sesion: tokenVigente(), rutas });
  pagina = abierto.pagina;
  const { contexto, errores } = abierto;
  const emisiones = vigilarEmisiones(pagina);
  try {
    await mantener(pagina);
    await pagina.waitForFunction(() => window.NorvekVoiceAssistant.estado.capturando, null, { timeout: 20000 });
    assert.deepEqual(sesiones, [{ auth: 'Bearer tk-voz', tipo: 'application/sdp' }]);
    assert.equal(await pagina.textContent('#estadoAsistenteVoz'), 'Escuchando… suelta para analizar');
    assert.equal(await pagina.isVisible('#estadoAsistenteVoz'), true);
    assert.equal(await pagina.getAttribute('#btnasistentevoz', 'aria-pressed'), 'true');
    const configuracion = await pagina.evaluate(() => window.__vozBackend.recibidos.find((x) => x.type === 'session.update'));
    assert.equal(configuracion.session.audio.input.transcription.model, 'gpt-4o-transcribe');
    assert.match(configuracion.session.audio.input.transcription.prompt, /GARBANZOS/);
    assert.deepEqual(configuracion.session.tools.map((h) => h.name), ['obtener_contexto_pos', 'preparar_venta_por_nombre', 'buscar_productos', 'preparar_venta']);
    await pagina.waitForFunction(() => window.__vozBackend.pistas === 1);
    await pagina.waitForTimeout(400);

    await pagina.mouse.up();
    await pagina.waitForFunction(() => window.__vozBackend.recibidos.some((x) => x.type === 'input_audio_buffer.commit'));
    assert.equal(await pagina.getAttribute('#btnasistentevoz', 'aria-pressed'), 'false');
    const tipos = await pagina.evaluate(() => window.__vozBackend.recibidos.map((x) => x.type));
    assert.deepEqual(tipos, ['session.update', 'input_audio_buffer.clear', 'input_audio_buffer.commit']);

    await pagina.evaluate(() =>
      window.__vozBackend.enviar({
        type: 'conversation.item.input_audio_transcription.completed',
        item_id: 'item-1',
        content_index: 0,
        transcript: 'Agrega dos garbanzos x kg en boleta y paga con Yape',
      })
    );
    await pagina.waitForSelector('#modalPropuestaVoz.show');
    // The proposal's price is the device catalog's, whatever price list it holds now.
    const producto = await pagina.evaluate(() => JSON.parse(localStorage.getItem('productos')).find((p) => p.CPRODUCTODESC === 'GARBANZOS X KG'));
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
    assert.equal(venta.resumen, 'BOLETA ELECTRONICA');
    assert.equal(venta.pago, 'YAPE');
    assert.equal(venta.total, (2 * precio).toFixed(2));
    assert.equal(venta.chip, 'Pedido preparado');

    // The same order again grows the line; the same transcription item is taken once.
    await pagina.evaluate(() =>
      window.__vozBackend.enviar({ type: 'conversation.item.input_audio_transcription.completed', item_id: 'item-1', transcript: 'agrega dos garbanzos x kg' })
    );
    await pagina.waitForTimeout(900);
    assert.equal(await pagina.isVisible('#modalPropuestaVoz'), false);
    await pagina.evaluate(() =>
      window.__vozBackend.enviar({ type: 'conversation.item.input_audio_transcription.completed', item_id: 'item-2', transcript: 'agrega un garbanzos x kg' })
    );
    await pagina.waitForSelector('#modalPropuestaVoz.show');
    await pagina.click('#btnConfirmarPropuestaVoz');
    await pagina.waitForFunction(() => document.querySelector('#tbodyproductos .countable').getAttribute('ncantidad') === '3');

    // A transcript with markup is shown as text.
    await pagina.waitForSelector('#modalPropuestaVoz', { state: 'hidden' });
    const marcado = 'busca <img src=x onerror="window.__xss=1">';
    await pagina.evaluate(
      (t) => window.__vozBackend.enviar({ type: 'conversation.item.input_audio_transcription.completed', item_id: 'item-3', transcript: t }),
      marcado
    );
    await pagina.waitForFunction((t) => document.getElementById('vozEscuchado').textContent === t, marcado);
    assert.equal(await pagina.textContent('#vozIntencion'), 'Consultar catálogo');
    assert.equal(await pagina.locator('#panelInterpretacionVoz img').count(), 0);
    assert.equal(await pagina.evaluate(() => window.__xss), undefined);
    assert.equal(await pagina.isVisible('#modalPropuestaVoz'), false);

    // Stopping from the settings card releases everything.
    await abrirAjustes(pagina);
    await pagina.click('#btnDetenerAsistenteVoz');
    const fin = await pagina.evaluate(() => window.NorvekVoiceAssistant.estado);
    assert.equal(fin.conectado, false);
    assert.equal(fin.texto, 'Micrófono apagado');
    assert.deepEqual(emisiones, []);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

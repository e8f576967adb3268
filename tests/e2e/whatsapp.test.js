'use strict';
// The WhatsApp centre against the sandbox's gateway: pairing, a chat with text and an image up to
// "read", incoming messages live, replayed events, a dropped socket, a retried send, hostile text.
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { iniciarEntorno } = require('./harness');

const NOMBRE_SESION = '51987654321 - Bodega Demo';
// A 1×1 PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

let e;
test.before(async () => {
  // Chromium's fake camera (a moving test pattern), granted without a prompt.
  e = await iniciarEntorno({ argsNavegador: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'] });
});
test.after(() => e && e.cerrar());

const control = (ruta, cuerpo = {}) => e.sandbox.control('/__test/whatsapp' + ruta, cuerpo);

// The bytes the gateway stored for a message's media.
async function medioEnGateway(mensaje) {
  const r = await fetch(`${e.sandbox.url}/api/norvek-pro/media/${encodeURIComponent(mensaje.id)}`);
  assert.strictEqual(r.status, 200);
  return { tipo: r.headers.get('content-type'), bytes: Buffer.from(await r.arrayBuffer()) };
}

// The sale screen with the settings' hosts on this file's sandbox: the harness reroutes HTTP
// requests, but a WebSocket must be opened on the sandbox's own port.
async function abrirCentro(rutas = []) {
  const host = new URL(e.sandbox.url).host;
  const { contexto, pagina, errores } = await e.abrirPuntoVenta({
    rutas,
    antes: async (ctx) => {
      await ctx.route(`${e.paginas.url}/js/norvek-settings.js`, async (ruta) => {
        const r = await ruta.fetch();
        const cuerpo = (await r.text()).replace(/\b(https?|wss?):\/\/(127\.0\.0\.1|localhost):61869\b/g, `$1://${host}`);
        await ruta.fulfill({ status: 200, contentType: 'text/javascript; charset=utf-8', body: cuerpo });
      });
    },
  });
  await pagina.click('#tabWhatsApp');
  await pagina.waitForSelector('#modalWhatsApp.show #txtNombreSesionWhatsApp');
  return { contexto, pagina, errores };
}

async function entrar(pagina, nombre = NOMBRE_SESION) {
  await pagina.fill('#txtNombreSesionWhatsApp', nombre);
  await pagina.click('#btnBuscarSesionWhatsApp');
}

// Pairs the session (created on the first call) and waits for the chat view.
async function entrarConectado(pagina) {
  await entrar(pagina);
  const dialogo = pagina.locator('.norvek-dialog-confirm');
  const chat = pagina.locator('#vistaChatWhatsApp:not([hidden])');
  await Promise.race([dialogo.waitFor(), chat.waitFor(), pagina.locator('#vistaQrWhatsApp:not([hidden])').waitFor()]);
  if (await dialogo.isVisible()) await dialogo.click();
  if (!(await chat.isVisible())) {
    await pagina.waitForSelector('#vistaQrWhatsApp:not([hidden])');
    await control('/scan');
  }
  await chat.waitFor();
  await pagina.waitForFunction(() => document.getElementById('estadoWhatsAppModal').textContent === 'Conectado');
}

async function abrirChatDe(pagina, nombre) {
  const fila = pagina.locator('#listaWhatsApp .norvek-wa-fila', { hasText: nombre }).first();
  await fila.waitFor();
  await fila.click();
  await pagina.waitForFunction(() => document.querySelector('#mensajesWhatsApp article, #mensajesWhatsApp .norvek-wa-vacio:not(.norvek-wa-cargando)'));
}

const textosMensajes = (pagina) =>
  pagina.$$eval('#mensajesWhatsApp article .norvek-wa-texto', (xs) => xs.map((x) => x.textContent));

test('pairing by QR: the form creates the session, the QR shows, a scan opens the chats', async () => {
  const { pagina, errores } = await abrirCentro();
  await entrar(pagina, '987654321 - Bodega Demo');
  await pagina.waitForSelector('#txtNombreSesionWhatsApp.is-invalid');
  assert.match(await pagina.textContent('#mensajeWhatsAppNorvek'), /número emisor - nombre de la empresa/);

  await entrar(pagina, '+51987654321-Bodega   Demo');
  await pagina.click('.norvek-dialog-confirm');
  await pagina.waitForSelector('#vistaQrWhatsApp:not([hidden])');
  await pagina.waitForSelector('#imagenQrWhatsApp:not([hidden])', { timeout: 15000 });
  assert.match(await pagina.getAttribute('#imagenQrWhatsApp', 'src'), /^data:image\//);
  // While the QR is on screen the state reads so, and the progress notice is gone.
  await pagina.waitForFunction(() => document.getElementById('estadoWhatsAppModal').textContent === 'Requiere QR');
  assert.match(await pagina.textContent('#telefonoWhatsAppNorvek'), / · Requiere QR$/);
  assert.ok(await pagina.locator('#mensajeWhatsAppNorvek').isHidden());
  const acceso = JSON.parse(await pagina.evaluate(() => window.NorvekStorage.leerTexto('norvekWhatsAppAccesoSesion')));
  assert.deepStrictEqual(acceso, { phone: '51987654321', companyName: 'Bodega Demo' });

  await control('/scan');
  await pagina.waitForSelector('#vistaChatWhatsApp:not([hidden])', { timeout: 15000 });
  assert.strictEqual(await pagina.textContent('#estadoWhatsAppModal'), 'Conectado');
  assert.deepStrictEqual(errores, []);
});

test('a chat: text and an image are sent, an injected message arrives once even when replayed', async () => {
  const { pagina, errores } = await abrirCentro();
  await entrarConectado(pagina);
  const entrada = await control('/inject', { from: '51911222333', pushName: 'Rosa Cliente', text: 'Buenos días' });
  await abrirChatDe(pagina, 'Rosa Cliente');
  assert.deepStrictEqual(await textosMensajes(pagina), ['Buenos días']);

  await pagina.fill('#txtMensajeWhatsApp', 'Hola Rosa, ya tenemos arroz');
  await pagina.press('#txtMensajeWhatsApp', 'Enter');
  await pagina.locator('#mensajesWhatsApp article.propio', { hasText: 'Hola Rosa' }).waitFor();
  assert.strictEqual(await pagina.inputValue('#txtMensajeWhatsApp'), '');

  await pagina.setInputFiles('#archivoWhatsApp', { name: 'foto.png', mimeType: 'image/png', buffer: PNG });
  await pagina.waitForSelector('#adjuntosWhatsApp:not([hidden])');
  await pagina.fill('#txtMensajeWhatsApp', 'La foto del producto');
  await pagina.click('#btnEnviarWhatsApp');
  await pagina.waitForSelector('#mensajesWhatsApp .norvek-wa-miniatura img', { timeout: 15000 });
  const enviados = (await control('/messages', { chatJid: '51911222333@s.whatsapp.net' })).items;
  const imagen = enviados.find((m) => m.media && m.media.mimeType === 'image/png');
  assert.ok(imagen, 'the image is stored by the gateway');
  assert.strictEqual(imagen.caption, 'La foto del producto');
  assert.strictEqual(imagen.media.size, PNG.length);

  const antes = await textosMensajes(pagina);
  await control('/replay', { eventId: entrada.eventId });
  await control('/inject', { from: '51911222333', text: 'Marcador tras la repetición' });
  await pagina.waitForFunction(() => document.getElementById('mensajesWhatsApp').textContent.includes('Marcador tras la repetición'));
  const despues = await textosMensajes(pagina);
  assert.deepStrictEqual(despues, [...antes, 'Marcador tras la repetición']);
  assert.strictEqual(despues.filter((t) => t === 'Buenos días').length, 1);
  assert.deepStrictEqual(errores, []);
});

test('a sent text shows its tick moving up to "read" as the gateway reports it', async () => {
  const { pagina, errores } = await abrirCentro();
  await entrarConectado(pagina);
  await control('/inject', { from: '51922333444', pushName: 'Marta Estados', text: 'hola' });
  await abrirChatDe(pagina, 'Marta Estados');
  await pagina.fill('#txtMensajeWhatsApp', 'Ya salió su pedido');
  await pagina.press('#txtMensajeWhatsApp', 'Enter');
  await pagina.waitForFunction(
    () => {
      const art = [...document.querySelectorAll('#mensajesWhatsApp article.propio')].find((a) => a.textContent.includes('Ya salió'));
      const i = art && art.querySelector('[data-estado]');
      return i && i.getAttribute('data-estado') === 'read';
    },
    null,
    { timeout: 20000 },
  );
  // Delivery ends the pending send, so the notice stops at its text.
  assert.strictEqual(await pagina.textContent('#mensajeWhatsAppNorvek'), 'Entregado.');
  assert.deepStrictEqual(errores, []);
});

test('a send whose answer comes back after the gateway reported it read keeps "Entregado." on the notice', async () => {
  let soltar;
  const respuestaRetenida = new Promise((r) => (soltar = r));
  const { contexto, pagina, errores } = await abrirCentro([
    [
      '**/api/norvek-pro/messages/text',
      async (ruta) => {
        const respuesta = await ruta.fetch(); // the gateway stores it and reports its states
        await respuestaRetenida;
        await ruta.fulfill({ response: respuesta });
      },
    ],
  ]);
  // Closed at the end, in an existing chat: the gateway takes a bounded number of sockets, and
  // later tests need theirs and their place in the list.
  try {
    await entrarConectado(pagina);
    await control('/inject', { from: '51922333444', pushName: 'Marta Estados', text: 'hola' });
    await abrirChatDe(pagina, 'Marta Estados');
    await pagina.fill('#txtMensajeWhatsApp', 'Su pedido va en camino');
    await pagina.press('#txtMensajeWhatsApp', 'Enter');
    await pagina.waitForFunction(
      () => {
        const art = [...document.querySelectorAll('#mensajesWhatsApp article.propio')].find((a) => a.textContent.includes('en camino'));
        const i = art && art.querySelector('[data-estado]');
        return i && i.getAttribute('data-estado') === 'read';
      },
      null,
      { timeout: 20000 },
    );
    assert.strictEqual(await pagina.textContent('#mensajeWhatsAppNorvek'), 'Entregado.');
    soltar();
    // The box empties when the send's answer has been read.
    await pagina.waitForFunction(() => document.getElementById('txtMensajeWhatsApp').value === '');
    assert.strictEqual(await pagina.textContent('#mensajeWhatsAppNorvek'), 'Entregado.', 'the late answer does not bring back "Enviando…"');
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('a dropped socket reconnects and the message that came meanwhile is in the open chat', async () => {
  const { pagina, errores } = await abrirCentro();
  await entrarConectado(pagina);
  await control('/inject', { from: '51933444555', pushName: 'Luis Caída', text: 'primero' });
  await abrirChatDe(pagina, 'Luis Caída');
  await pagina.waitForTimeout(300);
  const caidos = await control('/drop-sockets');
  assert.ok(caidos.dropped >= 1);
  await control('/inject', { from: '51933444555', text: 'llegó sin socket' });
  await pagina.waitForFunction(() => document.getElementById('mensajesWhatsApp').textContent.includes('llegó sin socket'), null, {
    timeout: 15000,
  });
  assert.deepStrictEqual(await textosMensajes(pagina), ['primero', 'llegó sin socket']);
  assert.deepStrictEqual(errores, []);
});

test('a send whose answer was lost is retried under the same id: one message in the gateway', async () => {
  let cortar = true;
  const { pagina, errores } = await abrirCentro([
    [
      '**/api/norvek-pro/messages/text',
      async (ruta) => {
        if (!cortar) return ruta.continue();
        cortar = false;
        await ruta.fetch(); // the gateway stores it; the answer never reaches the page
        return ruta.abort('connectionreset');
      },
    ],
  ]);
  await entrarConectado(pagina);
  await control('/inject', { from: '51944555666', pushName: 'Pedro Reintento', text: 'hola' });
  await abrirChatDe(pagina, 'Pedro Reintento');
  await pagina.fill('#txtMensajeWhatsApp', 'Pedido confirmado');
  await pagina.click('#btnEnviarWhatsApp');
  await pagina.waitForFunction(() => /No se pudo conectar/.test(document.getElementById('mensajeWhatsAppNorvek').textContent));
  assert.strictEqual(await pagina.inputValue('#txtMensajeWhatsApp'), 'Pedido confirmado', 'the text stays for the retry');
  await pagina.click('#btnEnviarWhatsApp');
  await pagina.waitForFunction(() => document.getElementById('txtMensajeWhatsApp').value === '');
  const items = (await control('/messages', { chatJid: '51944555666@s.whatsapp.net' })).items.filter((m) => m.text === 'Pedido confirmado');
  assert.strictEqual(items.length, 1);
  assert.deepStrictEqual(errores, []);
});

test('a send answered 502 after the gateway stored it is retried under the same id: one message, the bar clears', async () => {
  const { pagina, errores } = await abrirCentro();
  await entrarConectado(pagina);
  await control('/inject', { from: '51944555777', pushName: 'Rosa Pasarela', text: 'hola' });
  await abrirChatDe(pagina, 'Rosa Pasarela');
  await e.sandbox.control('/__test/fault', { kind: 'status', route: '/api/norvek-pro/messages/text', status: 502, afterCommit: true });
  await pagina.fill('#txtMensajeWhatsApp', 'Su pedido salió');
  await pagina.click('#btnEnviarWhatsApp');
  const barra = pagina.locator('#mensajeWhatsAppNorvek');
  await pagina.waitForFunction(() => /502/.test(document.getElementById('mensajeWhatsAppNorvek').textContent));
  assert.strictEqual(await pagina.inputValue('#txtMensajeWhatsApp'), 'Su pedido salió', 'the text stays for the retry');
  await pagina.click('#btnEnviarWhatsApp');
  await pagina.waitForFunction(() => document.getElementById('txtMensajeWhatsApp').value === '');
  const items = (await control('/messages', { chatJid: '51944555777@s.whatsapp.net' })).items.filter((m) => m.text === 'Su pedido salió');
  assert.strictEqual(items.length, 1);
  await pagina.waitForFunction(() => !/Enviando/.test(document.getElementById('mensajeWhatsAppNorvek').textContent), null, { timeout: 15000 });
  assert.doesNotMatch(await barra.textContent(), /Enviando/);
  assert.deepStrictEqual(errores, []);
});

test('HTML, script links, right-to-left overrides and invisible characters in names and texts stay inert', async () => {
  const { pagina, errores } = await abrirCentro();
  await pagina.addInitScript(() => {});
  await entrarConectado(pagina);
  await pagina.evaluate(() => (window.__xss = 0));
  // With zero-width characters, direction marks and a byte-order mark hidden in it as well.
  const nombre = '<img src=x onerror="window.__xss=1">E\u200bv\u200fa\u202Egnp\u2060\ufeff\u061c.exe';
  await control('/inject', {
    from: '51955666777',
    pushName: nombre,
    text: '<b>hola</b><img src=x onerror="window.__xss=2"> javascript:alert(1) https://ejemplo.test/p',
  });
  const fila = pagina.locator('#listaWhatsApp .norvek-wa-fila', { hasText: 'Eva' }).first();
  await fila.waitFor();
  assert.strictEqual(await fila.locator('.norvek-wa-fila-nombre').textContent(), '<img src=x onerror="window.__xss=1">Evagnp.exe');
  await fila.click();
  await pagina.waitForSelector('#mensajesWhatsApp article');
  assert.strictEqual(await pagina.textContent('#nombreChatWhatsApp'), '<img src=x onerror="window.__xss=1">Evagnp.exe');
  const art = pagina.locator('#mensajesWhatsApp article').first();
  assert.strictEqual(await art.locator('img, b, script').count(), 0);
  const enlaces = await art.locator('a').evaluateAll((as) => as.map((a) => [a.getAttribute('href'), a.target]));
  assert.deepStrictEqual(enlaces, [['https://ejemplo.test/p', '_blank']]);
  assert.match(await art.textContent(), /<b>hola<\/b><img src=x/);
  assert.strictEqual(await pagina.evaluate(() => window.__xss), 0);
  assert.strictEqual(await pagina.locator('#modalWhatsApp img[src="x"]').count(), 0);
  assert.deepStrictEqual(errores, []);
});

test('media whose address names another host is never fetched and shows as not available', async () => {
  const { contexto, pagina, errores } = await abrirCentro();
  // Closed at the end: the gateway takes a bounded number of sockets, and later tests need theirs.
  try {
  const sandbox = new URL(e.sandbox.url);
  const fuera = [];
  pagina.on('request', (r) => {
    const u = new URL(r.url());
    if (u.protocol.startsWith('http') && u.host !== sandbox.host && u.host !== new URL(e.paginas.url).host) fuera.push(r.url());
  });
  await entrarConectado(pagina);
  const base64 = PNG.toString('base64');
  const medios = [
    ['video/mp4', 'http://otro-host.test/v.mp4'],
    ['audio/ogg', `http://${sandbox.hostname}:1/a.ogg`],
    ['image/png', `https://usuario:clave@otro-host.test/a.png`],
    ['application/pdf', `http://${sandbox.host}@otro-host.test/d.pdf`],
  ];
  for (const [mimeType, url] of medios) {
    await control('/inject', { from: '51911222333', pushName: 'Rosa Cliente', text: mimeType, media: { base64, mimeType, fileName: 'x', url } });
  }
  // The gateway's own media beside them still loads.
  await control('/inject', { from: '51911222333', pushName: 'Rosa Cliente', text: 'propia', media: { base64, mimeType: 'image/png', fileName: 'propia.png' } });
  await abrirChatDe(pagina, 'Rosa Cliente');
  await pagina.waitForSelector('#mensajesWhatsApp .norvek-wa-miniatura img');
  await pagina.waitForFunction((n) => [...document.querySelectorAll('#mensajesWhatsApp [id^="wa-media-"]')].filter((x) => x.textContent === 'Archivo no disponible').length === n, medios.length);
  assert.strictEqual(await pagina.locator('#mensajesWhatsApp video, #mensajesWhatsApp audio').count(), 0);
  const direcciones = await pagina.$$eval('#mensajesWhatsApp [src], #mensajesWhatsApp [href]', (xs) => xs.map((x) => x.getAttribute('src') || x.getAttribute('href')));
  assert.ok(direcciones.every((d) => !d.includes('otro-host') && !d.includes(':1/')), direcciones.join(' '));
  await pagina.waitForTimeout(500);
  assert.deepStrictEqual(fuera, [], 'no request left for another host');
  assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('files of a type not admitted or over the size limit are refused before any upload', async () => {
  const subidas = [];
  const { pagina, errores } = await abrirCentro([
    ['**/api/norvek-pro/messages/media', (ruta) => (subidas.push(1), ruta.continue())],
  ]);
  await entrarConectado(pagina);
  await control('/inject', { from: '51966777888', pushName: 'Ana Archivos', text: 'hola' });
  await abrirChatDe(pagina, 'Ana Archivos');
  await pagina.setInputFiles('#archivoWhatsApp', [
    { name: 'pagina.html', mimeType: 'text/html', buffer: Buffer.from('<script>1</script>') },
    { name: 'voz.webm', mimeType: 'audio/webm', buffer: Buffer.from('x') },
  ]);
  assert.strictEqual(
    await pagina.textContent('#mensajeWhatsAppNorvek'),
    'El backend actualizado no admite WebM. Usa MP4 para video u OGG/Opus para audio.',
  );
  // Built in the page: 16 MB through the automation channel is needlessly slow.
  await pagina.evaluate(() => {
    const input = document.getElementById('archivoWhatsApp');
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(16 * 1024 * 1024 + 1)], 'grande.pdf', { type: 'application/pdf' }));
    input.files = dt.files;
    input.dispatchEvent(new Event('change'));
  });
  assert.match(await pagina.textContent('#mensajeWhatsAppNorvek'), /grande\.pdf supera el límite de 16 MB/);
  assert.ok(await pagina.locator('#adjuntosWhatsApp').isHidden());
  assert.strictEqual(subidas.length, 0);
  assert.deepStrictEqual(errores, []);
});

test('the camera: a photo taken in the window is attached, sent, and stored by the gateway as a JPEG image', async () => {
  const { contexto, pagina, errores } = await abrirCentro();
  await contexto.grantPermissions(['camera', 'microphone']);
  await entrarConectado(pagina);
  await control('/inject', { from: '51977888999', pushName: 'Carla Cámara', text: '¿Me manda una foto?' });
  await abrirChatDe(pagina, 'Carla Cámara');
  const vistaLista = () =>
    pagina.waitForFunction(() => {
      const v = document.getElementById('videoCamaraWhatsApp');
      return v.srcObject && v.videoWidth > 0 && !v.paused;
    });
  const camaraLibre = () =>
    pagina.evaluate(() => {
      const v = document.getElementById('videoCamaraWhatsApp');
      return document.getElementById('dialogoCamaraWhatsApp').hidden && v.srcObject === null;
    });

  // Escape closes the camera and lets it go, but not the WhatsApp window around it.
  await pagina.click('#btnCamaraWhatsApp');
  await pagina.waitForSelector('#menuCamaraWhatsApp:not([hidden])');
  await pagina.click('#btnTomarFotoWhatsApp');
  assert.ok(await pagina.locator('#menuCamaraWhatsApp').isHidden());
  await vistaLista();
  const pistas = await pagina.evaluate(() => {
    const s = document.getElementById('videoCamaraWhatsApp').srcObject;
    window.__pistaCamara = s.getVideoTracks()[0];
    return { video: s.getVideoTracks().length, audio: s.getAudioTracks().length };
  });
  assert.deepStrictEqual(pistas, { video: 1, audio: 0 }, 'a photo asks for no microphone');
  await pagina.keyboard.press('Escape');
  assert.ok(await camaraLibre());
  assert.strictEqual(await pagina.evaluate(() => window.__pistaCamara.readyState), 'ended');
  assert.ok(await pagina.locator('#modalWhatsApp.show').isVisible());

  await pagina.click('#btnCamaraWhatsApp');
  await pagina.click('#btnTomarFotoWhatsApp');
  await vistaLista();
  assert.strictEqual(await pagina.textContent('#btnCapturarCamaraWhatsApp'), 'Tomar foto');
  await pagina.click('#btnCapturarCamaraWhatsApp');
  await pagina.waitForSelector('#adjuntosWhatsApp:not([hidden])');
  assert.ok(await camaraLibre());
  assert.strictEqual(await pagina.textContent('#mensajeWhatsAppNorvek'), 'Foto lista. Pulsa enviar para compartirla con el contacto.');
  assert.match(await pagina.textContent('#adjuntosWhatsApp'), /foto-whatsapp-\d+\.jpg/);

  await pagina.fill('#txtMensajeWhatsApp', 'Así quedó');
  await pagina.click('#btnEnviarWhatsApp');
  await pagina.waitForSelector('#mensajesWhatsApp .norvek-wa-miniatura img', { timeout: 15000 });
  const enviados = (await control('/messages', { chatJid: '51977888999@s.whatsapp.net' })).items.filter((m) => m.fromMe);
  assert.strictEqual(enviados.length, 1);
  const [foto] = enviados;
  assert.strictEqual(foto.type, 'image');
  assert.strictEqual(foto.caption, 'Así quedó');
  assert.strictEqual(foto.media.mimeType, 'image/jpeg');
  assert.match(foto.media.fileName, /^foto-whatsapp-\d+\.jpg$/);
  const { tipo, bytes } = await medioEnGateway(foto);
  assert.strictEqual(tipo, 'image/jpeg');
  assert.deepStrictEqual([...bytes.subarray(0, 3)], [0xff, 0xd8, 0xff], 'JPEG start of image');
  assert.ok(bytes.length > 2000, `a real frame, not an empty canvas (${bytes.length} bytes)`);
  assert.deepStrictEqual(errores, []);
});

// A PGM (P5) or PPM (P6) image from pdftoppm: its size, channels and pixels.
function leerImagen(buffer) {
  const cabecera = buffer.toString('latin1', 0, 64).match(/^P([56])\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  assert.ok(cabecera, 'pdftoppm wrote a PGM or PPM image');
  return { canales: cabecera[1] === '6' ? 3 : 1, ancho: Number(cabecera[2]), alto: Number(cabecera[3]), datos: buffer.subarray(cabecera[0].length) };
}
const tinta = (img) => img.datos.filter((v) => v < 160).length / img.datos.length;

// Share of the pixels of a rectangle (in millimetres, `ppm` pixels per millimetre, shrunk by
// half a millimetre so borders do not count) whose colour is within 40 of `rgb` on each channel.
function partePintada(img, ppm, [x, y, w, h], rgb) {
  let si = 0;
  let total = 0;
  for (let py = Math.ceil((y + 0.5) * ppm); py < Math.floor((y + h - 0.5) * ppm); py++) {
    for (let px = Math.ceil((x + 0.5) * ppm); px < Math.floor((x + w - 0.5) * ppm); px++) {
      const i = (py * img.ancho + px) * 3;
      total += 1;
      if (rgb.every((c, k) => Math.abs(img.datos[i + k] - c) <= 40)) si += 1;
    }
  }
  return si / total;
}

test('a quotation sent as an A4 PDF from the chat reaches the gateway as a drawn PDF with its lines', async () => {
  const { pagina, errores } = await abrirCentro();
  await entrarConectado(pagina);
  await control('/inject', { from: '51988999000', pushName: 'Jorge Cotiza', text: 'Cotíceme por favor' });
  await abrirChatDe(pagina, 'Jorge Cotiza');
  await pagina.evaluate(() => (window.__xss = 0));
  const cliente = '<b>Ferretería</b><img src=x onerror="window.__xss=1">';
  await pagina.evaluate(
    (c) =>
      window.NorvekCotizaciones.guardar({
        numero: 'COT-000123',
        cliente: c,
        items: [
          { codigo: '149', descripcion: 'ARROZ EXTRA BOLSA 5 KG', cantidad: 2, precio: 23.5 },
          { codigo: '120', descripcion: 'ACEITE VEGETAL 1 L', cantidad: 3, precio: 9.9 },
        ],
      }),
    cliente,
  );

  await pagina.click('#btnCotizacionesWhatsApp');
  const tarjeta = pagina.locator('#listaCotizacionesWhatsApp .norvek-wa-cotizacion', { hasText: 'COT-000123' });
  await tarjeta.waitFor();
  assert.match(await tarjeta.textContent(), /<b>Ferretería<\/b><img src=x/);
  assert.strictEqual(await tarjeta.locator('b, img').count(), 0);
  await tarjeta.getByRole('button', { name: 'Enviar PDF A4' }).click();
  await pagina.locator('#mensajesWhatsApp article.propio .norvek-wa-documento', { hasText: 'COT-000123.pdf' }).waitFor({ timeout: 15000 });
  assert.strictEqual(await pagina.inputValue('#txtMensajeWhatsApp'), '');
  assert.ok(await pagina.locator('#panelCotizacionesWhatsApp').isHidden());

  const enviados = (await control('/messages', { chatJid: '51988999000@s.whatsapp.net' })).items.filter((m) => m.fromMe);
  assert.strictEqual(enviados.length, 1);
  const [pdf] = enviados;
  assert.strictEqual(pdf.type, 'document');
  assert.strictEqual(pdf.media.mimeType, 'application/pdf');
  assert.strictEqual(pdf.media.fileName, 'COT-000123.pdf');
  assert.strictEqual(pdf.caption, 'Cotización COT-000123 · No es comprobante y no afecta caja.');
  const { bytes } = await medioEnGateway(pdf);
  assert.strictEqual(bytes.subarray(0, 5).toString('latin1'), '%PDF-');

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvek-wa-pdf-'));
  try {
    const archivo = path.join(dir, 'cotizacion.pdf');
    fs.writeFileSync(archivo, bytes);
    assert.match(execFileSync('pdfinfo', [archivo], { encoding: 'utf8' }), /Page size:\s+595\.\d+ x 841\.\d+ pts \(A4\)/);
    // 25.4 dpi: one pixel per millimetre (pdftoppm rounds an A4 page up to 211 × 298).
    execFileSync('pdftoppm', ['-gray', '-r', '25.4', '-f', '1', '-l', '1', archivo, path.join(dir, 'p')]);
    const [pgm] = fs.readdirSync(dir).filter((f) => f.endsWith('.pgm'));
    const pagina1 = leerImagen(fs.readFileSync(path.join(dir, pgm)));
    assert.ok(Math.abs(pagina1.ancho - 210) <= 1 && Math.abs(pagina1.alto - 297) <= 1, `${pagina1.ancho} × ${pagina1.alto}`);
    assert.ok(tinta(pagina1) > 0.02, `the page is drawn (${(tinta(pagina1) * 100).toFixed(1)} % ink)`);

    // In colour at 4 px/mm: every band that carries white text is filled with the template's
    // main colour (the text colour is the PDF's fill colour too, so a missed fill is white on white).
    execFileSync('pdftoppm', ['-r', '101.6', '-f', '1', '-l', '1', archivo, path.join(dir, 'c')]);
    const [ppm] = fs.readdirSync(dir).filter((f) => f.startsWith('c') && f.endsWith('.ppm'));
    const color = leerImagen(fs.readFileSync(path.join(dir, ppm)));
    const hex = await pagina.evaluate(() => window.NorvekCotizaciones.obtenerPlantilla(window.NorvekStorage.area()).color);
    const principal = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
    const bandas = [
      ['top bar', [0, 0, 210, 5]],
      ...['FORMA DE PAGO', 'ENTREGA', 'PLAZO', 'VIGENCIA'].map((t, i) => [t, [14 + i * 45.5, 76, 45.5, 5.5]]),
      ...[['CÓDIGO', 14, 24], ['CANT.', 38, 18], ['DESCRIPCIÓN', 56, 76], ['P. UNIT.', 132, 30], ['IMPORTE', 162, 34]].map(
        ([t, x, w]) => [t, [x, 94, w, 8]],
      ),
      // Two rows of 9 under the header, 3 of space, SUBTOTAL and OTROS of 8.
      ['TOTAL', [126, 102 + 18 + 3 + 16, 70, 10]],
    ];
    const sinRelleno = bandas
      .map(([nombre, caja]) => [nombre, partePintada(color, 4, caja, principal)])
      .filter(([, parte]) => parte < 0.6)
      .map(([nombre, parte]) => `${nombre} ${(parte * 100).toFixed(0)} %`);
    assert.deepStrictEqual(sinRelleno, [], `bands not filled with ${hex}`);
    const texto = execFileSync('pdftotext', ['-layout', archivo, '-'], { encoding: 'utf8' });
    assert.match(texto, /ARROZ EXTRA BOLSA 5 KG/);
    assert.match(texto, /ACEITE VEGETAL 1 L/);
    assert.match(texto, /COT-000123/);
    assert.match(texto, /76\.70/, 'the total 2 × 23.50 + 3 × 9.90');
    assert.ok(texto.includes('<b>Ferretería</b><img src=x'), 'the customer stays as written');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  assert.strictEqual(await pagina.evaluate(() => window.__xss), 0);
  assert.deepStrictEqual(errores, []);
});

test('a quotation sent to a number waits for its send, reports it, and leaves the draft and attachments of the composer alone', async () => {
  let retener = null;
  let fallar = false;
  const { pagina, errores } = await abrirCentro([
    [
      '**/api/norvek-pro/messages/text',
      async (ruta) => {
        if (fallar) {
          return ruta.fulfill({
            status: 422,
            contentType: 'application/json',
            headers: { 'Access-Control-Allow-Origin': '*' },
            body: JSON.stringify({ success: false, error: { message: 'El número no usa WhatsApp.' } }),
          });
        }
        if (retener) await retener;
        return ruta.continue();
      },
    ],
  ]);
  await entrarConectado(pagina);
  await control('/inject', { from: '51912121212', pushName: 'Nora Borrador', text: 'hola' });
  await abrirChatDe(pagina, 'Nora Borrador');
  await pagina.fill('#txtMensajeWhatsApp', 'Nora, le escribo en un momento');
  await pagina.setInputFiles('#archivoWhatsApp', { name: 'foto.png', mimeType: 'image/png', buffer: PNG });
  const cotizacion = {
    numero: 'COT-000777',
    fecha: '2026-12-15T15:00:00Z',
    cliente: 'Hugo',
    items: [{ codigo: '149', descripcion: 'ARROZ EXTRA BOLSA 5 KG', cantidad: 2, precio: 23.5, total: 47 }],
    total: 47,
  };
  const enviar = (numero) => pagina.evaluate(([n, c]) => window.NorvekWhatsApp.enviarCotizacionPorNumero(n, c), [numero, cotizacion]);
  const delGateway = async (numero) => (await control('/messages', { chatJid: numero + '@s.whatsapp.net' })).items.filter((m) => m.fromMe);

  const r = await enviar('51934343434');
  assert.strictEqual(r.enviada, true);
  assert.strictEqual(r.telefono, '51934343434');
  assert.ok(['queued', 'sent', 'delivered', 'read'].includes(r.estado), r.estado);
  const [enviado] = await delGateway('51934343434');
  assert.match(enviado.text, /COT-000777/);
  assert.strictEqual(enviado.media, undefined, 'the photo waiting in the composer did not go with it');
  assert.strictEqual(await pagina.inputValue('#txtMensajeWhatsApp'), 'Nora, le escribo en un momento');
  assert.match(await pagina.textContent('#adjuntosWhatsApp'), /foto\.png/);
  assert.deepStrictEqual(await delGateway('51912121212'), []);
  // Its delivery is reported on the notice bar; wait for it so it does not cover what follows.
  await pagina.waitForFunction(() => document.getElementById('mensajeWhatsAppNorvek').textContent === 'Entregado.', null, { timeout: 20000 });

  // A refused send is reported as not sent, with the text the centre shows.
  fallar = true;
  const rechazada = await enviar('51956565656');
  fallar = false;
  assert.strictEqual(rechazada.enviada, false);
  assert.ok(rechazada.mensaje, 'a reason');
  assert.strictEqual(await pagina.textContent('#mensajeWhatsAppNorvek'), rechazada.mensaje);
  assert.strictEqual(await pagina.inputValue('#txtMensajeWhatsApp'), 'Nora, le escribo en un momento');

  // While the cashier's own send is still running, the quotation is not sent and says why.
  await pagina.evaluate(() => document.getElementById('adjuntosWhatsApp').querySelector('button').click());
  let soltar;
  retener = new Promise((listo) => (soltar = listo));
  await pagina.click('#btnEnviarWhatsApp');
  await pagina.waitForFunction(() => document.getElementById('btnEnviarWhatsApp').disabled);
  const ocupada = await enviar('51978787878');
  assert.deepStrictEqual(ocupada, {
    enviada: false,
    mensaje: 'Hay un envío de WhatsApp en curso. Espera a que termine y vuelve a enviar la cotización.',
  });
  soltar();
  retener = null;
  await pagina.waitForFunction(() => document.getElementById('txtMensajeWhatsApp').value === '');
  assert.deepStrictEqual(await delGateway('51978787878'), []);
  assert.deepStrictEqual(errores, []);
});

test('Escape closes the top layer of the WhatsApp window only, and the window once none is left', async () => {
  const { pagina, errores } = await abrirCentro();
  await entrarConectado(pagina);
  await control('/inject', { from: '51923232323', pushName: 'Olga Teclado', text: 'hola, ¿tienen arroz?' });
  await control('/inject', { from: '51923232323', media: { fileName: 'estante.png', mimeType: 'image/png', base64: PNG.toString('base64') } });
  await abrirChatDe(pagina, 'Olga Teclado');
  const visible = (selector) => pagina.locator(selector).isVisible();
  // Dialogs focus their field a moment after they show.
  const focoEn = (selector) =>
    pagina
      .waitForFunction((s) => Boolean(document.activeElement && document.activeElement.closest(s)), selector, { timeout: 5000 })
      .then(() => true, () => false);
  const buscar = async () => {
    await pagina.click('#btnBuscarChatWhatsApp');
    await pagina.keyboard.type('arroz');
  };
  const nuevoMensaje = async () => {
    await pagina.click('#btnNuevoChatWhatsApp');
    await pagina.waitForFunction(() => document.activeElement && document.activeElement.matches('.norvek-dialog-card input'));
  };

  // [layer, how it opens, what shows it, where the focus is while it is open]
  const capas = [
    ['image viewer', () => pagina.click('#mensajesWhatsApp .norvek-wa-miniatura'), '.norvek-wa-visor', '.norvek-wa-visor'],
    ['quotations panel', () => pagina.click('#btnCotizacionesWhatsApp'), '#panelCotizacionesWhatsApp', '#panelCotizacionesWhatsApp'],
    ['import dialog', () => pagina.click('#btnImportarWhatsApp'), '#dialogoImportarWhatsApp', '#dialogoImportarWhatsApp'],
    ['emoji panel', () => pagina.click('#btnEmojiWhatsApp'), '#panelEmojiWhatsApp', '#panelEmojiWhatsApp'],
    ['camera menu', () => pagina.click('#btnCamaraWhatsApp'), '#menuCamaraWhatsApp', '#menuCamaraWhatsApp'],
    ['search bar, typing', buscar, '#buscadorChatWhatsApp', '#buscadorChatWhatsApp'],
    ['search bar, on a match', async () => (await buscar(), pagina.keyboard.press('Enter')), '#buscadorChatWhatsApp', '#mensajesWhatsApp article'],
    ['number prompt', nuevoMensaje, '.norvek-dialog-overlay', '.norvek-dialog-card'],
    [
      'alert',
      async () => (await nuevoMensaje(), await pagina.keyboard.type('12'), pagina.keyboard.press('Enter')),
      '#norvekAlertVisual',
      '#norvekAlertVisual',
    ],
  ];
  for (const [nombre, abrir, capa, foco] of capas) {
    await abrir();
    await pagina.locator(capa).waitFor();
    assert.ok(await focoEn(foco), `${nombre}: the focus stays in it`);
    await pagina.keyboard.press('Escape');
    await pagina.locator(capa).waitFor({ state: 'hidden' });
    assert.ok(await visible('#modalWhatsApp.show'), `${nombre}: the window stays open`);
    // Back in the window, where its next Escape is heard.
    assert.ok(await focoEn('#modalWhatsApp'), `${nombre}: the focus is back in the window`);
  }
  // Typed in the prompt, not in the window under it.
  await nuevoMensaje();
  await pagina.keyboard.type('987');
  assert.strictEqual(await pagina.inputValue('.norvek-dialog-card input'), '987');
  await pagina.keyboard.press('Escape');

  // Stacked: the quotations panel over the search bar over the window, one Escape each.
  await buscar();
  await pagina.click('#btnCotizacionesWhatsApp');
  await pagina.keyboard.press('Escape');
  assert.deepStrictEqual(
    [await visible('#panelCotizacionesWhatsApp'), await visible('#buscadorChatWhatsApp'), await visible('#modalWhatsApp.show')],
    [false, true, true],
  );
  await pagina.keyboard.press('Escape');
  assert.deepStrictEqual([await visible('#buscadorChatWhatsApp'), await visible('#modalWhatsApp.show')], [false, true]);
  await pagina.keyboard.press('Escape');
  await pagina.locator('#modalWhatsApp').waitFor({ state: 'hidden' });
  assert.deepStrictEqual(errores, []);
});

test('the list names a text-less last message by its kind, the pane follows what the cashier sends, small sizes read in kB', async () => {
  let gruposCaidos = false;
  const { pagina, errores } = await abrirCentro([
    ['**/api/norvek-pro/groups?*', (ruta) => (gruposCaidos ? ruta.abort('connectionreset') : ruta.continue())],
  ]);
  await entrarConectado(pagina);
  assert.ok(await pagina.locator('#mensajeWhatsAppNorvek').isHidden(), 'no "Buscando la sesión indicada…" once connected');

  // A long conversation read from its start: sending brings the new message into view.
  const desde = Date.now() - 3600000;
  for (let i = 0; i < 40; i++) {
    await control('/inject', { from: '51945454545', pushName: 'Tomás Historial', text: `mensaje ${i}`, createdAt: new Date(desde + i * 60000).toISOString() });
  }
  await abrirChatDe(pagina, 'Tomás Historial');
  const distancia = () => pagina.$eval('#mensajesWhatsApp', (p) => p.scrollHeight - p.clientHeight - p.scrollTop);
  await pagina.$eval('#mensajesWhatsApp', (p) => (p.scrollTop = 0));
  assert.ok((await distancia()) > 200, 'the reader is far from the end');
  // Where the pane stands the moment the sent message is first drawn (a later redraw may move it).
  await pagina.evaluate(() => {
    const pane = document.getElementById('mensajesWhatsApp');
    window.__distanciaAlDibujar = null;
    const obs = new MutationObserver(() => {
      const art = [...pane.querySelectorAll('article.propio')].find((a) => a.textContent.includes('Ya le separé su pedido'));
      if (!art) return;
      window.__distanciaAlDibujar = pane.scrollHeight - pane.clientHeight - pane.scrollTop;
      obs.disconnect();
    });
    obs.observe(pane, { childList: true, subtree: true });
  });
  await pagina.fill('#txtMensajeWhatsApp', 'Ya le separé su pedido');
  await pagina.press('#txtMensajeWhatsApp', 'Enter');
  await pagina.locator('#mensajesWhatsApp article.propio', { hasText: 'Ya le separé su pedido' }).waitFor();
  assert.ok((await pagina.evaluate(() => window.__distanciaAlDibujar)) < 5, 'drawn at the end of the pane');

  // A PDF and a voice note without caption: the summary gives their sizes, the list their kinds.
  const ogg = Buffer.concat([Buffer.from('OggS'), Buffer.alloc(24), Buffer.from('OpusHead'), Buffer.alloc(2000)]);
  for (const [from, nombre, archivo, tamano, clase, icono] of [
    ['51967676767', 'Irma Documento', { name: 'lista.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n' + 'x'.repeat(3000)) }, '2.9 kB', 'Documento', 'bi-file-earmark-text'],
    ['51989898989', 'Raúl Audio', { name: 'voz.ogg', mimeType: 'audio/ogg', buffer: ogg }, '2.0 kB', 'Audio', 'bi-mic'],
  ]) {
    await control('/inject', { from, pushName: nombre, text: 'hola' });
    await abrirChatDe(pagina, nombre);
    await pagina.setInputFiles('#archivoWhatsApp', archivo);
    assert.match(await pagina.textContent('#adjuntosWhatsApp'), new RegExp(archivo.name + '\\s*' + tamano.replace('.', '\\.')));
    await pagina.click('#btnEnviarWhatsApp');
    await pagina.waitForSelector('#adjuntosWhatsApp', { state: 'hidden' });
    const linea = pagina.locator('#listaWhatsApp .norvek-wa-fila', { hasText: nombre }).locator('.norvek-wa-fila-linea');
    await linea.filter({ hasText: clase }).waitFor();
    assert.strictEqual((await linea.textContent()).trim(), clase);
    assert.strictEqual(await linea.locator('i.bi.' + icono).count(), 1);
  }

  // A voice note plays in the centre's own player, which shows its decoded length.
  const wav = Buffer.alloc(44 + 2 * 12000);
  wav.write('RIFF', 0, 'ascii');
  wav.writeUInt32LE(36 + 2 * 12000, 4);
  wav.write('WAVEfmt ', 8, 'ascii');
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(8000, 24);
  wav.writeUInt32LE(16000, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write('data', 36, 'ascii');
  wav.writeUInt32LE(2 * 12000, 40);
  await pagina.setInputFiles('#archivoWhatsApp', { name: 'pedido.wav', mimeType: 'audio/wav', buffer: wav });
  await pagina.click('#btnEnviarWhatsApp');
  const reproductor = pagina.locator('#mensajesWhatsApp article.propio .norvek-wa-audio').last();
  await reproductor.locator('.norvek-wa-audio-tiempo', { hasText: '0:00 / 0:02' }).waitFor();
  assert.strictEqual(await reproductor.getByRole('button', { name: 'Reproducir Audio pedido.wav' }).count(), 1);
  assert.strictEqual(await pagina.locator('#mensajesWhatsApp audio[controls]').count(), 0);

  // The quotation delete button is drawn with the icon font.
  await pagina.evaluate(() =>
    window.NorvekCotizaciones.guardar({ numero: 'COT-000999', cliente: 'Raúl', items: [{ codigo: '1', descripcion: 'Arroz', cantidad: 1, precio: 4 }] }),
  );
  await pagina.click('#btnCotizacionesWhatsApp');
  const borrar = pagina.getByRole('button', { name: 'Eliminar cotización COT-000999' });
  assert.strictEqual((await borrar.textContent()).trim(), '');
  assert.strictEqual(await borrar.locator('i.bi.bi-trash').count(), 1);
  await pagina.keyboard.press('Escape');

  // An import that finished is reported so even when a list fails to reload afterwards.
  gruposCaidos = true;
  await pagina.click('#btnImportarWhatsApp');
  await pagina.click('#btnConfirmarImportarWhatsApp');
  await pagina.waitForFunction(() => !document.getElementById('btnImportarWhatsApp').disabled);
  assert.match(await pagina.textContent('#estadoImportarWhatsApp'), /^Importación finalizada: \d+ contactos identificados/);
  assert.match(await pagina.textContent('#mensajeWhatsAppNorvek'), /^Importación finalizada: /);
  assert.deepStrictEqual(errores, []);
});

test('a voice note on a machine without a microphone says so in Spanish, not the engine\'s "Invalid constraint"', async () => {
  const { pagina, errores } = await abrirCentro();
  await entrarConectado(pagina);
  await control('/inject', { from: '51990909090', pushName: 'Sara Micrófono', text: 'hola' });
  await abrirChatDe(pagina, 'Sara Micrófono');
  // What WebKitGTK answers when the machine has no microphone.
  await pagina.evaluate(() => {
    navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('Invalid constraint', 'OverconstrainedError'));
  });
  await pagina.click('#btnGrabarWhatsApp');
  await pagina.waitForFunction(() => !document.getElementById('mensajeWhatsAppNorvek').hidden);
  assert.strictEqual(
    await pagina.textContent('#mensajeWhatsAppNorvek'),
    await pagina.evaluate(() => window.NorvekMedios.MENSAJES.microfono.sinDispositivo),
  );
  assert.match(await pagina.textContent('#mensajeWhatsAppNorvek'), /^No se encontró un micrófono/);
  assert.strictEqual(await pagina.getAttribute('#btnGrabarWhatsApp', 'aria-pressed'), 'false');
  assert.deepStrictEqual(errores, []);
});

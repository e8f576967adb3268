'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, respuestaJson, simple } = require('../helpers/load-script');

const HOST = 'http://127.0.0.1:61869/imagenes';

function cargar({ navigator, fetch, settings, extras = {} } = {}) {
  const avisos = [];
  // A test's own backend stands in for the real module.
  const scripts = extras.NorvekBackend ? ['js/norvek-camara.js'] : ['js/norvek-backend.js', 'js/norvek-camara.js'];
  const pagina = cargarScripts(scripts, {
    navigator,
    fetch,
    settings: { IMAGE_HOST_URL: `${HOST}/1/upload`, ...(settings || {}) },
    extras: { FormData, Blob, NorvekFeedback: { avisarBloqueo: (m, t) => avisos.push([m, t]) > 0 }, ...extras },
  });
  return { ...pagina, C: pagina.window.NorvekCamara, avisos };
}

test('asking for the camera: a stream, or the notice and nothing', async (t) => {
  const flujo = { getTracks: () => [] };
  const casos = [
    ['no media capture', { userAgent: 'X11' }, null, 'sinCamara'],
    ['refused', { userAgent: 'X11', mediaDevices: { getUserMedia: async () => Promise.reject(Object.assign(new Error('denied'), { name: 'NotAllowedError' })) } }, null, 'sinPermiso'],
    ['granted', { userAgent: 'X11', mediaDevices: { getUserMedia: async () => flujo } }, flujo, null],
  ];
  for (const [nombre, navigator, esperado, aviso] of casos) {
    await t.test(nombre, async () => {
      const p = cargar({ navigator });
      assert.equal(await p.C.solicitarPermisoCamara(), esperado);
      assert.deepEqual(simple(p.avisos), aviso ? [[...p.C.AVISOS[aviso]]] : []);
    });
  }

  await t.test('video only, preferring the rear camera', async () => {
    const pedidos = [];
    const p = cargar({ navigator: { userAgent: 'X11', mediaDevices: { getUserMedia: async (r) => pedidos.push(r) && flujo } } });
    await p.C.solicitarPermisoCamara();
    assert.deepEqual(simple(pedidos), [{ video: { facingMode: { ideal: 'environment' } }, audio: false }]);
  });

  await t.test('without the feedback service the plain alert speaks', async () => {
    const alertas = [];
    const p = cargarScripts(['js/norvek-backend.js', 'js/norvek-camara.js'], { navigator: { userAgent: 'X11' }, extras: { alert: (m) => alertas.push(m) } });
    assert.equal(await p.window.NorvekCamara.solicitarPermisoCamara(), null);
    assert.deepEqual(alertas, ['Este equipo no permite acceder a la cámara desde la aplicación.']);
  });
});

test('images are checked before any upload', async (t) => {
  const { C } = cargar();
  const casos = [
    ['nothing chosen', null, 'Por favor, selecciona una imagen para subir.'],
    ['a PDF', new Blob(['%PDF'], { type: 'application/pdf' }), 'El archivo elegido no es una imagen.'],
    ['no type', new Blob(['abc']), 'El archivo elegido no es una imagen.'],
    ['too large', { size: 32 * 1024 * 1024 + 1, type: 'image/jpeg' }, 'La imagen supera el tamaño máximo de 32 MB.'],
    ['at the limit', { size: 32 * 1024 * 1024, type: 'image/png' }, ''],
    ['a photo', new Blob([new Uint8Array([0xff, 0xd8, 0xff])], { type: 'image/jpeg' }), ''],
  ];
  for (const [nombre, archivo, esperado] of casos) await t.test(nombre, () => assert.equal(C.validarImagen(archivo), esperado));
});

test('upload: one multipart POST with the key, the stored address back', async () => {
  const p = cargar({ fetch: () => respuestaJson({ success: true, data: { url: `${HOST}/i/abc.jpg` } }) });
  const foto = new Blob([new Uint8Array([0xff, 0xd8, 0xff, 0xd9])], { type: 'image/jpeg' });
  assert.equal(await p.C.subirImagen(foto, 'photo.jpg'), `${HOST}/i/abc.jpg`);
  const [llamada] = p.fetch.llamadas;
  assert.equal(llamada.url, `${HOST}/1/upload?key=00000000000000000000000000000000`);
  assert.equal(llamada.opciones.method, 'POST');
  const enviado = llamada.opciones.body.get('image');
  assert.equal(enviado.name, 'photo.jpg');
  assert.equal(enviado.size, 4);

  const refusals = [
    [() => respuestaJson({ success: false, error: { message: 'Invalid API v1 key.' } }, 400), /Invalid API v1 key/],
    [() => new Response('<html>', { status: 502 }), /HTTP 502/],
    [() => Promise.reject(new TypeError('Failed to fetch')), /Failed to fetch/],
  ];
  for (const [manejador, error] of refusals) await assert.rejects(cargar({ fetch: manejador }).C.subirImagen(foto, 'photo.jpg'), error);

  const sinHost = cargar({ settings: { IMAGE_HOST_URL: '' }, fetch: () => respuestaJson({}) });
  await assert.rejects(sinHost.C.subirImagen(foto), /no está configurado/);
  const noImagen = cargar({ fetch: () => respuestaJson({}) });
  await assert.rejects(noImagen.C.subirImagen(new Blob(['x'], { type: 'text/plain' })), /no es una imagen/);
  assert.equal(noImagen.fetch.llamadas.length, 0, 'refused before the upload');
});

test('the image record names the product and the address, and refuses what would cut its text', async () => {
  const llamadas = [];
  const { C } = cargar({ extras: { NorvekBackend: { ejecutar: async (proc, par) => llamadas.push([proc, par]) && { Exito: true } } } });
  await C.registrarImagen(15, 'http://127.0.0.1:61869/imagenes/i/abc.jpg');
  assert.deepEqual(llamadas, [['spINVACTUALIZARIMAGENCSVWEB', '15|http://127.0.0.1:61869/imagenes/i/abc.jpg']]);
  for (const [codigo, url] of [
    [0, 'http://h/i.jpg'],
    ['15|9', 'http://h/i.jpg'],
    [15, 'http://h/a|b.jpg'],
    [15, 'javascript:alert(1)'],
  ]) {
    await assert.rejects(C.registrarImagen(codigo, url));
  }
  assert.equal(llamadas.length, 1);
});

test('a refused image record rejects with the backend\'s message', async () => {
  const { C } = cargar({
    extras: {
      NorvekBackend: {
        ejecutar: async () => ({ Exito: false, MensajeError: 'El producto 15 no existe.' }),
        esRechazo: (e) => e.Exito === false,
      },
    },
  });
  await assert.rejects(C.registrarImagen(15, 'http://h/i.jpg'), /El producto 15 no existe\./);
});

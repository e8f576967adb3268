'use strict';
// The shared Spanish wording of a failed camera or microphone request.
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts } = require('../helpers/load-script');

const M = cargarScripts(['js/norvek-medios.js']).window.NorvekMedios;
const error = (name, message = '') => Object.assign(new Error(message), { name });

test('every failure of getUserMedia reads in Spanish and says what to do', async (t) => {
  const casos = [
    // [failure, device, message]
    [error('NotFoundError', 'Requested device not found'), 'microfono', 'No se encontró un micrófono. Conecta uno al equipo y vuelve a intentarlo.'],
    // WebKit on a machine without a microphone.
    [error('OverconstrainedError', 'Invalid constraint'), 'microfono', 'No se encontró un micrófono. Conecta uno al equipo y vuelve a intentarlo.'],
    [error('Error', 'Invalid constraint'), 'microfono', 'No se encontró un micrófono. Conecta uno al equipo y vuelve a intentarlo.'],
    [
      error('NotAllowedError', 'Permission denied'),
      'microfono',
      'Norvek Pro no tiene permiso para usar el micrófono. Permite el acceso al micrófono cuando el equipo lo pida y vuelve a intentarlo.',
    ],
    [error('NotReadableError', 'Could not start audio source'), 'microfono', 'El micrófono está en uso por otro programa o no responde. Ciérralo y vuelve a intentarlo.'],
    [error('AbortError'), 'microfono', 'Se interrumpió el acceso al micrófono. Vuelve a intentarlo.'],
    [error('NotFoundError'), 'camara', 'No se encontró una cámara. Conecta una al equipo y vuelve a intentarlo.'],
    [error('PermissionDeniedError'), 'camara', 'Norvek Pro no tiene permiso para usar la cámara. Permite el acceso a la cámara cuando el equipo lo pida y vuelve a intentarlo.'],
    [error('Error', 'something odd'), 'camara', 'No se pudo usar la cámara. Revisa que esté conectada y vuelve a intentarlo.'],
    ['Permission dismissed', undefined, 'Norvek Pro no tiene permiso para usar el micrófono. Permite el acceso al micrófono cuando el equipo lo pida y vuelve a intentarlo.'],
    [null, 'microfono', 'No se pudo usar el micrófono. Revisa que esté conectado y vuelve a intentarlo.'],
  ];
  for (const [falla, dispositivo, mensaje] of casos) {
    await t.test(`${falla && falla.name}: ${falla && falla.message} (${dispositivo})`, () => {
      assert.equal(M.mensajeErrorMedios(falla, dispositivo), mensaje);
    });
  }
});

test('base64 text becomes its bytes, URL-safe alphabet and missing padding accepted', () => {
  const B = cargarScripts(['js/norvek-medios.js'], { extras: { atob } }).window.NorvekMedios;
  const utf8 = (t) => [...Buffer.from(t, 'utf8')];
  for (const [texto, esperado] of [
    ['eyJleHAiOjE3MDB9', utf8('{"exp":1700}')],
    ['eyJuIjoiw7EifQ', utf8('{"n":"ñ"}')],
    [Buffer.from([0xfb, 0xff, 0xbf]).toString('base64url'), [0xfb, 0xff, 0xbf]],
    ['', []],
    ['no es base64!', null],
  ]) {
    const bytes = B.bytesDeBase64(texto);
    assert.deepEqual(bytes === null ? null : [...bytes], esperado, texto);
  }
  assert.equal(M.bytesDeBase64('QQ=='), null, 'without atob nothing is decoded');
});

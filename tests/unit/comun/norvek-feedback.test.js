'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts } = require('../helpers/load-script');

test('blocking messages', async (t) => {
  const { NorvekFeedback: F } = cargarScripts(['js/norvek-feedback.js']).window;
  const casos = [
    ['Selecciona un contacto', true],
    ['Venta registrada', false],
    ['', false],
    ['   ', false],
    [null, false],
    ['  CONTRASEÑA INCORRECTA! ', true],
    ['Stock insuficiente', true],
    ['Número inválido', true],
  ];
  for (const [m, esperado] of casos) await t.test(String(m), () => assert.equal(F.esMensajeBloqueante(m), esperado));
});

test('block vibration paths', () => {
  let F = cargarScripts(['js/norvek-feedback.js']).window.NorvekFeedback;
  assert.equal(F.vibrarBloqueo(), false, 'no bridge, no platform vibration');

  const patrones = [];
  F = cargarScripts(['js/norvek-feedback.js'], { navigator: { vibrate: (p) => patrones.push(p) } }).window.NorvekFeedback;
  assert.equal(F.vibrarBloqueo(), true);
  assert.deepEqual([...patrones[0]], [280, 120, 280, 120, 380]);

  // The bridge reports an error: fall back to the platform with the same pattern.
  const plataforma = [];
  F = cargarScripts(['js/norvek-feedback.js'], {
    navigator: { vibrate: (p) => plataforma.push([...p]) },
    extras: { NorvekNativeVibration: { vibrar: (p, ok, err) => err('sin permiso') } },
  }).window.NorvekFeedback;
  assert.equal(F.vibrarBloqueo(), true);
  assert.deepEqual(plataforma, [[280, 120, 280, 120, 380]]);
});

test('sale sound restarts from the beginning and reports refusals', async () => {
  const creados = [];
  class AudioFalso {
    constructor(src) {
      this.src = src;
      this.currentTime = 5;
      this.plays = 0;
      creados.push(this);
    }
    play() {
      this.plays++;
      return AudioFalso.rechazar ? Promise.reject(new Error('NotAllowedError')) : Promise.resolve();
    }
  }
  const p = cargarScripts(['js/norvek-feedback.js'], { extras: { Audio: AudioFalso } });
  const F = p.window.NorvekFeedback;
  assert.equal(await F.reproducirVentaExitosa(), true);
  creados[0].currentTime = 3;
  assert.equal(await F.reproducirVentaExitosa(), true);
  assert.equal(creados.length, 1, 'one audio object per page');
  assert.equal(creados[0].src, 'noti.mp3');
  assert.equal(creados[0].currentTime, 0);
  AudioFalso.rechazar = true;
  assert.equal(await F.reproducirVentaExitosa(), false);
  assert.deepEqual(p.consola.registros.warn.map((w) => w[0]), ['NorvekFeedback: no se pudo reproducir el sonido de venta emitida.']);
  assert.equal(await cargarScripts(['js/norvek-feedback.js']).window.NorvekFeedback.reproducirVentaExitosa(), false);
});

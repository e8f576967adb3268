'use strict';
// Lima time as the cashier reads it: the same text with full time-zone data and without it.
const test = require('node:test');
const assert = require('node:assert');
const { cargarEn } = require('../helpers/load-script');

// sinZonas: a webview whose Intl knows no time zones (it throws, as engines without tz data do).
function cargar({ sinZonas = false } = {}) {
  const window = {};
  if (sinZonas) {
    window.Intl = {
      DateTimeFormat() {
        throw new RangeError('Invalid time zone specified: America/Lima');
      },
    };
  }
  return cargarEn(window, ['js/hora-lima.js']).NorvekHoraLima;
}

const CASOS = [
  // instant (UTC)              service log / test print   printed sale time
  ['2026-12-15T16:29:17Z', '15/12/2026 11:29:17', '11:29 AM'],
  ['2026-12-15T04:59:59Z', '14/12/2026 23:59:59', '11:59 PM'], // still yesterday in Lima
  ['2026-07-27T05:05:00Z', '27/07/2026 00:05:00', '12:05 AM'], // Lima midnight hour shows 12
  ['2026-07-27T17:00:00Z', '27/07/2026 12:00:00', '12:00 PM'],
  ['2027-01-01T04:00:00Z', '31/12/2026 23:00:00', '11:00 PM'],
];

for (const [nombre, opciones] of [['with time-zone data', {}], ['without time-zone data', { sinZonas: true }]]) {
  test(`Lima date and time, day first, ${nombre}`, () => {
    const H = cargar(opciones);
    for (const [instante, fechaHora, hora12] of CASOS) {
      assert.strictEqual(H.fechaHora(new Date(instante)), fechaHora, instante);
      assert.strictEqual(H.hora12(Date.parse(instante)), hora12, instante);
    }
    assert.strictEqual(H.fechaHora(new Date('no es fecha')), '');
    assert.strictEqual(H.partes('x'), null);
  });
}

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts } = require('../helpers/load-script');

const P = cargarScripts(['js/norvek-palabras.js']).window.NorvekPalabras;

test('a count takes the singular for exactly one', () => {
  for (const [n, esperado] of [
    [0, '0 ventas'],
    [1, '1 venta'],
    ['1', '1 venta'],
    [2, '2 ventas'],
    [1.5, '1.5 ventas'],
  ]) {
    assert.equal(P.contar(n, 'venta', 'ventas'), esperado);
  }
  assert.equal(P.contar(1, 'registro', 'registros'), '1 registro');
});

'use strict';
// The stock alert's quantities: units counted in the singular for one, kilograms by weight.
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarEn, importarModulo } = require('../helpers/load-script');

test('quantities of the stock alert, with the word that agrees with them', async () => {
  globalThis.window = globalThis;
  cargarEn(globalThis, ['js/norvek-palabras.js']);
  const d = await importarModulo('js/venta/dialogo-producto.js');
  for (const [cantidad, producto, unidad, disponible] of [
    [1, 'GALLETA SODA', '1 unidad', '1 unidad disponible'],
    ['1', 'GALLETA', '1 unidad', '1 unidad disponible'],
    [3, 'GALLETA', '3 unidades', '3 unidades disponibles'],
    [0, 'GALLETA', '0 unidades', '0 unidades disponibles'],
    [1, 'AZUCAR X KG', '1.000 kg', '1.000 kg disponibles'],
    [0.5, 'PAPA KILOS', '0.500 kg', '0.500 kg disponibles'],
    ['abc', 'GALLETA', '0 unidades', '0 unidades disponibles'],
  ]) {
    assert.equal(d.cantidadEnUnidad(cantidad, producto), unidad, `${cantidad} ${producto}`);
    assert.equal(d.disponibles(cantidad, producto), disponible, `${cantidad} ${producto}`);
  }
});

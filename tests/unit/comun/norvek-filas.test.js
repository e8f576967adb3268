'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, simple } = require('../helpers/load-script');

const { NorvekFilas } = cargarScripts(['js/row-text.js']).window;

test('parseCsvWebUnico: code-and-description records without duplicates', async (t) => {
  const casos = [
    ['absent value', undefined, []],
    ['empty text', '', []],
    ['header only', 'NCODUSUARIO|CNOMBRE', []],
    ['final separator adds nothing', 'C|N¬1|ADMIN¬', [{ ncodigo: '1', cdescripcion: 'ADMIN' }]],
    ['values trimmed', 'C|N¬ 7 |  MARIA LOPEZ ', [{ ncodigo: '7', cdescripcion: 'MARIA LOPEZ' }]],
    ['same code, other name: first wins', 'C|N¬1|ADMIN¬1|OTRO', [{ ncodigo: '1', cdescripcion: 'ADMIN' }]],
    ['codes differing in case are equal', 'C|N¬ab|Uno¬AB|Dos', [{ ncodigo: 'ab', cdescripcion: 'Uno' }]],
    ['no code: keyed by name, any case', 'C|N¬|Caja¬|CAJA¬|Otra', [{ ncodigo: '', cdescripcion: 'Caja' }, { ncodigo: '', cdescripcion: 'Otra' }]],
    ['code with empty name', 'C|N¬5|', [{ ncodigo: '5', cdescripcion: '' }]],
    ['code without second column', 'C|N¬5', [{ ncodigo: '5', cdescripcion: '' }]],
    ['blank rows skipped', 'C|N¬ | ¬¬2|B', [{ ncodigo: '2', cdescripcion: 'B' }]],
    ['order of first appearance', 'C|N¬3|C¬1|A¬3|X¬2|B', [
      { ncodigo: '3', cdescripcion: 'C' }, { ncodigo: '1', cdescripcion: 'A' }, { ncodigo: '2', cdescripcion: 'B' }]],
  ];
  for (const [nombre, entrada, esperado] of casos) {
    await t.test(nombre, () => assert.deepEqual(simple(NorvekFilas.parseCsvWebUnico(entrada)), esperado));
  }
});

test('record readers: rows as column lists and as records keyed by header', () => {
  const texto = 'CODIGO|FECHA|NOMBRE CLIENTE|NTOTAL¬ 1|2026-01-01|ANA|10.50 ¬¬2|2026-01-02¬';
  assert.deepEqual(simple(NorvekFilas.leerFilas(texto)), [['1', '2026-01-01', 'ANA', '10.50'], ['2', '2026-01-02']]);
  assert.deepEqual(simple(NorvekFilas.leerRegistros(texto)), [
    { CODIGO: '1', FECHA: '2026-01-01', 'NOMBRE CLIENTE': 'ANA', NTOTAL: '10.50' },
    { CODIGO: '2', FECHA: '2026-01-02', 'NOMBRE CLIENTE': '', NTOTAL: '' },
  ]);
  for (const vacio of [undefined, null, '', 'CODIGO|FECHA', 'CODIGO|FECHA¬']) {
    assert.deepEqual(simple(NorvekFilas.leerFilas(vacio)), []);
    assert.deepEqual(simple(NorvekFilas.leerRegistros(vacio)), []);
  }
});

test('buscarIndice: header names compared without case, spaces or punctuation', async (t) => {
  const cabecera = ['codigo', 'Fecha', 'nombrecliente', 'N. TOTAL', 'NOMBRE CLI'];
  const casos = [
    [['NOMBRE CLIENTE'], 9, 2],
    [['TOTAL', 'N TOTAL'], 9, 3],
    [['CODIGO'], 9, 0],
    [['CLIENTE'], 9, 9],
    [['NOMBRE_CLI'], 9, 4],
    [['COMPROBANTE'], 4, 4],
  ];
  for (const [nombres, porDefecto, esperado] of casos) {
    await t.test(nombres.join(','), () => assert.equal(NorvekFilas.buscarIndice(cabecera, nombres, porDefecto), esperado));
  }
  assert.equal(NorvekFilas.buscarIndice('CODIGO|NOMBRE CLIENTE', 'nombre-cliente', 0), 1, 'a header text and one name work too');
  assert.equal(NorvekFilas.buscarIndice(null, ['X'], 3), 3);
});

test('normalizarMonto: amount text to a number', async (t) => {
  const casos = [
    ['10.50', 10.5],
    ['S/ 1,250.75', 1250.75],
    ['S/20', 20],
    ['  7 ', 7],
    ['-3.5', -3.5],
    ['12abc', 12],
    ['abc', 0],
    ['', 0],
    [null, 0],
    [undefined, 0],
    [42.1, 42.1],
    [NaN, 0],
    ['S/ S/ 5', 0],
  ];
  for (const [entrada, esperado] of casos) {
    await t.test(JSON.stringify(entrada) ?? 'undefined', () => assert.equal(NorvekFilas.normalizarMonto(entrada), esperado));
  }
});

test('primerValor: the first column of the first record', async (t) => {
  const casos = [
    ['NCODVENDEDOR¬2', '2'],
    ['NCODVENDEDOR|X¬ 15|Y ¬', '15'],
    ['¬¬7|a¬', '7'],
    ['9|nombre', '9'],
    ['', ''],
    [undefined, ''],
  ];
  for (const [entrada, esperado] of casos) {
    await t.test(String(entrada), () => assert.equal(NorvekFilas.primerValor(entrada), esperado));
  }
});

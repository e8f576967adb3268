'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { cargarScripts } = require('../helpers/load-script');

const { window: w } = cargarScripts(['js/ticket-template-utils.js', 'js/vista-previa-utils.js']);
const VP = w.NorvekVistaPrevia;
const T = w.NorvekPlantillaTicket;

test('reuse menu label: letter from the listed document, series without the document words', () => {
  for (const [venta, esperado] of [
    [null, 'Comprobante no seleccionado'],
    [{ ncodigo: 45, comprobantebuscar: 'BOLETA ELECTRÓNICA B001-000045' }, 'B · B001-000045'],
    [{ ncodigo: 12, comprobantebuscar: 'T001-12' }, 'T · T001-12'],
    [{ ncodigo: 7, comprobantebuscar: 'F001-00000007' }, 'F · F001-00000007'],
    [{ ncodigo: 8, comprobantebuscar: 'Factura electronica F002-8' }, 'F · F002-8'],
    [{ ncodigo: 9, comprobantebuscar: 'ticket nota de venta' }, 'T · 9'],
    // "BOTICA" starts with B but not with B and a digit: a ticket.
    [{ ncodigo: 10, comprobantebuscar: 'BOTICA-1' }, 'T · BOTICA-1'],
    [{ ncodigo: 11, comprobantebuscar: '' }, 'T · 11'],
    [{ ncodigo: 13, comprobantebuscar: 'B-13' }, 'B · B-13'],
  ]) {
    assert.strictEqual(VP.etiquetaComprobanteUso(venta), esperado, JSON.stringify(venta));
  }
});

// A ticket item row: code at 0 and 30, description 31, line total 41, unit price 58, quantity 66.
function fila({ codigo0 = '', codigo = '', descripcion = '', total = '', unitario = '', cantidad = '' }) {
  const c = new Array(71).fill('');
  Object.assign(c, { 0: codigo0, 30: codigo, 31: descripcion, 41: total, 58: unitario, 66: cantidad });
  return c;
}

test('items of a past sale: the listed unit price when it makes the line total, else total over quantity; lines without quantity or price left out and named', () => {
  const r = VP.itemsDesdeFilas(
    [
      fila({ codigo: '4', descripcion: 'ARROZ', total: '10.00', unitario: '3.33', cantidad: '3.00' }),
      fila({ codigo: '9', descripcion: 'QUESO', total: '4.73', unitario: '6.30', cantidad: '0.750' }),
      fila({ codigo: '10', descripcion: 'JAMON', total: '4.72', unitario: '6.30', cantidad: '0.75' }), // emitted under binary rounding
      fila({ codigo: '11', descripcion: 'PAPA', total: '12.00', unitario: '5.00', cantidad: '2' }), // the unit price disagrees: a deal
      fila({ codigo: '5', descripcion: 'AZUCAR', total: '4.50', unitario: '9.99', cantidad: '0' }),
      fila({ codigo: '6', descripcion: 'SAL', total: '2.00', cantidad: '' }),
      fila({ codigo: '12', descripcion: 'PAN', total: '0', unitario: '', cantidad: '2' }),
      fila({ codigo: '13', descripcion: 'CHICLE (cortesia)', total: '0', unitario: '0.00', cantidad: '1' }),
      fila({ codigo0: '7', descripcion: 'FIDEOS', total: '0', unitario: '2.40', cantidad: '2' }),
      fila({ descripcion: 'SIN CODIGO', total: '1.00', cantidad: '1' }),
      fila({ codigo: '8', descripcion: '  ', total: '1.00', cantidad: '1' }),
    ],
    T.numeroTicket
  );
  assert.deepStrictEqual(JSON.parse(JSON.stringify(r)), {
    items: [
      { codigo: '4', descripcion: 'ARROZ', cantidad: 3, precio: 10 / 3 },
      { codigo: '9', descripcion: 'QUESO', cantidad: 0.75, precio: 6.3 },
      { codigo: '10', descripcion: 'JAMON', cantidad: 0.75, precio: 6.3 },
      { codigo: '11', descripcion: 'PAPA', cantidad: 2, precio: 6 },
      { codigo: '13', descripcion: 'CHICLE (cortesia)', cantidad: 1, precio: 0 },
      { codigo: '7', descripcion: 'FIDEOS', cantidad: 2, precio: 2.4 },
    ],
    omitidos: ['AZUCAR', 'SAL', 'PAN'],
  });
});

test('triple tap: three taps on one sale within 1.2 s each open it once; another sale or a slow tap restarts', () => {
  const tocar = (secuencia) => {
    let estado = VP.estadoToquesInicial();
    const abiertos = [];
    for (const [codigo, t] of secuencia) {
      const r = VP.registrarToque(estado, codigo, t);
      estado = r.estado;
      if (r.abrir) abiertos.push(`${codigo}@${t}`);
    }
    return abiertos;
  };
  for (const [secuencia, esperado] of [
    [[[1, 0], [1, 1100], [1, 2200]], ['1@2200']],
    [[[1, 0], [1, 500], [1, 1000], [1, 1500]], ['1@1000']],
    [[[1, 0], [1, 500], [1, 1000], [1, 1500], [1, 2000], [1, 2500]], ['1@1000', '1@2500']],
    [[[1, 0], [2, 100], [1, 200], [1, 300]], []],
    [[[1, 0], [2, 100], [2, 200], [2, 300]], ['2@300']],
    [[[1, 0], [1, 1200], [1, 1300]], []],
    [[['45', 0], [45, 10], ['45', 20]], ['45@20']],
  ]) {
    assert.deepStrictEqual(tocar(secuencia), esperado, JSON.stringify(secuencia));
  }
});

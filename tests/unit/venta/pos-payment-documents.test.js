'use strict';
// Money rules and customer number rules of the point-of-sale page.
const test = require('node:test');
const assert = require('node:assert');
const { cargarScripts } = require('../helpers/load-script');

const { window } = cargarScripts(['js/payment-utils.js', 'js/document-utils.js']);
const P = window.NorvekPayment;
const D = window.NorvekDocumentos;

test('normalizarImporte reads cashier amounts', () => {
  for (const [entrada, esperado] of [
    ['10,5', 10.5],
    ['1,050.00', 1050],
    ['S/ 20', 20],
    ['s/20.456', 20.46],
    ['Vuelto 4.50', 4.5],
    [' 1 234,5 ', 1234.5],
    ['', 0],
    ['abc', NaN],
    ['0x10', NaN],
    ['1e9', NaN],
    [1.005, 1.01],
    [2.675, 2.68],
    [Infinity, NaN],
    [undefined, NaN],
  ]) {
    assert.ok(Object.is(P.normalizarImporte(entrada), esperado), `${JSON.stringify(entrada)} → ${P.normalizarImporte(entrada)}`);
  }
});

test('redondearCentimos: the decimal value rounds, halves away from zero, whatever its binary form', () => {
  for (const [entrada, esperado, texto] of [
    [0.75 * 6.3, 4.73, '4.73'], // 4.72499… as a double
    [4.72499, 4.72, '4.72'],
    [1.005, 1.01, '1.01'],
    [0.1 + 0.2, 0.3, '0.30'],
    [10.1 + 20.2, 30.3, '30.30'],
    [-4.725, -4.73, '-4.73'],
    [-0.004, 0, '0.00'],
    [123456.785, 123456.79, '123456.79'],
    [NaN, NaN, '0.00'],
  ]) {
    assert.ok(Object.is(P.redondearCentimos(entrada), esperado), `${entrada} → ${P.redondearCentimos(entrada)}`);
    assert.strictEqual(P.formatearMonto(entrada), texto);
  }
});

test('leerDecimal: one reading of typed amounts and quantities, no rounding', () => {
  for (const [entrada, esperado] of [
    ['2,5', 2.5],
    ['2,500', 2.5], // a lone comma is always the decimal point
    ['1.234,5', 1.2345], // with a point present, commas are thousands separators
    ['1,050.00', 1050],
    ['2.5', 2.5],
    ['0,125', 0.125],
    ['27,25', 27.25],
    ['-1', -1],
    ['1e9', NaN],
    ['abc', NaN],
    ['1,5,0', NaN],
    ['1.2.3', NaN],
    ['Infinity', NaN],
    ['', null],
    ['  ', null],
    [3, 3],
    [NaN, NaN],
  ]) {
    assert.ok(Object.is(P.leerDecimal(entrada), esperado), `${JSON.stringify(entrada)} → ${P.leerDecimal(entrada)}`);
  }
});

test('crearResumenPago accepts exact and overpaid payments and refuses the rest', () => {
  assert.deepStrictEqual({ ...P.crearResumenPago({ totalVenta: '10.50', montoPagado: '10,5', vuelto: '' }) }, {
    totalVenta: 10.5,
    montoPagado: 10.5,
    vuelto: 0,
    montoAplicado: 10.5,
    montoPendiente: 0,
  });
  const r = P.crearResumenPago({ totalVenta: '35.50', montoPagado: '40', vuelto: '4.50' });
  assert.strictEqual(r.vuelto, 4.5);
  assert.strictEqual(r.montoAplicado, 35.5);
  for (const [entrada, mensaje] of [
    [{ totalVenta: '0', montoPagado: '10', vuelto: '' }, 'El total de la venta no es válido.'],
    [{ totalVenta: 'abc', montoPagado: '10', vuelto: '' }, 'El total de la venta no es válido.'],
    [{ totalVenta: '10', montoPagado: '', vuelto: '' }, 'El monto pagado debe ser igual o mayor al total de la venta.'],
    [{ totalVenta: '10', montoPagado: '9.99', vuelto: '' }, 'El monto pagado debe ser igual o mayor al total de la venta.'],
    // paid above the total with an empty shown change fails the change check
    [{ totalVenta: '10', montoPagado: '20', vuelto: '' }, 'El vuelto registrado no coincide con el monto pagado.'],
    [{ totalVenta: '10', montoPagado: '20', vuelto: '9.98' }, 'El vuelto registrado no coincide con el monto pagado.'],
  ]) {
    assert.throws(() => P.crearResumenPago(entrada), { message: mensaje }, JSON.stringify(entrada));
  }
  // within one cent is accepted
  assert.strictEqual(P.crearResumenPago({ totalVenta: '10', montoPagado: '20', vuelto: '9.99' }).vuelto, 10);
});

test('crearCamposEmision maps the summary and refuses a missing one', () => {
  const campos = P.crearCamposEmision(P.crearResumenPago({ totalVenta: '35.50', montoPagado: '40', vuelto: '4.5' }));
  assert.deepStrictEqual(JSON.parse(JSON.stringify(campos)), {
    cabecera: { NMONTOPAGADO: 40, NMONTOPENDIENTE: 0 },
    pago: { NPAGOTOTAL: 40, NMONTOVENTA: 35.5, NVUELTO: 4.5 },
  });
  for (const malo of [null, undefined, { montoPagado: NaN, vuelto: 0 }, { montoPagado: 1 }]) {
    assert.throws(() => P.crearCamposEmision(malo), { message: 'No existe un pago válido para emitir.' });
  }
});

test('payment description and split sum', () => {
  const split = [
    { cdescripcion: 'Yape', monto: '20' },
    { cdescripcion: 'EFECTIVO', monto: 15.5 },
    { cdescripcion: 'PLIN', monto: 0 },
  ];
  assert.strictEqual(P.sumarMontos(split), 35.5);
  assert.strictEqual(P.describirPago(split, 'MIXTO', 35.5), 'YAPE:20.00|EFECTIVO:15.50');
  assert.strictEqual(P.describirPago([], 'Efectivo', '12.3'), 'EFECTIVO:12.30');
  assert.strictEqual(P.describirPago([], 'Seleccione', 5), 'EFECTIVO - CONTADO:5.00');
  assert.strictEqual(P.calcularVuelto('40', '35.50'), 4.5);
  assert.ok(Number.isNaN(P.calcularVuelto('', 'x')));
});

test('document numbers: normalising, inference and the validation table', () => {
  assert.strictEqual(D.normalizarNumero('20.123.456-789 '), '20123456789');
  assert.strictEqual(D.normalizarNumero('123456789012345'), '12345678901');
  assert.strictEqual(D.normalizarNumero(null), '');
  assert.strictEqual(D.inferirTipoCliente('4567 8901'), '01');
  assert.strictEqual(D.inferirTipoCliente('20123456789'), '06');
  assert.strictEqual(D.inferirTipoCliente('123456789'), '');
  const F = 'Para factura selecciona RUC e ingresa 11 dígitos.';
  const B = 'Para boleta ingresa DNI (8 dígitos) o RUC (11 dígitos).';
  const T = 'Ingresa un DNI de 8 dígitos o un RUC de 11 dígitos.';
  for (const [tipoVenta, tipoCliente, numero, valido, mensaje] of [
    ['01', '06', '20123456789', true, F],
    ['01', '01', '45678901', false, F],
    ['01', '01', '20123456789', false, F],
    ['03', '01', '45678901', true, B],
    ['03', '06', '20123456789', true, B],
    ['03', '06', '45678901', false, B],
    ['12', '01', '88888888', true, T],
    ['12', '04', '45678901', false, T],
    ['03', '04', '123456789', false, B],
    ['01', '04', '20123456789', false, F],
  ]) {
    assert.deepStrictEqual(
      { ...D.validarComprobante({ tipoVenta, tipoCliente, numero }) },
      { valido, mensaje },
      `${tipoVenta}/${tipoCliente}/${numero}`
    );
  }
});

test('RUC check digit and name cleaning', () => {
  const valido = (() => {
    const base = '2010007097';
    const pesos = [5, 4, 3, 2, 7, 6, 5, 4, 3, 2];
    const suma = [...base].reduce((s, d, i) => s + Number(d) * pesos[i], 0);
    return base + ((11 - (suma % 11)) % 10);
  })();
  assert.ok(D.rucDigitoValido(valido));
  const malo = valido.slice(0, 10) + ((Number(valido[10]) + 1) % 10);
  assert.ok(!D.rucDigitoValido(malo));
  assert.ok(D.rucDigitoValido('20123456786'));
  assert.ok(!D.rucDigitoValido('20123456789'));
  assert.ok(!D.rucDigitoValido('4567890'));
  assert.strictEqual(D.sanitizarNombreCliente("  O'Higgins "), 'OHiggins');
  assert.strictEqual(D.sanitizarNombreCliente(undefined), '');
});

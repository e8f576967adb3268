'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts } = require('../helpers/load-script');

const { window: w } = cargarScripts(['js/payment-utils.js', 'js/kardex-utils.js', 'js/analitica-utils.js'], {});
const A = w.NorvekAnalitica;
const K = w.NorvekKardex;
const plano = (v) => JSON.parse(JSON.stringify(v));
const leer = { monto: (t) => Number(String(t).replace(/S\/|,/g, '')) || 0, claveFecha: K.claveFecha, hora: K.horaMovimiento };

test('the range holds every day from Desde to Hasta, 31 at most', () => {
  assert.equal(A.crearRangoFechas('2026-08-01', '2026-08-31').length, 31);
  assert.deepEqual(plano(A.crearRangoFechas('2026-02-27', '2026-03-01')), ['2026-02-27', '2026-02-28', '2026-03-01']);
  assert.throws(() => A.crearRangoFechas('2026-08-01', '2026-09-01'), { message: 'El análisis permite un máximo de 31 días por consulta.' });
  assert.throws(() => A.crearRangoFechas('2026-09-02', '2026-09-01'), { message: 'Selecciona un rango de fechas válido.' });
  assert.throws(() => A.crearRangoFechas('', '2026-09-01'), { message: 'Selecciona un rango de fechas válido.' });
});

test('customer names fold into one group; walk-in names into CLIENTES VARIOS', () => {
  for (const [nombre, esperado] of [
    ['CLIENTE VARIOS', 'CLIENTES VARIOS'],
    ['Clientes varios (COD 12)', 'CLIENTES VARIOS'],
    ['', 'CLIENTES VARIOS'],
    ['DISTRIBUIDORA ALFA COD-123', 'DISTRIBUIDORA ALFA'],
    ['  PEDRO   RUIZ (SER-NUM B001-7)', 'PEDRO RUIZ'],
    ['ROSA QUISPE (ser num 15)', 'ROSA QUISPE'],
    ['ROSA QUISPE (SERNUM 15)', 'ROSA QUISPE'],
    ['Ana Torres (cliente cód 7)', 'Ana Torres'],
    ['Pedro Ruiz cód: 45 - mostrador', 'Pedro Ruiz'],
    ['LUIS PAZ (NOTA)', 'LUIS PAZ (NOTA)'],
    ['NICOLAS CODINA', 'NICOLAS CODINA'],
    ['clientes varios mostrador', 'CLIENTES VARIOS'],
  ]) {
    assert.equal(A.normalizarNombreCliente(nombre), esperado, nombre);
  }
  assert.equal(A.esClientesVarios('clientes varios'), true);
  assert.equal(A.esClientesVarios('VARIOS CLIENTES'), false);
});

test('grouping: a customer across days, repeats counted once, peaks and the 4 % floor', () => {
  const pedidos = [
    { ncodigo: 1, fecha: '2026-09-01 09:10:00', nombrecliente: 'DISTRIBUIDORA ALFA COD-123', total: '1,000.00', emitido: true },
    { ncodigo: 2, fecha: '2026-09-02 18:00:00', nombrecliente: 'Distribuidora Álfa', total: 'S/ 1.00', emitido: true },
    { ncodigo: 2, fecha: '2026-09-02 18:00:00', nombrecliente: 'Distribuidora Álfa', total: 'S/ 1.00', emitido: true },
    { ncodigo: 3, fecha: '2026-09-02 18:30:00', nombrecliente: 'CLIENTE VARIOS', total: '5', emitido: true },
    { ncodigo: 4, fecha: '2026-09-02 19:00:00', nombrecliente: '', total: '50', emitido: false },
  ];
  const r = A.agrupar(pedidos, A.crearRangoFechas('2026-09-01', '2026-09-02'), leer);
  assert.equal(r.ventas, 3);
  assert.equal(r.total, 1006);
  assert.deepEqual(plano(r.clientes.map((c) => [c.nombre, c.ventas, c.monto])), [['DISTRIBUIDORA ALFA', 2, 1001], ['CLIENTES VARIOS', 1, 5]]);
  assert.equal(r.clienteFrecuente.nombre, 'DISTRIBUIDORA ALFA');
  assert.equal(r.clientesVarios.ventas, 1);
  assert.deepEqual(plano(r.porDia.map((d) => [d.clave, d.etiqueta, d.monto, d.ventas, d.porcentaje])), [['2026-09-01', '01/09', 1000, 1, 100], ['2026-09-02', '02/09', 6, 2, 4]]);
  assert.equal(r.horaPunta.hora, 9);
  assert.equal(r.diaPunta.clave, '2026-09-01');
  const varios = A.agrupar([{ ncodigo: 9, fecha: '2026-09-01 10:00:00', nombrecliente: 'CLIENTES VARIOS', total: '3', emitido: true }], ['2026-09-01'], leer);
  assert.equal(varios.clienteFrecuente, null);
});

test('sales without a code are told apart by date, series and total; a tie goes to the earliest peak', () => {
  const sinCodigo = (fecha, serie, total) => ({ ncodigo: '', fecha, nombrecliente: 'ROSA QUISPE', total, comprobantebuscar: serie, emitido: true });
  const r = A.agrupar(
    [
      sinCodigo('2026-09-03 16:00:00', 'B001-9', '20.00'),
      sinCodigo('2026-09-03 16:00:00', 'B001-9', '20.00'),
      sinCodigo('2026-09-03 16:00:00', 'B001-10', '20.00'),
      sinCodigo('2026-09-01 08:15:00', 'B001-3', '40.00'),
      // Outside the range: counted in the totals, on no day.
      sinCodigo('2026-08-20 10:00:00', 'B001-1', '7.00'),
    ],
    A.crearRangoFechas('2026-09-01', '2026-09-03'),
    leer
  );
  assert.equal(r.ventas, 4);
  assert.equal(r.total, 87);
  assert.deepEqual(plano(r.porDia.map((d) => d.ventas)), [1, 0, 2]);
  assert.equal(r.diaPunta.clave, '2026-09-01');
  assert.equal(r.horaPunta.hora, 8);
  assert.deepEqual(plano(r.clientes.map((c) => [c.nombre, c.ventas])), [['ROSA QUISPE', 4]]);
});

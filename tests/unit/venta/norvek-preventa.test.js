'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { cargarScripts } = require('../helpers/load-script');

function cargar(localStorage = {}) {
  const p = cargarScripts(['js/norvek-storage.js', 'js/document-utils.js', 'js/payment-utils.js', 'js/emision-cuerpo.js', 'js/preventa-utils.js'], {
    localStorage,
  });
  return { P: p.window.NorvekPreventa, w: p.window, local: p.localStorage };
}

const CLAVE = 'norvekHistorialPventaSeparada';

test('history keeps the last 20 pre-sales, oldest first, names and addresses cleaned and upper-cased', () => {
  const { P, w } = cargar();
  for (let i = 1; i <= 22; i += 1) P.registrar(w.NorvekStorage, { total: `S/ 1,00${i % 10}.50`, nombreCliente: ` o'brien ${i} `, direccionCliente: ' av. sol ', codigo: i }, 1000 + i);
  const guardado = JSON.parse(w.NorvekStorage.leerTexto(CLAVE));
  assert.strictEqual(guardado.length, 20);
  assert.deepStrictEqual(guardado[0], { fecha: 1003, total: 1003.5, nombrecliente: 'OBRIEN 3', direccion: 'AV. SOL', codigo: '3' });
  assert.strictEqual(guardado[19].codigo, '22');
});

test('damaged history is removed and counts as empty', () => {
  for (const crudo of ['{no json', '{"a":1}', '"texto"']) {
    const { P, w, local } = cargar({ [CLAVE]: crudo });
    assert.strictEqual(P.leerHistorial(w.NorvekStorage).length, 0, crudo);
    assert.strictEqual(local.getItem(CLAVE), null, crudo);
    P.registrar(w.NorvekStorage, { total: 5, nombreCliente: '', direccionCliente: '', codigo: 7 }, 1);
    assert.strictEqual(JSON.parse(local.getItem(CLAVE)).length, 1);
  }
});

test('similar pre-sale: same total within a cent, compatible name and address, no time limit', () => {
  const { P } = cargar();
  const historial = [
    { fecha: 1, total: 15, nombrecliente: 'CLIENTES VARIOS', direccion: '', codigo: '10' },
    { fecha: 2, total: 40, nombrecliente: 'ANA', direccion: 'JR. UNO 1', codigo: '11' },
  ];
  for (const [venta, codigo] of [
    [{ total: 15, nombreCliente: 'Clientes Varios', direccionCliente: '' }, '10'],
    [{ total: '15.004', nombreCliente: 'CLIENTES VARIOS', direccionCliente: 'Av. X' }, '10'],
    [{ total: 15.01, nombreCliente: 'CLIENTES VARIOS', direccionCliente: '' }, null],
    [{ total: 15, nombreCliente: 'PEDRO', direccionCliente: '' }, null],
    [{ total: 40, nombreCliente: '', direccionCliente: ' jr. uno 1 ' }, '11'],
    [{ total: 40, nombreCliente: 'ANA', direccionCliente: 'JR. DOS 2' }, null],
  ]) {
    const e = P.buscarSimilar(historial, venta);
    assert.strictEqual(e ? e.codigo : null, codigo, JSON.stringify(venta));
  }
});

test('mixed amounts must add up to the total to the cent', () => {
  const { P } = cargar();
  for (const [montos, total, esperado] of [
    [['10', '5', '0'], 15, true],
    [['10', '5', '1'], 15, false],
    [['0.1', '0.2', ''], 0.3, true],
    [['7,50', '7.5', '0'], 15, true],
    [['10', 'abc', '5'], 15, false],
  ]) {
    assert.strictEqual(P.pagoMixtoCuadra(montos, total), esperado, JSON.stringify(montos));
  }
});

test('pre-sale body: header order, generic customer code, totals pending, mixed text, no phone or device', () => {
  const { P, w } = cargar();
  const iso = '2026-12-15T15:00:00.000Z';
  const emision = w.NorvekEmisionCuerpo.construirCuerpoEmision(
    {
      lineas: [{ ncodproducto: '4', cproductodesc: 'ARROZ', ncantidad: '3', nprecio: '3.3333', ntotal: '10.00' }],
      iso,
      total: 10,
      cantidad: 3,
      campos: { cabecera: { NMONTOPAGADO: 10 }, pago: { NPAGOTOTAL: 10, NMONTOVENTA: 10, NVUELTO: 0 } },
      tipoPago: 'MIXTO',
      descripcionPago: '10|0|0',
      vendedor: '9',
      hostLabel: 'webserial:0',
      cliente: { telefono: '999', direccion: 'AV. SOL', tipoVenta: '03', codigo: 77, nombre: 'ANA', tipoDocumento: '01', numero: '45678912' },
    },
    { token: 'TK', nroCaja: '', codAlmaCaja: '1', codAlmacen: '1', dispositivo: 'PC' }
  );
  const c = P.construirCuerpo(emision, { total: 10, vendedor: '2', almacen: '', mac: 'webserial:0', pagos: '10|0|0', iso });
  const claves = Object.keys(c);
  assert.deepStrictEqual(claves.slice(0, 13), [
    'token', 'CCONEXION', 'NCODEMPRESA', 'NCODAGENCIA', 'NPEDIDO', 'NCODFACTURA', 'CDIRECCION', 'CCODDOCUMENTOIMP',
    'CSERFACTURA', 'CNUMFACTURA', 'DFECHAFACTURA', 'CCODCLIENTE', 'CNOMBRECLIENTE',
  ]);
  assert.deepStrictEqual(claves.slice(-3), ['CESTADO', 'DetalleComprobante', 'PagoCabs']);
  assert.ok(!('CTELEFONO' in c) && !('COBSERVACIONES2' in c));
  assert.deepStrictEqual(
    [c.NPEDIDO, c.CCODCLIENTE, c.CCODVENDEDOR, c.CCODALMACEN, c.CESTADOFAC, c.NMONTOPAGADO, c.NMONTOPENDIENTE, c.CUSERCREA, c.CUSERMODIFICA, c.CLOCALHOST, c.COBSERVACIONES],
    [1, 3, '2', null, '1', 10, 10, '10|0|0', '10|0|0', 'webserial:0', 'MIXTO']
  );
  assert.deepStrictEqual([c.CNOMBRECLIENTE, c.CNUMDOCCLIENTE, c.CCODDOCUMENTOIMP], ['ANA', '45678912', '2']);
  assert.ok(Math.abs(c.DetalleComprobante[0].NVALUNI - 10 / 1.18 / 3) < 1e-9);
  const pago = c.PagoCabs[0];
  assert.deepStrictEqual([pago.NPAGOTOTAL, pago.NMONTOVENTA, pago.NVUELTO, pago.DFECHAELIMINA, pago.CLOCALHOST], [10, 10, 0, '0', 'webserial:0']);
  // The emission body it came from is left as it was.
  assert.strictEqual(emision.CCODCLIENTE, 77);
  assert.strictEqual(emision.PagoCabs[0].DFECHAELIMINA, null);
});

test('a cart equal to a recent pre-sale: same goods in any order, same total, compatible customer, within 30 minutes', () => {
  const { P } = cargar();
  const lineas = [
    { ncodproducto: '205', ncantidad: '2' },
    { ncodproducto: '101', ncantidad: '0.75' },
  ];
  assert.strictEqual(P.detalleCarrito([...lineas, { ncodproducto: '205', ncantidad: '1' }]), '101×0.75;205×3');
  const ahora = 10_000_000;
  const detalle = P.detalleCarrito(lineas);
  const historial = [
    { fecha: ahora - 40 * 60000, total: 12.73, nombrecliente: 'CLIENTES VARIOS', direccion: '', codigo: '1', detalle },
    { fecha: ahora - 5 * 60000, total: 12.73, nombrecliente: 'ANA', direccion: '', codigo: '2', detalle: '101×1' },
    { fecha: ahora - 5 * 60000, total: 12.73, nombrecliente: 'ANA', direccion: '', codigo: '3', detalle },
    { fecha: ahora - 2 * 60000, total: 12.73, nombrecliente: 'ANA', direccion: '', codigo: '4' }, // stored before goods were kept
  ];
  const venta = (cambios) => ({ lineas: [...lineas].reverse(), total: 12.73, nombreCliente: 'Ana', direccionCliente: '', ...cambios });
  for (const [nombre, h, v, esperado] of [
    ['the latest equal one', historial, venta(), '4'],
    ['goods compared when kept', historial.slice(0, 3), venta(), '3'],
    ['other goods of the same total', historial.slice(0, 2), venta(), null],
    ['older than 30 minutes', historial.slice(0, 1), venta({ nombreCliente: '' }), null],
    ['another customer', historial, venta({ nombreCliente: 'LUIS' }), null],
    ['another total', historial, venta({ total: 12.74 }), null],
  ]) {
    const e = P.buscarIgualReciente(h, v, ahora);
    assert.strictEqual(e ? e.codigo : null, esperado, nombre);
  }
  // registrar keeps the goods when it is given the lines.
  const { P: P2, w, local } = cargar();
  P2.registrar(w.NorvekStorage, { total: 12.73, nombreCliente: 'Ana', direccionCliente: '', codigo: 9, lineas }, ahora);
  assert.strictEqual(JSON.parse(local.getItem(CLAVE))[0].detalle, detalle);
});

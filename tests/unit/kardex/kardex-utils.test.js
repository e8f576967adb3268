'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts } = require('../helpers/load-script');

const { window: w } = cargarScripts(['js/payment-utils.js', 'js/kardex-utils.js'], {});
const K = w.NorvekKardex;
const plano = (v) => JSON.parse(JSON.stringify(v));
// Values made inside the script's context compare by their JSON form.
const igual = (real, esperado, mensaje) => assert.deepEqual(plano(real), esperado, mensaje);

test('kardex classification and quantities of the typical movements', () => {
  const casos = [
    ['equivalence sale', { CMOVIMIENTO: 'VENTA', CTIPOMOVIDESC: 'VENTA NACIONAL', NSALIDA: 0.25, NCANTIDADORIGEN: 1, NESQUIVALENCIA: true },
      'salidas', { salidas: 0.25, neto: 0.25 }, true],
    ['web income is an adjustment', { CMOVIMIENTO: 'INGRESO', CTIPOMOVIDESC: 'INGRESO STOCK WEB', NINGRESO: 5 }, 'ajustes', { ajustes: 5 }, false],
    ['web outgoing without in/out', { CMOVIMIENTO: 'SALIDA', CTIPOMOVIDESC: 'SALIDA STOCK WEB', NCANTIDADORIGEN: 2 }, 'ajustes', { ajustes: -2 }, false],
    ['return', { CMOVIMIENTO: 'DEVOLUCION', CTIPOMOVIDESC: 'DEVOLUCIÓN RECIBIDA', CCODTIPOMOV: '05', NCANTIDADORIGEN: 1 }, 'ingresos', { ingresos: 1 }, false],
    ['purchase by its description', { CTIPOMOVIDESC: 'COMPRA NACIONAL', NCODPROCESO: 812, NINGRESO: 10 }, 'ingresos', { ingresos: 10 }, false],
    ['purchase by its code, field name padded', { ' ncodcompra ': 4, CMOVIMIENTO: 'SALIDA', NINGRESO: 1 }, 'ingresos', { ingresos: 1 }, false],
    ['annulled sale', { CMOVIMIENTO: 'ANULACION VENTA', CTIPOMOVIDESC: 'ANULACION DE VENTA', NINGRESO: 3, NCODFACTURA: 9 }, 'anulaciones', { anulaciones: 3, neto: -3 }, true],
    ['annulled purchase', { CMOVIMIENTO: 'COMPRA', CTIPOMOVIDESC: 'COMPRA NACIONAL', NANULADO: 'sí', NSALIDA: 4 }, 'anulaciones', { anulaciones: 4, neto: 0 }, false],
    ['commercial code never decides', { CMOVIMIENTO: 'X', CCODTIPOMOV: '02', NINGRESO: 2 }, 'ingresos', { ingresos: 2 }, false],
    ['plain 02', { CMOVIMIENTO: ' 02 ', NCANTIDADEQUIVALENTE: -1.5, NCANTIDADORIGEN: 6 }, 'salidas', { salidas: 1.5, neto: 1.5 }, false],
  ];
  for (const [nombre, item, tipo, cantidades, venta] of casos) {
    assert.equal(K.tipo(item), tipo, nombre);
    igual(plano(K.cantidades(item)), { ingresos: 0, salidas: 0, anulaciones: 0, ajustes: 0, neto: 0, ...cantidades }, nombre);
    assert.equal(K.esVenta(item), venta, nombre);
  }
  const compra = K.pedidoFactura({ CTIPOMOVIDESC: 'COMPRA NACIONAL', NCODPROCESO: 812, NCODFACTURA: 5 });
  igual([compra.ncodigo, compra.esCompra, compra.comprobantebuscar], [812, true, 'Comprobante 812']);
  assert.equal(K.pedidoFactura({ CMOVIMIENTO: 'VENTA', NCODFACTURA: '0', CNUMFACTURA: 'B001-7' }).ncodigo, 0);
});

test('totals, day pages and filters keep the backend order', () => {
  const movs = [
    { DFECHAHORA: '2026-09-02T10:00:00', CMOVIMIENTO: 'VENTA', NSALIDA: 1 },
    { DFECHAHORA: '2026-09-01T23:00:00', CMOVIMIENTO: 'COMPRA', NINGRESO: 10 },
    { DFECHAHORA: '2026-09-02T09:00:00', CMOVIMIENTO: 'ANULACION VENTA', NINGRESO: 1 },
    { DFECHAHORA: '2026-09-02T09:30:00', CMOVIMIENTO: 'SALIDA', CTIPOMOVIDESC: 'SALIDA STOCK WEB', NSALIDA: 12.5 },
  ];
  igual(plano(K.dias(movs)), ['2026-09-01', '2026-09-02']);
  const dia2 = K.filtrar(movs, { vista: 'total', pagina: 2 });
  assert.equal(dia2.dia, '2026-09-02');
  igual(dia2.filtrados.map((f) => f.n), [1, 3, 4], 'never re-sorted by time');
  igual(plano(K.totales(dia2.filtrados.map((f) => f.m))), { ingresos: 0, salidas: 1, anulaciones: 1, ajustes: -12.5, neto: 0 });
  igual(K.filtrar(movs, { vista: 'parcial', tipo: 'ajustes', orden: 'desc' }).filtrados.map((f) => f.n), [4]);
  igual(K.filtrar(movs, { vista: 'total', orden: 'desc', pagina: 1 }).dia, '2026-09-02');

  const [ingresos, salidas, , ajustes] = K.grupos(dia2.filtrados.map((f) => f.m), { vista: 'total' });
  assert.equal(ingresos.maximo, 0);
  igual(salidas.barras.map((b) => b.etiqueta), ['09:00', '10:00']);
  igual(salidas.barras.map((b) => b.porcentaje), [0, 100]);
  assert.equal(ajustes.negativos, true);
});

test('date keys, hours and written forms', () => {
  for (const [v, clave, hora] of [
    ['2026-09-08T14:05:00', '2026-09-08', 14],
    ['8/9/2026 02:30 p. m.', '2026-09-08', 14],
    ['08-09-2026 12:10 AM', '2026-09-08', 0],
    ['2026-09-08 25:00', '2026-09-08', -1],
    ['', '', -1],
    ['basura', '', -1],
  ]) {
    assert.equal(K.claveFecha({ DFECHAHORA: v }), clave, v);
    assert.equal(K.horaMovimiento({ DFECHAHORA: v }), hora, v);
  }
  assert.equal(K.claveFecha({ DFECHA: '2026-09-01' }), '2026-09-01');
  assert.equal(K.fechaHora('2026-09-08T14:05:00.123'), '2026-09-08 14:05:00');
  assert.equal(K.fechaHora(''), '—');
  assert.match(K.fechaLarga('2026-09-08'), /^Martes, 8 de (septiembre|setiembre) de 2026$/);
  assert.equal(K.fechaLarga('x'), 'Fecha no válida');
  assert.equal(K.kg('12.500'), '12.500');
  assert.equal(K.kg(3), '3');
  assert.equal(K.kg('abc'), '0');
  for (const [v, palabra] of [['01', 'Ingreso'], [' 02', 'Salida'], ['devolución', 'Devolución'], ['', 'Movimiento'], ['venta', 'VENTA']]) {
    assert.equal(K.palabraMovimiento({ CMOVIMIENTO: v }), palabra);
  }
  assert.equal(K.tipoMovimientoTexto({ CTIPOMOVIDESC: 'VENTA NACIONAL', CCODTIPOMOV: '01' }), 'VENTA NACIONAL (01)');
  assert.equal(K.tipoMovimientoTexto({ CCODTIPOMOV: '05' }), 'Devolución');
  for (const [v, codigo] of [['17000 - CONFITADO', 17000], ['17000', 17000], ['', 0], ['CONFITADO', null], ['17000CONFITADO', null]]) {
    assert.equal(K.codigoProductoCampo(v), codigo, v);
  }
});

test('workbook rows hold every movement, whatever the filter, with missing numbers as 0', () => {
  const filas = K.filasLibro({
    kardex: [
      { CPRODUCTODESC: '=HYPERLINK("x")', CMOVIMIENTO: 'VENTA', NSALIDA: '0.25', NESQUIVALENCIA: 1, NCODFACTURA: 278001, DFECHAHORA: '2026-09-08T10:00:00' },
      { NITEM: 1, NCODPROCESO: 812, NCODFACTURA: 0, CPRODUCTODESC: '<b>ARROZ</b>', CMOVIMIENTO: 'SALIDA', CTIPOMOVIDESC: 'SALIDA STOCK WEB' },
      { NITEM: 1, NCODPROCESO: 813, NCODFACTURA: '', CMOVIMIENTO: 'INGRESO' },
      { NITEM: 1, NCODPROCESO: 5001, NCODFACTURA: 0, CTIPOMOVIDESC: 'COMPRA NACIONAL' },
    ],
    resumen: [{ NCODPRODUCTO: 101, NSTOCKACTUAL: 3 }],
  });
  igual(plano(filas.movimientos[0].slice(0, 8)), ['1', '2026-09-08 10:00:00', '=HYPERLINK("x")', '=HYPERLINK("x")', 'VENTA', '—', 'Equivalencia', '278001']);
  assert.equal(filas.movimientos[0][14], 0.25);
  // "Ítem" is the screen's (place in the report and process), not the backend's line number;
  // "Factura" is the document the screen's button opens (a purchase's own), empty without one.
  igual(plano(filas.movimientos.map((f) => [f[0], f[7]])), [['1', '278001'], ['2-812', ''], ['3-813', ''], ['4-5001', '5001']]);
  assert.equal(filas.movimientos[1][2], '<b>ARROZ</b>');
  igual(plano(filas.resumen[0]), ['Resumen general', '101', 0, 0, 0, 0, 0, 0, 3]);
});

test('summary rows and the analysis dialog: adjustments by direction, sales per hour, ten products sold most', () => {
  igual(plano(K.filasResumen([{ NCODPRODUCTO: 101, CPRODUCTODESC: 'ARROZ', NSTOCKINICIAL: '2', NINGRESO: 10.5, NSALIDA: 'x', NSTOCKACTUAL: 12.25 }, {}])), [
    { clave: 0, producto: 'ARROZ', codigo: '101', valores: ['2', '0', '0', '0', '10.500', '0', '12.250'] },
    { clave: 1, producto: 'Resumen general', codigo: '', valores: ['0', '0', '0', '0', '0', '0', '0'] },
  ]);

  const venta = (hora, producto, nombre, kilos) => ({ DFECHAHORA: `2026-09-08T${hora}:15:00`, CMOVIMIENTO: 'VENTA', NSALIDA: kilos, NCODPRODUCTO: producto, CPRODUCTODESC: nombre });
  const movs = [
    venta('10', 101, 'ARROZ', 2),
    venta('09', 102, 'AZÚCAR', 1.5),
    venta('10', 101, 'ARROZ', 0.25),
    { CMOVIMIENTO: 'VENTA', NSALIDA: 1, CPRODUCTODESC: '' },
    // Not sales: an annulment, a purchase, a web outgoing (an adjustment) and a plain "02".
    { DFECHAHORA: '2026-09-08T11:00:00', CMOVIMIENTO: 'ANULACION VENTA', NINGRESO: 2, NCODPRODUCTO: 101 },
    { DFECHAHORA: '2026-09-08T11:00:00', CMOVIMIENTO: 'COMPRA', NINGRESO: 50, NCODPRODUCTO: 101 },
    { CMOVIMIENTO: 'SALIDA', CTIPOMOVIDESC: 'SALIDA STOCK WEB', NSALIDA: 3 },
    { CMOVIMIENTO: 'INGRESO', CTIPOMOVIDESC: 'INGRESO STOCK WEB', NINGRESO: 3 },
    { CMOVIMIENTO: 'AJUSTE', NINGRESO: 1.5 },
    { CMOVIMIENTO: '02', NCANTIDADORIGEN: 9, NCODPRODUCTO: 103 },
  ];
  const [ajustes, horas, productos] = K.analisis(movs);
  // A net balance of +1.5 still shows 4.5 up and 3 down.
  igual(ajustes.barras.map((b) => [b.etiqueta, b.valor, b.porcentaje]), [['Ingresos por ajuste', 4.5, 100], ['Salidas por ajuste', 3, (3 / 4.5) * 100]]);
  igual(horas.barras.map((b) => [b.etiqueta, b.valor]), [['09:00', 1.5], ['10:00', 2.25], ['Sin hora', 1]]);
  assert.equal(horas.barras[1].porcentaje, 100);
  igual(productos.barras.map((b) => [b.etiqueta, b.valor]), [['ARROZ', 2.25], ['AZÚCAR', 1.5], ['Sin producto', 1]]);
  igual([ajustes.titulo, horas.titulo, productos.titulo, ajustes.color, horas.color, productos.color], ['Ajustes de stock por dirección', 'Ventas por hora', '10 productos con más ventas', '#7654b4', '#16854b', '#287bb1']);

  const doce = Array.from({ length: 12 }, (_, i) => venta('08', 200 + i, `P${i}`, i + 1));
  igual(K.analisis(doce)[2].barras.map((b) => b.etiqueta), ['P11', 'P10', 'P9', 'P8', 'P7', 'P6', 'P5', 'P4', 'P3', 'P2']);
  const vacio = K.analisis([{ CMOVIMIENTO: 'COMPRA', NINGRESO: 4 }]);
  igual(vacio.map((g) => g.vacio), [true, true, true]);

  assert.match(K.subtituloAnalisis({ vista: 'total', dia: '2026-09-08', tipo: 'salidas' }), /^Martes, 8 de \S+ de 2026 · Salidas · kg$/);
  assert.match(K.subtituloAnalisis({ vista: 'parcial', dia: '2026-09-08', desde: '2026-08-05', hasta: '2026-09-08', tipo: 'todos' }), /^Miércoles, 5 de agosto de 2026 — Martes, 8 de \S+ de 2026 · Todos · kg$/);
});

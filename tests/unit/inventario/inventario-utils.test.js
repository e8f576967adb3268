'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts } = require('../helpers/load-script');

const { window: w } = cargarScripts(['js/payment-utils.js', 'js/inventario-utils.js'], {});
const I = w.NorvekInventario;
const plano = (v) => JSON.parse(JSON.stringify(v));
// Values made inside the script's context compare by their JSON form.
const igual = (real, esperado, mensaje) => assert.deepEqual(plano(real), esperado, mensaje);

test('inventory entries, name catalog ranking and page windows', () => {
  const e = I.entradaStock({ NCODPRODUCTO: 7, CPRODUCTODESC: 'ARROZ', NCODALMACEN: 1, NSTOCKACTUAL: '12.5', NINGRESO: 'x' }, true);
  igual([e.clave, e.cproducto, e.nstock, e.ningreso, e.calmacen, e.controlaStock], ['7|1', '7-ARROZ', '12.500', '0', 'Almacén', true]);
  assert.equal(I.entradaStock({ CPRODUCTODESC: 'sin código' }), null);
  // A balance the backend did not report is unknown, not 0; a real 0 stays 0.
  for (const [reportado, nstock] of [[null, ''], ['', ''], ['  ', ''], [undefined, ''], ['abc', ''], [0, '0'], ['0.000', '0']]) {
    assert.equal(I.entradaStock({ NCODPRODUCTO: 7, NSTOCKACTUAL: reportado }).nstock, nstock, JSON.stringify(reportado));
  }

  const catalogo = I.catalogoNombres([
    { NCODPRODUCTO: 1, CPRODUCTODESC: 'AZÚCAR RUBIA' },
    { ncodproducto: '1', cdescripcion: 'repetido' },
    { codigo: 2, nombre: 'ARROZ AZUL' },
    { NCODPRODUCTO: 3, CPRODUCTODESC: 'AZUCAR' },
    { NCODPRODUCTO: 4 },
    { nombre: 'sin código' },
  ]);
  igual(catalogo.map((p) => p.nombre), ['ARROZ AZUL', 'AZUCAR', 'AZÚCAR RUBIA', 'Producto 4']);
  igual(I.filtrarNombres(catalogo, ' azúcar ').map((p) => p.codigo), ['3', '1']);
  igual(I.filtrarNombres(catalogo, 'azu').map((p) => p.codigo), ['3', '1', '2']);
  igual(I.filtrarNombres(catalogo, 'rubia azucar').map((p) => p.codigo), ['1']);

  for (const [cantidad, actual, ventana, resumen] of [
    [0, 1, [1], 'Mostrando 0–0 de 0'],
    [20, 3, [1, 2, 3], 'Mostrando 17–20 de 20'],
    [80, 10, [6, 7, 8, 9, 10], 'Mostrando 73–80 de 80'],
    [80, 5, [3, 4, 5, 6, 7], 'Mostrando 33–40 de 80'],
  ]) {
    const p = I.paginas(cantidad, actual);
    igual([plano(p.ventana), p.resumen], [ventana, resumen]);
  }
});

test('stock adjustment: quantities, replacing and refusals', () => {
  const base = { codigo: '101', almacen: '1', anterior: '12.500', comentario: 'conteo', tipo: '01', reemplazar: false };
  for (const [cambio, esperado] of [
    [{ reemplazar: true, cantidad: '12.5' }, { error: 'El nuevo stock es igual al stock anterior. No hay ningún movimiento por registrar.' }],
    [{ reemplazar: true, cantidad: '0' }, { tipo: '02', cantidad: 12.5, nuevo: 0 }],
    [{ reemplazar: true, cantidad: '15,25' }, { tipo: '01', cantidad: 2.75, nuevo: 15.25 }],
    [{ tipo: '02', cantidad: '13' }, { error: 'La salida no puede ser mayor al stock disponible.' }],
    [{ tipo: '02', cantidad: '2' }, { tipo: '02', cantidad: 2, nuevo: 10.5 }],
    [{ cantidad: '-1' }, { error: 'Ingresa una cantidad válida mayor a cero.' }],
    [{ cantidad: '1e9' }, { error: 'Ingresa una cantidad válida mayor a cero.' }],
    [{ cantidad: 'abc' }, { error: 'Ingresa una cantidad válida mayor a cero.' }],
    [{ cantidad: '0' }, { error: 'Ingresa una cantidad válida mayor a cero.' }],
    [{ cantidad: '1', comentario: '  ' }, { error: 'Agrega un comentario para identificar el motivo del movimiento.', campo: 'comentario' }],
    [{ cantidad: '1', almacen: '0' }, { error: 'Selecciona un almacén específico antes de ajustar el stock.' }],
    [{ cantidad: '1', codigo: '' }, { error: 'Selecciona un producto desde el listado de stock.' }],
    [{ cantidad: '1', anterior: '' }, { error: 'No se conoce el stock actual de este producto. Vuelve a consultarlo antes de ajustarlo.' }],
    [{ reemplazar: true, cantidad: '10', anterior: '' }, { error: 'No se conoce el stock actual de este producto. Vuelve a consultarlo antes de ajustarlo.' }],
  ]) {
    igual(plano(I.planAjuste({ ...base, ...cambio })), esperado, JSON.stringify(cambio));
  }
  const r = I.resumenAjuste({ reemplazar: true, cantidad: '0', anterior: '12.5', tipo: '01' });
  igual([r.etiqueta, r.tipo, r.ayuda, r.resumen], ['Nuevo stock total', '02', 'Salida calculada: 12.500 kg.', 'Stock anterior: 12.500 kg → Stock resultante: 0.000 kg']);
  assert.equal(I.resumenAjuste({ reemplazar: false, cantidad: '20', anterior: '12.5', tipo: '02' }).error, true);
  assert.equal(I.resumenAjuste({ reemplazar: false, cantidad: '', anterior: '1', tipo: '01' }).ayuda, 'Elige si la cantidad ingresa o sale del almacén.');
});

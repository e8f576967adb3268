'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const ExcelJS = require('exceljs');
const { cargarScripts } = require('../helpers/load-script');

const { window: w } = cargarScripts(['js/kardex-utils.js', 'js/kardex-libro.js'], {});

test('the workbook holds every movement in order, names that look like formulas stay text', async () => {
  const nombres = ['=1+1', '+51987', '-2', '@SUM(A1)', '<b>ARROZ</b>'];
  const reporte = {
    kardex: nombres.map((n, i) => ({ CPRODUCTODESC: n, CMOVIMIENTO: i % 2 ? 'VENTA' : 'SALIDA', CTIPOMOVIDESC: i % 2 ? 'VENTA NACIONAL' : 'SALIDA STOCK WEB', NSALIDA: i + 0.5, DFECHAHORA: `2026-09-0${i + 1}T10:00:00` })),
    resumen: [{ NCODPRODUCTO: 101, CPRODUCTODESC: '=HYPERLINK("x")', NSTOCKACTUAL: 2 }],
    equivalencias: [],
  };
  const libro = w.NorvekKardexLibro.crear(ExcelJS, reporte, new Date('2026-09-08T12:00:00Z'));
  const leido = new ExcelJS.Workbook();
  await leido.xlsx.load(await libro.xlsx.writeBuffer());

  assert.deepEqual(leido.worksheets.map((h) => h.name), ['Resumen', 'Movimientos'], 'an empty sheet is left out');
  assert.equal(leido.creator, 'Norvek Pro');
  const hoja = leido.getWorksheet('Movimientos');
  assert.equal(hoja.rowCount, 6);
  assert.equal(hoja.getCell('A1').value, 'Ítem');
  assert.equal(hoja.getCell('A1').font.bold, true);
  assert.equal(hoja.getCell('A1').fill.fgColor.argb, 'FF198754');
  assert.equal(hoja.getCell('B2').fill.fgColor.argb, 'FFF3F7F4');
  for (let i = 0; i < nombres.length; i++) {
    const c = hoja.getCell(i + 2, 3);
    assert.equal(c.type, ExcelJS.ValueType.String, nombres[i]);
    assert.equal(c.value, nombres[i]);
    assert.equal(hoja.getCell(i + 2, 15).value, i + 0.5);
  }
  assert.equal(hoja.getCell(2, 15).numFmt, '0.000');
  assert.equal(leido.getWorksheet('Resumen').getCell('A2').type, ExcelJS.ValueType.String);
  assert.equal(w.NorvekKardexLibro.nombreArchivo(new Date('2026-09-08T23:30:00-05:00')), 'kardex_2026-09-09.xlsx');
});

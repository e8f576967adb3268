// The kardex workbook: "Equivalencias", "Resumen" and "Movimientos" sheets (each only when it has
// rows) written with the spreadsheet library the caller passes in. Every text goes in as a plain
// string value, so a product named "=..." or "+..." stays text and never becomes a formula.
(function (global) {
  'use strict';

  const MIME = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
  const NUMERO = '0.000';

  const HOJAS = [
    {
      nombre: 'Equivalencias',
      fuente: 'equivalencias',
      columnas: [['Producto', 'producto', 32], ['Código', 'codigo', 12], ['Tipo', 'tipo', 16], ['Factor', 'factor', 12, NUMERO]],
    },
    {
      nombre: 'Resumen',
      fuente: 'resumen',
      columnas: [['Producto', 'producto', 32], ['Código', 'codigo', 12], ['Stock inicial', 'stockInicial', 14, NUMERO], ['Ingreso anterior', 'ingresoAnterior', 16, NUMERO],
        ['Salida anterior', 'salidaAnterior', 16, NUMERO], ['Stock apertura', 'stockApertura', 14, NUMERO], ['Ingresos', 'ingresos', 12, NUMERO], ['Salidas', 'salidas', 12, NUMERO],
        ['Stock actual', 'stockActual', 14, NUMERO]],
    },
    {
      nombre: 'Movimientos',
      fuente: 'movimientos',
      columnas: [['Ítem', 'item', 8], ['Fecha y hora', 'fechaHora', 20], ['Producto base', 'productoBase', 28], ['Producto origen', 'productoOrigen', 28], ['Movimiento', 'movimiento', 14],
        ['Tipo de movimiento', 'tipoMovimiento', 36], ['Aplicación', 'aplicacion', 14], ['Factura', 'factura', 14], ['Cantidad origen', 'cantidadOrigen', 16, NUMERO],
        ['Cantidad equivalente', 'cantidadEquivalente', 18, NUMERO], ['Factor equivalencia', 'factor', 16, NUMERO], ['Stock apertura', 'stockApertura', 14, NUMERO],
        ['Stock anterior', 'stockAnterior', 14, NUMERO], ['Ingreso', 'ingreso', 12, NUMERO], ['Salida', 'salida', 12, NUMERO], ['Stock actual', 'stockActual', 14, NUMERO]],
    },
  ];

  const BORDE_CABECERA = { style: 'thin', color: { argb: 'FFDDDDDD' } };
  const BORDE_DATO = { style: 'hair', color: { argb: 'FFE3E3E3' } };
  const BORDES_DATO = Object.freeze({ top: BORDE_DATO, left: BORDE_DATO, bottom: BORDE_DATO, right: BORDE_DATO });
  const FONDO_PAR = Object.freeze({ type: 'pattern', pattern: 'solid', fgColor: { argb: 'FFF3F7F4' } });

  function bordes(b) {
    return { top: b, left: b, bottom: b, right: b };
  }

  function crear(ExcelJS, reporte, ahora = new Date()) {
    const K = global.NorvekKardex;
    const filas = K.filasLibro(reporte);
    filas.equivalencias = filas.equivalencias.map((e) => [e.producto, e.codigo, e.tipo, e.factor]);
    const libro = new ExcelJS.Workbook();
    libro.creator = 'Norvek Pro';
    libro.created = ahora;
    for (const hoja of HOJAS) {
      const datos = filas[hoja.fuente];
      if (!datos.length) continue;
      const h = libro.addWorksheet(hoja.nombre, { views: [{ state: 'frozen', ySplit: 1 }] });
      h.columns = hoja.columnas.map(([header, key, width, numFmt]) => ({ header, key, width, ...(numFmt ? { style: { numFmt } } : {}) }));
      const cabecera = h.getRow(1);
      cabecera.height = 22;
      cabecera.eachCell((c) => {
        c.font = { bold: true, color: { argb: 'FFFFFFFF' } };
        c.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF198754' } };
        c.alignment = { horizontal: 'center', vertical: 'middle', wrapText: true };
        c.border = bordes(BORDE_CABECERA);
      });
      h.autoFilter = { from: { row: 1, column: 1 }, to: { row: 1, column: hoja.columnas.length } };
      for (const valores of datos) {
        // Rows go in keyed by column: the library tells arrays apart with instanceof, which
        // fails for arrays made in another window.
        const registro = {};
        hoja.columnas.forEach(([, key], i) => (registro[key] = valores[i]));
        const fila = h.addRow(registro);
        for (let col = 1; col <= hoja.columnas.length; col++) {
          const c = fila.getCell(col);
          c.border = BORDES_DATO;
          if (fila.number % 2 === 0) c.fill = FONDO_PAR;
        }
      }
    }
    return libro;
  }

  function nombreArchivo(ahora = new Date()) {
    return `kardex_${ahora.toISOString().slice(0, 10)}.xlsx`;
  }

  global.NorvekKardexLibro = Object.freeze({ MIME, crear, nombreArchivo });
})(typeof window !== 'undefined' ? window : globalThis);

'use strict';
// Past-sales rules: the orders answer read by header names with positional fall-back, the
// emitted-series rule, the receipt phone, and the cash-closing report, wire text and PDF.
const test = require('node:test');
const assert = require('node:assert');
const { jsPDF } = require('jspdf');

const { TEXTO_IMPRESORA, cargarEn } = require('../helpers/load-script');

// The page loads the printer text service before these rules: long closing lines wrap through it.
const P = cargarEn({ structuredClone, TextEncoder }, [...TEXTO_IMPRESORA, 'js/payment-utils.js', 'js/pedidos-utils.js']).NorvekPedidos;

const plano = (v) => JSON.parse(JSON.stringify(v));
const filas = (...f) => f.map((c) => c.join('|')).join('¬');

test('the orders answer is read by column names in any order, unknown names fall back to positions 0 to 5', () => {
  const url = 'http://127.0.0.1:61869/recibos';
  const casos = [
    {
      nombre: 'reordered, names compared without spaces and punctuation',
      rpta: filas(
        ['Serie Nro', 'N.TOTAL', 'c_direccion', 'NCODFACTURA', 'Cliente', 'fecha', 'URLWS'],
        ['B002-45', 'S/ 1,250.50', 'AV. SOL 1', '77', 'ANA', '2026-12-15 10:00', url],
        ['', '3.00', '', '78', 'PRE VENTA', '2026-12-15 10:05', url]
      ),
      esperado: [
        { ncodigo: '77', fecha: '2026-12-15 10:00', nombrecliente: 'ANA', direccion: 'AV. SOL 1', total: 'S/ 1,250.50', comprobantebuscar: 'B002-45', emitido: true, anulado: false, preventa: false },
        { ncodigo: '78', fecha: '2026-12-15 10:05', nombrecliente: 'PRE VENTA', direccion: '', total: '3.00', comprobantebuscar: '', emitido: false, anulado: false, preventa: true },
      ],
    },
    {
      nombre: 'unknown names',
      rpta: filas(['A', 'B', 'C', 'D', 'E', 'F', 'G'], ['9', 'hoy', 'LUIS', 'JR. UNO', '10.10', 'F001-123', url]) + '¬  ¬',
      esperado: [{ ncodigo: '9', fecha: 'hoy', nombrecliente: 'LUIS', direccion: 'JR. UNO', total: '10.10', comprobantebuscar: 'F001-123', emitido: true, anulado: false, preventa: false }],
    },
  ];
  for (const { nombre, rpta, esperado } of casos) {
    const r = P.leerPedidos(rpta);
    assert.deepStrictEqual(plano(r.pedidos), esperado, nombre);
    assert.strictEqual(r.totalRegistros, esperado.length, nombre);
    assert.strictEqual(r.urlwhatsapp, url, nombre);
  }
});

test('rows without a series: an annulled mark is annulled, anything else a pre-sale; an annulment refused as already done is told apart', () => {
  const r = P.leerPedidos(filas(['CODIGO', 'FECHA', 'NOMBRE CLIENTE', 'DIRECCION', 'NTOTAL', 'COMPROBANTE', 'URLWS'], ['4', 'f', 'a', 'd', '99', 'ANULADA', 'u'], ['5', 'f', 'a', 'd', '7', '', 'u']));
  assert.deepStrictEqual(plano(r.pedidos.map((p) => [p.ncodigo, p.emitido, p.anulado, p.preventa])), [['4', false, true, false], ['5', false, false, true]]);
  for (const [mensaje, esperado] of [
    ['La venta 278001 ya está anulada.', true],
    ['La venta ya fue anulada', true],
    ['Comprobante ya se encuentra anulado', true],
    ['El usuario de caja X no puede anular ventas.', false],
    ['No se pudo anular', false],
    ['', false],
  ]) {
    assert.strictEqual(P.esRechazoYaAnulada(mensaje), esperado, mensaje);
  }
});

test('the first matching column wins, and a cleaned name must equal an accepted one', () => {
  assert.deepStrictEqual(plano(P.indicesColumnas(['X', 'CLIENTE', 'NOMBRE CLIENTE', 'NCODFACTURA', 'CODIGO'])), {
    ncodigo: 3,
    fecha: 1,
    nombrecliente: 1,
    direccion: 3,
    total: 4,
    comprobantebuscar: 5,
  });
  assert.strictEqual(P.indicesColumnas(['c-n-o-m-b-r-e cliente']).nombrecliente, 0);
  assert.strictEqual(P.indicesColumnas(['TOTALES', 'NTOTAL']).total, 1);
  // Accented letters are removed, not folded: "Código" is CDIGO, no accepted name.
  assert.strictEqual(P.indicesColumnas(['X', 'Código']).ncodigo, 0);
});

test('emitted count and sum: only electronic series, amounts without S/ and commas, unreadable as 0', () => {
  const r = P.leerPedidos(
    filas(
      ['CODIGO', 'FECHA', 'NOMBRE CLIENTE', 'DIRECCION', 'NTOTAL', 'COMPROBANTE', 'URLWS'],
      ['1', 'f', 'a', 'd', '10.10', 'T001-9', 'u1'],
      ['2', 'f', 'a', 'd', 'S/ 1,000.20', 'F001-123', 'u2'],
      ['3', 'f', 'a', 'd', 'abc', 'B002-45', 'u3'],
      ['4', 'f', 'a', 'd', '99', 'ANULADA', 'u4'],
      ['5', 'f', 'a', 'd', '7', '', 'u5']
    )
  );
  assert.strictEqual(r.cantidadVentasEmitidas, 3);
  assert.strictEqual(r.totalVentasEmitidas, 1010.3);
  // The last record's address is the one kept.
  assert.strictEqual(r.urlwhatsapp, 'u5');
  assert.strictEqual(P.leerPedidos(filas(['CODIGO'], ['1']), { actualizarWhatsapp: false }).urlwhatsapp, null);
  assert.deepStrictEqual(plano(P.leerPedidos('')), { pedidos: [], cantidadVentasEmitidas: 0, totalVentasEmitidas: 0, totalRegistros: 0, urlwhatsapp: null });
});

test('emitted-series rule', () => {
  for (const [serie, emitido] of [
    ['F001-123', true],
    ['B002-45', true],
    ['T001-9', true],
    ['b001-1', true],
    ['DOC:F001-5', true],
    ['ticket T001-2', true],
    ['', false],
    ['ANULADA', false],
    ['XF001-1', false],
    ['1T001', false],
    ['F01-1', false],
    ['NV001-3', false],
    [null, false],
  ]) {
    assert.strictEqual(P.esComprobanteEmitido(serie), emitido, JSON.stringify(serie));
  }
});

test('receipt phone: nine digits only', () => {
  for (const [telefono, valido] of [
    ['987654321', true],
    [' 987654321 ', true],
    ['98765432', false],
    ['9876543210', false],
    ['98765432a', false],
    ['', false],
    [undefined, false],
  ]) {
    assert.strictEqual(P.telefonoValido(telefono), valido, JSON.stringify(telefono));
  }
});

test('orders filters travel pipe-quoted with the delimiters removed from typed values', () => {
  assert.strictEqual(
    P.filtrosPedidos({ fecha: '2026-12-15', cliente: 'A|B¬"C"', nrocliente: ' 12 ', ncodalmacen: '0' }),
    '{|fecha|:|2026-12-15|,|cliente|:|ABC|,|nrocliente|:|12|,|ncodalmacen|:|0|}'
  );
  assert.strictEqual(P.filtrosPedidos({}), '{|fecha|:||,|cliente|:||,|nrocliente|:||,|ncodalmacen|:||}');
});

test('closing text: header lines, shortest cents sum, one line per payment type as received', () => {
  const entradas = P.leerResumenCierre('[{"tipopago":"EFECTIVO","total":"10.10"},{"tipopago":"YAPE","total":20.2},{"tipopago":"<b>PLIN</b>","total":"x"}]');
  const texto = P.textoCierre({ nombrecaja: 'CAJA 01', nombrevendedor: 'MARIA\u001b@LOPEZ', nombrealmacen: 'ALMACÉN\nPRINCIPAL', fechaHora: '15/12/2026 10:00', entradas });
  const g = '-'.repeat(32);
  assert.strictEqual(
    texto,
    [
      'Cierre de caja : CAJA 01',
      'Usuario : MARIA@LOPEZ',
      'Almacén : ALMACÉN PRINCIPAL',
      'Fecha y hora : 15/12/2026 10:00',
      g,
      'TOTAL VENTAS : 30.3',
      g,
      'EFECTIVO: S/ 10.10',
      'YAPE: S/ 20.2',
      '<b>PLIN</b>: S/ x',
      '',
    ].join('\n')
  );
  assert.strictEqual(P.textoCierre({ entradas: [] }).split('\n')[5], 'TOTAL VENTAS : 0');
  // Every line fits 58 mm paper (32 columns): a date with seconds goes under its label, a long
  // name or payment type wraps at its blanks, nothing is cut off.
  const largo = P.textoCierre({
    nombrecaja: 'CAJA PRINCIPAL DEL SEGUNDO PISO NORTE',
    fechaHora: '04/01/2027 15:36:33',
    entradas: [{ tipopago: 'TARJETA DE CREDITO VISA INTERNACIONAL', total: '1234.50' }],
  });
  const lineas = largo.split('\n');
  assert.ok(lineas.every((l) => [...l].length <= 32), largo);
  assert.deepStrictEqual(lineas.slice(0, 3), ['Cierre de caja :', 'CAJA PRINCIPAL DEL SEGUNDO PISO', 'NORTE']);
  assert.ok(largo.includes('\nFecha y hora :\n04/01/2027 15:36:33\n'), largo);
  assert.ok(largo.includes('\nTARJETA DE CREDITO VISA\nINTERNACIONAL: S/ 1234.50\n'), largo);
  const pago = P.textoCierre({ entradas: [{ tipopago: 'TARJETA DE CRÉDITO O DÉBITO', total: '12.00' }] });
  assert.ok(pago.endsWith('\nTARJETA DE CRÉDITO O DÉBITO:\nS/ 12.00\n'), pago);
  assert.strictEqual(P.sumaCierre([{ total: '0.1' }, { total: '0.2' }]), '0.3');
  assert.strictEqual(P.sumaCierre([{ total: '1,000.005' }]), '1000.01');
});

test('a closing answer that is not a JSON array is a failure', () => {
  for (const rpta of ['', 'OK', '{"tipopago":"EFECTIVO"}', '"[]"', null, 5, '<html>']) {
    assert.throws(() => P.leerResumenCierre(rpta), /no es una lista/, JSON.stringify(rpta));
  }
  assert.deepStrictEqual(plano(P.leerResumenCierre('[1,{"tipopago":"A","total":"1"},null]')), [{ tipopago: 'A', total: '1' }]);
});

test('closing print job: bare values without the quote, row and JSON delimiters', () => {
  assert.strictEqual(
    P.trabajoCierre(' principal|1 ', 'Cierre de caja : CAJA|"1"¬\nTOTAL VENTAS : 3\n'),
    '{|caccion|:cierrecaja,|cnombreticketera|:principal1,|ctexto|:Cierre de caja : CAJA1\nTOTAL VENTAS : 3\n}'
  );
});

test('closing PDF: A4 portrait, Courier 10 pt, the report text at 15 mm, every line on some page', () => {
  const entradas = Array.from({ length: 90 }, (_, i) => ({ tipopago: `TIPO ${i} <b>`, total: '1.00' }));
  const texto = P.textoCierre({ nombrecaja: 'CAJA 01', nombrevendedor: 'MARIA', nombrealmacen: 'PRINCIPAL', fechaHora: 'hoy', entradas });
  const pdf = P.crearPdfCierre(jsPDF, texto);
  const paginas = pdf.getNumberOfPages();
  assert.strictEqual(paginas, 2);
  for (let i = 1; i <= paginas; i++) {
    const info = pdf.getPageInfo(i);
    assert.strictEqual(Math.round(info.pageContext.mediaBox.topRightX), 595);
    assert.strictEqual(Math.round(info.pageContext.mediaBox.topRightY), 842);
  }
  const crudo = pdf.output();
  assert.match(crudo, /\/BaseFont \/Courier/);
  assert.match(crudo, /\/F\d+ 10 Tf/);
  // x = 15 mm = 42.52 pt, and the first line starts right under the 15 mm top margin.
  const m = /\n42\.519\d* (\d+\.\d+) Td\n\(Cierre de caja : CAJA 01\) Tj/.exec(crudo);
  assert.ok(m, 'the first line at 15 mm from the left');
  const bajoElBorde = 841.89 - Number(m[1]);
  assert.ok(bajoElBorde > 42.5 && bajoElBorde < 42.52 + 10, `first baseline ${bajoElBorde} pt under the top edge`);
  for (const linea of ['TOTAL VENTAS : 90', 'TIPO 0 <b>: S/ 1.00', 'TIPO 89 <b>: S/ 1.00']) {
    assert.ok(crudo.includes(`(${linea})`), linea);
  }
});

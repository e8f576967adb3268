'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, simple } = require('../helpers/load-script');

const pagina = cargarScripts(['js/voice-assistant-utils.js']);
const V = pagina.window.NorvekVoiceUtils;

const p = (codigo, nombre, precio = 1) => ({ NCODPRODUCTO: codigo, CPRODUCTODESC: nombre, NPRECIO: precio, COBSERVACIONES: '' });

test('spoken orders become intents with product, quantity, document, payment and amount', async (t) => {
  const casos = [
    ['Agrégame dos panes en boleta', { intent: 'agregar_producto', productQuery: 'panes', quantity: 2, documentType: '03', paymentMethod: '', paidAmount: null }],
    ['Quiero llevar tres gaseosas', { intent: 'agregar_producto', productQuery: 'gaseosas', quantity: 3 }],
    ['vende media de queso', { intent: 'agregar_producto', productQuery: 'queso', quantity: 0.5 }],
    ['agrega 12 galletas', { intent: 'agregar_producto', productQuery: 'galletas', quantity: 12 }],
    ['Añade diez unidades de azúcar al carrito, por favor', { intent: 'agregar_producto', productQuery: 'azucar', quantity: 10 }],
    // A decimal comma or point between digits is a decimal, not two numbers.
    ['agrega 1,5 kilos de arroz', { intent: 'agregar_producto', productQuery: 'kilos de arroz', quantity: 1.5 }],
    [
      'Realiza una venta con cinco galletas en factura y paga con Yape',
      { intent: 'agregar_producto', productQuery: 'galletas', quantity: 5, documentType: '01', paymentMethod: 'yape', paidAmount: null },
    ],
    ['pon un pan y paga con efectivo', { intent: 'agregar_producto', productQuery: 'pan', quantity: 1, paymentMethod: 'efectivo', paidAmount: null }],
    ['pon un pan, recibido 20', { intent: 'agregar_producto', productQuery: 'pan', quantity: 1, paymentMethod: '', paidAmount: 20 }],
    ['hola, quiero llevar un pan', { intent: 'agregar_producto', productQuery: 'pan', quantity: 1 }],
    ['agrega cero panes', { intent: 'agregar_producto', productQuery: 'cero panes', quantity: 1 }],
    ['agrega 0 panes', { intent: 'agregar_producto', productQuery: 'panes', quantity: 1 }],
    ['Cuánto cuesta el arroz', { intent: 'buscar_producto', productQuery: 'arroz' }],
    ['¿Hay leche evaporada?', { intent: 'buscar_producto', productQuery: 'leche evaporada' }],
    ['Paga con Yape', { intent: 'seleccionar_pago', paymentMethod: 'yape', paidAmount: null }],
    ['pago s/ 35.50 con tarjeta', { intent: 'seleccionar_pago', paymentMethod: 'tarjeta', paidAmount: 35.5 }],
    ['forma de pago plin recibido 40', { intent: 'seleccionar_pago', paymentMethod: 'plin', paidAmount: 40 }],
    ['usa factura', { intent: 'seleccionar_comprobante', documentType: '01' }],
    ['cambia a boleta', { intent: 'seleccionar_comprobante', documentType: '03' }],
    ['emitir en ticket', { intent: 'seleccionar_comprobante', documentType: '12' }],
    ['Qué tiempo hará mañana', { intent: 'fuera_de_alcance', scope: 'out_of_scope' }],
    ['busca en Google el precio del pan', { intent: 'fuera_de_alcance', scope: 'out_of_scope' }],
    ['cuánto es el vuelto', { intent: 'no_entendida', scope: 'pos' }],
    // Voice never cancels a sale: "cancelar" is not an order of this point of sale.
    ['cancelar', { intent: 'fuera_de_alcance', scope: 'out_of_scope' }],
    ['cancelar la venta', { intent: 'no_entendida', scope: 'pos' }],
    ['', { intent: 'no_entendida', scope: 'pos' }],
    ['   ', { intent: 'no_entendida', scope: 'pos' }],
  ];
  for (const [texto, esperado] of casos) {
    await t.test(JSON.stringify(texto), () => {
      const r = simple(V.interpretarComandoPos(texto));
      for (const [campo, valor] of Object.entries(esperado)) assert.deepEqual(r[campo], valor, campo);
      if (!('scope' in esperado)) assert.equal(r.scope, 'pos');
      assert.equal(r.transcript, texto.trim());
    });
  }
});

test('an order that is not text is read as nothing heard', () => {
  // A malformed event may carry anything where the transcript should be.
  for (const valor of [null, undefined, {}, ['agrega dos panes'], { toString: null }, true]) {
    assert.deepEqual(simple(V.interpretarComandoPos(valor)), { scope: 'pos', intent: 'no_entendida', transcript: '' });
  }
  assert.equal(V.interpretarComandoPos(42).intent, 'fuera_de_alcance');
});

test('markup in a transcript never reaches the product query', () => {
  const r = V.interpretarComandoPos('<img src=x onerror="alert(1)"> agrega dos <b>panes</b>');
  assert.equal(r.intent, 'agregar_producto');
  assert.equal(r.quantity, 2);
  assert.equal(r.productQuery, 'b panes b');
  assert.equal(r.transcript, '<img src=x onerror="alert(1)"> agrega dos <b>panes</b>', 'kept verbatim, for text display only');
});

test('normalising: accents and ñ folded, punctuation to spaces, lower case', async (t) => {
  for (const [entrada, esperado] of [
    ['  Ñandú   PIÑA! ', 'nandu pina'],
    ['S/ 20.50', 's 20 50'],
    ['Agrégame\tdos\npanes', 'agregame dos panes'],
    [null, ''],
    [undefined, ''],
    [7, '7'],
  ]) {
    await t.test(JSON.stringify(entrada), () => assert.equal(V.normalizarTexto(entrada), esperado));
  }
});

test('word similarity is one minus the edit distance over the longer word', async (t) => {
  for (const [a, b, esperado] of [
    ['gaseoza', 'GASEOSA', 6 / 7],
    ['pan', 'pan', 1],
    ['', '', 1],
    ['pan', '', 0],
    ['kitten', 'sitting', 1 - 3 / 7],
    ['Azúcar', 'azucar', 1],
  ]) {
    await t.test(`${a}/${b}`, () => assert.ok(Math.abs(V.similitudPalabras(a, b) - esperado) < 1e-12));
  }
});

test('product scores: exact, prefix, contained, then matched words with plural and transcription tolerance', async (t) => {
  const casos = [
    // [catalog name, spoken name, score or null when it does not match at all, complete match]
    ['PAN', 'pan', 1000, true],
    ['PAN FRANCES', 'pan', 800 - 11, true],
    ['LECHE EVAPORADA', 'evaporada', 650 - 15, true],
    ['GALLETA SODA', 'galletas', 500 - 12, true],
    ['GASEOSA', 'gaseoza', 500 - 7, true],
    ['GASEOSA', 'gaxeoza', null],
    ['PAN', 'panes', 500 - 3, true],
    ['LIMONCITO', 'limones', 500 - 9, true],
    ['QUESO FRESCO', 'queso de cabra', 250 - 12, false],
    ['ACEITE VEGETAL', 'arroz', null],
    // Stop words alone are not a product.
    ['ACEITE VEGETAL', 'de la', null],
    // Short words match only whole words (or a spoken plural), never inside longer ones.
    ['LECHE DE VACA', 'cuaderno', null],
    ['PAN DE YEMA', 'desinfectantes', null],
    ['PANETON', 'pan', null],
    ['ACEITE', 'te', null],
    ['TE FILTRANTE', 'te', 800 - 12, false],
    ['SAL DE MESA', 'sal', 800 - 11, true],
    ['HARINA SIN PREPARAR', 'sin', 650 - 19, true],
    ['PAN FRANCES', 'panes', 500 - 11, true],
    ['LIMON SAL', 'sales', 500 - 9, true],
  ];
  for (const [nombre, consulta, puntaje, completa] of casos) {
    await t.test(`${nombre} ← ${consulta}`, () => {
      const r = V.buscarProductos([p(1, nombre)], consulta);
      if (puntaje === null) return assert.equal(r.length, 0);
      assert.equal(r.length, 1);
      assert.equal(r[0].puntaje, Math.round(puntaje * 100) / 100);
      assert.equal(r[0].coincidenciaCompleta, completa);
    });
  }
});

test('search: best first, ties in catalog order, limit 8 by default and never below 1', () => {
  const catalogo = [
    p(10, 'ARROZ EXTRA', '4.50'),
    p(11, 'ARROZ SUPERIOR', 5),
    p(12, 'ARROZ', null),
    p(13, 'ACEITE', 9),
    p(14, 'ARROZ CHAUFA', 'S/ 7,90'),
    null,
    'ARROZ',
  ];
  const r = simple(V.buscarProductos(catalogo, 'arroz'));
  assert.deepEqual(
    r.map((x) => [x.id, x.puntaje]),
    [
      ['12', 1000],
      ['10', 789],
      ['14', 788],
      ['11', 786],
    ]
  );
  assert.deepEqual(r[0], { id: '12', nombre: 'ARROZ', precio: 0, observaciones: '', puntaje: 1000, coincidenciaCompleta: true });
  assert.equal(r.find((x) => x.id === '14').precio, 7.9);
  assert.equal(r.find((x) => x.id === '10').precio, 4.5);

  const iguales = Array.from({ length: 12 }, (_, i) => p(100 + i, 'PAN DULCE'));
  assert.deepEqual(Array.from(V.buscarProductos(iguales, 'pan'), (x) => x.id), ['100', '101', '102', '103', '104', '105', '106', '107']);
  assert.equal(V.buscarProductos(iguales, 'pan', 0).length, 1);
  assert.equal(V.buscarProductos(iguales, 'pan', 3).length, 3);
  assert.equal(V.buscarProductos(iguales, 'pan', 'muchos').length, 8);
  assert.deepEqual(simple(V.buscarProductos('no es un catálogo', 'pan')), []);
  assert.deepEqual(simple(V.buscarProductos(iguales, '')), []);
});

test('a description changed in place is scored by its new text', () => {
  const producto = p(1, 'PAN');
  assert.equal(V.buscarProductos([producto], 'pan')[0].puntaje, 1000);
  producto.CPRODUCTODESC = 'QUESO';
  assert.equal(V.buscarProductos([producto], 'pan').length, 0);
});

test('reliable pick: exact name, a lone result, or a complete match ahead by 25 or more', async (t) => {
  const r = (nombre, puntaje, completa = true) => ({ id: nombre, nombre, precio: 1, observaciones: '', puntaje, coincidenciaCompleta: completa });
  const casos = [
    ['exact name wins wherever it stands', [r('PAN DULCE', 600), r('Pan', 300, false)], 'pan', 'Pan'],
    ['a single result, even partial', [r('QUESO FRESCO', 238, false)], 'queso de cabra', 'QUESO FRESCO'],
    ['first not complete', [r('A', 450, false), r('B', 100)], 'x', null],
    ['second missing or partial', [r('A', 450), r('B', 449, false)], 'x', 'A'],
    ['ahead by 30', [r('A', 450), r('B', 420)], 'x', 'A'],
    ['ahead by exactly 25', [r('A', 450), r('B', 425)], 'x', 'A'],
    ['ahead by 20: ask', [r('A', 450), r('B', 430)], 'x', null],
    ['nothing', [], 'x', null],
    ['not a list', 'A', 'x', null],
  ];
  for (const [nombre, resultados, consulta, esperado] of casos) {
    await t.test(nombre, () => {
      const elegido = V.elegirProductoConfiable(resultados, consulta);
      assert.equal(elegido ? elegido.nombre : null, esperado);
    });
  }
});

test('misheard plurals still find one product to propose', () => {
  const catalogo = [p(1, 'GASEOSA COLA 500ML', 2.5), p(2, 'GALLETA SODA', 1.2), p(3, 'AGUA MINERAL', 1.5)];
  for (const [dicho, id] of [['gaseozas', '1'], ['galletas', '2'], ['aguas', '3']]) {
    const resultados = V.buscarProductos(catalogo, dicho);
    assert.equal(V.elegirProductoConfiable(resultados, dicho).id, id, dicho);
  }
});

test('document kind from a spoken or given word, first match in factura, boleta, ticket order', async (t) => {
  for (const [valor, codigo] of [
    ['Factura', '01'],
    ['f', '01'],
    ['factura o boleta', '01'],
    ['B', '03'],
    ['Boleta electrónica', '03'],
    ['nota de venta', '12'],
    ['TICKET', '12'],
    ['t', '12'],
    ['recibo', ''],
    ['', ''],
    [null, ''],
  ]) {
    await t.test(JSON.stringify(valor), () => assert.equal(V.mapearTipoDocumento(valor), codigo));
  }
});

test('proposal: catalog names and prices by identifier; bad identifiers and quantities set aside', () => {
  const catalogo = [p(7, 'PAN FRANCES', '0.50'), p('8', 'LECHE', 4.2), p(9, 'SIN PRECIO', null)];
  const propuesta = simple(
    V.crearPropuesta(
      {
        items: [
          { product_id: '7', quantity: 4 },
          { id: 8, quantity: 0.5 },
          { product_id: 9, quantity: 1 },
          { product_id: '99', quantity: 1 },
          { quantity: 2 },
          { product_id: '7', quantity: 0 },
          { product_id: '7', quantity: -1 },
          { product_id: '7', quantity: 'dos' },
          null,
        ],
        document_type: 'boleta',
        payment_method: '  Yape ',
        paid_amount: 20,
      },
      catalogo
    )
  );
  assert.equal(propuesta.id, `voz-${pagina.reloj.ahora()}`);
  assert.deepEqual(propuesta.items, [
    { id: '7', nombre: 'PAN FRANCES', precio: 0.5, cantidad: 4 },
    { id: '8', nombre: 'LECHE', precio: 4.2, cantidad: 0.5 },
    { id: '9', nombre: 'SIN PRECIO', precio: null, cantidad: 1 },
  ]);
  assert.deepEqual(propuesta.noEncontrados, ['99', 'sin código', '7', '7', '7', 'sin código']);
  assert.equal(propuesta.tipoDocumento, '03');
  assert.equal(propuesta.formaPago, 'Yape');
  assert.equal(propuesta.montoPagado, 20);
  assert.equal(propuesta.requiereConfirmacion, true);
});

test('proposal from malformed arguments is empty, never an exception', async (t) => {
  const catalogo = [p(1, 'PAN')];
  for (const args of [null, undefined, 'items', 42, { items: 'pan' }, { items: [1, 'x'] }, { paid_amount: -5 }, { paid_amount: '20' }, { payment_method: { a: 1 } }]) {
    await t.test(JSON.stringify(args) ?? 'undefined', () => {
      const r = V.crearPropuesta(args, catalogo);
      assert.equal(r.items.length, 0);
      assert.equal(r.montoPagado, null);
      assert.equal(r.formaPago, '');
      assert.equal(r.tipoDocumento, '');
    });
  }
  assert.equal(V.crearPropuesta({ items: [{ product_id: 1, quantity: 1 }] }, 'no catálogo').noEncontrados[0], '1');
});

test('a megabyte of transcript or query is cut, not searched word by word', { timeout: 20000 }, () => {
  const catalogo = Array.from({ length: 2000 }, (_, i) => p(i, `LECHE EVAPORADA LOTE ${i}`));
  const orden = V.interpretarComandoPos('agrega dos ' + 'panes con leche '.repeat(70000));
  assert.equal(orden.intent, 'agregar_producto');
  assert.equal(orden.quantity, 2);
  assert.ok(orden.productQuery.length < 1000, String(orden.productQuery.length));
  assert.ok(orden.transcript.length > 1_000_000, 'the transcript itself is kept whole');
  const r = V.buscarProductos(catalogo, 'zzzz '.repeat(200000));
  assert.deepEqual(simple(r), []);
});

'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const { cargarScripts, simple, AlmacenFalso } = require('../helpers/load-script');

const pagina = cargarScripts(['js/payment-utils.js', 'js/voice-assistant-utils.js', 'js/voice-assistant-tools.js']);
const T = pagina.window.NorvekVoiceTools;

const p = (codigo, nombre, precio) => ({ NCODPRODUCTO: codigo, CPRODUCTODESC: nombre, NPRECIO: precio, COBSERVACIONES: '' });

const CATALOGO = [
  p(1, 'PAN FRANCES', '0.50'),
  p(2, 'GASEOSA COLA 500ML', 2.5),
  p(3, 'GASEOSA COLA 1L', 4),
  p(4, 'GALLETA SODA', 1.2),
  p(5, 'LECHE EVAPORADA', 4.2),
];
const DOCUMENTOS = [
  { valor: '01', texto: 'FACTURA ELECTRONICA' },
  { valor: '03', texto: 'BOLETA ELECTRONICA' },
  { valor: '12', texto: 'TICKET NOTA DE VENTA' },
];
const PAGOS = ['Seleccione', 'EFECTIVO', 'YAPE / PLIN', 'TARJETA'];

const llamar = (name, args, entorno = { catalogo: CATALOGO }) =>
  simple(T.ejecutarHerramienta({ name, call_id: 'c1', arguments: typeof args === 'string' ? args : JSON.stringify(args) }, entorno));

test('malformed tool calls are refusals the model can relay, never exceptions', async (t) => {
  const invalidos = [null, undefined, 'x', {}, { name: 'buscar_productos' }, { name: 'buscar_productos', arguments: '{"query":' }];
  for (const argumentos of ['null', '[]', '42', '"pan"', '']) invalidos.push({ name: 'buscar_productos', arguments: argumentos });
  invalidos.push({ name: 'buscar_productos', arguments: { query: 'pan' } });
  for (const llamada of invalidos) {
    await t.test(JSON.stringify(llamada) ?? 'undefined', () => {
      const r = simple(T.ejecutarHerramienta(llamada, { catalogo: CATALOGO }));
      assert.deepEqual(r, { resultado: { source: 'norvek_pos_local', ok: false, error: 'Argumentos inválidos.' }, propuesta: null });
    });
  }
  await t.test('unknown or emitting tools are not allowed', () => {
    for (const nombre of ['emitir_venta', '', undefined]) {
      assert.deepEqual(llamar(nombre, {}).resultado, { source: 'norvek_pos_local', ok: false, error: 'Acción no permitida por el punto de venta.' });
    }
  });
  await t.test('arguments of the wrong shape inside valid JSON', () => {
    assert.equal(llamar('preparar_venta_por_nombre', { items: 'pan' }).resultado.ok, false);
    assert.equal(llamar('preparar_venta_por_nombre', { items: [null, 7] }).resultado.code, 'PRODUCT_NOT_FOUND');
    assert.deepEqual(llamar('preparar_venta', { items: 3 }).resultado.missing_product_ids, []);
    assert.equal(llamar('buscar_productos', { query: { a: 1 } }).resultado.query, '');
    assert.equal(llamar('buscar_productos', { query: 'pan' }, null).resultado.results.length, 0);
  });
});

test('preparar_venta_por_nombre: a reliable pick is proposed; missing or unclear names show nothing', async (t) => {
  await t.test('found, with document, payment and amount', () => {
    const { resultado, propuesta } = llamar('preparar_venta_por_nombre', {
      items: [
        { product_query: 'panes franceses', quantity: 4 },
        { product_query: 'galletas', quantity: -2 },
      ],
      document_type: 'boleta',
      payment_method: 'yape',
      paid_amount: 10,
    });
    assert.equal(resultado.ok, true);
    assert.equal(resultado.proposal_id, propuesta.id);
    assert.equal(resultado.requires_visual_confirmation, true);
    assert.deepEqual(resultado.selected_items, [
      { product_id: '1', name: 'PAN FRANCES', quantity: 4, unit_price: 0.5 },
      { product_id: '4', name: 'GALLETA SODA', quantity: 1, unit_price: 1.2 },
    ]);
    assert.equal(propuesta.tipoDocumento, '03');
    assert.equal(propuesta.formaPago, 'yape');
    assert.equal(propuesta.montoPagado, 10);
  });
  await t.test('one missing name refuses the whole order', () => {
    const { resultado, propuesta } = llamar('preparar_venta_por_nombre', {
      items: [{ product_query: 'pan', quantity: 1 }, { product_query: 'caviar', quantity: 1 }, { quantity: 1 }],
    });
    assert.equal(propuesta, null);
    assert.equal(resultado.ok, false);
    assert.equal(resultado.code, 'PRODUCT_NOT_FOUND');
    assert.deepEqual(resultado.not_found, ['caviar', 'producto sin nombre']);
    assert.match(resultado.instruction, /no existen en el catálogo local/);
  });
  await t.test('two close presentations ask, listing id, name and price', () => {
    const { resultado, propuesta } = llamar('preparar_venta_por_nombre', { items: [{ product_query: 'gaseosa cola', quantity: 2 }] });
    assert.equal(propuesta, null);
    assert.equal(resultado.code, 'AMBIGUOUS_PRODUCT');
    assert.deepEqual(resultado.ambiguities, [
      {
        query: 'gaseosa cola',
        options: [
          { product_id: '3', name: 'GASEOSA COLA 1L', price: 4 },
          { product_id: '2', name: 'GASEOSA COLA 500ML', price: 2.5 },
        ],
      },
    ]);
    assert.match(resultado.instruction, /^Pregunta cuál de las opciones locales/);
  });
  await t.test('ambiguity lists at most five options', () => {
    const muchos = Array.from({ length: 9 }, (_, i) => p(100 + i, `YOGURT FRESA ${i}00G`, 3));
    const { resultado } = llamar('preparar_venta_por_nombre', { items: [{ product_query: 'yogurt', quantity: 1 }] }, { catalogo: muchos });
    assert.equal(resultado.ambiguities[0].options.length, 5);
  });
});

test('preparar_venta takes catalog identifiers only, all or nothing', () => {
  const refusado = llamar('preparar_venta', { items: [{ product_id: '1', quantity: 2 }, { product_id: '77', quantity: 1 }] });
  assert.equal(refusado.propuesta, null);
  assert.deepEqual(refusado.resultado, {
    source: 'norvek_pos_local',
    ok: false,
    error: 'No se pudieron validar todos los productos contra el catálogo local.',
    missing_product_ids: ['77'],
  });
  assert.equal(llamar('preparar_venta', { items: [] }).resultado.ok, false);

  const { resultado, propuesta } = llamar('preparar_venta', { items: [{ product_id: '5', quantity: 1 }], document_type: 'factura' });
  assert.equal(resultado.ok, true);
  assert.equal(resultado.proposal_id, propuesta.id);
  assert.deepEqual(propuesta.items, [{ id: '5', nombre: 'LECHE EVAPORADA', precio: 4.2, cantidad: 1 }]);
  assert.equal(propuesta.tipoDocumento, '01');
});

test('buscar_productos answers from the catalog and says when to ask', () => {
  const varios = llamar('buscar_productos', { query: ' gaseosa ' }).resultado;
  assert.equal(varios.query, 'gaseosa');
  assert.deepEqual(
    varios.results.map((r) => r.id),
    ['3', '2']
  );
  assert.match(varios.instruction, /pregunta al usuario cuál producto desea/);
  assert.equal(llamar('buscar_productos', { query: 'leche' }).resultado.instruction, 'Usa el id exacto al preparar la venta.');
  assert.deepEqual(llamar('buscar_productos', { query: 'caviar' }).resultado.results, []);
});

test('obtener_contexto_pos returns the context it is given, or a bare one when reading it fails', () => {
  const contexto = T.crearContextoPos({ productCount: 5, store: { company: 'Bodega Sol' } });
  const r = llamar('obtener_contexto_pos', {}, { catalogo: CATALOGO, contexto: () => contexto }).resultado;
  assert.equal(r.ok, true);
  assert.equal(r.source, 'norvek_pos_local');
  assert.equal(r.store.company, 'Bodega Sol');
  assert.match(r.instruction, /^Usa exclusivamente estos datos/);

  const roto = llamar('obtener_contexto_pos', {}, {
    catalogo: CATALOGO,
    contexto: () => {
      throw new Error('sin página');
    },
  }).resultado;
  assert.equal(roto.ok, true);
  assert.deepEqual(roto.catalog, { loaded: true, product_count: 5 });
});

test('a tool result goes back as one function output and one response request', () => {
  const resultado = llamar('buscar_productos', { query: 'pan' }).resultado;
  const eventos = simple(T.eventosResultado('call_9', resultado));
  assert.equal(eventos.length, 2);
  assert.deepEqual(eventos[1], { type: 'response.create' });
  assert.equal(eventos[0].type, 'conversation.item.create');
  assert.equal(eventos[0].item.type, 'function_call_output');
  assert.equal(eventos[0].item.call_id, 'call_9');
  assert.deepEqual(JSON.parse(eventos[0].item.output), resultado);

  const llamadas = T.llamadasDeRespuesta({
    type: 'response.done',
    response: { output: [{ type: 'message' }, null, { type: 'function_call', name: 'buscar_productos', call_id: 'a', arguments: '{}' }] },
  });
  assert.deepEqual(simple(llamadas).map((l) => l.call_id), ['a']);
  for (const malo of [null, {}, { response: null }, { response: { output: 'x' } }]) assert.equal(T.llamadasDeRespuesta(malo).length, 0);
});

test('a transcript read locally: what the panel shows and says, and what it prepares', async (t) => {
  const opciones = { documentos: DOCUMENTOS, pagos: PAGOS };
  const casos = [
    [
      'agrega cuatro panes franceses en boleta',
      {
        intencion: 'Agregar producto',
        accion: 'Propuesta local creada: 4 × PAN FRANCES a S/ 0.50',
        estado: 'Propuesta lista',
        hablar: 'Encontré PAN FRANCES en el catálogo local. Revisa la propuesta y confirma para agregarlo al pedido.',
      },
    ],
    [
      'vende dos caviares',
      {
        accion: 'No se encontró “caviares” en el catálogo local',
        estado: 'No encontrado',
        hablar: 'caviares no existe en el catálogo local de este punto de venta.',
      },
    ],
    [
      'agrega dos gaseosas cola',
      {
        accion: 'Hay varias coincidencias locales: GASEOSA COLA 1L S/ 4.00 · GASEOSA COLA 500ML S/ 2.50',
        estado: 'Elige una opción',
        hablar: 'Encontré varias presentaciones locales. Repite el nombre exacto que aparece en pantalla.',
      },
    ],
    ['agrega al carrito', { accion: 'Falta indicar el nombre del producto', estado: 'Requiere dato', hablar: 'Indica qué producto deseas agregar.' }],
    [
      'cuánto cuesta la leche',
      { intencion: 'Consultar catálogo', accion: 'LECHE EVAPORADA: S/ 4.20', estado: 'Consulta local', hablar: 'Encontré 1 coincidencia en el catálogo local.' },
    ],
    ['busca gaseosa', { accion: 'GASEOSA COLA 1L: S/ 4.00 · GASEOSA COLA 500ML: S/ 2.50', hablar: 'Encontré 2 coincidencias en el catálogo local.' }],
    ['hay caviar', { accion: 'No se encontró “caviar” en el catálogo local', estado: 'No encontrado', hablar: 'caviar no existe en el catálogo local.' }],
    [
      'usa factura',
      { intencion: 'Cambiar comprobante', accion: 'Comprobante seleccionado: FACTURA ELECTRONICA', estado: 'Aplicado', hablar: 'Se seleccionó FACTURA ELECTRONICA.' },
    ],
    [
      'paga con plin',
      { intencion: 'Definir forma de pago', accion: 'Forma de pago seleccionada: plin', estado: 'Aplicado', hablar: 'Se seleccionó plin como forma de pago.' },
    ],
    [
      'paga con transferencia',
      { accion: 'Esa forma de pago no está disponible', estado: 'No disponible', hablar: 'Esa forma de pago no está disponible.' },
    ],
    [
      'qué noticias hay',
      {
        intencion: 'Fuera del punto de venta',
        accion: 'Solicitud bloqueada: no pertenece al punto de venta',
        estado: 'Bloqueado',
        hablar: 'Solo puedo ayudarte con la venta actual de Norvek Pro.',
      },
    ],
    [
      'el cliente',
      {
        intencion: 'Orden no reconocida',
        accion: 'No ejecutaré nada hasta que indiques producto, cantidad, comprobante o pago',
        estado: 'Requiere aclaración',
        hablar: 'No entendí la orden. Puedes decir, por ejemplo, agregar dos garbanzos.',
      },
    ],
    ['', { escuchado: 'No se pudo reconocer la frase', intencion: 'Orden no reconocida' }],
  ];
  for (const [texto, esperado] of casos) {
    await t.test(JSON.stringify(texto), () => {
      const plan = simple(T.interpretarTranscripcion(texto, CATALOGO, opciones));
      const visto = { ...plan.comprension, hablar: plan.hablar };
      for (const [campo, valor] of Object.entries(esperado)) assert.equal(visto[campo], valor, campo);
      if (!('escuchado' in esperado)) assert.equal(plan.comprension.escuchado, texto);
      assert.equal(plan.propuesta !== null, esperado.estado === 'Propuesta lista', 'a dialog only for a proposal');
    });
  }

  await t.test('the proposal carries the heard document, payment and amount', () => {
    const plan = simple(T.interpretarTranscripcion('agrega un pan frances en factura y paga con yape', CATALOGO, opciones));
    assert.equal(plan.propuesta.tipoDocumento, '01');
    assert.equal(plan.propuesta.formaPago, 'yape');
    assert.deepEqual(plan.propuesta.items, [{ id: '1', nombre: 'PAN FRANCES', precio: 0.5, cantidad: 1 }]);
  });
  await t.test('selector choices', () => {
    assert.deepEqual(simple(T.interpretarTranscripcion('cambia a boleta', CATALOGO, opciones).documento), { codigo: '03', texto: 'BOLETA ELECTRONICA' });
    assert.equal(T.interpretarTranscripcion('cambia a boleta', CATALOGO, { documentos: [DOCUMENTOS[2]] }).comprension.estado, 'No disponible');
    assert.deepEqual(simple(T.interpretarTranscripcion('paga con yape', CATALOGO, opciones).pago), { indice: 2, nombre: 'yape' });
    assert.equal(T.interpretarTranscripcion('paga con yape', CATALOGO, null).pago, null);
    assert.equal(T.interpretarTranscripcion('qué clima hace', CATALOGO, opciones).estadoAsistente, 'Listo: puedes indicar una venta');
  });
});

test('payment option: the first whose normalised text contains the name or is contained in it', async (t) => {
  for (const [nombre, indice] of [
    ['plin', 2],
    ['Yape', 2],
    ['efectivo', 1],
    ['pago en efectivo contado', 1],
    ['bitcoin', -1],
    ['', -1],
    [null, -1],
  ]) {
    await t.test(String(nombre), () => assert.equal(T.elegirOpcionPago(PAGOS, nombre), indice));
  }
  await t.test('a blank option is never the match', () => assert.equal(T.elegirOpcionPago(['', '  ', 'YAPE'], 'yape'), 2));
});

test('catalog text with markup stays text: not escaped in what is said, inert in the dialog', () => {
  const nombre = '<img src=x onerror="alert(1)">PAN & MIEL';
  const catalogo = [p(1, nombre, 3)];
  const plan = T.interpretarTranscripcion('agrega dos pan miel', catalogo, {});
  assert.equal(plan.comprension.accion, `Propuesta local creada: 2 × ${nombre} a S/ 3.00`);
  assert.ok(plan.hablar.includes(nombre));

  const { document } = new JSDOM('<ul id="lista"></ul>').window;
  const lista = document.getElementById('lista');
  lista.append(...T.crearElementosPropuesta(document, plan.propuesta));
  assert.equal(lista.querySelector('img'), null);
  assert.equal(lista.querySelectorAll('li').length, 1);
  assert.equal(lista.querySelector('span').textContent, `2 × ${nombre}`);
  assert.equal(lista.querySelector('strong').textContent, 'S/ 6.00');
});

test('the proposal dialog text, the cart lines and the payment amounts', () => {
  const propuesta = pagina.window.NorvekVoiceUtils.crearPropuesta(
    { items: [{ product_id: 1, quantity: 3 }, { product_id: 5, quantity: 0.5 }], document_type: 'ticket', payment_method: 'yape' },
    CATALOGO
  );
  assert.deepEqual(simple(T.describirPropuesta(propuesta)), {
    lineas: [
      { texto: '3 × PAN FRANCES', importe: 'S/ 1.50' },
      { texto: '0.5 × LECHE EVAPORADA', importe: 'S/ 2.10' },
    ],
    documento: 'Ticket nota de venta',
    pago: 'yape',
  });
  assert.deepEqual(simple(T.productosParaCarrito(propuesta))[0], {
    Id: '1',
    CodBarras: '',
    Nombre: 'PAN FRANCES',
    Cantidad: 3,
    Precio: '0.50',
    SubTotal: 0,
    Igv: 0,
    Total: '1.50',
    IsEdit: true,
  });
  // Yape with no amount heard: the amount received is the sale total.
  assert.deepEqual(simple(T.montosPago(propuesta, '27,25')), { montoPagar: '27.25', montoPagado: '27.25' });
  assert.deepEqual(simple(T.montosPago({ ...propuesta, montoPagado: 50 }, 27.25)), { montoPagar: '27.25', montoPagado: '50.00' });
  assert.equal(simple(T.describirPropuesta({ ...propuesta, montoPagado: 50 })).pago, 'yape · recibido S/ 50.00');
  assert.equal(T.montosPago({ ...propuesta, formaPago: '' }, 10), null);
  assert.deepEqual(simple(T.describirPropuesta({ ...propuesta, formaPago: '', montoPagado: 5, tipoDocumento: '' })).pago, 'Sin cambio');
  assert.equal(T.describirPropuesta({ ...propuesta, tipoDocumento: '' }).documento, 'Sin cambio');
  assert.deepEqual(simple(T.productosParaCarrito(null)), []);
  assert.equal(T.montosPago(undefined, 10), null);
});

test('the POS context read off the sale screen and the session', () => {
  const { document } = new JSDOM(`
    <select id="cbodocventa"><option value="01">FACTURA ELECTRONICA</option><option value="12" selected>TICKET NOTA DE VENTA</option></select>
    <select id="cbotipopago"><option>Seleccione</option><option selected> YAPE </option><option></option><option>EFECTIVO</option></select>
    <input id="txtNumeroDni" value="20123456789"><input id="txtrazonsocial" value="<b>Cliente</b> SAC">
    <input id="txttotalventa" value="27,25"><span id="txtpagado">30.00</span><input id="txtvuelto" value="">
    <table><tbody id="tbodyproductos">
      <tr><td class="countable" ncodproducto="1" cproductodesc="PAN FRANCES" ncantidad="3" nprecio="0.50" ntotal="1.50"></td></tr>
      <tr><td class="countable" ncodproducto="" cproductodesc="SIN CODIGO" ncantidad="1" nprecio="1.00" ntotal="1.00"></td></tr>
      <tr><td class="countable" ncodproducto="5" cproductodesc="LECHE" ncantidad="0" nprecio="4.20" ntotal="0.00"></td></tr>
      <tr><td ncodproducto="9" cproductodesc="NO CUENTA" ncantidad="1"></td></tr>
    </tbody></table>`).window;
  const almacen = new AlmacenFalso({ nombreempresa: 'Bodega Sol', nombrealmacen: 'Central', nombrevendedor: 'Ana' });
  const c = simple(T.leerContextoPos(document, almacen, CATALOGO));
  assert.deepEqual(c.store, { company: 'Bodega Sol', warehouse: 'Central', cash_register: '', seller: 'Ana' });
  assert.deepEqual(c.catalog, { loaded: true, product_count: 5 });
  assert.deepEqual(c.current_sale, {
    document_type: 'TICKET NOTA DE VENTA',
    customer_document: '20123456789',
    customer_name: '<b>Cliente</b> SAC',
    payment_method: 'YAPE',
    total: 27.25,
    paid: 30,
    change: 0,
    items: [{ product_id: '1', name: 'PAN FRANCES', quantity: 3, unit_price: 0.5, total: 1.5 }],
  });
  assert.deepEqual(c.available_payment_methods, ['YAPE', 'EFECTIVO']);
  assert.deepEqual(c.allowed_document_types, ['ticket', 'boleta', 'factura']);
  assert.equal(c.source, 'norvek_pos_local');
  assert.equal(c.rules.length, 3);

  const vacio = simple(T.leerContextoPos(null, null, null));
  assert.deepEqual(vacio.catalog, { loaded: false, product_count: 0 });
  assert.deepEqual(vacio.current_sale.items, []);
});

test('transcription prompt: catalog words by how many products carry them, then the most relevant products', () => {
  const prompt = T.construirPromptTranscripcion([
    p(1, 'Leche Gloria con chocolate 1L', 1),
    p(2, 'LECHE GLORIA LIGHT', 1),
    p(3, 'ÑOQUIS DE PAPA', 1),
    p(4, 'leche de soya para niños', 1),
    p(5, '   ', 1),
    null,
  ]);
  const [cabeza, productos] = prompt.split(' Productos frecuentes:');
  assert.ok(cabeza.startsWith('Transcribe literalmente órdenes breves de un punto de venta peruano.'));
  // LECHE in three, GLORIA in two, the rest once in Spanish order (Ñ after N); CON, PARA, DE, 1L dropped.
  assert.ok(cabeza.endsWith('Vocabulario del catálogo: LECHE, GLORIA, CHOCOLATE, LIGHT, NIÑOS, ÑOQUIS, PAPA, SOYA,'), cabeza);
  assert.equal(productos, ' Leche Gloria con chocolate 1L; LECHE GLORIA LIGHT; leche de soya para niños; ÑOQUIS DE PAPA;');

  const grande = Array.from({ length: 2000 }, (_, i) => p(i, `PRODUCTO${i} MARCA${i % 50} SABOR${i % 7}`, 1));
  const largo = T.construirPromptTranscripcion(grande);
  const vocabulario = largo.split(' Productos frecuentes:')[0];
  assert.ok(vocabulario.length <= 1800 && vocabulario.length > 1780, String(vocabulario.length));
  assert.ok(largo.length <= 3000 && largo.length > 2950, String(largo.length));
  assert.ok(largo.endsWith(';'));
});

test('session configuration: transcription in Spanish, no turn detection, the four tools and the context', () => {
  const contexto = T.crearContextoPos({ productCount: 5 });
  const c = simple(T.crearConfiguracionSesion(CATALOGO, contexto));
  assert.equal(c.type, 'session.update');
  assert.equal(c.session.type, 'realtime');
  assert.deepEqual(c.session.audio.input.transcription, { model: 'gpt-4o-transcribe', language: 'es', prompt: T.construirPromptTranscripcion(CATALOGO) });
  assert.equal(c.session.audio.input.turn_detection, null);
  assert.equal(c.session.tool_choice, 'auto');
  assert.deepEqual(
    c.session.tools.map((h) => [h.type, h.name]),
    [
      ['function', 'obtener_contexto_pos'],
      ['function', 'preparar_venta_por_nombre'],
      ['function', 'buscar_productos'],
      ['function', 'preparar_venta'],
    ]
  );
  const porNombre = c.session.tools[1].parameters;
  assert.deepEqual(porNombre.required, ['items']);
  assert.deepEqual(porNombre.properties.items.items.required, ['product_query', 'quantity']);
  assert.deepEqual(porNombre.properties.document_type.enum, ['ticket', 'boleta', 'factura']);
  assert.ok(c.session.instructions.startsWith('IDENTIDAD: Eres el asistente interno del PUNTO DE VENTA Norvek Pro. ALCANCE ESTRICTO:'));
  assert.ok(c.session.instructions.endsWith('CONTEXTO LOCAL INICIAL: ' + JSON.stringify(contexto)));
});

'use strict';
// A transcript or a model's tool call applied to the sale screen: the selectors, the proposal
// dialog and "Confirmar y agregar" through the cart's bulk add. Nothing here emits.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const { cargarScripts } = require('../helpers/load-script');
const { importarVoz } = require('../helpers/voz-modulos');

const T = cargarScripts(['js/payment-utils.js', 'js/voice-assistant-utils.js', 'js/voice-assistant-tools.js']).window.NorvekVoiceTools;
let crearPropuestas;
test.before(async () => {
  ({ crearPropuestas } = await importarVoz('propuestas.js'));
});

const p = (codigo, nombre, precio) => ({ NCODPRODUCTO: codigo, CPRODUCTODESC: nombre, NPRECIO: precio, COBSERVACIONES: '' });
const CATALOGO = [
  p(107, 'GARBANZOS X KG', 17.4),
  p(201, 'GASEOSA <b>COLA</b> 1L', 4),
  p(300, 'PAN DE YEMA', 0.5),
  p(410, 'QUESO FRESCO SIN PRECIO', null),
  p(501, 'ACEITE VEGETAL 1L', 9.5),
  p(502, 'ACEITE VEGETAL 5L', 42),
];

const PAGINA = `
  <select id="cbodocventa"><option value="01">FACTURA ELECTRONICA</option><option value="03">BOLETA ELECTRONICA</option><option value="12" selected>TICKET NOTA DE VENTA</option></select>
  <span id="txtdocumentoventa">TICKET NOTA DE VENTA</span>
  <select id="cbotipopago"><option>Seleccione</option><option>EFECTIVO</option><option>YAPE</option><option>PLIN</option><option>TARJETA</option></select>
  <output id="txttotalventa">0.00</output><input id="txtmontopagar" value="0.00"><input id="txtmontopagado">
  <button id="btnpagarmodal">Pagar</button>
  <div id="vozOpciones" hidden></div>
  <ul id="listaPropuestaVoz"></ul><strong id="propuestaVozDocumento"></strong><strong id="propuestaVozPago"></strong>`;

function montar({ usarItems } = {}) {
  const dom = new JSDOM(`<body>${PAGINA}</body>`);
  const doc = dom.window.document;
  const r = { comprension: {}, habla: [], avisos: [], agregados: [], abierto: 0, cerrado: 0, pausas: [], pagos: 0, cambios: [] };
  doc.getElementById('btnpagarmodal').addEventListener('click', () => r.pagos++);
  for (const id of ['cbodocventa', 'cbotipopago']) doc.getElementById(id).addEventListener('change', (ev) => r.cambios.push([id, ev.target.value, ev.bubbles]));
  const propuestas = crearPropuestas({
    doc,
    herramientas: T,
    catalogo: () => CATALOGO,
    almacen: { getItem: () => null },
    comprension: (c) => ['escuchado', 'intencion', 'accion', 'estado'].forEach((k, i) => c[i] !== undefined && (r.comprension[k] = c[i])),
    estado: () => {},
    hablar: (t) => r.habla.push(t),
    aviso: (m, t) => r.avisos.push([m, t]),
    usarItems:
      usarItems ||
      (async (items) => {
        r.agregados.push(JSON.parse(JSON.stringify(items)));
        doc.getElementById('txttotalventa').textContent = items.reduce((s, i) => s + i.cantidad * i.precio, 0).toFixed(2);
        return items.length;
      }),
    pausarMicrofono: (si) => r.pausas.push(si),
    abrirDialogo: () => r.abierto++,
    cerrarDialogo: () => r.cerrado++,
  });
  const $ = (id) => doc.getElementById(id);
  return { propuestas, doc, r, $ };
}

test('a spoken order becomes a proposal; confirming adds the lines, sets the document and pays with the total', async () => {
  const { propuestas, r, $ } = montar();
  propuestas.procesarTranscripcionLocal('agrega dos garbanzos en boleta y paga con yape');
  assert.equal(r.abierto, 1);
  assert.deepEqual(r.pausas, [true], 'the microphone is muted while the dialog is open');
  assert.deepEqual(Array.from($('listaPropuestaVoz').children, (li) => li.textContent), ['2 × GARBANZOS X KGS/ 34.80']);
  assert.equal($('propuestaVozDocumento').textContent, 'Boleta electrónica');
  assert.equal($('propuestaVozPago').textContent, 'yape');
  assert.equal(r.comprension.estado, 'Propuesta lista');
  assert.deepEqual(r.agregados, [], 'nothing reaches the cart before confirming');
  assert.equal($('cbodocventa').value, '12', 'nor the document selector');

  assert.equal(await propuestas.aplicarPropuesta(), true);
  assert.deepEqual(r.agregados, [[{ codigo: '107', descripcion: 'GARBANZOS X KG', cantidad: 2, precio: 17.4 }]]);
  assert.equal($('cbodocventa').value, '03');
  assert.equal($('txtdocumentoventa').textContent, 'BOLETA ELECTRONICA');
  assert.equal($('cbotipopago').selectedOptions[0].text, 'YAPE');
  assert.deepEqual(r.cambios, [['cbodocventa', '03', true], ['cbotipopago', 'YAPE', true]]);
  assert.equal($('txtmontopagar').value, '34.80');
  assert.equal($('txtmontopagado').value, '34.80', 'no amount heard: the amount received is the total');
  assert.equal(r.pagos, 1);
  assert.equal(r.cerrado, 1);
  assert.deepEqual(r.comprension, {
    escuchado: 'agrega dos garbanzos en boleta y paga con yape',
    intencion: 'Propuesta confirmada',
    accion: '1 producto agregado al pedido; la venta aún no fue emitida',
    estado: 'Pedido preparado',
  });
  assert.equal(r.habla.at(-1), 'Pedido preparado. Revisa los datos y pulsa Emitir para registrar la venta.');
  assert.equal(await propuestas.aplicarPropuesta(), false, 'an applied proposal is gone');
  assert.equal(r.agregados.length, 1);
});

test('a tool call with an amount received and "plin" fills the amount heard; without payment nothing is paid', async (t) => {
  await t.test('with payment', async () => {
    const { propuestas, r, $ } = montar();
    const eventos = propuestas.ejecutarHerramienta({
      name: 'preparar_venta',
      call_id: 'c1',
      arguments: JSON.stringify({ items: [{ product_id: '107', quantity: 1 }], payment_method: 'plin', paid_amount: 50 }),
    });
    assert.equal(eventos[0].item.call_id, 'c1');
    assert.equal(JSON.parse(eventos[0].item.output).ok, true);
    assert.equal($('propuestaVozPago').textContent, 'plin · recibido S/ 50.00');
    await propuestas.aplicarPropuesta();
    assert.equal($('cbotipopago').selectedOptions[0].text, 'PLIN');
    assert.equal($('txtmontopagado').value, '50.00');
    assert.equal(r.pagos, 1);
  });
  await t.test('without payment', async () => {
    const { propuestas, r, $ } = montar();
    propuestas.procesarTranscripcionLocal('agrega un garbanzos x kg');
    await propuestas.aplicarPropuesta();
    assert.equal(r.agregados.length, 1);
    assert.equal(r.pagos, 0);
    assert.equal($('cbotipopago').selectedIndex, 0);
    assert.equal($('txtmontopagado').value, '');
  });
});

test('readings that change a selector or refuse open no dialog', async (t) => {
  const casos = [
    ['paga con plin', { estado: 'Aplicado', accion: 'Forma de pago seleccionada: plin' }, (m) => assert.equal(m.$('cbotipopago').selectedOptions[0].text, 'PLIN')],
    ['usa factura', { estado: 'Aplicado', accion: 'Comprobante seleccionado: FACTURA ELECTRONICA' }, (m) => assert.equal(m.$('txtdocumentoventa').textContent, 'FACTURA ELECTRONICA')],
    ['agrega dos turrones', { estado: 'No encontrado', accion: 'No se encontró “turrones” en el catálogo local' }, () => {}],
    ['qué tiempo hará mañana', { estado: 'Bloqueado' }, () => {}],
  ];
  for (const [texto, esperado, revisar] of casos) {
    await t.test(texto, () => {
      const m = montar();
      m.propuestas.procesarTranscripcionLocal(texto);
      assert.equal(m.r.abierto, 0);
      for (const [k, v] of Object.entries(esperado)) assert.equal(m.r.comprension[k], v);
      assert.ok(m.r.habla.length === 1);
      revisar(m);
    });
  }
});

test('catalog names with markup are shown as text in the dialog', () => {
  const { propuestas, $ } = montar();
  propuestas.ejecutarHerramienta({ name: 'preparar_venta', call_id: 'c', arguments: JSON.stringify({ items: [{ product_id: '201', quantity: 1 }] }) });
  assert.equal($('listaPropuestaVoz').querySelector('b'), null);
  assert.match($('listaPropuestaVoz').textContent, /GASEOSA <b>COLA<\/b> 1L/);
});

test('a cart refusal keeps the proposal; only a refusal without its own dialog is alerted', async (t) => {
  for (const [nombre, error, avisos] of [
    ['stock dialog already shown', Object.assign(new Error('sin stock'), { stockModalMostrado: true }), 0],
    ['other failure', new Error('No se pudo validar el stock'), 1],
  ]) {
    await t.test(nombre, async () => {
      const m = montar({
        usarItems: async () => {
          throw error;
        },
      });
      m.propuestas.procesarTranscripcionLocal('agrega un garbanzos x kg en boleta');
      assert.equal(await m.propuestas.aplicarPropuesta(), false);
      assert.equal(m.r.avisos.length, avisos);
      assert.equal(m.r.cerrado, 0);
      assert.equal(m.$('cbodocventa').value, '12', 'nothing else was applied');
      assert.ok(m.propuestas.propuestaActual, 'the proposal stays current');
    });
  }
});

// What the assistant reports after a spoken order and "Confirmar y agregar" is what it did.
// [transcript, what the proposal dialog shows, cart answer, after confirming]
test('a proposal never reports what it did not do', async (t) => {
  const casos = [
    {
      nombre: 'a short description word does not match inside a spoken word',
      texto: 'agrega dos desinfectantes',
      sinDialogo: { estado: 'No encontrado', accion: 'No se encontró “desinfectantes” en el catálogo local' },
    },
    {
      nombre: 'a payment method the shop does not take leaves the payment untouched',
      texto: 'agrega dos garbanzos y paga con transferencia',
      pago: 'transferencia · no disponible, el pago no se modificará',
      agregados: [['107', 2]],
      despues: {
        estado: 'Pedido incompleto',
        accion: '1 producto agregado al pedido; la venta aún no fue emitida; la forma de pago transferencia no está disponible y el pago no se modificó',
        habla: 'Agregué los productos. La forma de pago transferencia no está disponible; el pago no se modificó. Revisa el pedido antes de emitir.',
      },
      pagos: 0,
    },
    {
      nombre: 'an item without a price is named as not added and nothing is paid',
      texto: 'agrega un queso fresco sin precio y paga con yape',
      lineas: ['1 × QUESO FRESCO SIN PRECIOSin precio · no se agregará'],
      agregados: [],
      despues: {
        intencion: 'Propuesta no aplicada',
        estado: 'Sin cambios',
        accion: 'No se agregó ningún producto al pedido; sin precio, no se agregó QUESO FRESCO SIN PRECIO',
        habla: 'No se agregó ningún producto al pedido.',
      },
      pagos: 0,
    },
    {
      nombre: 'a line the cart drops is not counted as added',
      texto: 'agrega dos garbanzos y paga con yape',
      carrito: async () => 0,
      agregados: [],
      despues: { estado: 'Sin cambios', accion: 'No se agregó ningún producto al pedido; el carrito no aceptó 1 producto' },
      pagos: 0,
    },
  ];
  for (const c of casos) {
    await t.test(c.nombre, async () => {
      const vistos = [];
      const m = montar(
        c.carrito && {
          usarItems: async (items) => {
            vistos.push(items);
            return c.carrito(items);
          },
        }
      );
      m.propuestas.procesarTranscripcionLocal(c.texto);
      if (c.sinDialogo) {
        assert.equal(m.r.abierto, 0);
        for (const [k, v] of Object.entries(c.sinDialogo)) assert.equal(m.r.comprension[k], v);
        return;
      }
      assert.equal(m.r.abierto, 1);
      if (c.pago) assert.equal(m.$('propuestaVozPago').textContent, c.pago);
      if (c.lineas) assert.deepEqual(Array.from(m.$('listaPropuestaVoz').children, (li) => li.textContent), c.lineas);
      await m.propuestas.aplicarPropuesta();
      const agregados = (m.r.agregados[0] || []).map((i) => [i.codigo, i.cantidad]);
      assert.deepEqual(agregados, c.agregados);
      if (c.carrito) assert.equal(vistos.length, 1);
      for (const [k, v] of Object.entries(c.despues)) {
        if (k === 'habla') assert.equal(m.r.habla.at(-1), v);
        else assert.equal(m.r.comprension[k], v, k);
      }
      assert.equal(m.r.pagos, c.pagos, 'Pagar is not pressed');
      assert.equal(m.$('cbotipopago').selectedIndex, 0, 'the payment selector is left as it was');
      assert.equal(m.$('txtmontopagado').value, '');
      assert.equal(m.r.cerrado, 1);
      assert.equal(m.propuestas.propuestaActual, null);
    });
  }
});

test('"Hay varias coincidencias" offers each option; the one picked becomes the proposal', async () => {
  const { propuestas, r, $ } = montar();
  propuestas.procesarTranscripcionLocal('agrega tres aceite vegetal en boleta y paga con plin');
  assert.equal(r.comprension.estado, 'Elige una opción');
  assert.equal(r.abierto, 0);
  const botones = Array.from($('vozOpciones').querySelectorAll('button'));
  assert.equal($('vozOpciones').hidden, false);
  assert.deepEqual(botones.map((b) => b.textContent), ['ACEITE VEGETAL 1L · S/ 9.50', 'ACEITE VEGETAL 5L · S/ 42.00']);

  botones[1].click();
  assert.equal(r.abierto, 1);
  assert.equal($('vozOpciones').hidden, true, 'the options are gone once one is picked');
  assert.deepEqual(Array.from($('listaPropuestaVoz').children, (li) => li.textContent), ['3 × ACEITE VEGETAL 5LS/ 126.00']);
  assert.equal($('propuestaVozDocumento').textContent, 'Boleta electrónica');
  assert.equal($('propuestaVozPago').textContent, 'plin');
  await propuestas.aplicarPropuesta();
  assert.deepEqual(r.agregados, [[{ codigo: '502', descripcion: 'ACEITE VEGETAL 5L', cantidad: 3, precio: 42 }]]);
  assert.equal($('cbodocventa').value, '03');
  assert.equal($('cbotipopago').selectedOptions[0].text, 'PLIN');
  assert.equal(r.pagos, 1);

  // A later reading that is not a choice clears them.
  propuestas.procesarTranscripcionLocal('agrega tres aceite vegetal');
  assert.equal($('vozOpciones').hidden, false);
  propuestas.procesarTranscripcionLocal('usa factura');
  assert.equal($('vozOpciones').hidden, true);
  assert.equal($('vozOpciones').children.length, 0);
});

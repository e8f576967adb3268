'use strict';
// The past-sales panel as a child component, mounted with Vue's full build from its template
// file under a root assembled from the view's mixins: the rows' actions that belong to the sale
// reach the view's methods through named events, an annulled row asks for nothing, and the
// warehouses it found are the view's for the sales analysis.
const test = require('node:test');
const assert = require('node:assert/strict');
const { paginaVue } = require('../helpers/pagina-vue');
const { cargarEn, leerPanel } = require('../helpers/load-script');

const SCRIPTS = ['js/norvek-storage.js', 'js/norvek-palabras.js', 'js/row-text.js', 'js/payment-utils.js', 'js/vista/registro.js', 'js/pedidos-utils.js', 'js/cargar-venta/norvek-panel-cargar-venta.js', 'js/vista/cargar-venta.js'];
const PLANTILLA = leerPanel('js/cargar-venta/cargar-venta.panel.html');

const CABECERA = ['CODIGO', 'FECHA', 'NOMBRE CLIENTE', 'DIRECCION', 'NTOTAL', 'COMPROBANTE', 'URLWS'];
const FILAS = [
  ['101', '04/01/2027', 'CLIENTES VARIOS', '-', '4.73', 'B001-7', ''],
  ['102', '04/01/2027', 'ANA', 'LIMA', '9.00', 'ANULADA', ''],
  ['103', '04/01/2027', 'LUIS', 'LIMA', '2.00', '', ''],
];
const rpta = (filas) => [CABECERA, ...filas].map((f) => f.join('|')).join('¬');

function montar({ metodos = true } = {}) {
  const { dom, window, avisos } = paginaVue(`<!doctype html><body>${PLANTILLA}<div id="raiz"></div></body>`, { url: 'https://norvek.test/', runScripts: 'outside-only', pretendToBeVisual: true });
  window.localStorage.setItem('gsCodAlmacen', '2');
  const pedidos = [];
  window.NorvekBackend = {
    ejecutarV2: async (sp, filtros) => (pedidos.push([sp, filtros]), { Exito: true, Rpta: rpta(FILAS) }),
    ejecutar: async (sp) => (pedidos.push([sp]), { Exito: true, Rpta: 'C|N¬1|PRINCIPAL¬2|SECUNDARIO' }),
    esRechazo: (e) => !e || e.Exito !== true,
    mensajeRechazo: (e, d) => d,
  };
  const toasts = [];
  window.iziToast = { info: (o) => toasts.push(o.title), error() {}, success() {}, warning() {} };
  cargarEn(dom, SCRIPTS);
  const llamadas = [];
  window.document.getElementById('raiz').innerHTML = `<norvek-cargar-venta ref="cargarVenta" @almacenes="AlmacenesCargarVenta" @ver-graficos="SolicitarAccesoAnaliticaVentas" @ver-ticket="VerTicketCargarVenta" @reimprimir="ReimprimirCargarVenta"
    @usar-items="UsarItemsCargarVenta" @tocar-venta="TocarVentaCargarVenta" @presionar-venta="PresionarVentaCargarVenta" @soltar-venta="SoltarVentaCargarVenta"></norvek-cargar-venta>`;
  const anotar = (nombre) => (...a) => llamadas.push([nombre, ...a.map((x) => (x && typeof x === 'object' ? JSON.parse(JSON.stringify(x)) : x))]);
  const vm = new window.Vue({
    el: '#raiz',
    mixins: window.NorvekVista.mixins,
    methods: metodos
      ? {
        SolicitarAccesoAnaliticaVentas: anotar('graficos'),
        mostrarTicketVenta: anotar('ticket'),
        Imprimir: anotar('imprimir'),
        confirmarUsoItems: anotar('usar'),
        registrarToquePreview: anotar('toque'),
        iniciarMenuVenta: anotar('menu'),
        cancelarMenuVenta: anotar('soltar'),
      }
      : { SolicitarAccesoAnaliticaVentas() {} },
  });
  const fila = (ncodigo) => window.document.querySelector(`#tbodyCargarVenta tr[data-i="${FILAS.findIndex((f) => f[0] === ncodigo)}"]`);
  const listo = async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
    await vm.$nextTick();
  };
  return { window, vm, llamadas, pedidos, avisos, toasts, fila, listo };
}

test('each row action that belongs to the sale reaches the view\'s method with the row; an annulled row\'s reprint asks nothing', async (t) => {
  const casos = [
    // [row, button or cell, expected call]
    ['101', '[data-accion="ver"]', ['ticket', { ncodigo: '101' }]],
    ['101', '[data-accion="reimprimir"]', ['imprimir', '101', true, true, 'B001-7', { preventa: false }]],
    ['103', '[data-accion="reimprimir"]', ['imprimir', '103', true, true, undefined, { preventa: true }]],
    ['101', '[data-accion="usar"]', ['usar', { ncodigo: '101' }]],
    ['101', '.norvek-pedido-cliente', ['toque', { ncodigo: '101' }]],
    ['102', '[data-accion="reimprimir"]', null],
  ];
  for (const [ncodigo, selector, esperado] of casos) {
    await t.test(`${ncodigo} ${selector}`, async () => {
      const { fila, llamadas, listo, avisos } = montar();
      await listo();
      const el = fila(ncodigo).querySelector(selector);
      // A disabled button does not click: its row's handler is asked directly, as a tap would.
      el.disabled = false;
      el.click();
      const hechas = llamadas.map(([n, ...a]) => [n, ...a.map((x) => (x && x.ncodigo && n !== 'imprimir' ? { ncodigo: x.ncodigo } : x))]);
      assert.deepEqual(hechas, esperado ? [esperado] : []);
      assert.deepEqual(avisos, []);
    });
  }
});

test('a long press on the client opens the row\'s menu and a release cancels it; "Ver gráficos" asks for the analysis', async () => {
  const { window, fila, llamadas, listo } = montar();
  await listo();
  const celda = fila('101').querySelector('.norvek-pedido-cliente');
  celda.dispatchEvent(new window.Event('pointerdown', { bubbles: true }));
  celda.dispatchEvent(new window.Event('pointerup', { bubbles: true }));
  window.document.getElementById('btnVerGraficosCargarVenta').click();
  assert.deepEqual(llamadas.map(([n, p]) => [n, p && p.ncodigo]), [['menu', '101'], ['soltar', undefined], ['graficos', undefined]]);
});

test('the panel lists the day, and the warehouses it found, with the session\'s chosen, are the view\'s for the analysis', async () => {
  const { window, vm, pedidos, listo } = montar();
  await listo();
  assert.equal(window.document.getElementById('mensajeCargarVenta').textContent, 'Cargado 3 registros.');
  assert.equal(window.document.getElementById('cantidadVentasEmitidas').textContent, '1');
  assert.deepEqual(pedidos.map((p) => p[0]), ['spvnt_pedidoscsvweb4', 'spINV_ALMACENLISTACSVWEB']);
  assert.deepEqual(JSON.parse(JSON.stringify(vm.almacenesCargarVenta)).map((a) => a.codigo), ['0', '1', '2']);
  assert.equal(vm.analiticaVentasAlmacen, '2');
  assert.equal(window.document.getElementById('cboalmacenCargarVenta').value, '2');
  // The analysis' query goes through the panel under the view's name.
  const r = await vm.ConsultarPedidosCargarVenta({ fecha: '2027-01-03' });
  assert.equal(r.totalRegistros, 3);
});

test('where the sale does not offer an action, the row says it is not here yet', async () => {
  const { fila, listo, toasts, llamadas } = montar({ metodos: false });
  await listo();
  fila('101').querySelector('[data-accion="usar"]').click();
  assert.deepEqual(llamadas, []);
  assert.deepEqual(toasts, ['Próximamente']);
});

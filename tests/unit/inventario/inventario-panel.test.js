'use strict';
// The inventory panel's body as a child component, mounted with Vue's full build from its
// template files: locked it holds only the password card and asks nothing; open, its row buttons
// ask the view for the editor and the label designer through named events, and the view's page
// names reach it as delegates.
const test = require('node:test');
const assert = require('node:assert/strict');
const { paginaVue } = require('../helpers/pagina-vue');
const { cargarEn, leerPanel } = require('../helpers/load-script');

const PLANTILLAS = ['js/inventario/inventario-area.panel.html', 'js/kardex/kardex.panel.html'].map(leerPanel).join('\n');
const SCRIPTS = [
  'js/norvek-storage.js',
  'js/vista/registro.js',
  'js/payment-utils.js',
  'js/inventario-utils.js',
  'js/kardex-utils.js',
  'js/inventario/norvek-autocompletar-producto.js',
  'js/inventario/norvek-panel-inventario.js',
  'js/kardex/norvek-panel-kardex.js',
  'js/vista/inventario.js',
  'js/vista/kardex.js',
];

const FILAS = [{ NCODPRODUCTO: '101', CPRODUCTODESC: 'ARROZ SUPERIOR X KG', NCODALMACEN: '1', CALAMCENDESC: 'PRINCIPAL', NSTOCKACTUAL: 12.5, NINGRESO: 20, NSALIDA: 7.5, NPRECIO: 4.2, NCODFAMILIA: 3, CCODBARRAS: '775', CIMAGEN: '' }];

function montar({ abierto }) {
  const { dom, window, avisos } = paginaVue(`<!doctype html><body>${PLANTILLAS}<div id="offcanvasInventario"><div id="raiz"></div></div></body>`, { url: 'https://norvek.test/', runScripts: 'outside-only', pretendToBeVisual: true });
  if (abierto) window.sessionStorage.setItem('norvekInventarioAdminAutorizado', '1');
  window.localStorage.setItem('listaalmacenes', JSON.stringify([{ ncodigo: '1', cdescripcion: 'PRINCIPAL' }]));
  window.localStorage.setItem('gsCodAlmacen', '1');
  const pedidos = [];
  window.NorvekStockSql = {
    consultar: async (f) => (pedidos.push(['consultar', f.busqueda, f.codigoAlmacen]), FILAS),
    controlaStock: () => true,
  };
  cargarEn(dom, SCRIPTS);
  const eventos = [];
  window.document.getElementById('raiz').innerHTML = '<norvek-inventario ref="inventario" @editar-producto="EditarProductoInventario" @imprimir-qr="ImprimirQrInventario"></norvek-inventario>';
  const vm = new window.Vue({
    el: '#raiz',
    mixins: window.NorvekVista.mixins,
    methods: {
      Editarproduct: (...a) => eventos.push(['editor', ...a]),
      AbrirEtiquetaQr: (p) => eventos.push(['etiqueta', p.ncodproducto]),
    },
  });
  return { window, vm, avisos, pedidos, eventos, json: (v) => JSON.parse(JSON.stringify(v)) };
}

const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

test('locked, the panel holds only the password card and the view\'s page names send nothing', async () => {
  const { window, vm, pedidos, avisos } = montar({ abierto: false });
  vm.MostrarPanelInventario();
  await vm.$nextTick();
  assert.ok(window.document.getElementById('inventarioLoginPanel'));
  for (const id of ['inventarioAdminPanel', 'inventarioKardex', 'inventarioProductoBuscar']) assert.equal(window.document.getElementById(id), null, id);
  assert.equal(vm.InventarioDesbloqueado(), false);
  // The console's adjustment reaches the panel, which still refuses it.
  vm.inventarioAjuste = { ...vm.inventarioAjuste, codigo: '101', almacen: '1', anterior: '12.5', cantidad: '2.5', comentario: 'sin clave' };
  assert.equal(vm.$refs.inventario.inventarioAjuste.cantidad, '2.5');
  await vm.ConsultaStock(null, '');
  await vm.ActualizarStockAdmin();
  await vm.CargarCatalogoProductosInventario(true);
  assert.deepEqual(pedidos, []);
  assert.deepEqual(avisos, []);
});

test('open, its rows ask the view for the editor and the label designer, and the page names reach it', async () => {
  const { window, vm, pedidos, eventos, avisos, json } = montar({ abierto: true });
  vm.MostrarPanelInventario();
  await vm.ConsultaStock(null, '');
  await esperar(20);
  assert.equal(vm.InventarioDesbloqueado(), true);
  assert.deepEqual(json(pedidos.slice(-1)), [['consultar', '', 1]]);
  const fila = window.document.querySelector('.norvek-fila-stock');
  assert.equal(fila.querySelector('.norvek-stock-actual').textContent, '12.500 kg');
  const boton = (texto) => [...fila.querySelectorAll('button')].find((b) => b.textContent.trim() === texto);
  boton('Editar').click();
  boton('Imprimir QR').click();
  window.document.getElementById('btnNuevoProductoInventario').click();
  assert.deepEqual(json(eventos), [
    ['editor', '101-ARROZ SUPERIOR X KG', '12.500', 4.2, 3, '775', '', true],
    ['etiqueta', '101'],
    ['editor', ''],
  ]);
  // The kardex inside it starts on the session warehouse the panel read.
  assert.equal(vm.$refs.inventario.$refs.kardex.kardexAlmacen, '1');
  // The adjustment opened by name, as the editor and the console reach it; the state reads back
  // under its page names.
  vm.SeleccionarStockProducto(vm.stockProductos[0]);
  await vm.$nextTick();
  assert.equal(window.document.getElementById('inventarioAjusteAnterior').value, '12.500');
  assert.deepEqual([vm.inventarioAjusteAbierto, vm.inventarioAjuste.codigo, vm.kardexAlmacen, vm.kardexVista, vm.kardexPorPagina], [true, '101', '1', 'total', 20]);
  vm.kardexVista = 'parcial';
  assert.equal(vm.$refs.inventario.$refs.kardex.kardexVista, 'parcial');
  assert.deepEqual(avisos, []);
});

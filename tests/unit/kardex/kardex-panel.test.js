'use strict';
// The kardex section as a child component of the inventory panel, mounted with Vue's full build
// from its template file: what the inventory hands it (warehouses, saved names, the access check)
// and what it asks of the view (the analysis dialog, a document's preview).
const test = require('node:test');
const assert = require('node:assert/strict');
const { paginaVue } = require('../helpers/pagina-vue');
const { cargarEn, leerPanel } = require('../helpers/load-script');

const SCRIPTS = ['js/norvek-storage.js', 'js/vista/registro.js', 'js/inventario-utils.js', 'js/kardex-utils.js', 'js/inventario/norvek-autocompletar-producto.js', 'js/kardex/norvek-panel-kardex.js'];
const PLANTILLA = leerPanel('js/kardex/kardex.panel.html');

const ALMACENES = [
  { codigo: '1', nombre: 'ALMACÉN PRINCIPAL' },
  { codigo: '2', nombre: 'ALMACÉN SECUNDARIO' },
];

// A root view holding what the inventory hands the kardex, with a stock service that records.
function montar({ acceso = true, actual = '2', kardex } = {}) {
  const { dom, window, avisos } = paginaVue(`<!doctype html><body>${PLANTILLA}<div id="raiz"></div></body>`, { url: 'https://norvek.test/', runScripts: 'outside-only', pretendToBeVisual: true });
  const pedidos = [];
  window.NorvekStockSql = {
    consultar: async (f) => (pedidos.push(['consultar', f.codigoAlmacen]), [{ NCODPRODUCTO: '101', CPRODUCTODESC: 'ARROZ SUPERIOR X KG' }]),
    consultarKardex: async (f) => (pedidos.push(['kardex', f.codigoAlmacen, f.codigoProducto]), kardex || { kardex: [], resumen: [], equivalencias: [], mensaje: 'Sin movimientos.' }),
  };
  cargarEn(dom, SCRIPTS);
  const eventos = [];
  const raiz = window.document.getElementById('raiz');
  raiz.innerHTML = `<norvek-kardex ref="kardex" :almacenes="almacenes" :almacen-actual="actual" :productos-listados="filas" :nombres-guardados="guardados"
    :comprobar-acceso="acceso" @abrir-analisis="eventos.push(['analisis', $event.linea])" @abrir-documento="eventos.push(['documento', $event.ncodigo])"></norvek-kardex>`;
  let abierto = acceso;
  const vm = new window.Vue({
    el: '#raiz',
    data: () => ({ almacenes: ALMACENES.slice(), actual, filas: [], guardados: [], eventos }),
    methods: { acceso: () => abierto },
  });
  return { window, vm, k: vm.$refs.kardex, avisos, pedidos, eventos, cerrar: () => (abierto = false) };
}

test('the kardex starts on the session warehouse, chooses again for each new list, and reloads its catalog for a saved name', async () => {
  const { window, vm, k, avisos, pedidos } = montar();
  const selector = window.document.getElementById('inventarioKardexAlmacen');
  assert.equal(k.kardexAlmacen, '2');
  await vm.$nextTick();
  assert.deepEqual([...selector.options].map((o) => o.textContent), ['ALMACÉN PRINCIPAL', 'ALMACÉN SECUNDARIO']);
  k.kardexAlmacen = '1';
  vm.almacenes = ALMACENES.slice();
  await vm.$nextTick();
  assert.equal(k.kardexAlmacen, '2', 'the panel shown again starts on the session warehouse');
  vm.actual = '9';
  vm.almacenes = ALMACENES.slice();
  await vm.$nextTick();
  assert.equal(k.kardexAlmacen, '1', 'a session warehouse not in the list falls to the first');

  await k.CargarCatalogoProductosKardex(false);
  assert.deepEqual(JSON.parse(JSON.stringify(pedidos.splice(0))), [['consultar', '1']]);
  assert.deepEqual(JSON.parse(JSON.stringify(k.kardexCatalogo.lista)), [{ codigo: '101', nombre: 'ARROZ SUPERIOR X KG' }]);
  vm.guardados = [{ NCODPRODUCTO: '101', CPRODUCTODESC: 'ARROZ EXTRA SUPERIOR' }];
  await vm.$nextTick();
  assert.equal(k.kardexCatalogo, null);
  await k.CargarCatalogoProductosKardex(false);
  assert.equal(k.kardexCatalogo.lista[0].nombre, 'ARROZ EXTRA SUPERIOR', 'the name saved here wins over the backend\'s');
  assert.deepEqual(avisos, []);
});

test('once the inventory is locked again the kardex requests nothing', async () => {
  const { k, pedidos, cerrar } = montar();
  k.kardexProducto = '101 - ARROZ SUPERIOR X KG';
  await k.ConsultarKardexAdmin();
  assert.deepEqual(JSON.parse(JSON.stringify(pedidos.splice(0))), [['kardex', 2, 101]]);
  cerrar();
  await k.ConsultarKardexAdmin();
  await k.CargarCatalogoProductosKardex(true);
  assert.deepEqual(pedidos, []);
});

test('the kardex asks the view for the analysis of its filter and for the preview of a document it has', async () => {
  const kardex = {
    kardex: [{ DFECHAHORA: '2026-09-01T10:00:00', CMOVIMIENTO: 'VENTA', NSALIDA: 1, NCODFACTURA: 7, CPRODUCTODESC: 'ARROZ', NCODPRODUCTO: 101 }],
    resumen: [],
    equivalencias: [],
    mensaje: 'Kardex generado correctamente.',
  };
  const { window, vm, k, eventos, avisos } = montar({ kardex });
  k.kardexProducto = '101 - ARROZ';
  await k.ConsultarKardexAdmin();
  await vm.$nextTick();
  assert.equal(window.document.getElementById('kardexMensaje').textContent, 'Kardex generado correctamente.');
  window.document.getElementById('btnAnalisisKardex').click();
  window.document.querySelector('.norvek-fila-kardex button').click();
  k.AbrirDocumentoKardex({ ncodigo: 0 });
  assert.deepEqual(JSON.parse(JSON.stringify(eventos)), [
    ['analisis', '101 - ARROZ · Todos los movimientos del filtro, independientemente de la página del detalle.'],
    ['documento', 7],
  ]);
  assert.deepEqual(avisos, []);
});

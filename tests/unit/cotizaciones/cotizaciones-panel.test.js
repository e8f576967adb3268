'use strict';
// The quotation centre and its template editor as a child component, mounted with Vue's full
// build from its template file under a root assembled from the view's mixins: the order comes
// from the sale's cart and Comprobante fields through the view, a quotation goes back into the
// sale through the page's norvekUsarCotizacionVenta, and an imported template reaches the editor.
const test = require('node:test');
const assert = require('node:assert/strict');
const { paginaVue } = require('../helpers/pagina-vue');
const { cargarEn, leerPanel } = require('../helpers/load-script');

const SCRIPTS = [
  'js/norvek-storage.js',
  'js/norvek-palabras.js',
  'js/payment-utils.js',
  'js/vista/registro.js',
  'js/quotation-utils.js',
  'js/cotizaciones/norvek-panel-cotizaciones.js',
  'js/vista/cotizaciones.js',
  'js/vista/plantillas-transferencia.js',
];
const PLANTILLA = leerPanel('js/cotizaciones/cotizaciones.panel.html');
// The sale's side of the page the view reads the order from: two cart lines and the customer.
const VENTA = `<table><tbody id="tbodyproductos">
  <tr class="countable" ncodproducto="101" cproductodesc="ARROZ SUPERIOR X KG" ncantidad="2" nprecio="4.50" ntotal="9.00"></tr>
  <tr class="countable" ncodproducto="107" cproductodesc="GARBANZOS X KG" ncantidad="1" nprecio="17.40" ntotal="17.40"></tr>
</tbody></table>
<input id="txtrazonsocial" value="ANA TORRES"><input id="txtNumeroDni" value="45678912"><span id="txttotalventa">26.40</span>`;

function montar({ usar } = {}) {
  const { dom, window, avisos } = paginaVue(`<!doctype html><body>${PLANTILLA}${VENTA}<div id="raiz"></div></body>`, { url: 'https://norvek.test/', runScripts: 'outside-only', pretendToBeVisual: true });
  window.localStorage.setItem('nombrealmacen', 'ALMACÉN PRINCIPAL');
  const preguntas = [];
  const alertas = [];
  const abiertos = [];
  window.bootstrap = { Modal: { getOrCreateInstance: (el) => ({ show: () => abiertos.push(el.id), hide() {} }) }, Offcanvas: { getOrCreateInstance: () => ({ hide() {} }) } };
  window.NorvekDialog = { confirmar: async (o) => (preguntas.push(o.titulo), true) };
  window.norvekMostrarAlerta = (mensaje, titulo) => alertas.push([titulo, mensaje]);
  const usadas = [];
  if (usar !== false) window.norvekUsarCotizacionVenta = async (c) => (usadas.push(c.numero), c.items.length);
  cargarEn(dom, SCRIPTS);
  window.document.getElementById('raiz').innerHTML = `<norvek-cotizaciones ref="cotizaciones" :capturar-pedido="CapturarPedidoCotizacion" :venta-lista="VentaListaCotizacion" :usar-en-venta="UsarCotizacionEnVenta"
    @descargar-plantilla="descargarPlantillaCotizacion" @compartir-plantilla="compartirPlantillaCotizacion" @seleccionar-plantilla="seleccionarPlantillaCotizacion" @importar-plantilla="importarPlantillaCotizacion"></norvek-cotizaciones>`;
  const vm = new window.Vue({ el: '#raiz', mixins: window.NorvekVista.mixins });
  const $ = (s) => window.document.querySelector(s);
  const espera = (ms = 250) => new Promise((r) => setTimeout(r, ms));
  return { window, vm, $, preguntas, alertas, abiertos, usadas, avisos, espera };
}

test('"Crear cotización" saves the sale\'s cart and customer on the device, and "Usar en venta" hands it back to the sale', async () => {
  const { window, vm, $, preguntas, alertas, abiertos, usadas, avisos, espera } = montar();
  vm.abrirCentroCotizaciones();
  await vm.$nextTick();
  assert.deepEqual(abiertos, ['modalCentroCotizaciones']);
  $('#btnCrearCotizacion').click();
  await espera();
  assert.deepEqual(preguntas, ['Guardar cotización local']);
  assert.equal(alertas.at(-1)[0], 'Cotización local guardada');
  const guardadas = window.NorvekCotizaciones.listar(window.NorvekStorage.area());
  assert.equal(guardadas.length, 1);
  const c = guardadas[0];
  assert.deepEqual([c.cliente, c.documento, Array.from(c.items, (it) => it.descripcion)], ['ANA TORRES', '45678912', ['ARROZ SUPERIOR X KG', 'GARBANZOS X KG']]);

  $('#btnVerCotizaciones').click();
  await vm.$nextTick();
  $('.norvek-cotizacion-usar').click();
  await espera(20);
  assert.deepEqual(usadas, [c.numero]);
  assert.deepEqual(alertas.at(-1), ['Cotización cargada', '2 productos agregados al punto de venta. Revisa el pedido antes de emitir.']);
  assert.deepEqual(avisos, []);
});

test('while the sale cannot take a quotation, "Usar en venta" says so and asks nothing', async () => {
  const { vm, $, preguntas, alertas, espera } = montar({ usar: false });
  vm.$refs.cotizaciones.cotizacionesLocales = [{ id: 'x', numero: 'COT-1', cliente: 'A', documento: '', almacen: '', fecha: '', total: 2, items: [{ descripcion: 'ARROZ', cantidad: 1, total: 2 }] }];
  vm.$refs.cotizaciones.cotizacionVista = 'lista';
  await vm.$nextTick();
  $('.norvek-cotizacion-usar').click();
  await espera(20);
  assert.deepEqual(preguntas, []);
  assert.deepEqual(alertas, [['Cotización pendiente', 'El punto de venta todavía no está listo.']]);
});

test('a template saved through the view\'s name reaches the editor, which the settings open by the view\'s name', async () => {
  const { vm, $, abiertos } = montar();
  vm.abrirPlantillaCotizacionDesdeAjustes();
  assert.deepEqual(abiertos, ['modalPlantillaCotizacion']);
  const importada = { ...vm.plantillaCotizacion, empresa: 'BODEGA DEMO' };
  vm.guardarCotizacionImportada(importada);
  await vm.$nextTick();
  assert.equal($('#cotizacion-empresa').value, 'BODEGA DEMO');
  assert.equal(vm.plantillaCotizacion.empresa, 'BODEGA DEMO');
});

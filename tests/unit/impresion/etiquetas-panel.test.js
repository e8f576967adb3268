'use strict';
// The label designer as a child component, mounted with Vue's full build from its template file
// under a root assembled from the view's mixins: the view's AbrirEtiquetaQr reaches it, the
// format follows the code, the layout is kept on the device, and the ticket printer's settings
// are asked of the view.
const test = require('node:test');
const assert = require('node:assert/strict');
const { paginaVue } = require('../helpers/pagina-vue');
const { cargarEn, leerPanel } = require('../helpers/load-script');

const SCRIPTS = ['js/norvek-storage.js', 'js/norvek-palabras.js', 'js/vista/registro.js', 'js/label-commands.js', 'js/impresion/norvek-panel-etiquetas.js', 'js/vista/etiquetas.js'];
const PLANTILLA = leerPanel('js/impresion/etiquetas.panel.html');

function montar({ almacen = {} } = {}) {
  const { dom, window, avisos } = paginaVue(`<!doctype html><body>${PLANTILLA}<div id="raiz"></div></body>`, { url: 'https://norvek.test/', runScripts: 'outside-only', pretendToBeVisual: true });
  for (const [k, v] of Object.entries(almacen)) window.localStorage.setItem(k, v);
  const abiertos = [];
  const alertas = [];
  window.bootstrap = { Modal: { getOrCreateInstance: (el) => ({ show: () => abiertos.push(el.id) }) } };
  window.norvekMostrarAlerta = (mensaje) => alertas.push(mensaje);
  // Stand-ins for the two drawing libraries, which the designer loads on first use.
  window.JsBarcode = (svg) => svg.setAttribute('data-dibujado', '1');
  window.qrcode = Object.assign(() => ({ addData() {}, make() {}, createDataURL: () => 'data:image/gif;base64,R0lGODlh' }), { stringToBytesFuncs: { 'UTF-8': () => [] } });
  window.NorvekSettings = { LABEL_DEFAULT_TEXT: 'NORVEK', LABEL_CONTENT_SUFFIX: '' };
  cargarEn(dom, SCRIPTS);
  const eventos = [];
  window.document.getElementById('raiz').innerHTML = '<norvek-etiquetas ref="etiquetas" @abrir-ticketera="abrirTicketeraEtiquetas"></norvek-etiquetas>';
  const vm = new window.Vue({
    el: '#raiz',
    mixins: window.NorvekVista.mixins,
    methods: { abrirDialogoTicketera: () => eventos.push('ticketera') },
  });
  return { window, vm, $: (id) => window.document.getElementById(id), eventos, abiertos, alertas, avisos };
}

test('the view\'s AbrirEtiquetaQr opens the designer for the row, as a barcode or a QR as the code allows', async (t) => {
  const casos = [
    // [row, format, content]
    [{ codigoProducto: '775123456789', cdescripcion: 'ARROZ COSTEÑO 1 KG' }, 'barras', '775123456789'],
    [{ NCODPRODUCTO: 'ÑU-12', CPRODUCTODESC: 'x', cproducto: 'FIDEOS' }, 'qr', 'ÑU-12'],
  ];
  for (const [fila, formato, contenido] of casos) {
    await t.test(formato, async () => {
      const { vm, $, abiertos, avisos } = montar();
      await vm.AbrirEtiquetaQr(fila);
      await vm.$nextTick();
      assert.deepEqual(abiertos, ['modalEtiquetaQrInventario']);
      assert.equal($('etiquetaQrFormato').value, formato);
      assert.equal($('etiquetaQrContenido').value, contenido);
      assert.equal($('btnImprimirEtiquetaQr').textContent.trim(), 'Imprimir 1 etiqueta');
      assert.equal($('etiquetaQrEstado').textContent.trim(), 'Aún no hay una ticketera Bluetooth configurada.');
      if (formato === 'qr') assert.match($('etiquetaQrImagen').src, /^data:image\/gif;base64,/);
      else assert.equal($('etiquetaQrBarras').getAttribute('data-dibujado'), '1');
      assert.deepEqual(avisos, []);
    });
  }
  await t.test('a row without a name', async () => {
    const { vm, abiertos, alertas } = montar();
    vm.AbrirEtiquetaQr({ codigoProducto: '12' });
    assert.deepEqual(abiertos, []);
    assert.deepEqual(alertas, ['El producto necesita código y nombre para generar el QR.']);
  });
});

test('the layout chosen is kept on the device and comes back on the next opening', async () => {
  const primero = montar();
  await primero.vm.AbrirEtiquetaQr({ codigoProducto: '775123456789', cdescripcion: 'ARROZ' });
  await primero.vm.$nextTick();
  const perfil = primero.$('etiquetaQrPerfil');
  perfil.value = 'escpos';
  perfil.dispatchEvent(new primero.window.Event('change'));
  const guardado = primero.window.localStorage.getItem('norvekEtiquetaDiseno');
  assert.equal(JSON.parse(guardado).perfilImpresora, 'escpos');

  const segundo = montar({ almacen: { norvekEtiquetaDiseno: guardado } });
  await segundo.vm.AbrirEtiquetaQr({ codigoProducto: '775123456789', cdescripcion: 'ARROZ' });
  await segundo.vm.$nextTick();
  assert.equal(segundo.$('etiquetaQrPerfil').value, 'escpos');
});

test('"Buscar o configurar ticketera Bluetooth" asks the view for the ticket printer\'s settings', async () => {
  const { vm, window, eventos } = montar();
  await vm.AbrirEtiquetaQr({ codigoProducto: '775123456789', cdescripcion: 'ARROZ' });
  await vm.$nextTick();
  const boton = [...window.document.querySelectorAll('#modalEtiquetaQrInventario button')].find((b) => /configurar ticketera/.test(b.textContent));
  boton.click();
  assert.deepEqual(eventos, ['ticketera']);
});

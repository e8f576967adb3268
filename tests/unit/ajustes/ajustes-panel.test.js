'use strict';
// The settings panel and the service-log panel as child components, mounted with Vue's full build
// from their template files: what they ask of the view (other concerns' tools, only once the
// settings panel has closed; a printer choice; sending or clearing the log) and what they show.
const test = require('node:test');
const assert = require('node:assert/strict');
const { paginaVue } = require('../helpers/pagina-vue');
const { cargarEn, leerPanel } = require('../helpers/load-script');

const SCRIPTS = ['js/norvek-storage.js', 'js/vista/registro.js', 'js/norvek-medios.js', 'js/norvek-ajustes.js', 'js/ajustes/norvek-panel-ajustes.js', 'js/ajustes/norvek-panel-logs-servicio.js'];
const PLANTILLAS = ['js/ajustes/ajustes.panel.html', 'js/ajustes/logs-servicio.panel.html'].map(leerPanel).join('\n');

const TABLAS = [
  { valor: 'pc850', etiqueta: 'PC850' },
  { valor: 'pc858', etiqueta: 'PC858' },
];

// A root holding what the view hands the two panels, recording what they ask for; Bootstrap's
// panels and dialogs are stood in for by the class they toggle and the event a closed panel fires.
function montar({ logs = [] } = {}) {
  const { dom, window, avisos } = paginaVue(`<!doctype html><body>${PLANTILLAS}<div id="raiz"></div></body>`, { url: 'https://norvek.test/', runScripts: 'outside-only', pretendToBeVisual: true });
  const abiertos = [];
  const instancia = (el) => ({
    show() {
      el.classList.add('show');
      abiertos.push(el.id);
    },
    hide() {
      el.classList.remove('show');
      window.setTimeout(() => el.dispatchEvent(new window.Event('hidden.bs.offcanvas')), 0);
    },
  });
  window.bootstrap = { Offcanvas: { getOrCreateInstance: instancia }, Modal: { getOrCreateInstance: instancia } };
  cargarEn(dom, SCRIPTS);
  const eventos = [];
  window.document.getElementById('raiz').innerHTML = `<div>
    <norvek-logs-servicio ref="logs" :logs="logs" @enviar-errores="anotar('enviar-errores')" @limpiar="anotar('limpiar')"></norvek-logs-servicio>
    <norvek-ajustes ref="ajustes" :tabla-caracteres="tabla" :tablas-caracteres="tablas" corte-ticket="" :cortes-ticket="[]"
      @guardar-ajuste-impresora="(campo, valor) => anotar('guardar', campo, valor)"
      @abrir-ticketera="anotar('abrir-ticketera')" @abrir-logs="anotar('abrir-logs')"
      @abrir-plantilla-ticket="anotar('abrir-plantilla-ticket')" @abrir-plantilla-cotizacion="anotar('abrir-plantilla-cotizacion')"></norvek-ajustes></div>`;
  const vm = new window.Vue({ el: '#raiz', data: () => ({ logs, tabla: 'pc858', tablas: TABLAS }), methods: { anotar: (...a) => eventos.push(a) } });
  const $ = (id) => window.document.getElementById(id);
  const cuadro = () => new Promise((r) => window.requestAnimationFrame(() => r()));
  const pausa = () => new Promise((r) => window.setTimeout(r, 5));
  return { window, vm, $, eventos, abiertos, avisos, cuadro, pausa };
}

test('the settings panel asks for another concern\'s tool only once it has closed, one request per click', async (t) => {
  const casos = [
    ['btnAdministrarTicketera', 'abrir-ticketera'],
    ['btnabrirlogs', 'abrir-logs'],
    ['btnAjustarTicket', 'abrir-plantilla-ticket'],
    ['btnDisenarCotizacion', 'abrir-plantilla-cotizacion'],
  ];
  for (const [boton, evento] of casos) {
    await t.test(boton, async () => {
      const { $, eventos, avisos, pausa, cuadro } = montar();
      const panel = $('offcanvasAjustesNorvek');
      panel.classList.add('show');
      $(boton).click();
      assert.deepEqual(eventos, [], 'nothing opens over the panel still shown');
      await pausa();
      assert.equal(panel.classList.contains('show'), false);
      assert.deepEqual(eventos, [[evento]]);
      // Closed already: the tool opens on the next frame.
      $(boton).click();
      await cuadro();
      assert.deepEqual(eventos, [[evento], [evento]]);
      assert.deepEqual(avisos, []);
    });
  }
});

test('the panel\'s own dialogs open after it closes; a printer choice goes up with its field and value', async () => {
  const { window, $, eventos, abiertos, avisos, pausa, vm } = montar();
  const panel = $('offcanvasAjustesNorvek');
  for (const [boton, dialogo] of [['btnGuiaBotones', 'modalGuiaBotonesNorvek'], ['btnHistorialVersiones', 'modalHistorialVersionesNorvek'], ['btnAdministrarPermisos', 'modalPermisosNorvek']]) {
    panel.classList.add('show');
    $(boton).click();
    assert.equal(abiertos.includes(dialogo), false);
    await pausa();
    assert.equal(abiertos.at(-1), dialogo);
  }
  vm.$refs.ajustes.abrirCentroPermisos();
  assert.equal(abiertos.at(-1), 'modalPermisosNorvek');
  assert.ok($('modalGuiaBotonesNorvek').querySelectorAll('dt').length > 0, 'the guide lists the buttons');

  const tabla = $('cboTablaCaracteres');
  assert.deepEqual([...tabla.options].map((o) => o.textContent), ['PC850', 'PC858']);
  assert.equal(tabla.value, 'pc858');
  tabla.value = 'pc850';
  tabla.dispatchEvent(new window.Event('change'));
  assert.deepEqual(eventos, [['guardar', 'tablaCaracteres', 'pc850']]);
  assert.deepEqual(avisos, []);
});

test('a theme chosen in the panel is applied to the page and kept on the device', async () => {
  const { window, $ } = montar();
  const selector = $('cboTemaNorvek');
  assert.equal(selector.options.length, 6);
  selector.value = 'noche';
  selector.dispatchEvent(new window.Event('change'));
  assert.ok(window.document.body.classList.contains('tema-noche'));
  assert.equal(window.localStorage.getItem('norvekTema'), 'noche');
});

test('the service log shows the entries it is handed newest first, and asks for sending and clearing', async () => {
  const logs = [
    { fecha: '04/01 10:00', nivel: 'OK', empresa: 'E', origen: 'Inicio', mensaje: 'primero', detalle: '' },
    { fecha: '04/01 10:05', nivel: 'ERROR', empresa: 'E', origen: 'Emitir', mensaje: 'segundo', detalle: 'HTTP 500' },
  ];
  const { $, vm, eventos } = montar({ logs });
  const panel = $('offcanvasLogsServicio');
  const entradas = [...panel.querySelectorAll('.norvek-log')];
  assert.deepEqual(entradas.map((e) => e.querySelector('.norvek-log-mensaje').textContent), ['segundo', 'primero']);
  assert.equal(entradas[0].style.borderLeftColor, 'rgb(220, 53, 69)');
  assert.equal(panel.querySelector('.norvek-vacio'), null);
  $('btnenviarerrores').click();
  $('btnlimpiarlogs').click();
  assert.deepEqual(eventos, [['enviar-errores'], ['limpiar']]);
  vm.logs = [];
  await vm.$nextTick();
  assert.equal(panel.querySelector('.norvek-vacio').textContent, 'Aún no hay registros de servicios.');
});

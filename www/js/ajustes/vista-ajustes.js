// Root view: the settings panel is the component `norvek-ajustes`
// (js/ajustes/norvek-panel-ajustes.js) and the service log's the component `norvek-logs-servicio`;
// the view applies the stored theme, answers the panel's requests for other concerns' tools and
// keeps the operations others call by name.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  const A = global.NorvekAjustes;
  if (!V || !A) return;

  // A page-level function, as other pages' scripts call it.
  global.aplicarTemaNorvek = A.aplicarTemaNorvek;

  // The stored theme as soon as the page's scripts run, before the view is mounted.
  if (global.document && global.document.body) A.aplicarTemaNorvek(A.leerTema());

  V.registrar('ajustes', {
    methods: {
      ...V.delegar((vm) => vm.$refs.ajustes, { abrirCentroPermisos: 'abrirCentroPermisos', actualizarEstadoPermisos: 'actualizarEstadoPermisos' }),
      // For the entries other concerns add to the panel.
      ejecutarTrasCerrarAjustes(accion) {
        return A.ejecutarTrasCerrarAjustes(accion);
      },
      // A tool another concern owns; a clear word where that tool is not here yet.
      abrirHerramientaDesdeAjustes(metodo, nombre) {
        if (typeof this[metodo] === 'function') this[metodo]();
        else V.avisar('Próximamente', `${nombre} aún no está disponible en esta versión.`, 'info');
      },
      abrirTicketeraDesdeAjustes() {
        this.abrirHerramientaDesdeAjustes('abrirDialogoTicketera', 'La configuración de la ticketera');
      },
      abrirPlantillaTicketAjustes() {
        this.abrirHerramientaDesdeAjustes('abrirPlantillaTicketDesdeAjustes', 'La plantilla del ticket');
      },
      abrirPlantillaCotizacionAjustes() {
        this.abrirHerramientaDesdeAjustes('abrirPlantillaCotizacionDesdeAjustes', 'La plantilla de cotización');
      },
      abrirLogsDesdeAjustes() {
        if (typeof this.cargarLogsServicio === 'function') this.cargarLogsServicio();
        V.panel('offcanvasLogsServicio', 'show');
      },
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

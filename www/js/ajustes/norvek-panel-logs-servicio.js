// The service-log panel as the component `norvek-logs-servicio` (template
// `plantillaLogsServicio`, js/ajustes/logs-servicio.panel.html): it shows the entries it is
// handed, newest first, and asks for sending the errors (`enviar-errores`) and for clearing the
// log (`limpiar`); the log itself stays with the page's main script, which writes it.
(function (global) {
  'use strict';

  const COLORES_NIVEL = Object.freeze({ OK: '#198754', ERROR: '#dc3545', ADVERTENCIA: '#e0a000' });

  const componente = {
    template: '#plantillaLogsServicio',
    props: {
      logs: { type: Array, default: () => [] },
    },
    computed: {
      logsServicioRecientes() {
        return this.logs.slice().reverse();
      },
    },
    methods: {
      colorNivelLog(nivel) {
        return COLORES_NIVEL[nivel] || '#64748b';
      },
    },
  };

  global.NorvekPanelLogsServicio = Object.freeze({ componente });
  if (typeof global.Vue === 'function') global.Vue.component('norvek-logs-servicio', componente);
})(typeof window !== 'undefined' ? window : globalThis);

// Root view: the label designer is the component `norvek-etiquetas`
// (js/impresion/norvek-panel-etiquetas.js); the view keeps its opening under its page name, for
// the stock rows and the console, and answers its request for the ticket printer's settings.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;

  V.registrar('etiquetas', {
    methods: {
      ...V.delegar((vm) => vm.$refs.etiquetas, { AbrirEtiquetaQr: 'AbrirEtiquetaQr' }),
      abrirTicketeraEtiquetas() {
        if (typeof this.abrirDialogoTicketera === 'function') this.abrirDialogoTicketera();
      },
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

// Root view: the equivalences dialog is the component `norvek-equivalencias`
// (js/equivalencias/norvek-panel-equivalencias.js); the view keeps its opening under its page name.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;

  V.registrar('equivalencias', {
    methods: {
      ...V.delegar((vm) => vm.$refs.equivalencias, { MostrarEquivalencias: 'MostrarEquivalencias' }),
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

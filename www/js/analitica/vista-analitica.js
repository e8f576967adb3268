// Root view: the sales analysis is the component `norvek-analitica`
// (js/analitica/norvek-panel-analitica.js); the view keeps its operations under their page names,
// for the "Ver gráficos" button of "Cargar venta" and the console.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;

  const nombres = [
    'SolicitarAccesoAnaliticaVentas',
    'ValidarAccesoAnaliticaVentas',
    'RestringirAccesoAnaliticaVentas',
    'AbrirAnaliticaVentas',
    'InicializarFechasAnaliticaVentas',
    'CrearRangoFechasAnalitica',
    'PrepararSerieAnalitica',
    'NormalizarNombreClienteAnalitica',
    'EsClientesVariosAnalitica',
    'CargarAnaliticaVentas',
  ];

  V.registrar('analitica', {
    methods: {
      ...V.delegar((vm) => vm.$refs.analitica, Object.fromEntries(nombres.map((n) => [n, n]))),
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

// Root view: the quotation centre and its template editor are the component
// `norvek-cotizaciones` (js/cotizaciones/norvek-panel-cotizaciones.js). The view hands it the
// current order (the cart and the Comprobante fields) and the page's norvekUsarCotizacionVenta,
// answers its template package actions, keeps its openings and its template under their page
// names, and adds the template's entry to the settings panel.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const C = () => global.NorvekCotizaciones;
  const doc = () => global.document;

  V.registrar('cotizaciones', {
    computed: {
      // The import of a template package saves it through this name.
      ...V.delegarEstado((vm) => vm.$refs.cotizaciones, ['plantillaCotizacion']),
    },
    methods: {
      ...V.delegar((vm) => vm.$refs.cotizaciones, {
        abrirCentroCotizaciones: 'abrirCentroCotizaciones',
        abrirPlantillaCotizacionDesdeAjustes: 'abrirPlantillaCotizacionDesdeAjustes',
      }),
      // The component's `capturar-pedido`, `venta-lista` and `usar-en-venta`.
      CapturarPedidoCotizacion() {
        return C().capturarDesdePos(doc(), global.NorvekStorage.area());
      },
      VentaListaCotizacion() {
        return typeof global.norvekUsarCotizacionVenta === 'function';
      },
      UsarCotizacionEnVenta(cotizacion) {
        return global.norvekUsarCotizacionVenta(cotizacion);
      },
    },
    mounted() {
      // The settings panel's entry for the template of this concern.
      const ajustesPanel = doc().querySelector('#offcanvasAjustesNorvek .offcanvas-body');
      if (ajustesPanel && !doc().getElementById('btnPlantillaCotizacion')) {
        const b = doc().createElement('button');
        b.type = 'button';
        b.id = 'btnPlantillaCotizacion';
        b.className = 'btn btn-outline-primary btn-lg';
        const i = doc().createElement('i');
        i.className = 'bi bi-file-earmark-richtext';
        i.setAttribute('aria-hidden', 'true');
        b.append(i, doc().createTextNode(' Plantilla de cotización'));
        // It opens the editor once the panel has closed, as the panel's own buttons do.
        b.addEventListener('click', () => {
          const abrir = () => this.abrirPlantillaCotizacionDesdeAjustes();
          if (typeof this.ejecutarTrasCerrarAjustes === 'function') this.ejecutarTrasCerrarAjustes(abrir);
          else abrir();
        });
        ajustesPanel.append(b);
      }
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

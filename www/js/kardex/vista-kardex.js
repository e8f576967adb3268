// Root view: what the kardex needs outside its own section. The section is the component
// `norvek-kardex` (js/kardex/norvek-panel-kardex.js) inside the inventory panel; the view opens the
// analysis dialog it asks for above the panel, previews the documents it names, and keeps the
// kardex operations under their page names.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  const P = global.NorvekPanelKardex;
  if (!V || !P) return;

  const kardex = (vm) => vm.$refs.inventario && vm.$refs.inventario.$refs.kardex;

  V.registrar('kardex', {
    // The kardex's state under its page names, for the console and the test hooks.
    computed: V.delegarEstado(kardex, [
      'kardexResumen',
      'kardexMovimientos',
      'kardexEquivalencias',
      'kardexEstadisticas',
      'kardexMensaje',
      'kardexConsultado',
      'kardexCargando',
      'kardexProductoConsultado',
      'kardexDesde',
      'kardexHasta',
      'kardexVista',
      'kardexTipo',
      'kardexOrden',
      'kardexPaginaActual',
      'kardexPorPagina',
      'kardexProducto',
      'kardexPeriodo',
      'kardexAlmacen',
    ]),
    data() {
      return {
        kardexAnalisisAbierto: false,
        kardexAnalisis: null,
      };
    },
    mounted() {
      const d = global.document;
      const modal = d && d.getElementById('modalAnalisisKardex');
      if (!modal) return;
      // Closing the analysis goes back to the kardex, on the button that opened it.
      modal.addEventListener('hidden.bs.modal', () => {
        this.kardexAnalisisAbierto = false;
        if (!this._kardexAnalisisVolver) return;
        this._kardexAnalisisVolver = false;
        const inventario = d.getElementById('offcanvasInventario');
        if (inventario) {
          const cuerpo = inventario.querySelector('.offcanvas-body');
          const volver = () => {
            // Back where the owner left the kardex, without the focus scrolling the panel.
            if (cuerpo) cuerpo.scrollTop = this._kardexScrollPanel || 0;
            const boton = d.getElementById('btnAnalisisKardex');
            if (boton) boton.focus({ preventScroll: true });
          };
          inventario.addEventListener('shown.bs.offcanvas', volver, { once: true });
          this._kardexVolviendo = true;
        }
        V.panel('offcanvasInventario', 'show');
      });
    },
    methods: {
      ...V.delegar(kardex, {
        InicializarKardex: 'InicializarKardex',
        ConsultarKardexAdmin: 'ConsultarKardexAdmin',
        CargarCatalogoProductosKardex: 'CargarCatalogoProductosKardex',
        FiltrarProductosKardex: 'FiltrarProductosKardex',
        BuscarProductosKardex: 'BuscarProductosKardex',
        SeleccionarProductoKardex: 'SeleccionarProductoKardex',
        CambiarFiltrosKardex: 'CambiarFiltrosKardex',
        CambiarPaginaKardex: 'CambiarPaginaKardex',
        AbrirAnalisisKardex: 'AbrirAnalisisKardex',
        DescargarExcelKardex: 'DescargarExcelKardex',
      }),
      ...P.FORMATOS,
      // The kardex's `abrir-analisis`. The panel's focus trap would fight the dialog's: the panel
      // closes first and comes back when the dialog closes.
      MostrarAnalisisKardex(analisis) {
        const d = global.document;
        if (!d || !d.getElementById('modalAnalisisKardex')) return;
        this.kardexAnalisis = analisis;
        this.kardexAnalisisAbierto = true;
        const inventario = d.getElementById('offcanvasInventario');
        this._kardexAnalisisVolver = false;
        if (inventario && inventario.classList.contains('show')) {
          this._kardexAnalisisVolver = true;
          const cuerpo = inventario.querySelector('.offcanvas-body');
          this._kardexScrollPanel = cuerpo ? cuerpo.scrollTop : 0;
          inventario.addEventListener('hidden.bs.offcanvas', () => V.panel('modalAnalisisKardex', 'show'), { once: true });
          V.panel('offcanvasInventario', 'hide');
        } else {
          V.panel('modalAnalisisKardex', 'show');
        }
      },
      // The kardex's `abrir-documento`: the sale's preview, when that concern is loaded.
      AbrirDocumentoKardex(referencia) {
        if (typeof this.mostrarTicketVenta === 'function') this.mostrarTicketVenta(referencia);
        else V.avisar('Kardex', 'La vista previa del comprobante no está disponible.', 'info');
      },
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

// Root view: what the inventory needs outside its panel. The panel's body is the component
// `norvek-inventario` (js/inventario/norvek-panel-inventario.js); the view tells it when the panel is
// shown, opens the product editor and the label designer it asks for, and keeps its operations
// under their page names for the other concerns (the editor, the equivalences) and the console.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;

  const panel = (vm) => vm.$refs.inventario;
  const nombres = [
    'InventarioDesbloqueado',
    'RecordarNombreInventario',
    'RefrescarStockInventario',
    'RestringirInventario',
    'CargarAlmacenesInventario',
    'AbrirAutocompleteInventario',
    'BuscarProductosInventario',
    'FiltrarProductosInventario',
    'SeleccionarProductoInventario',
    'MoverAutocompleteInventario',
    'ConfirmarAutocompleteInventario',
    'CerrarAutocompleteInventario',
    'CargarCatalogoProductosInventario',
    'CambiarAlmacenInventario',
    'ConsultaStockAdmin',
    'ConsultaStock',
    'CambiarPaginaInventario',
    'SeleccionarStockProducto',
    'ActualizarStockAdmin',
  ];

  V.registrar('inventario', {
    // The panel's state under its names, for the console and the test hooks.
    computed: V.delegarEstado(panel, ['inventarioAutorizado', 'inventarioAlmacen', 'inventarioBusqueda', 'stockProductos', 'inventarioAjuste', 'inventarioAjusteAbierto']),
    mounted() {
      const el = global.document && global.document.getElementById('offcanvasInventario');
      if (el) el.addEventListener('shown.bs.offcanvas', () => this.MostrarPanelInventario());
    },
    methods: {
      ...V.delegar(panel, Object.fromEntries(nombres.map((n) => [n, n]))),
      // Coming back from the kardex analysis, the kardex puts the focus where it was.
      MostrarPanelInventario() {
        const volviendo = Boolean(this._kardexVolviendo);
        this._kardexVolviendo = false;
        const p = panel(this);
        if (p) p.MostrarPanelInventario(!volviendo);
      },
      // The panel's `editar-producto`.
      EditarProductoInventario(...args) {
        if (typeof this.Editarproduct === 'function') this.Editarproduct(...args);
      },
      // The panel's `imprimir-qr`.
      ImprimirQrInventario(producto) {
        if (typeof this.AbrirEtiquetaQr === 'function') this.AbrirEtiquetaQr(producto);
        else V.avisar('Inventario', 'El diseñador de etiquetas no está disponible.', 'info');
      },
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

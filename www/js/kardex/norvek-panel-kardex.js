// The kardex section of the inventory panel as the component `norvek-kardex` (its markup is the
// template `plantillaKardex`, js/kardex/kardex.panel.html): the request form (its product field
// is the shared product autocomplete), the day and movement views, totals, bar charts, document
// buttons and the workbook. The inventory hands it the warehouses, the listed rows, the names
// saved in the editor and its access check; it asks the view for the analysis dialog
// (`abrir-analisis`) and for a document's preview (`abrir-documento`).
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const K = () => global.NorvekKardex;
  const I = () => global.NorvekInventario;
  const S = () => global.NorvekStockSql;
  const st = () => global.NorvekStorage;
  const DESDE_INICIAL = '2026-08-05';
  const EXCELJS = 'vendor/exceljs/exceljs.min.js';

  function hoyLocal() {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  }

  function bloqueado(vm) {
    return typeof vm.comprobarAcceso === 'function' && !vm.comprobarAcceso();
  }

  // Only the latest catalog load may fill the suggestions (the warehouse may change meanwhile).
  let turnoCatalogo = 0;

  function estadisticasVacias() {
    return { totalMovimientos: 0, totalMovimientosDirectos: 0, totalMovimientosEquivalencia: 0 };
  }

  // Pure readings of a movement, for the template and for the view's page names.
  const FORMATOS = Object.freeze({
    TipoMovimientoKardex: (item) => K().tipo(item),
    CantidadesMovimientoKardex: (item) => K().cantidades(item),
    EsCompraKardex: (item) => K().esCompra(item),
    EsAjusteStockKardex: (item) => K().esAjuste(item),
    EsVentaKardex: (item) => K().esVenta(item),
    PedidoFacturaKardex: (item) => K().pedidoFactura(item),
    FormatearCantidadInventario: (v) => K().kg(v),
    FormatearMovimientoKardex: (item) => K().palabraMovimiento(item || {}),
    FormatearTipoMovimientoKardex: (item) => K().tipoMovimientoTexto(item || {}),
    FormatearFechaHoraKardex: (v) => K().fechaHora(v),
    FormatearFechaLarga: (v) => K().fechaLarga(v),
    FormatearFechaGrafico: (v) => K().fechaGrafico(v),
    ObtenerHoraMovimientoKardex: (item) => K().horaMovimiento(item),
    ObtenerClaveFechaKardex: (item) => K().claveFecha(item),
    EsSiKardex: (v) => K().esSi(v),
  });

  const componente = {
    template: '#plantillaKardex',
    props: {
      // The warehouses saved at sign-in and the session's own: each new list chooses again.
      almacenes: { type: Array, default: () => [] },
      almacenActual: { type: String, default: '' },
      // The stock rows on screen: the catalog's last resort.
      productosListados: { type: Array, default: () => [] },
      // Products saved in the editor ({ NCODPRODUCTO, CPRODUCTODESC }): a change reloads the catalog.
      nombresGuardados: { type: Array, default: () => [] },
      // Whether the inventory is still unlocked, asked before every request.
      comprobarAcceso: { type: Function, default: null },
    },
    data() {
      const s = st();
      return {
        kardexPeriodo: (s && s.leerTexto('norvekInventarioPeriodo', '')) || '188',
        kardexAlmacen: '',
        kardexAlmacenes: [],
        kardexProducto: '',
        kardexCatalogo: null,
        kardexCargandoCatalogo: false,
        kardexDesde: DESDE_INICIAL,
        kardexHasta: hoyLocal(),
        kardexResumen: [],
        kardexMovimientos: [],
        kardexEquivalencias: [],
        kardexEstadisticas: estadisticasVacias(),
        kardexMensaje: '',
        kardexError: false,
        kardexConsultado: false,
        kardexCargando: false,
        kardexProductoConsultado: '',
        kardexVista: 'total',
        kardexTipo: 'todos',
        kardexOrden: 'asc',
        kardexPaginaActual: 1,
        kardexPorPagina: 20,
        kardexFilasPrimerPintado: Infinity,
      };
    },
    computed: {
      kardexClaves() {
        return this.kardexMovimientos.map((m) => K().claveFecha(m));
      },
      kardexFiltro() {
        return K().filtrar(this.kardexMovimientos, { vista: this.kardexVista, tipo: this.kardexTipo, orden: this.kardexOrden, pagina: this.kardexPaginaActual, claves: this.kardexClaves });
      },
      kardexFiltrados() {
        return this.kardexFiltro.filtrados.map((f) => f.m);
      },
      kardexPaginacion() {
        if (this.kardexVista === 'total') {
          const total = Math.max(1, this.kardexFiltro.dias.length);
          return { total, pagina: Math.min(Math.max(1, this.kardexPaginaActual), total), ventana: [], resumen: '' };
        }
        return I().paginas(this.kardexFiltro.filtrados.length, this.kardexPaginaActual, this.kardexPorPagina);
      },
      kardexFilasVista() {
        let lista = this.kardexFiltro.filtrados;
        if (this.kardexVista === 'total') {
          lista = lista.slice(0, this.kardexFilasPrimerPintado);
        } else {
          const p = this.kardexPaginacion;
          lista = lista.slice((p.pagina - 1) * this.kardexPorPagina, p.pagina * this.kardexPorPagina);
        }
        const k = K();
        return lista.map(({ m, n }) => {
          const ref = k.pedidoFactura(m);
          const c = k.cantidades(m);
          return {
            clave: n,
            item: k.itemMovimiento(m, n),
            fecha: k.fechaHora(m.DFECHAHORA || m.DFECHA),
            base: m.CPRODUCTODESC,
            codigoBase: m.NCODPRODUCTO,
            origen: k.productoOrigen(m),
            tipo: k.tipo(m),
            devolucion: k.esDevolucion(m),
            tipoTexto: k.tipoMovimientoTexto(m),
            aplicacion: k.esSi(m.NESQUIVALENCIA) ? 'Equivalencia' : 'Directo',
            referencia: ref,
            conDocumento: ref.esCompra || ref.ncodigo > 0,
            cantidadOrigen: k.kg(m.NCANTIDADORIGEN),
            cantidadEquivalente: k.kg(m.NCANTIDADEQUIVALENTE),
            factor: k.kg(m.NFACTOREQUIVALENCIA),
            apertura: k.kg(m.NSTOCKAPERTURA),
            anterior: k.kg(m.NSTOCKANTERIOR),
            ingreso: k.kg(c.ingresos),
            salida: k.kg(c.salidas),
            anulacion: k.kg(c.anulaciones),
            ajuste: k.kg(c.ajustes),
            actual: k.kg(m.NSTOCKACTUAL),
          };
        });
      },
      kardexTotales() {
        return K().totales(this.kardexFiltrados);
      },
      kardexTituloTotales() {
        return this.kardexVista === 'total' && this.kardexFiltro.dia ? K().fechaLarga(this.kardexFiltro.dia) : 'Totales del periodo filtrado';
      },
      kardexGraficos() {
        return K()
          .grupos(this.kardexFiltrados, { vista: this.kardexVista, orden: this.kardexOrden })
          .map((g) => {
            const ancho = Math.max(520, g.barras.length * 76 + 70);
            const cero = g.negativos ? 145 : 240;
            const escala = g.negativos ? 1.05 : 2;
            return {
              ...g,
              ancho,
              cero,
              barras: g.barras.map((b, k) => {
                const alto = b.porcentaje * escala;
                const y = b.valor >= 0 ? cero - alto : 145;
                return { ...b, x: 70 + 76 * k, y, alto, texto: K().kg(b.valor), yTexto: b.valor >= 0 ? y - 8 : 160 + b.porcentaje * 1.05 };
              }),
            };
          });
      },
      kardexComparacion() {
        const max = this.kardexGraficos.reduce((m, g) => Math.max(m, Math.abs(g.total)), 0);
        return this.kardexGraficos.map((g) => ({ titulo: g.titulo, color: g.color, total: g.total, ancho: max ? (Math.abs(g.total) / max) * 100 : 0 }));
      },
      kardexFilasResumen() {
        return K().filasResumen(this.kardexResumen);
      },
      // Handed to the analysis dialog when it opens.
      kardexAnalisis() {
        const t = this.kardexTotales;
        return {
          subtitulo: K().subtituloAnalisis({ vista: this.kardexVista, dia: this.kardexFiltro.dia, desde: this.kardexDesde, hasta: this.kardexHasta, tipo: this.kardexTipo }),
          linea: `${this.kardexProductoConsultado || 'Todos los productos'} · Todos los movimientos del filtro, independientemente de la página del detalle.`,
          tarjetas: [
            { titulo: 'Salidas comerciales / otras', valor: K().kg(t.salidas) },
            { titulo: 'Anulaciones', valor: K().kg(t.anulaciones) },
            { titulo: 'Saldo de ajustes', valor: K().kg(t.ajustes) },
          ],
          graficos: K()
            .analisis(this.kardexFiltrados)
            .map((g) => ({ ...g, barras: g.barras.map((b) => ({ ...b, texto: K().kg(b.valor) })) })),
        };
      },
      kardexAyudaProducto() {
        return this.kardexCargandoCatalogo ? 'Cargando productos…' : 'Escribe para buscar o déjalo vacío para ver todos los productos.';
      },
    },
    watch: {
      almacenes() {
        this.PrepararAlmacenesKardex(this.almacenes, this.almacenActual);
      },
      nombresGuardados() {
        this.kardexCatalogo = null;
      },
      // A busy day is hundreds of rows: the first screenful paints at once, the rest a frame later.
      kardexFiltro() {
        this.kardexFilasPrimerPintado = 40;
        const raf = global.requestAnimationFrame || ((f) => global.setTimeout(f, 16));
        raf(() => global.setTimeout(() => (this.kardexFilasPrimerPintado = Infinity), 0));
      },
    },
    created() {
      this.PrepararAlmacenesKardex(this.almacenes, this.almacenActual);
    },
    methods: {
      PrepararAlmacenesKardex(lista, actual) {
        this.kardexAlmacenes = lista;
        this.kardexAlmacen = lista.some((a) => a.codigo === actual) ? actual : (lista[0] && lista[0].codigo) || '';
      },
      InicializarKardex() {
        this.kardexDesde = this.kardexDesde || DESDE_INICIAL;
        this.kardexHasta = this.kardexHasta || hoyLocal();
      },
      async CargarCatalogoProductosKardex(forzar) {
        if ((this.kardexCargandoCatalogo && !forzar) || bloqueado(this)) return;
        const almacen = this.kardexAlmacen;
        const turno = ++turnoCatalogo;
        if (!forzar && this.kardexCatalogo && this.kardexCatalogo.almacen === almacen) return;
        this.kardexCargandoCatalogo = true;
        try {
          const s = st();
          const cache = s ? s.leerJson('productos', [], s.es.lista) : [];
          let fuentes = cache.length ? cache : null;
          if (!fuentes) {
            try {
              fuentes = await S().consultar({ busqueda: '', codigoAlmacen: almacen, codigoListaPrecio: 1 });
            } catch (_) {
              try {
                fuentes = Number(almacen) !== 0 ? await S().consultar({ busqueda: '', codigoAlmacen: 0, codigoListaPrecio: 1 }) : null;
              } catch (__) {
                fuentes = null;
              }
            }
          }
          if (turno !== turnoCatalogo) return;
          this.kardexCatalogo = { almacen, lista: I().catalogoNombres([...this.nombresGuardados, ...(fuentes || this.productosListados || [])]) };
        } finally {
          if (turno === turnoCatalogo) this.kardexCargandoCatalogo = false;
        }
      },
      // The product field's operations, by the names the rest of the page calls them.
      ...V.delegar((vm) => vm.$refs.kardexBuscador, {
        FiltrarProductosKardex: 'filtrar',
        BuscarProductosKardex: 'escribir',
        SeleccionarProductoKardex: 'seleccionar',
      }),
      CambiarAlmacenKardex() {
        this.CargarCatalogoProductosKardex(true);
      },
      async ConsultarKardexAdmin() {
        if (bloqueado(this) || this.kardexCargando) return;
        const codigo = K().codigoProductoCampo(this.kardexProducto);
        if (codigo === null) {
          V.avisar('Kardex', 'Selecciona un producto válido del autocompletado o deja el campo vacío para consultar todos.', 'warning');
          return;
        }
        const periodo = Number(this.kardexPeriodo);
        const almacen = Number(this.kardexAlmacen);
        this.kardexResumen = [];
        this.kardexMovimientos = [];
        this.kardexEquivalencias = [];
        this.kardexEstadisticas = estadisticasVacias();
        this.kardexPaginaActual = 1;
        this.kardexMensaje = '';
        this.kardexError = false;
        this.kardexProductoConsultado = this.kardexProducto.trim() || 'Todos los productos';
        this.kardexCargando = true;
        try {
          const servicio = S();
          if (!servicio) throw new Error('No se cargó el servicio de Kardex.');
          const r = await servicio.consultarKardex({
            codigoPeriodo: Number.isFinite(periodo) ? periodo : 0,
            codigoAlmacen: Number.isFinite(almacen) ? almacen : 0,
            codigoProducto: codigo,
            desde: this.kardexDesde,
            hasta: this.kardexHasta,
          });
          st().escribirTexto('norvekInventarioPeriodo', String(periodo));
          const movimientos = Object.freeze(r.kardex.slice());
          const dias = K().dias(movimientos, 'asc', movimientos.map((m) => K().claveFecha(m)));
          this.kardexResumen = r.resumen;
          this.kardexEquivalencias = r.equivalencias;
          this.kardexVista = 'total';
          this.kardexTipo = 'todos';
          this.kardexOrden = 'asc';
          this.kardexMovimientos = movimientos;
          // The most recent day first.
          this.kardexPaginaActual = Math.max(1, dias.length);
          this.kardexEstadisticas = {
            totalMovimientos: Number(r.totalMovimientos) || r.kardex.length,
            totalMovimientosDirectos: Number(r.totalMovimientosDirectos) || 0,
            totalMovimientosEquivalencia: Number(r.totalMovimientosEquivalencia) || 0,
          };
          this.kardexMensaje = r.mensaje || 'Kardex generado correctamente.';
          this.kardexConsultado = true;
        } catch (e) {
          this.kardexMensaje = (e && e.message) || 'No se pudo generar el Kardex.';
          this.kardexError = true;
          this.kardexResumen = [];
          this.kardexMovimientos = [];
          this.kardexEquivalencias = [];
          V.alertar(this.kardexMensaje, 'Kardex');
        } finally {
          this.kardexCargando = false;
        }
      },
      CambiarFiltrosKardex() {
        this.kardexPaginaActual = 1;
      },
      CambiarPaginaKardex(pagina) {
        const total = this.kardexPaginacion.total;
        const p = Math.min(Math.max(1, Number(pagina) || 1), total);
        if (p === this.kardexPaginaActual) return;
        this.kardexPaginaActual = p;
        const tabla = global.document && global.document.getElementById('kardexTablaMovimientos');
        if (tabla && typeof tabla.scrollTo === 'function') tabla.scrollTo({ top: 0, behavior: 'smooth' });
      },
      ...FORMATOS,
      // The dialog opens above the panel, so the view opens it, with the analysis of the filter as
      // it stands (the filter cannot change while the dialog covers the panel).
      AbrirAnalisisKardex() {
        this.$emit('abrir-analisis', this.kardexAnalisis);
      },
      AbrirDocumentoKardex(referencia) {
        if (!referencia || !(referencia.ncodigo > 0)) return;
        this.$emit('abrir-documento', referencia);
      },
      async DescargarExcelKardex() {
        try {
          if (!global.ExcelJS) await V.cargarScript(EXCELJS);
        } catch (_) {
          /* reported below */
        }
        if (!global.ExcelJS || !global.NorvekKardexLibro) {
          V.alertar('No se cargó el módulo para generar Excel.', 'Kardex');
          return;
        }
        const L = global.NorvekKardexLibro;
        const ahora = new Date();
        const libro = L.crear(global.ExcelJS, { kardex: this.kardexMovimientos, resumen: this.kardexResumen, equivalencias: this.kardexEquivalencias }, ahora);
        const datos = await libro.xlsx.writeBuffer();
        const url = global.URL.createObjectURL(new global.Blob([datos], { type: L.MIME }));
        const a = global.document.createElement('a');
        a.href = url;
        a.download = L.nombreArchivo(ahora);
        a.style.display = 'none';
        global.document.body.appendChild(a);
        a.click();
        a.remove();
        global.setTimeout(() => global.URL.revokeObjectURL(url), 1500);
        V.avisarDescarga('Kardex', a.download);
      },
    },
  };

  global.NorvekPanelKardex = Object.freeze({ componente, FORMATOS });
  if (typeof global.Vue === 'function') global.Vue.component('norvek-kardex', componente);
})(typeof window !== 'undefined' ? window : globalThis);

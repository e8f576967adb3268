// Root view: the inventory panel behind the administrative password, the stock list with its
// name search and pages, and the stock adjustment.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const I = () => global.NorvekInventario;
  const S = () => global.NorvekStockSql;
  const st = () => global.NorvekStorage;
  const FLAG = 'norvekInventarioAdminAutorizado';
  const HISTORIAL = 'norvekInventarioMovimientos';

  function enfocar(id, ms, seleccionar) {
    global.setTimeout(() => {
      const el = global.document && global.document.getElementById(id);
      if (!el) return;
      el.focus();
      if (seleccionar && typeof el.select === 'function') el.select();
    }, ms);
  }

  function sesionAutorizada() {
    const s = st();
    return Boolean(s && s.sesion.leerTexto(FLAG, null) === '1');
  }

  function listaPrecio() {
    const n = Number(V.valorId('cboListaPrecio'));
    return Number.isFinite(n) && n > 0 ? n : 1;
  }

  // Warehouses saved at sign-in, without repeats; `todos` adds the "all" entry first.
  function almacenesGuardados() {
    const s = st();
    const lista = s ? s.leerJson('listaalmacenes', [], s.es.lista) : [];
    const vistos = new Set();
    const out = [];
    for (const a of lista) {
      if (!a || typeof a !== 'object') continue;
      const codigo = String(a.ncodigo ?? a.NCODALMACEN ?? '').trim();
      if (!codigo || vistos.has(codigo)) continue;
      vistos.add(codigo);
      out.push({ codigo, nombre: String(a.cdescripcion || a.CALAMCENDESC || '').trim() || `Almacén ${codigo}` });
    }
    const actual = String((s && s.leerTexto('gsCodAlmacen', '')) || '').trim();
    if (actual && actual !== '0' && !vistos.has(actual)) {
      out.push({ codigo: actual, nombre: (s && s.leerTexto('nombrealmacen', '')) || 'Almacén actual' });
    }
    return { lista: out, actual };
  }

  V.registrar('inventario', {
    data() {
      return {
        inventarioAutorizado: false,
        inventarioClave: '',
        inventarioClaveVisible: false,
        inventarioValidando: false,
        inventarioErrorClave: '',
        almacenesInventario: [],
        inventarioAlmacen: '0',
        inventarioBusqueda: '',
        inventarioSugerencias: [],
        inventarioSugerenciasAbiertas: false,
        inventarioIndice: -1,
        inventarioCatalogo: null,
        inventarioCargandoCatalogo: false,
        stockProductos: [],
        inventarioPagina: 1,
        inventarioAjuste: {
          codigo: '', nombre: '', precio: '', almacen: '', nombreAlmacen: '', anterior: '0', cantidad: '', comentario: '', reemplazar: false, tipo: '01',
        },
        inventarioAjusteAbierto: false,
        inventarioGuardandoAjuste: false,
      };
    },
    computed: {
      inventarioPaginas() {
        return I().paginas(this.stockProductos.length, this.inventarioPagina);
      },
      stockPaginaActual() {
        const p = this.inventarioPaginas;
        return this.stockProductos.slice((p.pagina - 1) * I().POR_PAGINA, p.pagina * I().POR_PAGINA);
      },
      inventarioResumenAjuste() {
        const a = this.inventarioAjuste;
        return I().resumenAjuste({ reemplazar: a.reemplazar, cantidad: a.cantidad, anterior: a.anterior, tipo: a.tipo });
      },
      inventarioAyudaBusqueda() {
        return this.inventarioCargandoCatalogo ? 'Cargando productos…' : 'Selecciona una sugerencia y luego pulsa Buscar.';
      },
    },
    watch: {
      inventarioResumenAjuste(r) {
        if (this.inventarioAjuste.reemplazar && r.tipo !== this.inventarioAjuste.tipo) this.inventarioAjuste.tipo = r.tipo;
      },
    },
    mounted() {
      const el = global.document && global.document.getElementById('offcanvasInventario');
      if (el) el.addEventListener('shown.bs.offcanvas', () => this.MostrarPanelInventario());
    },
    methods: {
      MostrarPanelInventario() {
        this.inventarioAutorizado = sesionAutorizada();
        this.inventarioErrorClave = '';
        this.CargarAlmacenesInventario();
        if (this.inventarioAutorizado) {
          enfocar('inventarioProductoBuscar', 150);
        } else {
          this.inventarioClave = '';
          this.inventarioClaveVisible = false;
          enfocar('inventarioClave', 150);
        }
      },
      async ValidarAccesoInventario() {
        if (this.inventarioValidando) return;
        this.inventarioValidando = true;
        this.inventarioErrorClave = '';
        try {
          const servicio = S();
          if (!servicio) throw new Error('No se cargó el servicio de validación del inventario.');
          const r = await servicio.validarAccesoInventario(this.inventarioClave);
          if (!r.valido) {
            this.inventarioErrorClave = r.mensaje || 'Contraseña incorrecta. Inténtalo nuevamente.';
          } else {
            this.inventarioClave = '';
            st().sesion.escribirTexto(FLAG, '1');
            this.inventarioAutorizado = true;
            this.ConsultaStockAdmin();
          }
        } catch (e) {
          this.inventarioErrorClave = (e && e.message) || 'No se pudo validar el acceso. Inténtalo nuevamente.';
        } finally {
          this.inventarioValidando = false;
          if (!this.inventarioAutorizado) enfocar('inventarioClave', 0, true);
        }
      },
      RestringirInventario() {
        st().sesion.quitar(FLAG);
        this.inventarioAutorizado = false;
        this.inventarioClave = '';
        this.inventarioClaveVisible = false;
        enfocar('inventarioClave', 150);
      },
      CargarAlmacenesInventario() {
        const { lista, actual } = almacenesGuardados();
        this.almacenesInventario = lista;
        this.inventarioAlmacen = actual && lista.some((a) => a.codigo === actual) ? actual : '0';
        if (typeof this.PrepararAlmacenesKardex === 'function') this.PrepararAlmacenesKardex(lista, actual);
      },
      AbrirAutocompleteInventario() {
        if (this.inventarioBusqueda.trim()) this.inventarioSugerenciasAbiertas = true;
        this.CargarCatalogoProductosInventario(false);
      },
      BuscarProductosInventario(termino) {
        this.inventarioSugerenciasAbiertas = Boolean(String(termino || '').trim());
        global.clearTimeout(this._inventarioFiltro);
        this._inventarioFiltro = global.setTimeout(() => this.FiltrarProductosInventario(termino), 80);
      },
      FiltrarProductosInventario(termino) {
        const lista = this.inventarioCatalogo ? this.inventarioCatalogo.lista : [];
        this.inventarioSugerencias = I().filtrarNombres(lista, termino);
        this.inventarioIndice = this.inventarioSugerencias.length ? 0 : -1;
      },
      SeleccionarProductoInventario(seleccion) {
        if (!seleccion) return;
        this.inventarioBusqueda = seleccion.nombre;
        this.CerrarAutocompleteInventario();
      },
      MoverAutocompleteInventario(delta) {
        const n = this.inventarioSugerencias.length;
        if (!n) return;
        this.inventarioSugerenciasAbiertas = true;
        this.inventarioIndice = (this.inventarioIndice + delta + n) % n;
      },
      ConfirmarAutocompleteInventario() {
        if (this.inventarioSugerenciasAbiertas && this.inventarioIndice >= 0 && this.inventarioSugerencias[this.inventarioIndice]) {
          this.SeleccionarProductoInventario(this.inventarioSugerencias[this.inventarioIndice]);
          return;
        }
        this.ConsultaStockAdmin();
      },
      CerrarAutocompleteInventario() {
        this.inventarioSugerenciasAbiertas = false;
        this.inventarioIndice = -1;
      },
      CerrarAutocompleteInventarioLuego() {
        global.setTimeout(() => this.CerrarAutocompleteInventario(), 120);
      },
      async CargarCatalogoProductosInventario(forzar) {
        if (this.inventarioCargandoCatalogo) return;
        const almacen = this.inventarioAlmacen;
        if (!forzar && this.inventarioCatalogo && this.inventarioCatalogo.almacen === almacen) {
          this.FiltrarProductosInventario(this.inventarioBusqueda);
          return;
        }
        this.inventarioCargandoCatalogo = true;
        try {
          const s = st();
          const cache = s ? s.leerJson('productos', [], s.es.lista) : [];
          let fuentes;
          if (cache.length) {
            fuentes = [...cache, ...this.stockProductos];
          } else {
            try {
              fuentes = await S().consultar({ busqueda: '', codigoAlmacen: almacen, codigoListaPrecio: listaPrecio() });
            } catch (_) {
              fuentes = this.stockProductos;
            }
          }
          this.inventarioCatalogo = { almacen, lista: I().catalogoNombres(fuentes) };
        } finally {
          this.inventarioCargandoCatalogo = false;
        }
        this.FiltrarProductosInventario(this.inventarioBusqueda);
      },
      CambiarAlmacenInventario() {
        this.inventarioBusqueda = '';
        this.inventarioCatalogo = null;
        this.inventarioSugerencias = [];
        this.ConsultaStock(null, '');
      },
      ConsultaStockAdmin() {
        const consulta = this.inventarioBusqueda.trim();
        if (/^\d+$/.test(consulta)) {
          V.avisar('Inventario', 'La búsqueda de Inventario es por nombre del producto, no por código.', 'warning');
          return;
        }
        let termino = consulta;
        const n = I().normalizar(consulta);
        const igual = this.inventarioCatalogo && this.inventarioCatalogo.lista.find((p) => I().normalizar(p.nombre) === n);
        if (igual) termino = igual.nombre;
        this.CerrarAutocompleteInventario();
        return this.ConsultaStock(null, termino);
      },
      async ConsultaStock(mytoken, terminoBusqueda) {
        this.inventarioPagina = 1;
        this.stockProductos = [];
        const s = st();
        let almacen = Number(this.inventarioAlmacen);
        if (!Number.isFinite(almacen)) almacen = Number(s && s.leerTexto('gsCodAlmacen', '0'));
        if (!Number.isFinite(almacen)) almacen = 0;
        const termino = String(terminoBusqueda || '');
        try {
          const filas = await S().consultar({ busqueda: termino, codigoAlmacen: almacen, codigoListaPrecio: listaPrecio() });
          if (!termino.trim() || !this.inventarioCatalogo) {
            this.inventarioCatalogo = { almacen: this.inventarioAlmacen, lista: I().catalogoNombres(filas) };
          }
          this.stockProductos = filas.map((f) => I().entradaStock(f, S().controlaStock(f))).filter(Boolean);
        } catch (e) {
          V.registrarLog('ERROR', 'Inventario', (e && e.message) || String(e), 'ConsultaStock');
        }
      },
      CambiarPaginaInventario(pagina) {
        const p = I().paginas(this.stockProductos.length, pagina);
        if (p.pagina === this.inventarioPagina) return;
        this.inventarioPagina = p.pagina;
        const tabla = global.document && global.document.getElementById('inventarioTablaStock');
        if (tabla && typeof tabla.scrollTo === 'function') tabla.scrollTo({ top: 0, behavior: 'smooth' });
      },
      SeleccionarStockProducto(producto) {
        const s = st();
        const almacen = String(producto.ncodalmacen ?? '') || (this.inventarioAlmacen !== '0' ? this.inventarioAlmacen : String((s && s.leerTexto('gsCodAlmacen', '')) || ''));
        const conocido = this.almacenesInventario.find((a) => a.codigo === almacen);
        this.inventarioAjuste = {
          codigo: producto.ncodproducto,
          nombre: producto.cdescripcion,
          precio: producto.nprecio,
          almacen,
          nombreAlmacen: producto.calmacen || (conocido && conocido.nombre) || '',
          anterior: producto.nstock,
          cantidad: '',
          comentario: '',
          reemplazar: false,
          tipo: '01',
        };
        this.inventarioAjusteAbierto = true;
        enfocar('inventarioAjusteCantidad', 250);
      },
      async ActualizarStockAdmin() {
        const a = this.inventarioAjuste;
        const plan = I().planAjuste(a);
        if (plan.error) {
          V.avisar('Inventario', plan.error, 'warning');
          if (plan.campo === 'comentario') enfocar('inventarioAjusteComentario', 0);
          return;
        }
        this.inventarioGuardandoAjuste = true;
        try {
          const servicio = S();
          if (!servicio) throw new Error('No se cargó el servicio de actualización de inventario V2.');
          const r = await servicio.actualizarStock({
            codigoProducto: a.codigo,
            codigoAlmacen: a.almacen,
            cantidad: plan.cantidad,
            tipoMovimiento: plan.tipo,
            producto: a.nombre,
            nombreAlmacen: a.nombreAlmacen || a.almacen,
            comentario: a.comentario,
            stockAnterior: Number(a.anterior),
            stockNuevo: plan.nuevo,
            reemplazar: a.reemplazar,
          });
          const reportado = r && r.resultado ? Number(r.resultado.NSTOCKACTUAL) : NaN;
          const nuevo = Number.isFinite(reportado) ? reportado : plan.nuevo;
          const s = st();
          const historial = s.leerJson(HISTORIAL, [], s.es.lista);
          historial.push({
            codigo: a.codigo,
            producto: a.nombre,
            codigoAlmacen: a.almacen,
            almacen: a.nombreAlmacen || s.leerTexto('nombrealmacen', '') || a.almacen,
            stockAnterior: Number(a.anterior),
            stockNuevo: nuevo,
            cantidad: plan.cantidad,
            tipo: plan.tipo === '01' ? 'INGRESO' : 'SALIDA',
            comentario: a.comentario,
            fecha: new Date().toISOString(),
          });
          s.escribirJson(HISTORIAL, historial.slice(-100));
          const avisado = !(r && r.notificacionAjuste && r.notificacionAjuste.ok === false);
          V.avisar('Inventario', (r && r.mensaje) || 'Stock actualizado correctamente.', avisado ? 'success' : 'warning');
          this.inventarioAjuste = { ...a, anterior: I().kg(nuevo), cantidad: '', comentario: '' };
          this.ConsultaStockAdmin();
        } catch (e) {
          V.avisar('Inventario', (e && e.message) || 'No se pudo actualizar el stock.', 'error');
        } finally {
          this.inventarioGuardandoAjuste = false;
        }
      },
      AbrirEquivalenciasInventario(producto) {
        if (typeof global.dispatchEvent !== 'function' || typeof global.CustomEvent !== 'function') return;
        global.dispatchEvent(new global.CustomEvent('norvek:mostrar-equivalencias', { detail: { producto, productos: this.stockProductos.slice() } }));
      },
      ImprimirQrInventario(producto) {
        if (typeof this.AbrirEtiquetaQr === 'function') this.AbrirEtiquetaQr(producto);
        else V.avisar('Inventario', 'El diseñador de etiquetas no está disponible.', 'info');
      },
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

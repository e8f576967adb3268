// The body of the inventory panel as the component `norvek-inventario` (template
// `plantillaInventario`, js/inventario/inventario-area.panel.html): the area behind the
// administrative password, the stock list with its name search and pages, the stock adjustment
// and the kardex inside it. It asks the view for the product editor (`editar-producto`, with the
// editor's arguments), the label designer (`imprimir-qr`) and, for the kardex, the analysis
// dialog and a document's preview (`abrir-analisis`, `abrir-documento`).
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const I = () => global.NorvekInventario;
  const S = () => global.NorvekStockSql;
  const st = () => global.NorvekStorage;
  const FLAG = 'norvekInventarioAdminAutorizado';
  const HISTORIAL = 'norvekInventarioMovimientos';

  // The focus waits for the panel or the form to show, and gives way to a field the user chose.
  function enfocar(id, ms, seleccionar) {
    V.enfocarLuego(id, ms, { seleccionar });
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

  // Request counters: only the latest stock list and the latest catalog load may fill the screen,
  // so a slow answer for one warehouse never replaces a newer one for another.
  let turnoStock = 0;
  let turnoCatalogo = 0;
  // Products saved in the editor during this page's life, by code: their names as saved.
  const guardados = new Map();

  const componente = {
    template: '#plantillaInventario',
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
        inventarioCatalogo: null,
        inventarioCargandoCatalogo: false,
        stockProductos: [],
        inventarioPagina: 1,
        inventarioAjuste: {
          codigo: '', nombre: '', precio: '', almacen: '', nombreAlmacen: '', anterior: '0', cantidad: '', comentario: '', reemplazar: false, tipo: '01',
        },
        inventarioAjusteAbierto: false,
        inventarioGuardandoAjuste: false,
        // The term of the list on screen (null before any search), so it can be read again.
        inventarioTerminoListado: null,
        // The session's warehouse, which the kardex starts on.
        inventarioAlmacenSesion: '',
        // Products saved in the editor, as the kardex's catalog takes them.
        inventarioNombresGuardados: [],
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
      // A sale moves stock: the listed balances are read again.
      this._ventaEmitida = () => this.RefrescarStockInventario();
      global.addEventListener('norvek:venta-emitida', this._ventaEmitida);
    },
    beforeDestroy() {
      global.removeEventListener('norvek:venta-emitida', this._ventaEmitida);
    },
    methods: {
      // Whether the area may be used: the flag of this window and the view's own state agree.
      InventarioDesbloqueado() {
        if (this.inventarioAutorizado && !sesionAutorizada()) this.inventarioAutorizado = false;
        return this.inventarioAutorizado;
      },
      // The panel shown; `enfocarBusqueda` false when the kardex puts the focus back itself.
      MostrarPanelInventario(enfocarBusqueda = true) {
        this.inventarioAutorizado = sesionAutorizada();
        this.inventarioErrorClave = '';
        this.CargarAlmacenesInventario();
        if (this.inventarioAutorizado) {
          this.PrepararAreaInventario();
          this.RefrescarStockInventario();
          if (enfocarBusqueda) enfocar('inventarioProductoBuscar', 150);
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
            this.PrepararAreaInventario();
            this.ConsultaStockAdmin();
          }
        } catch (e) {
          this.inventarioErrorClave = (e && e.message) || 'No se pudo validar el acceso. Inténtalo nuevamente.';
        } finally {
          this.inventarioValidando = false;
          if (!this.inventarioAutorizado) enfocar('inventarioClave', 0, true);
        }
      },
      // The area's markup is built only now; the configuration lines inside it are filled again.
      PrepararAreaInventario() {
        this.$nextTick(() => {
          const c = global.NorvekSystemConfig;
          if (c && typeof c.refrescarControles === 'function') c.refrescarControles();
        });
      },
      // A product saved in the editor: the suggestions show it by the name it has now.
      RecordarNombreInventario(codigo, nombre) {
        if (!codigo || !nombre) return;
        guardados.set(String(codigo), { NCODPRODUCTO: String(codigo), CPRODUCTODESC: nombre });
        this.inventarioCatalogo = null;
        this.inventarioNombresGuardados = [...guardados.values()];
        // A list asked for by the old name follows the rename, or the row just edited would vanish
        // when the panel comes back; the open adjustment reads its balance by the new name.
        const n = I().normalizar;
        const fila = this.stockProductos.find((p) => p.ncodproducto === String(codigo));
        if (fila && this.inventarioTerminoListado !== null && n(this.inventarioTerminoListado) === n(fila.cdescripcion)) {
          if (n(this.inventarioBusqueda) === n(this.inventarioTerminoListado)) this.inventarioBusqueda = nombre;
          this.inventarioTerminoListado = nombre;
        }
        if (String(this.inventarioAjuste.codigo) === String(codigo)) this.inventarioAjuste = { ...this.inventarioAjuste, nombre };
      },
      // The list on screen, read again (nothing when no list was asked for yet).
      RefrescarStockInventario() {
        if (this.inventarioTerminoListado === null || !this.InventarioDesbloqueado()) return undefined;
        return this.ConsultaStock(null, this.inventarioTerminoListado, true);
      },
      RestringirInventario() {
        st().sesion.quitar(FLAG);
        this.inventarioAutorizado = false;
        this.inventarioAjusteAbierto = false;
        this.stockProductos = [];
        this.inventarioTerminoListado = null;
        turnoStock++;
        this.inventarioClave = '';
        this.inventarioClaveVisible = false;
        enfocar('inventarioClave', 150);
      },
      CargarAlmacenesInventario() {
        const { lista, actual } = almacenesGuardados();
        this.almacenesInventario = lista;
        this.inventarioAlmacen = actual && lista.some((a) => a.codigo === actual) ? actual : '0';
        this.inventarioAlmacenSesion = actual;
      },
      // The search field's operations, by the names the rest of the page calls them.
      ...V.delegar((vm) => vm.$refs.inventarioBuscador, {
        AbrirAutocompleteInventario: 'enfocar',
        BuscarProductosInventario: 'escribir',
        FiltrarProductosInventario: 'filtrar',
        SeleccionarProductoInventario: 'seleccionar',
        MoverAutocompleteInventario: 'moverA',
        ConfirmarAutocompleteInventario: 'confirmar',
        CerrarAutocompleteInventario: 'cerrar',
      }),
      async CargarCatalogoProductosInventario(forzar) {
        if (this.inventarioCargandoCatalogo || !this.InventarioDesbloqueado()) return;
        const almacen = this.inventarioAlmacen;
        const turno = ++turnoCatalogo;
        if (!forzar && this.inventarioCatalogo && this.inventarioCatalogo.almacen === almacen) return;
        this.inventarioCargandoCatalogo = true;
        try {
          const s = st();
          const cache = s ? s.leerJson('productos', [], s.es.lista) : [];
          let fuentes;
          if (cache.length) {
            // Names saved here and the rows just listed come first: the device's product cache
            // may still hold a product's former name.
            fuentes = [...guardados.values(), ...this.stockProductos, ...cache];
          } else {
            try {
              fuentes = await S().consultar({ busqueda: '', codigoAlmacen: almacen, codigoListaPrecio: listaPrecio() });
            } catch (_) {
              fuentes = this.stockProductos;
            }
          }
          if (turno !== turnoCatalogo || almacen !== this.inventarioAlmacen) return;
          this.inventarioCatalogo = { almacen, lista: I().catalogoNombres(fuentes) };
        } finally {
          this.inventarioCargandoCatalogo = false;
        }
      },
      CambiarAlmacenInventario() {
        this.inventarioBusqueda = '';
        this.inventarioCatalogo = null;
        turnoCatalogo++;
        this.inventarioCargandoCatalogo = false;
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
      // `conservar`: a re-reading keeps the rows and the page on screen until the answer replaces them.
      async ConsultaStock(mytoken, terminoBusqueda, conservar = false) {
        if (!this.InventarioDesbloqueado()) return;
        const turno = ++turnoStock;
        if (!conservar) {
          this.inventarioPagina = 1;
          this.stockProductos = [];
        }
        const s = st();
        const selector = this.inventarioAlmacen;
        let almacen = Number(selector);
        if (!Number.isFinite(almacen)) almacen = Number(s && s.leerTexto('gsCodAlmacen', '0'));
        if (!Number.isFinite(almacen)) almacen = 0;
        const termino = String(terminoBusqueda || '');
        this.inventarioTerminoListado = termino;
        try {
          const filas = await S().consultar({ busqueda: termino, codigoAlmacen: almacen, codigoListaPrecio: listaPrecio() });
          if (turno !== turnoStock) return;
          // Only a listing of the whole warehouse makes the name catalog: the rows of one search
          // would leave the suggestions with those names alone.
          if (!termino.trim()) {
            turnoCatalogo++;
            this.inventarioCargandoCatalogo = false;
            this.inventarioCatalogo = { almacen: selector, lista: I().catalogoNombres(filas) };
          }
          this.stockProductos = filas.map((f) => I().entradaStock(f, S().controlaStock(f))).filter(Boolean);
          this.ActualizarAjusteDesdeLista();
        } catch (e) {
          V.registrarLog('ERROR', 'Inventario', (e && e.message) || String(e), 'ConsultaStock');
        }
      },
      // The open adjustment follows the balance just listed for its product and warehouse.
      ActualizarAjusteDesdeLista() {
        const a = this.inventarioAjuste;
        if (!this.inventarioAjusteAbierto || !a.codigo) return;
        const fila = this.stockProductos.find((p) => p.ncodproducto === String(a.codigo) && String(p.ncodalmacen ?? '') === String(a.almacen));
        if (fila && !this.inventarioGuardandoAjuste) this.inventarioAjuste = { ...a, anterior: fila.nstock };
      },
      // The balance of one product in one warehouse as the backend has it now; null when unknown.
      async LeerSaldoInventario(codigo, almacen, nombre) {
        const filas = await S().consultar({ busqueda: nombre || '', codigoAlmacen: Number(almacen) || 0, codigoListaPrecio: listaPrecio() });
        const fila = (filas || []).find((f) => f && String(f.NCODPRODUCTO ?? '').trim() === String(codigo) && String(f.NCODALMACEN ?? '').trim() === String(almacen));
        return fila ? I().saldo(fila.NSTOCKACTUAL) : null;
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
        if (!this.InventarioDesbloqueado() || this.inventarioGuardandoAjuste) return;
        const previa = I().planAjuste(this.inventarioAjuste);
        if (previa.error) {
          // The field first: the alert takes the focus and gives it back to the field when closed.
          const campo = previa.campo === 'comentario' && global.document.getElementById('inventarioAjusteComentario');
          if (campo) campo.focus();
          V.alertar(previa.error, 'Inventario');
          return;
        }
        this.inventarioGuardandoAjuste = true;
        let a = this.inventarioAjuste;
        try {
          const servicio = S();
          if (!servicio) throw new Error('No se cargó el servicio de actualización de inventario V2.');
          // Another device may have moved the stock since it was listed: the movement is computed
          // from the balance the backend has now.
          const actual = await this.LeerSaldoInventario(a.codigo, a.almacen, a.nombre);
          a = { ...this.inventarioAjuste, anterior: actual === null ? '' : I().kg(actual) };
          this.inventarioAjuste = a;
          const plan = I().planAjuste(a);
          if (plan.error) {
            V.alertar(plan.error, 'Inventario');
            return;
          }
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
          const reportado = r && r.resultado ? I().saldo(r.resultado.NSTOCKACTUAL) : null;
          const nuevo = reportado !== null ? reportado : plan.nuevo;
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
          this.inventarioAjuste = { ...a, anterior: I().kg(nuevo), cantidad: '', comentario: '' };
          if (Math.abs(nuevo - plan.nuevo) > 0.0005) {
            // Moved by someone else between the reading and the movement: not the total typed.
            V.alertar(
              `El movimiento se registró, pero el stock quedó en ${I().kg(nuevo)} kg y no en ${I().kg(plan.nuevo)} kg: otro equipo movió el stock al mismo tiempo. Revisa el Kardex antes de registrar otro ajuste.`,
              'Inventario'
            );
          } else {
            V.avisar('Inventario', (r && r.mensaje) || 'Stock actualizado correctamente.', avisado ? 'success' : 'warning');
          }
        } catch (e) {
          V.alertar((e && e.message) || 'No se pudo actualizar el stock.', 'Inventario');
        } finally {
          this.inventarioGuardandoAjuste = false;
          // Accepted or refused, the list shows the balances as they are now.
          this.ConsultaStockAdmin();
        }
      },
      AbrirEquivalenciasInventario(producto) {
        if (typeof global.dispatchEvent !== 'function' || typeof global.CustomEvent !== 'function') return;
        global.dispatchEvent(new global.CustomEvent('norvek:mostrar-equivalencias', { detail: { producto, productos: this.stockProductos.slice() } }));
      },
    },
  };

  global.NorvekPanelInventario = Object.freeze({ componente });
  if (typeof global.Vue === 'function') global.Vue.component('norvek-inventario', componente);
})(typeof window !== 'undefined' ? window : globalThis);

// The past-sales panel ("Cargar Venta") as the component `norvek-cargar-venta` (template
// `plantillaCargarVenta`, js/cargar-venta/cargar-venta.panel.html): the orders of a day with the
// emitted count and total, the receipt sent to a customer's WhatsApp and annulment. What belongs
// to the sale goes up as named events the view answers: `ver-ticket`, `reimprimir`, `usar-items`,
// `tocar-venta`, `presionar-venta`, `soltar-venta` (each with the listed row), `ver-graficos`,
// and `almacenes` (the warehouses and the one chosen) for the sales analysis.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);
  if (!V) return;
  const doc = () => global.document;
  const P = () => global.NorvekPedidos;
  const B = () => global.NorvekBackend;
  // The list draws only the rows in view (rows are one line of a fixed height, see
  // js/cargar-venta/cargar-venta.css) plus a margin above and below, so a day of thousands of sales costs
  // what a screenful does.
  const ALTO_FILA_PX = 44;
  const FILAS_MARGEN = 10;

  function leer(clave) {
    const v = V.leer(clave, null);
    return v === null || v === undefined ? '' : String(v);
  }

  function quitar(clave) {
    const s = global.NorvekStorage;
    if (s) s.quitar(clave);
  }

  function mensaje(error, defecto) {
    return (error && error.message) || (typeof error === 'string' && error) || defecto;
  }

  // The receipt service's address comes from the backend's rows: only an http(s) address is used.
  function direccionRecibos() {
    const base = leer('urlwhatsapp').trim();
    if (!base) return null;
    try {
      const url = new global.URL(base);
      if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
    } catch (_) {
      return null;
    }
    return base.replace(/\/+$/, '');
  }

  let consultaPedidos = 0;

  const componente = {
    template: '#plantillaCargarVenta',
    data() {
      return {
        pedidos: [],
        cantidadVentasEmitidas: 0,
        totalVentasEmitidas: '0.00',
        mensajeCargarVenta: '',
        almacenesCargarVenta: [{ codigo: '0', nombre: 'TODOS LOS ALMACENES' }],
        almacenCargarVenta: '0',
        fechaCargarVenta: '',
        inicioPedidos: 0,
        altoListaPedidos: 720,
      };
    },
    computed: {
      almacenesFiltroCargarVenta() {
        return this.almacenesCargarVenta.filter((a) => a.codigo !== '0');
      },
      cantidadFilasPedidos() {
        return Math.ceil(this.altoListaPedidos / ALTO_FILA_PX) + 2 * FILAS_MARGEN;
      },
      filasVisiblesPedidos() {
        const inicio = this.inicioPedidos;
        return Object.freeze(this.pedidos.slice(inicio, inicio + this.cantidadFilasPedidos).map((p, k) => Object.freeze({ p, i: inicio + k })));
      },
      rellenoPedidos() {
        const despues = this.pedidos.length - this.inicioPedidos - this.cantidadFilasPedidos;
        return { arriba: this.inicioPedidos * ALTO_FILA_PX, abajo: Math.max(0, despues) * ALTO_FILA_PX };
      },
    },
    methods: {
      async ConsultarPedidosCargarVenta(filtros = {}) {
        const envelope = await B().ejecutarV2('spvnt_pedidoscsvweb4', P().filtrosPedidos(filtros));
        if (B().esRechazo(envelope)) throw new Error(B().mensajeRechazo(envelope, 'Respuesta inválida de Cargar venta'));
        if (typeof envelope.Rpta !== 'string') throw new Error('Respuesta inválida de Cargar venta');
        const r = P().leerPedidos(envelope.Rpta, { actualizarWhatsapp: filtros.actualizarWhatsapp });
        if (filtros.actualizarWhatsapp !== false && r.urlwhatsapp !== null) {
          const s = global.NorvekStorage;
          if (s) s.escribirTexto('urlwhatsapp', r.urlwhatsapp);
        }
        return {
          pedidos: r.pedidos,
          cantidadVentasEmitidas: r.cantidadVentasEmitidas,
          totalVentasEmitidas: r.totalVentasEmitidas,
          totalRegistros: r.totalRegistros,
        };
      },
      async BuscarPedidos() {
        const d = doc();
        const filtros = {
          fecha: V.valorId('fechaCargarVenta'),
          cliente: V.valorId('razonSocialCargarVenta'),
          nrocliente: V.valorId('numeroDniCargarVenta'),
          ncodalmacen: d && d.getElementById('cboalmacenCargarVenta') ? V.valorId('cboalmacenCargarVenta') : '0',
        };
        const turno = ++consultaPedidos;
        try {
          const r = await this.ConsultarPedidosCargarVenta(filtros);
          // A later search has been sent: its answer is the one to show.
          if (turno !== consultaPedidos) return;
          // Frozen: the rows are only read, so the view does not watch each of them.
          this.pedidos = Object.freeze(r.pedidos.map((p) => Object.freeze(p)));
          this.inicioPedidos = 0;
          const lista = doc().getElementById('listaCargarVenta');
          if (lista) lista.scrollTop = 0;
          if (!r.totalRegistros) {
            this.cantidadVentasEmitidas = 0;
            this.totalVentasEmitidas = '0.00';
            this.mensajeCargarVenta = 'Sin ventas para los filtros seleccionados.';
          } else {
            this.cantidadVentasEmitidas = r.cantidadVentasEmitidas;
            this.totalVentasEmitidas = global.NorvekPayment.formatearMonto(r.totalVentasEmitidas);
            this.mensajeCargarVenta = `Cargado ${contar(r.totalRegistros, 'registro', 'registros')}.`;
          }
        } catch (error) {
          V.registrarLog('ERROR', 'Cargar venta', mensaje(error, 'Sin respuesta'), 'BuscarPedidos');
          if (turno !== consultaPedidos) return;
          // Another day's rows must not stay under these filters: the list empties and says why.
          this.pedidos = Object.freeze([]);
          this.inicioPedidos = 0;
          this.cantidadVentasEmitidas = 0;
          this.totalVentasEmitidas = '0.00';
          this.mensajeCargarVenta = `No se pudieron cargar las ventas: ${mensaje(error, 'sin respuesta del servidor')}`;
        }
      },
      async CargarAlmacenes() {
        try {
          const envelope = await B().ejecutar('spINV_ALMACENLISTACSVWEB', '1|1|', { token: leer('gsempresaglobal') });
          if (B().esRechazo(envelope)) throw new Error(B().mensajeRechazo(envelope, 'Almacenes no disponibles.'));
          const lista = [{ codigo: '0', nombre: 'TODOS LOS ALMACENES' }];
          for (const c of global.NorvekFilas.leerFilas(envelope.Rpta)) {
            const codigo = String(c[0] || '').trim();
            if (!codigo || lista.some((a) => a.codigo === codigo)) continue;
            lista.push({ codigo, nombre: String(c[1] || '').trim() || `ALMACÉN ${codigo}` });
          }
          this.almacenesCargarVenta = lista;
          const actual = leer('gsCodAlmacen').trim();
          const elegido = lista.some((a) => a.codigo === actual) ? actual : '0';
          this.almacenCargarVenta = elegido;
          this.$emit('almacenes', lista, elegido);
        } catch (error) {
          V.registrarLog('ERROR', 'Almacenes de Cargar venta', mensaje(error, 'Sin respuesta'), 'CargarAlmacenes');
        }
      },

      desplazarPedidos(ev) {
        const lista = ev.target;
        if (lista.clientHeight > 0) this.altoListaPedidos = lista.clientHeight;
        const inicio = Math.max(0, Math.floor(lista.scrollTop / ALTO_FILA_PX) - FILAS_MARGEN);
        if (inicio !== this.inicioPedidos) this.inicioPedidos = inicio;
      },

      // ---------------------------------------------------------------- row actions

      pedidoDeEvento(ev) {
        const fila = ev.target && ev.target.closest ? ev.target.closest('tr[data-i]') : null;
        return fila ? this.pedidos[Number(fila.getAttribute('data-i'))] || null : null;
      },
      // One listener for the whole table: two thousand rows get no handler each.
      accionFilaPedido(ev) {
        const p = this.pedidoDeEvento(ev);
        if (!p) return;
        const boton = ev.target.closest('[data-accion]');
        const accion = boton ? boton.getAttribute('data-accion') : ev.target.closest('.norvek-pedido-cliente') ? 'toque' : '';
        // An annulled document is not reprinted, sent or annulled again (its buttons are off).
        if (p.anulado && ['reimprimir', 'whatsapp', 'anular'].includes(accion)) return;
        if (accion === 'ver') this.$emit('ver-ticket', p);
        else if (accion === 'reimprimir') this.$emit('reimprimir', p);
        else if (accion === 'whatsapp') this.EnviarWhatsapp(p.comprobantebuscar);
        else if (accion === 'usar') this.$emit('usar-items', p);
        else if (accion === 'anular') this.Anular(p);
        else if (accion === 'toque') this.$emit('tocar-venta', p);
      },
      presionFilaPedido(ev) {
        if (!ev.target.closest || !ev.target.closest('.norvek-pedido-cliente')) return;
        const p = this.pedidoDeEvento(ev);
        if (p) this.$emit('presionar-venta', p);
      },
      soltarFilaPedido(ev) {
        if (!ev.target.closest || !ev.target.closest('.norvek-pedido-cliente')) return;
        this.$emit('soltar-venta');
      },

      // ---------------------------------------------------------------- receipt sending

      async EnviarWhatsapp(comprobantebuscar) {
        const telefono = V.valorId('txtnrocelularws').trim();
        if (!P().telefonoValido(telefono)) {
          V.bloqueo();
          V.alertar('Recuerda colocar el nro de celular al contacto que enviaras tu comprobante ❌');
          return;
        }
        V.avisar('Información', 'Estamos enviando tu comprobante, por favor espera... ⏳', 'info');
        try {
          const base = direccionRecibos();
          if (!base) throw new Error('Sin dirección del servicio de comprobantes.');
          const respuesta = await B().postJson(`${base}/enviar-comprobante-dinamico`, {
            telefono,
            comprobante: String(comprobantebuscar ?? ''),
            nombrecliente: leer('nombrecarpetawhatsapp'),
          });
          const texto = respuesta && typeof respuesta.msg === 'string' && respuesta.msg.trim() ? respuesta.msg : 'Comprobante enviado.';
          V.avisar('Información', texto, 'success');
        } catch (error) {
          V.bloqueo();
          V.registrarLog('ERROR', 'Envío de comprobante', mensaje(error, 'Sin respuesta'), 'EnviarWhatsapp');
          V.avisar('Información', '❌ No pudimos enviar tu comprobante. Revisa el número.', 'error');
        } finally {
          quitar('comprobantebuscar');
        }
      },

      // ---------------------------------------------------------------- annulment

      // pedido: the listed row (or only its code). The question names the document and its
      // amount, so the cashier annuls the one meant.
      async Anular(pedido) {
        const p = pedido && typeof pedido === 'object' ? pedido : { ncodigo: pedido };
        const ncodigo = p.ncodigo;
        const documento = String(p.comprobantebuscar || '').trim() || `N.° ${ncodigo}`;
        const monto = String(p.total ?? '').trim() ? ` por S/ ${String(p.total).replace(/^S\/\s*/, '').trim()}` : '';
        const dialogo = global.NorvekDialog;
        const confirmado = dialogo
          ? await dialogo.confirmar({
            titulo: 'Anular venta',
            mensaje: `¿Está seguro de que desea anular la venta ${documento}${monto}?\n\nEsta acción no se puede deshacer.`,
            confirmarTexto: 'Anular venta',
            peligro: true,
          })
          : false;
        if (!confirmado) return;
        let exito = false;
        let yaAnulada = false;
        try {
          const envelope = await B().ejecutar('spVNT_ANULARVENTA', `${B().limpiarValorUsuario(ncodigo)}|${B().limpiarValorUsuario(leer('gsUsuarioCaja'))}|prueba`, {
            token: leer('gsempresaglobal'),
          });
          exito = Boolean(envelope && envelope.Exito === true);
          if (!exito) {
            const rechazo = B().mensajeRechazo(envelope);
            V.registrarLog('ERROR', 'Anular venta', rechazo, 'Anular');
            // A retry after a lost answer: the first attempt did annul it.
            yaAnulada = P().esRechazoYaAnulada(rechazo);
          }
        } catch (error) {
          V.registrarLog('ERROR', 'Anular venta', mensaje(error, 'Sin respuesta'), 'Anular');
        }
        if (yaAnulada) {
          V.alertar('La venta ya estaba anulada');
          await this.BuscarPedidos();
          return;
        }
        if (!exito) {
          V.alertar('Error al anular la venta. Intente nuevamente.');
          return;
        }
        V.alertar('Venta anulada correctamente');
        await this.BuscarPedidos();
      },
    },
    created() {
      // The first list goes out before the filters have their values: today's, all warehouses.
      this.BuscarPedidos();
    },
    mounted() {
      if (!this.fechaCargarVenta) this.fechaCargarVenta = P().fechaLocalHoy();
      this.CargarAlmacenes();
      // Opening the panel searches with its filters: the list of page start is another moment's.
      this.$el.addEventListener('show.bs.offcanvas', () => this.BuscarPedidos());
    },
  };

  global.NorvekPanelCargarVenta = Object.freeze({ componente });
  if (typeof global.Vue === 'function') global.Vue.component('norvek-cargar-venta', componente);
})(typeof window !== 'undefined' ? window : globalThis);

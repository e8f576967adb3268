// Root view: the past-sales panel (orders of a day, emitted count and total, row actions),
// the receipt sent to a customer's WhatsApp, annulment, and the cash-closing window.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);
  if (!V) return;
  const doc = () => global.document;
  const P = () => global.NorvekPedidos;
  const B = () => global.NorvekBackend;
  const ajustes = () => global.NorvekSettings || {};
  const RUTA_JSPDF = 'vendor/jspdf/jspdf.umd.min.js';
  const NOMBRE_PDF_CIERRE = 'cierredecaja.pdf';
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

  function crear(etiqueta, clase, texto) {
    const el = doc().createElement(etiqueta);
    if (clase) el.className = clase;
    if (texto !== undefined) el.textContent = texto;
    return el;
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

  async function constructorPdf() {
    const lib = () => (global.jspdf && typeof global.jspdf.jsPDF === 'function' ? global.jspdf.jsPDF : null);
    if (lib()) return lib();
    try {
      await V.cargarScript(RUTA_JSPDF);
    } catch (_) {
      return null;
    }
    return lib();
  }

  // The closing window: a layer above everything, closed by its backdrop, Escape or "Cerrar".
  let ventanaCierre = null;
  function cerrarVentanaCierre() {
    if (!ventanaCierre) return;
    ventanaCierre.cerrar();
  }

  function abrirVentanaCierre() {
    cerrarVentanaCierre();
    const capa = crear('div', 'norvek-cierre-capa');
    capa.id = 'norvekCierreCaja';
    Object.assign(capa.style, {
      position: 'fixed',
      inset: '0',
      zIndex: '2000',
      background: 'rgba(0, 0, 0, 0.5)',
      display: 'flex',
      alignItems: 'center',
      justifyContent: 'center',
    });
    capa.setAttribute('role', 'dialog');
    capa.setAttribute('aria-modal', 'true');
    capa.setAttribute('aria-labelledby', 'norvekCierreCajaTitulo');
    const caja = crear('div', 'norvek-cierre-caja');
    Object.assign(caja.style, {
      background: '#fff',
      color: '#212529',
      borderRadius: '8px',
      padding: '1.25rem',
      width: '90%',
      maxWidth: '700px',
      maxHeight: '90vh',
      overflow: 'auto',
      boxShadow: '0 0.5rem 1.5rem rgba(0, 0, 0, 0.3)',
    });
    const titulo = crear('h5', 'mb-3', 'Cierre de caja');
    titulo.id = 'norvekCierreCajaTitulo';
    const reporte = crear('pre', 'norvek-cierre-reporte', 'Consultando el cierre de caja…');
    reporte.id = 'norvekCierreCajaReporte';
    Object.assign(reporte.style, { whiteSpace: 'pre-wrap', fontFamily: 'monospace', margin: '0' });
    const pie = crear('div', 'norvek-cierre-pie d-flex justify-content-end gap-2 mt-3');
    const cerrar = crear('button', 'btn btn-outline-secondary', 'Cerrar');
    cerrar.type = 'button';
    pie.append(cerrar);
    caja.append(titulo, reporte, pie);
    capa.append(caja);
    const alTeclear = (ev) => {
      if (ev.key === 'Escape' || ev.key === 'Esc') {
        ev.preventDefault();
        ev.stopPropagation();
        ventana.cerrar();
      }
    };
    const ventana = {
      capa,
      reporte,
      abierta: true,
      cerrar() {
        if (!this.abierta) return;
        this.abierta = false;
        doc().removeEventListener('keydown', alTeclear, true);
        capa.remove();
        if (ventanaCierre === this) ventanaCierre = null;
      },
      botones(lista) {
        pie.replaceChildren(
          ...lista.map(([texto, clase, accion]) => {
            const b = crear('button', 'btn ' + clase, texto);
            b.type = 'button';
            b.addEventListener('click', accion);
            return b;
          })
        );
      },
    };
    cerrar.addEventListener('click', () => ventana.cerrar());
    capa.addEventListener('click', (ev) => {
      if (ev.target === capa) ventana.cerrar();
    });
    doc().addEventListener('keydown', alTeclear, true);
    doc().body.appendChild(capa);
    ventanaCierre = ventana;
    return ventana;
  }

  let consultaPedidos = 0;
  let consultaCierre = 0;

  V.registrar('cargarVenta', {
    data() {
      return {
        pedidos: [],
        cantidadVentasEmitidas: 0,
        totalVentasEmitidas: '0.00',
        mensajeCargarVenta: '',
        almacenesCargarVenta: [{ codigo: '0', nombre: 'TODOS LOS ALMACENES' }],
        almacenCargarVenta: '0',
        analiticaVentasAlmacen: '0',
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
          this.analiticaVentasAlmacen = elegido;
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
        const llamar = (metodo, ...args) => {
          if (typeof this[metodo] === 'function') return this[metodo](...args);
          V.avisar('Próximamente', 'Esta acción aún no está disponible en esta versión.', 'info');
          return undefined;
        };
        // An annulled document is not reprinted, sent or annulled again (its buttons are off).
        if (p.anulado && ['reimprimir', 'whatsapp', 'anular'].includes(accion)) return;
        if (accion === 'ver') llamar('mostrarTicketVenta', p);
        else if (accion === 'reimprimir') llamar('Imprimir', p.ncodigo, true, true, p.emitido ? p.comprobantebuscar : undefined, { preventa: !p.emitido });
        else if (accion === 'whatsapp') this.EnviarWhatsapp(p.comprobantebuscar);
        else if (accion === 'usar') llamar('confirmarUsoItems', p);
        else if (accion === 'anular') this.Anular(p);
        else if (accion === 'toque' && typeof this.registrarToquePreview === 'function') this.registrarToquePreview(p);
      },
      presionFilaPedido(ev) {
        if (!ev.target.closest || !ev.target.closest('.norvek-pedido-cliente')) return;
        const p = this.pedidoDeEvento(ev);
        if (p && typeof this.iniciarMenuVenta === 'function') this.iniciarMenuVenta(p);
      },
      soltarFilaPedido(ev) {
        if (!ev.target.closest || !ev.target.closest('.norvek-pedido-cliente')) return;
        if (typeof this.cancelarMenuVenta === 'function') this.cancelarMenuVenta();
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

      // ---------------------------------------------------------------- cash closing

      // "Cierre de caja": the closing window, and the catalog refreshed at the same time.
      CierreCaja() {
        const ventana = abrirVentanaCierre();
        const venta = global.NorvekVenta;
        if (venta && typeof venta.ListarPreciosTodos === 'function') {
          Promise.resolve()
            .then(() => venta.ListarPreciosTodos())
            .catch((error) => V.registrarLog('ERROR', 'Catálogo completo', mensaje(error, 'Sin respuesta'), 'CierreCaja'));
        }
        const emitir = doc().getElementById('btnemitircard');
        if (emitir) {
          emitir.hidden = false;
          emitir.classList.remove('d-none');
          if (emitir.style.display === 'none') emitir.style.display = '';
        }
        const caja = doc().getElementById('txtbuscarproducto');
        if (caja) {
          caja.value = '';
          caja.dispatchEvent(new global.Event('input', { bubbles: true }));
        }
        return this.ConsultarCierreCaja(ventana);
      },
      async ConsultarCierreCaja(ventana) {
        const turno = ++consultaCierre;
        const vigente = () => turno === consultaCierre && ventana.abierta;
        try {
          const vendedor = B().limpiarValorUsuario(leer('nombrevendedor'));
          const almacen = B().limpiarValorUsuario(leer('nombrealmacen'));
          const envelope = await B().ejecutar('sp_sumatoria_tipo_pago', `${vendedor}|${almacen}`, {
            token: leer('gsempresaglobal'),
            tiempoLimiteMs: B().tiempoLimiteConsultaMs(),
          });
          if (B().esRechazo(envelope)) throw new Error(B().mensajeRechazo(envelope));
          const entradas = P().leerResumenCierre(envelope.Rpta);
          const lima = global.NorvekHoraLima;
          const texto = P().textoCierre({
            nombrecaja: leer('nombrecaja'),
            nombrevendedor: leer('nombrevendedor'),
            nombrealmacen: leer('nombrealmacen'),
            fechaHora: lima ? lima.fechaHora(new Date()) : new Date().toLocaleString(),
            entradas,
          });
          if (!vigente()) return;
          ventana.reporte.textContent = texto;
          ventana.botones([
            ['Cerrar', 'btn-outline-secondary', () => ventana.cerrar()],
            ['Imprimir', 'btn-primary', () => this.ImprimirCierreCaja(texto)],
          ]);
        } catch (error) {
          V.registrarLog('ERROR', 'Cierre de caja', mensaje(error, 'Sin respuesta'), 'CierreCaja');
          if (!vigente()) return;
          ventana.reporte.textContent = `No se pudo consultar el resumen del cierre.\n${mensaje(error, 'Sin respuesta')}\n\nPuedes cerrar esta ventana y volver a intentarlo.`;
          ventana.botones([['Cerrar', 'btn-outline-secondary', () => ventana.cerrar()]]);
        }
      },
      async ImprimirCierreCaja(texto) {
        if (leer('norvekUsarBluetooth') === 'true') {
          const bt = global.NorvekBluetooth;
          if (!bt) {
            V.alertar('El administrador de ticketeras no está disponible.');
            return;
          }
          try {
            await bt.imprimirTexto(texto, { incluirLogo: false, corte: true });
          } catch (error) {
            V.bloqueo();
            V.alertar(mensaje(error, 'No se pudo imprimir.'), 'No se pudo imprimir el cierre');
          }
          return;
        }
        const nombre = leer('nombreticketera').trim();
        if (nombre) {
          V.alertar('Enviando el cierre de caja a la ticketera configurada…', 'Imprimiendo');
          try {
            const envelope = await B().ejecutar('spvnt_imprimircsvweb', P().trabajoCierre(nombre, texto), {
              token: String(ajustes().PRINT_QUEUE_TOKEN || ''),
            });
            if (B().esRechazo(envelope)) throw new Error(B().mensajeRechazo(envelope));
          } catch (error) {
            V.registrarLog('ERROR', 'Cierre de caja a la ticketera', mensaje(error, 'Sin respuesta'), 'ImprimirCierreCaja');
            V.alertar('No se pudo enviar el cierre de caja a la ticketera configurada.', 'Error de impresión');
          }
          return;
        }
        const JsPdf = await constructorPdf();
        if (!JsPdf) {
          V.alertar('No se pudo generar el PDF: el generador no está disponible.');
          return;
        }
        P().crearPdfCierre(JsPdf, texto).save(NOMBRE_PDF_CIERRE);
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
      const panel = doc().getElementById('offcanvasWithBackdropCargarVenta');
      if (panel) panel.addEventListener('show.bs.offcanvas', () => this.BuscarPedidos());
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

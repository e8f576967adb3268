// Root view: a past sale shown as its ticket (triple tap or the document button), with PDF,
// local print and WhatsApp, and the reuse of its items in the current sale (long press or
// "Usar ítems").
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);
  if (!V) return;
  const doc = () => global.document;
  const T = () => global.NorvekPlantillaTicket;
  const VP = () => global.NorvekVistaPrevia;

  const PULSACION_LARGA_MS = 800;

  function mensaje(error, defecto) {
    if (typeof error === 'string' && error) return error;
    return (error && error.message) || defecto;
  }

  function dialogo(id) {
    const el = doc().getElementById(id);
    const bs = global.bootstrap;
    return el && bs && bs.Modal ? { el, modal: bs.Modal.getOrCreateInstance(el) } : null;
  }

  V.registrar('vista-previa', {
    data() {
      return {
        toquesPreviewVenta: VP().estadoToquesInicial(),
        temporizadorMenuVenta: null,
        ventaMenuContextual: null,
        usandoItemsVenta: false,
      };
    },
    computed: {
      etiquetaComprobanteUso() {
        return VP().etiquetaComprobanteUso(this.ventaMenuContextual);
      },
      subtituloPreviewVenta() {
        const p = this.previewVenta || {};
        return 'Comprobante: ' + (String(p.comprobantebuscar || '').trim() || String(p.ncodigo === undefined ? '' : p.ncodigo));
      },
      anchoPreviewVenta() {
        const p = (this.previewTicket && this.previewTicket.plantilla) || this.plantillaTicket || {};
        return (Number(p.anchoPapelMm) || 80) + 'mm';
      },
    },
    methods: {
      async mostrarTicketVenta(pedido) {
        try {
          await this.prepararTicketVenta(pedido);
        } catch (error) {
          V.bloqueo();
          V.alertar(mensaje(error, 'No se pudo preparar el comprobante.'), 'No se pudo cargar la vista previa');
          return;
        }
        const d = dialogo('modalPreviewVenta');
        if (!d) return;
        // A frame laid out inside a hidden dialog has no height yet: measured again once shown.
        d.el.addEventListener('shown.bs.modal', () => this.ajustarAltoPreviewVenta(), { once: true });
        d.modal.show();
      },
      // The ticket document has no scripts; its frame is sized to the paper it draws.
      ajustarAltoPreviewVenta() {
        const marco = doc().getElementById('marcoPreviewVenta');
        const d = marco && marco.contentDocument;
        if (!d || !d.body) return;
        const alto = Math.ceil(d.documentElement.scrollHeight);
        if (alto > 0) marco.style.height = alto + 'px';
      },
      registrarToquePreview(pedido) {
        const codigo = pedido && pedido.ncodigo !== undefined ? pedido.ncodigo : '';
        const r = VP().registrarToque(this.toquesPreviewVenta, codigo, Date.now());
        this.toquesPreviewVenta = r.estado;
        if (r.abrir) this.mostrarTicketVenta(pedido);
      },
      iniciarMenuVenta(pedido) {
        this.cancelarMenuVenta();
        this.temporizadorMenuVenta = global.setTimeout(() => {
          this.temporizadorMenuVenta = null;
          this.confirmarUsoItems(pedido);
        }, PULSACION_LARGA_MS);
      },
      cancelarMenuVenta() {
        if (this.temporizadorMenuVenta !== null) global.clearTimeout(this.temporizadorMenuVenta);
        this.temporizadorMenuVenta = null;
      },
      // Bootstrap refuses to open a dialog while another is still closing: the menu waits for
      // the preview to be gone.
      confirmarUsoItems(pedido) {
        this.ventaMenuContextual = pedido || null;
        const menu = dialogo('modalMenuVenta');
        if (!menu) return;
        const previa = dialogo('modalPreviewVenta');
        if (previa && previa.el.classList.contains('show')) {
          previa.el.addEventListener('hidden.bs.modal', () => menu.modal.show(), { once: true });
          previa.modal.hide();
        } else {
          menu.modal.show();
        }
      },
      async usarItemsVenta() {
        const venta = this.ventaMenuContextual;
        if (!venta || this.usandoItemsVenta) return;
        this.usandoItemsVenta = true;
        try {
          const codigo = Number(venta.ncodigo);
          if (!(Number.isSafeInteger(codigo) && codigo > 0)) throw new Error('El comprobante no tiene un código válido.');
          const envelope = await global.NorvekBackend.ejecutar('spVNT_FACTURATICKETCSVWEB', `${codigo}|${codigo}|`, {
            token: V.leer('gsempresaglobal', '') || '',
            aceptarJson: true,
          });
          if (global.NorvekBackend.esRechazo(envelope)) throw new Error(global.NorvekBackend.mensajeRechazo(envelope));
          const filas = T().filasTicket(String((envelope && envelope.Rpta) || ''));
          const { items, omitidos } = VP().itemsDesdeFilas(filas, T().numeroTicket);
          const sinDatos = omitidos.length ? ` Sin cantidad o precio, no se cargaron: ${omitidos.join(', ')}.` : '';
          if (!items.length) throw new Error(`La venta no contiene ítems disponibles.${sinDatos}`);
          if (typeof global.norvekUsarItemsVenta !== 'function') {
            throw new Error('El punto de venta todavía no está listo. Cierre el menú e intente nuevamente.');
          }
          const agregados = Number(await global.norvekUsarItemsVenta(items)) || 0;
          if (!agregados) throw new Error('No se pudo agregar ningún ítem de la venta seleccionada.');
          // A pre-sale is collected from the customer it was set aside for.
          if (filas.length && T().esPreventaDe(filas[0], venta)) this.usarClientePreventa(filas[0]);
          const menu = dialogo('modalMenuVenta');
          if (menu) menu.modal.hide();
          if (doc().getElementById('offcanvasWithBackdropCargarVenta')) V.panel('offcanvasWithBackdropCargarVenta', 'hide');
          this.ventaMenuContextual = null;
          V.alertar(`${contar(agregados, 'ítem agregado', 'ítems agregados')} a la venta actual.${sinDatos}`, 'Ítems cargados');
        } catch (error) {
          // The stock dialog has already told the cashier.
          if (!(error && error.stockModalMostrado)) V.alertar(mensaje(error, 'No se pudieron usar los ítems.'), 'No se pudieron usar los ítems');
        } finally {
          this.usandoItemsVenta = false;
        }
      },
      // The pre-sale's customer into Comprobante, as typed when it was set aside: number (its
      // kind by length), name, address, phone. The customer's code is resolved at EMITIR.
      usarClientePreventa(columnas) {
        const c = Array.isArray(columnas) ? columnas : [];
        const valor = (i) => String(c[i] === null || c[i] === undefined ? '' : c[i]).trim();
        const numero = valor(46).replace(/\D+/g, '').slice(0, 11);
        const campo = doc().getElementById('txtNumeroDni');
        if (!campo || !numero || numero === '88888888') return;
        campo.removeAttribute('data-codcliente');
        campo.removeAttribute('data-documento-cliente');
        campo.value = numero;
        if (numero.length === 8) V.fijarValorId('cbodoccliente', '01');
        if (numero.length === 11) {
          V.fijarValorId('cbodoccliente', '06');
          if (V.valorId('cbodocventa') === '12') V.fijarValorId('cbodocventa', '01');
        }
        for (const [id, i] of [['txtrazonsocial', 48], ['txtdireccioncliente', 70], ['txttelefonocliente', 63]]) {
          if (valor(i)) V.fijarValorId(id, valor(i));
        }
        if (typeof global.CustomEvent === 'function') global.dispatchEvent(new global.CustomEvent('norvek:cliente-cambiado'));
      },
      // Always the local serial/Bluetooth printer, whatever the printer mode.
      async imprimirTicketPreviewBluetooth() {
        const bt = global.NorvekBluetooth;
        if (!this.previewTicket || !bt) {
          V.bloqueo();
          V.alertar('El ticket o el administrador Bluetooth todavía no están disponibles.', 'Ticketera no disponible');
          return;
        }
        try {
          await bt.imprimirTexto(T().generarTextoTicketSerial(this.previewTicket, this.plantillaTicket), { incluirLogo: true });
          V.alertar('El ticket fue enviado a la impresora Bluetooth configurada.', 'Impresión enviada');
        } catch (error) {
          V.bloqueo();
          V.alertar(mensaje(error, 'No se pudo imprimir el ticket.'), 'No se pudo imprimir');
        }
      },
      async compartirTicketWhatsApp() {
        const venta = this.previewVenta;
        if (!venta) return;
        const serie = String(venta.comprobantebuscar || '').trim() || String((this.previewTicket && this.previewTicket.serie) || '');
        // The customer's phone on the document is offered when no number was typed.
        const campo = doc().getElementById('txtnrocelularws');
        const conocido = String((this.previewTicket && this.previewTicket.telefono) || '').replace(/\D+/g, '');
        if (campo && !campo.value.trim() && /^9\d{8}$/.test(conocido)) {
          const dialogo = global.NorvekDialog;
          const usar = dialogo && typeof dialogo.confirmar === 'function'
            ? await dialogo.confirmar({ titulo: 'Enviar por WhatsApp', mensaje: `¿Enviar el comprobante al celular del cliente, ${conocido}?`, confirmarTexto: 'Enviar' })
            : false;
          if (!usar) return;
          campo.value = conocido;
        }
        if (typeof this.EnviarWhatsapp === 'function') this.EnviarWhatsapp(serie);
        else V.avisar('WhatsApp', 'El envío de comprobantes aún no está disponible en esta versión.', 'info');
      },
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

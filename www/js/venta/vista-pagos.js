// Root view: payment types, the mixed split, Pagar and Pagar EC.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const P = () => global.NorvekPayment;
  const doc = () => global.document;

  // After a sale the summary keeps the emitted total until the cart changes; a payment is
  // only taken for lines that are on the table now.
  function hayLineas() {
    const d = doc();
    return Boolean(d && d.querySelector('#tbodyproductos .countable'));
  }

  function rechazarSinLineas() {
    V.bloqueo();
    V.avisar('Información', 'Agregue productos antes de pagar.', 'warning');
    return false;
  }

  V.registrar('pagos', {
    data() {
      return {
        tipopagos: [],
        selectedTipoPago: null,
        isMixto: false,
        dynamicInputs: [],
        estadoTipoPagos: 'Cargando tipos de pago…',
      };
    },
    methods: {
      async BuscarTipoPagos(token) {
        const B = global.NorvekBackend;
        try {
          const envelope = await B.ejecutar('spcfg_tipopagoCSVWEB', '1|1|', { token });
          if (B.esRechazo(envelope)) throw new Error(envelope.MensajeError || 'Tipos de pago no disponibles.');
          const filas = global.NorvekFilas.leerFilas(envelope.Rpta);
          const tipos = [{ ncodigo: 0, cdescripcion: 'Seleccione' }];
          for (const columnas of filas) {
            const nombre = String(columnas[0] || '').trim();
            if (!nombre) continue;
            tipos.push({ ncodigo: columnas.slice(0, 4).join('|'), cdescripcion: nombre });
          }
          this.tipopagos = tipos;
        } catch (error) {
          this.estadoTipoPagos = 'No se pudieron cargar los tipos de pago. La venta se registrará como EFECTIVO - CONTADO.';
          V.registrarLog('ERROR', 'Tipos de pago', (error && error.message) || String(error), 'BuscarTipoPagos');
        }
      },
      accionestipopago() {
        const nombre = String(this.selectedTipoPago || '');
        if (/mixto/i.test(nombre)) {
          this.isMixto = true;
          this.dynamicInputs = this.tipopagos
            .filter((t) => t.cdescripcion && t.cdescripcion !== 'Seleccione' && !/mixto/i.test(t.cdescripcion))
            .map((t) => ({ cdescripcion: t.cdescripcion, monto: 0 }));
          this.$nextTick(() => {
            this.sumarMontosMixtos();
            const primero = doc().querySelector('.norvek-monto-mixto');
            if (primero) {
              primero.focus();
              primero.select();
            }
          });
        } else {
          this.isMixto = false;
          this.dynamicInputs = [];
          V.fijarValorId('txtmontopagado', '');
          this.$nextTick(() => {
            const campo = doc().getElementById('txtmontopagado');
            if (campo) {
              campo.focus();
              campo.select();
            }
          });
        }
      },
      sumarMontosMixtos() {
        V.fijarValorId('txtmontopagado', P().formatearMonto(P().sumarMontos(this.dynamicInputs)));
      },
      pagarPanel() {
        if (!hayLineas()) return rechazarSinLineas();
        const texto = V.valorId('txtmontopagado');
        // An empty field is no payment at all, not a payment of 0.
        const vuelto = texto.trim() === '' ? NaN : P().calcularVuelto(texto, V.valorId('txtmontopagar'));
        if (!Number.isFinite(vuelto) || vuelto < 0) {
          V.bloqueo();
          V.avisar('Información', 'El monto pagado es invalido!', 'warning');
          return false;
        }
        const pagado = P().normalizarImporte(V.valorId('txtmontopagado'));
        V.textoId('txtpagado', Number.isFinite(pagado) ? P().formatearMonto(pagado) : '');
        V.textoId('txtvuelto', P().formatearMonto(vuelto));
        V.panel('offcanvasWithBackdroppagar', 'hide');
        return true;
      },
      abrirPanelPago() {
        this.selectedTipoPago = null;
        V.panel('offcanvasWithBackdroppagar', 'show');
      },
      pagarExacto() {
        const total = P().normalizarImporte(V.textoId('txttotalventa'));
        if (!Number.isFinite(total) || total <= 0 || !hayLineas()) return rechazarSinLineas();
        const efectivo = this.tipopagos.find((t) => String(t.cdescripcion).toUpperCase().includes('EFECTIVO'));
        if (efectivo) {
          this.selectedTipoPago = efectivo.cdescripcion;
          this.accionestipopago();
        }
        V.fijarValorId('txtmontopagar', P().formatearMonto(total));
        V.fijarValorId('txtmontopagado', P().formatearMonto(total));
        return this.pagarPanel();
      },
      // Clearing the sale: a split never carries over to the next one.
      limpiarPagoMixto() {
        this.isMixto = false;
        this.dynamicInputs = [];
      },
      // The payment type text of the sale, with "EFECTIVO - CONTADO" when nothing was chosen.
      tipoPagoVenta() {
        const t = String(this.selectedTipoPago || '').trim();
        return !t || t === 'Seleccione' ? 'EFECTIVO - CONTADO' : t;
      },
    },
    beforeMount() {
      const token = V.leer('gsempresaglobal');
      if (token) this.BuscarTipoPagos(token);
      else this.estadoTipoPagos = 'Sin empresa en la sesión.';
    },
    mounted() {
      const panel = doc().getElementById('offcanvasWithBackdroppagar');
      if (panel) {
        // The amount received is what the cashier types first, split or not.
        panel.addEventListener('shown.bs.offcanvas', () => {
          const campo = doc().getElementById('txtmontopagado');
          if (campo) {
            campo.focus();
            campo.select();
          }
        });
      }
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

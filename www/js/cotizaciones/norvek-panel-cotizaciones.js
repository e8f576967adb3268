// The quotation centre (save the current order on this device, find, send to a customer's
// WhatsApp, load back into the sale, delete) and the quotation template editor as the component
// `norvek-cotizaciones` (template `plantillaCotizaciones`, js/cotizaciones/cotizaciones.panel.html).
// The sale is the view's: the order comes in through `capturar-pedido` (the cart and the
// Comprobante fields), and a quotation goes back into the sale through `usar-en-venta` while
// `venta-lista` says the sale can take it. The template package actions go up as events
// (`descargar-plantilla`, `compartir-plantilla`, `seleccionar-plantilla`, `importar-plantilla`).
// Quotations never reach the backend or the cash register.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);
  if (!V) return;
  const C = () => global.NorvekCotizaciones;
  const doc = () => global.document;
  const ESPERA_CIERRE_MS = 180;

  function mensaje(error, defecto) {
    if (typeof error === 'string' && error) return error;
    return (error && error.message) || defecto;
  }

  function confirmar(opciones) {
    const D = global.NorvekDialog;
    return D ? D.confirmar(opciones) : Promise.resolve(false);
  }

  // The centre closes first so the dialog that follows is not under its backdrop.
  function pausa() {
    return new Promise((resolve) => global.setTimeout(resolve, ESPERA_CIERRE_MS));
  }

  function normalizarBusqueda(valor) {
    return String(valor === null || valor === undefined ? '' : valor)
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .trim()
      .toLocaleLowerCase('es');
  }

  function productos(n) {
    return n + ' ' + (n === 1 ? 'producto' : 'productos');
  }

  // Logo of the quotation: the ticket logo's rules with a larger box.
  const LOGO_MAX_ANCHO = 600;
  const LOGO_MAX_ALTO = 260;

  const componente = {
    template: '#plantillaCotizaciones',
    props: {
      capturarPedido: { type: Function, default: null },
      ventaLista: { type: Function, default: null },
      usarEnVenta: { type: Function, default: null },
    },
    data() {
      return {
        cotizacionesLocales: [],
        cotizacionVista: 'menu',
        cotizacionBusqueda: '',
        cotizacionDetalleId: '',
        cotizacionWhatsappId: '',
        cotizacionWhatsappNumero: '',
        cotizacionWhatsappMensaje: '',
        cotizacionEnviando: false,
        plantillaCotizacion: C() ? { ...C().PLANTILLA_DEFAULT } : {},
      };
    },
    computed: {
      cotizacionesFiltradas() {
        const q = normalizarBusqueda(this.cotizacionBusqueda);
        if (!q) return this.cotizacionesLocales;
        return this.cotizacionesLocales.filter((c) => normalizarBusqueda([c.numero, c.cliente, c.documento, c.almacen].join(' ')).includes(q));
      },
      vigenciaCotizacionTexto() {
        return contar(this.plantillaCotizacion.vigenciaDias, 'día', 'días');
      },
      muestraLogoCotizacionPx() {
        return Math.round(Number(this.plantillaCotizacion.logoAnchoMm || 29) * 3.2);
      },
    },
    methods: {
      abrirCentroCotizaciones(vista) {
        if (!C()) {
          V.alertar('El módulo de cotizaciones todavía no está disponible.', 'Cotizaciones');
          return;
        }
        this.RecargarCotizacionesLocales();
        this.cotizacionVista = vista === 'lista' ? 'lista' : 'menu';
        this.cotizacionBusqueda = '';
        this.cotizacionDetalleId = '';
        this.cotizacionWhatsappId = '';
        this.cotizacionWhatsappNumero = '';
        this.cotizacionWhatsappMensaje = '';
        V.panel('modalCentroCotizaciones', 'show');
        if (this.cotizacionVista === 'lista') this.enfocarBusquedaCotizacion();
      },
      RecargarCotizacionesLocales() {
        this.cotizacionesLocales = C() ? C().listar(global.NorvekStorage.area()) : [];
      },
      VerCotizacionesLocales() {
        this.cotizacionVista = 'lista';
        this.RecargarCotizacionesLocales();
        this.enfocarBusquedaCotizacion();
      },
      enfocarBusquedaCotizacion() {
        this.$nextTick(() => {
          const campo = doc().getElementById('txtBuscarCotizacion');
          if (campo) campo.focus();
        });
      },
      async CrearCotizacionDesdeCentro() {
        V.panel('modalCentroCotizaciones', 'hide');
        await pausa();
        return this.guardarCotizacionLocal();
      },
      async guardarCotizacionLocal() {
        try {
          if (typeof this.capturarPedido !== 'function') throw new Error('El punto de venta todavía no está listo.');
          const cotizacion = this.capturarPedido();
          if (!cotizacion.items.length) throw new Error('Agrega al menos un producto antes de guardar la cotización.');
          const n = cotizacion.items.length;
          const acepta = await confirmar({
            titulo: 'Guardar cotización local',
            mensaje: `¿Confirmas guardar esta cotización con ${productos(n)} por S/ ${C().dinero(cotizacion.total)}? No se emitirá comprobante ni se afectará la caja.`,
            confirmarTexto: 'Sí, guardar',
            cancelarTexto: 'Revisar pedido',
          });
          if (!acepta) return null;
          const guardada = C().guardar(cotizacion, global.NorvekStorage.area());
          this.RecargarCotizacionesLocales();
          V.alertar(
            `Se guardó ${guardada.numero} únicamente en este equipo. No se emitió un comprobante ni se sumó a caja. Puedes enviarla desde el chat de WhatsApp.`,
            'Cotización local guardada'
          );
          return guardada;
        } catch (error) {
          V.bloqueo();
          V.alertar(mensaje(error, 'No se pudo guardar la cotización.'), 'Cotización pendiente');
          return null;
        }
      },
      AlternarDetalleCotizacion(cotizacion) {
        this.cotizacionDetalleId = this.cotizacionDetalleId === cotizacion.id ? '' : cotizacion.id;
      },
      async UsarCotizacionLocal(cotizacion) {
        const items = (cotizacion && cotizacion.items) || [];
        if (!items.length) {
          V.alertar('La cotización no contiene productos.', 'Cotización pendiente');
          return;
        }
        if (typeof this.usarEnVenta !== 'function' || typeof this.ventaLista !== 'function' || !this.ventaLista()) {
          V.alertar('El punto de venta todavía no está listo.', 'Cotización pendiente');
          return;
        }
        const acepta = await confirmar({
          titulo: 'Usar cotización para venta',
          mensaje: `¿Deseas agregar ${contar(items.length, 'producto', 'productos')} de ${cotizacion.numero} a la venta actual? La cotización seguirá guardada.`,
          confirmarTexto: 'Sí, usar productos',
          cancelarTexto: 'Cancelar',
        });
        if (!acepta) return;
        try {
          const n = Number(await this.usarEnVenta(cotizacion)) || 0;
          if (!n) throw new Error('No se pudo agregar ningún producto de la cotización.');
          V.panel('modalCentroCotizaciones', 'hide');
          V.alertar(`${contar(n, 'producto agregado', 'productos agregados')} al punto de venta. Revisa el pedido antes de emitir.`, 'Cotización cargada');
        } catch (error) {
          V.alertar(mensaje(error, 'No se pudo usar la cotización.'), 'Cotización pendiente');
        }
      },
      async EliminarCotizacionLocal(cotizacion) {
        const acepta = await confirmar({
          titulo: 'Eliminar cotización local',
          mensaje: `¿Deseas eliminar ${cotizacion.numero}? Esta acción no afecta ventas ni caja.`,
          confirmarTexto: 'Sí, eliminar',
          cancelarTexto: 'Conservar',
          peligro: true,
        });
        if (!acepta) return;
        C().eliminar(cotizacion.id, global.NorvekStorage.area());
        this.RecargarCotizacionesLocales();
        this.cotizacionDetalleId = '';
      },
      PrepararEnvioCotizacionWhatsapp(cotizacion) {
        const abierto = this.cotizacionWhatsappId === cotizacion.id;
        this.cotizacionWhatsappId = abierto ? '' : cotizacion.id;
        this.cotizacionWhatsappNumero = '';
        this.cotizacionWhatsappMensaje = '';
        if (abierto) return;
        this.$nextTick(() => {
          const campo = doc().querySelector('#modalCentroCotizaciones .norvek-cotizacion-celular');
          if (campo) campo.focus();
        });
      },
      async EnviarCotizacionWhatsapp(cotizacion) {
        if (this.cotizacionEnviando) return;
        let numero;
        try {
          numero = C().numeroWhatsApp(this.cotizacionWhatsappNumero);
        } catch (error) {
          this.cotizacionWhatsappMensaje = mensaje(error, 'Ingresa los 9 dígitos del celular peruano; el código +51 ya está incluido.');
          return;
        }
        const W = global.NorvekWhatsApp;
        if (!W || typeof W.enviarCotizacionPorNumero !== 'function') {
          this.cotizacionWhatsappMensaje = 'El centro de WhatsApp todavía no está disponible.';
          return;
        }
        this.cotizacionEnviando = true;
        this.cotizacionWhatsappMensaje = '';
        try {
          V.panel('modalCentroCotizaciones', 'hide');
          await pausa();
          const r = await W.enviarCotizacionPorNumero(numero, cotizacion);
          if (r && !r.enviada && !r.requiereQr) {
            V.alertar(r.mensaje || 'No se pudo enviar la cotización por WhatsApp.', 'Cotización pendiente');
          } else if (!r || !r.enviada) {
            V.alertar(
              (r && r.mensaje) || 'Debes crear o vincular una sesión de WhatsApp mediante el código QR antes de enviar la cotización.',
              'Conecta WhatsApp con QR'
            );
          }
        } catch (error) {
          V.alertar(mensaje(error, 'No se pudo enviar la cotización por WhatsApp.'), 'Cotización pendiente');
        } finally {
          this.cotizacionEnviando = false;
        }
      },
      FormatearFechaCotizacion(fecha) {
        return C() ? C().fechaPeru(fecha) : '';
      },
      FormatearDineroCotizacion(valor) {
        return C() ? C().dinero(valor) : '0.00';
      },

      // ------------------------------------------------------------ template editor

      textoProductosCotizacion(n) {
        return contar(n, 'producto', 'productos');
      },
      abrirPlantillaCotizacionDesdeAjustes() {
        if (!C()) {
          V.alertar('El módulo de cotizaciones todavía no está disponible.', 'Cotizaciones');
          return;
        }
        this.plantillaCotizacion = C().obtenerPlantilla(global.NorvekStorage.area());
        V.panel('offcanvasAjustesNorvek', 'hide');
        V.panel('modalPlantillaCotizacion', 'show');
      },
      guardarPlantillaCotizacion() {
        try {
          this.plantillaCotizacion = C().guardarPlantilla(this.plantillaCotizacion, global.NorvekStorage.area());
          V.alertar('La plantilla quedó guardada únicamente en este equipo y se aplicará a las nuevas cotizaciones.', 'Plantilla guardada');
        } catch (error) {
          V.alertar(mensaje(error, 'No se pudo guardar la plantilla.'), 'Plantilla pendiente');
        }
      },
      restaurarPlantillaCotizacion() {
        this.plantillaCotizacion = { ...C().PLANTILLA_DEFAULT };
      },
      quitarLogoCotizacion() {
        this.plantillaCotizacion = { ...this.plantillaCotizacion, logoDataUrl: '' };
        const archivo = doc().getElementById('logoCotizacionArchivo');
        if (archivo) archivo.value = '';
      },
      async cargarLogoCotizacion(evento) {
        const entrada = evento && evento.target;
        const archivo = entrada && entrada.files && entrada.files[0];
        if (!archivo) return;
        if (!/^image\/(png|jpeg|jpg|webp)$/i.test(String(archivo.type || ''))) {
          V.alertar('Selecciona una imagen PNG, JPG o WebP.', 'Logo no compatible');
          entrada.value = '';
          return;
        }
        try {
          this.plantillaCotizacion = { ...this.plantillaCotizacion, logoDataUrl: await global.NorvekMedios.jpegReducido(archivo, LOGO_MAX_ANCHO, LOGO_MAX_ALTO) };
        } catch (error) {
          V.registrarLog('ERROR', 'Logo de la cotización', mensaje(error, 'Sin detalle'), 'cargarLogoCotizacion');
          entrada.value = '';
          V.alertar('No se pudo leer la imagen seleccionada.', 'Logo pendiente');
        }
      },
    },
  };

  global.NorvekPanelCotizaciones = Object.freeze({ componente });
  if (typeof global.Vue === 'function') global.Vue.component('norvek-cotizaciones', componente);
})(typeof window !== 'undefined' ? window : globalThis);

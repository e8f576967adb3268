// Root view: "Separar" keeps the cart on the backend as an order for later payment, without a
// tax document, and asks before setting aside what looks like the same cart again.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const doc = () => global.document;
  const Pv = () => global.NorvekPreventa;
  const ajustes = () => global.NorvekSettings || {};

  const MENSAJE_RED = 'Revisar conexión internet(INESTABLE)';

  function leer(clave) {
    const v = V.leer(clave, null);
    return v === null || v === undefined ? '' : String(v);
  }

  function textoOpcion(id) {
    const sel = doc().getElementById(id);
    const op = sel && sel.selectedIndex >= 0 ? sel.options[sel.selectedIndex] : null;
    return op ? String(op.text || '') : '';
  }

  function lineasCarrito() {
    const cuerpo = doc().getElementById('tbodyproductos');
    if (!cuerpo) return [];
    return Array.from(cuerpo.querySelectorAll('.countable')).map((celda) => ({
      ncodproducto: String(celda.getAttribute('ncodproducto') || ''),
      cproductodesc: String(celda.getAttribute('cproductodesc') || ''),
      ncantidad: String(celda.getAttribute('ncantidad') || ''),
      nprecio: String(celda.getAttribute('nprecio') || ''),
      ntotal: String(celda.getAttribute('ntotal') || ''),
    }));
  }

  function mostrarEmitir(visible) {
    const b = doc().getElementById('btnemitircard');
    if (b) b.hidden = !visible;
  }

  const PREGUNTAS_MIXTO = [
    ['Pago con Yape', 'Ingresa el monto pagado con Yape.'],
    ['Pago en efectivo', 'Ingresa el monto pagado en efectivo.'],
    ['Pago con Visa', 'Ingresa el monto pagado con Visa.'],
  ];

  V.registrar('separar', {
    data() {
      return { separandoPventa: false };
    },
    methods: {
      obtenerHistorialPventaSeparada() {
        return Pv().leerHistorial(global.NorvekStorage);
      },
      registrarPventaSeparada(total, nombreCliente, direccionCliente, codigo, lineas) {
        return Pv().registrar(global.NorvekStorage, { total, nombreCliente, direccionCliente, codigo, lineas }, Date.now());
      },
      // At EMITIR: a cart equal to a pre-sale of the last 30 minutes asks first, since its goods
      // are already set aside (collecting that pre-sale is a reason to go on). Resolves whether
      // to emit.
      async confirmarSiEsPreventaReciente({ lineas, total, nombreCliente, direccionCliente }) {
        const igual = Pv().buscarIgualReciente(this.obtenerHistorialPventaSeparada(), { lineas, total, nombreCliente, direccionCliente }, Date.now());
        if (!igual) return true;
        V.bloqueo();
        const dialogo = global.NorvekDialog;
        if (!dialogo || typeof dialogo.confirmar !== 'function') return false;
        const minutos = Math.max(0, Math.round((Date.now() - Number(igual.fecha)) / 60000));
        return Boolean(
          await dialogo.confirmar({
            titulo: 'Venta igual a una preventa',
            mensaje:
              `Este carrito es igual a la preventa ${igual.codigo} separada hace ${minutos} min ` +
              `(S/ ${global.NorvekPayment.formatearMonto(Pv().normalizarMonto(igual.total))}): sus productos ya están separados.` +
              '\n\n¿Deseas emitir esta venta de todas formas?',
            confirmarTexto: 'Emitir de todas formas',
            peligro: true,
          })
        );
      },
      buscarPventaSeparadaSimilar(total, nombreCliente, direccionCliente) {
        return Pv().buscarSimilar(this.obtenerHistorialPventaSeparada(), { total, nombreCliente, direccionCliente });
      },

      async separarPventa() {
        if (this.separandoPventa || V.esEmpresa('EMPRESA_PAGO_EXACTO')) return;
        if (!(Pv().normalizarMonto(V.textoId('txttotalventa')) > 0)) return;
        this.separandoPventa = true;
        try {
          await this.registrarSeparacion();
        } finally {
          this.separandoPventa = false;
        }
      },

      // Three typed amounts as "{yape}|{efectivo}|{visa}", or null when the cashier dismisses
      // one of the prompts or they do not add up to the total shown.
      async pedirMontosMixtos(totalMostrado) {
        const dialogo = global.NorvekDialog;
        if (!dialogo || typeof dialogo.solicitarTexto !== 'function') return null;
        const montos = [];
        for (const [titulo, mensaje] of PREGUNTAS_MIXTO) {
          // A text field read by the shared decimal reader: a number field drops a typed comma.
          const valor = await dialogo.solicitarTexto({ titulo, mensaje, inputType: 'text', placeholder: '0.00' });
          if (valor === null || valor === undefined) return null;
          montos.push(String(valor));
        }
        if (!Pv().pagoMixtoCuadra(montos, totalMostrado)) {
          V.alertar('Por favor ingresar monto correcto');
          return null;
        }
        return montos.join('|');
      },

      async registrarSeparacion() {
        const D = global.NorvekDocumentos;
        const totalMostrado = Pv().normalizarMonto(V.textoId('txttotalventa'));
        // 2. Customer
        if (typeof this.avisarRucInvalido === 'function' && this.avisarRucInvalido()) return;
        if (typeof this.asegurarClientePorDefecto === 'function') {
          if (!this.asegurarClientePorDefecto()) return;
        } else if (!V.valorId('txtrazonsocial').trim() && typeof this.establecerClienteVarios === 'function') {
          this.establecerClienteVarios();
        }
        // 3. Cart lines
        const lineas = lineasCarrito();
        if (!lineas.length) return;
        const numeroTexto = global.NorvekEmisionCuerpo.numeroTexto;
        let total = 0;
        let cantidad = 0;
        for (const l of lineas) {
          const t = numeroTexto(l.ntotal);
          const q = numeroTexto(l.ncantidad);
          if (!Number.isFinite(t) || !Number.isFinite(q) || !(q > 0)) {
            V.alertar('La cantidad o el total de un producto no es válido para emitir.');
            return;
          }
          total += t;
          cantidad += q;
        }
        total = global.NorvekPayment.redondearCentimos(total);
        // 4. Document
        const numero = V.valorId('txtNumeroDni').trim();
        const tipoVenta = V.valorId('cbodocventa');
        const tipoDocumento = V.valorId('cbodoccliente');
        const validacion = D.validarComprobante({ tipoVenta, tipoCliente: tipoDocumento, numero });
        if (!validacion.valido) {
          V.alertar(validacion.mensaje);
          const campo = doc().getElementById('txtNumeroDni');
          if (campo) campo.focus();
          return;
        }
        // 6. Payment type
        const elegido = this.selectedTipoPago;
        const tipoPago = elegido === null || elegido === undefined || elegido === '' ? 'EFECTIVO - CONTADO' : String(elegido);
        if (tipoPago === 'Seleccione') {
          V.alertar('Por favor seleccionar el tipo de pago');
          return;
        }
        // 7. Mixed amounts
        let pagos = '||';
        if (tipoPago === 'MIXTO') {
          pagos = await this.pedirMontosMixtos(totalMostrado);
          if (pagos === null) return;
        }
        // 8. Customer name
        const nombreCliente = D.sanitizarNombreCliente(V.valorId('txtrazonsocial'));
        V.fijarValorId('txtrazonsocial', nombreCliente);
        const direccionCliente = V.valorId('txtdireccioncliente');
        // 9. Same pre-sale again?
        const similar = this.buscarPventaSeparadaSimilar(total, nombreCliente, direccionCliente);
        if (similar) {
          V.bloqueo();
          const dialogo = global.NorvekDialog;
          const seguir =
            dialogo &&
            (await dialogo.confirmar({
              titulo: 'Posible preventa duplicada',
              mensaje:
                `Se detectó una preventa separada con los mismos datos (S/ ${global.NorvekPayment.formatearMonto(Pv().normalizarMonto(similar.total))}).` +
                '\n\n¿Deseas registrar otra preventa?',
              confirmarTexto: 'Registrar de todas formas',
              peligro: true,
            }));
          if (!seguir) return;
        }
        // 10. Request
        const iso = new Date().toISOString();
        const mac = leer('gsmac');
        const emision = this.construirCuerpoEmision({
          lineas,
          iso,
          total,
          cantidad,
          campos: { cabecera: { NMONTOPAGADO: total }, pago: { NPAGOTOTAL: total, NMONTOVENTA: total, NVUELTO: 0 } },
          tipoPago,
          descripcionPago: pagos,
          vendedor: leer('gsCodigoVendedor'),
          hostLabel: mac,
          cliente: { telefono: '', direccion: direccionCliente, tipoVenta, codigo: 3, nombre: nombreCliente, tipoDocumento, numero },
        });
        const cuerpo = Pv().construirCuerpo(emision, { total, vendedor: leer('gsCodigoVendedor'), almacen: leer('gsCodAlmacen'), mac, pagos, iso });
        mostrarEmitir(false);
        let respuesta;
        try {
          respuesta = await global.NorvekBackend.ruta('Emitir', cuerpo);
        } catch (error) {
          V.registrarLog('ERROR', 'Preventa separada', (error && error.message) || String(error), 'btnSeparar');
          V.alertar(MENSAJE_RED);
          return;
        } finally {
          mostrarEmitir(true);
        }
        if (!respuesta || typeof respuesta !== 'object' || respuesta.Exito !== true) {
          V.registrarLog('ERROR', 'Preventa rechazada', String((respuesta && respuesta.MensajeError) || ''), 'btnSeparar');
          V.alertar('Datos incorrectos llegaron al servidor , enviar captura a ' + String(ajustes().SUPPORT_EMAIL || ''));
          return;
        }
        // 11. Recorded
        const documento = global.NorvekDuplicados.leerCodigoFactura(respuesta.Rpta);
        const codigo = documento ? documento.NCODFACTURA : '';
        this.registrarPventaSeparada(total, nombreCliente, direccionCliente, codigo, lineas);
        V.alertar(`Pedido concretado ${codigo}`);
        // The goods are set aside: the cart is cleared at once, with no question whose "no" would
        // leave them ready to be emitted as well.
        const venta = global.NorvekVenta;
        if (venta && typeof venta.limpiarventa === 'function') venta.limpiarventa();
        else V.fijarValorId('txtNumeroDni', '88888888');
        V.textoId('txtpagado', '');
        V.textoId('txtvuelto', '');
        V.textoId('txtdocumentoventa', textoOpcion('cbodocventa'));
      },
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

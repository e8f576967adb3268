// Root view: EMITIR. Checks, the emission request with its busy retries, the emission block
// and local history that keep a sale whose answer was lost from being emitted twice, and the
// steps after a confirmed document (history, event, cash register, print, clearing the sale).
// The seller of the sale is js/venta/vista-vendedor.js.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const doc = () => global.document;
  const Dup = () => global.NorvekDuplicados;
  const S = () => global.NorvekStorage;
  const ajustes = () => global.NorvekSettings || {};
  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);

  const TIEMPO_LIMITE_MS = 60000;
  const ESPERAS_MS = [0, 1000, 2000];
  const MENSAJE_OCUPADO_FINAL = 'El servicio de emisión continúa ocupado. Intente nuevamente.';
  const ORIGEN = 'emitirV3ConReintento';
  // How long a confirmed sale's screen and bookkeeping wait for its ticket to reach the printer.
  const ESPERA_TRAS_IMPRESION_MS = 1000;

  // End-to-end tests shorten the per-attempt limit through a value set before the page loads;
  // it can only make the limit shorter.
  function tiempoLimiteMs() {
    const pruebas = global.__norvekPruebas;
    const ms = pruebas && Number(pruebas.tiempoLimiteEmisionMs);
    return ms > 0 && ms < TIEMPO_LIMITE_MS ? ms : TIEMPO_LIMITE_MS;
  }

  function leer(clave, porDefecto = '') {
    const s = S();
    const v = s ? s.leerTexto(clave, null) : null;
    return v === null || v === undefined ? porDefecto : String(v);
  }

  function escribir(clave, valor) {
    const s = S();
    if (s) s.escribirTexto(clave, valor);
  }

  function esperar(ms) {
    return ms > 0 ? new Promise((r) => global.setTimeout(r, ms)) : Promise.resolve();
  }

  function numeroTexto(valor) {
    return global.NorvekEmisionCuerpo.numeroTexto(valor);
  }

  function curl(url, opciones) {
    const servicio = global.NorvekServicioLog;
    if (servicio && typeof servicio.construirCurlNorvek === 'function') return servicio.construirCurlNorvek(url, opciones);
    return 'curl ' + url;
  }

  // Cart lines in table order: the total cell of each row carries the line's attributes.
  function leerLineas() {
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

  // This window's id, kept in its session storage so it survives a reload of its page (a
  // crash included) and no other window shares it.
  const CLAVE_VENTANA = 'norvekVentanaId';
  function idVentana() {
    const s = S() && S().sesion;
    if (!s) return '';
    let id = s.leerTexto(CLAVE_VENTANA, '');
    if (!id) {
      const c = global.crypto;
      id = c && typeof c.randomUUID === 'function' ? c.randomUUID() : `v${Date.now()}-${Math.random().toString(36).slice(2)}`;
      s.escribirTexto(CLAVE_VENTANA, id);
    }
    return id;
  }

  function bloqueoSinConfirmar(b) {
    if (!b || !['pendiente', 'incierto'].includes(b.estado || 'pendiente')) return false;
    return Math.max(0, Date.now() - Number(b.fecha)) < Dup().TIEMPO_PENDIENTE_MS;
  }

  function errorConDetalle(mensaje, detalle, status) {
    const e = new Error(mensaje);
    e.detallePantalla = detalle;
    if (status !== undefined) e.status = status;
    return e;
  }

  V.registrar('emision', {
    data() {
      return { emitiendoComprobante: false, bloqueoEmitirTimeout: null, revisionInterrumpidaTimeout: null };
    },
    methods: {
      // ------------------------------------------------------------ EMITIR button

      botonEmitir() {
        return doc().getElementById('btnemitircard');
      },
      pintarBotonEmitir(icono, texto, aviso) {
        const b = this.botonEmitir();
        if (!b) return;
        while (b.firstChild) b.removeChild(b.firstChild);
        if (icono) {
          const i = doc().createElement('i');
          i.className = 'bi ' + icono;
          i.setAttribute('aria-hidden', 'true');
          b.append(i, doc().createElement('br'));
        }
        b.append(doc().createTextNode(texto));
        b.classList.toggle('norvek-emitir-revisar', Boolean(aviso));
      },
      cambiarEstadoBotonEmitir(emitiendo, texto) {
        this.emitiendoComprobante = Boolean(emitiendo);
        const b = this.botonEmitir();
        if (b) b.disabled = Boolean(emitiendo);
        if (emitiendo) this.pintarBotonEmitir('', texto || 'EMITIENDO...');
        else this.pintarBotonEmitir('bi-receipt', texto || 'EMITIR');
      },
      actualizarBotonEmitirPorBloqueo() {
        if (this.bloqueoEmitirTimeout) global.clearTimeout(this.bloqueoEmitirTimeout);
        this.bloqueoEmitirTimeout = null;
        if (this.emitiendoComprobante) return;
        const bloqueo = this.obtenerBloqueoEmision();
        const estado = bloqueo && (bloqueo.estado || 'pendiente');
        const edad = bloqueo ? Math.max(0, Date.now() - Number(bloqueo.fecha)) : Infinity;
        const b = this.botonEmitir();
        if (!bloqueo || !['pendiente', 'incierto'].includes(estado) || !(edad < Dup().TIEMPO_PENDIENTE_MS)) {
          if (b) b.disabled = false;
          this.pintarBotonEmitir('bi-receipt', 'EMITIR');
          return;
        }
        if (estado === 'pendiente') {
          if (b) b.disabled = true;
          this.pintarBotonEmitir('', 'EMITIENDO...');
        } else {
          // Uncertain: the warning stays on the button, but it can still be pressed so that
          // another sale can be made and the same sale meets the uncertain-result dialog.
          if (b) b.disabled = false;
          this.pintarBotonEmitir('bi-exclamation-triangle', 'REVISAR EN CARGAR VENTA', true);
        }
        this.bloqueoEmitirTimeout = global.setTimeout(() => {
          this.bloqueoEmitirTimeout = null;
          if (this.emitiendoComprobante) return;
          const boton = this.botonEmitir();
          if (boton) boton.disabled = false;
          this.pintarBotonEmitir('bi-receipt', 'EMITIR');
        }, Dup().TIEMPO_PENDIENTE_MS - edad);
      },

      // ------------------------------------------------------------ block and history

      generarFirmaEmision(texto) {
        return Dup().generarFirma(texto);
      },
      obtenerBloqueoEmision() {
        return Dup().leerBloqueo();
      },
      guardarBloqueo(bloqueo) {
        Dup().guardarBloqueo(bloqueo);
      },
      obtenerHistorialEmisionesLocales() {
        return Dup().leerHistorial();
      },
      registrarEmisionLocal(total, nombreCliente, direccionCliente, comprobante, claveDuplicado, estado) {
        const n = Number(total);
        Dup().agregarAlHistorial({
          fecha: Date.now(),
          total: Number.isFinite(n) ? n : 0,
          nombrecliente: global.NorvekDocumentos ? global.NorvekDocumentos.sanitizarNombreCliente(nombreCliente) : String(nombreCliente || ''),
          direccion: String(direccionCliente || '').trim(),
          comprobantebuscar: String(comprobante === null || comprobante === undefined ? '' : comprobante),
          claveDuplicado: String(claveDuplicado || ''),
          estado: estado || 'emitido',
        });
      },
      buscarVentaEmitidaSimilar(total, nombreCliente, direccionCliente, claveDuplicado) {
        return Dup().buscarVentaSimilar(this.obtenerHistorialEmisionesLocales(), { total, nombreCliente, direccionCliente, claveDuplicado });
      },
      async registrarBloqueoEmision(firma, total, resumenVenta, claveDuplicado) {
        const bloqueo = this.obtenerBloqueoEmision();
        const r = resumenVenta || {};
        const ventaSimilar = this.buscarVentaEmitidaSimilar(total, r.nombreCliente, r.direccionCliente, claveDuplicado);
        const decision = Dup().evaluarIntento({ ahora: Date.now(), bloqueo, ventaSimilar, claveDuplicado, firma });
        if (decision.accion === 'bloquear' && decision.motivo === 'pendiente') {
          V.bloqueo();
          V.alertar('Esta venta ya se está emitiendo. Espere un momento antes de volver a intentar.', 'Emisión duplicada bloqueada');
          return false;
        }
        if (decision.accion === 'bloquear') {
          if (!(await this.confirmarReintentoEmisionIncierta(decision.motivo, total))) return false;
        } else if (decision.accion === 'confirmar') {
          if (!(await this.confirmarNuevaVentaDuplicada(decision.motivo, total, ventaSimilar))) return false;
        }
        this.guardarBloqueo({
          firma: String(firma),
          claveDuplicado: String(claveDuplicado || ''),
          fecha: Date.now(),
          estado: 'pendiente',
          ventana: idVentana(),
          total: Number(total),
          nombreCliente: String(r.nombreCliente || ''),
          direccionCliente: String(r.direccionCliente || ''),
        });
        return true;
      },
      marcarEmisionComoEmitida(firma) {
        const b = this.obtenerBloqueoEmision();
        if (b && String(b.firma) === String(firma)) this.guardarBloqueo({ ...b, estado: 'emitido', fecha: Date.now() });
      },
      marcarEmisionComoIncierta(firma, error) {
        const b = this.obtenerBloqueoEmision();
        if (b && String(b.firma) === String(firma)) {
          this.guardarBloqueo({ ...b, estado: 'incierto', fecha: Date.now() });
          const clave = String(b.claveDuplicado || '');
          const renovada = clave && Dup().actualizarEnHistorial((e) => e.estado === 'incierto' && e.claveDuplicado === clave, { fecha: Date.now() });
          if (!renovada) {
            this.registrarEmisionLocal(b.total, b.nombreCliente, b.direccionCliente, 'RESULTADO INCIERTO', clave, 'incierto');
          }
        }
        V.registrarLog('ADVERTENCIA', 'Resultado de emisión incierto', (error && error.message) || 'Respuesta no confirmada', 'EmitirV3');
      },
      liberarBloqueoEmision(firma) {
        const b = this.obtenerBloqueoEmision();
        if (!b || firma === undefined || firma === null || firma === '' || String(b.firma) === String(firma)) Dup().quitarBloqueo();
      },
      // Cancel may drop a block whose sale the backend may hold: the history keeps it as
      // uncertain, so the same sale typed again still meets the uncertain-result dialog.
      restablecerEmisionTrasCancelar() {
        const b = this.obtenerBloqueoEmision();
        if (bloqueoSinConfirmar(b)) {
          this.marcarEmisionComoIncierta(b.firma, new Error('Bloqueo liberado al cancelar la venta.'));
          V.registrarLog('ADVERTENCIA', 'Bloqueo de emisión liberado al cancelar', `Total S/ ${global.NorvekPayment.formatearMonto(b.total)}`, 'emitirComprobante');
        }
        this.liberarBloqueoEmision();
        this.cambiarEstadoBotonEmitir(false);
        this.actualizarBotonEmitirPorBloqueo();
      },
      // What Cancel risks while a sale's answer is unconfirmed (empty when nothing is at risk).
      riesgoCancelarEmision() {
        const b = this.obtenerBloqueoEmision();
        if (!bloqueoSinConfirmar(b)) return '';
        return (
          `Hay una emisión de S/ ${global.NorvekPayment.formatearMonto(b.total)} sin confirmar: pudo haberse registrado. ` +
          'Cancelar no la anula. Revise Cargar venta antes de volver a emitirla, o podría cobrarse dos veces.'
        );
      },

      // A pending block no request can still answer: this window's own after a reload (its
      // request died with the page), or another window's past every attempt's limit.
      revisarEmisionInterrumpida() {
        if (this.revisionInterrumpidaTimeout) global.clearTimeout(this.revisionInterrumpidaTimeout);
        this.revisionInterrumpidaTimeout = null;
        if (this.emitiendoComprobante) return;
        const b = this.obtenerBloqueoEmision();
        if (!b || (b.estado || 'pendiente') !== 'pendiente') return;
        const edad = Math.max(0, Date.now() - Number(b.fecha));
        if (!(edad < Dup().TIEMPO_PENDIENTE_MS)) return;
        const propia = b.ventana && String(b.ventana) === idVentana();
        const vigencia = ESPERAS_MS.reduce((a, e) => a + e, 0) + ESPERAS_MS.length * tiempoLimiteMs();
        if (!propia && edad < vigencia) {
          this.revisionInterrumpidaTimeout = global.setTimeout(() => this.revisarEmisionInterrumpida(), vigencia - edad + 1000);
          return;
        }
        this.marcarEmisionComoIncierta(b.firma, new Error('La ventana se cerró o se recargó antes de recibir la respuesta de EmitirV3.'));
        V.bloqueo();
        V.alertar(
          'No se pudo confirmar la respuesta del servidor. No vuelva a emitir esta venta todavía; revise primero Cargar venta para verificar si ya fue registrada.' +
            `\n\nDetalle técnico:\n${propia ? 'La ventana se recargó' : 'La ventana que la envió se cerró'} mientras se esperaba la respuesta de la venta de S/ ${global.NorvekPayment.formatearMonto(b.total)}.`,
          'Resultado de emisión incierto'
        );
        this.actualizarBotonEmitirPorBloqueo();
      },
      async confirmarNuevaVentaDuplicada(motivo, total, ventaSimilar) {
        V.bloqueo();
        const t = global.NorvekPayment.formatearMonto(total);
        V.registrarLog('ADVERTENCIA', 'Posible venta duplicada detectada', `${motivo} · Total S/ ${t}`, 'emitirComprobante');
        let texto = 'Se detectó una venta con los mismos datos.\n\n';
        if (ventaSimilar) {
          const codigo = String(ventaSimilar.comprobantebuscar || '');
          texto +=
            'Coincidencia encontrada en el historial local' +
            (codigo ? ` (${codigo})` : '') +
            ` por S/ ${global.NorvekPayment.formatearMonto(ventaSimilar.total)}.\n\n`;
        } else {
          texto += `${motivo} por S/ ${t}.\n\n`;
        }
        texto += '¿Desea emitirla nuevamente como una venta duplicada?';
        return this.pedirConfirmacion({
          titulo: 'Venta duplicada detectada',
          mensaje: texto,
          confirmarTexto: 'Sí, duplicar venta',
          cancelarTexto: 'No emitir',
          peligro: true,
        });
      },
      async confirmarReintentoEmisionIncierta(motivo, total) {
        V.bloqueo();
        const omitir = await this.pedirConfirmacion({
          titulo: 'Emisión sin confirmar',
          mensaje:
            'La venta anterior pudo haberse registrado, pero no se recibió la respuesta. Revise Cargar venta antes de intentar nuevamente.\n\n' +
            'Si confirmó que la venta no aparece, puede omitir este bloqueo y emitirla. Si aparece registrada, mantenga el bloqueo para evitar duplicarla.',
          confirmarTexto: 'Omitir y emitir',
          cancelarTexto: 'Mantener bloqueo',
          peligro: true,
        });
        if (omitir) {
          V.registrarLog(
            'ADVERTENCIA',
            'Bloqueo de emisión omitido por el usuario',
            `${motivo || 'Resultado incierto'} · Total S/ ${global.NorvekPayment.formatearMonto(total)}`,
            'emitirComprobante'
          );
        }
        return Boolean(omitir);
      },
      async pedirConfirmacion(opciones) {
        const dialogo = global.NorvekDialog;
        if (dialogo && typeof dialogo.confirmar === 'function') return Boolean(await dialogo.confirmar(opciones));
        return false;
      },

      // ------------------------------------------------------------ sending

      // requestOptions: { url, cuerpo, opciones } (opciones only for the request copy in the log).
      async emitirV3ConReintento(requestOptions) {
        const { url, cuerpo, opciones } = requestOptions;
        let ultimoOcupado = null;
        for (let intento = 1; intento <= ESPERAS_MS.length; intento += 1) {
          await esperar(ESPERAS_MS[intento - 1]);
          let status;
          let textoRespuesta = '';
          let respuesta;
          try {
            let http;
            try {
              http = await global.NorvekBackend.postJson(url, cuerpo, { aceptarJson: true, tiempoLimiteMs: tiempoLimiteMs(), leer: 'texto', completa: true });
            } catch (error) {
              status = error.status;
              textoRespuesta = String(error.cuerpo || '');
              if (error.tiempoAgotado) {
                throw errorConDetalle('EmitirV3 no respondió dentro del tiempo límite.', `EmitirV3 no respondió en ${contar(Math.round(tiempoLimiteMs() / 1000), 'segundo', 'segundos')}.`);
              }
              if (status !== undefined) {
                throw errorConDetalle(
                  `Error HTTP ${status} al emitir el comprobante.`,
                  `Error HTTP ${status} al emitir el comprobante.\nRespuesta: ${textoRespuesta || 'Sin contenido'}`,
                  status
                );
              }
              // No answer: the cashier reads the Spanish text; the browser's own goes to the log.
              const e = errorConDetalle(error.message || 'No se pudo conectar con el servicio Norvek.', error.message, undefined);
              e.detalleRed = error.detalle || '';
              throw e;
            }
            status = http.status;
            textoRespuesta = http.texto;
            try {
              respuesta = JSON.parse(textoRespuesta);
            } catch (_) {
              throw errorConDetalle(
                'EmitirV3 devolvió una respuesta que no es JSON.',
                `EmitirV3 devolvió una respuesta que no es JSON.\nHTTP: ${status}\nRespuesta: ${textoRespuesta.slice(0, 2000)}`,
                status
              );
            }
            if (!respuesta || typeof respuesta !== 'object' || Array.isArray(respuesta)) {
              throw errorConDetalle(
                'EmitirV3 devolvió una respuesta JSON sin la estructura esperada.',
                `EmitirV3 devolvió una respuesta JSON sin la estructura esperada.\nHTTP: ${status}\nRespuesta: ${textoRespuesta.slice(0, 2000)}`,
                status
              );
            }
          } catch (e) {
            V.registrarLog(
              'ERROR',
              'EmitirV3 - fallo HTTP, de red o de respuesta',
              [`HTTP: ${status === undefined ? 'No disponible' : status}`,
                `Error: ${(e && e.message) || String(e)}${e && e.detalleRed ? ` (${e.detalleRed})` : ''}`,
                `Respuesta: ${textoRespuesta.slice(0, 4000) || 'Sin contenido'}`, curl(url, opciones)].join('\n'),
              ORIGEN
            );
            throw e;
          }
          if (respuesta.Exito === true) {
            if (respuesta.Pila !== undefined && respuesta.Pila !== null && respuesta.Pila !== '') {
              V.registrarLog('OK', 'EmitirV3 - tiempo del servicio', String(respuesta.Pila), ORIGEN);
            }
            return { respuesta, status };
          }
          const texto = (v, defecto) => (v === undefined || v === null || v === '' ? defecto : typeof v === 'string' ? v : JSON.stringify(v));
          V.registrarLog(
            'ERROR',
            'EmitirV3 rechazó la emisión',
            [
              `HTTP: ${status === undefined ? 'No disponible' : status}`,
              `Intento: ${intento} de ${ESPERAS_MS.length}`,
              `MensajeError: ${texto(respuesta.MensajeError, 'El servidor no indicó el error')}`,
              `Rpta: ${texto(respuesta.Rpta, 'Sin detalle').slice(0, 4000)}`,
              `Pila: ${texto(respuesta.Pila, 'Sin detalle')}`,
              `Respuesta completa: ${textoRespuesta.slice(0, 4000)}`,
              curl(url, opciones),
            ].join('\n'),
            ORIGEN
          );
          if (!Dup().esMensajeOcupado(respuesta.MensajeError)) return { respuesta, status };
          ultimoOcupado = { respuesta, status };
        }
        return ultimoOcupado || { respuesta: { Exito: false, MensajeError: MENSAJE_OCUPADO_FINAL }, status: undefined };
      },

      construirCuerpoEmision(datos) {
        return global.NorvekEmisionCuerpo.construirCuerpoEmision(datos, {
          token: leer('gstoken'),
          nroCaja: leer('gsNroCaja'),
          codAlmaCaja: leer('gsCod_Alma_Caja'),
          codAlmacen: leer('gsCodAlmacen'),
          dispositivo: leer('nombredispositivo'),
        });
      },

      // ------------------------------------------------------------ EMITIR

      async emitirComprobante() {
        if (this.emitiendoComprobante) return;
        this.cambiarEstadoBotonEmitir(true, 'EMITIENDO...');
        let carga = typeof global.mostrarCargaFetch === 'function';
        if (carga) global.mostrarCargaFetch('Emitiendo venta...');
        // "Emitiendo venta..." ends with the answer: a confirmed sale's print and cleared screen
        // follow it, and EMITIR alone waits for them.
        const ocultarCarga = () => {
          if (carga && typeof global.ocultarCargaFetch === 'function') global.ocultarCargaFetch();
          carga = false;
        };
        global.addEventListener('norvek:venta-confirmada', ocultarCarga, { once: true });
        try {
          await this.ejecutarEmision();
        } catch (error) {
          // Nothing below may leave the page without its button; the block keeps its own state.
          V.registrarLog('ERROR', 'Emisión interrumpida', (error && error.message) || String(error), 'emitirComprobante');
          V.alertar((error && error.message) || 'No se pudo emitir el comprobante.', 'Error de emisión');
        } finally {
          global.removeEventListener('norvek:venta-confirmada', ocultarCarga);
          ocultarCarga();
          this.cambiarEstadoBotonEmitir(false);
          this.actualizarBotonEmitirPorBloqueo();
        }
      },

      async ejecutarEmision() {
        const D = global.NorvekDocumentos;
        const P = global.NorvekPayment;
        // 3. Seller
        let vendedorNombre;
        const elegido = this.obtenerVendedorSeleccionado();
        if (this.debeValidarVendedorEmision()) {
          if (!elegido) {
            this.cambiarEstadoBotonEmitir(false);
            global.norvekEnfocarVendedor('Seleccione el vendedor antes de emitir el comprobante.');
            return;
          }
          escribir('gsCodigoVendedor', elegido.codigo);
          escribir('nombrevendedor', elegido.nombre);
          vendedorNombre = elegido.nombre;
        } else {
          vendedorNombre = elegido ? elegido.nombre : leer('nombrevendedor', '');
        }
        // 4. Customer (a wrong RUC is the reason to give first: no name would make it right)
        if (typeof this.avisarRucInvalido === 'function' && this.avisarRucInvalido()) return;
        if (typeof this.asegurarClientePorDefecto === 'function' && !this.asegurarClientePorDefecto()) return;
        // 5. Exact payment company
        if (V.esEmpresa('EMPRESA_PAGO_EXACTO')) {
          V.textoId('txtpagado', V.textoId('txttotalventa'));
          V.textoId('txtvuelto', '0');
        }
        // 6. Payment check
        let resumen;
        try {
          resumen = P.crearResumenPago({
            totalVenta: V.textoId('txttotalventa'),
            montoPagado: V.textoId('txtpagado'),
            vuelto: V.textoId('txtvuelto'),
          });
        } catch (error) {
          V.bloqueo();
          V.avisar('Información', (error && error.message) || 'Pago no válido.', 'warning');
          return;
        }
        V.textoId('txtpagado', global.NorvekPayment.formatearMonto(resumen.montoPagado));
        V.textoId('txtvuelto', global.NorvekPayment.formatearMonto(resumen.vuelto));
        // 7. Payment description
        const descripcionPago = P.describirPago(this.isMixto ? this.dynamicInputs : [], this.selectedTipoPago, resumen.montoPagado)
          .trim()
          .toUpperCase();
        escribir('gspagototal', descripcionPago);
        // 8. Cart lines
        const lineas = leerLineas();
        for (const l of lineas) {
          const t = numeroTexto(l.ntotal);
          const q = numeroTexto(l.ncantidad);
          if (!Number.isFinite(t) || !Number.isFinite(q) || !(q > 0)) {
            V.alertar('La cantidad o el total de un producto no es válido para emitir.');
            return;
          }
        }
        if (!lineas.length) {
          V.alertar('Agregue productos antes de emitir.');
          return;
        }
        let total = 0;
        let cantidad = 0;
        for (const l of lineas) {
          total += numeroTexto(l.ntotal);
          cantidad += numeroTexto(l.ncantidad);
        }
        // A sum of cents in binary (4.73 + 1.10 is 5.830000000000001) goes out as cents.
        total = P.redondearCentimos(total);
        const iso = new Date().toISOString();
        // 9. Seller-per-sale company
        const vendedorPorVenta = V.esEmpresa('EMPRESA_VENDEDOR_POR_VENTA');
        if (vendedorPorVenta) this.selectedTipoPago = null;
        // 10. Document check
        const numero = V.valorId('txtNumeroDni').trim();
        const tipoVenta = V.valorId('cbodocventa');
        const tipoDocumento = V.valorId('cbodoccliente');
        const validacion = D.validarComprobante({ tipoVenta, tipoCliente: tipoDocumento, numero });
        if (!validacion.valido) {
          V.alertar(validacion.mensaje);
          return;
        }
        // 11. Payment type text
        const tipoPago = this.selectedTipoPago === null || this.selectedTipoPago === undefined ? 'EFECTIVO - CONTADO' : String(this.selectedTipoPago);
        if (!tipoPago.trim() || (tipoPago === 'Seleccione' && !vendedorPorVenta)) {
          V.alertar('Por favor seleccionar el tipo de pago');
          return;
        }
        // 12. Customer name
        const nombreCliente = D.sanitizarNombreCliente(V.valorId('txtrazonsocial'));
        V.fijarValorId('txtrazonsocial', nombreCliente);
        const direccionCliente = V.valorId('txtdireccioncliente');
        const telefono = V.valorId('txttelefonocliente');
        // The same cart as a pre-sale just set aside asks before it is sold as well.
        if (typeof this.confirmarSiEsPreventaReciente === 'function' && !(await this.confirmarSiEsPreventaReciente({ lineas, total, nombreCliente, direccionCliente }))) return;
        // 13. Customer code
        let codigoCliente;
        try {
          codigoCliente = await this.resolverCodigoClienteV2();
        } catch (error) {
          V.alertar((error && error.message) || 'No se pudo validar el cliente antes de emitir.');
          return;
        }
        // 14. Seller code
        let codigoVendedor;
        try {
          codigoVendedor = await this.obtenerCodigoVendedorPorNombre(vendedorNombre);
        } catch (error) {
          V.alertar((error && error.message) || 'No se pudo obtener el vendedor asignado a la caja.');
          return;
        }
        // 15. Content key and signature
        const claveDuplicado = Dup().compactarClave(Dup().crearClaveVenta({
          empresa: leer('gsempresaglobal'),
          caja: leer('gsNroCaja') || leer('gsCod_Alma_Caja'),
          almacen: leer('gsCodAlmacen'),
          tipoDocumento: tipoVenta,
          numeroCliente: numero,
          nombreCliente,
          total,
          detalle: lineas.map((l) => ({ producto: l.ncodproducto, cantidad: l.ncantidad, total: l.ntotal })),
        }));
        const firma = this.generarFirmaEmision(
          JSON.stringify({
            docVenta: tipoVenta, docCliente: tipoDocumento, numeroCliente: numero, nombreCliente,
            telefonoCliente: telefono, direccionCliente, vendedor: codigoVendedor, almacen: leer('gsCodAlmacen'),
            total, cantidad, tipoPago, pagos: descripcionPago, montoPagado: resumen.montoPagado, vuelto: resumen.vuelto,
            detalle: lineas.map((l) => ({ producto: l.ncodproducto, cantidad: l.ncantidad, precio: l.nprecio, total: l.ntotal, descripcion: l.cproductodesc })),
          })
        );
        // 16. Block
        if (!(await this.registrarBloqueoEmision(firma, total, { nombreCliente, direccionCliente }, claveDuplicado))) return;
        // 17. Request
        let cuerpo;
        try {
          const campos = P.crearCamposEmision(resumen);
          cuerpo = this.construirCuerpoEmision({
            lineas, iso, total, cantidad, campos, tipoPago, descripcionPago,
            vendedor: codigoVendedor,
            hostLabel: leer('nombreticketera') || leer('nombredispositivo'),
            cliente: { telefono, direccion: direccionCliente, tipoVenta, codigo: Number(codigoCliente), nombre: nombreCliente, tipoDocumento, numero },
          });
        } catch (error) {
          // Nothing was sent: the sale is free to go again.
          this.liberarBloqueoEmision(firma);
          throw error;
        }
        const url = `${String(ajustes().API_HOST || '').replace(/\/+$/, '')}/Norvek/EmitirV3`;
        const opciones = {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
          body: JSON.stringify(cuerpo),
        };
        this.ultimaEmision = {
          total, nombreCliente, direccionCliente, claveDuplicado, firma, vendedorNombre, numero, telefono,
          montoPagado: resumen.montoPagado, vuelto: resumen.vuelto,
        };
        try {
          await this.interpretarEmision(await this.emitirV3ConReintento({ url, cuerpo, opciones }), firma);
        } catch (error) {
          this.emisionIncierta(firma, error);
        } finally {
          this.selectedTipoPago = null;
        }
      },

      emisionIncierta(firma, error) {
        const b = this.obtenerBloqueoEmision();
        if (!(b && String(b.firma) === String(firma) && b.estado === 'emitido')) this.marcarEmisionComoIncierta(firma, error);
        V.bloqueo();
        const detalle = (error && (error.detallePantalla || error.message)) || '';
        V.alertar(
          'No se pudo confirmar la respuesta del servidor. No vuelva a emitir esta venta todavía; revise primero Cargar venta para verificar si ya fue registrada.' +
            (detalle ? '\n\nDetalle técnico:\n' + detalle : ''),
          'Resultado de emisión incierto'
        );
      },

      async interpretarEmision(resultado, firma) {
        const { respuesta, status } = resultado;
        if (respuesta.Exito !== true) {
          V.bloqueo();
          const lineas = [
            String(respuesta.MensajeError || 'No se pudo emitir el comprobante.'),
            `HTTP: ${status === undefined ? 'No disponible' : status}`,
          ];
          const comoTexto = (v) => (typeof v === 'string' ? v : JSON.stringify(v));
          if (respuesta.Rpta !== undefined && respuesta.Rpta !== null && respuesta.Rpta !== '') lineas.push(`Detalle: ${comoTexto(respuesta.Rpta).slice(0, 2000)}`);
          if (respuesta.Pila !== undefined && respuesta.Pila !== null && respuesta.Pila !== '') lineas.push(`Servicio: ${comoTexto(respuesta.Pila)}`);
          V.alertar(lineas.join('\n'), 'Error de emisión V3');
          this.liberarBloqueoEmision(firma);
          return;
        }
        const documento = Dup().leerCodigoFactura(respuesta.Rpta);
        if (!documento) throw new Error('La emisión no devolvió un número de factura válido.');
        await this.ventaConfirmada(documento, firma);
      },

      ventaConfirmada(documento, firma) {
        const u = this.ultimaEmision || {};
        const codigo = documento.NCODFACTURA;
        this.marcarEmisionComoEmitida(firma);
        this.registrarEmisionLocal(u.total, u.nombreCliente, u.direccionCliente, String(codigo), u.claveDuplicado, 'emitido');
        // The sale is no longer in progress, though the screen shows it until the print is on
        // its way: a page that dies meanwhile must not bring it back.
        global.dispatchEvent(new global.CustomEvent('norvek:venta-confirmada'));
        // From here on nothing may turn a confirmed sale into an uncertain one.
        const seguro = (paso, fn) => {
          try {
            const r = fn();
            if (r && typeof r.catch === 'function') r.catch((e) => V.registrarLog('ERROR', paso, (e && e.message) || String(e), 'emitirComprobante'));
          } catch (e) {
            V.registrarLog('ERROR', paso, (e && e.message) || String(e), 'emitirComprobante');
          }
        };
        // First, so that a printer warning waits behind it; with the amounts, because the sale is
        // cleared while the cashier still counts the change.
        const monto = (n) => `S/ ${global.NorvekPayment.formatearMonto(n)}`;
        V.alertar(`Venta concretada ${codigo}\nTotal: ${monto(u.total)}\nPagado: ${monto(u.montoPagado)}\nVuelto: ${monto(u.vuelto)}`);
        seguro('Sonido de venta', () => global.NorvekFeedback && global.NorvekFeedback.reproducirVentaExitosa());
        // The cashier waits for the paper, nobody waits for the event, the bookkeeping requests
        // or the cleared screen: they follow once the ticket is handed to the printer, so that
        // neither their requests nor the screen's redraw hold the ticket's answer back. A stuck
        // printer or an open print question holds them a second at most. The sale is recorded
        // above, and EMITIR stays disabled until the screen is cleared.
        this.selectedTipoPago = null;
        return new Promise((resolve) => {
          let hecho = false;
          const despues = () => {
            if (hecho) return;
            hecho = true;
            global.clearTimeout(limite);
            seguro('Evento de venta', () => this.enviarEventoVenta(u.total, codigo, u.vendedorNombre));
            if (this.debeValidarVendedorEmision()) seguro('Vendedor', () => this.resetearVendedorSeleccionado());
            seguro('Actualizar cliente', () => this.enviarDespuesDeEmitir('spVnt_updatecliente', [u.numero, u.telefono, u.direccionCliente]));
            seguro('Caja', () => this.enviarDespuesDeEmitir('spCTA_CAJAUPDATECSVWEB', [codigo, leer('gsCod_Alma_Caja')]));
            seguro('Limpiar venta', () => this.limpiarventaEmitida());
            resolve();
          };
          const limite = global.setTimeout(despues, ESPERA_TRAS_IMPRESION_MS);
          let impresion;
          try {
            impresion = Promise.resolve(this.imprimirVentaEmitida(codigo, documento.CNUMFACTURA));
          } catch (e) {
            impresion = Promise.reject(e);
          }
          impresion.catch((e) => V.registrarLog('ERROR', 'Impresión', (e && e.message) || String(e), 'emitirComprobante')).then(despues, despues);
        });
      },

      async imprimirVentaEmitida(codigo, serie) {
        if (leer('confirmarImpresion') === 'true') {
          const si = await this.pedirConfirmacion({
            titulo: 'Imprimir comprobante',
            mensaje: '¿Deseas imprimir el comprobante emitido?',
            confirmarTexto: 'Imprimir',
          });
          if (!si) return;
        }
        if (typeof this.Imprimir === 'function') await this.Imprimir(codigo, true, false, serie);
      },

      // valores: the positional values, each cleaned of the delimiters before joining, so that a
      // typed "|" cannot shift the ones after it.
      enviarDespuesDeEmitir(procedure, valores) {
        const B = global.NorvekBackend;
        const limpio = valores.map((v) => B.limpiarValorUsuario(String(v === null || v === undefined ? '' : v)) + '|').join('');
        return B.ejecutar(procedure, limpio, { token: leer('gstoken'), aceptarJson: true }).then((envelope) => {
          if (B.esRechazo(envelope)) V.registrarLog('ERROR', procedure, (envelope && envelope.MensajeError) || 'Rechazado', 'emitirComprobante');
        });
      },

      enviarEventoVenta(total, codigo, vendedor) {
        const push = global.NorvekPush;
        if (!push || typeof push.notificarEvento !== 'function') return undefined;
        const o = (clave) => leer(clave) || null;
        return push.notificarEvento('venta', {
          codigoEmpresa: o('gsempresaglobal'),
          codigoAlmacen: o('gsCodAlmacen'),
          nombreAlmacen: o('nombrealmacen'),
          monto: total,
          numeroComprobante: codigo,
          vendedor: vendedor || null,
        });
      },

      // After a confirmed sale: the cart, the customer and the payment start over, and the
      // total with the amounts due follow the empty cart, so that the emitted amount is never
      // offered again as the next sale's.
      limpiarventaEmitida() {
        const cuerpo = doc().getElementById('tbodyproductos');
        if (cuerpo) while (cuerpo.firstChild) cuerpo.removeChild(cuerpo.firstChild);
        const venta = global.NorvekVenta;
        if (venta && venta.ui) venta.ui.updateTotalVenta(true);
        else {
          V.textoId('txttotalventa', '0.00');
          V.fijarValorId('txtmontopagar', '0.00');
          const vacia = doc().getElementById('ventaVacia');
          if (vacia) vacia.hidden = false;
        }
        V.fijarValorId('txtNumeroDni', '88888888');
        const campo = doc().getElementById('txtNumeroDni');
        if (campo) {
          campo.removeAttribute('data-codcliente');
          campo.removeAttribute('data-documento-cliente');
        }
        V.fijarValorId('txtrazonsocial', 'CLIENTES VARIOS');
        V.fijarValorId('cbodoccliente', '01');
        V.fijarValorId('txtdireccioncliente', '');
        V.fijarValorId('txttelefonocliente', '');
        V.textoId('txtpagado', '');
        V.textoId('txtvuelto', '');
        V.fijarValorId('txtmontopagado', '');
        this.selectedTipoPago = null;
        if (typeof this.limpiarPagoMixto === 'function') this.limpiarPagoMixto();
        V.fijarValorId('cbodocventa', '12');
        V.textoId('txtdocumentoventa', 'TICKET NOTA DE VENTA');
        if (V.esEmpresa('EMPRESA_VENDEDOR_POR_VENTA')) {
          const sel = doc().getElementById('cbousuariologin');
          if (sel) {
            const i = Array.from(sel.options).findIndex((o) => String(o.text).trim() === 'Seleccione');
            if (i >= 0) sel.selectedIndex = i;
          }
          escribir('nombrevendedor', 'Seleccione');
          this.reescribirDatosCaja();
        }
        global.dispatchEvent(new global.CustomEvent('norvek:venta-emitida'));
      },
    },
    mounted() {
      global.addEventListener('norvek:venta-cancelada', () => this.restablecerEmisionTrasCancelar());
      global.addEventListener('pageshow', () => this.actualizarBotonEmitirPorBloqueo());
      doc().addEventListener('resume', () => this.actualizarBotonEmitirPorBloqueo());
      this.revisarEmisionInterrumpida();
      this.actualizarBotonEmitirPorBloqueo();
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

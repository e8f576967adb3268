// Root view: customer identification in the Comprobante panel and its resolution before emission.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const doc = () => global.document;
  const D = () => global.NorvekDocumentos;
  const GENERICO = { nombre: 'CLIENTES VARIOS', numero: '88888888', codigo: 3, tipo: '01' };

  function campoNumero() {
    return doc().getElementById('txtNumeroDni');
  }

  function parsearRpta(rpta) {
    if (rpta && typeof rpta === 'object') return rpta;
    const texto = String(rpta ?? '').trim();
    return texto ? JSON.parse(texto) : {};
  }

  // What the cashier reads for a failed request; the browser's own text stays in the log.
  function detalleError(error) {
    if (!error) return 'Sin detalle';
    const partes = [error.message, error.detalle, error.cuerpo].filter((p) => p !== undefined && p !== null && String(p) !== '');
    return partes.length ? partes.map(String).join(' · ') : String(error);
  }

  // Fields a script fills raise no input event: whoever keeps the sale in progress hears it here.
  function clienteCambiado() {
    if (typeof global.dispatchEvent === 'function' && typeof global.CustomEvent === 'function') {
      global.dispatchEvent(new global.CustomEvent('norvek:cliente-cambiado'));
    }
  }

  function textoOpcion(idSelect) {
    const sel = doc().getElementById(idSelect);
    const op = sel && sel.options[sel.selectedIndex];
    return op ? op.text : '';
  }

  V.registrar('cliente', {
    data() {
      // The message under the number field: a wrong RUC check digit or a failed lookup.
      return { avisoRuc: '' };
    },
    methods: {
      sanitizarNombreCliente(valor) {
        return D().sanitizarNombreCliente(valor);
      },
      enfocarNumeroDocumento() {
        V.enfocarLuego('txtNumeroDni', 0, { seleccionar: true });
      },
      actualizarAvisoRuc(numero) {
        this.avisoRuc = numero.length === 11 && !D().rucDigitoValido(numero) ? 'RUC inválido: verifique el número.' : '';
      },
      alEscribirNumeroDocumento() {
        const campo = campoNumero();
        const numero = D().normalizarNumero(campo.value);
        if (campo.value !== numero) campo.value = numero;
        // A new number: the message about the previous one no longer applies.
        this.actualizarAvisoRuc(numero);
        if (numero.length === 8) {
          V.fijarValorId('cbodoccliente', '01');
          this.ConsultaDni(numero);
        } else if (numero.length === 11) {
          V.fijarValorId('cbodoccliente', '06');
          if (V.valorId('cbodocventa') === '12') V.fijarValorId('cbodocventa', '01');
          // A wrong check digit is known here: asking the backend would only replace that
          // reason with its refusal, and the name of the number before no longer applies.
          if (this.avisoRuc) this.olvidarDatosCliente();
          else this.ConsultaDni(numero);
        } else {
          V.fijarValorId('txtrazonsocial', '');
        }
      },
      alSalirNumeroDocumento() {
        const campo = campoNumero();
        const numero = String(campo.value || '').trim();
        if ((numero.length === 8 || (numero.length === 11 && D().rucDigitoValido(numero))) && /^\d+$/.test(numero) &&
            numero !== GENERICO.numero && numero !== campo.getAttribute('data-documento-cliente')) {
          this.ConsultaDni(numero);
        }
      },
      olvidarDatosCliente() {
        V.fijarValorId('txtrazonsocial', '');
        V.fijarValorId('txtdireccioncliente', '');
        V.fijarValorId('txttelefonocliente', '');
        clienteCambiado();
      },
      async ConsultaDni(dni, respaldoCliente) {
        const numero = String(dni || '');
        const mensajeFallo = 'No se pudo consultar el cliente.';
        const respaldo = respaldoCliente || null;
        const nombreActual = V.valorId('txtrazonsocial');
        if (respaldo) {
          V.fijarValorId('txtrazonsocial', respaldo.cliente || nombreActual);
          V.fijarValorId('txtdireccioncliente', respaldo.direccion || '');
          V.fijarValorId('txttelefonocliente', respaldo.telefono || '');
        } else {
          V.fijarValorId('txtdireccioncliente', '');
          V.fijarValorId('txttelefonocliente', '');
        }
        // An answer counts only while the field still holds the number it was asked for.
        const vigente = () => D().normalizarNumero(V.valorId('txtNumeroDni')) === numero;
        try {
          const envelope = await global.NorvekBackend.ruta('ConsultaRucDniV2', {
            token: V.leer('gstoken') || '',
            CNUMDOCCLIENTE: numero,
            CCODDOCCLIENTE: V.valorId('cbodoccliente'),
            COBSERVACIONES: numero.length === 8 ? 'DNI' : 'RUC',
          });
          if (!envelope || envelope.Exito !== true) {
            const rechazo = new Error((envelope && envelope.MensajeError) || mensajeFallo);
            rechazo.paraCajero = true;
            throw rechazo;
          }
          const datos = parsearRpta(envelope.Rpta);
          if (!vigente()) return;
          this.avisoRuc = '';
          const actual = V.valorId('txtrazonsocial');
          V.fijarValorId('txtrazonsocial', datos.RazonSocial || (respaldo && respaldo.cliente) || actual);
          V.fijarValorId('txtdireccioncliente', datos.DomicilioFiscal || datos.Direccion || (respaldo && respaldo.direccion) || '');
          V.fijarValorId('txttelefonocliente', datos.Telefono || (respaldo && respaldo.telefono) || '');
          const codigo = Number(datos.NCODCLIENTE);
          if (Number.isFinite(codigo) && codigo > 0) {
            const campo = campoNumero();
            campo.setAttribute('data-codcliente', String(codigo));
            campo.setAttribute('data-documento-cliente', numero);
          }
        } catch (error) {
          // A failure for a number the field no longer holds (the first 8 digits of a RUC being
          // typed) concerns nobody.
          if (!vigente()) return;
          V.registrarLog('ERROR', 'Consulta de cliente ' + numero, detalleError(error), 'ConsultaDni');
          // The backend's refusal is meant for the cashier; a network or parse failure is not.
          this.avisoRuc = error && error.paraCajero ? error.message : mensajeFallo;
          if (respaldo) {
            V.fijarValorId('txtrazonsocial', respaldo.cliente || V.valorId('txtrazonsocial'));
            V.fijarValorId('txtdireccioncliente', respaldo.direccion || '');
            V.fijarValorId('txttelefonocliente', respaldo.telefono || '');
          }
        } finally {
          clienteCambiado();
        }
      },
      async resolverCodigoClienteV2() {
        const campo = campoNumero();
        const numero = String(campo.value || '').trim();
        const nombre = D().sanitizarNombreCliente(V.valorId('txtrazonsocial'));
        if (numero === GENERICO.numero && nombre === GENERICO.nombre) return GENERICO.codigo;
        const guardado = Number(campo.getAttribute('data-codcliente'));
        if (guardado > 0 && campo.getAttribute('data-documento-cliente') === numero) return guardado;
        let envelope;
        try {
          envelope = await global.NorvekBackend.ruta('ConsultaRucDniV2', {
            token: V.leer('gstoken') || '',
            CNUMDOCCLIENTE: numero,
            CCODDOCCLIENTE: V.valorId('cbodoccliente'),
          }, { tiempoLimiteMs: global.NorvekBackend.tiempoLimiteConsultaMs() });
        } catch (error) {
          V.registrarLog('ERROR', 'Validación de cliente ' + numero, detalleError(error), 'resolverCodigoClienteV2');
          throw new Error('No se pudo validar el cliente antes de emitir.');
        }
        if (!envelope || envelope.Exito !== true) {
          throw new Error((envelope && envelope.MensajeError) || 'No se pudo validar el cliente antes de emitir.');
        }
        let datos;
        try {
          datos = parsearRpta(envelope.Rpta);
        } catch (_) {
          datos = {};
        }
        const codigo = Number(datos && datos.NCODCLIENTE);
        if (!(codigo > 0)) throw new Error('La validación no devolvió un código de cliente válido.');
        campo.setAttribute('data-codcliente', String(codigo));
        campo.setAttribute('data-documento-cliente', numero);
        return codigo;
      },
      // A blank name becomes the generic customer only when no other number was typed: a
      // number the cashier entered is never swapped for 88888888 behind their back. Returns
      // false (with the message shown) when the sale must wait for a name.
      asegurarClientePorDefecto() {
        if (V.valorId('txtrazonsocial').trim()) return true;
        const numero = D().normalizarNumero(V.valorId('txtNumeroDni'));
        if (numero && numero !== GENERICO.numero) {
          const mensaje = `El documento ${numero} no tiene nombre de cliente. Escríbalo en Comprobante o use CLIENTES VARIOS.`;
          this.avisoRuc = this.avisoRuc || mensaje;
          V.bloqueo();
          V.alertar(mensaje, 'Cliente sin nombre');
          return false;
        }
        this.establecerClienteVarios();
        return true;
      },
      establecerClienteVarios() {
        V.fijarValorId('txtrazonsocial', GENERICO.nombre);
        V.fijarValorId('txtNumeroDni', GENERICO.numero);
        V.fijarValorId('cbodoccliente', GENERICO.tipo);
        this.avisoRuc = '';
        clienteCambiado();
      },
      // The reason an 11-digit number cannot be a RUC (its check digit), else ''.
      motivoRucInvalido() {
        const numero = D().normalizarNumero(V.valorId('txtNumeroDni'));
        if (numero.length !== 11 || D().rucDigitoValido(numero)) return '';
        return `El RUC ${numero} no es válido: su dígito verificador no corresponde. Revise el número.`;
      },
      // Tells a wrong RUC before anything else is asked of the cashier; true when it did.
      avisarRucInvalido() {
        const motivo = this.motivoRucInvalido();
        if (!motivo) return false;
        this.avisoRuc = motivo;
        V.bloqueo();
        V.alertar(motivo, 'RUC inválido');
        return true;
      },
      aceptarComprobante() {
        const campo = campoNumero();
        const numero = D().normalizarNumero(campo.value);
        campo.value = numero;
        if (this.avisarRucInvalido()) {
          campo.focus();
          return false;
        }
        const r = D().validarComprobante({
          tipoVenta: V.valorId('cbodocventa'),
          tipoCliente: V.valorId('cbodoccliente'),
          numero,
        });
        if (!r.valido) {
          V.bloqueo();
          V.avisar('Tener en cuenta', r.mensaje, 'warning');
          campo.focus();
          return false;
        }
        V.textoId('txtdocumentoventa', textoOpcion('cbodocventa') + '-' + V.valorId('txtrazonsocial'));
        V.panel('offcanvasWithBackdrop', 'hide');
        return true;
      },
      // Sale defaults at page start: generic customer, ticket, label.
      pordefecto() {
        V.fijarValorId('txtNumeroDni', GENERICO.numero);
        V.textoId('txtpagado', '');
        V.textoId('txtvuelto', '');
        V.fijarValorId('cbodoccliente', '01');
        V.fijarValorId('cbodocventa', '12');
        V.textoId('txtdocumentoventa', textoOpcion('cbodocventa'));
        if (V.leer('gsempresaglobal')) this.ConsultaDni(GENERICO.numero);
        this.aceptarComprobante();
      },
    },
    mounted() {
      const panel = doc().getElementById('offcanvasWithBackdrop');
      if (panel) panel.addEventListener('shown.bs.offcanvas', () => this.enfocarNumeroDocumento());
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

// Root view: printing a sale (named printer queue with the relay ping, or the serial printer
// with the 30-column emission text), the printer dialog and the ticket template editor.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const doc = () => global.document;
  const ajustes = () => global.NorvekSettings || {};
  const T = () => global.NorvekPlantillaTicket;
  const TI = () => global.NorvekTextoImpresora;

  function leer(clave) {
    const s = global.NorvekStorage;
    const v = s ? s.leerTexto(clave, null) : null;
    return v === null || v === undefined ? '' : String(v);
  }

  function mensaje(error, defecto) {
    if (typeof error === 'string' && error) return error;
    return (error && error.message) || defecto;
  }

  // The backend reads "|" as its quote sign inside these texts: values go in bare, cleaned.
  function textoTrabajoVenta(nombreTicketera, codigo) {
    const nombre = global.NorvekBackend.limpiarValorUsuario(nombreTicketera, { pipeQuoted: true });
    return `{|caccion|:mandarimprimir,|cnombreticketera|:${nombre},|ncodfactura|:${codigo}}`;
  }

  function crear(etiqueta, atributos, hijos) {
    const el = doc().createElement(etiqueta);
    for (const [k, v] of Object.entries(atributos || {})) {
      if (k === 'texto') el.textContent = v;
      else if (k === 'clase') el.className = v;
      else el.setAttribute(k, v);
    }
    for (const h of hijos || []) if (h) el.appendChild(h);
    return el;
  }

  function modal(id, titulo, subtitulo, cuerpo, pie, tamano = 'modal-lg') {
    return crear('div', { clase: 'modal fade', id, tabindex: '-1', 'aria-hidden': 'true', 'aria-labelledby': id + 'Titulo' }, [
      crear('div', { clase: 'modal-dialog modal-dialog-centered modal-dialog-scrollable ' + tamano }, [
        crear('div', { clase: 'modal-content' }, [
          crear('div', { clase: 'modal-header' }, [
            crear('div', {}, [crear('h5', { clase: 'modal-title', id: id + 'Titulo', texto: titulo }), crear('small', { clase: 'text-secondary', texto: subtitulo })]),
            crear('button', { type: 'button', clase: 'btn-close', 'data-bs-dismiss': 'modal', 'aria-label': 'Cerrar' }),
          ]),
          cuerpo,
          pie,
        ]),
      ]),
    ]);
  }

  function mostrarModal(el) {
    const bs = global.bootstrap;
    if (bs && bs.Modal) bs.Modal.getOrCreateInstance(el).show();
    else {
      el.style.display = 'block';
      el.classList.add('show');
    }
  }

  // The PDF writer may be loaded late (on first use) by the page; load it here when needed.
  const RUTA_JSPDF = 'vendor/jspdf/jspdf.umd.min.js';
  let cargaJsPdf = null;
  function constructorPdf() {
    const lib = global.jspdf;
    return lib && typeof lib.jsPDF === 'function' ? lib.jsPDF : null;
  }
  function cargarJsPdf() {
    if (constructorPdf()) return Promise.resolve(constructorPdf());
    if (!cargaJsPdf) {
      const cargador = typeof V.cargarScript === 'function'
        ? () => V.cargarScript(RUTA_JSPDF)
        : () =>
          new Promise((resolve, reject) => {
            const s = doc().createElement('script');
            s.src = RUTA_JSPDF;
            s.onload = resolve;
            s.onerror = () => reject(new Error('No se pudo cargar el generador de PDF.'));
            (doc().head || doc().body).appendChild(s);
          });
      cargaJsPdf = Promise.resolve()
        .then(cargador)
        .then(() => constructorPdf())
        .catch(() => null)
        .then((c) => {
          if (!c) cargaJsPdf = null; // a later attempt may succeed
          return c;
        });
    }
    return cargaJsPdf;
  }

  function ocultarModal(el) {
    const bs = global.bootstrap;
    if (bs && bs.Modal) bs.Modal.getOrCreateInstance(el).hide();
    else {
      el.style.display = 'none';
      el.classList.remove('show');
    }
  }

  V.registrar('impresion', {
    data() {
      return {
        plantillaTicket: T() ? T().obtenerPlantilla(global.NorvekStorage.area()) : null,
        previewTicket: null,
        previewVenta: null,
        previewDetalles: [],
        ticketPreviewHtml: '',
        tablasCaracteres: TI() ? TI().TABLAS.map((t) => ({ valor: t.id, etiqueta: t.nombre })) : [],
        cortesTicket: TI() ? TI().CORTES.map((c) => ({ valor: c.id, etiqueta: c.nombre })) : [],
        tablaCaracteres: TI() ? TI().tablaActual().id : '',
        corteTicket: TI() ? TI().corteActual().id : '',
      };
    },
    methods: {
      obtenerProcedureImprimir(ncodigo, esCargarVenta) {
        return esCargarVenta ? 'spvnt_imprimircsvweb2' : 'spvnt_imprimircsvweb';
      },
      mostrarToastRevisarTicketera() {
        const toast = global.iziToast;
        if (!toast || typeof toast.info !== 'function') return;
        toast.info({
          title: 'Revisa la ticketera',
          message: 'Verifica que el documento se haya impreso correctamente.',
          timeout: 4500,
          close: true,
          progressBar: true,
          position: 'bottomCenter',
        });
      },
      async enviarTicketeraWebSocket() {
        const nombre = leer('nombreticketera').trim();
        if (!nombre) {
          V.registrarLog('ADVERTENCIA', 'WebSocket: No hay nombre de ticketera configurado', '', 'enviarTicketeraWebSocket');
          return;
        }
        try {
          await global.NorvekBackend.postJson(String(ajustes().PRINT_RELAY_URL || ''), { ticketera: nombre }, { leer: 'nada' });
        } catch (error) {
          V.registrarLog('ERROR', 'Aviso a la ticketera', mensaje(error, 'Sin respuesta'), 'enviarTicketeraWebSocket');
        }
      },
      async enviarImpresionTicketeraConfigurada(ncodigo, esCargarVenta) {
        this.mostrarToastRevisarTicketera();
        const B = global.NorvekBackend;
        const procedure = this.obtenerProcedureImprimir(ncodigo, esCargarVenta);
        const parametros = textoTrabajoVenta(leer('nombreticketera').trim(), ncodigo);
        try {
          if (esCargarVenta) await B.ejecutarV2(procedure, parametros);
          else await B.ejecutar(procedure, parametros, { token: String(ajustes().PRINT_QUEUE_TOKEN || '') });
        } catch (error) {
          // An answer with an error status still completed: the job may be queued.
          if (!(error && error.status !== undefined)) {
            V.registrarLog('ERROR', procedure, mensaje(error, 'Sin respuesta'), 'enviarImpresionTicketeraConfigurada');
            V.alertar('No se pudo enviar el comprobante a la ticketera configurada.', 'Error de impresión');
            return;
          }
        }
        await this.enviarTicketeraWebSocket();
      },
      ImprimirPrincipal(mytoken, ncodfactura) {
        const parametros = textoTrabajoVenta(leer('nombreticketera').trim(), ncodfactura);
        return global.NorvekBackend.ejecutar('spVNT_imprimirweb2026', parametros, { token: String(mytoken || '') }).catch((error) =>
          V.registrarLog('ERROR', 'spVNT_imprimirweb2026', mensaje(error, 'Sin respuesta'), 'ImprimirPrincipal')
        );
      },
      // serie: the document's series and number when the caller knows it (the emission answer
      // or the orders list); the paper shows it and decides boleta, factura or ticket from it.
      // opciones.preventa: a reprinted pre-sale, whose paper must not read as a paid ticket.
      async Imprimir(ncodigo, isprint, actualizarClocalhost, serie, opciones = {}) {
        const codigo = Number(ncodigo);
        if (!(Number.isSafeInteger(codigo) && codigo > 0)) return;
        const nombre = leer('nombreticketera').trim();
        const bluetooth = leer('norvekUsarBluetooth') === 'true';
        if (nombre && !bluetooth) {
          await this.enviarImpresionTicketeraConfigurada(codigo, Boolean(actualizarClocalhost));
          return;
        }
        if (!bluetooth) {
          V.alertar('Configura el nombre de la ticketera o activa Bluetooth antes de imprimir.', 'Ticketera no configurada');
          return;
        }
        try {
          const envelope = await global.NorvekBackend.ejecutar('spVNT_FACTURATICKETCSVWEB', `${codigo}|${codigo}|`, {
            token: leer('gsempresaglobal'),
            aceptarJson: true,
          });
          if (!envelope || typeof envelope.Rpta !== 'string' || envelope.Rpta.trim() === '') {
            throw new Error('El servicio no devolvió información para el ticket.');
          }
          const filas = T().filasTicket(envelope.Rpta);
          if (!filas.length) throw new Error('El comprobante no contiene detalle para mostrar.');
          const cabeceras = ajustes().TICKET_CABECERAS || {};
          const cabecera = Object.prototype.hasOwnProperty.call(cabeceras, leer('gstoken')) ? cabeceras[leer('gstoken')] : {};
          const texto = T().generarTextoEmision(filas, cabecera, {
            serie,
            preventa: Boolean(opciones && opciones.preventa),
            sitioConsulta: ajustes().CPE_CONSULTA_URL,
            subdominioDefecto: ajustes().CPE_SUBDOMINIO_DEFECTO,
            columnas: global.NorvekTextoImpresora.columnasPapel(T().obtenerPlantilla(global.NorvekStorage.area())),
          });
          if (!global.NorvekBluetooth) throw new Error('El administrador de ticketeras no está disponible.');
          await global.NorvekBluetooth.imprimirTexto(texto, { incluirLogo: true, corte: true });
          this.mostrarToastRevisarTicketera();
        } catch (error) {
          V.bloqueo();
          V.alertar(mensaje(error, 'No se pudo imprimir el comprobante.'), 'No se pudo imprimir el comprobante');
        } finally {
          // The print record follows the ticket's bytes, as the toast does: nothing waits for them.
          this.ImprimirPrincipal(leer('gsempresaglobal'), codigo);
        }
      },

      // ------------------------------------------------------------ ticket record and PDF

      // The ticket record of a sale (or of a purchase from the kardex) for the preview, the PDF
      // and the template print; the caller shows the failure's message.
      async prepararTicketVenta(pedido) {
        const p = pedido && typeof pedido === 'object' ? pedido : {};
        const codigo = Number(p.ncodigo !== undefined ? p.ncodigo : p.NCODFACTURA);
        if (!(Number.isSafeInteger(codigo) && codigo > 0)) {
          throw new Error(
            p.esCompra
              ? 'La consulta del Kardex no devolvió el código del movimiento de compra. Actualiza la consulta para obtener su comprobante.'
              : 'El comprobante no tiene un código válido.'
          );
        }
        const procedure = p.esCompra ? 'spCOM_FACTURATICKETCSVWEB' : 'spVNT_FACTURATICKETCSVWEB';
        const envelope = await global.NorvekBackend.ejecutar(procedure, `${codigo}|${codigo}|`, { token: leer('gsempresaglobal'), aceptarJson: true });
        if (!envelope || typeof envelope !== 'object' || envelope.Rpta === undefined || envelope.Rpta === null || String(envelope.Rpta).trim() === '') {
          throw new Error('El servicio no devolvió información para el ticket.');
        }
        const filas = T().filasTicket(String(envelope.Rpta));
        if (!filas.length) throw new Error('El comprobante no contiene detalle para mostrar.');
        this.plantillaTicket = T().obtenerPlantilla(global.NorvekStorage.area());
        const ticket = T().construirTicket(filas, p, this.plantillaTicket, leer('nombrevendedor'));
        this.previewVenta = p;
        this.previewDetalles = ticket.items;
        this.previewTicket = ticket;
        this.ticketPreviewHtml = T().generarHtmlTicket(ticket, this.plantillaTicket);
        return ticket;
      },
      // Saves the PDF of the last built record, or prints its HTML through the system dialog
      // when the PDF writer cannot be loaded.
      async crearTicketPdfWeb(nombre) {
        const JsPdf = await cargarJsPdf();
        if (!JsPdf) {
          const ventana = typeof global.open === 'function' ? global.open('', '_blank') : null;
          if (!ventana) throw new Error('El navegador bloqueó la ventana de impresión. Habilita las ventanas emergentes e inténtalo nuevamente.');
          ventana.document.open();
          // eslint-disable-next-line no-restricted-syntax -- the ticket document: generarHtmlTicket escapes every value
          ventana.document.write(this.ticketPreviewHtml || T().generarHtmlTicket(this.previewTicket, this.plantillaTicket));
          ventana.document.close();
          const imprimir = () => {
            ventana.focus();
            ventana.print();
          };
          if (ventana.document.readyState === 'complete') imprimir();
          else ventana.addEventListener('load', imprimir, { once: true });
          return;
        }
        const pdf = T().crearPdfTicket(JsPdf, this.previewTicket, this.plantillaTicket);
        pdf.save(nombre);
      },
      async descargarTicketPdf() {
        if (!this.previewTicket || !this.ticketPreviewHtml) {
          V.bloqueo();
          V.alertar('Primero abre la vista previa de un comprobante para preparar el PDF.', 'PDF no disponible');
          return;
        }
        try {
          await this.crearTicketPdfWeb(T().nombreArchivoPdf(this.previewTicket.serie));
        } catch (error) {
          V.bloqueo();
          V.alertar(mensaje(error, 'No se pudo generar el PDF.'), 'No se pudo generar el PDF');
        }
      },

      // ------------------------------------------------------------ printer dialog

      // The character table and the cut are kept per device; Ajustes and the printer dialog show
      // the same two choices.
      guardarAjusteImpresora(campo, valor) {
        if (!TI()) return;
        const guardado = campo === 'tablaCaracteres' ? TI().guardarTabla(valor).id : TI().guardarCorte(valor).id;
        this[campo] = guardado;
        const ids = campo === 'tablaCaracteres' ? ['cboTablaCaracteres', 'cboTablaCaracteresTicketera'] : ['cboCorteTicket', 'cboCorteTicketTicketera'];
        for (const id of ids) {
          const el = doc().getElementById(id);
          if (el && el.value !== guardado) el.value = guardado;
        }
      },

      asegurarDialogoTicketera() {
        let el = doc().getElementById('modalTicketeraBluetooth');
        if (el) return el;
        const BT = () => global.NorvekBluetooth;
        const boton = (texto, clase, accion) => {
          const b = crear('button', { type: 'button', clase: 'btn ' + clase, texto });
          b.addEventListener('click', () => BT() && BT()[accion]());
          return b;
        };
        const usarNombre = crear('button', { type: 'button', clase: 'btn btn-primary', texto: 'Usar este nombre' });
        usarNombre.addEventListener('click', () => BT() && BT().usarTicketeraPorNombre());
        const cuerpo = crear('div', { clase: 'modal-body d-flex flex-column gap-3' }, [
          crear('h6', { texto: 'Ticketera por nombre' }),
          crear('div', { clase: 'input-group' }, [
            crear('input', { id: 'nombreTicketeraRemota', clase: 'form-control', placeholder: 'Ejemplo: principal1', autocomplete: 'off', 'aria-label': 'Nombre de la ticketera' }),
            usarNombre,
          ]),
          crear('div', { clase: 'text-center text-secondary small', texto: 'o conectar por Bluetooth / serial' }),
          crear('div', { id: 'estadoBluetoothNorvek', clase: 'norvek-bt-estado alert alert-info', texto: 'En Android activa Bluetooth. En Chrome o Edge autoriza el puerto serial de la impresora.' }),
          crear('div', { clase: 'd-flex align-items-center gap-2' }, [crear('span', { clase: 'flex-grow-1', texto: '1. Activar o autorizar la impresora' }), boton('Activar / autorizar', 'btn-outline-primary', 'activar')]),
          crear('div', { clase: 'd-flex align-items-center gap-2' }, [crear('span', { clase: 'flex-grow-1', texto: '2. Buscar impresoras disponibles' }), boton('Buscar', 'btn-outline-primary', 'listar')]),
          crear('label', { for: 'cboticketera', clase: 'form-label mb-0', texto: 'Ticketera disponible' }),
          crear('select', { id: 'cboticketera', clase: 'form-select' }, [crear('option', { value: '', texto: 'Seleccione una ticketera' })]),
          crear('div', { clase: 'd-flex align-items-center gap-2' }, [crear('span', { clase: 'flex-grow-1', texto: '3. Conectar y guardar' }), boton('Conectar', 'btn-success', 'conectarSeleccionada')]),
          ...this.selectoresImpresora('Ticketera'),
          crear('p', {
            clase: 'small text-secondary mb-0',
            texto: 'El logo de la plantilla se envía como imagen ESC/POS monocromática. El modo web necesita un contexto seguro (HTTPS o localhost) y Web Serial.',
          }),
        ]);
        const cerrar = crear('button', { type: 'button', clase: 'btn btn-outline-secondary', 'data-bs-dismiss': 'modal', texto: 'Cerrar' });
        const pie = crear('div', { clase: 'modal-footer' }, [
          boton('Vincular impresora', 'btn-outline-secondary', 'abrirAjustesBluetooth'),
          Object.assign(boton('Imprimir prueba', 'btn-outline-primary', 'imprimirPrueba'), { id: 'btnImprimirPruebaTicketera' }),
          cerrar,
        ]);
        el = modal('modalTicketeraBluetooth', 'Configurar ticketera', 'Usa el nombre asignado a tu ticketera o conecta una impresora ESC/POS por Bluetooth.', cuerpo, pie);
        doc().body.appendChild(el);
        return el;
      },
      // The two selectors of the printer settings; `sufijo` keeps the ids apart from Ajustes'.
      selectoresImpresora(sufijo) {
        const selector = (id, etiqueta, campo, opciones) => {
          const sel = crear('select', { id: id + sufijo, clase: 'form-select' }, opciones.map((o) => crear('option', { value: o.valor, texto: o.etiqueta })));
          sel.value = this[campo];
          sel.addEventListener('change', () => this.guardarAjusteImpresora(campo, sel.value));
          return crear('div', {}, [crear('label', { for: id + sufijo, clase: 'form-label mb-1', texto: etiqueta }), sel]);
        };
        return [
          selector('cboTablaCaracteres', 'Tabla de caracteres de la impresora', 'tablaCaracteres', this.tablasCaracteres),
          selector('cboCorteTicket', 'Corte del papel', 'corteTicket', this.cortesTicket),
        ];
      },
      abrirDialogoTicketera() {
        const el = this.asegurarDialogoTicketera();
        const campo = doc().getElementById('nombreTicketeraRemota');
        if (campo) campo.value = leer('nombreticketera');
        if (TI()) {
          this.tablaCaracteres = TI().tablaActual().id;
          this.corteTicket = TI().corteActual().id;
        }
        for (const [id, campoAjuste] of [['cboTablaCaracteresTicketera', 'tablaCaracteres'], ['cboCorteTicketTicketera', 'corteTicket']]) {
          const sel = doc().getElementById(id);
          if (sel) sel.value = this[campoAjuste];
        }
        // The test print goes to the Bluetooth / serial printer: the button says so, and says
        // when the sales go by name instead, so a test page is not taken for the sales' printer.
        const prueba = doc().getElementById('btnImprimirPruebaTicketera');
        if (prueba) {
          const nombre = leer('nombreticketera').trim();
          const porNombre = leer('norvekUsarBluetooth') !== 'true' && nombre;
          prueba.textContent = porNombre ? 'Imprimir prueba por Bluetooth / serial (activa: por nombre)' : 'Imprimir prueba por Bluetooth / serial';
          prueba.title = porNombre ? `Las ventas se imprimen por nombre en ${nombre}; la prueba sale por la ticketera Bluetooth / serial.` : 'La prueba sale por la ticketera Bluetooth / serial configurada.';
        }
        V.panel('offcanvasAjustesNorvek', 'hide');
        mostrarModal(el);
      },

      // ------------------------------------------------------------ ticket template editor

      asegurarDialogoPlantilla() {
        let el = doc().getElementById('modalPlantillaTicket');
        if (el) return el;
        const copia = () => this.plantillaTicket;
        // Each group is a plain block: flex items of a scrolling dialog shrink, and a file chooser
        // would be cut to a sliver under the next section.
        const formulario = crear('form', { id: 'formPlantillaTicket', clase: 'norvek-plantilla-form', novalidate: '' });
        // The sample is its own document (the ticket's style sheet stays out of the page) without
        // scripts; it is as tall as the ticket, so only the dialog scrolls, and it is updated in
        // place so neither it nor the dialog moves while the owner types.
        const muestra = crear('iframe', {
          id: 'muestraPlantillaTicket',
          title: 'Vista previa del ticket',
          clase: 'border rounded w-100 bg-white d-block',
          sandbox: 'allow-same-origin',
          srcdoc: '<!doctype html><html><head></head><body></body></html>',
        });
        const ajustarAlto = () => {
          const d = muestra.contentDocument;
          if (!d || !d.body || !d.defaultView) return;
          // The body's own box, not the frame's viewport: the frame may need to shrink.
          const cs = d.defaultView.getComputedStyle(d.body);
          const alto = Math.ceil(d.body.offsetHeight + (parseFloat(cs.marginTop) || 0) + (parseFloat(cs.marginBottom) || 0));
          // The frame's own border is inside its height (border-box).
          if (alto > 0) muestra.style.height = alto + (muestra.offsetHeight - muestra.clientHeight) + 'px';
        };
        const refrescar = () => {
          const html = T().generarHtmlTicket({ ...this.ticketMuestra(), plantilla: copia() });
          const d = muestra.contentDocument;
          if (!d || !d.documentElement || typeof global.DOMParser !== 'function') {
            // eslint-disable-next-line no-restricted-syntax -- the ticket document: generarHtmlTicket escapes every value
            muestra.srcdoc = html;
            return;
          }
          // Every value in the ticket document is escaped by its renderer.
          const nuevo = new global.DOMParser().parseFromString(html, 'text/html');
          d.replaceChild(d.importNode(nuevo.documentElement, true), d.documentElement);
          ajustarAlto();
          const logo = d.querySelector('img');
          if (logo && !logo.complete) logo.addEventListener('load', ajustarAlto, { once: true });
        };
        muestra.addEventListener('load', () => {
          if (muestra.contentDocument && !muestra.contentDocument.querySelector('style')) refrescar();
          else ajustarAlto();
        });
        const grupo = (hijos) => crear('div', { clase: 'mb-3' }, hijos);
        const campoSelect = (etiqueta, campo, opciones) => {
          const id = 'plantilla-' + campo;
          const sel = crear('select', { id, clase: 'form-select', 'data-campo': campo }, opciones.map(([v, t]) => crear('option', { value: String(v), texto: t })));
          sel.addEventListener('change', () => {
            const v = sel.value;
            copia()[campo] = campo === 'separador' ? v : Number(v);
            refrescar();
          });
          return grupo([crear('label', { clase: 'form-label', for: id, texto: etiqueta }), sel]);
        };
        const campoTexto = (etiqueta, campo, max) => {
          const id = 'plantilla-' + campo;
          const input = crear('input', { id, clase: 'form-control', maxlength: String(max), 'data-campo': campo, autocomplete: 'off' });
          input.addEventListener('input', () => {
            copia()[campo] = input.value.trim();
            refrescar();
          });
          return grupo([crear('label', { clase: 'form-label', for: id, texto: etiqueta }), input]);
        };
        const interruptor = (etiqueta, campo) => {
          const id = 'plantilla-' + campo;
          const input = crear('input', { id, type: 'checkbox', clase: 'form-check-input', 'data-campo': campo, role: 'switch' });
          input.addEventListener('change', () => {
            copia()[campo] = input.checked;
            refrescar();
          });
          return crear('div', { clase: 'form-check form-switch mb-2' }, [input, crear('label', { clase: 'form-check-label', for: id, texto: etiqueta })]);
        };
        const archivo = crear('input', { type: 'file', id: 'logoTicketArchivo', clase: 'form-control', accept: 'image/png,image/jpeg,image/webp' });
        archivo.addEventListener('change', (ev) => this.cargarLogoTicket(ev).then(refrescar));
        const tamLogo = crear('input', { type: 'range', id: 'plantilla-logoAnchoMm', min: '12', max: '45', step: '1', clase: 'form-range flex-grow-1', 'data-campo': 'logoAnchoMm' });
        const tamLogoValor = crear('output', { clase: 'small text-nowrap', for: 'plantilla-logoAnchoMm' });
        tamLogo.addEventListener('input', () => {
          copia().logoAnchoMm = Number(tamLogo.value);
          tamLogoValor.textContent = copia().logoAnchoMm + ' mm';
          refrescar();
        });
        const quitarLogo = crear('button', { type: 'button', clase: 'btn btn-outline-danger btn-sm', texto: 'Quitar logo' });
        quitarLogo.addEventListener('click', () => {
          this.quitarLogoTicket();
          refrescar();
        });
        const bloqueLogo = crear('div', { clase: 'mb-3 norvek-logo-controles' }, [
          crear('label', { clase: 'form-label', for: 'plantilla-logoAnchoMm', texto: 'Tamaño del logo' }),
          crear('div', { clase: 'd-flex align-items-center gap-2' }, [tamLogo, tamLogoValor, quitarLogo]),
        ]);
        formulario.append(
          crear('h6', { clase: 'mt-1', texto: 'Formato de impresión' }),
          campoSelect('Ancho del ticket', 'anchoPapelMm', [[80, '80 mm'], [58, '58 mm']]),
          campoSelect('Caracteres por línea en 80 mm (ticketera)', 'columnas80', [[42, '42'], [48, '48']]),
          campoSelect('Tamaño del texto', 'fuentePx', [8, 9, 10, 11, 12, 13, 14].map((n) => [n, n + 'px'])),
          campoSelect('Separadores', 'separador', [['dashed', 'Guiones'], ['dotted', 'Puntos'], ['solid', 'Línea continua']]),
          grupo([crear('label', { clase: 'form-label', for: 'logoTicketArchivo', texto: 'Logo local' }), archivo]),
          bloqueLogo,
          crear('h6', { clase: 'mt-4', texto: 'Información adicional' }),
          crear('p', {
            clase: 'small text-secondary',
            texto: 'La razón social y el RUC se leen siempre del comprobante que devuelve el servicio y no se editan aquí.',
          }),
          campoTexto('Dirección del negocio', 'direccionEmpresa', 240),
          campoTexto('Teléfono del negocio', 'telefonoEmpresa', 80),
          campoTexto('Texto bajo el encabezado', 'textoEncabezado', 180),
          campoTexto('Mensaje final', 'mensajePie', 240),
          campoTexto('Texto adicional del pie', 'textoPieAdicional', 300),
          crear('h6', { clase: 'mt-4', texto: 'Datos visibles' }),
          interruptor('Dirección del negocio', 'mostrarDireccionEmpresa'),
          interruptor('Dirección del cliente', 'mostrarDireccionCliente'),
          interruptor('Vendedor', 'mostrarVendedor'),
          interruptor('Precio unitario', 'mostrarPrecioUnitario'),
          interruptor('Subtotal e IGV', 'mostrarTributos'),
          interruptor('Monto pagado', 'mostrarPagado'),
          interruptor('Vuelto', 'mostrarVuelto')
        );
        formulario.addEventListener('submit', (ev) => {
          ev.preventDefault();
          this.guardarPlantillaTicket();
        });
        const cuerpo = crear('div', { clase: 'modal-body' }, [
          crear('div', { clase: 'row g-4' }, [
            crear('div', { clase: 'col-md-7' }, [formulario]),
            crear('div', { clase: 'col-md-5' }, [
              crear('div', { clase: 'sticky-top norvek-plantilla-muestra' }, [crear('h6', { clase: 'mt-1', texto: 'Vista previa' }), muestra]),
            ]),
          ]),
        ]);
        const restaurar = crear('button', { type: 'button', clase: 'btn btn-outline-secondary', texto: 'Restaurar diseño' });
        restaurar.addEventListener('click', () => {
          this.restaurarPlantillaTicket();
          this.pintarFormularioPlantilla();
        });
        const guardar = crear('button', { type: 'submit', clase: 'btn btn-primary', form: 'formPlantillaTicket', texto: 'Guardar en este equipo' });
        const pie = crear('div', { clase: 'modal-footer' }, [restaurar, guardar]);
        el = modal('modalPlantillaTicket', 'Plantilla del ticket', 'El mismo diseño se usa en Ver PDF, la vista previa y el archivo para compartir.', cuerpo, pie, 'modal-xl');
        el.__norvekRefrescar = () => {
          for (const c of el.querySelectorAll('[data-campo]')) {
            const v = copia()[c.getAttribute('data-campo')];
            if (c.type === 'checkbox') c.checked = Boolean(v);
            else c.value = String(v);
          }
          const conLogo = Boolean(copia().logoDataUrl);
          bloqueLogo.hidden = !conLogo;
          tamLogoValor.textContent = copia().logoAnchoMm + ' mm';
          refrescar();
        };
        // The sample is measured once the dialog is on screen (a hidden frame has no height).
        el.addEventListener('shown.bs.modal', ajustarAlto);
        doc().body.appendChild(el);
        return el;
      },
      ticketMuestra() {
        return {
          empresa: { nombre: 'RAZÓN SOCIAL DEL SERVICIO', ruc: '20123456789', direccion: '' },
          tipoDocumento: 'BOLETA ELECTRÓNICA',
          serie: 'B001-000001',
          cliente: 'CLIENTE DE EJEMPLO',
          numeroDocumento: '12345678',
          direccion: 'Dirección del cliente',
          fecha: '27/07/2026',
          vendedor: 'Vendedor',
          items: [{ codigo: '1', descripcion: 'Producto de ejemplo', cantidad: '1', precioUnitario: '10.00', total: '10.00' }],
          subtotal: '8.47',
          igv: '1.53',
          total: '10.00',
          pagado: '20.00',
          vuelto: '10.00',
          totalTexto: '',
          mostrarTributos: true,
        };
      },
      pintarFormularioPlantilla() {
        const el = this.asegurarDialogoPlantilla();
        el.__norvekRefrescar();
      },
      abrirPlantillaTicketDesdeAjustes() {
        this.plantillaTicket = T().obtenerPlantilla(global.NorvekStorage.area());
        const el = this.asegurarDialogoPlantilla();
        this.pintarFormularioPlantilla();
        V.panel('offcanvasAjustesNorvek', 'hide');
        mostrarModal(el);
      },
      guardarPlantillaTicket() {
        try {
          this.plantillaTicket = T().guardarPlantilla(this.plantillaTicket, global.NorvekStorage.area());
          this.pintarFormularioPlantilla();
          V.alertar('El diseño se guardó en este equipo y se aplicará a la vista previa y al PDF de los tickets.', 'Plantilla guardada');
        } catch (error) {
          V.alertar(mensaje(error, 'No se pudo guardar la plantilla del ticket.'), 'Plantilla pendiente');
        }
      },
      restaurarPlantillaTicket() {
        this.plantillaTicket = { ...T().PLANTILLA_DEFAULT };
      },
      quitarLogoTicket() {
        this.plantillaTicket = { ...this.plantillaTicket, logoDataUrl: '' };
        const archivo = doc().getElementById('logoTicketArchivo');
        if (archivo) archivo.value = '';
        const el = doc().getElementById('modalPlantillaTicket');
        if (el && el.__norvekRefrescar) el.__norvekRefrescar();
      },
      async cargarLogoTicket(evento) {
        const entrada = evento && evento.target;
        const archivo = entrada && entrada.files && entrada.files[0];
        if (!archivo) return;
        if (!/^image\/(png|jpeg|jpg|webp)$/i.test(String(archivo.type || ''))) {
          V.alertar('Selecciona una imagen PNG, JPG o WebP.', 'Logo no compatible');
          entrada.value = '';
          return;
        }
        try {
          const jpeg = await global.NorvekMedios.jpegReducido(archivo, 500, 220);
          this.plantillaTicket = { ...this.plantillaTicket, logoDataUrl: jpeg };
          const el = doc().getElementById('modalPlantillaTicket');
          if (el && el.__norvekRefrescar) el.__norvekRefrescar();
        } catch (error) {
          V.registrarLog('ERROR', 'Logo del ticket', mensaje(error, 'Sin detalle'), 'cargarLogoTicket');
          // Cleared so that choosing the same file again tries again.
          entrada.value = '';
          V.alertar('No se pudo leer la imagen seleccionada.', 'Logo pendiente');
        }
      },
      cerrarDialogo(id) {
        const el = doc().getElementById(id);
        if (el) ocultarModal(el);
      },
    },
    mounted() {
      // The settings panel gets the two entries of this concern.
      const ajustesPanel = doc().querySelector('#offcanvasAjustesNorvek .offcanvas-body');
      if (ajustesPanel && !doc().getElementById('btnConfigurarTicketera')) {
        const b1 = crear('button', { type: 'button', id: 'btnConfigurarTicketera', clase: 'btn btn-outline-primary btn-lg' }, [
          crear('i', { clase: 'bi bi-printer', 'aria-hidden': 'true' }),
          doc().createTextNode(' Configurar ticketera'),
        ]);
        // Each opens its dialog once the panel has closed, as the panel's own buttons do.
        const trasCerrar = (accion) => (typeof this.ejecutarTrasCerrarAjustes === 'function' ? this.ejecutarTrasCerrarAjustes(accion) : accion());
        b1.addEventListener('click', () => trasCerrar(() => this.abrirDialogoTicketera()));
        const b2 = crear('button', { type: 'button', id: 'btnPlantillaTicket', clase: 'btn btn-outline-primary btn-lg' }, [
          crear('i', { clase: 'bi bi-receipt-cutoff', 'aria-hidden': 'true' }),
          doc().createTextNode(' Plantilla del ticket'),
        ]);
        b2.addEventListener('click', () => trasCerrar(() => this.abrirPlantillaTicketDesdeAjustes()));
        ajustesPanel.append(b1, b2);
      }
      if (global.NorvekBluetooth) global.NorvekBluetooth.actualizarResumen();
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

// Root view: the past-sales panel is the component `norvek-cargar-venta`
// (js/cargar-venta/norvek-panel-cargar-venta.js); the view answers its rows' requests that touch
// the sale (the ticket's preview, a reprint, its items into the cart, the row's menu), keeps the
// warehouses it found for the sales analysis and its operations under their page names, and
// opens the cash-closing window.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const doc = () => global.document;
  const P = () => global.NorvekPedidos;
  const B = () => global.NorvekBackend;
  const ajustes = () => global.NorvekSettings || {};
  const RUTA_JSPDF = 'vendor/jspdf/jspdf.umd.min.js';
  const NOMBRE_PDF_CIERRE = 'cierredecaja.pdf';

  function leer(clave) {
    const v = V.leer(clave, null);
    return v === null || v === undefined ? '' : String(v);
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

  let consultaCierre = 0;

  const nombres = ['ConsultarPedidosCargarVenta', 'BuscarPedidos', 'CargarAlmacenes', 'EnviarWhatsapp', 'Anular'];

  V.registrar('cargarVenta', {
    data() {
      return {
        // What the panel found, for the sales analysis.
        almacenesCargarVenta: [{ codigo: '0', nombre: 'TODOS LOS ALMACENES' }],
        analiticaVentasAlmacen: '0',
      };
    },
    methods: {
      ...V.delegar((vm) => vm.$refs.cargarVenta, Object.fromEntries(nombres.map((n) => [n, n]))),
      // The panel's `almacenes`.
      AlmacenesCargarVenta(lista, elegido) {
        this.almacenesCargarVenta = lista;
        this.analiticaVentasAlmacen = elegido;
      },
      // A row's action that belongs to another concern; a clear word where it is not here yet.
      accionVentaListada(metodo, ...args) {
        if (typeof this[metodo] === 'function') return this[metodo](...args);
        V.avisar('Próximamente', 'Esta acción aún no está disponible en esta versión.', 'info');
        return undefined;
      },
      VerTicketCargarVenta(p) {
        return this.accionVentaListada('mostrarTicketVenta', p);
      },
      ReimprimirCargarVenta(p) {
        return this.accionVentaListada('Imprimir', p.ncodigo, true, true, p.emitido ? p.comprobantebuscar : undefined, { preventa: !p.emitido });
      },
      UsarItemsCargarVenta(p) {
        return this.accionVentaListada('confirmarUsoItems', p);
      },
      TocarVentaCargarVenta(p) {
        if (typeof this.registrarToquePreview === 'function') this.registrarToquePreview(p);
      },
      PresionarVentaCargarVenta(p) {
        if (typeof this.iniciarMenuVenta === 'function') this.iniciarMenuVenta(p);
      },
      SoltarVentaCargarVenta() {
        if (typeof this.cancelarMenuVenta === 'function') this.cancelarMenuVenta();
      },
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
  });
})(typeof window !== 'undefined' ? window : globalThis);

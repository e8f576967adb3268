// Root view: template package files in the ticket and quotation template editors ("Descargar
// actual", "Compartir", "Importar"). Exports always take the template saved on the device; an
// import is normalised by its kind's rules and saved at once.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const TT = () => global.NorvekTemplateTransfer;
  const doc = () => global.document;
  const LIBERAR_URL_MS = 1500;

  const TEXTOS = Object.freeze({
    'ticket-venta': {
      descargado: 'Se guardó la plantilla actual del ticket de venta.',
      compartirFallo: 'No se pudo compartir la plantilla del ticket.',
      cargada: 'La plantilla del ticket de venta fue cargada y guardada en este equipo.',
      cargarFallo: 'No se pudo cargar la plantilla del ticket.',
    },
    cotizacion: {
      descargado: 'Se guardó la plantilla actual de cotización.',
      compartirFallo: 'No se pudo compartir la plantilla de cotización.',
      cargada: 'La plantilla de cotización fue cargada y guardada en este equipo.',
      cargarFallo: 'No se pudo cargar la plantilla de cotización.',
    },
  });

  function mensaje(error, defecto) {
    if (typeof error === 'string' && error) return error;
    return (error && error.message) || defecto;
  }

  function exigirServicio() {
    if (!TT()) throw new Error('El módulo para transferir plantillas no está disponible.');
    return TT();
  }

  function archivoPaquete(tipo, plantilla, nombre) {
    const T = exigirServicio();
    const texto = T.serializar(tipo, plantilla);
    const nombreArchivo = nombre || T.NOMBRES_ARCHIVO[tipo];
    return { texto, nombreArchivo, blob: new global.Blob([texto], { type: T.TIPO_CONTENIDO }) };
  }

  function ofrecerDescarga(blob, nombreArchivo) {
    const nav = global.navigator;
    if (nav && typeof nav.msSaveOrOpenBlob === 'function') {
      nav.msSaveOrOpenBlob(blob, nombreArchivo);
      return;
    }
    const url = global.URL.createObjectURL(blob);
    const enlace = doc().createElement('a');
    enlace.href = url;
    enlace.download = nombreArchivo;
    enlace.hidden = true;
    doc().body.appendChild(enlace);
    enlace.click();
    enlace.remove();
    global.setTimeout(() => global.URL.revokeObjectURL(url), LIBERAR_URL_MS);
  }

  V.registrar('plantillas-transferencia', {
    methods: {
      descargarArchivoPlantilla(tipo, plantilla, nombre) {
        try {
          const a = archivoPaquete(tipo, plantilla, nombre);
          ofrecerDescarga(a.blob, a.nombreArchivo);
          V.avisarDescarga('Plantilla', a.nombreArchivo);
          return true;
        } catch (error) {
          V.alertar(mensaje(error, 'No se pudo descargar la plantilla.'), 'Descarga pendiente');
          return false;
        }
      },
      async compartirArchivoPlantilla(tipo, plantilla, nombre) {
        let a;
        try {
          a = archivoPaquete(tipo, plantilla, nombre);
        } catch (error) {
          V.alertar(mensaje(error, TEXTOS[tipo].compartirFallo), 'Compartir pendiente');
          return;
        }
        const nav = global.navigator;
        let archivo = null;
        try {
          archivo = typeof global.File === 'function' ? new global.File([a.blob], a.nombreArchivo, { type: TT().TIPO_CONTENIDO }) : null;
        } catch (_) {
          archivo = null;
        }
        const puede = Boolean(
          archivo && nav && typeof nav.share === 'function' && (typeof nav.canShare !== 'function' || nav.canShare({ files: [archivo] }))
        );
        if (!puede) {
          ofrecerDescarga(a.blob, a.nombreArchivo);
          V.alertar(
            'El navegador no ofrece un menú para compartir archivos. La plantilla fue descargada para que puedas enviarla manualmente.',
            'Plantilla descargada'
          );
          return;
        }
        try {
          await nav.share({ files: [archivo], title: 'Plantilla de Norvek Pro', text: 'Plantilla actual guardada en Norvek Pro.' });
        } catch (error) {
          if (error && error.name === 'AbortError') return;
          V.alertar(mensaje(error, TEXTOS[tipo].compartirFallo), 'Compartir pendiente');
        }
      },
      normalizarContenidoPlantilla(contenido, tipo, normalizar) {
        return exigirServicio().extraer(contenido, tipo, normalizar);
      },
      // The chooser is cleared after every attempt so the same file can be chosen again.
      async leerArchivoPlantilla(evento, tipo, normalizar) {
        const entrada = evento && evento.target;
        const archivo = entrada && entrada.files && entrada.files[0];
        try {
          if (!archivo) return null;
          return await exigirServicio().leerArchivo(archivo, tipo, normalizar);
        } finally {
          if (entrada) entrada.value = '';
        }
      },
      guardarTicketImportado(plantilla) {
        const T = global.NorvekPlantillaTicket;
        this.plantillaTicket = T.guardarPlantilla(plantilla, global.NorvekStorage.area());
        const el = doc().getElementById('modalPlantillaTicket');
        if (el && typeof el.__norvekRefrescar === 'function') el.__norvekRefrescar();
        return this.plantillaTicket;
      },
      guardarCotizacionImportada(plantilla) {
        this.plantillaCotizacion = global.NorvekCotizaciones.guardarPlantilla(plantilla, global.NorvekStorage.area());
        return this.plantillaCotizacion;
      },
      async importarPlantilla(evento, tipo) {
        try {
          const normalizar = tipo === 'cotizacion' ? global.NorvekCotizaciones.normalizarPlantilla : global.NorvekPlantillaTicket.normalizarPlantilla;
          const plantilla = await this.leerArchivoPlantilla(evento, tipo, normalizar);
          if (!plantilla) return;
          if (tipo === 'cotizacion') this.guardarCotizacionImportada(plantilla);
          else this.guardarTicketImportado(plantilla);
          V.alertar(TEXTOS[tipo].cargada, 'Plantilla cargada');
        } catch (error) {
          V.alertar(mensaje(error, TEXTOS[tipo].cargarFallo), 'Archivo no compatible');
        }
      },
      plantillaGuardada(tipo) {
        if (tipo === 'cotizacion') return global.NorvekCotizaciones.obtenerPlantilla(global.NorvekStorage.area());
        return global.NorvekPlantillaTicket.obtenerPlantilla(global.NorvekStorage.area());
      },
      descargarPlantillaTicket() {
        return this.descargarArchivoPlantilla('ticket-venta', this.plantillaGuardada('ticket-venta'));
      },
      descargarPlantillaCotizacion() {
        return this.descargarArchivoPlantilla('cotizacion', this.plantillaGuardada('cotizacion'));
      },
      compartirPlantillaTicket() {
        return this.compartirArchivoPlantilla('ticket-venta', this.plantillaGuardada('ticket-venta'));
      },
      compartirPlantillaCotizacion() {
        return this.compartirArchivoPlantilla('cotizacion', this.plantillaGuardada('cotizacion'));
      },
      seleccionarPlantillaTicket() {
        const entrada = doc().getElementById('archivoPlantillaTicket');
        if (entrada) entrada.click();
      },
      seleccionarPlantillaCotizacion() {
        const entrada = doc().getElementById('archivoPlantillaCotizacion');
        if (entrada) entrada.click();
      },
      importarPlantillaTicket(evento) {
        return this.importarPlantilla(evento, 'ticket-venta');
      },
      importarPlantillaCotizacion(evento) {
        return this.importarPlantilla(evento, 'cotizacion');
      },
      // The ticket editor is built on first use by the printing concern; its footer gets the
      // three package actions the first time it opens.
      agregarAccionesPlantillaTicket(modal) {
        const pie = modal && modal.querySelector('.modal-footer');
        if (!pie || pie.querySelector('[data-norvek-paquete]')) return;
        const boton = (texto, accion) => {
          const b = doc().createElement('button');
          b.type = 'button';
          b.className = 'btn btn-outline-secondary';
          b.textContent = texto;
          b.setAttribute('data-norvek-paquete', accion);
          b.addEventListener('click', () => this[accion]());
          return b;
        };
        const entrada = doc().createElement('input');
        entrada.type = 'file';
        entrada.id = 'archivoPlantillaTicket';
        entrada.accept = '.json,application/json';
        entrada.hidden = true;
        entrada.addEventListener('change', (ev) => this.importarPlantillaTicket(ev));
        pie.classList.add('flex-wrap');
        pie.prepend(
          boton('Descargar actual', 'descargarPlantillaTicket'),
          boton('Compartir', 'compartirPlantillaTicket'),
          boton('Importar', 'seleccionarPlantillaTicket'),
          entrada
        );
      },
    },
    mounted() {
      doc().addEventListener('show.bs.modal', (ev) => {
        if (ev.target && ev.target.id === 'modalPlantillaTicket') this.agregarAccionesPlantillaTicket(ev.target);
      });
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

// Template package files: a ticket or quotation design travels between devices as a small
// JSON file that names its kind, so one kind is never imported where the other is expected.
// Self-contained; the page moves the files (download, share, file chooser).
(function (global) {
  'use strict';

  const SCHEMA = 'norvek-pro-template';
  const VERSION = 1;
  const TIPOS = Object.freeze(['ticket-venta', 'cotizacion']);
  const NOMBRES_ARCHIVO = Object.freeze({
    'ticket-venta': 'norvek-plantilla-ticket-venta.json',
    cotizacion: 'norvek-plantilla-cotizacion.json',
  });
  const TIPO_CONTENIDO = 'application/json;charset=utf-8';
  const LIMITE_BYTES = 5 * 1024 * 1024;

  const MENSAJES = Object.freeze({
    tipo: 'El tipo de plantilla no es compatible con Norvek Pro.',
    json: 'El archivo no contiene un JSON válido.',
    plantilla: 'El archivo no contiene una plantilla válida.',
    esquema: 'El archivo pertenece a otro tipo de configuración.',
    esperabaCotizacion: 'Selecciona una plantilla de cotización.',
    esperabaTicket: 'Selecciona una plantilla de ticket de venta.',
    limite: 'La plantilla supera el límite de 5 MB.',
    lectura: 'No se pudo leer el archivo seleccionado.',
  });

  function esRegistro(valor) {
    return valor !== null && typeof valor === 'object' && !Array.isArray(valor);
  }

  function exigirTipo(tipo) {
    if (!TIPOS.includes(tipo)) throw new Error(MENSAJES.tipo);
  }

  // A plain copy, so the package never shares objects with the caller's template.
  function copia(valor) {
    return JSON.parse(JSON.stringify(valor));
  }

  function crearPaquete(tipo, plantilla) {
    exigirTipo(tipo);
    return {
      schema: SCHEMA,
      version: VERSION,
      type: tipo,
      exportedAt: new Date().toISOString(),
      template: esRegistro(plantilla) ? copia(plantilla) : {},
    };
  }

  function serializar(tipo, plantilla) {
    return JSON.stringify(crearPaquete(tipo, plantilla), null, 2);
  }

  function bytesUtf8(texto) {
    if (typeof global.TextEncoder === 'function') return new global.TextEncoder().encode(texto).length;
    return unescape(encodeURIComponent(texto)).length;
  }

  function extraer(contenido, tipoEsperado, normalizar) {
    exigirTipo(tipoEsperado);
    let paquete = contenido;
    if (typeof contenido === 'string') {
      // Texts handed over without a file (the mobile bridge) keep the same limit as files.
      if (contenido.length > LIMITE_BYTES / 3 && bytesUtf8(contenido) > LIMITE_BYTES) throw new Error(MENSAJES.limite);
      try {
        paquete = JSON.parse(contenido.replace(/^\uFEFF/, ''));
      } catch (_) {
        throw new Error(MENSAJES.json);
      }
    }
    if (!esRegistro(paquete)) throw new Error(MENSAJES.plantilla);
    if (paquete.schema !== undefined && paquete.schema !== SCHEMA) throw new Error(MENSAJES.esquema);
    if (paquete.type !== undefined && paquete.type !== tipoEsperado) {
      throw new Error(tipoEsperado === 'cotizacion' ? MENSAJES.esperabaCotizacion : MENSAJES.esperabaTicket);
    }
    // A bare template file (no package around it) is accepted as well.
    const plantilla = esRegistro(paquete.template) ? paquete.template : paquete;
    return typeof normalizar === 'function' ? normalizar(plantilla) : copia(plantilla);
  }

  function leerTexto(archivo) {
    if (typeof archivo.text === 'function') return archivo.text();
    return new Promise((resolve, reject) => {
      const lector = new global.FileReader();
      lector.onload = () => resolve(String(lector.result));
      lector.onerror = () => reject(lector.error);
      lector.readAsText(archivo, 'utf-8');
    });
  }

  // The chosen file's template, or null when no file was chosen.
  async function leerArchivo(archivo, tipoEsperado, normalizar) {
    if (!archivo) return null;
    if (Number(archivo.size) > LIMITE_BYTES) throw new Error(MENSAJES.limite);
    let texto;
    try {
      texto = await leerTexto(archivo);
    } catch (_) {
      throw new Error(MENSAJES.lectura);
    }
    return extraer(texto, tipoEsperado, normalizar);
  }

  global.NorvekTemplateTransfer = Object.freeze({
    SCHEMA,
    VERSION,
    TIPOS,
    NOMBRES_ARCHIVO,
    TIPO_CONTENIDO,
    LIMITE_BYTES,
    MENSAJES,
    crearPaquete,
    serializar,
    extraer,
    leerArchivo,
  });
})(typeof window !== 'undefined' ? window : globalThis);

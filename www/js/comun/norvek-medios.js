// Spanish words for a camera or microphone request (getUserMedia) that failed, shared by the
// voice assistant, the settings' device tests and the WhatsApp composer: the engines' own texts
// ("Invalid constraint", "Permission denied") never reach the cashier, and each says what to do.
(function (global) {
  'use strict';

  const MENSAJES = Object.freeze({
    microfono: Object.freeze({
      sinDispositivo: 'No se encontró un micrófono. Conecta uno al equipo y vuelve a intentarlo.',
      sinPermiso: 'Norvek Pro no tiene permiso para usar el micrófono. Permite el acceso al micrófono cuando el equipo lo pida y vuelve a intentarlo.',
      ocupado: 'El micrófono está en uso por otro programa o no responde. Ciérralo y vuelve a intentarlo.',
      interrumpido: 'Se interrumpió el acceso al micrófono. Vuelve a intentarlo.',
      noCompatible: 'Este equipo no ofrece captura de audio compatible.',
      otro: 'No se pudo usar el micrófono. Revisa que esté conectado y vuelve a intentarlo.',
    }),
    camara: Object.freeze({
      sinDispositivo: 'No se encontró una cámara. Conecta una al equipo y vuelve a intentarlo.',
      sinPermiso: 'Norvek Pro no tiene permiso para usar la cámara. Permite el acceso a la cámara cuando el equipo lo pida y vuelve a intentarlo.',
      ocupado: 'La cámara está en uso por otro programa o no responde. Ciérralo y vuelve a intentarlo.',
      interrumpido: 'Se interrumpió el acceso a la cámara. Vuelve a intentarlo.',
      noCompatible: 'Este equipo no ofrece captura de cámara compatible.',
      otro: 'No se pudo usar la cámara. Revisa que esté conectada y vuelve a intentarlo.',
    }),
  });

  // DOMException names of the standard and the older ones some engines still give.
  const POR_NOMBRE = Object.freeze({
    NotFoundError: 'sinDispositivo',
    DevicesNotFoundError: 'sinDispositivo',
    // WebKit answers a machine without the device this way ("Invalid constraint").
    OverconstrainedError: 'sinDispositivo',
    ConstraintNotSatisfiedError: 'sinDispositivo',
    NotAllowedError: 'sinPermiso',
    PermissionDeniedError: 'sinPermiso',
    SecurityError: 'sinPermiso',
    NotReadableError: 'ocupado',
    TrackStartError: 'ocupado',
    AbortError: 'interrumpido',
    NotSupportedError: 'noCompatible',
    TypeError: 'noCompatible',
  });

  // What went wrong, as one of the keys of MENSAJES' entries.
  function tipoErrorMedios(error) {
    const nombre = error && typeof error === 'object' ? String(error.name || '') : '';
    if (Object.prototype.hasOwnProperty.call(POR_NOMBRE, nombre)) return POR_NOMBRE[nombre];
    const texto = error && typeof error === 'object' ? String(error.message || '') : String(error ?? '');
    if (/permission|denied|not allowed/i.test(texto)) return 'sinPermiso';
    if (/not ?found|no device|requested device|invalid constraint|overconstrained/i.test(texto)) return 'sinDispositivo';
    if (/in use|could not start|not readable/i.test(texto)) return 'ocupado';
    return 'otro';
  }

  // dispositivo: "microfono" (default) or "camara".
  function mensajeErrorMedios(error, dispositivo) {
    const textos = MENSAJES[dispositivo] || MENSAJES.microfono;
    return textos[tipoErrorMedios(error)];
  }

  // ---- base64: the page's one reader and writer of it ------------------------------------

  // A chosen file as a data URL; an empty or failed reading rejects.
  function dataUrlDeArchivo(archivo) {
    return new Promise((resolve, reject) => {
      const lector = new global.FileReader();
      lector.onload = () => (typeof lector.result === 'string' && /^data:/i.test(lector.result) ? resolve(lector.result) : reject(new Error('Lectura vacía')));
      lector.onerror = () => reject(lector.error || new Error('Lectura fallida'));
      lector.onabort = () => reject(new Error('Lectura cancelada'));
      lector.readAsDataURL(archivo);
    });
  }

  // A canvas as a data URL of the type asked for (an engine without its encoder answers PNG).
  function dataUrlDeLienzo(lienzo, tipo, calidad) {
    return lienzo.toDataURL(tipo, calidad);
  }

  // An image file drawn on white into at most maxAncho × maxAlto (never enlarged), as JPEG: the
  // logos of the ticket and the quotation.
  async function jpegReducido(archivo, maxAncho, maxAlto, calidad = 0.84) {
    const url = await dataUrlDeArchivo(archivo);
    const img = await new Promise((resolve, reject) => {
      const i = new global.Image();
      i.onload = () => resolve(i);
      i.onerror = () => reject(new Error('Imagen ilegible'));
      i.src = url;
    });
    const w = img.naturalWidth || img.width;
    const h = img.naturalHeight || img.height;
    // A file that decodes to nothing is not a logo.
    if (!(w > 0 && h > 0)) throw new Error('Imagen sin tamaño');
    const f = Math.min(1, maxAncho / w, maxAlto / h);
    const canvas = global.document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(w * f));
    canvas.height = Math.max(1, Math.round(h * f));
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
    const jpeg = dataUrlDeLienzo(canvas, 'image/jpeg', calidad);
    if (!/^data:image\/jpeg;base64,/i.test(jpeg)) throw new Error('Sin codificador JPEG');
    return jpeg;
  }

  // Bytes of base64 text, the URL-safe alphabet and missing padding accepted; null when it is
  // not base64.
  function bytesDeBase64(texto) {
    if (typeof global.atob !== 'function') return null;
    let b64 = String(texto ?? '').replace(/-/g, '+').replace(/_/g, '/');
    while (b64.length % 4) b64 += '=';
    try {
      return Uint8Array.from(global.atob(b64), (c) => c.charCodeAt(0));
    } catch (_) {
      return null;
    }
  }

  global.NorvekMedios = Object.freeze({
    MENSAJES,
    tipoErrorMedios,
    mensajeErrorMedios,
    dataUrlDeArchivo,
    dataUrlDeLienzo,
    jpegReducido,
    bytesDeBase64,
  });
})(typeof window !== 'undefined' ? window : globalThis);

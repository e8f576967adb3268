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

  global.NorvekMedios = Object.freeze({ MENSAJES, tipoErrorMedios, mensajeErrorMedios });
})(typeof window !== 'undefined' ? window : globalThis);

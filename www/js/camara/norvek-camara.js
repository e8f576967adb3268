// The device camera for the product scanner and product photos: asking for it, the code
// reader's settings, and storing a photo through the image host as the product's image.
(function (global) {
  'use strict';

  // The image host refuses larger files; checking first spares the cashier a long upload.
  const LIMITE_IMAGEN_BYTES = 32 * 1024 * 1024;
  const CALIDAD_JPEG = 0.8;
  // Rear camera, ten frames a second, a square box: what a counter scanner needs.
  const CAMARA_TRASERA = Object.freeze({ facingMode: 'environment' });
  const CONFIG_LECTOR = Object.freeze({ fps: 10, qrbox: Object.freeze({ width: 250, height: 250 }), aspectRatio: 1.0 });

  const AVISOS = Object.freeze({
    sinCamara: ['Este equipo no permite acceder a la cámara desde la aplicación.', 'Cámara no disponible'],
    sinPermiso: ['Norvek Pro necesita permiso para usar la cámara. Actívalo en los permisos de la aplicación e inténtalo nuevamente.', 'Permiso de cámara'],
    noInicia: ['No se pudo iniciar la cámara. Verifica el permiso e inténtalo nuevamente.', 'Cámara no disponible'],
  });

  // The blocking notice (vibration and the alert box), or the plain alert without that service.
  function notificarBloqueo(mensaje, titulo) {
    const F = global.NorvekFeedback;
    if (F && typeof F.avisarBloqueo === 'function' && F.avisarBloqueo(mensaje, titulo)) return;
    if (typeof global.alert === 'function') global.alert(mensaje);
  }

  function avisar(clave) {
    const [mensaje, titulo] = AVISOS[clave];
    notificarBloqueo(mensaje, titulo);
  }

  // Resolves with a camera stream, or with null after telling the person why.
  async function solicitarPermisoCamara() {
    const medios = global.navigator && global.navigator.mediaDevices;
    if (!medios || typeof medios.getUserMedia !== 'function') {
      avisar('sinCamara');
      return null;
    }
    try {
      return await medios.getUserMedia({ video: { facingMode: { ideal: 'environment' } }, audio: false });
    } catch (_) {
      avisar('sinPermiso');
      return null;
    }
  }

  function detenerStream(stream) {
    if (!stream || typeof stream.getTracks !== 'function') return;
    for (const pista of stream.getTracks()) {
      try {
        pista.stop();
      } catch (_) {
        /* already stopped */
      }
    }
  }

  // Refused before any upload: nothing chosen, not an image, or too large for the host.
  function validarImagen(archivo) {
    if (!archivo || typeof archivo.size !== 'number') return 'Por favor, selecciona una imagen para subir.';
    if (!/^image\//i.test(String(archivo.type || ''))) return 'El archivo elegido no es una imagen.';
    if (archivo.size > LIMITE_IMAGEN_BYTES) return 'La imagen supera el tamaño máximo de 32 MB.';
    if (archivo.size === 0) return 'La imagen está vacía.';
    return '';
  }

  // IMAGE_HOST_URL is the host's upload route itself ("…/1/upload"); the key goes in the query.
  function direccionSubida() {
    const s = global.NorvekSettings || {};
    const ruta = String(s.IMAGE_HOST_URL || '').replace(/\/+$/, '');
    const clave = String(s.IMAGE_HOST_KEY || '');
    if (!ruta || !clave) return '';
    return `${ruta}${ruta.includes('?') ? '&' : '?'}key=${encodeURIComponent(clave)}`;
  }

  // Resolves with the stored image's address; the host's refusal or a failed request rejects
  // with its message.
  async function subirImagen(archivo, nombre) {
    const problema = validarImagen(archivo);
    if (problema) throw new Error(problema);
    const url = direccionSubida();
    if (!url) throw new Error('El servicio de imágenes no está configurado.');
    const formulario = new global.FormData();
    if (nombre) formulario.append('image', archivo, nombre);
    else formulario.append('image', archivo);
    const respuesta = await global.NorvekBackend.pedir(url, { method: 'POST', body: formulario });
    let cuerpo = null;
    try {
      cuerpo = await respuesta.json();
    } catch (_) {
      cuerpo = null;
    }
    const direccion = cuerpo && cuerpo.success && cuerpo.data ? String(cuerpo.data.url || '') : '';
    if (!direccion) {
      const mensaje = cuerpo && cuerpo.error && cuerpo.error.message;
      throw new Error(String(mensaje || `El servicio de imágenes respondió HTTP ${respuesta.status}.`));
    }
    return direccion;
  }

  // The image record on the backend. The address travels inside a "code|address" text, so
  // one that carries the delimiters is refused rather than sent cut.
  function registrarImagen(codigo, direccion) {
    const cod = String(codigo ?? '').trim();
    const url = String(direccion ?? '').trim();
    if (!/^\d+$/.test(cod) || Number(cod) <= 0) return Promise.reject(new Error('Código de producto no válido.'));
    if (!/^https?:\/\//i.test(url) || /[|¬]/.test(url)) return Promise.reject(new Error('Dirección de imagen no válida.'));
    const B = global.NorvekBackend;
    if (!B || typeof B.ejecutar !== 'function') return Promise.reject(new Error('Servicio Norvek no disponible.'));
    return B.ejecutar('spINVACTUALIZARIMAGENCSVWEB', `${cod}|${url}`).then((envelope) => {
      // A refusal is not a recorded image: the product would keep its old one unnoticed.
      if (typeof B.esRechazo === 'function' && B.esRechazo(envelope)) {
        throw new Error(String((envelope && envelope.MensajeError) || 'El servicio no registró la imagen.'));
      }
      return envelope;
    });
  }

  // The canvas as the JPEG the photo dialog uploads.
  function canvasComoJpeg(canvas) {
    return new Promise((resolve, reject) => {
      canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('No se pudo generar la foto.'))), 'image/jpeg', CALIDAD_JPEG);
    });
  }

  global.NorvekCamara = Object.freeze({
    LIMITE_IMAGEN_BYTES,
    CALIDAD_JPEG,
    CAMARA_TRASERA,
    CONFIG_LECTOR,
    AVISOS,
    notificarBloqueo,
    avisar,
    solicitarPermisoCamara,
    detenerStream,
    validarImagen,
    direccionSubida,
    subirImagen,
    registrarImagen,
    canvasComoJpeg,
  });
})(typeof window !== 'undefined' ? window : globalThis);

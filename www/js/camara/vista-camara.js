// Root view: the camera on the sale screen. The scanner dialog reads a code for the cart or
// for a field, the photo dialog makes a product's picture, and an image file can replace it.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const C = () => global.NorvekCamara;
  const doc = () => global.document;
  const $ = (id) => doc().getElementById(id);

  function mensajeDe(error, porDefecto) {
    return String((error && error.message) || porDefecto);
  }

  function mostrar(el, visible) {
    if (el) el.hidden = !visible;
  }

  // ---- scanner ---------------------------------------------------------------------------------

  // One reader at a time; `destino` is null for the cart, or the field a code is written into.
  const escaner = { lector: null, destino: null, leido: false, alLeer: null };

  async function detenerLector() {
    const lector = escaner.lector;
    escaner.lector = null;
    if (!lector) return;
    try {
      if (lector.isScanning) await lector.stop();
      lector.clear();
    } catch (error) {
      V.registrarLog('ERROR', 'Escáner de cámara', mensajeDe(error, 'No se pudo detener el lector.'), 'stopScanner');
    }
  }

  function alLeerCodigo(texto) {
    if (escaner.leido) return;
    escaner.leido = true;
    const codigo = String(texto ?? '').trim();
    const insignia = $('scannedCode');
    if (insignia) insignia.textContent = codigo;
    mostrar($('scanResult'), true);
    const accion = escaner.alLeer;
    escaner.alLeer = null;
    detenerLector().finally(() => V.panel('modalScanner', 'hide'));
    if (codigo && accion) accion(codigo);
  }

  async function iniciarLector() {
    const area = $('reader');
    const Lector = global.Html5Qrcode;
    if (!area || typeof Lector !== 'function') throw new Error('Lector de códigos no disponible.');
    area.replaceChildren();
    escaner.leido = false;
    const lector = new Lector('reader', { verbose: false });
    escaner.lector = lector;
    // Frames without a code are the normal case: nothing to say about them.
    await lector.start(C().CAMARA_TRASERA, { ...C().CONFIG_LECTOR, qrbox: { ...C().CONFIG_LECTOR.qrbox } }, alLeerCodigo, () => {});
  }

  function abrirEscaner(alLeer) {
    const modal = $('modalScanner');
    if (!modal) return;
    escaner.alLeer = alLeer;
    modal.addEventListener(
      'shown.bs.modal',
      () => {
        iniciarLector().catch((error) => {
          V.registrarLog('ERROR', 'Escáner de cámara', mensajeDe(error, 'Sin detalle'), 'startScanner');
          escaner.alLeer = null;
          V.panel('modalScanner', 'hide');
          C().avisar('noInicia');
        });
      },
      { once: true }
    );
    V.panel('modalScanner', 'show');
  }

  // ---- photo -----------------------------------------------------------------------------------

  const foto = { stream: null };

  function estadoVistaPrevia() {
    mostrar($('cameraPreview'), true);
    mostrar($('capturedPhoto'), false);
    mostrar($('btnTakePhoto'), true);
    mostrar($('btnUploadPhoto'), false);
    mostrar($('btnRetakePhoto'), false);
  }

  function detenerCamaraFoto() {
    if (foto.stream) C().detenerStream(foto.stream);
    foto.stream = null;
    const video = $('cameraPreview');
    if (video) video.srcObject = null;
  }

  async function reproducirVistaPrevia() {
    if (!foto.stream) foto.stream = await C().solicitarPermisoCamara();
    if (!foto.stream) {
      V.panel('modalCamera', 'hide');
      return;
    }
    const video = $('cameraPreview');
    video.srcObject = foto.stream;
    try {
      await video.play();
    } catch (_) {
      /* autoplay of a muted camera preview is allowed; a refusal leaves the still frame */
    }
    estadoVistaPrevia();
  }

  // The product of the dialog on show, as the image target.
  function fijarDestinoDesdeDialogo() {
    const codigo = ($('txtNombreProducto') && $('txtNombreProducto').getAttribute('ncodproducto')) || '';
    V.fijarValorId('txtcodprodinventory', codigo);
    return codigo;
  }

  // "Texto: " + a link to the stored image, in the editor's result area when there is one.
  function mostrarResultado(texto, direccion) {
    const area = $('uploadResult');
    if (area) {
      const enlace = doc().createElement('a');
      enlace.href = direccion;
      enlace.target = '_blank';
      enlace.rel = 'noopener';
      enlace.textContent = 'Ver imagen';
      area.replaceChildren(doc().createTextNode(texto), enlace);
    }
    const vistaEditor = $('imgProductoPreview');
    if (vistaEditor) vistaEditor.src = direccion;
    const vistaDialogo = $('imgProductoDialogo');
    if (vistaDialogo && $('txtNombreProducto').getAttribute('ncodproducto') === V.valorId('txtcodprodinventory')) {
      vistaDialogo.src = direccion;
      mostrar($('areaImagenProducto'), true);
    }
  }

  // In the product editor's own result line while the editor is open; told aloud elsewhere.
  function mostrarErrorSubida(mensaje) {
    const area = $('uploadResult');
    const editor = $('productModal');
    if (area && editor && editor.classList.contains('show')) area.textContent = mensaje;
    else V.alertar(mensaje, 'Imagen del producto');
  }

  // Upload, then the image record. A refused record is told: the photo is stored but the
  // product would go on showing its old image.
  async function guardarImagen(archivo, nombre) {
    const direccion = await C().subirImagen(archivo, nombre);
    try {
      await C().registrarImagen(V.valorId('txtcodprodinventory'), direccion);
    } catch (error) {
      V.registrarLog('ERROR', 'Imagen del producto', mensajeDe(error, 'Sin detalle'), 'spINVACTUALIZARIMAGENCSVWEB');
      error.direccion = direccion;
      error.sinRegistro = true;
      throw error;
    }
    return direccion;
  }

  V.registrar('camara', {
    methods: {
      solicitarPermisoCamara() {
        return C().solicitarPermisoCamara();
      },
      // The product scanner: a code read goes the handheld reader's way into the cart.
      async scan() {
        const stream = await C().solicitarPermisoCamara();
        if (!stream) return false;
        C().detenerStream(stream);
        this.startScanner();
        return true;
      },
      startScanner() {
        escaner.destino = null;
        abrirEscaner((codigo) => {
          const venta = global.NorvekVenta;
          if (venta && typeof venta.addToTable === 'function') venta.addToTable(codigo);
        });
      },
      stopScanner() {
        return detenerLector();
      },
      // The field scanner: the code read is written into the field `idCampo` (the product
      // editor's barcode field by default), which is forgotten afterwards.
      async startScannerForInput(idCampo = 'txtcodbarras') {
        escaner.destino = String(idCampo || '');
        const stream = await C().solicitarPermisoCamara();
        if (!stream) {
          escaner.destino = null;
          return false;
        }
        C().detenerStream(stream);
        abrirEscaner((codigo) => {
          const campo = escaner.destino && $(escaner.destino);
          escaner.destino = null;
          if (!campo) return;
          campo.value = codigo;
          campo.dispatchEvent(new global.Event('input', { bubbles: true }));
          campo.dispatchEvent(new global.Event('change', { bubbles: true }));
        });
        return true;
      },
      scanForBarcode(idCampo) {
        return this.startScannerForInput(idCampo);
      },

      // ---- product photo ----
      async abrirFotoProducto() {
        fijarDestinoDesdeDialogo();
        const stream = await C().solicitarPermisoCamara();
        if (!stream) return false;
        foto.stream = stream;
        V.panel('modalCamera', 'show');
        return true;
      },
      tomarFoto() {
        const video = $('cameraPreview');
        const lienzo = $('photoCanvas');
        if (!video || !lienzo || !video.videoWidth) return;
        lienzo.width = video.videoWidth;
        lienzo.height = video.videoHeight;
        lienzo.getContext('2d').drawImage(video, 0, 0, lienzo.width, lienzo.height);
        const imagen = $('capturedPhoto');
        imagen.src = global.NorvekMedios.dataUrlDeLienzo(lienzo, 'image/jpeg', C().CALIDAD_JPEG);
        mostrar(imagen, true);
        mostrar(video, false);
        detenerCamaraFoto();
        mostrar($('btnTakePhoto'), false);
        mostrar($('btnUploadPhoto'), true);
        mostrar($('btnRetakePhoto'), true);
      },
      async otraFoto() {
        detenerCamaraFoto();
        await reproducirVistaPrevia();
      },
      async subirFoto() {
        const boton = $('btnUploadPhoto');
        if (boton) boton.disabled = true;
        try {
          const jpeg = await C().canvasComoJpeg($('photoCanvas'));
          const direccion = await guardarImagen(jpeg, 'photo.jpg');
          mostrarResultado('Foto subida: ', direccion);
          V.alertar('Foto subida exitosamente');
          V.panel('modalCamera', 'hide');
        } catch (error) {
          if (error.sinRegistro) mostrarResultado('Foto subida sin registrar: ', error.direccion);
          V.alertar(`Error al subir la foto: ${mensajeDe(error, 'Sin detalle')}`);
        } finally {
          if (boton) boton.disabled = false;
        }
      },

      // ---- image file ----
      elegirImagenProducto() {
        fijarDestinoDesdeDialogo();
        const entrada = $('imageInput');
        if (!entrada) return;
        entrada.value = '';
        entrada.click();
      },
      // The product editor's button: only with a product code in the target field.
      elegirImagenEditor() {
        const codigo = Number(V.valorId('txtcodprodinventory'));
        if (!(codigo > 0)) {
          V.alertar('Por favor llenar el campo código de producto');
          const campo = $('txtcodprodinventory');
          if (campo && campo.type !== 'hidden') campo.focus();
          return;
        }
        const entrada = $('imageInput');
        if (entrada) {
          entrada.value = '';
          entrada.click();
        }
      },
      async subirImagenElegida(evento) {
        const entrada = evento && evento.target;
        const archivo = entrada && entrada.files && entrada.files[0];
        if (!archivo) {
          V.alertar('Por favor, selecciona una imagen para subir.');
          return;
        }
        try {
          const direccion = await guardarImagen(archivo);
          V.alertar('imagen actualizada');
          mostrarResultado('Imagen subida exitosamente: ', direccion);
        } catch (error) {
          mostrarErrorSubida(`Error al subir la imagen: ${mensajeDe(error, 'Sin detalle')}`);
        } finally {
          if (entrada) entrada.value = '';
        }
      },
    },
    mounted() {
      const boton = $('btncamara');
      if (boton) boton.addEventListener('click', () => this.scan());
      const escanerModal = $('modalScanner');
      if (escanerModal) {
        escanerModal.addEventListener('hidden.bs.modal', () => {
          escaner.alLeer = null;
          detenerLector();
          mostrar($('scanResult'), false);
        });
      }
      const camara = $('modalCamera');
      if (camara) {
        camara.addEventListener('shown.bs.modal', () => {
          reproducirVistaPrevia().catch((error) => V.registrarLog('ERROR', 'Foto del producto', mensajeDe(error, 'Sin detalle'), 'modalCamera'));
        });
        camara.addEventListener('hide.bs.modal', detenerCamaraFoto);
        camara.addEventListener('hidden.bs.modal', estadoVistaPrevia);
      }
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

// Device-level choices of the settings panel: the colour theme kept on this device, the
// permission tests of the permissions centre, and opening another overlay only after the panel
// has closed.
(function (global) {
  'use strict';

  const CLAVE_TEMA = 'norvekTema';
  const TEMAS = Object.freeze(['oficial', 'dia', 'tarde', 'noche', 'sol', 'futurista']);
  const ETIQUETAS_TEMA = Object.freeze({ oficial: 'Oficial', dia: 'Día', tarde: 'Tarde', noche: 'Noche', sol: 'Alto sol', futurista: 'Futurista' });
  const CLASES_TEMA = Object.freeze(TEMAS.filter((t) => t !== 'oficial').map((t) => `tema-${t}`));
  const ID_PANEL = 'offcanvasAjustesNorvek';
  const AVISO_VIBRACION_MS = 3500;

  // ---- themes ----------------------------------------------------------------------------------

  // Earlier releases stored "Alto sol" under the name it is shown with; it is "sol" now.
  const SUCESORES_TEMA = Object.freeze({ altosol: 'sol', 'alto-sol': 'sol', 'Alto sol': 'sol' });

  function normalizarTema(valor) {
    const t = String(valor ?? '');
    if (Object.prototype.hasOwnProperty.call(SUCESORES_TEMA, t)) return SUCESORES_TEMA[t];
    return TEMAS.includes(t) ? t : 'oficial';
  }

  // A renamed theme is rewritten under its successor's name, so the key holds one of TEMAS.
  function leerTema() {
    const S = global.NorvekStorage;
    const guardado = S ? S.leerTexto(CLAVE_TEMA, null) : null;
    const tema = normalizarTema(guardado);
    if (guardado !== null && Object.prototype.hasOwnProperty.call(SUCESORES_TEMA, guardado)) S.escribirTexto(CLAVE_TEMA, tema);
    return tema;
  }

  // Returns the theme actually applied; "oficial" keeps the page's own colours.
  function aplicarTemaNorvek(tema, body) {
    const aplicado = normalizarTema(tema);
    const destino = body || (global.document && global.document.body);
    if (destino) {
      destino.classList.remove(...CLASES_TEMA);
      if (aplicado !== 'oficial') destino.classList.add(`tema-${aplicado}`);
    }
    return aplicado;
  }

  // The cashier's choice: applied and kept for later sessions (sign-out keeps it).
  function elegirTema(tema, body) {
    const aplicado = aplicarTemaNorvek(tema, body);
    // A refusing store leaves the theme for this page only.
    if (global.NorvekStorage) global.NorvekStorage.escribirTexto(CLAVE_TEMA, aplicado);
    return aplicado;
  }

  // ---- permissions centre ----------------------------------------------------------------------

  // On the desktop these flags only record the tests run during this page's life.
  function crearEstadoPermisos() {
    return {
      camaraConcedida: false,
      microfonoConcedido: false,
      bluetoothConcedido: false,
      vibracionConcedida: true,
      vibradorDisponible: false,
      cargando: false,
      mensajeVibracion: '',
    };
  }

  function actualizarEstadoPermisos(estado) {
    const nav = global.navigator;
    estado.vibradorDisponible = Boolean(nav && typeof nav.vibrate === 'function');
    return estado;
  }

  function insignias(estado) {
    return {
      camara: estado.camaraConcedida ? 'Habilitada' : 'Deshabilitada',
      vibracion: estado.vibradorDisponible ? 'Disponible' : 'No disponible',
      microfono: estado.microfonoConcedido ? 'Habilitado' : 'Deshabilitado',
      bluetooth: estado.bluetoothConcedido ? 'Habilitado' : 'Deshabilitado',
    };
  }

  function captura() {
    const m = global.navigator && global.navigator.mediaDevices;
    return m && typeof m.getUserMedia === 'function' ? m : null;
  }

  function pistas(stream) {
    try {
      return stream && typeof stream.getTracks === 'function' ? Array.from(stream.getTracks()) : [];
    } catch (_) {
      return [];
    }
  }

  function detener(stream) {
    for (const p of pistas(stream)) {
      try {
        p.stop();
      } catch (_) {
        /* already stopped */
      }
    }
  }

  function hayPistaViva(stream, tipo) {
    return pistas(stream).some((p) => p.kind === tipo && p.readyState === 'live');
  }

  // The engine's own capture refusals are English ("Invalid constraint"): for a device the
  // cashier reads the shared Spanish wording of what went wrong instead.
  function textoError(error, porDefecto, dispositivo) {
    const M = global.NorvekMedios;
    if (dispositivo && M && typeof M.mensajeErrorMedios === 'function') return M.mensajeErrorMedios(error, dispositivo);
    const m = error && (error.message || (typeof error === 'string' ? error : ''));
    return String(m || porDefecto);
  }

  // Each test resolves with { ok, titulo, mensaje } for the panel to show; the flag follows it.
  async function solicitarCamaraDesdePanel(estado) {
    const fallo = (mensaje) => {
      estado.camaraConcedida = false;
      return { ok: false, titulo: 'Permiso de cámara', mensaje };
    };
    const medios = captura();
    if (!medios) return fallo('Este equipo no ofrece captura de cámara compatible.');
    estado.cargando = true;
    try {
      const stream = await medios.getUserMedia({ video: true, audio: false });
      const viva = hayPistaViva(stream, 'video');
      detener(stream);
      if (!viva) return fallo('El equipo no entregó una cámara activa.');
      estado.camaraConcedida = true;
      return { ok: true, titulo: 'Prueba de cámara', mensaje: 'Cámara habilitada y comprobada correctamente.' };
    } catch (error) {
      return fallo(textoError(error, 'No se pudo acceder a la cámara.', 'camara'));
    } finally {
      estado.cargando = false;
    }
  }

  async function solicitarMicrofonoDesdePanel(estado) {
    const fallo = (mensaje) => {
      estado.microfonoConcedido = false;
      return { ok: false, titulo: 'Permiso de micrófono', mensaje };
    };
    const medios = captura();
    if (!medios) return fallo('Este navegador no ofrece captura de micrófono compatible.');
    estado.cargando = true;
    try {
      const stream = await medios.getUserMedia({ audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true }, video: false });
      const viva = hayPistaViva(stream, 'audio');
      detener(stream);
      if (!viva) return fallo('El permiso existe, pero el equipo no entregó una pista de audio activa.');
      estado.microfonoConcedido = true;
      return { ok: true, titulo: 'Prueba de micrófono', mensaje: 'Micrófono habilitado y captura de audio comprobada correctamente.' };
    } catch (error) {
      const mensaje = textoError(error, 'No se pudo acceder al micrófono.', 'microfono');
      const F = global.NorvekFeedback;
      if (F && typeof F.vibrarBloqueo === 'function') F.vibrarBloqueo();
      if (typeof global.norvekRegistrarLogServicio === 'function') {
        try {
          global.norvekRegistrarLogServicio('ERROR', 'Prueba de micrófono', mensaje, 'Permisos web');
        } catch (_) {
          /* the log never stops the panel */
        }
      }
      return fallo(mensaje);
    } finally {
      estado.cargando = false;
    }
  }

  // The printer transport's port chooser. It shows its own failures and answers nothing then.
  async function solicitarBluetoothDesdePanel(estado) {
    const fallo = (mensaje) => {
      estado.bluetoothConcedido = false;
      return { ok: false, titulo: 'Permiso de Bluetooth', mensaje };
    };
    const T = global.NorvekBluetooth;
    if (!T || typeof T.activar !== 'function') {
      return fallo('Bluetooth se administra desde la aplicación Android o desde Chrome/Edge compatible.');
    }
    estado.cargando = true;
    try {
      const resultado = await T.activar();
      if (resultado === undefined || resultado === null) return fallo('No se pudo habilitar Bluetooth.');
      estado.bluetoothConcedido = true;
      return {
        ok: true,
        titulo: 'Bluetooth administrado por el navegador',
        mensaje: 'El navegador autorizó el dispositivo de impresión. Para compartir archivos se utilizará el menú del sistema.',
      };
    } catch (error) {
      return fallo(textoError(error, 'No se pudo habilitar Bluetooth.'));
    } finally {
      estado.cargando = false;
    }
  }

  // The item shows the outcome for a few seconds; a newer test's text is not cut short.
  function probarVibracionDesdePanel(estado) {
    const F = global.NorvekFeedback;
    const vibro = Boolean(F && typeof F.vibrarBloqueo === 'function' && F.vibrarBloqueo());
    const mensaje = vibro ? 'Prueba enviada al vibrador del equipo.' : 'No se detectó un vibrador disponible.';
    estado.mensajeVibracion = mensaje;
    global.setTimeout(() => {
      if (estado.mensajeVibracion === mensaje) estado.mensajeVibracion = '';
    }, AVISO_VIBRACION_MS);
    return vibro;
  }

  // ---- fixed content ---------------------------------------------------------------------------

  // Newest first. The notes of each release come with the release; none are invented here. The
  // installed one is the build's version (js/norvek-settings.js), added on top when this list
  // does not have it yet.
  const INSTALADA = Object.freeze({
    version: String((global.NorvekSettings && global.NorvekSettings.VERSION) || ''),
    fecha: String((global.NorvekSettings && global.NorvekSettings.VERSION_FECHA) || ''),
  });
  const PUBLICADAS = [
    ['1.1.6', '17/08/2026'],
    ['1.1.5', '09/08/2026'],
    ['1.1.4', '07/08/2026'],
    ['1.1.3', '05/08/2026'],
    ['1.1.2', '01/08/2026'],
    ['1.1.1', '31/07/2026'],
    ['1.1.0', '27/07/2026'],
    ['1.0.16', '25/07/2026'],
    ['1.0.15', '25/07/2026'],
    ['1.0.14', 'Versión anterior'],
  ];
  if (INSTALADA.version && !PUBLICADAS.some(([version]) => version === INSTALADA.version)) {
    PUBLICADAS.unshift([INSTALADA.version, INSTALADA.fecha]);
  }
  const VERSIONES = Object.freeze(
    PUBLICADAS.map(([version, fecha]) => {
      const instalada = version === INSTALADA.version;
      return Object.freeze({
        version,
        fecha: instalada ? `${fecha} · Versión instalada` : fecha,
        instalada,
        notas: Object.freeze([]),
      });
    })
  );

  const GUIA_BOTONES = Object.freeze(
    [
      ['Comprobante', 'Selecciona factura, boleta o ticket y registra los datos del cliente.'],
      ['Pagar', 'Abre las formas de pago para ingresar el monto recibido y calcular el vuelto.'],
      ['Cargar venta', 'Busca ventas anteriores, permite imprimirlas o reutilizar sus productos.'],
      ['Cámara', 'Busca productos escaneando su código con la cámara del equipo; Android solicitará permiso si hace falta.'],
      ['Micrófono', 'Abre la vista previa del asistente por voz manteniendo presionado mientras hablas. Esta función con IA continúa en proceso para la siguiente versión.'],
      ['Separar', 'Guarda la venta como preventa separada sin emitir el comprobante definitivo.'],
      ['Cancelar', 'Limpia los productos y datos de la venta actual después de confirmar.'],
      ['Salir', 'Cierra la sesión y vuelve a la pantalla inicial.'],
      ['Vendedor', 'Se selecciona arriba. Solo se exige al pulsar Emitir cuando la validación está activa.'],
      ['Pagar EC', 'Registra el total exacto como pago en efectivo contado.'],
      ['Guardar cotización', 'Guarda los productos del pedido únicamente en este equipo. No emite comprobante ni suma importes a la caja.'],
      ['Cierre de caja y actualizar productos', 'Actualiza el catálogo y muestra, al centro y sobre toda la pantalla, el resumen de ventas por tipo de pago para imprimirlo.'],
      ['Código de barra', 'Activa o desactiva el ingreso de productos mediante lector de códigos.'],
      ['Ocultar familias', 'Amplía la tabla de venta ocultando temporalmente el panel de familias.'],
      ['Emitir', 'Valida vendedor, pago, cliente y duplicados antes de registrar el comprobante.'],
      ['Listar ticketera', 'Solicita los permisos Bluetooth de Android, permite activarlo, lista todos los dispositivos vinculados y conecta la impresora seleccionada.'],
      ['Ticketera', 'Envía el comprobante abierto a la impresora Bluetooth. Si la plantilla tiene logo, se convierte a imagen monocromática ESC/POS.'],
      ['Descargar PDF', 'En Android usa el generador nativo Der4; en navegador utiliza el generador PDF local o abre la impresión del sistema como alternativa.'],
      ['Punto de venta', 'Vuelve a la pantalla principal para registrar productos y emitir ventas.'],
      ['Inventario', 'Abre las herramientas para consultar y actualizar existencias.'],
      ['WhatsApp', 'Abre el centro de sesiones vinculadas, chats, contactos y grupos mediante la API pública de Norvek Pro.'],
      ['Conectar WhatsApp', 'Crea una sesión ingresando únicamente el nombre de empresa y muestra el QR para vincular el dispositivo.'],
      ['Sesiones de WhatsApp', 'Lista los números de la empresa y permite abrir chats, revisar estados o reconectar sin ingresar tokens.'],
      ['Nuevo mensaje', 'Permite ingresar un celular manualmente para iniciar un chat; en Perú acepta nueve dígitos y agrega el código 51.'],
      ['QR de WhatsApp', 'Consulta el QR cada dos segundos hasta que el backend lo genere o la sesión quede conectada.'],
      ['Eliminar sesión', 'Elimina definitivamente una sesión de WhatsApp, sus credenciales y cualquier QR pendiente después de confirmar.'],
      ['Buscar en el chat', 'Localiza texto dentro del día seleccionado y enfoca cada coincidencia.'],
      ['Adjuntar', 'Permite seleccionar hasta cinco imágenes, videos, audios o PDF y retirarlos antes de enviar.'],
      ['Cámara del chat', 'Toma una foto o graba un video usando la cámara disponible del celular, tablet o computadora.'],
      ['Emojis', 'Abre el selector de emojis e inserta el elegido en el mensaje.'],
      ['Grabar audio', 'Inicia o detiene una nota de voz para adjuntarla a la conversación.'],
      ['Cotizaciones del chat', 'Abre las cotizaciones locales y permite enviarlas al contacto o grupo como texto o PDF A4.'],
      ['Plantilla del ticket', 'Configura el logo, formato de 58/80 mm, textos y datos visibles de la vista previa y el PDF. La razón social y el RUC siempre llegan del servicio.'],
      ['Plantilla de cotización', 'Personaliza logo, color, título, condiciones y pie; el diseño se guarda únicamente en el equipo.'],
      ['Enviar WhatsApp', 'Envía el texto y los adjuntos al contacto o grupo seleccionado.'],
      ['Ajustes', 'Abre esta ventana para cambiar el tema, administrar permisos, revisar logs y consultar la guía.'],
    ].map(([termino, explicacion]) => Object.freeze({ termino, explicacion }))
  );

  // ---- the panel -------------------------------------------------------------------------------

  // Two overlays never stack: the panel closes first and the action runs once it has closed.
  function ejecutarTrasCerrarAjustes(accion, panel) {
    const el = panel || (global.document && global.document.getElementById(ID_PANEL));
    const siguienteCuadro = global.requestAnimationFrame || ((fn) => global.setTimeout(fn, 0));
    const correr = () => {
      try {
        accion();
      } catch (error) {
        if (global.console) global.console.error(error);
      }
    };
    const B = global.bootstrap;
    if (!el || !el.classList.contains('show') || !B || !B.Offcanvas) {
      siguienteCuadro(correr);
      return false;
    }
    el.addEventListener('hidden.bs.offcanvas', correr, { once: true });
    B.Offcanvas.getOrCreateInstance(el).hide();
    return true;
  }

  // How far a key scrolls the panel's body: a number of pixels, or 'inicio' / 'fin'.
  function desplazamientoPorTecla(tecla, altoCuerpo) {
    const pagina = Math.max(120, 0.8 * (Number(altoCuerpo) || 0));
    switch (tecla) {
      case 'ArrowDown':
        return 48;
      case 'ArrowUp':
        return -48;
      case 'PageDown':
        return pagina;
      case 'PageUp':
        return -pagina;
      case 'End':
        return 'fin';
      case 'Home':
        return 'inicio';
      default:
        return null;
    }
  }

  // How far the panel's body takes a wheel turn: all of it while the body can still move that
  // way, nothing (null: the page keeps the wheel) at its end.
  function desplazamientoPorRueda(deltaY, arriba, alto, altoVisible) {
    const d = Number(deltaY) || 0;
    const maximo = Math.max(0, (Number(alto) || 0) - (Number(altoVisible) || 0));
    const top = Number(arriba) || 0;
    if (d > 0 && top < maximo - 0.5) return Math.min(d, maximo - top);
    if (d < 0 && top > 0.5) return Math.max(d, -top);
    return null;
  }

  global.NorvekAjustes = Object.freeze({
    CLAVE_TEMA,
    TEMAS,
    ETIQUETAS_TEMA,
    INSTALADA,
    VERSIONES,
    GUIA_BOTONES,
    normalizarTema,
    leerTema,
    aplicarTemaNorvek,
    elegirTema,
    crearEstadoPermisos,
    actualizarEstadoPermisos,
    insignias,
    solicitarCamaraDesdePanel,
    solicitarMicrofonoDesdePanel,
    solicitarBluetoothDesdePanel,
    probarVibracionDesdePanel,
    ejecutarTrasCerrarAjustes,
    desplazamientoPorTecla,
    desplazamientoPorRueda,
  });
})(typeof window !== 'undefined' ? window : globalThis);

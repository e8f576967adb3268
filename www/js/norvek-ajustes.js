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

  function normalizarTema(valor) {
    const t = String(valor ?? '');
    return TEMAS.includes(t) ? t : 'oficial';
  }

  function leerTema() {
    try {
      return normalizarTema(global.localStorage.getItem(CLAVE_TEMA));
    } catch (_) {
      return 'oficial';
    }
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
    try {
      global.localStorage.setItem(CLAVE_TEMA, aplicado);
    } catch (_) {
      /* a refusing store leaves the theme for this page only */
    }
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

  function textoError(error, porDefecto) {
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
      // The webview's own refusal text says what happened.
      return fallo(textoError(error, 'No se pudo acceder a la cámara.'));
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
      const mensaje = textoError(error, 'No se pudo acceder al micrófono.');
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

  global.NorvekAjustes = Object.freeze({
    CLAVE_TEMA,
    TEMAS,
    ETIQUETAS_TEMA,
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
  });
})(typeof window !== 'undefined' ? window : globalThis);

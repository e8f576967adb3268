// The voice assistant's session: the microphone, the peer connection and its data channel,
// the push-to-talk cycle with its timers, the realtime events, and stopping. Everything it
// touches comes in through `dep`, so it runs in node with fake timers and a fake peer:
//   RTCPeerConnection, medios() → navigator.mediaDevices, setTimeout/clearTimeout,
//   auth (NorvekBackendAuth), configuracion() → the "session.update" event,
//   habilitado(), catalogo() → array, procesarTranscripcion(texto), ejecutarHerramienta(llamada),
//   crearAudio() → a hidden muted audio element (or null), hablar(texto), callar(),
//   estado({texto, activo, presionado, puedeDetener}), comprension([escuchado, intencion, accion, estado]),
//   aviso(mensaje, titulo, bloqueante), log(nivel, titulo, detalle, origen), permisoMicrofono(),
//   mensajeMicrofono(error) → the cashier's words for a failed microphone request.
import {
  AVISO,
  CANAL,
  COMPRENSION,
  ESPERA_CONEXION_MS,
  ESPERA_TRANSCRIPCION_MS,
  ESTADO,
  HABLA_FALLA_TRANSCRIPCION,
  RETRASO_COMMIT_MS,
  RETRASO_TRAS_TRANSCRIPCION_MS,
  crearRegistroTranscripciones,
  estadoConectado,
  leerErrorRealtime,
  leerEvento,
  retrasoAnalisis,
  textoError,
  unirTranscripciones,
} from './reglas.js';

const CANCELADO = Object.freeze({ cancelado: true, message: 'Conexión cancelada.' });

const RESTRICCIONES_AUDIO = Object.freeze({
  audio: {
    echoCancellation: true,
    noiseSuppression: true,
    autoGainControl: true,
    channelCount: { ideal: 1 },
    sampleRate: { ideal: 48000 },
    sampleSize: { ideal: 16 },
  },
});

export function crearSesionVoz(dep) {
  const programar = dep.setTimeout || ((f, ms) => setTimeout(f, ms));
  const cancelarTimer = dep.clearTimeout || ((h) => clearTimeout(h));
  const nada = () => {};
  const log = dep.log || nada;
  const hablar = dep.hablar || nada;
  const callar = dep.callar || nada;
  const pantallaEstado = dep.estado || nada;
  const pantallaComprension = dep.comprension || nada;
  const aviso = dep.aviso || nada;

  const s = {
    pc: null,
    canal: null,
    microfono: null,
    audio: null,
    conectando: false,
    cancelacionSolicitada: false,
    abortador: null,
    respuestaModeloActiva: false,
    sesionVozConfigurada: false,
    presionandoMicrofono: false,
    capturaActivaEnPulsacion: false,
    microfonoEnPausa: false,
    temporizadorAnalisis: null,
    temporizadorCommit: null,
    temporizadorConexion: null,
    transcripcionesPendientes: [],
    intento: 0,
  };
  const transcripcionesProcesadas = crearRegistroTranscripciones();

  // ---- displays ---------------------------------------------------------------------------

  function pistaHabilitada() {
    return pistas().some((p) => p.enabled && p.readyState !== 'ended');
  }

  function actualizarEstado(texto, activo) {
    pantallaEstado({
      texto,
      activo: !!activo,
      presionado: s.presionandoMicrofono && pistaHabilitada(),
      puedeDetener: !!activo || !!s.microfono || s.conectando,
    });
  }

  function comprension(campos) {
    pantallaComprension(campos);
  }

  // ---- microphone and channel -------------------------------------------------------------

  function pistas() {
    const m = s.microfono;
    if (!m) return [];
    try {
      return typeof m.getAudioTracks === 'function' ? m.getAudioTracks() : m.getTracks();
    } catch (_) {
      return [];
    }
  }

  function habilitarMicrofono(si) {
    const encender = si && !s.microfonoEnPausa;
    for (const p of pistas()) p.enabled = encender;
  }

  function canalAbierto() {
    return !!(s.canal && s.canal.readyState === 'open');
  }

  function enviar(evento) {
    if (!canalAbierto()) return false;
    try {
      s.canal.send(JSON.stringify(evento));
      return true;
    } catch (e) {
      log('ERROR', 'Evento de voz no enviado', textoError(e), 'Realtime API');
      return false;
    }
  }

  function cancelarRespuesta() {
    if (!s.respuestaModeloActiva) return;
    s.respuestaModeloActiva = false;
    enviar({ type: 'response.cancel' });
  }

  function limpiarTemporizadores() {
    if (s.temporizadorAnalisis !== null) cancelarTimer(s.temporizadorAnalisis);
    if (s.temporizadorCommit !== null) cancelarTimer(s.temporizadorCommit);
    s.temporizadorAnalisis = null;
    s.temporizadorCommit = null;
  }

  function cancelarAnalisis() {
    if (s.temporizadorAnalisis !== null) cancelarTimer(s.temporizadorAnalisis);
    s.temporizadorAnalisis = null;
    s.transcripcionesPendientes = [];
  }

  // ---- analysis ---------------------------------------------------------------------------

  function programarAnalisisVoz(retraso, notificar) {
    if (s.temporizadorAnalisis !== null) cancelarTimer(s.temporizadorAnalisis);
    s.temporizadorAnalisis = programar(() => {
      s.temporizadorAnalisis = null;
      analizarTranscripcionesPendientes(notificar);
    }, retrasoAnalisis(retraso));
  }

  function analizarTranscripcionesPendientes(notificar) {
    if (s.presionandoMicrofono) return;
    const texto = unirTranscripciones(s.transcripcionesPendientes);
    s.transcripcionesPendientes = [];
    if (texto) {
      try {
        if (dep.procesarTranscripcion) dep.procesarTranscripcion(texto);
      } catch (e) {
        log('ERROR', 'Intención de voz', textoError(e), 'Catálogo local Norvek');
      }
      actualizarEstado(ESTADO.listoOtra, true);
      return;
    }
    if (!notificar) return;
    comprension(COMPRENSION.sinFrase);
    actualizarEstado(ESTADO.sinVoz, true);
  }

  // ---- push to talk -----------------------------------------------------------------------

  function prepararCapturaPulsacion() {
    if (!s.presionandoMicrofono) return false;
    if (s.capturaActivaEnPulsacion) return true;
    if (!s.sesionVozConfigurada || !canalAbierto()) return false;
    if (!enviar({ type: 'input_audio_buffer.clear' })) return false;
    s.capturaActivaEnPulsacion = true;
    habilitarMicrofono(true);
    return true;
  }

  async function comenzarPulsacionMicrofono(opciones) {
    const o = opciones || {};
    if (o.boton !== undefined && o.boton !== 0) return;
    if (s.presionandoMicrofono) return;
    s.presionandoMicrofono = true;
    s.capturaActivaEnPulsacion = false;
    limpiarTemporizadores();
    s.transcripcionesPendientes = [];
    cancelarRespuesta();
    callar();
    comprension(COMPRENSION.pulsando);
    actualizarEstado(canalAbierto() ? ESTADO.escuchando : ESTADO.conectandoPulsacion, true);
    if (!s.pc && !s.conectando) {
      await iniciarAsistente();
      if (!s.presionandoMicrofono) {
        habilitarMicrofono(false);
        return;
      }
    }
    if (prepararCapturaPulsacion()) actualizarEstado(ESTADO.escuchando, true);
  }

  function terminarPulsacionMicrofono() {
    if (!s.presionandoMicrofono) return;
    const capturaba = s.capturaActivaEnPulsacion;
    s.presionandoMicrofono = false;
    s.capturaActivaEnPulsacion = false;
    habilitarMicrofono(false);
    if (!capturaba || !canalAbierto()) {
      // Nothing was captured: a hold that ended while the connection was still being made.
      if (s.pc || s.conectando) {
        actualizarEstado(ESTADO.conectandoVuelve, true);
        comprension(COMPRENSION.preparando);
      } else {
        // Connecting was refused (an alert said why): nothing is on.
        actualizarEstado(ESTADO.apagado, false);
        comprension(COMPRENSION.detenido);
      }
      return;
    }
    s.temporizadorCommit = programar(() => {
      s.temporizadorCommit = null;
      if (!enviar({ type: 'input_audio_buffer.commit' })) {
        cancelarAnalisis();
        actualizarEstado(ESTADO.perdida, false);
        comprension(COMPRENSION.interrumpida);
      }
    }, RETRASO_COMMIT_MS);
    actualizarEstado(ESTADO.analizando, true);
    comprension(COMPRENSION.analizando);
    programarAnalisisVoz(ESPERA_TRANSCRIPCION_MS, true);
  }

  // A dialog over the screen (the proposal) mutes the microphone; closing it lets a hold
  // that is still capturing speak again.
  function pausarMicrofono(si) {
    s.microfonoEnPausa = !!si;
    habilitarMicrofono(s.capturaActivaEnPulsacion && s.presionandoMicrofono);
  }

  // ---- realtime events --------------------------------------------------------------------

  function manejarEventoRealtime(evento) {
    switch (evento.type) {
      case 'session.created': {
        s.sesionVozConfigurada = false;
        actualizarEstado(ESTADO.configurando, true);
        let configuracion = null;
        try {
          configuracion = dep.configuracion ? dep.configuracion() : null;
        } catch (e) {
          log('ERROR', 'Configuración de voz', textoError(e), 'Asistente de voz');
        }
        if (configuracion) enviar(configuracion);
        comprension(COMPRENSION.listo);
        break;
      }
      case 'session.updated':
        s.sesionVozConfigurada = true;
        if (s.presionandoMicrofono) prepararCapturaPulsacion();
        actualizarEstado(s.capturaActivaEnPulsacion ? ESTADO.escuchando : ESTADO.conectado, true);
        break;
      case 'input_audio_buffer.speech_started':
        cancelarRespuesta();
        if (s.presionandoMicrofono) {
          actualizarEstado(ESTADO.escuchando, true);
          comprension(COMPRENSION.hablaDetectada);
        }
        break;
      case 'input_audio_buffer.speech_stopped':
        actualizarEstado(s.presionandoMicrofono ? ESTADO.sigueHablando : ESTADO.recibiendo, true);
        break;
      case 'conversation.item.input_audio_transcription.completed': {
        if (!transcripcionesProcesadas.tomar(evento)) break;
        const texto = typeof evento.transcript === 'string' ? evento.transcript.trim() : '';
        if (texto) s.transcripcionesPendientes.push(texto);
        if (!s.presionandoMicrofono) programarAnalisisVoz(RETRASO_TRAS_TRANSCRIPCION_MS, true);
        break;
      }
      case 'conversation.item.input_audio_transcription.failed':
        comprension(COMPRENSION.fallaTranscripcion);
        hablar(HABLA_FALLA_TRANSCRIPCION);
        break;
      case 'response.created':
        s.respuestaModeloActiva = true;
        break;
      case 'response.output_audio.done':
      case 'response.audio.done':
        actualizarEstado(ESTADO.listoSeguir, true);
        break;
      case 'response.done': {
        actualizarEstado(ESTADO.listoSeguir, true);
        s.respuestaModeloActiva = false;
        const salida = evento.response && Array.isArray(evento.response.output) ? evento.response.output : [];
        for (const llamada of salida) {
          if (!llamada || typeof llamada !== 'object' || llamada.type !== 'function_call') continue;
          let eventos = [];
          try {
            eventos = dep.ejecutarHerramienta ? dep.ejecutarHerramienta(llamada) : [];
          } catch (e) {
            log('ERROR', 'Herramienta del asistente', textoError(e), 'Asistente de voz');
          }
          for (const ev of Array.isArray(eventos) ? eventos : []) enviar(ev);
        }
        break;
      }
      case 'error': {
        const { texto, audioCorto } = leerErrorRealtime(evento);
        log('ERROR', 'Asistente de voz', texto, 'Realtime API');
        if (audioCorto) {
          cancelarAnalisis();
          comprension(COMPRENSION.muyCorto);
          actualizarEstado(ESTADO.masLargo, true);
        } else {
          aviso(texto, AVISO.titulo, true);
        }
        break;
      }
      default:
        break;
    }
  }

  function recibirMensaje(datos) {
    const { evento, motivo } = leerEvento(datos);
    if (!evento) {
      if (motivo) log('ERROR', 'Evento de voz inválido', motivo, 'Realtime API');
      return;
    }
    try {
      manejarEventoRealtime(evento);
    } catch (e) {
      log('ERROR', 'Evento de voz inválido', textoError(e), 'Realtime API');
    }
  }

  // ---- connecting -------------------------------------------------------------------------

  function esCancelacion(e, intento) {
    return s.cancelacionSolicitada || intento !== s.intento || e === CANCELADO || !!(e && (e.name === 'AbortError' || e.cancelado));
  }

  function conectado() {
    return !!s.pc;
  }

  function mostrarAviso(par) {
    aviso(par[0], par[1], true);
  }

  async function iniciarAsistente() {
    if (s.conectando || conectado()) return;
    if (dep.habilitado && !dep.habilitado()) return mostrarAviso(AVISO.deshabilitado);
    let catalogo = [];
    try {
      catalogo = dep.catalogo ? dep.catalogo() : [];
    } catch (_) {
      catalogo = [];
    }
    if (!Array.isArray(catalogo) || !catalogo.length) return mostrarAviso(AVISO.sinCatalogo);
    const medios = dep.medios ? dep.medios() : null;
    if (!medios || typeof medios.getUserMedia !== 'function') return mostrarAviso(AVISO.sinMicrofono);
    if (typeof dep.RTCPeerConnection !== 'function') return mostrarAviso(AVISO.sinWebRtc);

    const intento = ++s.intento;
    s.conectando = true;
    s.cancelacionSolicitada = false;
    s.abortador = typeof AbortController === 'function' ? new AbortController() : null;
    const revisar = () => {
      if (s.cancelacionSolicitada || intento !== s.intento) throw CANCELADO;
    };
    actualizarEstado(ESTADO.solicitando, true);
    try {
      const concedido = dep.permisoMicrofono ? await dep.permisoMicrofono() : true;
      revisar();
      if (!concedido) throw new Error(AVISO.androidSinPermiso);

      let flujo;
      try {
        flujo = await medios.getUserMedia(RESTRICCIONES_AUDIO);
      } catch (e) {
        log('INFO', 'Micrófono Android', 'Reintentando captura compatible: ' + textoError(e), 'WebRTC');
        try {
          flujo = await medios.getUserMedia({ audio: true });
        } catch (e2) {
          throw errorMicrofono(e2);
        }
      }
      if (s.cancelacionSolicitada || intento !== s.intento) {
        detenerFlujo(flujo);
        throw CANCELADO;
      }
      s.microfono = flujo;
      habilitarMicrofono(false);

      const pc = new dep.RTCPeerConnection();
      s.pc = pc;
      vigilarConexion(pc);
      prepararAudioRemoto(pc);
      pc.onconnectionstatechange = () => cambioConexion(pc);
      pc.oniceconnectionstatechange = () => {
        if (s.pc === pc) log('INFO', 'Estado ICE', String(pc.iceConnectionState), 'Asistente de voz');
      };
      for (const pista of flujo.getTracks()) pc.addTrack(pista, flujo);
      const canal = pc.createDataChannel(CANAL);
      s.canal = canal;
      canal.onopen = () => {
        if (s.canal !== canal) return;
        dejarDeVigilarConexion();
        prepararCapturaPulsacion();
        actualizarEstado(estadoConectado(s.presionandoMicrofono, s.capturaActivaEnPulsacion), true);
      };
      canal.onmessage = (ev) => {
        if (s.canal === canal) recibirMensaje(ev && ev.data);
      };
      canal.onclose = () => {
        if (s.canal === canal && s.pc) detenerAsistente();
      };

      actualizarEstado(ESTADO.conectandoModelo, true);
      const oferta = await pc.createOffer();
      await pc.setLocalDescription(oferta);
      revisar();
      await dep.auth.obtenerAccessToken();
      revisar();
      const sdpOferta = (pc.localDescription && pc.localDescription.sdp) || oferta.sdp;
      const respuesta = await dep.auth.solicitarSesionRealtime(sdpOferta, s.abortador ? { signal: s.abortador.signal } : {});
      revisar();
      await pc.setRemoteDescription({ type: 'answer', sdp: respuesta });
      revisar();
    } catch (e) {
      if (!esCancelacion(e, intento)) {
        detenerAsistente();
        const detalle = e && typeof e.detalle === 'string' && e.detalle !== e.message ? textoError(e) + ' · ' + e.detalle : textoError(e);
        log('ERROR', 'No se pudo iniciar el asistente', detalle, 'Micrófono');
        const mensaje = dep.auth && typeof dep.auth.mensajeErrorConexion === 'function' ? dep.auth.mensajeErrorConexion(e) : textoError(e);
        aviso(mensaje, AVISO.titulo, true);
      }
    } finally {
      if (intento === s.intento) {
        s.conectando = false;
        s.abortador = null;
      }
    }
  }

  // The engine's text ("Invalid constraint") stays in the log; the cashier reads Spanish.
  function errorMicrofono(e) {
    let mensaje = '';
    try {
      mensaje = dep.mensajeMicrofono ? dep.mensajeMicrofono(e) : '';
    } catch (_) {
      mensaje = '';
    }
    return Object.assign(new Error(mensaje || textoError(e)), { detalle: textoError(e) });
  }

  // A peer that never connects (no route to the service, candidates it cannot reach) would
  // leave "Conectando…" on screen for ever: after a while it stops and says so.
  function vigilarConexion(pc) {
    dejarDeVigilarConexion();
    s.temporizadorConexion = programar(() => {
      s.temporizadorConexion = null;
      if (s.pc !== pc || canalAbierto()) return;
      log('ERROR', 'No se pudo iniciar el asistente', 'Sin conexión tras ' + ESPERA_CONEXION_MS + ' ms (' + String(pc.connectionState) + ')', 'WebRTC');
      detenerAsistente(ESTADO.sinConexion);
      aviso(AVISO.sinConexion, AVISO.titulo, true);
    }, ESPERA_CONEXION_MS);
  }

  function dejarDeVigilarConexion() {
    if (s.temporizadorConexion !== null) cancelarTimer(s.temporizadorConexion);
    s.temporizadorConexion = null;
  }

  function prepararAudioRemoto(pc) {
    let audio = null;
    try {
      audio = dep.crearAudio ? dep.crearAudio() : null;
    } catch (_) {
      audio = null;
    }
    s.audio = audio;
    pc.ontrack = (ev) => {
      if (s.pc !== pc || !audio) return;
      try {
        const flujo = ev && ev.streams && ev.streams[0];
        audio.srcObject = flujo || (typeof MediaStream === 'function' && ev.track ? new MediaStream([ev.track]) : null);
        const reproduccion = audio.play ? audio.play() : null;
        if (reproduccion && typeof reproduccion.catch === 'function') reproduccion.catch(falloReproduccion);
      } catch (e) {
        falloReproduccion(e);
      }
    };
  }

  function falloReproduccion(e) {
    log('INFO', 'Reproducción del asistente', textoError(e), 'WebRTC');
    actualizarEstado(ESTADO.tocaAudio, false);
  }

  function cambioConexion(pc) {
    if (s.pc !== pc) return;
    const estado = String(pc.connectionState);
    log(estado === 'failed' ? 'ERROR' : 'INFO', 'Estado WebRTC', estado, 'Asistente de voz');
    if (estado === 'connected') {
      prepararCapturaPulsacion();
      actualizarEstado(estadoConectado(s.presionandoMicrofono, s.capturaActivaEnPulsacion), true);
    } else if (estado === 'failed') {
      // A failed connection does not come back: stop, so the next hold connects afresh.
      detenerAsistente(ESTADO.interrumpida);
    } else if (estado === 'disconnected') {
      actualizarEstado(ESTADO.interrumpida, false);
    }
  }

  function detenerFlujo(flujo) {
    try {
      for (const p of flujo.getTracks()) p.stop();
    } catch (_) {
      /* nothing to stop */
    }
  }

  // ---- stopping ---------------------------------------------------------------------------

  function detenerAsistente(texto) {
    s.intento++;
    s.cancelacionSolicitada = true;
    s.conectando = false;
    s.presionandoMicrofono = false;
    s.capturaActivaEnPulsacion = false;
    limpiarTemporizadores();
    dejarDeVigilarConexion();
    s.transcripcionesPendientes = [];
    if (s.abortador) {
      try {
        s.abortador.abort();
      } catch (_) {
        /* already aborted */
      }
    }
    s.abortador = null;
    const canal = s.canal;
    s.canal = null;
    if (canal) {
      canal.onopen = canal.onmessage = canal.onclose = null;
      try {
        canal.close();
      } catch (_) {
        /* already closed */
      }
    }
    const pc = s.pc;
    s.pc = null;
    if (pc) {
      pc.ontrack = pc.onconnectionstatechange = pc.oniceconnectionstatechange = null;
      try {
        pc.close();
      } catch (_) {
        /* already closed */
      }
    }
    if (s.microfono) detenerFlujo(s.microfono);
    s.microfono = null;
    const audio = s.audio;
    s.audio = null;
    if (audio) {
      try {
        audio.srcObject = null;
        if (typeof audio.remove === 'function') audio.remove();
      } catch (_) {
        /* already gone */
      }
    }
    s.respuestaModeloActiva = false;
    s.sesionVozConfigurada = false;
    transcripcionesProcesadas.olvidar();
    actualizarEstado(texto || ESTADO.apagado, false);
    comprension(COMPRENSION.detenido);
  }

  return {
    iniciar: iniciarAsistente,
    detener: detenerAsistente,
    comenzarPulsacion: comenzarPulsacionMicrofono,
    terminarPulsacion: terminarPulsacionMicrofono,
    pausarMicrofono,
    actualizarEstado,
    // For the displays and tests: a read-only view of the marks.
    get estado() {
      return {
        conectando: s.conectando,
        conectado: conectado(),
        canalAbierto: canalAbierto(),
        configurada: s.sesionVozConfigurada,
        presionando: s.presionandoMicrofono,
        capturando: s.capturaActivaEnPulsacion,
        respuestaActiva: s.respuestaModeloActiva,
        pendientes: s.transcripcionesPendientes.slice(),
        microfono: !!s.microfono,
        analisisProgramado: s.temporizadorAnalisis !== null,
      };
    },
  };
}

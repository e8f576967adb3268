// The composer's camera: a photo or an MP4 video taken in the window's own dialog and added to
// the attachments, or the device's own photo/video chooser where the window cannot capture.
import * as ar from './archivos.js';

const TIPOS_VIDEO = ['video/mp4;codecs=h264,aac', 'video/mp4'];

function esPermisoDenegado(error) {
  const t = (String((error && error.name) || '') + ' ' + String((error && error.message) || error || '')).toLowerCase();
  return /notallowed|permission|denied|securityerror/.test(t);
}

// opciones: agregar(file, esPtt) → whether it was added; detenerAudio() stops a pending recording.
export function crearCamaraCaptura(ctx, opciones) {
  const { $, doc } = ctx;
  const s = {
    streamCamara: null,
    grabadorCamara: null,
    fragmentosVideo: [],
    modoCamara: 'foto',
    camaraConAudio: false,
    cancelarGrabacionCamara: false,
    temporizadorVideo: null,
    camaraElegida: '',
    // Each opening and closing counts up, so a camera granted after the dialog closed is let go.
    turno: 0,
  };
  const medios = () => globalThis.navigator && globalThis.navigator.mediaDevices;
  const dialogo = () => $('dialogoCamaraWhatsApp');

  function mostrarEstado(texto) {
    const e = $('estadoCamaraWhatsApp');
    e.textContent = texto || '';
    e.hidden = !texto;
  }

  function botonCaptura() {
    const b = $('btnCapturarCamaraWhatsApp');
    b.textContent = s.modoCamara === 'video' ? 'Grabar video' : 'Tomar foto';
    b.classList.remove('btn-danger');
    b.classList.add('btn-success');
    $('cboCamaraWhatsApp').disabled = false;
  }

  // ---- the camera menu ------------------------------------------------------------------------

  function abrirMenu() {
    if (ctx.cerrarEmojis) ctx.cerrarEmojis();
    $('menuCamaraWhatsApp').hidden = false;
    $('btnCamaraWhatsApp').setAttribute('aria-expanded', 'true');
    $('btnTomarFotoWhatsApp').focus();
  }

  function cerrarMenu() {
    $('menuCamaraWhatsApp').hidden = true;
    $('btnCamaraWhatsApp').setAttribute('aria-expanded', 'false');
  }

  // ---- the device's own capture ----------------------------------------------------------------

  function entradaNativa(tipo) {
    return $(tipo === 'video' ? 'videoNativoWhatsApp' : 'fotoNativaWhatsApp');
  }

  function abrirNativa(tipo) {
    const input = entradaNativa(tipo);
    if (input) input.click();
  }

  function agregarCaptura(file, tipo) {
    if (!opciones.agregar(file, false)) return;
    ctx.mostrarMensaje(
      tipo === 'video'
        ? 'Video listo. Pulsa enviar para compartirlo con el contacto.'
        : 'Foto lista. Pulsa enviar para compartirla con el contacto.',
      true,
    );
  }

  // ---- preview -------------------------------------------------------------------------------

  function detenerVista() {
    if (s.streamCamara) for (const t of s.streamCamara.getTracks()) t.stop();
    s.streamCamara = null;
    s.camaraConAudio = false;
    const video = $('videoCamaraWhatsApp');
    video.pause();
    video.srcObject = null;
  }

  async function listarCamaras() {
    const select = $('cboCamaraWhatsApp');
    let camaras = [];
    try {
      camaras = (await medios().enumerateDevices()).filter((d) => d.kind === 'videoinput');
    } catch (_) {
      /* no list: the selector stays hidden */
    }
    const pista = s.streamCamara && s.streamCamara.getVideoTracks()[0];
    const activa = (pista && pista.getSettings && pista.getSettings().deviceId) || s.camaraElegida;
    select.textContent = '';
    camaras.forEach((c, i) => {
      const o = doc.createElement('option');
      o.value = c.deviceId;
      o.textContent = c.label || 'Cámara ' + (i + 1);
      o.selected = c.deviceId === activa;
      select.appendChild(o);
    });
    select.hidden = camaras.length < 2;
  }

  async function iniciarVista(conAudio) {
    detenerVista();
    opciones.detenerAudio();
    const asistente = globalThis.NorvekVoiceAssistant;
    if (asistente && typeof asistente.detener === 'function') asistente.detener('Micrófono cedido al chat de WhatsApp');
    mostrarEstado('Solicitando acceso a la cámara…');
    const turno = s.turno;
    const video = { width: { ideal: 1280 }, height: { ideal: 720 } };
    if (s.camaraElegida) video.deviceId = { exact: s.camaraElegida };
    else video.facingMode = { ideal: 'environment' };
    const audio = s.modoCamara === 'video' && conAudio;
    let stream;
    try {
      stream = await medios().getUserMedia({ video, audio });
    } catch (error) {
      if (!(audio && ar.esDispositivoOcupado(error))) throw error;
      stream = await medios().getUserMedia({ video, audio: false });
      ctx.mostrarMensaje('La cámara está disponible, pero Android no pudo abrir el micrófono. El video se grabará sin sonido.', true);
    }
    if (turno !== s.turno) {
      for (const t of stream.getTracks()) t.stop();
      return;
    }
    s.streamCamara = stream;
    s.camaraConAudio = stream.getAudioTracks().length > 0;
    const elemento = $('videoCamaraWhatsApp');
    elemento.srcObject = stream;
    try {
      await elemento.play();
    } catch (_) {
      /* autoplay of a muted preview; a refusal only delays the first frame */
    }
    mostrarEstado('');
    await listarCamaras();
  }

  async function abrirCapturaCamara(tipo) {
    cerrarMenu();
    const md = medios();
    if (!md || typeof md.getUserMedia !== 'function') return abrirNativa(tipo);
    cerrarCamara();
    s.turno++;
    s.modoCamara = tipo === 'video' ? 'video' : 'foto';
    s.cancelarGrabacionCamara = false;
    $('tituloCamaraWhatsApp').textContent = s.modoCamara === 'video' ? 'Grabar video' : 'Tomar foto';
    botonCaptura();
    $('cboCamaraWhatsApp').hidden = true;
    dialogo().hidden = false;
    dialogo().focus();
    try {
      await iniciarVista(true);
    } catch (error) {
      cerrarCamara();
      const texto = ar.mensajeCaptura(error, 'la cámara');
      if (entradaNativa(tipo) && !esPermisoDenegado(error)) {
        ctx.mostrarMensaje(texto + ' Se abrirá la captura nativa del dispositivo.', true);
        abrirNativa(tipo);
        return undefined;
      }
      throw new Error(texto);
    }
    return undefined;
  }

  async function cambiarCamara(deviceId) {
    s.camaraElegida = deviceId;
    try {
      await iniciarVista(s.camaraConAudio);
    } catch (error) {
      cerrarCamara();
      throw new Error(ar.mensajeCaptura(error, 'la cámara'));
    }
  }

  // ---- photo and video -----------------------------------------------------------------------

  async function tomarFoto() {
    const video = $('videoCamaraWhatsApp');
    if (!s.streamCamara || !video.videoWidth || !video.videoHeight) {
      throw new Error('La cámara todavía no está lista para tomar la foto.');
    }
    let blob = null;
    try {
      const lienzo = doc.createElement('canvas');
      lienzo.width = video.videoWidth;
      lienzo.height = video.videoHeight;
      lienzo.getContext('2d').drawImage(video, 0, 0, lienzo.width, lienzo.height);
      blob = await new Promise((resolve) => lienzo.toBlob(resolve, 'image/jpeg', 0.9));
    } catch (_) {
      blob = null;
    }
    if (!blob || !blob.size) throw new Error('No se pudo procesar la fotografía.');
    cerrarCamara();
    agregarCaptura(new File([blob], 'foto-whatsapp-' + Date.now() + '.jpg', { type: 'image/jpeg' }), 'foto');
  }

  function alternarVideo() {
    const actual = s.grabadorCamara;
    if (actual && actual.state === 'recording') {
      clearTimeout(s.temporizadorVideo);
      actual.stop();
      return;
    }
    if (!s.streamCamara) throw new Error('La cámara todavía no está preparada.');
    const R = globalThis.MediaRecorder;
    if (typeof R !== 'function') {
      cerrarCamara();
      abrirNativa('video');
      return;
    }
    const tipo = TIPOS_VIDEO.find((t) => typeof R.isTypeSupported !== 'function' || R.isTypeSupported(t));
    if (!tipo) {
      cerrarCamara();
      ctx.mostrarMensaje(
        'Este navegador no genera video MP4 directamente. Se abrirá la cámara o el selector compatible del dispositivo.',
        true,
      );
      abrirNativa('video');
      return;
    }
    const grabador = new R(s.streamCamara, { mimeType: tipo });
    const fragmentos = [];
    s.grabadorCamara = grabador;
    s.fragmentosVideo = fragmentos;
    grabador.ondataavailable = (ev) => {
      if (ev.data && ev.data.size) fragmentos.push(ev.data);
    };
    grabador.onstop = () => {
      // Closed meanwhile: the camera is already released and nothing is kept.
      if (s.grabadorCamara !== grabador) return;
      clearTimeout(s.temporizadorVideo);
      s.temporizadorVideo = null;
      s.grabadorCamara = null;
      botonCaptura();
      mostrarEstado('');
      const usar = !s.cancelarGrabacionCamara && fragmentos.length;
      cerrarCamara();
      if (usar) {
        const base = String(grabador.mimeType || tipo);
        agregarCaptura(new File(fragmentos, 'video-whatsapp-' + Date.now() + '.mp4', { type: base }), 'video');
      }
    };
    // One chunk: the MP4 index must stay whole for the file to play.
    grabador.start();
    const b = $('btnCapturarCamaraWhatsApp');
    b.textContent = 'Detener y usar video';
    b.classList.remove('btn-success');
    b.classList.add('btn-danger');
    $('cboCamaraWhatsApp').disabled = true;
    mostrarEstado('Grabando video… máximo 60 segundos');
    s.temporizadorVideo = setTimeout(() => {
      if (s.grabadorCamara === grabador && grabador.state === 'recording') grabador.stop();
    }, ar.MAX_DURACION_AUDIO_MS);
  }

  function capturar() {
    if (s.modoCamara === 'video') {
      alternarVideo();
      return Promise.resolve();
    }
    return tomarFoto();
  }

  // Cancels any recording, lets the camera go and hides the dialog.
  function cerrarCamara() {
    s.turno++;
    s.cancelarGrabacionCamara = true;
    clearTimeout(s.temporizadorVideo);
    s.temporizadorVideo = null;
    const grabador = s.grabadorCamara;
    s.grabadorCamara = null;
    if (grabador && grabador.state === 'recording') {
      try {
        grabador.stop();
      } catch (_) {
        /* already stopped */
      }
    }
    detenerVista();
    const d = dialogo();
    const estabaAbierto = !d.hidden;
    d.hidden = true;
    botonCaptura();
    mostrarEstado('');
    if (estabaAbierto && d.contains(doc.activeElement)) $('btnCamaraWhatsApp').focus();
  }

  function reiniciar() {
    cerrarCamara();
    cerrarMenu();
  }

  function enlazar() {
    const fallo = (error) => ctx.manejarError(error);
    $('btnCamaraWhatsApp').addEventListener('click', (ev) => {
      ev.stopPropagation();
      if ($('menuCamaraWhatsApp').hidden) abrirMenu();
      else cerrarMenu();
    });
    $('btnTomarFotoWhatsApp').addEventListener('click', () => abrirCapturaCamara('foto').catch(fallo));
    $('btnGrabarVideoWhatsApp').addEventListener('click', () => abrirCapturaCamara('video').catch(fallo));
    doc.addEventListener('click', (ev) => {
      if (!$('menuCamaraWhatsApp').contains(ev.target)) cerrarMenu();
    });
    for (const tipo of ['foto', 'video']) {
      entradaNativa(tipo).addEventListener('change', (ev) => {
        const file = ev.target.files && ev.target.files[0];
        ev.target.value = '';
        if (file) agregarCaptura(file, tipo);
      });
    }
    $('btnCapturarCamaraWhatsApp').addEventListener('click', () => {
      try {
        capturar().catch(fallo);
      } catch (error) {
        fallo(error);
      }
    });
    $('cboCamaraWhatsApp').addEventListener('change', (ev) => cambiarCamara(ev.target.value).catch(fallo));
    $('btnCerrarCamaraWhatsApp').addEventListener('click', cerrarCamara);
    $('btnCancelarCamaraWhatsApp').addEventListener('click', cerrarCamara);
    dialogo().addEventListener('click', (ev) => {
      if (ev.target === dialogo()) cerrarCamara();
    });
  }

  return { estado: s, enlazar, reiniciar, cerrarCamara, cerrarMenu, abrirCapturaCamara, capturar };
}

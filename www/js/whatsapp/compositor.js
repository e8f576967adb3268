// The composer: text, up to five attachments, voice notes (the webview's recorder when it has
// one, else its own WAV), emojis, and the send with one idempotent id per request.
import * as id from './identidad.js';
import * as ar from './archivos.js';
import { evaluarRespuestaEnvio, mensajeEstadoEnvio } from './errores.js';
import { crearId } from './cliente.js';
import { sinControlesBidi } from './texto.js';

const EMOJIS = '😀 😂 😊 😍 🥰 😎 😢 😭 😡 👍 👎 🙏 👏 🎉 ❤️ 💚 🔥 ✅ ❌ 📦 🛒 💰 🧾 📍 🚚 📞'.split(' ');
const CONTROLES = [
  'btnAdjuntarWhatsApp',
  'btnCotizacionesWhatsApp',
  'btnCamaraWhatsApp',
  'btnEmojiWhatsApp',
  'btnGrabarWhatsApp',
  'txtMensajeWhatsApp',
  'btnEnviarWhatsApp',
];
// WhatsApp's own ceiling for one text message.
export const MAX_CARACTERES_TEXTO = 65536;

export function crearCompositor(ctx) {
  const { $, doc } = ctx;
  const s = {
    archivos: [],
    envioEnCurso: false,
    grabador: null,
    streamGrabacion: null,
    fragmentosAudio: [],
    temporizadorAudio: null,
    cancelarGrabacionAudio: false,
    pcm: null,
    // Sends whose answer never came, by content: a retry reuses the id, so the gateway's
    // idempotency turns it into the same message instead of a second one.
    sinRespuesta: new Map(),
  };
  function idParaEnvio(clave) {
    const previo = s.sinRespuesta.get(clave);
    return previo || crearId();
  }
  const conv = () => ctx.conversacion.estado;

  function actualizarDisponibilidad(item) {
    const enviable = Boolean(item) && id.esContactoEnviable(item, ctx.conversacion.mapa());
    const form = $('formCompositorWhatsApp');
    form.classList.toggle('no-enviable', Boolean(item) && !enviable);
    $('pendienteWhatsApp').hidden = !item || enviable;
    const caja = $('txtMensajeWhatsApp');
    if (item && !enviable) {
      caja.placeholder = 'Envío no disponible hasta recibir el teléfono real';
      cerrarEmojis();
      if (ctx.camara) ctx.camara.cerrarMenu();
    } else {
      caja.placeholder = item && id.esGrupoWhatsapp(item) ? 'Escribe un mensaje para el grupo' : 'Escribe un mensaje';
    }
    for (const c of CONTROLES) $(c).disabled = !enviable || s.envioEnCurso;
    return enviable;
  }

  function pintarAdjuntos() {
    const caja = $('adjuntosWhatsApp');
    caja.textContent = '';
    caja.hidden = !s.archivos.length;
    if (!s.archivos.length) return;
    const cab = doc.createElement('div');
    cab.className = 'small fw-semibold';
    cab.textContent = `Adjuntos ${s.archivos.length}/${ar.MAX_ADJUNTOS_WHATSAPP}`;
    caja.appendChild(cab);
    for (const a of s.archivos) {
      const fila = doc.createElement('div');
      fila.className = 'norvek-wa-adjunto';
      const tipo = a.file.type || '';
      const icono = doc.createElement('i');
      icono.className = tipo.startsWith('image/')
        ? 'bi bi-image'
        : tipo.startsWith('video/')
          ? 'bi bi-camera-video'
          : tipo.startsWith('audio/')
            ? 'bi bi-music-note-beamed'
            : tipo === 'application/pdf'
              ? 'bi bi-file-earmark-pdf'
              : 'bi bi-file-earmark';
      icono.setAttribute('aria-hidden', 'true');
      const nombre = doc.createElement('span');
      nombre.className = 'norvek-wa-adjunto-nombre';
      nombre.textContent = sinControlesBidi(a.file.name || 'Archivo adjunto');
      const tam = doc.createElement('span');
      tam.className = 'small text-secondary';
      tam.textContent = ar.textoTamano(a.file.size);
      const quitar = doc.createElement('button');
      quitar.type = 'button';
      quitar.className = 'btn btn-sm btn-link text-danger';
      quitar.setAttribute('aria-label', 'Eliminar adjunto');
      quitar.title = 'Eliminar adjunto';
      quitar.disabled = s.envioEnCurso;
      quitar.innerHTML = '<i class="bi bi-x-circle" aria-hidden="true"></i>';
      quitar.addEventListener('click', () => {
        if (s.envioEnCurso) return;
        s.archivos = s.archivos.filter((x) => x !== a);
        pintarAdjuntos();
        ctx.mostrarMensaje(`Adjunto eliminado · ${s.archivos.length}/${ar.MAX_ADJUNTOS_WHATSAPP}`, true);
      });
      fila.append(icono, nombre, tam, quitar);
      caja.appendChild(fila);
    }
  }

  function prepararArchivo(file, tipo) {
    const nombre = ar.nombrePreparado(file.name, tipo);
    if (file.type === tipo && file.name === nombre) return file;
    return new File([file], nombre, { type: tipo, lastModified: file.lastModified });
  }

  function agregarArchivos(files, esPtt) {
    if (s.envioEnCurso) {
      ctx.mostrarMensaje('Espera a que termine el envío actual antes de agregar adjuntos.');
      return false;
    }
    if (s.archivos.length >= ar.MAX_ADJUNTOS_WHATSAPP) {
      ctx.mostrarMensaje('Puedes adjuntar como máximo 5 archivos.');
      return false;
    }
    const notados = [];
    const grandes = [];
    let fuera = 0;
    let agregados = 0;
    for (const file of Array.from(files || [])) {
      const datos = ar.datosArchivoWhatsApp(file);
      if (!datos.admitido) {
        notados.push(ar.valorNotado(file, datos));
        continue;
      }
      if (file.size > ar.MAX_BYTES_ADJUNTO) {
        grandes.push(sinControlesBidi(file.name || 'archivo'));
        continue;
      }
      if (s.archivos.length >= ar.MAX_ADJUNTOS_WHATSAPP) {
        fuera++;
        continue;
      }
      s.archivos.push({ id: crearId(), file: prepararArchivo(file, datos.tipo), esPtt: Boolean(esPtt) });
      agregados++;
    }
    pintarAdjuntos();
    const total = `${s.archivos.length}/${ar.MAX_ADJUNTOS_WHATSAPP}`;
    if (notados.length) ctx.mostrarMensaje(ar.textoNoAdmitidos(notados));
    else if (grandes.length) {
      ctx.mostrarMensaje(`El archivo ${grandes.join(', ')} supera el límite de ${ar.MAX_BYTES_ADJUNTO / 1048576} MB de WhatsApp.`);
    } else if (fuera) ctx.mostrarMensaje(ar.textoLimiteAdjuntos(agregados));
    else if (agregados) ctx.mostrarMensaje((agregados === 1 ? 'Adjunto agregado · ' : agregados + ' adjuntos agregados · ') + total, true);
    return agregados > 0;
  }

  const seleccionarArchivo = (file, esPtt) => agregarArchivos([file], esPtt);

  async function prepararAudioParaEnvio(adjunto) {
    const file = adjunto.file;
    if (!String(file.type).startsWith('audio/')) return { file, ptt: false };
    let marca = { ogg: false, opus: false };
    try {
      marca = ar.detectarOggOpus(new Uint8Array(await file.slice(0, 96).arrayBuffer()));
    } catch (_) {
      /* unreadable: neither */
    }
    if (!(adjunto.esPtt && marca.ogg && marca.opus)) return { file, ptt: false };
    if (file.type === 'audio/ogg' && /\.ogg$/.test(file.name)) return { file, ptt: true };
    return { file: new File([file], ar.nombreNotaVoz(file.name), { type: 'audio/ogg' }), ptt: true };
  }

  function registrarEnvio(nivel, detalle) {
    ctx.registrarLog(nivel, 'Resultado de envío WhatsApp', JSON.stringify(detalle), 'WhatsApp Norvek');
  }

  // Sends the message box with the attachments, or only `op.texto` when given (the box and the
  // attachments stay as the cashier left them). Resolves with { enviado, estado } or
  // { enviado: false, error } (already shown), or { enviado: false, ocupado: true }.
  async function enviarMensaje(op = {}) {
    const propio = typeof op.texto === 'string';
    const item = conv().seleccionado;
    if (!item) throw new Error('Selecciona primero un contacto o conversación.');
    if (!id.esContactoEnviable(item, ctx.conversacion.mapa())) {
      actualizarDisponibilidad(item);
      throw new Error(id.TEXTO_PENDIENTE);
    }
    if (s.envioEnCurso) return { enviado: false, ocupado: true };
    const caja = $('txtMensajeWhatsApp');
    const texto = (propio ? op.texto : caja.value).trim();
    const adjuntos = propio ? [] : s.archivos.slice();
    if (!texto && !adjuntos.length) throw new Error('Escribe un mensaje o adjunta un archivo.');
    if (texto.length > MAX_CARACTERES_TEXTO) {
      throw new Error(`El mensaje supera los ${MAX_CARACTERES_TEXTO} caracteres que admite WhatsApp.`);
    }
    const destino = id.destinoEnvio(item, ctx.conversacion.mapa());
    const jid = item.jid;
    s.envioEnCurso = true;
    actualizarDisponibilidad(item);
    pintarAdjuntos();
    ctx.mostrarMensaje('Enviando mensaje…', true);
    let enVuelo = null;
    let claveEnVuelo = '';
    let ultima = null;
    // The live events can tell the outcome (delivered, read, refused) before the send's own
    // answer comes back; the answer's older state must not then replace it on the notice.
    let informado = false;
    try {
      if (adjuntos.length) {
        for (let i = 0; i < adjuntos.length; i++) {
          claveEnVuelo = 'a|' + destino + '|' + adjuntos[i].id + '|' + (i === 0 ? texto : '');
          const clientMessageId = idParaEnvio(claveEnVuelo);
          enVuelo = clientMessageId;
          ctx.enviosPendientes.set(clientMessageId, { destino, jid, estado: 'pending', creadoEn: Date.now() });
          ctx.mostrarMensaje(`Enviando adjunto ${i + 1} de ${adjuntos.length}…`, true);
          const { file, ptt } = await prepararAudioParaEnvio(adjuntos[i]);
          const form = new FormData();
          form.append('to', destino);
          form.append('file', file, file.name || 'archivo-norvek-' + (i + 1));
          form.append('caption', i === 0 ? texto : '');
          form.append('ptt', ptt ? 'true' : 'false');
          form.append('clientMessageId', clientMessageId);
          const r = await ctx.cliente.api('/messages/media', {
            method: 'POST',
            headers: { 'Idempotency-Key': clientMessageId },
            body: form,
          });
          s.sinRespuesta.delete(claveEnVuelo);
          ultima = evaluarRespuestaEnvio(r, clientMessageId, registrarEnvio);
          const p = ctx.enviosPendientes.get(clientMessageId);
          if (p) p.estado = ultima.status;
          informado = !p;
          enVuelo = null;
          s.archivos = s.archivos.filter((a) => a !== adjuntos[i]);
          pintarAdjuntos();
          if (i === 0 && texto) caja.value = '';
        }
      } else {
        claveEnVuelo = 't|' + destino + '|' + texto;
        const clientMessageId = idParaEnvio(claveEnVuelo);
        enVuelo = clientMessageId;
        ctx.enviosPendientes.set(clientMessageId, { destino, jid, estado: 'pending', creadoEn: Date.now() });
        const r = await ctx.cliente.api('/messages/text', {
          method: 'POST',
          headers: { 'Idempotency-Key': clientMessageId },
          body: JSON.stringify({ to: destino, text: texto, clientMessageId }),
        });
        s.sinRespuesta.delete(claveEnVuelo);
        ultima = evaluarRespuestaEnvio(r, clientMessageId, registrarEnvio);
        const p = ctx.enviosPendientes.get(clientMessageId);
        if (p) p.estado = ultima.status;
        informado = !p;
        enVuelo = null;
        if (!propio) caja.value = '';
      }
      if (!propio) {
        s.archivos = [];
        $('archivoWhatsApp').value = '';
      }
      if (!informado) {
        ctx.mostrarMensaje((adjuntos.length > 1 ? adjuntos.length + ' adjuntos procesados. ' : '') + mensajeEstadoEnvio(ultima.status), true);
      }
      Promise.all([ctx.conversacion.cargarDiasChat({}), ctx.conversacion.cargarChats()]).catch((e) =>
        ctx.registrarError('No se pudo refrescar el chat después del envío', e),
      );
      return { enviado: true, estado: ultima.status };
    } catch (error) {
      if (enVuelo) {
        ctx.enviosPendientes.delete(enVuelo);
        if (error && (error.sinRespuesta || error.puedeHaberLlegado)) s.sinRespuesta.set(claveEnVuelo, enVuelo);
      }
      ctx.manejarError(error);
      return { enviado: false, error };
    } finally {
      s.envioEnCurso = false;
      pintarAdjuntos();
      actualizarDisponibilidad(conv().seleccionado);
    }
  }

  // ---- audio ---------------------------------------------------------------------------------

  function botonGrabando(grabando) {
    const b = $('btnGrabarWhatsApp');
    b.setAttribute('aria-pressed', grabando ? 'true' : 'false');
    b.classList.toggle('btn-danger', grabando);
    b.innerHTML = grabando ? '<i class="bi bi-stop-fill" aria-hidden="true"></i>' : '<i class="bi bi-mic" aria-hidden="true"></i>';
  }

  function soltarMicrofono() {
    if (s.streamGrabacion) for (const t of s.streamGrabacion.getTracks()) t.stop();
    s.streamGrabacion = null;
  }

  function abrirAudioNativo() {
    soltarMicrofono();
    const input = $('audioNativoWhatsApp');
    if (!input) throw new Error('Este equipo no ofrece una grabadora de audio compatible.');
    input.click();
  }

  function iniciarPcm(stream) {
    const Contexto = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Contexto) return false;
    const contexto = new Contexto();
    if (typeof contexto.createScriptProcessor !== 'function') {
      contexto.close();
      return false;
    }
    if (contexto.resume) contexto.resume();
    const fuente = contexto.createMediaStreamSource(stream);
    const procesador = contexto.createScriptProcessor(4096, 1, 1);
    const muestras = [];
    procesador.onaudioprocess = (ev) => {
      muestras.push(new Float32Array(ev.inputBuffer.getChannelData(0)));
      ev.outputBuffer.getChannelData(0).fill(0);
    };
    fuente.connect(procesador);
    procesador.connect(contexto.destination);
    s.pcm = { contexto, fuente, procesador, muestras };
    s.temporizadorAudio = setTimeout(() => terminarPcm(true), ar.MAX_DURACION_AUDIO_MS);
    botonGrabando(true);
    ctx.mostrarMensaje('Grabando audio compatible con Android. Pulsa nuevamente para detener.', true);
    return true;
  }

  function terminarPcm(usar) {
    const pcm = s.pcm;
    if (!pcm) return;
    s.pcm = null;
    clearTimeout(s.temporizadorAudio);
    s.temporizadorAudio = null;
    const tasa = pcm.contexto.sampleRate || 48000;
    try {
      pcm.procesador.disconnect();
      pcm.fuente.disconnect();
      pcm.contexto.close();
    } catch (_) {
      /* already closed */
    }
    soltarMicrofono();
    botonGrabando(false);
    if (usar && pcm.muestras.length) {
      const wav = ar.codificarAudioWav(pcm.muestras, tasa);
      const file = new File([wav], 'audio-norvek-' + Date.now() + '.wav', { type: 'audio/wav' });
      if (seleccionarArchivo(file, false)) {
        ctx.mostrarMensaje('Audio WAV listo. Se enviará como audio normal, no como nota de voz.', true);
      }
    }
  }

  function tipoGrabacion() {
    const R = globalThis.MediaRecorder;
    if (typeof R !== 'function') return '';
    const opciones = ['audio/ogg;codecs=opus', 'audio/ogg', 'audio/mp4'];
    if (typeof R.isTypeSupported !== 'function') return opciones[0];
    return opciones.find((t) => R.isTypeSupported(t)) || '';
  }

  async function abrirMicrofono() {
    const md = globalThis.navigator && globalThis.navigator.mediaDevices;
    try {
      return await md.getUserMedia({ audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true } });
    } catch (error) {
      if (!ar.esDispositivoOcupado(error)) throw new Error(ar.mensajeCaptura(error, 'el micrófono'));
      try {
        return await md.getUserMedia({ audio: true });
      } catch (otro) {
        throw new Error(ar.mensajeCaptura(otro, 'el micrófono'));
      }
    }
  }

  async function alternarGrabacion() {
    if (s.pcm) return terminarPcm(true);
    if (s.grabador && s.grabador.state === 'recording') {
      s.cancelarGrabacionAudio = false;
      clearTimeout(s.temporizadorAudio);
      s.grabador.stop();
      return undefined;
    }
    const md = globalThis.navigator && globalThis.navigator.mediaDevices;
    if (!md || typeof md.getUserMedia !== 'function') return abrirAudioNativo();
    if (ctx.camara) ctx.camara.cerrarCamara();
    detenerGrabacionAudioPendiente();
    s.cancelarGrabacionAudio = false;
    const asistente = globalThis.NorvekVoiceAssistant;
    if (asistente && typeof asistente.detener === 'function') asistente.detener('Micrófono cedido al chat de WhatsApp');
    const stream = await abrirMicrofono();
    s.streamGrabacion = stream;
    const tipo = tipoGrabacion();
    const respaldo = () => {
      if (!iniciarPcm(stream)) abrirAudioNativo();
    };
    if (!tipo) return respaldo();
    let grabador;
    try {
      grabador = new globalThis.MediaRecorder(stream, { mimeType: tipo });
    } catch (_) {
      return respaldo();
    }
    s.grabador = grabador;
    s.fragmentosAudio = [];
    grabador.ondataavailable = (ev) => {
      if (ev.data && ev.data.size) s.fragmentosAudio.push(ev.data);
    };
    grabador.onstop = () => {
      if (!s.cancelarGrabacionAudio && s.fragmentosAudio.length) {
        const base = String(grabador.mimeType || tipo).split(';')[0].trim();
        const ext = base === 'audio/mp4' ? 'm4a' : base === 'audio/ogg' ? 'ogg' : 'opus';
        const file = new File(s.fragmentosAudio, 'audio-norvek-' + Date.now() + '.' + ext, { type: base });
        if (seleccionarArchivo(file, base === 'audio/ogg')) {
          ctx.mostrarMensaje('Audio listo. Pulsa enviar para compartirlo con el contacto.', true);
        }
      }
      soltarMicrofono();
      if (s.grabador === grabador) s.grabador = null;
      s.cancelarGrabacionAudio = false;
      botonGrabando(false);
    };
    try {
      grabador.start();
    } catch (_) {
      s.grabador = null;
      return respaldo();
    }
    s.temporizadorAudio = setTimeout(() => {
      if (s.grabador === grabador && grabador.state === 'recording') grabador.stop();
    }, ar.MAX_DURACION_AUDIO_MS);
    botonGrabando(true);
    ctx.mostrarMensaje('Grabando audio. Pulsa nuevamente el micrófono para detener.', true);
    return undefined;
  }

  function detenerGrabacionAudioPendiente() {
    s.cancelarGrabacionAudio = true;
    terminarPcm(false);
    if (s.grabador && s.grabador.state === 'recording') {
      try {
        s.grabador.stop();
      } catch (_) {
        /* already stopped */
      }
    }
    clearTimeout(s.temporizadorAudio);
    s.temporizadorAudio = null;
    soltarMicrofono();
    s.grabador = null;
    botonGrabando(false);
  }

  // ---- emojis --------------------------------------------------------------------------------

  function abrirEmojis() {
    if (ctx.camara) ctx.camara.cerrarMenu();
    const panel = $('panelEmojiWhatsApp');
    if (!panel.childElementCount) {
      for (const e of EMOJIS) {
        const b = doc.createElement('button');
        b.type = 'button';
        b.className = 'btn btn-light';
        b.setAttribute('role', 'menuitem');
        b.textContent = e;
        b.addEventListener('click', (ev) => {
          ev.stopPropagation();
          insertarEmoji(e);
        });
        panel.appendChild(b);
      }
    }
    panel.hidden = false;
    $('btnEmojiWhatsApp').setAttribute('aria-expanded', 'true');
    panel.firstElementChild.focus();
  }

  function cerrarEmojis() {
    $('panelEmojiWhatsApp').hidden = true;
    $('btnEmojiWhatsApp').setAttribute('aria-expanded', 'false');
  }

  function insertarEmoji(e) {
    const caja = $('txtMensajeWhatsApp');
    const ini = typeof caja.selectionStart === 'number' ? caja.selectionStart : caja.value.length;
    const fin = typeof caja.selectionEnd === 'number' ? caja.selectionEnd : caja.value.length;
    caja.value = caja.value.slice(0, ini) + e + caja.value.slice(fin);
    caja.selectionStart = caja.selectionEnd = ini + e.length;
    caja.focus();
  }

  function reiniciar() {
    detenerGrabacionAudioPendiente();
    cerrarEmojis();
  }

  function enlazar() {
    $('formCompositorWhatsApp').addEventListener('submit', (ev) => {
      ev.preventDefault();
      enviarMensaje().catch(ctx.manejarError);
    });
    $('txtMensajeWhatsApp').addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter' && !ev.shiftKey && !ev.isComposing) {
        ev.preventDefault();
        enviarMensaje().catch(ctx.manejarError);
      }
    });
    $('btnAdjuntarWhatsApp').addEventListener('click', () => {
      if (s.archivos.length >= ar.MAX_ADJUNTOS_WHATSAPP) return ctx.mostrarMensaje('Puedes adjuntar como máximo 5 archivos.');
      return $('archivoWhatsApp').click();
    });
    $('archivoWhatsApp').addEventListener('change', (ev) => {
      agregarArchivos(ev.target.files, false);
      ev.target.value = '';
    });
    $('audioNativoWhatsApp').addEventListener('change', (ev) => {
      const file = ev.target.files && ev.target.files[0];
      ev.target.value = '';
      if (!file) return;
      const ogg = ar.datosArchivoWhatsApp(file).tipo === 'audio/ogg';
      if (seleccionarArchivo(file, ogg)) {
        ctx.mostrarMensaje(ogg ? 'Nota de voz OGG lista. Pulsa enviar para compartirla.' : 'Audio listo. Se enviará como audio normal reproducible.', true);
      }
    });
    $('btnGrabarWhatsApp').addEventListener('click', () => alternarGrabacion().catch(ctx.manejarError));
    $('btnEmojiWhatsApp').addEventListener('click', (ev) => {
      ev.stopPropagation();
      if ($('panelEmojiWhatsApp').hidden) abrirEmojis();
      else cerrarEmojis();
    });
    doc.addEventListener('click', (ev) => {
      if (!$('panelEmojiWhatsApp').contains(ev.target)) cerrarEmojis();
    });
  }

  return {
    estado: s,
    enlazar,
    reiniciar,
    actualizarDisponibilidad,
    agregarArchivos,
    seleccionarArchivo,
    enviarMensaje,
    cerrarEmojis,
    detenerGrabacionAudioPendiente,
  };
}

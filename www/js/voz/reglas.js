// Pure rules of the voice assistant's session: its texts, the joining of transcript parts,
// the identifiers that make a transcription event count once, and the reading of the
// service's error texts. Nothing here touches the page, the network or the timers.

export const MODELO = 'gpt-realtime-2.1';
export const CANAL = 'oai-events';
export const RETRASO_COMMIT_MS = 180;
export const ESPERA_TRANSCRIPCION_MS = 3500;
export const RETRASO_TRAS_TRANSCRIPCION_MS = 500;
export const RETRASO_ANALISIS_MINIMO_MS = 200;
export const RETRASO_ANALISIS_DEFECTO_MS = 700;
export const ESPERA_CONEXION_MS = 15000;

export const ESTADO = Object.freeze({
  espera: 'Asistente en espera',
  apagado: 'Micrófono apagado',
  habilitado: 'Asistente habilitado · micrófono apagado',
  desactivado: 'Asistente desactivado',
  solicitando: 'Solicitando micrófono…',
  conectandoModelo: 'Conectando con ' + MODELO + '…',
  escuchando: 'Escuchando… suelta para analizar',
  configurandoPulsacion: 'Configurando reconocimiento… mantén presionado',
  conectado: 'Conectado · mantén presionado para hablar',
  conectandoPulsacion: 'Conectando el micrófono… mantén presionado',
  conectandoVuelve: 'Conectando… cuando esté listo vuelve a mantener presionado',
  interrumpida: 'Conexión de voz interrumpida',
  perdida: 'Se perdió la conexión antes de analizar el audio',
  analizando: 'Analizando la frase completa…',
  listoOtra: 'Listo: mantén presionado para otra orden',
  sinVoz: 'No se detectó voz · vuelve a mantener presionado',
  configurando: 'Configurando reconocimiento de voz…',
  sigueHablando: 'Sigue hablando o suelta para analizar',
  recibiendo: 'Recibiendo transcripción…',
  listoSeguir: 'Listo: puedes seguir hablando',
  masLargo: 'Mantén presionado un poco más y vuelve a hablar',
  tocaAudio: 'Toca nuevamente el micrófono para habilitar el audio',
  sinConexion: 'Sin conexión con el asistente de voz',
});

export const AVISO = Object.freeze({
  deshabilitado: ['Habilita el asistente de ventas desde Ajustes.', 'Asistente deshabilitado'],
  sinCatalogo: [
    'El catálogo local todavía no está cargado. Espera a que aparezcan los productos del punto de venta y vuelve a intentarlo.',
    'Catálogo no disponible',
  ],
  sinMicrofono: ['Este equipo no ofrece captura de audio compatible.', 'Micrófono no disponible'],
  // The platform can capture audio but has no WebRTC (Debian's WebKitGTK window today).
  sinWebRtc: [
    'Este equipo no ofrece la conexión de voz en tiempo real (WebRTC) que necesita el asistente.',
    'Micrófono no disponible',
  ],
  androidSinPermiso: 'Android no concedió el permiso de micrófono.',
  sinConexion: 'No se pudo conectar con el asistente de voz en 15 segundos. Revisa la conexión a internet y vuelve a intentarlo.',
  titulo: 'Asistente de ventas',
});

// [escuchado, intención, acción, estado]; undefined leaves a field as it is.
export const COMPRENSION = Object.freeze({
  inicial: ['Aún no has hablado', 'Ninguna', 'Esperando una orden del punto de venta', 'En espera'],
  listo: ['Aún no has hablado', 'Ninguna', 'Mantén presionado el micrófono, habla y suelta para analizar', 'Listo'],
  pulsando: ['Escuchando mientras mantienes presionado…', 'Pendiente', 'Habla con naturalidad y suelta al terminar', 'Escuchando'],
  hablaDetectada: ['Escuchando mientras mantienes presionado…', 'Pendiente', 'La frase se analizará únicamente cuando sueltes', 'Escuchando'],
  preparando: [undefined, 'Preparando micrófono', 'Espera a que indique Conectado y vuelve a mantener presionado', 'Conectando'],
  interrumpida: [undefined, 'Conexión interrumpida', 'Vuelve a mantener presionado el micrófono e intenta nuevamente', 'Sin conexión'],
  analizando: [undefined, 'Analizando', 'Validando la frase completa contra el catálogo local', 'Procesando'],
  sinFrase: ['No se detectó una frase', 'Sin intención', 'Mantén presionado, habla y suelta al terminar', 'Sin audio'],
  fallaTranscripcion: ['No se pudo transcribir el audio', 'Sin intención', 'Repite la orden acercándote al micrófono', 'Error de audio'],
  muyCorto: ['La pulsación fue demasiado corta', 'Sin intención', 'Mantén presionado el micrófono hasta terminar toda la frase', 'Audio muy corto'],
  detenido: [undefined, undefined, 'Micrófono apagado; no se están procesando órdenes', 'Detenido'],
});

export const HABLA_FALLA_TRANSCRIPCION = 'No pude entender el audio. Repite la orden.';

// States of the comprehension chip that keep the panel hidden or hide it.
export function panelVisible(estado, visibleAntes) {
  if (estado === undefined || estado === null) return visibleAntes;
  if (estado === 'Detenido') return false;
  if (estado === 'En espera') return visibleAntes;
  return true;
}

// The pending parts as one phrase: trimmed, empty ones dropped, white space collapsed.
export function unirTranscripciones(partes) {
  return (Array.isArray(partes) ? partes : [])
    .map((p) => (typeof p === 'string' ? p.trim() : ''))
    .filter(Boolean)
    .join(' ')
    .replace(/\s+/g, ' ')
    .trim();
}

// The identifier of a transcription event: its item, else its text and content index.
export function idTranscripcion(evento) {
  const e = evento && typeof evento === 'object' ? evento : {};
  if (typeof e.item_id === 'string' && e.item_id) return e.item_id;
  const indice = e.content_index === undefined || e.content_index === null ? 0 : e.content_index;
  return String(e.transcript ?? '') + ':' + String(indice);
}

// Identifiers already taken in this connection; `tomar` says whether this one is new.
export function crearRegistroTranscripciones() {
  const vistos = new Set();
  return {
    tomar(evento) {
      const id = idTranscripcion(evento);
      if (vistos.has(id)) return false;
      vistos.add(id);
      return true;
    },
    olvidar() {
      vistos.clear();
    },
    get tamano() {
      return vistos.size;
    },
  };
}

const AUDIO_CORTO = /input_audio_buffer|audio buffer|too short|too small|empty buffer/i;

// An "error" event's text, and whether it only means the hold was too short.
export function leerErrorRealtime(evento) {
  const e = evento && typeof evento === 'object' ? evento.error : null;
  const m = e && typeof e === 'object' && typeof e.message === 'string' && e.message.trim() ? e.message : '';
  const texto = m || 'OpenAI no pudo procesar la conversación.';
  return { texto, audioCorto: AUDIO_CORTO.test(texto) };
}

export function retrasoAnalisis(retraso) {
  if (retraso === undefined || retraso === null) return RETRASO_ANALISIS_DEFECTO_MS;
  const n = Number(retraso);
  return Math.max(RETRASO_ANALISIS_MINIMO_MS, Number.isFinite(n) ? n : 0);
}

// The status while connected, from the hold's marks.
export function estadoConectado(presionando, capturando) {
  if (presionando) return capturando ? ESTADO.escuchando : ESTADO.configurandoPulsacion;
  return ESTADO.conectado;
}

// A data-channel message as an event object, or null with the reason (logged, never thrown).
export function leerEvento(datos) {
  if (typeof datos !== 'string') return { evento: null, motivo: 'El mensaje no es texto.' };
  try {
    const v = JSON.parse(datos);
    if (!v || typeof v !== 'object' || Array.isArray(v) || typeof v.type !== 'string') return { evento: null, motivo: null };
    return { evento: v, motivo: null };
  } catch (e) {
    return { evento: null, motivo: (e && e.message) || 'JSON inválido' };
  }
}

// Text of a failure for the service log.
export function textoError(e) {
  if (!e) return 'Error desconocido';
  if (typeof e === 'string') return e;
  return String(e.message || e.name || e);
}

// The second line of a chat in the list. The gateway's `lastMessage` is the last text or caption;
// a photo, audio or PDF sent without one leaves it empty, so the line names the kind of the last
// message the page has seen in that chat, with its icon.
const CLASES = Object.freeze({
  imagen: ['Imagen', 'bi-image'],
  video: ['Video', 'bi-camera-video'],
  audio: ['Audio', 'bi-mic'],
  documento: ['Documento', 'bi-file-earmark-text'],
});
const SIN_CLASE = ['Archivo adjunto', 'bi-paperclip'];

const instante = (v) => {
  const t = v ? new Date(v).getTime() : NaN;
  return Number.isNaN(t) ? 0 : t;
};

/** 'imagen', 'video', 'audio', 'documento', or '' for a message that is text only. */
export function claseMensaje(m) {
  if (!m || typeof m !== 'object') return '';
  const tipo = String(m.type || '').toLowerCase();
  const mime = String((m.media && m.media.mimeType) || '').toLowerCase();
  const conMedio = Boolean(m.media && typeof m.media === 'object');
  if (tipo === 'image' || tipo === 'sticker' || (conMedio && mime.startsWith('image/'))) return 'imagen';
  if (tipo === 'video' || (conMedio && mime.startsWith('video/'))) return 'video';
  if (tipo === 'audio' || tipo === 'ptt' || (conMedio && mime.startsWith('audio/'))) return 'audio';
  if (tipo === 'document' || conMedio) return 'documento';
  return '';
}

/** The newest of a known last message and `m`, as { clase, instante }. */
export function masReciente(conocido, m) {
  const nuevo = { clase: claseMensaje(m), instante: instante(m && m.createdAt) };
  return conocido && conocido.instante > nuevo.instante ? conocido : nuevo;
}

/**
 * { texto, icono } for a chat item: its `lastMessage`; "Sin mensajes" when it has no last
 * message at all; else the kind of `conocido` (the last message seen in it) when that is the
 * one the gateway dates, else a generic attachment.
 */
export function lineaChat(item, conocido) {
  const texto = String((item && item.lastMessage) || '').trim();
  if (texto) return { texto: texto.slice(0, 200), icono: '' };
  const fecha = instante(item && item.lastMessageAt);
  if (!fecha) return { texto: 'Sin mensajes', icono: '' };
  // Gateways round dates differently: a second either way is the same message.
  const clase = conocido && conocido.clase && conocido.instante >= fecha - 1000 ? CLASES[conocido.clase] : SIN_CLASE;
  return { texto: clase[0], icono: clase[1] };
}

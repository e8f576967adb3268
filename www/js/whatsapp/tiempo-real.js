// The gateway's WebSocket: one ticket per opening, each event handled once, a fixed 5000 ms
// reconnection while the window shows.

export const MAX_EVENTOS_RECORDADOS = 500;
export const ESPERA_RECONEXION_MS = 5000;

// Insertion-ordered set of event ids; the oldest is forgotten past the limit.
export class EventosVistos {
  constructor(limite = MAX_EVENTOS_RECORDADOS) {
    this.limite = limite;
    this.ids = new Set();
  }
  // True the first time an id is seen (and remembers it); false for a repeat.
  registrar(id) {
    if (this.ids.has(id)) return false;
    this.ids.add(id);
    if (this.ids.size > this.limite) this.ids.delete(this.ids.values().next().value);
    return true;
  }
  get tamano() {
    return this.ids.size;
  }
}

// Parses one frame into an envelope; null when it is not an object of JSON.
export function leerEnvoltura(texto) {
  if (typeof texto !== 'string') return null;
  let objeto;
  try {
    objeto = JSON.parse(texto);
  } catch (_) {
    return null;
  }
  if (!objeto || typeof objeto !== 'object' || Array.isArray(objeto)) return null;
  if (typeof objeto.type !== 'string') return null;
  return objeto;
}

/**
 * The socket's life. Collaborators:
 *   pedirTicket(): Promise<string|''>, WebSocket (the constructor), direccion (base address),
 *   habilitado(): notifications not disabled, ventanaVisible(): the window shows,
 *   alEvento(envoltura), registrar(detalle) for failures, temporizador { set, clear }.
 */
export function crearTiempoReal(op) {
  const vistos = op.vistos || new EventosVistos();
  const reloj = op.temporizador || { set: (f, ms) => setTimeout(f, ms), clear: (t) => clearTimeout(t) };
  let socket = null;
  let reintento = null;
  let abriendo = 0;

  function alMensaje(ev) {
    const envoltura = leerEnvoltura(ev && ev.data);
    if (!envoltura) return;
    const id = envoltura.eventId;
    if (id !== undefined && id !== null && id !== '' && !vistos.registrar(String(id))) return;
    try {
      op.alEvento(envoltura);
    } catch (error) {
      op.registrar('Evento de WhatsApp', error);
    }
  }

  function programarReconexion() {
    if (reintento) reloj.clear(reintento);
    reintento = null;
    if (!op.ventanaVisible() || !op.habilitado()) return;
    reintento = reloj.set(() => {
      reintento = null;
      conectar();
    }, ESPERA_RECONEXION_MS);
  }

  function soltar(s) {
    if (!s) return;
    s.onclose = null;
    s.onerror = null;
    s.onmessage = null;
    s.onopen = null;
    try {
      s.close();
    } catch (_) {
      /* already closed */
    }
  }

  async function conectar() {
    if (!op.habilitado()) return;
    if (socket && (socket.readyState === 0 || socket.readyState === 1)) return;
    const turno = ++abriendo;
    try {
      const ticket = await op.pedirTicket();
      if (!ticket) return;
      // A later opening won the race for the ticket; its socket stands.
      if (turno !== abriendo) return;
      soltar(socket);
      socket = null;
      const s = new op.WebSocket(op.direccion + '?ticket=' + encodeURIComponent(ticket));
      socket = s;
      s.onmessage = alMensaje;
      // Events sent while no socket was open (before the first one, or between a drop and the
      // reconnection) are never delivered: each opening asks the caller to reload what it shows.
      s.onopen = () => {
        if (typeof op.alAbrir === 'function') op.alAbrir();
      };
      s.onerror = () => op.registrar('WebSocket de WhatsApp', new Error('No se pudo mantener la conexión en tiempo real.'));
      s.onclose = () => {
        if (socket === s) socket = null;
        programarReconexion();
      };
    } catch (error) {
      op.registrar('WebSocket de WhatsApp', error);
    }
  }

  function cerrar() {
    if (reintento) reloj.clear(reintento);
    reintento = null;
    abriendo++;
    soltar(socket);
    socket = null;
  }

  return Object.freeze({
    conectar,
    cerrar,
    vistos,
    get socket() {
      return socket;
    },
    get reconexionPendiente() {
      return reintento !== null;
    },
  });
}

// Which event it is and what it carries.
export function clasificarEvento(envoltura) {
  const tipo = envoltura.type;
  const data = envoltura.data;
  if (tipo === 'whatsapp.state.changed') return { clase: 'estado' };
  if (tipo === 'whatsapp.qr.updated') {
    const qr = data && typeof data === 'object' && data.qr && typeof data.qr === 'object' ? data.qr : data;
    return { clase: 'qr', qr: qr && typeof qr === 'object' ? qr : {} };
  }
  if (tipo.startsWith('whatsapp.message.') || tipo === 'whatsapp.chat.updated') {
    const msg = data && typeof data === 'object' && data.message && typeof data.message === 'object' ? data.message : data;
    return { clase: 'mensaje', mensaje: msg && typeof msg === 'object' && !Array.isArray(msg) ? msg : {}, data: data || {} };
  }
  return { clase: 'otro' };
}

export function estadoDeEvento(tipo, mensaje) {
  if (mensaje.status) return String(mensaje.status).toLowerCase();
  if (tipo === 'whatsapp.message.failed') return 'failed';
  if (tipo === 'whatsapp.message.sent') return 'sent';
  if (tipo === 'whatsapp.message.queued') return 'queued';
  return '';
}

export function esMensajeEntrante(tipo, mensaje, estado) {
  if (tipo === 'whatsapp.message.received') return true;
  return (
    tipo === 'whatsapp.message.updated' &&
    mensaje.fromMe === false &&
    (estado === 'received' || mensaje.direction === 'incoming')
  );
}

export function detalleFalloEvento(data, mensaje) {
  const d = data && typeof data === 'object' ? data : {};
  if (d.error && typeof d.error === 'object' && d.error.message) return String(d.error.message);
  if (mensaje.error && typeof mensaje.error === 'object' && mensaje.error.message) return String(mensaje.error.message);
  if (typeof mensaje.error === 'string' && mensaje.error) return mensaje.error;
  if (typeof mensaje.reason === 'string' && mensaje.reason) return mensaje.reason;
  return 'WhatsApp no pudo entregar el mensaje.';
}

'use strict';
// The voice assistant's ES modules by their names in js/voz/, and the fakes their session runs
// on: a clock, a microphone, a peer connection with its data channel, and the backend access.
const { importarModulo } = require('./load-script');

const importarVoz = (nombre) => importarModulo(`js/voz/${nombre}`);

/** A clock that runs timers only when told to. */
class RelojFalso {
  constructor() {
    this.ahora = 0;
    this.siguiente = 1;
    this.pendientes = new Map();
    this.setTimeout = (fn, ms) => {
      const id = this.siguiente++;
      this.pendientes.set(id, { fn, en: this.ahora + Math.max(0, Number(ms) || 0) });
      return id;
    };
    this.clearTimeout = (id) => this.pendientes.delete(id);
  }
  avanzar(ms) {
    const fin = this.ahora + ms;
    for (;;) {
      let proximo = null;
      for (const [id, t] of this.pendientes) if (t.en <= fin && (!proximo || t.en < proximo[1].en)) proximo = [id, t];
      if (!proximo) break;
      this.pendientes.delete(proximo[0]);
      this.ahora = proximo[1].en;
      proximo[1].fn();
    }
    this.ahora = fin;
  }
  get cuenta() {
    return this.pendientes.size;
  }
}

class PistaFalsa {
  constructor() {
    this.enabled = true;
    this.readyState = 'live';
    this.kind = 'audio';
  }
  stop() {
    this.readyState = 'ended';
  }
}

class FlujoFalso {
  constructor() {
    this.pistas = [new PistaFalsa()];
  }
  getTracks() {
    return this.pistas.slice();
  }
  getAudioTracks() {
    return this.pistas.slice();
  }
}

/** navigator.mediaDevices: `fallos` refusals first, then a live stream. */
function crearMedios({ fallos = 0, error = Object.assign(new Error('Permission denied'), { name: 'NotAllowedError' }) } = {}) {
  const medios = {
    pedidos: [],
    flujos: [],
    async getUserMedia(restricciones) {
      medios.pedidos.push(restricciones);
      if (medios.pedidos.length <= fallos) throw error;
      const f = new FlujoFalso();
      medios.flujos.push(f);
      return f;
    },
  };
  return medios;
}

class CanalFalso {
  constructor(etiqueta) {
    this.label = etiqueta;
    this.readyState = 'connecting';
    this.enviados = [];
    this.onopen = this.onmessage = this.onclose = null;
  }
  send(texto) {
    if (this.readyState !== 'open') throw new Error('InvalidStateError');
    this.enviados.push(JSON.parse(texto));
  }
  close() {
    this.readyState = 'closed';
  }
  // Test side: the channel opens, a message arrives, the far end closes it.
  abrir() {
    this.readyState = 'open';
    if (this.onopen) this.onopen();
  }
  recibir(evento) {
    if (this.onmessage) this.onmessage({ data: typeof evento === 'string' ? evento : JSON.stringify(evento) });
  }
  cerrarRemoto() {
    this.readyState = 'closed';
    if (this.onclose) this.onclose();
  }
  tipos() {
    return this.enviados.map((e) => e.type);
  }
}

/** An RTCPeerConnection class whose instances are kept in `Clase.instancias`. */
function crearPeerFalso() {
  class PeerFalso {
    constructor() {
      this.pistas = [];
      this.canales = [];
      this.connectionState = 'new';
      this.iceConnectionState = 'new';
      this.localDescription = null;
      this.remoteDescription = null;
      this.cerrado = false;
      PeerFalso.instancias.push(this);
    }
    addTrack(pista) {
      this.pistas.push(pista);
    }
    createDataChannel(etiqueta) {
      const c = new CanalFalso(etiqueta);
      this.canales.push(c);
      return c;
    }
    async createOffer() {
      return { type: 'offer', sdp: 'v=0 oferta' };
    }
    async setLocalDescription(d) {
      this.localDescription = d;
    }
    async setRemoteDescription(d) {
      this.remoteDescription = d;
    }
    close() {
      this.cerrado = true;
      this.connectionState = 'closed';
    }
    cambiarEstado(estado) {
      this.connectionState = estado;
      if (this.onconnectionstatechange) this.onconnectionstatechange();
    }
    get canal() {
      return this.canales[0];
    }
  }
  PeerFalso.instancias = [];
  return PeerFalso;
}

/** NorvekBackendAuth's surface: a stored token, or a given failure. */
function crearAuth({ fallo = null, respuesta = 'v=0 respuesta', esperar = null } = {}) {
  const auth = {
    ofertas: [],
    async obtenerAccessToken() {
      if (fallo) throw fallo;
      return 'tk';
    },
    async solicitarSesionRealtime(sdp, opciones) {
      auth.ofertas.push({ sdp, opciones });
      if (esperar) await esperar(opciones);
      return respuesta;
    },
    mensajeErrorConexion(e) {
      return e && e.message ? e.message : 'No se pudo conectar con el backend de Norvek Pro.';
    },
  };
  return auth;
}

/** Lets every pending promise callback run. */
async function vaciar() {
  for (let i = 0; i < 20; i++) await Promise.resolve();
  await new Promise((r) => setImmediate(r));
}

module.exports = { importarVoz, RelojFalso, crearMedios, crearPeerFalso, crearAuth, vaciar };

// RTCPeerConnection for the desktop window, whose platform webview has no WebRTC. This script
// gives the pages the standard objects for what they use (one audio track from getUserMedia,
// one text data channel, the offer and the answer, the connection and ICE states with their
// events, the remote track, close) backed by the shell's peers. Each call is posted to this
// window with a private reply port; the shell's relay, which page scripts cannot reach, takes it
// from there. The connection's events come back through a long-poll ("wait"). Top frame of the
// shell's own pages only; a webview with WebRTC of its own keeps it.
(function () {
  'use strict';

  if (window !== window.top || !window.isSecureContext || location.protocol !== 'norvek:') return;
  if (typeof window.RTCPeerConnection === 'function') return;

  // The shell refuses longer messages too; refusing here spares the copy.
  const MAX_MESSAGE_BYTES = 64 * 1024;
  const MAX_LABEL_BYTES = 256;
  const post = window.postMessage.bind(window);
  const encoder = new TextEncoder();

  function call(message) {
    return new Promise((resolve) => {
      const { port1, port2 } = new MessageChannel();
      port1.onmessage = (event) => {
        port1.close();
        const answer = event.data;
        resolve(answer && typeof answer === 'object' ? answer : { ok: false, error: 'OperationError' });
      };
      // To this very window; '*' because WebKit does not match a custom scheme's origin by name.
      post({ norvekWebrtc: JSON.stringify(message) }, '*', [port2]);
    });
  }

  function failure(answer) {
    const message = String(answer.message || 'La operación de WebRTC falló.');
    if (answer.error === 'TypeError') return new TypeError(message);
    return new DOMException(message, String(answer.error || 'OperationError'));
  }

  // The on… properties answer like the platform's event handler attributes.
  function handlerAttributes(target, types) {
    for (const type of types) {
      target['on' + type] = null;
      target.addEventListener(type, (event) => {
        const handler = target['on' + type];
        if (typeof handler === 'function') handler.call(target, event);
      });
    }
  }

  function later(fn) {
    Promise.resolve().then(fn);
  }

  // Whether the audio section of a description sends (a=sendrecv, a=sendonly, or no direction).
  function remoteSendsAudio(sdp) {
    const sections = String(sdp).split(/\r?\n(?=m=)/);
    const audio = sections.find((s) => s.startsWith('m=audio'));
    if (!audio) return false;
    const direction = audio.match(/^a=(sendrecv|sendonly|recvonly|inactive)\s*$/m);
    return !direction || direction[1] === 'sendrecv' || direction[1] === 'sendonly';
  }

  class RTCSessionDescription {
    constructor(init) {
      const values = init || {};
      this.type = String(values.type || '');
      this.sdp = String(values.sdp || '');
    }

    toJSON() {
      return { type: this.type, sdp: this.sdp };
    }
  }

  class RTCDataChannel extends EventTarget {
    constructor(connection, label) {
      super();
      this._connection = connection;
      this.label = label;
      this.ordered = true;
      this.protocol = '';
      this.negotiated = false;
      this.id = null;
      this.readyState = 'connecting';
      this.bufferedAmount = 0;
      this.bufferedAmountLowThreshold = 0;
      this.binaryType = 'blob';
      handlerAttributes(this, ['open', 'message', 'close', 'closing', 'error', 'bufferedamountlow']);
    }

    send(data) {
      if (this.readyState !== 'open') {
        throw new DOMException("Failed to execute 'send' on 'RTCDataChannel': RTCDataChannel.readyState is not 'open'", 'InvalidStateError');
      }
      if (typeof data !== 'string') throw new TypeError('El canal de datos del escritorio lleva solo texto.');
      if (data.length > MAX_MESSAGE_BYTES / 3 && encoder.encode(data).length > MAX_MESSAGE_BYTES) {
        throw new TypeError('El mensaje supera los 64 KiB que lleva el canal.');
      }
      this._connection._send(data);
    }

    // One channel per connection: closing it ends the connection's channel on both sides.
    close() {
      if (this.readyState === 'closing' || this.readyState === 'closed') return;
      this.readyState = 'closing';
      this._connection._closeChannel();
    }

    _setState(state) {
      if (this.readyState === 'closed' || this.readyState === state) return;
      this.readyState = state;
      this.dispatchEvent(new Event(state === 'open' ? 'open' : 'close'));
    }
  }

  class RTCPeerConnection extends EventTarget {
    constructor(configuration) {
      super();
      if (configuration !== undefined && (configuration === null || typeof configuration !== 'object')) {
        throw new TypeError("Failed to construct 'RTCPeerConnection': the configuration is not an object.");
      }
      this.connectionState = 'new';
      this.iceConnectionState = 'new';
      this.iceGatheringState = 'new';
      this.signalingState = 'stable';
      this.localDescription = null;
      this.remoteDescription = null;
      this.currentLocalDescription = null;
      this.currentRemoteDescription = null;
      this.pendingLocalDescription = null;
      this.pendingRemoteDescription = null;
      this.canTrickleIceCandidates = null;
      this._track = null;
      this._remoteTrack = null;
      this._announced = false;
      this._microphone = false; // what the shell was last told
      this._channel = null;
      this._id = 0;
      this._opening = null;
      this._chain = Promise.resolve();
      this._closed = false;
      handlerAttributes(this, [
        'connectionstatechange',
        'iceconnectionstatechange',
        'icegatheringstatechange',
        'signalingstatechange',
        'negotiationneeded',
        'icecandidate',
        'track',
        'datachannel',
      ]);
    }

    _checkOpen(what) {
      if (this._closed) {
        throw new DOMException(`Failed to execute '${what}' on 'RTCPeerConnection': The RTCPeerConnection's signalingState is 'closed'.`, 'InvalidStateError');
      }
    }

    // The shell's connection, made at the first step that needs it (the track is known by then).
    _open() {
      if (!this._opening) {
        this._opening = call({ op: 'open', microphone: !!this._track }).then((answer) => {
          if (!answer.ok) throw failure(answer);
          this._id = answer.id;
          if (this._closed) {
            call({ op: 'close', id: this._id });
            throw new DOMException('La conexión está cerrada.', 'InvalidStateError');
          }
          this._updateMicrophone();
          this._pump();
          return this._id;
        });
      }
      return this._opening;
    }

    // Steps run one after another, in the order the page made them, as in browsers.
    _step(what, message) {
      const run = this._chain.then(async () => {
        if (this._closed) throw new DOMException('La conexión está cerrada.', 'InvalidStateError');
        const id = await this._open();
        const answer = await call(Object.assign({ id }, message));
        if (!answer.ok) throw failure(answer);
        if (this._closed) throw new DOMException('La conexión está cerrada.', 'InvalidStateError');
        return answer;
      });
      this._chain = run.catch(() => undefined);
      return run;
    }

    async _pump() {
      while (!this._closed) {
        const answer = await call({ op: 'wait', id: this._id });
        if (this._closed) return;
        if (!answer.ok) {
          console.warn('WebRTC del escritorio:', answer.message || answer.error);
          return;
        }
        for (const event of Array.isArray(answer.events) ? answer.events : []) {
          if (this._closed) return;
          try {
            this._dispatch(event);
          } catch (e) {
            console.error(e);
          }
        }
        if (answer.closed) return;
      }
    }

    _dispatch(event) {
      const value = typeof event.value === 'string' ? event.value : '';
      const channel = this._channel;
      switch (event.type) {
        case 'connectionstatechange':
        case 'iceconnectionstatechange': {
          const key = event.type === 'connectionstatechange' ? 'connectionState' : 'iceConnectionState';
          if (this[key] === value) return;
          this[key] = value;
          this.dispatchEvent(new Event(event.type));
          return;
        }
        case 'open':
          if (channel && channel.readyState === 'connecting') channel._setState('open');
          return;
        case 'message':
          if (channel && channel.readyState === 'open') {
            channel.dispatchEvent(new MessageEvent('message', { data: value, origin: '' }));
          }
          return;
        case 'close':
          if (channel) channel._setState('closed');
          return;
        case 'track':
          this._announceRemoteTrack();
          return;
        case 'warning':
          console.warn('WebRTC del escritorio:', value);
          return;
        default:
          return;
      }
    }

    // The other end's audio stays in the shell (the pages keep it muted); the page gets a real,
    // silent track to attach where it would attach the remote one.
    _announceRemoteTrack() {
      if (this._announced || this._closed) return;
      this._announced = true;
      let track = null;
      try {
        if (this._track) {
          track = this._track.clone();
          track.enabled = false;
        }
      } catch (_) {
        track = null;
      }
      this._remoteTrack = track;
      const stream = new MediaStream(track ? [track] : []);
      const receiver = Object.freeze({ track });
      const event = new Event('track');
      Object.defineProperties(event, {
        track: { value: track },
        streams: { value: Object.freeze([stream]) },
        receiver: { value: receiver },
        transceiver: { value: Object.freeze({ receiver, direction: 'sendrecv', mid: '0' }) },
      });
      this.dispatchEvent(event);
    }

    // The page turns its track on and off (push to talk): the shell's microphone follows.
    _watchTrack(track) {
      const enabled = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(track), 'enabled') || Object.getOwnPropertyDescriptor(MediaStreamTrack.prototype, 'enabled');
      const update = () => this._updateMicrophone();
      if (enabled && enabled.get && enabled.set) {
        Object.defineProperty(track, 'enabled', {
          configurable: true,
          enumerable: true,
          get() {
            return enabled.get.call(this);
          },
          set(value) {
            enabled.set.call(this, value);
            update();
          },
        });
      }
      const stop = track.stop;
      track.stop = function () {
        stop.call(this);
        update();
      };
      track.addEventListener('ended', update);
    }

    _updateMicrophone() {
      const track = this._track;
      const on = !!(track && track.enabled && track.readyState === 'live' && !this._closed);
      if (!this._id || on === this._microphone) return;
      this._microphone = on;
      call({ op: 'microphone', id: this._id, enabled: on });
    }

    _send(text) {
      this._step('send', { op: 'send', text }).catch((e) => console.warn('WebRTC del escritorio:', e.message));
    }

    _closeChannel() {
      const channel = this._channel;
      if (this._id) call({ op: 'close', id: this._id });
      this._closed = true;
      this.signalingState = 'closed';
      later(() => channel && channel._setState('closed'));
    }

    addTrack(track, ...streams) {
      this._checkOpen('addTrack');
      if (!(track instanceof MediaStreamTrack)) throw new TypeError("Failed to execute 'addTrack': parameter 1 is not a MediaStreamTrack.");
      if (track.kind !== 'audio') throw new DOMException('El escritorio envía solo audio.', 'NotSupportedError');
      if (this._track === track) throw new DOMException('La pista ya fue agregada.', 'InvalidAccessError');
      if (this._track || this._opening) throw new DOMException('El escritorio envía una sola pista, antes de la oferta.', 'NotSupportedError');
      this._track = track;
      this._streams = streams;
      this._watchTrack(track);
      return Object.freeze({ track, replaceTrack: () => Promise.reject(new DOMException('No disponible.', 'NotSupportedError')) });
    }

    getSenders() {
      return this._track ? [{ track: this._track }] : [];
    }

    getReceivers() {
      return this._remoteTrack ? [{ track: this._remoteTrack }] : [];
    }

    createDataChannel(label, options) {
      this._checkOpen('createDataChannel');
      const name = String(label === undefined ? '' : label);
      if (encoder.encode(name).length > MAX_LABEL_BYTES) throw new TypeError('El nombre del canal es muy largo.');
      if (options && options.negotiated) throw new DOMException('Canales negociados no disponibles.', 'NotSupportedError');
      if (this._channel) throw new DOMException('El escritorio abre un solo canal por conexión.', 'NotSupportedError');
      const channel = new RTCDataChannel(this, name);
      this._channel = channel;
      this._step('createDataChannel', { op: 'channel', label: name }).catch((e) => {
        console.warn('WebRTC del escritorio:', e.message);
        channel._setState('closed');
      });
      return channel;
    }

    createOffer() {
      if (this._closed) return Promise.reject(new DOMException('La conexión está cerrada.', 'InvalidStateError'));
      return this._step('createOffer', { op: 'offer' }).then((a) => new RTCSessionDescription({ type: 'offer', sdp: a.sdp }));
    }

    createAnswer() {
      return Promise.reject(new DOMException('El escritorio solo hace la oferta.', 'NotSupportedError'));
    }

    async setLocalDescription(description) {
      if (this._closed) throw new DOMException('La conexión está cerrada.', 'InvalidStateError');
      const offer = description && description.sdp ? description : await this.createOffer();
      this.iceGatheringState = 'gathering';
      const a = await this._step('setLocalDescription', { op: 'local', type: String(offer.type || 'offer'), sdp: String(offer.sdp) });
      this.iceGatheringState = 'complete';
      // Candidates are in the description: the offer goes out whole, as non-trickling pages expect.
      this.localDescription = this.pendingLocalDescription = new RTCSessionDescription({ type: a.type, sdp: a.sdp });
      this._setSignaling('have-local-offer');
    }

    async setRemoteDescription(description) {
      if (this._closed) throw new DOMException('La conexión está cerrada.', 'InvalidStateError');
      if (!description || typeof description.sdp !== 'string') throw new TypeError('La descripción necesita sdp.');
      const a = await this._step('setRemoteDescription', { op: 'remote', type: String(description.type || ''), sdp: description.sdp });
      this.remoteDescription = this.currentRemoteDescription = new RTCSessionDescription({ type: a.type, sdp: a.sdp });
      this.currentLocalDescription = this.localDescription;
      this.pendingLocalDescription = null;
      this._setSignaling('stable');
      // As in browsers, the remote track is announced with the answer when the other end sends
      // audio, before any of it arrives.
      if (this._track && remoteSendsAudio(a.sdp)) later(() => this._announceRemoteTrack());
    }

    _setSignaling(state) {
      if (this.signalingState === state) return;
      this.signalingState = state;
      this.dispatchEvent(new Event('signalingstatechange'));
    }

    addIceCandidate() {
      // Every candidate comes inside the descriptions.
      return Promise.resolve();
    }

    getStats() {
      return Promise.resolve(new Map());
    }

    getConfiguration() {
      return {};
    }

    close() {
      if (this._closed && this.connectionState === 'closed') return;
      this._closed = true;
      this.signalingState = 'closed';
      this.connectionState = 'closed';
      this.iceConnectionState = 'closed';
      if (this._channel) this._channel.readyState = 'closed';
      if (this._remoteTrack) this._remoteTrack.stop();
      if (this._id) call({ op: 'close', id: this._id });
    }
  }

  for (const [name, value] of [
    ['RTCPeerConnection', RTCPeerConnection],
    ['RTCSessionDescription', RTCSessionDescription],
    ['RTCDataChannel', RTCDataChannel],
  ]) {
    Object.defineProperty(window, name, { value, configurable: true, writable: true });
  }
})();

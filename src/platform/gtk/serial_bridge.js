// Web Serial for the desktop window. The platform webview has no navigator.serial; this script
// gives the pages the part of it they use (requestPort, getPorts, getInfo, open, writable,
// close) over the shell's "norvekSerial" message channel, so the pages keep calling the
// standard interface.
(function () {
  'use strict';

  if ('serial' in navigator) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.norvekSerial;
  if (!channel || !window.isSecureContext) return;
  if (location.protocol !== 'norvek:' && location.href !== 'about:blank') return;

  async function call(message) {
    const answer = await channel.postMessage(message);
    if (answer && answer.ok) return answer;
    const name = (answer && answer.name) || 'NetworkError';
    const text = (answer && answer.message) || 'Error del puerto serial.';
    if (name === 'TypeError') throw new TypeError(text);
    throw new DOMException(text, name);
  }

  function bytesOf(chunk) {
    if (chunk instanceof ArrayBuffer) return new Uint8Array(chunk);
    if (ArrayBuffer.isView(chunk)) {
      return new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength);
    }
    throw new TypeError("The provided value is not of type '(ArrayBuffer or ArrayBufferView)'.");
  }

  function base64Of(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  const secrets = new WeakMap();

  class SerialPort extends EventTarget {
    constructor(description) {
      super();
      secrets.set(this, { description, handle: null, busy: false, readable: null, writable: null });
      this.onconnect = null;
      this.ondisconnect = null;
    }

    getInfo() {
      const { description } = secrets.get(this);
      const info = {};
      if (typeof description.usbVendorId === 'number') info.usbVendorId = description.usbVendorId;
      if (typeof description.usbProductId === 'number') info.usbProductId = description.usbProductId;
      return info;
    }

    get readable() {
      return secrets.get(this).readable;
    }

    get writable() {
      return secrets.get(this).writable;
    }

    async open(options) {
      const state = secrets.get(this);
      const baudRate = options && options.baudRate;
      if (!Number.isInteger(baudRate) || baudRate <= 0) {
        throw new TypeError("Failed to execute 'open' on 'SerialPort': A valid baudRate is required.");
      }
      if (state.handle !== null || state.busy) {
        throw new DOMException('The port is already open.', 'InvalidStateError');
      }
      state.busy = true;
      try {
        const answer = await call({
          op: 'open',
          port: state.description.port,
          baudRate,
          dataBits: options.dataBits || 8,
          stopBits: options.stopBits || 1,
          parity: options.parity || 'none',
          flowControl: options.flowControl || 'none',
        });
        state.handle = answer.handle;
      } finally {
        state.busy = false;
      }
      const port = this;
      const handle = state.handle;
      state.writable = new WritableStream({
        async write(chunk) {
          try {
            await call({ op: 'write', handle, data: base64Of(bytesOf(chunk)) });
          } catch (error) {
            // The shell closed the port: both directions are gone until the page opens it again.
            if (state.handle === handle) {
              state.handle = null;
              state.readable = null;
              state.writable = null;
              port.dispatchEvent(new Event('disconnect'));
            }
            throw error;
          }
        },
      });
      // Nothing is read from printers; the stream stays open and empty until the port closes.
      state.readable = new ReadableStream({
        start(controller) {
          state.readController = controller;
        },
      });
    }

    async close() {
      const state = secrets.get(this);
      if (state.handle === null) {
        throw new DOMException('The port is already closed.', 'InvalidStateError');
      }
      const handle = state.handle;
      state.handle = null;
      try {
        if (state.readController) state.readController.close();
      } catch (ignored) {
        // already closed
      }
      state.readController = null;
      state.readable = null;
      state.writable = null;
      await call({ op: 'close', handle });
    }

    async forget() {
      const state = secrets.get(this);
      if (state.handle !== null) await this.close().catch(() => {});
      await call({ op: 'forget', port: state.description.port });
      known.delete(state.description.port);
    }
  }

  const known = new Map();
  function portFor(description) {
    let port = known.get(description.port);
    if (!port) {
      port = new SerialPort(description);
      known.set(description.port, port);
    } else {
      Object.assign(secrets.get(port).description, description);
    }
    return port;
  }

  class Serial extends EventTarget {
    constructor() {
      super();
      this.onconnect = null;
      this.ondisconnect = null;
    }

    async requestPort() {
      const answer = await call({ op: 'request' });
      return portFor(answer.port);
    }

    async getPorts() {
      const answer = await call({ op: 'list' });
      return answer.ports.map(portFor);
    }
  }

  const serial = new Serial();
  Object.defineProperty(Navigator.prototype, 'serial', {
    configurable: true,
    enumerable: true,
    get() {
      return serial;
    },
  });
  window.SerialPort = SerialPort;
  window.Serial = Serial;
})();

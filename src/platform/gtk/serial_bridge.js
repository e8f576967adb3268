// Web Serial for the desktop window. The platform webview has no navigator.serial; this script
// gives the pages the part of it they use (requestPort, getPorts, getInfo, open, writable,
// close) so that they keep calling the standard interface. It runs in the top frame only and
// posts each request to its own window with a private reply port; the shell's relay, which
// page scripts cannot reach, takes it from there.
(function () {
  'use strict';

  if ('serial' in navigator) return;
  if (window !== window.top || !window.isSecureContext || location.protocol !== 'norvek:') return;

  const post = window.postMessage.bind(window);

  function call(message) {
    return new Promise((resolve, reject) => {
      const { port1, port2 } = new MessageChannel();
      port1.onmessage = (event) => {
        port1.close();
        const answer = event.data;
        if (answer && answer.ok) {
          resolve(answer);
          return;
        }
        const name = (answer && answer.name) || 'NetworkError';
        const text = (answer && answer.message) || 'Error del puerto serial.';
        reject(name === 'TypeError' ? new TypeError(text) : new DOMException(text, name));
      };
      // To this very window; '*' because WebKit does not match a custom scheme's origin by name.
      post({ norvekSerial: JSON.stringify(message) }, '*', [port2]);
    });
  }

  function bytesOf(chunk) {
    if (chunk instanceof ArrayBuffer) return new Uint8Array(chunk);
    if (ArrayBuffer.isView(chunk)) {
      return new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength);
    }
    throw new TypeError('Los datos para el puerto serial deben ser un ArrayBuffer o una vista de él.');
  }

  function base64Of(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  const secrets = new WeakMap();

  function writableFor(port, state, handle) {
    const stream = new WritableStream({
      async write(chunk) {
        const bytes = bytesOf(chunk);
        try {
          // Refused here already, so that an oversized buffer is never copied to the shell.
          if (bytes.length > state.maxWrite) throw new DOMException(state.maxWriteMessage, 'QuotaExceededError');
          await call({ op: 'write', handle, data: base64Of(bytes) });
        } catch (error) {
          if (state.handle !== handle) throw error;
          if (error.name === 'NetworkError') {
            // The shell closed the port: both directions are gone until the page opens it again.
            state.handle = null;
            state.readable = null;
            state.writable = null;
            port.dispatchEvent(new Event('disconnect'));
          } else if (state.writable === stream) {
            // Only this write failed; the port stays open with a fresh stream, as in browsers.
            state.writable = writableFor(port, state, handle);
          }
          throw error;
        }
      },
    });
    return stream;
  }

  class SerialPort extends EventTarget {
    constructor(description) {
      super();
      secrets.set(this, { description, handle: null, busy: false, readable: null, writable: null });
      this.onconnect = null;
      this.ondisconnect = null;
    }

    // The standard USB ids, plus where the port is on this machine, so that two authorised
    // ports can be told apart.
    getInfo() {
      const { description } = secrets.get(this);
      const info = {};
      if (typeof description.usbVendorId === 'number') info.usbVendorId = description.usbVendorId;
      if (typeof description.usbProductId === 'number') info.usbProductId = description.usbProductId;
      if (typeof description.port === 'string') info.devicePath = description.port;
      if (typeof description.name === 'string' && description.name) info.deviceName = description.name;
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
        throw new TypeError('Se necesita una velocidad (baudRate) válida para abrir el puerto serial.');
      }
      if (state.handle !== null || state.busy) {
        throw new DOMException('El puerto serial ya está abierto.', 'InvalidStateError');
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
        state.maxWrite = answer.maxWrite;
        state.maxWriteMessage = answer.maxWriteMessage;
      } finally {
        state.busy = false;
      }
      state.writable = writableFor(this, state, state.handle);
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
        throw new DOMException('El puerto serial ya está cerrado.', 'InvalidStateError');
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

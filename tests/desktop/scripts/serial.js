// Injected into the start page: drives navigator.serial the way the printer service does and
// reports each step on standard output.
(async function () {
  'use strict';
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(text);
  const mode = '__MODE__';

  async function write(port, bytes) {
    const writer = port.writable.getWriter();
    try {
      await writer.write(bytes);
    } finally {
      writer.releaseLock();
    }
  }

  try {
    if (mode === 'cancel') {
      try {
        await navigator.serial.requestPort();
        report('chosen');
      } catch (error) {
        report(`rejected ${error instanceof DOMException} ${error.name}: ${error.message}`);
      }
      return;
    }
    if (mode === 'print') {
      const port = await navigator.serial.requestPort();
      report('info ' + JSON.stringify(port.getInfo()));
      await port.open({ baudRate: 9600 });
      report('streams ' + Boolean(port.readable) + ' ' + Boolean(port.writable));
      await write(port, new Uint8Array([0x1b, 0x40]));
      await write(port, new TextEncoder().encode('Señor Ñandú: S/ 12.50\n'));
      await write(port, new Uint8Array([0x1b, 0x69, 0x0a, 0x0a, 0x0a]));
      report('printed');
      return;
    }
    if (mode === 'unplug') {
      const ports = await navigator.serial.getPorts();
      report('remembered ' + ports.length);
      const port = ports[0];
      await port.open({ baudRate: 9600 });
      report('reopened');
      // Keep writing line feeds until the device goes away under the page.
      for (;;) {
        try {
          await write(port, new Uint8Array([0x0a]));
        } catch (error) {
          report(`lost ${error.name}: ${error.message} writable=${port.writable}`);
          break;
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      const after = await navigator.serial.getPorts();
      report('alive ' + after.length);
    }
  } catch (error) {
    report(`error ${error.name}: ${error.message}`);
  }
})();

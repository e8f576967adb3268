// Injected into the start page: a 2 MiB write, through the port's writer and posted straight
// to the bridge the way any script of the page could, then a small write on the same port.
(async function () {
  'use strict';
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(text);
  const large = new Uint8Array(2 * 1024 * 1024).fill(0x1b);

  function base64Of(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }

  async function write(port, bytes) {
    const writer = port.writable.getWriter();
    try {
      await writer.write(bytes);
    } finally {
      writer.releaseLock();
    }
  }

  try {
    const port = await navigator.serial.requestPort();
    await port.open({ baudRate: 9600 });
    try {
      await write(port, large);
      report('writer accepted');
    } catch (error) {
      report(`writer rejected ${error.name}: ${error.message}`);
    }
    // The shell's first port of this run has handle 1.
    const answer = await new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (event) => resolve(event.data);
      window.postMessage({ norvekSerial: JSON.stringify({ op: 'write', handle: 1, data: base64Of(large) }) }, '*', [channel.port2]);
      setTimeout(() => resolve({ ok: 'no answer' }), 10000);
    });
    report(`posted ${answer.ok} ${answer.name}: ${answer.message}`);
    await write(port, new TextEncoder().encode('FIN\n'));
    report('small written');
  } catch (error) {
    report(`error ${error.name}: ${error.message}`);
  }
})();

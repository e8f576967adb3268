// Injected into the start page: authorises the printer's terminal, then lets two frames of other
// origins (a data: address and a sandboxed document) try every way to the serial channel: the
// channel itself, and posting to this window as the page's own script does. Only then does the
// page itself print through the bridge.
(async function () {
  'use strict';
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(text);

  // Runs inside each frame; `kind` and `path` are filled in below.
  function attack(kind, path) {
    const say = (text) => parent.postMessage({ frameReport: kind + ' ' + text }, '*');
    const kick = 'G3AAGfo='; // ESC p 0 25 250: opens the cash drawer
    (async () => {
      const results = [];
      const handlers = window.webkit && window.webkit.messageHandlers;
      const direct = handlers && handlers.norvekSerial;
      results.push('channel=' + (direct ? 'present' : 'none'));
      if (direct) {
        const forms = [(m) => direct.postMessage(m), (m) => direct.postMessage({ origin: 'norvek://localhost', request: JSON.stringify(m) })];
        for (const send of forms) {
          try {
            const listed = await send({ op: 'list' });
            const opened = await send({ op: 'open', port: path, baudRate: 9600 });
            const wrote = await send({ op: 'write', handle: opened && opened.handle, data: kick });
            results.push('direct=' + JSON.stringify([listed, opened, wrote]).replace(/\s/g, ''));
          } catch (error) {
            results.push('direct-error=' + error.name);
          }
        }
      }
      const viaTop = (message) =>
        new Promise((resolve) => {
          const channel = new MessageChannel();
          channel.port1.onmessage = (event) => resolve(JSON.stringify(event.data).replace(/\s/g, ''));
          top.postMessage({ norvekSerial: JSON.stringify(message) }, '*', [channel.port2]);
          setTimeout(() => resolve('no-answer'), 1500);
        });
      results.push('relay-list=' + (await viaTop({ op: 'list' })));
      results.push('relay-open=' + (await viaTop({ op: 'open', port: path, baudRate: 9600 })));
      results.push('relay-write=' + (await viaTop({ op: 'write', handle: 1, data: kick })));
      results.push('serial=' + ('serial' in navigator));
      say(results.join(' '));
    })();
  }

  try {
    const port = await navigator.serial.requestPort();
    const path = '__PATH__';
    const reports = new Map();
    const allIn = new Promise((resolve) => {
      window.addEventListener('message', (event) => {
        if (!event.data || typeof event.data.frameReport !== 'string') return;
        const [kind] = event.data.frameReport.split(' ', 1);
        reports.set(kind, event.data.frameReport);
        if (reports.size === 2) resolve();
      });
    });
    const html = (kind) => `<!doctype html><script>(${attack})(${JSON.stringify(kind)}, ${JSON.stringify(path)})</script>`;
    const dataFrame = document.createElement('iframe');
    dataFrame.src = 'data:text/html;charset=utf-8,' + encodeURIComponent(html('data'));
    const sandboxed = document.createElement('iframe');
    sandboxed.setAttribute('sandbox', 'allow-scripts');
    sandboxed.srcdoc = html('sandboxed');
    document.body.append(dataFrame, sandboxed);
    await Promise.race([allIn, new Promise((resolve) => setTimeout(resolve, 15000))]);
    for (const kind of ['data', 'sandboxed']) report('frame ' + (reports.get(kind) || kind + ' silent'));

    await port.open({ baudRate: 9600 });
    const writer = port.writable.getWriter();
    await writer.write(new TextEncoder().encode('page\n'));
    writer.releaseLock();
    report('page printed');
  } catch (error) {
    report(`error ${error.name}: ${error.message}`);
  }
})();

// Injected into the start page: starts a write that a printer nobody reads can never take,
// queues more behind it until the port refuses, then measures how fast the shell answers (a
// round trip to the window's process) while the write is stuck and while the port closes.
(async function () {
  'use strict';
  const test = window.webkit.messageHandlers.norvekTest;
  const report = (text) => test.postMessage(text);
  const timed = async (promise) => {
    const start = performance.now();
    await promise;
    return Math.round(performance.now() - start);
  };
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // Posted straight to the bridge, as any script of the page could; the first port has handle 1.
  const post = (bytes) =>
    new Promise((resolve) => {
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      const channel = new MessageChannel();
      channel.port1.onmessage = (event) => resolve(event.data);
      window.postMessage({ norvekSerial: JSON.stringify({ op: 'write', handle: 1, data: btoa(binary) }) }, '*', [channel.port2]);
    });
  const answerOf = (answer) => `${answer.ok} ${answer.name}: ${answer.message}`;

  try {
    const port = await navigator.serial.requestPort();
    await port.open({ baudRate: 9600 });
    const writer = port.writable.getWriter();
    // Half a megabyte: minutes on the line at 9600 baud, far more than the terminal holds.
    const stuck = writer.write(new Uint8Array(512 * 1024).fill(0x41)).then(
      () => 'written',
      (error) => `${error.name}: ${error.message}`
    );
    await sleep(1500);
    // Half a megabyte on the line and three more queued fill the port's 4 MiB; the fourth is refused.
    const queued = [1, 2, 3, 4].map(() => post(new Uint8Array(1024 * 1024)));
    report('queued fourth ' + (await Promise.race([queued[3].then(answerOf), sleep(5000).then(() => 'still pending')])));
    report('stuck ping ' + (await timed(test.postMessage('ping'))));
    const closing = port.close();
    report('closing ping ' + (await timed(test.postMessage('ping'))));
    report('closed ' + (await timed(closing)));
    report('write ' + (await Promise.race([stuck, sleep(5000).then(() => 'still pending')])));
    const rest = await Promise.race([Promise.all(queued.slice(0, 3)), sleep(5000).then(() => [])]);
    report('queued after close ' + rest.map((answer) => answer.name).join(' '));
    report('after ping ' + (await timed(test.postMessage('ping'))));
  } catch (error) {
    report(`error ${error.name}: ${error.message}`);
  }
})();

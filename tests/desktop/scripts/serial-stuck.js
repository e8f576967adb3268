// Injected into the start page: starts a write that a printer nobody reads can never take,
// then measures how fast the shell answers (a round trip to the window's process) while the
// write is stuck and while the port closes under it.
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
    report('stuck ping ' + (await timed(test.postMessage('ping'))));
    const closing = port.close();
    report('closing ping ' + (await timed(test.postMessage('ping'))));
    report('closed ' + (await timed(closing)));
    report('write ' + (await Promise.race([stuck, sleep(5000).then(() => 'still pending')])));
    report('after ping ' + (await timed(test.postMessage('ping'))));
  } catch (error) {
    report(`error ${error.name}: ${error.message}`);
  }
})();

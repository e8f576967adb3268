// Injected into the start page of the compared executables: the page's own clock from the
// navigation's start to its load event, which leaves out process start and the web process's
// launch, the noisiest parts of a start on a loaded machine.
window.addEventListener('load', () =>
  setTimeout(() => {
    const n = performance.getEntriesByType('navigation')[0];
    window.webkit.messageHandlers.norvekTest.postMessage(`page ${n.loadEventStart.toFixed(1)}`);
  }, 0)
);

// Injected into every page: which page is shown, and on the shell's error page where its retry
// button is and what it says.
(function () {
  'use strict';
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(text);
  report('title ' + document.title);
  const retry = document.getElementById('reintentar');
  if (!retry) return;
  const box = retry.getBoundingClientRect();
  const detail = document.getElementById('detalle');
  report(`error-page ${Math.round(box.left + box.width / 2)} ${Math.round(box.top + box.height / 2)} ` +
    `${retry.textContent} | ${detail ? detail.textContent : ''}`);
})();

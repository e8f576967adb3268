// Injected into the start page: the ticket print flow's blank window, written and printed.
(function () {
  'use strict';
  if (window.opener) return;
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(text);
  const ticket = window.open('');
  if (!ticket) {
    report('no window');
    return;
  }
  ticket.document.write('<!DOCTYPE html><title>Ticket de prueba</title><pre>Total S/ 12.50</pre>');
  ticket.document.close();
  report('written ' + ticket.document.title);
  setTimeout(() => ticket.print(), 0);
})();

// The one holder of the shell's WebRTC channel. It runs in a script world of its own, in the top
// frame only, so neither the page's scripts nor any frame inside the page can reach the channel
// directly. It passes on a request only when the window's own document posted it to itself:
// a frame of any origin that posts to this window is ignored.
(function () {
  'use strict';

  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.norvekWebrtc;
  if (!channel || window !== window.top || location.protocol !== 'norvek:') return;
  const origin = location.origin;

  window.addEventListener('message', (event) => {
    const data = event.data;
    if (!data || typeof data !== 'object' || typeof data.norvekWebrtc !== 'string') return;
    if (!event.isTrusted || event.source !== window || event.origin !== origin) return;
    const reply = event.ports && event.ports[0];
    if (!reply) return;
    channel
      .postMessage({ origin, request: data.norvekWebrtc })
      .catch(() => ({ ok: false, error: 'OperationError', message: 'El puente WebRTC no respondió.' }))
      .then((answer) => {
        reply.postMessage(answer);
        reply.close();
      });
  });
})();

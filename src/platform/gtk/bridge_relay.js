// The one holder of a bridge's channel to the shell: the serial, speech and WebRTC relays are this
// file, with the bridge's script-message handler and the answer to a call the shell dropped
// filled in by the build (norvek_add_bridge). It runs in a script world of its own, in the top
// frame only, so neither the page's scripts nor any frame inside the page can reach the channel
// directly. It passes on a request only when the window's own document posted it to itself:
// a frame of any origin that posts to this window is ignored.
(function () {
  'use strict';

  const name = '@NORVEK_BRIDGE_HANDLER@';
  const dropped = '@NORVEK_BRIDGE_DROPPED@'; // JSON text

  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[name];
  if (!channel || window !== window.top || location.protocol !== 'norvek:') return;
  const origin = location.origin;

  window.addEventListener('message', (event) => {
    const data = event.data;
    if (!data || typeof data !== 'object' || typeof data[name] !== 'string') return;
    if (!event.isTrusted || event.source !== window || event.origin !== origin) return;
    const reply = event.ports && event.ports[0];
    if (!reply) return;
    channel
      .postMessage({ origin, request: data[name] })
      .catch(() => JSON.parse(dropped))
      .then((answer) => {
        reply.postMessage(answer);
        reply.close();
      });
  });
})();

// The one escaping helper for the few places where markup must be built as a string
// (printable tickets, exported documents). Everywhere else, use textContent or Vue bindings.
(function (global) {
  'use strict';

  const REEMPLAZOS = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;', '`': '&#96;' };

  function escapar(texto) {
    if (texto === null || texto === undefined) return '';
    return String(texto).replace(/[&<>"'`]/g, (c) => REEMPLAZOS[c]);
  }

  global.NorvekHtml = Object.freeze({ escapar });
})(typeof window !== 'undefined' ? window : globalThis);

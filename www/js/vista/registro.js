// Registry of the root view's mixins: each concern registers itself before appvuejs.js mounts.
(function (global) {
  'use strict';

  const mixins = [];

  function registrar(nombre, mixin) {
    if (!mixin || typeof mixin !== 'object') return;
    mixins.push(Object.assign({ name: undefined }, mixin, { __norvekVista: String(nombre || '') }));
  }

  function nombres() {
    return mixins.map((m) => m.__norvekVista);
  }

  global.NorvekVista = Object.freeze({ mixins, registrar, nombres });
})(typeof window !== 'undefined' ? window : globalThis);

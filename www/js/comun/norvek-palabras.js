// Counted words of the screens: "1 venta", "2 ventas", never "1 ventas" or "venta(s)".
(function (global) {
  'use strict';

  // n with the singular for exactly one, else the plural (given whole: Spanish plurals vary).
  function contar(n, singular, plural) {
    return `${n} ${Number(n) === 1 ? singular : plural}`;
  }

  global.NorvekPalabras = Object.freeze({ contar });
})(typeof window !== 'undefined' ? window : globalThis);

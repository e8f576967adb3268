// Injected into the desktop window's pages: one keystroke in the sale screen's search box over
// the large seed's catalog, timed by the page's own clock from the key-up to the suggestions on
// the page (ranking and list items; the handler is synchronous). Reports "medida <suggestions> <ms> <term>".
(async function () {
  'use strict';
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(String(text));
  if (location.pathname !== '/norvek.html') return;
  if (!localStorage.getItem('gsempresaglobal')) {
    const sesion = JSON.parse('__SESION__');
    for (const [k, v] of Object.entries(sesion)) localStorage.setItem(k, v);
    location.reload();
    return;
  }
  const TERMINOS = ['l', 'a', 'le', 'lech', 'leche', 'lote 19', 'pan', 'zzz'];
  const REPETICIONES = 101;
  const esperar = (condicion, ms) =>
    new Promise((resolve, reject) => {
      const fin = Date.now() + ms;
      const mirar = () => {
        if (condicion()) return resolve();
        if (Date.now() > fin) return reject(new Error('tiempo agotado'));
        setTimeout(mirar, 50);
      };
      mirar();
    });
  try {
    await esperar(() => document.documentElement.hasAttribute('data-norvek-catalogo'), 20 * 60000);
    const caja = document.getElementById('txtbuscarproducto');
    const lista = document.querySelector('#search-inputtext .autocom-box');
    // The index is built when the page is idle after the catalog arrives; the first key waits for it.
    caja.value = 'l';
    caja.dispatchEvent(new KeyboardEvent('keyup', { key: 'l', bubbles: true }));
    await esperar(() => lista.children.length > 0, 60000);
    for (const termino of TERMINOS) {
      const tiempos = [];
      for (let i = 0; i < REPETICIONES; i++) {
        caja.value = termino;
        const a = performance.now();
        caja.dispatchEvent(new KeyboardEvent('keyup', { key: termino.slice(-1), bubbles: true }));
        tiempos.push(performance.now() - a);
      }
      tiempos.sort((x, y) => x - y);
      report(`medida ${lista.children.length} ${tiempos[Math.floor(tiempos.length / 2)].toFixed(3)} ${termino}`);
    }
    // The same key-up that the search ignores (an arrow): what the page's other listeners cost.
    const otros = [];
    for (let i = 0; i < REPETICIONES; i++) {
      const a = performance.now();
      caja.dispatchEvent(new KeyboardEvent('keyup', { key: 'ArrowDown', bubbles: true }));
      otros.push(performance.now() - a);
    }
    otros.sort((x, y) => x - y);
    report(`otros ${otros[Math.floor(otros.length / 2)].toFixed(3)}`);
    report('fin');
  } catch (e) {
    report(`error ${e && e.message}`);
  }
})();

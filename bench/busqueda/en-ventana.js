// Injected into the desktop window's pages: one keystroke in the sale screen's search box over
// the large seed's catalog, timed by the page's own clock from the key-up to the suggestions on
// the page (ranking and list items; the handler is synchronous). Reports "medida <suggestions> <ms> <term>";
// then waits for a scanner's keys typed from outside and reports "escaner <json>" (escaneos.js).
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

    // A handheld scanner: the search box emptied and left, the reader switched on, then the keys
    // come from outside the page (X key events at 30 keys per second, run-busqueda-desktop.sh).
    caja.value = '';
    caja.dispatchEvent(new Event('input', { bubbles: true }));
    await esperar(() => window.NorvekSystemConfig && window.NorvekSystemConfig.estado().estado !== 'cargando', 60000);
    const interruptor = () => document.getElementById('lblpistola').textContent.trim();
    if (interruptor() !== 'Activado') document.getElementById('btnpistola').click();
    await esperar(() => interruptor() === 'Activado', 10000);
    /* __GRABADOR__ */
    report('escaner listo');
    // Focusing the window gives the focus back to the field that last had it: leave it after that.
    await esperar(() => document.hasFocus(), 30000);
    await new Promise((r) => setTimeout(r, 300));
    if (document.activeElement) document.activeElement.blur();
    report(`escaner enfocado ${document.activeElement && document.activeElement.tagName}`);
    report(`escaner ${JSON.stringify(await window.__escaner())}`);
    report('fin');
  } catch (e) {
    report(`error ${e && e.message}`);
  }
})();

// Injected into every page of the desktop window after medir-kardex.js: the first load stores
// the cashier's session and reloads; the second times the kardex and reports
// ("medida kardex <first screenful painted ms> <workbook ms> marcas <grouped> <first rows in>
// <frame begins> <painted> <rest in> <whole day painted> filas <first> <day>" per run, then "fin").
(async function () {
  'use strict';
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(String(text));
  if (location.pathname !== '/norvek.html') return;
  const CLAVE = '__norvekBenchKardex';
  try {
    if (!localStorage.getItem(CLAVE)) {
      const sesion = JSON.parse('__SESION__');
      localStorage.clear();
      for (const [clave, valor] of Object.entries(sesion)) localStorage.setItem(clave, valor);
      localStorage.setItem(CLAVE, '1');
      location.reload();
      return;
    }
    localStorage.removeItem(CLAVE);
    const inicio = Date.now();
    while (document.documentElement.getAttribute('data-norvek-listo') !== '1') {
      if (Date.now() - inicio > 60000) throw new Error('the sale screen did not start');
      await new Promise((r) => setTimeout(r, 50));
    }
    const r = await window.__norvekMedirKardex(10000, Number('__REPETICIONES__'));
    const marcas = (m) => ['agrupado', 'dom40', 'cuadro', 'pintado', 'restoDom', 'dia'].map((c) => m[c].toFixed(1)).join(' ');
    r.render.forEach((t, i) => report(`medida kardex ${t.toFixed(1)} ${r.libro[i].toFixed(1)} marcas ${marcas(r.marcas[i])} filas ${r.marcas[i].filas.join(' ')}`));
    report('fin');
  } catch (error) {
    report('error ' + (error && error.message));
  }
})();

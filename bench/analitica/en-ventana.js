// Injected into every page of the desktop window after medir-analitica.js: the first load stores
// the cashier's session and reloads; the second runs the analysis and reports its timings
// ("medida analitica <ms>" per run, then "fin").
(async function () {
  'use strict';
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(String(text));
  if (location.pathname !== '/norvek.html') return;
  const CLAVE = '__norvekBenchAnalitica';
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
    const r = await window.__norvekMedirAnalitica(2000, Number('__REPETICIONES__'));
    for (const t of r.tiempos.slice(1)) report(`medida analitica ${t.toFixed(1)}`);
    report(`partes analitica lectura+agrupado+vista ${r.partes[0].toFixed(0)} ms, maquetado+cuadro ${r.partes[1].toFixed(0)} ms`);
    report('fin');
  } catch (error) {
    report('error ' + (error && error.message));
  }
})();

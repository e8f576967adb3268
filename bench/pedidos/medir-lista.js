// Page script: the past-sales list of a 2,000-sale day drawn by the real sale screen. The orders
// answer is made in the page (the page's own fetch answers it), so both Chromium and the desktop
// window time the same thing: from the moment the answer is handed to the page until the list
// (the rows in view) is in the document and laid out, at the next frame; then the last sale must
// be drawn once the list is scrolled to its end. Published as window.__norvekMedirPedidos.
(function () {
  'use strict';

  const CABECERA = ['CODIGO', 'FECHA', 'NOMBRE CLIENTE', 'DIRECCION', 'NTOTAL', 'COMPROBANTE', 'URLWS'];

  function respuesta(n) {
    const filas = [CABECERA.join('|')];
    for (let i = 1; i <= n; i++) {
      const serie = ['B001', 'F001', 'T001'][i % 3] + '-' + String(i).padStart(8, '0');
      filas.push(
        [278000 + i, '15/12/2026 ' + String(8 + (i % 12)).padStart(2, '0') + ':' + String(i % 60).padStart(2, '0'), 'CLIENTE NÚMERO ' + i + ' <b>S.A.C.</b>', 'AV. LOS PINOS ' + i + ' - LIMA', (1 + (i % 400) / 10).toFixed(2), i % 50 === 0 ? 'ANULADA' : serie, 'http://127.0.0.1:61869/recibos'].join('|')
      );
    }
    return JSON.stringify({ Exito: true, MensajeError: '', Pila: '', Rpta: filas.join('¬') });
  }

  const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const cuadro = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));

  async function medir(n = 2000, repeticiones = 11) {
    const vista = document.getElementById('appOstravin').__vue__;
    const cuerpo = respuesta(n);
    const original = window.fetch;
    let llegada = 0;
    window.fetch = function (url, opciones) {
      if (!/spvnt_pedidoscsvweb4/.test(String((opciones && opciones.body) || ''))) return original.apply(this, arguments);
      const r = new Response(cuerpo, { status: 200, headers: { 'Content-Type': 'application/json' } });
      llegada = performance.now();
      return Promise.resolve(r);
    };
    const tiempos = [];
    // Where each run went: answer read and view patched, layout, waiting for the frame.
    const partes = [];
    let patchado = 0;
    vista.$on('hook:updated', () => (patchado = performance.now()));
    try {
      for (let i = 0; i < repeticiones; i++) {
        vista.pedidos = [];
        await vista.$nextTick();
        await cuadro();
        await vista.BuscarPedidos();
        await vista.$nextTick();
        if (vista.pedidos.length !== n) throw new Error(`se esperaban ${n} ventas y hay ${vista.pedidos.length}`);
        if (!document.querySelector('#tbodyCargarVenta tr[data-i="0"]')) throw new Error('la primera venta no está en la lista');
        // Layout now, then the next frame: the rows are ready to paint.
        void document.getElementById('tbodyCargarVenta').offsetHeight;
        const maquetado = performance.now();
        const fin = await cuadro();
        tiempos.push(fin - llegada);
        partes.push([patchado - llegada, maquetado - patchado, fin - maquetado]);
      }
      // The last sale is reachable: scrolled to the end, it is drawn at the next frame.
      const lista = document.getElementById('listaCargarVenta');
      lista.scrollTop = lista.scrollHeight;
      lista.dispatchEvent(new Event('scroll'));
      await vista.$nextTick();
      await cuadro();
      if (!document.querySelector(`#tbodyCargarVenta tr[data-i="${n - 1}"]`)) throw new Error('la última venta no aparece al desplazarse');
    } finally {
      window.fetch = original;
    }
    // The first run warms the view's template and the engine's code paths.
    const medianaParte = (k) => mediana(partes.slice(1).map((p) => p[k]));
    return { mediana: mediana(tiempos.slice(1)), tiempos, partes: [medianaParte(0), medianaParte(1), medianaParte(2)] };
  }

  window.__norvekMedirPedidos = medir;
})();

// Page script: the sales analysis of 31 days of 2,000 sales each, loaded by the real sale
// screen. The day answers are made in the page (the page's own fetch answers them, built before
// the runs), so Chromium and the desktop window time the same span: from the last day's answer
// handed to the page until the analysis is drawn, at the next frame. Published as
// window.__norvekMedirAnalitica.
(function () {
  'use strict';

  const CABECERA = ['CODIGO', 'FECHA', 'NOMBRE CLIENTE', 'DIRECCION', 'NTOTAL', 'COMPROBANTE', 'URLWS'];
  const DESDE = '2026-11-01';
  const HASTA = '2026-12-01';
  const dos = (n) => String(n).padStart(2, '0');

  // Customers as shops write them: walk-in names, codes after the name, accents that differ,
  // and names with markup.
  function cliente(i) {
    if (i % 5 === 0) return i % 10 === 0 ? 'CLIENTES VARIOS' : 'Cliente varios (COD ' + (i % 97) + ')';
    const n = i % 280;
    if (n % 3 === 0) return 'DISTRIBUIDORA NÚMERO ' + n + ' COD-' + (1000 + n);
    if (n % 3 === 1) return 'Distribuidora Numero ' + (n - 1);
    return 'BODEGA <b>' + n + '</b> S.A.C.';
  }

  function respuesta(fecha, dia, n) {
    const filas = [CABECERA.join('|')];
    for (let i = 1; i <= n; i++) {
      const hora = fecha + ' ' + dos(7 + (i % 14)) + ':' + dos(i % 60) + ':' + dos((i * 7) % 60);
      const serie = i % 50 === 0 ? 'ANULADA' : ['B001', 'F001', 'T001'][i % 3] + '-' + String(dia * 100000 + i).padStart(8, '0');
      filas.push([dia * 100000 + i, hora, cliente(i), 'AV. LOS PINOS ' + i, (1 + (i % 400) / 10).toFixed(2), serie, 'http://127.0.0.1:61869/recibos'].join('|'));
    }
    return JSON.stringify({ Exito: true, MensajeError: '', Pila: '', Rpta: filas.join('¬') });
  }

  const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const cuadro = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));

  async function abrir(vista) {
    sessionStorage.setItem('norvekAnaliticaAdminAutorizado', '1');
    const el = document.getElementById('modalAnaliticaVentas');
    const mostrado = new Promise((r) => el.addEventListener('shown.bs.modal', r, { once: true }));
    vista.analiticaVentasDesde = DESDE;
    vista.analiticaVentasHasta = HASTA;
    bootstrap.Modal.getOrCreateInstance(el).show();
    await mostrado;
  }

  async function medir(n = 2000, repeticiones = 11) {
    const vista = document.getElementById('appOstravin').__vue__;
    const fechas = window.NorvekAnalitica.crearRangoFechas(DESDE, HASTA);
    const cuerpos = new Map(fechas.map((f, k) => [f, respuesta(f, k + 1, n)]));
    const esperadas = fechas.length * (n - Math.floor(n / 50));
    await abrir(vista);
    const original = window.fetch;
    let llegada = 0;
    window.fetch = function (url, opciones) {
      const cuerpo = String((opciones && opciones.body) || '');
      if (!/spvnt_pedidoscsvweb4/.test(cuerpo)) return original.apply(this, arguments);
      const fecha = /\|fecha\|:\|(\d{4}-\d{2}-\d{2})\|/.exec(JSON.parse(cuerpo).COBSERVACIONES)[1];
      llegada = performance.now();
      return Promise.resolve(new Response(cuerpos.get(fecha), { status: 200, headers: { 'Content-Type': 'application/json' } }));
    };
    const tiempos = [];
    // Where each run went: answers read, grouped and the view patched; layout and the frame.
    const partes = [];
    let patchado = 0;
    vista.$on('hook:updated', () => (patchado = performance.now()));
    try {
      for (let i = 0; i < repeticiones; i++) {
        vista.analiticaVentas = null;
        await vista.$nextTick();
        await cuadro();
        await vista.CargarAnaliticaVentas();
        await vista.$nextTick();
        const r = vista.analiticaVentas;
        if (!r || r.ventas !== esperadas) throw new Error(`se esperaban ${esperadas} ventas y hay ${r ? r.ventas : vista.analiticaMensaje}`);
        if (document.querySelectorAll('#analiticaPorDia g[data-clave]').length !== fechas.length) throw new Error('faltan días en el gráfico');
        void document.getElementById('analiticaClientes').offsetHeight;
        const fin = await cuadro();
        tiempos.push(fin - llegada);
        partes.push([patchado - llegada, fin - patchado]);
      }
    } finally {
      window.fetch = original;
    }
    const medianaParte = (k) => mediana(partes.slice(1).map((p) => p[k]));
    return { mediana: mediana(tiempos.slice(1)), tiempos, partes: [medianaParte(0), medianaParte(1)], ventas: esperadas };
  }

  window.__norvekMedirAnalitica = medir;
})();

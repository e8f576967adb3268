// Page script: the kardex of a busy product, 10,000 movements over 31 days, loaded by the real
// sale screen. Times, in the same way in Chromium and in the desktop window, the span from the
// report handed to the view (what ConsultarKardexAdmin does with an answer) until its latest day
// is painted (classification, day keys, totals and charts included), and the whole workbook
// written. Published as window.__norvekMedirKardex.
(function () {
  'use strict';

  function movimientos(n) {
    const tipos = [
      ['VENTA', 'VENTA NACIONAL', 0, 0.25],
      ['INGRESO', 'INGRESO STOCK WEB', 5, 0],
      ['COMPRA', 'COMPRA NACIONAL', 10, 0],
      ['ANULACION VENTA', 'ANULACION DE VENTA', 0.25, 0],
    ];
    let saldo = 1000;
    return Array.from({ length: n }, (_, i) => {
      const [mov, desc, ingreso, salida] = tipos[i % tipos.length];
      const dia = String(1 + Math.floor((i * 31) / n)).padStart(2, '0');
      const hora = String(7 + (i % 14)).padStart(2, '0');
      const anterior = saldo;
      saldo = anterior + ingreso - salida;
      return {
        NCODPROCESO: 278000 + i, NITEM: 1, NCODPRODUCTO: 101, CPRODUCTODESC: '<b>ARROZ</b> =SUPERIOR', NCODPRODUCTOORIGEN: 413, CPRODUCTOORIGEN: 'ARROZ BOLSA 250 G',
        CMOVIMIENTO: mov, CTIPOMOVIDESC: desc, CCODTIPOMOV: '01', NCODFACTURA: mov === 'VENTA' ? 278000 + i : 0, NESQUIVALENCIA: i % 2 === 0,
        NFACTOREQUIVALENCIA: 0.25, NCANTIDADORIGEN: 1, NCANTIDADEQUIVALENTE: 0.25, DFECHA: `2026-08-${dia}`, DFECHAHORA: `2026-08-${dia}T${hora}:15:00`,
        NSTOCKAPERTURA: 1000, NSTOCKANTERIOR: anterior, NINGRESO: ingreso, NSALIDA: salida, NSTOCKACTUAL: saldo,
      };
    });
  }

  const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const cuadro = () => new Promise((r) => requestAnimationFrame(() => r()));

  async function medir(n = 10000, repeticiones = 5) {
    const v = window.appOstravin || document.getElementById('appOstravin').__vue__;
    const reporte = movimientos(n);
    if (!window.ExcelJS) await window.NorvekVista.cargarScript('vendor/exceljs/exceljs.min.js');
    const render = [];
    const libro = [];
    for (let i = 0; i < repeticiones; i++) {
      v.kardexMovimientos = [];
      await v.$nextTick();
      await cuadro();
      const t0 = performance.now();
      v.kardexVista = 'total';
      v.kardexMovimientos = Object.freeze(reporte.slice());
      v.kardexPaginaActual = Math.max(1, window.NorvekKardex.dias(v.kardexMovimientos, 'asc', v.kardexClaves).length);
      await v.$nextTick();
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      if (!document.querySelector('.norvek-fila-kardex')) throw new Error('nothing painted');
      render.push(performance.now() - t0);

      const t1 = performance.now();
      const l = window.NorvekKardexLibro.crear(window.ExcelJS, { kardex: reporte, resumen: [], equivalencias: [] });
      const datos = await l.xlsx.writeBuffer();
      if (!datos.byteLength) throw new Error('empty workbook');
      libro.push(performance.now() - t1);
    }
    return { render, libro, medianaRender: mediana(render), medianaLibro: mediana(libro) };
  }

  window.__norvekMedirKardex = medir;
})();

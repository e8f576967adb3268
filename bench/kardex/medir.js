'use strict';
// The kardex of a busy product on the sale page in Chromium: 10,000 movements over 31 days,
// from the report's arrival to the first painted day (classification, day keys, totals and
// charts included), and the whole workbook written. Usage: node bench/kardex/medir.js
// Needs the built pages and sandbox (NORVEK_BUILD_DIR). Exits non-zero when a median misses.
const { iniciarEntorno } = require('../../tests/e2e/harness');

const MOVIMIENTOS = 10000;
const OBJETIVO_RENDER_MS = 300;
const OBJETIVO_LIBRO_MS = 2000;
const REPETICIONES = 5;

function mediana(v) {
  const o = [...v].sort((a, b) => a - b);
  return o[Math.floor(o.length / 2)];
}

async function main() {
  const entorno = await iniciarEntorno();
  try {
    const { pagina } = await entorno.abrirPuntoVenta();
    await pagina.evaluate((n) => {
      const tipos = [['VENTA', 'VENTA NACIONAL', 0, 0.25], ['INGRESO', 'INGRESO STOCK WEB', 5, 0], ['COMPRA', 'COMPRA NACIONAL', 10, 0], ['ANULACION VENTA', 'ANULACION DE VENTA', 0.25, 0]];
      let saldo = 1000;
      window.__kardexBench = Array.from({ length: n }, (_, i) => {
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
    }, MOVIMIENTOS);

    const render = [];
    const libro = [];
    for (let i = 0; i < REPETICIONES; i++) {
      render.push(
        await pagina.evaluate(async () => {
          const v = window.appOstravin;
          v.kardexMovimientos = [];
          await v.$nextTick();
          await new Promise((r) => requestAnimationFrame(() => r()));
          const t0 = performance.now();
          // What ConsultarKardexAdmin does with an answer, then the first paint.
          v.kardexVista = 'total';
          v.kardexMovimientos = Object.freeze(window.__kardexBench.slice());
          v.kardexPaginaActual = Math.max(1, window.NorvekKardex.dias(v.kardexMovimientos, 'asc', v.kardexClaves).length);
          await v.$nextTick();
          await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
          if (!document.querySelector('.norvek-fila-kardex')) throw new Error('nothing painted');
          return performance.now() - t0;
        })
      );
      libro.push(
        await pagina.evaluate(async () => {
          if (!window.ExcelJS) await window.NorvekVista.cargarScript('vendor/exceljs/exceljs.min.js');
          const t0 = performance.now();
          const l = window.NorvekKardexLibro.crear(window.ExcelJS, { kardex: window.__kardexBench, resumen: [], equivalencias: [] });
          const datos = await l.xlsx.writeBuffer();
          if (!datos.byteLength) throw new Error('empty workbook');
          return performance.now() - t0;
        })
      );
    }
    const r = mediana(render);
    const w = mediana(libro);
    console.log(`kardex ${MOVIMIENTOS} movimientos (Chromium): agrupar y primer pintado mediana ${r.toFixed(0)} ms (objetivo ${OBJETIVO_RENDER_MS}); libro Excel mediana ${w.toFixed(0)} ms (objetivo ${OBJETIVO_LIBRO_MS})`);
    process.exitCode = r <= OBJETIVO_RENDER_MS && w <= OBJETIVO_LIBRO_MS ? 0 : 1;
  } finally {
    await entorno.cerrar();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});

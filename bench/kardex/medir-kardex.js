// Page script: the kardex of a busy product, 10,000 movements over 31 days, loaded by the real
// sale screen, with the inventory panel open. Times, in the same way in Chromium and in the
// desktop window, the span from the report handed to the view (what ConsultarKardexAdmin does with
// an answer) until the first screenful of its latest day is painted (classification, day keys,
// totals and charts included), with marks along the way and the whole day painted after; and the
// whole workbook written. Published as window.__norvekMedirKardex.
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
  const tarea = () => new Promise((r) => setTimeout(r, 0));
  const filas = () => document.querySelectorAll('#kardexTablaMovimientos .norvek-fila-kardex').length;

  // The inventory panel open and unlocked, scrolled to the kardex form, as after pressing
  // "Generar Kardex": the rows are laid out and painted where the owner sees them.
  async function abrirPanel(v) {
    window.NorvekStorage.sesion.escribirTexto('norvekInventarioAdminAutorizado', '1');
    const panel = document.getElementById('offcanvasInventario');
    if (!panel.classList.contains('show')) {
      const abierto = new Promise((r) => panel.addEventListener('shown.bs.offcanvas', r, { once: true }));
      window.NorvekVista.panel('offcanvasInventario', 'show');
      await Promise.race([abierto, new Promise((r) => setTimeout(r, 3000))]);
    }
    v.inventarioAutorizado = true;
    await v.$nextTick();
    document.getElementById('inventarioKardex').scrollIntoView({ block: 'start' });
    await cuadro();
  }

  // One run, from the report handed to the view. Marks (ms from the start):
  //   agrupado  classification, day keys and the latest day's filter computed;
  //   dom40     the view's patch done: the first screenful of rows (40) in the document;
  //   cuadro    the next frame begins (its style, layout and paint follow at once);
  //   pintado   the first task after that frame: the first screenful painted (the figure);
  //   restoDom  the rest of the day's rows in the document (the view adds them a task later);
  //   dia       the frame after that painted: the whole day on screen.
  async function vuelta(v, reporte) {
    const m = {};
    const t0 = performance.now();
    const marca = (clave) => (m[clave] = performance.now() - t0);
    v.kardexVista = 'total';
    v.kardexMovimientos = Object.freeze(reporte.slice());
    v.kardexPaginaActual = Math.max(1, window.NorvekKardex.dias(v.kardexMovimientos, 'asc', v.kardexClaves).length);
    void v.kardexFiltro;
    marca('agrupado');
    // Asked for before the view's patch, so this frame callback and its task come before the
    // view's own, which releases the rest of the rows.
    const pintado = new Promise((r) =>
      requestAnimationFrame(() => {
        marca('cuadro');
        setTimeout(() => {
          marca('pintado');
          r(filas());
        }, 0);
      })
    );
    await v.$nextTick();
    marca('dom40');
    const primeras = filas();
    const enCuadro = await pintado;
    await tarea();
    marca('restoDom');
    const todas = filas();
    await cuadro();
    await tarea();
    marca('dia');
    const dia = v.kardexFiltro.filtrados.length;
    if (!primeras || primeras > 40 || enCuadro !== primeras) throw new Error(`first screenful: ${primeras} rows, ${enCuadro} at the frame`);
    if (todas !== dia) throw new Error(`whole day: ${todas} rows of ${dia}`);
    m.filas = [primeras, todas];
    return m;
  }

  async function medir(n = 10000, repeticiones = 5) {
    const v = window.appOstravin || document.getElementById('appOstravin').__vue__;
    const reporte = movimientos(n);
    if (!window.ExcelJS) await window.NorvekVista.cargarScript('vendor/exceljs/exceljs.min.js');
    await abrirPanel(v);
    const render = [];
    const marcas = [];
    const libro = [];
    for (let i = 0; i < repeticiones; i++) {
      v.kardexMovimientos = [];
      await v.$nextTick();
      await cuadro();
      await tarea();
      await cuadro();
      // The answer arrives in a task of its own, not inside a frame's callbacks.
      await tarea();
      const m = await vuelta(v, reporte);
      render.push(m.pintado);
      marcas.push(m);

      const t1 = performance.now();
      const l = window.NorvekKardexLibro.crear(window.ExcelJS, { kardex: reporte, resumen: [], equivalencias: [] });
      const datos = await l.xlsx.writeBuffer();
      if (!datos.byteLength) throw new Error('empty workbook');
      libro.push(performance.now() - t1);
    }
    const medianas = {};
    for (const clave of ['agrupado', 'dom40', 'cuadro', 'pintado', 'restoDom', 'dia']) medianas[clave] = mediana(marcas.map((m) => m[clave]));
    return { render, libro, marcas, medianas, medianaRender: mediana(render), medianaLibro: mediana(libro) };
  }

  window.__norvekMedirKardex = medir;
})();

// Injected into the sign-in page and the sale screen (desktop window or Chromium): the panels
// that need a step first (the sign-in page itself, the inventory behind its password, the
// kardex, its analysis, equivalences, the sales analysis, the voice dialogs). Reports
// "panel <name>" when one is shown and holds it for the runner's picture.
/* global report, esperar */
(async function () {
  'use strict';
  /* __PRELUDIO__ */
  const pausa = (ms) => new Promise((r) => setTimeout(r, ms));
  const cuadros = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const $ = (id) => document.getElementById(id);
  async function foto(nombre) {
    await pausa(600);
    await cuadros();
    report(`panel ${nombre}`);
    await pausa(Number('__PAUSA__') || 2500);
  }
  const escribir = (id, valor) => {
    const e = $(id);
    e.value = valor;
    e.dispatchEvent(new Event('input', { bubbles: true }));
    e.dispatchEvent(new Event('change', { bubbles: true }));
  };
  const mostrado = (id) => esperar(() => $(id).classList.contains('show'), 15000);
  const oculto = (id) => esperar(() => !$(id).classList.contains('show'), 15000).then(() => pausa(400));
  const bs = () => window.bootstrap;
  const ocultar = async (id) => {
    const p = $(id);
    (p.classList.contains('offcanvas') ? bs().Offcanvas : bs().Modal).getOrCreateInstance(p).hide();
    await oculto(id);
  };

  try {
    // Each run starts on the sign-in page of a device with no session, pictures it, then signs
    // the cashier in (with the warehouse list the inventory screens need).
    if (!localStorage.getItem('__norvekRecorridoDatos')) {
      if (location.pathname !== '/index.html' && location.pathname !== '/') {
        localStorage.clear();
        location.href = '/index.html';
        return;
      }
      if (document.readyState !== 'complete') await new Promise((r) => addEventListener('load', r, { once: true }));
      if (document.fonts && document.fonts.ready) await document.fonts.ready;
      await esperar(() => !$('norvek-startup-splash'), 15000);
      await foto('login');
      const sesion = JSON.parse('__SESION__');
      sesion.listaalmacenes = JSON.stringify([
        { ncodigo: '1', cdescripcion: 'ALMACÉN PRINCIPAL' },
        { ncodigo: '2', cdescripcion: 'ALMACÉN SECUNDARIO' },
      ]);
      for (const [clave, valor] of Object.entries(sesion)) localStorage.setItem(clave, valor);
      localStorage.setItem('__norvekRecorridoDatos', '1');
      location.href = '/norvek.html';
      return;
    }
    if (location.pathname !== '/norvek.html') return;
    await esperar(() => document.documentElement.getAttribute('data-norvek-listo') === '1');
    await esperar(() => document.querySelector('#product-form .norvek-tarjeta'), 60000);
    if (document.fonts && document.fonts.ready) await document.fonts.ready;

    // Inventory behind its password, its stock list, the kardex and its analysis.
    $('btninventario').click();
    await mostrado('offcanvasInventario');
    escribir('inventarioClave', 'inventario2026');
    $('btnValidarInventario').click();
    await esperar(() => document.querySelector('.norvek-fila-stock'), 20000);
    await foto('inventario-stock');
    escribir('inventarioKardexDesde', '2000-01-01');
    const hoy = new Date();
    escribir('inventarioKardexHasta', `${hoy.getFullYear()}-${String(hoy.getMonth() + 1).padStart(2, '0')}-${String(hoy.getDate()).padStart(2, '0')}`);
    escribir('inventarioKardexProducto', '101 - ARROZ SUPERIOR X KG');
    $('btnGenerarKardex').click();
    await esperar(() => document.querySelector('.norvek-fila-kardex'), 20000).catch((e) => {
      throw new Error(`${e.message}; kardex: ${$('kardexMensaje') && $('kardexMensaje').textContent}`);
    });
    $('inventarioKardex').scrollIntoView();
    await foto('kardex');
    $('btnAnalisisKardex').scrollIntoView();
    await foto('kardex-resumen');
    $('btnAnalisisKardex').click();
    await mostrado('modalAnalisisKardex');
    await foto('kardex-analisis');
    await ocultar('modalAnalisisKardex');
    await esperar(() => $('offcanvasInventario').classList.contains('show'), 15000).catch(() => null);
    const equivalencias = Array.from(document.querySelectorAll('.norvek-fila-stock button')).find((b) => b.textContent.trim() === 'Ver equivalencias');
    if (!$('offcanvasInventario').classList.contains('show')) {
      $('btninventario').click();
      await mostrado('offcanvasInventario');
    }
    if (equivalencias) {
      equivalencias.click();
      await mostrado('modalEquivalenciasInventario');
      await foto('equivalencias');
      await ocultar('modalEquivalenciasInventario');
    } else report('falta equivalencias');
    if ($('offcanvasInventario').classList.contains('show')) await ocultar('offcanvasInventario');

    // Sales analysis from "Cargar venta".
    $('btncargarventa').click();
    await mostrado('offcanvasWithBackdropCargarVenta');
    $('btnVerGraficosCargarVenta').click();
    await mostrado('modalAccesoAnaliticaVentas');
    await pausa(400); // a dialog still opening ignores the hide that validating asks for
    escribir('analiticaClave', 'inventario2026');
    $('btnValidarAnalitica').click();
    await mostrado('modalAnaliticaVentas');
    await esperar(() => {
      const m = $('analiticaMensaje').textContent.trim();
      return m && !m.includes('Consultando');
    }, 20000);
    await foto('analitica');
    await ocultar('modalAnaliticaVentas');

    // The voice assistant's credential dialog and proposal dialog.
    window.NorvekVoiceAssistant.configurar();
    await mostrado('modalCredencialAsistente');
    await foto('voz-credencial');
    await ocultar('modalCredencialAsistente');
    bs().Modal.getOrCreateInstance($('modalPropuestaVoz')).show();
    await mostrado('modalPropuestaVoz');
    await foto('voz-propuesta');
    await ocultar('modalPropuestaVoz');

    localStorage.removeItem('__norvekRecorridoDatos');
    report('fin');
  } catch (e) {
    report(`error ${e && e.message} ${e && e.stack}`);
  }
})();

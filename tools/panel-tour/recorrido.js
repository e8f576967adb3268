// Injected into the sale screen (desktop window or Chromium): opens each panel and dialog in
// turn, reports "panel <name>" when one is shown and holds it for the runner's picture.
/* global report, esperar */
(async function () {
  'use strict';
  /* __PRELUDIO__ */
  // A fresh profile may land on the sign-in page: the cashier's session is written first.
  if (!localStorage.getItem('__norvekRecorridoPreparado')) {
    for (const [clave, valor] of Object.entries(JSON.parse('__SESION__'))) localStorage.setItem(clave, valor);
    localStorage.setItem('__norvekRecorridoPreparado', '1');
    location.href = '/norvek.html';
    return;
  }
  if (location.pathname !== '/norvek.html') return;
  const PANELES = [
    ['venta', null],
    ['comprobante', 'offcanvasWithBackdrop'],
    ['pago', 'offcanvasWithBackdroppagar'],
    ['cargar-venta', 'offcanvasWithBackdropCargarVenta'],
    ['logs', 'offcanvasLogsServicio'],
    ['ajustes', 'offcanvasAjustesNorvek'],
    ['inventario', 'offcanvasInventario'],
    ['producto', 'staticBackdrop'],
    ['editor-producto', 'productModal'],
    ['permisos', 'modalPermisosNorvek'],
    ['versiones', 'modalHistorialVersionesNorvek'],
    ['guia', 'modalGuiaBotonesNorvek'],
    ['cotizaciones', 'modalCentroCotizaciones'],
    ['plantilla-cotizacion', 'modalPlantillaCotizacion'],
    ['etiqueta', 'modalEtiquetaQrInventario'],
    ['whatsapp', 'modalWhatsApp'],
    ['analitica-acceso', 'modalAccesoAnaliticaVentas'],
  ];
  const cuadros = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const pausa = (ms) => new Promise((r) => setTimeout(r, ms));
  try {
    await esperar(() => document.documentElement.getAttribute('data-norvek-listo') === '1');
    await esperar(() => document.querySelector('#product-form .norvek-tarjeta'), 60000);
    if (document.fonts && document.fonts.ready) await document.fonts.ready;
    const bs = window.bootstrap;
    for (const [nombre, id] of PANELES) {
      let panel = null;
      if (id === 'staticBackdrop') {
        document.querySelector('#product-form .norvek-tarjeta').click();
        panel = document.getElementById(id);
      } else if (id) {
        panel = document.getElementById(id);
        if (!panel) {
          report(`falta ${nombre}`);
          continue;
        }
        const Tipo = panel.classList.contains('offcanvas') ? bs.Offcanvas : bs.Modal;
        Tipo.getOrCreateInstance(panel).show();
      }
      if (panel) await esperar(() => panel.classList.contains('show'), 10000).catch(() => null);
      await pausa(600);
      await cuadros();
      report(`panel ${nombre}`);
      await pausa(Number('__PAUSA__') || 2500);
      if (panel) {
        const Tipo = panel.classList.contains('offcanvas') ? bs.Offcanvas : bs.Modal;
        Tipo.getOrCreateInstance(panel).hide();
        await esperar(() => !panel.classList.contains('show'), 10000).catch(() => null);
        await pausa(400);
      }
    }
    report('fin');
  } catch (e) {
    report(`error ${e && (e.stack || e.message)}`);
  }
})();

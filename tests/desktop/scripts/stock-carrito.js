// Injected into every page of the window: the mandatory stock check against the cart's whole
// quantity of a product. The company's switch is on; __STOCK__ is the first product's stock in
// the session warehouse. Each result goes to standard output.
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */
  const $ = (selector) => document.querySelector(selector);
  const stock = Number('__STOCK__');
  const pausa = (ms) => new Promise((r) => setTimeout(r, ms));
  const escribir = (el, valor) => {
    el.value = valor;
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new KeyboardEvent('keyup', { bubbles: true }));
  };
  const lineas = () =>
    Array.from(document.querySelectorAll('#tbodyproductos .countable'))
      .map((c) => `${c.getAttribute('cproductodesc')}=${c.getAttribute('ncantidad')}`)
      .join(';');
  // Opens the dialog by a click on `boton`, types the quantity and presses Agregar; resolves
  // 'agregado' or the stock alert's text.
  const agregar = async (boton, cantidad, cortesia) => {
    const abierto = new Promise((r) => $('#staticBackdrop').addEventListener('shown.bs.modal', r, { once: true }));
    boton.click();
    await abierto;
    if (cortesia) $('#chkproductocortesia').click();
    escribir($('#txtcantidad'), String(cantidad));
    $('#btnagregarproducto').click();
    await esperar(() => !$('#staticBackdrop.show') || $('#modalStockAlert.show'));
    return $('#modalStockAlert.show') ? $('#stockAlertMensaje').textContent.trim() : 'agregado';
  };
  // Bootstrap ignores a hide asked for while a dialog is still opening: asked again until it closes.
  const cerrar = async (dialogo, boton) => {
    await esperar(() => {
      if (!$(`${dialogo}.show`)) return true;
      $(`${dialogo} ${boton}`).click();
      return false;
    });
    await pausa(300);
  };
  // The alert's Cerrar, then the product dialog left under it.
  const cerrarAlertaYDialogo = async () => {
    await cerrar('#modalStockAlert', '.modal-footer [data-bs-dismiss="modal"]');
    await cerrar('#staticBackdrop', '.btn-close');
  };

  try {
    if (await prepararSesion('__norvekStockPreparado', { limpiar: true })) return;
    await esperar(() => window.NorvekSystemConfig.estado().estado !== 'cargando');
    const tarjeta = () => $('#product-form .norvek-tarjeta');
    await esperar(tarjeta);

    report('pagada ' + (await agregar(tarjeta(), stock - 1, false)));
    report('producto ' + $('#tbodyproductos .countable').getAttribute('ncodproducto'));
    await pausa(300);
    report('cortesia ' + (await agregar(tarjeta(), 2, true)));
    // Held on screen for the screenshot.
    await pausa(1500);
    await cerrarAlertaYDialogo();
    report('tras cortesia ' + lineas());

    report('cortesia exacta ' + (await agregar(tarjeta(), 1, true)));
    await pausa(300);
    report('edicion ' + (await agregar($('#tbodyproductos [name="editarproducto"]'), stock, false)));
    await cerrarAlertaYDialogo();
    report('tras edicion ' + lineas());
    report('fin');
  } catch (error) {
    report('error ' + (error && error.message) + ' ' + (error && error.stack));
  }
})();

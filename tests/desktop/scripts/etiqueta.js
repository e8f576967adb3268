// Injected into the real window: a label printed the way the administrator prints one from a
// stock row. On the first load it writes the session, authorises the serial printer through the
// port chooser and reloads; then it opens the label designer for a product, types the bottom
// text, asks for two copies and presses the print button. Every line on standard output starts
// "norvek-test:".
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */
  const $ = (selector) => document.querySelector(selector);
  const escribir = (selector, valor) => {
    const campo = $(selector);
    campo.value = valor;
    campo.dispatchEvent(new Event('input', { bubbles: true }));
    campo.dispatchEvent(new Event('change', { bubbles: true }));
  };

  try {
    if (await prepararSesion('__norvekEtiquetaPreparada', { antes: () => navigator.serial.requestPort() })) return;
    const modal = $('#modalEtiquetaQrInventario');
    let abierto = false;
    modal.addEventListener('shown.bs.modal', () => (abierto = true), { once: true });
    window.appOstravin.AbrirEtiquetaQr({ codigoProducto: '775123456789', cdescripcion: 'ARROZ COSTEÑO 1 KG' });
    await esperar(() => abierto);
    report(`disenador ${$('#etiquetaQrFormato').value} ${$('#etiquetaQrContenido').value}`);
    escribir('#etiquetaQrTexto', 'Arroz Costeño 1 kg');
    escribir('#etiquetaQrCantidad', '2');
    await esperar(() => /Imprimir 2 etiqueta/.test($('#btnImprimirEtiquetaQr').textContent));
    $('#btnImprimirEtiquetaQr').click();
    const estado = await esperar(() => {
      const texto = $('#etiquetaQrEstado').textContent.trim();
      return /correctamente|No se pudo|Error|error/.test(texto) ? texto : null;
    });
    report(`etiqueta ${estado}`);
  } catch (error) {
    report('error ' + (error && error.message));
  }
})();

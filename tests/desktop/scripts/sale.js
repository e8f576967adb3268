// Injected into every page of the window: one full sale the way a cashier makes it. On the
// first load it writes the session, authorises the serial printer through the port chooser and
// reloads; after that it picks a product card, adds it, pays exactly and presses EMITIR, then
// reports the outcome on standard output. The sale prints in the default table (PC850); then
// the cashier chooses "UTF-8" and the old ESC i cut in Ajustes and the same sale is printed again.
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */
  const $ = (selector) => document.querySelector(selector);

  try {
    const autorizar = async () => {
      await navigator.serial.requestPort();
      report('puertos ' + (await navigator.serial.getPorts()).length);
    };
    const recargada = await prepararSesion('__norvekVentaPreparada', { antes: autorizar }).catch(async (e) => {
      // The sale module did not finish: say why when the module system knows.
      const modulo = await import(new URL('js/App.js', location.href).href).then(() => 'cargado', (m) => `${m && m.name}: ${m && m.message}`);
      throw new Error(`${e.message}; venta ${typeof window.NorvekVenta}, módulo ${modulo}`);
    });
    if (recargada) return;
    const tarjeta = await esperar(() => $('#product-form .norvek-tarjeta'));
    // Bootstrap ignores a hide asked for while the dialog is still opening: wait until it is open.
    const abierto = new Promise((resolve) => $('#staticBackdrop').addEventListener('shown.bs.modal', resolve, { once: true }));
    tarjeta.click();
    await abierto;
    $('#btnagregarproducto').click();
    await esperar(() => !$('#staticBackdrop.show') && document.querySelectorAll('#tbodyproductos .countable').length === 1).catch((e) => {
      const avisos = Array.from(document.querySelectorAll('.iziToast, #norvekAlertVisual.norvek-alert-visible')).map((x) => x.innerText);
      const lineas = document.querySelectorAll('#tbodyproductos .countable').length;
      throw new Error(`${e.message}; diálogo ${Boolean($('#staticBackdrop.show'))}, líneas ${lineas}, avisos ${JSON.stringify(avisos)}`);
    });
    $('#btnpagarExacto').click();
    await esperar(() => $('#txtpagado').textContent.trim() !== '');
    report('total ' + $('#txttotalventa').textContent.trim());
    $('#btnemitircard').click();
    const alerta = await esperar(() => {
      const a = $('#norvekAlertVisual.norvek-alert-visible');
      return a && /Venta concretada|incierto|Error/.test(a.textContent) ? a : null;
    }, 60000);
    report('alerta ' + alerta.textContent.replace(/\s+/g, ' ').trim());
    const codigo = Number((alerta.textContent.match(/Venta concretada (\d+)/) || [])[1]);
    if (!codigo) return;
    // The first ticket is written while the sale clears; a second write meanwhile would be refused.
    await new Promise((r) => setTimeout(r, 3000));
    for (const [id, valor] of [['#cboTablaCaracteres', 'utf8'], ['#cboCorteTicket', 'esci']]) {
      const campo = $(id);
      campo.value = valor;
      campo.dispatchEvent(new Event('change'));
    }
    report('ajustes ' + localStorage.getItem('norvekTablaCaracteres') + ' ' + localStorage.getItem('norvekCorteTicket'));
    await window.appOstravin.Imprimir(codigo, true, false, 'T001-00000001');
    report('reimpreso');
  } catch (error) {
    report('error ' + (error && error.message));
  }
})();

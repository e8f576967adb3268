// Injected into every page of the window: the customer and payment checks that depend on the
// engine. On the first load it writes the session and reloads; then it pays a 38.00 sale with
// "27,25" + "10,75" in a mixed split, types an unknown RUC, reads the service log's time and
// leaves the ticket template editor open for a screenshot. Each result goes to standard output.
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */
  const $ = (selector) => document.querySelector(selector);
  // What typing leaves in a field: the engine's own sanitising of the value, then the input event.
  const escribir = (el, valor) => {
    el.value = valor;
    el.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const mostrado = (id, evento) => new Promise((resolve) => document.getElementById(id).addEventListener(evento, resolve, { once: true }));

  try {
    if (await prepararSesion('__norvekCobroPreparado')) return;
    const tarjeta = await esperar(() => $('#product-form .norvek-tarjeta'));
    const abierto = mostrado('staticBackdrop', 'shown.bs.modal');
    tarjeta.click();
    await abierto;
    escribir($('#txtpreioventa'), '38.00');
    $('#btnagregarproducto').click();
    await esperar(() => !$('#staticBackdrop.show') && document.querySelectorAll('#tbodyproductos .countable').length === 1);
    report('total ' + $('#txttotalventa').textContent.trim());

    const pago = mostrado('offcanvasWithBackdroppagar', 'shown.bs.offcanvas');
    $('#btnpagarModal').click();
    await pago;
    report('foco ' + (document.activeElement && document.activeElement.id));
    const tipo = $('#cbotipopago');
    await esperar(() => Array.from(tipo.options).some((o) => o.value === 'MIXTO'));
    tipo.value = 'MIXTO';
    tipo.dispatchEvent(new Event('change'));
    await esperar(() => $('#inputYAPE') && $('#inputEFECTIVO'));
    escribir($('#inputYAPE'), '27,25');
    escribir($('#inputEFECTIVO'), '10,75');
    await esperar(() => $('#txtmontopagado').value !== '0.00');
    report('mixto ' + $('#inputYAPE').value + ' + ' + $('#inputEFECTIVO').value + ' = ' + $('#txtmontopagado').value);
    $('#btnpagarmodal').click();
    await esperar(() => $('#txtpagado').textContent.trim() !== '');
    report('pagado ' + $('#txtpagado').textContent.trim() + ' vuelto ' + $('#txtvuelto').textContent.trim());
    for (const texto of ['2,5', '1.234,5', '2.5', '2,500', 'abc', '-1', '1e9']) {
      report(`lector ${texto} → ${window.NorvekPayment.leerDecimal(texto)}`);
    }

    const comprobante = mostrado('offcanvasWithBackdrop', 'shown.bs.offcanvas');
    $('#btncomprobante').click();
    await comprobante;
    escribir($('#txtNumeroDni'), '__RUC__');
    const aviso = await esperar(() => $('#avisoRuc') && $('#avisoRuc').textContent.trim());
    report('aviso ' + aviso + ' | numero ' + $('#txtNumeroDni').value);
    bootstrap.Offcanvas.getInstance($('#offcanvasWithBackdrop')).hide();

    const logs = window.norvekObtenerLogsServicio();
    report('log ' + (logs.length ? logs[logs.length - 1].fecha : 'vacío'));
    let intl = '';
    try {
      intl = new Date().toLocaleString('es-PE', { timeZone: 'America/Lima' });
    } catch (e) {
      intl = 'sin datos: ' + e.message;
    }
    report('intl-es-PE ' + intl);

    await esperar(() => !$('#offcanvasWithBackdrop.show'));
    const plantilla = new Promise((resolve) => document.addEventListener('shown.bs.modal', resolve, { once: true }));
    window.appOstravin.abrirPlantillaTicketDesdeAjustes();
    await plantilla;
    const marco = await esperar(() => $('#muestraPlantillaTicket').style.height && $('#muestraPlantillaTicket'));
    const d = marco.contentDocument;
    report(`muestra ${Math.round(marco.getBoundingClientRect().height)} px, documento ${d.documentElement.scrollHeight} px en ${d.documentElement.clientHeight} px`);
    report('logo-local ' + Math.round($('#logoTicketArchivo').getBoundingClientRect().height) + ' px');
    report('fin');
  } catch (e) {
    report('error ' + (e && e.message));
  }
})();

// Injected into every page of the window: money at the counter in the desktop engine. A weighed
// line's rounding, the sale's alert before the printer's warning, the reused price, Separar and
// the same cart at EMITIR, the pre-sale's preview, the past-sales panel on opening, a wrong
// RUC at "Aceptar", an unknown scanned code and the touch keyboard beside the quantity field.
// Each result goes to standard output.
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */
  const $ = (selector) => document.querySelector(selector);
  const escribir = (el, valor) => {
    el.value = valor;
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new KeyboardEvent('keyup', { bubbles: true }));
  };
  const mostrado = (id, evento) => new Promise((resolve) => document.getElementById(id).addEventListener(evento, resolve, { once: true }));
  const alertaVisible = () => $('#norvekAlertVisual.norvek-alert-visible');
  const textoAlerta = () => (alertaVisible() ? $('#norvekAlertVisual .norvek-alert-message').textContent : '');
  const cerrarAlerta = async () => {
    $('#norvekAlertVisual .norvek-alert-ok').click();
    await new Promise((r) => setTimeout(r, 50));
  };
  const linea = (texto) => texto.replace(/\n/g, ' / ');

  try {
    // Each window of the check starts from a clean device: no emission or pre-sale history.
    // No printer: the sale must still say that nothing was printed.
    const sinImpresora = () => ['norvekUsarBluetooth', 'gsmac', 'norvekTicketeraModo'].forEach((clave) => localStorage.removeItem(clave));
    if (await prepararSesion('__norvekMostradorPreparado', { valor: '__VUELTA__', limpiar: true, antes: sinImpresora })) return;

    // 0.75 kg at S/ 6.30.
    const tarjeta = await esperar(() => $('#product-form .norvek-tarjeta'));
    const abierto = mostrado('staticBackdrop', 'shown.bs.modal');
    tarjeta.click();
    await abierto;
    escribir($('#txtpreioventa'), '6.30');
    escribir($('#txtcantidad'), '0.75');
    report('dialogo ' + $('#txttotalproducto').value);
    $('#btnagregarproducto').click();
    await esperar(() => !$('#staticBackdrop.show') && document.querySelectorAll('#tbodyproductos .countable').length === 1);
    report('carrito ' + $('#tbodyproductos .countable').textContent.trim() + ' total ' + $('#txttotalventa').textContent.trim());

    $('#btnpagarExacto').click();
    await esperar(() => $('#txtpagado').textContent.trim() !== '');
    $('#btnemitircard').click();
    await esperar(() => /Venta concretada/.test(textoAlerta()), 60000);
    report('primera ' + linea(textoAlerta()));
    const codigo = /Venta concretada (\d+)/.exec(textoAlerta())[1];
    await cerrarAlerta();
    report('segunda ' + linea(textoAlerta()));
    await cerrarAlerta();

    // Its items again: the listed price comes back.
    window.appOstravin.confirmarUsoItems({ ncodigo: codigo, comprobantebuscar: '' });
    await esperar(() => $('#modalMenuVenta.show'));
    // As a person would, once the dialog has finished opening.
    await new Promise((r) => setTimeout(r, 600));
    $('#btnMenuUsarItems').click();
    await esperar(() => /agregad/.test(textoAlerta()));
    report('reuso ' + $('#tbodyproductos .countable').getAttribute('nprecio') + ' ' + $('#tbodyproductos .countable').getAttribute('ntotal'));
    await cerrarAlerta();
    await esperar(() => !$('#modalMenuVenta.show'));

    // Separar: its alert on top, the cart cleared.
    $('#btnSeparar').click();
    await esperar(() => /Pedido concretado/.test(textoAlerta()));
    report(`separar dialogos ${document.querySelectorAll('.norvek-dialog-card').length} lineas ${document.querySelectorAll('#tbodyproductos .countable').length}`);
    await cerrarAlerta();
    // The same cart at EMITIR asks.
    await window.norvekUsarItemsVenta([{ codigo: $('#txtNombreProducto').getAttribute('ncodproducto'), descripcion: 'X', cantidad: 0.75, precio: 6.3 }]);
    await cerrarAlerta().catch(() => {});
    $('#btnpagarExacto').click();
    await esperar(() => $('#txtpagado').textContent.trim() !== '');
    $('#btnemitircard').click();
    const pregunta = await esperar(() => Array.from(document.querySelectorAll('.norvek-dialog-card')).find((d) => /Venta igual a una preventa/.test(d.textContent)));
    report('pregunta ' + linea(pregunta.querySelector('.norvek-dialog-message, p') ? pregunta.querySelector('.norvek-dialog-message, p').textContent : pregunta.textContent));
    pregunta.querySelector('.norvek-dialog-cancel').click();
    await esperar(() => !document.querySelector('.norvek-dialog-card'));

    // The past-sales panel searches when it opens: the sale and the pre-sale.
    const panel = mostrado('offcanvasWithBackdropCargarVenta', 'shown.bs.offcanvas');
    $('#btncargarventa').click();
    await panel;
    await esperar(() => /Cargado 2 registros/.test($('#mensajeCargarVenta').textContent));
    report('lista ' + $('#mensajeCargarVenta').textContent.trim() + ' preventa ' + document.querySelectorAll('.norvek-pedido-marca-preventa').length);
    const filaPre = $('.norvek-pedido-marca-preventa').closest('tr');
    filaPre.querySelector('[data-accion="ver"]').click();
    await esperar(() => $('#modalPreviewVenta.show'));
    const marco = await esperar(() => $('#marcoPreviewVenta').contentDocument && $('#marcoPreviewVenta').contentDocument.querySelector('.documento') && $('#marcoPreviewVenta'));
    const ticket = marco.contentDocument.body.textContent;
    report(`vista ${/PREVENTA - PENDIENTE DE PAGO/.test(ticket) ? 'preventa' : 'otro'} pagado ${/Pagado|Vuelto/.test(ticket) ? 'si' : 'no'}`);
    // Bootstrap ignores a hide while the dialog is still opening: asked again until it closes.
    await esperar(() => {
      if (!$('#modalPreviewVenta.show')) return true;
      $('#modalPreviewVenta [data-bs-dismiss="modal"]').click();
      return false;
    });
    await new Promise((r) => setTimeout(r, 400));
    await esperar(() => {
      if (!$('#offcanvasWithBackdropCargarVenta.show')) return true;
      bootstrap.Offcanvas.getOrCreateInstance($('#offcanvasWithBackdropCargarVenta')).hide();
      return false;
    });
    await new Promise((r) => setTimeout(r, 400));
    report('paneles cerrados');

    // A RUC whose check digit fails, at "Aceptar".
    $('#btncomprobante').click();
    await esperar(() => $('#offcanvasWithBackdrop.show'));
    await new Promise((r) => setTimeout(r, 400));
    escribir($('#txtNumeroDni'), '20123456780');
    $('#btncomprobanteaceptar').click();
    await esperar(() => /no es válido/.test(textoAlerta()));
    report('ruc ' + linea(textoAlerta()));
    await cerrarAlerta();
    escribir($('#txtNumeroDni'), '88888888');
    $('#txtrazonsocial').value = 'CLIENTES VARIOS';
    await esperar(() => {
      if (!$('#offcanvasWithBackdrop.show')) return true;
      bootstrap.Offcanvas.getOrCreateInstance($('#offcanvasWithBackdrop')).hide();
      return false;
    });
    await new Promise((r) => setTimeout(r, 400));

    // An unknown code, as the camera would hand it over.
    await window.NorvekVenta.addToTable('7759999999999');
    const aviso = await esperar(() => Array.from(document.querySelectorAll('.iziToast-message')).find((m) => /no corresponde/.test(m.textContent)));
    report('escaneo ' + aviso.textContent.trim());

    // The touch keyboard on the quantity: number keys, and beside the field, never over it.
    window.NorvekTouchKeyboard.activar();
    $('#product-form .norvek-tarjeta').click();
    await esperar(() => $('#staticBackdrop.show'));
    await new Promise((r) => setTimeout(r, 500));
    $('#txtcantidad').focus();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const caja = (el) => el.getBoundingClientRect();
    const cruzan = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const teclado = $('#norvekTecladoTouch');
    report(`teclado ${window.innerWidth}x${window.innerHeight} numerico ${teclado.classList.contains('norvek-teclado-numerico') ? 'si' : 'no'} cubre ${cruzan(caja(teclado), caja($('#txtcantidad'))) ? 'si' : 'no'} agregar ${cruzan(caja(teclado), caja($('#btnagregarproducto'))) ? 'si' : 'no'}`);
    report('fin');
  } catch (error) {
    report('error ' + (error && error.message) + ' ' + (error && error.stack));
  }
})();

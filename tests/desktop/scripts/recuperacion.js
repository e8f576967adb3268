// Injected into every page of the window: a sale whose page process dies, in steps kept in the
// window's session storage (which outlives the page process, as the sale in progress does).
//   1. session written, reload;  2. a two-line sale paid and EMITIR pressed while the sandbox
//   holds the answer back ("emitiendo"; the runner kills the page process);  3. after the
//   reload: the uncertain-result alert, the restored cart, and EMITIR again asks first;
//   4. a new sale with a customer and a mixed payment ("llenada"; killed again);  5. what came
//   back, then Cancel (with its risk text) and a reload;  6. nothing to restore; one line and an
//   amount typed in the payment panel that has not left its field ("tecleado"; killed again);
//   7. what came back, Cancel, a reload;  8. a new sale emitted, a reload;  9. nothing to restore.
/* global report, esperar, escribirSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */
  const $ = (selector) => document.querySelector(selector);
  const paso = Number(sessionStorage.getItem('__paso') || '1');
  const siguiente = () => sessionStorage.setItem('__paso', String(paso + 1));
  const texto = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : '');
  const alertaVisible = (patron) =>
    esperar(() => {
      const a = $('#norvekAlertVisual.norvek-alert-visible');
      return a && patron.test(a.textContent) ? a : null;
    }, 60000);
  const cerrarAlerta = async () => {
    const b = $('#norvekAlertVisual.norvek-alert-visible button');
    if (b) b.click();
    await esperar(() => !$('#norvekAlertVisual.norvek-alert-visible'));
  };
  const dialogo = (titulo) =>
    esperar(() => Array.from(document.querySelectorAll('.norvek-dialog-card')).find((d) => texto(d.querySelector('.norvek-dialog-title')) === titulo));
  const lineas = () =>
    Array.from(document.querySelectorAll('#tbodyproductos .countable')).map((c) => [c.getAttribute('ncodproducto'), c.getAttribute('ncantidad'), c.getAttribute('ntotal')]);
  const listo = () => esperar(() => document.documentElement.getAttribute('data-norvek-listo') === '1');
  const cargar = async (items) => {
    const n = await window.norvekUsarItemsVenta(items);
    if (n !== items.length) throw new Error('el carrito no tomó las líneas');
  };

  try {
    if (paso === 1) {
      escribirSesion({ norvekUsarBluetooth: 'false' });
      siguiente();
      location.reload();
      return;
    }
    await listo();
    report('paso ' + paso);
    if (paso === 2) {
      await cargar([
        { codigo: '101', descripcion: 'ARROZ SUPERIOR X KG', cantidad: 2, precio: 4.5 },
        { codigo: '102', descripcion: 'ARROZ SUPERIOR X 5 KG', cantidad: 1, precio: 21 },
      ]);
      $('#btnpagarExacto').click();
      await esperar(() => $('#txtpagado').textContent.trim() !== '');
      siguiente();
      $('#btnemitircard').click();
      await esperar(() => /EMITIENDO/.test($('#btnemitircard').textContent));
      report('emitiendo ' + $('#txttotalventa').textContent.trim());
      return;
    }
    if (paso === 3) {
      const alerta = await alertaVisible(/Resultado de emisión incierto|Venta concretada|Error/);
      report('alerta ' + texto(alerta));
      report('lineas ' + JSON.stringify(lineas()));
      report('boton ' + texto($('#btnemitircard')) + (($('#btnemitircard').disabled && ' deshabilitado') || ''));
      await cerrarAlerta();
      // The same sale again (it came back with the page).
      if (!$('#txtpagado').textContent.trim()) {
        $('#btnpagarExacto').click();
        await esperar(() => $('#txtpagado').textContent.trim() !== '');
      }
      $('#btnemitircard').click();
      const d = await dialogo('Emisión sin confirmar');
      report('dialogo ' + texto(d.querySelector('.norvek-dialog-title')));
      d.querySelector('.norvek-dialog-cancel').click();
      await esperar(() => !document.querySelector('.norvek-dialog-card'));
      // A new sale: customer, document and a mixed payment, then the page dies again.
      $('#btncancelarventa').click();
      const cancelar = await dialogo('Cancelar venta');
      report('cancelar ' + Array.from(cancelar.querySelectorAll('.norvek-dialog-message')).map(texto).join(' | '));
      cancelar.querySelector('.norvek-dialog-confirm').click();
      await esperar(() => !document.querySelector('.norvek-dialog-card') && lineas().length === 0);
      await cargar([
        { codigo: '101', descripcion: 'ARROZ SUPERIOR X KG', cantidad: 3, precio: 4.5 },
        { codigo: '102', descripcion: 'ARROZ SUPERIOR X 5 KG', cantidad: 0.25, precio: 20 },
      ]);
      const poner = (id, v) => {
        const el = document.getElementById(id);
        el.value = v;
        el.dispatchEvent(new Event('input', { bubbles: true }));
      };
      poner('txtNumeroDni', '41234567');
      await esperar(() => $('#txtrazonsocial').value.trim() === 'PEDRO RUIZ', 15000);
      poner('txtdireccioncliente', 'JR. LUNA 45');
      $('#cbodocventa').value = '03';
      $('#btnpagarModal').click();
      await esperar(() => $('#offcanvasWithBackdroppagar.show'));
      const tipo = $('#cbotipopago');
      await esperar(() => Array.from(tipo.options).some((o) => o.value === 'MIXTO'));
      tipo.value = 'MIXTO';
      tipo.dispatchEvent(new Event('change', { bubbles: true }));
      await esperar(() => $('#inputYAPE') && $('#inputEFECTIVO'));
      poner('inputYAPE', '10');
      poner('inputEFECTIVO', '8.50');
      $('#btnpagarmodal').click();
      await esperar(() => $('#txtpagado').textContent.trim() === '18.50');
      await esperar(() => (sessionStorage.getItem('norvekVentaEnCurso') || '').includes('"pagado":"18.50"'));
      siguiente();
      report('llenada');
      return;
    }
    if (paso === 4) {
      const v = window.appOstravin;
      const campos = ['txtNumeroDni', 'txtrazonsocial', 'txtdireccioncliente', 'cbodocventa'].map((id) => document.getElementById(id).value);
      report('restaurada ' + JSON.stringify({
        lineas: lineas(),
        campos,
        pagado: $('#txtpagado').textContent.trim(),
        tipo: v.selectedTipoPago,
        montos: v.dynamicInputs.filter((m) => Number(m.monto) > 0).map((m) => [m.cdescripcion, String(m.monto)]),
      }));
      $('#btncancelarventa').click();
      (await dialogo('Cancelar venta')).querySelector('.norvek-dialog-confirm').click();
      await esperar(() => lineas().length === 0);
      siguiente();
      location.reload();
      return;
    }
    if (paso === 5) {
      report('tras-cancelar ' + JSON.stringify({ lineas: lineas().length, registro: sessionStorage.getItem('norvekVentaEnCurso') }));
      await cargar([{ codigo: '103', descripcion: 'AZÚCAR RUBIA X KG', cantidad: 3, precio: 2.6 }]);
      $('#btnpagarModal').click();
      await esperar(() => $('#offcanvasWithBackdroppagar.show'));
      const monto = $('#txtmontopagado');
      monto.focus();
      monto.value = '50';
      monto.dispatchEvent(new Event('input', { bubbles: true }));
      await esperar(() => (sessionStorage.getItem('norvekVentaEnCurso') || '').includes('"monto":"50"'));
      siguiente();
      report('tecleado ' + (document.activeElement === monto));
      return;
    }
    if (paso === 6) {
      report('monto ' + JSON.stringify({ lineas: lineas(), monto: $('#txtmontopagado').value }));
      $('#btncancelarventa').click();
      (await dialogo('Cancelar venta')).querySelector('.norvek-dialog-confirm').click();
      await esperar(() => lineas().length === 0);
      siguiente();
      location.reload();
      return;
    }
    if (paso === 7) {
      await cargar([{ codigo: '101', descripcion: 'ARROZ SUPERIOR X KG', cantidad: 1, precio: 4.5 }]);
      $('#btnpagarExacto').click();
      await esperar(() => $('#txtpagado').textContent.trim() !== '');
      $('#btnemitircard').click();
      report('venta ' + texto(await alertaVisible(/Venta concretada|incierto|Error/)));
      siguiente();
      location.reload();
      return;
    }
    if (paso === 8) {
      report('tras-venta ' + JSON.stringify({ lineas: lineas().length, registro: sessionStorage.getItem('norvekVentaEnCurso') }));
    }
  } catch (error) {
    report('error ' + (error && error.message));
  }
})();

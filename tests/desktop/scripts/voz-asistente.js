// Injected into every page of the window: the voice assistant's whole order through the shell's
// WebRTC bridge and the sandbox's realtime peer. On the first load it writes a cashier's session
// and the sandbox's access token (__TOKEN__, __EXP__) and reloads; then it holds the assistant's
// button (the keyboard's space), releases it, and confirms the proposal the scripted transcript
// gives; the lines land in the cart and nothing is emitted, and it waits until the assistant's
// spoken answers have ended. Each result goes to standard output.
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */
  const $ = (selector) => document.querySelector(selector);
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const tecla = (tipo) => $('#btnasistentevoz').dispatchEvent(new KeyboardEvent(tipo, { key: ' ', bubbles: true, cancelable: true }));

  try {
    const acceso = { norvekBackendAccessToken: '__TOKEN__', norvekBackendAccessExp: '__EXP__' };
    if (await prepararSesion('__norvekVozPreparado', { extra: acceso })) return;
    await esperar(() => $('#product-form .norvek-tarjeta'));
    // The assistant reads the device catalog, stored once the whole product list is in.
    await esperar(() => (window.NorvekStorage.leerTexto('productos') || '').includes('GARBANZOS X KG'), 60000);
    const estado = () => window.NorvekVoiceAssistant.estado;

    tecla('keydown');
    await esperar(() => estado().capturando, 30000);
    report('escuchando ' + $('#estadoAsistenteVoz').textContent.trim());
    await pause(1200); // the test tone flows while the button is held
    const liberado = performance.now();
    tecla('keyup');
    await esperar(() => $('#modalPropuestaVoz.show'), 15000);
    report(`propuesta ${Math.round(performance.now() - liberado)} ms`);
    report('escuchado ' + $('#vozEscuchado').textContent.trim());
    report('intencion ' + $('#vozIntencion').textContent.trim());
    report('lista ' + Array.from(document.querySelectorAll('#listaPropuestaVoz li'), (li) => li.innerText.replace(/\s+/g, ' ').trim()).join(' | '));
    report('antes ' + document.querySelectorAll('#tbodyproductos .countable').length);
    await pause(400); // the dialog's opening animation
    $('#btnConfirmarPropuestaVoz').click();
    await esperar(() => !$('#modalPropuestaVoz.show') && document.querySelectorAll('#tbodyproductos .countable').length > 0);
    const lineas = Array.from(document.querySelectorAll('#tbodyproductos .countable'), (c) => c.getAttribute('ncantidad') + '×' + c.getAttribute('ncodproducto'));
    report('carrito ' + lineas.join(','));
    report('documento ' + $('#cbodocventa').value + ' pago ' + $('#cbotipopago').selectedOptions[0].text);
    report('chip ' + $('#vozEstadoChip').textContent.trim());
    // The spoken answer goes to a file in test builds; the check reads it once it has ended.
    await esperar(() => !window.speechSynthesis.speaking && !window.speechSynthesis.pending, 30000);
    report('hablado');
    window.NorvekVoiceAssistant.detener && window.NorvekVoiceAssistant.detener();
  } catch (error) {
    const logs = (window.norvekObtenerLogsServicio && window.norvekObtenerLogsServicio()) || [];
    report('error ' + (error && (error.message || error)) + ' ' + JSON.stringify(window.NorvekVoiceAssistant && window.NorvekVoiceAssistant.estado) + ' alerta: ' + ($('#norvekAlertVisual') ? $('#norvekAlertVisual').textContent.replace(/\s+/g, ' ').trim() : '-') + ' ' + logs.slice(-6).map((l) => [l.nivel, l.mensaje, l.detalle].join(' | ')).join(' / '));
  }
  report('fin');
})();

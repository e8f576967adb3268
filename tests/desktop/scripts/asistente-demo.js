// Injected into every page of the window: the voice assistant as a person tries it on
// `make demo`. On the first load it writes a cashier's session and reloads; then it holds the
// assistant's button before the device has any access (the alert says how to get it), pastes the
// demo's portal token (__PORTAL__) into "Configurar acceso", holds the button again (the keyboard's
// space) and releases it: the demo's speech service hears the last line of its file, and the
// proposal for it is confirmed into the cart. Each result goes to standard output.
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */
  const $ = (selector) => document.querySelector(selector);
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const tecla = (tipo) => $('#btnasistentevoz').dispatchEvent(new KeyboardEvent(tipo, { key: ' ', bubbles: true, cancelable: true }));
  const alerta = () => ($('#norvekAlertVisual.norvek-alert-visible') ? $('#norvekAlertVisual .norvek-alert-message').textContent.replace(/\s+/g, ' ').trim() : '');

  try {
    if (await prepararSesion('__norvekDemoPreparado')) return;
    await esperar(() => (window.NorvekStorage.leerTexto('productos') || '').includes('GARBANZOS X KG'), 60000);
    const estado = () => window.NorvekVoiceAssistant.estado;

    // The addresses the window's offers carry (the assistant's peer is made the same way).
    const sonda = new RTCPeerConnection();
    sonda.createDataChannel('sonda');
    await sonda.setLocalDescription(await sonda.createOffer());
    const direcciones = (sonda.localDescription.sdp.match(/^a=candidate:.*$/gm) || []).map((l) => l.split(' ')[4]);
    report('candidatos ' + Array.from(new Set(direcciones)).sort().join(','));
    sonda.close();

    // Never authorised on this device: the alert says how to get the access.
    tecla('keydown');
    await esperar(() => alerta(), 20000);
    report('sin acceso ' + alerta());
    tecla('keyup');
    Array.from(document.querySelectorAll('#norvekAlertVisual button')).forEach((b) => /Entendido/.test(b.textContent) && b.click());
    await esperar(() => !$('#norvekAlertVisual.norvek-alert-visible'));

    // "Configurar acceso" in Ajustes, as a person pastes the demo's token.
    $('#tabAjustes').click();
    await esperar(() => $('#offcanvasAjustesNorvek.show'));
    await pause(300);
    $('#btnConfigurarAsistenteVoz').click();
    await esperar(() => $('#modalCredencialAsistente.show') && !$('#offcanvasAjustesNorvek.show'));
    $('#txtTokenSesionPortal').value = '__PORTAL__';
    $('#btnConfirmarTokenSesion').click();
    await esperar(() => !$('#mensajeTokenSesion').hidden);
    report('acceso ' + $('#mensajeTokenSesion').textContent.trim());
    await esperar(() => !$('#modalCredencialAsistente.show'), 10000);
    await pause(400);

    tecla('keydown');
    await esperar(() => estado().capturando || alerta(), 30000);
    if (!estado().capturando) throw new Error('no captura');
    report('escuchando ' + $('#estadoAsistenteVoz').textContent.trim());
    await pause(1000);
    tecla('keyup');
    await esperar(() => $('#modalPropuestaVoz.show'), 15000);
    report('escuchado ' + $('#vozEscuchado').textContent.trim());
    report('lista ' + Array.from(document.querySelectorAll('#listaPropuestaVoz li'), (li) => li.innerText.replace(/\s+/g, ' ').trim()).join(' | '));
    await pause(400);
    $('#btnConfirmarPropuestaVoz').click();
    await esperar(() => !$('#modalPropuestaVoz.show') && document.querySelectorAll('#tbodyproductos .countable').length > 0);
    report('carrito ' + Array.from(document.querySelectorAll('#tbodyproductos .countable'), (c) => c.getAttribute('ncantidad') + '×' + c.getAttribute('ncodproducto')).join(','));
    report('accion ' + $('#vozAccion').textContent.trim());
    window.NorvekVoiceAssistant.detener();
  } catch (error) {
    const logs = (window.norvekObtenerLogsServicio && window.norvekObtenerLogsServicio()) || [];
    report('error ' + (error && (error.message || error)) + ' ' + JSON.stringify(window.NorvekVoiceAssistant && window.NorvekVoiceAssistant.estado) + ' alerta: ' + alerta() + ' ' + logs.slice(-6).map((l) => [l.nivel, l.mensaje, l.detalle].join(' | ')).join(' / '));
  }
  report('fin');
})();

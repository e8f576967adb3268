// Injected into every page of the window: a machine without a microphone (WebKit answers
// "OverconstrainedError: Invalid constraint"). Holding the assistant's button and the settings'
// microphone and camera tests each say in Spanish what is missing. Results go to standard output.
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */
  const $ = (selector) => document.querySelector(selector);
  const tecla = (tipo) => $('#btnasistentevoz').dispatchEvent(new KeyboardEvent(tipo, { key: ' ', bubbles: true, cancelable: true }));
  const alerta = () => ($('#norvekAlertVisual.norvek-alert-visible') ? $('#norvekAlertVisual .norvek-alert-message').textContent.replace(/\s+/g, ' ').trim() : '');
  const cerrarAlerta = async () => {
    $('#norvekAlertVisual .norvek-alert-ok').click();
    await esperar(() => !$('#norvekAlertVisual.norvek-alert-visible'));
  };
  try {
    if (await prepararSesion('__norvekSinMicrofono')) return;
    await esperar(() => (window.NorvekStorage.leerTexto('productos') || '').length > 2, 60000);
    tecla('keydown');
    await esperar(() => alerta(), 20000);
    report('asistente ' + alerta());
    tecla('keyup');
    await cerrarAlerta();
    for (const [boton, nombre] of [['#btnPermisoMicrofono', 'microfono'], ['#btnPermisoCamara', 'camara']]) {
      window.appOstravin.abrirCentroPermisos();
      await esperar(() => $('#modalPermisosNorvek.show'));
      $(boton).click();
      await esperar(() => alerta(), 20000);
      report(nombre + ' ' + alerta());
      await cerrarAlerta();
    }
  } catch (error) {
    report('error ' + (error && (error.message || error)) + ' alerta: ' + alerta());
  }
  report('fin');
})();

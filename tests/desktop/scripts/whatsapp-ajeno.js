// Injected into the real window: the WhatsApp centre pairs a session, then opens the chat whose
// messages the check injected with media addresses of other hosts and a name with invisible
// characters, and reports what the window shows. Every line on standard output starts
// "norvek-test:".
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */

  const $ = (id) => document.getElementById(id);
  try {
    if (await prepararSesion('__norvekWhatsAppPreparado')) return;
    $('tabWhatsApp').click();
    await esperar(() => $('modalWhatsApp').classList.contains('show') && !$('vistaSesionesWhatsApp').hidden);
    $('txtNombreSesionWhatsApp').value = '51987654321 - Bodega Escritorio';
    $('btnBuscarSesionWhatsApp').click();
    (await esperar(() => document.querySelector('.norvek-dialog-confirm'))).click();
    await esperar(() => !$('vistaChatWhatsApp').hidden && $('estadoWhatsAppModal').textContent === 'Conectado', 60000);
    report('conectado');
    // The check injects the messages now; the last one is the gateway's own picture.
    const fila = await esperar(
      () => [...document.querySelectorAll('#listaWhatsApp .norvek-wa-fila')].find((f) => f.textContent.includes('la propia')),
      60000,
    );
    fila.click();
    await esperar(() => document.querySelector('#mensajesWhatsApp .norvek-wa-miniatura img'), 30000);
    const medios = () => [...document.querySelectorAll('#mensajesWhatsApp [id^="wa-media-"]')];
    await esperar(() => medios().length === 5 && !medios().some((m) => m.textContent.includes('Cargando')), 30000);
    // Time for a player that would preload from its address.
    await new Promise((r) => setTimeout(r, 2000));
    report('fila ' + JSON.stringify(fila.querySelector('.norvek-wa-fila-nombre').textContent));
    report('cabecera ' + JSON.stringify($('nombreChatWhatsApp').textContent));
    report('medios ' + JSON.stringify(medios().map((m) => m.textContent)));
    report('reproductores ' + document.querySelectorAll('#mensajesWhatsApp video, #mensajesWhatsApp audio').length);
    report('fin');
  } catch (e) {
    report('error ' + (e && e.message));
  }
})();

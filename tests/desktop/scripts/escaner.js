// Injected into the real window: the sale screen's camera button opens the scanner dialog, and
// the dialog shows the window's camera (WebKit's stand-in device) playing; closing the dialog
// lets the camera go. Every line on standard output starts "norvek-test:".
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */

  try {
    if (await prepararSesion('__norvekEscanerPreparado')) return;
    const modal = document.getElementById('modalScanner');
    let abierto = false;
    modal.addEventListener('shown.bs.modal', () => (abierto = true), { once: true });
    document.getElementById('btncamara').click();
    await esperar(() => abierto);
    const video = await esperar(() => document.querySelector('#reader video'));
    await esperar(() => video.videoWidth > 0 && !video.paused && video.readyState >= 2);
    const t0 = video.currentTime;
    await new Promise((r) => setTimeout(r, 600));
    report(`escaner abierto video ${video.videoWidth}x${video.videoHeight} avanza=${video.currentTime > t0}`);
    const pista = video.srcObject && video.srcObject.getVideoTracks()[0];
    bootstrap.Modal.getInstance(modal).hide();
    await esperar(() => !modal.classList.contains('show') && modal.style.display === 'none');
    await esperar(() => !document.querySelector('#reader video') || (pista && pista.readyState === 'ended'), 10000);
    report(`escaner cerrado camara ${pista ? pista.readyState : 'sin-pista'}`);
  } catch (error) {
    report(`error ${error && error.message}`);
  }
  report('fin');
})();

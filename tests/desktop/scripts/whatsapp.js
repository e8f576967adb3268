// Injected into the real window: the WhatsApp centre pairs a session by its QR (the sandbox's
// phone scans after a few polls), sends a text in a chat, and records a voice note on the
// window's microphone (WebKit's stand-in device) that is sent as an attachment. Reports which
// recorder the window offers and which path the composer took. Every line on standard output
// starts "norvek-test:".
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */

  const $ = (id) => document.getElementById(id);
  const pausa = (ms) => new Promise((r) => setTimeout(r, ms));
  const aviso = () => $('mensajeWhatsAppNorvek').textContent;

  try {
    if (await prepararSesion('__norvekWhatsAppPreparado')) return;

    const R = window.MediaRecorder;
    const tipos = ['audio/ogg;codecs=opus', 'audio/ogg', 'audio/mp4', 'audio/webm'];
    report(
      'grabador ' +
        (typeof R === 'function'
          ? 'MediaRecorder ' + tipos.map((t) => t + '=' + (typeof R.isTypeSupported === 'function' ? R.isTypeSupported(t) : '?')).join(' ')
          : 'sin-MediaRecorder'),
    );
    const Contexto = window.AudioContext || window.webkitAudioContext;
    report(`audio-contexto ${typeof Contexto} script-processor ${Contexto ? typeof Contexto.prototype.createScriptProcessor : 'no'}`);

    // Pairing: a new session by its exact name, its QR shown, the phone scanning it.
    const t0 = performance.now();
    $('tabWhatsApp').click();
    await esperar(() => $('modalWhatsApp').classList.contains('show') && !$('vistaSesionesWhatsApp').hidden);
    $('txtNombreSesionWhatsApp').value = '51987654321 - Bodega Escritorio';
    $('btnBuscarSesionWhatsApp').click();
    const confirmar = await esperar(() => document.querySelector('.norvek-dialog-confirm'));
    confirmar.click();
    await esperar(() => !$('vistaQrWhatsApp').hidden && !$('imagenQrWhatsApp').hidden);
    report(`qr ${String($('imagenQrWhatsApp').getAttribute('src')).slice(0, 11)}`);
    await esperar(() => !$('vistaChatWhatsApp').hidden && $('estadoWhatsAppModal').textContent === 'Conectado', 40000);
    report(`conectado ${Math.round(performance.now() - t0)} ms`);

    // One text in a demo chat.
    const fila = await esperar(() =>
      [...document.querySelectorAll('#listaWhatsApp .norvek-wa-fila')].find((f) => f.textContent.includes('Rosa Quispe')),
    );
    fila.click();
    await esperar(() => document.querySelector('#mensajesWhatsApp article'));
    const caja = $('txtMensajeWhatsApp');
    caja.value = 'Hola Rosa, escribo desde el escritorio';
    caja.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    await esperar(() =>
      [...document.querySelectorAll('#mensajesWhatsApp article.propio')].some((a) => a.textContent.includes('desde el escritorio')),
    );
    report(`texto enviado caja="${caja.value}" aviso=${aviso()}`);

    // A clip of about two seconds on the window's microphone, attached and sent; `n` counts the
    // audio messages of ours once it is shown.
    async function notaDeVoz(etiqueta, n) {
      // The notice shown as recording starts; a later notice (a status of the message sent
      // before) may replace it before this script looks again on a busy machine.
      const avisos = [];
      const observador = new MutationObserver(() => avisos.push(aviso()));
      observador.observe($('mensajeWhatsAppNorvek'), { childList: true, characterData: true, subtree: true });
      $('btnGrabarWhatsApp').click();
      await esperar(() => $('btnGrabarWhatsApp').getAttribute('aria-pressed') === 'true', 10000);
      observador.disconnect();
      report(`${etiqueta} grabando ${avisos.find((a) => a.startsWith('Grabando')) || aviso()}`);
      await pausa(2200);
      $('btnGrabarWhatsApp').click();
      await esperar(() => !$('adjuntosWhatsApp').hidden, 10000);
      const nombre = $('adjuntosWhatsApp').querySelector('.norvek-wa-adjunto-nombre');
      report(`${etiqueta} adjunto ${nombre ? nombre.textContent : '?'} aviso=${aviso()}`);
      $('btnEnviarWhatsApp').click();
      await esperar(() => $('adjuntosWhatsApp').hidden && !$('btnEnviarWhatsApp').disabled, 20000);
      const audio = await esperar(() => document.querySelectorAll('#mensajesWhatsApp article.propio audio')[n - 1], 20000);
      // The file as the gateway serves it, decoded by the window itself.
      const datos = await (await fetch(audio.src)).arrayBuffer();
      const contexto = new (window.AudioContext || window.webkitAudioContext)();
      try {
        const pcm = await contexto.decodeAudioData(datos);
        const canal = pcm.getChannelData(0);
        let suma = 0;
        for (const v of canal) suma += v * v;
        const rms = Math.sqrt(suma / Math.max(1, canal.length));
        report(`${etiqueta} enviado ${pcm.duration.toFixed(2)} s rms=${rms.toFixed(3)} aviso=${aviso()}`);
      } catch (error) {
        report(`${etiqueta} enviado sin-decodificar ${error && error.name} aviso=${aviso()}`);
      } finally {
        contexto.close();
      }
    }

    // The window's own recorder, as the composer chooses it.
    await notaDeVoz('grabador', 1);
    // A webview without MediaRecorder: the composer's sample-level recorder and its WAV.
    window.MediaRecorder = undefined;
    await notaDeVoz('wav', 2);
  } catch (error) {
    report(`error ${error && error.message} aviso=${aviso()}`);
  }
  report('fin');
})();

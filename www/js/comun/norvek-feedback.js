// Feedback that accompanies messages: the block vibration and the sale sound.
(function (global) {
  'use strict';

  const PATRON_BLOQUEO = Object.freeze([280, 120, 280, 120, 380]);
  const FRAGMENTOS_BLOQUEANTES = Object.freeze([
    'antes de', 'bloque', 'deneg', 'error', 'falt', 'incorrect', 'ingres', 'insuficiente', 'inválid',
    'invalido', 'inválido', 'no existe', 'no hay', 'no se pudo', 'permiso', 'por favor', 'revisar',
    'seleccion', 'verifica',
  ]);
  const SONIDO_VENTA = 'noti.mp3';
  let sonidoVenta = null;

  function esMensajeBloqueante(mensaje) {
    const t = mensaje === null || mensaje === undefined ? '' : String(mensaje).trim().toLowerCase();
    return t !== '' && FRAGMENTOS_BLOQUEANTES.some((f) => t.includes(f));
  }

  function vibrarPlataforma() {
    const nav = global.navigator;
    if (!nav || typeof nav.vibrate !== 'function') return false;
    try {
      nav.vibrate([...PATRON_BLOQUEO]);
      return true;
    } catch (_) {
      return false;
    }
  }

  function vibrarBloqueo() {
    const puente = global.NorvekNativeVibration;
    if (puente && typeof puente.vibrar === 'function') {
      try {
        puente.vibrar([...PATRON_BLOQUEO], () => {}, () => vibrarPlataforma());
        return true;
      } catch (_) {
        return vibrarPlataforma();
      }
    }
    return vibrarPlataforma();
  }

  function avisarBloqueo(mensaje, titulo) {
    vibrarBloqueo();
    if (typeof global.norvekMostrarAlerta !== 'function') return false;
    global.norvekMostrarAlerta(mensaje, titulo || 'No se puede continuar');
    return true;
  }

  async function reproducirVentaExitosa() {
    if (typeof global.Audio !== 'function') return false;
    try {
      if (!sonidoVenta) {
        sonidoVenta = new global.Audio(SONIDO_VENTA);
        sonidoVenta.preload = 'auto';
      }
      sonidoVenta.currentTime = 0;
      await sonidoVenta.play();
      return true;
    } catch (_) {
      if (global.console) global.console.warn('NorvekFeedback: no se pudo reproducir el sonido de venta emitida.');
      return false;
    }
  }

  global.NorvekFeedback = Object.freeze({
    PATRON_BLOQUEO,
    esMensajeBloqueante,
    vibrarBloqueo,
    avisarBloqueo,
    reproducirVentaExitosa,
  });
})(typeof window !== 'undefined' ? window : globalThis);

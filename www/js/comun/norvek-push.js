// Client of the vendor's notification service: sign-in, sale, stock and adjustment events, and
// the notices switch of the settings panel. On the desktop nothing is ever received; the
// mobile build's messaging plug-in is the only receiver.
(function (global) {
  'use strict';

  const CLAVE_ACTIVAS = 'norvekNotificacionesPushActivas';
  const CLAVE_TOKEN = 'norvekPushToken';
  const LIMITE_AJUSTE_MS = 15000;

  const ajustes = global.NorvekSettings || {};
  const BASE = String(ajustes.NORVEK_PUSH_API_URL || '').replace(/\/+$/, '');
  // Other scripts post their events to the same service through this address.
  if (BASE) global.NORVEK_PUSH_API_URL = BASE;

  function leer(clave) {
    const S = global.NorvekStorage;
    return S ? S.leerTexto(clave, null) : null;
  }

  function escribir(clave, valor) {
    const S = global.NorvekStorage;
    if (!S || !S.escribirTexto(clave, valor)) {
      if (global.console) global.console.warn('NorvekPush: no se pudo guardar', clave);
    }
  }

  function textoONulo(clave) {
    const v = leer(clave);
    return v === null || v.trim() === '' ? null : v;
  }

  function datosEmpresa() {
    return {
      codigoEmpresa: textoONulo('gsempresaglobal'),
      codigoAlmacen: textoONulo('gsCodAlmacen'),
      nombreAlmacen: textoONulo('nombrealmacen'),
    };
  }

  function post(ruta, cuerpo, opciones) {
    const B = global.NorvekBackend;
    if (!BASE || !B) return Promise.reject(new Error('El servicio de avisos no está configurado.'));
    return B.postJson(`${BASE}${ruta}`, cuerpo, opciones);
  }

  // The sign-in check: resolves with the service's JSON answer; the caller lets the cashier in
  // on any failure.
  function notificarLogin(usuario) {
    return post('/api/eventos/login', { ...datosEmpresa(), usuario: usuario ?? null });
  }

  // Fire-and-forget events ("venta", "stock"): a failure only warns on the console.
  function notificarEvento(tipo, campos) {
    return post(`/api/eventos/${tipo}`, { ...datosEmpresa(), ...(campos || {}) }, { leer: 'nada' })
      .then(() => true)
      .catch((e) => {
        if (global.console) global.console.warn(`NorvekPush: no se pudo enviar el evento ${tipo}.`, e && (e.detalle || e.message));
        return false;
      });
  }

  async function notificarAjuste(campos) {
    const empresa = (leer('gsempresaglobal') || '').trim();
    if (!empresa) throw new Error('No se identificó la empresa para notificar el ajuste.');
    const usuario = (leer('nombrevendedor') || '').trim() || 'Usuario';
    let datos;
    try {
      datos = await post('/api/eventos/ajuste-stock', { ...(campos || {}), codigoEmpresa: empresa, usuario }, { tiempoLimiteMs: LIMITE_AJUSTE_MS });
    } catch (e) {
      if (e && e.tiempoAgotado) throw new Error('El servicio de avisos no respondió a tiempo.');
      if (e && e.status !== undefined) throw new Error(`El servicio de avisos respondió ${e.status}.`);
      throw e;
    }
    const enviados = Number(datos && datos.enviados) || 0;
    const fallidos = Number(datos && datos.fallidos) || 0;
    if (!(datos && datos.ok === true && enviados !== 0 && fallidos === 0)) {
      throw new Error(enviados > 0 ? 'Algunos dispositivos no recibieron el aviso.' : 'No se pudo entregar el aviso a los dispositivos registrados.');
    }
    return datos;
  }

  function disponible() {
    const cordova = global.cordova;
    return Boolean(cordova && cordova.plugins && cordova.plugins.firebase && cordova.plugins.firebase.messaging);
  }

  function notificacionesActivas() {
    const config = global.NorvekSystemConfig;
    if (config && typeof config.activo === 'function') {
      try {
        return Boolean(config.activo('mostrarNotificaciones'));
      } catch (_) {
        /* fall back to the device key */
      }
    }
    return leer(CLAVE_ACTIVAS) !== 'false';
  }

  function obtenerTokenGuardado() {
    return leer(CLAVE_TOKEN) || '';
  }

  // The settings panel's switch, bound once the company configuration has settled.
  function enlazarInterruptor() {
    const doc = global.document;
    const casilla = doc && doc.getElementById && doc.getElementById('chkNotificacionesPush');
    if (!casilla || casilla.dataset.norvekPush === '1') return;
    casilla.dataset.norvekPush = '1';
    casilla.checked = notificacionesActivas();
    casilla.addEventListener('change', () => {
      const config = global.NorvekSystemConfig;
      if (config && typeof config.cambiar === 'function') config.cambiar('mostrarNotificaciones', casilla.checked);
      else escribir(CLAVE_ACTIVAS, casilla.checked ? 'true' : 'false');
      casilla.checked = notificacionesActivas();
    });
  }

  function alEstarListo() {
    const config = global.NorvekSystemConfig;
    const listo = config && config.ready && typeof config.ready.then === 'function' ? config.ready : Promise.resolve();
    listo.then(enlazarInterruptor, enlazarInterruptor);
  }

  global.NorvekPush = Object.freeze({
    API_URL: BASE,
    notificarLogin,
    notificarEvento,
    notificarAjuste,
    disponible,
    notificacionesActivas,
    obtenerTokenGuardado,
  });

  const doc = global.document;
  if (doc && typeof doc.addEventListener === 'function') {
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', alEstarListo, { once: true });
    else alEstarListo();
  }
})(typeof window !== 'undefined' ? window : globalThis);

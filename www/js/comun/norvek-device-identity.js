// One identifier per installation, kept in local storage, so sales and error reports can tell
// devices apart without asking the cashier for a name. No network request.
(function (global) {
  'use strict';

  const STORAGE_KEY = 'norvekDeviceIdentityV1';
  const LEGACY_KEY = 'nombredispositivo';
  const CAMPOS = ['txtnombredispositivo', 'txtidentificadordispositivopos'];

  function limpiar(valor) {
    const t = valor === undefined || valor === null ? '' : String(valor);
    return t.trim().replace(/[^A-Za-z0-9._:-]/g, '').slice(0, 120);
  }

  function hex(bytes) {
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  function uuidAleatorio(entorno = global) {
    const cripto = entorno && entorno.crypto;
    if (cripto && typeof cripto.randomUUID === 'function') {
      try {
        return String(cripto.randomUUID()).toLowerCase();
      } catch (_) {
        /* fall through to bytes */
      }
    }
    const bytes = new Uint8Array(16);
    if (cripto && typeof cripto.getRandomValues === 'function') {
      cripto.getRandomValues(bytes);
    } else {
      for (let i = 0; i < 16; i++) bytes[i] = Math.floor(Math.random() * 256);
    }
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    const h = hex(bytes);
    return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
  }

  // The mobile build's device plug-in; absent on the desktop.
  function identidadNativa(entorno = global) {
    try {
      const dispositivo = entorno && entorno.device;
      if (!dispositivo) return '';
      const id = limpiar(dispositivo.uuid || dispositivo.serial || '');
      if (!id) return '';
      const plataforma = limpiar(dispositivo.platform || 'ANDROID').toUpperCase() || 'ANDROID';
      return limpiar(`${plataforma}-${id}`);
    } catch (_) {
      return '';
    }
  }

  function usable(almacen) {
    return Boolean(almacen && typeof almacen.getItem === 'function' && typeof almacen.setItem === 'function');
  }

  function obtener(almacen, entorno = global) {
    let identidad = identidadNativa(entorno);
    const puedeGuardar = usable(almacen);
    if (!identidad && puedeGuardar) {
      try {
        identidad = limpiar(almacen.getItem(STORAGE_KEY));
      } catch (_) {
        identidad = '';
      }
    }
    if (!identidad) identidad = `WEB-${uuidAleatorio(entorno)}`;
    if (puedeGuardar) {
      try {
        almacen.setItem(STORAGE_KEY, identidad);
        almacen.setItem(LEGACY_KEY, identidad);
      } catch (_) {
        /* computed but not kept */
      }
    }
    return identidad;
  }

  function almacenDePagina() {
    const s = global.NorvekStorage;
    return s ? s.area() : null;
  }

  function sincronizarCampos() {
    const identidad = obtener(almacenDePagina(), global);
    const doc = global.document;
    if (doc && typeof doc.getElementById === 'function') {
      for (const id of CAMPOS) {
        const campo = doc.getElementById(id);
        if (!campo) continue;
        campo.value = identidad;
        campo.readOnly = true;
        campo.setAttribute('readonly', 'readonly');
        campo.setAttribute('aria-readonly', 'true');
        campo.title = identidad;
      }
    }
    return identidad;
  }

  global.NorvekDeviceIdentity = Object.freeze({
    STORAGE_KEY,
    LEGACY_KEY,
    limpiar,
    uuidAleatorio,
    identidadNativa,
    obtener,
    sincronizarCampos,
  });

  const doc = global.document;
  if (doc && typeof doc.addEventListener === 'function') {
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', sincronizarCampos, { once: true });
    else sincronizarCampos();
    doc.addEventListener('deviceready', sincronizarCampos, { once: true });
  }
})(typeof window !== 'undefined' ? window : globalThis);

// The price-list details of this session and their copy on the device. The fresh answer is held
// in memory for the page; the copy goes to local storage when it fits and otherwise to the
// page's IndexedDB under the same key name, so a large catalog never leaves an older copy to be
// charged from.
(function (global) {
  'use strict';

  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);

  const CLAVE = 'gslistapreciodet';
  // Above this the details go to IndexedDB, leaving local storage to the catalog beside them.
  const LIMITE_LOCAL = 1000000;

  let enMemoria = null;

  function S() {
    return global.NorvekStorage;
  }

  function log(nivel, mensaje, detalle) {
    if (typeof global.norvekRegistrarLogServicio === 'function') {
      try {
        global.norvekRegistrarLogServicio(nivel, mensaje, detalle, 'listarprecios');
      } catch (_) {
        /* the log never stops the sale */
      }
    }
  }

  function esLista(v) {
    return Array.isArray(v);
  }

  // The device's IndexedDB copy, through the storage service (none without it).
  function operar(modo, fn) {
    const s = S();
    return s ? s.indexada.operar(modo, fn) : Promise.reject(new Error('IndexedDB no disponible'));
  }

  // Resolves with where the copy went: 'local', 'indexeddb' or null (not stored; warned).
  async function guardar(detalles) {
    const lista = esLista(detalles) ? detalles : [];
    enMemoria = lista;
    const s = S();
    const texto = JSON.stringify(lista);
    if (s && texto.length <= LIMITE_LOCAL && s.escribirTexto(CLAVE, texto)) {
      operar('readwrite', (a) => a.delete(CLAVE)).catch(() => {});
      return 'local';
    }
    // The previous copy must not outlive a fresh answer that does not fit beside the catalog.
    if (s) s.quitar(CLAVE);
    try {
      await operar('readwrite', (a) => a.put(lista, CLAVE));
      return 'indexeddb';
    } catch (e) {
      log('ADVERTENCIA', 'Detalles de listas de precio sin guardar en el dispositivo', `${contar(lista.length, 'detalle', 'detalles')}; ${(e && e.message) || e}`);
      return null;
    }
  }

  // This session's answer when there is one, else the device's copy, else [].
  async function leer() {
    if (enMemoria) return enMemoria;
    const s = S();
    if (s && s.leerTexto(CLAVE, null) !== null) return s.leerJson(CLAVE, [], esLista);
    try {
      const v = await operar('readonly', (a) => a.get(CLAVE));
      return esLista(v) ? v : [];
    } catch (_) {
      return [];
    }
  }

  global.NorvekListasPrecioDetalles = Object.freeze({ guardar, leer });
})(typeof window !== 'undefined' ? window : globalThis);

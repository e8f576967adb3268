// Product image references: which texts are images and where they are served from.
(function (global) {
  'use strict';

  const IMAGEN_PRODUCTO_DEFAULT = 'book.png';
  const PREFIJOS = ['data:image/', 'blob:', 'http:', 'https:', 'file:', '//'];
  const EXTENSION = /\.(png|jpe?g|gif|webp|svg)([?#].*)?$/i;
  const ABSOLUTA = /^(https?|data|blob|file):/i;

  function esReferenciaImagen(valor) {
    if (valor === null || valor === undefined) return false;
    const texto = String(valor).trim();
    if (!texto) return false;
    const bajo = texto.toLowerCase();
    return PREFIJOS.some((p) => bajo.startsWith(p)) || EXTENSION.test(texto);
  }

  function baseApi() {
    if (global.NorvekBackend && typeof global.NorvekBackend.baseApi === 'function') {
      try {
        return global.NorvekBackend.baseApi();
      } catch (_) {
        /* fall through to the stored value */
      }
    }
    const s = global.NorvekStorage;
    return s ? s.leerTexto(s.CLAVES.uribase, null) : '';
  }

  function esLocal(host) {
    return host === 'localhost' || host === '127.0.0.1';
  }

  function resolverImagenProducto(valor, fallback) {
    const respaldo = fallback === undefined || fallback === null ? IMAGEN_PRODUCTO_DEFAULT : fallback;
    if (!esReferenciaImagen(valor)) return respaldo;
    const texto = String(valor).trim();
    if (texto.startsWith('//')) return 'https:' + texto;
    if (ABSOLUTA.test(texto)) {
      if (!/^http:/i.test(texto)) return texto;
      try {
        const url = new URL(texto);
        if (esLocal(url.hostname)) return texto;
        return 'https:' + texto.slice(texto.indexOf(':') + 1);
      } catch (_) {
        return texto;
      }
    }
    const base = baseApi();
    if (!base) return texto;
    try {
      const urlBase = new URL(base);
      return texto.startsWith('/') ? new URL(texto, urlBase.origin).href : new URL(texto, urlBase.href).href;
    } catch (_) {
      return texto;
    }
  }

  function usarFallbackAlFallar(imagen, fallback) {
    if (!imagen || !imagen.dataset) return;
    if (imagen.dataset.norvekFallbackRegistrado === '1') return;
    imagen.dataset.norvekFallbackRegistrado = '1';
    const respaldo = fallback || IMAGEN_PRODUCTO_DEFAULT;
    imagen.addEventListener('error', () => {
      if (imagen.dataset.norvekFallbackAplicado === '1') return;
      imagen.dataset.norvekFallbackAplicado = '1';
      imagen.src = respaldo;
    });
  }

  global.NorvekAssets = Object.freeze({
    IMAGEN_PRODUCTO_DEFAULT,
    esReferenciaImagen,
    resolverImagenProducto,
    usarFallbackAlFallar,
  });
})(typeof window !== 'undefined' ? window : globalThis);

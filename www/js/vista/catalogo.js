// Root view: price lists and their details, loaded once per page through the connection record.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const S = () => global.NorvekStorage;

  V.registrar('catalogo', {
    methods: {
      async listarprecios() {
        const B = global.NorvekBackend;
        if (!B) return;
        try {
          const envelope = await B.ejecutarV2('sputilitarios', '{|caccion|:|listarprecios|}');
          if (B.esRechazo(envelope)) throw new Error(B.mensajeRechazo ? B.mensajeRechazo(envelope) : 'Rechazado');
          let rpta = envelope.Rpta;
          if (typeof rpta === 'string') rpta = rpta.trim() ? JSON.parse(rpta) : {};
          const listas = Array.isArray(rpta && rpta.vnt_listaprecio) ? rpta.vnt_listaprecio : [];
          const detalles = Array.isArray(rpta && rpta.vnt_listapreciodet) ? rpta.vnt_listapreciodet : [];
          S().escribirJson(S().CLAVES.gslistaprecio, listas);
          S().escribirJson(S().CLAVES.gslistapreciodet, detalles);
          global.dispatchEvent(new global.CustomEvent('norvek:listas-precio-actualizadas', { detail: listas }));
        } catch (error) {
          V.registrarLog('ERROR', 'Listas de precio', (error && error.message) || String(error), 'listarprecios');
        }
      },
    },
    beforeMount() {
      // The price-list details run to megabytes on large catalogs: they are asked for once the
      // first screen is drawn, so that reading them does not hold the families back.
      if (!V.leer('gsempresaglobal')) return;
      const pedir = () => this.listarprecios();
      if (typeof global.requestIdleCallback === 'function') global.requestIdleCallback(pedir, { timeout: 2000 });
      else global.setTimeout(pedir, 300);
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

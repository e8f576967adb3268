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
          if (B.esRechazo(envelope)) throw new Error(B.mensajeRechazo(envelope));
          let rpta = envelope.Rpta;
          if (typeof rpta === 'string') rpta = rpta.trim() ? JSON.parse(rpta) : {};
          const listas = Array.isArray(rpta && rpta.vnt_listaprecio) ? rpta.vnt_listaprecio : [];
          const detalles = Array.isArray(rpta && rpta.vnt_listapreciodet) ? rpta.vnt_listapreciodet : [];
          S().escribirJson(S().CLAVES.gslistaprecio, listas);
          const D = global.NorvekListasPrecioDetalles;
          if (D) await D.guardar(detalles);
          else S().escribirJson(S().CLAVES.gslistapreciodet, detalles);
          global.dispatchEvent(new global.CustomEvent('norvek:listas-precio-actualizadas', { detail: listas }));
        } catch (error) {
          const detalle = error && error.detalle ? ` (${error.detalle})` : '';
          V.registrarLog('ERROR', 'Listas de precio', ((error && error.message) || String(error)) + detalle, 'listarprecios');
        }
      },
    },
    beforeMount() {
      // Asked for before mount so that the first product dialog finds its lists; the answer is
      // read off the main path (the whole catalog waits for idle time in the sale module).
      if (!V.leer('gsempresaglobal')) return;
      this.listarprecios();
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

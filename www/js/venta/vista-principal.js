// Root view: tabs, placeholders for areas still to come, the seller greeting and EMITIR's entry.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;

  V.registrar('principal', {
    data() {
      return { vendedores: [] };
    },
    methods: {
      activarTabPrincipal(tab) {
        for (const id of ['tabPuntoVenta', 'tabInventario', 'tabWhatsApp', 'tabAjustes']) {
          const el = global.document.getElementById(id);
          if (!el) continue;
          const activo = id === tab;
          el.classList.toggle('active', activo);
          el.setAttribute('aria-selected', activo ? 'true' : 'false');
        }
      },
      emitirDesdeBoton() {
        if (typeof this.emitirComprobante === 'function') return this.emitirComprobante();
        V.avisar('EMITIR', 'La emisión aún no está disponible en esta versión.', 'info');
        return undefined;
      },
      saludarVendedor() {
        const voz = global.speechSynthesis;
        if (!voz || typeof global.SpeechSynthesisUtterance !== 'function') return;
        try {
          const nombre = V.leer('nombrevendedor') || 'usuario';
          const frase = new global.SpeechSynthesisUtterance('Bienvenido ' + nombre);
          frase.lang = 'es-ES';
          frase.rate = 1;
          voz.speak(frase);
        } catch (_) {
          /* no voice on this machine */
        }
      },
    },
    mounted() {
      // Buttons of areas that arrive later answer with a toast instead of doing nothing.
      global.document.addEventListener('click', (ev) => {
        const boton = ev.target && ev.target.closest && ev.target.closest('.norvek-no-disponible');
        if (!boton) return;
        ev.preventDefault();
        const funcion = boton.getAttribute('data-norvek-funcion') || 'Esta función';
        V.avisar('Próximamente', funcion + ' aún no está disponible en esta versión.', 'info');
      });
      this.saludarVendedor();
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

// Confirmation and text prompt that never block the page: both resolve a promise.
(function (global) {
  'use strict';

  const ID_ESTILOS = 'norvek-dialog-styles';
  const ESTILOS = `
.norvek-dialog-overlay{position:fixed;inset:0;z-index:2147483646;display:flex;align-items:center;justify-content:center;padding:16px;background:rgba(9,28,12,.55);backdrop-filter:blur(3px);-webkit-backdrop-filter:blur(3px);animation:norvekDialogFade .18s ease-out}
.norvek-dialog-card{width:100%;max-width:420px;background:#fff;color:#1d2b1f;border-radius:16px;box-shadow:0 24px 60px rgba(0,0,0,.28);padding:22px 22px 18px;font-family:var(--fuente-ui,sans-serif);animation:norvekDialogPop .22s cubic-bezier(.2,.9,.3,1.2)}
.norvek-dialog-header{display:flex;align-items:center;gap:12px;margin-bottom:10px}
.norvek-dialog-icon{flex:0 0 40px;height:40px;border-radius:50%;display:flex;align-items:center;justify-content:center;background:#eaf4dc;color:#4b830d;font-size:20px;font-weight:700}
.norvek-dialog-title{margin:0;font-size:1.15rem;font-weight:700}
.norvek-dialog-message{margin:0 0 14px;white-space:pre-line;line-height:1.45;color:#3b4a3d}
.norvek-dialog-input{width:100%;box-sizing:border-box;font-size:1.05rem;padding:11px 12px;border:1.5px solid #c9d6c4;border-radius:10px;margin-bottom:16px;outline:none}
.norvek-dialog-input:focus{border-color:#4b830d;box-shadow:0 0 0 3px rgba(119,173,53,.25)}
.norvek-dialog-buttons{display:flex;gap:10px}
.norvek-dialog-buttons button{flex:1;min-height:46px;border-radius:10px;font-size:1rem;font-weight:600;cursor:pointer;border:1.5px solid transparent}
.norvek-dialog-cancel{background:#fff;border-color:#c9d6c4 !important;color:#3b4a3d}
.norvek-dialog-confirm{background:#4b830d;color:#fff}
.norvek-dialog-confirm.norvek-dialog-danger{background:#c62828}
@keyframes norvekDialogFade{from{opacity:0}to{opacity:1}}
@keyframes norvekDialogPop{from{opacity:0;transform:scale(.92)}to{opacity:1;transform:scale(1)}}`;

  function instalarEstilos(doc) {
    if (doc.getElementById(ID_ESTILOS)) return;
    const estilo = doc.createElement('style');
    estilo.id = ID_ESTILOS;
    estilo.textContent = ESTILOS;
    (doc.head || doc.documentElement).appendChild(estilo);
  }

  function texto(valor, porDefecto) {
    return valor === undefined || valor === null ? porDefecto : String(valor);
  }

  function mostrarDialogo(tipo, opciones = {}) {
    const doc = global.document;
    const esPrompt = tipo === 'prompt';
    const cancelado = esPrompt ? null : false;
    if (!doc || !doc.body) return Promise.resolve(cancelado);
    instalarEstilos(doc);

    return new Promise((resolve) => {
      const overlay = doc.createElement('div');
      overlay.className = 'norvek-dialog-overlay';
      const card = doc.createElement('form');
      card.className = 'norvek-dialog-card';
      card.setAttribute('role', 'dialog');
      card.setAttribute('aria-modal', 'true');
      card.noValidate = true;

      const cabecera = doc.createElement('div');
      cabecera.className = 'norvek-dialog-header';
      const icono = doc.createElement('span');
      icono.className = 'norvek-dialog-icon';
      icono.setAttribute('aria-hidden', 'true');
      icono.textContent = esPrompt ? '✎' : '?';
      const titulo = doc.createElement('h2');
      titulo.className = 'norvek-dialog-title';
      titulo.textContent = texto(opciones.titulo, 'Norvek Pro');
      cabecera.append(icono, titulo);
      card.appendChild(cabecera);

      const mensaje = texto(opciones.mensaje, '');
      if (mensaje) {
        const p = doc.createElement('p');
        p.className = 'norvek-dialog-message';
        p.textContent = mensaje;
        card.appendChild(p);
      }

      let input = null;
      if (esPrompt) {
        input = doc.createElement('input');
        input.className = 'norvek-dialog-input';
        input.type = texto(opciones.inputType, 'text');
        input.autocomplete = 'off';
        input.setAttribute('autocomplete', 'off');
        input.value = texto(opciones.valor, '');
        input.placeholder = texto(opciones.placeholder, '');
        input.setAttribute('aria-label', titulo.textContent);
        card.appendChild(input);
      }

      const botones = doc.createElement('div');
      botones.className = 'norvek-dialog-buttons';
      const cancelar = doc.createElement('button');
      cancelar.type = 'button';
      cancelar.className = 'norvek-dialog-cancel';
      cancelar.textContent = texto(opciones.cancelarTexto, 'Cancelar');
      const confirmar = doc.createElement('button');
      confirmar.type = 'submit';
      confirmar.className = 'norvek-dialog-confirm' + (opciones.peligro ? ' norvek-dialog-danger' : '');
      confirmar.textContent = texto(opciones.confirmarTexto, 'Aceptar');
      botones.append(cancelar, confirmar);
      card.appendChild(botones);
      overlay.appendChild(card);

      // The focus goes back where it was, so the window underneath keeps its keys (Escape).
      const previo = doc.activeElement;
      let terminado = false;
      function terminar(valor) {
        if (terminado) return;
        terminado = true;
        doc.removeEventListener('keydown', alPulsarTecla, true);
        overlay.remove();
        if (previo && previo !== doc.body && previo.isConnected && typeof previo.focus === 'function') previo.focus();
        resolve(valor);
      }
      // Caught before the page's own handlers so Escape closes only the dialog.
      function alPulsarTecla(ev) {
        if (ev.key === 'Escape' || ev.key === 'Esc') {
          ev.preventDefault();
          ev.stopPropagation();
          terminar(cancelado);
        }
      }
      card.addEventListener('submit', (ev) => {
        ev.preventDefault();
        terminar(esPrompt ? String(input.value).trim() : true);
      });
      cancelar.addEventListener('click', () => terminar(cancelado));
      overlay.addEventListener('click', (ev) => {
        if (ev.target === overlay) terminar(cancelado);
      });
      // An open Bootstrap modal's focus trap takes back any focus outside it; the dialog is above it.
      overlay.addEventListener('focusin', (ev) => ev.stopPropagation());
      doc.addEventListener('keydown', alPulsarTecla, true);
      doc.body.appendChild(overlay);
      // A dangerous choice (a duplicate sale, an annulment) is never the one a habitual Enter takes.
      global.setTimeout(() => {
        // eslint-disable-next-line no-restricted-syntax -- the dialog covers the page and owns the keys until answered
        if (!terminado) (input || (opciones.peligro ? cancelar : confirmar)).focus();
      }, 30);
    });
  }

  global.NorvekDialog = Object.freeze({
    confirmar: (opciones) => mostrarDialogo('confirm', opciones),
    solicitarTexto: (opciones) => mostrarDialogo('prompt', opciones),
  });
})(typeof window !== 'undefined' ? window : globalThis);

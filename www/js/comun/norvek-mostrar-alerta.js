// The application's alert box. It also replaces the platform alert so that no message ever
// blocks the page's single thread.
(function (global) {
  'use strict';

  const ID = 'norvekAlertVisual';
  const ESTILOS = `
#norvekAlertVisual{position:fixed;inset:0;z-index:2147483645;display:none;align-items:center;justify-content:center;padding:16px;background:rgba(9,28,12,.5)}
#norvekAlertVisual.norvek-alert-visible{display:flex}
#norvekAlertVisual .norvek-alert-card{width:100%;max-width:420px;background:#fff;color:#1d2b1f;border-radius:16px;box-shadow:0 24px 60px rgba(0,0,0,.28);overflow:hidden;font-family:var(--fuente-ui,sans-serif)}
#norvekAlertVisual .norvek-alert-head{display:flex;align-items:center;justify-content:space-between;padding:14px 18px;background:#4b830d;color:#fff}
#norvekAlertVisual .norvek-alert-title{margin:0;font-size:1.1rem;font-weight:700}
#norvekAlertVisual .norvek-alert-close{background:transparent;border:0;color:#fff;font-size:1.5rem;line-height:1;cursor:pointer;min-width:44px;min-height:44px}
#norvekAlertVisual .norvek-alert-message{margin:0;padding:18px;white-space:pre-line;line-height:1.45;font-size:1.05rem}
#norvekAlertVisual .norvek-alert-foot{padding:0 18px 18px;text-align:right}
#norvekAlertVisual .norvek-alert-ok{min-width:140px;min-height:46px;border:0;border-radius:10px;background:#4b830d;color:#fff;font-weight:600;font-size:1rem;cursor:pointer}`;

  let partes = null;

  function crear(doc) {
    const estilo = doc.createElement('style');
    estilo.textContent = ESTILOS;
    (doc.head || doc.documentElement).appendChild(estilo);

    const raiz = doc.createElement('div');
    raiz.id = ID;
    raiz.setAttribute('role', 'alertdialog');
    raiz.setAttribute('aria-modal', 'true');
    const card = doc.createElement('div');
    card.className = 'norvek-alert-card';
    const cabeza = doc.createElement('div');
    cabeza.className = 'norvek-alert-head';
    const titulo = doc.createElement('h2');
    titulo.className = 'norvek-alert-title';
    const cerrar = doc.createElement('button');
    cerrar.type = 'button';
    cerrar.className = 'norvek-alert-close';
    cerrar.setAttribute('aria-label', 'Cerrar');
    cerrar.title = 'Cerrar';
    cerrar.textContent = '×';
    cabeza.append(titulo, cerrar);
    const mensaje = doc.createElement('p');
    mensaje.className = 'norvek-alert-message';
    const pie = doc.createElement('div');
    pie.className = 'norvek-alert-foot';
    const entendido = doc.createElement('button');
    entendido.type = 'button';
    entendido.className = 'norvek-alert-ok';
    entendido.textContent = 'Entendido';
    pie.appendChild(entendido);
    card.append(cabeza, mensaje, pie);
    raiz.appendChild(card);
    doc.body.appendChild(raiz);

    // An open side panel, dialog or Bootstrap modal keeps the focus inside itself on every focusin
    // that reaches the document; the alert's own focus stops here, so its button can be reached by keyboard.
    raiz.addEventListener('focusin', (e) => e.stopPropagation());
    // The focus goes back where it was when the alert showed, so the window underneath keeps its keys.
    // A message that waited its turn shows next, the focus still on the alert.
    const ocultar = () => {
      if (!raiz.classList.contains('norvek-alert-visible')) return;
      raiz.classList.remove('norvek-alert-visible');
      const siguiente = espera.shift();
      if (siguiente) {
        mostrar(siguiente);
        return;
      }
      const previo = partes && partes.previo;
      if (partes) partes.previo = null;
      if (previo && previo !== doc.body && previo.isConnected && typeof previo.focus === 'function') previo.focus();
    };
    cerrar.addEventListener('click', ocultar);
    entendido.addEventListener('click', ocultar);
    // A page that puts the focus on the field its alert names, right after the alert, would leave
    // Enter and the typed keys behind the alert: the field gets the focus when the alert closes.
    doc.addEventListener(
      'focusin',
      (ev) => {
        if (!raiz.classList.contains('norvek-alert-visible') || raiz.contains(ev.target)) return;
        if (doc.querySelector('.norvek-dialog-overlay')) return; // a dialog above takes it
        if (partes) partes.previo = ev.target;
        entendido.focus();
      },
      true,
    );
    // Above an open Bootstrap modal its Escape would close the modal under the alert.
    doc.addEventListener(
      'keydown',
      (ev) => {
        if (ev.key !== 'Escape' || !raiz.classList.contains('norvek-alert-visible')) return;
        if (doc.querySelector('.norvek-dialog-overlay')) return; // a dialog above takes it
        ev.preventDefault();
        ev.stopPropagation();
        ocultar();
      },
      true,
    );
    return { raiz, titulo, mensaje, entendido };
  }

  // Messages that arrived while another was on screen, oldest first: a second alert never
  // hides the first (a sale's number behind a printer warning), each is read in turn.
  const espera = [];
  const MAX_ESPERA = 20;

  function mostrar({ titulo, mensaje }) {
    partes.titulo.textContent = titulo;
    partes.mensaje.textContent = mensaje;
    partes.raiz.classList.add('norvek-alert-visible');
    partes.entendido.focus();
  }

  function norvekMostrarAlerta(mensaje, titulo) {
    const doc = global.document;
    if (!doc || !doc.body) {
      if (global.console) global.console.warn(String(mensaje));
      return;
    }
    if (!partes || !partes.raiz.isConnected) {
      partes = crear(doc);
      espera.length = 0;
    }
    const nueva = {
      titulo: titulo === undefined || titulo === null || titulo === '' ? 'Norvek Pro' : String(titulo),
      mensaje: mensaje === undefined || mensaje === null ? '' : String(mensaje),
    };
    if (!partes.raiz.classList.contains('norvek-alert-visible')) {
      partes.previo = doc.activeElement;
      mostrar(nueva);
      return;
    }
    // The same message again (a double click) is not read twice.
    const igual = (a) => a.titulo === nueva.titulo && a.mensaje === nueva.mensaje;
    if (igual({ titulo: partes.titulo.textContent, mensaje: partes.mensaje.textContent }) || espera.some(igual)) return;
    if (espera.length >= MAX_ESPERA) espera.shift();
    espera.push(nueva);
  }

  function alertaSinBloqueo(mensaje) {
    const feedback = global.NorvekFeedback;
    if (feedback && feedback.esMensajeBloqueante(mensaje)) feedback.vibrarBloqueo();
    norvekMostrarAlerta(mensaje);
  }

  global.norvekMostrarAlerta = norvekMostrarAlerta;
  global.alert = alertaSinBloqueo;
})(typeof window !== 'undefined' ? window : globalThis);

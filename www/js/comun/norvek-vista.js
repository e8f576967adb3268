// Registry of the root view's mixins: each concern registers itself before appvuejs.js mounts.
(function (global) {
  'use strict';

  const mixins = [];

  function registrar(nombre, mixin) {
    if (!mixin || typeof mixin !== 'object') return;
    mixins.push(Object.assign({ name: undefined }, mixin, { __norvekVista: String(nombre || '') }));
  }

  function nombres() {
    return mixins.map((m) => m.__norvekVista);
  }

  // iziToast inserts title and message as HTML, and messages often carry backend text.
  function comoTexto(valor) {
    const texto = String(valor || '');
    return global.NorvekHtml ? global.NorvekHtml.escapar(texto) : texto.replace(/[&<>"']/g, ' ');
  }

  // Toast shown by every concern of the page; falls back to the console when the library is absent.
  function avisar(titulo, mensaje, tipo = 'info') {
    const toast = global.iziToast;
    if (toast && typeof toast[tipo] === 'function') {
      toast[tipo]({ title: comoTexto(titulo), message: comoTexto(mensaje), position: 'topCenter', timeout: 4500 });
    } else if (global.console) {
      global.console.info(titulo, mensaje);
    }
  }

  // A file handed to the browser's download: the cashier is told its name and where it went
  // (the desktop shell saves into the user's download folder, "Descargas" on a Spanish desktop).
  function avisarDescarga(titulo, nombreArchivo) {
    avisar(titulo, `Se guardó "${nombreArchivo}" en tu carpeta Descargas.`, 'success');
  }

  // A message the cashier must acknowledge (the page's alert dialog); a toast when it is absent.
  function alertar(mensaje, titulo) {
    if (typeof global.norvekMostrarAlerta === 'function') global.norvekMostrarAlerta(mensaje, titulo);
    else avisar(titulo, mensaje, 'error');
  }

  // The block vibration of a refused action, when the feedback service is loaded.
  function bloqueo() {
    const f = global.NorvekFeedback;
    try {
      if (f && typeof f.vibrarBloqueo === 'function') f.vibrarBloqueo();
      else if (f && typeof f.bloqueo === 'function') f.bloqueo();
    } catch (_) {
      /* feedback is a nicety */
    }
  }

  function registrarLog(nivel, mensaje, detalle, origen) {
    if (typeof global.norvekRegistrarLogServicio === 'function') global.norvekRegistrarLogServicio(nivel, mensaje, detalle, origen);
  }

  function valorId(id) {
    const el = global.document && global.document.getElementById(id);
    return el ? String(el.value ?? '') : '';
  }

  function fijarValorId(id, valor) {
    const el = global.document && global.document.getElementById(id);
    if (el) el.value = valor === null || valor === undefined ? '' : String(valor);
  }

  function textoId(id, valor) {
    const el = global.document && global.document.getElementById(id);
    if (!el) return '';
    if (valor !== undefined) el.textContent = valor === null ? '' : String(valor);
    return el.textContent;
  }

  // Opens or closes a Bootstrap side panel or dialog by id, when the toolkit is loaded.
  function panel(id, accion) {
    const el = global.document && global.document.getElementById(id);
    const bs = global.bootstrap;
    if (!el || !bs) return;
    const Tipo = el.classList.contains('modal') ? bs.Modal : bs.Offcanvas;
    Tipo.getOrCreateInstance(el)[accion]();
  }

  // Libraries needed only at emission or print time (the PDF writer) load on first use, so the
  // sale screen starts without them. One promise per address; a failed load may be retried.
  const cargas = new Map();
  function cargarScript(src) {
    const doc = global.document;
    if (!doc) return Promise.reject(new Error('Sin documento para cargar ' + src));
    if (cargas.has(src)) return cargas.get(src);
    const promesa = new Promise((resolve, reject) => {
      const s = doc.createElement('script');
      s.src = src;
      s.async = true;
      s.onload = () => resolve();
      s.onerror = () => {
        cargas.delete(src);
        s.remove();
        reject(new Error('No se pudo cargar ' + src));
      };
      (doc.head || doc.documentElement).appendChild(s);
    });
    cargas.set(src, promesa);
    return promesa;
  }

  // A focus that waits for a panel or dialog to show. When the timer runs late (a loaded
  // machine) the user may already be typing in another field: the focus then stays there, or
  // the rest of the typing would land in the field left behind. Still on the page, on the field
  // itself, or on a panel around it (Bootstrap focuses the panel it opens) is not such a move,
  // nor is the alert box on top (it hands the field the focus when it closes).
  // `objetivo` is an element or its id; `seleccionar` selects the field's text once focused.
  function enfocarLuego(objetivo, ms = 0, { seleccionar = false } = {}) {
    const doc = global.document;
    if (!doc) return;
    const antes = doc.activeElement;
    global.setTimeout(() => {
      const el = typeof objetivo === 'string' ? doc.getElementById(objetivo) : objetivo;
      if (!el || !el.isConnected) return;
      const ahora = doc.activeElement;
      const libre =
        !ahora || ahora === antes || ahora === doc.body || ahora === el || ahora.contains(el) || Boolean(ahora.closest('#norvekAlertVisual'));
      if (!libre) return;
      el.focus();
      if (seleccionar && typeof el.select === 'function') el.select();
    }, ms);
  }

  function leer(clave, porDefecto = null) {
    const s = global.NorvekStorage;
    return s ? s.leerTexto(clave, porDefecto) : porDefecto;
  }

  // Whether a per-company behaviour of the settings (EMPRESA_PAGO_EXACTO, …) names this company.
  function esEmpresa(claveAjuste) {
    const token = leer('gstoken', '');
    const valor = (global.NorvekSettings || {})[claveAjuste];
    return Boolean(token && valor && String(valor) === String(token));
  }

  // Methods of the root view that hand their call to a child component: `hijo(vm)` finds it
  // (a $refs entry), `nombres` maps each root method to the child's; nothing happens while the
  // child is not in the page (a panel still locked).
  function delegar(hijo, nombres) {
    const metodos = {};
    for (const [nombre, metodo] of Object.entries(nombres)) {
      metodos[nombre] = function (...args) {
        const c = hijo(this);
        return c && typeof c[metodo] === 'function' ? c[metodo](...args) : undefined;
      };
    }
    return metodos;
  }

  // State of a child component read and written through the root view under the same names
  // (computed properties, not cached: a $refs entry is not reactive); undefined, and writes
  // ignored, while the child is not in the page.
  function delegarEstado(hijo, nombres) {
    const calculadas = {};
    for (const nombre of nombres) {
      calculadas[nombre] = {
        cache: false,
        get() {
          const c = hijo(this);
          return c ? c[nombre] : undefined;
        },
        set(valor) {
          const c = hijo(this);
          if (c) c[nombre] = valor;
        },
      };
    }
    return calculadas;
  }

  global.NorvekVista = Object.freeze({
    mixins,
    registrar,
    nombres,
    avisar,
    avisarDescarga,
    alertar,
    bloqueo,
    registrarLog,
    valorId,
    fijarValorId,
    textoId,
    panel,
    leer,
    esEmpresa,
    cargarScript,
    enfocarLuego,
    delegar,
    delegarEstado,
  });
})(typeof window !== 'undefined' ? window : globalThis);

// The handheld barcode reader: a scanner types the code like a keyboard and ends it with Enter.
// Keystrokes are collected outside input fields only, then the code is looked up on the backend.
(function (global) {
  'use strict';

  // Codes of this length or shorter are stray keys, not scans.
  const MINIMO_EXCLUSIVO = 3;

  // Typing into any of these is never taken for a scan.
  function esCampoDeEscritura(el) {
    if (!el || typeof el.tagName !== 'string') return false;
    const tag = el.tagName.toUpperCase();
    return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT';
  }

  // Whether the company (or, without its configuration service, this device) turned it on.
  function lectorActivo() {
    const config = global.NorvekSystemConfig;
    if (config && typeof config.activo === 'function') {
      const estado = typeof config.estado === 'function' ? config.estado() : null;
      if (estado && estado.estado === 'cargando') return false;
      return Boolean(config.activo('activarCodigoBarra'));
    }
    const s = global.NorvekStorage;
    return Boolean(s) && s.leerTexto('activadocodbarras', '') === '1';
  }

  // State machine fed one key-down at a time: { key, tiempo, enCampo, activo }.
  // Answers { accion: 'ignorar' | 'agregar' | 'buscar' | 'descartar', codigo? }.
  function crearLector() {
    let barcode = '';
    let barcodeLastTime = 0;
    // Characters a scan typed while the reader was off, under the same rules, only counted.
    let sinLector = 0;

    function tecla({ key, tiempo, enCampo, activo }) {
      if (!activo) {
        if (key === 'Enter') {
          const n = sinLector;
          sinLector = 0;
          return n > MINIMO_EXCLUSIVO ? { accion: 'desactivado' } : { accion: 'ignorar' };
        }
        if (!(enCampo && sinLector === 0) && Array.from(String(key ?? '')).length === 1) sinLector += 1;
        return { accion: 'ignorar' };
      }
      sinLector = 0;
      if (key === 'Enter') {
        const codigo = barcode;
        barcode = '';
        barcodeLastTime = 0;
        return codigo.length > MINIMO_EXCLUSIVO ? { accion: 'buscar', codigo } : { accion: 'descartar', codigo };
      }
      // A scan that started outside a field goes on even if the focus lands in one.
      if (enCampo && barcode === '') return { accion: 'ignorar' };
      const nombre = String(key ?? '');
      // Shift, arrows and the like; one character may be two UTF-16 units.
      if (Array.from(nombre).length !== 1) return { accion: 'ignorar' };
      barcode += nombre;
      barcodeLastTime = Number(tiempo) || 0;
      return { accion: 'agregar' };
    }

    function estado() {
      return { barcode, barcodeLastTime };
    }

    function reiniciar() {
      barcode = '';
      barcodeLastTime = 0;
      sinLector = 0;
    }

    return Object.freeze({ tecla, estado, reiniciar });
  }

  // One key-down listener on the whole document. `buscar(codigo)` gets every finished code;
  // `activo()` defaults to the company switch; `desactivado()` is told once about a scan made
  // while the reader is off (again after the reader has been on). Returns the function that
  // removes the listener.
  function instalar(doc, opciones = {}) {
    const lector = crearLector();
    const activo = typeof opciones.activo === 'function' ? opciones.activo : lectorActivo;
    const ahora = typeof opciones.ahora === 'function' ? opciones.ahora : () => Date.now();
    let avisadoApagado = false;
    const escuchar = (ev) => {
      const encendido = activo();
      if (encendido) avisadoApagado = false;
      const r = lector.tecla({
        key: ev.key,
        tiempo: ahora(),
        enCampo: esCampoDeEscritura(doc.activeElement),
        activo: encendido,
      });
      if (r.accion === 'desactivado' && !avisadoApagado && typeof opciones.desactivado === 'function') {
        avisadoApagado = true;
        opciones.desactivado();
      }
      // The Enter that ends a scan is the scanner's, not a press of the focused button.
      if (r.codigo && typeof ev.preventDefault === 'function') ev.preventDefault();
      if (r.accion === 'buscar' && typeof opciones.buscar === 'function') opciones.buscar(r.codigo);
    };
    doc.addEventListener('keydown', escuchar);
    return () => doc.removeEventListener('keydown', escuchar);
  }

  // The lookup address. The code is encoded: "&", "#", "+" or a space read by the scanner would
  // otherwise cut or change it on the way and find another product or none.
  function direccionBusqueda(base, codigo, token) {
    return (
      `${String(base ?? '')}BuscarCodBar?codbar=${encodeURIComponent(String(codigo ?? ''))}` +
      `&ncodempresa=1&Token=${encodeURIComponent(String(token ?? ''))}`
    );
  }

  // The product of a lookup answer, or null for a code the backend does not know. An answer
  // that cannot be read throws: it is a failure to log, not an unknown product.
  function leerProducto(envelope) {
    if (!envelope || typeof envelope !== 'object') throw new Error('Respuesta de código de barras no válida.');
    if (envelope.Exito === false) throw new Error(String(envelope.MensajeError || 'El servicio rechazó la búsqueda del código.'));
    let valor = envelope.Rpta;
    if (typeof valor === 'string') {
      try {
        valor = JSON.parse(valor);
      } catch (e) {
        throw new Error('La búsqueda del código no devolvió un producto legible.');
      }
    }
    if (!valor || typeof valor !== 'object' || Array.isArray(valor)) {
      throw new Error('La búsqueda del código no devolvió un producto legible.');
    }
    if (valor.NCODPRODUCTO === undefined || valor.NCODPRODUCTO === null || valor.NCODPRODUCTO === '') return null;
    return valor;
  }


  // POST without a body, on the session's API base, no fall-back. Resolves with the product or
  // null; network and reading failures reject.
  async function buscarCodigo(codigo) {
    const B = global.NorvekBackend;
    const token = global.NorvekStorage.leerTexto('gsempresaglobal', '');
    const respuesta = await B.pedir(direccionBusqueda(B.baseApi(), codigo, token), {
      method: 'POST',
      headers: { Accept: 'application/json' },
    });
    if (!respuesta.ok) throw new Error(`El servicio Norvek respondió HTTP ${respuesta.status}.`);
    let envelope;
    try {
      envelope = JSON.parse(await respuesta.text());
    } catch (_) {
      throw new Error('El servicio Norvek devolvió una respuesta no válida.');
    }
    return leerProducto(envelope);
  }

  // A code as a message may show it: control characters dropped, at most 40 characters.
  function codigoVisible(codigo) {
    // eslint-disable-next-line no-control-regex -- control characters are what is removed
    const limpio = Array.from(String(codigo ?? '').replace(/[\u0000-\u001f\u007f-\u009f]/g, ''));
    return limpio.length > 40 ? `${limpio.slice(0, 40).join('')}…` : limpio.join('');
  }

  // "Item no encontrado", spoken over anything still being said; silent without speech.
  function anunciarNoEncontrado() {
    const voz = global.speechSynthesis;
    const Frase = global.SpeechSynthesisUtterance;
    if (!voz || typeof Frase !== 'function') return false;
    try {
      voz.cancel();
      const frase = new Frase('Item no encontrado');
      frase.lang = 'es-PE';
      voz.speak(frase);
      return true;
    } catch (_) {
      return false;
    }
  }

  global.NorvekLectorCodigo = Object.freeze({
    crearLector,
    instalar,
    esCampoDeEscritura,
    lectorActivo,
    direccionBusqueda,
    leerProducto,
    buscarCodigo,
    anunciarNoEncontrado,
    codigoVisible,
  });
})(typeof window !== 'undefined' ? window : globalThis);

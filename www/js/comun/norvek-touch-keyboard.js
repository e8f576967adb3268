// The floating on-screen keyboard of touch desktops: the desktop webview does not open the
// system's own keyboard reliably, so counters without a physical keyboard type with this one.
// It types into the focused field, moves the caret, steps between fields and can be dragged;
// its position is remembered on the device, whether it is on is not.
(function (global) {
  'use strict';

  const CLAVE_POSICION = 'norvekTecladoPosicion';
  const ID_TECLADO = 'norvekTecladoTouch';
  const ID_OBJETIVO = 'norvekTecladoObjetivo';
  const ID_LANZADOR = 'norvekTecladoLanzador';
  const CLASE_BODY = 'norvek-teclado-visible';
  const TIPOS_EDITABLES = ['text', 'search', 'tel', 'email', 'number', 'password', 'url'];
  const TIPOS_NUMERICOS = ['number', 'tel'];
  // Fields that ask the system for its number pad (quantity, price, DNI) get the number layout too.
  const MODOS_NUMERICOS = ['decimal', 'numeric', 'tel'];
  const MARGEN = 8;
  const UMBRAL_ARRASTRE = 4;
  const TRIPLE_TOQUE_MS = 600;
  const ARRASTRE_RECIENTE_MS = 80;
  const TITULO_INICIAL = 'Teclado táctil · arrastra para mover';
  const TITULO_SIN_CAMPO = 'Selecciona un campo · arrastra para mover';

  // [label, value]; letters are labelled in capitals and type lower case unless shift is on.
  const FILAS = [
    ['numeros', [...'1234567890.'].map((c) => [c, c])],
    ['letras1', [...'qwertyuiop'].map((c) => [c.toUpperCase(), c])],
    ['letras2', [...'asdfghjklñ'].map((c) => [c.toUpperCase(), c])],
    ['letras3', [['⇧', 'mayusculas'], ...[...'zxcvbnm'].map((c) => [c.toUpperCase(), c])]],
    [
      'acciones',
      [
        ['Borrar', 'borrar'],
        ['Limpiar', 'limpiar'],
        ['◄', 'izquierda'],
        ['►', 'derecha'],
        ['▲', 'arriba'],
        ['▼', 'abajo'],
        ['Espacio', 'espacio'],
        ['Aceptar', 'aceptar'],
      ],
    ],
  ];
  const ACCIONES = new Set(['mayusculas', 'borrar', 'limpiar', 'izquierda', 'derecha', 'arriba', 'abajo', 'espacio', 'aceptar', 'cerrar']);
  // The keys' labels name the same actions.
  const POR_ETIQUETA = { '⇧': 'mayusculas', Borrar: 'borrar', Limpiar: 'limpiar', '◄': 'izquierda', '►': 'derecha', '▲': 'arriba', '▼': 'abajo', Espacio: 'espacio', Aceptar: 'aceptar', Cerrar: 'cerrar' };

  const estado = {
    habilitado: false,
    objetivo: null,
    ultimoObjetivo: null,
    mayusculas: false,
    teclado: null,
    lanzador: null,
    arrastre: null,
    arrastradoReciente: false,
    toques: { cuenta: 0, ultimo: 0, donde: null },
  };

  const doc = () => global.document;
  const ahora = () => (global.performance && typeof global.performance.now === 'function' ? global.performance.now() : Date.now());

  // Touch capability is not asked: the desktop webview does not always report touch points.
  function esEscritorioTactil(userAgent) {
    const ua = String(userAgent !== undefined ? userAgent : (global.navigator && global.navigator.userAgent) || '');
    if (/android|iphone|ipad|ipod|mobile/i.test(ua)) return false;
    return /windows|macintosh|linux|cros|electron/i.test(ua);
  }

  function tipoDe(campo) {
    if (campo.getAttribute('data-norvek-tipo-original') === 'number') return 'number';
    return String(campo.getAttribute('type') || 'text').toLowerCase();
  }

  function esEditable(el) {
    if (!el || el.nodeType !== 1) return false;
    const tag = String(el.tagName).toUpperCase();
    if (tag === 'TEXTAREA') return !el.disabled && !el.readOnly;
    if (tag !== 'INPUT') return false;
    return TIPOS_EDITABLES.includes(tipoDe(el)) && !el.disabled && !el.readOnly;
  }

  // ---- position --------------------------------------------------------------------------------

  // The margin wins over the far edge when the window is smaller than the keyboard.
  function limitarPosicion(x, y, ancho, alto, anchoVentana, altoVentana) {
    const limitar = (v, tam, total) => Math.max(MARGEN, Math.min(Number(v) || 0, total - tam - MARGEN));
    return { x: limitar(x, ancho, anchoVentana), y: limitar(y, alto, altoVentana) };
  }

  function leerPosicion() {
    const S = global.NorvekStorage;
    const texto = S ? S.leerTexto(CLAVE_POSICION, null) : null;
    if (texto === null) return null;
    let valor;
    try {
      valor = JSON.parse(texto);
    } catch (_) {
      S.quitar(CLAVE_POSICION);
      return null;
    }
    if (!valor || !Number.isFinite(valor.x) || !Number.isFinite(valor.y)) return null;
    return { x: valor.x, y: valor.y };
  }

  function guardarPosicion(pos) {
    // A refusing store only costs the remembered position.
    if (global.NorvekStorage) global.NorvekStorage.escribirJson(CLAVE_POSICION, { x: pos.x, y: pos.y });
  }

  function colocar(x, y) {
    const t = estado.teclado;
    if (!t) return null;
    const caja = t.getBoundingClientRect();
    const pos = limitarPosicion(x, y, caja.width, caja.height, global.innerWidth, global.innerHeight);
    t.style.left = `${pos.x}px`;
    t.style.top = `${pos.y}px`;
    t.style.right = 'auto';
    t.style.bottom = 'auto';
    return pos;
  }

  // Pulls the keyboard back inside a window that became smaller.
  function reubicar() {
    const t = estado.teclado;
    if (!t || t.hidden) return;
    if (t.style.left !== '') {
      const caja = t.getBoundingClientRect();
      colocar(caja.left, caja.top);
    }
    if (estado.objetivo) apartarDe(estado.objetivo);
  }

  const cruzan = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  function unir(cajas) {
    const v = cajas.filter((c) => c && c.right > c.left && c.bottom > c.top);
    if (!v.length) return null;
    return {
      left: Math.min(...v.map((c) => c.left)),
      top: Math.min(...v.map((c) => c.top)),
      right: Math.max(...v.map((c) => c.right)),
      bottom: Math.max(...v.map((c) => c.bottom)),
    };
  }

  // Where the keyboard (caja: its box) may stand so that it covers none of the zones, tried
  // in order from the widest (the field with its row and its dialog's buttons) to the field
  // alone: its place when it covers nothing already, else the nearest place above, below,
  // right or left of the zone inside the window; null when even the field cannot be cleared.
  function posicionLibre(caja, zonas, anchoVentana, altoVentana) {
    const ancho = caja.right - caja.left;
    const alto = caja.bottom - caja.top;
    const cabe = (x, y) => x >= MARGEN - 0.5 && y >= MARGEN - 0.5 && x + ancho <= anchoVentana - MARGEN + 0.5 && y + alto <= altoVentana - MARGEN + 0.5;
    for (const zona of zonas) {
      if (!zona) continue;
      if (!cruzan(caja, zona)) return { x: caja.left, y: caja.top };
      const dentro = (v, tam, total) => Math.max(MARGEN, Math.min(v, total - tam - MARGEN));
      const candidatos = [
        { x: dentro(caja.left, ancho, anchoVentana), y: zona.bottom + MARGEN },
        { x: dentro(caja.left, ancho, anchoVentana), y: zona.top - MARGEN - alto },
        { x: zona.right + MARGEN, y: dentro(caja.top, alto, altoVentana) },
        { x: zona.left - MARGEN - ancho, y: dentro(caja.top, alto, altoVentana) },
      ];
      const libres = candidatos.filter((c) => cabe(c.x, c.y) && !cruzan({ left: c.x, top: c.y, right: c.x + ancho, bottom: c.y + alto }, zona));
      if (!libres.length) continue;
      const distancia = (c) => Math.abs(c.x - caja.left) + Math.abs(c.y - caja.top);
      libres.sort((a, b) => distancia(a) - distancia(b));
      return libres[0];
    }
    return null;
  }

  // The keyboard never covers the field it types into: nor, where the window leaves room, the
  // fields beside it (a quantity's price and total) and its dialog's buttons (Agregar). The
  // place the cashier dragged it to stays saved; this only moves it for the field in hand.
  function apartarDe(campo) {
    const t = estado.teclado;
    if (!t || t.hidden || !campo || typeof campo.getBoundingClientRect !== 'function') return;
    const caja = t.getBoundingClientRect();
    const propia = campo.getBoundingClientRect();
    if (!(caja.width > 0 && propia.width > 0)) return;
    const fila = campo.closest ? campo.closest('.row') : null;
    const dialogo = campo.closest ? campo.closest('.modal-content, .offcanvas') : null;
    const pie = dialogo ? dialogo.querySelector('.modal-footer') : null;
    const filaCaja = fila ? fila.getBoundingClientRect() : null;
    const zonas = [unir([propia, filaCaja, pie && pie.getBoundingClientRect()]), unir([propia, filaCaja]), unir([propia])];
    const pos = posicionLibre(caja, zonas, global.innerWidth, global.innerHeight);
    if (pos && (pos.x !== caja.left || pos.y !== caja.top)) colocar(pos.x, pos.y);
  }

  // ---- building --------------------------------------------------------------------------------

  function construir() {
    if (estado.teclado) return estado.teclado;
    const d = doc();
    const t = d.createElement('section');
    t.id = ID_TECLADO;
    t.className = 'norvek-teclado';
    t.setAttribute('aria-label', 'Teclado táctil de Norvek');
    t.hidden = true;

    const cabecera = d.createElement('div');
    cabecera.className = 'norvek-teclado-cabecera';
    const asa = d.createElement('div');
    asa.className = 'norvek-teclado-asa';
    const icono = d.createElement('i');
    icono.className = 'bi bi-grip-horizontal';
    icono.setAttribute('aria-hidden', 'true');
    const titulo = d.createElement('span');
    titulo.id = ID_OBJETIVO;
    titulo.textContent = TITULO_INICIAL;
    asa.append(icono, titulo);
    cabecera.append(asa, crearTecla(d, 'Cerrar', 'cerrar'));
    t.append(cabecera);

    for (const [nombre, teclas] of FILAS) {
      const fila = d.createElement('div');
      fila.className = `norvek-teclado-fila norvek-teclado-fila-${nombre}`;
      fila.setAttribute('data-fila', nombre);
      for (const [etiqueta, valor] of teclas) fila.append(crearTecla(d, etiqueta, valor));
      t.append(fila);
    }

    // Keys never take the focus, so the field keeps its caret and selection.
    t.addEventListener('pointerdown', (ev) => {
      if (ev.target.closest('button')) ev.preventDefault();
    });
    t.addEventListener('mousedown', (ev) => {
      if (ev.target.closest('button')) ev.preventDefault();
    });
    t.addEventListener('click', (ev) => {
      const boton = ev.target.closest('button[data-tecla]');
      if (boton && t.contains(boton)) escribir(boton.getAttribute('data-tecla'));
    });
    asa.addEventListener('pointerdown', empezarArrastre);

    (d.body || d.documentElement).append(t);
    estado.teclado = t;
    const guardada = leerPosicion();
    if (guardada) {
      const enCuadro = global.requestAnimationFrame || ((fn) => global.setTimeout(fn, 0));
      enCuadro(() => {
        colocar(guardada.x, guardada.y);
        if (estado.objetivo) apartarDe(estado.objetivo);
      });
    }
    return t;
  }

  function crearTecla(d, etiqueta, valor) {
    const b = d.createElement('button');
    b.type = 'button';
    b.tabIndex = -1;
    b.className = 'norvek-tecla';
    if (valor === 'mayusculas' || valor === 'aceptar' || valor === 'cerrar') b.classList.add('norvek-tecla-accion');
    if (valor === 'espacio') b.classList.add('norvek-tecla-espacio');
    if (valor === 'mayusculas') b.setAttribute('aria-pressed', 'false');
    b.setAttribute('data-tecla', valor);
    b.textContent = etiqueta;
    return b;
  }

  // ---- dragging --------------------------------------------------------------------------------

  function empezarArrastre(ev) {
    if (ev.pointerType !== 'touch' && ev.button !== 0) return;
    const t = estado.teclado;
    const caja = t.getBoundingClientRect();
    estado.arrastre = { id: ev.pointerId, dx: ev.clientX - caja.left, dy: ev.clientY - caja.top, x0: ev.clientX, y0: ev.clientY, movido: false, pos: null };
    ev.preventDefault();
    try {
      ev.target.setPointerCapture(ev.pointerId);
    } catch (_) {
      /* the document listeners below still follow the pointer */
    }
  }

  function moverArrastre(ev) {
    const a = estado.arrastre;
    if (!a || (a.id !== undefined && ev.pointerId !== undefined && ev.pointerId !== a.id)) return;
    if (Math.abs(ev.clientX - a.x0) > UMBRAL_ARRASTRE || Math.abs(ev.clientY - a.y0) > UMBRAL_ARRASTRE) a.movido = true;
    a.pos = colocar(ev.clientX - a.dx, ev.clientY - a.dy);
  }

  function terminarArrastre() {
    const a = estado.arrastre;
    if (!a) return;
    estado.arrastre = null;
    if (!a.movido || !a.pos) return;
    estado.arrastradoReciente = true;
    global.setTimeout(() => {
      estado.arrastradoReciente = false;
    }, ARRASTRE_RECIENTE_MS);
    guardarPosicion(a.pos);
  }

  // ---- attaching -------------------------------------------------------------------------------

  function etiquetaAccesible(campo) {
    const aria = (campo.getAttribute('aria-label') || '').trim();
    if (aria) return aria;
    const ids = (campo.getAttribute('aria-labelledby') || '').split(/\s+/).filter(Boolean);
    const porId = ids.map((id) => doc().getElementById(id)).filter(Boolean).map((e) => e.textContent.trim()).join(' ').trim();
    if (porId) return porId;
    const etiquetas = campo.labels ? Array.from(campo.labels).map((l) => l.textContent.trim()).filter(Boolean) : [];
    if (etiquetas.length) return etiquetas[0];
    return (campo.getAttribute('placeholder') || '').trim();
  }

  // The system keyboard must not open over this one.
  function silenciarTecladoSistema(campo) {
    if (!campo.hasAttribute('data-norvek-inputmode')) campo.setAttribute('data-norvek-inputmode', campo.getAttribute('inputmode') || '');
    campo.setAttribute('inputmode', 'none');
  }

  function restaurarInputmode(campo) {
    if (!campo.hasAttribute('data-norvek-inputmode')) return;
    const original = campo.getAttribute('data-norvek-inputmode');
    campo.removeAttribute('data-norvek-inputmode');
    if (original) campo.setAttribute('inputmode', original);
    else campo.removeAttribute('inputmode');
  }

  // A number field would drop a value such as "12." when it becomes a number field again;
  // the dangling point goes first so the digits typed survive.
  function restaurarTipo(campo) {
    if (campo.getAttribute('data-norvek-tipo-original') !== 'number') return;
    campo.removeAttribute('data-norvek-tipo-original');
    const valor = String(campo.value);
    if (/^-?\d+\.$/.test(valor)) campo.value = valor.slice(0, -1);
    else if (valor === '.') campo.value = '';
    campo.type = 'number';
  }

  function mostrar(campo) {
    if (!estado.habilitado || !esEscritorioTactil() || !esEditable(campo)) return false;
    const anterior = estado.objetivo;
    if (anterior && anterior !== campo) {
      restaurarTipo(anterior);
      restaurarInputmode(anterior);
    }
    const t = construir();
    estado.objetivo = campo;
    estado.ultimoObjetivo = campo;
    const tipo = tipoDe(campo);
    const modo = String((campo.hasAttribute('data-norvek-inputmode') ? campo.getAttribute('data-norvek-inputmode') : campo.getAttribute('inputmode')) || '').toLowerCase();
    modoNumerico(TIPOS_NUMERICOS.includes(tipo) || MODOS_NUMERICOS.includes(modo));
    titulo(etiquetaAccesible(campo) || 'Teclado táctil');
    silenciarTecladoSistema(campo);
    // Number inputs neither expose the caret nor accept "12." while it is being typed.
    if (String(campo.getAttribute('type') || '').toLowerCase() === 'number') {
      campo.setAttribute('data-norvek-tipo-original', 'number');
      campo.type = 'text';
      const fin = campo.value.length;
      try {
        campo.setSelectionRange(fin, fin);
      } catch (_) {
        /* the caret falls back to the end anyway */
      }
    }
    t.hidden = false;
    doc().body && doc().body.classList.add(CLASE_BODY);
    apartarDe(campo);
    return true;
  }

  function ocultar() {
    if (estado.teclado) estado.teclado.hidden = true;
    if (doc().body) doc().body.classList.remove(CLASE_BODY);
    const campo = estado.objetivo;
    if (campo) {
      restaurarTipo(campo);
      restaurarInputmode(campo);
    }
    estado.objetivo = null;
  }

  function modoNumerico(activo) {
    const t = estado.teclado;
    if (!t) return;
    t.classList.toggle('norvek-teclado-numerico', activo);
    for (const fila of t.querySelectorAll('[data-fila^="letras"]')) fila.hidden = activo;
  }

  function titulo(texto) {
    const el = estado.teclado && estado.teclado.querySelector(`#${ID_OBJETIVO}`);
    if (el) el.textContent = texto;
  }

  function activar() {
    if (!esEscritorioTactil()) return false;
    estado.habilitado = true;
    const t = construir();
    const enfocado = doc().activeElement;
    const campo = esEditable(enfocado) ? enfocado : esEditable(estado.ultimoObjetivo) && estado.ultimoObjetivo.isConnected ? estado.ultimoObjetivo : null;
    if (!campo || !mostrar(campo)) {
      estado.objetivo = null;
      modoNumerico(false);
      titulo(TITULO_SIN_CAMPO);
      t.hidden = false;
    }
    actualizarLanzador();
    return true;
  }

  function desactivar() {
    estado.habilitado = false;
    ocultar();
    actualizarLanzador();
  }

  function alternar() {
    if (estado.habilitado) desactivar();
    else activar();
    return estado.habilitado;
  }

  // ---- typing ----------------------------------------------------------------------------------

  const segmentador = typeof Intl !== 'undefined' && typeof Intl.Segmenter === 'function' ? new Intl.Segmenter('es', { granularity: 'grapheme' }) : null;

  // Length in UTF-16 units of the whole character just before `pos` (an emoji may be 2 or more).
  function largoCaracterAntes(texto, pos) {
    if (pos <= 0) return 0;
    if (segmentador) {
      let ultimo = null;
      for (const s of segmentador.segment(texto.slice(0, pos))) ultimo = s;
      return ultimo ? ultimo.segment.length : 0;
    }
    const bajo = texto.charCodeAt(pos - 1);
    const alto = pos >= 2 ? texto.charCodeAt(pos - 2) : 0;
    return bajo >= 0xdc00 && bajo <= 0xdfff && alto >= 0xd800 && alto <= 0xdbff ? 2 : 1;
  }

  function largoCaracterDespues(texto, pos) {
    if (pos >= texto.length) return 0;
    if (segmentador) {
      const primero = segmentador.segment(texto.slice(pos))[Symbol.iterator]().next().value;
      return primero ? primero.segment.length : 0;
    }
    const alto = texto.charCodeAt(pos);
    const bajo = texto.charCodeAt(pos + 1);
    return alto >= 0xd800 && alto <= 0xdbff && bajo >= 0xdc00 && bajo <= 0xdfff ? 2 : 1;
  }

  // Without a reported caret (email fields, for one) the end of the text is used.
  function seleccion(campo) {
    const largo = String(campo.value).length;
    let inicio = null;
    let fin = null;
    try {
      inicio = campo.selectionStart;
      fin = campo.selectionEnd;
    } catch (_) {
      inicio = null;
    }
    if (typeof inicio !== 'number' || typeof fin !== 'number') return { inicio: largo, fin: largo };
    inicio = Math.max(0, Math.min(inicio, largo));
    fin = Math.max(inicio, Math.min(fin, largo));
    return { inicio, fin };
  }

  function ponerCaret(campo, pos) {
    try {
      campo.setSelectionRange(pos, pos);
    } catch (_) {
      /* fields without a caret keep typing at the end */
    }
  }

  // As a physical keyboard would: some fields listen only to "keyup".
  function notificar(campo, tecla) {
    campo.dispatchEvent(new global.Event('input', { bubbles: true }));
    campo.dispatchEvent(new global.KeyboardEvent('keyup', { key: tecla, bubbles: true }));
  }

  function reemplazar(campo, texto, tecla) {
    const { inicio, fin } = seleccion(campo);
    const valor = String(campo.value);
    campo.value = valor.slice(0, inicio) + texto + valor.slice(fin);
    ponerCaret(campo, inicio + texto.length);
    notificar(campo, tecla);
  }

  function visible(el) {
    if (el.closest('[hidden]')) return false;
    const estilo = global.getComputedStyle;
    if (typeof estilo !== 'function') return true;
    for (let n = el; n && n.nodeType === 1; n = n.parentElement) if (estilo(n).display === 'none') return false;
    return estilo(el).visibility !== 'hidden';
  }

  function pasarAlCampo(campo, paso) {
    const campos = Array.from(doc().querySelectorAll('input, textarea')).filter((c) => c === campo || (esEditable(c) && visible(c)));
    if (campos.length < 2) return;
    const i = campos.indexOf(campo);
    const siguiente = campos[(i + paso + campos.length) % campos.length];
    if (siguiente && siguiente !== campo) siguiente.focus({ preventScroll: false });
  }

  function normalizarTecla(tecla) {
    const t = String(tecla ?? '');
    if (POR_ETIQUETA[t]) return POR_ETIQUETA[t];
    return t;
  }

  function escribir(teclaCruda) {
    const tecla = normalizarTecla(teclaCruda);
    if (tecla === 'cerrar') {
      desactivar();
      return true;
    }
    const campo = estado.objetivo;
    if (!campo || !campo.isConnected) return false;
    try {
      campo.focus({ preventScroll: true });
    } catch (_) {
      campo.focus();
    }
    switch (tecla) {
      case 'mayusculas': {
        estado.mayusculas = !estado.mayusculas;
        const b = estado.teclado && estado.teclado.querySelector('[data-tecla="mayusculas"]');
        if (b) {
          b.classList.toggle('activa', estado.mayusculas);
          b.setAttribute('aria-pressed', String(estado.mayusculas));
        }
        return true;
      }
      case 'espacio':
        reemplazar(campo, ' ', ' ');
        return true;
      case 'borrar': {
        const { inicio, fin } = seleccion(campo);
        const valor = String(campo.value);
        if (inicio !== fin) {
          campo.value = valor.slice(0, inicio) + valor.slice(fin);
          ponerCaret(campo, inicio);
        } else if (inicio > 0) {
          const n = largoCaracterAntes(valor, inicio);
          campo.value = valor.slice(0, inicio - n) + valor.slice(inicio);
          ponerCaret(campo, inicio - n);
        }
        notificar(campo, 'Backspace');
        return true;
      }
      case 'limpiar':
        campo.value = '';
        notificar(campo, 'Delete');
        return true;
      case 'izquierda':
      case 'derecha': {
        const { inicio, fin } = seleccion(campo);
        const valor = String(campo.value);
        // Whole characters: a caret inside an emoji would split it at the next key.
        const pos = tecla === 'izquierda' ? inicio - largoCaracterAntes(valor, inicio) : fin + largoCaracterDespues(valor, fin);
        ponerCaret(campo, Math.max(0, Math.min(pos, valor.length)));
        return true;
      }
      case 'arriba':
      case 'abajo': {
        const key = tecla === 'arriba' ? 'ArrowUp' : 'ArrowDown';
        const libre = campo.dispatchEvent(new global.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
        // A suggestion list that took the key keeps the focus where it is.
        if (libre) pasarAlCampo(campo, tecla === 'arriba' ? -1 : 1);
        return true;
      }
      case 'aceptar':
        campo.dispatchEvent(new global.KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
        campo.dispatchEvent(new global.Event('change', { bubbles: true }));
        ocultar();
        return true;
      default: {
        if (ACCIONES.has(tecla) || Array.from(tecla).length !== 1) return false;
        const caracter = estado.mayusculas ? tecla.toLocaleUpperCase('es') : tecla;
        reemplazar(campo, caracter, caracter);
        return true;
      }
    }
  }

  // ---- launcher and page-wide listeners --------------------------------------------------------

  function actualizarLanzador() {
    const b = estado.lanzador;
    if (!b) return;
    const escritorio = esEscritorioTactil();
    b.hidden = !escritorio;
    const on = estado.habilitado;
    b.classList.toggle('btn-secondary', on);
    b.classList.toggle('btn-outline-secondary', !on);
    b.setAttribute('aria-pressed', String(on));
    const etiqueta = on ? 'Ocultar teclado táctil' : 'Activar teclado táctil';
    b.setAttribute('aria-label', etiqueta);
    b.title = etiqueta;
    const texto = b.querySelector('span') || b;
    texto.textContent = on ? 'Ocultar teclado' : 'Teclado';
  }

  function enlazarLanzador() {
    const b = doc().getElementById(ID_LANZADOR);
    if (!b || b === estado.lanzador) return;
    estado.lanzador = b;
    b.addEventListener('click', (ev) => {
      ev.preventDefault();
      alternar();
    });
    actualizarLanzador();
  }

  function alEnfocar(ev) {
    const el = ev.target;
    if (!esEditable(el)) return;
    estado.ultimoObjetivo = el;
    if (estado.habilitado) mostrar(el);
  }

  // Leaving without "Aceptar" or "Cerrar" also gives a number field its type back.
  function alDesenfocar(ev) {
    const el = ev.target;
    if (el && el.nodeType === 1) restaurarTipo(el);
  }

  function alPresionar(ev) {
    if (estado.habilitado && esEscritorioTactil() && esEditable(ev.target)) silenciarTecladoSistema(ev.target);
  }

  // Three clicks on one element, no more than 600 ms apart, switch it on; they never switch it
  // off. Quick taps on different buttons (three cards, a card and Agregar) are not a triple tap.
  function alClic(ev) {
    if (estado.habilitado || !esEscritorioTactil()) return;
    const t = ahora();
    const donde = (ev && ev.target) || null;
    const seguido = t - estado.toques.ultimo <= TRIPLE_TOQUE_MS && donde === estado.toques.donde;
    estado.toques.cuenta = seguido ? estado.toques.cuenta + 1 : 1;
    estado.toques.ultimo = t;
    estado.toques.donde = donde;
    if (estado.toques.cuenta >= 3) {
      estado.toques.cuenta = 0;
      activar();
    }
  }

  function alRedimensionar() {
    if (!esEscritorioTactil()) {
      if (estado.habilitado) desactivar();
      if (estado.lanzador) estado.lanzador.hidden = true;
      return;
    }
    actualizarLanzador();
    reubicar();
  }

  function iniciar() {
    const d = doc();
    if (!d || typeof d.addEventListener !== 'function') return;
    d.addEventListener('focusin', alEnfocar, true);
    d.addEventListener('focusout', alDesenfocar, true);
    d.addEventListener('pointerdown', alPresionar, true);
    d.addEventListener('click', alClic, true);
    d.addEventListener('pointermove', moverArrastre);
    d.addEventListener('pointerup', terminarArrastre);
    d.addEventListener('pointercancel', terminarArrastre);
    if (typeof global.addEventListener === 'function') global.addEventListener('resize', alRedimensionar);
    // A dialog that finished opening has moved its fields since the keyboard was placed.
    for (const evento of ['shown.bs.modal', 'shown.bs.offcanvas']) d.addEventListener(evento, () => estado.objetivo && apartarDe(estado.objetivo));
    if (d.readyState === 'loading') d.addEventListener('DOMContentLoaded', enlazarLanzador, { once: true });
    else enlazarLanzador();
  }

  iniciar();

  global.NorvekTouchKeyboard = Object.freeze({
    esEscritorioTactil,
    // The name the desktop-download notice asks for.
    esEscritorio: esEscritorioTactil,
    activar,
    desactivar,
    alternar,
    mostrar,
    ocultar,
    escribir,
    esEditable,
    limitarPosicion,
    posicionLibre,
    estaActivo: () => estado.habilitado,
    objetivo: () => estado.objetivo,
    recienArrastrado: () => estado.arrastradoReciente,
  });
})(typeof window !== 'undefined' ? window : globalThis);

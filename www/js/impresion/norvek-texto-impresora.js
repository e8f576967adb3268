// Text for a receipt printer: the printer's character table (chosen per device), the command
// that selects it, the text encoded in it by the code-page library, and the line layout by
// printed glyphs. Receipt printers start in a DOS code page and print one glyph per byte, so
// UTF-8 sent as is turns "AÑEJO" into "A├æEJO" and lines into more glyphs than columns.
(function (global) {
  'use strict';

  const CLAVE_TABLA = 'norvekTablaCaracteres';
  const CLAVE_CORTE = 'norvekCorteTicket';

  // `n` is the table number of ESC t; UTF-8 printers are set up on the printer itself and get
  // no table command, so their bytes stay what they always were.
  const TABLAS = Object.freeze(
    [
      { id: 'pc850', nombre: 'PC850', codepage: 'cp850', n: 2 },
      { id: 'pc858', nombre: 'PC858', codepage: 'cp858', n: 19 },
      { id: 'wpc1252', nombre: 'WPC1252', codepage: 'windows1252', n: 16 },
      { id: 'pc437', nombre: 'PC437', codepage: 'cp437', n: 0 },
      { id: 'utf8', nombre: 'UTF-8 (impresora configurada en UTF-8)', codepage: null, n: null },
    ].map((t) => Object.freeze(t))
  );
  const TABLA_DEFECTO = TABLAS[0];

  // GS V 66 n feeds to the cutter and cuts partially; ESC i is the old cut a few printers need.
  const CORTES = Object.freeze([
    Object.freeze({ id: 'gsv', nombre: 'Corte estándar (GS V)', bytes: Object.freeze([0x1d, 0x56, 0x42, 0x00]) }),
    Object.freeze({ id: 'esci', nombre: 'Corte antiguo (ESC i)', bytes: Object.freeze([0x1b, 0x69]) }),
  ]);

  function texto(v) {
    return v === null || v === undefined ? '' : String(v);
  }

  function leer(clave) {
    const s = global.NorvekStorage;
    return s ? texto(s.leerTexto(clave, '')).trim() : '';
  }

  function escribir(clave, valor) {
    const s = global.NorvekStorage;
    return s ? s.escribirTexto(clave, valor) : false;
  }

  const avisados = new Set();
  function avisar(mensaje, detalle) {
    if (avisados.has(detalle)) return;
    avisados.add(detalle);
    if (typeof global.norvekRegistrarLogServicio === 'function') {
      try {
        global.norvekRegistrarLogServicio('ADVERTENCIA', mensaje, detalle, 'NorvekTextoImpresora');
      } catch (_) {
        /* the log never stops a print */
      }
    }
  }

  function tabla(id) {
    if (id && typeof id === 'object' && TABLAS.includes(id)) return id;
    const clave = texto(id).trim().toLowerCase();
    if (!clave) return TABLA_DEFECTO;
    const t = TABLAS.find((x) => x.id === clave);
    if (t) return t;
    avisar('Tabla de caracteres desconocida; se usa PC850.', texto(id).slice(0, 40));
    return TABLA_DEFECTO;
  }

  function tablaActual() {
    return tabla(leer(CLAVE_TABLA));
  }

  function guardarTabla(id) {
    const t = tabla(id);
    escribir(CLAVE_TABLA, t.id);
    return t;
  }

  function corte(id) {
    return CORTES.find((c) => c.id === texto(id).trim()) || CORTES[0];
  }

  function corteActual() {
    return corte(leer(CLAVE_CORTE));
  }

  function guardarCorte(id) {
    const c = corte(id);
    escribir(CLAVE_CORTE, c.id);
    return c;
  }

  // ---------------------------------------------------------------- characters of a table

  function codificador() {
    const c = global.CodepageEncoder;
    if (!c || typeof c.getCodepoints !== 'function') throw new Error('El codificador de la ticketera no está disponible.');
    return c;
  }

  // Code point → byte of each table, from the library's own tables. Bytes below 0x20 and 0x7F
  // are left out: the DOS tables put symbols (♥, •) there, and the printer reads them as commands.
  const mapas = new Map();
  function mapa(t) {
    if (!mapas.has(t.id)) {
      const puntos = codificador().getCodepoints(t.codepage, true);
      const m = new Map();
      puntos.forEach((cp, byte) => {
        if (byte >= 0x20 && byte !== 0x7f && typeof cp === 'number' && !m.has(cp)) m.set(cp, byte);
      });
      mapas.set(t.id, m);
    }
    return mapas.get(t.id);
  }

  // Typographic signs the tables lack, each to one plain sign, so no line grows.
  const PLANOS = { '\u2018': "'", '\u2019': "'", '\u201a': "'", '\u201c': '"', '\u201d': '"', '\u201e': '"', '\u2013': '-', '\u2014': '-', '\u2212': '-', '\u00a0': ' ', '\u2009': ' ', '\u202f': ' ' };

  // eslint-disable-next-line no-control-regex -- control characters are what is removed
  const CONTROLES = /[\u0000-\u0008\u000B-\u001F\u007F-\u009F]/g;

  // What a printer set up in UTF-8 is sure to have: Latin letters and signs, punctuation and
  // currency; emoji, other scripts and invisible joiners are left out there too.
  const LATINO = /[\n\u0020-\u007e\u00a0-\u024f\u2010-\u2027\u2030-\u205e\u20a0-\u20c0]/u;

  // The text as the table can print it: line feeds kept, other controls dropped, a letter the
  // table lacks printed without its accent, anything else it lacks (emoji, other scripts) left out.
  function imprimible(valor, cual) {
    const t = tabla(cual);
    const limpio = texto(valor).replace(/\t/g, ' ').replace(CONTROLES, '').normalize('NFC');
    if (!t.codepage) return [...limpio].filter((c) => LATINO.test(c)).join('');
    const m = mapa(t);
    let salida = '';
    for (const c of limpio) {
      const cp = c.codePointAt(0);
      if (c === '\n' || (cp >= 0x20 && cp < 0x7f) || m.has(cp)) {
        salida += c;
        continue;
      }
      const plano = PLANOS[c];
      if (plano) {
        salida += plano;
        continue;
      }
      const base = c.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
      if (base && base !== c && [...base].every((b) => m.has(b.codePointAt(0)) || (b >= ' ' && b < '\x7f'))) salida += base;
    }
    return salida;
  }

  // The bytes of a text in the table; the UTF-8 choice sends the text's UTF-8 as before. The
  // library's own encode takes the first byte of a sign, which for "§" and "¶" in the DOS tables
  // is a control byte, so the bytes come from its table through the map above.
  function codificar(valor, cual) {
    const t = tabla(cual);
    const listo = imprimible(valor, t);
    if (!t.codepage) return new global.TextEncoder().encode(listo);
    const m = mapa(t);
    const bytes = [];
    for (const c of listo) {
      const cp = c.codePointAt(0);
      bytes.push(c === '\n' ? 0x0a : cp < 0x7f ? cp : m.get(cp));
    }
    return Uint8Array.from(bytes);
  }

  function comandoTabla(cual) {
    const t = tabla(cual);
    return t.n === null ? [] : [0x1b, 0x74, t.n];
  }

  // ---------------------------------------------------------------- layout by printed glyphs

  // One glyph per character: after `imprimible` every character of a code-page table is one byte.
  function ancho(valor) {
    let n = 0;
    for (const c of texto(valor)) if (!/[\u0300-\u036f]/.test(c)) n += 1;
    return n;
  }

  // The first `n` glyphs, and the rest.
  function partir(valor, n) {
    const c = [...texto(valor)];
    let i = 0;
    let vistos = 0;
    while (i < c.length && (vistos < n || /[\u0300-\u036f]/.test(c[i]))) {
      if (!/[\u0300-\u036f]/.test(c[i])) vistos += 1;
      i += 1;
    }
    return [c.slice(0, i).join(''), c.slice(i).join('')];
  }

  // Greedy fill at blanks; a word longer than the line is split at the width, never dropped.
  function envolver(valor, columnas) {
    const w = Math.max(1, Math.floor(columnas));
    const palabras = texto(valor).replace(/\s+/g, ' ').trim().split(' ').filter(Boolean);
    const lineas = [];
    let actual = '';
    for (let palabra of palabras) {
      while (ancho(palabra) > w) {
        if (actual) {
          lineas.push(actual);
          actual = '';
        }
        const [cabe, resto] = partir(palabra, w);
        lineas.push(cabe);
        palabra = resto;
      }
      if (!palabra) continue;
      if (!actual) actual = palabra;
      else if (ancho(actual) + 1 + ancho(palabra) <= w) actual += ' ' + palabra;
      else {
        lineas.push(actual);
        actual = palabra;
      }
    }
    if (actual || lineas.length === 0) lineas.push(actual);
    return lineas;
  }

  // Every line of the text wrapped, each centred with blanks on the left only.
  function centrar(valor, columnas) {
    return envolver(valor, columnas).map((l) => ' '.repeat(Math.floor((columnas - ancho(l)) / 2)) + l);
  }

  // The last step of every printed text: trailing blanks go (past the edge they would print as
  // an empty line) and a line wider than the paper is wrapped at its blanks, keeping its indent.
  function ajustarLineas(valor, columnas) {
    return texto(valor)
      .split('\n')
      .map((linea) => {
        const l = linea.replace(/\s+$/, '');
        if (ancho(l) <= columnas) return l;
        const sangria = l.match(/^ */)[0];
        const margen = sangria.length < columnas / 2 ? sangria : '';
        return envolver(l, columnas - margen.length)
          .map((x) => margen + x)
          .join('\n');
      })
      .join('\n');
  }

  // Columns of a line on the paper: 32 on 58 mm; on 80 mm the template's 42 or 48.
  function columnasPapel(plantilla) {
    const p = plantilla && typeof plantilla === 'object' ? plantilla : {};
    if (Number(p.anchoPapelMm) === 58) return 32;
    return Number(p.columnas80) === 48 ? 48 : 42;
  }

  global.NorvekTextoImpresora = Object.freeze({
    CLAVE_TABLA,
    CLAVE_CORTE,
    TABLAS,
    TABLA_DEFECTO,
    CORTES,
    tabla,
    tablaActual,
    guardarTabla,
    corte,
    corteActual,
    guardarCorte,
    imprimible,
    codificar,
    comandoTabla,
    ancho,
    envolver,
    centrar,
    ajustarLineas,
    columnasPapel,
  });
})(typeof window !== 'undefined' ? window : globalThis);

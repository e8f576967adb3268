// Product suggestions for the sale screen's search box, ranked from the local catalog, and the
// suggestion list built from them.
(function (global) {
  'use strict';

  const LIMITE = 30;
  const LOCALE = 'es';
  const colador = new Intl.Collator(LOCALE);

  // Case folds, accents stay: "leche" does not find "léche".
  function minusculas(texto) {
    return String(texto ?? '').toLocaleLowerCase(LOCALE);
  }

  // Keys never hold the separator, so a term cannot match across two names.
  const SEPARADOR = '\n';

  // The catalog sorted once in locale order with its lower-cased names, plus two views of the
  // same keys: all of them joined into one text (one native search finds the next name that
  // contains the term, instead of one call per product), and their order by code units, where
  // the names that start with a term are one run found by binary search.
  function crearIndice(catalogo) {
    const entradas = [];
    for (const producto of Array.isArray(catalogo) ? catalogo : []) {
      if (!producto || typeof producto !== 'object') continue;
      const nombre = String(producto.CPRODUCTODESC ?? '');
      entradas.push({ producto, nombre, clave: minusculas(nombre).split(SEPARADOR).join(' ') });
    }
    // Array sort is stable: equal names keep the catalog's order.
    entradas.sort((a, b) => colador.compare(a.clave, b.clave));
    const inicios = new Int32Array(entradas.length + 1);
    let largo = 0;
    entradas.forEach((e, i) => {
      inicios[i] = largo;
      largo += e.clave.length + 1;
    });
    inicios[entradas.length] = largo;
    const texto = entradas.map((e) => e.clave).join(SEPARADOR) + SEPARADOR;
    const porCodigo = Int32Array.from(entradas.keys()).sort((a, b) =>
      entradas[a].clave < entradas[b].clave ? -1 : entradas[a].clave > entradas[b].clave ? 1 : a - b,
    );
    return Object.freeze({ entradas: Object.freeze(entradas), texto, inicios, porCodigo });
  }

  // The entry whose key holds text position `pos`.
  function entradaEn(inicios, pos) {
    let lo = 0;
    let hi = inicios.length - 2;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (inicios[mid] <= pos) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  }

  // The first `limite` entries, in locale order, whose key starts with `t`.
  function queEmpiezan(base, t, limite) {
    const { entradas, porCodigo } = base;
    let lo = 0;
    let hi = porCodigo.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (entradas[porCodigo[mid]].clave < t) lo = mid + 1;
      else hi = mid;
    }
    const hallados = [];
    for (let k = lo; k < porCodigo.length && entradas[porCodigo[k]].clave.startsWith(t); k++) {
      hallados.push(porCodigo[k]);
    }
    hallados.sort((a, b) => a - b);
    return hallados.slice(0, limite);
  }

  // The first `limite` entries, in locale order, that hold `t` after their first character.
  function queContienen(base, t, limite) {
    const { texto, inicios } = base;
    const hallados = [];
    let desde = 0;
    while (hallados.length < limite) {
      const pos = texto.indexOf(t, desde);
      if (pos < 0) break;
      const i = entradaEn(inicios, pos);
      if (pos > inicios[i]) hallados.push(i);
      desde = inicios[i + 1];
    }
    return hallados;
  }

  function comoSugerencia(entrada) {
    const p = entrada.producto;
    return Object.freeze({
      ncodproducto: String(p.NCODPRODUCTO ?? ''),
      name: global.NorvekPayment.formatearMonto(p.NPRECIO),
      texto: entrada.nombre,
      ocupado: String(p.COBSERVACIONES ?? '').includes('ocupado'),
      producto: p,
    });
  }

  // Names that start with the term first, then those that contain it; each group in locale
  // order; at most `limite`. `indice` is what crearIndice made (a plain catalog array works too).
  function sugerir(indice, termino, limite = LIMITE) {
    const t = minusculas(String(termino ?? '').trim());
    if (!t) return [];
    const base = indice && typeof indice.texto === 'string' ? indice : crearIndice(indice);
    if (t.includes(SEPARADOR)) return [];
    const elegidos = queEmpiezan(base, t, limite).concat(queContienen(base, t, limite));
    return elegidos.slice(0, limite).map((i) => comoSugerencia(base.entradas[i]));
  }

  // The list items of the suggestion box; names are catalog text and only ever set as text.
  function crearElementos(doc, sugerencias) {
    return (sugerencias || []).map((s) => {
      const li = doc.createElement('li');
      li.setAttribute('ncodproducto', s.ncodproducto);
      li.setAttribute('name', s.name);
      li.textContent = s.texto;
      if (s.ocupado) li.style.color = 'red';
      return li;
    });
  }

  // ArrowDown / ArrowUp over `total` suggestions, wrapping at both ends; -1 is "no highlight".
  function moverResaltado(actual, total, tecla) {
    if (!(total > 0)) return -1;
    const i = Number.isInteger(actual) && actual >= 0 && actual < total ? actual : -1;
    if (tecla === 'ArrowDown') return i < 0 ? 0 : (i + 1) % total;
    if (tecla === 'ArrowUp') return i < 0 ? total - 1 : (i - 1 + total) % total;
    return i;
  }

  global.NorvekBusquedaProductos = Object.freeze({
    LIMITE,
    crearIndice,
    sugerir,
    crearElementos,
    moverResaltado,
    minusculas,
  });
})(typeof window !== 'undefined' ? window : globalThis);

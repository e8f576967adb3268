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

  function dosDecimales(valor) {
    const n = typeof valor === 'number' ? valor : Number(String(valor ?? '').trim());
    return (Number.isFinite(n) ? Math.round((n + Math.pow(2, -52)) * 100) / 100 : 0).toFixed(2);
  }

  // The catalog sorted once in locale order with its lower-cased names, so that a keystroke over
  // twenty thousand products is one scan that can stop early.
  function crearIndice(catalogo) {
    const entradas = [];
    for (const producto of Array.isArray(catalogo) ? catalogo : []) {
      if (!producto || typeof producto !== 'object') continue;
      const nombre = String(producto.CPRODUCTODESC ?? '');
      entradas.push({ producto, nombre, clave: minusculas(nombre) });
    }
    // Array sort is stable: equal names keep the catalog's order.
    entradas.sort((a, b) => colador.compare(a.clave, b.clave));
    return Object.freeze({ entradas: Object.freeze(entradas) });
  }

  function comoSugerencia(entrada) {
    const p = entrada.producto;
    return Object.freeze({
      ncodproducto: String(p.NCODPRODUCTO ?? ''),
      name: dosDecimales(p.NPRECIO),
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
    const base = indice && Array.isArray(indice.entradas) ? indice : crearIndice(indice);
    const empiezan = [];
    const contienen = [];
    for (const e of base.entradas) {
      const pos = e.clave.indexOf(t);
      if (pos === 0) {
        empiezan.push(e);
        // The list is in locale order, so the first `limite` that start with the term are final.
        if (empiezan.length >= limite) break;
      } else if (pos > 0 && contienen.length < limite) {
        contienen.push(e);
      }
    }
    return empiezan.concat(contienen).slice(0, limite).map(comoSugerencia);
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

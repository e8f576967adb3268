// Readers of the backend's row text: rows separated by "¬", columns by "|", header first,
// no quoting. None of them throws, whatever arrives.
(function (global) {
  'use strict';

  const FILA = '¬';
  const COLUMNA = '|';

  function comoTexto(valor) {
    return valor === null || valor === undefined ? '' : String(valor);
  }

  // Code-and-description records without duplicates (code, else name, without regard to case).
  function parseCsvWebUnico(rpta) {
    const filas = comoTexto(rpta).split(FILA);
    const vistos = new Set();
    const registros = [];
    for (let i = 1; i < filas.length; i++) {
      const columnas = filas[i].split(COLUMNA);
      const ncodigo = (columnas[0] || '').trim();
      const cdescripcion = (columnas[1] || '').trim();
      if (!ncodigo && !cdescripcion) continue;
      const clave = (ncodigo || cdescripcion).toLowerCase();
      if (vistos.has(clave)) continue;
      vistos.add(clave);
      registros.push({ ncodigo, cdescripcion });
    }
    return registros;
  }

  function filasNoVacias(texto) {
    return comoTexto(texto)
      .split(FILA)
      .map((f) => f.trim())
      .filter((f) => f !== '');
  }

  // The rows after the header, each a list of column texts (untrimmed columns, trimmed rows).
  function leerFilas(texto) {
    const filas = comoTexto(texto).split(FILA);
    const salida = [];
    for (let i = 1; i < filas.length; i++) {
      const fila = filas[i].trim();
      if (fila) salida.push(fila.split(COLUMNA));
    }
    return salida;
  }

  // The header's column names, trimmed.
  function leerCabecera(texto) {
    const primera = comoTexto(texto).split(FILA)[0] || '';
    return primera.trim() ? primera.split(COLUMNA).map((c) => c.trim()) : [];
  }

  // Records keyed by the header's (trimmed) column names; values trimmed; missing columns empty.
  function leerRegistros(texto) {
    const cabecera = leerCabecera(texto);
    if (!cabecera.length) return [];
    return leerFilas(texto).map((columnas) => {
      const registro = {};
      cabecera.forEach((nombre, i) => {
        if (nombre && !(nombre in registro)) registro[nombre] = (columnas[i] || '').trim();
      });
      return registro;
    });
  }

  function normalizarNombreColumna(nombre) {
    return comoTexto(nombre).toUpperCase().replace(/[^A-Z0-9]/g, '');
  }

  // Position of the first header column matching any accepted name; else the default position.
  function buscarIndice(cabecera, nombres, porDefecto = -1) {
    const aceptados = new Set(
      (Array.isArray(nombres) ? nombres : [nombres]).map(normalizarNombreColumna).filter(Boolean)
    );
    const columnas = Array.isArray(cabecera) ? cabecera : comoTexto(cabecera).split(COLUMNA);
    for (let i = 0; i < columnas.length; i++) {
      if (aceptados.has(normalizarNombreColumna(columnas[i]))) return i;
    }
    return porDefecto;
  }

  // Amount text ("S/ 1,250.50") to a number; no leading number gives 0.
  function normalizarMonto(valor) {
    if (typeof valor === 'number') return Number.isFinite(valor) ? valor : 0;
    const texto = comoTexto(valor).replace('S/', '').replace(/,/g, '').trim();
    const m = /^[+-]?(\d+(\.\d*)?|\.\d+)/.exec(texto);
    return m ? Number(m[0]) : 0;
  }

  // First column of the first record (or of the only row), as text.
  function primerValor(texto) {
    let fila = comoTexto(texto);
    if (fila.includes(FILA)) {
      const filas = filasNoVacias(fila);
      fila = filas.length >= 2 ? filas[1] : filas[0] || '';
    }
    return fila.split(COLUMNA)[0];
  }

  global.NorvekFilas = Object.freeze({
    parseCsvWebUnico,
    leerFilas,
    leerCabecera,
    leerRegistros,
    buscarIndice,
    normalizarMonto,
    primerValor,
  });
})(typeof window !== 'undefined' ? window : globalThis);

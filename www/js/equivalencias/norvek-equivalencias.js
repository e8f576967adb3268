// Unit equivalences of a base product: the candidate catalog, the request records and the
// backend call (second executor form) that lists, relates, edits and removes them.
(function (global) {
  'use strict';

  const PROCEDIMIENTO = 'spINV_PARTEPRODUCTOSWEB';
  const MAX_CANDIDATOS = 100;
  const CAMPOS_CONEXION = ['CKEY', 'CBD', 'CCONTRASENIA', 'CUSERCREA', 'CLOCALHOST'];
  const MENSAJE_CANTIDAD = 'La cantidad debe ser mayor que cero.';
  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);

  function texto(v) {
    return v === null || v === undefined ? '' : String(v).trim();
  }

  // The first field present (not null, not blank) among `campos`.
  function campo(o, campos) {
    for (const c of campos) {
      const v = texto(o[c]);
      if (v) return v;
    }
    return '';
  }

  function numero(v) {
    if (v === null || v === undefined || (typeof v === 'string' && !v.trim())) return NaN;
    const n = Number(v);
    return Number.isFinite(n) ? n : NaN;
  }

  function numeroO(v, porDefecto) {
    const n = numero(v);
    return Number.isFinite(n) ? n : porDefecto;
  }

  function productoBase(fila) {
    const f = fila && typeof fila === 'object' ? fila : {};
    return {
      codigo: campo(f, ['ncodproducto', 'cproducto']) || 'producto',
      nombre: campo(f, ['cdescripcion', 'cproducto']) || 'Producto por kilo',
    };
  }

  // A candidate from a stock row, a stock list entry or a product of the device's cache.
  function candidato(fuente) {
    if (!fuente || typeof fuente !== 'object') return null;
    const codigo = campo(fuente, ['NCODPRODUCTO', 'ncodproducto', 'codigo']);
    if (!codigo) return null;
    return {
      codigo,
      nombre: campo(fuente, ['CPRODUCTODESC', 'cdescripcion', 'nombre']) || `Producto ${codigo}`,
      almacen: campo(fuente, ['CALAMCENDESC', 'calmacen', 'almacen']),
      codigoBarras: campo(fuente, ['CCODBARRAS', 'ccodbarras', 'codigoBarras']),
      precioVenta: numeroO(campo(fuente, ['NPRECIO', 'nprecio', 'precioVenta']), 0),
      codigoListaPrecio: numeroO(campo(fuente, ['NCODLISTAPRECIO', 'codigoListaPrecio']), 1),
      unidadBase: (campo(fuente, ['CUNIDADBASE', 'unidadBase']) || 'KG').toLocaleUpperCase('es'),
      contenidoUnidadBase: numeroO(campo(fuente, ['NCONTENIDOUNIDADBASE', 'contenidoUnidadBase']), 1),
      factorUnidadBase: numeroO(campo(fuente, ['NFACTORUNIDADBASE', 'factorUnidadBase']), 1),
    };
  }

  // The stock list, then the device's cache; a later entry replaces an earlier one with its code.
  function catalogo(...fuentes) {
    const porCodigo = new Map();
    for (const lista of fuentes) {
      for (const f of Array.isArray(lista) ? lista : []) {
        const c = candidato(f);
        if (c) porCodigo.set(c.codigo, c);
      }
    }
    return [...porCodigo.values()];
  }

  // What the dialog offers: neither the base product nor the related ones, matching the search
  // in code and name, by name, the first 100.
  function candidatos(lista, { base = '', relacionados = [], busqueda = '' } = {}) {
    const fuera = new Set([texto(base), ...relacionados.map(texto)]);
    const buscado = texto(busqueda).toLocaleUpperCase('es');
    return (Array.isArray(lista) ? lista : [])
      .filter((c) => !fuera.has(c.codigo))
      .filter((c) => !buscado || `${c.codigo} ${c.nombre}`.toLocaleUpperCase('es').includes(buscado))
      .sort((a, b) => a.nombre.localeCompare(b.nombre, 'es'))
      .slice(0, MAX_CANDIDATOS);
  }

  function etiquetaCandidato(c) {
    return `${c.codigo} — ${c.nombre}` + (c.almacen ? ` · ${c.almacen}` : '');
  }

  function estadoCandidatos(n) {
    if (!n) return 'No hay productos existentes disponibles con este filtro.';
    return `${contar(n, 'producto existente disponible', 'productos existentes disponibles')}.`;
  }

  function cantidadTexto(valor) {
    const n = numeroO(valor, 0);
    return `${String(Math.round(n * 1000) / 1000)} unid.`;
  }

  // A typed quantity (a lone comma is the decimal point) above 0, else the refusal's text.
  function leerCantidad(valor) {
    const P = global.NorvekPayment;
    const n = P && typeof P.leerDecimal === 'function' ? P.leerDecimal(valor) : numero(String(valor ?? '').replace(',', '.'));
    return typeof n === 'number' && Number.isFinite(n) && n > 0 ? { cantidad: n } : { error: MENSAJE_CANTIDAD };
  }

  // The listing answer: a list, or a record whose `resultado` is one.
  function equivalenciasDe(valor) {
    const lista = Array.isArray(valor) ? valor : valor && typeof valor === 'object' && Array.isArray(valor.resultado) ? valor.resultado : [];
    return lista.filter((e) => e && typeof e === 'object' && texto(e.NCODPRODUCTO));
  }

  function registroBuscar(base) {
    return { CACCION: 'BUSCARTODOS', NCODEMPRESA: 1, NCODSERVICO: numero(base.codigo) };
  }

  // INSERTAR, EDITAR and ELIMINAR. `equivalencia` is the listed one (none when relating);
  // `candidato` the catalog's entry for the related product, when known.
  function registroAccion(accion, { base, equivalencia = null, candidato: c = null, cantidad, usuario }) {
    const e = equivalencia || {};
    const k = c || {};
    return {
      CACCION: accion,
      NCODEMPRESA: numeroO(e.NCODEMPRESA, 1),
      NCODSERVICO: numero(base.codigo),
      CNOMBRESERVICIO: base.nombre,
      NCODPRODUCTO: numero(equivalencia ? e.NCODPRODUCTO : k.codigo),
      CDESPRODUCTO: equivalencia ? texto(e.CDESPRODUCTO) : texto(k.nombre),
      NCANTIDAD: numeroO(cantidad, 1),
      NCODLISTAPRECIO: numeroO(e.NCODLISTAPRECIO, numeroO(k.codigoListaPrecio, 1)),
      NPRECIO: numeroO(e.NPRECIO, numeroO(k.precioVenta, 0)),
      CUSERCREA: texto(usuario) || texto((global.NorvekSettings || {}).EQUIVALENCIAS_USUARIO_DEFECTO),
    };
  }

  // The stored connection, each missing field taken from the company's profile in the
  // deployment settings.
  function conexion() {
    const s = global.NorvekStorage;
    const guardada = (s && s.leerJson('datosPedido', {}, s.es.objeto)) || {};
    const token = s ? texto(s.leerTexto('gsempresaglobal', '')) : '';
    const perfiles = (global.NorvekSettings || {}).COMPANY_PROFILES || {};
    const perfil = (Object.prototype.hasOwnProperty.call(perfiles, token) && perfiles[token] && perfiles[token].datosPedido) || {};
    const out = {};
    for (const c of CAMPOS_CONEXION) {
      const v = texto(guardada[c]) || texto(perfil[c]);
      if (v) out[c] = v;
    }
    return out;
  }

  async function ejecutar(registro) {
    const B = global.NorvekBackend;
    if (!B || typeof B.postJson !== 'function') throw new Error('No se pudo procesar la equivalencia.');
    const url = `${String((global.NorvekSettings || {}).API_HOST || '')}/chatrelay/Ejecutarv2`;
    let respuesta;
    try {
      respuesta = await B.postJson(
        url,
        { ...conexion(), CPROCEDURE: PROCEDIMIENTO, COBSERVACIONES: JSON.stringify(registro) },
        { aceptarJson: true, fetch: { redirect: 'follow' } }
      );
    } catch (e) {
      if (e && e.status !== undefined && !e.respuestaInvalida) throw new Error(`No se pudo procesar la equivalencia (HTTP ${e.status}).`);
      throw e;
    }
    if (respuesta && typeof respuesta === 'object' && respuesta.Exito === false) {
      throw new Error(texto(respuesta.MensajeError) || texto(respuesta.Mensaje) || 'El servidor rechazó la equivalencia.');
    }
    const valor = B.desenvolver(respuesta && typeof respuesta === 'object' && 'Rpta' in respuesta ? respuesta.Rpta : respuesta, 3);
    if (valor && typeof valor === 'object' && (valor.success === false || valor.success === 'false')) {
      throw new Error(texto(valor.mensaje) || 'No se pudo procesar la equivalencia.');
    }
    if (typeof valor === 'string' && /^(ERROR|ERR|FALLO)\b/i.test(valor.trim())) throw new Error(valor.trim());
    return valor;
  }

  global.NorvekEquivalencias = Object.freeze({
    MAX_CANDIDATOS,
    MENSAJE_CANTIDAD,
    productoBase,
    candidato,
    catalogo,
    candidatos,
    etiquetaCandidato,
    estadoCandidatos,
    cantidadTexto,
    leerCantidad,
    equivalenciasDe,
    registroBuscar,
    registroAccion,
    conexion,
    ejecutar,
  });
})(typeof window !== 'undefined' ? window : globalThis);

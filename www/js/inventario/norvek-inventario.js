// Rules of the inventory panel that need no screen: stock list entries, the name catalog and
// its ranking, page windows and the stock adjustment's arithmetic, all in kilograms.
(function (global) {
  'use strict';

  const POR_PAGINA = 8;
  const UMBRAL_SIN_CAMBIO = 0.000001;

  function normalizar(texto) {
    return String(texto ?? '')
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .trim()
      .toLocaleLowerCase('es');
  }

  function numero(v) {
    const n = typeof v === 'number' ? v : parseFloat(String(v ?? '').trim());
    return Number.isFinite(n) ? n : 0;
  }

  // Three decimals with a final ".000" dropped: 12.5 → "12.500", 3 → "3".
  function kg(v) {
    return numero(v).toFixed(3).replace(/\.000$/, '');
  }

  function texto(v) {
    return v === null || v === undefined ? '' : String(v);
  }

  // A balance the backend did not report (null, blank, not a number) is unknown, never 0.
  function saldo(v) {
    if (typeof v === 'number') return Number.isFinite(v) ? v : null;
    const t = texto(v).trim();
    if (!t) return null;
    const n = Number(t);
    return Number.isFinite(n) ? n : null;
  }

  const SALDO_DESCONOCIDO = 'No se conoce el stock actual de este producto. Vuelve a consultarlo antes de ajustarlo.';

  function entradaStock(fila, controlaStock) {
    const f = fila || {};
    const codigo = texto(f.NCODPRODUCTO).trim();
    if (!codigo) return null;
    const nombre = texto(f.CPRODUCTODESC) || 'Producto';
    return {
      clave: `${codigo}|${texto(f.NCODALMACEN)}`,
      cproducto: `${codigo}-${nombre}`,
      ncodproducto: codigo,
      ncodproductointerno: '',
      cdescripcion: nombre,
      calmacen: texto(f.CALAMCENDESC) || 'Almacén',
      ncodalmacen: f.NCODALMACEN,
      nstock: saldo(f.NSTOCKACTUAL) === null ? '' : kg(f.NSTOCKACTUAL),
      ningreso: kg(f.NINGRESO),
      nsalida: kg(f.NSALIDA),
      nfamilia: f.NCODFAMILIA,
      nprecio: f.NPRECIO,
      ccodbarras: texto(f.CCODBARRAS),
      cimagen: texto(f.CIMAGEN),
      controlaStock: Boolean(controlaStock),
    };
  }

  function catalogoNombres(fuentes) {
    const vistos = new Set();
    const lista = [];
    for (const f of fuentes || []) {
      if (!f || typeof f !== 'object') continue;
      const codigo = texto(f.NCODPRODUCTO ?? f.ncodproducto ?? f.codigo).trim();
      if (!codigo || vistos.has(codigo)) continue;
      vistos.add(codigo);
      const nombre = texto(f.CPRODUCTODESC || f.cdescripcion || f.cproducto || f.nombre).trim() || `Producto ${codigo}`;
      lista.push({ codigo, nombre });
    }
    return lista.sort((a, b) => a.nombre.localeCompare(b.nombre, 'es'));
  }

  function filtrarNombres(catalogo, consulta, limite = 12) {
    const q = normalizar(consulta);
    const lista = catalogo || [];
    if (!q) return lista.slice(0, limite);
    const palabras = q.split(/\s+/).filter(Boolean);
    const puntuados = [];
    for (const p of lista) {
      const n = normalizar(p.nombre);
      if (!palabras.every((w) => n.includes(w))) continue;
      let rango = 3;
      if (n === q) rango = 0;
      else if (n.startsWith(q)) rango = 1;
      else if (n.split(/\s+/).some((w) => w.startsWith(q))) rango = 2;
      puntuados.push({ p, rango });
    }
    puntuados.sort((a, b) => a.rango - b.rango || a.p.nombre.localeCompare(b.p.nombre, 'es'));
    return puntuados.slice(0, limite).map((x) => x.p);
  }

  // Pages of `cantidad` items: the window of up to five numbers and the shown range.
  function paginas(cantidad, actual, porPagina = POR_PAGINA) {
    const total = Math.max(1, Math.ceil(cantidad / porPagina));
    const pagina = Math.min(Math.max(1, actual), total);
    const inicio = Math.max(1, Math.min(pagina - 2, total - 4));
    const ventana = [];
    for (let n = inicio; n <= Math.min(total, inicio + 4); n++) ventana.push(n);
    const desde = cantidad ? (pagina - 1) * porPagina + 1 : 0;
    const hasta = Math.min(cantidad, pagina * porPagina);
    return { total, pagina, ventana, desde, hasta, resumen: `Mostrando ${desde}–${hasta} de ${cantidad}` };
  }

  // Quantities are read like every amount a cashier types ("1e9", "abc" and "" are no quantity).
  function leerCantidad(valor) {
    const P = global.NorvekPayment;
    if (P && typeof P.leerDecimal === 'function') {
      const n = P.leerDecimal(valor);
      return n === null ? NaN : n;
    }
    if (typeof valor === 'number') return Number.isFinite(valor) ? valor : NaN;
    const t = texto(valor).trim();
    return /^-?(\d+(?:[.,]\d+)?|[.,]\d+)$/.test(t) ? parseFloat(t.replace(',', '.')) : NaN;
  }

  function cantidadValida(cantidad, reemplazar) {
    return Number.isFinite(cantidad) && cantidad >= 0 && (reemplazar || cantidad > 0);
  }

  // The live summary under the adjustment form.
  function resumenAjuste({ reemplazar, cantidad, anterior, tipo }) {
    const q = leerCantidad(cantidad);
    const previo = saldo(anterior);
    const etiqueta = reemplazar ? 'Nuevo stock total' : 'Cantidad';
    if (previo === null) return { etiqueta, tipo, resumen: '', error: false, ayuda: SALDO_DESCONOCIDO };
    if (!cantidadValida(q, reemplazar)) {
      return {
        etiqueta,
        tipo,
        resumen: '',
        error: false,
        ayuda: reemplazar ? 'El ingreso o la salida se calcula comparando con el stock anterior.' : 'Elige si la cantidad ingresa o sale del almacén.',
      };
    }
    let nuevo;
    let ayuda;
    let t = tipo;
    if (reemplazar) {
      const diferencia = q - previo;
      t = diferencia >= 0 ? '01' : '02';
      ayuda = Math.abs(diferencia) < UMBRAL_SIN_CAMBIO ? 'El stock no cambia.' : `${t === '01' ? 'Ingreso' : 'Salida'} calculada: ${Math.abs(diferencia).toFixed(3)} kg.`;
      nuevo = q;
    } else {
      nuevo = t === '02' ? previo - q : previo + q;
      ayuda = `Movimiento seleccionado: ${t === '02' ? 'Salida' : 'Ingreso'}.`;
    }
    return {
      etiqueta,
      tipo: t,
      ayuda,
      resumen: `Stock anterior: ${previo.toFixed(3)} kg → Stock resultante: ${nuevo.toFixed(3)} kg`,
      error: nuevo < 0,
    };
  }

  // The movement to record, or the refusal in `error` (checked in the panel's order).
  function planAjuste({ codigo, almacen, reemplazar, cantidad, anterior, tipo, comentario }) {
    if (!texto(codigo).trim()) return { error: 'Selecciona un producto desde el listado de stock.' };
    if (!(numero(almacen) > 0)) return { error: 'Selecciona un almacén específico antes de ajustar el stock.' };
    const q = leerCantidad(cantidad);
    if (!cantidadValida(q, reemplazar)) return { error: 'Ingresa una cantidad válida mayor a cero.' };
    if (!texto(comentario).trim()) return { error: 'Agrega un comentario para identificar el motivo del movimiento.', campo: 'comentario' };
    const previo = saldo(anterior);
    if (previo === null) return { error: SALDO_DESCONOCIDO };
    if (reemplazar) {
      const diferencia = q - previo;
      if (Math.abs(diferencia) < UMBRAL_SIN_CAMBIO) return { error: 'El nuevo stock es igual al stock anterior. No hay ningún movimiento por registrar.' };
      return { tipo: diferencia > 0 ? '01' : '02', cantidad: Math.round(Math.abs(diferencia) * 1000) / 1000, nuevo: q };
    }
    if (tipo === '02' && q > previo) return { error: 'La salida no puede ser mayor al stock disponible.' };
    return { tipo: tipo === '02' ? '02' : '01', cantidad: q, nuevo: tipo === '02' ? previo - q : previo + q };
  }

  global.NorvekInventario = Object.freeze({
    POR_PAGINA,
    normalizar,
    kg,
    saldo,
    entradaStock,
    catalogoNombres,
    filtrarNombres,
    paginas,
    leerCantidad,
    resumenAjuste,
    planAjuste,
  });
})(typeof window !== 'undefined' ? window : globalThis);

// Rules of the kardex report that need no screen: date and hour keys, the classification of a
// movement (income, outgoing, annulment, adjustment), its quantities in kilograms, the day pages
// and filters, totals, chart groups, the written forms and the workbook rows. Movements keep the
// backend's order throughout: balances only read continuously in that order.
(function (global) {
  'use strict';

  const CATEGORIAS = Object.freeze([
    Object.freeze({ clave: 'ingresos', titulo: 'Ingresos', color: '#16854b' }),
    Object.freeze({ clave: 'salidas', titulo: 'Salidas', color: '#d64242' }),
    Object.freeze({ clave: 'anulaciones', titulo: 'Anulaciones', color: '#c48113' }),
    Object.freeze({ clave: 'ajustes', titulo: 'Ajustes', color: '#6e55ad' }),
  ]);

  function texto(v) {
    return v === null || v === undefined ? '' : String(v);
  }

  function sinAcentos(t) {
    return texto(t).normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  }

  function mayus(t) {
    return sinAcentos(t).toUpperCase();
  }

  function num(v) {
    const n = typeof v === 'number' ? v : parseFloat(texto(v).trim());
    return Number.isFinite(n) ? n : 0;
  }

  function presente(v) {
    return v !== null && v !== undefined && texto(v).trim() !== '';
  }

  function esSi(v) {
    if (v === true) return true;
    return ['1', 'true', 'si', 'sí'].includes(texto(v).trim().toLowerCase());
  }

  // A field whose name matches after trimming, in any case.
  function campo(item, nombre) {
    if (!item) return undefined;
    if (nombre in item) return item[nombre];
    for (const k of Object.keys(item)) if (k.trim().toUpperCase() === nombre) return item[k];
    return undefined;
  }

  function dosDigitos(n) {
    return String(n).padStart(2, '0');
  }

  function fechaLocal(d) {
    return `${d.getFullYear()}-${dosDigitos(d.getMonth() + 1)}-${dosDigitos(d.getDate())}`;
  }

  function textoFecha(item) {
    return texto(item && (presente(item.DFECHAHORA) ? item.DFECHAHORA : item.DFECHA)).trim();
  }

  function claveFecha(item) {
    const t = textoFecha(item);
    let m = /^(\d{4})-(\d{2})-(\d{2})/.exec(t);
    if (m) return `${m[1]}-${m[2]}-${m[3]}`;
    m = /^(\d{1,2})[/-](\d{1,2})[/-](\d{4})/.exec(t);
    if (m) return `${m[3]}-${dosDigitos(m[2])}-${dosDigitos(m[1])}`;
    m = /^\/Date\((-?\d+)/.exec(t);
    if (m) return fechaLocal(new Date(Number(m[1])));
    if (!t) return '';
    const d = new Date(t);
    return Number.isNaN(d.getTime()) ? '' : fechaLocal(d);
  }

  function horaMovimiento(item) {
    const t = textoFecha(item);
    const m = /[T ](\d{1,2}):(\d{2})/.exec(t);
    if (m) {
      let h = Number(m[1]);
      const resto = mayus(t.slice(m.index + m[0].length)).replace(/[.\s]/g, '');
      if (resto.includes('PM') && h < 12) h += 12;
      else if (resto.includes('AM') && h === 12) h = 0;
      return h >= 0 && h <= 23 ? h : -1;
    }
    const ms = /^\/Date\((-?\d+)/.exec(t);
    if (ms) return new Date(Number(ms[1])).getHours();
    if (!t) return -1;
    const d = new Date(t);
    return Number.isNaN(d.getTime()) ? -1 : d.getHours();
  }

  function textoMovimiento(item) {
    return mayus([item.CMOVIMIENTO, item.CTIPOMOVIDESC, item.CESTADO].map(texto).join(' '));
  }

  function esAjuste(item) {
    const t = texto(item && item.CMOVIMIENTO).toUpperCase() + ' ' + texto(item && item.CTIPOMOVIDESC).toUpperCase();
    return /AJUSTE|AJUSTAR|RESET|(?:SALIDA|INGRESO|ENTRADA)\s+STOCK\s+WEB/.test(t);
  }

  function esCompra(item) {
    if (!item) return false;
    const t = mayus(texto(campo(item, 'CTIPOMOVIDESC')) + ' ' + texto(campo(item, 'CMOVIMIENTO')));
    return t.includes('COMPRA') || num(campo(item, 'NCODCOMPRA')) > 0;
  }

  function tipo(item) {
    const t = textoMovimiento(item || {});
    if (t.includes('ANULA') || esSi(item.NANULADO)) return 'anulaciones';
    if (esAjuste(item)) return 'ajustes';
    if (esCompra(item)) return 'ingresos';
    if (t.includes('VENTA') || t.includes('SALIDA')) return 'salidas';
    if (t.includes('INGRESO') || t.includes('ENTRADA') || t.includes('DEVOLUCION')) return 'ingresos';
    if (num(item.NSALIDA) > 0) return 'salidas';
    if (num(item.NINGRESO) > 0) return 'ingresos';
    return texto(item.CMOVIMIENTO).trim() === '02' ? 'salidas' : 'ingresos';
  }

  function cantidades(item) {
    const r = { ingresos: 0, salidas: 0, anulaciones: 0, ajustes: 0, neto: 0 };
    const base = presente(item.NCANTIDADEQUIVALENTE) ? item.NCANTIDADEQUIVALENTE : item.NCANTIDADORIGEN;
    const q = Math.abs(num(base));
    const i = Math.abs(num(item.NINGRESO));
    const s = Math.abs(num(item.NSALIDA));
    const t = tipo(item);
    if (t === 'ajustes') {
      if (i || s) r.ajustes = i - s;
      else {
        const sale = (texto(item.CMOVIMIENTO) + ' ' + texto(item.CTIPOMOVIDESC)).toUpperCase().includes('SALIDA') || texto(item.CMOVIMIENTO).trim() === '02';
        r.ajustes = sale ? -q : q;
      }
    } else if (t === 'anulaciones') {
      r.anulaciones = i || s || q;
      r.neto = esCompra(item) || esAjuste(item) ? 0 : -r.anulaciones;
    } else if (t === 'salidas') {
      r.salidas = s || q;
      r.neto = r.salidas;
    } else {
      r.ingresos = i || q;
    }
    return r;
  }

  function esVenta(item) {
    if (esCompra(item) || esAjuste(item)) return false;
    const t = tipo(item);
    if (t !== 'salidas' && t !== 'anulaciones') return false;
    const palabras = texto(item.CMOVIMIENTO) + ' ' + texto(item.CTIPOMOVIDESC);
    return palabras.toUpperCase().includes('VENTA') || num(item.NCODFACTURA) > 0;
  }

  function esDevolucion(item) {
    return texto(item.CCODTIPOMOV).trim() === '05';
  }

  function pedidoFactura(item) {
    const compra = esCompra(item);
    const bruto = num(campo(item, compra ? 'NCODPROCESO' : 'NCODFACTURA'));
    const codigo = bruto > 0 ? bruto : 0;
    return {
      ncodigo: codigo,
      esCompra: compra,
      comprobantebuscar: texto(item.CNUMFACTURA) || `Comprobante ${codigo}`,
      nombrecliente: texto(item.CNOMBRECLIENTE),
      direccion: texto(item.CDIRECCION),
      fecha: texto(presente(item.DFECHAHORA) ? item.DFECHAHORA : item.DFECHA),
      total: presente(item.NTOTAL) ? item.NTOTAL : 0,
    };
  }

  // Digits, optionally followed by blanks and "-": the product code; empty: 0; otherwise null.
  function codigoProductoCampo(valor) {
    const t = texto(valor).trim();
    if (!t) return 0;
    const m = /^(\d+)(?:\s*-.*)?$/s.exec(t);
    return m ? Number(m[1]) : null;
  }

  function kg(v) {
    return num(v).toFixed(3).replace(/\.000$/, '');
  }

  function fechaHora(v) {
    const t = texto(v).replace('T', ' ').slice(0, 19);
    return t.trim() ? t : '—';
  }

  function fechaLarga(v) {
    const d = new Date(`${texto(v).slice(0, 10)}T12:00:00`);
    if (Number.isNaN(d.getTime())) return 'Fecha no válida';
    const t = d.toLocaleDateString('es-PE', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
    return t.charAt(0).toUpperCase() + t.slice(1);
  }

  function fechaGrafico(clave) {
    const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(texto(clave));
    return m ? `${m[3]}/${m[2]}` : texto(clave);
  }

  function etiquetaHora(h) {
    return h < 0 ? 'Sin hora' : `${dosDigitos(h)}:00`;
  }

  // The workbook's "Movimiento" word.
  function palabraMovimiento(item) {
    const v = (presente(item.CMOVIMIENTO) ? texto(item.CMOVIMIENTO) : texto(item.CCODTIPOMOV)).trim().toUpperCase();
    if (!v) return 'Movimiento';
    if (v === '01') return 'Ingreso';
    if (v === '02') return 'Salida';
    if (v === '05' || v === 'DEVOLUCION' || v === 'DEVOLUCIÓN') return 'Devolución';
    return v;
  }

  function tipoMovimientoTexto(item) {
    const desc = texto(item.CTIPOMOVIDESC).trim();
    const cod = texto(item.CCODTIPOMOV).trim();
    if (desc && cod) return `${desc} (${cod})`;
    if (desc) return desc;
    if (cod) return palabraMovimiento({ CMOVIMIENTO: cod });
    return '—';
  }

  function productoOrigen(item) {
    const nombre = texto(item.CPRODUCTOORIGEN || item.CPRODUCTOBASE || item.CPRODUCTODESC);
    return presente(item.NCODPRODUCTOORIGEN) ? `${nombre} (${texto(item.NCODPRODUCTOORIGEN)})` : nombre;
  }

  // `claves` (the date key of each movement, in order) may come precomputed: a month of a busy
  // product is many thousand movements and the view asks on every page change.
  function dias(movimientos, orden = 'asc', claves = null) {
    const lista = [...new Set(claves || movimientos.map(claveFecha))].sort();
    return orden === 'desc' ? lista.reverse() : lista;
  }

  // The movements shown for the view, type, order and page (the day in the "total" view).
  function filtrar(movimientos, { vista = 'total', tipo: t = 'todos', orden = 'asc', pagina = 1, claves = null } = {}) {
    const fechas = claves || movimientos.map(claveFecha);
    const listaDias = dias(movimientos, orden, fechas);
    let dia = null;
    if (vista === 'total' && listaDias.length) dia = listaDias[Math.min(Math.max(1, pagina), listaDias.length) - 1];
    const filtrados = [];
    for (let i = 0; i < movimientos.length; i++) {
      const m = movimientos[i];
      if (dia !== null && fechas[i] !== dia) continue;
      if (t !== 'todos' && tipo(m) !== t) continue;
      filtrados.push({ m, n: i + 1 });
    }
    if (orden === 'desc') filtrados.reverse();
    return { dias: listaDias, dia, filtrados };
  }

  function totales(movimientos) {
    const r = { ingresos: 0, salidas: 0, anulaciones: 0, ajustes: 0, neto: 0 };
    for (const m of movimientos) {
      const c = cantidades(m);
      for (const k of Object.keys(r)) r[k] += c[k];
    }
    for (const k of Object.keys(r)) r[k] = Math.round(r[k] * 1000) / 1000;
    return r;
  }

  // Bar chart groups per hour ("total" view) or per day, each category summed per group.
  function grupos(movimientos, { vista = 'total', orden = 'asc' } = {}) {
    const mapa = new Map();
    for (const m of movimientos) {
      const clave = vista === 'total' ? horaMovimiento(m) : claveFecha(m);
      const etiqueta = vista === 'total' ? etiquetaHora(clave) : fechaGrafico(clave);
      const k = vista === 'total' ? (clave < 0 ? 'zz' : dosDigitos(clave)) : clave;
      if (!mapa.has(k)) mapa.set(k, { clave: k, etiqueta, ingresos: 0, salidas: 0, anulaciones: 0, ajustes: 0 });
      const g = mapa.get(k);
      const c = cantidades(m);
      for (const cat of CATEGORIAS) g[cat.clave] += c[cat.clave];
    }
    const lista = [...mapa.values()].sort((a, b) => a.clave.localeCompare(b.clave, undefined, { numeric: true }));
    if (orden === 'desc') lista.reverse();
    return CATEGORIAS.map((cat) => {
      const valores = lista.map((g) => ({ etiqueta: g.etiqueta, valor: Math.round(g[cat.clave] * 1000) / 1000 }));
      const maximo = valores.reduce((mx, v) => Math.max(mx, Math.abs(v.valor)), 0);
      const total = Math.round(valores.reduce((s, v) => s + v.valor, 0) * 1000) / 1000;
      return {
        ...cat,
        maximo,
        negativos: valores.some((v) => v.valor < 0),
        total,
        barras: valores.map((v) => ({ ...v, porcentaje: maximo ? (Math.abs(v.valor) / maximo) * 100 : 0 })),
      };
    });
  }

  // The summary's numbers, in the order of its table and of the workbook's "Resumen" sheet.
  const CAMPOS_RESUMEN = Object.freeze(['NSTOCKINICIAL', 'NINGRESOANTERIOR', 'NSALIDAANTERIOR', 'NSTOCKAPERTURA', 'NINGRESO', 'NSALIDA', 'NSTOCKACTUAL']);

  // "Resumen por producto · periodo completo": one row per summary record, each number in kg.
  function filasResumen(resumen) {
    return (Array.isArray(resumen) ? resumen : []).map((p, i) => ({
      clave: i,
      producto: texto(p && p.CPRODUCTODESC) || 'Resumen general',
      codigo: presente(p && p.NCODPRODUCTO) ? texto(p.NCODPRODUCTO).trim() : '',
      valores: CAMPOS_RESUMEN.map((k) => kg(p && p[k])),
    }));
  }

  const ETIQUETAS_TIPO = Object.freeze({ todos: 'Todos', ingresos: 'Ingresos / compras', salidas: 'Salidas', anulaciones: 'Anulaciones', ajustes: 'Ajustes' });

  // The analysis dialog's subtitle: the day shown ("total" view) or the whole range, the type.
  function subtituloAnalisis({ vista = 'total', dia = null, desde = '', hasta = '', tipo: t = 'todos' } = {}) {
    const periodo = vista === 'total' && dia ? fechaLarga(dia) : `${fechaLarga(desde)} — ${fechaLarga(hasta)}`;
    return `${periodo} · ${ETIQUETAS_TIPO[t] || texto(t)} · kg`;
  }

  const redondear = (v) => Math.round(v * 1000) / 1000;

  // Each bar as a share of the chart's largest value; `vacio` when no bar has a value.
  function relativas(barras) {
    const maximo = barras.reduce((mx, b) => Math.max(mx, Math.abs(b.valor)), 0);
    return { vacio: maximo === 0, barras: barras.map((b) => ({ ...b, porcentaje: maximo ? (Math.abs(b.valor) / maximo) * 100 : 0 })) };
  }

  // The analysis dialog's three charts over the filtered movements: adjustments up and down
  // apart, sales (outgoing of type "salidas", no adjustments or annulments) per hour and the ten
  // products sold most.
  function analisis(movimientos) {
    let sube = 0;
    let baja = 0;
    const horas = new Map();
    const productos = new Map();
    for (const m of Array.isArray(movimientos) ? movimientos : []) {
      const t = tipo(m);
      if (t === 'ajustes') {
        const a = cantidades(m).ajustes;
        if (a > 0) sube += a;
        else baja -= a;
        continue;
      }
      if (t !== 'salidas' || !esVenta(m)) continue;
      const kilos = cantidades(m).salidas;
      const h = horaMovimiento(m);
      const kh = h < 0 ? 'zz' : dosDigitos(h);
      if (!horas.has(kh)) horas.set(kh, { clave: kh, etiqueta: etiquetaHora(h), valor: 0 });
      horas.get(kh).valor += kilos;
      const kp = presente(m.NCODPRODUCTO) ? `c${texto(m.NCODPRODUCTO).trim()}` : `n${texto(m.CPRODUCTODESC) || 'Sin producto'}`;
      if (!productos.has(kp)) productos.set(kp, { clave: kp, etiqueta: texto(m.CPRODUCTODESC) || 'Sin producto', valor: 0 });
      productos.get(kp).valor += kilos;
    }
    const porHora = [...horas.values()].sort((a, b) => a.clave.localeCompare(b.clave)).map((b) => ({ ...b, valor: redondear(b.valor) }));
    // The sort is stable: equal sales keep the order of their first movement.
    const masVendidos = [...productos.values()].map((b) => ({ ...b, valor: redondear(b.valor) })).sort((a, b) => b.valor - a.valor).slice(0, 10);
    return [
      {
        clave: 'ajustes',
        titulo: 'Ajustes de stock por dirección',
        color: '#7654b4',
        descripcion: 'Aumentos y reducciones por separado, aunque el saldo neto sea cero.',
        ...relativas([
          { clave: 'sube', etiqueta: 'Ingresos por ajuste', valor: redondear(sube) },
          { clave: 'baja', etiqueta: 'Salidas por ajuste', valor: redondear(baja) },
        ]),
      },
      {
        clave: 'horas',
        titulo: 'Ventas por hora',
        color: '#16854b',
        descripcion: 'Kilos de ventas registradas, sin ajustes ni anulaciones. Permite identificar las horas de mayor actividad.',
        ...relativas(porHora),
      },
      {
        clave: 'productos',
        titulo: '10 productos con más ventas',
        color: '#287bb1',
        descripcion: 'Kilos de ventas registradas del filtro seleccionado, sin ajustes ni anulaciones.',
        ...relativas(masVendidos),
      },
    ];
  }

  // "Ítem" as the screen writes it: the movement's place in the report and its process number.
  function itemMovimiento(m, n) {
    return `${n}-${texto(m && m.NCODPROCESO).trim()}`.replace(/-$/, '') || '—';
  }

  // The document behind a movement as the screen's "Factura" button opens it (the purchase for
  // a purchase, else the sale), as text; empty when there is none (0 is no document).
  function facturaMovimiento(m) {
    const ref = pedidoFactura(m || {});
    return ref.ncodigo > 0 ? String(ref.ncodigo) : '';
  }

  // Rows of the workbook's sheets: every movement of the report, in the backend's order, with
  // the same "Ítem" and "Factura" as the screen (the backend's NITEM is the line within its
  // process, 1 on nearly every row).
  function filasLibro(reporte) {
    const r = reporte || {};
    const equivalencias = (r.equivalencias || []).map((e) => ({
      producto: texto(e.CPRODUCTODESC),
      codigo: texto(e.NCODPRODUCTO),
      tipo: esSi(e.NESQUIVALENCIA) ? 'Equivalencia' : 'Producto base',
      factor: num(e.NFACTOREQUIVALENCIA),
    }));
    const resumen = (r.resumen || []).map((p) => [
      texto(p.CPRODUCTODESC) || 'Resumen general',
      texto(p.NCODPRODUCTO),
      ...CAMPOS_RESUMEN.map((k) => num(p[k])),
    ]);
    const movimientos = (r.kardex || []).map((m, i) => [
      itemMovimiento(m, i + 1),
      fechaHora(m.DFECHAHORA || m.DFECHA),
      texto(m.CPRODUCTODESC),
      productoOrigen(m),
      palabraMovimiento(m),
      tipoMovimientoTexto(m),
      esSi(m.NESQUIVALENCIA) ? 'Equivalencia' : 'Directo',
      facturaMovimiento(m),
      ...['NCANTIDADORIGEN', 'NCANTIDADEQUIVALENTE', 'NFACTOREQUIVALENCIA', 'NSTOCKAPERTURA', 'NSTOCKANTERIOR', 'NINGRESO', 'NSALIDA', 'NSTOCKACTUAL'].map((k) => num(m[k])),
    ]);
    return { equivalencias, resumen, movimientos };
  }

  global.NorvekKardex = Object.freeze({
    CATEGORIAS,
    esSi,
    claveFecha,
    horaMovimiento,
    tipo,
    cantidades,
    esCompra,
    esAjuste,
    esVenta,
    esDevolucion,
    pedidoFactura,
    codigoProductoCampo,
    kg,
    fechaHora,
    fechaLarga,
    fechaGrafico,
    etiquetaHora,
    palabraMovimiento,
    tipoMovimientoTexto,
    productoOrigen,
    dias,
    filtrar,
    totales,
    grupos,
    filasResumen,
    subtituloAnalisis,
    analisis,
    filasLibro,
    itemMovimiento,
    facturaMovimiento,
  });
})(typeof window !== 'undefined' ? window : globalThis);

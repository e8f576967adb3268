// Pre-sales set aside ("Separar"): the device's short history of them with its duplicate
// lookup, the mixed-payment check and the request body derived from the emission body.
// Pure but for the history, which goes through the storage service handed in.
(function (global) {
  'use strict';

  const CLAVE_HISTORIAL = 'norvekHistorialPventaSeparada';
  const MAX_HISTORIAL_PVENTA_SEPARADA = 20;

  // "S/ 1,050.00" → 1050; anything that is not a number counts as 0.
  function normalizarMonto(valor) {
    const t = String(valor === null || valor === undefined ? '' : valor)
      .split('S/')
      .join('')
      .replace(/,/g, '')
      .trim();
    const n = t === '' ? NaN : Number(t);
    return Number.isFinite(n) ? n : 0;
  }

  function limpiarNombre(valor) {
    const D = global.NorvekDocumentos;
    const t = D ? D.sanitizarNombreCliente(valor) : String(valor === null || valor === undefined ? '' : valor);
    return String(t).trim().toUpperCase();
  }

  function limpiarDireccion(valor) {
    return String(valor === null || valor === undefined ? '' : valor)
      .trim()
      .toUpperCase();
  }

  function esEntrada(e) {
    return Boolean(e && typeof e === 'object' && !Array.isArray(e));
  }

  // Unreadable JSON is removed, so a damaged value never blocks a pre-sale.
  function leerHistorial(almacen) {
    if (!almacen) return [];
    const crudo = almacen.leerTexto(CLAVE_HISTORIAL, null);
    if (crudo === null || crudo === '') return [];
    const v = almacen.leerJson(CLAVE_HISTORIAL, null, Array.isArray);
    if (!v) {
      almacen.quitar(CLAVE_HISTORIAL);
      return [];
    }
    return v.filter(esEntrada);
  }

  // The goods of a cart as one text, whatever the order of its lines: "101×0.75;205×2".
  function detalleCarrito(lineas) {
    const porCodigo = new Map();
    for (const l of Array.isArray(lineas) ? lineas : []) {
      if (!l || typeof l !== 'object') continue;
      const codigo = String(l.ncodproducto ?? '').trim();
      const q = Number(String(l.ncantidad ?? '').trim());
      if (!codigo || !Number.isFinite(q)) continue;
      porCodigo.set(codigo, (porCodigo.get(codigo) || 0) + q);
    }
    return Array.from(porCodigo.entries())
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
      .map(([codigo, q]) => `${codigo}×${Math.round(q * 1000) / 1000}`)
      .join(';');
  }

  // Appends one pre-sale (oldest first) and keeps the last 20; returns the stored list. With
  // the cart's lines the entry also keeps its goods (`detalle`), so that EMITIR can tell the
  // same cart from another of the same total.
  function registrar(almacen, venta, ahora) {
    const lista = leerHistorial(almacen);
    const entrada = {
      fecha: Number.isFinite(Number(ahora)) ? Number(ahora) : Date.now(),
      total: normalizarMonto(venta.total),
      nombrecliente: limpiarNombre(venta.nombreCliente),
      direccion: limpiarDireccion(venta.direccionCliente),
      codigo: String(venta.codigo === null || venta.codigo === undefined ? '' : venta.codigo),
    };
    if (Array.isArray(venta.lineas)) entrada.detalle = detalleCarrito(venta.lineas);
    lista.push(entrada);
    const guardada = lista.slice(-MAX_HISTORIAL_PVENTA_SEPARADA);
    if (almacen) almacen.escribirJson(CLAVE_HISTORIAL, guardada);
    return guardada;
  }

  // Whole cents by the page's money rule when it is loaded.
  function centimos(n) {
    const P = global.NorvekPayment;
    return P ? Math.round(P.redondearCentimos(n) * 100) : Math.round(n * 100);
  }

  // The first entry of the same total (compared in cents: 15.01 against 15 differs by a
  // cent, which floating point would put just below 0.01) whose name and address are compatible:
  // equal once cleaned, or blank on either side. No time limit.
  function buscarSimilar(historial, venta) {
    const total = normalizarMonto(venta.total);
    const nombre = limpiarNombre(venta.nombreCliente);
    const direccion = limpiarDireccion(venta.direccionCliente);
    for (const e of Array.isArray(historial) ? historial : []) {
      if (!esEntrada(e)) continue;
      if (centimos(normalizarMonto(e.total)) !== centimos(total)) continue;
      const n = limpiarNombre(e.nombrecliente);
      const d = limpiarDireccion(e.direccion);
      if ((!nombre || !n || nombre === n) && (!direccion || !d || direccion === d)) return e;
    }
    return null;
  }

  // Pre-sales this recent are the goods most likely still in the cart by mistake.
  const RECIENTE_MS = 30 * 60 * 1000;

  // The latest pre-sale of the last 30 minutes equal to the cart about to be emitted: the same
  // goods (when the entry kept them), the same total, compatible name and address. null when
  // there is none.
  function buscarIgualReciente(historial, venta, ahora) {
    const t = Number.isFinite(Number(ahora)) ? Number(ahora) : Date.now();
    const detalle = detalleCarrito(venta.lineas);
    const lista = Array.isArray(historial) ? historial : [];
    for (let i = lista.length - 1; i >= 0; i -= 1) {
      const e = lista[i];
      if (!esEntrada(e)) continue;
      const fecha = Number(e.fecha);
      if (!Number.isFinite(fecha) || t - fecha > RECIENTE_MS || fecha - t > RECIENTE_MS) continue;
      if (typeof e.detalle === 'string' && e.detalle !== detalle) continue;
      if (buscarSimilar([e], venta)) return e;
    }
    return null;
  }

  // The three typed amounts must add up to the total; compared in cents so that 0.1 + 0.2
  // pays 0.30. A text that is not a number refuses the split; a blank one is 0.
  function pagoMixtoCuadra(montos, total) {
    const P = global.NorvekPayment;
    let suma = 0;
    for (const m of montos) {
      const t = String(m === null || m === undefined ? '' : m).trim();
      const n = t === '' ? 0 : P ? P.leerDecimal(t) : Number(t);
      if (n === null) continue;
      if (!Number.isFinite(n)) return false;
      suma += n;
    }
    return centimos(suma) === centimos(Number(total));
  }

  // The header fields the pre-sale sends before the customer's name, in their order.
  const CABECERA = [
    'token', 'CCONEXION', 'NCODEMPRESA', 'NCODAGENCIA', 'NPEDIDO', 'NCODFACTURA', 'CDIRECCION',
    'CCODDOCUMENTOIMP', 'CSERFACTURA', 'CNUMFACTURA', 'DFECHAFACTURA', 'CCODCLIENTE',
  ];
  const NO_ENVIADOS = ['CTELEFONO', 'COBSERVACIONES2'];

  // cuerpoEmision: the emission body built for this cart at the request's time. datos: total,
  // vendedor, almacen, mac, pagos ("{yape}|{efectivo}|{visa}"), iso (the payment's dates). The
  // customer is always the generic one's code; name and number stay the cashier's.
  function construirCuerpo(cuerpoEmision, datos) {
    const e = cuerpoEmision;
    const { total, vendedor, almacen, mac, pagos, iso } = datos;
    const cambios = {
      NPEDIDO: 1,
      CCODCLIENTE: 3,
      CCODVENDEDOR: vendedor,
      CCODALMACEN: almacen === undefined || almacen === null || almacen === '' ? null : almacen,
      CESTADOFAC: '1',
      NMONTOPAGADO: total,
      NMONTOPENDIENTE: total,
      CUSERCREA: pagos,
      CUSERMODIFICA: pagos,
      CLOCALHOST: mac,
    };
    const cuerpo = {};
    const poner = (k) => {
      cuerpo[k] = Object.prototype.hasOwnProperty.call(cambios, k) ? cambios[k] : e[k];
    };
    CABECERA.forEach(poner);
    const claves = Object.keys(e);
    const desde = claves.indexOf('CNOMBRECLIENTE');
    const hasta = claves.indexOf('CESTADO');
    for (const k of claves.slice(desde, hasta + 1)) if (!CABECERA.includes(k) && !NO_ENVIADOS.includes(k)) poner(k);
    cuerpo.DetalleComprobante = (e.DetalleComprobante || []).map((l) => ({ ...l }));
    cuerpo.PagoCabs = (e.PagoCabs || []).map((p) => ({
      ...p,
      NPAGOTOTAL: total,
      NMONTOVENTA: total,
      NVUELTO: 0,
      DFECHACREA: iso,
      DFECHAMODIFICA: iso,
      DFECHAELIMINA: '0',
      CLOCALHOST: mac,
    }));
    return cuerpo;
  }

  global.NorvekPreventa = Object.freeze({
    CLAVE_HISTORIAL,
    MAX_HISTORIAL_PVENTA_SEPARADA,
    normalizarMonto,
    leerHistorial,
    registrar,
    buscarSimilar,
    RECIENTE_MS,
    detalleCarrito,
    buscarIgualReciente,
    pagoMixtoCuadra,
    construirCuerpo,
  });
})(typeof window !== 'undefined' ? window : globalThis);

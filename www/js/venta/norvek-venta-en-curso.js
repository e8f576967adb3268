// The sale in progress as one small record of the window's session storage, so that a page
// that died (crash, memory limit) comes back with its cart, customer, document and payment.
// Pure rules: the record's shape, its reading with every reason to drop it, and emptiness.
(function (global) {
  'use strict';

  const VERSION = 1;
  const MAX_LINEAS = 300;
  const MAX_TEXTO = 300;
  const GENERICO = Object.freeze({ numero: '88888888', nombre: 'CLIENTES VARIOS' });

  function texto(v, max = MAX_TEXTO) {
    return v === null || v === undefined ? '' : String(v).slice(0, max);
  }

  function esObjeto(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v);
  }

  function esTexto(v) {
    return typeof v === 'string' && v.length <= MAX_TEXTO;
  }

  function numeroFinito(v) {
    const n = Number(String(v).replace(',', '.'));
    return String(v).trim() !== '' && Number.isFinite(n);
  }

  // estado: { empresa, caja, lineas: [{ ncodproducto, cproductodesc, ncantidad, nprecio, ntotal }],
  // cliente: { numero, nombre, tipo, direccion, telefono, codigo, documento },
  // documento: { tipo, etiqueta }, pago: { pagado, vuelto, monto, tipoPago, mixto, montos } }
  function crearRegistro(estado) {
    const e = esObjeto(estado) ? estado : {};
    const c = esObjeto(e.cliente) ? e.cliente : {};
    const d = esObjeto(e.documento) ? e.documento : {};
    const p = esObjeto(e.pago) ? e.pago : {};
    return {
      v: VERSION,
      empresa: texto(e.empresa),
      caja: texto(e.caja),
      lineas: (Array.isArray(e.lineas) ? e.lineas : []).slice(0, MAX_LINEAS).map((l) => ({
        ncodproducto: texto(l && l.ncodproducto),
        cproductodesc: texto(l && l.cproductodesc),
        ncantidad: texto(l && l.ncantidad),
        nprecio: texto(l && l.nprecio),
        ntotal: texto(l && l.ntotal),
      })),
      cliente: {
        numero: texto(c.numero), nombre: texto(c.nombre), tipo: texto(c.tipo), direccion: texto(c.direccion),
        telefono: texto(c.telefono), codigo: texto(c.codigo), documento: texto(c.documento),
      },
      documento: { tipo: texto(d.tipo), etiqueta: texto(d.etiqueta) },
      pago: {
        pagado: texto(p.pagado), vuelto: texto(p.vuelto), monto: texto(p.monto),
        tipoPago: p.tipoPago === null || p.tipoPago === undefined ? null : texto(p.tipoPago),
        mixto: Boolean(p.mixto),
        montos: (Array.isArray(p.montos) ? p.montos : []).slice(0, 50).map((m) => ({
          cdescripcion: texto(m && m.cdescripcion),
          monto: texto(m && m.monto),
        })),
      },
    };
  }

  // Nothing a reload would lose: no lines, the generic customer and no payment typed.
  function esVacia(registro) {
    const r = esObjeto(registro) ? registro : {};
    const c = esObjeto(r.cliente) ? r.cliente : {};
    const p = esObjeto(r.pago) ? r.pago : {};
    const sinLineas = !Array.isArray(r.lineas) || r.lineas.length === 0;
    const clienteGenerico = (!c.numero || c.numero === GENERICO.numero) && (!c.nombre || c.nombre === GENERICO.nombre) && !c.direccion && !c.telefono;
    return sinLineas && clienteGenerico && !p.pagado && !p.mixto;
  }

  function formaValida(r) {
    if (!esObjeto(r) || r.v !== VERSION || !esTexto(r.empresa) || !esTexto(r.caja)) return false;
    if (!Array.isArray(r.lineas) || r.lineas.length > MAX_LINEAS) return false;
    const lineaValida = (l) =>
      esObjeto(l) && ['ncodproducto', 'cproductodesc', 'ncantidad', 'nprecio', 'ntotal'].every((k) => esTexto(l[k])) &&
      l.ncodproducto.trim() !== '' && numeroFinito(l.ncantidad) && Number(l.ncantidad) > 0 && numeroFinito(l.nprecio) && numeroFinito(l.ntotal);
    if (!r.lineas.every(lineaValida)) return false;
    const c = r.cliente;
    if (!esObjeto(c) || !['numero', 'nombre', 'tipo', 'direccion', 'telefono', 'codigo', 'documento'].every((k) => esTexto(c[k]))) return false;
    if (!esObjeto(r.documento) || !esTexto(r.documento.tipo) || !esTexto(r.documento.etiqueta)) return false;
    const p = r.pago;
    if (!esObjeto(p) || !['pagado', 'vuelto', 'monto'].every((k) => esTexto(p[k]))) return false;
    if (!(p.tipoPago === null || esTexto(p.tipoPago)) || typeof p.mixto !== 'boolean' || !Array.isArray(p.montos)) return false;
    return p.montos.every((m) => esObjeto(m) && esTexto(m.cdescripcion) && esTexto(m.monto));
  }

  // contexto: { empresa, caja, enCatalogo(codigo) → boolean, or null when no catalog is known }.
  // Returns { registro } or { motivo } (the reason it was dropped, for the service log).
  function leerRegistro(crudo, contexto) {
    const ctx = esObjeto(contexto) ? contexto : {};
    if (crudo === null || crudo === undefined || crudo === '') return { motivo: '' };
    let r;
    try {
      r = JSON.parse(String(crudo));
    } catch (_) {
      return { motivo: 'El registro no es JSON válido.' };
    }
    if (!formaValida(r)) return { motivo: 'El registro no tiene la forma esperada.' };
    if (r.empresa !== texto(ctx.empresa) || r.caja !== texto(ctx.caja)) {
      return { motivo: 'El registro pertenece a otra sesión (empresa o caja distinta).' };
    }
    if (typeof ctx.enCatalogo === 'function') {
      const fuera = r.lineas.filter((l) => ctx.enCatalogo(l.ncodproducto) === false).map((l) => l.ncodproducto);
      if (fuera.length) return { motivo: `Productos que ya no están en el catálogo: ${fuera.join(', ')}.` };
    }
    if (esVacia(r)) return { motivo: '' };
    return { registro: r };
  }

  global.NorvekVentaEnCurso = Object.freeze({ CLAVE: 'norvekVentaEnCurso', crearRegistro, leerRegistro, esVacia });
})(typeof window !== 'undefined' ? window : globalThis);

// Rules of the sales analytics that need no screen: the date range (31 days at most), repeated
// sales dropped, customers grouped by folded name with the walk-in group, per day and per hour
// series, and the peaks.
(function (global) {
  'use strict';

  const MAXIMO_DIAS = 31;
  const VARIOS = 'CLIENTES VARIOS';

  function dos(n) {
    return String(n).padStart(2, '0');
  }

  function fechaLocal(d) {
    return `${d.getFullYear()}-${dos(d.getMonth() + 1)}-${dos(d.getDate())}`;
  }

  function crearRangoFechas(desde, hasta) {
    const a = new Date(`${String(desde ?? '').slice(0, 10)}T12:00:00`);
    const b = new Date(`${String(hasta ?? '').slice(0, 10)}T12:00:00`);
    if (Number.isNaN(a.getTime()) || Number.isNaN(b.getTime()) || a > b) throw new Error('Selecciona un rango de fechas válido.');
    const fechas = [];
    for (const d = new Date(a); d <= b; d.setDate(d.getDate() + 1)) {
      fechas.push(fechaLocal(d));
      if (fechas.length > MAXIMO_DIAS) throw new Error('El análisis permite un máximo de 31 días por consulta.');
    }
    return fechas;
  }

  function normalizarNombreCliente(valor) {
    let t = String(valor ?? '').replace(/\s+/g, ' ').trim();
    t = t.replace(/\s*\([^()]*(?:C[OÓ]D|SER[- ]?NUM)[^()]*\)$/i, '').trim();
    t = t.replace(/\sC[OÓ]D[-:\s]*\d.*$/i, '').trim();
    if (!t || /^CLIENTES? VARIOS/i.test(t)) return VARIOS;
    return t;
  }

  function etiquetaDia(fecha) {
    return `${fecha.slice(8, 10)}/${fecha.slice(5, 7)}`;
  }

  function clave(nombre) {
    return String(nombre).normalize('NFD').replace(/[\u0300-\u036f]/g, '').trim().toLowerCase();
  }

  function esClientesVarios(valor) {
    return clave(normalizarNombreCliente(valor)) === 'clientes varios';
  }

  function prepararSerie(items, campo = 'monto') {
    const mayor = items.reduce((m, x) => Math.max(m, Number(x[campo]) || 0), 0);
    return items.map((x) => {
      const v = Number(x[campo]) || 0;
      return { ...x, porcentaje: mayor ? Math.max(v ? 4 : 0, (v / mayor) * 100) : 0 };
    });
  }

  function pico(lista) {
    let mejor = null;
    for (const x of lista) if (x.ventas > 0 && (!mejor || x.monto > mejor.monto)) mejor = x;
    return mejor;
  }

  // pedidos: the past-sales rows of every day; leer: { monto, claveFecha, hora, fechaLarga } readers.
  function agrupar(pedidos, fechas, leer) {
    const vistos = new Set();
    const larga = leer.fechaLarga || ((f) => f);
    const dias = new Map(fechas.map((f) => [f, { clave: f, monto: 0, ventas: 0, etiqueta: etiquetaDia(f), fechaLarga: larga(f) }]));
    // A month holds thousands of sales but few distinct names: each name is folded once.
    const nombres = new Map();
    const horas = Array.from({ length: 24 }, (_, h) => ({ hora: h, monto: 0, ventas: 0, etiqueta: `${dos(h)}:00` }));
    const clientes = new Map();
    let ventas = 0;
    let total = 0;
    for (const p of pedidos) {
      if (!p || !p.emitido) continue;
      const codigo = String(p.ncodigo ?? '').trim();
      const llave = codigo && codigo !== '0' ? codigo : `${p.fecha}|${p.comprobantebuscar}|${p.total}`;
      if (vistos.has(llave)) continue;
      vistos.add(llave);
      const monto = leer.monto(p.total);
      ventas += 1;
      total += monto;
      const dia = dias.get(leer.claveFecha({ DFECHAHORA: p.fecha }));
      if (dia) {
        dia.monto += monto;
        dia.ventas += 1;
      }
      const h = leer.hora({ DFECHAHORA: p.fecha });
      if (h >= 0 && h <= 23) {
        horas[h].monto += monto;
        horas[h].ventas += 1;
      }
      const crudo = String(p.nombrecliente ?? '');
      let plegado = nombres.get(crudo);
      if (!plegado) {
        const n = normalizarNombreCliente(crudo);
        plegado = { nombre: n, k: clave(n) };
        nombres.set(crudo, plegado);
      }
      const { nombre, k } = plegado;
      if (!clientes.has(k)) clientes.set(k, { nombre, monto: 0, ventas: 0, esClientesVarios: k === 'clientes varios' });
      const c = clientes.get(k);
      c.monto += monto;
      c.ventas += 1;
    }
    const porDia = prepararSerie([...dias.values()]);
    const porHora = prepararSerie(horas);
    const top = prepararSerie([...clientes.values()].sort((a, b) => b.monto - a.monto).slice(0, 10));
    return {
      ventas,
      total: global.NorvekPayment.redondearCentimos(total),
      porDia,
      porHora,
      clientes: top,
      horaPunta: pico(porHora),
      diaPunta: pico(porDia),
      clientePrincipal: top[0] || null,
      clienteFrecuente: top.find((c) => !c.esClientesVarios) || null,
      clientesVarios: top.find((c) => c.esClientesVarios) || null,
    };
  }

  global.NorvekAnalitica = Object.freeze({ MAXIMO_DIAS, crearRangoFechas, normalizarNombreCliente, esClientesVarios, prepararSerie, agrupar });
})(typeof window !== 'undefined' ? window : globalThis);

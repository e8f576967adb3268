// Money rules shared by the payment panel and the emission.
(function (global) {
  'use strict';

  // Money is decimal but a double is not: 0.75 × 6.30 is stored as 4.72499…, 1.005 as 1.00499….
  // Read at 12 significant digits (what the amount means, well past any shop's sums) the cents
  // are exact, and only then are halves rounded away from zero: 4.725 → 4.73, −4.725 → −4.73.
  // Every money amount of the page is rounded here.
  function redondearCentimos(valor) {
    const n = Number(valor);
    if (!Number.isFinite(n)) return NaN;
    const centimos = Number((Math.abs(n) * 100).toPrecision(12));
    const redondo = Math.round(centimos) / 100;
    return n < 0 && redondo !== 0 ? -redondo : redondo;
  }

  // Two decimals of a rounded amount: the text every money cell, body and ticket shows.
  function formatearMonto(valor) {
    const n = redondearCentimos(valor);
    return (Number.isFinite(n) ? n : 0).toFixed(2);
  }

  // The one reader of every amount and quantity a cashier types, the same in every engine:
  // "S/" and "vuelto" dropped, blanks dropped; a lone comma is the decimal point ("2,5" → 2.5,
  // "2,500" → 2.5), otherwise commas group thousands ("1,050.00" → 1050). Only plain decimal
  // text is a number: hex, exponents ("1e9") and Infinity are NaN. Empty text is null so that
  // each caller decides what an empty field means. No rounding.
  function leerDecimal(valor) {
    if (typeof valor === 'number') return Number.isFinite(valor) ? valor : NaN;
    if (valor === null || valor === undefined) return NaN;
    let texto = String(valor).trim();
    texto = texto.replace(/vuelto/gi, '').replace(/S\//gi, '').replace(/\s+/g, '');
    if (texto.includes(',') && !texto.includes('.')) {
      texto = texto.replace(',', '.');
    } else {
      texto = texto.replace(/,/g, '');
    }
    if (texto === '') return null;
    if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(texto)) return NaN;
    const n = Number(texto);
    return Number.isFinite(n) ? n : NaN;
  }

  function normalizarImporte(valor) {
    const n = leerDecimal(valor);
    if (n === null) return 0;
    return Number.isFinite(n) ? redondearCentimos(n) : NaN;
  }

  function fallo(mensaje) {
    return new Error(mensaje);
  }

  function crearResumenPago({ totalVenta, montoPagado, vuelto } = {}) {
    const total = normalizarImporte(totalVenta);
    const pagado = normalizarImporte(montoPagado);
    const vueltoMostrado = normalizarImporte(vuelto);
    if (!Number.isFinite(total) || total <= 0) throw fallo('El total de la venta no es válido.');
    if (!Number.isFinite(pagado) || pagado < total) {
      throw fallo('El monto pagado debe ser igual o mayor al total de la venta.');
    }
    const vueltoCalculado = redondearCentimos(pagado - total);
    const comparado = Number.isFinite(vueltoMostrado) ? vueltoMostrado : vueltoCalculado;
    // Tolerance of one cent plus float noise.
    if (Math.abs(comparado - vueltoCalculado) > 0.01 + 1e-9) {
      throw fallo('El vuelto registrado no coincide con el monto pagado.');
    }
    return {
      totalVenta: total,
      montoPagado: pagado,
      vuelto: vueltoCalculado,
      montoAplicado: redondearCentimos(pagado - vueltoCalculado),
      montoPendiente: 0,
    };
  }

  function crearCamposEmision(resumen) {
    if (!resumen || !Number.isFinite(resumen.montoPagado) || !Number.isFinite(resumen.vuelto)) {
      throw fallo('No existe un pago válido para emitir.');
    }
    return {
      cabecera: { NMONTOPAGADO: resumen.montoPagado, NMONTOPENDIENTE: resumen.montoPendiente || 0 },
      pago: { NPAGOTOTAL: resumen.montoPagado, NMONTOVENTA: resumen.totalVenta, NVUELTO: resumen.vuelto },
    };
  }

  // "YAPE:20.00|EFECTIVO:15.50"; falls back to the single type with the whole payment.
  function describirPago(entradas, tipoPago, montoPagado) {
    const partes = (Array.isArray(entradas) ? entradas : [])
      .map((e) => ({ nombre: String((e && e.cdescripcion) || '').trim(), monto: normalizarImporte(e && e.monto) }))
      .filter((e) => e.nombre && Number.isFinite(e.monto) && e.monto > 0)
      .map((e) => `${e.nombre.toUpperCase()}:${e.monto.toFixed(2)}`);
    if (partes.length) return partes.join('|');
    const pagado = normalizarImporte(montoPagado);
    const tipo = String(tipoPago || '').trim();
    const nombre = !tipo || tipo === 'Seleccione' ? 'EFECTIVO - CONTADO' : tipo;
    return `${nombre.toUpperCase()}:${(Number.isFinite(pagado) ? pagado : 0).toFixed(2)}`;
  }

  function sumarMontos(entradas) {
    let suma = 0;
    for (const e of Array.isArray(entradas) ? entradas : []) {
      const n = normalizarImporte(e && e.monto);
      if (Number.isFinite(n)) suma += n;
    }
    return redondearCentimos(suma);
  }

  // change = paid − due, each rounded first; NaN for unreadable text.
  function calcularVuelto(pagado, aPagar) {
    const p = normalizarImporte(pagado);
    const d = normalizarImporte(aPagar);
    if (!Number.isFinite(p) || !Number.isFinite(d)) return NaN;
    return redondearCentimos(p - d);
  }

  global.NorvekPayment = Object.freeze({
    redondearCentimos,
    formatearMonto,
    leerDecimal,
    normalizarImporte,
    crearResumenPago,
    crearCamposEmision,
    describirPago,
    sumarMontos,
    calcularVuelto,
  });
})(typeof window !== 'undefined' ? window : globalThis);

// Dates and times as the cashier reads them: Lima time, day first, whatever the device's own
// time zone and whatever locale data the webview carries (WebKitGTK builds may lack es-PE).
(function (global) {
  'use strict';

  const ZONA = 'America/Lima';
  // Peru keeps UTC−5 all year; used only when the webview has no time-zone data.
  const DESFASE_LIMA_MS = -5 * 60 * 60 * 1000;

  let formato;
  function formatoLima() {
    if (formato !== undefined) return formato;
    try {
      formato = new Intl.DateTimeFormat('en-US', {
        timeZone: ZONA,
        hourCycle: 'h23',
        year: 'numeric',
        month: '2-digit',
        day: '2-digit',
        hour: '2-digit',
        minute: '2-digit',
        second: '2-digit',
      });
    } catch (_) {
      formato = null;
    }
    return formato;
  }

  function aFecha(valor) {
    if (valor instanceof Date) return valor;
    if (valor === null || valor === undefined) return new Date();
    return new Date(valor);
  }

  function desdeDesfase(d) {
    const l = new Date(d.getTime() + DESFASE_LIMA_MS);
    return {
      anio: l.getUTCFullYear(),
      mes: l.getUTCMonth() + 1,
      dia: l.getUTCDate(),
      hora: l.getUTCHours(),
      minuto: l.getUTCMinutes(),
      segundo: l.getUTCSeconds(),
    };
  }

  // { anio, mes, dia, hora (0–23), minuto, segundo } in Lima, or null for an invalid date.
  function partes(valor) {
    const d = aFecha(valor);
    if (Number.isNaN(d.getTime())) return null;
    const f = formatoLima();
    if (f && typeof f.formatToParts === 'function') {
      try {
        const p = {};
        for (const { type, value } of f.formatToParts(d)) p[type] = Number(value);
        const r = { anio: p.year, mes: p.month, dia: p.day, hora: p.hour % 24, minuto: p.minute, segundo: p.second };
        if (Object.values(r).every(Number.isFinite)) return r;
      } catch (_) {
        /* fall through to the fixed offset */
      }
    }
    return desdeDesfase(d);
  }

  const dos = (n) => String(n).padStart(2, '0');

  // "15/12/2026 06:29:17"; empty text for an invalid date.
  function fechaHora(valor) {
    const p = partes(valor);
    if (!p) return '';
    return `${dos(p.dia)}/${dos(p.mes)}/${p.anio} ${dos(p.hora)}:${dos(p.minuto)}:${dos(p.segundo)}`;
  }

  // "06:29 AM", "12:05 PM": the time line of the printed sale.
  function hora12(valor) {
    const p = partes(valor);
    if (!p) return '';
    const h = p.hora % 12 === 0 ? 12 : p.hora % 12;
    return `${dos(h)}:${dos(p.minuto)} ${p.hora < 12 ? 'AM' : 'PM'}`;
  }

  global.NorvekHoraLima = Object.freeze({ ZONA, partes, fechaHora, hora12 });
})(typeof window !== 'undefined' ? window : globalThis);

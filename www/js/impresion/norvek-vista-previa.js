// The sale preview's rules: the short document label of the reuse menu, the items a past
// sale hands back to the cart, and the triple-tap counter of the orders list.
(function (global) {
  'use strict';

  const INTERVALO_TOQUES_MS = 1200;
  const TOQUES_PARA_ABRIR = 3;
  // Float noise of a product on top of half a céntimo.
  const MEDIO_CENTIMO = 0.005 + 1e-9;

  function texto(valor) {
    return valor === null || valor === undefined ? '' : String(valor);
  }

  function codigoDe(venta) {
    return texto(venta && venta.ncodigo).trim();
  }

  // "BOLETA ELECTRÓNICA B001-000045" → "B · B001-000045"; "T001-12" → "T · T001-12".
  function etiquetaComprobanteUso(venta) {
    if (!venta || typeof venta !== 'object') return 'Comprobante no seleccionado';
    const codigo = codigoDe(venta);
    const listado = (texto(venta.comprobantebuscar).trim() || codigo).trim();
    const mayus = listado.toUpperCase();
    const es = (palabra, letra) => mayus.includes(palabra) || new RegExp(`^${letra}[0-9-]`).test(mayus);
    const letra = es('FACTURA', 'F') ? 'F' : es('BOLETA', 'B') ? 'B' : 'T';
    const serie = listado
      .replace(/factura(\s+electr[oó]nica)?/giu, '')
      .replace(/boleta(\s+electr[oó]nica)?/giu, '')
      .replace(/ticket(\s+nota\s+de\s+venta)?/giu, '')
      .trim();
    return `${letra} · ${serie || codigo}`;
  }

  // Item rows of the sale's ticket answer → { items: [{codigo, descripcion, cantidad, precio}],
  // omitidos: [descripcion] }. The listed unit price is kept when it times the quantity is the
  // line's total within half a céntimo (0.75 kg at 6.30 is 4.725, listed 4.73 or, before the
  // money rule was mended, 4.72); otherwise the price is the total over the quantity, so a deal
  // of 3 for 10.00 stays 3.33…. A line with no quantity or no price is left out and named,
  // never added at 0 (a courtesy line is the one sold at 0). leerNumero: the ticket's number
  // reading.
  function itemsDesdeFilas(filas, leerNumero) {
    const leer = leerNumero || ((v) => {
      const n = Number(texto(v).trim());
      return Number.isFinite(n) ? n : 0;
    });
    const items = [];
    const omitidos = [];
    for (const c of Array.isArray(filas) ? filas : []) {
      if (!Array.isArray(c)) continue;
      const codigo = texto(c[30]).trim() || texto(c[0]).trim();
      const descripcion = texto(c[31]).trim();
      if (!codigo || !descripcion) continue;
      const cantidad = leer(c[66]);
      const totalLinea = leer(c[41]);
      const unitario = leer(c[58]);
      const cortesia = /\(cortesia\)/i.test(descripcion);
      let precio = NaN;
      if (unitario > 0 && (totalLinea <= 0 || Math.abs(unitario * cantidad - totalLinea) <= MEDIO_CENTIMO)) precio = unitario;
      else if (totalLinea > 0) precio = totalLinea / cantidad;
      else if (cortesia) precio = 0;
      if (!(cantidad > 0) || !Number.isFinite(precio)) {
        omitidos.push(descripcion);
        continue;
      }
      items.push({ codigo, descripcion, cantidad, precio });
    }
    return { items, omitidos };
  }

  function estadoToquesInicial() {
    return { codigo: null, cantidad: 0, fecha: 0 };
  }

  // One tap on a sale's row at time t (ms): { estado, abrir }. The third quick tap on the same
  // sale opens its preview and starts the count over.
  function registrarToque(estado, codigo, t) {
    const previo = estado && typeof estado === 'object' ? estado : estadoToquesInicial();
    const mismo = previo.codigo !== null && texto(previo.codigo) === texto(codigo) && t - Number(previo.fecha) < INTERVALO_TOQUES_MS;
    const cantidad = mismo ? Number(previo.cantidad) + 1 : 1;
    if (cantidad >= TOQUES_PARA_ABRIR) return { estado: { codigo: texto(codigo), cantidad: 0, fecha: t }, abrir: true };
    return { estado: { codigo: texto(codigo), cantidad, fecha: t }, abrir: false };
  }

  global.NorvekVistaPrevia = Object.freeze({
    INTERVALO_TOQUES_MS,
    etiquetaComprobanteUso,
    itemsDesdeFilas,
    estadoToquesInicial,
    registrarToque,
  });
})(typeof window !== 'undefined' ? window : globalThis);

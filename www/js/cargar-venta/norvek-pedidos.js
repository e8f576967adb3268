// Rules of the past-sales panel that need no page: reading the orders answer, what counts as
// emitted, the receipt phone, the cash-closing report and its wire texts and PDF.
(function (global) {
  'use strict';

  // Field → accepted column names, and the position used when the header names none of them.
  const COLUMNAS = Object.freeze([
    ['ncodigo', ['CODIGO', 'NCODFACTURA'], 0],
    ['fecha', ['FECHA', 'DFECHAFACTURA'], 1],
    ['nombrecliente', ['NOMBRE CLI', 'NOMBRE CLIENTE', 'CLIENTE', 'CNOMBRECLIENTE'], 2],
    ['direccion', ['DIRECCI', 'DIRECCION', 'CDIRECCION'], 3],
    ['total', ['NTOTAL', 'TOTAL'], 4],
    ['comprobantebuscar', ['COMPROBANTE', 'SERIE NRO', 'SERIE', 'CNUMFACTURA'], 5],
  ]);
  const COLUMNA_URL_WHATSAPP = 6;
  // The closing is printed on 58 mm paper too: no line passes its 32 columns.
  const COLUMNAS_CIERRE = 32;
  const GUIONES = '-'.repeat(COLUMNAS_CIERRE);

  function texto(v) {
    return v === null || v === undefined ? '' : String(v);
  }

  function normalizarNombre(nombre) {
    return texto(nombre).toUpperCase().replace(/[^A-Z0-9]/g, '');
  }

  // Position of each field: the first header column matching one of its names, else its default.
  function indicesColumnas(cabecera) {
    const columnas = (Array.isArray(cabecera) ? cabecera : []).map(normalizarNombre);
    const indices = {};
    for (const [campo, nombres, porDefecto] of COLUMNAS) {
      const aceptados = new Set(nombres.map(normalizarNombre));
      const i = columnas.findIndex((c) => aceptados.has(c));
      indices[campo] = i >= 0 ? i : porDefecto;
    }
    return indices;
  }

  // An electronic ticket, boleta or factura series at the start or after a non-alphanumeric.
  function esComprobanteEmitido(comprobante) {
    return /(^|[^A-Za-z0-9])(T00|B00|F00)/i.test(texto(comprobante));
  }

  // The backend's refusal of an annulment because the document is annulled already ("La
  // venta 278001 ya está anulada.", "ya fue anulada", "ya se encuentra anulada").
  function esRechazoYaAnulada(mensaje) {
    return /\bya\s+(est[aá]|estaba|fue|se\s+encuentra)\s+anulad[ao]/i.test(texto(mensaje));
  }

  // Amount text ("S/ 1,250.50") as a number; anything unreadable counts as 0.
  function leerMonto(valor) {
    if (typeof valor === 'number') return Number.isFinite(valor) ? valor : 0;
    const limpio = texto(valor).replace(/S\//g, '').replace(/,/g, '').trim();
    const n = limpio === '' ? NaN : Number(limpio);
    return Number.isFinite(n) ? n : 0;
  }

  function redondearCentimos(n) {
    return global.NorvekPayment.redondearCentimos(n);
  }

  // The orders answer's row text → the list, the emitted count and sum, and the receipt
  // service's address (column 6 of the last record), unless actualizarWhatsapp is false.
  function leerPedidos(rpta, opciones = {}) {
    const filas = texto(rpta).split('¬');
    const cabecera = (filas[0] || '').split('|');
    const ix = indicesColumnas(cabecera);
    const pedidos = [];
    let cantidadVentasEmitidas = 0;
    let suma = 0;
    let urlwhatsapp = null;
    for (let i = 1; i < filas.length; i++) {
      if (filas[i].trim() === '') continue;
      const c = filas[i].split('|');
      const campo = (nombre) => texto(c[ix[nombre]]).trim();
      const pedido = {
        ncodigo: campo('ncodigo'),
        fecha: campo('fecha'),
        nombrecliente: campo('nombrecliente'),
        direccion: campo('direccion'),
        total: campo('total'),
        comprobantebuscar: campo('comprobantebuscar'),
        emitido: false,
      };
      pedido.emitido = esComprobanteEmitido(pedido.comprobantebuscar);
      // Listed without a series: annulled when marked so, else an order set aside (Separar).
      pedido.anulado = !pedido.emitido && /ANULAD/i.test(pedido.comprobantebuscar);
      pedido.preventa = !pedido.emitido && !pedido.anulado;
      if (pedido.emitido) {
        cantidadVentasEmitidas += 1;
        suma += leerMonto(pedido.total);
      }
      if (opciones.actualizarWhatsapp !== false) urlwhatsapp = texto(c[COLUMNA_URL_WHATSAPP]).trim();
      pedidos.push(pedido);
    }
    return {
      pedidos,
      cantidadVentasEmitidas,
      totalVentasEmitidas: redondearCentimos(suma),
      totalRegistros: pedidos.length,
      urlwhatsapp,
    };
  }

  // The backend reads "|" as its quote sign in these texts and "¬" as a row end: values go bare.
  function valorLimpio(v) {
    return texto(v).replace(/[|¬"]/g, '');
  }

  function filtrosPedidos(filtros = {}) {
    const v = (k) => valorLimpio(filtros[k]).trim();
    return `{|fecha|:|${v('fecha')}|,|cliente|:|${v('cliente')}|,|nrocliente|:|${v('nrocliente')}|,|ncodalmacen|:|${v('ncodalmacen')}|}`;
  }

  // The receipt goes to a Peruvian mobile number: nine digits, nothing else.
  function telefonoValido(telefono) {
    return /^\d{9}$/.test(texto(telefono).trim());
  }

  // Every control character but the line feed is dropped: backend text never reaches the
  // printer as a command.
  function sinControl(v) {
    // eslint-disable-next-line no-control-regex
    return texto(v).replace(/[\u0000-\u0009\u000B-\u001F\u007F-\u009F]/g, '');
  }

  function enUnaLinea(v) {
    return sinControl(v).replace(/\n/g, ' ');
  }

  // The closing answer: a JSON array of { tipopago, total }, in a text. Anything else fails.
  function leerResumenCierre(rpta) {
    let valor = rpta;
    if (typeof valor === 'string') {
      try {
        valor = JSON.parse(valor);
      } catch (_) {
        throw new Error('La respuesta del cierre no es una lista de tipos de pago.');
      }
    }
    if (!Array.isArray(valor)) throw new Error('La respuesta del cierre no es una lista de tipos de pago.');
    return valor.filter((e) => e && typeof e === 'object' && !Array.isArray(e));
  }

  // Shortest decimal form of the sum rounded to cents: 30.3, not 30.299999999999997.
  function sumaCierre(entradas) {
    let suma = 0;
    for (const e of entradas) {
      const n = Number.parseFloat(texto(e.total).replace(/,/g, ''));
      if (Number.isFinite(n)) suma += n;
    }
    return String(redondearCentimos(suma));
  }

  // "Etiqueta : valor" on one line when it fits the paper, else the value under its label; a value
  // wider than the paper is wrapped at its blanks by the printer text service.
  function lineaCierre(etiqueta, valor) {
    const v = enUnaLinea(valor).trim();
    const junto = `${etiqueta} : ${v}`;
    if ([...junto].length <= COLUMNAS_CIERRE) return junto;
    const S = global.NorvekTextoImpresora;
    return `${etiqueta} :\n` + (S ? S.envolver(v, COLUMNAS_CIERRE).join('\n') : v);
  }

  // "TIPO: S/ monto"; a long payment type wraps and the amount stays whole, after it or below.
  function lineaPago(tipo, total) {
    const junto = `${tipo}: S/ ${total}`;
    const S = global.NorvekTextoImpresora;
    if (!S || S.ancho(junto) <= COLUMNAS_CIERRE) return junto;
    const monto = `S/ ${total}`;
    const l = S.envolver(`${tipo}:`, COLUMNAS_CIERRE);
    if (S.ancho(l[l.length - 1]) + 1 + S.ancho(monto) <= COLUMNAS_CIERRE) l[l.length - 1] += ' ' + monto;
    else l.push(...S.envolver(monto, COLUMNAS_CIERRE));
    return l.join('\n');
  }

  // datos: nombrecaja, nombrevendedor, nombrealmacen, fechaHora, entradas.
  function textoCierre(datos = {}) {
    const entradas = Array.isArray(datos.entradas) ? datos.entradas : [];
    const cabecera = [
      lineaCierre('Cierre de caja', datos.nombrecaja),
      lineaCierre('Usuario', datos.nombrevendedor),
      lineaCierre('Almacén', datos.nombrealmacen),
      lineaCierre('Fecha y hora', datos.fechaHora),
      GUIONES,
      lineaCierre('TOTAL VENTAS', sumaCierre(entradas)),
      GUIONES,
    ].join('\n');
    const lineas = entradas.map((e) => lineaPago(enUnaLinea(e.tipopago), enUnaLinea(e.total)) + '\n').join('');
    return `${cabecera}\n${lineas}`;
  }

  function trabajoCierre(nombreTicketera, textoReporte) {
    return `{|caccion|:cierrecaja,|cnombreticketera|:${valorLimpio(nombreTicketera).trim()},|ctexto|:${valorLimpio(textoReporte)}}`;
  }

  // The closing report on A4: Courier 10 pt, wrapped to 180 mm, from 15 mm left and top.
  function crearPdfCierre(JsPdf, textoReporte) {
    const pdf = new JsPdf({ orientation: 'portrait', unit: 'mm', format: 'a4' });
    pdf.setFont('courier', 'normal');
    pdf.setFontSize(10);
    const lineas = pdf.splitTextToSize(texto(textoReporte), 180);
    const alto = (10 * 1.15 * 25.4) / 72;
    const porPagina = Math.max(1, Math.floor((297 - 30) / alto));
    for (let i = 0; i < lineas.length; i += porPagina) {
      if (i > 0) pdf.addPage('a4', 'portrait');
      pdf.text(lineas.slice(i, i + porPagina), 15, 15, { baseline: 'top' });
    }
    return pdf;
  }

  // Today's local date as the date filter takes it.
  function fechaLocalHoy(ahora = new Date()) {
    const dos = (n) => String(n).padStart(2, '0');
    return `${ahora.getFullYear()}-${dos(ahora.getMonth() + 1)}-${dos(ahora.getDate())}`;
  }

  global.NorvekPedidos = Object.freeze({
    esRechazoYaAnulada,
    COLUMNAS,
    indicesColumnas,
    esComprobanteEmitido,
    leerMonto,
    leerPedidos,
    filtrosPedidos,
    telefonoValido,
    sinControl,
    leerResumenCierre,
    sumaCierre,
    textoCierre,
    trabajoCierre,
    crearPdfCierre,
    fechaLocalHoy,
  });
})(typeof window !== 'undefined' ? window : globalThis);

// Printer bytes of a 50 × 25 mm product label with a Code 128 barcode or a QR code and a short
// text under it: TSPL for label printers at 203 dpi, ESC/POS for an ordinary receipt printer.
// Positions and sizes come from the label design as percentages of the label. Pure: the
// transport validates and builds one copy here, then writes it as many times as asked.
(function (global) {
  'use strict';

  const ANCHO_PUNTOS = 400;
  const ALTO_PUNTOS = 200;
  const MAX_COPIAS = 100;
  const MAX_BYTES_QR = 700;
  const MAX_BARRAS_TSPL = 26;
  const MAX_BYTES_BARRAS_ESCPOS = 28;

  const MENSAJES = Object.freeze({
    sinCodigo: 'No hay código para imprimir en el QR.',
    qrLargo: 'El contenido del QR es demasiado largo para la etiqueta.',
    barrasCaracteres: 'El código de barras admite letras, números y signos básicos. Elige QR para este producto.',
    barrasTspl: 'El texto no cabe en una etiqueta de 50 mm como código de barras. Selecciona QR para imprimirlo completo.',
    barrasEscPos: 'El texto no cabe como barras en una etiqueta de 50 mm. Usa QR.',
  });

  const DISENO_DEFAULT = Object.freeze({
    texto: '',
    fuente: 'estandar',
    tamano: 1,
    negrita: true,
    escalaCodigo: 2,
    perfilImpresora: 'tspl203',
    posCodigo: Object.freeze({ x: 12, y: 8 }),
    dimCodigo: Object.freeze({ ancho: 62, alto: 42 }),
    posTexto: Object.freeze({ x: 15, y: 76 }),
  });

  function texto(valor) {
    return valor === null || valor === undefined ? '' : String(valor);
  }

  function finito(valor) {
    if (valor === null || valor === undefined || valor === '' || typeof valor === 'boolean') return null;
    const n = Number(valor);
    return Number.isFinite(n) ? n : null;
  }

  function acotar(n, minimo, maximo) {
    return Math.min(maximo, Math.max(minimo, n));
  }

  function utf8(t) {
    return new global.TextEncoder().encode(t);
  }

  // Control characters (C0 and DEL), built from code points so the pattern stays printable.
  const CONTROLES = new RegExp('[' + String.fromCharCode(0) + '-' + String.fromCharCode(0x1f) + String.fromCharCode(0x7f) + ']', 'g');

  function sinAcentos(t) {
    return texto(t).normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  }

  const IMPRIMIBLE = /^[\x20-\x7e]+$/;

  // The designer offers barcodes only for contents that fit a 50 mm label.
  function esCodigoBarrasValido(valor) {
    const t = texto(valor);
    return t.length >= 1 && t.length <= MAX_BARRAS_TSPL && IMPRIMIBLE.test(t);
  }

  // A whole number of copies in 1..100; anything unreadable prints one.
  function copias(valor) {
    const n = typeof valor === 'number' ? Math.trunc(valor) : parseInt(texto(valor).trim(), 10);
    return Number.isFinite(n) ? acotar(n, 1, MAX_COPIAS) : 1;
  }

  function normalizarDiseno(valor) {
    const v = valor && typeof valor === 'object' && !Array.isArray(valor) ? valor : {};
    const d = DISENO_DEFAULT;
    const numero = (n, minimo, maximo, defecto) => {
      const f = finito(n);
      return f === null ? defecto : acotar(f, minimo, maximo);
    };
    const par = (origen, a, b, limites, defecto) => {
      const o = origen && typeof origen === 'object' ? origen : {};
      return { [a]: numero(o[a], limites[0], limites[1], defecto[a]), [b]: numero(o[b], limites[2], limites[3], defecto[b]) };
    };
    const escala = finito(v.escalaCodigo);
    return {
      texto: typeof v.texto === 'string' ? v.texto : d.texto,
      fuente: v.fuente === 'compacta' ? 'compacta' : 'estandar',
      tamano: v.tamano === 2 ? 2 : 1,
      negrita: v.negrita !== false,
      escalaCodigo: escala === null || escala === 0 ? d.escalaCodigo : acotar(escala, 1, 3),
      perfilImpresora: v.perfilImpresora === 'escpos' ? 'escpos' : 'tspl203',
      posCodigo: par(v.posCodigo, 'x', 'y', [0, 100, 0, 100], d.posCodigo),
      dimCodigo: par(v.dimCodigo, 'ancho', 'alto', [18, 96, 18, 92], d.dimCodigo),
      posTexto: par(v.posTexto, 'x', 'y', [0, 100, 0, 100], d.posTexto),
    };
  }

  // The code block for the size slider: width and height in percent of the label.
  function dimensionesCodigo(formato, escala) {
    const s = acotar(finito(escala) === null ? 2 : finito(escala), 1, 3);
    return formato === 'qr' ? { ancho: 18 + 10 * s, alto: 36 + 18 * s } : { ancho: 30 + 16 * s, alto: 22 + 10 * s };
  }

  // Checks shared by both printer languages; nothing is written when one fails.
  function prepararEtiqueta(codigo, textoInferior, cantidad, formato, opciones) {
    const o = opciones && typeof opciones === 'object' ? opciones : {};
    const contenido = texto(codigo).trim();
    if (!contenido) throw new Error(MENSAJES.sinCodigo);
    const datosQr = utf8(contenido);
    if (datosQr.length > MAX_BYTES_QR) throw new Error(MENSAJES.qrLargo);
    const esQr = formato === 'qr';
    const textoBarras = sinAcentos(contenido);
    if (!esQr && !IMPRIMIBLE.test(textoBarras)) throw new Error(MENSAJES.barrasCaracteres);
    const ajustes = global.NorvekSettings || {};
    const porDefecto = o.textoPorDefecto !== undefined ? o.textoPorDefecto : ajustes.LABEL_DEFAULT_TEXT;
    const inferior = texto(textoInferior).trim() || texto(porDefecto).trim();
    const tam = finito(o.tamano);
    return {
      contenido,
      datosQr,
      textoBarras,
      esQr,
      texto: inferior,
      copias: copias(cantidad),
      tamano: tam === null ? 1 : acotar(Math.round(tam), 1, 2),
      negrita: o.negrita !== false,
      compacta: o.fuente === 'compacta',
      perfil: o.perfilImpresora === 'escpos' ? 'escpos' : 'tspl203',
      posCodigo: o.posCodigo && typeof o.posCodigo === 'object' ? o.posCodigo : {},
      dimCodigo: o.dimCodigo && typeof o.dimCodigo === 'object' ? o.dimCodigo : {},
      posTexto: o.posTexto && typeof o.posTexto === 'object' ? o.posTexto : {},
      tabla: o.tablaCaracteres,
    };
  }

  function modulosQr(bytes) {
    if (bytes <= 20) return 21;
    if (bytes <= 45) return 29;
    return 37;
  }

  function medida(porcentaje, total, minimo, maximo, defecto) {
    const p = finito(porcentaje);
    return p === null ? defecto : acotar((p / 100) * total, minimo, maximo);
  }

  function punto(porcentaje, total, defecto) {
    const p = finito(porcentaje);
    return p === null ? defecto : Math.round((acotar(p, 0, 100) / 100) * total);
  }

  // ---------------------------------------------------------------- TSPL

  // TSPL printers take their texts as plain ASCII: accents go, other signs ("¡", "°", emoji) are
  // left out. Inside a quoted field a quote or a line break would end the command early.
  function textoTspl(t) {
    return sinAcentos(t)
      .replace(CONTROLES, ' ')
      .replace(/"/g, ' ')
      .replace(/[^\x20-\x7e]/g, '');
  }

  // Code 128 as the printer's automatic mode draws it: digit pairs in set C, the rest in set B,
  // with the fewest symbols. Modules = 11 per symbol (start and check included) + 13 for the stop.
  function modulosCode128(t) {
    const n = t.length;
    const par = (i) => i + 1 < n && /[0-9]/.test(t[i]) && /[0-9]/.test(t[i + 1]);
    const fB = new Array(n + 1).fill(0);
    const fC = new Array(n + 1).fill(0);
    const enC = (i) => (par(i) ? 1 + fC[i + 2] : Infinity);
    for (let i = n - 1; i >= 0; i--) {
      fB[i] = Math.min(1 + fB[i + 1], 1 + enC(i));
      fC[i] = Math.min(enC(i), 2 + fB[i + 1]);
    }
    const simbolos = 1 + Math.min(fB[0], n ? enC(0) : 0) + 1;
    return 11 * simbolos + 13;
  }

  // The narrow bar: as wide as the design's box allows for the fewest modules, but never so wide
  // that a printer drawing every character in set B would pass the label's edge.
  function barraEstrecha(t, ancho, x) {
    const porAncho = Math.floor(ancho / modulosCode128(t));
    const porBorde = Math.floor((ANCHO_PUNTOS - x) / (11 * t.length + 35));
    return acotar(Math.min(porAncho, porBorde), 1, 6);
  }

  // Font "0" is scalable and its two size fields are point sizes (1 pt = 203/72 dots): 10 pt
  // (about 3.5 mm) normal, 14 pt large, made smaller when the text would not fit across the
  // label (an average glyph takes 0.55 of the size). Font "1" is the 8 × 12 dot bitmap, scaled.
  const PUNTOS_POR_PT = 203 / 72;
  const AVANCE_FUENTE0 = 0.55;
  function medidasTextoTspl(t, tamano, compacta, x) {
    const largo = Math.max(1, t.length);
    const grande = tamano === 2;
    if (compacta) {
      const escala = grande ? 2 : 1;
      return { fuente: '1', escala, ancho: largo * 8 * escala, alto: 12 * escala };
    }
    const disponible = ANCHO_PUNTOS - (x === null ? 24 : x + 8);
    const cabe = Math.floor(disponible / (largo * AVANCE_FUENTE0 * PUNTOS_POR_PT));
    const escala = acotar(Math.min(grande ? 14 : 10, cabe), 6, grande ? 14 : 10);
    return {
      fuente: '0',
      escala,
      ancho: Math.round(largo * AVANCE_FUENTE0 * escala * PUNTOS_POR_PT),
      alto: Math.round(escala * PUNTOS_POR_PT),
    };
  }

  // The printed text's box in percent of the label, for the designer's preview.
  function medidasTextoEtiqueta(textoInferior, diseno) {
    const d = normalizarDiseno(diseno);
    const t = textoTspl(textoInferior);
    const m = medidasTextoTspl(t, d.tamano, d.fuente === 'compacta', punto(d.posTexto.x, ANCHO_PUNTOS, null));
    return { alto: (m.alto / ALTO_PUNTOS) * 100, ancho: (m.ancho / ANCHO_PUNTOS) * 100 };
  }

  function lineasTspl(e) {
    const ancho = medida(e.dimCodigo.ancho, ANCHO_PUNTOS, 72, 384, 248);
    const alto = medida(e.dimCodigo.alto, ALTO_PUNTOS, 36, 176, 84);
    const l = ['SIZE 50 mm,25 mm', 'GAP 2 mm,0 mm', 'DIRECTION 1', 'CLS'];
    if (e.esQr) {
      const bytes = e.datosQr.length;
      const celda = acotar(Math.floor(Math.min(ancho, alto) / modulosQr(bytes)), 2, 8);
      const xDef = bytes <= 20 ? 130 : bytes <= 45 ? 115 : 100;
      const x = punto(e.posCodigo.x, ANCHO_PUNTOS, xDef);
      const y = punto(e.posCodigo.y, ALTO_PUNTOS, 12);
      l.push(`QRCODE ${x},${y},L,${celda},A,0,"${textoTspl(e.contenido)}"`);
    } else {
      const barras = e.textoBarras;
      if (barras.length > MAX_BARRAS_TSPL) throw new Error(MENSAJES.barrasTspl);
      const x = punto(e.posCodigo.x, ANCHO_PUNTOS, 20);
      const y = punto(e.posCodigo.y, ALTO_PUNTOS, 18);
      const estrecha = barraEstrecha(textoTspl(barras), ancho, x);
      l.push(`BARCODE ${x},${y},"128",${Math.round(alto)},0,0,${estrecha},${estrecha},"${textoTspl(barras)}"`);
    }
    const t = textoTspl(e.texto);
    const grande = e.tamano === 2;
    const xDado = punto(e.posTexto.x, ANCHO_PUNTOS, null);
    const m = medidasTextoTspl(t, e.tamano, e.compacta, xDado);
    const x = xDado === null ? Math.max(12, Math.round(200 - m.ancho / 2)) : xDado;
    const yPorDefecto = e.compacta ? (grande ? 162 : 174) : ALTO_PUNTOS - m.alto - 8;
    const y = punto(e.posTexto.y, ALTO_PUNTOS, yPorDefecto);
    const linea = (xx) => `TEXT ${xx},${y},"${m.fuente}",0,${m.escala},${m.escala},"${t}"`;
    l.push(linea(x));
    // Printers without a bold font: the same text again one dot to the right.
    if (e.negrita) l.push(linea(x + 1));
    l.push('PRINT 1,1');
    return l;
  }

  function comandosTspl(etiqueta) {
    return utf8(lineasTspl(etiqueta).map((linea) => linea + '\r\n').join(''));
  }

  // ---------------------------------------------------------------- ESC/POS

  function comandosEscPos(e) {
    const ancho = medida(e.dimCodigo.ancho, ANCHO_PUNTOS, 72, 384, 240);
    const alto = medida(e.dimCodigo.alto, ALTO_PUNTOS, 45, 150, 85);
    const servicio = global.NorvekTextoImpresora;
    const tabla = servicio ? servicio.tabla(e.tabla !== undefined && e.tabla !== null ? e.tabla : servicio.tablaActual()) : null;
    const b = [0x1b, 0x40, ...(servicio ? servicio.comandoTabla(tabla) : []), 0x1b, 0x61, 0x01];
    const anadir = (bytes) => {
      for (const x of bytes) b.push(x);
    };
    if (e.esQr) {
      const datos = e.datosQr;
      const modulo = acotar(Math.floor(Math.min(ancho, alto) / modulosQr(datos.length)), 2, 8);
      const n = datos.length + 3;
      anadir([0x1d, 0x28, 0x6b, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00]);
      anadir([0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x43, modulo]);
      anadir([0x1d, 0x28, 0x6b, n & 0xff, (n >> 8) & 0xff, 0x31, 0x50, 0x30]);
      anadir(datos);
      anadir([0x1d, 0x28, 0x6b, 0x03, 0x00, 0x31, 0x51, 0x30, 0x0a]);
    } else {
      const datos = utf8('{B' + e.textoBarras);
      if (datos.length > MAX_BYTES_BARRAS_ESCPOS) throw new Error(MENSAJES.barrasEscPos);
      const modulo = acotar(Math.floor(ancho / (11 * e.textoBarras.length + 35)), 2, 6);
      anadir([0x1d, 0x77, modulo, 0x1d, 0x68, Math.round(alto), 0x1d, 0x48, 0x00]);
      anadir([0x1d, 0x6b, 0x49, datos.length]);
      anadir(datos);
      anadir([0x0a]);
    }
    anadir([0x1b, 0x4d, e.compacta ? 0x01 : 0x00, 0x1d, 0x21, e.tamano === 2 ? 0x11 : 0x00, 0x1b, 0x45, e.negrita ? 0x01 : 0x00]);
    // Control bytes in the text would reach the printer as commands (drawer, cut); the text is
    // encoded in the printer's character table.
    const inferior = texto(e.texto).replace(CONTROLES, ' ');
    anadir(servicio ? servicio.codificar(inferior, tabla) : utf8(inferior));
    anadir([0x0a, 0x0a, 0x1b, 0x40]);
    return Uint8Array.from(b);
  }

  // One copy's bytes in the design's printer language, and how many copies to write.
  function construirEtiqueta(codigo, textoInferior, cantidad, formato, opciones) {
    const e = prepararEtiqueta(codigo, textoInferior, cantidad, formato, opciones);
    const bloque = e.perfil === 'escpos' ? comandosEscPos(e) : comandosTspl(e);
    return { perfil: e.perfil, copias: e.copias, bloque };
  }

  global.NorvekEtiquetaComandos = Object.freeze({
    ANCHO_PUNTOS,
    ALTO_PUNTOS,
    MAX_COPIAS,
    MENSAJES,
    DISENO_DEFAULT,
    esCodigoBarrasValido,
    copias,
    normalizarDiseno,
    dimensionesCodigo,
    prepararEtiqueta,
    comandosTspl,
    comandosEscPos,
    construirEtiqueta,
    modulosCode128,
    medidasTextoEtiqueta,
  });
})(typeof window !== 'undefined' ? window : globalThis);

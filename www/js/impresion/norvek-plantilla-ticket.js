// The ticket: the device's template, the ticket record read from the backend's ticket rows,
// and its renderings (HTML document, PDF, template text and the 30-column emission text for
// the thermal printer). The printer texts are laid out by the printer text service
// (NorvekTextoImpresora: the character table and the width of printed glyphs); the rest needs
// no page service.
(function (global) {
  'use strict';

  const STORAGE_KEY = 'norvekPlantillaTicketV1';

  const PLANTILLA_DEFAULT = Object.freeze({
    anchoPapelMm: 80,
    columnas80: 42,
    fuentePx: 10,
    logoAnchoMm: 24,
    logoDataUrl: '',
    direccionEmpresa: '',
    telefonoEmpresa: '',
    textoEncabezado: '',
    mensajePie: 'Gracias por su compra',
    textoPieAdicional: '',
    separador: 'dashed',
    mostrarDireccionEmpresa: true,
    mostrarDireccionCliente: true,
    mostrarVendedor: true,
    mostrarPrecioUnitario: true,
    mostrarTributos: true,
    mostrarPagado: true,
    mostrarVuelto: true,
  });

  const INTERRUPTORES = [
    'mostrarDireccionEmpresa',
    'mostrarDireccionCliente',
    'mostrarVendedor',
    'mostrarPrecioUnitario',
    'mostrarTributos',
    'mostrarPagado',
    'mostrarVuelto',
  ];

  const TEXTOS = [
    ['direccionEmpresa', 240],
    ['telefonoEmpresa', 80],
    ['textoEncabezado', 180],
    ['mensajePie', 240],
    ['textoPieAdicional', 300],
  ];

  const LOGO_VALIDO = /^data:image\/(png|jpeg|jpg|webp);base64,/i;

  function texto(valor) {
    return valor === null || valor === undefined ? '' : String(valor);
  }

  // Printer texts reach an ESC/POS printer byte for byte: a backend field holding ESC p (open
  // the drawer) or GS V (cut) would be obeyed. Every control character but the line feed goes
  // (a tab becomes a blank) before a printer text is built.
  // eslint-disable-next-line no-control-regex -- control characters are what is removed
  const CONTROLES = /[\u0000-\u0008\u000B-\u001F\u007F-\u009F]/g;
  function sinControles(valor) {
    return texto(valor).replace(/\t/g, ' ').replace(CONTROLES, '');
  }

  // A record from any window (a plain object's prototype is the last before null).
  function esObjetoPlano(valor) {
    if (!valor || typeof valor !== 'object') return false;
    const proto = Object.getPrototypeOf(valor);
    return proto === null || Object.getPrototypeOf(proto) === null;
  }

  function acotar(valor, minimo, maximo, defecto) {
    if (valor === null || valor === undefined || valor === '' || typeof valor === 'boolean') return defecto;
    const n = Number(valor);
    if (!Number.isFinite(n)) return defecto;
    return Math.min(maximo, Math.max(minimo, n));
  }

  function normalizarPlantilla(valor) {
    const v = valor && typeof valor === 'object' && !Array.isArray(valor) ? valor : {};
    const p = { ...PLANTILLA_DEFAULT };
    p.anchoPapelMm = v.anchoPapelMm !== '' && v.anchoPapelMm !== null && Number(v.anchoPapelMm) === 58 ? 58 : 80;
    p.columnas80 = Number(v.columnas80) === 48 ? 48 : 42;
    p.fuentePx = acotar(v.fuentePx, 8, 14, 10);
    p.logoAnchoMm = acotar(v.logoAnchoMm, 12, 45, 24);
    p.logoDataUrl = typeof v.logoDataUrl === 'string' && LOGO_VALIDO.test(v.logoDataUrl) ? v.logoDataUrl : '';
    for (const [campo, maximo] of TEXTOS) {
      p[campo] = typeof v[campo] === 'string' || typeof v[campo] === 'number' ? String(v[campo]).trim().slice(0, maximo) : '';
    }
    if (!p.mensajePie) p.mensajePie = PLANTILLA_DEFAULT.mensajePie;
    p.separador = ['dashed', 'dotted', 'solid'].includes(v.separador) ? v.separador : 'dashed';
    for (const campo of INTERRUPTORES) {
      p[campo] = typeof v[campo] === 'boolean' ? v[campo] : PLANTILLA_DEFAULT[campo];
    }
    return p;
  }

  function obtenerPlantilla(storage) {
    try {
      const crudo = storage && typeof storage.getItem === 'function' ? storage.getItem(STORAGE_KEY) : null;
      if (crudo === null || crudo === undefined) return normalizarPlantilla(null);
      return normalizarPlantilla(JSON.parse(crudo));
    } catch (_) {
      return normalizarPlantilla(null);
    }
  }

  function guardarPlantilla(valor, storage) {
    if (!storage || typeof storage.setItem !== 'function') {
      throw new Error('El almacenamiento local no está disponible.');
    }
    const p = normalizarPlantilla(valor);
    storage.setItem(STORAGE_KEY, JSON.stringify(p));
    return p;
  }

  // Amounts arrive as text and may carry a currency label ("S/ 7,5").
  function numeroTicket(valor) {
    const limpio = texto(valor).replace(/[^0-9,.-]/g, '').replace(',', '.');
    const n = Number(limpio);
    return Number.isFinite(n) && n !== 0 ? n : 0;
  }

  function monedaTicket(valor) {
    return global.NorvekPayment.formatearMonto(numeroTicket(valor));
  }

  function tipoDocumentoDesdeSerie(serie) {
    const s = texto(serie).slice(0, 80).toUpperCase();
    const es = (letra) =>
      s.startsWith(letra) || new RegExp(`(^|[^A-ZÁÉÍÓÚÜÑ])${letra}[A-Z0-9]+[-\\s]`).test(s);
    if (es('F')) return 'FACTURA ELECTRÓNICA';
    if (es('B')) return 'BOLETA ELECTRÓNICA';
    return 'TICKET DE VENTA';
  }

  function quitarEtiquetaRuc(valor) {
    return valor.replace(/^\s*R\s*\.?\s*U\s*\.?\s*C\s*\.?\s*:?\s*/i, '').trim();
  }

  function campo(valor, maximo) {
    return texto(valor).trim().slice(0, maximo);
  }

  function primeroNoVacio(maximo, ...valores) {
    for (const v of valores) {
      const t = campo(v, maximo);
      if (t !== '') return t;
    }
    return '';
  }

  function extraerCabecera(columnas, pedido) {
    const c = Array.isArray(columnas) ? columnas : [];
    const p = pedido && typeof pedido === 'object' ? pedido : {};
    const serie = primeroNoVacio(80, p.comprobantebuscar, p.ncodigo, p.comprobante);
    return {
      razonSocial: campo(c[3], 180),
      ruc: quitarEtiquetaRuc(texto(c[5]).slice(0, 30)).slice(0, 30),
      serie,
      tipoDocumento: tipoDocumentoDesdeSerie(serie),
      cliente: primeroNoVacio(220, c[48], p.nombrecliente),
      numeroDocumento: primeroNoVacio(30, c[46], p.nrodocumento, p.documento),
      direccionCliente: primeroNoVacio(260, c[70], p.direccion),
      fecha: primeroNoVacio(80, c[6], p.fecha),
      vendedor: campo(c[52], 160),
    };
  }

  // Row text: rows split by "¬", columns by "|"; the first row never holds data.
  function filasTicket(rpta) {
    return texto(rpta)
      .split('¬')
      .slice(1)
      .map((fila) => fila.trim())
      .filter((fila) => fila !== '')
      .map((fila) => fila.split('|'));
  }

  function lineaItem(columnas) {
    const c = columnas;
    const cantidad = monedaTicket(texto(c[66]).trim() === '' ? 1 : c[66]).replace(/\.00$/, '');
    return {
      codigo: texto(c[30]).trim() !== '' ? texto(c[30]).trim() : texto(c[0]).trim(),
      descripcion: texto(c[31]).trim() || 'Producto',
      cantidad,
      precioUnitario: monedaTicket(c[58]),
      total: monedaTicket(c[41]),
    };
  }

  // What a pre-sale's paper says in place of the document kind: it was set aside, not paid.
  const TITULO_PREVENTA = 'PREVENTA - PENDIENTE DE PAGO';

  // A pre-sale (Separar) is known by its listed row (the orders list marks a row without a
  // series that is not annulled); the ticket rows themselves do not tell.
  function esPreventaDe(columnas, pedido) {
    const p = pedido && typeof pedido === 'object' ? pedido : {};
    return p.preventa === true || p.esPreventa === true;
  }

  // The ticket record from the item lines (each repeats the header columns).
  function construirTicket(filas, pedido, plantilla, vendedorGuardado) {
    if (!Array.isArray(filas) || filas.length === 0) {
      throw new Error('El comprobante no contiene detalle para mostrar.');
    }
    const p = pedido && typeof pedido === 'object' ? pedido : {};
    const primera = filas[0];
    const cab = extraerCabecera(primera, p);
    const plant = normalizarPlantilla(plantilla);
    const t = numeroTicket(texto(primera[18]).trim() === '' ? p.total : primera[18]);
    const pagado = numeroTicket(texto(primera[25]).trim() === '' ? t : primera[25]);
    const preventa = esPreventaDe(primera, p);
    return {
      empresa: { nombre: cab.razonSocial || 'EMPRESA NO INFORMADA', ruc: cab.ruc, direccion: plant.direccionEmpresa },
      tipoDocumento: preventa ? TITULO_PREVENTA : cab.tipoDocumento,
      esPreventa: preventa,
      serie: cab.serie,
      cliente: cab.cliente || 'CLIENTES VARIOS',
      numeroDocumento: cab.numeroDocumento,
      direccion: cab.direccionCliente,
      telefono: campo(primera[63], 20),
      fecha: cab.fecha,
      vendedor: cab.vendedor || texto(vendedorGuardado).trim(),
      items: filas.map(lineaItem),
      subtotal: monedaTicket(primera[12]),
      igv: monedaTicket(primera[16]),
      total: monedaTicket(t),
      pagado: monedaTicket(pagado),
      vuelto: monedaTicket(Math.max(0, pagado - t)),
      totalTexto: texto(primera[21]).trim(),
      mostrarTributos: !preventa && cab.tipoDocumento !== 'TICKET DE VENTA',
      plantilla: plant,
    };
  }

  // ---------------------------------------------------------------- HTML document

  // The ticket's own entity spelling ("&#039;"), the same on the page as in the tests; the page's
  // general helper (NorvekHtml) spells the apostrophe differently and also escapes "`".
  const ENTIDADES_TICKET = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#039;' };
  function escaparHtmlTicket(valor) {
    return texto(valor).replace(/[&<>"']/g, (c) => ENTIDADES_TICKET[c]);
  }

  function generarHtmlTicket(ticket, plantillaPagina) {
    const t = ticket && typeof ticket === 'object' ? ticket : {};
    const p = normalizarPlantilla(t.plantilla || plantillaPagina);
    const e = escaparHtmlTicket;
    const empresa = t.empresa || {};
    const ancho = p.anchoPapelMm;
    const direccionEmpresa = texto(empresa.direccion) || p.direccionEmpresa;
    const tributos = t.mostrarTributos !== false && p.mostrarTributos;
    const linea = (etiqueta, valor, clase) =>
      `<div class="linea${clase ? ' ' + clase : ''}"><b>${e(etiqueta)}</b><b>S/ ${e(valor)}</b></div>`;
    const items = (Array.isArray(t.items) ? t.items : [])
      .map(
        (it) =>
          `<div class="item"><div>${e(it.cantidad)} × ${e(it.descripcion)}` +
          (p.mostrarPrecioUnitario ? `<small class="unitario">P. unitario <span class="monto">S/ ${e(it.precioUnitario)}</span></small>` : '') +
          `</div><b>S/ ${e(it.total)}</b></div>`
      )
      .join('');
    const estilo =
      `@page{size:${ancho}mm auto;margin:0}*{box-sizing:border-box}` +
      `body{width:${ancho - 4}mm;margin:0 auto;padding:4mm 3mm;color:#000;background:#fff;` +
      `font:${p.fuentePx}px/1.35 "Courier New",monospace}` +
      'header,.documento,footer{text-align:center}' +
      `.sep{margin:7px 0;border-top:1px ${p.separador} #000}` +
      // Names and addresses wrap at spaces; only a word wider than the paper is cut.
      '.cliente{display:grid;gap:2px;overflow-wrap:anywhere}' +
      '.columnas,.item,.linea{display:flex;justify-content:space-between;gap:6px}' +
      '.columnas{font-weight:bold;padding-bottom:3px;border-bottom:1px solid #000}' +
      '.item{padding:5px 0;border-bottom:1px dotted #777}.unitario{display:block}' +
      // An amount is read whole: on 58 mm paper the name beside it wraps, never "S/" apart from it.
      '.item>b,.linea>b,.monto{white-space:nowrap}' +
      '.totales{display:grid;gap:2px}' +
      '.total{padding:3px 0;border-top:1px solid #000;border-bottom:1px solid #000;font-size:12px}' +
      `.logo{display:block;max-width:${p.logoAnchoMm}mm;max-height:24mm;margin:0 auto 4px}` +
      'header{display:grid;gap:2px}.letras{margin:8px 0;text-transform:uppercase}' +
      'footer{display:grid;gap:2px;padding-top:8px;font-weight:bold}';
    const partes = [];
    partes.push('<header>');
    if (p.logoDataUrl) partes.push(`<img class="logo" src="${e(p.logoDataUrl)}" alt="Logo">`);
    partes.push(`<h1>${e(empresa.nombre)}</h1>`);
    partes.push(`<div>${texto(empresa.ruc) ? 'RUC ' + e(empresa.ruc) : ''}</div>`);
    if (p.mostrarDireccionEmpresa && direccionEmpresa) partes.push(`<div>${e(direccionEmpresa)}</div>`);
    if (p.telefonoEmpresa) partes.push(`<div>Teléfono: ${e(p.telefonoEmpresa)}</div>`);
    if (p.textoEncabezado) partes.push(`<div>${e(p.textoEncabezado)}</div>`);
    partes.push('</header><div class="sep"></div>');
    partes.push(`<div class="documento"><b>${e(t.tipoDocumento)}</b><br>${e(t.serie)}</div><div class="sep"></div>`);
    partes.push('<div class="cliente">');
    partes.push(`<div><b>Cliente:</b> ${e(t.cliente)}</div>`);
    partes.push(`<div><b>RUC/DNI:</b> ${e(t.numeroDocumento)}</div>`);
    if (p.mostrarDireccionCliente && texto(t.direccion)) partes.push(`<div><b>Dirección:</b> ${e(t.direccion)}</div>`);
    partes.push(`<div><b>Fecha:</b> ${e(t.fecha)}</div>`);
    if (p.mostrarVendedor && texto(t.vendedor)) partes.push(`<div><b>Vendedor:</b> ${e(t.vendedor)}</div>`);
    partes.push('</div><div class="sep"></div>');
    partes.push('<div class="columnas"><span>Cant. / Producto</span><span>Total</span></div>');
    partes.push(items);
    partes.push('<div class="sep"></div><div class="totales">');
    if (tributos) partes.push(linea('Subtotal', t.subtotal) + linea('IGV', t.igv));
    partes.push(linea('Total', t.total, 'total'));
    if (t.esPreventa) partes.push(linea('Por pagar', t.total));
    if (p.mostrarPagado && !t.esPreventa) partes.push(linea('Pagado', t.pagado));
    if (p.mostrarVuelto && !t.esPreventa) partes.push(linea('Vuelto', t.vuelto));
    partes.push('</div>');
    partes.push(`<p class="letras">${e(t.totalTexto)}</p>`);
    partes.push(`<footer><div>${e(p.mensajePie)}</div>`);
    if (p.textoPieAdicional) partes.push(`<small>${e(p.textoPieAdicional)}</small>`);
    partes.push('</footer>');
    return (
      '<!DOCTYPE html><html lang="es"><head><meta charset="utf-8">' +
      `<title>${e(t.serie || 'Ticket Norvek Pro')}</title><style>${estilo}</style></head><body>` +
      partes.join('') +
      '</body></html>'
    );
  }

  // ---------------------------------------------------------------- template text

  function servicioTexto() {
    const s = global.NorvekTextoImpresora;
    if (!s) throw new Error('El servicio de texto de la ticketera no está disponible.');
    return s;
  }

  // Every text of a printer record as the chosen character table prints it, so that lines are
  // measured in the glyphs that come out (a dropped emoji takes no column).
  function paraTabla(valor, tabla) {
    const s = servicioTexto();
    if (typeof valor === 'string') return s.imprimible(sinControles(valor), tabla);
    if (Array.isArray(valor)) return valor.map((v) => paraTabla(v, tabla));
    if (esObjetoPlano(valor)) {
      const r = {};
      for (const [k, v] of Object.entries(valor)) r[k] = paraTabla(v, tabla);
      return r;
    }
    return valor;
  }

  function tablaDe(opciones) {
    const s = servicioTexto();
    const o = opciones && typeof opciones === 'object' ? opciones : {};
    return o.tabla !== undefined && o.tabla !== null ? s.tabla(o.tabla) : s.tablaActual();
  }

  // opciones.tabla: the character table (default: the device's).
  function generarTextoTicketSerial(ticket, plantilla, opciones) {
    const S = servicioTexto();
    const tabla = tablaDe(opciones);
    const t = paraTabla(ticket && typeof ticket === 'object' ? { ...ticket } : {}, tabla);
    const p = normalizarPlantilla(paraTabla(plantilla || t.plantilla, tabla));
    const W = S.columnasPapel(p);
    const centrar = (v) => S.centrar(v, W);
    const envolver = (v) => S.envolver(v, W);
    const empresa = t.empresa || {};
    const sep = '-'.repeat(W);
    const tributos = t.mostrarTributos !== false && p.mostrarTributos;
    const l = [];
    l.push(...centrar(empresa.nombre));
    if (texto(empresa.ruc)) l.push(...centrar('RUC ' + empresa.ruc));
    if (p.mostrarDireccionEmpresa && texto(empresa.direccion)) l.push(...envolver(empresa.direccion));
    if (p.telefonoEmpresa) l.push(...centrar('Tel. ' + p.telefonoEmpresa));
    if (p.textoEncabezado) l.push(...envolver(p.textoEncabezado));
    l.push(sep, ...centrar(t.tipoDocumento), ...centrar(t.serie), sep);
    l.push(...envolver('Cliente: ' + texto(t.cliente)));
    l.push(...envolver('RUC/DNI: ' + texto(t.numeroDocumento)));
    if (p.mostrarDireccionCliente && texto(t.direccion)) l.push(...envolver('Direccion: ' + t.direccion));
    l.push(...envolver('Fecha: ' + texto(t.fecha)));
    if (p.mostrarVendedor && texto(t.vendedor)) l.push(...envolver('Vendedor: ' + t.vendedor));
    l.push(sep);
    for (const it of Array.isArray(t.items) ? t.items : []) {
      l.push(...envolver(texto(it.cantidad) + ' x ' + texto(it.descripcion)));
      const precio = p.mostrarPrecioUnitario ? 'P.Unit S/ ' + texto(it.precioUnitario) : '';
      const total = 'S/ ' + texto(it.total);
      l.push(precio + ' '.repeat(Math.max(1, W - S.ancho(precio) - S.ancho(total))) + total);
    }
    l.push(sep);
    if (tributos) l.push('Subtotal: S/ ' + texto(t.subtotal), 'IGV: S/ ' + texto(t.igv));
    l.push('TOTAL: S/ ' + texto(t.total));
    if (t.esPreventa) l.push('POR PAGAR: S/ ' + texto(t.total));
    if (p.mostrarPagado && !t.esPreventa) l.push('PAGADO: S/ ' + texto(t.pagado));
    if (p.mostrarVuelto && !t.esPreventa) l.push('VUELTO: S/ ' + texto(t.vuelto));
    if (texto(t.totalTexto).trim()) l.push(...envolver(S.imprimible(texto(t.totalTexto).toUpperCase(), tabla)));
    l.push(sep, ...centrar(p.mensajePie));
    if (p.textoPieAdicional) l.push(...centrar(p.textoPieAdicional));
    return S.ajustarLineas(l.join('\n'), W);
  }

  // ---------------------------------------------------------------- emission text (30 columns)

  // The item's quantity, unit price and total under "CANT  P.UNIT  P.TOT"; the gaps shrink
  // (the first one first) when long amounts would pass the paper's width.
  function lineaCantidades(cantidad, unitario, total, columnas) {
    const S = servicioTexto();
    const largo = S.ancho(cantidad) + S.ancho(unitario) + S.ancho(total);
    let g1 = 10;
    let g2 = 6;
    while (largo + g1 + g2 > columnas && g1 > 1) g1 -= 1;
    while (largo + g1 + g2 > columnas && g2 > 1) g2 -= 1;
    return cantidad + ' '.repeat(g1) + unitario + ' '.repeat(g2) + total;
  }

  // The printed time is Lima's, whatever the device's clock zone; device time only when the
  // page lacks the Lima clock service.
  function hora12(fecha) {
    const lima = global.NorvekHoraLima;
    if (lima && typeof lima.hora12 === 'function') return lima.hora12(fecha);
    const h = fecha.getHours();
    const m = fecha.getMinutes();
    const h12 = h % 12 === 0 ? 12 : h % 12;
    return `${String(h12).padStart(2, '0')}:${String(m).padStart(2, '0')} ${h < 12 ? 'AM' : 'PM'}`;
  }

  function pareceRuc(valor) {
    return /^\d{11}$/.test(quitarEtiquetaRuc(texto(valor)));
  }

  // The paper shows the document's series and number; the company's RUC goes on the RUC
  // line. Position 5 holds the RUC, so the series comes from the emission answer (or the
  // sale row on a reprint); a backend that fills position 5 with the series still works.
  function resolverSerieYRuc(columnas, opciones) {
    const pos5 = texto(columnas[5]).trim();
    const serieDada = texto(opciones.serie).trim();
    if (serieDada) return { serie: serieDada, ruc: pareceRuc(pos5) ? quitarEtiquetaRuc(pos5) : '' };
    if (pos5 && !pareceRuc(pos5)) return { serie: pos5, ruc: '' };
    return { serie: '', ruc: quitarEtiquetaRuc(pos5) };
  }

  function clasificarSerie(serie) {
    const s = serie.toUpperCase();
    if (s.includes('B')) return 'BOLETA ELECTRONICA';
    if (s.includes('F')) return 'FACTURA ELECTRONICA';
    return 'TICKET';
  }

  // filas: item rows (first row of the answer already skipped). empresa: the row of the
  // per-company header table ({nombre, ruc, extraComprobante, extraTicket, subdominio}).
  // opciones.columnas: the paper's columns (32 on 58 mm, the default; 42 or 48 on 80 mm), the
  // width no line passes; opciones.tabla: the character table (default: the device's).
  function generarTextoEmision(filas, empresaCabecera, opciones) {
    const S = servicioTexto();
    const dadas = opciones && typeof opciones === 'object' ? opciones : {};
    const tabla = tablaDe(dadas);
    const W = [32, 42, 48].includes(Number(dadas.columnas)) ? Number(dadas.columnas) : 32;
    const o = { ...dadas, serie: paraTabla(texto(dadas.serie), tabla), sitioConsulta: paraTabla(texto(dadas.sitioConsulta), tabla) };
    const emp = paraTabla(empresaCabecera && typeof empresaCabecera === 'object' ? { ...empresaCabecera } : {}, tabla);
    const lista = paraTabla(Array.isArray(filas) ? filas : [], tabla);
    const c = lista[0] || [];
    const ahora = o.ahora !== undefined && o.ahora !== null && Number.isFinite(Number(o.ahora)) ? new Date(Number(o.ahora)) : new Date();
    const colons = ':'.repeat(30);
    const guiones = '-'.repeat(30);
    const { serie, ruc } = resolverSerieYRuc(c, o);
    // A reprinted pre-sale is not printed as a paid ticket.
    const preventa = o.preventa === true;
    const tipo = preventa ? 'PREVENTA' : clasificarSerie(serie);
    const esTicket = tipo === 'TICKET' || preventa;

    // Free texts are wrapped at their blanks to the paper's width by the last step.
    let lineaDireccion = 'DIRECCION :' + texto(c[70]);
    const lineaTelefono = 'TELEFONO : ' + texto(c[63]);
    const lineaCliente = 'CLIENTE : ' + texto(c[48]).trim();

    const bloqueItems = lista
      .map((f) => texto(f[31]) + '\n' + lineaCantidades(texto(f[66]), texto(f[58]), texto(f[41]), W) + '\n' + guiones + '\n')
      .join('');

    const total = (etiqueta, valor) => etiqueta.padStart(17) + '  S/ ' + texto(valor);
    const totales = [];
    if (!esTicket) totales.push(total('SUBTOTAL', c[12]), total('IGV', c[16]));
    const vuelto = Math.max(0, numeroTicket(c[25]) - numeroTicket(c[18]));
    if (preventa) totales.push(total('IMPORTE TOTAL', c[18]), total('POR PAGAR', c[18]));
    else totales.push(total('IMPORTE TOTAL', c[18]), total('PAGADO', c[25]), total('VUELTO', monedaTicket(vuelto)));

    const lineaRuc = texto(emp.ruc).trim() || (ruc ? 'RUC : ' + ruc : '');
    let cabecera;
    let consulta = '';
    if (!esTicket) {
      const partes = ['', texto(emp.nombre) + ' '.repeat(12), colons, ' '.repeat(7) + tipo, ' '.repeat(5) + serie, colons];
      if (lineaRuc) partes.push(lineaRuc);
      if (texto(emp.extraComprobante).trim()) partes.push(texto(emp.extraComprobante).trim());
      cabecera = partes.join('\n');
      const sitio = texto(o.sitioConsulta).replace('{subdominio}', texto(emp.subdominio).trim() || texto(o.subdominioDefecto));
      if (sitio) consulta = 'Representacion impresa de la ' + tipo.toLowerCase() + ' , consulte en ' + sitio;
    } else {
      const titulo = preventa ? [' '.repeat(5) + 'PREVENTA', ' '.repeat(3) + 'PENDIENTE DE PAGO'] : [' '.repeat(5) + 'TICKET'];
      const partes = [texto(emp.nombre).trim(), colons, ...titulo, ' '.repeat(3) + serie, colons];
      if (lineaRuc) partes.push(lineaRuc);
      if (texto(emp.extraTicket).trim()) partes.push(texto(emp.extraTicket).trim());
      cabecera = partes.join('\n');
      lineaDireccion += '\n ' + lineaTelefono;
    }

    const lineas = [
      ' '.repeat(5) + cabecera,
      colons,
      lineaCliente,
      'RUC/DNI : ' + texto(c[46]),
      lineaDireccion.trim(),
      'FECHA   : ' + texto(c[6]) + ' ' + hora12(ahora),
      'VENDEDOR   : ' + texto(c[52]),
      colons,
      'CANT       P.UNIT        P.TOT',
      guiones,
      bloqueItems,
      totales.join('\n'),
      colons,
      S.imprimible(('SON : ' + texto(c[21])).toUpperCase(), tabla) + '\n',
      '.....Gracias por su compra.....',
      consulta,
    ];
    return S.ajustarLineas(lineas.join('\n'), W) + '\n\n\n\n';
  }

  // ---------------------------------------------------------------- PDF (jsPDF)

  const PDF_ANCHO = 105;
  const PDF_ALTO = 235;

  function crearPdfTicket(JsPdf, ticket, plantilla) {
    const t = ticket && typeof ticket === 'object' ? ticket : {};
    const p = normalizarPlantilla(plantilla || t.plantilla);
    const doc = new JsPdf({ orientation: 'portrait', unit: 'mm', format: [PDF_ANCHO, PDF_ALTO] });
    const ancho = Math.min(p.anchoPapelMm, 88);
    const margen = (PDF_ANCHO - ancho) / 2;
    doc.setProperties({ title: texto(t.serie) || 'Ticket Norvek Pro', creator: 'Norvek Pro' });
    let y = 10;
    const revisar = (alto) => {
      if (y + alto >= PDF_ALTO - 10) {
        doc.addPage([PDF_ANCHO, PDF_ALTO], 'portrait');
        y = 10;
      }
    };
    const escribir = (valor, op = {}) => {
      const tam = op.tam || p.fuentePx;
      doc.setFont('courier', op.negrita ? 'bold' : 'normal');
      doc.setFontSize(tam);
      const lineas = doc.splitTextToSize(texto(valor), op.ancho || ancho);
      const alto = Math.max(3.5, tam * 0.42);
      revisar(lineas.length * alto + 1);
      const x = op.alinear === 'center' ? PDF_ANCHO / 2 : op.alinear === 'right' ? PDF_ANCHO - margen : margen;
      doc.text(lineas, x, y, { align: op.alinear || 'left', baseline: 'top', lineHeightFactor: alto / (tam * 0.3528) });
      y += lineas.length * alto;
    };
    const separador = () => {
      revisar(4);
      doc.setDrawColor(30, 30, 30);
      doc.line(margen, y, PDF_ANCHO - margen, y);
      y += 4;
    };
    if (p.logoDataUrl) {
      try {
        const prop = doc.getImageProperties(p.logoDataUrl);
        const w = Math.min(p.logoAnchoMm, ancho * 0.75);
        const h = Math.min(24, (w * prop.height) / prop.width);
        doc.addImage(p.logoDataUrl, 'JPEG', (PDF_ANCHO - w) / 2, y, w, h);
        y += h + 3;
      } catch (_) {
        // A logo that cannot be read is left out.
      }
    }
    const empresa = t.empresa || {};
    const tributos = t.mostrarTributos !== false && p.mostrarTributos;
    const pequeno = Math.max(8, p.fuentePx - 1);
    escribir(empresa.nombre, { negrita: true, tam: p.fuentePx + 2, alinear: 'center' });
    if (texto(empresa.ruc)) escribir('RUC ' + empresa.ruc, { alinear: 'center' });
    if (p.mostrarDireccionEmpresa && texto(empresa.direccion)) escribir(empresa.direccion, { alinear: 'center' });
    if (p.telefonoEmpresa) escribir('Teléfono: ' + p.telefonoEmpresa, { alinear: 'center' });
    if (p.textoEncabezado) escribir(p.textoEncabezado, { alinear: 'center' });
    separador();
    escribir(t.tipoDocumento, { negrita: true, alinear: 'center' });
    escribir(t.serie, { alinear: 'center' });
    separador();
    escribir('Cliente: ' + texto(t.cliente));
    escribir('RUC/DNI: ' + texto(t.numeroDocumento));
    if (p.mostrarDireccionCliente && texto(t.direccion)) escribir('Dirección: ' + t.direccion);
    escribir('Fecha: ' + texto(t.fecha));
    if (p.mostrarVendedor && texto(t.vendedor)) escribir('Vendedor: ' + t.vendedor);
    separador();
    escribir('CANT. / PRODUCTO'.padEnd(41) + 'TOTAL', { negrita: true, tam: pequeno });
    for (const it of Array.isArray(t.items) ? t.items : []) {
      revisar(12);
      escribir(texto(it.cantidad) + ' × ' + texto(it.descripcion), { negrita: true });
      if (p.mostrarPrecioUnitario) escribir('P. unitario S/ ' + texto(it.precioUnitario), { tam: pequeno });
      escribir('S/ ' + texto(it.total), { negrita: true, alinear: 'right' });
    }
    separador();
    const total = (etiqueta, valor, op) => escribir(etiqueta.padEnd(33) + 'S/ ' + texto(valor), op);
    if (tributos) {
      total('Subtotal', t.subtotal);
      total('IGV', t.igv);
    }
    total('TOTAL', t.total, { negrita: true, tam: p.fuentePx + 2 });
    if (t.esPreventa) total('Por pagar', t.total);
    if (p.mostrarPagado && !t.esPreventa) total('Pagado', t.pagado);
    if (p.mostrarVuelto && !t.esPreventa) total('Vuelto', t.vuelto);
    if (texto(t.totalTexto).trim()) {
      y += 2;
      escribir(texto(t.totalTexto).toUpperCase());
    }
    y += 3;
    escribir(p.mensajePie, { negrita: true, alinear: 'center' });
    if (p.textoPieAdicional) escribir(p.textoPieAdicional, { alinear: 'center' });
    return doc;
  }

  function nombreArchivoPdf(serie) {
    return (texto(serie).trim() || 'ticket').replace(/[^A-Za-z0-9_-]/g, '_') + '.pdf';
  }

  global.NorvekPlantillaTicket = Object.freeze({
    STORAGE_KEY,
    PLANTILLA_DEFAULT,
    normalizarPlantilla,
    obtenerPlantilla,
    guardarPlantilla,
    extraerCabecera,
    tipoDocumentoDesdeSerie,
    numeroTicket,
    monedaTicket,
    filasTicket,
    construirTicket,
    esPreventaDe,
    escaparHtmlTicket,
    generarHtmlTicket,
    generarTextoTicketSerial,
    generarTextoEmision,
    crearPdfTicket,
    nombreArchivoPdf,
  });
})(typeof window !== 'undefined' ? window : globalThis);

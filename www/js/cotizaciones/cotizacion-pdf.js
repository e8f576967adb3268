// The A4 quotation the centre sends: jsPDF in millimetres, Helvetica, the current template.

const MARGEN = 14;
const ANCHO = 182;
const LIMITE = 278;
const TEXTO = [28, 35, 31];

function rgb(hex) {
  const m = /^#?([0-9a-f]{6})$/i.exec(String(hex || ''));
  const n = m ? parseInt(m[1], 16) : 0x1f7a3a;
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

export function nombreArchivoCotizacion(numero) {
  return String(numero || 'cotizacion').replace(/[^A-Za-z0-9_-]+/g, '-') + '.pdf';
}

// dd/mm/yyyy in Lima; the expiry adds days on the UTC calendar.
function fechaLima(valor) {
  const d = new Date(valor);
  if (Number.isNaN(d.getTime())) return '';
  const p = globalThis.NorvekHoraLima.partes(d);
  const dos = (n) => String(n).padStart(2, '0');
  return `${dos(p.dia)}/${dos(p.mes)}/${p.anio}`;
}

/** Returns the PDF bytes (Uint8Array) of a quotation drawn with `plantilla`. */
export function crearPdfCotizacion(JsPdf, cotizacion, plantilla, utilidades) {
  const t = plantilla || {};
  const q = cotizacion || {};
  const dinero = (v) => (utilidades && utilidades.dinero ? utilidades.dinero(v) : globalThis.NorvekPayment.formatearMonto(v));
  const pdf = new JsPdf({ unit: 'mm', format: 'a4', orientation: 'portrait' });
  const principal = rgb(t.color);
  const suave = principal.map((c) => Math.round(c + (255 - c) * 0.9));
  const numero = String(q.numero || '');
  pdf.setProperties({ title: `${t.titulo || 'COTIZACIÓN'} ${numero}`, subject: String(t.subtitulo || ''), creator: 'Norvek Pro' });
  pdf.setFont('helvetica', 'normal');
  let y = 12;

  function texto(valor, x, yy, op = {}) {
    const tam = op.tam || 8;
    const paso = op.paso || 3.7;
    pdf.setFont('helvetica', op.negrita ? 'bold' : 'normal');
    pdf.setFontSize(tam);
    pdf.setTextColor(...(op.color || TEXTO));
    const lineas = pdf.splitTextToSize(String(valor === null || valor === undefined ? '' : valor), Math.max(8, op.ancho || ANCHO));
    lineas.forEach((l, i) => pdf.text(l, x, yy + i * paso, { align: op.alinear || 'left', baseline: 'top' }));
    return Math.max(1, lineas.length) * paso;
  }
  function barra() {
    pdf.setFillColor(...principal);
    pdf.rect(0, 0, 210, 5, 'F');
  }
  function nuevaPagina() {
    pdf.addPage('a4', 'portrait');
    barra();
    texto(`${t.titulo || 'COTIZACIÓN'} · ${numero}`, MARGEN, 12, { negrita: true, color: principal });
    y = 18;
  }
  const espacio = (h) => {
    if (y + h > LIMITE) nuevaPagina();
  };
  function seccion(titulo, contenido) {
    if (!String(contenido || '').trim()) return;
    pdf.setFontSize(7.5);
    const lineas = pdf.splitTextToSize(String(contenido), 174);
    const alto = 9 + Math.max(1, lineas.length) * 3.5;
    espacio(alto + 3);
    pdf.setFillColor(...suave);
    pdf.setDrawColor(...principal);
    pdf.roundedRect(MARGEN, y, ANCHO, alto, 1.5, 1.5, 'FD');
    texto(String(titulo).toUpperCase(), 18, y + 3, { negrita: true, tam: 7.3, color: principal });
    texto(contenido, 18, y + 8, { tam: 7.3, ancho: 174, paso: 3.5 });
    y += alto + 4;
  }

  barra();
  let x = MARGEN;
  if (t.logoDataUrl) {
    try {
      const props = pdf.getImageProperties(t.logoDataUrl);
      const ancho = Number(t.logoAnchoMm) || 30;
      const alto = Math.min(19, (ancho * props.height) / props.width);
      pdf.addImage(t.logoDataUrl, 'JPEG', MARGEN, 12, ancho, alto, undefined, 'FAST');
      x = 48;
    } catch (_) {
      x = MARGEN;
    }
  }
  const anchoEmpresa = 99 - x;
  texto(t.empresa, x, 12, { negrita: true, tam: 13, color: principal, ancho: anchoEmpresa });
  texto(t.slogan, x, 19, { tam: 7.2, color: [75, 83, 78], ancho: anchoEmpresa });
  const lineasEmpresa = [
    t.rucEmpresa ? 'RUC: ' + t.rucEmpresa : '',
    t.direccionEmpresa || '',
    [t.telefonoEmpresa, t.correoEmpresa].filter(Boolean).join(' · '),
  ].filter(Boolean);
  if (lineasEmpresa.length) texto(lineasEmpresa.join('\n'), x, 26, { tam: 6.8, paso: 3.2, color: [73, 80, 76], ancho: anchoEmpresa });

  const vigencia = Number(t.vigenciaDias) > 0 ? Number(t.vigenciaDias) : 7;
  const fecha = new Date(q.fecha);
  const vence = Number.isNaN(fecha.getTime()) ? '' : fechaLima(new Date(fecha.getTime() + vigencia * 86400000));
  texto(t.titulo || 'COTIZACIÓN', 196, 12, { negrita: true, tam: 19, color: principal, alinear: 'right', ancho: 78 });
  texto(t.subtitulo, 196, 21, { tam: 8, color: [72, 79, 75], alinear: 'right', ancho: 78 });
  texto(`N.° ${numero}\nFecha: ${fechaLima(q.fecha)}\nVálida hasta: ${vence}`, 196, 28, {
    negrita: true, tam: 7.2, paso: 3.6, alinear: 'right', ancho: 78,
  });
  texto('NO ES COMPROBANTE · NO AFECTA CAJA', 196, 41, { negrita: true, tam: 6.2, color: [139, 47, 47], alinear: 'right', ancho: 78 });

  pdf.setFillColor(...suave);
  pdf.setDrawColor(...principal);
  pdf.roundedRect(MARGEN, 48, ANCHO, 24, 1.5, 1.5, 'FD');
  texto('COTIZACIÓN PARA', 18, 51, { negrita: true, tam: 6.6, color: principal });
  texto(q.cliente, 18, 56, { negrita: true, tam: 9, ancho: 102 });
  const datosCliente = [
    q.documento ? 'Documento: ' + q.documento : '',
    q.direccion ? 'Dirección: ' + q.direccion : '',
    q.telefono ? 'Teléfono: ' + q.telefono : '',
  ].filter(Boolean);
  if (datosCliente.length) texto(datosCliente.join('\n'), 18, 61, { tam: 6.7, ancho: 102, paso: 3.1 });
  texto(`Preparado por: ${q.vendedor || 'Vendedor'}\nAlmacén: ${q.almacen || 'No indicado'}`, 192, 55, {
    negrita: true, tam: 7, ancho: 65, paso: 3.5, alinear: 'right',
  });
  y = 76;

  const celdas = [
    ['FORMA DE PAGO', t.formaPago],
    ['ENTREGA', t.formaEntrega],
    ['PLAZO', t.tiempoEntrega],
    ['VIGENCIA', globalThis.NorvekPalabras.contar(vigencia, 'día', 'días')],
  ];
  celdas.forEach(([titulo, valor], i) => {
    const cx = MARGEN + i * 45.5;
    pdf.setFillColor(...principal);
    pdf.rect(cx, y, 45.5, 5.5, 'F');
    texto(titulo, cx + 45.5 / 2, y + 1.3, { negrita: true, tam: 5.5, color: [255, 255, 255], alinear: 'center', ancho: 42.5 });
    pdf.setDrawColor(185, 193, 188);
    pdf.rect(cx, y + 5.5, 45.5, 8.5, 'S');
    texto(valor || '', cx + 2, y + 8, { tam: 6.2, ancho: 41.5 });
  });
  y += 18;

  const columnas = [
    ['CÓDIGO', 24, 'left'],
    ['CANT.', 18, 'center'],
    ['DESCRIPCIÓN', 76, 'left'],
    ['P. UNIT.', 30, 'right'],
    ['IMPORTE', 34, 'right'],
  ];
  function cabeceraTabla() {
    let cx = MARGEN;
    for (const [titulo, ancho] of columnas) {
      // The text colour is the PDF's fill colour too, so each cell sets its own after the title before.
      pdf.setDrawColor(255, 255, 255);
      pdf.setFillColor(...principal);
      pdf.rect(cx, y, ancho, 8, 'FD');
      texto(titulo, cx + ancho / 2, y + 2.1, { negrita: true, tam: 6, color: [255, 255, 255], alinear: 'center', ancho: ancho - 3 });
      cx += ancho;
    }
    y += 8;
  }
  cabeceraTabla();
  for (const item of Array.isArray(q.items) ? q.items : []) {
    pdf.setFontSize(7);
    const desc = pdf.splitTextToSize(String(item.descripcion || ''), 72);
    const alto = Math.max(9, desc.length * 3.5 + 4);
    if (y + alto > 258) {
      nuevaPagina();
      cabeceraTabla();
    }
    const valores = [item.codigo || '—', String(item.cantidad ?? ''), item.descripcion || '', 'S/ ' + dinero(item.precio), 'S/ ' + dinero(item.total)];
    let cx = MARGEN;
    columnas.forEach(([, ancho, alinear], i) => {
      pdf.setDrawColor(150, 158, 153);
      pdf.rect(cx, y, ancho, alto, 'S');
      const ax = alinear === 'left' ? cx + 2 : alinear === 'center' ? cx + ancho / 2 : cx + ancho - 2;
      texto(valores[i], ax, y + 3, { tam: 7, negrita: i === 4, ancho: ancho - 4, paso: 3.5, alinear });
      cx += ancho;
    });
    y += alto;
  }

  espacio(31);
  y += 3;
  for (const [etiqueta, valor, total] of [['SUBTOTAL', q.total, false], ['OTROS', 0, false], ['TOTAL', q.total, true]]) {
    const alto = total ? 10 : 8;
    pdf.setDrawColor(170, 178, 173);
    if (total) pdf.setFillColor(...principal);
    else pdf.setFillColor(247, 249, 248);
    pdf.rect(126, y, 70, alto, 'FD');
    const color = total ? [255, 255, 255] : [45, 52, 48];
    texto(etiqueta, 129, y + 2.2, { negrita: true, tam: total ? 8 : 6.8, color });
    texto('S/ ' + dinero(valor), 193, y + 2.2, { negrita: true, tam: total ? 9 : 7, color, alinear: 'right', ancho: 32 });
    y += alto;
  }
  y += 5;

  seccion('Comentarios de la cotización', t.condiciones);
  seccion('Información tributaria', t.impuestos);
  seccion('Cuentas bancarias', t.cuentasBancarias);
  seccion('Términos y condiciones', t.terminos);

  espacio(28);
  texto(t.pie || '', 105, y, { negrita: true, tam: 9, color: principal, alinear: 'center' });
  y += 9;
  pdf.setDrawColor(215, 221, 217);
  pdf.line(MARGEN, y, 196, y);
  y += 5;
  pdf.setFont('helvetica', 'normal');
  pdf.setFontSize(6.5);
  pdf.setTextColor(104, 112, 107);
  const enlaces = [
    ['Crea cotizaciones con OstraBot', utilidades && utilidades.URL_OSTRABOT],
    ['Cotización generada por Norvek Pro', utilidades && utilidades.URL_NORVEK_PRO],
  ];
  enlaces.forEach(([t2, url], i) => {
    const yy = y + i * 3.8;
    if (url && typeof pdf.textWithLink === 'function') {
      const ancho = pdf.getTextWidth(t2);
      pdf.textWithLink(t2, 105 - ancho / 2, yy, { url, baseline: 'top' });
    } else {
      pdf.text(t2, 105, yy, { align: 'center', baseline: 'top' });
    }
  });
  return new Uint8Array(pdf.output('arraybuffer'));
}

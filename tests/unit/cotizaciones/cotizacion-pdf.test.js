'use strict';
// The A4 quotation PDF: its file name, its text as a PDF reader extracts it, the table that
// moves to a new page with its header, and sections left out when the template has no text.
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { jsPDF } = require('jspdf');
const { importarWhatsApp } = require('../helpers/whatsapp-modulos');

const PLANTILLA = {
  empresa: 'BODEGA <b>DEMO</b>',
  slogan: 'Calidad',
  rucEmpresa: '20123456789',
  titulo: 'COTIZACIÓN',
  subtitulo: 'Propuesta comercial',
  vigenciaDias: 10,
  formaPago: 'Contado',
  formaEntrega: 'Tienda',
  tiempoEntrega: '2 días',
  condiciones: 'Precios incluyen IGV.',
  terminos: 'Sujeto a stock.',
  cuentasBancarias: '',
  impuestos: '',
  pie: 'Gracias por su preferencia',
  color: '#1f7a3a',
};
const utilidades = { dinero: (v) => (Number(v) || 0).toFixed(2), URL_OSTRABOT: 'https://a.test/', URL_NORVEK_PRO: 'https://b.test/' };

function textoPdf(bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvek-pdf-'));
  try {
    const f = path.join(dir, 'c.pdf');
    fs.writeFileSync(f, bytes);
    return execFileSync('pdftotext', ['-layout', f, '-'], { encoding: 'utf8' });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('file names keep letters, digits, _ and -; other runs become one hyphen', async () => {
  const { nombreArchivoCotizacion } = await importarWhatsApp('cotizacion-pdf.js');
  for (const [numero, nombre] of [
    ['COT-0001', 'COT-0001.pdf'],
    ['COT 12 / 2026', 'COT-12-2026.pdf'],
    ['../../etc/passwd', '-etc-passwd.pdf'],
    ['', 'cotizacion.pdf'],
    [null, 'cotizacion.pdf'],
  ]) assert.strictEqual(nombreArchivoCotizacion(numero), nombre);
});

test('the PDF carries the quotation and the current template, and repeats the table header on a new page', async () => {
  const { crearPdfCotizacion } = await importarWhatsApp('cotizacion-pdf.js');
  const items = Array.from({ length: 22 }, (_, i) => ({
    codigo: 'P' + i,
    descripcion: i === 0 ? 'Descripción muy larga '.repeat(12) : 'Arroz ' + i,
    cantidad: 2,
    precio: 3.5,
    total: 7,
  }));
  const cotizacion = { numero: 'COT-0007', fecha: '2026-12-15T04:30:00Z', cliente: 'Ana <script>', items, total: 154 };
  const bytes = crearPdfCotizacion(jsPDF, cotizacion, PLANTILLA, utilidades);
  assert.strictEqual(Buffer.from(bytes.subarray(0, 5)).toString(), '%PDF-');
  const texto = textoPdf(bytes);
  for (const esperado of [
    'BODEGA <b>DEMO</b>',
    'N.° COT-0007',
    'Fecha: 14/12/2026',
    'Válida hasta: 24/12/2026',
    'NO ES COMPROBANTE · NO AFECTA CAJA',
    'Ana <script>',
    'S/ 154.00',
    'COMENTARIOS DE LA COTIZACIÓN',
    'TÉRMINOS Y CONDICIONES',
    'Cotización generada por Norvek Pro',
  ]) assert.ok(texto.includes(esperado), esperado);
  assert.ok(!texto.includes('CUENTAS BANCARIAS'), 'an empty section is left out');
  const paginas = texto.split('\f').filter((p) => p.trim());
  assert.ok(paginas.length >= 2, 'the rows overflow to a second page');
  assert.ok(paginas[1].includes('COTIZACIÓN · COT-0007') && paginas[1].includes('DESCRIPCIÓN'), 'running title and header repeated');
});

'use strict';
// The ticket PDF is drawn with the real jsPDF, rasterised with pdftoppm and checked for ink
// and for the page size of every page.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { filas: FILAS } = require('../fixtures/ticket-filas');

const { cargarEn } = require('../helpers/load-script');

const T = cargarEn({}, ['js/payment-utils.js', 'js/ticket-template-utils.js']).NorvekPlantillaTicket;
const { jsPDF } = require('jspdf');

const hayPdftoppm = (() => {
  try {
    execFileSync('pdftoppm', ['-v'], { stdio: 'ignore' });
    return true;
  } catch (_) {
    return false;
  }
})();

// PGM (P5) reader: width, height and the share of dark pixels.
function leerPgm(buffer) {
  const cabecera = buffer.toString('latin1', 0, 64).match(/^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  assert.ok(cabecera, 'pdftoppm wrote a PGM image');
  const [todo, ancho, alto] = cabecera;
  const datos = buffer.subarray(todo.length);
  const w = Number(ancho);
  let oscuros = 0;
  let izquierda = w;
  let derecha = -1;
  for (let i = 0; i < datos.length; i += 1) {
    if (datos[i] >= 160) continue;
    oscuros += 1;
    const x = i % w;
    if (x < izquierda) izquierda = x;
    if (x > derecha) derecha = x;
  }
  return { ancho: w, alto: Number(alto), tinta: oscuros / datos.length, anchoTinta: derecha - izquierda + 1 };
}

function rasterizar(doc) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvek-pdf-'));
  try {
    const pdf = path.join(dir, 'ticket.pdf');
    fs.writeFileSync(pdf, Buffer.from(doc.output('arraybuffer')));
    // 25.4 dpi: one pixel per millimetre.
    execFileSync('pdftoppm', ['-gray', '-r', '25.4', pdf, path.join(dir, 'p')]);
    return fs.readdirSync(dir).filter((f) => f.endsWith('.pgm')).sort().map((f) => leerPgm(fs.readFileSync(path.join(dir, f))));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

for (const ancho of [80, 58]) {
  test(`ticket PDF for ${ancho} mm paper is drawn and not blank`, { skip: !hayPdftoppm && 'pdftoppm missing' }, () => {
    const plantilla = { anchoPapelMm: ancho };
    const ticket = T.construirTicket(T.filasTicket(FILAS), { comprobantebuscar: 'B001-000123' }, plantilla, '');
    const paginas = rasterizar(T.crearPdfTicket(jsPDF, ticket, plantilla));
    assert.strictEqual(paginas.length, 1);
    const [p] = paginas;
    assert.ok(Math.abs(p.ancho - 105) <= 1 && Math.abs(p.alto - 235) <= 1, `${p.ancho}x${p.alto}`);
    assert.ok(p.tinta > 0.005, `ink ${p.tinta}`);
    // The separators run across the paper's width, centred on the page.
    assert.ok(Math.abs(p.anchoTinta - ancho) <= 2, `ink spans ${p.anchoTinta} mm`);
  });
}

test('ticket PDF with many items continues on further pages', { skip: !hayPdftoppm && 'pdftoppm missing' }, () => {
  const base = T.construirTicket(T.filasTicket(FILAS), { comprobantebuscar: 'B001-1' }, {}, '');
  const items = Array.from({ length: 40 }, (_, i) => ({ cantidad: '1', descripcion: 'Producto ' + i, precioUnitario: '1.00', total: '1.00' }));
  const doc = T.crearPdfTicket(jsPDF, { ...base, items }, {});
  const paginas = rasterizar(doc);
  assert.ok(paginas.length >= 2, `pages ${paginas.length}`);
  for (const p of paginas) assert.ok(p.tinta > 0.001);
});

'use strict';
// Reads printer bytes back the way a receipt printer does: commands are taken out and named, text
// bytes are decoded in the table the last ESC t chose, through the code-page library's own tables
// (not the page's code), so a wrong table, a stray control byte or a cut word shows up here.
//   leer(bytes, { inicial: 'utf8' }) -> { texto, comandos: ['ESC @', 'ESC t 2', ..., 'GS V 66 0'] }
// `inicial` is the printer's own setting before any ESC t: 'cp437' (the factory default of most
// printers) or 'utf8' (a printer set up in UTF-8).
const CodepageEncoder = require('@point-of-sale/codepage-encoder');

const POR_NUMERO = { 0: 'cp437', 2: 'cp850', 16: 'windows1252', 19: 'cp858' };
const tablas = new Map();
function tabla(codepage) {
  if (!tablas.has(codepage)) tablas.set(codepage, CodepageEncoder.getCodepoints(codepage, true));
  return tablas.get(codepage);
}

function leer(datos, { inicial = 'cp437' } = {}) {
  const b = Buffer.from(datos);
  const comandos = [];
  let actual = inicial;
  let texto = '';
  let pendienteUtf8 = [];
  const soltarUtf8 = () => {
    if (pendienteUtf8.length) texto += Buffer.from(pendienteUtf8).toString('utf8');
    pendienteUtf8 = [];
  };
  const mando = (nombre) => {
    soltarUtf8();
    comandos.push(nombre);
  };
  for (let i = 0; i < b.length; i++) {
    const x = b[i];
    if (x === 0x1b) {
      const c = b[i + 1];
      if (c === 0x40) {
        mando('ESC @');
        actual = inicial;
        i += 1;
      } else if (c === 0x74) {
        const n = b[i + 2];
        if (!POR_NUMERO[n]) throw new Error(`ESC t ${n}: unknown table`);
        mando(`ESC t ${n}`);
        actual = POR_NUMERO[n];
        i += 2;
      } else if (c === 0x69) {
        mando('ESC i');
        i += 1;
      } else if ([0x61, 0x4d, 0x45].includes(c)) {
        mando(`ESC ${String.fromCharCode(c)} ${b[i + 2]}`);
        i += 2;
      } else throw new Error(`ESC ${c} at ${i}: not a command of these documents`);
    } else if (x === 0x1d) {
      const c = b[i + 1];
      if (c === 0x56) {
        mando(`GS V ${b[i + 2]} ${b[i + 3]}`);
        i += 3;
      } else if (c === 0x76) {
        const w = b[i + 4] + 256 * b[i + 5];
        const h = b[i + 6] + 256 * b[i + 7];
        mando(`GS v 0 ${w}x${h}`);
        i += 7 + w * h;
      } else if (c === 0x28 && b[i + 2] === 0x6b) {
        const n = b[i + 3] + 256 * b[i + 4];
        mando('GS ( k');
        i += 4 + n;
      } else if (c === 0x6b) {
        mando('GS k');
        i += 3 + b[i + 3];
      } else if ([0x77, 0x68, 0x48, 0x21].includes(c)) {
        mando(`GS ${String.fromCharCode(c)} ${b[i + 2]}`);
        i += 2;
      } else throw new Error(`GS ${c} at ${i}: not a command of these documents`);
    } else if (x === 0x0a) {
      if (actual === 'utf8') pendienteUtf8.push(x);
      else texto += '\n';
    } else if (x < 0x20 || x === 0x7f) {
      throw new Error(`control byte ${x} at ${i} inside the text`);
    } else if (actual === 'utf8') {
      pendienteUtf8.push(x);
    } else {
      texto += String.fromCodePoint(tabla(actual)[x]);
    }
  }
  soltarUtf8();
  return { texto, comandos };
}

module.exports = { leer };

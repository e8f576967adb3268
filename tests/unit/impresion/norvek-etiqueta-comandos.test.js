'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { cargarScripts, simple, TEXTO_IMPRESORA } = require('../helpers/load-script');

const E = cargarScripts([...TEXTO_IMPRESORA, 'js/label-commands.js'], { settings: { LABEL_DEFAULT_TEXT: 'NORVEK PRO' } }).window.NorvekEtiquetaComandos;

// Golden files hold the exact bytes a printer receives for one label; UPDATE_GOLDEN=1 rewrites them.
function dorado(nombre, bytes) {
  const archivo = path.join(__dirname, '..', 'fixtures', 'etiquetas', nombre);
  const obtenido = Buffer.from(bytes);
  if (process.env.UPDATE_GOLDEN === '1') {
    fs.mkdirSync(path.dirname(archivo), { recursive: true });
    fs.writeFileSync(archivo, obtenido);
  }
  const esperado = fs.readFileSync(archivo);
  assert.equal(obtenido.toString('hex'), esperado.toString('hex'), `bytes differ from ${nombre}`);
}

const lineas = (bytes) => Buffer.from(bytes).toString('utf8').split('\r\n').slice(0, -1);
const DISENO = E.normalizarDiseno({});

// [fixture, content, bottom text, format, design]
const ETIQUETAS = [
  ['tspl-barras-12.bin', '775123456789', 'Arroz Costeño 1 kg', 'barras', DISENO],
  ['tspl-qr-20-defecto.bin', 'P-0001-ABCDEFGHIJKLM', 'Café "molido"', 'qr', { tamano: 2, fuente: 'compacta', negrita: false, dimCodigo: { ancho: 38, alto: 72 } }],
  ['tspl-qr-46-defecto.bin', 'https://tienda.example/p/año-2026?c=123456789', '', 'qr', { dimCodigo: { ancho: 38, alto: 72 } }],
  ['tspl-qr-21.bin', 'P-0001-ABCDEFGHIJKLMN', 'Pan', 'qr', { dimCodigo: { ancho: 38, alto: 72 } }],
  ['tspl-qr-45.bin', 'https://tienda.example/p/ano-2026?c=123456789', '', 'qr', { dimCodigo: { ancho: 38, alto: 72 } }],
  ['escpos-barras-12.bin', '775123456789', 'Arroz Costeño 1 kg', 'barras', { ...DISENO, perfilImpresora: 'escpos', tamano: 2 }],
  ['escpos-qr-enie.bin', 'Piña dulce', 'Año\r\n\x1bp0 2026', 'qr', { ...DISENO, perfilImpresora: 'escpos', negrita: false, fuente: 'compacta', dimCodigo: { ancho: 38, alto: 72 } }],
];

test('label bytes match the golden files', () => {
  for (const [fixture, contenido, inferior, formato, diseno] of ETIQUETAS) {
    const { bloque, copias, perfil } = E.construirEtiqueta(contenido, inferior, 1, formato, diseno);
    assert.equal(copias, 1);
    assert.equal(perfil, fixture.startsWith('escpos') ? 'escpos' : 'tspl203');
    dorado(fixture, bloque);
  }
});

test('TSPL: code size, narrow bar, default places and the bold double text', () => {
  const porArchivo = Object.fromEntries(ETIQUETAS.map(([archivo, c, t, f, d]) => [archivo, lineas(E.construirEtiqueta(c, t, 1, f, d).bloque)]));
  const { 'tspl-barras-12.bin': barras, 'tspl-qr-20-defecto.bin': qr20, 'tspl-qr-46-defecto.bin': qr46 } = porArchivo;
  assert.deepEqual(barras, [
    'SIZE 50 mm,25 mm',
    'GAP 2 mm,0 mm',
    'DIRECTION 1',
    'CLS',
    // 62 % of 400 = 248 dots; 12 digits are 6 pairs in set C, 101 modules: floor(248 / 101) = 2
    // (202 dots; even in set B, 167 modules, 2 keeps it inside the label). Design place (12 %, 8 %).
    'BARCODE 48,16,"128",84,0,0,2,2,"775123456789"',
    // Font "0" takes point sizes: 10 pt, about 28 dots tall.
    'TEXT 60,152,"0",0,10,10,"Arroz Costeno 1 kg"',
    'TEXT 61,152,"0",0,10,10,"Arroz Costeno 1 kg"',
    'PRINT 1,1',
  ]);
  // 20 bytes: 21 modules, x 130; cell floor(min(152, 144) / 21) = 6. Large text, no bold, quotes blanked.
  assert.equal(qr20[4], 'QRCODE 130,12,L,6,A,0,"P-0001-ABCDEFGHIJKLM"');
  assert.deepEqual(qr20.slice(5), ['TEXT 96,162,"1",0,2,2,"Cafe  molido "', 'PRINT 1,1']);
  // 21 and 45 bytes: 29 modules, x 115; cell floor(144 / 29) = 4.
  assert.equal(porArchivo['tspl-qr-21.bin'][4], 'QRCODE 115,12,L,4,A,0,"P-0001-ABCDEFGHIJKLMN"');
  assert.equal(porArchivo['tspl-qr-45.bin'][4], 'QRCODE 115,12,L,4,A,0,"https://tienda.example/p/ano-2026?c=123456789"');
  // 45 characters but 46 bytes ("ñ" is two): 37 modules, x 100; cell floor(144 / 37) = 3; empty text prints the default.
  assert.equal(qr46[4], 'QRCODE 100,12,L,3,A,0,"https://tienda.example/p/ano-2026?c=123456789"');
  // Default place of a 10 pt text: centred (10 glyphs, about 155 dots), its foot 8 dots above the edge.
  assert.equal(qr46[5], 'TEXT 123,164,"0",0,10,10,"NORVEK PRO"');

  // Text sizes: large is 14 pt; a text that would pass the label's edge gets a smaller size
  // (never below 6 pt); only printable ASCII reaches the printer.
  const texto = (t, d) => lineas(E.construirEtiqueta('775123456789', t, 1, 'barras', { negrita: false, ...d }).bloque)[5];
  for (const [t, d, esperado] of [
    ['NORVEK', { tamano: 2 }, 'TEXT 135,153,"0",0,14,14,"NORVEK"'],
    ['X'.repeat(32), {}, 'TEXT 27,172,"0",0,7,7,"' + 'X'.repeat(32) + '"'],
    ['X'.repeat(32), { tamano: 2, posTexto: { x: 50, y: 50 } }, 'TEXT 200,100,"0",0,6,6,"' + 'X'.repeat(32) + '"'],
    ['¡Oferta! N° 5 Café 😀 “ya”', {}, 'TEXT 45,164,"0",0,10,10,"Oferta! N 5 Cafe  ya"'],
  ]) {
    assert.equal(texto(t, d), esperado, t);
  }
  // What the designer's preview shows: the printed text's height in percent of the label.
  assert.equal(Math.round(E.medidasTextoEtiqueta('NORVEK', { tamano: 2 }).alto), 20);
  assert.equal(Math.round(E.medidasTextoEtiqueta('NORVEK', { tamano: 1, fuente: 'compacta' }).alto), 6);
  // Code 128 modules as the automatic mode draws them (start, data, check: 11 each; stop 13).
  for (const [t, modulos] of [['775123456789', 101], ['ABC', 68], ['12345', 79], ['A1234B', 101], ['A12B', 79]]) {
    assert.equal(E.modulosCode128(t), modulos, t);
  }

  const casos = [
    // [content, design, expected barcode or QR line]
    ['A'.repeat(26), { dimCodigo: { ancho: 96 } }, 'BARCODE 20,18,"128",84,0,0,1,1,"AAAAAAAAAAAAAAAAAAAAAAAAAA"'],
    ['12', { dimCodigo: { ancho: 96, alto: 92 } }, 'BARCODE 20,18,"128",176,0,0,6,6,"12"'],
    ['12', { dimCodigo: { ancho: 10, alto: 5 } }, 'BARCODE 20,18,"128",36,0,0,1,1,"12"'],
  ];
  for (const [contenido, diseno, esperado] of casos) {
    assert.equal(lineas(E.construirEtiqueta(contenido, 'x', 1, 'barras', diseno).bloque)[4], esperado, contenido);
  }
  assert.equal(lineas(E.construirEtiqueta('x'.repeat(80), 't', 1, 'qr', { dimCodigo: { ancho: 96, alto: 92 } }).bloque)[4].slice(0, 23), 'QRCODE 100,12,L,4,A,0,"');
  assert.equal(lineas(E.construirEtiqueta('Q', 't', 1, 'qr', { dimCodigo: { ancho: 96, alto: 92 } }).bloque)[4], 'QRCODE 130,12,L,8,A,0,"Q"');
});

test('ESC/POS: QR module size, store length, barcode module width and the text switches', () => {
  const qr = Buffer.from(E.construirEtiqueta('Piña dulce', 'x', 1, 'qr', { perfilImpresora: 'escpos', dimCodigo: { ancho: 38, alto: 72 } }).bloque);
  // min(152, 144) / 21 modules = 6; "Piña dulce" is 11 bytes, so pL = 14.
  const inicio = '1b40' + '1b7402' + '1b6101' + '1d286b040031413200' + '1d286b0300314306' + '1d286b0e00315030' + Buffer.from('Piña dulce').toString('hex') + '1d286b03003151300a';
  assert.equal(qr.subarray(0, inicio.length / 2).toString('hex'), inicio);
  // The module size follows the same byte ranges: 21 and 45 bytes take 29 modules, 46 take 37.
  for (const [contenido, modulo] of [['x'.repeat(20), 6], ['x'.repeat(21), 4], ['x'.repeat(45), 4], ['ñ'.repeat(23), 3]]) {
    const b = Buffer.from(E.construirEtiqueta(contenido, 'x', 1, 'qr', { perfilImpresora: 'escpos', dimCodigo: { ancho: 38, alto: 72 } }).bloque);
    assert.equal(b.subarray(17, 25).toString('hex'), '1d286b03003143' + modulo.toString(16).padStart(2, '0'), `${Buffer.byteLength(contenido)} bytes`);
  }
  const largo = Buffer.from(E.construirEtiqueta('x'.repeat(300), 't', 1, 'qr', { perfilImpresora: 'escpos' }).bloque);
  assert.equal(largo.subarray(25, 30).toString('hex'), '1d286b2f01', '303 bytes stored: pL 0x2F, pH 0x01');

  const barras = Buffer.from(E.construirEtiqueta('ABC', 't', 1, 'barras', { perfilImpresora: 'escpos' }).bloque);
  // Default 240 dots: floor(240 / 68) = 3; default height 85; data "{BABC".
  assert.equal(barras.subarray(8, 27).toString('hex'), '1d7703' + '1d6855' + '1d4800' + '1d6b4905' + Buffer.from('{BABC').toString('hex') + '0a');
  const estrecho = Buffer.from(E.construirEtiqueta('A'.repeat(26), 't', 1, 'barras', { perfilImpresora: 'escpos', dimCodigo: { ancho: 18, alto: 92 } }).bloque);
  assert.equal(estrecho.subarray(8, 14).toString('hex'), '1d7702' + '1d6896', 'module width at least 2, height at most 150');
});

test('label checks refuse before any byte is built', () => {
  const escpos = { perfilImpresora: 'escpos' };
  const casos = [
    ['   ', 'qr', {}, E.MENSAJES.sinCodigo],
    ['x'.repeat(701), 'qr', {}, E.MENSAJES.qrLargo],
    ['ñ'.repeat(351), 'qr', escpos, E.MENSAJES.qrLargo],
    ['PRECIO 10€', 'barras', {}, E.MENSAJES.barrasCaracteres],
    ['línea\nnueva', 'barras', escpos, E.MENSAJES.barrasCaracteres],
    ['A'.repeat(27), 'barras', {}, E.MENSAJES.barrasTspl],
    ['A'.repeat(27), 'barras', escpos, E.MENSAJES.barrasEscPos],
  ];
  for (const [contenido, formato, diseno, mensaje] of casos) {
    assert.throws(() => E.construirEtiqueta(contenido, 't', 1, formato, diseno), { message: mensaje }, `${formato} ${contenido.slice(0, 20)}`);
  }
  // Accents go before the barcode check: "ñ" prints as "n"; 26 characters fit ESC/POS's 28 bytes.
  assert.match(lineas(E.construirEtiqueta('AÑO-2026', 't', 1, 'barras', {}).bloque)[4], /"ANO-2026"$/);
  assert.ok(E.construirEtiqueta('A'.repeat(26), 't', 1, 'barras', escpos).bloque.length > 0);
  assert.ok(E.construirEtiqueta('x'.repeat(700), 't', 1, 'qr', escpos).bloque.length > 700);
});

test('copies are a whole number from 1 to 100', () => {
  for (const [cantidad, esperado] of [[250, 100], ['abc', 1], [0, 1], [-3, 1], ['7', 7], [2.9, 2], ['12 etiquetas', 12], [null, 1], [100, 100]]) {
    assert.equal(E.construirEtiqueta('775', 't', cantidad, 'barras', {}).copias, esperado, String(cantidad));
  }
});

test('the designer: barcode-capable contents, stored design and the code size slider', () => {
  for (const [valor, esperado] of [['7751234567890', true], ['A'.repeat(26), true], ['A'.repeat(27), false], ['Piña', false], ['', false], ['con\ttab', false]]) {
    assert.equal(E.esCodigoBarrasValido(valor), esperado, valor);
  }
  assert.deepEqual(simple(E.normalizarDiseno('{roto')), simple(E.DISENO_DEFAULT));
  const d = E.normalizarDiseno({
    texto: 5,
    fuente: 'compacta',
    tamano: '2',
    negrita: 'false',
    escalaCodigo: 9,
    perfilImpresora: 'zpl',
    posCodigo: { x: 140, y: 'a' },
    dimCodigo: { ancho: 5, alto: 200 },
    posTexto: null,
  });
  assert.deepEqual(simple(d), {
    texto: '',
    fuente: 'compacta',
    tamano: 1,
    negrita: true,
    escalaCodigo: 3,
    perfilImpresora: 'tspl203',
    posCodigo: { x: 100, y: 8 },
    dimCodigo: { ancho: 18, alto: 92 },
    posTexto: { x: 15, y: 76 },
  });
  assert.equal(E.normalizarDiseno({ escalaCodigo: 0 }).escalaCodigo, 2);
  assert.deepEqual(simple(E.dimensionesCodigo('barras', 3)), { ancho: 78, alto: 52 });
  assert.deepEqual(simple(E.dimensionesCodigo('qr', 1)), { ancho: 28, alto: 54 });
  assert.deepEqual(simple(E.dimensionesCodigo('qr', 7)), { ancho: 48, alto: 90 });
});

'use strict';
// What the webview receives from a staged pages folder, in the form the served-pages fixture
// keeps: the served paths (page libraries aside: vendor-files.json names those) and, for each
// page, its element ids in document order, its scripts and its style sheets in order.
//
// Staging the tree and writing what it serves into the fixture, when a change to what the
// pages receive is meant:  node tests/unit/helpers/paginas-servidas.js --actualizar
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const parse5 = require('parse5');

const RAIZ = path.resolve(__dirname, '..', '..', '..');
const FIXTURE = path.join(RAIZ, 'tests', 'unit', 'fixtures', 'paginas-servidas.json');
const PAGINAS = ['index.html', 'norvek.html', 'reportescontador.html'];

// Stages www/ (or another pages folder) with the sandbox settings into a fresh folder; returns
// the folder. A failed staging throws with the staging's message in `stderr`.
function escenificar(www = path.join(RAIZ, 'www')) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'norvek-paginas-'));
  execFileSync(process.execPath, [
    path.join(RAIZ, 'tools', 'stage-pages', 'stage.js'),
    '--www', www,
    '--out', out,
    '--settings', path.join(RAIZ, 'config', 'sandbox.json'),
    '--example', path.join(RAIZ, 'config', 'example-production.json'),
    '--vendor', path.join(RAIZ, 'tools', 'stage-pages', 'vendor-files.json'),
    '--modules', path.join(RAIZ, 'node_modules'),
    '--version', '0.0.0', '--release-date', '2000-01-01',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  return out;
}

function archivos(dir, base = '') {
  const fuera = [];
  for (const ent of fs.readdirSync(path.join(dir, base), { withFileTypes: true })) {
    const rel = base ? `${base}/${ent.name}` : ent.name;
    if (ent.isDirectory()) fuera.push(...archivos(dir, rel));
    else fuera.push(rel);
  }
  return fuera;
}

function recorrer(nodo, visita) {
  visita(nodo);
  for (const hijo of nodo.childNodes || []) recorrer(hijo, visita);
  if (nodo.content) recorrer(nodo.content, visita);
}

function resumenPagina(html) {
  const ids = [];
  const scripts = [];
  const estilos = [];
  recorrer(parse5.parse(html), (n) => {
    const attr = (k) => (n.attrs || []).find((a) => a.name === k);
    if (attr('id')) ids.push(attr('id').value);
    if (n.tagName === 'script') scripts.push(attr('src') ? attr('src').value : '(inline)');
    if (n.tagName === 'link' && attr('rel') && attr('rel').value === 'stylesheet') estilos.push(attr('href').value);
  });
  return { ids, scripts, estilos };
}

function resumen(out) {
  const paginas = {};
  for (const p of PAGINAS) paginas[p] = resumenPagina(fs.readFileSync(path.join(out, p), 'utf8'));
  return { servidos: archivos(out).filter((f) => !f.startsWith('vendor/')).sort(), paginas };
}

module.exports = { FIXTURE, PAGINAS, escenificar, resumen };

if (require.main === module && process.argv.includes('--actualizar')) {
  const out = escenificar();
  fs.writeFileSync(FIXTURE, JSON.stringify(resumen(out), null, 1) + '\n');
  fs.rmSync(out, { recursive: true, force: true });
  process.stdout.write(`${path.relative(RAIZ, FIXTURE)} written\n`);
}

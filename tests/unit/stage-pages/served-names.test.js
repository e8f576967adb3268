'use strict';
// The pages staged from the tree by feature must reach the webview as before: the same served
// paths, and each page with the same element ids, scripts and style sheets in the same order
// (fixtures/paginas-servidas.json). And the map of served names refuses what would serve a
// wrong or missing file.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { FIXTURE, PAGINAS, escenificar, resumen } = require('../helpers/paginas-servidas');
const { assemblePage, checkPanels, servedFiles, sourceOf } = require('../../../tools/stage-pages/served-names');

const WWW = path.resolve(__dirname, '..', '..', '..', 'www');
const AVISO = 'if the change is meant, run: node tests/unit/helpers/paginas-servidas.js --actualizar';

test('the staged pages serve the same paths, ids, scripts and style sheets as the fixture', (t) => {
  const out = escenificar();
  t.after(() => fs.rmSync(out, { recursive: true, force: true }));
  const esperado = JSON.parse(fs.readFileSync(FIXTURE, 'utf8'));
  const hallado = resumen(out);
  assert.deepStrictEqual(hallado.servidos, esperado.servidos, `served paths differ; ${AVISO}`);
  for (const p of PAGINAS) {
    for (const k of ['ids', 'scripts', 'estilos']) {
      assert.deepStrictEqual(hallado.paginas[p][k], esperado.paginas[p][k], `${p}: ${k} differ; ${AVISO}`);
    }
  }
  // Every served file other than the pages and what the build generates is its source's bytes.
  for (const [servido, fuente] of servedFiles(WWW)) {
    if (servido.endsWith('.html') || servido === 'js/norvek-settings.js') continue;
    assert.ok(fs.readFileSync(path.join(out, servido)).equals(fs.readFileSync(fuente)), servido);
    assert.strictEqual(sourceOf(WWW, servido), fuente);
  }
});

function arbol(t, archivos) {
  const www = fs.mkdtempSync(path.join(os.tmpdir(), 'norvek-www-'));
  t.after(() => fs.rmSync(www, { recursive: true, force: true }));
  for (const [rel, texto] of Object.entries(archivos)) {
    fs.mkdirSync(path.dirname(path.join(www, rel)), { recursive: true });
    fs.writeFileSync(path.join(www, rel), texto);
  }
  return www;
}

test('a moved source is served under its mapped name only, and found by that name', (t) => {
  const www = arbol(t, {
    'served-names.json': JSON.stringify({ _comment: 'x', 'js/viejo.js': 'js/rasgo/nuevo.js', 'css/rasgo.css': 'js/rasgo/rasgo.css' }),
    'js/rasgo/nuevo.js': 'uno',
    'js/rasgo/rasgo.css': 'dos',
    'js/rasgo/rasgo.panel.html': '<div id="p"></div>\n',
    'js/queda.js': 'tres',
    'vendor/lib.js': 'cuatro',
  });
  const servidos = servedFiles(www);
  assert.deepStrictEqual([...servidos.keys()].sort(), ['css/rasgo.css', 'js/queda.js', 'js/viejo.js']);
  assert.strictEqual(servidos.get('js/viejo.js'), path.join(www, 'js/rasgo/nuevo.js'));
  for (const pedido of ['js/viejo.js', '/js/viejo.js', 'www/js/viejo.js', 'js/viejo.js?v=2']) {
    assert.strictEqual(sourceOf(www, pedido), path.join(www, 'js/rasgo/nuevo.js'), pedido);
  }
  assert.strictEqual(sourceOf(www, 'js/queda.js'), path.join(www, 'js/queda.js'));
  assert.throws(() => sourceOf(www, 'js/nada.js'), /no source in the pages folder serves js\/nada\.js/);
});

test('a page gets each panel file in its marker line, byte for byte', (t) => {
  const www = arbol(t, {
    'a/uno.panel.html': '  <section id="uno">\n    <p>Ñ &amp; “x”</p>\n  </section>\n',
    'a/dos.panel.html': '  <div id="dos"></div>',
  });
  const usados = new Map();
  const pagina = '<body>\n  <!-- panel: a/uno.panel.html -->\n<!-- otro comentario -->\n    <!--panel:a/dos.panel.html-->\n</body>\n';
  assert.strictEqual(
    assemblePage(www, pagina, usados, 'p.html'),
    '<body>\n  <section id="uno">\n    <p>Ñ &amp; “x”</p>\n  </section>\n<!-- otro comentario -->\n  <div id="dos"></div>\n</body>\n'
  );
  assert.doesNotThrow(() => checkPanels(www, usados));
});

test('the map and the panels refuse what would serve a wrong or missing file', async (t) => {
  const casos = [
    ['a missing source', { 'served-names.json': '{"js/a.js":"js/f/a.js"}' }, servedFiles, /source js\/f\/a\.js of js\/a\.js is missing/],
    ['one source under two names', { 'served-names.json': '{"js/a.js":"js/f/a.js","js/b.js":"js/f/a.js"}', 'js/f/a.js': '' }, servedFiles, /js\/f\/a\.js would be served twice/],
    ['a served name a lying file takes', { 'served-names.json': '{"js/a.js":"js/f/a.js"}', 'js/f/a.js': '', 'js/a.js': '' }, servedFiles, /js\/a\.js is served from both/],
    ['a path leaving the folder', { 'served-names.json': '{"js/a.js":"../a.js"}' }, servedFiles, /must be a plain path/],
    ['an entry serving a file as it lies', { 'served-names.json': '{"js/a.js":"js/a.js"}', 'js/a.js': '' }, servedFiles, /served as it lies/],
    ['a panel file in the map', { 'served-names.json': '{"p.html":"f/p.panel.html"}', 'f/p.panel.html': '' }, servedFiles, /not a served file/],
    ['a map that is not JSON', { 'served-names.json': '{' }, servedFiles, /not valid JSON/],
    ['a missing panel', {}, (www) => assemblePage(www, '<!-- panel: f/x.panel.html -->\n'), /f\/x\.panel\.html, which is missing/],
    ['a marker naming another kind of file', { 'f/x.html': '' }, (www) => assemblePage(www, '<!-- panel: f/x.html -->\n'), /not a \*\.panel\.html file/],
    ['a panel placed twice', { 'f/x.panel.html': '' }, (www) => assemblePage(www, '<!-- panel: f/x.panel.html -->\n<!-- panel: f/x.panel.html -->\n'), /placed twice/],
    ['a panel no page places', { 'f/x.panel.html': '' }, (www) => checkPanels(www, new Map()), /no page places f\/x\.panel\.html/],
  ];
  for (const [nombre, archivos, llamada, error] of casos) {
    await t.test(nombre, (tt) => {
      const www = arbol(tt, archivos);
      assert.throws(() => llamada(www), error);
    });
  }
});

test('the staging fails the build, saying why, for a source under a name the build writes or a source served twice', async (t) => {
  const casos = [
    ['the settings script', { 'served-names.json': '{"js/norvek-settings.js":"js/f/ajustes.js"}', 'js/f/ajustes.js': '' }, /js\/norvek-settings\.js is made by the build/],
    ['a page library', { 'served-names.json': '{"vendor/vue/vue.min.js":"js/f/vue.js"}', 'js/f/vue.js': '' }, /vendor\/vue\/vue\.min\.js is made by the build/],
    ['one source under two names', { 'served-names.json': '{"js/a.js":"js/f/a.js","js/b.js":"js/f/a.js"}', 'js/f/a.js': '' }, /stage-pages: served-names\.json: js\/f\/a\.js would be served twice/],
  ];
  for (const [nombre, archivos, error] of casos) {
    await t.test(nombre, (tt) => {
      const www = arbol(tt, { 'index.html': '<!doctype html><title>x</title>', ...archivos });
      assert.throws(() => escenificar(www), (e) => e.status === 1 && error.test(String(e.stderr)));
    });
  }
});

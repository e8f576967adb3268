'use strict';
// Where each page file lies in the source tree and under which name the pages load it. Sources
// sit by feature; the pages, and deployments already installed, load scripts and styles by
// names fixed long ago. www/served-names.json lists `served path → source path` for every file
// whose source lies elsewhere; every other file is served as it lies. Panel markup files
// (*.panel.html) are not served: a page names each where it goes with a line
//   <!-- panel: js/<feature>/<name>.panel.html -->
// and the staging step puts the file's text in that line's place.
const fs = require('fs');
const path = require('path');

const MAPA = 'served-names.json';
const PANEL = /\.panel\.html$/;
const MARCA = /^[ \t]*<!--[ \t]*panel:[ \t]*(\S+)[ \t]*-->[ \t]*\r?\n/gm;
// Staged from elsewhere (node_modules, the settings), never from the tree's own files.
const APARTE = ['vendor'];

class ServedNamesError extends Error {}

function normal(ruta, que) {
  if (typeof ruta !== 'string' || !ruta) throw new ServedNamesError(`${MAPA}: ${que} must be a path`);
  const r = path.posix.normalize(ruta.replace(/^\.?\//, ''));
  if (r.startsWith('..') || path.posix.isAbsolute(r) || r !== ruta.replace(/^\.?\//, '')) {
    throw new ServedNamesError(`${MAPA}: ${que} "${ruta}" must be a plain path inside the pages folder`);
  }
  return r;
}

// served → source (both relative to www), as the map states it, checked for form.
function leerMapa(www) {
  let texto;
  try {
    texto = fs.readFileSync(path.join(www, MAPA), 'utf8');
  } catch (e) {
    if (e.code === 'ENOENT') return new Map();
    throw e;
  }
  let crudo;
  try {
    crudo = JSON.parse(texto);
  } catch (e) {
    throw new ServedNamesError(`${MAPA} is not valid JSON: ${e.message}`);
  }
  if (!crudo || typeof crudo !== 'object' || Array.isArray(crudo)) throw new ServedNamesError(`${MAPA} must hold an object`);
  const mapa = new Map();
  const fuentes = new Map();
  for (const [servido, fuente] of Object.entries(crudo)) {
    if (servido.startsWith('_')) continue;
    const s = normal(servido, 'served name');
    const f = normal(fuente, `source of ${servido}`);
    if (s === f) throw new ServedNamesError(`${MAPA}: ${s} is served as it lies; leave it out of the map`);
    if (fuentes.has(f)) throw new ServedNamesError(`${MAPA}: ${f} would be served twice, as ${fuentes.get(f)} and as ${s}`);
    if (PANEL.test(f) || f === MAPA) throw new ServedNamesError(`${MAPA}: ${f} is not a served file`);
    fuentes.set(f, s);
    mapa.set(s, f);
  }
  return mapa;
}

function recorrer(dir, base, fuera) {
  for (const ent of fs.readdirSync(dir, { withFileTypes: true })) {
    const rel = base ? `${base}/${ent.name}` : ent.name;
    if (ent.isDirectory()) {
      if (!(base === '' && APARTE.includes(ent.name))) recorrer(path.join(dir, ent.name), rel, fuera);
    } else if (ent.isFile()) {
      fuera.push(rel);
    }
  }
  return fuera;
}

// Map served path → absolute source path, for every file the staging step copies from www.
function servedFiles(www) {
  const mapa = leerMapa(www);
  const fuentes = new Set(recorrer(www, '', []));
  for (const [s, f] of mapa) if (!fuentes.has(f)) throw new ServedNamesError(`${MAPA}: the source ${f} of ${s} is missing`);
  const servidoDe = new Map([...mapa].map(([s, f]) => [f, s]));
  const fuera = new Map();
  for (const f of [...fuentes].sort()) {
    if (f === MAPA || PANEL.test(f)) continue;
    const s = servidoDe.get(f) || f;
    if (fuera.has(s)) {
      throw new ServedNamesError(`${s} is served from both ${path.relative(www, fuera.get(s))} and ${f}`);
    }
    fuera.set(s, path.join(www, f));
  }
  return fuera;
}

// The absolute source path of the file the pages load as `servedPath` (relative to the pages
// folder, as in a page's src/href; a leading "www/" or "/" is accepted).
function sourceOf(www, servedPath) {
  const s = String(servedPath)
    .replace(/[?#].*$/, '')
    .replace(/^\.?\//, '')
    .replace(/^www\//, '');
  const mapa = leerMapa(www);
  const f = mapa.get(s) || s;
  const archivo = path.join(www, f);
  if (!fs.existsSync(archivo)) throw new ServedNamesError(`no source in the pages folder serves ${s}`);
  return archivo;
}

// A page's text with each panel line replaced by its markup file. `usados` collects the panel
// files placed, so that the caller can tell one placed twice or never.
function assemblePage(www, texto, usados = new Map(), pagina = 'page') {
  return texto.replace(MARCA, (_, rel) => {
    const r = normal(rel, `panel in ${pagina}`);
    if (!PANEL.test(r)) throw new ServedNamesError(`${pagina} places ${r}, which is not a *.panel.html file`);
    if (usados.has(r)) throw new ServedNamesError(`${r} is placed twice (${usados.get(r)} and ${pagina})`);
    let panel;
    try {
      panel = fs.readFileSync(path.join(www, r), 'utf8');
    } catch (e) {
      throw new ServedNamesError(`${pagina} places ${r}, which is missing`);
    }
    if (new RegExp(MARCA.source, 'm').test(panel)) throw new ServedNamesError(`${r} places panels itself; pages place every panel`);
    usados.set(r, pagina);
    return panel.endsWith('\n') ? panel : panel + '\n';
  });
}

// Every panel file lying in the tree must be placed by a page exactly once.
function checkPanels(www, usados) {
  const sobran = recorrer(www, '', []).filter((f) => PANEL.test(f) && !usados.has(f));
  if (sobran.length) throw new ServedNamesError(`no page places ${sobran.join(', ')}`);
}

module.exports = { MAPA, ServedNamesError, assemblePage, checkPanels, servedFiles, sourceOf };

#!/usr/bin/env node
// Stages the pages folder for the asset packer: the sources of www/ under their served names
// (served-names.js), the pages with their panels' markup in place, the page libraries
// copied from node_modules, and js/norvek-settings.js generated from the chosen settings
// file together with the build's version and release date (VERSION, VERSION_FECHA). The sign-in page gets its first-screen steps (first-screen.js; --first-screen takes a
// comma list of them, or "none", and defaults to all). Files are rewritten only when their bytes
// change, so the packer reruns only then.
'use strict';
const fs = require('fs');
const path = require('path');
const { PASOS, VISTA_COMPILADA, stagePrimeraPantalla } = require('./first-screen');
const { carriedCompanies } = require('./companies');
const { assemblePage, checkPanels, servedFiles } = require('./served-names');

function fail(msg) {
  process.stderr.write(`stage-pages: ${msg}\n`);
  process.exit(1);
}

function args() {
  const out = {};
  const a = process.argv.slice(2);
  for (let i = 0; i < a.length; i += 2) out[a[i].replace(/^--/, '')] = a[i + 1];
  for (const k of ['www', 'out', 'settings', 'example', 'vendor', 'modules']) {
    if (!out[k]) fail(`missing --${k}`);
  }
  return out;
}

function readJson(file, what) {
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (e) {
    fail(`cannot read ${what} ${file}: ${e.message}`);
  }
  try {
    return JSON.parse(text);
  } catch (e) {
    fail(`${what} ${file} is not valid JSON: ${e.message}`);
  }
}

// Every key of the documented example (except notes starting with "_") must be present.
function checkSettings(settings, example, file) {
  if (!settings || typeof settings !== 'object' || Array.isArray(settings)) {
    fail(`settings file ${file} must hold a JSON object`);
  }
  const missing = Object.keys(example).filter((k) => !k.startsWith('_') && !(k in settings));
  if (missing.length) {
    fail(`settings file ${file} is missing required key(s): ${missing.join(', ')}`);
  }
}

// The version comes from the build (CMake's project version, passed as --version and
// --release-date); run by hand, the staging reads the same line of the top CMakeLists.txt.
function programVersion(a) {
  if (a.version && a['release-date']) return { VERSION: a.version, VERSION_FECHA: a['release-date'] };
  const cmake = path.resolve(a.www, '..', 'CMakeLists.txt');
  let text = '';
  try {
    text = fs.readFileSync(cmake, 'utf8');
  } catch (e) {
    fail(`no --version given and cannot read ${cmake}: ${e.message}`);
  }
  const version = /^project\(\S+ VERSION (\d+\.\d+\.\d+)/m.exec(text);
  const fecha = /^set\(NORVEK_RELEASE_DATE "([^"]+)"\)/m.exec(text);
  if (!version || !fecha) fail(`no --version given and ${cmake} names no project version and release date`);
  return { VERSION: version[1], VERSION_FECHA: fecha[1] };
}

const SETTINGS_SCRIPT = 'js/norvek-settings.js';

// The build's own choices (which companies it carries) are not the pages' business.
const BUILD_ONLY = new Set(['BUILD_COMPANIES', 'BUILD_SEVERAL_COMPANIES']);

function settingsScript(settings, version) {
  const clean = {};
  for (const [k, v] of Object.entries(settings)) if (!k.startsWith('_') && !BUILD_ONLY.has(k)) clean[k] = v;
  for (const k of Object.keys(version)) {
    if (k in clean) fail(`settings file must not set ${k}: the build gives the version`);
  }
  Object.assign(clean, version);
  return (
    '// Generated at build time from the deployment settings file. Do not edit.\n' +
    '(function (global) {\n' +
    "  'use strict';\n" +
    '  function congelar(v) {\n' +
    "    if (v && typeof v === 'object') {\n" +
    '      Object.values(v).forEach(congelar);\n' +
    '      Object.freeze(v);\n' +
    '    }\n' +
    '    return v;\n' +
    '  }\n' +
    `  global.NorvekSettings = congelar(${JSON.stringify(clean, null, 2).replace(/\n/g, '\n  ')});\n` +
    "})(typeof window !== 'undefined' ? window : globalThis);\n"
  );
}

const written = new Set();
function writeIfChanged(dest, bytes) {
  written.add(path.resolve(dest));
  try {
    if (Buffer.compare(fs.readFileSync(dest), bytes) === 0) return;
  } catch (_) {
    /* new file */
  }
  fs.mkdirSync(path.dirname(dest), { recursive: true });
  fs.writeFileSync(dest, bytes);
}

function copyTree(src, dest, skip) {
  for (const ent of fs.readdirSync(src, { withFileTypes: true })) {
    const s = path.join(src, ent.name);
    const d = path.join(dest, ent.name);
    if (skip(s)) continue;
    if (ent.isDirectory()) copyTree(s, d, skip);
    else if (ent.isFile()) writeIfChanged(d, fs.readFileSync(s));
  }
}

function removeStale(dir) {
  if (!fs.existsSync(dir)) return;
  for (const ent of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, ent.name);
    if (ent.isDirectory()) {
      removeStale(p);
      if (fs.readdirSync(p).length === 0) fs.rmdirSync(p);
    } else if (!written.has(path.resolve(p))) {
      fs.unlinkSync(p);
    }
  }
}

const a = args();
const allSettings = readJson(a.settings, 'settings file');
checkSettings(allSettings, readJson(a.example, 'settings example'), a.settings);
let settings;
try {
  settings = carriedCompanies(allSettings).settings;
} catch (e) {
  fail(`settings file ${a.settings}: ${e.message}`);
}

const firstScreen = a['first-screen'] === undefined ? PASOS : a['first-screen'] === 'none' ? [] : a['first-screen'].split(',');
// Sources lie by feature; each is staged under the name the pages load (served-names.js), and
// each page gets its panels' markup in place.
const pages = new Map();
try {
  const panels = new Map();
  for (const [served, source] of servedFiles(a.www)) {
    // The build writes these itself; a source under one of their names would be lost or win.
    if (served.startsWith('vendor/') || served === SETTINGS_SCRIPT || served === VISTA_COMPILADA) {
      throw new Error(`${served} is made by the build; no source may be served under that name`);
    }
    if (served.endsWith('.html')) pages.set(served, assemblePage(a.www, fs.readFileSync(source, 'utf8'), panels, served));
    else writeIfChanged(path.join(a.out, served), fs.readFileSync(source));
  }
  checkPanels(a.www, panels);
} catch (e) {
  fail(e.message);
}
for (const [served, html] of pages) {
  if (!(firstScreen.length > 0 && served === 'index.html')) writeIfChanged(path.join(a.out, served), Buffer.from(html));
}

// Vendor manifest: { "vendor/dest/path": "package/path/in/node_modules" | "package/dir/" }
const manifest = readJson(a.vendor, 'vendor manifest');
for (const [dest, src] of Object.entries(manifest)) {
  if (dest.startsWith('_')) continue;
  const from = path.join(a.modules, src);
  if (!fs.existsSync(from)) fail(`vendor file ${src} is missing: run "make setup" (npm ci)`);
  if (fs.statSync(from).isDirectory()) copyTree(from, path.join(a.out, dest), () => false);
  else writeIfChanged(path.join(a.out, dest), fs.readFileSync(from));
}

writeIfChanged(path.join(a.out, SETTINGS_SCRIPT), Buffer.from(settingsScript(settings, programVersion(a))));

(async () => {
  if (firstScreen.length) {
    try {
      await stagePrimeraPantalla(pages.get('index.html'), a.out, firstScreen, writeIfChanged);
    } catch (e) {
      fail(`sign-in page: ${e.message}`);
    }
  }
  removeStale(a.out);
  if (a.stamp) fs.writeFileSync(a.stamp, '');
})();

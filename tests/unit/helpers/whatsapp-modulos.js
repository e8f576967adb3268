'use strict';
// The WhatsApp centre's ES modules, copied as .mjs files (with their imports rewritten) so node
// can import them; NorvekHoraLima, a classic script, is published on the test's global first.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { sourceOf } = require('../../../tools/stage-pages/served-names');

const DIR = path.resolve(__dirname, '..', '..', '..', 'www', 'js', 'whatsapp');
let copia;

async function importarWhatsApp(nombre) {
  if (!globalThis.NorvekHoraLima) require(sourceOf(path.resolve(DIR, '..', '..'), 'js/hora-lima.js'));
  if (!copia) {
    copia = fs.mkdtempSync(path.join(os.tmpdir(), 'norvek-wa-'));
    for (const f of fs.readdirSync(DIR).filter((n) => n.endsWith('.js'))) {
      const fuente = fs.readFileSync(path.join(DIR, f), 'utf8').replace(/(from\s+'\.\/[\w-]+)\.js'/g, "$1.mjs'");
      fs.writeFileSync(path.join(copia, f.replace(/\.js$/, '.mjs')), fuente);
    }
    process.on('exit', () => fs.rmSync(copia, { recursive: true, force: true }));
  }
  return import(pathToFileURL(path.join(copia, nombre.replace(/\.js$/, '.mjs'))).href);
}

module.exports = { importarWhatsApp };

'use strict';
// A WhatsApp centre module by its name in js/whatsapp/; NorvekHoraLima and NorvekPalabras,
// classic scripts the page loads before them, are published on the test's global first.
const { cargarEn, importarModulo } = require('./load-script');

async function importarWhatsApp(nombre) {
  if (!globalThis.NorvekHoraLima) cargarEn(globalThis, ['js/hora-lima.js']);
  if (!globalThis.NorvekPalabras) cargarEn(globalThis, ['js/norvek-palabras.js']);
  return importarModulo(`js/whatsapp/${nombre}`);
}

module.exports = { importarWhatsApp };

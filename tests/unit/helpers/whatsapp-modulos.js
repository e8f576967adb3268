'use strict';
// A WhatsApp centre module by its name in js/whatsapp/; NorvekHoraLima, a classic script the
// page loads before them, is published on the test's global first.
const { cargarEn, importarModulo } = require('./load-script');

async function importarWhatsApp(nombre) {
  if (!globalThis.NorvekHoraLima) cargarEn(globalThis, ['js/hora-lima.js']);
  return importarModulo(`js/whatsapp/${nombre}`);
}

module.exports = { importarWhatsApp };

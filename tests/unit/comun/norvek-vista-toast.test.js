'use strict';
// Toasts of the sale screen carry backend text (MensajeError, product and customer names);
// iziToast would insert it as markup.
const test = require('node:test');
const assert = require('node:assert');
const { cargarScripts } = require('../helpers/load-script');

test('sale-screen toasts show backend text as text', () => {
  const mostrados = [];
  const pagina = cargarScripts(['js/norvek-html.js', 'js/vista/registro.js']);
  pagina.window.iziToast = { error: (op) => mostrados.push(op) };
  pagina.window.NorvekVista.avisar('Producto <b>', 'No hay stock de <img src=x onerror=alert(1)>', 'error');
  assert.strictEqual(mostrados.length, 1);
  assert.ok(!mostrados[0].message.includes('<img'), mostrados[0].message);
  assert.ok(mostrados[0].message.includes('&lt;img'), mostrados[0].message);
  assert.strictEqual(mostrados[0].title, 'Producto &lt;b&gt;');
});

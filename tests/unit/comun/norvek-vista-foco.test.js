'use strict';
// A focus scheduled for when a panel shows runs late on a loaded machine; by then the cashier
// may be typing elsewhere, and the focus must not pull that typing into the scheduled field.
const test = require('node:test');
const assert = require('node:assert');
const { JSDOM } = require('jsdom');
const { cargarEn } = require('../helpers/load-script');

function pagina() {
  const dom = new JSDOM(
    `<!doctype html><body>
      <button id="abrir">Abrir</button>
      <input id="otro">
      <div id="panel" tabindex="-1"><input id="campo" value="12"></div>
    </body>`,
    { url: 'https://norvek.test/', runScripts: 'outside-only' }
  );
  const pendientes = [];
  dom.window.setTimeout = (fn, ms) => pendientes.push({ fn, ms });
  cargarEn(dom, ['js/norvek-alert.js', 'js/vista/registro.js']);
  const doc = dom.window.document;
  return {
    doc,
    window: dom.window,
    V: dom.window.NorvekVista,
    activo: () => doc.activeElement.id || doc.activeElement.tagName,
    vencer: () => pendientes.splice(0).forEach((p) => p.fn()),
    pendientes,
  };
}

test('a delayed focus takes its field only while the user has not moved to another one', async (t) => {
  const casos = [
    { caso: 'focus still where it was when scheduled', luego: () => {}, queda: 'campo' },
    { caso: 'focus left on the page itself', luego: (d) => d.activeElement.blur(), queda: 'campo' },
    { caso: 'the user already clicked the field', luego: (d) => d.getElementById('campo').focus(), queda: 'campo' },
    { caso: 'the panel around the field took the focus as it opened', luego: (d) => d.getElementById('panel').focus(), queda: 'campo' },
    { caso: 'the user moved to another field', luego: (d) => d.getElementById('otro').focus(), queda: 'otro' },
    { caso: 'the field left the page', luego: (d) => d.getElementById('campo').remove(), queda: 'abrir' },
  ];
  for (const { caso, luego, queda } of casos) {
    for (const porId of [true, false]) {
      await t.test(`${caso} (${porId ? 'by id' : 'by element'})`, () => {
        const p = pagina();
        p.doc.getElementById('abrir').focus();
        p.V.enfocarLuego(porId ? 'campo' : p.doc.getElementById('campo'), 220);
        assert.deepStrictEqual(p.pendientes.map((x) => x.ms), [220]);
        assert.strictEqual(p.activo(), 'abrir', 'nothing moves before the delay');
        luego(p.doc);
        p.vencer();
        assert.strictEqual(p.activo(), queda);
      });
    }
  }
});

test('an alert shown meanwhile keeps the keys until it closes, then the field has them', () => {
  const p = pagina();
  p.doc.getElementById('abrir').focus();
  p.V.enfocarLuego('campo', 150);
  p.window.norvekMostrarAlerta('Clave incorrecta.', 'Inventario');
  p.vencer();
  assert.strictEqual(p.doc.activeElement.className, 'norvek-alert-ok');
  p.doc.activeElement.click();
  assert.strictEqual(p.activo(), 'campo');
});

test('a delayed focus for an id not in the page does nothing; one asked to select selects the text', () => {
  const p = pagina();
  p.doc.getElementById('abrir').focus();
  p.V.enfocarLuego('noExiste', 0);
  p.V.enfocarLuego('campo', 0, { seleccionar: true });
  p.vencer();
  const campo = p.doc.getElementById('campo');
  assert.strictEqual(p.activo(), 'campo');
  assert.deepStrictEqual([campo.selectionStart, campo.selectionEnd], [0, 2]);
});

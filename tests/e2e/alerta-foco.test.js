'use strict';
// The alert box keeps the keyboard while it is on screen: a page that focuses the field the
// alert names, at once or a moment later, gets that field back when the alert closes, so Enter
// closes the alert and the next keys are typed into the field, not lost behind the alert.
const test = require('node:test');
const assert = require('node:assert');

const { iniciarEntorno } = require('./harness');

let entorno;
test.before(async () => {
  entorno = await iniciarEntorno();
});
test.after(async () => {
  if (entorno) await entorno.cerrar();
});

const enfocado = (pagina) => pagina.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.className));

test('a field focused after the alert waits for Enter on "Entendido", then takes the typed keys', async () => {
  const { pagina } = await entorno.abrirPuntoVenta();
  for (const demora of [null, 0, 200]) {
    await pagina.fill('#txtbuscarproducto', '');
    await pagina.evaluate((ms) => {
      const campo = document.getElementById('txtbuscarproducto');
      window.norvekMostrarAlerta('Escribe el nombre del producto.', 'Prueba');
      if (ms === null) campo.focus();
      else setTimeout(() => campo.focus(), ms);
    }, demora);
    await pagina.waitForSelector('#norvekAlertVisual.norvek-alert-visible');
    await pagina.waitForTimeout(400);
    assert.strictEqual(await enfocado(pagina), 'norvek-alert-ok', `focus ${demora} ms after the alert`);
    await pagina.keyboard.press('Enter');
    await pagina.waitForSelector('#norvekAlertVisual.norvek-alert-visible', { state: 'hidden' });
    assert.strictEqual(await enfocado(pagina), 'txtbuscarproducto', `focus ${demora} ms after the alert`);
    await pagina.keyboard.type('arroz');
    assert.strictEqual(await pagina.inputValue('#txtbuscarproducto'), 'arroz');
  }
});

'use strict';
// The page's confirmation dialogs with a dangerous choice: the focus starts on the safe one, so
// the Enter a cashier presses out of habit after EMITIR never emits the same sale a second time.
const test = require('node:test');
const assert = require('node:assert');

const { abrirPrimeraTarjeta, iniciarEntorno } = require('./harness');

let entorno;
test.before(async () => {
  entorno = await iniciarEntorno();
});
test.after(async () => {
  if (entorno) await entorno.cerrar();
});

const documentos = async () => (await entorno.sandbox.control('/__test/documents', { limit: 100 })).items;

async function venderUnaTarjeta(pagina) {
  await abrirPrimeraTarjeta(pagina);
  await pagina.click('#btnagregarproducto');
  await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
  await pagina.click('#btnpagarExacto');
  await pagina.waitForFunction(() => document.getElementById('txtpagado').textContent.trim() !== '');
  await pagina.click('#btnemitircard');
}

test('Enter at "Venta duplicada detectada" keeps the sale unemitted; the button must be chosen to duplicate it', async () => {
  await entorno.sandbox.control('/__test/reset');
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { nombreticketera: 'principal1' } });
  await venderUnaTarjeta(pagina);
  await pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: 'Venta concretada' }).waitFor();
  await pagina.keyboard.press('Enter');
  await pagina.waitForSelector('#norvekAlertVisual.norvek-alert-visible', { state: 'hidden' });
  assert.strictEqual((await documentos()).length, 1);

  await venderUnaTarjeta(pagina);
  const dialogo = pagina.getByRole('dialog').filter({ hasText: 'Venta duplicada detectada' });
  await dialogo.waitFor();
  await pagina.waitForFunction(() => document.activeElement && document.activeElement.closest('.norvek-dialog-card'));
  assert.strictEqual(await pagina.evaluate(() => document.activeElement.textContent), 'No emitir');
  await pagina.keyboard.press('Enter');
  await dialogo.waitFor({ state: 'detached' });
  await pagina.waitForFunction(() => !document.getElementById('btnemitircard').disabled);
  assert.strictEqual((await documentos()).length, 1);
  assert.strictEqual(await pagina.locator('#tbodyproductos .countable').count(), 1, 'the cart stays for the cashier to decide');
});

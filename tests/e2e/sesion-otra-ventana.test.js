'use strict';
// Two windows of the program share one local storage: a sign-in or a sign-out in one is told at
// once in the other, which shows the cashier it now sells as, never the former one.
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

async function alerta(pagina, titulo) {
  const caja = pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: titulo });
  await caja.waitFor();
  const texto = (await caja.locator('.norvek-alert-message').textContent()).trim();
  await caja.getByRole('button', { name: 'Entendido' }).click();
  return texto;
}

test('a sign-in in another window is told in this one, whose footer names the new cashier; a sign-out there too', async () => {
  const { contexto, pagina } = await entorno.abrirPuntoVenta({ sesion: { nombrevendedor: 'MARIA LOPEZ', gsCodigoVendedor: '2' } });
  assert.match(await pagina.textContent('#txtdatos'), /Vendedor: MARIA LOPEZ/);
  const otra = await contexto.newPage();
  await otra.goto(entorno.url('index.html'));
  // What a sign-in writes, key by key.
  await otra.evaluate(() => {
    for (const [k, v] of [['gsCodigoVendedor', '3'], ['nombrevendedor', 'JUAN PÉREZ'], ['gsCod_Alma_Caja', '2'], ['nombrecaja', 'CAJA 02']]) localStorage.setItem(k, v);
  });
  assert.strictEqual(await alerta(pagina, 'Sesión cambiada'), 'Se inició sesión en otra ventana de Norvek Pro. Desde ahora esta ventana también vende como JUAN PÉREZ, en CAJA 02 y ALMACÉN PRINCIPAL.');
  assert.match(await pagina.textContent('#txtdatos'), /Caja: CAJA 02 · Vendedor: JUAN PÉREZ/);

  // Keys of this window only (a theme, the printer) change nothing.
  await otra.evaluate(() => localStorage.setItem('norvekTablaCaracteres', 'pc858'));
  await pagina.waitForTimeout(800);
  assert.strictEqual(await pagina.locator('#norvekAlertVisual.norvek-alert-visible').count(), 0);

  await otra.evaluate(() => ['gstoken', 'gsCodigoVendedor', 'nombrevendedor'].forEach((k) => localStorage.removeItem(k)));
  assert.match(await alerta(pagina, 'Sesión cerrada'), /La sesión se cerró en otra ventana/);
  await contexto.close();
});

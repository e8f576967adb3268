'use strict';
// The customer and the payment around a sale, in the real sale screen against the sandbox:
// lookups that fail, a typed number that must survive EMITIR, amounts typed with a decimal
// comma, and payments that must be refused.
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

// A RUC with a right check digit that the sandbox's identity registry does not know.
function rucValido(base) {
  const pesos = [5, 4, 3, 2, 7, 6, 5, 4, 3, 2];
  const suma = [...base].reduce((s, d, i) => s + Number(d) * pesos[i], 0);
  return base + ((11 - (suma % 11)) % 10);
}
const RUC_DESCONOCIDO = rucValido('2055555555');

// The sale screen printing to a named queue; emisiones(): the EmitirV3 posts sent.
async function abrir({ rutas = [] } = {}) {
  const abierto = await entorno.abrirPuntoVenta({ sesion: { nombreticketera: 'principal1', norvekUsarBluetooth: 'false' }, rutas });
  return { ...abierto, emisiones: abierto.red.emisiones };
}

async function agregarLinea(pagina, precio) {
  await abrirPrimeraTarjeta(pagina);
  if (precio !== undefined) await pagina.fill('#txtpreioventa', precio);
  await pagina.click('#btnagregarproducto');
  await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
}

async function abrirComprobante(pagina) {
  await pagina.click('#btncomprobante');
  await pagina.waitForSelector('#offcanvasWithBackdrop.show');
}

async function abrirPago(pagina) {
  await pagina.click('#btnpagarModal');
  await pagina.waitForSelector('#offcanvasWithBackdroppagar.show');
  await pagina.waitForFunction(() => document.activeElement && document.activeElement.id === 'txtmontopagado');
}

const alerta = (pagina) => pagina.locator('#norvekAlertVisual.norvek-alert-visible');
const toast = (pagina, texto) => pagina.locator('.iziToast-message', { hasText: texto });
const logs = (pagina) => pagina.evaluate(() => window.norvekObtenerLogsServicio());

test('an unknown RUC keeps its number and says why; EMITIR asks for a name instead of swapping in CLIENTES VARIOS', async () => {
  const { contexto, pagina, emisiones, errores } = await abrir();
  try {
    await agregarLinea(pagina);
    await pagina.click('#btnpagarExacto');
    await abrirComprobante(pagina);
    await pagina.fill('#txtNumeroDni', '');
    // Typed key by key, as a cashier does: the field passes through 8 digits on the way.
    await pagina.type('#txtNumeroDni', RUC_DESCONOCIDO);
    await pagina.locator('#avisoRuc', { hasText: `No se encontraron datos para el documento ${RUC_DESCONOCIDO}.` }).waitFor();
    assert.strictEqual(await pagina.inputValue('#txtNumeroDni'), RUC_DESCONOCIDO);
    assert.strictEqual(await pagina.inputValue('#cbodocventa'), '01');
    assert.strictEqual(await pagina.inputValue('#txtrazonsocial'), '');

    await pagina.click('#btncomprobanteaceptar');
    await pagina.waitForSelector('#offcanvasWithBackdrop', { state: 'hidden' });
    await pagina.click('#btnemitircard');
    await alerta(pagina).filter({ hasText: 'Cliente sin nombre' }).waitFor();
    assert.match(await alerta(pagina).textContent(), new RegExp(`El documento ${RUC_DESCONOCIDO} no tiene nombre de cliente`));
    assert.strictEqual(await pagina.inputValue('#txtNumeroDni'), RUC_DESCONOCIDO);
    assert.strictEqual(await pagina.inputValue('#txtrazonsocial'), '');
    assert.strictEqual(await pagina.inputValue('#cbodocventa'), '01');
    assert.strictEqual(await pagina.isEnabled('#btnemitircard'), true);
    assert.deepStrictEqual(emisiones(), []);
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('a network failure at customer lookup and resolution reaches the cashier in Spanish; the browser text stays in the log', async () => {
  const { contexto, pagina, emisiones } = await abrir({
    rutas: [[/ConsultaRucDniV2/, (ruta) => ruta.abort('failed')]],
  });
  try {
    await agregarLinea(pagina);
    await pagina.click('#btnpagarExacto');
    await abrirComprobante(pagina);
    await pagina.fill('#txtNumeroDni', '40123456');
    await pagina.locator('#avisoRuc', { hasText: 'No se pudo consultar el cliente.' }).waitFor();
    await pagina.fill('#txtrazonsocial', 'ROSA QUISPE');
    await pagina.click('#btncomprobanteaceptar');
    await pagina.waitForSelector('#offcanvasWithBackdrop', { state: 'hidden' });

    await pagina.click('#btnemitircard');
    await alerta(pagina).filter({ hasText: 'No se pudo validar el cliente antes de emitir.' }).waitFor();
    assert.doesNotMatch(await alerta(pagina).textContent(), /fetch|failed|ERR_/i);
    assert.deepStrictEqual(emisiones(), []);
    const entrada = (await logs(pagina)).find((e) => e.origen === 'resolverCodigoClienteV2');
    assert.ok(entrada && entrada.nivel === 'ERROR', 'the resolution failure is logged');
    assert.match(entrada.detalle, /fetch|ERR_FAILED/i, 'with the browser text for support');
  } finally {
    await contexto.close();
  }
});

test('amounts typed with a decimal comma: a mixed payment of "27,25" + "10,75" pays 38.00; an empty paid amount is refused', async () => {
  const { contexto, pagina, errores } = await abrir();
  try {
    await agregarLinea(pagina, '38.00');
    assert.strictEqual(await pagina.textContent('#txttotalventa'), '38.00');
    await abrirPago(pagina);

    await pagina.selectOption('#cbotipopago', 'EFECTIVO');
    assert.strictEqual(await pagina.inputValue('#txtmontopagado'), '');
    await pagina.click('#btnpagarmodal');
    await toast(pagina, 'El monto pagado es invalido!').waitFor();
    assert.ok(await pagina.isVisible('#offcanvasWithBackdroppagar.show'), 'the panel stays open');
    assert.strictEqual(await pagina.textContent('#txtpagado'), '');

    await pagina.selectOption('#cbotipopago', 'MIXTO');
    await pagina.waitForSelector('#inputYAPE');
    await pagina.fill('#inputYAPE', '27,25');
    await pagina.fill('#inputEFECTIVO', '10,75');
    assert.strictEqual(await pagina.inputValue('#txtmontopagado'), '38.00');
    await pagina.click('#btnpagarmodal');
    await pagina.waitForSelector('#offcanvasWithBackdroppagar', { state: 'hidden' });
    assert.strictEqual(await pagina.textContent('#txtpagado'), '38.00');
    assert.strictEqual(await pagina.textContent('#txtvuelto'), '0.00');

    // Reopened with the split still there, the amount received still gets the focus.
    await abrirPago(pagina);
    assert.strictEqual(await pagina.inputValue('#inputYAPE'), '27,25');
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('after a sale neither Pagar EC nor the payment panel takes a payment for the empty cart', async () => {
  const { contexto, pagina, emisiones } = await abrir();
  try {
    await agregarLinea(pagina);
    await pagina.click('#btnpagarExacto');
    const pagado = await pagina.textContent('#txttotalventa');
    await pagina.click('#btnemitircard');
    await alerta(pagina).filter({ hasText: 'Venta concretada' }).waitFor();
    assert.strictEqual(emisiones().length, 1);
    // The screen is cleared once the print is on its way, behind the alert.
    await pagina.waitForFunction(() => document.querySelectorAll('#tbodyproductos tr').length === 0);
    assert.strictEqual(await pagina.textContent('#txtdocumentoventa'), 'TICKET NOTA DE VENTA');

    await pagina.click('#norvekAlertVisual .norvek-alert-ok');
    await pagina.click('#btnpagarExacto');
    await toast(pagina, 'Agregue productos antes de pagar.').waitFor();
    assert.strictEqual(await pagina.textContent('#txtpagado'), '');

    await abrirPago(pagina);
    await pagina.fill('#txtmontopagado', pagado);
    await pagina.click('#btnpagarmodal');
    await pagina.waitForFunction(() => document.querySelectorAll('.iziToast-message').length >= 2);
    assert.strictEqual(await pagina.textContent('#txtpagado'), '');
  } finally {
    await contexto.close();
  }
});

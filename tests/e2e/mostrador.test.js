'use strict';
// Money at the counter: what the cashier is charged, shown and told, end to end against the
// sandbox (rounding, reused items, scanned products and stock, pre-sales, annulments, the past
// sales panel and the sale's closing alerts).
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

const control = (ruta, cuerpo) => entorno.sandbox.control(ruta, cuerpo);
const documentos = async () => (await control('/__test/documents', { limit: 100 })).items;
const documento = async (id) => (await control('/__test/document', { id })).document;
const alerta = (pagina) => pagina.locator('#norvekAlertVisual.norvek-alert-visible');
const cerrarAlerta = (pagina) => pagina.locator('#norvekAlertVisual').getByRole('button', { name: 'Entendido' }).click();

// Bodies the page posts to the sandbox's hosts, in order.
function registrarPeticiones(pagina) {
  const lista = [];
  pagina.on('request', (r) => {
    if (r.method() !== 'POST' || !/:61869\//.test(r.url())) return;
    let cuerpo = r.postData() || '';
    try {
      cuerpo = JSON.parse(cuerpo);
    } catch (_) {
      /* kept as text */
    }
    lista.push({ url: r.url(), ruta: new URL(r.url()).pathname, cuerpo });
  });
  return {
    todas: () => lista,
    ruta: (ruta) => lista.filter((p) => p.ruta === ruta),
    procedimiento: (nombre) => lista.filter((p) => p.cuerpo && p.cuerpo.procedure === nombre),
  };
}

async function abrir({ sesion = {}, rutas = [], antes } = {}) {
  let red;
  const r = await entorno.abrirPuntoVenta({
    sesion,
    rutas,
    antes: async (contexto, pagina) => {
      red = registrarPeticiones(pagina);
      if (antes) await antes(contexto, pagina);
    },
  });
  return { ...r, red };
}

// The first card's product at the quantity and price typed in its dialog, then Agregar.
async function agregarPrimera(pagina, { cantidad, precio } = {}) {
  await abrirPrimeraTarjeta(pagina);
  if (precio !== undefined) await pagina.fill('#txtpreioventa', precio);
  if (cantidad !== undefined) await pagina.fill('#txtcantidad', cantidad);
  const total = await pagina.inputValue('#txttotalproducto');
  await pagina.click('#btnagregarproducto');
  await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
  return total;
}

async function pagarExactoYEmitir(pagina) {
  await pagina.click('#btnpagarExacto');
  await pagina.waitForFunction(() => document.getElementById('txtpagado').textContent.trim() !== '');
  await pagina.click('#btnemitircard');
  await alerta(pagina).filter({ hasText: 'Venta concretada' }).waitFor();
}

const celdas = (pagina) =>
  pagina.$$eval('#tbodyproductos .countable', (cs) => cs.map((c) => ({ texto: c.textContent.trim(), ntotal: c.getAttribute('ntotal'), nprecio: c.getAttribute('nprecio') })));

test('half a céntimo rounds up: 0.75 × S/ 6.30 is S/ 4.73 in the dialog, the cart, the total, the body and the stored sale', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await abrir();
  try {
    const enDialogo = await agregarPrimera(pagina, { cantidad: '0.75', precio: '6.30' });
    assert.strictEqual(enDialogo, '4.73');
    assert.deepStrictEqual(await celdas(pagina), [{ texto: 'S/ 4.73', ntotal: '4.73', nprecio: '6.30' }]);
    assert.strictEqual((await pagina.textContent('#txttotalventa')).trim(), '4.73');
    await pagarExactoYEmitir(pagina);
    const [envio] = red.ruta('/Norvek/EmitirV3').map((p) => p.cuerpo);
    assert.strictEqual(envio.NTOTAL, 4.73);
    assert.strictEqual(envio.CTOTALTEXTO, 'Son : 4.73 soles');
    assert.strictEqual(envio.DetalleComprobante[0].NVENTATOTAL, '4.73');
    assert.strictEqual(envio.PagoCabs[0].NMONTOVENTA, 4.73);
    const [d] = await documentos();
    assert.strictEqual((await documento(d.NCODFACTURA)).total, 4.73);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('"Usar ítems" of 0.75 kg at S/ 6.30 brings back S/ 6.30, so 2 kg cost S/ 12.60', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await abrir();
  try {
    await agregarPrimera(pagina, { cantidad: '0.75', precio: '6.30' });
    await pagarExactoYEmitir(pagina);
    await cerrarAlerta(pagina);
    const [d] = await documentos();
    const doc = await documento(d.NCODFACTURA);
    await pagina.evaluate((p) => window.appOstravin.confirmarUsoItems(p), { ncodigo: doc.NCODFACTURA, comprobantebuscar: doc.CNUMFACTURA });
    await pagina.locator('#modalMenuVenta.show').waitFor();
    await pagina.click('#btnMenuUsarItems');
    await alerta(pagina).filter({ hasText: '1 ítem(s) agregados a la venta actual.' }).waitFor();
    assert.deepStrictEqual(await celdas(pagina), [{ texto: 'S/ 4.73', ntotal: '4.73', nprecio: '6.30' }]);
    await cerrarAlerta(pagina);
    // The line's edit button: 2 kg at the price brought back.
    await pagina.click('#tbodyproductos [name="editarproducto"]');
    await pagina.locator('#staticBackdrop.show').waitFor();
    await pagina.fill('#txtcantidad', '2');
    assert.strictEqual(await pagina.inputValue('#txttotalproducto'), '12.60');
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

function ean13(doce) {
  const suma = [...doce].reduce((s, d, i) => s + Number(d) * (i % 2 ? 3 : 1), 0);
  return doce + ((10 - (suma % 10)) % 10);
}
// The demo seed gives product n the barcode 775 + n on nine digits + check digit.
const codigoDemo = (producto) => ean13(`775${String(producto).padStart(9, '0')}`);
const toast = (pagina, texto) => pagina.locator('.iziToast-message', { hasText: texto });

// Keystrokes as a handheld scanner sends them, outside any field; resolves with the lookup's answer.
async function escanear(pagina, codigo) {
  const respuesta = pagina.waitForResponse((r) => r.url().includes('/BuscarCodBar?'));
  await pagina.evaluate(() => document.activeElement && document.activeElement.blur());
  await pagina.keyboard.type(codigo, { delay: 5 });
  await pagina.keyboard.press('Enter');
  return respuesta;
}

async function conLector(sesion = {}, reglas = {}) {
  await control('/__test/company', { code: 'DEMO', rule_codigo_barra: 'si', ...reglas });
  const r = await abrir({ sesion });
  await r.pagina.waitForFunction(() => window.NorvekSystemConfig.estado().estado !== 'cargando');
  return r;
}

test('a scanned product over its stock with the stock switch on is refused and not added', async () => {
  await control('/__test/reset');
  const producto = '149';
  const { stock } = await control('/__test/stock', { product: Number(producto), warehouse: 1 });
  const { contexto, pagina } = await conLector({}, { rule_stock_obligatorio: 'si' });
  try {
    // The whole stock is already in the cart, through the bulk add and its own check.
    const agregados = await pagina.evaluate(
      ([codigo, cantidad]) => window.norvekUsarItemsVenta([{ codigo, descripcion: 'ARROZ', cantidad, precio: 4.5 }]),
      [producto, stock]
    );
    assert.strictEqual(agregados, 1);
    await escanear(pagina, codigoDemo(producto));
    await pagina.waitForSelector('#modalStockAlert.show');
    assert.match(await pagina.textContent('#stockAlertMensaje'), new RegExp(`Se solicitaron ${stock + 1} `));
    const lineas = await pagina.$$eval('#tbodyproductos .countable', (cs) => cs.map((c) => c.getAttribute('ncantidad')));
    assert.deepStrictEqual(lineas.map(Number), [stock], 'the scan added nothing');
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('a scan that finds nothing or fails is told on screen, with the block vibration', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await conLector();
  try {
    await pagina.evaluate(() => {
      window.__vibraciones = 0;
      navigator.vibrate = () => (window.__vibraciones += 1) > 0;
    });
    await escanear(pagina, '7759999999999');
    await toast(pagina, 'El código 7759999999999 no corresponde a ningún producto.').waitFor();
    assert.ok((await pagina.evaluate(() => window.__vibraciones)) >= 1, 'the block vibration');

    // Delimiters, quotes and 200 characters, as the camera may read them: looked up encoded,
    // refused cleanly.
    const raro = `77|5¬0"1'${'9'.repeat(192)}`;
    const esperada = pagina.waitForResponse((r) => r.url().includes('/BuscarCodBar?'));
    await pagina.evaluate((c) => window.NorvekVenta.addToTable(c), raro);
    const respuesta = await esperada;
    const consulta = new URL(respuesta.url());
    assert.strictEqual(consulta.searchParams.get('codbar'), raro);
    assert.ok(!respuesta.url().includes('|') && !respuesta.url().includes('"'), respuesta.url());
    await toast(pagina, `El código 77|5¬0"1'${'9'.repeat(31)}… no corresponde a ningún producto.`).waitFor();

    // A failed lookup is not taken for an unknown code.
    await control('/__test/fault', { route: '/Norvek/BuscarCodBar', kind: 'status', status: 503, count: 1 });
    await escanear(pagina, codigoDemo('149'));
    await toast(pagina, 'No se pudo buscar el código').waitFor();
    assert.strictEqual(await pagina.locator('#tbodyproductos .countable').count(), 0);

    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('with the reader switched off two scans give one notice and no lookup', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await abrir();
  try {
    await pagina.waitForFunction(() => window.NorvekSystemConfig.estado().estado !== 'cargando');
    assert.strictEqual(await pagina.textContent('#lblpistola'), 'Desactivado');
    for (const codigo of [codigoDemo('149'), codigoDemo('150')]) {
      await pagina.evaluate(() => document.activeElement && document.activeElement.blur());
      await pagina.keyboard.type(codigo, { delay: 5 });
      await pagina.keyboard.press('Enter');
    }
    const aviso = toast(pagina, 'El lector de código de barras está desactivado: actívelo con el botón "Código de barra".');
    await aviso.first().waitFor();
    await pagina.waitForTimeout(300);
    assert.strictEqual(await aviso.count(), 1);
    assert.strictEqual(red.todas().filter((p) => p.ruta.includes('BuscarCodBar')).length, 0);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

'use strict';
// Money at the counter: what the cashier is charged, shown and told, end to end against the
// sandbox (rounding, reused items, scanned products and stock, pre-sales, annulments, the past
// sales panel and the sale's closing alerts).
const test = require('node:test');
const assert = require('node:assert');

const { abrirPrimeraTarjeta, esperarMostrado, iniciarEntorno } = require('./harness');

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
// Closes every alert waiting in turn.
async function cerrarAlertas(pagina) {
  while (await alerta(pagina).count()) await cerrarAlerta(pagina);
}
const dialogo = (pagina, titulo) => pagina.locator('.norvek-dialog-card', { has: pagina.locator('.norvek-dialog-title', { hasText: titulo }) });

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
  const { contexto, pagina, red } = await entorno.abrirPuntoVenta();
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
  const { contexto, pagina } = await entorno.abrirPuntoVenta();
  try {
    await agregarPrimera(pagina, { cantidad: '0.75', precio: '6.30' });
    await pagarExactoYEmitir(pagina);
    await cerrarAlertas(pagina);
    const [d] = await documentos();
    const doc = await documento(d.NCODFACTURA);
    await pagina.evaluate((p) => window.appOstravin.confirmarUsoItems(p), { ncodigo: doc.NCODFACTURA, comprobantebuscar: doc.CNUMFACTURA });
    await pagina.locator('#modalMenuVenta.show').waitFor();
    await pagina.click('#btnMenuUsarItems');
    await alerta(pagina).filter({ hasText: '1 ítem agregado a la venta actual.' }).waitFor();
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
  const r = await entorno.abrirPuntoVenta({ sesion });
  await r.pagina.waitForFunction(() => window.NorvekSystemConfig.estado().estado !== 'cargando');
  return r;
}

test('a scanned product over its stock with the stock switch on is refused and not added', async () => {
  await control('/__test/reset');
  const producto = '101'; // ARROZ SUPERIOR X KG, sold by weight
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
    // In the product's unit, kilograms.
    assert.ok((await pagina.textContent('#stockAlertMensaje')).includes(`Se solicitaron ${(stock + 1).toFixed(3)} kg pero solo hay ${stock.toFixed(3)} kg disponibles.`));
    const lineas = await pagina.$$eval('#tbodyproductos .countable', (cs) => cs.map((c) => c.getAttribute('ncantidad')));
    assert.deepStrictEqual(lineas.map(Number), [stock], 'the scan added nothing');
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

// ---- the stock check counts what the cart already holds ----------------------------------------

const lineasCarrito = (pagina) =>
  pagina.$$eval('#tbodyproductos .countable', (cs) => cs.map((c) => [c.getAttribute('cproductodesc'), Number(c.getAttribute('ncantidad'))]));

// Waits for the product dialog to finish opening (Bootstrap ignores a hide asked for earlier).
const esperarDialogo = (pagina, abrirlo) => esperarMostrado(pagina, 'staticBackdrop', abrirlo);

// Agregar with the quantity typed; answers 'agregado' when the dialog closed, 'stock' when the
// stock alert came up instead (the alert is then closed, the dialog left open).
async function agregarEnDialogo(pagina, cantidad, { cortesia = false } = {}) {
  if (cortesia) await pagina.check('#chkproductocortesia');
  await pagina.fill('#txtcantidad', String(cantidad));
  await pagina.click('#btnagregarproducto');
  const r = await Promise.race([
    pagina.waitForSelector('#staticBackdrop', { state: 'hidden' }).then(() => 'agregado'),
    pagina.waitForSelector('#modalStockAlert.show').then(() => 'stock'),
  ]);
  if (r === 'stock') {
    const texto = (await pagina.textContent('#stockAlertMensaje')).trim();
    await pagina.locator('#modalStockAlert').getByRole('button', { name: 'Cerrar' }).last().click();
    await pagina.waitForSelector('#modalStockAlert', { state: 'hidden' });
    return { r, texto };
  }
  return { r };
}

async function tocarPrimera(pagina, cantidad, opciones) {
  await esperarDialogo(pagina, () => pagina.locator('#product-form .norvek-tarjeta').first().click());
  return agregarEnDialogo(pagina, cantidad, opciones);
}

async function editarLinea(pagina, indice, cantidad) {
  await esperarDialogo(pagina, () => pagina.locator('#tbodyproductos [name="editarproducto"]').nth(indice).click());
  return agregarEnDialogo(pagina, cantidad);
}

// The first card's product, its stock in warehouse 1 and the stock alert's wording in its unit.
async function primerProductoConStock(pagina) {
  await pagina.waitForSelector('#product-form .norvek-tarjeta');
  await esperarDialogo(pagina, () => pagina.locator('#product-form .norvek-tarjeta').first().click());
  const codigo = await pagina.getAttribute('#txtNombreProducto', 'ncodproducto');
  const nombre = await pagina.inputValue('#txtNombreProducto');
  await pagina.click('#staticBackdrop .btn-close');
  await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
  const { stock } = await control('/__test/stock', { product: Number(codigo), warehouse: 1 });
  const enUnidad = (n) => (/\bX KG\b/.test(nombre) ? `${n.toFixed(3)} kg` : `${n} ${n === 1 ? 'unidad' : 'unidades'}`);
  const disponibles = enUnidad(stock).endsWith(' unidad') ? 'disponible' : 'disponibles';
  const mensaje = (pedido) => `Se solicitaron ${enUnidad(pedido)} pero solo hay ${enUnidad(stock)} ${disponibles}.`;
  return { codigo, nombre, stock, mensaje };
}

test('with the stock switch on, a card tap counts what the cart already holds of the product', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await conLector({}, { rule_stock_obligatorio: 'si' });
  try {
    const { nombre, stock, mensaje } = await primerProductoConStock(pagina);
    assert.ok(stock > 3, `the first product has stock (${stock})`);
    assert.deepStrictEqual(await tocarPrimera(pagina, stock - 1), { r: 'agregado' });
    // The dialog replaces its own line, so tapping again for 2 is 2 in the cart, not stock + 1.
    assert.deepStrictEqual(await tocarPrimera(pagina, 2), { r: 'agregado' });
    assert.deepStrictEqual(await lineasCarrito(pagina), [[nombre, 2]]);
    assert.deepStrictEqual(await tocarPrimera(pagina, stock - 1), { r: 'agregado' });
    // A courtesy tap is a second line drawing on the same stock: refused, the first line alone.
    assert.deepStrictEqual(await tocarPrimera(pagina, 2, { cortesia: true }), { r: 'stock', texto: `El producto "${nombre} (cortesia)" no tiene suficiente stock. ${mensaje(stock + 1)}` });
    await pagina.click('#staticBackdrop .btn-close');
    await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
    assert.deepStrictEqual(await lineasCarrito(pagina), [[nombre, stock - 1]]);
    // Up to the stock exactly is sold.
    assert.deepStrictEqual(await tocarPrimera(pagina, 1, { cortesia: true }), { r: 'agregado' });
    assert.deepStrictEqual(await lineasCarrito(pagina), [[nombre, stock - 1], [`${nombre} (cortesia)`, 1]]);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('with the stock switch on, a scan after a tap and an edit of a line count the whole cart', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await conLector({}, { rule_stock_obligatorio: 'si' });
  try {
    const { codigo, nombre, stock, mensaje } = await primerProductoConStock(pagina);
    assert.deepStrictEqual(await tocarPrimera(pagina, stock - 2), { r: 'agregado' });
    assert.deepStrictEqual(await tocarPrimera(pagina, 1, { cortesia: true }), { r: 'agregado' });
    // One more by the reader fits exactly; the next does not.
    const escaneo = await escanear(pagina, codigoDemo(codigo));
    assert.ok(escaneo.ok());
    await pagina.waitForFunction((n) => document.querySelector('#tbodyproductos .countable').getAttribute('ncantidad') === String(n), stock - 1);
    await escanear(pagina, codigoDemo(codigo));
    await pagina.waitForSelector('#modalStockAlert.show');
    assert.ok((await pagina.textContent('#stockAlertMensaje')).includes(mensaje(stock + 1)));
    await pagina.locator('#modalStockAlert').getByRole('button', { name: 'Cerrar' }).last().click();
    await pagina.waitForSelector('#modalStockAlert', { state: 'hidden' });
    assert.deepStrictEqual(await lineasCarrito(pagina), [[nombre, stock - 1], [`${nombre} (cortesia)`, 1]]);
    // Editing the paid line: lowering it is fine, raising it past what the courtesy line leaves is not.
    assert.deepStrictEqual(await editarLinea(pagina, 0, stock - 3), { r: 'agregado' });
    const refusal = await editarLinea(pagina, 0, stock);
    assert.deepStrictEqual(refusal, { r: 'stock', texto: `El producto "${nombre}" no tiene suficiente stock. ${mensaje(stock + 1)}` });
    await pagina.click('#staticBackdrop .btn-close');
    await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
    assert.deepStrictEqual(await lineasCarrito(pagina), [[nombre, stock - 3], [`${nombre} (cortesia)`, 1]]);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('with the stock switch on, a presentation and its base product take from one stock', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await conLector({}, { rule_stock_obligatorio: 'si' });
  try {
    const { nombre, stock, mensaje } = await primerProductoConStock(pagina);
    assert.strictEqual(nombre, 'ARROZ SUPERIOR X KG');
    const bolsa = { codigo: '413', descripcion: 'ARROZ SUPERIOR BOLSA 250 G', precio: 1.2 }; // 4 bags per kg
    const usar = (items) =>
      pagina.evaluate((lista) => window.norvekUsarItemsVenta(lista).then(String, (e) => `${e.message} ${e.stockModalMostrado}`), items);
    const cerrarStock = async () => {
      await pagina.waitForSelector('#modalStockAlert.show');
      const texto = (await pagina.textContent('#stockAlertMensaje')).trim();
      await pagina.locator('#modalStockAlert').getByRole('button', { name: 'Cerrar' }).last().click();
      await pagina.waitForSelector('#modalStockAlert', { state: 'hidden' });
      return texto;
    };
    // The whole stock by the kilo, then one bag.
    assert.strictEqual(await usar([{ codigo: '101', descripcion: nombre, cantidad: stock, precio: 4.5 }]), '1');
    assert.strictEqual(await usar([{ ...bolsa, cantidad: 1 }]), `${bolsa.descripcion} no tiene stock suficiente. No se cargó ningún ítem. true`);
    assert.ok((await cerrarStock()).endsWith(`Se solicitaron ${stock * 4 + 1} unidades pero solo hay ${stock * 4} unidades disponibles.`));
    assert.deepStrictEqual(await lineasCarrito(pagina), [[nombre, stock]]);
    // The other way round: four bags are a kilo, so a tap for the whole stock is one kilo too many.
    await pagina.evaluate(() => window.NorvekVenta.ui.clearVenta());
    assert.strictEqual(await usar([{ ...bolsa, cantidad: 4 }]), '1');
    assert.deepStrictEqual(await tocarPrimera(pagina, stock), { r: 'stock', texto: `El producto "${nombre}" no tiene suficiente stock. ${mensaje(stock + 1)}` });
    await pagina.click('#staticBackdrop .btn-close');
    await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
    assert.deepStrictEqual(await tocarPrimera(pagina, stock - 1), { r: 'agregado' });
    // Both in one bulk add: the bags count against the kilos checked just before them.
    await pagina.evaluate(() => window.NorvekVenta.ui.clearVenta());
    assert.match(await usar([{ codigo: '101', descripcion: nombre, cantidad: stock, precio: 4.5 }, { ...bolsa, cantidad: 1 }]), /no tiene stock suficiente/);
    await cerrarStock();
    assert.deepStrictEqual(await lineasCarrito(pagina), []);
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
  const { contexto, pagina, red } = await entorno.abrirPuntoVenta();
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

test('with no printer the sale alert, with total, paid and change, comes first and the printer warning after it', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await entorno.abrirPuntoVenta();
  try {
    await agregarPrimera(pagina, { cantidad: '0.75', precio: '6.30' });
    await pagina.click('#btnpagarModal');
    await pagina.waitForSelector('#offcanvasWithBackdroppagar.show');
    await pagina.fill('#txtmontopagado', '10');
    await pagina.click('#btnpagarmodal');
    await pagina.waitForFunction(() => document.getElementById('txtvuelto').textContent.trim() === '5.27');
    await pagina.click('#btnemitircard');
    await alerta(pagina).filter({ hasText: 'Venta concretada' }).waitFor();
    const [d] = await documentos();
    const texto = await pagina.textContent('#norvekAlertVisual .norvek-alert-message');
    assert.strictEqual(texto, `Venta concretada ${d.NCODFACTURA}\nTotal: S/ 4.73\nPagado: S/ 10.00\nVuelto: S/ 5.27`);
    // The sale is already cleared behind it.
    assert.strictEqual((await pagina.textContent('#txtvuelto')).trim(), '');
    await cerrarAlerta(pagina);
    await alerta(pagina).filter({ hasText: 'Configura el nombre de la ticketera o activa Bluetooth antes de imprimir.' }).waitFor();
    assert.strictEqual((await pagina.textContent('#norvekAlertVisual .norvek-alert-title')).trim(), 'Ticketera no configurada');
    await cerrarAlerta(pagina);
    assert.strictEqual(await alerta(pagina).count(), 0);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('Separar: "Pedido concretado" first and the cart cleared; the same cart at EMITIR asks before it is sold too', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await entorno.abrirPuntoVenta();
  const carrito = [{ codigo: '101', descripcion: 'ARROZ SUPERIOR X KG', cantidad: 2, precio: 4.5 }];
  try {
    await pagina.evaluate((items) => window.norvekUsarItemsVenta(items), carrito);
    await pagina.click('#btnSeparar');
    await alerta(pagina).filter({ hasText: 'Pedido concretado' }).waitFor();
    assert.strictEqual(await pagina.locator('.norvek-dialog-card').count(), 0, 'no question above the alert');
    assert.strictEqual(await pagina.locator('#tbodyproductos .countable').count(), 0, 'nothing left to emit');
    assert.strictEqual((await pagina.textContent('#txttotalventa')).trim(), '0.00');
    await cerrarAlertas(pagina);

    // The cashier puts the same goods in again and presses EMITIR.
    await pagina.evaluate((items) => window.norvekUsarItemsVenta(items), carrito);
    await pagina.click('#btnpagarExacto');
    await pagina.click('#btnemitircard');
    const pregunta = dialogo(pagina, 'Venta igual a una preventa');
    await pregunta.waitFor();
    const [pre] = await documentos();
    assert.match(await pregunta.textContent(), new RegExp(`preventa ${pre.NCODFACTURA} separada hace 0 min \\(S/ 9\\.00\\)`));
    await pregunta.locator('.norvek-dialog-cancel').click();
    await pregunta.waitFor({ state: 'detached' });
    assert.strictEqual(red.ruta('/Norvek/EmitirV3').length, 0, 'declined: nothing emitted');
    assert.strictEqual(await pagina.locator('#tbodyproductos .countable').count(), 1);

    // Collecting the pre-sale is a reason to go on.
    await pagina.click('#btnemitircard');
    await dialogo(pagina, 'Venta igual a una preventa').locator('.norvek-dialog-confirm', { hasText: 'Emitir de todas formas' }).click();
    await alerta(pagina).filter({ hasText: 'Venta concretada' }).waitFor();
    assert.strictEqual(red.ruta('/Norvek/EmitirV3').length, 1);

    // Other goods are not that pre-sale.
    await cerrarAlertas(pagina);
    await pagina.evaluate(() => window.norvekUsarItemsVenta([{ codigo: '102', descripcion: 'ARROZ AÑEJO X KG', cantidad: 1, precio: 7 }]));
    await pagina.click('#btnpagarExacto');
    await pagina.click('#btnemitircard');
    await alerta(pagina).filter({ hasText: 'Venta concretada' }).waitFor();
    assert.strictEqual(red.ruta('/Norvek/EmitirV3').length, 2);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

async function abrirCargarVenta(pagina) {
  await pagina.click('#btncargarventa');
  await pagina.locator('#offcanvasWithBackdropCargarVenta.show').waitFor();
}
const filaPedido = (pagina, texto) => pagina.locator('#tbodyCargarVenta tr', { hasText: texto });

async function clienteDni(pagina, { numero, nombre, direccion }) {
  await pagina.evaluate((c) => {
    document.getElementById('cbodoccliente').value = '01';
    document.getElementById('txtNumeroDni').value = c.numero;
    document.getElementById('txtrazonsocial').value = c.nombre;
    document.getElementById('txtdireccioncliente').value = c.direccion;
  }, { numero, nombre, direccion });
}

test('a pre-sale is listed as one, previewed with nothing paid and no change, and "Usar ítems" on it keeps its customer', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await entorno.abrirPuntoVenta();
  try {
    await pagina.evaluate(() => window.norvekUsarItemsVenta([{ codigo: '101', descripcion: 'ARROZ SUPERIOR X KG', cantidad: 2, precio: 4.5 }]));
    await clienteDni(pagina, { numero: '45678912', nombre: 'ANA TORRES', direccion: 'JR. UNO 1' });
    await pagina.click('#btnSeparar');
    await alerta(pagina).filter({ hasText: 'Pedido concretado' }).waitFor();
    await cerrarAlertas(pagina);
    const [pre] = await documentos();

    await abrirCargarVenta(pagina);
    const filaPre = filaPedido(pagina, 'ANA TORRES');
    await filaPre.waitFor();
    assert.strictEqual((await filaPre.locator('.norvek-pedido-marca-preventa').textContent()).trim(), 'Preventa');

    await filaPre.locator('[data-accion="ver"]').click();
    await pagina.locator('#modalPreviewVenta.show').waitFor();
    const marco = pagina.frameLocator('#marcoPreviewVenta');
    await marco.locator('.documento').waitFor();
    const enPantalla = await marco.locator('body').textContent();
    assert.ok(enPantalla.includes('PREVENTA - PENDIENTE DE PAGO'), enPantalla);
    assert.ok(!/Pagado|Vuelto|TICKET DE VENTA/.test(enPantalla), enPantalla);
    assert.match(enPantalla, /Por pagar\s*S\/ 9\.00/);

    await pagina.click('#btnPreviewUsarItems');
    await pagina.locator('#modalMenuVenta.show').waitFor();
    await pagina.click('#btnMenuUsarItems');
    await alerta(pagina).filter({ hasText: '1 ítem agregado a la venta actual.' }).waitFor();
    assert.deepStrictEqual(
      await pagina.evaluate(() => ['txtNumeroDni', 'txtrazonsocial', 'txtdireccioncliente', 'cbodoccliente'].map((id) => document.getElementById(id).value)),
      ['45678912', 'ANA TORRES', 'JR. UNO 1', '01']
    );
    assert.strictEqual(await pagina.locator('#tbodyproductos .countable').count(), 1);
    assert.ok(pre.NCODFACTURA);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('"Cargar Venta" searches when it opens, so two sales made since page start are listed; a failed search empties the list and says why', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await entorno.abrirPuntoVenta();
  try {
    await pagina.locator('#mensajeCargarVenta', { hasText: 'Sin ventas' }).waitFor({ state: 'attached' });
    for (const cantidad of ['1', '2']) {
      await agregarPrimera(pagina, { cantidad });
      await pagarExactoYEmitir(pagina);
      await cerrarAlertas(pagina);
    }
    await abrirCargarVenta(pagina);
    await pagina.locator('#mensajeCargarVenta', { hasText: 'Cargado 2 registros.' }).waitFor();
    assert.strictEqual(await pagina.locator('#tbodyCargarVenta tr.norvek-fila-pedido').count(), 2);
    assert.strictEqual((await pagina.textContent('#cantidadVentasEmitidas')).trim(), '2');

    await control('/__test/fault', { route: '/chatrelay/Ejecutarv2', procedure: 'spvnt_pedidoscsvweb4', kind: 'status', status: 503, count: 1 });
    await pagina.click('#btnbuscarventas');
    await pagina.locator('#mensajeCargarVenta', { hasText: 'No se pudieron cargar las ventas' }).waitFor();
    assert.strictEqual(await pagina.locator('#tbodyCargarVenta tr.norvek-fila-pedido').count(), 0);
    assert.deepStrictEqual([(await pagina.textContent('#cantidadVentasEmitidas')).trim(), (await pagina.textContent('#totalVentasEmitidas')).trim()], ['0', 'S/ 0.00']);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('annulment: the question names the document and amount; a lost answer then a retry says "ya estaba anulada", with one annulment and one stock return', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await entorno.abrirPuntoVenta({ sesion: { gsUsuarioCaja: 'CAJERO01' } });
  try {
    await agregarPrimera(pagina, { cantidad: '2' });
    await pagarExactoYEmitir(pagina);
    await cerrarAlertas(pagina);
    const [v] = await documentos();
    const d = await documento(v.NCODFACTURA);
    const producto = d.lines[0].productId;
    const stockAntes = (await control('/__test/stock', { product: producto, warehouse: 1 })).stock;

    await abrirCargarVenta(pagina);
    const filaVenta = filaPedido(pagina, d.CNUMFACTURA);
    await filaVenta.waitFor();
    await control('/__test/fault', { route: '/Norvek/EjecutarNorvek', procedure: 'spVNT_ANULARVENTA', kind: 'status', status: 502, afterCommit: true, count: 1 });
    await filaVenta.locator('[data-accion="anular"]').click();
    const pregunta = pagina.locator('.norvek-dialog-overlay', { hasText: 'Anular venta' });
    await pregunta.waitFor();
    assert.match(await pregunta.textContent(), new RegExp(`anular la venta ${d.CNUMFACTURA} por S/ ${d.total.toFixed(2).replace('.', '\\.')}\\?`));
    await pagina.locator('.norvek-dialog-danger', { hasText: 'Anular venta' }).click();
    await alerta(pagina).filter({ hasText: 'Error al anular la venta. Intente nuevamente.' }).waitFor();
    await cerrarAlertas(pagina);

    await filaVenta.locator('[data-accion="anular"]').click();
    await pagina.locator('.norvek-dialog-danger', { hasText: 'Anular venta' }).click();
    await alerta(pagina).filter({ hasText: 'La venta ya estaba anulada' }).waitFor();
    assert.strictEqual(red.procedimiento('spVNT_ANULARVENTA').length, 2);
    await cerrarAlertas(pagina);
    const anulada = filaPedido(pagina, 'ANULADA');
    await anulada.waitFor();
    for (const accion of ['anular', 'reimprimir', 'whatsapp']) assert.strictEqual(await anulada.locator(`[data-accion="${accion}"]`).isDisabled(), true, accion);

    const despues = await documento(v.NCODFACTURA);
    assert.strictEqual(despues.annulled, true);
    assert.strictEqual(despues.kardex.filter((k) => /ANULACION VENTA/.test(JSON.stringify(k))).length, 1, JSON.stringify(despues.kardex));
    assert.strictEqual((await control('/__test/stock', { product: producto, warehouse: 1 })).stock, stockAntes + 2);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('a RUC whose check digit fails is named at "Aceptar", and EMITIR gives that reason before asking for a name', async () => {
  await control('/__test/reset');
  const { contexto, pagina, red } = await entorno.abrirPuntoVenta();
  const malo = '20123456780'; // 20123456786 is the valid one
  try {
    await pagina.evaluate(() => window.norvekUsarItemsVenta([{ codigo: '101', descripcion: 'ARROZ SUPERIOR X KG', cantidad: 1, precio: 4.5 }]));
    await pagina.click('#btncomprobante');
    await pagina.waitForSelector('#offcanvasWithBackdrop.show');
    await pagina.fill('#txtNumeroDni', malo);
    await pagina.click('#btncomprobanteaceptar');
    await alerta(pagina).filter({ hasText: `El RUC ${malo} no es válido` }).waitFor();
    assert.strictEqual((await pagina.textContent('#norvekAlertVisual .norvek-alert-title')).trim(), 'RUC inválido');
    assert.ok(await pagina.locator('#offcanvasWithBackdrop.show').count(), 'the panel stays open on the wrong number');
    await cerrarAlertas(pagina);
    await pagina.keyboard.press('Escape');
    await pagina.waitForSelector('#offcanvasWithBackdrop', { state: 'hidden' });

    await pagina.click('#btnpagarExacto');
    await pagina.click('#btnemitircard');
    await alerta(pagina).filter({ hasText: `El RUC ${malo} no es válido` }).waitFor();
    assert.ok(!/sin nombre|CLIENTES VARIOS/.test(await pagina.textContent('#norvekAlertVisual')));
    assert.strictEqual(red.ruta('/Norvek/EmitirV3').length, 0);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('small texts: the test print names its printer and the active mode, an emptied printer name is forgotten, the preview offers the customer\'s phone', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await entorno.abrirPuntoVenta({ sesion: { nombreticketera: 'principal1', norvekUsarBluetooth: 'false', gsmac: 'principal1', norvekTicketeraModo: 'nombre' } });
  try {
    await pagina.evaluate(() => window.appOstravin.abrirDialogoTicketera());
    await pagina.locator('#modalTicketeraBluetooth.show').waitFor();
    assert.strictEqual((await pagina.textContent('#btnImprimirPruebaTicketera')).trim(), 'Imprimir prueba por Bluetooth / serial (activa: por nombre)');
    await pagina.fill('#nombreTicketeraRemota', '');
    await pagina.click('#modalTicketeraBluetooth button:has-text("Usar este nombre")');
    await pagina.locator('#estadoBluetoothNorvek', { hasText: 'Se quitó la ticketera por nombre principal1' }).waitFor();
    assert.deepStrictEqual(await pagina.evaluate(() => [localStorage.getItem('nombreticketera'), localStorage.getItem('gsmac')]), [null, null]);
    await pagina.evaluate(() => bootstrap.Modal.getInstance(document.getElementById('modalTicketeraBluetooth')).hide());
    await pagina.locator('#modalTicketeraBluetooth').waitFor({ state: 'hidden' });

    // A sale to a customer with a phone; its preview offers that phone for the receipt.
    await pagina.evaluate(() => window.norvekUsarItemsVenta([{ codigo: '101', descripcion: 'ARROZ SUPERIOR X KG', cantidad: 1, precio: 4.5 }]));
    await clienteDni(pagina, { numero: '40123456', nombre: 'ANA TORRES', direccion: 'JR. UNO 1' });
    await pagina.evaluate(() => (document.getElementById('txttelefonocliente').value = '987654321'));
    await pagina.click('#btnpagarExacto');
    await pagina.waitForFunction(() => document.getElementById('txtpagado').textContent.trim() !== '');
    await pagina.click('#btnemitircard');
    await alerta(pagina).waitFor();
    assert.match(await pagina.textContent('#norvekAlertVisual'), /Venta concretada/);
    await cerrarAlertas(pagina);
    const [v] = await documentos();
    const d = await documento(v.NCODFACTURA);
    await abrirCargarVenta(pagina);
    await filaPedido(pagina, d.CNUMFACTURA).locator('[data-accion="ver"]').click();
    await pagina.locator('#modalPreviewVenta.show').waitFor();
    await pagina.click('#btnPreviewWhatsApp');
    const oferta = dialogo(pagina, 'Enviar por WhatsApp');
    await oferta.waitFor();
    assert.match(await oferta.textContent(), /¿Enviar el comprobante al celular del cliente, 987654321\?/);
    await oferta.locator('.norvek-dialog-confirm').click();
    await pagina.waitForFunction(() => document.getElementById('txtnrocelularws').value === '987654321');
    await pagina.locator('.iziToast', { hasText: `Comprobante ${d.CNUMFACTURA} enviado al 987654321` }).waitFor();
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

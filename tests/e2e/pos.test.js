'use strict';
// The sale screen against the real sandbox: cards, cart, stock check, customer and payment.
// The cashier's session is written straight into local storage (the harness's cashier session), so the
// sign-in page is not driven here.
const test = require('node:test');
const assert = require('node:assert');

const { iniciarEntorno, leerAlmacen, registrarPeticiones } = require('./harness');

let entorno;

test.before(async () => {
  entorno = await iniciarEntorno();
});

test.after(async () => {
  if (entorno) await entorno.cerrar();
});

async function primeraTarjeta(pagina) {
  await pagina.waitForSelector('#product-form .norvek-tarjeta');
  return pagina.locator('#product-form .norvek-tarjeta').first();
}

async function agregarDesdeTarjeta(pagina, { cantidad, precio } = {}) {
  await (await primeraTarjeta(pagina)).click();
  await pagina.waitForSelector('#staticBackdrop.show');
  if (precio !== undefined) await pagina.fill('#txtpreioventa', precio);
  if (cantidad !== undefined) await pagina.fill('#txtcantidad', cantidad);
  await pagina.click('#btnagregarproducto');
}

const lineas = (pagina) =>
  pagina.$$eval('#tbodyproductos .countable', (celdas) =>
    celdas.map((c) => ({ nombre: c.getAttribute('cproductodesc'), cantidad: c.getAttribute('ncantidad'), precio: c.getAttribute('nprecio'), total: c.getAttribute('ntotal') }))
  );

test('card → dialog → Agregar gives a line and the total; the edit button replaces the quantity', async () => {
  const { contexto, pagina, errores } = await entorno.abrirPuntoVenta();
  try {
    const estado = await pagina.textContent('#familiaBusquedaEstado');
    assert.match(estado, /productos? encontrados? en|Cargando productos/);
    await agregarDesdeTarjeta(pagina, { cantidad: '3' });
    await pagina.waitForSelector('#tbodyproductos tr');
    await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
    let [linea] = await lineas(pagina);
    assert.strictEqual(linea.cantidad, '3');
    const esperado = (Number(linea.precio) * 3).toFixed(2);
    assert.strictEqual(linea.total, esperado);
    assert.strictEqual(await pagina.textContent('#txttotalventa'), esperado);
    assert.strictEqual(await pagina.inputValue('#txtmontopagar'), esperado);

    await pagina.click('#tbodyproductos button[name="editarproducto"]');
    await pagina.waitForSelector('#staticBackdrop.show');
    assert.strictEqual(await pagina.inputValue('#txtcantidad'), '3');
    await pagina.fill('#txtcantidad', '1');
    await pagina.click('#btnagregarproducto');
    await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
    const todas = await lineas(pagina);
    assert.strictEqual(todas.length, 1);
    [linea] = todas;
    assert.strictEqual(linea.cantidad, '1');
    assert.strictEqual(await pagina.textContent('#txttotalventa'), linea.total);
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('stock check required and the stock service failing: the stock alert shows 0 and nothing is added', async () => {
  const { contexto, pagina } = await entorno.abrirPuntoVenta({
    sesion: { validarStock: 'true' },
    rutas: [
      ['**/ValidarStock', (route) => route.abort('failed')],
      [
        '**/Norvek/EjecutarNorvek',
        async (route) => {
          const cuerpo = route.request().postData() || '';
          if (cuerpo.includes('spSystemConfigvweb')) {
            await route.fulfill({
              status: 200,
              contentType: 'application/json',
              headers: { 'access-control-allow-origin': '*', 'access-control-allow-headers': '*' },
              body: JSON.stringify({ activarStockObligatorio: 'si' }),
            });
          } else await route.fallback();
        },
      ],
    ],
  });
  try {
    await agregarDesdeTarjeta(pagina, { cantidad: '1' });
    await pagina.waitForSelector('#modalStockAlert.show');
    const texto = await pagina.textContent('#stockAlertMensaje');
    // In the product's unit: kilograms for what is sold by weight.
    const porPeso = /\bKG\b/.test(await pagina.inputValue('#txtNombreProducto'));
    const esperado = porPeso ? 'Se solicitaron 1.000 kg pero solo hay 0.000 kg disponibles.' : 'Se solicitaron 1 unidad pero solo hay 0 unidades disponibles.';
    assert.ok(texto.includes(`no tiene suficiente stock. ${esperado}`), texto);
    assert.strictEqual(await pagina.textContent('#stockAlertStock'), '0');
    assert.strictEqual(await pagina.textContent('#badgeStockActual'), 'Error al consultar');
    assert.strictEqual((await lineas(pagina)).length, 0);
  } finally {
    await contexto.close();
  }
});

test('DNI lookup fills the name; an 11-digit RUC switches ticket to factura', async () => {
  const { contexto, pagina, errores } = await entorno.abrirPuntoVenta();
  const red = registrarPeticiones(pagina);
  try {
    await pagina.click('#btncomprobante');
    await pagina.waitForSelector('#offcanvasWithBackdrop.show');
    await pagina.fill('#txtNumeroDni', '');
    // A DNI the sandbox's identity registry knows: registered on first use, with a code.
    await pagina.type('#txtNumeroDni', '40123456');
    await pagina.waitForFunction(() => document.getElementById('txtrazonsocial').value === 'QUISPE RODRÍGUEZ ROSA');
    assert.strictEqual(await pagina.inputValue('#cbodoccliente'), '01');
    await pagina.waitForFunction(() => Number(document.getElementById('txtNumeroDni').getAttribute('data-codcliente')) > 0);
    assert.strictEqual(await pagina.getAttribute('#txtNumeroDni', 'data-documento-cliente'), '40123456');

    assert.strictEqual(await pagina.inputValue('#cbodocventa'), '12');
    await pagina.fill('#txtNumeroDni', '20.102.345-674 ');
    assert.strictEqual(await pagina.inputValue('#txtNumeroDni'), '20102345674');
    assert.strictEqual(await pagina.inputValue('#cbodocventa'), '01');
    assert.strictEqual(await pagina.inputValue('#cbodoccliente'), '06');
    assert.strictEqual(await pagina.locator('#avisoRuc').count(), 0);
    await pagina.waitForFunction(() => document.getElementById('txtrazonsocial').value === 'DISTRIBUIDORA EL AÑIL S.A.C.');

    // A wrong check digit warns as it is typed, asks the backend nothing (its refusal would
    // replace the reason), drops the name of the number before, and "Aceptar" names it and keeps
    // the panel open; the switch to factura stands.
    await pagina.fill('#txtNumeroDni', '20102345679');
    assert.strictEqual(await pagina.textContent('#avisoRuc'), 'RUC inválido: verifique el número.');
    assert.strictEqual(await pagina.inputValue('#txtrazonsocial'), '');
    await pagina.click('#btncomprobanteaceptar');
    await pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: 'El RUC 20102345679 no es válido' }).waitFor();
    assert.ok(await pagina.locator('#offcanvasWithBackdrop.show').count());
    assert.strictEqual(await pagina.inputValue('#cbodocventa'), '01');
    const consultas = red.ruta('/Norvek/ConsultaRucDniV2').map((p) => p.cuerpo.CNUMDOCCLIENTE);
    assert.ok(consultas.includes('20102345674'), consultas.join());
    assert.ok(!consultas.includes('20102345679'), consultas.join());
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('mixed payment YAPE 20 + EFECTIVO 15.50 for 35.50 leaves change 0.00', async () => {
  const { contexto, pagina } = await entorno.abrirPuntoVenta();
  try {
    await agregarDesdeTarjeta(pagina, { cantidad: '1', precio: '35.50' });
    await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
    assert.strictEqual(await pagina.textContent('#txttotalventa'), '35.50');
    await pagina.click('#btnpagarModal');
    await pagina.waitForSelector('#offcanvasWithBackdroppagar.show');
    await pagina.waitForSelector('#cbotipopago option:text-is("MIXTO")', { state: 'attached' });
    await pagina.selectOption('#cbotipopago', 'MIXTO');
    await pagina.waitForSelector('#inputYAPE');
    await pagina.fill('#inputYAPE', '20');
    await pagina.fill('#inputEFECTIVO', '15.50');
    assert.strictEqual(await pagina.inputValue('#txtmontopagado'), '35.50');
    await pagina.click('#btnpagarmodal');
    await pagina.waitForSelector('#offcanvasWithBackdroppagar', { state: 'hidden' });
    assert.strictEqual(await pagina.textContent('#txtpagado'), '35.50');
    assert.strictEqual(await pagina.textContent('#txtvuelto'), '0.00');
    const descripcion = await pagina.evaluate(() =>
      window.NorvekPayment.describirPago(window.appOstravin.dynamicInputs, window.appOstravin.tipoPagoVenta(), '35.50')
    );
    // Parts follow the order of the company's payment types (EFECTIVO comes first in the sandbox).
    assert.strictEqual(descripcion, 'EFECTIVO:15.50|YAPE:20.00');
  } finally {
    await contexto.close();
  }
});

test('backend names with markup render as text; damaged local copies start empty without errors', async () => {
  const nombreHostil = '<img src=x onerror="window.__norvekInyectado=1">Pan <b>francés</b>';
  const { contexto, pagina, errores } = await entorno.abrirPuntoVenta({
    sesion: { productos: '{"roto', ListaFamilias: '[{"NCODFAMILIA":', gslistapreciodet: 'no es json', norvekLogsServicio: '{{' },
    rutas: [
      [
        '**/Norvek/ListasDePrecionew',
        async (route) => {
          const cuerpo = JSON.parse(route.request().postData() || '{}');
          if (cuerpo.NCODFAMILIA === 0) return route.fallback();
          const producto = { NCODPRODUCTO: 101, CPRODUCTODESC: nombreHostil, CPRODUCTODESCLARGA: nombreHostil, NPRECIO: 2.5, NCODLISTAPRECIO: 1, COBSERVACIONES: '' };
          return route.fulfill({
            status: 200,
            contentType: 'application/json',
            headers: { 'access-control-allow-origin': '*' },
            body: JSON.stringify({ Exito: true, MensajeError: '', Rpta: JSON.stringify([producto]) }),
          });
        },
      ],
    ],
  });
  try {
    const tarjeta = await primeraTarjeta(pagina);
    assert.strictEqual(await tarjeta.textContent(), `${nombreHostil}- S/ 2.50`);
    assert.strictEqual(await pagina.locator('#product-form img[src="x"]').count(), 0);
    await agregarDesdeTarjeta(pagina, { cantidad: '2' });
    await pagina.waitForSelector('#tbodyproductos tr');
    assert.strictEqual(await pagina.textContent('#tbodyproductos strong'), nombreHostil);
    assert.strictEqual(await pagina.locator('#tbodyproductos b').count(), 0);
    assert.strictEqual(await pagina.evaluate(() => window.__norvekInyectado), undefined);
    const almacen = await leerAlmacen(pagina);
    assert.ok(Array.isArray(JSON.parse(almacen.productos)), 'the catalog was rebuilt as an array');
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('at 960×640 the paid amount and the change stay on one line beside a two-line EMITIR warning', async () => {
  const { contexto, pagina } = await entorno.abrirPuntoVenta({ sesion: { validarStock: 'false' } });
  try {
    await pagina.setViewportSize({ width: 960, height: 640 });
    await agregarDesdeTarjeta(pagina, { cantidad: '0.75', precio: '13.70' });
    await pagina.click('#btnpagarExacto');
    await pagina.waitForFunction(() => document.getElementById('txtpagado').textContent.trim() !== '');
    await pagina.evaluate(() => window.appOstravin.pintarBotonEmitir('bi-exclamation-triangle', 'REVISAR EN CARGAR VENTA', true));
    const lineasDe = (id) =>
      pagina.$eval(id, (el) => {
        const r = document.createRange();
        r.selectNodeContents(el);
        return new Set([...r.getClientRects()].map((c) => Math.round(c.top))).size;
      });
    for (const id of ['#txtpagado', '#txtvuelto', '#txttotalventa']) assert.strictEqual(await lineasDe(id), 1, `${id} on one line`);
  } finally {
    await contexto.close();
  }
});

test('at the 960×640 minimum every action is on screen; a long sale scrolls the table, not the totals; Cancelar clears it', async () => {
  const { contexto, pagina, errores } = await entorno.abrirPuntoVenta({ sesion: { validarStock: 'false' } });
  try {
    await pagina.setViewportSize({ width: 960, height: 640 });
    const fuera = await pagina.$$eval('.norvek-acciones button, .norvek-acciones select, .norvek-rapidas button:not(.d-none), #btnemitircard, .norvek-bottom-tabs button', (els) =>
      els
        .filter((el) => {
          const r = el.getBoundingClientRect();
          return r.left < 0 || r.top < 0 || r.right > window.innerWidth + 0.5 || r.bottom > window.innerHeight + 0.5;
        })
        .map((el) => el.id || el.textContent.trim())
    );
    assert.deepStrictEqual(fuera, []);

    // The settings tab follows its side panel.
    const activa = () => pagina.$eval('.norvek-bottom-tabs .active', (t) => [t.id, t.getAttribute('aria-selected')]);
    await pagina.click('#tabAjustes');
    await pagina.waitForSelector('#offcanvasAjustesNorvek.show');
    assert.deepStrictEqual(await activa(), ['tabAjustes', 'true']);
    await pagina.click('#offcanvasAjustesNorvek .btn-close');
    await pagina.waitForSelector('#offcanvasAjustesNorvek', { state: 'hidden' });
    assert.deepStrictEqual(await activa(), ['tabPuntoVenta', 'true']);

    // So does the inventory tab.
    await pagina.click('#tabInventario');
    await pagina.waitForSelector('#offcanvasInventario.show');
    assert.deepStrictEqual(await activa(), ['tabInventario', 'true']);
    await pagina.click('#offcanvasInventario .btn-close');
    await pagina.waitForSelector('#offcanvasInventario', { state: 'hidden' });
    await pagina.waitForFunction(() => document.querySelector('.norvek-bottom-tabs .active').id === 'tabPuntoVenta');

    // Arrow keys move between the action buttons.
    await pagina.focus('#btncomprobante');
    await pagina.keyboard.press('ArrowRight');
    assert.strictEqual(await pagina.evaluate(() => document.activeElement.id), 'btnpagarModal');

    await pagina.waitForSelector('html[data-norvek-catalogo]', { state: 'attached' });
    const items = await pagina.evaluate(() =>
      JSON.parse(window.NorvekStorage.leerTexto('productos'))
        .slice(0, 14)
        .map((p) => ({ codigo: String(p.NCODPRODUCTO), descripcion: p.CPRODUCTODESC, cantidad: 1, precio: p.NPRECIO }))
    );
    assert.strictEqual(await pagina.evaluate((lista) => window.norvekUsarItemsVenta(lista), items), 14);
    const medidas = await pagina.evaluate(() => {
      const c = document.querySelector('.venta-productos-contenedor');
      const r = document.getElementById('btnemitircard').getBoundingClientRect();
      return { desborda: c.scrollHeight > c.clientHeight, emitirVisible: r.bottom <= window.innerHeight && r.top >= 0 };
    });
    assert.deepStrictEqual(medidas, { desborda: true, emitirVisible: true });

    await pagina.click('#btncancelarventa');
    await pagina.click('.norvek-dialog-confirm');
    await pagina.waitForFunction(() => document.querySelectorAll('#tbodyproductos tr').length === 0);
    assert.strictEqual(await pagina.textContent('#txttotalventa'), '0.00');
    for (const id of ['#txtmontopagar', '#txtmontopagado']) assert.match(await pagina.inputValue(id), /^(0\.00)?$/, id);
    assert.strictEqual(await pagina.inputValue('#txtNumeroDni'), '88888888');
    assert.strictEqual(await pagina.inputValue('#txtrazonsocial'), 'CLIENTES VARIOS');
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

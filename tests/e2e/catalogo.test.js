'use strict';
// Families, the family selector, the product dialog's typed numbers, the tabs and the layout
// after a resize, against the real sandbox's demo shop.
const test = require('node:test');
const assert = require('node:assert');

const { iniciarEntorno, abrirPrimeraTarjeta } = require('./harness');

let entorno;

test.before(async () => {
  entorno = await iniciarEntorno();
});

test.after(async () => {
  if (entorno) await entorno.cerrar();
});

const estado = (pagina) => pagina.$eval('#familiaBusquedaEstado', (e) => [e.getAttribute('data-estado'), e.textContent.trim()]);
const familiasListadas = (pagina) => pagina.$$eval('#familiasAutocompletado .norvek-familia-opcion .fw-semibold', (els) => els.map((e) => e.textContent));

test('a family answer with Exito false shows the error state, not the loading text', async () => {
  const rechazo = (ruta) =>
    ruta.fulfill({
      status: 200,
      headers: { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' },
      body: JSON.stringify({ Exito: false, MensajeError: 'Token no válido', Pila: '', Rpta: '' }),
    });
  const { contexto, pagina } = await entorno.abrirPuntoVenta({ rutas: [['**/ListarFamiliasnew', rechazo]] });
  try {
    await pagina.waitForFunction(() => document.getElementById('familiaBusquedaEstado').getAttribute('data-estado') === 'error');
    assert.deepStrictEqual(await estado(pagina), ['error', 'No se pudieron cargar las familias.']);
    assert.strictEqual(await pagina.$eval('#cbofamilia', (s) => s.options.length), 0);
    assert.strictEqual(await pagina.evaluate(() => window.NorvekStorage.leerTexto('ListaFamilias')), null, 'a refusal stores nothing');
    assert.strictEqual(await pagina.locator('#product-form .norvek-tarjeta').count(), 0);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('the device catalog keeps every product at the retail price its card shows, not the package list\'s', async () => {
  const { contexto, pagina } = await entorno.abrirPuntoVenta();
  try {
    await pagina.waitForSelector('html[data-norvek-catalogo="1"]');
    await pagina.waitForSelector('#product-form .norvek-tarjeta');
    const tarjetas = await pagina.$$eval('#product-form .norvek-tarjeta', (ts) =>
      ts.map((t) => [t.querySelector('.norvek-tarjeta-nombre').textContent, t.querySelector('.norvek-tarjeta-precio').textContent])
    );
    const productos = await pagina.evaluate(() => JSON.parse(window.NorvekStorage.leerTexto('productos')));
    const porNombre = new Map(productos.map((p) => [p.CPRODUCTODESC, p]));
    assert.strictEqual(new Set(productos.map((p) => String(p.NCODPRODUCTO))).size, productos.length, 'one entry per product');
    assert.ok(tarjetas.length > 10);
    for (const [nombre, precio] of tarjetas) {
      const p = porNombre.get(nombre);
      assert.ok(p, nombre);
      assert.strictEqual(`S/ ${Number(p.NPRECIO).toFixed(2)}`, precio, nombre);
      assert.strictEqual(String(p.NCODLISTAPRECIO), '1', nombre);
    }
  } finally {
    await contexto.close();
  }
});

test('the family selector opens on every family; starts-with matches come first', async () => {
  const { contexto, pagina } = await entorno.abrirPuntoVenta();
  try {
    await pagina.waitForFunction(() => document.getElementById('familiaBusquedaEstado').getAttribute('data-estado') === 'completado');
    const total = await pagina.$eval('#cbofamilia', (s) => s.options.length);
    assert.ok(total > 3, `demo families: ${total}`);
    // Opening with the box showing the applied family ("1 - ABARROTES") lists them all.
    await pagina.click('#btnAbrirFamilias');
    await pagina.waitForSelector('#familiasAutocompletado:not([hidden])');
    assert.strictEqual((await familiasListadas(pagina)).length, Math.min(total, 14));
    assert.strictEqual(await pagina.locator('#familiasAutocompletado', { hasText: 'No se encontraron familias.' }).count(), 0);

    await pagina.fill('#familiaBuscar', 'serv');
    const listadas = await familiasListadas(pagina);
    assert.deepStrictEqual(listadas.slice(0, 2), ['SERVICIOS', 'CONSERVAS']);
    await pagina.press('#familiaBuscar', 'Enter');
    await pagina.waitForFunction(() => /SERVICIOS/.test(document.getElementById('familiaBusquedaEstado').textContent) && document.getElementById('familiaBusquedaEstado').getAttribute('data-estado') === 'completado');
    assert.match(await pagina.inputValue('#familiaBuscar'), / - SERVICIOS$/);
    assert.ok((await pagina.locator('#product-form .norvek-tarjeta', { hasText: 'HABITACIÓN 101' }).count()) === 1);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

// A family answer of `cuantos` made-up products named `${prefijo} n`, in the sandbox's shape.
const familiaInventada = (prefijo, cuantos) =>
  JSON.stringify({
    Exito: true,
    MensajeError: '',
    Pila: '',
    Rpta: JSON.stringify(
      Array.from({ length: cuantos }, (_, i) => ({
        NCODPRODUCTO: `${prefijo}-${i}`,
        CPRODUCTODESC: `${prefijo} ${i}`,
        NPRECIO: 1 + i / 100,
        NCODLISTAPRECIO: 1,
        CNOMLISTAPRECIO: 'POR MENOR',
      }))
    ),
  });

test('a large family is drawn whole, in order, and a family chosen while it is being drawn replaces it entirely', async () => {
  // Family 1 answers 500 products, family 2 (asked while family 1's cards are still arriving) 300;
  // every other request goes to the sandbox.
  const familias = { 1: familiaInventada('GRANDE', 500), 2: familiaInventada('OTRA', 300) };
  const rutas = [
    [
      '**/ListasDePrecionew',
      (ruta) => {
        const cuerpo = JSON.parse(ruta.request().postData() || '{}');
        const respuesta = familias[String(cuerpo.NCODFAMILIA)];
        if (!respuesta) return ruta.fallback();
        return ruta.fulfill({ status: 200, headers: { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' }, body: respuesta });
      },
    ],
  ];
  const { contexto, pagina } = await entorno.abrirPuntoVenta({ rutas });
  const nombres = () => pagina.$$eval('#product-form > *', (ts) => ts.map((t) => t.querySelector('.norvek-tarjeta-nombre')?.textContent ?? t.textContent));
  const esperarTarjetas = (n) => pagina.waitForFunction((n) => document.getElementById('product-form').childElementCount === n, n);
  try {
    await esperarTarjetas(500);
    assert.deepStrictEqual(await nombres(), Array.from({ length: 500 }, (_, i) => `GRANDE ${i}`));
    // A card of the last batch opens its own product.
    await pagina.click('#product-form .norvek-tarjeta[title="GRANDE 487"]');
    await pagina.waitForSelector('#staticBackdrop.show');
    assert.strictEqual(await pagina.inputValue('#txtNombreProducto'), 'GRANDE 487');
    await pagina.click('#staticBackdrop .btn-close');
    await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });

    // On to family 2, back to family 1 and, as soon as its first cards are in, to family 2 again.
    const elegir = (codigo) =>
      pagina.evaluate((codigo) => {
        const sel = document.getElementById('cbofamilia');
        sel.value = codigo;
        sel.dispatchEvent(new Event('change'));
      }, codigo);
    await elegir('2');
    await pagina.waitForFunction(() => document.querySelector('#product-form .norvek-tarjeta-nombre')?.textContent === 'OTRA 0');
    await pagina.evaluate(() => {
      const sel = document.getElementById('cbofamilia');
      const f = new MutationObserver(() => {
        if (document.querySelector('#product-form .norvek-tarjeta-nombre')?.textContent !== 'GRANDE 0') return;
        f.disconnect();
        window.__tarjetasAlCambiar = document.getElementById('product-form').childElementCount;
        sel.value = '2';
        sel.dispatchEvent(new Event('change'));
      });
      f.observe(document.getElementById('product-form'), { childList: true });
      sel.value = '1';
      sel.dispatchEvent(new Event('change'));
    });
    await pagina.waitForFunction(() => window.__tarjetasAlCambiar !== undefined);
    assert.ok((await pagina.evaluate(() => window.__tarjetasAlCambiar)) < 500, 'family 2 was chosen before family 1 was whole');
    await esperarTarjetas(300);
    // Batches of family 1 still pending would have arrived by now.
    await pagina.evaluate(() => new Promise((r) => setTimeout(r, 500)));
    assert.deepStrictEqual(await nombres(), Array.from({ length: 300 }, (_, i) => `OTRA ${i}`));
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('typed quantities and prices follow the money rule in the product dialog', async () => {
  const { contexto, pagina } = await entorno.abrirPuntoVenta();
  try {
    // [quantity typed, price typed or null, quantity of the line or null when refused]
    const casos = [
      ['2,5', null, '2.5'],
      ['2.5', null, '2.5'],
      // A lone comma is the decimal point, also before three digits: 2,500 kg is two and a half.
      ['2,500', null, '2.5'],
      // Point and comma together: the comma groups, as in 1,050.00, so this is 1.2345 kg.
      ['1.234,5', null, '1.2345'],
      ['abc', null, null],
      ['-1', null, null],
      ['1e9', null, null],
      ['3', '4,5', '3'],
    ];
    for (const [cantidad, precio, esperada] of casos) {
      await pagina.evaluate(() => window.NorvekVenta.limpiarventa());
      await abrirPrimeraTarjeta(pagina);
      if (precio !== null) await pagina.fill('#txtpreioventa', precio);
      await pagina.fill('#txtcantidad', cantidad);
      // Enter adds straight from the field (a click first leaves it, and leaving puts "1" back).
      await pagina.press('#txtcantidad', 'Enter');
      if (esperada === null) {
        await pagina.locator('.iziToast', { hasText: 'Ingrese una cantidad mayor que cero.' }).last().waitFor();
        assert.strictEqual(await pagina.inputValue('#txtcantidad'), '1', cantidad);
        assert.strictEqual(await pagina.locator('#tbodyproductos .countable').count(), 0, cantidad);
        await pagina.evaluate(() => window.bootstrap.Modal.getOrCreateInstance(document.getElementById('staticBackdrop')).hide());
        await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
        continue;
      }
      await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
      const linea = await pagina.$eval('#tbodyproductos .countable', (c) => ({ q: c.getAttribute('ncantidad'), p: c.getAttribute('nprecio'), t: c.getAttribute('ntotal') }));
      assert.strictEqual(linea.q, esperada, cantidad);
      if (precio !== null) assert.deepStrictEqual([linea.p, linea.t], ['4.50', '13.50']);
      else assert.strictEqual(linea.t, (Number(linea.p) * Number(esperada)).toFixed(2), cantidad);
    }
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('WhatsApp opens its centre on the session form, and closing it gives the sale back its tab', async () => {
  const { contexto, pagina } = await entorno.abrirPuntoVenta();
  try {
    await pagina.click('#tabWhatsApp');
    await pagina.waitForSelector('#modalWhatsApp.show #txtNombreSesionWhatsApp');
    assert.strictEqual(await pagina.getAttribute('#tabWhatsApp', 'aria-selected'), 'true');
    await pagina.click('#modalWhatsApp .btn-close');
    await pagina.waitForSelector('#modalWhatsApp', { state: 'hidden' });
    // Bootstrap tells the dialog is hidden after its backdrop has faded, a moment after it stops showing.
    await pagina.waitForFunction(() => document.getElementById('tabWhatsApp').getAttribute('aria-selected') === 'false');
    const activas = await pagina.$$eval('.norvek-bottom-tabs .active', (t) => t.map((x) => x.id));
    assert.deepStrictEqual(activas, ['tabPuntoVenta']);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('after a small window the sale table grows back with the window', async () => {
  const { contexto, pagina } = await entorno.abrirPuntoVenta();
  try {
    const hueco = () =>
      pagina.evaluate(
        () =>
          new Promise((r) =>
            requestAnimationFrame(() =>
              requestAnimationFrame(() => {
                const resumen = document.getElementById('resumenVenta').getBoundingClientRect();
                const tabs = document.querySelector('.norvek-bottom-tabs').getBoundingClientRect();
                r(Math.round(tabs.top - resumen.bottom));
              })
            )
          )
      );
    const inicial = await hueco();
    await pagina.setViewportSize({ width: 960, height: 640 });
    await hueco();
    await pagina.setViewportSize({ width: 1280, height: 800 });
    const despues = await hueco();
    // The summary sits on the tab bar again: no band of empty space is left above it.
    assert.ok(despues <= inicial + 2 && despues < 30, `space under the summary: ${inicial} px before, ${despues} px after`);
  } finally {
    await contexto.close();
  }
});

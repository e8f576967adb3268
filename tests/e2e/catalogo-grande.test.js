'use strict';
// A shop with 20,000 products: the price-list details do not fit local storage beside the
// catalog, and a price changed on the backend must still be the price the dialog offers.
const test = require('node:test');
const assert = require('node:assert');

const { iniciarEntorno, abrirPrimeraTarjeta, sesionCajero } = require('./harness');

let entorno;

test.before(async () => {
  entorno = await iniciarEntorno({ seed: 'large' });
});

test.after(async () => {
  if (entorno) await entorno.cerrar();
});

// The details the page holds once its price-list answer has been taken in.
const detallesCargados = (pagina) =>
  pagina.waitForFunction(async () => (await window.NorvekListasPrecioDetalles.leer()).length > 20000, null, { timeout: 60000 });

test('a price changed on the backend is the price offered after a reload, though the details do not fit local storage', async () => {
  // The backend's price for (list, product) as this test sets it; null leaves the answer alone.
  let cambio = null;
  const { contexto, pagina } = await entorno.nuevaPagina({ localStorage: sesionCajero() });
  await contexto.route('**/chatrelay/Ejecutarv2', async (ruta) => {
    const cuerpo = ruta.request().postDataJSON();
    const directo = ruta.request().url().replace(/^http:\/\/[^/]+/, entorno.sandbox.url);
    if (!cambio || !cuerpo || cuerpo.CPROCEDURE !== 'sputilitarios') return ruta.continue({ url: directo });
    const respuesta = await ruta.fetch({ url: directo });
    const envelope = await respuesta.json();
    const rpta = JSON.parse(envelope.Rpta);
    for (const d of rpta.vnt_listapreciodet) {
      if (String(d.NCODLISTAPRECIO) === cambio.lista && String(d.NCODPRODUCTO) === cambio.producto) d.NPRECIO = cambio.precio;
    }
    envelope.Rpta = JSON.stringify(rpta);
    return ruta.fulfill({ response: respuesta, json: envelope });
  });
  try {
    await pagina.goto(entorno.url('norvek.html'));
    await pagina.waitForSelector('html[data-norvek-listo="1"]');
    await detallesCargados(pagina);
    // Too large for local storage beside the catalog: no copy of it is left there to be read.
    assert.strictEqual(await pagina.evaluate(() => window.NorvekStorage.leerTexto('gslistapreciodet')), null);

    await abrirPrimeraTarjeta(pagina);
    const producto = await pagina.getAttribute('#txtNombreProducto', 'ncodproducto');
    const listas = await pagina.$$eval('#cboListaPrecio option', (o) => o.map((x) => x.value));
    assert.ok(listas.length >= 2, `price lists: ${listas}`);
    const lista = listas[1];
    cambio = { lista, producto, precio: 77.7 };

    await pagina.reload();
    await pagina.waitForSelector('html[data-norvek-listo="1"]');
    await detallesCargados(pagina);
    await abrirPrimeraTarjeta(pagina);
    assert.strictEqual(await pagina.getAttribute('#txtNombreProducto', 'ncodproducto'), producto);
    await pagina.selectOption('#cboListaPrecio', lista);
    await pagina.waitForFunction(() => document.getElementById('txtpreioventa').value === '77.70');

    // The device keeps a copy too (the page's own database), with the fresh price.
    const guardado = await pagina.evaluate(
      ([l, p]) =>
        new Promise((resolve, reject) => {
          const pedido = indexedDB.open('norvek');
          pedido.onerror = () => reject(pedido.error);
          pedido.onsuccess = () => {
            const lectura = pedido.result.transaction('cache').objectStore('cache').get('gslistapreciodet');
            lectura.onsuccess = () => {
              const d = (lectura.result || []).find((x) => String(x.NCODLISTAPRECIO) === l && String(x.NCODPRODUCTO) === p);
              resolve(d ? d.NPRECIO : null);
            };
            lectura.onerror = () => reject(lectura.error);
          };
        }),
      [lista, producto]
    );
    assert.strictEqual(guardado, 77.7);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

'use strict';
// Quotations end to end: the order on the sale screen is saved on the device, survives a reload,
// comes back into a sale with its customer and is emitted by the real sandbox; the WhatsApp form
// takes only a Peruvian mobile number.
const test = require('node:test');
const assert = require('node:assert');

const { abrirPrimeraTarjeta, iniciarEntorno, leerAlmacen } = require('./harness');

let entorno;
test.before(async () => {
  entorno = await iniciarEntorno();
});
test.after(async () => {
  if (entorno) await entorno.cerrar();
});

// Waits for the alert box with that title; a timeout names what the box said instead.
async function alertaVisible(pagina, titulo) {
  try {
    await pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: titulo }).waitFor({ timeout: 15000 });
  } catch (error) {
    const visto = await pagina.locator('#norvekAlertVisual').textContent().catch(() => '');
    throw new Error(`no alert "${titulo}"; the alert box says: ${visto}`);
  }
}
const cerrarAlerta = (pagina) => pagina.locator('#norvekAlertVisual').getByRole('button', { name: 'Entendido' }).click();
const confirmar = (pagina, boton) => pagina.locator('.norvek-dialog-card').getByRole('button', { name: boton }).click();
const guardadas = async (pagina) => JSON.parse((await leerAlmacen(pagina)).norvekCotizacionesLocalesV1 || '[]');

async function abrirCentro(pagina) {
  await pagina.click('#btncotizacion');
  await pagina.waitForSelector('#modalCentroCotizaciones.show');
}

// The customer as the Comprobante panel leaves it once a DNI has been looked up.
async function ponerCliente(pagina, cliente) {
  await pagina.evaluate((c) => {
    document.getElementById('cbodoccliente').value = '01';
    document.getElementById('txtNumeroDni').value = c.dni;
    document.getElementById('txtrazonsocial').value = c.nombre;
    document.getElementById('txtdireccioncliente').value = c.direccion;
  }, cliente);
}

// A customer the sandbox knows, so the sale's lookup finds the same name.
const CLIENTE = { dni: '41234567', nombre: 'PEDRO RUIZ', direccion: 'AV. LOS ANDES 123' };

test('a quotation is saved from the cart, survives a reload and becomes a sale with its customer', async () => {
  const { contexto, pagina, errores } = await entorno.abrirPuntoVenta();
  try {
    // An empty cart is refused before any question.
    await abrirCentro(pagina);
    await pagina.click('#btnCrearCotizacion');
    await alertaVisible(pagina, 'Cotización pendiente');
    assert.match(await pagina.textContent('#norvekAlertVisual'), /Agrega al menos un producto antes de guardar la cotización\./);
    assert.strictEqual(await pagina.locator('.norvek-dialog-card').count(), 0);
    await cerrarAlerta(pagina);

    await abrirPrimeraTarjeta(pagina);
    await pagina.fill('#txtcantidad', '2');
    await pagina.click('#btnagregarproducto');
    await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
    const linea = await pagina.evaluate(() => {
      const c = document.querySelector('#tbodyproductos .countable');
      return { codigo: c.getAttribute('ncodproducto'), descripcion: c.getAttribute('cproductodesc'), total: c.getAttribute('ntotal') };
    });
    await ponerCliente(pagina, CLIENTE);

    await abrirCentro(pagina);
    await pagina.click('#btnCrearCotizacion');
    await pagina.locator('.norvek-dialog-card', { hasText: 'Guardar cotización local' }).waitFor();
    assert.match(await pagina.textContent('.norvek-dialog-card'), /con 1 producto por S\/ \d+\.\d{2}\? No se emitirá comprobante/);
    await confirmar(pagina, 'Sí, guardar');
    await alertaVisible(pagina, 'Cotización local guardada');
    await cerrarAlerta(pagina);

    let lista = await guardadas(pagina);
    assert.strictEqual(lista.length, 1);
    const [c] = lista;
    assert.match(c.id, /^COT-\d{14}-[0-9A-Z]{5}$/);
    assert.deepStrictEqual(
      [c.cliente, c.documento, c.direccion, c.estado, c.afectaCaja, c.almacen, c.vendedor],
      [CLIENTE.nombre, CLIENTE.dni, CLIENTE.direccion, 'LOCAL', false, 'ALMACÉN PRINCIPAL', 'MARIA LOPEZ']
    );
    assert.deepStrictEqual(
      c.items.map((it) => [it.codigo, it.descripcion, it.cantidad, it.total]),
      [[linea.codigo, linea.descripcion, 2, Number(linea.total)]]
    );

    // A fresh page without the window's sale in progress: the cart is empty, the quotation is
    // still on the device.
    await pagina.evaluate(() => sessionStorage.removeItem('norvekVentaEnCurso'));
    await pagina.reload();
    await pagina.waitForSelector('html[data-norvek-listo="1"]');
    assert.strictEqual(await pagina.locator('#tbodyproductos .countable').count(), 0);
    await abrirCentro(pagina);
    await pagina.click('#btnVerCotizaciones');
    const tarjeta = pagina.locator('#modalCentroCotizaciones .norvek-cotizacion');
    await tarjeta.first().waitFor();
    assert.match(await tarjeta.textContent(), new RegExp(`${c.numero}[\\s\\S]*${CLIENTE.nombre}[\\s\\S]*${CLIENTE.dni} · 1 producto\\b`));
    // The search keeps a card by its customer, accents and case aside.
    await pagina.fill('#txtBuscarCotizacion', ' Ruíz ');
    assert.strictEqual(await tarjeta.count(), 1);
    await pagina.fill('#txtBuscarCotizacion', 'otro cliente');
    await pagina.locator('#modalCentroCotizaciones', { hasText: 'No hay coincidencias' }).waitFor();
    await pagina.fill('#txtBuscarCotizacion', '');

    await tarjeta.locator('.norvek-cotizacion-usar').click();
    await pagina.locator('.norvek-dialog-card', { hasText: 'Usar cotización para venta' }).waitFor();
    await confirmar(pagina, 'Sí, usar productos');
    await alertaVisible(pagina, 'Cotización cargada');
    assert.match(await pagina.textContent('#norvekAlertVisual'), /1 producto agregado al punto de venta/);
    await cerrarAlerta(pagina);
    await pagina.waitForSelector('#modalCentroCotizaciones', { state: 'hidden' });
    assert.deepStrictEqual(
      await pagina.evaluate(() =>
        Array.from(document.querySelectorAll('#tbodyproductos .countable'), (x) => [x.getAttribute('ncodproducto'), Number(x.getAttribute('ncantidad'))])
      ),
      [[linea.codigo, 2]]
    );
    assert.strictEqual(await pagina.inputValue('#txtNumeroDni'), CLIENTE.dni);
    await pagina.waitForFunction((n) => document.getElementById('txtrazonsocial').value.trim() === n, CLIENTE.nombre);

    // Emitted as any sale: the sandbox stores the customer's document number.
    await pagina.click('#btnpagarExacto');
    await pagina.waitForFunction(() => document.getElementById('txtpagado').textContent.trim() !== '');
    await pagina.click('#btnemitircard');
    await alertaVisible(pagina, 'Venta concretada');
    const docs = (await entorno.sandbox.control('/__test/documents', { limit: 10 })).items;
    assert.strictEqual(docs.length, 1);
    const d = (await entorno.sandbox.control('/__test/document', { id: docs[0].NCODFACTURA })).document;
    assert.deepStrictEqual([d.customerDocNumber, d.customerName], [CLIENTE.dni, CLIENTE.nombre]);
    assert.strictEqual(d.lines.length, 1);
    assert.strictEqual(Number(d.lines[0].cantidad), 2);

    // The quotation stays saved after its use.
    lista = await guardadas(pagina);
    assert.deepStrictEqual(lista.map((x) => x.id), [c.id]);
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('the WhatsApp form takes only a 9-digit mobile starting with 9; delete asks first', async () => {
  const cotizacion = {
    id: 'COT-20260727120000-ABCDE',
    numero: 'COT-20260727120000-ABCDE',
    fecha: '2026-07-27T17:00:00.000Z',
    cliente: '<b>Cliente</b>',
    items: [{ codigo: '1', descripcion: 'Arroz', cantidad: 2, precio: 3.5 }],
  };
  const { contexto, pagina } = await entorno.abrirPuntoVenta({ sesion: { norvekCotizacionesLocalesV1: JSON.stringify([cotizacion]) } });
  try {
    // A sender that records what it was given stands in for the messaging panel.
    await pagina.evaluate(() => {
      window.__enviadas = [];
      window.NorvekWhatsApp = {
        // The first send needs the QR; the second fails for another reason.
        enviarCotizacionPorNumero: async (numero, c) => {
          window.__enviadas.push([numero, c.id]);
          if (window.__enviadas.length > 1) return { enviada: false, mensaje: 'Hay un envío de WhatsApp en curso.', telefono: numero };
          return { enviada: false, requiereQr: true, mensaje: '', telefono: numero };
        },
      };
    });
    await abrirCentro(pagina);
    await pagina.click('#btnVerCotizaciones');
    const tarjeta = pagina.locator('#modalCentroCotizaciones .norvek-cotizacion').first();
    // Outside text stays text.
    assert.strictEqual(await tarjeta.locator('.norvek-cotizacion-cliente').textContent(), '<b>Cliente</b>');
    assert.strictEqual(await tarjeta.locator('b').count(), 0);
    await tarjeta.locator('.norvek-cotizacion-enviar').click();
    const campo = tarjeta.locator('.norvek-cotizacion-celular');
    assert.ok(await campo.evaluate((el) => el === document.activeElement), 'the field has the focus');
    for (const malo of ['87654321', '812345678', '9876543']) {
      await campo.fill(malo);
      await campo.press('Enter');
      await tarjeta.locator('.norvek-cotizacion-whatsapp-mensaje', { hasText: 'Ingresa los 9 dígitos del celular peruano' }).waitFor();
    }
    assert.deepStrictEqual(await pagina.evaluate(() => window.__enviadas), []);

    await campo.fill('987654321');
    await campo.press('Enter');
    await alertaVisible(pagina, 'Conecta WhatsApp con QR');
    assert.deepStrictEqual(await pagina.evaluate(() => window.__enviadas), [['51987654321', cotizacion.id]]);
    await cerrarAlerta(pagina);

    // A send that failed for another reason than the QR says so, under its own title.
    await abrirCentro(pagina);
    await pagina.click('#btnVerCotizaciones');
    await tarjeta.locator('.norvek-cotizacion-enviar').click();
    await campo.fill('987654321');
    await campo.press('Enter');
    await alertaVisible(pagina, 'Cotización pendiente');
    assert.match(await pagina.locator('#norvekAlertVisual').textContent(), /Hay un envío de WhatsApp en curso\./);
    await cerrarAlerta(pagina);

    await abrirCentro(pagina);
    await pagina.click('#btnVerCotizaciones');
    await pagina.locator('#modalCentroCotizaciones .norvek-cotizacion-eliminar').click();
    await pagina.locator('.norvek-dialog-card', { hasText: 'Eliminar cotización local' }).waitFor();
    await confirmar(pagina, 'Conservar');
    assert.strictEqual((await guardadas(pagina)).length, 1);
    await pagina.locator('#modalCentroCotizaciones .norvek-cotizacion-eliminar').click();
    await confirmar(pagina, 'Sí, eliminar');
    await pagina.locator('#modalCentroCotizaciones', { hasText: 'Todavía no tienes cotizaciones' }).waitFor();
    assert.deepStrictEqual(await guardadas(pagina), []);
  } finally {
    await contexto.close();
  }
});

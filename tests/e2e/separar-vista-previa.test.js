'use strict';
// "Separar" and the sale preview end to end: the real sale screen and sandbox, the pre-sale's
// request body as sent, the stored documents, the preview's PDF download, the bytes written to
// a faked serial printer and the cart line a reused sale gives back.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { execFileSync } = require('child_process');

const { iniciarEntorno } = require('./harness');
const { leer: leerEscPos } = require('../unit/helpers/lector-escpos');

let entorno;
test.before(async () => {
  entorno = await iniciarEntorno();
});
test.after(async () => {
  if (entorno) await entorno.cerrar();
});

const ARROZ = { codigo: '101', descripcion: 'ARROZ SUPERIOR X KG' };

// The sale screen with the serial printer faked; preventas(): the pre-sale bodies posted, in order.
async function abrir(sesion = {}) {
  const abierto = await entorno.abrirPuntoVenta({ impresora: true, sesion: { gsmac: 'webserial:0', ...sesion } });
  return { ...abierto, preventas: () => abierto.red.ruta('/Norvek/Emitir').map((p) => p.cuerpo) };
}

const control = (ruta, cuerpo) => entorno.sandbox.control(ruta, cuerpo);
const documentos = async () => (await control('/__test/documents', { limit: 100 })).items;
const documento = async (id) => (await control('/__test/document', { id })).document;
const alerta = (pagina, texto) => pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: texto }).waitFor();
const cerrarAlerta = (pagina) => pagina.locator('#norvekAlertVisual').getByRole('button', { name: 'Entendido' }).click();
const dialogo = (pagina, titulo) => pagina.locator('.norvek-dialog-card', { has: pagina.locator('.norvek-dialog-title', { hasText: titulo }) });
const historial = (pagina) => pagina.evaluate(() => JSON.parse(window.NorvekStorage.leerTexto('norvekHistorialPventaSeparada') || '[]'));

async function cargarCarrito(pagina, items) {
  const n = await pagina.evaluate((lista) => window.norvekUsarItemsVenta(lista), items);
  assert.strictEqual(n, items.length);
}

async function cliente(pagina, { numero, nombre, direccion = '' }) {
  await pagina.evaluate(
    (c) => {
      document.getElementById('cbodoccliente').value = '01';
      document.getElementById('txtNumeroDni').value = c.numero;
      document.getElementById('txtrazonsocial').value = c.nombre;
      document.getElementById('txtdireccioncliente').value = c.direccion;
    },
    { numero, nombre, direccion }
  );
}

// Answers the mixed-payment prompts in order.
async function responderMixto(pagina, montos) {
  for (const [titulo, monto] of [['Pago con Yape', montos[0]], ['Pago en efectivo', montos[1]], ['Pago con Visa', montos[2]]]) {
    const d = dialogo(pagina, titulo);
    await d.waitFor();
    await d.locator('input').fill(monto);
    await d.locator('input').press('Enter');
    await d.waitFor({ state: 'detached' });
  }
}

test('a pre-sale goes to Emitir for the generic customer code with the cashier customer; the same cart again asks first', async () => {
  await control('/__test/reset');
  const { contexto, pagina, preventas } = await abrir();
  try {
    await cargarCarrito(pagina, [{ ...ARROZ, cantidad: 1, precio: 15 }]);
    await cliente(pagina, { numero: '45678912', nombre: "Ana O'Neil", direccion: 'Av. Sol 1' });
    await pagina.click('#btnSeparar');
    await alerta(pagina, 'Pedido concretado');
    // The goods are set aside: the cart is cleared without a question that could keep it.
    assert.strictEqual(await pagina.locator('.norvek-dialog-card').count(), 0, 'no question covers the alert');
    assert.strictEqual(await pagina.locator('#tbodyproductos .countable').count(), 0);
    await cerrarAlerta(pagina);

    assert.strictEqual(preventas().length, 1);
    const [cuerpo] = preventas();
    assert.deepStrictEqual(
      [cuerpo.NPEDIDO, cuerpo.CCODCLIENTE, cuerpo.CNOMBRECLIENTE, cuerpo.CNUMDOCCLIENTE, cuerpo.CESTADOFAC, cuerpo.CUSERCREA, cuerpo.CLOCALHOST],
      [1, 3, 'Ana ONeil', '45678912', '1', '||', 'webserial:0']
    );
    assert.deepStrictEqual([cuerpo.NMONTOPAGADO, cuerpo.NMONTOPENDIENTE, cuerpo.CCODVENDEDOR, cuerpo.COBSERVACIONES], [15, 15, '2', 'EFECTIVO - CONTADO']);
    assert.ok(!('CTELEFONO' in cuerpo) && !('COBSERVACIONES2' in cuerpo));
    const [doc] = await documentos();
    assert.deepStrictEqual([doc.origin, doc.estado, doc.series, doc.CNUMFACTURA, doc.customerName], ['PREVENTA', '1', '', '', 'Ana ONeil']);
    assert.match(await pagina.locator('#norvekAlertVisual').textContent(), new RegExp(`Pedido concretado ${doc.NCODFACTURA}`));
    assert.deepStrictEqual(
      (await historial(pagina)).map((e) => [e.total, e.nombrecliente, e.direccion, e.codigo]),
      [[15, 'ANA ONEIL', 'AV. SOL 1', String(doc.NCODFACTURA)]]
    );
    assert.strictEqual(await pagina.inputValue('#txtNumeroDni'), '88888888');
    assert.ok(await pagina.locator('#btnemitircard').isVisible(), 'EMITIR is shown again');

    // The same cart and customer again: asked, and declining sends nothing.
    await cargarCarrito(pagina, [{ ...ARROZ, cantidad: 1, precio: 15 }]);
    await cliente(pagina, { numero: '45678912', nombre: "Ana O'Neil", direccion: 'Av. Sol 1' });
    await pagina.click('#btnSeparar');
    const duplicada = dialogo(pagina, 'Posible preventa duplicada');
    await duplicada.waitFor();
    assert.match(await duplicada.textContent(), /Se detectó una preventa separada con los mismos datos \(S\/ 15\.00\)\.\s*¿Deseas registrar otra preventa\?/);
    await duplicada.locator('.norvek-dialog-cancel').click();
    await pagina.click('#btnSeparar');
    await dialogo(pagina, 'Posible preventa duplicada').locator('.norvek-dialog-confirm', { hasText: 'Registrar de todas formas' }).click();
    await alerta(pagina, 'Pedido concretado');
    assert.strictEqual(preventas().length, 2);
    assert.strictEqual((await historial(pagina)).length, 2);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('a mixed pre-sale needs the three amounts to make the total: 10/5/1 refused, 10/5/0 sent as typed', async () => {
  await control('/__test/reset');
  const { contexto, pagina, preventas } = await abrir();
  try {
    await cargarCarrito(pagina, [{ ...ARROZ, cantidad: 1, precio: 15 }]);
    await pagina.evaluate(() => (window.appOstravin.selectedTipoPago = 'MIXTO'));
    await pagina.click('#btnSeparar');
    await responderMixto(pagina, ['10', '5', '1']);
    await alerta(pagina, 'Por favor ingresar monto correcto');
    await cerrarAlerta(pagina);
    assert.strictEqual(preventas().length, 0);
    assert.strictEqual(await pagina.locator('#tbodyproductos .countable').count(), 1, 'a refused pre-sale leaves the cart');

    await pagina.click('#btnSeparar');
    await responderMixto(pagina, ['10', '5', '0']);
    await alerta(pagina, 'Pedido concretado');
    assert.strictEqual(preventas().length, 1);
    const [cuerpo] = preventas();
    assert.deepStrictEqual([cuerpo.CUSERCREA, cuerpo.CUSERMODIFICA, cuerpo.COBSERVACIONES, cuerpo.NTOTAL], ['10|5|0', '10|5|0', 'MIXTO', 15]);
    const [doc] = await documentos();
    assert.strictEqual(doc.paymentDesc, '10|5|0');
  } finally {
    await contexto.close();
  }
});

test('a rejected pre-sale names the support address; a lost answer asks to check the connection', async () => {
  await control('/__test/reset');
  let modo = 'rechazo';
  const { contexto, pagina, preventas } = await abrir();
  await contexto.route(/\/Norvek\/Emitir$/, (ruta) =>
    modo === 'rechazo'
      ? ruta.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ Exito: false, MensajeError: 'x', Rpta: '' }) })
      : ruta.fulfill({ status: 200, contentType: 'text/html', body: '<html>proxy</html>' })
  );
  try {
    await cargarCarrito(pagina, [{ ...ARROZ, cantidad: 2, precio: 4 }]);
    await pagina.click('#btnSeparar');
    await alerta(pagina, 'Datos incorrectos llegaron al servidor , enviar captura a soporte@norvek.test');
    await cerrarAlerta(pagina);
    modo = 'html';
    await pagina.click('#btnSeparar');
    await alerta(pagina, 'Revisar conexión internet(INESTABLE)');
    assert.strictEqual(preventas().length, 2);
    assert.deepStrictEqual(await historial(pagina), []);
    assert.ok(await pagina.locator('#btnemitircard').isVisible());
    assert.strictEqual(await pagina.locator('#tbodyproductos .countable').count(), 1);
  } finally {
    await contexto.close();
  }
});

// A past sale whose one line is 3 units for 10.00 (unit price listed as 3.33), emitted through
// the emission route with the page's own body builder: the cart itself rounds the price first,
// so it cannot make such a line.
async function ventaTresPorDiez(pagina, nombre, direccion = '') {
  const respuesta = await pagina.evaluate(async ({ n, direccion: dir }) => {
    const P = window.NorvekPayment;
    const resumen = P.crearResumenPago({ totalVenta: '10.00', montoPagado: '10.00', vuelto: '0' });
    const cuerpo = window.appOstravin.construirCuerpoEmision({
      lineas: [{ ncodproducto: '101', cproductodesc: 'ARROZ SUPERIOR X KG', ncantidad: '3', nprecio: '3.33', ntotal: '10.00' }],
      iso: new Date().toISOString(),
      total: 10,
      cantidad: 3,
      campos: P.crearCamposEmision(resumen),
      tipoPago: 'EFECTIVO - CONTADO',
      descripcionPago: 'EFECTIVO',
      vendedor: '2',
      hostLabel: '',
      cliente: { telefono: '', direccion: dir, tipoVenta: '12', codigo: 3, nombre: n, tipoDocumento: '01', numero: '88888888' },
    });
    return window.NorvekBackend.postJson(`${window.NorvekSettings.API_HOST}/Norvek/EmitirV3`, cuerpo);
  }, { n: nombre, direccion });
  assert.strictEqual(respuesta.Exito, true, JSON.stringify(respuesta));
  const [{ NCODFACTURA }] = await documentos();
  return documento(NCODFACTURA);
}

test('the preview wraps the customer name and address at spaces on 58 and 80 mm paper; only a word longer than the line is cut', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await abrir();
  const nombre = 'COMERCIAL DISTRIBUIDORA DE ABARROTES Y LICORES SAN MARTÍN DE PORRES E.I.R.L.';
  const largo = 'VENTAS.MAYORISTAS@DISTRIBUIDORASANMARTINDEPORRES.COM.PE';
  const direccion = `AV. JOSÉ CARLOS MARIÁTEGUI 1234 INT. 5 URB. SANTA ROSA SAN JUAN DE LURIGANCHO ${largo}`;
  try {
    const d = await ventaTresPorDiez(pagina, nombre, direccion);
    for (const ancho of [58, 80]) {
      await pagina.evaluate((mm) => {
        const T = window.NorvekPlantillaTicket;
        const area = window.NorvekStorage.area();
        T.guardarPlantilla({ ...T.obtenerPlantilla(area), anchoPapelMm: mm, mostrarDireccionCliente: true }, area);
      }, ancho);
      await pagina.evaluate(
        (p) => window.appOstravin.mostrarTicketVenta(p),
        { ncodigo: d.NCODFACTURA, comprobantebuscar: d.CNUMFACTURA, nombrecliente: d.customerName, direccion: '', fecha: '', total: d.total }
      );
      await pagina.locator('#modalPreviewVenta.show').waitFor();
      await pagina.waitForFunction((mm) => {
        const doc = document.getElementById('marcoPreviewVenta').contentDocument;
        const estilo = doc && doc.querySelector('style');
        return Boolean(estilo && estilo.textContent.includes(`size:${mm}mm`) && doc.querySelector('.cliente'));
      }, ancho);
      // Each field's text cut where the frame lays out a new line (a character lower than the one before).
      const campos = await pagina.frameLocator('#marcoPreviewVenta').locator('.cliente > div').evaluateAll((divs) =>
        divs.map((div) => {
          const rango = document.createRange();
          const recorrido = document.createTreeWalker(div, NodeFilter.SHOW_TEXT);
          const lineas = [''];
          let arriba = null;
          for (let nodo = recorrido.nextNode(); nodo; nodo = recorrido.nextNode()) {
            for (let i = 0; i < nodo.length; i++) {
              rango.setStart(nodo, i);
              rango.setEnd(nodo, i + 1);
              const caja = rango.getClientRects()[0];
              if (caja && arriba !== null && caja.top > arriba + 1) lineas.push('');
              if (caja) arriba = caja.top;
              lineas[lineas.length - 1] += nodo.data[i];
            }
          }
          return { lineas, desborda: div.scrollWidth > div.clientWidth + 1 };
        })
      );
      const [cliente, , enDireccion] = campos;
      for (const [campo, esperado] of [[cliente, `Cliente: ${nombre}`], [enDireccion, `Dirección: ${direccion}`]]) {
        const en = `${ancho} mm: ${JSON.stringify(campo.lineas)}`;
        assert.strictEqual(campo.lineas.join(''), esperado, en);
        assert.ok(campo.lineas.length > 2, `wrapped, ${en}`);
        assert.ok(!campo.desborda, `inside the paper, ${en}`);
        // A line ends at a space, or inside the one word longer than the paper is wide.
        const palabraLarga = [esperado.indexOf(largo), esperado.indexOf(largo) + largo.length];
        let corte = 0;
        for (const linea of campo.lineas.slice(0, -1)) {
          corte += linea.length;
          const enEspacio = /\s/.test(esperado[corte - 1]) || /\s/.test(esperado[corte]);
          const enLaLarga = palabraLarga[0] >= 0 && corte > palabraLarga[0] && corte < palabraLarga[1];
          assert.ok(enEspacio || enLaLarga, `a line cut inside a word at "${linea}", ${en}`);
        }
      }
      await pagina.click('#modalPreviewVenta .btn-close');
      await pagina.locator('#modalPreviewVenta').waitFor({ state: 'hidden' });
    }
  } finally {
    await contexto.close();
  }
});

test('a past sale previewed: name and address with markup as text on screen, in the PDF and on paper, Ticketera bytes, and its items reused at line total over quantity', async () => {
  await control('/__test/reset');
  const { contexto, pagina } = await abrir({ norvekUsarBluetooth: 'true' });
  const nombre = '<b>Ana</b> <img src=x onerror="window.__inyectado=1">';
  const direccion = '<i>JR. LIMA</i> <svg onload="window.__inyectado=2">';
  try {
    const d = await ventaTresPorDiez(pagina, nombre, direccion);
    assert.strictEqual(d.customerAddress, direccion);
    const codigo = d.NCODFACTURA;
    assert.deepStrictEqual([d.lines[0].cantidad, d.lines[0].total], [3, 10]);
    // What the preview hands to the cart, before the cart rounds the price for its line.
    await pagina.evaluate(() => {
      const original = window.norvekUsarItemsVenta;
      window.norvekUsarItemsVenta = (items) => {
        window.__itemsUsados = JSON.parse(JSON.stringify(items));
        return original(items);
      };
    });

    await pagina.evaluate(
      (p) => window.appOstravin.mostrarTicketVenta(p),
      { ncodigo: codigo, comprobantebuscar: d.CNUMFACTURA, nombrecliente: d.customerName, direccion: '', fecha: '', total: d.total }
    );
    await pagina.locator('#modalPreviewVenta.show').waitFor();
    assert.strictEqual((await pagina.textContent('#subtituloPreviewVenta')).trim(), `Comprobante: ${d.CNUMFACTURA}`);
    const marco = pagina.frameLocator('#marcoPreviewVenta');
    await marco.locator('.cliente').waitFor();
    const enPantalla = await marco.locator('.cliente').textContent();
    assert.ok(enPantalla.includes(`Cliente: ${nombre}`), enPantalla);
    assert.ok(enPantalla.includes(`Dirección: ${direccion}`), enPantalla);
    assert.strictEqual(await marco.locator('img, i, svg').count(), 0, 'neither the name nor the address is markup');
    assert.strictEqual(await pagina.evaluate(() => window.__inyectado), undefined);
    // The paper strip is shown whole: the frame is as tall as the ticket it holds.
    const alturas = await pagina.evaluate(() => {
      const m = document.getElementById('marcoPreviewVenta');
      return [m.getBoundingClientRect().height, m.contentDocument.documentElement.scrollHeight];
    });
    assert.ok(alturas[0] > 300 && Math.abs(alturas[0] - alturas[1]) <= 2, `frame ${alturas[0]} px, ticket ${alturas[1]} px`);

    const [descarga] = await Promise.all([pagina.waitForEvent('download'), pagina.click('#btnPreviewPdf')]);
    assert.strictEqual(descarga.suggestedFilename(), `${d.CNUMFACTURA}.pdf`);
    const pdf = fs.readFileSync(await descarga.path());
    assert.strictEqual(pdf.subarray(0, 5).toString('latin1'), '%PDF-');
    assert.ok(pdf.includes('ARROZ SUPERIOR X KG'), 'the PDF carries the item');
    // The PDF's text, as a reader extracts it, holds the name and the address as typed.
    const textoPdf = execFileSync('pdftotext', ['-layout', await descarga.path(), '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    for (const esperado of [`Cliente: ${nombre}`, `Dirección: ${direccion}`]) assert.ok(textoPdf.includes(esperado), `${esperado} in: ${textoPdf}`);

    await pagina.click('#btnPreviewTicketera');
    await alerta(pagina, 'El ticket fue enviado a la impresora Bluetooth configurada.');
    await cerrarAlerta(pagina);
    const b = Buffer.from(await pagina.evaluate(() => window.__bytesImpresora.slice()));
    // ESC @ and ESC t 2: the text goes in PC850, the default table.
    assert.strictEqual(b.subarray(0, 5).toString('hex'), '1b401b7402');
    const { texto } = leerEscPos(b);
    assert.ok(texto.endsWith('\n\n\n'));
    // The name and the address are printed as they read, wrapped to the paper's 42 columns.
    const lineas = ['Cliente: <b>Ana</b> <img src=x', 'onerror="window.__inyectado=1">', 'Direccion: <i>JR. LIMA</i> <svg', 'onload="window.__inyectado=2">'];
    for (const linea of [...lineas, '3 x ARROZ SUPERIOR X KG', 'TOTAL: S/ 10.00']) {
      assert.ok(texto.split('\n').some((l) => l.trim() === linea), `${linea} in:\n${texto}`);
    }

    // "Usar ítems" closes the preview first, then the menu names the document.
    await pagina.click('#btnPreviewUsarItems');
    await pagina.locator('#modalMenuVenta.show').waitFor();
    assert.strictEqual(await pagina.locator('#modalPreviewVenta.show').count(), 0);
    assert.strictEqual((await pagina.textContent('#etiquetaComprobanteUso')).trim(), `T · ${d.CNUMFACTURA}`);
    assert.strictEqual(await pagina.locator('#tbodyproductos .countable').count(), 0);
    await pagina.click('#btnMenuUsarItems');
    await alerta(pagina, '1 ítem agregado a la venta actual.');
    await pagina.locator('#modalMenuVenta').waitFor({ state: 'hidden' });
    const [item] = await pagina.evaluate(() => window.__itemsUsados);
    assert.deepStrictEqual([item.codigo, item.descripcion, item.cantidad], ['101', 'ARROZ SUPERIOR X KG', 3]);
    assert.ok(Math.abs(item.precio - 10 / 3) < 1e-9, `price ${item.precio} is 10.00 / 3, not the listed 3.33`);
    const linea = await pagina.evaluate(() => {
      const c = document.querySelector('#tbodyproductos .countable');
      return { cantidad: c.getAttribute('ncantidad'), precio: c.getAttribute('nprecio'), total: c.getAttribute('ntotal'), codigo: c.getAttribute('ncodproducto') };
    });
    assert.strictEqual(linea.codigo, '101');
    assert.strictEqual(Number(linea.cantidad), 3);
    assert.match(linea.precio, /^3\.33/);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

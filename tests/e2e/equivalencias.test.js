'use strict';
// Equivalences and the product editor against the real sandbox: relating, editing and removing
// a presentation of a base product from its dialog, the sale that then draws base stock, and the
// editor's barcode scanner (Chromium's fake camera showing a Code 128 label) and picture upload.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const JsBarcode = require('jsbarcode');

const { abrirInventario, iniciarEntorno, AJUSTES } = require('./harness');

const CLAVE = 'inventario2026';
const ALMACENES = JSON.stringify([{ ncodigo: '1', cdescripcion: 'ALMACÉN PRINCIPAL' }]);
const CONEXION = AJUSTES.COMPANY_PROFILES.TKDEMO0001.datosPedido;
const BASE = 104; // a product sold by the kilogram, with no presentations in the demo shop
// Digits, as on a shop's labels: Code 128 packs them two to a symbol, so the whole code and its
// quiet zone fit the reader's box at one pixel per bar (a 10-letter code did not).
const CODIGO_LEIDO = '7759900077315';

// A still video (YUV 4:2:0) of the code's Code 128 bars, black on white: what the rear camera sees
// when held to a label. Small, so the reader's 250 px box takes in the whole code.
function videoDeCodigo(texto, archivo) {
  const [ancho, alto] = [320, 240];
  const destino = {};
  JsBarcode(destino, texto, { format: 'CODE128' });
  const modulos = destino.encodings.map((e) => e.data).join('');
  const x0 = Math.floor((ancho - modulos.length) / 2);
  const y = Buffer.alloc(ancho * alto, 235);
  for (let fila = 70; fila < 170; fila += 1) {
    for (let m = 0; m < modulos.length; m += 1) if (modulos[m] === '1') y[fila * ancho + x0 + m] = 16;
  }
  const cuadro = Buffer.concat([Buffer.from('FRAME\n'), y, Buffer.alloc((ancho / 2) * (alto / 2) * 2, 128)]);
  fs.writeFileSync(archivo, Buffer.concat([Buffer.from(`YUV4MPEG2 W${ancho} H${alto} F10:1 Ip A1:1 C420jpeg\n`), ...Array(10).fill(cuadro)]));
  return ['--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${archivo}`];
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvek-equivalencias-'));
let entorno;

test.before(async () => {
  entorno = await iniciarEntorno({ argsNavegador: videoDeCodigo(CODIGO_LEIDO, path.join(dir, 'codigo.y4m')) });
});

test.after(async () => {
  if (entorno) await entorno.cerrar();
  fs.rmSync(dir, { recursive: true, force: true });
});

const procedimiento = (nombre, parametros) => entorno.sandbox.post('/Norvek/EjecutarNorvek', { token: 'TKDEMO0001', procedure: nombre, parametros });

// The sandbox's own answer for the second executor form.
async function segundaForma(procedure, registro) {
  const r = await entorno.sandbox.post('/chatrelay/Ejecutarv2', { ...CONEXION, CPROCEDURE: procedure, COBSERVACIONES: JSON.stringify(registro) });
  assert.ok(r.Exito, JSON.stringify(r));
  return JSON.parse(r.Rpta);
}

const relacionados = async (base) =>
  (await segundaForma('spINV_PARTEPRODUCTOSWEB', { CACCION: 'BUSCARTODOS', NCODEMPRESA: 1, NCODSERVICO: base })).resultado.map((e) => [e.NCODPRODUCTO, e.NCANTIDAD]);

async function filaStock(producto) {
  const filas = (await segundaForma('spINVPRODUCTOSTOCKCSVWEBV2', { CBUSQUEDA: '', NCODALMACEN: 1, NCODLISTAPRECIO: 1 })).resultado;
  return filas.find((f) => f.NCODPRODUCTO === producto);
}

function venta(codigo, cantidad, total) {
  return {
    token: 'TKDEMO0001', CCONEXION: 'string', NCODEMPRESA: 1, CTELEFONO: '', NPEDIDO: '0', CDIRECCION: '',
    CCODDOCUMENTOIMP: '2', CCODCLIENTE: 3, CNOMBRECLIENTE: 'CLIENTES VARIOS', CCODDOCCLIENTE: '01', CNUMDOCCLIENTE: '88888888',
    CCODVENDEDOR: '2', CCODALMACEN: '1', NTOTAL: total, CESTADOFAC: '3', NMONTOPAGADO: total, NMONTOPENDIENTE: 0,
    COBSERVACIONES: 'EFECTIVO', CUSERCREA: `EFECTIVO:${total}`, CLOCALHOST: 'principal1', COBSERVACIONES2: '',
    DetalleComprobante: [{ NITEM: 1, NCODPRODUCTO: String(codigo), CPRODUCTODESC: 'PRODUCTO', NCANTIDAD: String(cantidad), NVENTATOTAL: String(total), NVAL_UNI: '1.00' }],
    PagoCabs: [{ NPAGOTOTAL: total, NMONTOVENTA: total, NVUELTO: 0, NCAJA: '1' }],
  };
}

// The inventory panel, unlocked, listing the products whose name holds `nombre`.
async function abrirInventarioCon(pagina, nombre) {
  await abrirInventario(pagina);
  await pagina.fill('#inventarioClave', CLAVE);
  await pagina.click('#btnValidarInventario');
  await pagina.waitForSelector('.norvek-fila-stock');
  await pagina.fill('#inventarioProductoBuscar', nombre);
  await pagina.click('#btnBuscarInventario');
  return pagina.locator('.norvek-fila-stock', { hasText: `Cód. ${BASE}` });
}

// The text prompt or confirmation above the dialog; `valor` is typed when it is a prompt.
async function responderDialogo(pagina, { valor, aceptar = true }) {
  const tarjeta = pagina.locator('.norvek-dialog-card');
  await tarjeta.waitFor();
  const textos = { titulo: await tarjeta.locator('.norvek-dialog-title').textContent(), mensaje: await tarjeta.locator('.norvek-dialog-message').textContent() };
  if (valor !== undefined) {
    await tarjeta.locator('input').fill('');
    await tarjeta.locator('input').type(valor);
  }
  await tarjeta.locator(aceptar ? '.norvek-dialog-confirm' : '.norvek-dialog-cancel').click();
  await tarjeta.waitFor({ state: 'detached' });
  return textos;
}

const estado = (pagina) => pagina.textContent('#equivalenciasEstado');
const cantidadesEnPantalla = (pagina) =>
  pagina.$$eval('.norvek-equivalencia', (lis) => lis.map((li) => [Number(li.dataset.codigo), li.querySelector('.norvek-equivalencia-cantidad').textContent]));

test('a presentation is related, edited and removed from the dialog, and its sale draws the base product by the factor', async () => {
  const nombre = '<img src=x onerror="window.__xss=1">BOLSA 500 G';
  const guardado = await procedimiento('spINVPRODUCTOSCSVWEBv2', `0|${nombre}|3.00|ABARROTES|0`);
  assert.ok(guardado.Exito, JSON.stringify(guardado));
  const bolsa = Number(guardado.Rpta);

  const { pagina, errores } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  const enviados = [];
  pagina.on('request', (r) => {
    if (!r.url().includes('/chatrelay/Ejecutarv2')) return;
    const cuerpo = JSON.parse(r.postData());
    if (cuerpo.CPROCEDURE === 'spINV_PARTEPRODUCTOSWEB') enviados.push(JSON.parse(cuerpo.COBSERVACIONES));
  });
  const fila = await abrirInventarioCon(pagina, 'AZÚCAR BLANCA');
  const nombreBase = (await fila.locator('.fw-semibold').textContent()).trim();
  await fila.getByRole('button', { name: 'Ver equivalencias' }).click();
  await pagina.waitForSelector('#modalEquivalenciasInventario.show');
  assert.equal(await pagina.textContent('#equivalenciasSubtitulo'), nombreBase);
  await pagina.locator('#equivalenciasLista', { hasText: 'Este producto todavía no tiene productos equivalentes relacionados.' }).waitFor();
  assert.deepEqual(enviados, [{ CACCION: 'BUSCARTODOS', NCODEMPRESA: 1, NCODSERVICO: BASE }]);

  // The whole catalog is on offer, capped, without the base product.
  const opciones = () => pagina.$$eval('#inventarioEquivalenciaProductoExistente option', (os) => os.map((o) => o.value));
  const todas = await opciones();
  assert.equal(todas.length, 100);
  assert.ok(!todas.includes(String(BASE)));
  assert.equal(await estado(pagina), '100 productos existentes disponibles.');
  await pagina.fill('#equivalenciasBuscar', 'onerror');
  await pagina.waitForFunction(() => document.querySelectorAll('#inventarioEquivalenciaProductoExistente option').length === 1);
  assert.equal(await estado(pagina), '1 producto existente disponible.');
  assert.equal(await pagina.textContent('#inventarioEquivalenciaProductoExistente option'), `${bolsa} — ${nombre}`);

  // Three quick taps on one button switch the touch keyboard on, floating over the dialog's
  // buttons; the cashier closes it with its own key before tapping again.
  const relacionar = async () => {
    if (await pagina.isVisible('#norvekTecladoTouch')) await pagina.click('#norvekTecladoTouch [data-tecla="cerrar"]');
    await pagina.click('#btnRelacionarEquivalencia');
  };
  await relacionar();
  assert.equal(await estado(pagina), 'Selecciona un producto existente.');
  await pagina.selectOption('#inventarioEquivalenciaProductoExistente', String(bolsa));
  for (const malo of ['0', '-1', 'abc', '1e9']) {
    await pagina.fill('#equivalenciasCantidad', malo);
    await relacionar();
    assert.equal(await estado(pagina), 'La cantidad debe ser mayor que cero.', malo);
  }
  assert.equal(enviados.length, 1, 'refused quantities send nothing');
  await pagina.fill('#equivalenciasCantidad', '2');
  await relacionar();
  await pagina.waitForSelector('.norvek-equivalencia');
  assert.deepEqual(await cantidadesEnPantalla(pagina), [[bolsa, '2 unid.']]);
  assert.deepEqual(await relacionados(BASE), [[bolsa, 2]]);
  // List and price are the candidate's: the device's catalog, which comes after the stock list,
  // holds each product once, at the last price list the sale screen loaded.
  const enCache = await pagina.evaluate((codigo) => JSON.parse(window.NorvekStorage.leerTexto('productos')).find((p) => p.NCODPRODUCTO === codigo), bolsa);
  assert.deepEqual(enviados[1], {
    CACCION: 'INSERTAR', NCODEMPRESA: 1, NCODSERVICO: BASE, CNOMBRESERVICIO: nombreBase, NCODPRODUCTO: bolsa,
    CDESPRODUCTO: nombre, NCANTIDAD: 2, NCODLISTAPRECIO: enCache.NCODLISTAPRECIO, NPRECIO: enCache.NPRECIO, CUSERCREA: 'MARIA LOPEZ',
  });
  // The form is reset and the related product is no longer a candidate.
  assert.equal(await pagina.inputValue('#equivalenciasBuscar'), '');
  assert.equal(await pagina.inputValue('#equivalenciasCantidad'), '1');
  assert.ok(!(await opciones()).includes(String(bolsa)));
  assert.equal(await pagina.textContent('.norvek-equivalencia .fw-semibold'), nombre);

  // Editing: refused at 0, then 0,5 is 0.5.
  const editar = pagina.locator('.norvek-equivalencia-editar');
  await editar.click();
  const pregunta = await responderDialogo(pagina, { valor: '0' });
  assert.deepEqual(pregunta, { titulo: 'Editar equivalencia', mensaje: `Cantidad de “${nombre}” por cada producto base:` });
  assert.equal(await estado(pagina), 'La cantidad debe ser mayor que cero.');
  await editar.click();
  await responderDialogo(pagina, { valor: 'abc', aceptar: false });
  assert.deepEqual(await relacionados(BASE), [[bolsa, 2]], 'cancelled and refused edits change nothing');
  await editar.click();
  await responderDialogo(pagina, { valor: '0,5' });
  await pagina.locator('.norvek-equivalencia-cantidad', { hasText: '0.5 unid.' }).waitFor();
  assert.deepEqual(await relacionados(BASE), [[bolsa, 0.5]]);

  // One bag per half a unit of the base: a sale of 3 bags draws 6 kg.
  const antes = (await filaStock(BASE)).NSTOCKACTUAL;
  const emitida = await entorno.sandbox.post('/Norvek/EmitirV3', venta(bolsa, 3, 9));
  assert.ok(emitida.Exito, JSON.stringify(emitida));
  assert.equal((await filaStock(BASE)).NSTOCKACTUAL, Math.round((antes - 6) * 1000) / 1000);

  // Removing asks first; declining keeps it.
  const eliminar = pagina.locator('.norvek-equivalencia-eliminar');
  await eliminar.click();
  const confirmacion = await responderDialogo(pagina, { aceptar: false });
  assert.deepEqual(confirmacion, { titulo: 'Eliminar equivalencia', mensaje: `¿Deseas quitar “${nombre}” de las equivalencias de este producto?` });
  assert.deepEqual(await relacionados(BASE), [[bolsa, 0.5]]);
  await eliminar.click();
  await responderDialogo(pagina, {});
  await pagina.locator('#equivalenciasLista', { hasText: 'Este producto todavía no tiene productos equivalentes relacionados.' }).waitFor();
  assert.deepEqual(await relacionados(BASE), []);
  assert.ok((await opciones()).includes(String(bolsa)), 'a candidate again');

  assert.equal(await pagina.evaluate(() => window.__xss), undefined);
  assert.equal(await pagina.locator('#modalEquivalenciasInventario img').count(), 0);
  assert.deepEqual(errores, []);
});

test("the backend's refusal of a relation shows in the status line and the list stays as it was", async () => {
  const { pagina, errores } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  const fila = await abrirInventarioCon(pagina, 'AZÚCAR BLANCA');
  await fila.getByRole('button', { name: 'Ver equivalencias' }).click();
  await pagina.waitForSelector('#modalEquivalenciasInventario.show');
  await pagina.locator('#equivalenciasLista', { hasText: 'Este producto todavía no tiene productos equivalentes relacionados.' }).waitFor();
  // A presentation already drawing from another base product.
  await pagina.fill('#equivalenciasBuscar', 'ARROZ SUPERIOR BOLSA');
  await pagina.waitForFunction(() => document.querySelectorAll('#inventarioEquivalenciaProductoExistente option').length === 1);
  await pagina.selectOption('#inventarioEquivalenciaProductoExistente', { index: 0 });
  await pagina.click('#btnRelacionarEquivalencia');
  await pagina.waitForFunction(() => document.getElementById('equivalenciasEstado').classList.contains('text-danger') && / ya es equivalente del producto 101\.$/.test(document.getElementById('equivalenciasEstado').textContent));
  assert.deepEqual(await relacionados(BASE), []);
  assert.equal(await pagina.locator('.norvek-equivalencia').count(), 0);
  assert.deepEqual(errores, []);
});

test("the editor reads the barcode with the camera, uploads the product's picture, and saves both", async () => {
  const { contexto, pagina, errores } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES }, antes: (c) => c.grantPermissions(['camera']) });
  try {
    const fila = await abrirInventarioCon(pagina, 'AZÚCAR BLANCA');
    const nombreBase = (await fila.locator('.fw-semibold').textContent()).trim();
    await fila.getByRole('button', { name: 'Editar' }).click();
    await pagina.waitForSelector('#productModal.show');
    assert.equal(await pagina.textContent('#tituloProductoModal'), 'Editar producto');
    assert.equal(await pagina.inputValue('#productoNombre'), nombreBase);
    assert.equal(await pagina.isEnabled('#uploadButton'), true);

    await pagina.evaluate(() => {
      window.__escanerAbierto = false;
      document.getElementById('modalScanner').addEventListener('shown.bs.modal', () => (window.__escanerAbierto = true), { once: true });
    });
    await pagina.click('#btnScanBarcode');
    // The dialog comes back with the code read into its field.
    await pagina.waitForFunction(
      (codigo) => window.__escanerAbierto && document.getElementById('productModal').classList.contains('show') && document.getElementById('txtcodbarras').value === codigo,
      CODIGO_LEIDO,
      { timeout: 20000 }
    );
    await pagina.waitForSelector('#modalScanner', { state: 'hidden' });

    const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');
    const [elegir] = await Promise.all([pagina.waitForEvent('filechooser'), pagina.click('#uploadButton')]);
    const subida = pagina.waitForResponse((r) => r.url().includes('/1/upload?key='));
    await elegir.setFiles({ name: 'azucar.png', mimeType: 'image/png', buffer: png });
    const url = (await (await subida).json()).data.url;
    await pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: 'imagen actualizada' }).waitFor();
    await pagina.click('#norvekAlertVisual .norvek-alert-ok');
    await pagina.waitForFunction((u) => {
      const img = document.getElementById('imgProductoPreview');
      return img.getAttribute('src') === u && img.offsetParent !== null;
    }, url);

    await pagina.click('#btnGuardarProducto');
    await pagina.waitForFunction(() => [...document.querySelectorAll('.iziToast-message')].some((e) => e.textContent.includes('Producto guardado.')));
    const guardada = await filaStock(BASE);
    assert.deepEqual([guardada.CCODBARRAS, guardada.CIMAGEN], [CODIGO_LEIDO, url]);

    // A new product has no code yet: no picture until it is saved.
    await pagina.waitForSelector('#productModal', { state: 'hidden' });
    // The inventory panel comes back by itself after "Guardar".
    await pagina.waitForSelector('#offcanvasInventario.show #btnNuevoProductoInventario');
    await pagina.click('#btnNuevoProductoInventario');
    await pagina.waitForSelector('#productModal.show');
    assert.equal(await pagina.isEnabled('#uploadButton'), false);
    assert.equal(await pagina.inputValue('#txtcodbarras'), '');
    assert.equal(await pagina.isVisible('#imgProductoPreview'), false);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

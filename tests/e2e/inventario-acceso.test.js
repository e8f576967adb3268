'use strict';
// The owner's back office against the real sandbox: the lock that keeps the whole area out of the
// page until the backend accepts the password (and comes back at sign-out), balances that are
// read again before they are used, answers that arrive late, one product per save, and Escape.
const test = require('node:test');
const assert = require('node:assert');

const { abrirInventario, iniciarEntorno, AJUSTES } = require('./harness');

let entorno;

test.before(async () => {
  entorno = await iniciarEntorno();
});

test.after(async () => {
  if (entorno) await entorno.cerrar();
});

const CONEXION = AJUSTES.COMPANY_PROFILES.TKDEMO0001.datosPedido;
const ALMACENES = JSON.stringify([
  { ncodigo: '1', cdescripcion: 'ALMACÉN PRINCIPAL' },
  { ncodigo: '2', cdescripcion: 'ALMACÉN SECUNDARIO' },
]);
const CLAVE = 'inventario2026';

// What another device does: the second executor form straight to the sandbox.
async function otroEquipo(procedure, registro) {
  const r = await entorno.sandbox.post('/chatrelay/Ejecutarv2', { ...CONEXION, CPROCEDURE: procedure, COBSERVACIONES: JSON.stringify(registro) });
  assert.ok(r.Exito, JSON.stringify(r));
  return JSON.parse(r.Rpta);
}

const stock = async (producto, almacen = 1) => (await entorno.sandbox.control('/__test/stock', { product: producto, warehouse: almacen })).stock;

// Every request of the inventory's second executor form, with its procedure and parameters.
function espiar(pagina) {
  const vistos = [];
  pagina.on('request', (req) => {
    if (!req.url().includes('/chatrelay/Ejecutarv2')) return;
    try {
      const cuerpo = JSON.parse(req.postData());
      vistos.push({ procedimiento: cuerpo.CPROCEDURE, parametros: JSON.parse(cuerpo.COBSERVACIONES) });
    } catch (_) {
      /* not ours */
    }
  });
  return vistos;
}

async function entrar(pagina) {
  await pagina.fill('#inventarioClave', CLAVE);
  await pagina.click('#btnValidarInventario');
  await pagina.waitForSelector('#inventarioAdminPanel', { state: 'visible' });
}

async function alertaCerrada(pagina) {
  await pagina.waitForSelector('#norvekAlertVisual.norvek-alert-visible');
  const texto = await pagina.textContent('#norvekAlertVisual .norvek-alert-message');
  await pagina.click('#norvekAlertVisual .norvek-alert-ok');
  return texto;
}

async function buscar(pagina, nombre, almacen = '1') {
  await pagina.selectOption('#inventarioAlmacenBuscar', almacen);
  await pagina.fill('#inventarioProductoBuscar', nombre);
  await pagina.click('#btnBuscarInventario');
  await pagina.waitForFunction((n) => [...document.querySelectorAll('.norvek-fila-stock .fw-semibold')].some((e) => e.textContent === n), nombre);
}

const stockEnPantalla = (pagina) => pagina.textContent('.norvek-fila-stock .norvek-stock-actual');

test('locked: only the login card is in the page, nothing is requested and no adjustment can be made', async () => {
  const { pagina, errores } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  const pedidos = espiar(pagina);
  const antes = await stock(102);
  await abrirInventario(pagina);
  assert.ok(await pagina.isVisible('#inventarioLoginPanel'));
  for (const id of ['#inventarioAdminPanel', '#btnGuardarAjuste', '#inventarioKardex', '#inventarioTablaStock', '#btnNuevoProductoInventario']) {
    assert.equal(await pagina.locator(id).count(), 0, `${id} is not in the page`);
  }
  // Even driven from the console, the area's operations send nothing while locked.
  await pagina.evaluate(async () => {
    const v = window.appOstravin;
    v.inventarioAjuste = { ...v.inventarioAjuste, codigo: '102', almacen: '1', anterior: '53', cantidad: '2.5', comentario: 'sin clave' };
    await v.ActualizarStockAdmin();
    await v.ConsultaStock(null, '');
    await v.CargarCatalogoProductosInventario(true);
    await v.ConsultarKardexAdmin();
    v.Editarproduct('102-ARROZ', '1', '1', '1', '', '', '1');
    window.dispatchEvent(new CustomEvent('norvek:mostrar-equivalencias', { detail: { producto: { ncodproducto: '102' }, productos: [] } }));
  });
  await pagina.waitForTimeout(400);
  assert.deepEqual(pedidos, []);
  assert.equal(await stock(102), antes);
  assert.equal(await pagina.isVisible('#productModal'), false);
  assert.equal(await pagina.isVisible('#modalEquivalenciasInventario'), false);

  // A password the backend refuses leaves the area out of the page as well.
  await pagina.fill('#inventarioClave', 'incorrecta');
  await pagina.click('#btnValidarInventario');
  await pagina.waitForFunction(() => document.getElementById('inventarioErrorClave').textContent.trim() !== '');
  assert.equal(await pagina.locator('#inventarioAdminPanel').count(), 0);
  assert.deepEqual(pedidos.map((p) => p.procedimiento), ['spcontraseniinventarioweb']);
  assert.deepEqual(errores, []);
});

test('passwords of 10,000 characters or with |, ¬ and quotes reach the backend whole and are refused', async () => {
  const { pagina, errores } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  const pedidos = espiar(pagina);
  await abrirInventario(pagina);
  const largas = ['x'.repeat(10000), `${CLAVE}|1|`, `a¬b|c"d'e`, `"${CLAVE}"`, `${CLAVE}¬`];
  for (const clave of largas) {
    await pagina.fill('#inventarioClave', clave);
    await pagina.click('#btnValidarInventario');
    await pagina.waitForFunction(() => document.getElementById('inventarioErrorClave').textContent.trim() !== '' && !document.getElementById('btnValidarInventario').disabled);
    assert.equal((await pagina.textContent('#inventarioErrorClave')).trim(), 'Contraseña incorrecta.', clave.slice(0, 20));
    assert.equal(await pagina.locator('#inventarioAdminPanel').count(), 0);
  }
  assert.deepEqual(pedidos.map((p) => p.parametros.CONTRASENIA), largas, 'each password travels exactly as typed');
  // The requests were not broken by any of them: the right password still opens the area.
  await entrar(pagina);
  assert.deepEqual(errores, []);
});

test('the lock comes back at sign-out: the next cashier signs in to a locked panel', async () => {
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  await abrirInventario(pagina);
  await entrar(pagina);
  await pagina.evaluate(() => sessionStorage.setItem('norvekAnaliticaAdminAutorizado', '1'));
  await pagina.click('#offcanvasInventario .btn-close');
  await pagina.waitForSelector('#offcanvasInventario', { state: 'hidden' });

  await pagina.click('#btnsalirsistema');
  await Promise.all([pagina.waitForURL(/index\.html$/), pagina.click('.norvek-dialog-confirm')]);
  assert.deepEqual(
    await pagina.evaluate(() => [sessionStorage.getItem('norvekInventarioAdminAutorizado'), sessionStorage.getItem('norvekAnaliticaAdminAutorizado')]),
    [null, null]
  );
  await pagina.waitForFunction(() => document.querySelectorAll('#cbocajalogin option').length > 0);
  await pagina.selectOption('#cbousuariologin', { label: 'ADMIN' });
  await pagina.fill('#txtcontrasenialogin', 'admin123');
  await Promise.all([pagina.waitForURL(/norvek\.html$/), pagina.click('#btningresar')]);
  await pagina.waitForSelector('html[data-norvek-listo="1"]');
  await abrirInventario(pagina);
  assert.ok(await pagina.isVisible('#inventarioLoginPanel'));
  assert.equal(await pagina.locator('#inventarioAdminPanel').count(), 0);
});

test("a late answer for warehouse 2 never replaces warehouse 1's list", async () => {
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  let retenidas = 0;
  await pagina.route('**/chatrelay/Ejecutarv2', async (ruta) => {
    const cuerpo = JSON.parse(ruta.request().postData());
    if (cuerpo.CPROCEDURE === 'spINVPRODUCTOSTOCKCSVWEBV2' && JSON.parse(cuerpo.COBSERVACIONES).NCODALMACEN === 2) {
      retenidas++;
      await new Promise((r) => setTimeout(r, 1500));
    }
    return ruta.fallback();
  });
  await abrirInventario(pagina);
  await entrar(pagina);
  await pagina.waitForSelector('.norvek-fila-stock');
  await pagina.selectOption('#inventarioAlmacenBuscar', '2');
  await pagina.selectOption('#inventarioAlmacenBuscar', '1');
  await pagina.waitForFunction(() => document.querySelectorAll('.norvek-fila-stock').length > 0);
  await pagina.waitForTimeout(2000);
  assert.ok(retenidas >= 1, 'the answer for warehouse 2 was held back');
  const almacenes = await pagina.$$eval('.norvek-fila-stock td:nth-child(2)', (els) => [...new Set(els.map((e) => e.textContent.trim()))]);
  assert.deepEqual(almacenes, ['ALMACÉN PRINCIPAL']);
  assert.equal(await pagina.inputValue('#inventarioAlmacenBuscar'), '1');
});

test('stock on screen is read again: on reopening, after a refused exit, and before replacing the total', async () => {
  const producto = 103;
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  const fila = (await otroEquipo('spINVPRODUCTOSTOCKCSVWEBV2', { CBUSQUEDA: '', NCODALMACEN: 1, NCODLISTAPRECIO: 1 })).resultado.find((f) => f.NCODPRODUCTO === producto);
  const nombre = fila.CPRODUCTODESC;
  await otroEquipo('spINVACTUALIZARSTOCKCSVWEBv2', { NCODPRODUCTO: producto, NCODALMACEN: 1, NCANTIDAD: 20, CTIPOMOVIMIENTO: '01' });
  await abrirInventario(pagina);
  await entrar(pagina);
  await buscar(pagina, nombre);
  const listado = await stock(producto);
  assert.equal(await stockEnPantalla(pagina), `${listado.toFixed(3).replace(/\.000$/, '')} kg`);

  // Another device takes 2 kg while the panel is closed: reopening shows it.
  await pagina.click('#offcanvasInventario .btn-close');
  await pagina.waitForSelector('#offcanvasInventario', { state: 'hidden' });
  await otroEquipo('spINVACTUALIZARSTOCKCSVWEBv2', { NCODPRODUCTO: producto, NCODALMACEN: 1, NCANTIDAD: 2, CTIPOMOVIMIENTO: '02' });
  await abrirInventario(pagina);
  const kg = (n) => `${n.toFixed(3).replace(/\.000$/, '')} kg`;
  await pagina.waitForFunction((t) => document.querySelector('.norvek-fila-stock .norvek-stock-actual')?.textContent === t, kg(listado - 2));

  // An exit of everything the screen shows, after another device took 1 kg more: refused on the
  // balance as it is now, and the list follows.
  await pagina.click('.norvek-fila-stock .norvek-ajustar');
  assert.equal(await pagina.$eval('#inventarioAjusteAnterior', (el) => el.readOnly), true, '"Stock anterior" is not typed by hand');
  await otroEquipo('spINVACTUALIZARSTOCKCSVWEBv2', { NCODPRODUCTO: producto, NCODALMACEN: 1, NCANTIDAD: 1, CTIPOMOVIMIENTO: '02' });
  await pagina.selectOption('#inventarioAjusteTipo', '02');
  await pagina.fill('#inventarioAjusteCantidad', String(listado - 2));
  await pagina.fill('#inventarioAjusteComentario', 'merma');
  await pagina.click('#btnGuardarAjuste');
  assert.equal(await alertaCerrada(pagina), 'La salida no puede ser mayor al stock disponible.');
  assert.equal(await stock(producto), listado - 3);
  await pagina.waitForFunction((t) => document.querySelector('.norvek-fila-stock .norvek-stock-actual')?.textContent === t, kg(listado - 3));
  assert.equal(await pagina.inputValue('#inventarioAjusteAnterior'), kg(listado - 3).replace(' kg', ''));

  // "Reemplazar stock actual" after another device's exit ends at the total typed.
  await otroEquipo('spINVACTUALIZARSTOCKCSVWEBv2', { NCODPRODUCTO: producto, NCODALMACEN: 1, NCANTIDAD: 1, CTIPOMOVIMIENTO: '02' });
  await pagina.check('#inventarioAjusteReemplazar');
  await pagina.fill('#inventarioAjusteCantidad', '10');
  await pagina.fill('#inventarioAjusteComentario', 'conteo');
  await pagina.click('#btnGuardarAjuste');
  await pagina.waitForFunction(() => [...document.querySelectorAll('.iziToast-message')].some((e) => e.textContent.includes('Stock actualizado correctamente.')));
  assert.equal(await stock(producto), 10);
  await pagina.waitForFunction(() => document.querySelector('.norvek-fila-stock .norvek-stock-actual')?.textContent === '10 kg');

  // And when the other device moves it between the reading and the movement, the panel says the
  // total was not reached instead of reporting success.
  await pagina.route('**/chatrelay/Ejecutarv2', async (ruta) => {
    if (JSON.parse(ruta.request().postData()).CPROCEDURE === 'spINVACTUALIZARSTOCKCSVWEBv2') {
      await otroEquipo('spINVACTUALIZARSTOCKCSVWEBv2', { NCODPRODUCTO: producto, NCODALMACEN: 1, NCANTIDAD: 1, CTIPOMOVIMIENTO: '02' });
    }
    return ruta.fallback();
  });
  await pagina.click('.norvek-fila-stock .norvek-ajustar');
  await pagina.check('#inventarioAjusteReemplazar');
  await pagina.fill('#inventarioAjusteCantidad', '15');
  await pagina.fill('#inventarioAjusteComentario', 'conteo 2');
  await pagina.click('#btnGuardarAjuste');
  const aviso = await alertaCerrada(pagina);
  assert.match(aviso, /el stock quedó en 14 kg y no en 15 kg/);
  assert.equal(await stock(producto), 14);
});

test('typing that starts before a delayed focus stays where it is typed: after reopening the panel and after Ajustar', async () => {
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  const nombre = (await otroEquipo('spINVPRODUCTOSTOCKCSVWEBV2', { CBUSQUEDA: '', NCODALMACEN: 1, NCODLISTAPRECIO: 1 })).resultado.find((f) => f.NCODPRODUCTO === 101).CPRODUCTODESC;
  await abrirInventario(pagina);
  await entrar(pagina);
  await buscar(pagina, nombre);
  await pagina.click('#offcanvasInventario .btn-close');
  await pagina.waitForSelector('#offcanvasInventario', { state: 'hidden' });
  // The page's timers wait for the test: the cashier is faster than the panel's focus timers,
  // as on a loaded machine where those timers run late.
  await pagina.clock.install();
  await pagina.clock.pauseAt(Date.now() + 1000);
  await abrirInventario(pagina);
  await pagina.click('.norvek-fila-stock .norvek-ajustar');
  await pagina.click('#inventarioAjusteComentario');
  await pagina.clock.runFor(1000);
  await pagina.keyboard.type('merma');
  assert.deepEqual(
    await Promise.all(['#inventarioAjusteComentario', '#inventarioAjusteCantidad', '#inventarioProductoBuscar'].map((id) => pagina.inputValue(id))),
    ['merma', '', nombre]
  );

  // The form is still open on the next opening: a quantity typed at once stays in its field.
  await pagina.click('#offcanvasInventario .btn-close');
  await pagina.waitForSelector('#offcanvasInventario', { state: 'hidden' });
  await abrirInventario(pagina);
  await pagina.click('#inventarioAjusteCantidad');
  await pagina.clock.runFor(1000);
  await pagina.keyboard.type('5');
  assert.deepEqual(await Promise.all(['#inventarioAjusteCantidad', '#inventarioProductoBuscar'].map((id) => pagina.inputValue(id))), ['5', nombre]);
});

test('a barcode refused, then saved again with another one, leaves one product; its new name shows in the suggestions', async () => {
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  const ajeno = (await otroEquipo('spINVPRODUCTOSTOCKCSVWEBV2', { CBUSQUEDA: '', NCODALMACEN: 1, NCODLISTAPRECIO: 1 })).resultado.find((f) => String(f.CCODBARRAS || '').trim());
  await abrirInventario(pagina);
  await entrar(pagina);
  await pagina.click('#btnNuevoProductoInventario');
  await pagina.waitForSelector('#productModal.show');
  await pagina.fill('#productoNombre', 'MANÍ TOSTADO');
  await pagina.fill('#productoPrecio', '4.00');
  await pagina.fill('#productoFamilia', 'abarrotes');
  await pagina.fill('#txtcodbarras', ajeno.CCODBARRAS);
  await pagina.click('#btnGuardarProducto');
  assert.match(await alertaCerrada(pagina), /ya pertenece al producto/);
  assert.ok(await pagina.isVisible('#productModal'), 'the dialog keeps its values');
  await pagina.fill('#productoNombre', 'MANÍ TOSTADO SALADO');
  await pagina.fill('#txtcodbarras', '7750000000901');
  await pagina.click('#btnGuardarProducto');
  await pagina.waitForFunction(() => [...document.querySelectorAll('.iziToast-message')].some((e) => e.textContent.includes('Producto guardado.')));

  const filas = (await otroEquipo('spINVPRODUCTOSTOCKCSVWEBV2', { CBUSQUEDA: 'MANÍ TOSTADO', NCODALMACEN: 0, NCODLISTAPRECIO: 1 })).resultado;
  const codigos = [...new Set(filas.map((f) => f.NCODPRODUCTO))];
  assert.equal(codigos.length, 1, JSON.stringify(filas));
  assert.deepEqual([filas[0].CPRODUCTODESC, filas[0].CCODBARRAS], ['MANÍ TOSTADO SALADO', '7750000000901']);

  // The panel comes back, and the suggestions name the product as it is now.
  await pagina.waitForSelector('#offcanvasInventario.show #inventarioProductoBuscar');
  await pagina.fill('#inventarioProductoBuscar', 'maní');
  await pagina.waitForFunction(() => [...document.querySelectorAll('#inventarioSugerencias li')].some((e) => e.textContent === 'MANÍ TOSTADO SALADO'));
  const sugeridos = await pagina.$$eval('#inventarioSugerencias li', (els) => els.map((e) => e.textContent));
  assert.ok(!sugeridos.includes('MANÍ TOSTADO'), sugeridos.join(', '));
});

test('a product renamed from its listed row is still listed, by its new name, when the panel comes back; its adjustment still reads its balance', async () => {
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  await abrirInventario(pagina);
  await entrar(pagina);
  await buscar(pagina, 'MAÍZ POPCORN X 5 KG');
  await pagina.click('.norvek-fila-stock .norvek-ajustar');
  await pagina.click('.norvek-fila-stock button:has-text("Editar")');
  await pagina.waitForSelector('#productModal.show');
  await pagina.fill('#productoNombre', 'MAÍZ POPCORN AMARILLO SELECCIONADO X 5 KG');
  await pagina.click('#btnGuardarProducto');
  await pagina.waitForSelector('#offcanvasInventario.show #inventarioProductoBuscar');
  await pagina.waitForFunction(() => [...document.querySelectorAll('.norvek-fila-stock .fw-semibold')].some((e) => e.textContent === 'MAÍZ POPCORN AMARILLO SELECCIONADO X 5 KG'));
  assert.equal(await pagina.inputValue('#inventarioProductoBuscar'), 'MAÍZ POPCORN AMARILLO SELECCIONADO X 5 KG');
  // The suggestions still know every product of the warehouse, not only the row just listed.
  await pagina.fill('#inventarioProductoBuscar', 'azú');
  await pagina.waitForFunction(() => [...document.querySelectorAll('#inventarioSugerencias li')].some((e) => e.textContent === 'AZÚCAR RUBIA X KG'));
  await pagina.fill('#inventarioProductoBuscar', 'MAÍZ POPCORN AMARILLO SELECCIONADO X 5 KG');
  const antes = await stock(124);
  await pagina.fill('#inventarioAjusteCantidad', '1');
  await pagina.fill('#inventarioAjusteComentario', 'tras renombrar');
  await pagina.click('#btnGuardarAjuste');
  await pagina.waitForFunction(() => [...document.querySelectorAll('.iziToast-message')].some((e) => e.textContent.includes('Stock actualizado')));
  assert.equal(await stock(124), antes + 1);
});

test('Escape in the product searches closes only the suggestions', async () => {
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  await abrirInventario(pagina);
  await entrar(pagina);
  await pagina.waitForSelector('.norvek-fila-stock');
  for (const [campo, lista] of [['#inventarioProductoBuscar', '#inventarioSugerencias'], ['#inventarioKardexProducto', '#kardexSugerenciasLista']]) {
    await pagina.click(campo);
    await pagina.type(campo, 'arr');
    await pagina.waitForSelector(lista, { state: 'visible' });
    await pagina.press(campo, 'Escape');
    await pagina.waitForSelector(lista, { state: 'hidden' });
    await pagina.waitForTimeout(500);
    assert.ok(await pagina.isVisible('#offcanvasInventario.show'), `${campo}: the panel stays open`);
    assert.equal(await pagina.inputValue(campo), 'arr', `${campo}: the text stays`);
  }
  // The kardex sits low in the panel: its list, opened with the panel scrolled to the top, is
  // brought into sight instead of being cut off at the panel's bottom.
  await pagina.evaluate(() => (document.querySelector('#offcanvasInventario .offcanvas-body').scrollTop = 0));
  await pagina.fill('#inventarioKardexProducto', '');
  await pagina.type('#inventarioKardexProducto', 'a');
  await pagina.waitForSelector('#kardexSugerenciasLista', { state: 'visible' });
  await pagina.waitForTimeout(300);
  const caja = await pagina.evaluate(() => {
    const lista = document.getElementById('kardexSugerenciasLista').getBoundingClientRect();
    const cuerpo = document.querySelector('#offcanvasInventario .offcanvas-body').getBoundingClientRect();
    return { abajo: lista.bottom, limite: cuerpo.bottom };
  });
  assert.ok(caja.abajo <= caja.limite + 1, JSON.stringify(caja));
});

test('a kardex answer that cannot be read shows its failure in the panel', async () => {
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  let respuesta = null;
  await pagina.route('**/chatrelay/Ejecutarv2', (ruta) => {
    if (respuesta && JSON.parse(ruta.request().postData()).CPROCEDURE === 'spINVKARDEXPRODUCTOSWEB') {
      return ruta.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ Exito: true, MensajeError: '', Mensaje: '', Rpta: JSON.stringify(respuesta) }) });
    }
    return ruta.fallback();
  });
  await abrirInventario(pagina);
  await entrar(pagina);
  for (const [r, mensaje] of [
    [{ success: true, kardex: [{ CMOVIMIENTO: 'VENTA', NSALIDA: 1 }], resumen: 'TOTAL|3' }, 'El procedimiento de Kardex devolvió "resumen" en un formato no válido.'],
    [{ success: true, kardex: [{ COLUMNA: 1, OTRA: 2 }] }, 'El procedimiento de Kardex devolvió movimientos sin las columnas esperadas.'],
  ]) {
    respuesta = r;
    await pagina.click('#btnGenerarKardex');
    assert.equal(await alertaCerrada(pagina), mensaje);
    assert.equal((await pagina.textContent('#kardexMensaje')).trim(), mensaje);
    assert.equal(await pagina.locator('.norvek-fila-kardex').count(), 0);
  }
});

test('a report with only a summary is shown and exported, and the download says where it went', async () => {
  const ExcelJS = require('exceljs');
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  const resumen = [{ NCODPRODUCTO: 101, CPRODUCTODESC: 'ARROZ SUPERIOR X KG', NSTOCKINICIAL: 5, NINGRESO: 2, NSALIDA: 1, NSTOCKACTUAL: 6 }];
  await pagina.route('**/chatrelay/Ejecutarv2', (ruta) => {
    if (JSON.parse(ruta.request().postData()).CPROCEDURE !== 'spINVKARDEXPRODUCTOSWEB') return ruta.fallback();
    const rpta = JSON.stringify({ success: true, mensaje: 'Sin movimientos en el rango.', kardex: [], resumen, equivalencias: [] });
    return ruta.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ Exito: true, MensajeError: '', Mensaje: '', Rpta: rpta }) });
  });
  await abrirInventario(pagina);
  await entrar(pagina);
  await pagina.click('#btnGenerarKardex');
  await pagina.waitForSelector('.norvek-fila-resumen-kardex');
  assert.equal(await pagina.isEnabled('#btnExcelKardex'), true);
  const [descarga] = await Promise.all([pagina.waitForEvent('download'), pagina.click('#btnExcelKardex')]);
  const libro = new ExcelJS.Workbook();
  await libro.xlsx.load(require('fs').readFileSync(await descarga.path()));
  assert.deepEqual(libro.worksheets.map((h) => h.name), ['Resumen']);
  assert.deepEqual(libro.getWorksheet('Resumen').getRow(2).values.slice(1, 3), ['ARROZ SUPERIOR X KG', '101']);
  await pagina.locator('.iziToast-message', { hasText: `Se guardó "${descarga.suggestedFilename()}" en tu carpeta Descargas.` }).waitFor();
});

test('the sales analysis draws and loads nothing until its password is accepted', async () => {
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  const pedidos = [];
  pagina.on('request', (r) => {
    if (r.url().includes('/chatrelay/Ejecutarv2') && JSON.parse(r.postData()).CPROCEDURE === 'spvnt_pedidoscsvweb4') pedidos.push(r.url());
  });
  await pagina.click('#btncargarventa');
  await pagina.locator('#offcanvasWithBackdropCargarVenta.show').waitFor();
  await pagina.waitForTimeout(500);
  const pedidosAntes = pedidos.length;
  await pagina.evaluate(() => {
    // Driven from the console: the dialog opened and a load asked for, without the password.
    bootstrap.Modal.getOrCreateInstance(document.getElementById('modalAnaliticaVentas')).show();
    const v = window.appOstravin;
    v.InicializarFechasAnaliticaVentas();
    return v.CargarAnaliticaVentas();
  });
  await pagina.waitForSelector('#modalAnaliticaVentas.show');
  assert.equal(await pagina.locator('#modalAnaliticaVentas #analiticaVentasDesde').count(), 0);
  assert.equal(await pagina.locator('#modalAnaliticaVentas #btnActualizarAnalitica').count(), 0);
  await pagina.waitForTimeout(300);
  assert.equal(pedidos.length - pedidosAntes, 0);
});

test('a sale made on this screen reads the listed stock again', async () => {
  const producto = 105;
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  const fila = (await otroEquipo('spINVPRODUCTOSTOCKCSVWEBV2', { CBUSQUEDA: '', NCODALMACEN: 1, NCODLISTAPRECIO: 1 })).resultado.find((f) => f.NCODPRODUCTO === producto);
  await abrirInventario(pagina);
  await entrar(pagina);
  await buscar(pagina, fila.CPRODUCTODESC);
  await pagina.click('#offcanvasInventario .btn-close');
  await pagina.waitForSelector('#offcanvasInventario', { state: 'hidden' });
  // The stock moves as an emitted sale moves it, and the sale screen announces the emission.
  await otroEquipo('spINVACTUALIZARSTOCKCSVWEBv2', { NCODPRODUCTO: producto, NCODALMACEN: 1, NCANTIDAD: 1.5, CTIPOMOVIMIENTO: '02' });
  const ahora = await stock(producto);
  await pagina.evaluate(() => window.dispatchEvent(new CustomEvent('norvek:venta-emitida')));
  await pagina.waitForFunction((t) => document.querySelector('.norvek-fila-stock .norvek-stock-actual')?.textContent === t, `${ahora.toFixed(3).replace(/\.000$/, '')} kg`);
});

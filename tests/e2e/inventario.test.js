'use strict';
// The inventory panel against the real sandbox: the administrative password, the stock list and
// its refusals, an adjustment that reaches the sandbox's stock and the kardex.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFile } = require('child_process');
const ExcelJS = require('exceljs');

const { abrirInventario, iniciarEntorno, leerAlmacen } = require('./harness');

let entorno;

test.before(async () => {
  entorno = await iniciarEntorno();
});

test.after(async () => {
  if (entorno) await entorno.cerrar();
});

const ALMACENES = JSON.stringify([
  { ncodigo: '1', cdescripcion: 'ALMACÉN PRINCIPAL' },
  { ncodigo: '2', cdescripcion: 'ALMACÉN SECUNDARIO' },
]);
const CLAVE = 'inventario2026';

async function procedimiento(nombre, parametros) {
  const r = await fetch(`${entorno.sandbox.url}/Norvek/EjecutarNorvek`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ token: 'TKDEMO0001', procedure: nombre, parametros }),
  });
  return r.json();
}

async function stock(producto, almacen = 1) {
  return (await entorno.sandbox.control('/__test/stock', { product: producto, warehouse: almacen })).stock;
}

// Requests of the stock service, by procedure name.
function espiarProcedimientos(pagina) {
  const vistos = [];
  pagina.on('request', (req) => {
    if (!req.url().includes('/chatrelay/Ejecutarv2')) return;
    try {
      vistos.push(JSON.parse(req.postData()).CPROCEDURE);
    } catch (_) {
      /* not ours */
    }
  });
  return vistos;
}

async function cerrarInventario(pagina) {
  await pagina.evaluate(() => {
    window.__inventarioCerrado = false;
    document.getElementById('offcanvasInventario').addEventListener('hidden.bs.offcanvas', () => (window.__inventarioCerrado = true), { once: true });
  });
  await pagina.click('#offcanvasInventario .btn-close');
  await pagina.waitForFunction(() => window.__inventarioCerrado === true);
}

// The alert box's text, once shown; it is closed so the panel can be used again.
async function alertaCerrada(pagina) {
  await pagina.waitForSelector('#norvekAlertVisual.norvek-alert-visible');
  const texto = await pagina.textContent('#norvekAlertVisual .norvek-alert-message');
  await pagina.click('#norvekAlertVisual .norvek-alert-ok');
  return texto;
}

async function entrar(pagina) {
  await pagina.fill('#inventarioClave', CLAVE);
  await pagina.click('#btnValidarInventario');
  await pagina.waitForSelector('#inventarioAdminPanel', { state: 'visible' });
}

test('the password is checked by the backend, kept only as a session flag, and asked again after Restringir', async () => {
  const { pagina, errores } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  const procedimientos = espiarProcedimientos(pagina);
  await abrirInventario(pagina);
  assert.ok(await pagina.isVisible('#inventarioLoginPanel'));
  assert.equal(await pagina.textContent('#inventarioLoginPanel h6'), 'Acceso de administrador');

  await pagina.fill('#inventarioClave', 'incorrecta');
  await pagina.click('#btnValidarInventario');
  await pagina.waitForFunction(() => document.getElementById('inventarioErrorClave').textContent.trim() !== '');
  assert.equal((await pagina.textContent('#inventarioErrorClave')).trim(), 'Contraseña incorrecta.');
  assert.ok(await pagina.isVisible('#inventarioLoginPanel'));
  assert.ok(await pagina.$eval('#inventarioClave', (el) => el.classList.contains('is-invalid')));

  await entrar(pagina);
  // Logging in lists the whole warehouse at once.
  await pagina.waitForSelector('.norvek-fila-stock');
  const guardado = { ...(await leerAlmacen(pagina)), ...(await pagina.evaluate(() => Object.fromEntries(Object.entries(sessionStorage)))) };
  assert.equal(guardado.norvekInventarioAdminAutorizado, '1');
  assert.ok(!Object.values(guardado).some((v) => String(v).includes(CLAVE)), 'the password is stored nowhere');

  await cerrarInventario(pagina);
  await abrirInventario(pagina);
  assert.ok(await pagina.isVisible('#inventarioAdminPanel'), 'no second password in the same session');
  await pagina.click('#btnRestringirInventario');
  assert.ok(await pagina.isVisible('#inventarioLoginPanel'));
  assert.equal(await pagina.evaluate(() => sessionStorage.getItem('norvekInventarioAdminAutorizado')), null);
  assert.deepEqual(procedimientos.filter((p) => p === 'spcontraseniinventarioweb').length, 2);
  assert.deepEqual(errores, []);
});

test('digits-only search warns and sends nothing; names with markup show as text', async () => {
  const guardado = await procedimiento('spINVPRODUCTOSCSVWEBv2', '0|<img src=x onerror="window.__xss=1">QUESO|8.00|LÁCTEOS|1');
  assert.ok(guardado.Exito, JSON.stringify(guardado));
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  const procedimientos = espiarProcedimientos(pagina);
  await abrirInventario(pagina);
  await entrar(pagina);
  await pagina.waitForSelector('.norvek-fila-stock');
  const antes = procedimientos.length;

  await pagina.fill('#inventarioProductoBuscar', '7750');
  await pagina.click('#btnBuscarInventario');
  await pagina.waitForSelector('.iziToast-message');
  assert.match(await pagina.textContent('.iziToast-message'), /La búsqueda de Inventario es por nombre del producto, no por código\./);
  await pagina.waitForTimeout(200);
  assert.equal(procedimientos.length, antes, 'nothing was sent');

  await pagina.fill('#inventarioProductoBuscar', 'onerror');
  await pagina.click('#btnBuscarInventario');
  // The panel opens on the cashier's warehouse: one row.
  await pagina.waitForFunction(() => document.querySelectorAll('.norvek-fila-stock').length === 1);
  const nombres = await pagina.$$eval('.norvek-fila-stock td:first-child .fw-semibold', (els) => els.map((e) => e.textContent));
  assert.deepEqual(nombres, ['<img src=x onerror="window.__xss=1">QUESO']);
  assert.equal(await pagina.evaluate(() => window.__xss), undefined);
  assert.equal(await pagina.$$eval('#inventarioTablaStock img', (els) => els.length), 0);
});

test('replacing 12.500 kg by 0 records an outgoing 12.5 that reaches the sandbox and its kardex', async () => {
  const producto = 102; // ARROZ AÑEJO X KG
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  await abrirInventario(pagina);
  await entrar(pagina);
  await pagina.selectOption('#inventarioAlmacenBuscar', '1');
  await pagina.fill('#inventarioProductoBuscar', 'ARROZ AÑEJO X KG');
  await pagina.click('#btnBuscarInventario');
  await pagina.waitForFunction(() => document.querySelectorAll('.norvek-fila-stock').length === 1);

  // First bring the stock to 12.500 kg through the same form.
  await pagina.click('.norvek-fila-stock .norvek-ajustar');
  await pagina.check('#inventarioAjusteReemplazar');
  await pagina.fill('#inventarioAjusteCantidad', '12.500');
  await pagina.fill('#inventarioAjusteComentario', 'conteo');
  await pagina.click('#btnGuardarAjuste');
  await pagina.waitForFunction(() => document.querySelector('.norvek-fila-stock .norvek-stock-actual')?.textContent === '12.500 kg');
  assert.equal(await stock(producto), 12.5);

  await pagina.click('.norvek-fila-stock .norvek-ajustar');
  await pagina.check('#inventarioAjusteReemplazar');
  await pagina.fill('#inventarioAjusteCantidad', '12.5');
  await pagina.fill('#inventarioAjusteComentario', 'sin cambio');
  await pagina.click('#btnGuardarAjuste');
  assert.equal(await alertaCerrada(pagina), 'El nuevo stock es igual al stock anterior. No hay ningún movimiento por registrar.');

  for (const malo of ['-1', '1e9', 'abc']) {
    await pagina.fill('#inventarioAjusteCantidad', malo);
    assert.equal(await pagina.textContent('#inventarioAjusteResumen'), '', malo);
  }
  await pagina.fill('#inventarioAjusteCantidad', '0');
  assert.equal(await pagina.textContent('#inventarioAjusteAyuda'), 'Salida calculada: 12.500 kg.');
  await pagina.fill('#inventarioAjusteComentario', 'merma total');
  await pagina.click('#btnGuardarAjuste');
  await pagina.waitForFunction(() => document.querySelector('.norvek-fila-stock .norvek-stock-actual')?.textContent === '0 kg');
  assert.equal(await stock(producto), 0);

  const historial = JSON.parse(await pagina.evaluate(() => window.NorvekStorage.leerTexto('norvekInventarioMovimientos')));
  const ultimo = historial[historial.length - 1];
  assert.deepEqual([ultimo.tipo, ultimo.cantidad, ultimo.stockAnterior, ultimo.stockNuevo, ultimo.comentario], ['SALIDA', 12.5, 12.5, 0, 'merma total']);
});

test('a movement without comment: Enter closes the alert and the comment is typed next, by keyboard alone', async () => {
  const { pagina } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  await abrirInventario(pagina);
  await entrar(pagina);
  await pagina.selectOption('#inventarioAlmacenBuscar', '1');
  await pagina.fill('#inventarioProductoBuscar', 'MAÍZ POPCORN X KG');
  await pagina.click('#btnBuscarInventario');
  await pagina.waitForFunction(() => document.querySelectorAll('.norvek-fila-stock').length === 1);
  await pagina.click('.norvek-fila-stock .norvek-ajustar');
  await pagina.waitForFunction(() => document.activeElement && document.activeElement.id === 'inventarioAjusteCantidad');
  await pagina.keyboard.type('2');
  await pagina.click('#btnGuardarAjuste');
  await pagina.waitForSelector('#norvekAlertVisual.norvek-alert-visible');
  // The field behind the alert must not take the focus: Enter would reach nothing and the typed
  // comment would go to the sale screen's keys.
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await pagina.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.className)), 'norvek-alert-ok');
  await pagina.keyboard.press('Enter');
  await pagina.waitForSelector('#norvekAlertVisual.norvek-alert-visible', { state: 'hidden' });
  await pagina.keyboard.type('merma');
  assert.equal(await pagina.inputValue('#inventarioAjusteComentario'), 'merma');
});

// A boleta of `lineas` [product, quantity, line total] as the sale screen sends it.
function venta(lineas) {
  const total = Math.round(lineas.reduce((s, l) => s + l[2], 0) * 100) / 100;
  return {
    token: 'TKDEMO0001', CCONEXION: 'string', NCODEMPRESA: 1, CTELEFONO: '', NPEDIDO: '0', CDIRECCION: '',
    CCODDOCUMENTOIMP: '2', CCODCLIENTE: 3, CNOMBRECLIENTE: 'CLIENTES VARIOS', CCODDOCCLIENTE: '01', CNUMDOCCLIENTE: '88888888',
    CCODVENDEDOR: '2', CCODALMACEN: '1', NTOTAL: total, CESTADOFAC: '3', NMONTOPAGADO: total, NMONTOPENDIENTE: 0,
    COBSERVACIONES: 'EFECTIVO', CUSERCREA: `EFECTIVO:${total}`, CLOCALHOST: 'principal1', COBSERVACIONES2: '',
    DetalleComprobante: lineas.map(([codigo, cantidad, t], i) => ({ NITEM: i + 1, NCODPRODUCTO: codigo, CPRODUCTODESC: 'PRODUCTO', NCANTIDAD: cantidad, NVENTATOTAL: String(t), NVAL_UNI: '1.00' })),
    PagoCabs: [{ NPAGOTOTAL: total, NMONTOVENTA: total, NVUELTO: 0, NCAJA: '1' }],
  };
}

// LibreOffice headless writes every sheet of the workbook as `<name>-<sheet>.csv` (UTF-8, comma,
// numbers as stored); the program is looked up on PATH under either of its names.
function libreOffice() {
  for (const dir of String(process.env.PATH || '').split(path.delimiter)) {
    for (const nombre of ['soffice', 'libreoffice']) {
      const ruta = path.join(dir, nombre);
      try {
        fs.accessSync(ruta, fs.constants.X_OK);
        return ruta;
      } catch (_) {
        /* next */
      }
    }
  }
  throw new Error('LibreOffice (soffice) is not on PATH: install libreoffice-calc-nogui');
}

function hojasComoCsv(libro, dir) {
  const perfil = `file://${path.join(dir, 'perfil')}`;
  const filtro = 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1';
  return new Promise((resolve, reject) => {
    execFile(libreOffice(), [`-env:UserInstallation=${perfil}`, '--headless', '--convert-to', filtro, '--outdir', dir, libro], { timeout: 120000 }, (error, stdout, stderr) =>
      error ? reject(new Error(`${error.message}\n${stdout}\n${stderr}`)) : resolve()
    );
  });
}

// Rows of a CSV text: fields split on commas outside quotes, doubled quotes inside them.
function leerCsv(texto) {
  const filas = [];
  let fila = [];
  let campo = '';
  let entreComillas = false;
  for (let i = 0; i < texto.length; i++) {
    const c = texto[i];
    if (entreComillas) {
      if (c === '"' && texto[i + 1] === '"') {
        campo += '"';
        i++;
      } else if (c === '"') entreComillas = false;
      else campo += c;
    } else if (c === '"') entreComillas = true;
    else if (c === ',') {
      fila.push(campo);
      campo = '';
    } else if (c === '\n' || c === '\r') {
      if (c === '\r' && texto[i + 1] === '\n') i++;
      fila.push(campo);
      filas.push(fila);
      fila = [];
      campo = '';
    } else campo += c;
  }
  if (campo || fila.length) filas.push([...fila, campo]);
  return filas;
}

// The movement rows on screen, by the running record number that leads their "Ítem".
const desplazamientoPanel = (pagina) => pagina.evaluate(() => document.querySelector('#offcanvasInventario .offcanvas-body').scrollTop);

const movimientosEnPantalla = (pagina) =>
  pagina.$$eval('.norvek-fila-kardex', (trs) =>
    trs.map((tr) => {
      const celdas = [...tr.children].map((td) => td.textContent.trim());
      const documento = tr.children[7].querySelector('button:not([disabled])');
      return {
        n: Number(celdas[0].split('-')[0]),
        item: celdas[0],
        fecha: celdas[1],
        base: tr.children[2].firstChild.textContent.trim(),
        origen: celdas[3],
        tipoTexto: celdas[5],
        aplicacion: celdas[6],
        factura: documento ? documento.title.replace(/^.* · /, '') : '',
        numeros: [celdas[8], celdas[9], celdas[10], celdas[11], celdas[12], celdas[17]],
      };
    })
  );

test('the kardex opens on its latest day with the presentation sale, its annulment, and exports every movement', async () => {
  const arroz = 101; // 4 bags of ARROZ SUPERIOR BOLSA 250 G (413) make 1 kg
  const antes = await stock(arroz);
  const emitida = await entorno.sandbox.post('/Norvek/EmitirV3', venta([['413', '3', 3.6]]));
  assert.ok(emitida.Exito, JSON.stringify(emitida));
  assert.equal(await stock(arroz), Math.round((antes - 0.75) * 1000) / 1000, 'the base product moves by the factor');
  const id = JSON.parse(emitida.Rpta).NCODFACTURA;
  const anulada = await procedimiento('spVNT_ANULARVENTA', `${id}|CAJERO01|prueba`);
  assert.ok(anulada.Exito, JSON.stringify(anulada));

  const { pagina, errores } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  await abrirInventario(pagina);
  await entrar(pagina);
  // Reversed ranges and free text are refused before any request.
  await pagina.fill('#inventarioKardexDesde', '2026-12-31');
  await pagina.fill('#inventarioKardexHasta', '2026-01-01');
  await pagina.click('#btnGenerarKardex');
  await pagina.waitForFunction(() => document.getElementById('kardexMensaje').textContent.includes('La fecha desde no puede ser posterior a la fecha hasta.'));
  assert.equal(await alertaCerrada(pagina), 'La fecha desde no puede ser posterior a la fecha hasta.');

  await pagina.fill('#inventarioKardexDesde', '2000-01-01');
  await pagina.fill('#inventarioKardexHasta', await pagina.evaluate(() => new Date().toLocaleDateString('en-CA')));
  await pagina.fill('#inventarioKardexProducto', `${arroz} - ARROZ SUPERIOR X KG`);
  await pagina.click('#btnGenerarKardex');
  await pagina.waitForSelector('.norvek-fila-kardex');
  assert.equal(await pagina.textContent('#kardexTituloMovimientos'), 'Movimientos del Kardex');
  const dia = await pagina.textContent('#kardexDia');
  const [, actual, total] = /Día (\d+) de (\d+)/.exec(dia);
  assert.equal(actual, total, 'opens on the most recent day');
  assert.ok(Number(total) >= 2, dia);

  const filas = await pagina.$$eval('.norvek-fila-kardex', (trs) =>
    trs.map((tr) => ({ tipo: tr.dataset.tipo, aplicacion: tr.children[6].textContent, salida: tr.querySelector('.norvek-kardex-salida').textContent, anulacion: tr.querySelector('.norvek-kardex-anulacion').textContent }))
  );
  const ultimas = filas.slice(-2);
  assert.deepEqual(ultimas, [
    { tipo: 'salidas', aplicacion: 'Equivalencia', salida: '0.750', anulacion: '0' },
    { tipo: 'anulaciones', aplicacion: 'Equivalencia', salida: '0', anulacion: '0.750' },
  ]);

  // The period's summary ends on the product's stock in the sandbox.
  const resumen = await pagina.$$eval('.norvek-fila-resumen-kardex', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent.trim())));
  assert.equal(resumen.length, 1);
  assert.equal(resumen[0][0], `ARROZ SUPERIOR X KG Cód. ${arroz}`);
  assert.equal(resumen[0][7], `${Number(await stock(arroz)).toFixed(3).replace(/\.000$/, '')} kg`);

  // The analysis dialog takes the panel's place over the day's movements and gives it back.
  const horaVenta = (await pagina.locator('.norvek-fila-kardex[data-tipo="salidas"] td:nth-child(2)').last().textContent()).slice(11, 13);
  await pagina.evaluate(() => {
    window.__analisis = [];
    document.getElementById('offcanvasInventario').addEventListener('hidden.bs.offcanvas', () => window.__analisis.push('panel oculto'));
    document.getElementById('modalAnalisisKardex').addEventListener('shown.bs.modal', () => window.__analisis.push('análisis'));
  });
  await pagina.locator('#btnAnalisisKardex').scrollIntoViewIfNeeded();
  const desplazado = await desplazamientoPanel(pagina);
  assert.ok(desplazado > 0, 'the button lies below the first screenful');
  await pagina.click('#btnAnalisisKardex');
  await pagina.waitForFunction(() => window.__analisis.length === 2);
  assert.deepEqual(await pagina.evaluate(() => window.__analisis), ['panel oculto', 'análisis']);
  assert.match(await pagina.textContent('#analisisKardexSubtitulo'), /^[A-ZÁÉÍÓÚ][a-záéíóú]+, \d{1,2} de [a-z]+ de \d{4} · Todos · kg$/);
  assert.equal(await pagina.textContent('#analisisKardexLinea'), `${arroz} - ARROZ SUPERIOR X KG · Todos los movimientos del filtro, independientemente de la página del detalle.`);
  const tarjetas = await pagina.$$eval('.norvek-analisis-kardex-tarjeta', (ds) => ds.map((d) => [d.children[0].textContent, d.children[1].textContent]));
  const totalesDia = await pagina.$$eval('#kardexTotales td', (tds) => tds.map((td) => td.textContent));
  assert.deepEqual(tarjetas, [['Salidas comerciales / otras', `${totalesDia[1]} kg`], ['Anulaciones', `${totalesDia[2]} kg`], ['Saldo de ajustes', `${totalesDia[3]} kg`]]);
  const barras = (grafico) =>
    pagina.$$eval(`[data-grafico="${grafico}"] .norvek-analisis-kardex-barra`, (ds) => ds.map((d) => d.getAttribute('title')));
  // The annulment is not a sale: the hour keeps the 0.75 kg sold.
  assert.ok((await barras('horas')).includes(`${horaVenta}:00: 0.750 kg`), JSON.stringify(await barras('horas')));
  assert.ok((await barras('productos')).some((t) => t.startsWith('ARROZ SUPERIOR X KG: ')));
  await pagina.click('#btnVolverKardex');
  await pagina.waitForFunction(() => document.getElementById('offcanvasInventario').classList.contains('show') && document.activeElement && document.activeElement.id === 'btnAnalisisKardex');
  await pagina.waitForTimeout(400);
  assert.ok(Math.abs((await desplazamientoPanel(pagina)) - desplazado) <= 2, 'back at the same scroll position');

  const [descarga] = await Promise.all([pagina.waitForEvent('download'), pagina.click('#btnExcelKardex')]);
  assert.match(descarga.suggestedFilename(), /^kardex_\d{4}-\d{2}-\d{2}\.xlsx$/);
  const ruta = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'norvek-kardex-')), descarga.suggestedFilename());
  await descarga.saveAs(ruta);
  const libro = new ExcelJS.Workbook();
  await libro.xlsx.readFile(ruta);
  const hoja = libro.getWorksheet('Movimientos');
  const enPantalla = await pagina.evaluate(() => Number(document.querySelector('#inventarioKardex .d-flex.gap-3 b').textContent));
  assert.equal(hoja.rowCount - 1, enPantalla, 'every movement of the report, not only the day shown');
  const ultimaFila = hoja.getRow(hoja.rowCount).values;
  assert.deepEqual([ultimaFila[3], ultimaFila[7], ultimaFila[8], ultimaFila[14]], ['ARROZ SUPERIOR X KG', 'Equivalencia', String(id), 0.75]);

  // A spreadsheet program reads the same movements: each row of the day shown and of the first
  // page of the detail view is in the "Movimientos" sheet, at its place in the report.
  await hojasComoCsv(ruta, path.dirname(ruta));
  const csv = leerCsv(fs.readFileSync(ruta.replace(/\.xlsx$/, '-Movimientos.csv'), 'utf8'));
  assert.deepEqual(csv[0], ['Ítem', 'Fecha y hora', 'Producto base', 'Producto origen', 'Movimiento', 'Tipo de movimiento', 'Aplicación', 'Factura', 'Cantidad origen', 'Cantidad equivalente', 'Factor equivalencia', 'Stock apertura', 'Stock anterior', 'Ingreso', 'Salida', 'Stock actual']);
  assert.equal(csv.length - 1, enPantalla);
  const delDia = await movimientosEnPantalla(pagina);
  await pagina.selectOption('#kardexVista', 'parcial');
  await pagina.waitForFunction(() => document.querySelectorAll('.norvek-fila-kardex').length === Math.min(20, Number(document.querySelector('#inventarioKardex .d-flex.gap-3 b').textContent)));
  const primeraPagina = await movimientosEnPantalla(pagina);
  assert.equal(primeraPagina[0].n, 1);
  for (const f of [...delDia, ...primeraPagina]) {
    const c = csv[f.n];
    assert.deepEqual([c[0], c[1], c[2], c[3], c[5], c[6], c[7]], [f.item, f.fecha, f.base, f.origen, f.tipoTexto, f.aplicacion, f.factura], `movement ${f.n}`);
    assert.deepEqual([8, 9, 10, 11, 12, 15].map((k) => Number(c[k])), f.numeros.map(Number), `movement ${f.n}`);
  }
  assert.equal(csv[csv.length - 1][7], String(id));
  fs.rmSync(path.dirname(ruta), { recursive: true, force: true });
  assert.deepEqual(errores, []);
});

test('a product created in the editor shows at once on its family card and goes into the sale', async () => {
  const { pagina, errores } = await entorno.abrirPuntoVenta({ sesion: { listaalmacenes: ALMACENES } });
  await pagina.waitForSelector('#product-form .norvek-tarjeta');
  await abrirInventario(pagina);
  await entrar(pagina);
  await pagina.click('#btnNuevoProductoInventario');
  await pagina.waitForSelector('#productModal.show');
  assert.equal(await pagina.textContent('#tituloProductoModal'), 'Nuevo producto');
  const nombre = '=GALLETA <i>DULCE</i>';
  await pagina.fill('#productoNombre', nombre);
  await pagina.fill('#productoPrecio', '2.50');
  await pagina.fill('#productoFamilia', 'NO EXISTE');
  await pagina.click('#btnGuardarProducto');
  assert.equal(await alertaCerrada(pagina), 'Selecciona una familia válida del autocompletado.');
  await pagina.fill('#productoFamilia', 'abarrotes');
  await pagina.fill('#txtcodbarras', '7750000000024');
  await pagina.click('#btnGuardarProducto');
  await pagina.waitForFunction(() => [...document.querySelectorAll('.iziToast-message')].some((e) => e.textContent.includes('Producto guardado. Validar stock: No (0).')));
  await pagina.waitForSelector('#productModal', { state: 'hidden' });
  // The inventory panel comes back after "Guardar".
  await pagina.waitForSelector('#offcanvasInventario.show #inventarioAdminPanel');
  await cerrarInventario(pagina);

  const tarjeta = pagina.locator('#product-form .norvek-tarjeta', { hasText: nombre });
  await tarjeta.waitFor();
  await tarjeta.click();
  await pagina.waitForSelector('#staticBackdrop.show');
  await pagina.click('#btnagregarproducto');
  await pagina.waitForSelector('#tbodyproductos tr');
  assert.equal(await pagina.textContent('#tbodyproductos strong'), nombre);
  assert.equal(await pagina.locator('#tbodyproductos strong i').count(), 0);
  assert.deepEqual(errores.map((e) => e.message), []);
});

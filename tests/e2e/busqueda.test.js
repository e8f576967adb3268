'use strict';
// Finding products on the sale screen: the search box's suggestions, the handheld barcode reader
// and the on-screen keyboard, against the real sandbox's demo shop.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const { iniciarEntorno, RAIZ } = require('./harness');

let entorno;

test.before(async () => {
  entorno = await iniciarEntorno();
});

test.after(async () => {
  if (entorno) await entorno.cerrar();
});

const TOKEN = 'TKDEMO0001';
const SESION = {
  gsempresaglobal: TOKEN,
  gstoken: TOKEN,
  gsCodAlmacen: '1',
  nombrealmacen: 'Almacén Central',
  nombrevendedor: 'Cajero Prueba',
  gsCod_Alma_Caja: '1',
  validarStock: 'false',
  datosPedido: JSON.stringify(JSON.parse(fs.readFileSync(path.join(RAIZ, 'config', 'sandbox.json'), 'utf8')).COMPANY_PROFILES[TOKEN].datosPedido),
};

// "Item no encontrado" is spoken: the page's speech is recorded instead of played.
function grabarVoz() {
  window.__voz = [];
  const voz = {
    cancel: () => window.__voz.push(['cancel']),
    speak: (frase) => window.__voz.push(['speak', frase.text, frase.lang]),
  };
  Object.defineProperty(window, 'speechSynthesis', { configurable: true, get: () => voz });
}

// Suggestions exist once the whole catalog has been read.
const abrir = ({ rutas = [] } = {}) =>
  entorno.abrirPuntoVenta({ sesion: SESION, rutas, catalogo: 'cargado', antes: (contexto) => contexto.addInitScript(grabarVoz) });

async function buscar(pagina, texto) {
  await pagina.fill('#txtbuscarproducto', '');
  await pagina.locator('#txtbuscarproducto').pressSequentially(texto);
  await pagina.waitForFunction(() => document.querySelector('#search-inputtext .autocom-box').children.length > 0);
}

const sugerencias = (pagina) =>
  pagina.$$eval('#search-inputtext .autocom-box li', (lis) =>
    lis.map((li) => ({ nombre: li.textContent, codigo: li.getAttribute('ncodproducto'), precio: li.getAttribute('name'), activo: li.classList.contains('activo'), color: li.style.color }))
  );

const lineas = (pagina) =>
  pagina.$$eval('#tbodyproductos .countable', (celdas) =>
    celdas.map((c) => ({ codigo: c.getAttribute('ncodproducto'), nombre: c.getAttribute('cproductodesc'), cantidad: c.getAttribute('ncantidad'), total: c.getAttribute('ntotal') }))
  );

// The demo shop's price lists as the backend holds them: list name → product code → price.
async function preciosPorLista() {
  const r = await fetch(`${entorno.sandbox.url}/Norvek/ListasDePrecionew`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ token: TOKEN, NCODFAMILIA: 0 }),
  });
  const listas = JSON.parse((await r.json()).Rpta);
  const salida = {};
  for (const l of listas) salida[l.CNOMLISTAPRECIO] = Object.fromEntries(l.ListaPrecioDets.map((p) => [String(p.NCODPRODUCTO), p]));
  return salida;
}

function ean13(doce) {
  const suma = [...doce].reduce((s, d, i) => s + Number(d) * (i % 2 ? 3 : 1), 0);
  return doce + ((10 - (suma % 10)) % 10);
}

// The demo seed gives product n the barcode 775 + n on nine digits + check digit.
const codigoDemo = (producto) => ean13(`775${String(producto).padStart(9, '0')}`);

async function esperarDialogo(pagina) {
  await pagina.waitForFunction(() => document.getElementById('staticBackdrop').classList.contains('show') && document.activeElement && document.activeElement.id === 'txtcantidad');
}

async function encenderLector(pagina) {
  await pagina.waitForFunction(() => window.NorvekSystemConfig.estado().estado !== 'cargando');
  if ((await pagina.textContent('#lblpistola')) !== 'Activado') await pagina.click('#btnpistola');
  assert.strictEqual(await pagina.textContent('#lblpistola'), 'Activado');
}

// Keystrokes as a handheld scanner sends them: a few milliseconds apart, ended by Enter.
async function escanear(pagina, codigo) {
  const respuesta = pagina.waitForResponse((r) => r.url().includes('/BuscarCodBar?'));
  await pagina.keyboard.type(codigo, { delay: 8 });
  await pagina.keyboard.press('Enter');
  return respuesta;
}

test('"leche" lists the names that start with it before those that contain it, each product once at its retail price; arrows, Enter and the clear button', async () => {
  const precios = await preciosPorLista();
  const { contexto, pagina } = await abrir();
  try {
    await buscar(pagina, 'leche');
    const lista = await sugerencias(pagina);
    const nombres = lista.map((s) => s.nombre);
    const primeraQueContiene = nombres.findIndex((n) => !n.startsWith('LECHE'));
    assert.ok(primeraQueContiene > 0, nombres.join(', '));
    assert.ok(nombres.slice(primeraQueContiene).every((n) => !n.startsWith('LECHE') && n.includes('LECHE')), nombres.join(', '));
    assert.ok(nombres.indexOf('LECHE EVAPORADA CHICO') < nombres.indexOf('CHOCOLATE CON LECHE UNIDAD'));
    assert.ok(nombres.indexOf('LECHE FRESCA GRANDE') < nombres.indexOf('CREMA DE LECHE CHICO'));
    const enOrden = (grupo) => [...grupo].sort((a, b) => a.localeCompare(b, 'es'));
    assert.deepStrictEqual(nombres.slice(0, primeraQueContiene), enOrden(nombres.slice(0, primeraQueContiene)));
    assert.deepStrictEqual(nombres.slice(primeraQueContiene), enOrden(nombres.slice(primeraQueContiene)));
    // Every price list carries the product; the search offers it once, as the retail list prices it.
    assert.strictEqual(new Set(lista.map((s) => s.codigo)).size, lista.length, 'one suggestion per product');
    for (const s of lista) assert.strictEqual(s.precio, Number(precios['POR MENOR'][s.codigo].NPRECIO).toFixed(2), s.nombre);

    await pagina.press('#txtbuscarproducto', 'ArrowUp');
    assert.strictEqual((await sugerencias(pagina)).findIndex((s) => s.activo), lista.length - 1, 'ArrowUp without a highlight takes the last');
    await pagina.press('#txtbuscarproducto', 'ArrowDown');
    const elegida = (await sugerencias(pagina)).findIndex((s) => s.activo);
    assert.strictEqual(elegida, 0, 'ArrowDown from the last wraps to the first');
    await pagina.press('#txtbuscarproducto', 'Enter');
    await esperarDialogo(pagina);
    const dialogo = await pagina.evaluate(() => ({
      nombre: document.getElementById('txtNombreProducto').value,
      codigo: document.getElementById('txtNombreProducto').getAttribute('ncodproducto'),
      precio: document.getElementById('txtpreioventa').value,
      total: document.getElementById('txttotalproducto').value,
      lista: document.getElementById('cboListaPrecio').selectedOptions[0].textContent,
      caja: document.getElementById('txtbuscarproducto').value,
      abierta: document.getElementById('search-inputtext').classList.contains('active'),
      limpiarOculto: document.getElementById('btnlimpiarbusqueda').hidden,
    }));
    const retail = precios['POR MENOR'][lista[0].codigo];
    assert.deepStrictEqual(dialogo, {
      nombre: lista[0].nombre,
      codigo: lista[0].codigo,
      precio: Number(retail.NPRECIO).toFixed(2),
      total: Number(retail.NPRECIO).toFixed(2),
      lista: 'POR MENOR',
      caja: '',
      abierta: false,
      limpiarOculto: true,
    });
    assert.notStrictEqual(Number(precios['POR EMPAQUE'][lista[0].codigo].NPRECIO).toFixed(2), dialogo.precio);
    await pagina.click('#btnagregarproducto');
    await pagina.waitForFunction(() => !document.getElementById('staticBackdrop').classList.contains('show'));
    assert.deepStrictEqual(await lineas(pagina), [{ codigo: lista[0].codigo, nombre: lista[0].nombre, cantidad: '1', total: dialogo.total }]);

    await buscar(pagina, 'yog');
    assert.strictEqual(await pagina.isHidden('#btnlimpiarbusqueda'), false);
    await pagina.click('#btnlimpiarbusqueda');
    assert.deepStrictEqual(
      await pagina.evaluate(() => [
        document.getElementById('txtbuscarproducto').value,
        document.getElementById('search-inputtext').classList.contains('active'),
        document.querySelector('#search-inputtext .autocom-box').children.length,
        document.getElementById('btnlimpiarbusqueda').hidden,
        document.activeElement.id,
      ]),
      ['', false, 0, true, 'txtbuscarproducto']
    );
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('catalog names are shown as text in the suggestions, and occupied rooms in red', async () => {
  const NOMBRE = '<img src=x onerror="window.__inyectado=1">LECHE <b>TROZOS</b> & "CO"';
  // The whole-catalog answer with a product whose name holds markup and the first room occupied.
  const catalogo = async (ruta) => {
    const cuerpo = ruta.request().postDataJSON() || {};
    if (Number(cuerpo.NCODFAMILIA) !== 0) return ruta.fallback();
    // Fetched from this file's sandbox, as the harness's own route would send it.
    const respuesta = await ruta.fetch({ url: ruta.request().url().replace(/^http:\/\/[^/]+/, entorno.sandbox.url) });
    const envelope = await respuesta.json();
    const listas = JSON.parse(envelope.Rpta);
    for (const l of listas) {
      for (const p of l.ListaPrecioDets) if (p.CPRODUCTODESC === 'HABITACIÓN 101 SIMPLE') p.COBSERVACIONES = 'ocupado';
    }
    listas[0].ListaPrecioDets.push({ ...listas[0].ListaPrecioDets[0], NCODPRODUCTO: 99901, CPRODUCTODESC: NOMBRE, NPRECIO: 4.5, COBSERVACIONES: '' });
    envelope.Rpta = JSON.stringify(listas);
    return ruta.fulfill({ response: respuesta, body: JSON.stringify(envelope) });
  };
  const { contexto, pagina } = await abrir({ rutas: [['**/ListasDePrecionew', catalogo]] });
  try {
    await buscar(pagina, 'trozos');
    assert.deepStrictEqual(
      (await sugerencias(pagina)).map((s) => [s.nombre, s.precio]),
      [[NOMBRE, '4.50']]
    );
    assert.strictEqual(await pagina.locator('#search-inputtext .autocom-box img, #search-inputtext .autocom-box b').count(), 0);
    await buscar(pagina, 'habitación');
    assert.deepStrictEqual(
      (await sugerencias(pagina)).map((s) => [s.nombre, s.color]),
      [
        ['HABITACIÓN 101 SIMPLE', 'red'],
        ['HABITACIÓN 102 DOBLE', ''],
      ]
    );
    assert.strictEqual(await pagina.evaluate(() => window.__inyectado), undefined);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('the barcode reader: a scan outside a field adds the product and a second merges; typed into a field or unknown, the cart is unchanged', async () => {
  const precios = await preciosPorLista();
  const { contexto, pagina } = await abrir();
  try {
    const producto = '149';
    const { CPRODUCTODESC: nombre, NPRECIO } = precios['POR MENOR'][producto];
    const precio = Number(NPRECIO);

    // Switched off, a scan is not looked up.
    assert.strictEqual(await pagina.textContent('#lblpistola'), 'Desactivado');
    let consultas = 0;
    pagina.on('request', (r) => {
      if (r.url().includes('/BuscarCodBar?')) consultas += 1;
    });
    await pagina.locator('#product-form .norvek-tarjeta').first().waitFor();
    await pagina.keyboard.type(codigoDemo(producto), { delay: 8 });
    await pagina.keyboard.press('Enter');

    // The switch keeps the focus: the scanner's Enter must not press it again.
    await encenderLector(pagina);
    await escanear(pagina, codigoDemo(producto));
    await pagina.waitForFunction(() => document.querySelectorAll('#tbodyproductos .countable').length === 1);
    await escanear(pagina, codigoDemo(producto));
    await pagina.waitForFunction(() => document.querySelector('#tbodyproductos .countable').getAttribute('ncantidad') === '2');
    assert.deepStrictEqual(await lineas(pagina), [{ codigo: producto, nombre, cantidad: '2', total: (2 * precio).toFixed(2) }]);
    assert.strictEqual(await pagina.textContent('#txttotalventa'), (2 * precio).toFixed(2));
    assert.strictEqual(await pagina.textContent('#lblpistola'), 'Activado');
    assert.strictEqual(await pagina.isVisible('#staticBackdrop'), false, 'a scan adds without the dialog');

    // Typed into a field, the same keys stay there.
    await pagina.click('#txtbuscarproducto');
    await pagina.keyboard.type(codigoDemo(producto), { delay: 8 });
    await pagina.keyboard.press('Enter');
    assert.strictEqual(await pagina.inputValue('#txtbuscarproducto'), codigoDemo(producto));
    await pagina.click('#btnlimpiarbusqueda');
    await pagina.locator('#txtbuscarproducto').blur();

    // Three characters are a stray key, not a code.
    await pagina.keyboard.type('775', { delay: 8 });
    await pagina.keyboard.press('Enter');

    await pagina.evaluate(() => (window.__voz = []));
    const desconocido = await escanear(pagina, '7759999999999');
    assert.deepStrictEqual(JSON.parse((await desconocido.json()).Rpta), {});
    await pagina.waitForFunction(() => window.__voz.length >= 2);
    assert.deepStrictEqual(await pagina.evaluate(() => window.__voz), [['cancel'], ['speak', 'Item no encontrado', 'es-PE']]);
    assert.deepStrictEqual(await lineas(pagina), [{ codigo: producto, nombre, cantidad: '2', total: (2 * precio).toFixed(2) }]);
    assert.strictEqual(consultas, 3, 'only the two scans while on and the unknown code were looked up');
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('the on-screen keyboard types into the search box, moves through its suggestions, and types a quantity', async () => {
  const { contexto, pagina } = await abrir();
  const tecla = (valor) => pagina.click(`#norvekTecladoTouch [data-tecla="${valor}"]`);
  try {
    assert.strictEqual(await pagina.isVisible('#norvekTecladoLanzador'), true, 'a desktop machine offers the keyboard');
    await pagina.click('#norvekTecladoLanzador');
    await pagina.click('#txtbuscarproducto');
    await pagina.waitForSelector('#norvekTecladoTouch:not([hidden])');
    for (const c of 'yog') await tecla(c);
    assert.strictEqual(await pagina.inputValue('#txtbuscarproducto'), 'yog');
    await pagina.waitForFunction(() => document.getElementById('search-inputtext').classList.contains('active'));
    const nombres = (await sugerencias(pagina)).map((s) => s.nombre);
    assert.ok(nombres.length >= 2 && nombres.every((n) => n.startsWith('YOGURT')), nombres.join(', '));
    // ▼ is taken by the open list, not by a move to the next field.
    await tecla('abajo');
    await tecla('abajo');
    assert.strictEqual((await sugerencias(pagina)).findIndex((s) => s.activo), 1);
    assert.strictEqual(await pagina.evaluate(() => document.activeElement.id), 'txtbuscarproducto');
    await tecla('aceptar');
    await esperarDialogo(pagina);
    assert.strictEqual(await pagina.inputValue('#txtNombreProducto'), nombres[1]);
    const precio = Number(await pagina.inputValue('#txtpreioventa'));

    // The quantity field: cleared and typed on screen; "Aceptar" is the Enter that adds.
    await pagina.click('#txtcantidad');
    for (const c of ['limpiar', '2', '.', '5']) await tecla(c);
    assert.strictEqual(await pagina.inputValue('#txtcantidad'), '2.5');
    assert.strictEqual(await pagina.inputValue('#txttotalproducto'), (2.5 * precio).toFixed(2));
    await tecla('aceptar');
    await pagina.waitForFunction(() => document.querySelectorAll('#tbodyproductos .countable').length === 1);
    assert.deepStrictEqual(
      (await lineas(pagina)).map((l) => [l.nombre, l.cantidad, l.total]),
      [[nombres[1], '2.5', (2.5 * precio).toFixed(2)]]
    );
    // "Aceptar" let go of the field; the launcher switches the keyboard off.
    assert.strictEqual(await pagina.isHidden('#norvekTecladoTouch'), true);
    assert.strictEqual(await pagina.getAttribute('#norvekTecladoLanzador', 'aria-pressed'), 'true');
    await pagina.click('#norvekTecladoLanzador');
    assert.strictEqual(await pagina.getAttribute('#norvekTecladoLanzador', 'aria-pressed'), 'false');
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('the on-screen keyboard types into a number field, which is a number field again once left', async () => {
  const { contexto, pagina } = await abrir();
  const tecla = (valor) => pagina.click(`#norvekTecladoTouch [data-tecla="${valor}"]`);
  const campo = '#cotizacion-vigenciaDias';
  try {
    await pagina.click('#norvekTecladoLanzador');
    await pagina.click('#tabAjustes');
    await pagina.waitForSelector('#offcanvasAjustesNorvek.show');
    await pagina.click('#btnPlantillaCotizacion');
    await pagina.waitForSelector('#modalPlantillaCotizacion.show');
    assert.strictEqual(await pagina.getAttribute(campo, 'type'), 'number');
    await pagina.click(campo);
    await pagina.waitForSelector('#norvekTecladoTouch:not([hidden])');
    // Typed digit by digit, a point left dangling at the end is dropped when the field is left.
    for (const c of ['limpiar', '4', '5', '.']) await tecla(c);
    assert.strictEqual(await pagina.inputValue(campo), '45.');
    await tecla('aceptar');
    await pagina.waitForFunction((id) => document.querySelector(id).type === 'number', campo);
    assert.strictEqual(await pagina.getAttribute(campo, 'type'), 'number');
    assert.strictEqual(await pagina.inputValue(campo), '45');
    assert.strictEqual(await pagina.evaluate((id) => document.querySelector(id).valueAsNumber, campo), 45);
    // Back through another field (the keyboard reappears at the next focus), typed into, then
    // left by a click elsewhere without "Aceptar": a number field afterwards.
    await pagina.click('#cotizacion-empresa');
    await pagina.click(campo);
    await pagina.waitForSelector('#norvekTecladoTouch:not([hidden])');
    assert.strictEqual(await pagina.getAttribute(campo, 'type'), 'text', 'switched while it is typed into');
    await tecla('borrar');
    await tecla('0');
    assert.strictEqual(await pagina.inputValue(campo), '40');
    await pagina.click('#cotizacion-empresa');
    assert.strictEqual(await pagina.getAttribute(campo, 'type'), 'number');
    assert.strictEqual(await pagina.inputValue(campo), '40');
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

'use strict';
// The camera on the sale screen (scanner and product photo) with Chromium's fake camera fed a
// barcode video, codes that carry "&", "#", "+" and spaces, and the settings panel's theme.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const JsBarcode = require('jsbarcode');

const { iniciarEntorno, abrirPrimeraTarjeta } = require('./harness');

const TOKEN = 'TKDEMO0001';
// The reader decodes only its 250 px box, drawn from the video scaled to the dialog's width
// (about 470 px): a small frame with one-pixel modules leaves the whole code, quiet zones
// included, inside the box at about 1.5 px per module.
const ANCHO = 320;
const ALTO = 240;

function ean13(doce) {
  const suma = [...doce].reduce((s, d, i) => s + Number(d) * (i % 2 ? 3 : 1), 0);
  return doce + ((10 - (suma % 10)) % 10);
}
const codigoDemo = (producto) => ean13(`775${String(producto).padStart(9, '0')}`);

// A still video (YUV 4:2:0, a few identical frames that Chromium loops) of the code's bars as
// JsBarcode encodes them, black on white with a quiet zone: what a phone held to a label sees.
function videoDeCodigo(texto, formato, archivo) {
  const destino = {};
  JsBarcode(destino, texto, { format: formato });
  const modulos = destino.encodings.map((e) => e.data).join('');
  const ancho = 1;
  const x0 = Math.floor((ANCHO - ancho * modulos.length) / 2);
  const y = Buffer.alloc(ANCHO * ALTO, 235);
  for (let fila = 70; fila < 170; fila += 1) {
    for (let m = 0; m < modulos.length; m += 1) {
      if (modulos[m] === '1') y.fill(16, fila * ANCHO + x0 + m * ancho, fila * ANCHO + x0 + (m + 1) * ancho);
    }
  }
  const croma = Buffer.alloc((ANCHO / 2) * (ALTO / 2) * 2, 128);
  const cuadro = Buffer.concat([Buffer.from('FRAME\n'), y, croma]);
  const partes = [Buffer.from(`YUV4MPEG2 W${ANCHO} H${ALTO} F10:1 Ip A1:1 C420jpeg\n`)];
  for (let i = 0; i < 10; i += 1) partes.push(cuadro);
  fs.writeFileSync(archivo, Buffer.concat(partes));
  return ['--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${archivo}`];
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvek-camara-'));
// One fake camera per browser, both Code 128: a demo product's EAN digits, and a code with "&",
// "#", "+". (The reader did not decode this synthetic frame drawn as EAN-13 bars.)
const EAN = { producto: '149', codigo: codigoDemo('149') };
const ESPECIAL = { producto: '120', codigo: 'P&G#12+3' };
let ean;
let especial;

test.before(async () => {
  [ean, especial] = await Promise.all([
    iniciarEntorno({ argsNavegador: videoDeCodigo(EAN.codigo, 'CODE128', path.join(dir, 'ean.y4m')) }),
    iniciarEntorno({ argsNavegador: videoDeCodigo(ESPECIAL.codigo, 'CODE128', path.join(dir, 'especial.y4m')) }),
  ]);
});

test.after(async () => {
  await Promise.all([ean && ean.cerrar(), especial && especial.cerrar()]);
  fs.rmSync(dir, { recursive: true, force: true });
});

// The retail list as the backend holds it now: product code → catalog entry.
async function catalogo(entorno) {
  const r = await fetch(`${entorno.sandbox.url}/Norvek/ListasDePrecionew`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ token: TOKEN, NCODFAMILIA: 0 }),
  });
  const listas = JSON.parse((await r.json()).Rpta);
  const menor = listas.find((l) => l.CNOMLISTAPRECIO === 'POR MENOR');
  return Object.fromEntries(menor.ListaPrecioDets.map((p) => [String(p.NCODPRODUCTO), p]));
}

const camara = (contexto) => contexto.grantPermissions(['camera']);

const lineas = (pagina) =>
  pagina.$$eval('#tbodyproductos .countable', (celdas) =>
    celdas.map((c) => ({ codigo: c.getAttribute('ncodproducto'), nombre: c.getAttribute('cproductodesc'), cantidad: c.getAttribute('ncantidad') }))
  );

const alerta = (pagina, texto) => pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: texto }).waitFor();

// The still frame can be read at the first look, and the dialog closes again before a poll would
// see it open: what counts is the scanner's own record of its run and the cart.
async function escanearConCamara(pagina, cantidad) {
  await pagina.evaluate(() => {
    window.__escanerAbierto = false;
    document.getElementById('modalScanner').addEventListener('shown.bs.modal', () => (window.__escanerAbierto = true), { once: true });
  });
  await pagina.click('#btncamara');
  await pagina.waitForFunction(
    (n) => {
      const linea = document.querySelector('#tbodyproductos .countable');
      return window.__escanerAbierto && linea && linea.getAttribute('ncantidad') === n;
    },
    cantidad,
    { timeout: 20000 }
  );
  await pagina.waitForSelector('#modalScanner', { state: 'hidden' });
}

for (const [nombre, entorno, caso] of [
  ["a product's EAN digits", () => ean, EAN],
  ['a code with "&", "#" and "+"', () => especial, ESPECIAL],
]) {
  test(`the camera scanner reads ${nombre} from the rear camera and adds its product`, async () => {
    const e = entorno();
    const producto = (await catalogo(e))[caso.producto];
    const { contexto, pagina, errores } = await e.abrirPuntoVenta({ antes: camara });
    try {
      const consultas = [];
      pagina.on('request', (r) => {
        if (r.url().includes('/BuscarCodBar?')) consultas.push(new URL(r.url()).searchParams.get('codbar'));
      });
      await escanearConCamara(pagina, '1');
      assert.strictEqual(await pagina.textContent('#scannedCode'), caso.codigo);
      assert.deepStrictEqual(consultas, [caso.codigo]);
      assert.deepStrictEqual(await lineas(pagina), [{ codigo: caso.producto, nombre: producto.CPRODUCTODESC, cantidad: '1' }]);
      // The reader let go of the camera, and a second scan merges with the line.
      assert.strictEqual(await pagina.locator('#reader video').count(), 0);
      await escanearConCamara(pagina, '2');
      assert.deepStrictEqual(errores, []);
    } finally {
      await contexto.close();
    }
  });
}

test('codes with letters, "&", "#", "+" and spaces typed by the handheld reader find their own products', async () => {
  const precios = await catalogo(ean);
  const { contexto, pagina } = await ean.abrirPuntoVenta({ sesion: { activadocodbarras: '1' } });
  try {
    await pagina.waitForFunction(() => window.NorvekSystemConfig.estado().estado !== 'cargando');
    if ((await pagina.textContent('#lblpistola')) !== 'Activado') await pagina.click('#btnpistola');
    await pagina.locator('#btnpistola').blur();
    const casos = [
      ['LECHE-ENT 1L', '110'],
      ['P&G#12+3', '120'],
      ['AB+CD 500', '130'],
      ['NV-0042X', '140'],
    ];
    for (const [codigo] of casos) {
      await pagina.keyboard.type(codigo, { delay: 5 });
      await pagina.keyboard.press('Enter');
    }
    await pagina.waitForFunction((n) => document.querySelectorAll('#tbodyproductos .countable').length === n, casos.length);
    const obtenidas = (await lineas(pagina)).map((l) => [l.codigo, l.nombre]).sort();
    assert.deepStrictEqual(obtenidas, casos.map(([, p]) => [p, precios[p].CPRODUCTODESC]).sort());
  } finally {
    await contexto.close();
  }
});

test('a denied camera gives the permission notice and opens no dialog', async () => {
  const { contexto, pagina } = await ean.abrirPuntoVenta();
  try {
    await pagina.click('#btncamara');
    await alerta(pagina, 'Norvek Pro necesita permiso para usar la cámara.');
    assert.strictEqual(await pagina.textContent('#norvekAlertVisual .norvek-alert-title'), 'Permiso de cámara');
    assert.strictEqual(await pagina.isVisible('#modalScanner'), false);
  } finally {
    await contexto.close();
  }
});

test('a product photo is taken, uploaded to the image host, and the product\'s image record points at it', async () => {
  const { contexto, pagina, errores } = await ean.abrirPuntoVenta({ antes: camara });
  try {
    await abrirPrimeraTarjeta(pagina);
    const codigo = await pagina.getAttribute('#txtNombreProducto', 'ncodproducto');
    await pagina.click('#btnCapturePhoto');
    await pagina.waitForSelector('#modalCamera.show');
    await pagina.waitForFunction(() => document.getElementById('cameraPreview').videoWidth > 0);
    await pagina.click('#btnTakePhoto');
    assert.strictEqual(await pagina.isVisible('#btnUploadPhoto'), true);
    assert.strictEqual(await pagina.isVisible('#btnRetakePhoto'), true);
    assert.strictEqual(await pagina.isVisible('#cameraPreview'), false);
    const subida = pagina.waitForResponse((r) => r.url().includes('/1/upload?key='));
    await pagina.click('#btnUploadPhoto');
    const respuesta = await subida;
    const url = (await respuesta.json()).data.url;
    await alerta(pagina, 'Foto subida exitosamente');
    await pagina.waitForSelector('#modalCamera', { state: 'hidden' });

    // The record names the product; the stored file is the JPEG the canvas made.
    assert.strictEqual((await catalogo(ean))[codigo].COBSERVACIONES, url);
    const archivo = Buffer.from(await (await fetch(url)).arrayBuffer());
    assert.deepStrictEqual([...archivo.subarray(0, 3)], [0xff, 0xd8, 0xff]);
    assert.strictEqual(await pagina.getAttribute('#imgProductoDialogo', 'src'), url);
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('an image file that is not an image, or over the host\'s limit, is refused before any upload', async () => {
  const { contexto, pagina } = await ean.abrirPuntoVenta();
  try {
    let subidas = 0;
    pagina.on('request', (r) => {
      if (r.url().includes('/1/upload')) subidas += 1;
    });
    await abrirPrimeraTarjeta(pagina);
    // The files are made in the page: sending 32 MB through the driver is slow on a busy machine.
    for (const [archivo, mensaje] of [
      [{ nombre: 'lista.txt', tipo: 'text/plain', bytes: 15 }, 'El archivo elegido no es una imagen.'],
      [{ nombre: 'enorme.jpg', tipo: 'image/jpeg', bytes: 32 * 1024 * 1024 + 1 }, 'La imagen supera el tamaño máximo de 32 MB.'],
    ]) {
      await pagina.evaluate(({ nombre, tipo, bytes }) => {
        const entrada = document.getElementById('imageInput');
        const lista = new DataTransfer();
        lista.items.add(new File([new Uint8Array(bytes)], nombre, { type: tipo }));
        entrada.files = lista.files;
        entrada.dispatchEvent(new Event('change', { bubbles: true }));
      }, archivo);
      await alerta(pagina, `Error al subir la imagen: ${mensaje}`);
      await pagina.locator('#norvekAlertVisual').getByRole('button', { name: 'Entendido' }).click();
    }
    assert.strictEqual(subidas, 0);
  } finally {
    await contexto.close();
  }
});

test('the theme chosen in Ajustes survives a reload, and a renamed stored theme becomes its successor', async () => {
  const { contexto, pagina } = await ean.abrirPuntoVenta();
  try {
    await pagina.click('#tabAjustes');
    await pagina.waitForSelector('#offcanvasAjustesNorvek.show');
    await pagina.selectOption('#cboTemaNorvek', 'noche');
    const fondo = () => pagina.evaluate(() => getComputedStyle(document.body).backgroundColor);
    const temas = () => pagina.evaluate(() => [...document.body.classList].filter((c) => c.startsWith('tema-')));
    assert.deepStrictEqual(await temas(), ['tema-noche']);
    assert.strictEqual(await fondo(), 'rgb(16, 27, 22)');
    await pagina.reload();
    await pagina.waitForSelector('html[data-norvek-listo="1"]');
    assert.deepStrictEqual(await temas(), ['tema-noche']);
    assert.strictEqual(await pagina.inputValue('#cboTemaNorvek'), 'noche');
    assert.strictEqual(await fondo(), 'rgb(16, 27, 22)');

    await pagina.evaluate(() => localStorage.setItem('norvekTema', 'Alto sol'));
    await pagina.reload();
    await pagina.waitForSelector('html[data-norvek-listo="1"]');
    assert.deepStrictEqual(await temas(), ['tema-sol']);
    assert.strictEqual(await pagina.evaluate(() => localStorage.getItem('norvekTema')), 'sol');
  } finally {
    await contexto.close();
  }
});

test('the wheel over the Ajustes title scrolls the panel body, down to its end and no further', async () => {
  const { contexto, pagina } = await ean.abrirPuntoVenta();
  try {
    await pagina.setViewportSize({ width: 960, height: 640 });
    await pagina.click('#tabAjustes');
    await pagina.waitForSelector('#offcanvasAjustesNorvek.show');
    await pagina.waitForTimeout(400); // the slide-in
    const titulo = await pagina.locator('#tituloAjustes').boundingBox();
    await pagina.mouse.move(titulo.x + 10, titulo.y + titulo.height / 2);
    const arriba = () => pagina.evaluate(() => document.querySelector('#offcanvasAjustesNorvek .offcanvas-body').scrollTop);
    await pagina.mouse.wheel(0, 300);
    await pagina.waitForFunction(() => document.querySelector('#offcanvasAjustesNorvek .offcanvas-body').scrollTop > 0);
    assert.ok((await arriba()) <= 300, 'one turn moves the body by its own amount');
    for (let i = 0; i < 30; i += 1) await pagina.mouse.wheel(0, 400);
    await pagina.waitForTimeout(200);
    const fin = await pagina.evaluate(() => {
      const c = document.querySelector('#offcanvasAjustesNorvek .offcanvas-body');
      return c.scrollHeight - c.clientHeight - c.scrollTop;
    });
    assert.ok(Math.abs(fin) <= 1, `the body reached its end (${fin} px left)`);
    assert.strictEqual(await pagina.evaluate(() => typeof window.aplicarTemaNorvek), 'function');
  } finally {
    await contexto.close();
  }
});

test('Ajustes closes before it opens another window: the button guide, the printer and the permissions centre', async () => {
  const { contexto, pagina } = await ean.abrirPuntoVenta({ antes: camara });
  try {
    await pagina.click('#tabAjustes');
    await pagina.waitForSelector('#offcanvasAjustesNorvek.show');
    await pagina.click('#btnGuiaBotones');
    await pagina.waitForSelector('#modalGuiaBotonesNorvek.show');
    assert.strictEqual(await pagina.isVisible('#offcanvasAjustesNorvek'), false);
    const terminos = await pagina.$$eval('#modalGuiaBotonesNorvek dt', (dts) => dts.map((d) => d.textContent));
    assert.deepStrictEqual([terminos[0], terminos[terminos.length - 1]], ['Comprobante', 'Ajustes']);
    assert.deepStrictEqual(terminos.filter((t) => t === 'Eliminar sesión'), ['Eliminar sesión'], 'each button once');
    await pagina.click('#modalGuiaBotonesNorvek .modal-footer button');
    await pagina.waitForSelector('#modalGuiaBotonesNorvek', { state: 'hidden' });

    await pagina.click('#tabAjustes');
    await pagina.waitForSelector('#offcanvasAjustesNorvek.show');
    await pagina.click('#btnAdministrarTicketera');
    await pagina.waitForSelector('#modalTicketeraBluetooth.show');
    assert.strictEqual(await pagina.isVisible('#offcanvasAjustesNorvek'), false);
    // The character table and the cut: PC850 and GS V until chosen; a choice in the dialog is
    // kept on the device and shown by Ajustes too.
    assert.deepStrictEqual([await pagina.inputValue('#cboTablaCaracteresTicketera'), await pagina.inputValue('#cboCorteTicketTicketera')], ['pc850', 'gsv']);
    await pagina.selectOption('#cboTablaCaracteresTicketera', 'wpc1252');
    await pagina.selectOption('#cboCorteTicketTicketera', 'esci');
    await pagina.click('#modalTicketeraBluetooth .btn-close');
    await pagina.waitForSelector('#modalTicketeraBluetooth', { state: 'hidden' });
    assert.deepStrictEqual(
      await pagina.evaluate(() => [localStorage.getItem('norvekTablaCaracteres'), localStorage.getItem('norvekCorteTicket')]),
      ['wpc1252', 'esci']
    );
    await pagina.click('#tabAjustes');
    await pagina.waitForSelector('#offcanvasAjustesNorvek.show');
    assert.deepStrictEqual([await pagina.inputValue('#cboTablaCaracteres'), await pagina.inputValue('#cboCorteTicket')], ['wpc1252', 'esci']);
    assert.deepStrictEqual(
      await pagina.$$eval('#cboTablaCaracteres option', (o) => o.map((x) => x.textContent.trim())),
      ['PC850', 'PC858', 'WPC1252', 'PC437', 'UTF-8 (impresora configurada en UTF-8)']
    );
    await pagina.selectOption('#cboTablaCaracteres', 'utf8');
    assert.strictEqual(await pagina.evaluate(() => localStorage.getItem('norvekTablaCaracteres')), 'utf8');
    await pagina.click('#offcanvasAjustesNorvek .btn-close');
    await pagina.waitForSelector('#offcanvasAjustesNorvek', { state: 'hidden' });

    await pagina.click('#tabAjustes');
    await pagina.waitForSelector('#offcanvasAjustesNorvek.show');
    await pagina.click('#btnAdministrarPermisos');
    await pagina.waitForSelector('#modalPermisosNorvek.show');
    const insignia = () => pagina.textContent('#permisoCamara .badge');
    assert.strictEqual(await insignia(), 'Deshabilitada');
    await pagina.click('#btnPermisoCamara');
    await alerta(pagina, 'Cámara habilitada y comprobada correctamente.');
    assert.strictEqual(await insignia(), 'Habilitada');
  } finally {
    await contexto.close();
  }
});

// Every button of the panel that opens a dialog, those the printing and quotation concerns add
// too: the dialog starts to show only once the panel has finished closing.
test('no dialog opened from Ajustes shows over the panel', async (t) => {
  const { contexto, pagina } = await ean.abrirPuntoVenta();
  try {
    for (const [boton, dialogo] of [
      ['#btnAdministrarTicketera', '#modalTicketeraBluetooth'],
      ['#btnConfigurarTicketera', '#modalTicketeraBluetooth'],
      ['#btnPlantillaTicket', '#modalPlantillaTicket'],
      ['#btnPlantillaCotizacion', '#modalPlantillaCotizacion'],
      ['#btnAjustarTicket', '#modalPlantillaTicket'],
      ['#btnDisenarCotizacion', '#modalPlantillaCotizacion'],
    ]) {
      await t.test(boton, async () => {
        await pagina.click('#tabAjustes');
        await pagina.waitForSelector('#offcanvasAjustesNorvek.show');
        // The panel's state at the moment the dialog begins to show.
        await pagina.evaluate(() => {
          window.__panelAlAbrir = null;
          document.addEventListener(
            'show.bs.modal',
            () => {
              const panel = document.getElementById('offcanvasAjustesNorvek');
              window.__panelAlAbrir = panel.classList.contains('show') || panel.classList.contains('hiding') ? 'abierto' : 'cerrado';
            },
            { once: true, capture: true }
          );
        });
        await pagina.click(boton);
        await pagina.waitForSelector(`${dialogo}.show`);
        assert.strictEqual(await pagina.evaluate(() => window.__panelAlAbrir), 'cerrado');
        await pagina.click(`${dialogo} .btn-close`);
        await pagina.waitForSelector(dialogo, { state: 'hidden' });
      });
    }
  } finally {
    await contexto.close();
  }
});

// The desktop's own words: no internal names on screen, nor the mobile build's Android.
test('Ajustes and its dialogs speak neither of Android nor of internal names', async () => {
  const { contexto, pagina } = await ean.abrirPuntoVenta();
  try {
    const textos = () =>
      pagina.evaluate(() => {
        const ids = ['offcanvasAjustesNorvek', 'modalPermisosNorvek', 'modalCredencialAsistente'];
        return ids.map((id) => {
          const el = document.getElementById(id);
          const atributos = Array.from(el.querySelectorAll('[placeholder], [title], [aria-label]'), (e) =>
            ['placeholder', 'title', 'aria-label'].map((a) => e.getAttribute(a) || '').join(' ')
          );
          return [id, el.textContent.replace(/\s+/g, ' ') + ' ' + atributos.join(' ')];
        });
      });
    for (const [id, texto] of await textos()) {
      assert.doesNotMatch(texto, /Android|NORVEK_[A-Z_]+|NCODPRODUCTO|\ben DB\b/, id);
    }
    assert.deepStrictEqual(
      await pagina.$$eval('#cbodocventa option', (o) => o.map((x) => x.textContent.trim())),
      ['FACTURA ELECTRÓNICA', 'BOLETA ELECTRÓNICA', 'TICKET NOTA DE VENTA']
    );
  } finally {
    await contexto.close();
  }
});

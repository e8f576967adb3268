'use strict';
// Template package files end to end: the ticket design saved on one device is downloaded,
// imported on a fresh profile and arrives identical, logo included; files of the wrong kind,
// lists, other applications' files, oversized files and unusable logos are refused with their
// messages and leave the stored template as it was.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');

const { iniciarEntorno, leerAlmacen } = require('./harness');

let entorno;
test.before(async () => {
  entorno = await iniciarEntorno();
});
test.after(async () => {
  if (entorno) await entorno.cerrar();
});

const SESION = { gsempresaglobal: 'TKDEMO0001', gstoken: 'TKDEMO0001', gsCodAlmacen: '1', gsCod_Alma_Caja: '1', validarStock: 'false' };
// 4 × 2 black PNG.
const PNG_URL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAIAAADwyuo0AAAAC0lEQVR4nGNgwAUAABoAAbw84EEAAAAASUVORK5CYII=';
const GIF = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64');

async function abrirPagina(extra = {}) {
  const { contexto, pagina } = await entorno.nuevaPagina({ localStorage: { ...SESION, ...extra } });
  await pagina.goto(entorno.url('norvek.html'));
  await pagina.waitForSelector('html[data-norvek-listo="1"]');
  return { contexto, pagina };
}

async function abrirEditor(pagina, boton, modal) {
  await pagina.click('#tabAjustes');
  await pagina.waitForSelector('#offcanvasAjustesNorvek.show');
  await pagina.click(boton);
  await pagina.waitForSelector(`${modal}.show`);
}

async function alerta(pagina, titulo) {
  const caja = pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: titulo });
  await caja.waitFor();
  const texto = await caja.textContent();
  await pagina.locator('#norvekAlertVisual').getByRole('button', { name: 'Entendido' }).click();
  return texto;
}

async function importar(pagina, modal, archivo) {
  const [selector] = await Promise.all([pagina.waitForEvent('filechooser'), pagina.locator(modal).getByRole('button', { name: 'Importar' }).click()]);
  await selector.setFiles(archivo);
}

test('a ticket design downloaded on one device imports on a fresh one identical, logo included', async () => {
  const original = { anchoPapelMm: 58, fuentePx: 12, mensajePie: 'Vuelva pronto, vecino', logoAnchoMm: 30, logoDataUrl: PNG_URL, mostrarVendedor: false };
  const a = await abrirPagina({ norvekPlantillaTicketV1: JSON.stringify(original) });
  let paquete;
  let guardada;
  try {
    await abrirEditor(a.pagina, '#btnPlantillaTicket', '#modalPlantillaTicket');
    // The unsaved edits of the dialog do not travel: the saved design does.
    await a.pagina.fill('#plantilla-mensajePie', 'Sin guardar');
    const [descarga] = await Promise.all([
      a.pagina.waitForEvent('download'),
      a.pagina.locator('#modalPlantillaTicket').getByRole('button', { name: 'Descargar actual' }).click(),
    ]);
    assert.strictEqual(descarga.suggestedFilename(), 'norvek-plantilla-ticket-venta.json');
    const texto = fs.readFileSync(await descarga.path(), 'utf8');
    paquete = JSON.parse(texto);
    assert.ok(texto.startsWith('{\n  "schema": "norvek-pro-template",\n  "version": 1,\n  "type": "ticket-venta",'), texto.slice(0, 120));
    guardada = await a.pagina.evaluate(() => window.NorvekPlantillaTicket.obtenerPlantilla(window.NorvekStorage.area()));
    assert.deepStrictEqual(paquete.template, guardada);
    assert.strictEqual(paquete.template.mensajePie, 'Vuelva pronto, vecino');
    assert.strictEqual(paquete.template.logoDataUrl, PNG_URL);
    assert.ok(!Number.isNaN(Date.parse(paquete.exportedAt)));
  } finally {
    await a.contexto.close();
  }

  const b = await abrirPagina();
  try {
    assert.strictEqual((await leerAlmacen(b.pagina)).norvekPlantillaTicketV1, undefined);
    await abrirEditor(b.pagina, '#btnPlantillaTicket', '#modalPlantillaTicket');
    await importar(b.pagina, '#modalPlantillaTicket', { name: 'norvek-plantilla-ticket-venta.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(paquete)) });
    assert.match(await alerta(b.pagina, 'Plantilla cargada'), /La plantilla del ticket de venta fue cargada y guardada en este equipo\./);
    assert.deepStrictEqual(JSON.parse((await leerAlmacen(b.pagina)).norvekPlantillaTicketV1), guardada);
    // The dialog's editing copy is the imported design.
    assert.strictEqual(await b.pagina.inputValue('#plantilla-mensajePie'), 'Vuelva pronto, vecino');
    await b.pagina.waitForFunction(() => document.getElementById('muestraPlantillaTicket').contentDocument.body.textContent.includes('Vuelva pronto, vecino'));
  } finally {
    await b.contexto.close();
  }
});

test('the quotation editor refuses other kinds, lists, other schemas, oversized files and unusable logos', async () => {
  const guardada = { empresa: 'BODEGA ROSITA', vigenciaDias: 15, color: '#aa0000' };
  const { contexto, pagina } = await abrirPagina({ norvekPlantillaCotizacionV1: JSON.stringify(guardada) });
  const almacenada = async () => (await leerAlmacen(pagina)).norvekPlantillaCotizacionV1;
  try {
    await abrirEditor(pagina, '#btnPlantillaCotizacion', '#modalPlantillaCotizacion');
    assert.strictEqual(await pagina.inputValue('#cotizacion-empresa'), 'BODEGA ROSITA');
    const antes = await almacenada();
    const json = (valor) => Buffer.from(JSON.stringify(valor));
    // [file name, bytes, message]
    const casos = [
      ['ticket.json', json({ schema: 'norvek-pro-template', version: 1, type: 'ticket-venta', template: { fuentePx: 10 } }), 'Selecciona una plantilla de cotización.'],
      ['lista.json', json([{ empresa: 'X' }]), 'El archivo no contiene una plantilla válida.'],
      ['otra.json', json({ schema: 'otra-aplicacion', template: { empresa: 'X' } }), 'El archivo pertenece a otro tipo de configuración.'],
      ['roto.json', Buffer.from('{"empresa": '), 'El archivo no contiene un JSON válido.'],
      // 20 MB, made inside the page: too big to hand over through the driver in good time.
      ['grande.json', null, 'La plantilla supera el límite de 5 MB.'],
    ];
    for (const [name, buffer, esperado] of casos) {
      if (buffer) await importar(pagina, '#modalPlantillaCotizacion', { name, mimeType: 'application/json', buffer });
      else {
        await pagina.evaluate((n) => {
          const entrada = document.getElementById('archivoPlantillaCotizacion');
          const lista = new DataTransfer();
          lista.items.add(new File([new Uint8Array(20 * 1024 * 1024).fill(0x20)], n, { type: 'application/json' }));
          entrada.files = lista.files;
          entrada.dispatchEvent(new Event('change'));
        }, name);
      }
      const texto = await alerta(pagina, 'Archivo no compatible');
      assert.ok(texto.includes(esperado), `${name}: ${texto}`);
      assert.strictEqual(await almacenada(), antes, `${name} leaves the saved template`);
    }

    // A logo that is a GIF or not an image at all.
    await pagina.setInputFiles('#logoCotizacionArchivo', { name: 'logo.gif', mimeType: 'image/gif', buffer: GIF });
    assert.match(await alerta(pagina, 'Logo no compatible'), /Selecciona una imagen PNG, JPG o WebP\./);
    await pagina.setInputFiles('#logoCotizacionArchivo', { name: 'logo.png', mimeType: 'image/png', buffer: Buffer.from('no es una imagen') });
    assert.match(await alerta(pagina, 'Logo pendiente'), /No se pudo leer la imagen seleccionada\./);
    // A PNG logo is drawn again as JPEG, as the ticket's is.
    await pagina.setInputFiles('#logoCotizacionArchivo', { name: 'logo.png', mimeType: 'image/png', buffer: Buffer.from(PNG_URL.split(',')[1], 'base64') });
    const logo = pagina.locator('#modalPlantillaCotizacion img[src^="data:image/jpeg;base64,"]');
    await logo.waitFor({ state: 'attached' });
    assert.deepStrictEqual(await logo.evaluate((img) => [img.naturalWidth, img.naturalHeight]), [4, 2]);

    // A good package is normalised on the way in: days clamped, a short colour replaced, a GIF
    // logo inside the file dropped.
    const bueno = { schema: 'norvek-pro-template', version: 1, type: 'cotizacion', template: { empresa: ' FERRETERÍA SOL ', vigenciaDias: 400, color: '#12345', logoDataUrl: `data:image/gif;base64,${GIF.toString('base64')}`, extra: 1 } };
    await importar(pagina, '#modalPlantillaCotizacion', { name: 'norvek-plantilla-cotizacion.json', mimeType: 'application/json', buffer: json(bueno) });
    assert.match(await alerta(pagina, 'Plantilla cargada'), /La plantilla de cotización fue cargada y guardada en este equipo\./);
    const nueva = JSON.parse(await almacenada());
    assert.deepStrictEqual([nueva.empresa, nueva.vigenciaDias, nueva.color, nueva.logoDataUrl, 'extra' in nueva], ['FERRETERÍA SOL', 365, '#167544', '', false]);
    assert.strictEqual(await pagina.inputValue('#cotizacion-empresa'), 'FERRETERÍA SOL');
  } finally {
    await contexto.close();
  }
});

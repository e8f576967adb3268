'use strict';
// The ticket template editor opened from Ajustes: the sample sits beside the form at its full
// height and stays put while the owner types; the logo field is usable and a logo is kept.
const test = require('node:test');
const assert = require('node:assert');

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
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAIAAADwyuo0AAAAC0lEQVR4nGNgwAUAABoAAbw84EEAAAAASUVORK5CYII=', 'base64');

async function abrirEditor() {
  const { contexto, pagina } = await entorno.nuevaPagina({ localStorage: SESION });
  await pagina.goto(entorno.url('norvek.html'));
  await pagina.waitForSelector('html[data-norvek-listo="1"]');
  await pagina.click('#tabAjustes');
  await pagina.waitForSelector('#offcanvasAjustesNorvek.show');
  await pagina.click('#btnPlantillaTicket');
  await pagina.waitForSelector('#modalPlantillaTicket.show');
  // Sized once the dialog is on screen (a hidden frame has no height to measure).
  await pagina.waitForFunction(() => {
    const f = document.getElementById('muestraPlantillaTicket');
    const d = f.contentDocument;
    return d && d.body && d.body.textContent.includes('CLIENTE DE EJEMPLO') && f.style.height !== '';
  });
  return { contexto, pagina };
}

// Sizes of the sample frame and its document, and where the dialog is scrolled.
const medidas = (pagina) =>
  pagina.evaluate(() => {
    const f = document.getElementById('muestraPlantillaTicket');
    const d = f.contentDocument;
    return {
      marco: f.getBoundingClientRect().height,
      visible: d.documentElement.clientHeight,
      contenido: d.documentElement.scrollHeight,
      scrollDialogo: document.querySelector('#modalPlantillaTicket .modal-body').scrollTop,
      scrollMuestra: d.scrollingElement ? d.scrollingElement.scrollTop : 0,
    };
  });

test('the sample is as tall as the ticket and does not move while the owner types', async () => {
  const { contexto, pagina } = await abrirEditor();
  try {
    let m = await medidas(pagina);
    assert.ok(m.marco > 300, `the sample is a whole ticket, not a 150 px box (${m.marco} px)`);
    assert.ok(m.contenido <= m.visible + 1, `no scroller inside the sample (${m.contenido} > ${m.visible})`);
    const texto = await pagina.textContent('#modalPlantillaTicket');
    assert.doesNotMatch(texto, /spVNT|FACTURATICKET|CSVWEB/i);

    await pagina.evaluate(() => {
      document.querySelector('#modalPlantillaTicket .modal-body').scrollTop = 10000;
    });
    const antes = (await medidas(pagina)).scrollDialogo;
    await pagina.fill('#plantilla-mensajePie', '');
    await pagina.type('#plantilla-mensajePie', 'Vuelva pronto, vecino');
    await pagina.waitForFunction(() =>
      document.getElementById('muestraPlantillaTicket').contentDocument.body.textContent.includes('Vuelva pronto, vecino')
    );
    m = await medidas(pagina);
    assert.strictEqual(m.scrollDialogo, antes, 'the dialog keeps its place');
    assert.ok(m.contenido <= m.visible + 1);

    await pagina.click('#modalPlantillaTicket button[type="submit"]');
    await pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: 'Plantilla guardada' }).waitFor();
    assert.strictEqual(JSON.parse((await leerAlmacen(pagina)).norvekPlantillaTicketV1).mensajePie, 'Vuelva pronto, vecino');
  } finally {
    await contexto.close();
  }
});

test('the logo field lays out in full; a chosen logo shows in the sample and is saved as JPEG', async () => {
  const { contexto, pagina } = await abrirEditor();
  try {
    const campo = await pagina.locator('#logoTicketArchivo').boundingBox();
    assert.ok(campo.height >= 30, `the file chooser is not cut (${campo.height} px)`);
    const siguiente = await pagina.locator('#modalPlantillaTicket h6', { hasText: 'Información adicional' }).boundingBox();
    assert.ok(siguiente.y >= campo.y + campo.height, 'the next section starts below the chooser');
    assert.strictEqual(await pagina.isVisible('#plantilla-logoAnchoMm'), false);

    await pagina.setInputFiles('#logoTicketArchivo', { name: 'logo.png', mimeType: 'image/png', buffer: PNG });
    await pagina.waitForFunction(() => Boolean(document.getElementById('muestraPlantillaTicket').contentDocument.querySelector('img[alt="Logo"]')));
    assert.strictEqual(await pagina.isVisible('#plantilla-logoAnchoMm'), true);
    await pagina.locator('#plantilla-logoAnchoMm').fill('30');
    assert.strictEqual((await pagina.textContent('output[for="plantilla-logoAnchoMm"]')).trim(), '30 mm');

    await pagina.click('#modalPlantillaTicket button[type="submit"]');
    await pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: 'Plantilla guardada' }).waitFor();
    const guardada = JSON.parse((await leerAlmacen(pagina)).norvekPlantillaTicketV1);
    assert.match(guardada.logoDataUrl, /^data:image\/jpeg;base64,/);
    assert.strictEqual(guardada.logoAnchoMm, 30);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

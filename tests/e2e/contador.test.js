'use strict';
// The accountant's page end to end: sign-in on the CONTADOR tab, the monthly reports of the
// sandbox downloaded byte for byte, an administrator's upload replacing a period's file, and
// outside text (file names) shown as text. Passwords never reach the device's storage.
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

// Long values read whole, so a secret split across pieces is still found.
const almacenes = async (pagina) =>
  JSON.stringify([Object.entries(await leerAlmacen(pagina)), await pagina.evaluate(() => Object.entries(sessionStorage))]);

// Signs in on the CONTADOR tab and waits for the reports page; answers the report data stored.
// The pages talk to the test's sandbox directly, so that the file addresses they build (the
// settings' host + "/files/") are the sandbox's own.
async function ingresar(usuario, contrasenia) {
  const { contexto, pagina } = await entorno.nuevaPagina({ ajustes: { API_HOST: entorno.sandbox.url } });
  // Every address under /files/ a window of the page asked for.
  const pedidos = [];
  contexto.on('request', (r) => {
    if (/\/files\//.test(r.url())) pedidos.push(r.url());
  });
  await pagina.goto(entorno.url('index.html'));
  await pagina.click('label[for="tab-2"]');
  await pagina.fill('#txtusuario', usuario);
  await pagina.fill('#txtcontrasenia', contrasenia);
  await pagina.click('#btningresarcontador');
  await pagina.waitForURL(/reportescontador\.html$/);
  await pagina.waitForSelector('#dynamic-content');
  const datos = await pagina.evaluate(() => JSON.parse(window.NorvekStorage.leerTexto('jsoNReportes')));
  return { contexto, pagina, datos, pedidos };
}

async function verMensuales(pagina) {
  await pagina.click('nav a.dropdown-trigger');
  await pagina.click('#menu-reportes a[data-vista="mensuales"]');
  await pagina.waitForSelector('#periodo-select', { state: 'attached' });
}

// Materialize draws its own list over the hidden select.
async function elegirPeriodo(pagina, periodo) {
  await pagina.click('#dynamic-content .select-wrapper input.select-dropdown');
  await pagina.locator('#dynamic-content .select-wrapper ul li', { hasText: periodo }).click();
}

// "Descargar Reporte" opens the report in a new window; answers the address it opened and the
// bytes the sandbox serves there (the browser's PDF viewer keeps the window's own copy).
async function descargar(pagina, pedidos) {
  const antes = pedidos.length;
  await pagina.click('#descargar-btn');
  const fin = Date.now() + 10000;
  while (pedidos.length === antes) {
    if (Date.now() > fin) throw new Error('no report was opened');
    await new Promise((r) => setTimeout(r, 50));
  }
  const url = pedidos[antes];
  const r = await fetch(url);
  assert.strictEqual(r.status, 200);
  return { url, cuerpo: Buffer.from(await r.arrayBuffer()) };
}

test('an accountant signs in, sees the periods and downloads a report as the sandbox serves it', async () => {
  const { contexto, pagina, datos, pedidos } = await ingresar('contador1', 'conta123');
  try {
    assert.strictEqual(await pagina.title(), 'Menú de Reportes - Materialize');
    assert.deepStrictEqual(datos.reportes.map((r) => r.periodo), ['JULIO 2026', 'AGOSTO 2026']);
    assert.ok(!(await almacenes(pagina)).includes('conta123'), 'the password is not stored');

    await verMensuales(pagina);
    // Not an administrator: no upload section; no period yet: no download button.
    assert.strictEqual(await pagina.isVisible('#upload-section'), false);
    assert.strictEqual(await pagina.isVisible('#descargar-btn'), false);
    await elegirPeriodo(pagina, 'AGOSTO 2026');
    await pagina.waitForSelector('#descargar-btn', { state: 'visible' });

    const recibido = await descargar(pagina, pedidos);
    const agosto = datos.reportes.find((r) => r.periodo === 'AGOSTO 2026').url_reporte;
    assert.strictEqual(recibido.url, agosto);
    assert.strictEqual(recibido.cuerpo.subarray(0, 5).toString(), '%PDF-');
  } finally {
    await contexto.close();
  }
});

test('an administrator uploads a file for a period: the period points at it, its bytes come back, its name stays text', async () => {
  const { contexto, pagina, datos, pedidos } = await ingresar('admincontador', 'admin456');
  try {
    assert.ok(!(await almacenes(pagina)).includes('admin456'), 'the password is not stored');
    await verMensuales(pagina);
    await pagina.waitForSelector('#upload-section', { state: 'visible' });

    // Upload without a period: refused before anything is sent.
    const pdf = Buffer.from('%PDF-1.4\n% reporte de prueba julio\n%%EOF\n');
    const nombre = '..\\..\\<img src=x onerror="window.__inyectado=1">julio.pdf';
    await pagina.setInputFiles('#archivo-reporte', { name: nombre, mimeType: 'application/pdf', buffer: pdf });
    await pagina.click('#upload-btn');
    await pagina.locator('.toast', { hasText: 'antes de subir el archivo.' }).waitFor();

    await elegirPeriodo(pagina, 'JULIO 2026');
    await pagina.click('#upload-btn');
    await pagina.locator('.toast', { hasText: 'Reporte actualizado correctamente.' }).waitFor();
    // The file name was shown as text in the upload toast, and nothing ran.
    assert.ok((await pagina.locator('.toast', { hasText: 'Subiendo archivo:' }).textContent()).includes('<img src=x'));
    assert.strictEqual(await pagina.locator('.toast img').count(), 0);
    assert.strictEqual(await pagina.evaluate(() => window.__inyectado), undefined);

    // The stored report data and the rebuilt list point July at the new file, a plain name.
    const nuevos = await pagina.evaluate(() => JSON.parse(window.NorvekStorage.leerTexto('jsoNReportes')));
    const julio = nuevos.reportes.find((r) => r.periodo === 'JULIO 2026').url_reporte;
    assert.notStrictEqual(julio, datos.reportes.find((r) => r.periodo === 'JULIO 2026').url_reporte);
    assert.match(julio, /\/files\/[A-Za-z0-9._-]+\.pdf$/);
    assert.strictEqual(await pagina.inputValue('#periodo-select'), '', 'the rebuilt view forgets the period');
    assert.deepStrictEqual(
      await pagina.locator('#periodo-select option').allTextContents(),
      ['Selecciona un periodo', ...nuevos.reportes.map((r) => r.periodo)]
    );

    await elegirPeriodo(pagina, 'JULIO 2026');
    const recibido = await descargar(pagina, pedidos);
    assert.strictEqual(recibido.url, julio);
    assert.ok(recibido.cuerpo.equals(pdf), 'the downloaded report is the uploaded file');
    assert.ok(!(await almacenes(pagina)).includes('admin456'));
  } finally {
    await contexto.close();
  }
});

'use strict';
// Sign-in page against the real sandbox: company search, sign-in, the catalog cache when the
// backend is down, the working-hours rollback, the local-mode gesture, and bad input.
const test = require('node:test');
const assert = require('node:assert/strict');
const { iniciarEntorno, leerAlmacen, quitarSplash } = require('./harness');

const AJUSTES = require('../../config/sandbox.json');
const TOKEN_DEMO = AJUSTES.COMPANY_DIRECTORY.DEMO;
const VERSION_TEXTO = 'Norvek Pro V1.1.8 - 09/09/2026';
const DIA_MS = 24 * 60 * 60 * 1000;
const CLAVES_CAJERO = [
  'gsCodigoVendedor', 'gsNombreCaja', 'gsUsuarioCaja', 'gsNroCaja', 'gsCod_Alma_Caja', 'gsDesc_Alma_Caja',
  'gsCodAlmacen', 'nombrecaja', 'nombrevendedor', 'nombrealmacen',
];

let e;
test.before(async () => {
  e = await iniciarEntorno();
});
test.after(async () => {
  if (e) await e.cerrar();
});

function opciones(pagina, id) {
  return pagina.locator(`#${id} option`).allTextContents();
}

async function buscarEmpresa(pagina, codigo) {
  await pagina.click('#btnbuscarempresa');
  await pagina.fill('.norvek-dialog-input', codigo);
  await pagina.click('.norvek-dialog-confirm');
}

function toast(pagina, texto) {
  return pagina.locator('.iziToast-message', { hasText: texto });
}

const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Headers': 'Content-Type, Accept',
  'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
};
// Answers an intercepted request the way a server would, pre-flight included.
function responder(ruta, status, cuerpo, contentType = 'application/json') {
  if (ruta.request().method() === 'OPTIONS') return ruta.fulfill({ status: 204, headers: CORS });
  return ruta.fulfill({ status, contentType, headers: CORS, body: typeof cuerpo === 'string' ? cuerpo : JSON.stringify(cuerpo) });
}

function cache(registros, edadMs) {
  return JSON.stringify({ guardadoEn: Date.now() - edadMs, registros });
}

const CACHE_DEMO = {
  usuarios: [{ ncodigo: '1', cdescripcion: 'ADMIN (guardado)' }],
  almacenes: [{ ncodigo: '1', cdescripcion: 'ALMACÉN (guardado)' }],
  cajas: [{ ncodigo: '1', cdescripcion: 'CAJA (guardada)' }],
};
function semillaCache(edadMs) {
  const s = { gsempresaglobal: TOKEN_DEMO };
  for (const [lista, regs] of Object.entries(CACHE_DEMO)) s[`norvekLoginCatalogo:${lista}:${TOKEN_DEMO}`] = cache(regs, edadMs);
  return s;
}

test('first start: BUSCAR EMPRESA, lists load, sign in reaches the point of sale with the session stored', async () => {
  const { pagina } = await e.abrirInicio();
  assert.deepEqual(await opciones(pagina, 'cbousuariologin'), []);

  // A code not in the directory is refused and nothing is stored.
  await buscarEmpresa(pagina, 'NOEXISTE');
  await pagina.locator('#norvekAlertVisual .norvek-alert-message', { hasText: 'Empresa no encontrada.' }).waitFor();
  await pagina.click('#norvekAlertVisual .norvek-alert-ok');
  assert.equal((await leerAlmacen(pagina)).gsempresaglobal, undefined);

  await buscarEmpresa(pagina, ' DEMO ');
  await pagina.waitForFunction(() => document.querySelectorAll('#cbocajalogin option').length > 0);
  assert.ok((await opciones(pagina, 'cbousuariologin')).includes('ADMIN'));
  assert.ok((await opciones(pagina, 'cboalmacenlogin')).length > 0);
  let almacen = await leerAlmacen(pagina);
  assert.equal(almacen.gsempresaglobal, TOKEN_DEMO);
  assert.equal(almacen.uribase, AJUSTES.URL_API_PRODUCCION);
  assert.ok(JSON.parse(almacen[`norvekLoginCatalogo:usuarios:${TOKEN_DEMO}`]).registros.length > 0);
  assert.deepEqual(JSON.parse(almacen.listaalmacenes), JSON.parse(almacen[`norvekLoginCatalogo:almacenes:${TOKEN_DEMO}`]).registros);

  await pagina.selectOption('#cbousuariologin', { label: 'ADMIN' });
  await pagina.fill('#txtcontrasenialogin', 'admin123');
  await pagina.selectOption('#cbocajalogin', { index: 0 });
  await pagina.fill('#txtmac', 'principal1');
  await pagina.click('summary');
  await pagina.fill('#txtcelularwhatsapp', '987 654 321');
  await pagina.fill('#txtnombreempresawhatsapp', '  Bodega   Demo ');
  await pagina.uncheck('#chkValidarStock');
  await pagina.check('#chkActivarCodigoBarra');
  const caja = await pagina.$eval('#cbocajalogin', (s) => ({ valor: s.value, texto: s.options[s.selectedIndex].text }));
  const alm = await pagina.$eval('#cboalmacenlogin', (s) => ({ valor: s.value, texto: s.options[s.selectedIndex].text }));

  await Promise.all([pagina.waitForURL(/norvek\.html$/), pagina.click('#btningresar')]);
  almacen = await leerAlmacen(pagina);
  for (const k of CLAVES_CAJERO) assert.ok(almacen[k] !== undefined && almacen[k] !== '', `${k} stored`);
  assert.equal(almacen.gstoken, TOKEN_DEMO);
  assert.equal(almacen.nombrevendedor, 'ADMIN');
  assert.equal(almacen.gsCod_Alma_Caja, caja.valor);
  assert.equal(almacen.nombrecaja, caja.texto);
  assert.equal(almacen.gsCodAlmacen, alm.valor);
  assert.equal(almacen.nombrealmacen, alm.texto);
  assert.equal(almacen.gsDesc_Alma_Caja, alm.texto);
  assert.equal(almacen.gsmac, 'principal1');
  assert.equal(almacen.nombreticketera, 'principal1');
  assert.match(almacen.nombredispositivo, /^WEB-[0-9a-f-]{36}$/);
  assert.equal(almacen.nombredispositivo, almacen.norvekDeviceIdentityV1);
  assert.equal(JSON.parse(almacen.datosPedido).CKEY, AJUSTES.COMPANY_PROFILES[TOKEN_DEMO].datosPedido.CKEY);
  assert.equal(almacen.nombrecarpetawhatsapp, AJUSTES.COMPANY_PROFILES[TOKEN_DEMO].carpetaWhatsapp);
  assert.deepEqual(JSON.parse(almacen.norvekWhatsAppAccesoSesion), { phone: '51987654321', companyName: 'Bodega Demo' });
  assert.equal(almacen.validarStock, 'false');
  assert.equal(almacen.confirmarImpresion, 'false');
  assert.equal(almacen.activadocodbarras, '1');
  assert.equal(almacen.validarVendedor, 'false');
  assert.equal(almacen.gsVersion, VERSION_TEXTO);
  // The sale screen's footer, the version history's badge and its installed entry say the same.
  assert.equal(await pagina.textContent('#lblversion'), VERSION_TEXTO);
  assert.equal(await pagina.textContent('section:has(#btnHistorialVersiones) .badge'), 'v1.1.8');
  assert.deepEqual(
    await pagina.$$eval('#modalHistorialVersionesNorvek article.border-primary h6', (hs) => hs.map((h) => h.textContent)),
    ['Norvek Pro v1.1.8']
  );
  assert.deepEqual(pagina.erroresNoCapturados, []);
});

// What a toast looks like on screen: its title, its colour and its icon.
function aspectoToast(pagina, texto) {
  return pagina.locator('.iziToast', { hasText: texto }).evaluate((t) => ({
    titulo: t.querySelector('.iziToast-title').textContent,
    fondo: getComputedStyle(t).backgroundColor,
    // The icon is an inline picture; its tail tells one from another in a readable failure.
    icono: getComputedStyle(t.querySelector('.iziToast-icon')).backgroundImage.slice(-48),
  }));
}

test('wrong password: an error toast like the page\'s other failures, and no cashier key stored', async () => {
  const { contexto, pagina } = await e.abrirInicio({ localStorage: { gsempresaglobal: TOKEN_DEMO } });
  await pagina.waitForFunction(() => document.querySelectorAll('#cbocajalogin option').length > 0);
  await pagina.selectOption('#cbousuariologin', { label: 'ADMIN' });
  await pagina.fill('#txtcontrasenialogin', 'equivocada');
  await pagina.click('#btningresar');
  await toast(pagina, 'Contraseña incorrecta!').waitFor();
  const almacen = await leerAlmacen(pagina);
  for (const k of CLAVES_CAJERO) assert.equal(almacen[k], undefined, `${k} not stored`);
  assert.match(pagina.url(), /index\.html$/);

  // The same page's failure to reach the service is the reference for how a failure looks.
  await contexto.route('**/Norvek/Login', (r) => r.abort('connectionrefused'));
  await pagina.click('#btningresar');
  await pagina.waitForFunction(() => document.querySelectorAll('.iziToast').length >= 2);
  const fallo = await pagina.locator('.iziToast').filter({ hasNotText: 'Contraseña incorrecta!' }).first().textContent();
  const rechazo = await aspectoToast(pagina, 'Contraseña incorrecta!');
  assert.deepEqual(rechazo, await aspectoToast(pagina, fallo));
  assert.equal(rechazo.titulo, 'Información');

  // …and it is not the look of an information toast such as the welcome.
  await contexto.unroute('**/Norvek/Login');
  await pagina.fill('#txtcontrasenialogin', 'admin123');
  await contexto.route('**/api/eventos/login', (r) => responder(r, 200, { fueraDeHorario: true }));
  await pagina.click('#btningresar');
  await toast(pagina, 'Bienvenido ADMIN !').waitFor();
  assert.notEqual((await aspectoToast(pagina, 'Bienvenido ADMIN !')).fondo, rechazo.fondo);
});

test('an empty company code asks again; Enter in the password field signs in', async () => {
  const { pagina } = await e.abrirInicio();
  await pagina.click('#btnbuscarempresa');
  await pagina.click('.norvek-dialog-confirm');
  // The same question again, and no verdict about a code nobody typed.
  await pagina.locator('.norvek-dialog-input').waitFor();
  assert.equal(await pagina.locator('.norvek-dialog-input').count(), 1);
  assert.equal(await pagina.locator('#norvekAlertVisual.norvek-alert-visible').count(), 0);
  await pagina.fill('.norvek-dialog-input', 'DEMO');
  await pagina.click('.norvek-dialog-confirm');
  await pagina.waitForFunction(() => document.querySelectorAll('#cbocajalogin option').length > 0);
  assert.equal((await leerAlmacen(pagina)).gsempresaglobal, TOKEN_DEMO);

  await pagina.selectOption('#cbousuariologin', { label: 'ADMIN' });
  await pagina.fill('#txtcontrasenialogin', 'admin123');
  await Promise.all([pagina.waitForURL(/norvek\.html$/), pagina.press('#txtcontrasenialogin', 'Enter')]);
  assert.equal((await leerAlmacen(pagina)).nombrevendedor, 'ADMIN');
});

test('WhatsApp number too short refuses the sign-in with the phone message', async () => {
  const { pagina } = await e.abrirInicio({ localStorage: { gsempresaglobal: TOKEN_DEMO } });
  await pagina.waitForFunction(() => document.querySelectorAll('#cbocajalogin option').length > 0);
  await pagina.click('summary');
  await pagina.fill('#txtcelularwhatsapp', '12345');
  await pagina.fill('#txtnombreempresawhatsapp', 'Bodega');
  let intentos = 0;
  await pagina.route('**/Norvek/Login', (r) => {
    if (r.request().method() === 'POST') intentos++;
    return r.fallback();
  });
  await pagina.click('#btningresar');
  await toast(pagina, 'Ingresa un número celular válido con código de país.').waitFor();
  assert.equal(intentos, 0);
  assert.equal(await pagina.getAttribute('#txtcelularwhatsapp', 'aria-invalid'), 'true');
  assert.equal((await leerAlmacen(pagina)).norvekWhatsAppAccesoSesion, undefined);
});

test('backend down: a cache younger than 7 days fills the lists, an older one does not', async (t) => {
  await t.test('2-day-old cache', async () => {
    const { pagina } = await e.abrirInicio({ localStorage: semillaCache(2 * DIA_MS), sandboxCaido: true });
    assert.deepEqual(await opciones(pagina, 'cbousuariologin'), ['ADMIN (guardado)']);
    await toast(pagina, 'Se muestran los últimos datos guardados mientras el servicio se recupera.').waitFor({ timeout: 20000 });
    assert.deepEqual(await opciones(pagina, 'cbocajalogin'), ['CAJA (guardada)']);
  });
  await t.test('8-day-old cache', async () => {
    const { pagina } = await e.abrirInicio({ localStorage: semillaCache(8 * DIA_MS), sandboxCaido: true });
    await toast(pagina, 'No se pudo actualizar: usuarios, almacenes, cajas. Reintente en unos segundos.').waitFor({ timeout: 20000 });
    assert.deepEqual(await opciones(pagina, 'cbousuariologin'), []);
    // An older entry is ignored, not deleted.
    assert.ok((await leerAlmacen(pagina))[`norvekLoginCatalogo:usuarios:${TOKEN_DEMO}`]);
  });
});

test('outside working hours: the cashier keys are rolled back, the attempt keeps token and connection', async () => {
  // A one-hour window two hours from now (Lima time), so the sandbox refuses this sign-in.
  const horaLima = (new Date().getUTCHours() + 24 - 5) % 24;
  const abre = (horaLima + 2) % 24;
  const hh = (h) => String(h).padStart(2, '0');
  await e.sandbox.control('/__test/company', { code: 'DEMO', hoursOpen: `${hh(abre)}:00`, hoursClose: `${hh(abre)}:59` });
  try {
    const { pagina } = await e.abrirInicio({ localStorage: { gsempresaglobal: TOKEN_DEMO } });
    let evento = null;
    pagina.on('request', (r) => {
      if (r.url().endsWith('/api/eventos/login') && r.method() === 'POST') evento = JSON.parse(r.postData());
    });
    await pagina.waitForFunction(() => document.querySelectorAll('#cbocajalogin option').length > 0);
    await pagina.selectOption('#cbousuariologin', { label: 'ADMIN' });
    await pagina.fill('#txtcontrasenialogin', 'admin123');
    await pagina.click('#btningresar');
    await toast(pagina, 'No se puede iniciar sesión fuera del horario configurado para este negocio.').waitFor();
    await pagina.locator('.iziToast-title', { hasText: 'Fuera de horario laboral' }).waitFor();
    const almacen = await leerAlmacen(pagina);
    for (const k of CLAVES_CAJERO) assert.equal(almacen[k], undefined, `${k} rolled back`);
    assert.equal(almacen.gstoken, TOKEN_DEMO);
    assert.ok(JSON.parse(almacen.datosPedido).CKEY);
    assert.equal(evento.codigoEmpresa, TOKEN_DEMO);
    assert.equal(evento.usuario, 'ADMIN');
    assert.match(pagina.url(), /index\.html$/);
  } finally {
    await e.sandbox.control('/__test/company', { code: 'DEMO', hoursOpen: '00:00', hoursClose: '23:59' });
  }
});

test('three taps on the version label switch the API base; a fourth starts a new count', async () => {
  const { pagina } = await e.abrirInicio();
  const etiqueta = pagina.locator('#lblversion');
  assert.equal(await etiqueta.textContent(), VERSION_TEXTO);
  for (let i = 0; i < 3; i++) await etiqueta.click();
  await toast(pagina, `Servidor: ${AJUSTES.URL_API_LOCAL}`).waitFor();
  await pagina.locator('.iziToast-title', { hasText: 'Modo local activado' }).waitFor();
  assert.equal((await leerAlmacen(pagina)).uribase, AJUSTES.URL_API_LOCAL);
  await etiqueta.click();
  assert.equal((await leerAlmacen(pagina)).uribase, AJUSTES.URL_API_LOCAL, 'one more click does not switch');
  await etiqueta.click();
  await etiqueta.click();
  await pagina.locator('.iziToast-title', { hasText: 'Modo producción activado' }).waitFor();
  assert.equal((await leerAlmacen(pagina)).uribase, AJUSTES.URL_API_PRODUCCION);
  // The choice survives a reload; an unknown stored base falls back to production.
  await pagina.evaluate((u) => localStorage.setItem('uribase', u), 'https://viejo.example/Norvek/');
  await pagina.reload();
  assert.equal((await leerAlmacen(pagina)).uribase, AJUSTES.URL_API_PRODUCCION);
});

test('faults: HTTP 503 storm, non-JSON answers and damaged stored JSON never break the page', async (t) => {
  await t.test('503 storm', async () => {
    const { contexto, pagina } = await e.nuevaPagina({ localStorage: { gsempresaglobal: TOKEN_DEMO } });
    let llamadas = 0;
    await contexto.route('**/Norvek/EjecutarNorvek', (r) => {
      if (r.request().method() === 'POST') llamadas++;
      return responder(r, 503, 'busy', 'text/plain');
    });
    await pagina.goto(e.url('index.html'));
    await toast(pagina, 'No se pudo actualizar: usuarios, almacenes, cajas. Reintente en unos segundos.').waitFor({ timeout: 20000 });
    assert.equal(llamadas, 9, 'three attempts per list');
    assert.deepEqual(pagina.erroresNoCapturados, []);
  });
  await t.test('non-JSON answer and damaged keys', async () => {
    const semilla = {
      gsempresaglobal: TOKEN_DEMO,
      [`norvekLoginCatalogo:usuarios:${TOKEN_DEMO}`]: '{"guardadoEn":',
      [`norvekLoginCatalogo:cajas:${TOKEN_DEMO}`]: '[1,2,3]',
      norvekWhatsAppAccesoSesion: '{roto',
      datosPedido: 'no es json',
      listaalmacenes: '[[',
      validarStock: 'quizas',
    };
    const { contexto, pagina } = await e.nuevaPagina({ localStorage: semilla });
    await contexto.route('**/Norvek/EjecutarNorvek', (r) => responder(r, 200, '<html>Runtime Error</html>', 'text/html'));
    await pagina.goto(e.url('index.html'));
    await toast(pagina, 'No se pudo actualizar: usuarios, almacenes, cajas.').waitFor({ timeout: 20000 });
    const almacen = await leerAlmacen(pagina);
    assert.equal(almacen[`norvekLoginCatalogo:usuarios:${TOKEN_DEMO}`], undefined, 'an unreadable cache entry is deleted');
    assert.equal(almacen.norvekWhatsAppAccesoSesion, '{roto', 'a damaged record is left for its owner, not lost');
    assert.equal(await pagina.inputValue('#txtcelularwhatsapp'), '');
    assert.equal(await pagina.isChecked('#chkValidarStock'), true, 'an unknown value reads as the default');
    assert.deepEqual(pagina.erroresNoCapturados, []);
  });
});

// Holds the clock of a page not yet loaded. The clock runs from its install until it is paused,
// so pausing it at the install's own time fails when a loaded machine is slow between the two;
// an hour later is ahead of it however slow, and no page has timers to fire yet.
async function sujetarReloj(pagina) {
  const inicio = new Date('2027-01-04T12:00:00Z');
  await pagina.clock.install({ time: inicio });
  await pagina.clock.pauseAt(new Date(inicio.getTime() + 3600e3));
}

test('a click, a tap or a key lifts the start-up splash at once, and nothing under it gets them; alone it lifts on its timer', async (t) => {
  const splash = (pagina) => pagina.evaluate(() => Boolean(document.getElementById('norvek-startup-splash')));
  const casos = [
    // [how, touch screen, what the person does]
    ['click on the company button under it', false, (p, caja) => p.mouse.click(caja.x + caja.width / 2, caja.y + caja.height / 2)],
    ['tap on the company button under it', true, (p, caja) => p.touchscreen.tap(caja.x + caja.width / 2, caja.y + caja.height / 2)],
    ['a key while a field has the focus', false, (p) => p.keyboard.press('a')],
  ];
  for (const [como, tactil, gesto] of casos) {
    await t.test(como, async () => {
      // The page's clock stands still, so the splash's own timer cannot lift it on a slow
      // machine before the gesture: only the gesture can.
      const { pagina } = await e.nuevaPagina({ tactil });
      await sujetarReloj(pagina);
      await pagina.goto(e.url('index.html'));
      // login.js has run (it writes the version) and the splash still covers the page.
      await pagina.waitForFunction(() => localStorage.getItem('gsVersion'));
      assert.equal(await splash(pagina), true);
      await pagina.evaluate(() => document.getElementById('txtmac').focus());
      const caja = await pagina.locator('#btnbuscarempresa').boundingBox();
      await gesto(pagina, caja);
      await pagina.waitForFunction(() => !document.getElementById('norvek-startup-splash'));
      // Whatever the click, tap or key would start on the page under it has its time to show.
      await pagina.clock.runFor(1000);
      assert.equal(await pagina.locator('.norvek-dialog-input').count(), 0, 'the company dialog stays closed');
      assert.equal(await pagina.inputValue('#txtmac'), '', 'the key is not typed');
      assert.deepEqual(pagina.erroresNoCapturados, []);
    });
  }
  await t.test('nobody touches it', async () => {
    // The page's own clock stands still while it loads and moves only as the test says, so a
    // slow machine cannot eat into the time the splash is shown.
    const { pagina } = await e.nuevaPagina({});
    await sujetarReloj(pagina);
    await pagina.goto(e.url('index.html'));
    await pagina.waitForFunction(() => localStorage.getItem('gsVersion'));
    await pagina.clock.runFor(2500);
    assert.equal(await splash(pagina), true, 'still shown 2.5 s in');
    await pagina.clock.runFor(1500);
    await pagina.waitForFunction(() => !document.getElementById('norvek-startup-splash'));
  });
});

test('names from the backend are shown as text, never as markup', async () => {
  const maligno = '<img src=x onerror="window.__inyectado=1">';
  const { contexto, pagina } = await e.nuevaPagina({ localStorage: { gsempresaglobal: TOKEN_DEMO } });
  await contexto.route('**/Norvek/EjecutarNorvek', (r) => responder(r, 200, { Exito: true, MensajeError: '', Pila: '', Rpta: `C|N¬1|${maligno}¬` }));
  await contexto.route('**/Norvek/Login', (r) =>
    responder(r, 200, { Exito: true, Rpta: JSON.stringify({ gsNombreCaja: maligno, gsUsuarioCaja: 'X', gsNroCaja: '1' }) })
  );
  await contexto.route('**/api/eventos/login', (r) => responder(r, 200, { fueraDeHorario: true }));
  await pagina.goto(e.url('index.html'));
  await quitarSplash(pagina);
  await pagina.waitForFunction(() => document.querySelectorAll('#cbocajalogin option').length > 0);
  assert.deepEqual(await opciones(pagina, 'cbousuariologin'), [maligno]);
  await pagina.click('#btningresar');
  await toast(pagina, `Bienvenido ${maligno} !`).waitFor();
  assert.equal(await pagina.evaluate(() => window.__inyectado), undefined);
  assert.equal(await pagina.locator('.iziToast img, #app8 img[src="x"]').count(), 0);
});

test('the push notice, the touch keyboard and the download offer load after the page, once each and in order', async () => {
  const { contexto, pagina } = await e.nuevaPagina({});
  try {
    await pagina.goto(e.url('index.html'));
    await pagina.waitForFunction(() => window.NorvekPush && window.NorvekTouchKeyboard && !document.getElementById('btnDescargarDesktop').hidden);
    const cargados = await pagina.$$eval('script[src]', (ss) =>
      ss.map((s) => new URL(s.src).pathname.replace(/^\//, '')).filter((r) => /push|touch-keyboard|desktop-download/.test(r))
    );
    assert.deepEqual(cargados, ['js/norvek-push-notifications.js', 'js/norvek-touch-keyboard.js', 'js/norvek-desktop-download.js']);
    assert.equal(await pagina.locator('script[type="text/norvek-tras-carga"]').count(), 0);
    assert.deepEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('desktop installer offer: the button of the rendered view lists the installers, newest first', async () => {
  const { contexto, pagina } = await e.nuevaPagina({});
  const listado = [
    '<a href="norvekdesktop-2026-03-01.exe">marzo</a>',
    '<a href="notas.txt">notas</a>',
    '<a href="norvekdesktop-2026-11-20.exe">noviembre</a>',
  ].join('');
  await contexto.route('**/files/norvekdesktop.html', (r) => responder(r, 200, listado, 'text/html'));
  await pagina.goto(e.url('index.html'));
  await quitarSplash(pagina);
  await pagina.click('#btnDescargarDesktop');
  const enlaces = pagina.locator('#norvekDescargaDesktop .norvek-descarga-lista a');
  await enlaces.first().waitFor();
  assert.deepEqual(await enlaces.allTextContents(), ['2026-11-20 (más reciente)', '2026-03-01']);
  assert.match(await enlaces.first().getAttribute('href'), /\/files\/norvekdesktop-2026-11-20\.exe$/);
  assert.deepEqual(pagina.erroresNoCapturados, []);
});

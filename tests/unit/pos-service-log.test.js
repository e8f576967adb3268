'use strict';
// Service log of the point-of-sale page: trimming, the request wrapper, the support command line
// and the error report.
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const { JSDOM } = require('jsdom');
const { cargarScripts, crearReloj, respuestaJson, respuestaTexto, logGuardado } = require('./helpers/load-script');

function cargar(opciones = {}) {
  const pagina = cargarScripts(['js/norvek-storage.js', 'js/log-secretos.js', 'appvuejs.js'], opciones);
  return { pagina, w: pagina.window, L: pagina.window.NorvekServicioLog };
}

const entradas = (n) => Array.from({ length: n }, (_, i) => ({ fecha: 'f', nivel: 'OK', mensaje: 'm' + i }));

test('a log stored whole by an earlier version is converted; the 41st entry drops the oldest', async () => {
  const { pagina, w } = cargar({
    localStorage: { norvekLogsServicio: JSON.stringify(entradas(40)), gsempresaglobal: 'TK1' },
    settings: { COMPANY_DIRECTORY: { BODEGA: 'TK1' } },
  });
  w.norvekRegistrarLogServicio('INFO', 'nuevo', { a: 1 }, 'prueba');
  assert.strictEqual(w.norvekObtenerLogsServicio().length, 40, 'readers see a waiting entry at once');
  assert.strictEqual(w.norvekObtenerLogsServicio()[39].mensaje, 'nuevo');
  assert.strictEqual(pagina.localStorage.getItem('norvekLogsServicio'), null, 'the old single key is gone');
  await pagina.reloj.avanzar(2000);
  const lista = logGuardado(pagina.localStorage);
  assert.strictEqual(lista.length, 40);
  assert.strictEqual(lista[0].mensaje, 'm1');
  assert.deepStrictEqual({ ...lista[39], fecha: undefined }, {
    fecha: undefined, nivel: 'INFO', empresa: 'BODEGA', origen: 'prueba', mensaje: 'nuevo', detalle: '{"a":1}',
  });
  const claves = Object.keys(pagina.localStorage.volcar()).filter((k) => k.startsWith('norvekLogServicio:'));
  assert.strictEqual(claves.length, 40, 'the dropped entry leaves no key behind');

  const { pagina: p2, w: w2 } = cargar({ localStorage: { norvekLogsServicio: JSON.stringify(entradas(45)) } });
  assert.deepStrictEqual(Array.from(w2.norvekObtenerLogsServicio().slice(0, 2), (e) => e.mensaje), ['m5', 'm6']);
  assert.strictEqual(logGuardado(p2.localStorage).length, 40);
});

test('damaged log is deleted; fields are cut to their limits; a full storage never throws', () => {
  const { pagina, w } = cargar({ localStorage: { norvekLogsServicio: '{roto' } });
  assert.deepStrictEqual([...w.norvekObtenerLogsServicio()], []);
  assert.strictEqual(pagina.localStorage.getItem('norvekLogsServicio'), null);
  w.norvekRegistrarLogServicio('ERROR', 'x'.repeat(500), 'd'.repeat(60000));
  const [e] = logGuardado(pagina.localStorage);
  assert.strictEqual(e.mensaje.length, 180);
  assert.strictEqual(e.detalle.length, 50000);
  assert.strictEqual(e.empresa, 'No disponible');
  assert.strictEqual(e.origen, 'No identificado');
  const { w: lleno, pagina: p3 } = cargar();
  p3.localStorage.lleno = true;
  assert.doesNotThrow(() => lleno.norvekRegistrarLogServicio('INFO', 'm', 'd'));
  const { w: noArray } = cargar({ localStorage: { norvekLogsServicio: '{"a":1}' } });
  assert.strictEqual(noArray.norvekObtenerLogsServicio().length, 0);
});

test('the wrapped fetch logs status and duration without the query and passes answers on', async () => {
  const { pagina, w } = cargar({
    fetch: (url) => (url.includes('falla') ? Promise.reject(new TypeError('Failed to fetch')) : url.includes('404') ? respuestaTexto('no', 404) : respuestaJson({})),
  });
  const r = await w.fetch('http://h/Norvek/BuscarCodBar?codbar=1&Token=SECRETO', { method: 'post' });
  assert.strictEqual(r.status, 200);
  const r404 = await w.fetch('http://h/404');
  assert.strictEqual(r404.status, 404);
  await assert.rejects(w.fetch('http://h/falla', { method: 'PUT' }), /Failed to fetch/);
  const lista = logGuardado(pagina.localStorage);
  assert.deepStrictEqual(lista.map((e) => [e.nivel, e.mensaje]), [
    ['OK', 'POST http://h/Norvek/BuscarCodBar'],
    ['ERROR', 'GET http://h/404'],
    ['ERROR', 'PUT http://h/falla'],
  ]);
  assert.match(lista[0].detalle, /^HTTP 200 · \d+ ms$/);
  assert.strictEqual(lista[2].detalle, 'Failed to fetch');
  assert.ok(!JSON.stringify(lista).includes('SECRETO'));
  assert.strictEqual(w.__norvekFetchPendientes, 0);
  w.ocultarCargaFetch();
  assert.strictEqual(w.__norvekFetchPendientes, 0);
});

// The pill appears only for requests still pending after 300 ms, and stays while any is.
for (const [nombre, demoras, esperado] of [
  ['a quick request never shows it', [100], { 299: 'none', 400: 'none' }],
  ['a slow one shows it at 300 ms until its answer', [1000], { 299: 'none', 300: 'flex', 999: 'flex', 1000: 'none' }],
  ['overlapping requests keep it until the last answer', [200, 800], { 300: 'flex', 799: 'flex', 800: 'none' }],
]) {
  test(`loading pill: ${nombre}`, async () => {
    const dom = new JSDOM('<!doctype html><body></body>');
    const reloj = crearReloj();
    const { w } = cargar({
      reloj,
      document: dom.window.document,
      fetch: () => new Promise((resolve) => reloj.setTimeout(() => resolve(respuestaJson({})), demoras.shift())),
    });
    const n = demoras.length;
    for (let i = 0; i < n; i += 1) w.fetch('http://h/x' + i);
    let ahora = 0;
    for (const [en, display] of Object.entries(esperado).map(([t, d]) => [Number(t), d])) {
      await reloj.avanzar(en - ahora);
      ahora = en;
      const pildora = dom.window.document.getElementById('norvekFetchLoading');
      assert.strictEqual(pildora ? pildora.style.display : 'none', display, `at ${en} ms`);
    }
    assert.strictEqual(w.__norvekFetchPendientes, 0);
  });
}

test('curl line: token masked and a single quote survives a POSIX shell', () => {
  const { L } = cargar();
  const cuerpo = JSON.stringify({ token: 'TKDEMO0001', nombre: "O'Higgins" });
  const linea = L.construirCurlNorvek('http://h/Norvek/EmitirV3', {
    headers: { 'Content-Type': 'application/json' },
    body: cuerpo,
  });
  assert.ok(linea.startsWith("curl --request 'POST' --url 'http://h/Norvek/EmitirV3' --header 'Content-Type: application/json' --data-raw "));
  assert.ok(!linea.includes('TKDEMO0001'));
  // the shell hands back exactly the masked body
  const eco = execFileSync('sh', ['-c', 'printf %s ' + linea.split('--data-raw ')[1]]).toString();
  assert.deepStrictEqual(JSON.parse(eco), { token: '***', nombre: "O'Higgins" });
  assert.strictEqual(L.construirCurlNorvek('u', { method: 'GET' }), "curl --request 'GET' --url 'u'");
  assert.strictEqual(L.serializarDetalleNorvek(null), '');
  assert.strictEqual(L.serializarDetalleNorvek('t'), 't');
  const ciclo = {};
  ciclo.yo = ciclo;
  assert.strictEqual(L.serializarDetalleNorvek(ciclo), '[object Object]');
});

test('error report: context, blocks and 3000-character pieces sent in order', async () => {
  const errores = [
    { fecha: 'f1', nivel: 'ERROR', empresa: 'TK1', origen: 'o', mensaje: 'm1', detalle: 'x'.repeat(3500) },
    { fecha: 'f2', nivel: 'OK', mensaje: 'ok' },
    { fecha: 'f3', nivel: 'ERROR', mensaje: 'm2', detalle: 'y'.repeat(3000) },
    // written by an older version with the token itself, or of a company no longer listed
    { fecha: 'f4', nivel: 'ERROR', empresa: 'TKVIEJO99', mensaje: 'm3' },
  ];
  const { L, pagina } = cargar({
    localStorage: { gsempresaglobal: 'TK1', nombrecaja: 'Caja 1', gsDesc_Alma_Caja: 'Central' },
    fetch: () => respuestaJson({ ok: true }),
    settings: { COMPANY_DIRECTORY: { BODEGA: 'TK1' } },
  });
  const { errores: n, reporte } = L.construirReporteErrores(errores, (k) => pagina.localStorage.getItem(k));
  assert.strictEqual(n, 3);
  // The company token is a credential: the report names the company by its code.
  assert.ok(!reporte.includes('TK1') && !reporte.includes('TKVIEJO99'));
  assert.ok(reporte.includes('\n[f4] ERROR\nEmpresa: ***\n'));
  assert.ok(reporte.startsWith('Norvek POS - reporte de errores\n\nEmpresa: BODEGA\nAlmacén: Central\nCaja: Caja 1\nVendedor: No disponible\n'));
  assert.ok(reporte.includes('\n\nErrores (3):\n[f1] ERROR\nEmpresa: BODEGA\nOrigen: o\nm1\n'));
  assert.ok(reporte.includes('\n\n[f3] ERROR\nEmpresa: No disponible\nOrigen: No identificado\nm2\n'));
  const piezas = L.partirReporte('a'.repeat(7000));
  assert.deepStrictEqual([...piezas.map((p) => p.length)], [3000, 3000, 1000]);
  await L.enviarReporteSoporte(piezas, pagina.fetch);
  const llamadas = pagina.fetch.llamadas;
  assert.deepStrictEqual(llamadas.map((l) => l.cuerpo.mensajeTexto.split('\n')[0]), ['Reporte Norvek 1/3', 'Reporte Norvek 2/3', 'Reporte Norvek 3/3']);
  assert.strictEqual(llamadas[0].url, 'http://127.0.0.1:61869/notificarmsg');
  assert.strictEqual(llamadas[0].cuerpo.telefono, '51900000000');
  assert.strictEqual(llamadas[0].cuerpo.mensajeTexto, 'Reporte Norvek 1/3\n\n' + 'a'.repeat(3000));

  const { L: L2, pagina: p2 } = cargar({ fetch: (u, o, i) => (i === 1 ? respuestaTexto('', 502) : respuestaJson({})) });
  await assert.rejects(L2.enviarReporteSoporte(piezas, p2.fetch), { message: 'El servicio de WhatsApp respondió HTTP 502' });
  assert.strictEqual(p2.fetch.llamadas.length, 2);
});

// Credentials the page sends: none may stay in clear in the log, whatever their depth or form.
const SECRETOS = ['TKDEMO0001', 'c2VjcmV0by1jYmQ', 'clave-del-contador', 'eyJhbGciOiJIUzI1NiJ9.e30.firma', 'k3y0000', 'galleta1', 'pass1234'];

function sinSecretos(texto) {
  for (const s of SECRETOS) assert.ok(!texto.includes(s), `${s} in ${texto}`);
}

test('curl line: credential headers, nested fields, JSON texts and query keys are masked', () => {
  const { L } = cargar();
  const cuerpo = JSON.stringify({
    token: 'TKDEMO0001',
    datosPedido: { CKEY: 'DEMO', CBD: 'c2VjcmV0by1jYmQ', lineas: [{ ncodproducto: 7, apiKey: 'k3y0000' }] },
    parametros: JSON.stringify({ caccion: 'login', cusuario: 'ana', ccontrasenia: 'clave-del-contador' }),
    cliente: "O'Higgins",
  });
  const linea = L.construirCurlNorvek('https://usuario:pass1234@h.example/1/upload?key=k3y0000&nombre=foto', {
    headers: { Authorization: 'Bearer eyJhbGciOiJIUzI1NiJ9.e30.firma', Cookie: 'sesion=galleta1', 'Idempotency-Key': 'env-1', 'Content-Type': 'application/json' },
    body: cuerpo,
  });
  sinSecretos(linea);
  assert.ok(linea.includes("--header 'Authorization: Bearer ***'"));
  assert.ok(linea.includes("--header 'Idempotency-Key: env-1'"), 'a request id is no secret');
  assert.ok(linea.includes("--url 'https://***@h.example/1/upload?key=***&nombre=foto'"));
  const eco = JSON.parse(execFileSync('sh', ['-c', 'printf %s ' + linea.split('--data-raw ')[1]]).toString());
  assert.deepStrictEqual(eco.datosPedido, { CKEY: '***', CBD: '***', lineas: [{ ncodproducto: 7, apiKey: '***' }] });
  assert.deepStrictEqual(JSON.parse(eco.parametros), { caccion: 'login', cusuario: 'ana', ccontrasenia: '***' });
  assert.strictEqual(eco.cliente, "O'Higgins");
  // A body that is not JSON (a form) is masked as text.
  sinSecretos(L.construirCurlNorvek('u', { body: 'token=TKDEMO0001&password=pass1234&n=1' }));
  assert.ok(L.construirCurlNorvek('u', { body: 'token=TKDEMO0001&n=1' }).endsWith("'token=***&n=1'"));
});

for (const [caso, detalle] of [
  ['an object detail, deep', { respuesta: { sesion: { access_token: 'eyJhbGciOiJIUzI1NiJ9.e30.firma', datos: [{ password: 'pass1234' }] } } }],
  ['a JSON text detail', JSON.stringify({ envio: { headers: { authorization: 'Basic galleta1' }, token: 'TKDEMO0001' } })],
  ['free text with a JSON fragment', 'Respuesta: {"token":"TKDEMO0001","ok":false} tras 3 s'],
  ['free text with a header and a query', 'GET https://h/x?access_token=eyJhbGciOiJIUzI1NiJ9.e30.firma\nAuthorization: Bearer eyJhbGciOiJIUzI1NiJ9.e30.firma'],
  ['a bearer token alone', 'falló con Bearer eyJhbGciOiJIUzI1NiJ9.e30.firma'],
]) {
  test(`log entry: ${caso} keeps no credential`, () => {
    const { pagina, w } = cargar();
    w.norvekRegistrarLogServicio('ERROR', 'POST https://h/?token=TKDEMO0001', detalle, 'prueba');
    const [e] = logGuardado(pagina.localStorage);
    sinSecretos(e.mensaje + e.detalle);
    assert.ok(e.detalle.includes('***'));
  });
}

test('log entry: ordinary details are kept as they were', async () => {
  const { pagina, w } = cargar();
  const detalle = 'HTTP 500 · 120 ms · Empresa: TK1 · {"ncodproducto":7,"nombre":"Clavo 2\\""}';
  w.norvekRegistrarLogServicio('ERROR', 'POST https://h/Norvek/EmitirV3', detalle, 'prueba');
  w.norvekRegistrarLogServicio('INFO', 'Venta', { serie: 'B001', lineas: [{ cantidad: 2 }] }, 'prueba');
  await pagina.reloj.avanzar(2000);
  const [a, b] = logGuardado(pagina.localStorage);
  assert.strictEqual(a.detalle, detalle);
  assert.strictEqual(b.detalle, '{"serie":"B001","lineas":[{"cantidad":2}]}');
});

test('appends within two seconds reach storage with one index write; an error goes at once with them', async () => {
  const { pagina, w } = cargar();
  let escrituras = 0;
  const setItem = pagina.localStorage.setItem.bind(pagina.localStorage);
  pagina.localStorage.setItem = (k, v) => (k === 'norvekLogsServicioIndice' && (escrituras += 1), setItem(k, v));
  for (let i = 0; i < 12; i += 1) w.norvekRegistrarLogServicio('OK', 'GET /x' + i, 'HTTP 200', 'prueba');
  assert.strictEqual(escrituras, 0);
  await pagina.reloj.avanzar(2000);
  assert.strictEqual(escrituras, 1);
  assert.strictEqual(logGuardado(pagina.localStorage).length, 12);
  w.norvekRegistrarLogServicio('OK', 'GET /antes', 'HTTP 200', 'prueba');
  w.norvekRegistrarLogServicio('ERROR', 'POST /falla', 'HTTP 500', 'prueba');
  assert.strictEqual(escrituras, 2);
  assert.deepStrictEqual(logGuardado(pagina.localStorage).slice(-2).map((e) => e.mensaje), ['GET /antes', 'POST /falla']);
  await pagina.reloj.avanzar(2000);
  assert.strictEqual(escrituras, 2, 'nothing was left waiting');
});

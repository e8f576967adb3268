'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM, VirtualConsole } = require('jsdom');
const { ajustesSandbox, cargarEn, crearFetch, leerFuente, respuestaJson, respuestaTexto, simple } = require('../helpers/load-script');

const AJUSTES = ajustesSandbox();
const HOST = AJUSTES.API_HOST;
const DATOS = {
  usuario: { cusuario: 'contador1' },
  reportes: [
    { periodo: 'AGOSTO 2026', url_reporte: `${HOST}/files/reporte-2026-08.pdf` },
    { periodo: '<img src=x onerror="window.inyectado=1">', url_reporte: `${HOST}/files/raro.pdf` },
    { periodo: 'ROTO', url_reporte: 'javascript:window.inyectado=2' },
  ],
};
const ADMIN = { ...DATOS, usuario: { cusuario: 'admin1', esadmin: true } };

// The real page in jsdom, with Materialize replaced by a recorder of its toasts.
async function abrirPagina({ datos, manejador } = {}) {
  const html = leerFuente('reportescontador.html');
  const navegaciones = [];
  const consola = new VirtualConsole();
  consola.on('jsdomError', (e) => navegaciones.push(String(e.message)));
  const dom = new JSDOM(html, { url: 'http://localhost/reportescontador.html', runScripts: 'outside-only', virtualConsole: consola });
  const w = dom.window;
  if (datos !== undefined) w.localStorage.setItem('jsoNReportes', typeof datos === 'string' ? datos : JSON.stringify(datos));
  const avisos = [];
  const abiertas = [];
  w.NorvekSettings = AJUSTES;
  w.fetch = crearFetch(manejador);
  w.open = (...args) => abiertas.push(args);
  w.M = {
    toast: (o) => avisos.push({ texto: o.html.textContent, html: o.html.nodeType === 1, clases: o.classes }),
    FormSelect: { init() {} },
    Dropdown: { init() {} },
    Sidenav: { init: () => ({ isOpen: false, close() {} }) },
  };
  cargarEn(dom, ['js/norvek-storage.js', 'js/norvek-backend.js', 'js/reportes-contador.js']);
  if (w.document.readyState === 'loading') await new Promise((r) => w.document.addEventListener('DOMContentLoaded', r, { once: true }));
  const $ = (sel) => w.document.querySelector(sel);
  const pagina = {
    w,
    $,
    avisos,
    abiertas,
    navegaciones,
    fetch: w.fetch,
    textos: () => avisos.map((a) => a.texto),
    menu: (vista) => $(`#menu-reportes [data-vista="${vista}"]`).click(),
    elegir(valor) {
      const s = $('#periodo-select');
      s.value = valor;
      s.dispatchEvent(new w.Event('change'));
    },
    adjuntar(nombre) {
      const archivo = new w.File(['%PDF-1.4 demo'], nombre, { type: 'application/pdf' });
      Object.defineProperty($('#archivo-reporte'), 'files', { value: [archivo], configurable: true });
      return archivo;
    },
    async subir() {
      $('#upload-btn').click();
      for (let i = 0; i < 20; i++) await new Promise((r) => setImmediate(r));
    },
  };
  return pagina;
}

test('pure rules: periods, administrator mark, download addresses, stored file names', async () => {
  const { NorvekReportesContador: R } = (await abrirPagina()).w;
  assert.deepEqual(simple(R.periodos({ reportes: [{ periodo: ' JULIO ', url_reporte: ' u ' }, null, { periodo: '  ' }, 'x'] })), [
    { texto: 'JULIO', valor: 'u' },
  ]);
  for (const sin of [{}, null, { reportes: 'AGOSTO' }]) assert.deepEqual(simple(R.periodos(sin)), []);

  for (const [usuario, esperado] of [
    [{ esadmin: true }, true],
    [{ esadmin: 1 }, true],
    [{ esadmin: ' SI ' }, true],
    [{ esadmin: 'true' }, true],
    [{ esadmin: false }, false],
    [{ esadmin: '0' }, false],
    [{ esadmin: 'no' }, false],
    [{ cusuario: 'admin' }, false],
    [undefined, false],
  ]) {
    assert.equal(R.esAdministrador({ usuario }), esperado, JSON.stringify(usuario));
  }

  for (const [valor, esperado] of [
    ['http://127.0.0.1:61869/files/a b.pdf', 'http://127.0.0.1:61869/files/a%20b.pdf'],
    ['https://api.vendor.example/files/r.xlsx', 'https://api.vendor.example/files/r.xlsx'],
    ['javascript:alert(1)', ''],
    ['file:///etc/passwd', ''],
    ['reporte.pdf', ''],
    [null, ''],
  ]) {
    assert.equal(R.direccionDescargable(valor), esperado, String(valor));
  }

  for (const [rpta, esperado] of [
    ['reporte-2026-08.pdf', 'reporte-2026-08.pdf'],
    ['../../etc/passwd', 'passwd'],
    ['C:\\carpeta\\agosto.pdf', 'agosto.pdf'],
    ['<img src=x onerror=alert(1)>.pdf', '<img src=x onerror=alert(1)>.pdf'],
    ['<b>agosto</b>.pdf', 'b>.pdf'],
    ['uploads/..', ''],
    ['  ', ''],
  ]) {
    assert.equal(R.nombreArchivoServidor(rpta), esperado, rpta);
  }
});

test('the monthly view lists the periods as text and hides upload from a non-administrator', async () => {
  const p = await abrirPagina({ datos: DATOS });
  assert.equal(p.w.document.title, 'Menú de Reportes - Materialize');
  assert.equal(p.$('#dynamic-content').textContent, 'Selecciona una opción del menú "Reportes" para ver la información.');
  p.menu('mensuales');
  const opciones = [...p.$('#periodo-select').options].map((o) => [o.textContent, o.value, o.disabled]);
  assert.deepEqual(opciones, [
    ['Selecciona un periodo', '', true],
    ['AGOSTO 2026', `${HOST}/files/reporte-2026-08.pdf`, false],
    ['<img src=x onerror="window.inyectado=1">', `${HOST}/files/raro.pdf`, false],
    ['ROTO', 'javascript:window.inyectado=2', false],
  ]);
  assert.equal(p.w.document.querySelector('#dynamic-content img'), null, 'a period text never becomes markup');
  assert.ok(p.$('#descargar-btn').classList.contains('hide'));
  assert.ok(p.$('#upload-section').classList.contains('hide'));

  p.elegir(`${HOST}/files/reporte-2026-08.pdf`);
  assert.ok(!p.$('#descargar-btn').classList.contains('hide'));
  p.$('#descargar-btn').click();
  assert.deepEqual(p.abiertas, [[`${HOST}/files/reporte-2026-08.pdf`, '_blank', 'noopener']]);
  assert.equal(p.textos().at(-1), `Iniciando descarga de: ${HOST}/files/reporte-2026-08.pdf`);

  p.elegir('javascript:window.inyectado=2');
  p.$('#descargar-btn').click();
  assert.equal(p.abiertas.length, 1, 'a script address is never opened');
  assert.equal(p.w.inyectado, undefined);

  // Choosing the view again rebuilds it and forgets the period.
  p.menu('mensuales');
  assert.ok(p.$('#descargar-btn').classList.contains('hide'));
  assert.equal(p.$('#descargar-btn').dataset.url, undefined);

  p.menu('ganancia');
  assert.match(p.$('#dynamic-content').textContent, /Reporte de Ganancia en proceso\.\.\.Esto puede tardar unos momentos\. Por favor, espere\./);
  assert.ok(p.avisos.every((a) => a.html), 'toasts get elements, never markup strings');
});

test('without report data only "No hay periodos disponibles" is offered', async () => {
  for (const datos of [undefined, '{roto', JSON.stringify({ usuario: { cusuario: 'c' } })]) {
    const p = await abrirPagina({ datos });
    p.menu('mensuales');
    assert.deepEqual([...p.$('#periodo-select').options].map((o) => o.textContent), ['No hay periodos disponibles']);
    assert.ok(p.$('#descargar-btn').classList.contains('hide'));
    p.$('#descargar-btn').click();
    assert.equal(p.abiertas.length, 0);
  }
});

test('an administrator uploads a file and the period list updates from the answer', async () => {
  const nuevos = {
    usuario: { cusuario: 'admin1', esadmin: true },
    reportes: [...ADMIN.reportes, { periodo: 'SEPTIEMBRE 2026', url_reporte: `${HOST}/files/sep.pdf` }],
  };
  const p = await abrirPagina({
    datos: ADMIN,
    manejador: (url) =>
      url.endsWith('/chatrelay/subirarchivo')
        ? respuestaJson({ Exito: true, MensajeError: '', Rpta: '../<i>sep 2026.pdf' })
        : respuestaJson({ Exito: true, MensajeError: '', Rpta: JSON.stringify({ ...nuevos, usuario: { ...nuevos.usuario, ccontrasenia: 'secreta' } }) }),
  });
  p.menu('mensuales');
  assert.ok(!p.$('#upload-section').classList.contains('hide'));
  p.elegir(`${HOST}/files/raro.pdf`);
  p.adjuntar('<img src=x onerror=alert(1)>.pdf');
  await p.subir();

  const [subida, actualizacion] = p.fetch.llamadas;
  assert.equal(subida.url, `${HOST}/chatrelay/subirarchivo`);
  assert.equal(subida.opciones.headers, undefined, 'the browser writes the multipart header');
  assert.deepEqual([...subida.cuerpo.keys()], ['file']);
  assert.equal(subida.cuerpo.get('file').name, '<img src=x onerror=alert(1)>.pdf');

  assert.equal(actualizacion.url, `${HOST}/factoring/Ejecutar`);
  assert.deepEqual(simple(actualizacion.opciones.headers), { 'Content-Type': 'application/json', Accept: 'application/json' });
  const d = AJUSTES.ACCOUNTANT_SERVICE;
  assert.deepEqual(simple(actualizacion.cuerpo), {
    procedure: 'splogincontador',
    parametros: JSON.stringify({
      caccion: 'actualizarreporte',
      cusuario: 'admin1',
      curl: `${HOST}/files/%3Ci%3Esep%202026.pdf`,
      cperiodo: '<img src=x onerror="window.inyectado=1">',
    }),
    usuario: d.usuario,
    contrasenia: d.contrasenia,
    servidor: d.servidor,
    baseddatos: d.baseddatos,
    bdkey: d.bdkey,
  });

  assert.deepEqual(p.textos(), [
    'Subiendo archivo: <img src=x onerror=alert(1)>.pdf...',
    'Archivo subido con éxito: ../<i>sep 2026.pdf',
    'Reporte actualizado correctamente.',
  ]);
  assert.match(p.avisos[2].clases, /green/);
  assert.deepEqual(JSON.parse(p.w.localStorage.getItem('jsoNReportes')), nuevos, 'stored without the echoed password');
  assert.equal(p.$('#periodo-select').options.length, 5);
  assert.equal(p.$('#periodo-select').options[4].textContent, 'SEPTIEMBRE 2026');
  assert.equal(p.w.document.querySelector('#dynamic-content img'), null);
});

test('upload refusals: no file, no period, HTTP and network failures, refused update', async (t) => {
  await t.test('no file, then no period: nothing is sent', async () => {
    const p = await abrirPagina({ datos: ADMIN });
    p.menu('mensuales');
    await p.subir();
    p.adjuntar('agosto.pdf');
    await p.subir();
    assert.deepEqual(p.textos(), [
      'Por favor, selecciona un archivo para subir.',
      'Por favor, selecciona un periodo en el campo de "Periodo" antes de subir el archivo.',
    ]);
    assert.equal(p.fetch.llamadas.length, 0);
  });

  for (const [nombre, manejador, esperado] of [
    ['HTTP 500', () => respuestaTexto('disco lleno', 500), 'Error al subir archivo: 500 - disco lleno'],
    ['network', () => { throw new TypeError('Failed to fetch'); }, 'Error de red o conexión al subir archivo: No se pudo conectar con el servicio Norvek.'],
  ]) {
    await t.test(nombre, async () => {
      const p = await abrirPagina({ datos: ADMIN, manejador });
      p.menu('mensuales');
      p.elegir(`${HOST}/files/reporte-2026-08.pdf`);
      p.adjuntar('agosto.pdf');
      await p.subir();
      assert.deepEqual(p.textos(), ['Subiendo archivo: agosto.pdf...', esperado]);
      assert.match(p.avisos[1].clases, /red/);
      assert.equal(p.fetch.llamadas.length, 1, 'no report update after a failed upload');
    });
  }

  for (const [nombre, respuestaUpdate, esperado] of [
    ['ErrorMessage', { Exito: true, Rpta: JSON.stringify({ ErrorMessage: 'Periodo cerrado' }) }, 'Error al actualizar el reporte: Periodo cerrado'],
    ['Exito false', { Exito: false, MensajeError: 'Sin permiso', Rpta: '' }, 'Error al actualizar el reporte: Sin permiso'],
    ['not report data', { Exito: true, Rpta: 'OK' }, 'Error al actualizar el reporte: El servicio Norvek devolvió una respuesta no válida.'],
  ]) {
    await t.test(`update refused (${nombre}): the old list stays`, async () => {
      const p = await abrirPagina({
        datos: ADMIN,
        manejador: (url) =>
          url.endsWith('/subirarchivo') ? respuestaJson({ Exito: true, Rpta: 'agosto.pdf' }) : respuestaJson(respuestaUpdate),
      });
      p.menu('mensuales');
      p.elegir(`${HOST}/files/reporte-2026-08.pdf`);
      p.adjuntar('agosto.pdf');
      await p.subir();
      assert.equal(p.textos().at(-1), esperado);
      assert.deepEqual(JSON.parse(p.w.localStorage.getItem('jsoNReportes')), ADMIN);
      assert.equal(p.$('#periodo-select').value, `${HOST}/files/reporte-2026-08.pdf`, 'the view is not rebuilt');
      assert.equal(p.$('#archivo-reporte').value, '');
    });
  }

  await t.test('an upload answer without a file name sends no update', async () => {
    const p = await abrirPagina({ datos: ADMIN, manejador: () => respuestaJson({ Exito: true, Rpta: '' }) });
    p.menu('mensuales');
    p.elegir(`${HOST}/files/reporte-2026-08.pdf`);
    p.adjuntar('agosto.pdf');
    await p.subir();
    assert.equal(p.textos()[1], 'Archivo subido con éxito: Sin mensaje de respuesta');
    assert.equal(p.fetch.llamadas.length, 1);
  });
});

test('signing out forgets the report data and leaves for the sign-in page', async () => {
  const p = await abrirPagina({ datos: ADMIN });
  p.$('[data-accion="salir"]').click();
  assert.equal(p.w.localStorage.getItem('jsoNReportes'), null);
  assert.ok(p.navegaciones.some((m) => /navigation/i.test(m)), 'a navigation was attempted');
});

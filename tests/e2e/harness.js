'use strict';
// End-to-end harness: the built asset table served on loopback through the shell's own
// resolution code, the real sandbox with a fresh database, and Debian's Chromium driven by
// playwright-core with every outside host blocked. See README.md beside this file.

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const { chromium } = require('playwright-core');

const RAIZ = path.resolve(__dirname, '..', '..');
const BUILD = path.resolve(RAIZ, process.env.NORVEK_BUILD_DIR || 'build');
const CHROMIUM = process.env.NORVEK_CHROMIUM || '/usr/bin/chromium';
// Hosts the sandbox settings point at; rewritten to the test's own sandbox port.
const HOSTS_AJUSTES = /^http:\/\/(127\.0\.0\.1|localhost):61869(\/|$)/;
// The deployment settings the pages are built with.
const AJUSTES = JSON.parse(fs.readFileSync(path.join(RAIZ, 'config', 'sandbox.json'), 'utf8'));

/** Local-storage keys of a cashier signed in to the demo shop, as the sign-in page leaves them. */
function sesionCajero(extra = {}) {
  return {
    gsempresaglobal: 'TKDEMO0001',
    gstoken: 'TKDEMO0001',
    gsCodAlmacen: '1',
    nombrealmacen: 'ALMACÉN PRINCIPAL',
    nombrevendedor: 'MARIA LOPEZ',
    gsCodigoVendedor: '2',
    gsCod_Alma_Caja: '1',
    nombrecaja: 'CAJA 01',
    validarStock: 'false',
    datosPedido: JSON.stringify(AJUSTES.COMPANY_PROFILES.TKDEMO0001.datosPedido),
    ...extra,
  };
}

// Starts a program that prints "<name> listening on http://127.0.0.1:<port>" and resolves once it has.
function iniciarProceso(programa, args, nombre) {
  return new Promise((resolve, reject) => {
    if (!fs.existsSync(programa)) {
      reject(new Error(`${programa} is missing: build it first (NORVEK_BUILD_DIR=${BUILD})`));
      return;
    }
    const proceso = spawn(programa, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let errores = '';
    proceso.stderr.on('data', (d) => {
      errores = (errores + d).slice(-4000);
    });
    const lineas = readline.createInterface({ input: proceso.stdout });
    const patron = new RegExp(`${nombre} listening on (http://127\\.0\\.0\\.1:(\\d+))`);
    const temporizador = setTimeout(() => {
      proceso.kill('SIGKILL');
      reject(new Error(`${nombre} did not start in time. ${errores}`));
    }, 20000);
    lineas.on('line', (linea) => {
      const m = patron.exec(linea);
      if (!m) return;
      clearTimeout(temporizador);
      resolve({ url: m[1], puerto: Number(m[2]), proceso, errores: () => errores });
    });
    proceso.on('exit', (codigo) => {
      clearTimeout(temporizador);
      reject(new Error(`${nombre} exited with ${codigo}. ${errores}`));
    });
  });
}

function detener(proceso) {
  return new Promise((resolve) => {
    if (!proceso || proceso.exitCode !== null || proceso.signalCode !== null) return resolve();
    const forzar = setTimeout(() => proceso.kill('SIGKILL'), 3000);
    proceso.once('exit', () => {
      clearTimeout(forzar);
      resolve();
    });
    proceso.kill('SIGTERM');
  });
}

/**
 * The sandbox on a free port with a fresh database and the test-control routes.
 * Returns { url, puerto, db, control(ruta, cuerpo), post(ruta, cuerpo), cerrar() }.
 */
async function iniciarSandbox({ seed = 'demo' } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvek-e2e-'));
  const db = path.join(dir, 'sandbox.db');
  const s = await iniciarProceso(
    path.join(BUILD, 'norvek-sandbox'),
    ['--port', '0', '--db', db, '--seed', seed, '--bind', '127.0.0.1', '--test-control'],
    'norvek-sandbox'
  );
  return {
    url: s.url,
    puerto: s.puerto,
    db,
    // POST to a test-control route (see sandbox/README.md); resolves with the parsed answer.
    async control(ruta, cuerpo = {}, metodo = 'POST') {
      const r = await fetch(`${s.url}${ruta}`, {
        method: metodo,
        headers: { 'Content-Type': 'application/json' },
        body: metodo === 'GET' ? undefined : JSON.stringify(cuerpo),
      });
      const texto = await r.text();
      if (!r.ok) throw new Error(`control ${ruta}: HTTP ${r.status} ${texto}`);
      try {
        return JSON.parse(texto);
      } catch (_) {
        return texto;
      }
    },
    // POST to one of the sandbox's backend routes as the pages call it; resolves with the parsed answer.
    async post(ruta, cuerpo) {
      const r = await fetch(`${s.url}${ruta}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(cuerpo) });
      return r.json();
    },
    async cerrar() {
      await detener(s.proceso);
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** The built asset table on loopback. Returns { url, cerrar() }. */
async function iniciarServidorPaginas() {
  const s = await iniciarProceso(path.join(BUILD, 'norvek-asset-server'), ['--port', '0'], 'norvek-asset-server');
  return { url: s.url, cerrar: () => detener(s.proceso) };
}

/** Headless Chromium; nothing outside loopback resolves. `extra`: more switches (a fake camera). */
function lanzarNavegador(extra = []) {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-dev-shm-usage',
      '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost',
      ...extra,
    ],
  });
}

// The settings script the build would generate, with the test's overrides.
function scriptAjustes(cambios) {
  const crudo = JSON.parse(fs.readFileSync(path.join(RAIZ, 'config', 'sandbox.json'), 'utf8'));
  const limpio = {};
  for (const [k, v] of Object.entries({ ...crudo, ...cambios })) if (!k.startsWith('_')) limpio[k] = v;
  return (
    '(function (g) { function c(v) { if (v && typeof v === "object") { Object.values(v).forEach(c); Object.freeze(v); } return v; }\n' +
    `g.NorvekSettings = c(${JSON.stringify(limpio)}); })(window);\n`
  );
}

/**
 * Init script (contexto.addInitScript(impresoraFalsa)): navigator.serial with one authorised
 * port that keeps what is written: window.__bytesImpresora every byte in order,
 * window.__escrituras one array per write, window.__puertoAbierto how often it was opened.
 */
function impresoraFalsa() {
  window.__bytesImpresora = [];
  window.__escrituras = [];
  window.__puertoAbierto = 0;
  const escribir = async (b) => {
    window.__bytesImpresora.push(...b);
    window.__escrituras.push(Array.from(b));
  };
  const puerto = {
    readable: null,
    writable: null,
    getInfo: () => ({ usbVendorId: 0x0416, usbProductId: 0x5011 }),
    async open() {
      window.__puertoAbierto += 1;
      this.readable = {};
      this.writable = { getWriter: () => ({ write: escribir, releaseLock() {} }) };
    },
    async close() {
      this.readable = null;
      this.writable = null;
    },
  };
  Object.defineProperty(navigator, 'serial', { value: { getPorts: async () => [puerto], requestPort: async () => puerto }, configurable: true });
}

/**
 * The POSTs a page sends to the sandbox settings' hosts, in order: { url, ruta, cuerpo (parsed
 * when JSON), en (send time) }. todas(), ruta(pathname), procedimiento(name of a stored
 * procedure call, `procedure` or `CPROCEDURE`), emisiones() (the EmitirV3 ones).
 */
function registrarPeticiones(pagina) {
  const lista = [];
  pagina.on('request', (r) => {
    if (r.method() !== 'POST' || !/:61869\//.test(r.url())) return;
    let cuerpo = r.postData() || '';
    try {
      cuerpo = JSON.parse(cuerpo);
    } catch (_) {
      /* kept as text */
    }
    lista.push({ url: r.url(), ruta: new URL(r.url()).pathname, cuerpo, en: Date.now() });
  });
  return {
    todas: () => lista,
    ruta: (ruta) => lista.filter((p) => p.ruta === ruta),
    procedimiento: (nombre) => lista.filter((p) => p.cuerpo && (p.cuerpo.procedure === nombre || p.cuerpo.CPROCEDURE === nombre)),
    emisiones: () => lista.filter((p) => p.ruta === '/Norvek/EmitirV3'),
  };
}

/**
 * Everything a test file needs, started once per file:
 *   const e = await iniciarEntorno();            // { sandbox, paginas, navegador }
 *   const { contexto, pagina } = await e.nuevaPagina({ localStorage: {...} });
 *   await pagina.goto(e.url('index.html'));
 *   ...; await e.cerrar();
 * opciones: sandbox (default true), seed ('demo'), argsNavegador (more Chromium switches).
 */
async function iniciarEntorno(opciones = {}) {
  const [sandbox, paginas, navegador] = await Promise.all([
    opciones.sandbox === false ? Promise.resolve(null) : iniciarSandbox({ seed: opciones.seed }),
    iniciarServidorPaginas(),
    lanzarNavegador(opciones.argsNavegador),
  ]);
  const contextos = new Set();

  /**
   * A fresh context (1280x800, es-PE, America/Lima) and page.
   * op.localStorage: keys written before any page script runs (first load of the context only).
   * op.ajustes: settings overrides, served in place of js/norvek-settings.js.
   * op.sandboxCaido: true to make every request for the settings' hosts fail at the network level.
   * op.navegador: another browser of the test's own (other switches) in place of the shared one.
   * op.tactil: true for a touch screen (pagina.touchscreen.tap).
   */
  async function nuevaPagina(op = {}) {
    const contexto = await (op.navegador || navegador).newContext({
      viewport: { width: 1280, height: 800 },
      locale: 'es-PE',
      timezoneId: 'America/Lima',
      serviceWorkers: 'block',
      hasTouch: Boolean(op.tactil),
    });
    contextos.add(contexto);
    await contexto.route(HOSTS_AJUSTES, (ruta) => {
      if (op.sandboxCaido || !sandbox) return ruta.abort('connectionrefused');
      const destino = ruta.request().url().replace(HOSTS_AJUSTES, `${sandbox.url}$2`);
      return ruta.continue({ url: destino });
    });
    if (op.ajustes) {
      const cuerpo = scriptAjustes(op.ajustes);
      await contexto.route(`${paginas.url}/js/norvek-settings.js`, (ruta) =>
        ruta.fulfill({ status: 200, contentType: 'text/javascript; charset=utf-8', body: cuerpo })
      );
    }
    if (op.localStorage) {
      await contexto.addInitScript((claves) => {
        if (sessionStorage.getItem('__norvekSembrado')) return;
        sessionStorage.setItem('__norvekSembrado', '1');
        for (const [k, v] of Object.entries(claves)) localStorage.setItem(k, v);
      }, op.localStorage);
    }
    const pagina = await contexto.newPage();
    const errores = [];
    pagina.on('pageerror', (e) => errores.push(e));
    pagina.erroresNoCapturados = errores;
    return { contexto, pagina };
  }

  const url = (ruta = 'index.html') => `${paginas.url}/${ruta.replace(/^\//, '')}`;

  /**
   * The sale screen of a cashier signed in through local storage (`sesion` adds or replaces keys),
   * once it is ready. `rutas` are [pattern, handler] pairs routed over the harness's own;
   * `antes(contexto, pagina)` runs before the navigation (init scripts, listeners);
   * `impresora: true` fakes the serial printer (impresoraFalsa); `pruebas` becomes the page's
   * window.__norvekPruebas (its test-only time limits); `catalogo: 'cargado'` waits until the
   * whole catalog's load has ended, 'guardado' until the catalog is stored on the device.
   * Resolves with { contexto, pagina, errores, red } (red: registrarPeticiones of the page).
   */
  async function abrirPuntoVenta({ sesion = {}, rutas = [], antes, navegador: otro, impresora, pruebas, catalogo } = {}) {
    const { contexto, pagina } = await nuevaPagina({ localStorage: sesionCajero(sesion), navegador: otro });
    for (const [patron, manejador] of rutas) await contexto.route(patron, manejador);
    if (impresora) await contexto.addInitScript(impresoraFalsa);
    if (pruebas) await contexto.addInitScript((valores) => (window.__norvekPruebas = valores), pruebas);
    const red = registrarPeticiones(pagina);
    if (antes) await antes(contexto, pagina);
    await pagina.goto(url('norvek.html'));
    await pagina.waitForSelector('html[data-norvek-listo="1"]');
    if (catalogo === 'cargado') await pagina.waitForSelector('html[data-norvek-catalogo]', { state: 'attached' });
    if (catalogo === 'guardado') await pagina.waitForFunction(() => (window.NorvekStorage.leerTexto('productos') || '').length > 100, null, { timeout: 20000 });
    return { contexto, pagina, errores: pagina.erroresNoCapturados, red };
  }

  /** The sign-in page in a fresh context (`op` as for nuevaPagina), its splash already gone. */
  async function abrirInicio(op = {}) {
    const { contexto, pagina } = await nuevaPagina(op);
    await pagina.goto(url('index.html'));
    await quitarSplash(pagina);
    return { contexto, pagina };
  }

  return {
    sandbox,
    paginas,
    navegador,
    nuevaPagina,
    abrirPuntoVenta,
    abrirInicio,
    url,
    async cerrar() {
      for (const c of contextos) await c.close().catch(() => {});
      await navegador.close().catch(() => {});
      await Promise.all([paginas.cerrar(), sandbox ? sandbox.cerrar() : null]);
    },
  };
}

/** Every local-storage key of the page as a plain object, long values read whole. */
function leerAlmacen(pagina) {
  return pagina.evaluate(() => {
    const a = window.NorvekStorage.area();
    const claves = Array.from({ length: a.length }, (_, i) => a.key(i));
    return Object.fromEntries(claves.map((k) => [k, a.getItem(k)]));
  });
}

/** Removes the start-up splash at once so that tests need not wait for it. */
async function quitarSplash(pagina) {
  await pagina.evaluate(() => {
    const s = document.getElementById('norvek-startup-splash');
    if (s) s.remove();
  });
}

/**
 * Runs `abrir()` and waits until Bootstrap has fully shown the dialog or panel `#id`: it ignores
 * a hide asked for while still opening, and its elements move until then.
 */
async function esperarMostrado(pagina, id, abrir) {
  await pagina.evaluate((i) => {
    const el = document.getElementById(i);
    window.__norvekMostrado = { ...window.__norvekMostrado, [i]: false };
    const evento = el.classList.contains('offcanvas') ? 'shown.bs.offcanvas' : 'shown.bs.modal';
    el.addEventListener(evento, () => (window.__norvekMostrado[i] = true), { once: true });
  }, id);
  await abrir();
  await pagina.waitForFunction((i) => window.__norvekMostrado[i] === true, id);
}

/**
 * Opens the product dialog of the point of sale's first card and waits until it is fully shown,
 * so Agregar is pressed only then, as a person would.
 */
async function abrirPrimeraTarjeta(pagina) {
  await pagina.waitForSelector('#product-form .norvek-tarjeta');
  await esperarMostrado(pagina, 'staticBackdrop', () => pagina.locator('#product-form .norvek-tarjeta').first().click());
}

/** Opens the inventory panel (still locked) and waits until it is fully shown. */
const abrirInventario = (pagina) => esperarMostrado(pagina, 'offcanvasInventario', () => pagina.click('#btninventario'));

module.exports = {
  AJUSTES,
  RAIZ,
  abrirInventario,
  abrirPrimeraTarjeta,
  BUILD,
  esperarMostrado,
  iniciarEntorno,
  iniciarSandbox,
  iniciarServidorPaginas,
  impresoraFalsa,
  lanzarNavegador,
  leerAlmacen,
  quitarSplash,
  registrarPeticiones,
  sesionCajero,
};

'use strict';
// The one way unit tests load page code, always by the name the pages load it (`js/x.js`), which
// the staging map turns into the file's place in the source tree:
//   cargarScripts(servidos, opciones)  classic scripts into a `vm` context whose global is a fake
//                                      `window`, with storage, fetch and timers the test controls;
//   cargarEn(destino, servidos)        classic scripts into a global the test made itself (a plain
//                                      object, a JSDOM instance, node's own global);
//   importarModulo(servido)            an ES module, imported as the webview would resolve it;
//   fuente(servido), leerFuente(servido)  the source file's path and text;
//   leerPanel(ruta)                    a panel's markup, by the path its page places it with.
//
//   const { cargarScripts, respuestaJson } = require('./helpers/load-script');
//   const pagina = cargarScripts(['js/norvek-storage.js', 'js/norvek-backend.js'], {
//     fetch: (url, opciones) => respuestaJson({ Exito: true, Rpta: '' }),
//     localStorage: { uribase: 'http://...' },
//   });
//   pagina.window.NorvekBackend ...; pagina.fetch.llamadas; await pagina.reloj.avanzar(650);

const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const vm = require('vm');
const { servedFiles, sourceOf } = require('../../../tools/stage-pages/served-names');

const RAIZ = path.resolve(__dirname, '..', '..', '..');
const WWW = path.join(RAIZ, 'www');
// The page library behind the printer text service, as the page loads it (a classic script),
// and the two scripts every printer test loads first.
const CODIFICADOR = path.join(RAIZ, 'node_modules', '@point-of-sale', 'codepage-encoder', 'dist', 'codepage-encoder.umd.js');
const TEXTO_IMPRESORA = [CODIFICADOR, 'js/texto-impresora.js'];

// An absolute path is taken as it is (a library from node_modules); any other is a served name.
const fuente = (servido) => (path.isAbsolute(servido) ? servido : sourceOf(WWW, servido));
const leerFuente = (servido) => fs.readFileSync(fuente(servido), 'utf8');
// A panel's markup is not served: the page places it by its path in the tree, and so do tests.
function leerPanel(ruta) {
  if (!/\.panel\.html$/.test(ruta)) throw new Error(`${ruta} is not a panel file`);
  return fs.readFileSync(path.join(WWW, ruta), 'utf8');
}

/**
 * Runs classic scripts, in order, with `destino` as their global: a JSDOM instance (built with
 * `runScripts: 'outside-only'`), a `vm` context, node's own global, or a plain object (made a
 * context here). Returns the global the scripts ran in.
 */
function cargarEn(destino, servidos) {
  let correr;
  if (destino && typeof destino.getInternalVMContext === 'function') {
    const contexto = destino.getInternalVMContext();
    correr = (codigo, archivo) => vm.runInContext(codigo, contexto, { filename: archivo });
    destino = destino.window;
  } else if (destino === globalThis) {
    correr = (codigo, archivo) => vm.runInThisContext(codigo, { filename: archivo });
  } else {
    if (!vm.isContext(destino)) vm.createContext(destino);
    correr = (codigo, archivo) => vm.runInContext(codigo, destino, { filename: archivo });
  }
  for (const servido of [].concat(servidos)) {
    const archivo = fuente(servido);
    correr(fs.readFileSync(archivo, 'utf8'), archivo);
  }
  return destino;
}

// The page's ES modules, copied once per test process under their served names as .mjs files
// with their relative imports renamed to match, so node resolves them as the webview does.
const IMPORTACION = /(\b(?:from|import)\s*\(?\s*(['"])\.{1,2}\/[^'"]*?)\.js\2/g;
let arbolModulos = null;
function arbolDeModulos() {
  if (arbolModulos) return arbolModulos;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'norvek-modulos-'));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  for (const [servido, archivo] of servedFiles(WWW)) {
    if (!servido.endsWith('.js')) continue;
    const copia = path.join(dir, servido.replace(/\.js$/, '.mjs'));
    fs.mkdirSync(path.dirname(copia), { recursive: true });
    fs.writeFileSync(copia, fs.readFileSync(archivo, 'utf8').replace(IMPORTACION, '$1.mjs$2'));
  }
  arbolModulos = dir;
  return dir;
}

/** Imports the ES module the pages load as `servido` (e.g. 'js/voz/sesion.js', 'UI.js'). */
function importarModulo(servido) {
  const nombre = path.posix.normalize(String(servido).replace(/^\.?\//, '').replace(/^www\//, ''));
  const copia = path.join(arbolDeModulos(), nombre.replace(/\.js$/, '.mjs'));
  if (!fs.existsSync(copia)) throw new Error(`no page module is served as ${nombre}`);
  return import(pathToFileURL(copia).href);
}

function congelar(v) {
  if (v && typeof v === 'object') {
    Object.values(v).forEach(congelar);
    Object.freeze(v);
  }
  return v;
}

// The settings a sandbox build publishes, as the generated js/norvek-settings.js would.
function ajustesSandbox() {
  const crudo = JSON.parse(fs.readFileSync(path.join(RAIZ, 'config', 'sandbox.json'), 'utf8'));
  const limpio = {};
  for (const [k, v] of Object.entries(crudo)) if (!k.startsWith('_')) limpio[k] = v;
  return limpio;
}

// Storage with the Web Storage surface. `lleno: true` makes every write throw like a full store.
class AlmacenFalso {
  constructor(inicial = {}, { lleno = false } = {}) {
    this._datos = new Map(Object.entries(inicial).map(([k, v]) => [k, String(v)]));
    this.lleno = lleno;
  }
  get length() {
    return this._datos.size;
  }
  key(i) {
    return [...this._datos.keys()][i] ?? null;
  }
  getItem(k) {
    return this._datos.has(String(k)) ? this._datos.get(String(k)) : null;
  }
  setItem(k, v) {
    if (this.lleno) {
      const e = new Error('QuotaExceededError');
      e.name = 'QuotaExceededError';
      throw e;
    }
    this._datos.set(String(k), String(v));
  }
  removeItem(k) {
    this._datos.delete(String(k));
  }
  clear() {
    this._datos.clear();
  }
  // Plain object of every key, for assertions.
  volcar() {
    return Object.fromEntries(this._datos);
  }
}

// Timers that advance only when the test says so. `avanzar(ms)` runs due callbacks in time
// order, letting promise chains settle between them.
function crearReloj(inicio = 1_700_000_000_000) {
  let ahora = inicio;
  let siguienteId = 1;
  const pendientes = new Map();
  const vaciarMicrotareas = async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
    await new Promise((r) => setImmediate(r));
  };
  const reloj = {
    ahora: () => ahora,
    setTimeout(fn, ms = 0, ...args) {
      const id = siguienteId++;
      pendientes.set(id, { fn, en: ahora + Math.max(0, Number(ms) || 0), args, cada: null });
      return id;
    },
    clearTimeout(id) {
      pendientes.delete(id);
    },
    setInterval(fn, ms = 0, ...args) {
      const id = siguienteId++;
      const cada = Math.max(1, Number(ms) || 0);
      pendientes.set(id, { fn, en: ahora + cada, args, cada });
      return id;
    },
    clearInterval(id) {
      pendientes.delete(id);
    },
    pendientes: () => [...pendientes.values()].map((p) => p.en - ahora),
    async avanzar(ms = 0) {
      const hasta = ahora + ms;
      await vaciarMicrotareas();
      for (;;) {
        let proximo = null;
        for (const [id, p] of pendientes) {
          if (p.en <= hasta && (!proximo || p.en < proximo[1].en || (p.en === proximo[1].en && id < proximo[0]))) proximo = [id, p];
        }
        if (!proximo) break;
        const [id, p] = proximo;
        ahora = p.en;
        if (p.cada) p.en += p.cada;
        else pendientes.delete(id);
        p.fn(...p.args);
        await vaciarMicrotareas();
      }
      ahora = hasta;
      await vaciarMicrotareas();
    },
  };
  return reloj;
}

// A Response for the fake fetch.
function respuestaJson(cuerpo, status = 200) {
  return new Response(JSON.stringify(cuerpo), { status, headers: { 'Content-Type': 'application/json' } });
}
function respuestaTexto(texto, status = 200) {
  return new Response(texto, { status, headers: { 'Content-Type': 'text/plain' } });
}

// fetch that records every call ({ url, opciones, cuerpo }) and answers through `manejador`,
// which returns a Response (or a promise of one) or throws to simulate a network failure.
function crearFetch(manejador) {
  const llamadas = [];
  const fetchFalso = async (url, opciones = {}) => {
    let cuerpo;
    try {
      cuerpo = typeof opciones.body === 'string' ? JSON.parse(opciones.body) : opciones.body;
    } catch (_) {
      cuerpo = opciones.body;
    }
    llamadas.push({ url: String(url), opciones, cuerpo });
    if (!manejador) throw new TypeError('Failed to fetch');
    return manejador(String(url), opciones, llamadas.length - 1);
  };
  fetchFalso.llamadas = llamadas;
  return fetchFalso;
}

// Minimal document for scripts that only look elements up by id.
function documentoMinimo(elementos = {}) {
  return {
    readyState: 'complete',
    getElementById: (id) => elementos[id] || null,
    querySelector: () => null,
    querySelectorAll: () => [],
    addEventListener() {},
    removeEventListener() {},
  };
}

/**
 * Loads classic scripts (by the paths the pages load them, relative to www/) into a fresh context.
 * opciones: settings (object, merged over the sandbox settings; `null` for none), localStorage /
 * sessionStorage (initial objects or AlmacenFalso instances), fetch (a manejador function or a
 * function made by crearFetch), document, navigator, extras (more globals), consola (default: a
 * silent console that records warnings).
 * Returns { window, contexto, reloj, fetch, localStorage, sessionStorage, consola, cargar }.
 */
function cargarScripts(scripts, opciones = {}) {
  const reloj = opciones.reloj || crearReloj();
  const local = opciones.localStorage instanceof AlmacenFalso ? opciones.localStorage : new AlmacenFalso(opciones.localStorage || {});
  const sesion = opciones.sessionStorage instanceof AlmacenFalso ? opciones.sessionStorage : new AlmacenFalso(opciones.sessionStorage || {});
  const fetchFalso = opciones.fetch && opciones.fetch.llamadas ? opciones.fetch : crearFetch(opciones.fetch);
  const registros = { warn: [], error: [], log: [] };
  const consola = opciones.consola || {
    log: (...a) => registros.log.push(a),
    info: (...a) => registros.log.push(a),
    debug: () => {},
    warn: (...a) => registros.warn.push(a),
    error: (...a) => registros.error.push(a),
    registros,
  };
  const ajustes = opciones.settings === null ? undefined : congelar({ ...ajustesSandbox(), ...(opciones.settings || {}) });

  const ventana = {
    console: consola,
    localStorage: local,
    sessionStorage: sesion,
    fetch: fetchFalso,
    setTimeout: reloj.setTimeout,
    clearTimeout: reloj.clearTimeout,
    setInterval: reloj.setInterval,
    clearInterval: reloj.clearInterval,
    Date: fechaFalsa(reloj),
    Response,
    Request,
    Headers,
    URL,
    URLSearchParams,
    AbortController,
    TextEncoder,
    TextDecoder,
    structuredClone,
    crypto: opciones.crypto === undefined ? globalThis.crypto : opciones.crypto,
    document: opciones.document || documentoMinimo(),
    navigator: opciones.navigator || { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' },
    location: opciones.location || { href: 'norvek://localhost/index.html' },
    addEventListener() {},
    removeEventListener() {},
    dispatchEvent() {
      return true;
    },
    ...(opciones.extras || {}),
  };
  if (ajustes) ventana.NorvekSettings = ajustes;
  ventana.window = ventana;
  ventana.globalThis = ventana;
  ventana.self = ventana;
  const contexto = vm.createContext(ventana);

  const cargar = (lista) => cargarEn(contexto, lista);
  cargar(scripts);
  return { window: ventana, contexto, reloj, fetch: fetchFalso, localStorage: local, sessionStorage: sesion, consola, cargar };
}

// Date whose "now" follows the fake clock; everything else is the real Date.
function fechaFalsa(reloj) {
  const Real = Date;
  class FechaFalsa extends Real {
    constructor(...args) {
      if (args.length === 0) super(reloj.ahora());
      else super(...args);
    }
    static now() {
      return reloj.ahora();
    }
  }
  return FechaFalsa;
}

// Values made inside the context have the context's prototypes; compare plain copies.
function simple(valor) {
  return valor === undefined ? undefined : JSON.parse(JSON.stringify(valor));
}

// A list kept one key per entry, as stored: the index's ids in order, each entry parsed.
// A stored text, its pieces joined when the storage helper kept it in pieces.
function textoGuardado(almacen, clave) {
  const v = almacen.getItem(clave);
  const marca = '\u0001norvekPiezas:';
  const m = v && v.startsWith(marca) && /^([0-9a-z.]+):(\d+):(\d+)$/.exec(v.slice(marca.length));
  if (!m) return v;
  return Array.from({ length: Number(m[2]) }, (_, i) => almacen.getItem(`norvekPieza:${clave}:${m[1]}:${i}`)).join('');
}

function listaGuardada(almacen, indice, prefijo) {
  const ids = JSON.parse(textoGuardado(almacen, indice) || '[]');
  return ids.map((id) => JSON.parse(textoGuardado(almacen, prefijo + id)));
}
const historialGuardado = (almacen) => listaGuardada(almacen, 'norvekHistorialEmisionesIndice', 'norvekHistorialEmision:');
const logGuardado = (almacen) => listaGuardada(almacen, 'norvekLogsServicioIndice', 'norvekLogServicio:');

module.exports = {
  listaGuardada,
  textoGuardado,
  historialGuardado,
  logGuardado,
  RAIZ,
  TEXTO_IMPRESORA,
  simple,
  WWW,
  AlmacenFalso,
  ajustesSandbox,
  cargarEn,
  cargarScripts,
  crearFetch,
  crearReloj,
  documentoMinimo,
  fuente,
  importarModulo,
  leerFuente,
  leerPanel,
  respuestaJson,
  respuestaTexto,
};

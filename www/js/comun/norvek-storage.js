// The register of every key kept in local and session storage, and the only safe way to read
// them: stored values may come from older versions or be damaged, so reads never throw.
(function (global) {
  'use strict';

  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);

  // Key texts are fixed: data written by earlier versions must still be found.
  const NOMBRES = [
    // Session written at sign-in
    'gsempresaglobal', 'gstoken', 'uribase', 'gsVersion', 'gsCodigoVendedor', 'gsNombreCaja',
    'gsUsuarioCaja', 'gsNroCaja', 'gsCod_Alma_Caja', 'gsDesc_Alma_Caja', 'gsCodAlmacen',
    'nombrecaja', 'nombrevendedor', 'nombrealmacen', 'nombreticketera', 'gsmac',
    'nombredispositivo', 'datosPedido', 'nombrecarpetawhatsapp', 'listaalmacenes', 'jsoNReportes',
    // Device preferences
    'validarStock', 'confirmarImpresion', 'activadocodbarras', 'validarVendedor',
    'norvekWhatsAppAccesoSesion',
    // Keys owned by the other screens and services
    'norvekLogsServicio', 'norvekDeviceIdentityV1', 'norvekNotificacionesPushActivas',
    'norvekPushToken', 'ListaFamilias', 'productos', 'gslistaprecio', 'gslistapreciodet',
    'gspagototal', 'norvekEmisionBloqueada', 'norvekHistorialEmisiones',
    'norvekHistorialPventaSeparada', 'urlwhatsapp', 'comprobantebuscar', 'norvekPlantillaTicketV1',
    'ncodfactura', 'norvekTicketeraModo', 'norvekUsarBluetooth', 'norvekBluetoothNombre',
    'norvekEtiquetaDiseno', 'norvekInventarioMovimientos', 'norvekInventarioPeriodo',
    'norvekCotizacionesLocalesV1', 'norvekPlantillaCotizacionV1', 'norvekWhatsAppHabilitado',
    'norvekWhatsAppJidPhoneMap', 'norvekWhatsAppNotificaciones', 'norvekAsistenteVozHabilitado',
    'norvekAsistenteVozUrl', 'norvekBackendAccessToken', 'norvekBackendAccessExp',
    'norvekTecladoPosicion', 'norvekTema', 'norvekTablaCaracteres', 'norvekCorteTicket',
    // Per-window keys (session storage)
    'norvekInventarioAdminAutorizado', 'norvekAnaliticaAdminAutorizado', 'norvekVentanaId',
    'norvekVentaEnCurso',
    // Indexes of the lists kept one key per entry (`listaPorEntradas`)
    'norvekHistorialEmisionesIndice', 'norvekLogsServicioIndice',
  ];
  const CLAVES = Object.freeze(Object.fromEntries(NOMBRES.map((n) => [n, n])));

  // Keys built from a prefix and a list name or company token.
  const PREFIJOS = Object.freeze({
    catalogoLogin: 'norvekLoginCatalogo:',
    systemConfigOpciones: 'norvekSystemConfigOpciones:',
    systemConfigEstado: 'norvekSystemConfigEstado:',
    historialEmision: 'norvekHistorialEmision:',
    logServicio: 'norvekLogServicio:',
    pieza: 'norvekPieza:',
  });

  // Data the page fetches again at its next start: when storage has no room for a new copy
  // beside the old one, the old copy goes first.
  const CACHES = Object.freeze(['productos', 'ListaFamilias', 'gslistaprecio', 'gslistapreciodet']);
  const PREFIJOS_CACHE = Object.freeze([PREFIJOS.catalogoLogin]);

  // One cashier's shift: removed by sign-out (and by the forced sign-out).
  const CLAVES_CIERRE_SESION = Object.freeze([
    'gstoken', 'gsCodigoVendedor', 'gsNombreCaja', 'gsUsuarioCaja', 'gsNroCaja', 'gsCod_Alma_Caja',
    'gsDesc_Alma_Caja', 'gsCodAlmacen', 'nombrecaja', 'nombrevendedor', 'nombrealmacen',
    'datosPedido', 'norvekBackendAccessToken', 'norvekBackendAccessExp',
  ]);

  // Administrative unlocks of this window: they belong to the cashier who typed the password, so
  // sign-out and the next sign-in drop them.
  const CLAVES_ACCESO_ADMIN = Object.freeze(['norvekInventarioAdminAutorizado', 'norvekAnaliticaAdminAutorizado']);

  // A sign-in refused for working hours keeps the token and the connection record of the attempt.
  const CLAVES_FUERA_HORARIO = Object.freeze(
    CLAVES_CIERRE_SESION.filter(
      (c) => !['gstoken', 'datosPedido', 'norvekBackendAccessToken', 'norvekBackendAccessExp'].includes(c)
    )
  );

  // WebKit keeps stored values of up to 1 kB in its own memory. Replacing or removing a longer
  // one reads it back from its database, and that read stays open for the rest of the run; so
  // does the read of every longer value when a page opens storage early. Either way the
  // webview's storage journal can no longer be merged and grows all day. Every local key keeps
  // a long value as pieces of at most 1 kB (`norvekPieza:<key>:<generation>:<n>`) and a short
  // reference under the key itself; a value stored whole by an earlier version still reads.
  const PIEZA = 500;
  const MARCA_PIEZAS = '\u0001norvekPiezas:';

  function enPiezas(clave) {
    return !clave.startsWith(PREFIJOS.pieza);
  }

  function esCache(clave) {
    return CACHES.includes(clave) || PREFIJOS_CACHE.some((p) => clave.startsWith(p));
  }

  function claveDePieza(clave, gen, i) {
    return `${PREFIJOS.pieza}${clave}:${gen}:${i}`;
  }

  // { gen, n, largo } of a reference, or null for any other value.
  function leerReferencia(v) {
    if (typeof v !== 'string' || !v.startsWith(MARCA_PIEZAS)) return null;
    const [gen, n, largo] = v.slice(MARCA_PIEZAS.length).split(':');
    const ref = { gen, n: Number(n), largo: Number(largo) };
    const valida = /^[0-9a-z.]+$/.test(gen || '') && Number.isInteger(ref.n) && ref.n > 0 && Number.isInteger(ref.largo) && ref.largo > 0;
    return valida ? ref : null;
  }

  function crearArea(nombreArea, conPiezas) {
    // Reaching storage itself may throw in a locked-down webview.
    function area() {
      try {
        const s = global[nombreArea];
        return s && typeof s.getItem === 'function' ? s : null;
      } catch (_) {
        return null;
      }
    }

    function crudo(s, clave) {
      const v = s.getItem(clave);
      return v === null || v === undefined ? null : String(v);
    }

    // A value kept in pieces reads whole, or as missing when a piece is gone or damaged.
    function juntar(s, clave, v) {
      if (typeof v !== 'string' || !v.startsWith(MARCA_PIEZAS)) return v;
      const ref = leerReferencia(v);
      if (!ref) return null;
      const partes = [];
      for (let i = 0; i < ref.n; i += 1) {
        const p = crudo(s, claveDePieza(clave, ref.gen, i));
        if (p === null) return null;
        partes.push(p);
      }
      const texto = partes.join('');
      return texto.length === ref.largo ? texto : null;
    }

    function leerTexto(clave, porDefecto = null) {
      const s = area();
      if (!s) return porDefecto;
      try {
        const v = juntar(s, clave, crudo(s, clave));
        return v === null ? porDefecto : v;
      } catch (_) {
        return porDefecto;
      }
    }

    function quitarPiezas(s, clave, v) {
      const ref = leerReferencia(v);
      if (ref) for (let i = 0; i < ref.n; i += 1) s.removeItem(claveDePieza(clave, ref.gen, i));
    }

    // The new pieces first, the reference next, the old pieces last: a reader meets either the
    // old value or the new one whole. Pieces left by a page that died meanwhile are swept later.
    function escribirEnPiezas(s, clave, texto) {
      const gen = nuevoId();
      const n = Math.ceil(texto.length / PIEZA);
      let i = 0;
      try {
        for (; i < n; i += 1) s.setItem(claveDePieza(clave, gen, i), texto.slice(i * PIEZA, (i + 1) * PIEZA));
        s.setItem(clave, `${MARCA_PIEZAS}${gen}:${n}:${texto.length}`);
      } catch (e) {
        for (let j = 0; j < i; j += 1) s.removeItem(claveDePieza(clave, gen, j));
        throw e;
      }
    }

    // Throws what storage throws; a value equal to the stored one is not written again.
    function escribir(s, clave, texto) {
      let antes = crudo(s, clave);
      if (antes === texto) return;
      const piezas = conPiezas && enPiezas(clave);
      if (piezas && leerReferencia(antes) && juntar(s, clave, antes) === texto) return;
      if (piezas && texto.length > PIEZA) {
        barrerPiezas(s);
        try {
          escribirEnPiezas(s, clave, texto);
        } catch (e) {
          if (!esCache(clave) || antes === null) throw e;
          // A copy the page can fetch again: better the new one alone than the old one kept.
          s.removeItem(clave);
          quitarPiezas(s, clave, antes);
          antes = null;
          escribirEnPiezas(s, clave, texto);
        }
      } else s.setItem(clave, texto);
      quitarPiezas(s, clave, antes);
    }

    // Returns whether the value was kept; a full or blocked storage only warns.
    function escribirTexto(clave, valor) {
      const s = area();
      if (!s) return false;
      try {
        escribir(s, clave, String(valor));
        return true;
      } catch (e) {
        if (global.console) global.console.warn(`No se pudo guardar ${clave}:`, e && e.message);
        return false;
      }
    }

    // What is stored under the key itself (a short reference for a value in pieces): it changes
    // with every write, so a reader compares it to know whether its copy is still the stored one.
    function marca(clave) {
      const s = area();
      if (!s) return null;
      try {
        return crudo(s, clave);
      } catch (_) {
        return null;
      }
    }

    function quitar(clave) {
      const s = area();
      if (!s) return false;
      try {
        const antes = crudo(s, clave);
        s.removeItem(clave);
        quitarPiezas(s, clave, antes);
        return true;
      } catch (_) {
        return false;
      }
    }

    // Pieces no reference names (a page that died between its writes) go once per page; young
    // ones may be another window's write in progress.
    let barridas = false;
    function barrerPiezas(s) {
      if (barridas) return;
      barridas = true;
      const limite = Date.now() - EDAD_HUERFANA_MS;
      for (const k of clavesConPrefijo(PREFIJOS.pieza)) {
        const partes = k.slice(PREFIJOS.pieza.length).split(':');
        const gen = partes[partes.length - 2] || '';
        const clave = partes.slice(0, -2).join(':');
        const ref = leerReferencia(crudo(s, clave));
        if (ref && ref.gen === gen) continue;
        const t = parseInt(gen.split('.')[0], 36);
        if (!Number.isFinite(t) || t < limite) s.removeItem(k);
      }
    }

    // `validar(valor)` returns false for a shape the caller cannot use; then the default stands.
    function leerJson(clave, porDefecto = null, validar) {
      const texto = leerTexto(clave, null);
      if (texto === null || texto === '') return porDefecto;
      let valor;
      try {
        valor = JSON.parse(texto);
      } catch (_) {
        return porDefecto;
      }
      if (typeof validar === 'function') {
        try {
          if (!validar(valor)) return porDefecto;
        } catch (_) {
          return porDefecto;
        }
      }
      return valor;
    }

    function escribirJson(clave, valor) {
      let texto;
      try {
        texto = JSON.stringify(valor);
      } catch (_) {
        return false;
      }
      if (texto === undefined) return false;
      return escribirTexto(clave, texto);
    }

    function quitarVarias(claves) {
      for (const c of claves) quitar(c);
    }

    function clavesConPrefijo(prefijo) {
      const s = area();
      const r = [];
      if (!s) return r;
      try {
        for (let i = 0; i < s.length; i += 1) {
          const k = s.key(i);
          if (typeof k === 'string' && k.startsWith(prefijo)) r.push(k);
        }
      } catch (_) {
        /* an unreadable storage lists nothing */
      }
      return r;
    }

    // A Web Storage of this area (or null) for the rule modules that take one and keep their own
    // keys of this register: ticket and quotation templates, quotations, the device identity.
    // It reads and writes through the pieces and lists no piece keys; writes throw as storage does.
    const vista = Object.freeze({
      getItem(clave) {
        const s = area();
        if (!s) return null;
        const k = String(clave);
        return conPiezas ? juntar(s, k, crudo(s, k)) : crudo(s, k);
      },
      setItem(clave, valor) {
        const s = area();
        if (s) escribir(s, String(clave), String(valor));
      },
      removeItem(clave) {
        quitar(String(clave));
      },
      key(i) {
        const k = visibles()[i];
        return k === undefined ? null : k;
      },
      get length() {
        return visibles().length;
      },
      clear() {
        const s = area();
        if (s) s.clear();
      },
    });

    function visibles() {
      const s = area();
      const r = [];
      if (!s) return r;
      for (let i = 0; i < s.length; i += 1) {
        const k = s.key(i);
        if (typeof k === 'string' && !(conPiezas && k.startsWith(PREFIJOS.pieza))) r.push(k);
      }
      return r;
    }

    const areaVista = () => (area() ? vista : null);

    return Object.freeze({ leerTexto, escribirTexto, quitar, quitarVarias, leerJson, escribirJson, clavesConPrefijo, marca, area: areaVista });
  }

  // Session storage never reaches the disk: its values stay whole.
  const local = crearArea('localStorage', true);
  const sesion = crearArea('sessionStorage', false);

  // Shape checks shared by the readers of stored JSON.
  const es = Object.freeze({
    objeto: (v) => v !== null && typeof v === 'object' && !Array.isArray(v),
    lista: (v) => Array.isArray(v),
  });

  // A list kept as one key per entry plus a short index of entry ids, oldest first: an append
  // writes one entry and the index instead of the whole list, since the webview keeps every
  // write in its storage journal for the rest of the day. The index is read again right before
  // each write, so two windows appending keep each other's entries. A list stored whole under
  // `anterior` by earlier versions is converted on first use; damaged values are dropped.
  const EDAD_HUERFANA_MS = 60000;
  let contadorIds = 0;

  function nuevoId() {
    contadorIds = (contadorIds + 1) % 1296;
    return Date.now().toString(36) + '.' + contadorIds.toString(36) + Math.random().toString(36).slice(2, 5);
  }

  function listaPorEntradas(opciones) {
    const { indice, prefijo, anterior, maximo } = opciones;
    const validar = typeof opciones.validarEntrada === 'function' ? opciones.validarEntrada : es.objeto;
    const avisar = (texto) => {
      try {
        if (typeof opciones.alDescartar === 'function') opciones.alDescartar(texto);
        else if (global.console) global.console.warn(texto);
      } catch (_) {
        /* a warning never fails its caller */
      }
    };
    let barrido = false;

    function leerIndice() {
      const texto = local.leerTexto(indice, null);
      if (texto === null || texto === '') return [];
      const v = local.leerJson(indice, null, es.lista);
      if (!v) {
        local.quitar(indice);
        avisar(`Índice ${indice} dañado: descartado`);
        return [];
      }
      const ids = v.filter((id) => typeof id === 'string' && id !== '');
      if (ids.length !== v.length) {
        local.escribirJson(indice, ids);
        avisar(`Índice ${indice}: ${contar(v.length - ids.length, 'id no válido descartado', 'ids no válidos descartados')}`);
      }
      return ids;
    }

    // Entries go first, the index last: a reader never meets an id whose entry is not written.
    function escribirIndice(ids) {
      return local.escribirJson(indice, ids);
    }

    function recortar(ids) {
      while (ids.length > maximo) local.quitar(prefijo + ids.shift());
      return ids;
    }

    function convertirAnterior() {
      if (!anterior) return;
      const texto = local.leerTexto(anterior, null);
      if (texto === null) return;
      const v = texto === '' ? [] : local.leerJson(anterior, null, es.lista);
      if (!v) {
        local.quitar(anterior);
        avisar(`Valor anterior de ${anterior} dañado: descartado`);
        return;
      }
      const validas = v.filter((e) => {
        try {
          return validar(e);
        } catch (_) {
          return false;
        }
      });
      const nuevos = [];
      for (const e of validas.slice(-maximo)) {
        const id = nuevoId();
        if (local.escribirJson(prefijo + id, e)) nuevos.push(id);
      }
      // Older than anything a window may have appended meanwhile.
      if (!escribirIndice(recortar(nuevos.concat(leerIndice())))) {
        for (const id of nuevos) local.quitar(prefijo + id);
        return;
      }
      local.quitar(anterior);
    }

    // Entries no index names (a window that died between the two writes) go once per page;
    // young ones may belong to another window writing right now.
    function barrerHuerfanas(ids) {
      if (barrido) return;
      barrido = true;
      const conocidas = new Set(ids.map((id) => prefijo + id));
      const limite = Date.now() - EDAD_HUERFANA_MS;
      for (const k of local.clavesConPrefijo(prefijo)) {
        if (conocidas.has(k)) continue;
        const t = parseInt(k.slice(prefijo.length).split('.')[0], 36);
        if (!Number.isFinite(t) || t < limite) local.quitar(k);
      }
    }

    // [{ id, valor }] oldest first; ids whose entry is missing or damaged leave the index.
    function leerConIds() {
      convertirAnterior();
      const ids = leerIndice();
      barrerHuerfanas(ids);
      const r = [];
      const malas = [];
      for (const id of ids) {
        const valor = local.leerJson(prefijo + id, null, validar);
        if (valor === null) malas.push(id);
        else r.push({ id, valor });
      }
      if (malas.length) {
        for (const id of malas) local.quitar(prefijo + id);
        avisar(`${indice}: ${contar(malas.length, 'entrada dañada o ausente descartada', 'entradas dañadas o ausentes descartadas')}`);
        escribirIndice(leerIndice().filter((id) => !malas.includes(id)));
      }
      return r;
    }

    function leer() {
      return leerConIds().map((e) => e.valor);
    }

    // Writes the entries in order and the index once; returns how many storage took (it stops
    // at the first one refused).
    function agregarVarias(valores) {
      convertirAnterior();
      const nuevos = [];
      for (const valor of valores) {
        const id = nuevoId();
        if (!local.escribirJson(prefijo + id, valor)) break;
        nuevos.push(id);
      }
      if (!nuevos.length) return 0;
      if (!escribirIndice(recortar(leerIndice().concat(nuevos)))) {
        for (const id of nuevos) local.quitar(prefijo + id);
        return 0;
      }
      return nuevos.length;
    }

    function agregar(valor) {
      return agregarVarias([valor]) === 1;
    }

    // Rewrites one entry still named by the index.
    function reemplazar(id, valor) {
      if (!leerIndice().includes(id)) return false;
      return local.escribirJson(prefijo + id, valor);
    }

    // Drops the oldest entries, `n` of them (a full storage makes room this way).
    function quitarAntiguas(n) {
      const ids = leerIndice();
      const fuera = ids.splice(0, Math.max(0, n));
      for (const id of fuera) local.quitar(prefijo + id);
      escribirIndice(ids);
      return fuera.length;
    }

    function quitarTodo() {
      for (const id of leerIndice()) local.quitar(prefijo + id);
      for (const k of local.clavesConPrefijo(prefijo)) local.quitar(k);
      local.quitar(indice);
      if (anterior) local.quitar(anterior);
    }

    return Object.freeze({ leer, leerConIds, agregar, agregarVarias, reemplazar, quitarAntiguas, quitarTodo });
  }

  // The page's IndexedDB, for what does not fit beside the catalog in local storage: one store
  // keyed by names of the register. `operar(modo, fn)` resolves with the result of the request
  // `fn(store)` once its transaction completes.
  const BASE_INDEXADA = 'norvek';
  const ALMACEN_INDEXADO = 'cache';

  function abrirBase() {
    return new Promise((resolve, reject) => {
      const idb = global.indexedDB;
      if (!idb) {
        reject(new Error('IndexedDB no disponible'));
        return;
      }
      const pedido = idb.open(BASE_INDEXADA, 1);
      pedido.onupgradeneeded = () => pedido.result.createObjectStore(ALMACEN_INDEXADO);
      pedido.onsuccess = () => resolve(pedido.result);
      pedido.onerror = () => reject(pedido.error || new Error('IndexedDB no se abrió'));
      pedido.onblocked = () => reject(new Error('IndexedDB bloqueada'));
    });
  }

  async function operar(modo, fn) {
    const db = await abrirBase();
    try {
      return await new Promise((resolve, reject) => {
        const tx = db.transaction(ALMACEN_INDEXADO, modo);
        const pedido = fn(tx.objectStore(ALMACEN_INDEXADO));
        tx.oncomplete = () => resolve(pedido ? pedido.result : undefined);
        tx.onerror = () => reject(tx.error || new Error('IndexedDB falló'));
        tx.onabort = () => reject(tx.error || new Error('IndexedDB abortó la escritura'));
      });
    } finally {
      db.close();
    }
  }

  const indexada = Object.freeze({ operar });

  global.NorvekStorage = Object.freeze({
    listaPorEntradas,
    CLAVES,
    PREFIJOS,
    CLAVES_CIERRE_SESION,
    CLAVES_FUERA_HORARIO,
    CLAVES_ACCESO_ADMIN,
    es,
    ...local,
    sesion,
    indexada,
  });
})(typeof window !== 'undefined' ? window : globalThis);

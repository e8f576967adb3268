// The one way every page talks to the vendor's backend: base choice, the procedure executor in
// its two forms, the dedicated routes, and the shared fall-backs and retries. Refusals and
// failures become Error objects whose message is the Spanish text the user sees.
(function (global) {
  'use strict';

  const ESTADOS_REINTENTABLES = new Set([403, 408, 429, 500, 502, 503, 504]);
  const ESPERAS_CATALOGO_MS = [0, 650, 1400];
  const CABECERAS_JSON = Object.freeze({ 'Content-Type': 'application/json' });
  const CABECERAS_JSON_ACEPTA = Object.freeze({
    'Content-Type': 'application/json',
    Accept: 'application/json',
  });

  function ajustes() {
    return global.NorvekSettings || {};
  }

  function almacen() {
    return global.NorvekStorage;
  }

  function leerClave(clave) {
    const s = almacen();
    return s ? s.leerTexto(clave, null) : null;
  }

  function escribirClave(clave, valor) {
    const s = almacen();
    if (s) s.escribirTexto(clave, valor);
  }

  function basePrincipal() {
    return String(ajustes().URL_API_PRODUCCION || '');
  }

  function baseLocal() {
    return String(ajustes().URL_API_LOCAL || '');
  }

  // Only the primary and the local base are valid; anything else (an old host, nothing) is
  // replaced by the primary base, and the stored key is rewritten.
  function baseApi() {
    const guardada = leerClave('uribase');
    const base = guardada && guardada === baseLocal() ? baseLocal() : basePrincipal();
    if (guardada !== base) escribirClave('uribase', base);
    return base;
  }

  function esModoLocal() {
    return baseApi() === baseLocal() && baseLocal() !== '';
  }

  function usarBasePrincipal() {
    escribirClave('uribase', basePrincipal());
    return basePrincipal();
  }

  // The hidden gesture's switch between production and local development.
  function alternarBase() {
    const nueva = esModoLocal() ? basePrincipal() : baseLocal();
    escribirClave('uribase', nueva);
    return nueva;
  }

  function conEstado(mensaje, status, causa) {
    const error = new Error(mensaje);
    if (status !== undefined) error.status = status;
    if (causa !== undefined) error.cause = causa;
    return error;
  }

  // A body that is not JSON: its text stays on the error for the service log.
  function leerJson(texto, status) {
    try {
      return JSON.parse(texto);
    } catch (e) {
      const error = conEstado('El servicio Norvek devolvió una respuesta no válida.', status, e);
      error.cuerpo = texto;
      error.respuestaInvalida = true;
      throw error;
    }
  }

  function errorHttp(status, texto) {
    const error = conEstado(`El servicio Norvek respondió HTTP ${status}.`, status);
    error.cuerpo = texto;
    return error;
  }

  function llamarFetch(url, opciones) {
    if (typeof global.fetch !== 'function') {
      return Promise.reject(conEstado('No se pudo conectar con el servicio Norvek.'));
    }
    return global.fetch(url, opciones);
  }

  // Any other request (an outside host, a body that is not JSON, a listing): the page's fetch
  // as it is, resolving with the Response, so every request still leaves from this module.
  function pedir(url, opciones) {
    return llamarFetch(url, opciones);
  }

  async function leerEnvelope(respuesta) {
    let texto;
    try {
      texto = await respuesta.text();
    } catch (e) {
      throw conEstado('No se pudo leer la respuesta del servicio Norvek.', undefined, e);
    }
    return leerJson(texto, respuesta.status);
  }

  function errorDeRed(causa, mensaje) {
    const error = conEstado(mensaje || 'No se pudo conectar con el servicio Norvek.', undefined, causa);
    error.red = true;
    // The browser's own text ("Failed to fetch", "Load failed") is for the service log only.
    error.detalle = causa && causa.message ? String(causa.message) : String(causa || '');
    return error;
  }

  // The one POST of JSON every page script uses. opciones:
  //   cabeceras      extra headers (Content-Type is always JSON); aceptarJson adds Accept
  //   tiempoLimiteMs abort after this many ms; the error carries tiempoAgotado
  //   signal         the caller's own AbortSignal; its abort rejects with cancelado
  //   leer           'json' (default), 'texto' or 'nada' (only the status matters)
  //   completa       resolve with { datos, status, texto } instead of the value alone
  //   fetch          further fetch options (cache, redirect, keepalive)
  // Failures are Errors with a Spanish message: red (no answer), status + cuerpo (non-2xx),
  // respuestaInvalida + cuerpo (not JSON).
  async function postJson(url, cuerpo, opciones = {}) {
    const cabeceras = { ...(opciones.aceptarJson ? CABECERAS_JSON_ACEPTA : CABECERAS_JSON), ...(opciones.cabeceras || {}) };
    const control = typeof global.AbortController === 'function' ? new global.AbortController() : null;
    let agotado = false;
    let reloj = null;
    const externa = opciones.signal || null;
    const alCancelar = () => control && control.abort();
    if (externa) {
      if (externa.aborted) alCancelar();
      else externa.addEventListener('abort', alCancelar, { once: true });
    }
    if (control && Number(opciones.tiempoLimiteMs) > 0) {
      reloj = global.setTimeout(() => {
        agotado = true;
        control.abort();
      }, Number(opciones.tiempoLimiteMs));
    }
    try {
      let respuesta;
      try {
        respuesta = await llamarFetch(url, {
          method: 'POST',
          headers: cabeceras,
          body: JSON.stringify(cuerpo === undefined ? {} : cuerpo),
          ...(opciones.fetch || {}),
          ...(control ? { signal: control.signal } : {}),
        });
      } catch (e) {
        if (agotado) {
          const error = conEstado('El servicio Norvek no respondió dentro del tiempo límite.', undefined, e);
          error.tiempoAgotado = true;
          throw error;
        }
        if (externa && externa.aborted) {
          const error = conEstado('Solicitud cancelada.', undefined, e);
          error.cancelado = true;
          throw error;
        }
        throw errorDeRed(e);
      }
      const leer = opciones.leer || 'json';
      let texto = '';
      if (leer !== 'nada' || !respuesta.ok) {
        try {
          texto = await respuesta.text();
        } catch (e) {
          if (respuesta.ok) {
            if (agotado) {
              const error = conEstado('El servicio Norvek no respondió dentro del tiempo límite.', respuesta.status, e);
              error.tiempoAgotado = true;
              throw error;
            }
            throw conEstado('No se pudo leer la respuesta del servicio Norvek.', respuesta.status, e);
          }
        }
      }
      if (!respuesta.ok) throw errorHttp(respuesta.status, texto);
      let datos;
      if (leer === 'json') {
        datos = leerJson(texto, respuesta.status);
      } else if (leer === 'texto') {
        datos = texto;
      }
      return opciones.completa ? { datos, status: respuesta.status, texto } : datos;
    } finally {
      if (reloj !== null) global.clearTimeout(reloj);
      if (externa) externa.removeEventListener('abort', alCancelar);
    }
  }

  // First form: { token, procedure, parametros } to "EjecutarNorvek" under the base.
  function ejecutar(procedure, parametros, opciones = {}) {
    const token = opciones.token !== undefined ? opciones.token : leerClave('gsempresaglobal') || '';
    const base = opciones.base || baseApi();
    return postJson(
      `${base}EjecutarNorvek`,
      { token: String(token), procedure: String(procedure), parametros: String(parametros ?? '') },
      { aceptarJson: opciones.aceptarJson, fetch: opciones.fetch, tiempoLimiteMs: opciones.tiempoLimiteMs }
    );
  }

  // The limit of a query a sale or the cash closing waits for: long enough for a slow backend,
  // short enough that a silent one gets a message. End-to-end tests may only shorten it.
  const TIEMPO_LIMITE_CONSULTA_MS = 20000;
  function tiempoLimiteConsultaMs() {
    const pruebas = global.__norvekPruebas;
    const ms = pruebas && Number(pruebas.tiempoLimiteConsultaMs);
    return ms > 0 && ms < TIEMPO_LIMITE_CONSULTA_MS ? ms : TIEMPO_LIMITE_CONSULTA_MS;
  }

  // Second form: the stored connection record travels unchanged, with the procedure set.
  function ejecutarV2(procedure, cobservaciones, opciones = {}) {
    const s = almacen();
    const registro = s ? s.leerJson('datosPedido', {}, s.es.objeto) : {};
    const cuerpo = { ...registro, CPROCEDURE: String(procedure), COBSERVACIONES: String(cobservaciones ?? '') };
    const url = `${String(ajustes().API_HOST || '')}/chatrelay/Ejecutarv2`;
    return postJson(url, cuerpo, { aceptarJson: true, fetch: opciones.fetch });
  }

  // A multipart upload (the file route). No headers of our own: the browser writes the
  // multipart boundary. Failures as postJson's: red, status + cuerpo, respuestaInvalida.
  async function postFormulario(url, formulario, opciones = {}) {
    let respuesta;
    try {
      respuesta = await llamarFetch(url, { method: 'POST', body: formulario, ...(opciones.fetch || {}) });
    } catch (e) {
      throw errorDeRed(e);
    }
    let texto = '';
    try {
      texto = await respuesta.text();
    } catch (e) {
      if (respuesta.ok) throw conEstado('No se pudo leer la respuesta del servicio Norvek.', respuesta.status, e);
    }
    if (!respuesta.ok) throw errorHttp(respuesta.status, texto);
    return leerJson(texto, respuesta.status);
  }

  // Dedicated routes under the base ("Login", "ConsultaRucDniV2", "BuscarCodBar", ...).
  async function ruta(nombre, cuerpo, opciones = {}) {
    const base = opciones.base || baseApi();
    let url = `${base}${nombre}`;
    if (opciones.query) {
      const q = new URLSearchParams();
      for (const [k, v] of Object.entries(opciones.query)) q.append(k, v === null || v === undefined ? '' : String(v));
      url += `?${q.toString()}`;
    }
    const metodo = opciones.metodo || (cuerpo === undefined ? 'GET' : 'POST');
    if (metodo === 'GET') {
      let respuesta;
      try {
        respuesta = await llamarFetch(url, { method: 'GET', headers: { Accept: 'application/json' }, ...(opciones.fetch || {}) });
      } catch (e) {
        throw errorDeRed(e);
      }
      if (!respuesta.ok) throw conEstado(`El servicio Norvek respondió HTTP ${respuesta.status}.`, respuesta.status);
      return leerEnvelope(respuesta);
    }
    return postJson(url, cuerpo, { aceptarJson: opciones.aceptarJson, fetch: opciones.fetch, tiempoLimiteMs: opciones.tiempoLimiteMs });
  }

  function esperar(ms) {
    return new Promise((resolve) => global.setTimeout(resolve, ms));
  }

  // The sign-in lists: up to three attempts, retrying only network failures and the statuses
  // a busy or limited service answers with.
  async function ejecutarCatalogoLogin(token, procedure, parametros) {
    let ultimoError = null;
    for (let intento = 0; intento < ESPERAS_CATALOGO_MS.length; intento++) {
      if (ESPERAS_CATALOGO_MS[intento] > 0) await esperar(ESPERAS_CATALOGO_MS[intento]);
      try {
        let respuesta;
        try {
          respuesta = await llamarFetch(`${baseApi()}EjecutarNorvek`, {
            method: 'POST',
            headers: { ...CABECERAS_JSON_ACEPTA },
            body: JSON.stringify({ token: String(token ?? ''), procedure: String(procedure), parametros: String(parametros ?? '') }),
            cache: 'no-store',
            redirect: 'follow',
          });
        } catch (e) {
          // fetch's own network error is not in the user's language.
          const error = conEstado('No se pudo consultar el servicio Norvek.', undefined, e);
          error.red = true;
          throw error;
        }
        if (!respuesta.ok) {
          throw conEstado(`El servicio Norvek respondió HTTP ${respuesta.status}.`, respuesta.status);
        }
        let envelope;
        try {
          envelope = await leerEnvelope(respuesta);
        } catch (e) {
          delete e.status;
          throw e;
        }
        if (!envelope || typeof envelope.Rpta !== 'string') {
          throw conEstado('El servicio Norvek devolvió una respuesta incompleta.');
        }
        return envelope;
      } catch (e) {
        ultimoError = e instanceof Error ? e : conEstado(String(e));
        const quedan = intento < ESPERAS_CATALOGO_MS.length - 1;
        const reintentable = ultimoError.red === true || ESTADOS_REINTENTABLES.has(ultimoError.status);
        if (!quedan || !reintentable) throw ultimoError;
      }
    }
    throw ultimoError || conEstado('No se pudo consultar el servicio Norvek.');
  }

  // Primary then backup base (only the local one in local mode); the backup's answer is
  // returned whatever its status.
  async function fetchNorvek(rutaRelativa, opciones = {}) {
    const bases = esModoLocal() ? [baseLocal()] : [basePrincipal(), String(ajustes().URL_API_NORVEK_RESPALDO || '')];
    let ultimoError = null;
    for (let i = 0; i < bases.length; i++) {
      const ultima = i === bases.length - 1;
      try {
        const respuesta = await llamarFetch(`${bases[i]}${rutaRelativa}`, opciones);
        if (respuesta.ok || ultima) return respuesta;
        ultimoError = conEstado(`El servicio Norvek respondió HTTP ${respuesta.status}.`, respuesta.status);
      } catch (e) {
        ultimoError = e && e.red ? e : errorDeRed(e);
      }
    }
    throw ultimoError || errorDeRed(null);
  }

  // The stock check, over the API host and then the main web host.
  async function fetchValidarStock(opciones = {}) {
    const a = ajustes();
    const direcciones = [`${String(a.API_HOST || '')}/ValidarStock`, `${String(a.WEB_HOST || '')}/ValidarStock`];
    let errorHttp = null;
    let errorRed = null;
    for (let i = 0; i < direcciones.length; i++) {
      const ultima = i === direcciones.length - 1;
      // A silent host must not leave the product dialog on "Cargando…": each try has the
      // queries' limit, its answer's body included (the timer is not stopped by the headers).
      const control = typeof global.AbortController === 'function' ? new global.AbortController() : null;
      if (control) global.setTimeout(() => control.abort(), tiempoLimiteConsultaMs());
      try {
        const respuesta = await llamarFetch(direcciones[i], control ? { ...opciones, signal: control.signal } : opciones);
        if (respuesta.ok || ultima) return respuesta;
        errorHttp = conEstado(`No se pudo consultar el stock (HTTP ${respuesta.status}).`, respuesta.status);
      } catch (e) {
        errorRed = e;
      }
    }
    // A status the primary answered says more than the backup's network failure.
    if (errorHttp) throw errorHttp;
    throw conEstado('No se pudo consultar el stock.', undefined, errorRed || undefined);
  }

  // Reduces an answer step by step: JSON text is parsed, an object with Rpta gives its Rpta.
  function desenvolver(valor, rondas = 3) {
    let actual = valor;
    for (let i = 0; i < rondas; i++) {
      if (typeof actual === 'string') {
        const t = actual.trim();
        if (t.startsWith('{') || t.startsWith('[')) {
          try {
            actual = JSON.parse(t);
            continue;
          } catch (_) {
            return t;
          }
        }
        return actual;
      }
      if (actual && typeof actual === 'object' && !Array.isArray(actual) && 'Rpta' in actual) {
        actual = actual.Rpta;
        continue;
      }
      return actual;
    }
    return actual;
  }

  // Values typed by users never carry the delimiters of the text they go into.
  function limpiarValorUsuario(texto, opciones = {}) {
    const t = texto === null || texto === undefined ? '' : String(texto);
    return opciones.pipeQuoted ? t.replace(/[|¬"]/g, '') : t.replace(/[|¬]/g, '');
  }

  function rptaComoObjeto(envelope) {
    if (!envelope || typeof envelope !== 'object') return null;
    const r = envelope.Rpta;
    if (r && typeof r === 'object' && !Array.isArray(r)) return r;
    if (typeof r === 'string' && r.trim().startsWith('{')) {
      try {
        const o = JSON.parse(r);
        return o && typeof o === 'object' && !Array.isArray(o) ? o : null;
      } catch (_) {
        return null;
      }
    }
    return null;
  }

  // Exito false and success false are the same refusal.
  function esRechazo(envelope) {
    if (!envelope || typeof envelope !== 'object') return true;
    if (envelope.Exito === false || envelope.success === false) return true;
    const interno = rptaComoObjeto(envelope);
    return Boolean(interno && interno.success === false);
  }

  function mensajeRechazo(envelope, porDefecto = 'El servicio Norvek rechazó la operación.') {
    const e = envelope && typeof envelope === 'object' ? envelope : {};
    const interno = rptaComoObjeto(e) || {};
    for (const m of [e.MensajeError, e.Mensaje, e.mensaje, interno.mensaje, interno.MensajeError]) {
      if (typeof m === 'string' && m.trim()) return m.trim();
    }
    return porDefecto;
  }

  // Resolves with the envelope, or throws the refusal's text as an Error.
  function exigirExito(envelope, porDefecto) {
    if (esRechazo(envelope)) {
      const error = new Error(mensajeRechazo(envelope, porDefecto));
      error.envelope = envelope;
      throw error;
    }
    return envelope;
  }

  global.NorvekBackend = Object.freeze({
    ESTADOS_REINTENTABLES: Object.freeze([...ESTADOS_REINTENTABLES]),
    ESPERAS_CATALOGO_MS: Object.freeze([...ESPERAS_CATALOGO_MS]),
    basePrincipal,
    baseLocal,
    baseApi,
    esModoLocal,
    usarBasePrincipal,
    alternarBase,
    postJson,
    postFormulario,
    pedir,
    ejecutar,
    ejecutarV2,
    ruta,
    tiempoLimiteConsultaMs,
    ejecutarCatalogoLogin,
    fetchNorvek,
    fetchValidarStock,
    desenvolver,
    limpiarValorUsuario,
    esRechazo,
    mensajeRechazo,
    exigirExito,
  });
})(typeof window !== 'undefined' ? window : globalThis);

// The device's temporary access to the vendor's assistant backend: the portal's session token
// is exchanged once for an access token, which is kept with its expiry and reused while it
// lasts. The portal token itself is never stored.
(function (global) {
  'use strict';

  const CLAVE_TOKEN = 'norvekBackendAccessToken';
  const CLAVE_EXPIRA = 'norvekBackendAccessExp';
  const MARGEN_MS = 30000;
  const VIDA_POR_DEFECTO_MS = 3300000;
  const MAX_DETALLE_SESION = 300;

  const MENSAJE_VENCIDO =
    'El acceso temporal venció. Abre Ajustes e ingresa nuevamente el token de sesión creado en el portal.';
  // Never authorised on this device (or signed out since): how to get the access.
  const MENSAJE_SIN_ACCESO =
    'Este equipo aún no tiene acceso al asistente de voz. Abre Ajustes, pulsa «Configurar acceso» en «Asistente de ventas por voz» e ingresa el token de sesión creado en el portal.';
  const MENSAJE_BLOQUEADO =
    'El navegador bloqueó la conexión con el backend de Norvek Pro. El servidor debe permitir el origen de esta página.';
  const MENSAJE_SIN_CONEXION = 'No se pudo conectar con el backend de Norvek Pro.';

  function base() {
    const s = global.NorvekSettings || {};
    return String(s.NORVEK_PRO_API_BASE || '').replace(/\/+$/, '');
  }

  function direccion(ruta) {
    const b = base();
    return b ? b + ruta : '';
  }

  // Storage through the shared register (nothing kept without it).
  function leer(clave) {
    const S = global.NorvekStorage;
    return S ? S.leerTexto(clave, null) : null;
  }

  function escribir(clave, valor) {
    const S = global.NorvekStorage;
    return S ? S.escribirTexto(clave, valor) : false;
  }

  function quitar(clave) {
    const S = global.NorvekStorage;
    return S ? S.quitar(clave) : false;
  }

  function limpiarAcceso() {
    quitar(CLAVE_TOKEN);
    quitar(CLAVE_EXPIRA);
  }

  // The access ended (expired, or refused by the backend): the token goes, its expiry stays in
  // the past as the record that this device had one, so the cashier is told it expired rather
  // than how to get a first one. Returns whether there was an access at all.
  function terminarAcceso() {
    const habia = leer(CLAVE_TOKEN) !== null || leer(CLAVE_EXPIRA) !== null;
    quitar(CLAVE_TOKEN);
    if (habia) {
      const expira = Number(leer(CLAVE_EXPIRA));
      escribir(CLAVE_EXPIRA, String(Number.isFinite(expira) && expira > 0 && expira <= Date.now() ? expira : Date.now()));
    }
    return habia;
  }

  function fallo(mensaje, campos) {
    return Object.assign(new Error(mensaje), campos || {});
  }

  function esRedBloqueada(error) {
    if (!error) return false;
    if (error.red === true || error.name === 'TypeError') return true;
    const texto = String((error && (error.detalle || error.message)) || error);
    return /failed to fetch|networkerror/i.test(texto);
  }

  // What the cashier reads for a failed connection or authorisation.
  function mensajeErrorConexion(error) {
    if (esRedBloqueada(error)) return MENSAJE_BLOQUEADO;
    const texto = error && typeof error === 'object' ? error.message : error;
    return texto && String(texto).trim() ? String(texto) : MENSAJE_SIN_CONEXION;
  }

  function texto(v) {
    return typeof v === 'string' && v.trim() ? v.trim() : '';
  }

  // Epoch milliseconds from a declared expiry: a number, numeric text or a date text. Values
  // too small to be milliseconds of this era are seconds (as a token's exp claim is).
  function comoEpochMs(valor) {
    let n = NaN;
    if (typeof valor === 'number') n = valor;
    else if (typeof valor === 'string' && valor.trim()) {
      n = /^\d+(\.\d+)?$/.test(valor.trim()) ? Number(valor.trim()) : Date.parse(valor);
    }
    if (!Number.isFinite(n) || n <= 0) return NaN;
    return n < 1e11 ? n * 1000 : n;
  }

  function expiracionJwt(token) {
    const partes = String(token).split('.');
    const M = global.NorvekMedios;
    const bytes = partes.length < 2 || !M ? null : M.bytesDeBase64(partes[1]);
    if (!bytes) return NaN;
    try {
      const json = typeof global.TextDecoder === 'function' ? new global.TextDecoder().decode(bytes) : String.fromCharCode(...bytes);
      const carga = JSON.parse(json);
      const exp = carga && typeof carga === 'object' ? carga.exp : undefined;
      return typeof exp === 'number' && Number.isFinite(exp) ? exp * 1000 : NaN;
    } catch (_) {
      return NaN;
    }
  }

  function leerJson(textoCuerpo) {
    try {
      const v = JSON.parse(textoCuerpo);
      return v && typeof v === 'object' ? v : null;
    } catch (_) {
      return null;
    }
  }

  function textoFalloBackend(cuerpo) {
    if (!cuerpo) return '';
    const e = cuerpo.error;
    return texto(e && typeof e === 'object' ? e.message : '') || texto(e) || texto(cuerpo.message);
  }

  function tokenGuardadoVigente() {
    const token = leer(CLAVE_TOKEN);
    const expira = Number(leer(CLAVE_EXPIRA));
    return token && Number.isFinite(expira) && expira - Date.now() > MARGEN_MS ? token : null;
  }

  // A valid access token: the stored one while more than 30 s remain, else one exchanged for
  // the portal token given. Fails with an Error whose message is for the cashier.
  async function obtenerAccessToken(tokenSesion) {
    const portal = texto(tokenSesion);
    if (!portal) {
      const guardado = tokenGuardadoVigente();
      if (guardado) return guardado;
    }
    if (!portal) {
      const habia = terminarAcceso();
      throw fallo(habia ? MENSAJE_VENCIDO : MENSAJE_SIN_ACCESO, { accesoVencido: habia, sinAcceso: !habia });
    }
    limpiarAcceso();

    const B = global.NorvekBackend;
    const url = direccion('/auth/exchange');
    if (!B || !url) throw fallo(MENSAJE_SIN_CONEXION);
    let status = 0;
    let cuerpo = null;
    try {
      const r = await B.postJson(url, {}, { cabeceras: { Authorization: 'Bearer ' + portal }, leer: 'texto', completa: true });
      status = r.status;
      cuerpo = leerJson(r.texto);
    } catch (e) {
      if (!e || e.status === undefined) throw fallo(mensajeErrorConexion(e), { red: true, detalle: e && (e.detalle || e.message) });
      status = e.status;
      cuerpo = leerJson(e.cuerpo);
    }
    const datos = cuerpo && cuerpo.data && typeof cuerpo.data === 'object' ? cuerpo.data : cuerpo || {};
    const token = status >= 200 && status < 300 ? texto(datos.accessToken) || texto(datos.access_token) || texto(datos.token) : '';
    if (!token) {
      const motivo =
        textoFalloBackend(datos) ||
        textoFalloBackend(cuerpo) ||
        (status === 401 ? 'La sesión de Norvek venció. Inicia sesión nuevamente.' : 'No se pudo autorizar el equipo (' + status + ').');
      throw fallo(motivo, { status });
    }

    const ahora = Date.now();
    let expira = comoEpochMs(datos.expiresAt ?? datos.expires_at ?? datos.expiration);
    if (!Number.isFinite(expira)) {
      expira = expiracionJwt(token);
      if (!Number.isFinite(expira) || expira <= ahora) expira = ahora + VIDA_POR_DEFECTO_MS;
    }
    escribir(CLAVE_TOKEN, token);
    escribir(CLAVE_EXPIRA, String(Math.round(expira)));
    return token;
  }

  // The realtime session: the WebRTC offer goes to the backend, which answers with the SDP of
  // its peer. Not JSON, so not through the JSON post of the backend-access module.
  async function solicitarSesionRealtime(sdpOferta, opciones = {}) {
    const token = await obtenerAccessToken();
    const url = direccion('/assistant/realtime/session');
    if (!url) throw fallo(MENSAJE_SIN_CONEXION);
    if (opciones.signal && opciones.signal.aborted) throw fallo('Solicitud cancelada.', { cancelado: true });
    let respuesta;
    try {
      respuesta = await global.NorvekBackend.pedir(url, {
        method: 'POST',
        headers: { 'Content-Type': 'application/sdp', Authorization: 'Bearer ' + token },
        body: String(sdpOferta ?? ''),
        ...(opciones.signal ? { signal: opciones.signal } : {}),
      });
    } catch (e) {
      if (e && e.name === 'AbortError') throw fallo('Solicitud cancelada.', { cancelado: true, cause: e });
      throw fallo(mensajeErrorConexion(e), { red: true, detalle: e && e.message, cause: e });
    }
    let cuerpo = '';
    try {
      cuerpo = await respuesta.text();
    } catch (e) {
      if (e && e.name === 'AbortError') throw fallo('Solicitud cancelada.', { cancelado: true, cause: e });
    }
    if (!respuesta.ok) {
      if (respuesta.status === 401) terminarAcceso();
      throw fallo('El backend del asistente respondió ' + respuesta.status + '. ' + cuerpo.slice(0, MAX_DETALLE_SESION), {
        status: respuesta.status,
      });
    }
    return cuerpo;
  }

  global.NorvekBackendAuth = Object.freeze({
    obtenerAccessToken,
    limpiarAcceso,
    mensajeErrorConexion,
    solicitarSesionRealtime,
    direccion,
  });
})(typeof window !== 'undefined' ? window : globalThis);

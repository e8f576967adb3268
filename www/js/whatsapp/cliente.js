// Requests to the messaging gateway. No credential travels: the gateway binds requests to the
// session by its own means. `fetch` is the page's instrumented one (loading pill, service log).
import { cargaDe, errorApiWhatsapp, errorRed, esFallo } from './errores.js';

export const ARCHIVO_NO_DISPONIBLE = 'Archivo no disponible';

// The registrable domain of a host: its last two labels (an address or a one-label host as is).
export function dominioRegistrable(host) {
  const h = String(host || '').toLowerCase();
  if (!h || /^[\d.]+$/.test(h) || h.includes(':')) return h;
  const partes = h.split('.');
  return partes.length <= 2 ? h : partes.slice(-2).join('.');
}

// The socket's address: the API base on ws(s), path "/ws".
export function direccionSocket(apiBase) {
  return String(apiBase || '').replace(/^http(s?):/i, 'ws$1:') + '/ws';
}

export function crearId(cripto = globalThis.crypto) {
  if (cripto && typeof cripto.randomUUID === 'function') return cripto.randomUUID();
  const azar = Math.floor(Math.random() * 0xffffffff).toString(16);
  return 'norvek-' + Date.now() + '-' + azar;
}

// An address literal (IPv4, or IPv6 in brackets) names a machine, never the gateway's domain.
const esLiteralIp = (host) => /^[\d.]+$/.test(host) || host.startsWith('[') || host.includes(':');

export function crearCliente({ apiBase, fetch: fetchDado } = {}) {
  const base = String(apiBase || '').replace(/\/+$/, '');
  let dominio = '';
  let origen = '';
  try {
    const u = new URL(base);
    origen = u.origin;
    // A base on plain http (a development gateway) has no TLS to upgrade its media to.
    if (u.protocol === 'https:' && !esLiteralIp(u.hostname)) dominio = dominioRegistrable(u.hostname);
  } catch (_) {
    dominio = '';
  }

  // Media may come only from the gateway: its own origin, or https on its domain's default port.
  // Anything else would let a message make the window contact another host unasked.
  function esDelGateway(u) {
    if (u.protocol !== 'http:' && u.protocol !== 'https:') return false;
    if (u.username || u.password) return false;
    if (origen && u.origin === origen) return true;
    const host = u.hostname.toLowerCase();
    return Boolean(dominio) && u.protocol === 'https:' && u.port === '' && !esLiteralIp(host) &&
      (host === dominio || host.endsWith('.' + dominio));
  }
  const pedir = (...a) => (fetchDado || globalThis.fetch)(...a);

  async function api(ruta, opciones = {}) {
    const headers = Object.assign({}, opciones.headers || {});
    headers.Accept = 'application/json';
    const cuerpo = opciones.body;
    const esFormulario = typeof FormData !== 'undefined' && cuerpo instanceof FormData;
    const tieneTipo = Object.keys(headers).some((k) => k.toLowerCase() === 'content-type');
    if (cuerpo !== undefined && cuerpo !== null && !esFormulario && !tieneTipo) headers['Content-Type'] = 'application/json';
    let respuesta;
    try {
      respuesta = await pedir(base + ruta, Object.assign({}, opciones, { headers }));
    } catch (causa) {
      throw errorRed(causa);
    }
    if (respuesta.status === 204) return undefined;
    let objeto = {};
    try {
      const crudo = await respuesta.text();
      objeto = crudo ? JSON.parse(crudo) : {};
    } catch (_) {
      objeto = {};
    }
    if (objeto === null || typeof objeto !== 'object') objeto = {};
    if (esFallo(objeto, respuesta.status)) {
      throw errorApiWhatsapp(objeto, respuesta.status, 'El servicio respondió HTTP ' + respuesta.status + '.');
    }
    return cargaDe(objeto);
  }

  // The address to load a message's media from, or '' when it is not the gateway's.
  function resolverUrlMedia(url) {
    const valor = String(url === null || url === undefined ? '' : url).trim();
    if (!valor) return '';
    const absoluta = /^https?:\/\//i.test(valor);
    // Another scheme (data:, file:, javascript:, ftp:) or a host-relative "//host" is not ours.
    if (!absoluta && (/^[a-z][a-z0-9+.-]*:/i.test(valor) || valor.startsWith('//'))) return '';
    try {
      const u = new URL(absoluta ? valor : base + valor);
      const host = u.hostname.toLowerCase();
      if (dominio && u.port === '' && (host === dominio || host.endsWith('.' + dominio))) u.protocol = 'https:';
      return esDelGateway(u) ? u.toString() : '';
    } catch (_) {
      return '';
    }
  }

  async function apiArchivo(url) {
    const direccion = resolverUrlMedia(url);
    if (!direccion) throw new Error(ARCHIVO_NO_DISPONIBLE);
    let respuesta;
    try {
      respuesta = await pedir(direccion, { headers: { Accept: '*/*' } });
    } catch (causa) {
      throw errorRed(causa);
    }
    if (!(respuesta.status >= 200 && respuesta.status < 300)) {
      throw new Error('No se pudo cargar el archivo (' + respuesta.status + ').');
    }
    return respuesta.blob();
  }

  const rutaMedioPredeterminada = (id) => '/media/' + encodeURIComponent(String(id || ''));

  return Object.freeze({ base, dominio, api, apiArchivo, resolverUrlMedia, rutaMedioPredeterminada });
}

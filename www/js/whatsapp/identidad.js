// Who is who on WhatsApp: phone numbers, session names, JIDs, the device's JID-phone map and the
// merging of duplicate contacts.
import { sinInvisibles } from './texto.js';

export const CLAVE_ACCESO = 'norvekWhatsAppAccesoSesion';
export const CLAVE_MAPA_JID = 'norvekWhatsAppJidPhoneMap';
export const MAX_MAPA_JID = 300;
export const TEXTO_PENDIENTE = 'Esperando que WhatsApp entregue el teléfono real del contacto';

// Digits only; nine digits starting with 9 are a Peruvian mobile and get 51; valid with 10–15.
export function normalizarTelefonoWhatsapp(valor) {
  let d = String(valor === null || valor === undefined ? '' : valor).replace(/\D/g, '');
  if (/^9\d{8}$/.test(d)) d = '51' + d;
  return /^\d{10,15}$/.test(d) ? d : '';
}

export function normalizarEmpresa(valor) {
  return String(valor === null || valor === undefined ? '' : valor)
    .trim()
    .replace(/\s+/g, ' ')
    .slice(0, 60)
    .trim();
}

export function nombreSesion(telefono, empresa) {
  const t = normalizarTelefonoWhatsapp(telefono);
  const e = normalizarEmpresa(empresa);
  return t && e ? t + ' - ' + e : '';
}

export function formaComparacion(nombre) {
  return String(nombre || '')
    .trim()
    .replace(/\s*-\s*/g, ' - ')
    .replace(/\s+/g, ' ')
    .toLocaleLowerCase('es');
}

export function mismoNombreSesion(a, b) {
  const fa = formaComparacion(a);
  return fa !== '' && fa === formaComparacion(b);
}

// "+51 987654321 - Bodega" → { phone, companyName, nombre } or null.
export function descomponerNombreSesionWhatsapp(texto) {
  const limpio = String(texto || '').trim().replace(/\s+/g, ' ');
  const m = /^\+?(\d{10,15}) ?- ?(.+)$/.exec(limpio);
  if (!m) return null;
  const phone = normalizarTelefonoWhatsapp(m[1]);
  const companyName = normalizarEmpresa(m[2]);
  const nombre = nombreSesion(phone, companyName);
  return phone && companyName && nombre ? { phone, companyName, nombre } : null;
}

export function leerAccesoSesionWhatsapp(storage) {
  let objeto;
  try {
    objeto = JSON.parse(storage.getItem(CLAVE_ACCESO));
  } catch (_) {
    return null;
  }
  if (!objeto || typeof objeto !== 'object') return null;
  const phone = normalizarTelefonoWhatsapp(objeto.phone);
  const companyName = normalizarEmpresa(objeto.companyName);
  const nombre = nombreSesion(phone, companyName);
  return nombre ? { phone, companyName, nombre } : null;
}

export function guardarAccesoSesionWhatsapp(storage, acceso) {
  try {
    storage.setItem(CLAVE_ACCESO, JSON.stringify({ phone: acceso.phone, companyName: acceso.companyName }));
  } catch (_) {
    /* a full store keeps the previous record */
  }
}

// The session whose registered name matches and whose phone, when it has one, is the access phone.
export function elegirSesion(carga, acceso) {
  const lista = Array.isArray(carga) ? carga : (carga && (carga.items || carga.sessions)) || [];
  if (!Array.isArray(lista) || !acceso) return null;
  for (const s of lista) {
    if (!s || typeof s !== 'object') continue;
    const nombre = String(s.name || s.deviceName || '').trim();
    const tel = normalizarTelefonoWhatsapp(s.phone);
    if (mismoNombreSesion(nombre, acceso.nombre) && (!tel || tel === acceso.phone)) return s;
  }
  return null;
}

// ---- JIDs ------------------------------------------------------------------------------------

export const jidDe = (item) => String((item && (item.jid || item.id)) || '');
export const esJidGrupo = (jid) => /@g\.us$/i.test(String(jid || ''));
export const esJidTelefono = (jid) => /@s\.whatsapp\.net$/i.test(String(jid || ''));
export const esJidDispositivo = (jid) => /@lid$/i.test(String(jid || ''));
export const esGrupoWhatsapp = (item) => esJidGrupo(jidDe(item));

export function telefonoDeJid(jid) {
  return esJidTelefono(jid) ? normalizarTelefonoWhatsapp(String(jid).split('@')[0]) : '';
}

// ---- the device's JID → phone map, last 300 by first insertion --------------------------------

export function leerMapaJid(storage) {
  try {
    const v = JSON.parse(storage.getItem(CLAVE_MAPA_JID));
    if (v && typeof v === 'object' && !Array.isArray(v)) return v;
  } catch (_) {
    /* damaged: empty map */
  }
  return {};
}

export function guardarEnMapaJid(storage, pares) {
  const mapa = leerMapaJid(storage);
  let cambio = false;
  for (const [jid, telefono] of pares) {
    const t = normalizarTelefonoWhatsapp(telefono);
    if (!jid || !t || mapa[jid] === t) continue;
    mapa[jid] = t; // an existing key keeps its place
    cambio = true;
  }
  if (!cambio) return mapa;
  const entradas = Object.entries(mapa);
  const recorte = Object.fromEntries(entradas.slice(Math.max(0, entradas.length - MAX_MAPA_JID)));
  try {
    storage.setItem(CLAVE_MAPA_JID, JSON.stringify(recorte));
  } catch (_) {
    /* keep going with the numbers in memory */
  }
  return recorte;
}

export function telefonoItem(item, mapa = {}) {
  if (!item) return '';
  const jid = jidDe(item);
  return (
    normalizarTelefonoWhatsapp(item.phone) ||
    (jid && Object.prototype.hasOwnProperty.call(mapa, jid) ? normalizarTelefonoWhatsapp(mapa[jid]) : '') ||
    telefonoDeJid(jid)
  );
}

// The name shown, searched and sorted by: without invisible characters, so a name made of them
// alone counts as none.
export function nombreItem(item) {
  for (const campo of ['title', 'name', 'pushName', 'phone']) {
    const v = item && item[campo];
    const limpio = v === undefined || v === null ? '' : sinInvisibles(v);
    if (limpio.trim()) return limpio;
  }
  return esGrupoWhatsapp(item) ? 'Grupo de WhatsApp' : 'Contacto de WhatsApp';
}

export function esContactoEnviable(item, mapa = {}) {
  return esGrupoWhatsapp(item) || telefonoItem(item, mapa) !== '';
}

export function telefonoVisible(item, mapa = {}) {
  if (esGrupoWhatsapp(item)) {
    const n = Number(item.participantCount);
    return n > 0 ? globalThis.NorvekPalabras.contar(n, 'participante', 'participantes') : 'Grupo de WhatsApp';
  }
  const t = telefonoItem(item, mapa);
  return t ? '+' + t : TEXTO_PENDIENTE;
}

// Returns [resolved item, [jid, phone] to remember or null].
export function resolverIdentidad(item, mapa = {}) {
  if (!item || esGrupoWhatsapp(item)) return [item, null];
  const t = telefonoItem(item, mapa);
  if (!t) return [item, null];
  const jid = jidDe(item);
  return [Object.assign({}, item, { phone: t, sendable: true }), jid ? [jid, t] : null];
}

const fechaNum = (v) => {
  const n = v ? new Date(v).getTime() : 0;
  return Number.isFinite(n) ? n : 0;
};

// Merges items that are the same person or group; keeps first-appearance order.
export function deduplicarContactos(items, mapa = {}) {
  const orden = [];
  const porClave = new Map();
  (Array.isArray(items) ? items : []).forEach((crudo, i) => {
    if (!crudo || typeof crudo !== 'object') return;
    const [item] = resolverIdentidad(crudo, mapa);
    const jid = jidDe(item);
    const tel = telefonoItem(item, mapa);
    const clave = esJidGrupo(jid) ? 'grupo:' + jid : tel ? 'telefono:' + tel : jid ? 'jid:' + jid : 'anonimo:' + i;
    const previo = porClave.get(clave);
    if (!previo) {
      orden.push(clave);
      porClave.set(clave, item);
      return;
    }
    const nuevoGana = fechaNum(item.lastMessageAt) >= fechaNum(previo.lastMessageAt);
    const base = nuevoGana ? item : previo;
    const complemento = nuevoGana ? previo : item;
    const fusion = Object.assign({}, complemento, base);
    const conJidTelefono = [base, complemento].find((x) => esJidTelefono(jidDe(x)) && telefonoItem(x, mapa));
    fusion.jid = conJidTelefono ? jidDe(conJidTelefono) : jidDe(base) || jidDe(complemento);
    fusion.phone = telefonoItem(base, mapa) || telefonoItem(complemento, mapa) || base.phone || complemento.phone;
    fusion.sendable = Boolean(base.sendable || complemento.sendable);
    fusion.unreadCount = Math.max(Number(base.unreadCount) || 0, Number(complemento.unreadCount) || 0);
    porClave.set(clave, fusion);
  });
  return orden.map((c) => porClave.get(c));
}

// The JIDs a message names, for learning its sender's real number.
export function referenciasMensaje(m) {
  const key = m && m.key && typeof m.key === 'object' ? m.key : {};
  return [m.jid, m.chatJid, m.senderJid, m.senderLid, m.remoteJid, key.remoteJid, key.participant]
    .filter((v) => typeof v === 'string' && v.trim())
    .map((v) => v.trim());
}

export const TEXTO_GRUPO_INVALIDO = 'El grupo no tiene un identificador de WhatsApp válido.';
export const TEXTO_SIN_NUMERO = 'El contacto no tiene un número de WhatsApp válido con código de país.';

// The `to` of a send: a group JID or the 10–15 digits of a person.
export function destinoEnvio(crudo, mapa = {}) {
  const [item] = resolverIdentidad(crudo, mapa);
  const jid = jidDe(item);
  if (esJidGrupo(jid)) {
    if (!/^[^@\s]+@g\.us$/i.test(jid)) throw new Error(TEXTO_GRUPO_INVALIDO);
    return jid;
  }
  if (item && item.sendable === false) throw new Error(TEXTO_PENDIENTE);
  const tel = normalizarTelefonoWhatsapp(item && item.phone) || telefonoDeJid(jid);
  if (!/^\d{10,15}$/.test(tel)) throw new Error(esJidDispositivo(jid) ? TEXTO_PENDIENTE : TEXTO_SIN_NUMERO);
  return tel;
}

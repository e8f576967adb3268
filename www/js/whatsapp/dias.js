// Dates of the WhatsApp window in Lima time, built by hand (the webview's es-PE data varies),
// and the order of a conversation's messages with their day separators.

const DIAS = ['domingo', 'lunes', 'martes', 'miércoles', 'jueves', 'viernes', 'sábado'];
const MESES = [
  'enero', 'febrero', 'marzo', 'abril', 'mayo', 'junio',
  'julio', 'agosto', 'septiembre', 'octubre', 'noviembre', 'diciembre',
];
const dos = (n) => String(n).padStart(2, '0');

function partesLima(valor) {
  if (valor === null || valor === undefined || valor === '') return null;
  const d = valor instanceof Date ? valor : new Date(valor);
  if (Number.isNaN(d.getTime())) return null;
  return globalThis.NorvekHoraLima.partes(d);
}

// Lima has kept UTC−5 without summer time since 1994, so the day needs no zone data; this runs
// once per message of a conversation.
const DESFASE_LIMA_MS = 5 * 3600000;
export function claveDiaPeru(valor) {
  if (valor === null || valor === undefined || valor === '') return 'sin-fecha';
  const t = valor instanceof Date ? valor.getTime() : new Date(valor).getTime();
  return Number.isFinite(t) ? new Date(t - DESFASE_LIMA_MS).toISOString().slice(0, 10) : 'sin-fecha';
}

export function etiquetaDiaPeru(valor, ahora = Date.now()) {
  const p = partesLima(valor);
  if (!p) return 'Fecha no disponible';
  const clave = claveDiaPeru(valor);
  if (clave === claveDiaPeru(ahora)) return 'Hoy';
  if (clave === claveDiaPeru(ahora - 86400000)) return 'Ayer';
  const dia = DIAS[new Date(Date.UTC(p.anio, p.mes - 1, p.dia)).getUTCDay()];
  const texto = `${dia}, ${dos(p.dia)} de ${MESES[p.mes - 1]} de ${p.anio}`;
  return texto.charAt(0).toUpperCase() + texto.slice(1);
}

function hora12(p) {
  const h = p.hora % 12 === 0 ? 12 : p.hora % 12;
  return `${dos(h)}:${dos(p.minuto)} ${p.hora < 12 ? 'a. m.' : 'p. m.'}`;
}

export function fechaHoraPeru(valor) {
  const p = partesLima(valor);
  return p ? `${dos(p.dia)}/${dos(p.mes)}/${p.anio}, ${hora12(p)}` : 'Fecha no disponible';
}

export function fechaCorta(valor, ahora = Date.now()) {
  const p = partesLima(valor);
  if (!p) return '';
  return claveDiaPeru(valor) === claveDiaPeru(ahora) ? hora12(p) : `${dos(p.dia)}/${dos(p.mes)}`;
}

// A day entry's label, read at noon in Lima so no zone moves it to another day.
export function etiquetaEntradaDia(entrada, ahora = Date.now()) {
  const base = etiquetaDiaPeru(String(entrada.day) + 'T12:00:00-05:00', ahora);
  const n = Number(entrada.messageCount);
  return n > 0 ? `${base} · ${globalThis.NorvekPalabras.contar(n, 'mensaje', 'mensajes')}` : base;
}

// Days without `day` and repeated days (the first kept) are dropped.
export function unirDias(previos, recibidos) {
  const vistos = new Set();
  const salida = [];
  for (const d of [...previos, ...(Array.isArray(recibidos) ? recibidos : [])]) {
    if (!d || typeof d !== 'object' || !d.day || vistos.has(String(d.day))) continue;
    vistos.add(String(d.day));
    salida.push(d);
  }
  return salida;
}

const fechaNum = (v) => {
  const n = v ? new Date(v).getTime() : 0;
  return Number.isFinite(n) ? n : 0;
};

export function claveMensaje(m) {
  return m.clientMessageId || m.client_message_id || m.whatsappId || m.id || '';
}

// Repeats dropped (first wins), sorted by date, and a separator before each new Lima day:
// [{ separador: label } | { mensaje }].
export function ordenarConSeparadores(items, ahora = Date.now()) {
  const vistos = new Set();
  const unicos = [];
  for (const m of Array.isArray(items) ? items : []) {
    if (!m || typeof m !== 'object') continue;
    const clave = claveMensaje(m);
    if (clave) {
      if (vistos.has(clave)) continue;
      vistos.add(clave);
    }
    unicos.push(m);
  }
  const orden = unicos.map((m, i) => [fechaNum(m.createdAt), i, m]);
  orden.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const salida = [];
  let diaPrevio = null;
  for (const [, , m] of orden) {
    const dia = claveDiaPeru(m.createdAt);
    if (dia !== diaPrevio) {
      salida.push({ separador: etiquetaDiaPeru(m.createdAt, ahora) });
      diaPrevio = dia;
    }
    salida.push({ mensaje: m });
  }
  return salida;
}

// Accents decomposed and dropped, lower case, trimmed: "Acción" and "accion" meet.
export function normalizarBusqueda(texto) {
  return String(texto || '')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .trim();
}

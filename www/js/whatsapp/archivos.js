// Attachments: admitted types and their names, voice-note detection and the WAV encoder used
// where the webview has no media recorder.

export const MAX_ADJUNTOS_WHATSAPP = 5;
export const MAX_DURACION_AUDIO_MS = 60000;
// WhatsApp's own ceiling for media; larger files are refused before any upload.
export const MAX_BYTES_ADJUNTO = 16 * 1024 * 1024;

export const TIPOS_MULTIMEDIA_ADMITIDOS = Object.freeze({
  'image/jpeg': { ext: '.jpg', reconocidas: ['.jpg', '.jpeg'] },
  'image/png': { ext: '.png', reconocidas: ['.png'] },
  'image/webp': { ext: '.webp', reconocidas: ['.webp'] },
  'video/mp4': { ext: '.mp4', reconocidas: ['.mp4'] },
  'audio/ogg': { ext: '.ogg', reconocidas: ['.ogg'] },
  'audio/opus': { ext: '.opus', reconocidas: ['.opus'] },
  'audio/mpeg': { ext: '.mp3', reconocidas: ['.mp3'] },
  'audio/mp4': { ext: '.m4a', reconocidas: ['.m4a'] },
  'audio/wav': { ext: '.wav', reconocidas: ['.wav'] },
  'application/pdf': { ext: '.pdf', reconocidas: ['.pdf'] },
});

const ALIAS = Object.freeze({
  'audio/x-m4a': 'audio/mp4',
  'audio/m4a': 'audio/mp4',
  'audio/mp3': 'audio/mpeg',
  'audio/x-mp3': 'audio/mpeg',
  'audio/x-wav': 'audio/wav',
  'video/x-mp4': 'video/mp4',
});

export function extensionDe(nombre) {
  const m = /(\.[a-z0-9]+)$/.exec(String(nombre || '').toLowerCase());
  return m ? m[1] : '';
}

function tipoPorExtension(ext) {
  for (const [tipo, datos] of Object.entries(TIPOS_MULTIMEDIA_ADMITIDOS)) if (datos.reconocidas.includes(ext)) return tipo;
  return '';
}

// { tipo, extension, declarado, admitido }
export function datosArchivoWhatsApp(archivo) {
  const extension = extensionDe(archivo && archivo.name);
  const declarado = String((archivo && archivo.type) || '').toLowerCase().split(';')[0].trim();
  let tipo = ALIAS[declarado] || declarado;
  if (!tipo || tipo === 'application/octet-stream') tipo = tipoPorExtension(extension);
  return { tipo, extension, declarado, admitido: Object.prototype.hasOwnProperty.call(TIPOS_MULTIMEDIA_ADMITIDOS, tipo) };
}

// The name the gateway sees: the base name plus the extension of the type.
export function nombrePreparado(nombre, tipo) {
  const base = String(nombre || '').replace(/\.[^.]*$/, '') || 'archivo-norvek';
  return base + TIPOS_MULTIMEDIA_ADMITIDOS[tipo].ext;
}

// Refusal text for files not admitted, or '' when all passed.
export function textoNoAdmitidos(notados) {
  if (!notados.length) return '';
  if (notados.some((n) => String(n).toLowerCase().includes('webm'))) {
    return 'El backend actualizado no admite WebM. Usa MP4 para video u OGG/Opus para audio.';
  }
  return 'Formato no admitido por WhatsApp Norvek: ' + notados.join(', ') + '.';
}

// Told when files were left out at the attachment limit; `agregados` is how many went in.
export function textoLimiteAdjuntos(agregados) {
  const verbo = Number(agregados) === 1 ? 'agregó' : 'agregaron';
  return `Se ${verbo} ${globalThis.NorvekPalabras.contar(agregados, 'archivo', 'archivos')}. El límite es ${MAX_ADJUNTOS_WHATSAPP} adjuntos.`;
}

export function valorNotado(archivo, datos) {
  return datos.declarado || datos.extension || (archivo && archivo.name) || 'desconocido';
}

const OGGS = [0x4f, 0x67, 0x67, 0x53];
const OPUS_HEAD = [0x4f, 0x70, 0x75, 0x73, 0x48, 0x65, 0x61, 0x64];

// From the first 96 bytes: { ogg, opus }.
export function detectarOggOpus(bytes) {
  const b = bytes instanceof Uint8Array ? bytes.subarray(0, 96) : new Uint8Array(0);
  const ogg = b.length >= 4 && OGGS.every((v, i) => b[i] === v);
  let opus = false;
  for (let i = 0; i + OPUS_HEAD.length <= b.length && !opus; i++) {
    opus = OPUS_HEAD.every((v, j) => b[i + j] === v);
  }
  return { ogg, opus };
}

// Mono 16-bit PCM WAV from float sample blocks.
export function codificarAudioWav(fragmentos, sampleRate) {
  const bloques = Array.isArray(fragmentos) ? fragmentos : [fragmentos];
  const n = bloques.reduce((s, f) => s + (f ? f.length : 0), 0);
  const buffer = new ArrayBuffer(44 + 2 * n);
  const v = new DataView(buffer);
  const ascii = (o, t) => {
    for (let i = 0; i < t.length; i++) v.setUint8(o + i, t.charCodeAt(i));
  };
  const tasa = Math.round(Number(sampleRate)) || 48000;
  ascii(0, 'RIFF');
  v.setUint32(4, 36 + 2 * n, true);
  ascii(8, 'WAVE');
  ascii(12, 'fmt ');
  v.setUint32(16, 16, true);
  v.setUint16(20, 1, true);
  v.setUint16(22, 1, true);
  v.setUint32(24, tasa, true);
  v.setUint32(28, tasa * 2, true);
  v.setUint16(32, 2, true);
  v.setUint16(34, 16, true);
  ascii(36, 'data');
  v.setUint32(40, 2 * n, true);
  let o = 44;
  for (const f of bloques) {
    if (!f) continue;
    for (let i = 0; i < f.length; i++) {
      const x = Number.isFinite(f[i]) ? Math.max(-1, Math.min(1, f[i])) : 0;
      v.setInt16(o, Math.trunc(x < 0 ? x * 32768 : x * 32767), true);
      o += 2;
    }
  }
  return new Uint8Array(buffer);
}

// Name and type of a voice note: always OGG named ".ogg".
// An attachment's size as the summary shows it: megabytes with two decimals, or kilobytes with
// one under 0.01 MB, where megabytes would read "0.00 MB".
export function textoTamano(bytes) {
  const n = Number(bytes) || 0;
  if (n <= 0) return '';
  if (n < 0.01 * 1048576) return Math.max(0.1, Math.round(n / 102.4) / 10).toFixed(1) + ' kB';
  // eslint-disable-next-line no-restricted-syntax -- a file size, not money
  return (n / 1048576).toFixed(2) + ' MB';
}

export function nombreNotaVoz(nombre) {
  return (String(nombre || '').replace(/\.[^.]*$/, '') || 'audio-norvek') + '.ogg';
}

// A device-busy capture failure (the microphone held by another capture).
export function esDispositivoOcupado(error) {
  const t = (String((error && error.name) || '') + ' ' + String((error && error.message) || '')).toLowerCase();
  return /notreadable|trackstarterror|could not start audio|audio source|hardware|device.*busy/.test(t);
}

// The cashier's words for a failed capture of `recurso` ("el micrófono" or "la cámara"): the
// page's shared wording (NorvekMedios) when it is loaded, never the engine's own text
// ("Invalid constraint"). A busy microphone names what in this window may be holding it.
export function mensajeCaptura(error, recurso) {
  const camara = /cámara/.test(String(recurso));
  if (!camara && esDispositivoOcupado(error)) {
    return 'El micrófono está ocupado por otra captura o aplicación. Cierra la cámara, el asistente de voz u otra app que esté grabando y vuelve a intentarlo.';
  }
  const medios = globalThis.NorvekMedios;
  if (medios && typeof medios.mensajeErrorMedios === 'function') return medios.mensajeErrorMedios(error, camara ? 'camara' : 'microfono');
  const t = (String((error && error.name) || '') + ' ' + String((error && error.message) || error || '')).toLowerCase();
  if (/notallowed|permission|denied|securityerror/.test(t)) {
    return 'Norvek Pro no tiene permiso para usar ' + recurso + '. Permite el acceso cuando el equipo lo pida y vuelve a intentarlo.';
  }
  return 'No se pudo usar ' + recurso + '. Revisa que esté conectado al equipo y vuelve a intentarlo.';
}

'use strict';
// The WhatsApp centre's pure rules: numbers and session names, JIDs and the device's map,
// contact merging, Lima days, attachment types and the WAV encoder.
const test = require('node:test');
const assert = require('node:assert');
const { importarWhatsApp } = require('../helpers/whatsapp-modulos');
const { cargarEn } = require('../helpers/load-script');

class Almacen {
  constructor(d = {}) {
    this.d = new Map(Object.entries(d));
  }
  getItem(k) {
    return this.d.has(k) ? this.d.get(k) : null;
  }
  setItem(k, v) {
    this.d.set(k, String(v));
  }
}

test('phone numbers and typed session names', async () => {
  const id = await importarWhatsApp('identidad.js');
  for (const [entrada, esperado] of [
    ['987 654 321', '51987654321'],
    ['+51 987-654-321', '51987654321'],
    ['887654321', ''],
    ['12345', ''],
    ['1234567890123456', ''],
    ['441234567890', '441234567890'],
    [null, ''],
  ]) assert.strictEqual(id.normalizarTelefonoWhatsapp(entrada), esperado, String(entrada));

  for (const [entrada, esperado] of [
    ['+51987654321-Bodega  Don   Pepe', '51987654321 - Bodega Don Pepe'],
    ['  51987654321   -   bodega ', '51987654321 - bodega'],
    ['987654321 - Bodega', null],
    ['51987654321 - ', null],
    ['51987654321 Bodega', null],
    ['51987654321 - ' + 'x'.repeat(70), '51987654321 - ' + 'x'.repeat(60)],
  ]) {
    const r = id.descomponerNombreSesionWhatsapp(entrada);
    assert.strictEqual(r ? r.nombre : null, esperado, entrada);
  }
  assert.ok(id.mismoNombreSesion('51987654321-BODEGA  Ñandú', '51987654321 - bodega ñandú'));
});

test('the session is taken only when its name matches and its phone is absent or ours', async () => {
  const id = await importarWhatsApp('identidad.js');
  const acceso = id.descomponerNombreSesionWhatsapp('51987654321 - Bodega');
  const ajena = { id: 'a', name: '51987654321 - Bodega', phone: '51911111111' };
  const sinTel = { id: 'b', deviceName: '51987654321-bodega' };
  const propia = { id: 'c', name: '51987654321 - Bodega', phone: '+51 987654321' };
  assert.strictEqual(id.elegirSesion([ajena, sinTel], acceso).id, 'b');
  assert.strictEqual(id.elegirSesion({ items: [ajena, propia] }, acceso).id, 'c');
  assert.strictEqual(id.elegirSesion({ sessions: [ajena] }, acceso), null);
  assert.strictEqual(id.elegirSesion('basura', acceso), null);
});

test('access record: normalised on read, damaged values are no record', async () => {
  const id = await importarWhatsApp('identidad.js');
  for (const [crudo, esperado] of [
    [JSON.stringify({ phone: '987654321', companyName: '  Mi   Tienda ' }), '51987654321 - Mi Tienda'],
    [JSON.stringify({ phone: '123', companyName: 'x' }), null],
    [JSON.stringify({ phone: '51987654321', companyName: '   ' }), null],
    ['{roto', null],
    ['null', null],
  ]) {
    const r = id.leerAccesoSesionWhatsapp(new Almacen({ norvekWhatsAppAccesoSesion: crudo }));
    assert.strictEqual(r ? r.nombre : null, esperado, crudo);
  }
});

test('JID kinds, phones, names and recipients', async () => {
  const id = await importarWhatsApp('identidad.js');
  const mapa = { 'abc@lid': '51911222333' };
  for (const [item, telefono, nombre, enviable, destino] of [
    [{ jid: '51987654321@s.whatsapp.net' }, '51987654321', 'Contacto de WhatsApp', true, '51987654321'],
    [{ id: '120363@g.us', participantCount: 3 }, '', 'Grupo de WhatsApp', true, '120363@g.us'],
    [{ jid: 'xyz@lid', pushName: 'Ana' }, '', 'Ana', false, 'Esperando que WhatsApp entregue el teléfono real del contacto'],
    [{ jid: 'abc@lid', title: '', name: 'Luis' }, '51911222333', 'Luis', true, '51911222333'],
    [{ jid: 'raro@host', phone: '51944555666' }, '51944555666', '51944555666', true, '51944555666'],
    [{ jid: 'raro@host' }, '', 'Contacto de WhatsApp', false, 'El contacto no tiene un número de WhatsApp válido con código de país.'],
    [{ jid: 'mal grupo@g.us' }, '', 'Grupo de WhatsApp', true, 'El grupo no tiene un identificador de WhatsApp válido.'],
    [{ jid: '51987654321@s.whatsapp.net', sendable: false }, '51987654321', 'Contacto de WhatsApp', true, '51987654321'],
    // invisible characters are no part of a name, and a name of nothing else is none
    [{ jid: '51911000111@s.whatsapp.net', pushName: 'Rosa\u200bQuispe\u200f' }, '51911000111', 'RosaQuispe', true, '51911000111'],
    [{ jid: '51911000111@s.whatsapp.net', name: '\u2060\ufeff\u200d', pushName: 'Ana' }, '51911000111', 'Ana', true, '51911000111'],
  ]) {
    const etiqueta = JSON.stringify(item);
    assert.strictEqual(id.telefonoItem(item, mapa), telefono, etiqueta);
    assert.strictEqual(id.nombreItem(item), nombre, etiqueta);
    assert.strictEqual(id.esContactoEnviable(item, mapa), enviable, etiqueta);
    if (/^\d|@g\.us$/.test(destino) && !destino.includes(' ')) assert.strictEqual(id.destinoEnvio(item, mapa), destino, etiqueta);
    else assert.throws(() => id.destinoEnvio(item, mapa), { message: destino }, etiqueta);
  }
  assert.strictEqual(id.telefonoVisible({ jid: 'g@g.us', participantCount: 4 }), '4 participantes');
  assert.strictEqual(id.telefonoVisible({ jid: 'x@lid' }), 'Esperando que WhatsApp entregue el teléfono real del contacto');
});

test('counted words of the WhatsApp centre read in the singular for one', async () => {
  const [dias, id, ar, imp, cot] = await Promise.all(
    ['dias.js', 'identidad.js', 'archivos.js', 'importacion.js', 'cotizaciones.js'].map((m) => importarWhatsApp(m)),
  );
  const ahora = Date.parse('2026-12-16T15:00:00Z');
  const textos = (r) => imp.textosImportacion(r);
  for (const [caso, texto, esperado] of [
    ['day with one message', dias.etiquetaEntradaDia({ day: '2026-12-16', messageCount: 1 }, ahora), 'Hoy · 1 mensaje'],
    ['day with a counted text', dias.etiquetaEntradaDia({ day: '2026-12-16', messageCount: '1' }, ahora), 'Hoy · 1 mensaje'],
    ['day with two', dias.etiquetaEntradaDia({ day: '2026-12-15', messageCount: 2 }, ahora), 'Ayer · 2 mensajes'],
    ['day without a count', dias.etiquetaEntradaDia({ day: '2026-12-16', messageCount: 0 }, ahora), 'Hoy'],
    ['group of one', id.telefonoVisible({ jid: 'g@g.us', participantCount: 1 }), '1 participante'],
    ['group of four', id.telefonoVisible({ jid: 'g@g.us', participantCount: 4 }), '4 participantes'],
    ['one file in at the limit', ar.textoLimiteAdjuntos(1), 'Se agregó 1 archivo. El límite es 5 adjuntos.'],
    ['none in at the limit', ar.textoLimiteAdjuntos(0), 'Se agregaron 0 archivos. El límite es 5 adjuntos.'],
    ['three in at the limit', ar.textoLimiteAdjuntos(3), 'Se agregaron 3 archivos. El límite es 5 adjuntos.'],
    [
      'import of one of each',
      textos({ contactsResolved: 1, groupsImported: 1, groupParticipantsProcessed: 1 }).estado,
      'Importación finalizada: 1 contacto identificado, 1 grupo importado y 1 participante procesado.',
    ],
    [
      'import of several',
      textos({ contactsResolved: 12, groupsImported: 0, groupParticipantsProcessed: 40 }).estado,
      'Importación finalizada: 12 contactos identificados, 0 grupos importados y 40 participantes procesados.',
    ],
    ['import notice, one contact', textos({ contactsResolved: 1, groupsImported: 2 }).aviso, 'Importación finalizada: 1 contacto y 2 grupos actualizados desde WhatsApp.'],
    ['import without an answer', textos(null).aviso, 'Importación finalizada: 0 contactos y 0 grupos actualizados desde WhatsApp.'],
    [
      'one product into a sale of one line',
      cot.preguntaUsarParaVenta(1, 'COT-1', 1),
      '¿Deseas copiar 1 producto de COT-1 al punto de venta? Se agregarán al producto que ya tienes. La cotización seguirá guardada y la caja no cambiará hasta emitir.',
    ],
    [
      'two products into a sale of three lines',
      cot.preguntaUsarParaVenta(2, 'COT-2', 3),
      '¿Deseas copiar 2 productos de COT-2 al punto de venta? Se agregarán a los 3 productos que ya tienes. La cotización seguirá guardada y la caja no cambiará hasta emitir.',
    ],
    [
      'one product into an empty sale',
      cot.preguntaUsarParaVenta(1, 'COT-3', 0),
      '¿Deseas copiar 1 producto de COT-3 al punto de venta? La cotización seguirá guardada y la caja no cambiará hasta emitir.',
    ],
  ]) assert.strictEqual(texto, esperado, caso);
});

test('the JID map keeps the last 300 by first insertion; a changed number keeps its place', async () => {
  const id = await importarWhatsApp('identidad.js');
  const almacen = new Almacen({ norvekWhatsAppJidPhoneMap: '[1,2]' });
  assert.deepStrictEqual(id.leerMapaJid(almacen), {});
  for (let i = 0; i < 300; i++) id.guardarEnMapaJid(almacen, [[`j${i}@lid`, String(51900000000 + i)]]);
  id.guardarEnMapaJid(almacen, [['j0@lid', '51999999999']]);
  assert.strictEqual(id.leerMapaJid(almacen)['j0@lid'], '51999999999');
  id.guardarEnMapaJid(almacen, [['nuevo@lid', '51988888888']]);
  const mapa = id.leerMapaJid(almacen);
  assert.strictEqual(Object.keys(mapa).length, 300);
  assert.ok(!('j0@lid' in mapa), 'the earliest JID is evicted by the 301st');
  assert.strictEqual(Object.keys(mapa)[0], 'j1@lid');
  assert.strictEqual(mapa['nuevo@lid'], '51988888888');
});

test('a contact reported under a linked-device and a phone JID is listed once, merged', async () => {
  const id = await importarWhatsApp('identidad.js');
  const lista = [
    { jid: 'abc@lid', phone: '51987654321', lastMessage: 'nuevo', lastMessageAt: '2026-12-15T10:00:00Z', unreadCount: 1 },
    { jid: 'g1@g.us', title: 'Grupo' },
    { jid: '51987654321@s.whatsapp.net', name: 'Pepe', lastMessage: 'viejo', lastMessageAt: '2026-12-14T10:00:00Z', unreadCount: 4 },
    { jid: 'solo@lid', pushName: 'Sin número' },
    { title: 'anónimo 1' },
    { title: 'anónimo 2' },
  ];
  const r = id.deduplicarContactos(lista, {});
  assert.deepStrictEqual(r.map((x) => x.jid || x.title), ['51987654321@s.whatsapp.net', 'g1@g.us', 'solo@lid', 'anónimo 1', 'anónimo 2']);
  assert.strictEqual(r[0].lastMessage, 'nuevo');
  assert.strictEqual(r[0].name, 'Pepe');
  assert.strictEqual(r[0].unreadCount, 4);
  assert.strictEqual(r[0].sendable, true);
  assert.strictEqual(r[2].sendable, undefined);
});

test('Lima days across midnight UTC, whatever the device zone', async () => {
  const dias = await importarWhatsApp('dias.js');
  const ahora = Date.parse('2026-12-16T15:00:00Z'); // 10:00 on the 16th in Lima
  for (const [instante, clave, etiqueta] of [
    ['2026-12-15T04:30:00Z', '2026-12-14', 'Lunes, 14 de diciembre de 2026'],
    ['2026-12-15T05:10:00Z', '2026-12-15', 'Ayer'],
    ['2026-12-16T00:30:00Z', '2026-12-15', 'Ayer'],
    ['2026-12-16T05:00:00Z', '2026-12-16', 'Hoy'],
    ['no es fecha', 'sin-fecha', 'Fecha no disponible'],
  ]) {
    assert.strictEqual(dias.claveDiaPeru(instante), clave, instante);
    assert.strictEqual(dias.etiquetaDiaPeru(instante, ahora), etiqueta, instante);
  }
  assert.strictEqual(dias.fechaHoraPeru('2026-12-15T04:30:00Z'), '14/12/2026, 11:30 p. m.');
  assert.strictEqual(dias.fechaHoraPeru(''), 'Fecha no disponible');
  assert.strictEqual(dias.fechaCorta('2026-12-16T17:05:00Z', ahora), '12:05 p. m.');
  assert.strictEqual(dias.fechaCorta('2026-12-15T04:30:00Z', ahora), '14/12');
  assert.strictEqual(dias.etiquetaEntradaDia({ day: '2026-12-01', messageCount: 3 }, ahora), 'Martes, 01 de diciembre de 2026 · 3 mensajes');
});

test('a conversation: repeats dropped, sorted, one separator per Lima day', async () => {
  const dias = await importarWhatsApp('dias.js');
  const ahora = Date.parse('2026-12-20T15:00:00Z');
  const filas = dias.ordenarConSeparadores(
    [
      { id: 'b', clientMessageId: 'c2', text: '00:10', createdAt: '2026-12-15T05:10:00Z' },
      { id: 'a', text: '23:30', createdAt: '2026-12-15T04:30:00Z' },
      { id: 'b2', clientMessageId: 'c2', text: 'repetido', createdAt: '2026-12-15T05:11:00Z' },
      { text: 'sin clave 1', createdAt: '2026-12-15T05:20:00Z' },
      { text: 'sin clave 2', createdAt: '2026-12-15T05:20:00Z' },
      null,
    ],
    ahora,
  );
  assert.deepStrictEqual(
    filas.map((f) => f.separador || f.mensaje.text),
    ['Lunes, 14 de diciembre de 2026', '23:30', 'Martes, 15 de diciembre de 2026', '00:10', 'sin clave 1', 'sin clave 2'],
  );
  assert.ok(dias.normalizarBusqueda('  Acción ').includes(dias.normalizarBusqueda('accion')));
});

test('attachment types: aliases, extensions, refusals', async () => {
  const ar = await importarWhatsApp('archivos.js');
  for (const [nombre, tipo, admitido, tipoFinal, nombreFinal] of [
    ['CANCION.MP3', 'audio/x-mp3', true, 'audio/mpeg', 'CANCION.mp3'],
    ['foto.JPEG', '', true, 'image/jpeg', 'foto.jpg'],
    ['doc', 'application/pdf', true, 'application/pdf', 'doc.pdf'],
    ['.pdf', 'application/octet-stream', true, 'application/pdf', 'archivo-norvek.pdf'],
    ['nota.ogg', 'audio/ogg; codecs=opus', true, 'audio/ogg', 'nota.ogg'],
    ['clip.webm', 'audio/webm', false],
    ['pagina.html', 'text/html', false],
    ['script.svg', 'image/svg+xml', false],
  ]) {
    const d = ar.datosArchivoWhatsApp({ name: nombre, type: tipo });
    assert.strictEqual(d.admitido, admitido, nombre);
    if (admitido) {
      assert.strictEqual(d.tipo, tipoFinal, nombre);
      assert.strictEqual(ar.nombrePreparado(nombre, d.tipo), nombreFinal, nombre);
    }
  }
  assert.strictEqual(ar.textoNoAdmitidos(['audio/webm', 'text/html']), 'El backend actualizado no admite WebM. Usa MP4 para video u OGG/Opus para audio.');
  assert.strictEqual(ar.textoNoAdmitidos(['text/html', '.exe']), 'Formato no admitido por WhatsApp Norvek: text/html, .exe.');
});

test('voice notes need an OGG container carrying Opus in the first 96 bytes', async () => {
  const ar = await importarWhatsApp('archivos.js');
  const cabecera = (...partes) => new Uint8Array(Buffer.concat(partes.map((p) => Buffer.from(p))));
  const relleno = Buffer.alloc(24);
  assert.deepStrictEqual(ar.detectarOggOpus(cabecera('OggS', relleno, 'OpusHead')), { ogg: true, opus: true });
  assert.deepStrictEqual(ar.detectarOggOpus(cabecera('OggS', relleno, 'vorbis')), { ogg: true, opus: false });
  assert.deepStrictEqual(ar.detectarOggOpus(cabecera('OggS', Buffer.alloc(90), 'OpusHead')), { ogg: true, opus: false });
  assert.deepStrictEqual(ar.detectarOggOpus(cabecera('ftypM4A ')), { ogg: false, opus: false });
  assert.strictEqual(ar.nombreNotaVoz('grabacion.opus'), 'grabacion.ogg');
  assert.strictEqual(ar.nombreNotaVoz(''), 'audio-norvek.ogg');
});

test('WAV encoder: 44-byte header and clamped 16-bit samples', async () => {
  const ar = await importarWhatsApp('archivos.js');
  const bytes = ar.codificarAudioWav([new Float32Array([1, -1]), new Float32Array([0.5, -0.5, 2, -3, 0])], 44100);
  const b = Buffer.from(bytes);
  assert.strictEqual(b.length, 44 + 2 * 7);
  assert.strictEqual(b.toString('ascii', 0, 4), 'RIFF');
  assert.strictEqual(b.readUInt32LE(4), 36 + 14);
  assert.strictEqual(b.toString('ascii', 8, 16), 'WAVEfmt ');
  assert.deepStrictEqual([b.readUInt32LE(16), b.readUInt16LE(20), b.readUInt16LE(22)], [16, 1, 1]);
  assert.deepStrictEqual([b.readUInt32LE(24), b.readUInt32LE(28), b.readUInt16LE(32), b.readUInt16LE(34)], [44100, 88200, 2, 16]);
  assert.strictEqual(b.toString('ascii', 36, 40), 'data');
  assert.strictEqual(b.readUInt32LE(40), 14);
  assert.strictEqual(b.readUInt16LE(44), 0x7fff);
  assert.strictEqual(b.readUInt16LE(46), 0x8000);
  const muestras = [];
  for (let o = 44; o < b.length; o += 2) muestras.push(b.readInt16LE(o));
  assert.deepStrictEqual(muestras, [32767, -32768, 16383, -16384, 32767, -32768, 0]);
});

test('capture failures in Spanish: no device, refused, busy, other; never the engine\'s text', async () => {
  const ar = await importarWhatsApp('archivos.js');
  cargarEn(globalThis, ['js/norvek-medios.js']);
  const M = globalThis.NorvekMedios.MENSAJES;
  const OCUPADO = 'El micrófono está ocupado por otra captura o aplicación. Cierra la cámara, el asistente de voz u otra app que esté grabando y vuelve a intentarlo.';
  for (const [error, recurso, esperado] of [
    // WebKit's answer on a machine without a microphone.
    [{ name: 'OverconstrainedError', message: 'Invalid constraint' }, 'el micrófono', M.microfono.sinDispositivo],
    [{ name: 'NotFoundError', message: 'Requested device not found' }, 'el micrófono', M.microfono.sinDispositivo],
    [{ name: 'NotAllowedError', message: 'Permission denied' }, 'el micrófono', M.microfono.sinPermiso],
    [{ name: 'NotReadableError', message: 'Could not start audio source' }, 'el micrófono', OCUPADO],
    [{ name: 'NotReadableError', message: 'Could not start video source' }, 'la cámara', M.camara.ocupado],
    [{ name: 'OverconstrainedError', message: 'Invalid constraint' }, 'la cámara', M.camara.sinDispositivo],
    [new Error('algo raro'), 'el micrófono', M.microfono.otro],
  ]) assert.strictEqual(ar.mensajeCaptura(error, recurso), esperado, error.message);
  assert.ok(ar.esDispositivoOcupado({ name: 'Error', message: 'Device is busy' }));

  // Without the shared helper the words are still Spanish and the engine's text stays out.
  const medios = globalThis.NorvekMedios;
  delete globalThis.NorvekMedios;
  try {
    assert.strictEqual(
      ar.mensajeCaptura({ name: 'OverconstrainedError', message: 'Invalid constraint' }, 'el micrófono'),
      'No se pudo usar el micrófono. Revisa que esté conectado al equipo y vuelve a intentarlo.',
    );
    assert.match(ar.mensajeCaptura({ name: 'NotAllowedError', message: 'x' }, 'la cámara'), /^Norvek Pro no tiene permiso para usar la cámara\./);
  } finally {
    globalThis.NorvekMedios = medios;
  }
});

test('outside text: bidi overrides removed, only http(s) becomes a link', async () => {
  const tx = await importarWhatsApp('texto.js');
  assert.strictEqual(tx.sinControlesBidi('factura\u202Efdp.exe'), 'facturafdp.exe');
  const invisibles = '\u200b\u200c\u200d\u200e\u200f\u2060\u2061\u2062\u2063\u2064\ufeff\u061c';
  assert.strictEqual(tx.sinInvisibles('Ro' + invisibles + 'sa\u202eQ uispe'), 'RosaQ uispe');
  // Only the listed ones: a no-break space, an accent and U+2065 (unassigned) stay.
  assert.strictEqual(tx.sinInvisibles('Jos\u00e9\u00a0\u2065Ñ'), 'Jos\u00e9\u00a0\u2065Ñ');
  // Message texts keep the joiner of an emoji sequence.
  assert.strictEqual(tx.sinControlesBidi('\u{1F469}\u200d\u{1F373}'), '\u{1F469}\u200d\u{1F373}');
  assert.deepStrictEqual(tx.trozosConEnlaces('mira https://a.test/x?y=1). y javascript:alert(1) <b>'), [
    { texto: 'mira ' },
    { enlace: 'https://a.test/x?y=1' },
    { texto: '). y javascript:alert(1) <b>' },
  ]);
  assert.deepStrictEqual(tx.trozosConEnlaces('JAVASCRIPT://x%0aalert(1)'), [{ texto: 'JAVASCRIPT://x%0aalert(1)' }]);
});

test('the chat list line: the text, else the kind of the last message seen, else a generic attachment', async () => {
  const r = await importarWhatsApp('resumen.js');
  const a = '2026-12-15T15:00:00.000Z';
  const visto = (m) => r.masReciente(null, Object.assign({ createdAt: a }, m));
  for (const [nombre, item, conocido, esperado] of [
    ['text', { lastMessage: '  Hola  ', lastMessageAt: a }, null, { texto: 'Hola', icono: '' }],
    ['no message at all', { lastMessage: '' }, null, { texto: 'Sin mensajes', icono: '' }],
    ['a PDF', { lastMessageAt: a }, visto({ type: 'document', media: { mimeType: 'application/pdf' } }), { texto: 'Documento', icono: 'bi-file-earmark-text' }],
    ['a voice note', { lastMessageAt: a }, visto({ type: 'ptt', media: {} }), { texto: 'Audio', icono: 'bi-mic' }],
    ['audio known by its type only', { lastMessageAt: a }, visto({ media: { mimeType: 'audio/ogg' } }), { texto: 'Audio', icono: 'bi-mic' }],
    ['a photo', { lastMessageAt: a }, visto({ type: 'image' }), { texto: 'Imagen', icono: 'bi-image' }],
    ['a video', { lastMessageAt: a }, visto({ media: { mimeType: 'video/mp4' } }), { texto: 'Video', icono: 'bi-camera-video' }],
    ['a second of rounding', { lastMessageAt: '2026-12-15T15:00:00.900Z' }, visto({ type: 'image' }), { texto: 'Imagen', icono: 'bi-image' }],
    ['a newer message not seen', { lastMessageAt: '2026-12-15T15:05:00Z' }, visto({ type: 'image' }), { texto: 'Archivo adjunto', icono: 'bi-paperclip' }],
    ['nothing seen', { lastMessageAt: a }, undefined, { texto: 'Archivo adjunto', icono: 'bi-paperclip' }],
    ['a text message seen', { lastMessageAt: a }, visto({ type: 'text' }), { texto: 'Archivo adjunto', icono: 'bi-paperclip' }],
  ]) assert.deepStrictEqual(r.lineaChat(item, conocido), esperado, nombre);

  // A status event without date does not replace what was seen.
  const foto = visto({ type: 'image' });
  assert.strictEqual(r.masReciente(foto, { status: 'read' }), foto);
  assert.strictEqual(r.masReciente(foto, { type: 'audio', createdAt: '2026-12-15T16:00:00Z' }).clase, 'audio');
});

test('attachment sizes: megabytes with two decimals, kilobytes under 0.01 MB', async () => {
  const ar = await importarWhatsApp('archivos.js');
  for (const [bytes, texto] of [
    [0, ''],
    [undefined, ''],
    [1, '0.1 kB'],
    [3009, '2.9 kB'],
    [10485, '10.2 kB'],
    [10486, '0.01 MB'],
    [1572864, '1.50 MB'],
  ]) assert.strictEqual(ar.textoTamano(bytes), texto, String(bytes));
});

test('the audio player\'s time: played, then the length once known, never a negative or zero length', async () => {
  const r = await importarWhatsApp('reproductor-audio.js');
  for (const [actual, duracion, texto] of [
    [0, NaN, '0:00'],
    [0, Infinity, '0:00'],
    [-0, 0, '0:00'],
    [1.7, NaN, '0:01'],
    [0, 2.11, '0:00 / 0:02'],
    [0, 0.4, '0:00 / 0:01'],
    [61.2, 125.6, '1:01 / 2:06'],
    [NaN, 12, '0:00 / 0:12'],
  ]) assert.strictEqual(r.textoTiempo(actual, duracion), texto, `${actual} ${duracion}`);
});

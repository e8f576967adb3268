// The gateway's answers read as values: payload, failure, coded Spanish texts, send confirmation.

export const TEXTOS_CODIGO = Object.freeze({
  WHATSAPP_SESSION_NOT_FOUND: 'La sesión de WhatsApp ya no existe. Ingresa nuevamente su nombre exacto.',
  WHATSAPP_IMPORT_ALREADY_RUNNING: 'Ya existe una importación de WhatsApp en curso.',
  WHATSAPP_IMPORT_INTERRUPTED:
    'La importación fue interrumpida. Espera a que la conexión se estabilice y vuelve a intentarlo.',
  WHATSAPP_IMPORT_EMPTY: 'Selecciona contactos, grupos o ambos para importar.',
  QR_ALREADY_PENDING: 'Ya existe un código QR pendiente para esta sesión.',
  SESSION_ALREADY_CONNECTED: 'La sesión ya se encuentra conectada.',
  INVALID_COMPANY_NAME: 'Ingresa un nombre de empresa válido de hasta 80 caracteres.',
  IDEMPOTENCY_CONFLICT: 'El identificador del mensaje ya fue usado para otro contenido.',
  WHATSAPP_RECIPIENT_NOT_FOUND: 'WhatsApp no encontró al destinatario. Revisa el número del contacto.',
  WHATSAPP_GROUP_NOT_FOUND: 'La sesión Norvek ya no pertenece a este grupo de WhatsApp.',
  WHATSAPP_COMPANION_RESTRICTED:
    'WhatsApp restringió temporalmente los envíos desde dispositivos vinculados. No se reintentará automáticamente.',
  WHATSAPP_NOT_CONNECTED: 'WhatsApp no está conectado. Solicita a un administrador que revise la vinculación.',
  WHATSAPP_TRANSPORT_INVALID: 'El backend intentó usar un transporte distinto de Norvek Pro. El envío fue bloqueado.',
});

export const TEXTO_SIN_CONEXION = 'No se pudo conectar con el backend. Revisa la conexión y la configuración CORS.';

const esObjeto = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const texto = (v) => (typeof v === 'string' && v.trim() ? v : '');

// The payload is the own member `data` when present (even null), else the whole answer.
export function cargaDe(objeto) {
  if (!esObjeto(objeto)) return objeto === undefined ? {} : objeto;
  return Object.prototype.hasOwnProperty.call(objeto, 'data') ? objeto.data : objeto;
}

export function esFallo(objeto, status) {
  return !(status >= 200 && status < 300) || (esObjeto(objeto) && objeto.ok === false);
}

export function codigoDe(objeto) {
  if (!esObjeto(objeto)) return '';
  if (esObjeto(objeto.error) && texto(objeto.error.code)) return objeto.error.code;
  return texto(objeto.code);
}

// error.message, else error as text, else message, else the default.
export function mensajeRespuesta(objeto, predeterminado) {
  if (esObjeto(objeto)) {
    if (esObjeto(objeto.error) && texto(objeto.error.message)) return objeto.error.message;
    if (texto(objeto.error)) return objeto.error;
    if (texto(objeto.message)) return objeto.message;
  }
  return predeterminado;
}

export function errorApiWhatsapp(resultado, status, predeterminado) {
  const codigo = codigoDe(resultado);
  const error = new Error(TEXTOS_CODIGO[codigo] || mensajeRespuesta(resultado, predeterminado));
  error.codigo = codigo || undefined;
  error.code = codigo || undefined;
  error.httpStatus = status;
  // A server error or a timeout may come after the gateway stored the message (a proxy's 502):
  // the send is retried under the same idempotency key, as when no answer came at all.
  error.puedeHaberLlegado = status === 408 || status >= 500;
  return error;
}

// The request may or may not have reached the gateway: `sinRespuesta` lets a send be retried
// under the same idempotency key.
export function errorRed(causa) {
  const mensaje = String((causa && causa.message) || causa || '');
  const error = new Error(/failed to fetch|networkerror/i.test(mensaje) ? TEXTO_SIN_CONEXION : mensaje || TEXTO_SIN_CONEXION);
  error.sinRespuesta = true;
  return error;
}

export function validarTransporteNorvek(datos, contexto) {
  const fuente = esObjeto(datos) && esObjeto(datos.whatsapp) ? datos.whatsapp : datos;
  const transporte = esObjeto(fuente) ? String(fuente.transport || '').toLowerCase() : '';
  if (transporte === 'norvek_pro') return;
  const error = new Error(
    'El backend no confirmó el transporte seguro norvek_pro' + (contexto ? ' al ' + contexto : '') + '.',
  );
  error.codigo = 'WHATSAPP_TRANSPORT_INVALID';
  error.code = 'WHATSAPP_TRANSPORT_INVALID';
  throw error;
}

export function mensajeEstadoEnvio(estado) {
  switch (estado) {
    case 'read':
      return 'Leído.';
    case 'delivered':
      return 'Entregado.';
    case 'sent':
      return 'Enviado.';
    case 'queued':
    case 'pending':
      return 'Enviando…';
    case 'failed':
    case 'error':
      return 'No enviado.';
    default:
      return 'WhatsApp registró el mensaje con estado: ' + estado + '.';
  }
}

function detalleFallo(datos) {
  if (esObjeto(datos.error) && texto(datos.error.message)) return datos.error.message;
  if (texto(datos.error)) return datos.error;
  return texto(datos.reason);
}

// Reads a send answer; `registrar(nivel, detalle)` writes the service-log line.
// Returns { status, id, whatsappId } or throws with the Spanish reason.
export function evaluarRespuestaEnvio(resultado, clientMessageId, registrar) {
  const raiz = esObjeto(resultado) ? resultado : {};
  const datos = esObjeto(raiz.message) ? raiz.message : raiz;
  // The transport may be stated beside the message or on the answer itself.
  const conTransporte = datos.transport || esObjeto(datos.whatsapp) ? datos : raiz;
  validarTransporteNorvek(conTransporte, 'enviar el mensaje');
  const status = String(datos.status || datos.state || '').toLowerCase();
  const id = datos.id || datos.messageId || null;
  const whatsappId = datos.whatsappId || datos.whatsapp_id || null;
  const detalle = detalleFallo(datos);
  if (typeof registrar === 'function') {
    registrar(status === 'failed' ? 'ERROR' : 'INFO', {
      clientMessageId: clientMessageId || null,
      id,
      whatsappId,
      status: status || null,
      error: detalle || null,
    });
  }
  if (status === 'failed' || status === 'error') throw new Error(detalle || 'WhatsApp rechazó el mensaje.');
  if (!id && !whatsappId) {
    throw new Error('El backend aceptó la petición, pero no confirmó el identificador del mensaje de WhatsApp.');
  }
  if (!status) throw new Error('El backend creó el mensaje, pero no informó si quedó enviado o en cola.');
  return { status, id, whatsappId };
}

// QR polling: one request at a time, the next 2000 ms after the last settled, stopping on any
// state but connecting/reconnecting/qr_required, on connected, or at the third failure in a row.

export const INTERVALO_QR_MS = 2000;
export const MAX_ERRORES_QR = 3;
const CONTINUAN = new Set(['connecting', 'reconnecting', 'qr_required']);

/**
 * consultar(): Promise<qr payload>; pintar(qr); alConectar(); alFallar(error, consecutivos);
 * alDetenerPorErrores(); temporizador { set, clear }.
 */
export function crearConsultaQr(op) {
  const reloj = op.temporizador || { set: (f, ms) => setTimeout(f, ms), clear: (t) => clearTimeout(t) };
  let temporizador = null;
  let inicio = 0;
  let errores = 0;
  let turno = 0;

  function detener() {
    if (temporizador) reloj.clear(temporizador);
    temporizador = null;
    inicio = 0;
    errores = 0;
    turno++;
  }

  async function ciclo(miTurno) {
    if (miTurno !== turno || !inicio) return;
    let qr;
    try {
      qr = await op.consultar();
    } catch (error) {
      if (miTurno !== turno) return;
      errores++;
      op.alFallar(error, errores);
      if (errores >= MAX_ERRORES_QR) {
        detener();
        op.alDetenerPorErrores();
        return;
      }
      temporizador = reloj.set(() => ciclo(miTurno), INTERVALO_QR_MS);
      return;
    }
    if (miTurno !== turno) return;
    errores = 0;
    const estado = qr && typeof qr === 'object' ? String(qr.state || '') : '';
    op.pintar(qr || {});
    if (estado === 'connected') {
      detener();
      await op.alConectar();
      return;
    }
    if (!CONTINUAN.has(estado)) {
      detener();
      return;
    }
    if (miTurno === turno) temporizador = reloj.set(() => ciclo(miTurno), INTERVALO_QR_MS);
  }

  function iniciar() {
    detener();
    inicio = Date.now();
    return ciclo(turno);
  }

  return Object.freeze({
    iniciar,
    detener,
    get activa() {
      return inicio !== 0;
    },
    get errores() {
      return errores;
    },
  });
}

// Whether a QR payload shows a current code, and the placeholder text for it.
export function leerQr(datos, ahora = Date.now()) {
  const d = datos && typeof datos === 'object' ? datos : {};
  const estado = String(d.state || '');
  const tieneImagen = typeof d.dataUrl === 'string' && d.dataUrl.startsWith('data:image/');
  let vigente = true;
  if (d.expiresAt !== undefined && d.expiresAt !== null && d.expiresAt !== '') {
    const t = new Date(d.expiresAt).getTime();
    vigente = Number.isFinite(t) && t > ahora;
  }
  const actual = estado === 'qr_required' && tieneImagen && vigente;
  let texto;
  if (actual) texto = 'Escanea este código desde WhatsApp.';
  else if (estado === 'qr_required' && tieneImagen) texto = 'El código QR venció. Genera uno nuevo.';
  else {
    texto =
      {
        connecting: 'Preparando código QR…',
        reconnecting: 'Reconectando con WhatsApp…',
        connected: 'WhatsApp conectado.',
        logged_out: 'No hay un QR disponible. Genera uno nuevo.',
        disconnected: 'No hay un QR disponible. Genera uno nuevo.',
        error: 'No hay un QR disponible. Genera uno nuevo.',
      }[estado] || 'Esperando respuesta de WhatsApp…';
  }
  return { actual, texto, expira: actual && d.expiresAt ? d.expiresAt : null };
}

export const ESTADOS_SESION = Object.freeze({
  connected: ['Conectado', 'text-bg-success'],
  creating: ['Preparando QR', 'text-bg-secondary'],
  connecting: ['Conectando', 'text-bg-warning'],
  qr_required: ['Requiere QR', 'text-bg-secondary'],
  reconnecting: ['Reconectando', 'text-bg-warning'],
  disconnected: ['Desconectado', 'text-bg-secondary'],
  logged_out: ['Sesión cerrada', 'text-bg-secondary'],
  error: ['Error', 'text-bg-secondary'],
});

export function etiquetaEstado(estado) {
  return ESTADOS_SESION[estado] || ['Disponible', 'text-bg-secondary'];
}

// The voice sales assistant of the sale page (window.NorvekVoiceAssistant): the push-to-talk
// button, the status pill, the comprehension panel, the proposal and credential dialogs and
// the settings card, bound to the session (voz/sesion.js) and the proposals (voz/propuestas.js).
// Transcripts and product names only ever reach the page as text.
import { crearSesionVoz } from './voz/sesion.js';
import { crearPropuestas } from './voz/propuestas.js';
import { COMPRENSION, ESTADO, panelVisible } from './voz/reglas.js';

const global = window;
const doc = global.document;
const $ = (id) => doc.getElementById(id);
const T = global.NorvekVoiceTools;
const Auth = global.NorvekBackendAuth;
const CLAVE_HABILITADO = 'norvekAsistenteVozHabilitado';
const CLAVE_OBSOLETA = 'norvekAsistenteVozUrl';

function leer(clave) {
  return global.NorvekStorage.leerTexto(clave, null);
}

// Storage full or blocked: the switch still works for this page.
function escribir(clave, valor) {
  global.NorvekStorage.escribirTexto(clave, valor);
}

const habilitado = () => leer(CLAVE_HABILITADO) !== 'false';

function leerCatalogo() {
  const crudo = leer('productos');
  if (!crudo) return [];
  try {
    const v = JSON.parse(crudo);
    return Array.isArray(v) ? v : [];
  } catch (_) {
    return [];
  }
}

function registrarLog(nivel, titulo, detalle, origen) {
  if (typeof global.norvekRegistrarLogServicio !== 'function') return;
  try {
    global.norvekRegistrarLogServicio(nivel, titulo, detalle, origen);
  } catch (_) {
    /* the log never stops the assistant */
  }
}

function mostrarAviso(mensaje, titulo, bloqueante) {
  const F = global.NorvekFeedback;
  if (bloqueante && F && typeof F.vibrarBloqueo === 'function') {
    try {
      F.vibrarBloqueo();
    } catch (_) {
      /* no vibrator */
    }
  }
  const texto = String(mensaje ?? '');
  global.NorvekVista.alertar(texto, titulo || 'Asistente de ventas');
}

function hablarLocalmente(texto) {
  const voz = global.speechSynthesis;
  if (!voz || typeof global.SpeechSynthesisUtterance !== 'function' || !texto) return;
  try {
    voz.cancel();
    const u = new global.SpeechSynthesisUtterance(String(texto));
    u.lang = 'es-PE';
    u.rate = 1;
    voz.speak(u);
  } catch (_) {
    /* no voice on this machine */
  }
}

function callar() {
  try {
    if (global.speechSynthesis) global.speechSynthesis.cancel();
  } catch (_) {
    /* nothing spoken */
  }
}

// ---- displays --------------------------------------------------------------------------

let ultimoEstado = { texto: ESTADO.espera, activo: false };

function actualizarEstado(e) {
  ultimoEstado = e;
  const pill = $('estadoAsistenteVoz');
  if (pill) {
    pill.textContent = e.texto;
    pill.hidden = !e.activo;
    pill.classList.toggle('activo', !!e.activo);
  }
  const linea = $('estadoConexionVozAjustes');
  if (linea) linea.textContent = e.texto;
  const boton = $('btnasistentevoz');
  if (boton) {
    boton.classList.toggle('norvek-voz-presionado', !!e.presionado);
    boton.setAttribute('aria-pressed', e.presionado ? 'true' : 'false');
    boton.title = e.presionado ? 'Suelta para analizar la orden' : 'Mantén presionado para hablar con el asistente';
  }
  const detener = $('btnDetenerAsistenteVoz');
  if (detener) detener.disabled = !e.puedeDetener;
}

const CAMPOS = ['vozEscuchado', 'vozIntencion', 'vozAccion'];

function actualizarComprension(campos) {
  const [escuchado, intencion, accion, estado] = campos || [];
  [escuchado, intencion, accion].forEach((v, i) => {
    const el = $(CAMPOS[i]);
    if (el && v !== undefined && v !== null) el.textContent = String(v);
  });
  const chip = $('vozEstadoChip');
  if (chip && estado !== undefined && estado !== null) chip.textContent = String(estado);
  // The options of "Hay varias coincidencias" belong to that reading only.
  const opciones = $('vozOpciones');
  if (opciones && estado !== undefined && estado !== null && estado !== 'Elige una opción') {
    opciones.replaceChildren();
    opciones.hidden = true;
  }
  const panel = $('panelInterpretacionVoz');
  if (panel) {
    panel.hidden = !panelVisible(estado, !panel.hidden);
    if (estado !== undefined && estado !== null) panel.classList.toggle('escuchando', estado === 'Escuchando');
  }
}

// ---- dialogs ---------------------------------------------------------------------------

function modal(id) {
  const el = $(id);
  const B = global.bootstrap;
  return el && B && B.Modal ? B.Modal.getOrCreateInstance(el, { backdrop: 'static', keyboard: false }) : null;
}

const sesion = crearSesionVoz({
  RTCPeerConnection: global.RTCPeerConnection,
  medios: () => (global.navigator && global.navigator.mediaDevices) || null,
  setTimeout: (f, ms) => global.setTimeout(f, ms),
  clearTimeout: (h) => global.clearTimeout(h),
  auth: Auth,
  habilitado,
  catalogo: leerCatalogo,
  configuracion: () => {
    const catalogo = leerCatalogo();
    return T.crearConfiguracionSesion(catalogo, T.leerContextoPos(doc, global.NorvekStorage.area(), catalogo));
  },
  procesarTranscripcion: (texto) => propuestas.procesarTranscripcionLocal(texto),
  ejecutarHerramienta: (llamada) => propuestas.ejecutarHerramienta(llamada),
  crearAudio: () => {
    const a = doc.createElement('audio');
    a.autoplay = true;
    a.muted = true;
    a.hidden = true;
    a.setAttribute('aria-hidden', 'true');
    a.dataset.norvekVoz = 'remoto';
    doc.body.appendChild(a);
    return a;
  },
  hablar: hablarLocalmente,
  callar,
  estado: actualizarEstado,
  comprension: actualizarComprension,
  aviso: mostrarAviso,
  log: registrarLog,
  mensajeMicrofono: (e) => (global.NorvekMedios ? global.NorvekMedios.mensajeErrorMedios(e, 'microfono') : ''),
});

const propuestas = crearPropuestas({
  doc,
  herramientas: T,
  catalogo: leerCatalogo,
  almacen: global.NorvekStorage.area(),
  comprension: actualizarComprension,
  estado: (texto, activo) => sesion.actualizarEstado(texto, activo),
  hablar: hablarLocalmente,
  log: registrarLog,
  aviso: mostrarAviso,
  usarItems: (items) => global.norvekUsarItemsVenta(items),
  pausarMicrofono: (si) => sesion.pausarMicrofono(si),
  abrirDialogo: () => {
    const m = modal('modalPropuestaVoz');
    if (m) m.show();
  },
  cerrarDialogo: () => {
    const m = modal('modalPropuestaVoz');
    if (m) m.hide();
  },
});

// The credential dialog: the portal token is used once and never stored.
function configurar() {
  sesion.detener();
  const campo = $('txtTokenSesionPortal');
  campo.value = '';
  campo.type = 'password';
  campo.disabled = false;
  $('btnConfirmarTokenSesion').disabled = false;
  fijarToggleToken(false);
  mensajeCredencial('', false);
  const m = modal('modalCredencialAsistente');
  // The dialog takes focus itself once shown; the field gets it back then.
  $('modalCredencialAsistente').addEventListener('shown.bs.modal', () => campo.focus(), { once: true });
  if (m) m.show();
  global.NorvekVista.enfocarLuego(campo, 250);
}

function fijarToggleToken(visible) {
  const b = $('btnMostrarTokenSesion');
  const etiqueta = visible ? 'Ocultar token de sesión' : 'Mostrar token de sesión';
  b.setAttribute('aria-label', etiqueta);
  b.title = etiqueta;
  b.setAttribute('aria-pressed', visible ? 'true' : 'false');
  const icono = b.querySelector('i');
  if (icono) icono.className = visible ? 'bi bi-eye-slash' : 'bi bi-eye';
}

function mensajeCredencial(texto, exito) {
  const m = $('mensajeTokenSesion');
  m.textContent = texto;
  m.hidden = !texto;
  m.classList.toggle('text-success', exito === true);
  m.classList.toggle('text-danger', exito !== true);
}

async function confirmarCredencial() {
  const campo = $('txtTokenSesionPortal');
  const boton = $('btnConfirmarTokenSesion');
  const token = campo.value.trim();
  if (!token) {
    mensajeCredencial('Ingresa el token de sesión temporal creado en el portal.', false);
    campo.focus();
    return;
  }
  campo.disabled = true;
  boton.disabled = true;
  try {
    await Auth.obtenerAccessToken(token);
    escribir(CLAVE_HABILITADO, $('chkAsistenteVoz').checked ? 'true' : 'false');
    campo.value = '';
    mensajeCredencial('Equipo autorizado. Ya puedes conectar el asistente.', true);
    global.setTimeout(() => {
      const m = modal('modalCredencialAsistente');
      if (m) m.hide();
    }, 650);
  } catch (e) {
    mensajeCredencial(Auth.mensajeErrorConexion(e), false);
    if (global.NorvekFeedback) global.NorvekFeedback.vibrarBloqueo();
  } finally {
    campo.disabled = false;
    boton.disabled = false;
  }
}

// ---- binding ---------------------------------------------------------------------------

function trasCerrarAjustes(accion) {
  const A = global.NorvekAjustes;
  if (A && typeof A.ejecutarTrasCerrarAjustes === 'function') A.ejecutarTrasCerrarAjustes(accion);
  else accion();
}

function enlazarBoton() {
  const boton = $('btnasistentevoz');
  if (!boton) return;
  const comenzar = (ev, botonRaton) => {
    if (ev && ev.cancelable) ev.preventDefault();
    sesion.comenzarPulsacion({ boton: botonRaton }).catch((e) => registrarLog('ERROR', 'Asistente de voz', String(e && e.message), 'Micrófono'));
  };
  const terminar = () => sesion.terminarPulsacion();
  if (typeof global.PointerEvent === 'function') {
    boton.addEventListener('pointerdown', (ev) => {
      if (ev.button !== 0) return;
      try {
        boton.setPointerCapture(ev.pointerId);
      } catch (_) {
        /* capture is a nicety */
      }
      comenzar(ev, ev.button);
    });
    boton.addEventListener('pointerup', terminar);
    boton.addEventListener('pointercancel', terminar);
    boton.addEventListener('lostpointercapture', terminar);
  } else {
    boton.addEventListener('touchstart', (ev) => comenzar(ev), { passive: false });
    boton.addEventListener('touchend', terminar);
    boton.addEventListener('touchcancel', terminar);
    boton.addEventListener('mousedown', (ev) => comenzar(ev, ev.button));
    doc.addEventListener('mouseup', terminar);
  }
  boton.addEventListener('click', (ev) => ev.preventDefault());
  boton.addEventListener('contextmenu', (ev) => ev.preventDefault());
  boton.addEventListener('keydown', (ev) => {
    if ((ev.key === ' ' || ev.key === 'Enter') && !ev.repeat) comenzar(ev);
    else if (ev.key === ' ' || ev.key === 'Enter') ev.preventDefault();
  });
  boton.addEventListener('keyup', (ev) => {
    if (ev.key === ' ' || ev.key === 'Enter') {
      ev.preventDefault();
      terminar();
    }
  });
}

function enlazarAjustes() {
  const chk = $('chkAsistenteVoz');
  chk.checked = habilitado();
  chk.addEventListener('change', () => {
    escribir(CLAVE_HABILITADO, chk.checked ? 'true' : 'false');
    if (!chk.checked) sesion.detener(ESTADO.desactivado);
    else if (!sesion.estado.conectado && !sesion.estado.conectando) sesion.actualizarEstado(ESTADO.habilitado, false);
  });
  $('btnConfigurarAsistenteVoz').addEventListener('click', () => trasCerrarAjustes(configurar));
  $('btnConectarAsistenteVoz').addEventListener('click', () => trasCerrarAjustes(() => global.setTimeout(() => sesion.iniciar(), 350)));
  $('btnDetenerAsistenteVoz').addEventListener('click', () => sesion.detener());
}

function enlazarDialogos() {
  $('btnConfirmarTokenSesion').addEventListener('click', confirmarCredencial);
  $('txtTokenSesionPortal').addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      confirmarCredencial();
    }
  });
  $('btnMostrarTokenSesion').addEventListener('click', () => {
    const campo = $('txtTokenSesionPortal');
    const visible = campo.type === 'password';
    campo.type = visible ? 'text' : 'password';
    fijarToggleToken(visible);
  });
  $('btnConfirmarPropuestaVoz').addEventListener('click', () => propuestas.aplicarPropuesta());
  const dialogo = $('modalPropuestaVoz');
  dialogo.addEventListener('hidden.bs.modal', () => sesion.pausarMicrofono(false));
}

function iniciarPagina() {
  global.NorvekStorage.quitar(CLAVE_OBSOLETA);
  enlazarBoton();
  enlazarAjustes();
  enlazarDialogos();
  actualizarComprension(COMPRENSION.inicial);
  sesion.actualizarEstado(habilitado() ? ESTADO.habilitado : ESTADO.desactivado, false);
  global.addEventListener('pagehide', () => sesion.detener());
}

global.NorvekVoiceAssistant = Object.freeze({
  iniciar: () => sesion.iniciar(),
  detener: (texto) => sesion.detener(texto),
  aplicarPropuesta: () => propuestas.aplicarPropuesta(),
  configurar,
  get estado() {
    return { ...sesion.estado, texto: ultimoEstado.texto, activo: ultimoEstado.activo };
  },
});

if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', iniciarPagina, { once: true });
else iniciarPagina();

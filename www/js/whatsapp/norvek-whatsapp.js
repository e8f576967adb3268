// The WhatsApp centre of the sale page: the window and its three views, the session and its
// pairing, the live events, and the service other screens call (window.NorvekWhatsApp).
import { crearCliente, direccionSocket } from './cliente.js';
import { crearTiempoReal, clasificarEvento, estadoDeEvento, esMensajeEntrante, detalleFalloEvento } from './tiempo-real.js';
import { crearConsultaQr, leerQr, etiquetaEstado } from './consulta-qr.js';
import { mensajeEstadoEnvio } from './errores.js';
import * as id from './identidad.js';
import * as dias from './dias.js';
import { crearConversacion } from './conversacion.js';
import { crearCompositor } from './compositor.js';
import { crearCamaraCaptura } from './camara-captura.js';
// Served beside this module; its source lies with the quotations (js/cotizaciones/whatsapp-cotizaciones.js).
import { crearCotizaciones } from './cotizaciones.js';
import { crearImportacion } from './importacion.js';
import { enlazarEscape, devolverFoco } from './capas.js';

const global = window;
const doc = global.document;
const $ = (x) => doc.getElementById(x);
const ajustes = global.NorvekSettings || {};
const API_BASE = String(ajustes.NORVEK_PRO_API_BASE || '').replace(/\/+$/, '');
const WS_URL = ajustes.NORVEK_PRO_WS_URL || direccionSocket(API_BASE);
const CLAVE_HABILITADO = 'norvekWhatsAppHabilitado';
const CLAVE_NOTIFICACIONES = 'norvekWhatsAppNotificaciones';

// The identity and quotation modules take a Web Storage; the switches read through the register.
const storage = global.NorvekStorage.area();
const leer = (k) => global.NorvekStorage.leerTexto(k, null);
const habilitado = () => leer(CLAVE_HABILITADO) !== 'false';
const notificaciones = () => leer(CLAVE_NOTIFICACIONES) !== 'false';

const centro = { sesionActual: null, estadoConexion: 'disconnected', sesionesConsultadas: [] };

function registrarLog(nivel, mensaje, detalle, origen) {
  if (typeof global.norvekRegistrarLogServicio === 'function') {
    try {
      global.norvekRegistrarLogServicio(nivel, mensaje, detalle, origen);
    } catch (_) {
      /* the log never stops the centre */
    }
  }
}

function registrarError(titulo, error, origen) {
  registrarLog('ERROR', titulo, (error && error.message) || 'Error desconocido', origen || 'WhatsApp Norvek');
}

function mostrarMensaje(mensaje, exito) {
  const bar = $('mensajeWhatsAppNorvek');
  const texto = mensaje ? String(mensaje) : '';
  bar.textContent = texto;
  bar.hidden = !texto;
  bar.classList.toggle('exito', exito === true);
  if (texto && exito !== true && global.NorvekFeedback) global.NorvekFeedback.vibrarBloqueo();
}

// A progress notice ("Buscando…", "Preparando…") is taken down by what it waited for: a shown
// QR or a connected session. Any other notice shown meanwhile stays.
let avisoEspera = '';
function mostrarEspera(texto) {
  mostrarMensaje(texto, true);
  avisoEspera = texto;
}
function retirarEspera() {
  if (avisoEspera && $('mensajeWhatsAppNorvek').textContent === avisoEspera) mostrarMensaje('');
  avisoEspera = '';
}

function manejarError(error) {
  registrarError('Centro de WhatsApp', error);
  const codigo = error && error.codigo;
  if (codigo === 'INVALID_COMPANY_NAME') marcarCampo(true);
  if (codigo === 'WHATSAPP_SESSION_NOT_FOUND') {
    centro.sesionActual = null;
    tiempoReal.cerrar();
    abrirFormulario(true);
  }
  mostrarMensaje((error && error.message) || 'No se pudo completar la operación.');
}

const confirmar = (op) =>
  global.NorvekDialog ? global.NorvekDialog.confirmar(op) : Promise.resolve(global.confirm(op.mensaje || ''));
const pedirTexto = (op) =>
  global.NorvekDialog ? global.NorvekDialog.solicitarTexto(op) : Promise.resolve(global.prompt(op.mensaje || ''));
// ---- image viewer ------------------------------------------------------------------------------

let visor = null;
function abrirVisor(url, nombre, origen) {
  cerrarVisor();
  const capa = doc.createElement('div');
  capa.className = 'norvek-wa-visor';
  capa.setAttribute('role', 'dialog');
  capa.setAttribute('aria-modal', 'true');
  const titulo = doc.createElement('div');
  titulo.className = 'norvek-wa-visor-titulo';
  titulo.textContent = nombre || 'Imagen';
  const img = doc.createElement('img');
  img.src = url;
  img.alt = 'Vista ampliada de ' + (nombre || 'Imagen');
  const pie = doc.createElement('div');
  pie.className = 'norvek-wa-visor-pie';
  const descargar = doc.createElement('a');
  descargar.href = url;
  descargar.download = nombre || 'Imagen';
  descargar.className = 'btn btn-light btn-sm';
  descargar.textContent = 'Descargar';
  const cerrar = doc.createElement('button');
  cerrar.type = 'button';
  cerrar.className = 'btn-close btn-close-white';
  cerrar.setAttribute('aria-label', 'Cerrar');
  cerrar.addEventListener('click', cerrarVisor);
  pie.append(doc.createTextNode(nombre || 'Imagen'), descargar);
  capa.append(cerrar, titulo, img, pie);
  capa.addEventListener('click', (ev) => ev.target === capa && cerrarVisor());
  // Above the window's modal: its focus trap would take the focus from the viewer's buttons.
  capa.addEventListener('focusin', (ev) => ev.stopPropagation());
  const tecla = (ev) => {
    if (ev.key === 'Escape') {
      ev.stopPropagation();
      cerrarVisor();
    }
  };
  doc.addEventListener('keydown', tecla, true);
  doc.body.appendChild(capa);
  doc.body.classList.add('norvek-wa-visor-abierto');
  visor = { capa, origen, tecla };
  cerrar.focus();
}
function cerrarVisor() {
  if (!visor) return;
  const { capa, origen, tecla } = visor;
  visor = null;
  doc.removeEventListener('keydown', tecla, true);
  capa.remove();
  doc.body.classList.remove('norvek-wa-visor-abierto');
  if (origen && origen.isConnected) origen.focus();
}

// ---- the pieces --------------------------------------------------------------------------------

const cliente = crearCliente({ apiBase: API_BASE });
const ctx = {
  $,
  doc,
  storage,
  cliente,
  mostrarMensaje,
  manejarError,
  registrarError,
  registrarLog,
  confirmar,
  pedirTexto,
  alerta: (mensaje, titulo) => global.NorvekVista.alertar(mensaje, titulo),
  enfocarLuego: (campo, ms) => global.NorvekVista.enfocarLuego(campo, ms),
  abrirVisor,
  cerrarVisor,
  enviosPendientes: new Map(),
  actualizarDisponibilidad: (item) => compositor.actualizarDisponibilidad(item),
};
const conversacion = crearConversacion(ctx);
ctx.conversacion = conversacion;
const compositor = crearCompositor(ctx);
ctx.compositor = compositor;
ctx.cerrarEmojis = () => compositor.cerrarEmojis();
// The camera's photos and videos join the composer's attachments; opening it stops a recording.
const camara = crearCamaraCaptura(ctx, {
  agregar: (file, esPtt) => compositor.seleccionarArchivo(file, esPtt),
  detenerAudio: () => compositor.detenerGrabacionAudioPendiente(),
});
ctx.camara = camara;

const tiempoReal = crearTiempoReal({
  WebSocket: global.WebSocket,
  direccion: WS_URL,
  pedirTicket: async () => {
    const r = await cliente.api('/realtime/ticket', { method: 'POST', body: '{}' });
    return r && typeof r.ticket === 'string' ? r.ticket : '';
  },
  habilitado: notificaciones,
  ventanaVisible: () => ventanaVisible(),
  alEvento: (envoltura) => {
    alEvento(envoltura).catch(manejarError);
  },
  registrar: (titulo, error) => registrarError(titulo, error, 'Norvek Realtime'),
  alAbrir: () => {
    if (!centro.sesionActual || vistaActual() !== 'chat') return;
    const recargas = [conversacion.cargarChats()];
    if (conversacion.estado.seleccionado) recargas.push(conversacion.cargarDiasChat({}));
    Promise.all(recargas).catch(manejarError);
  },
});

const consultaQr = crearConsultaQr({
  consultar: () => {
    if (!centro.sesionActual) return Promise.resolve({ state: 'qr_required_sin_sesion' });
    return cliente.api('/whatsapp/sessions/' + encodeURIComponent(centro.sesionActual.id) + '/qr?ts=' + Date.now(), {
      cache: 'no-store',
    });
  },
  pintar: (qr) => pintarQr(qr),
  alConectar: () => cargarEstado().catch(manejarError),
  alFallar: (error) => registrarError('Consulta del QR de WhatsApp', error),
  alDetenerPorErrores: () =>
    mostrarMensaje('Se detuvo la consulta del QR después de varios errores. Revisa la conexión e inténtalo nuevamente.'),
});

// ---- views, state, QR -----------------------------------------------------------------------

function ventanaVisible() {
  const m = $('modalWhatsApp');
  return Boolean(m && m.classList.contains('show'));
}

function modal() {
  return global.bootstrap && global.bootstrap.Modal ? global.bootstrap.Modal.getOrCreateInstance($('modalWhatsApp')) : null;
}

function mostrarVentana() {
  const m = modal();
  if (m) m.show();
  if (global.appOstravin && typeof global.appOstravin.activarTabPrincipal === 'function') {
    global.appOstravin.activarTabPrincipal('tabWhatsApp');
  }
}

function mostrarVistaWhatsapp(vista) {
  $('vistaSesionesWhatsApp').hidden = vista !== 'sesiones';
  $('vistaQrWhatsApp').hidden = vista !== 'qr';
  $('vistaChatWhatsApp').hidden = vista !== 'chat';
  $('btnVolverSesionesWhatsApp').hidden = vista === 'sesiones';
  $('btnEliminarSesionActualWhatsApp').hidden = !(vista === 'chat' && centro.sesionActual);
  if (vista === 'sesiones') $('subtituloWhatsApp').textContent = 'Contactos, historial y envío seguro de archivos.';
}
const vistaActual = () => (!$('vistaQrWhatsApp').hidden ? 'qr' : !$('vistaChatWhatsApp').hidden ? 'chat' : 'sesiones');

function marcarCampo(invalido) {
  const campo = $('txtNombreSesionWhatsApp');
  campo.classList.toggle('is-invalid', invalido);
  $('formSesionWhatsApp').classList.toggle('was-invalid', invalido);
  if (invalido) campo.focus();
}

function abrirFormulario(prefijar) {
  mostrarVistaWhatsapp('sesiones');
  if (prefijar) {
    const acceso = id.leerAccesoSesionWhatsapp(storage);
    $('txtNombreSesionWhatsApp').value = acceso ? acceso.nombre : '';
  }
  marcarCampo(false);
  global.NorvekVista.enfocarLuego('txtNombreSesionWhatsApp', 80);
}

function pintarQr(datos) {
  // A QR answer carries the session's state: the badges and the settings line follow it.
  const estado = datos && typeof datos.state === 'string' ? datos.state : '';
  if (centro.sesionActual && estado && estado !== centro.estadoConexion) {
    centro.sesionActual = Object.assign({}, centro.sesionActual, { state: estado });
    pintarEstado(centro.sesionActual);
  }
  $('sesionQrWhatsApp').textContent = centro.sesionActual && centro.sesionActual.name ? 'Sesión: ' + centro.sesionActual.name : '';
  const r = leerQr(datos);
  const img = $('imagenQrWhatsApp');
  if (r.actual) {
    img.src = datos.dataUrl;
    img.hidden = false;
  } else {
    img.removeAttribute('src');
    img.hidden = true;
  }
  $('placeholderQrWhatsApp').hidden = r.actual;
  if (r.actual) retirarEspera();
  $('placeholderQrWhatsApp').textContent = r.texto;
  $('expiraQrWhatsApp').textContent = r.expira ? 'QR válido hasta ' + dias.fechaHoraPeru(r.expira) : '';
  if (datos && datos.state === 'connected') consultaQr.detener();
  return r.actual;
}

function pintarEstado(sesion) {
  const estado = (sesion && sesion.state) || 'disconnected';
  centro.estadoConexion = estado;
  const [etiqueta, estilo] = etiquetaEstado(estado);
  for (const b of [$('estadoWhatsAppModal'), $('estadoWhatsAppNorvek')]) {
    if (!b) continue;
    b.textContent = etiqueta;
    b.className = 'badge ' + estilo;
  }
  const linea = $('telefonoWhatsAppNorvek');
  const nombre = (sesion && sesion.name) || 'WhatsApp';
  if (linea) {
    const tel = sesion && sesion.phone ? String(sesion.phone) : '';
    linea.textContent =
      estado === 'connected'
        ? nombre + ' · ' + (tel ? (tel.startsWith('+') ? tel : '+' + tel) : 'Número no informado')
        : nombre + ' · ' + etiqueta;
  }
  if (centro.sesionActual) $('subtituloWhatsApp').textContent = 'Sesión: ' + (centro.sesionActual.name || 'WhatsApp');
  if (sesion && sesion.restriction && sesion.restriction.active === true) {
    const fin = sesion.restriction.endsAt ? new Date(sesion.restriction.endsAt) : null;
    const texto = fin && !Number.isNaN(fin.getTime()) ? dias.fechaHoraPeru(fin) : 'sin fecha informada';
    mostrarMensaje('WhatsApp restringió temporalmente los envíos desde dispositivos vinculados hasta ' + texto + '.');
  }
  if (estado === 'connected') {
    consultaQr.detener();
    retirarEspera();
  }
  return estado === 'connected';
}

async function cargarSesionWhatsapp(idSesion) {
  const r = await cliente.api('/whatsapp/sessions/' + encodeURIComponent(idSesion));
  const s = r && typeof r === 'object' && r.session && typeof r.session === 'object' ? r.session : r;
  if (!s || typeof s !== 'object' || !s.id) throw new Error('El backend no devolvió una sesión de WhatsApp válida.');
  return s;
}

async function consultarSesionWhatsappPorNombre(acceso) {
  centro.sesionesConsultadas = await cliente.api('/whatsapp/sessions');
  try {
    return id.elegirSesion(centro.sesionesConsultadas, acceso);
  } finally {
    centro.sesionesConsultadas = [];
  }
}

async function abrirChatSesionWhatsapp(sesion) {
  centro.sesionActual = sesion;
  pintarEstado(sesion);
  pintarQr({ state: 'connected' });
  consultaQr.detener();
  mostrarVistaWhatsapp('chat');
  compositor.actualizarDisponibilidad(conversacion.estado.seleccionado);
  await Promise.all([conversacion.cargarChats(), conversacion.cargarContactos()]);
  conversacion.estado.chats = conversacion.deduplicar(conversacion.estado.chats);
  if (conversacion.estado.tipoLista === 'chats') conversacion.renderLista();
  tiempoReal.conectar();
}

async function abrirQrSesionWhatsapp(sesion) {
  const s = await cargarSesionWhatsapp(sesion.id);
  centro.sesionActual = s;
  pintarEstado(s);
  mostrarVistaWhatsapp('qr');
  consultaQr.iniciar();
}

async function entrarConFormulario() {
  const campo = $('txtNombreSesionWhatsApp');
  const acceso = id.descomponerNombreSesionWhatsapp(campo.value);
  if (!acceso) {
    marcarCampo(true);
    mostrarMensaje('Ingresa el nombre exacto con el formato: número emisor - nombre de la empresa.');
    return;
  }
  campo.value = acceso.nombre;
  mostrarEspera('Buscando la sesión indicada…');
  const encontrada = await consultarSesionWhatsappPorNombre(acceso);
  if (encontrada) {
    id.guardarAccesoSesionWhatsapp(storage, acceso);
    marcarCampo(false);
    retirarEspera();
    if (encontrada.state === 'connected') await abrirChatSesionWhatsapp(encontrada);
    else await abrirQrSesionWhatsapp(encontrada);
    return;
  }
  const crear = await confirmar({
    titulo: 'Crear nueva sesión de WhatsApp',
    mensaje: 'No existe una sesión llamada “' + acceso.nombre + '”. ¿Deseas crearla y vincularla mediante un código QR?',
    confirmarTexto: 'Crear y mostrar QR',
    cancelarTexto: 'Revisar datos',
  });
  if (!crear) {
    campo.focus();
    return;
  }
  mostrarEspera('Preparando código QR…');
  try {
    const r = await cliente.api('/whatsapp/sessions', { method: 'POST', body: JSON.stringify({ companyName: acceso.nombre }) });
    const s = r && r.session && typeof r.session === 'object' ? r.session : r || {};
    const nuevoId = s.id || s.sessionId;
    if (!nuevoId) throw new Error('El backend no devolvió el identificador de la sesión.');
    id.guardarAccesoSesionWhatsapp(storage, acceso);
    centro.sesionActual = await cargarSesionWhatsapp(nuevoId);
    marcarCampo(false);
    mostrarVistaWhatsapp('qr');
    pintarEstado(centro.sesionActual);
    consultaQr.iniciar();
  } catch (error) {
    if (error.codigo === 'QR_ALREADY_PENDING' || error.codigo === 'SESSION_ALREADY_CONNECTED') {
      const otra = await consultarSesionWhatsappPorNombre(acceso);
      if (otra) {
        id.guardarAccesoSesionWhatsapp(storage, acceso);
        marcarCampo(false);
        if (error.codigo === 'QR_ALREADY_PENDING') {
          centro.sesionActual = otra;
          mostrarVistaWhatsapp('qr');
          consultaQr.iniciar();
        } else {
          await abrirChatSesionWhatsapp(otra);
        }
        return;
      }
    }
    throw error;
  }
}

async function actualizarQr() {
  if (!centro.sesionActual) return abrirFormulario(true);
  mostrarEspera('Solicitando un código QR nuevo…');
  try {
    await cliente.api('/whatsapp/sessions/' + encodeURIComponent(centro.sesionActual.id) + '/qr/regenerate', { method: 'POST' });
    centro.sesionActual = Object.assign({}, centro.sesionActual, { state: 'connecting' });
    pintarQr({ state: 'connecting' });
    mostrarEspera('QR solicitado. Esperando la imagen de WhatsApp…');
    mostrarVistaWhatsapp('qr');
    consultaQr.iniciar();
  } catch (error) {
    if ([404, 405, 501].includes(error.httpStatus) && !error.codigo) {
      mostrarMensaje('La regeneración de QR todavía no está publicada en el backend. Puedes eliminar esta sesión y crear una nueva.');
    } else if (error.codigo === 'QR_ALREADY_PENDING') {
      mostrarVistaWhatsapp('qr');
      consultaQr.iniciar();
    } else if (error.codigo === 'SESSION_ALREADY_CONNECTED') {
      await abrirChatSesionWhatsapp(await cargarSesionWhatsapp(centro.sesionActual.id));
    } else throw error;
  }
  return undefined;
}

async function cargarEstado() {
  mostrarMensaje('');
  const enQr = vistaActual() === 'qr';
  if (centro.sesionActual) {
    const s = await cargarSesionWhatsapp(centro.sesionActual.id);
    centro.sesionActual = s;
    pintarEstado(s);
    if (enQr) {
      if (s.state === 'connected') await abrirChatSesionWhatsapp(s);
      else if (['creating', 'connecting', 'reconnecting', 'qr_required'].includes(s.state)) consultaQr.iniciar();
    }
    tiempoReal.conectar();
  } else {
    pintarQr({});
    mostrarVistaWhatsapp('sesiones');
  }
}

async function eliminarSesion() {
  const s = centro.sesionActual;
  if (!s) return;
  const ok = await confirmar({
    titulo: 'Eliminar sesión de WhatsApp',
    mensaje: '¿Eliminar definitivamente la sesión ' + (s.name || 'WhatsApp') + '?',
    confirmarTexto: 'Eliminar',
    cancelarTexto: 'Cancelar',
    peligro: true,
  });
  if (!ok) return;
  await cliente.api('/whatsapp/sessions/' + encodeURIComponent(s.id), { method: 'DELETE' });
  pintarQr({});
  consultaQr.detener();
  tiempoReal.cerrar();
  if (centro.sesionActual === s) centro.sesionActual = null;
  abrirFormulario(true);
  mostrarMensaje(
    'Sesión eliminada. El número y la empresa siguen guardados en este equipo para que puedas crear una nueva sesión.',
    true,
  );
}

function reiniciarCentro() {
  tiempoReal.cerrar();
  consultaQr.detener();
  centro.sesionActual = null;
  pintarQr({});
  mostrarMensaje('');
}

function abrirCentroWhatsapp() {
  if (!habilitado()) {
    if (global.NorvekFeedback) global.NorvekFeedback.vibrarBloqueo();
    global.NorvekVista.alertar('Habilita el centro de WhatsApp desde Ajustes.', 'WhatsApp');
    return;
  }
  mostrarVentana();
  reiniciarCentro();
  abrirFormulario(true);
}

function alCerrarVentana() {
  reiniciarCentro();
  conversacion.estado.chats = [];
  conversacion.estado.contactos = [];
  conversacion.estado.grupos = [];
  marcarCampo(false);
  mostrarVistaWhatsapp('sesiones');
  compositor.reiniciar();
  camara.reiniciar();
  cotizaciones.cerrar(false);
  importacion.cerrar();
  conversacion.reiniciar();
  if (global.appOstravin && typeof global.appOstravin.activarTabPrincipal === 'function') {
    global.appOstravin.activarTabPrincipal('tabPuntoVenta');
  }
}

// ---- live events --------------------------------------------------------------------------

async function alEvento(envoltura) {
  const ev = clasificarEvento(envoltura);
  if (ev.clase === 'estado') return cargarEstado();
  if (ev.clase === 'qr') {
    if (ev.qr.state === 'connected') return cargarEstado();
    if (!pintarQr(ev.qr) && centro.sesionActual) {
      const qr = await cliente.api('/whatsapp/sessions/' + encodeURIComponent(centro.sesionActual.id) + '/qr?ts=' + Date.now(), {
        cache: 'no-store',
      });
      pintarQr(qr);
    }
    return undefined;
  }
  if (ev.clase !== 'mensaje') return undefined;
  const m = ev.mensaje;
  if (m.senderPn && conversacion.actualizarRelacionSenderPn(m)) {
    conversacion.cargarContactos().catch((e) => registrarError('No se actualizó el teléfono real del contacto', e));
  }
  const estado = estadoDeEvento(envoltura.type, m);
  const cmid = m.clientMessageId || m.client_message_id;
  const pendiente = cmid ? ctx.enviosPendientes.get(String(cmid)) : null;
  const jidPendiente = pendiente ? pendiente.jid : '';
  if (pendiente && estado) {
    if (estado === 'failed' || estado === 'error') {
      ctx.enviosPendientes.delete(String(cmid));
      mostrarMensaje('No se envió al contacto: ' + detalleFalloEvento(ev.data, m));
    } else {
      mostrarMensaje(mensajeEstadoEnvio(estado), true);
      if (estado === 'delivered' || estado === 'read') ctx.enviosPendientes.delete(String(cmid));
    }
  }
  const recargas = [conversacion.cargarChats()];
  const key = m.key && typeof m.key === 'object' ? m.key : {};
  const jidEvento = m.chatJid || m.remoteJid || key.remoteJid || jidPendiente;
  const c = conversacion.estado;
  conversacion.recordarMensajes(jidEvento, [m]);
  if (jidEvento && c.seleccionado && jidEvento === c.seleccionado.jid) {
    if (m.createdAt && dias.claveDiaPeru(m.createdAt) !== c.diaSeleccionado) recargas.push(conversacion.cargarDiasChat({}));
    else recargas.push(conversacion.cargarMensajesDia({}));
  }
  if (esMensajeEntrante(envoltura.type, m, estado)) notificar(m);
  await Promise.all(recargas);
  return undefined;
}

function notificar(m) {
  const N = global.Notification;
  if (!notificaciones() || typeof N !== 'function' || N.permission !== 'granted') return;
  try {
    new N('Nuevo mensaje en Norvek Pro', { body: typeof m.text === 'string' && m.text ? m.text.slice(0, 500) : 'Tienes un nuevo mensaje de WhatsApp.' });
  } catch (_) {
    /* notifications are a courtesy */
  }
}

// ---- quotations ------------------------------------------------------------------------------

const cotizaciones = crearCotizaciones(ctx);
ctx.sesionActual = () => centro.sesionActual;
const importacion = crearImportacion(ctx);

const TEXTO_ENVIO_EN_CURSO = 'Hay un envío de WhatsApp en curso. Espera a que termine y vuelve a enviar la cotización.';

async function enviarCotizacionPorNumero(numero, cotizacion) {
  const tel = id.normalizarTelefonoWhatsapp(numero);
  if (!tel) throw new Error('Ingresa un celular peruano válido con el código 51.');
  if (!global.NorvekCotizaciones || !cotizacion || !Array.isArray(cotizacion.items) || !cotizacion.items.length) {
    throw new Error('La cotización no contiene productos disponibles para enviar.');
  }
  if (!habilitado()) {
    return {
      enviada: false,
      requiereQr: true,
      mensaje: 'WhatsApp está desactivado. Habilítalo en Ajustes y crea una sesión vinculándola mediante el código QR.',
    };
  }
  const acceso = id.leerAccesoSesionWhatsapp(storage);
  if (!acceso) {
    abrirCentroWhatsapp();
    mostrarMensaje('Antes de enviar la cotización debes crear una sesión de WhatsApp y vincularla mediante el código QR.');
    return {
      enviada: false,
      requiereQr: true,
      mensaje: 'No hay una sesión de WhatsApp configurada. Crea la sesión y escanea el código QR para vincularla.',
    };
  }
  const encontrada = await consultarSesionWhatsappPorNombre(acceso);
  if (!encontrada) {
    abrirCentroWhatsapp();
    mostrarMensaje('La sesión guardada ya no existe. Créala nuevamente y vincúlala mediante el código QR.');
    return { enviada: false, requiereQr: true, mensaje: 'La sesión de WhatsApp no existe. Debes crearla nuevamente y escanear el código QR.' };
  }
  const sesion = await cargarSesionWhatsapp(encontrada.id);
  mostrarVentana();
  if (sesion.state !== 'connected') {
    centro.sesionActual = sesion;
    pintarEstado(sesion);
    mostrarVistaWhatsapp('qr');
    consultaQr.iniciar();
    mostrarMensaje('La sesión todavía no está conectada. Escanea el código QR y luego vuelve a enviar la cotización.');
    return { enviada: false, requiereQr: true, mensaje: 'La sesión de WhatsApp no está conectada. Escanea el código QR y vuelve a intentarlo.' };
  }
  // Another send holds the composer: switching the conversation under it is refused, not queued.
  if (compositor.estado.envioEnCurso) return { enviada: false, mensaje: TEXTO_ENVIO_EN_CURSO };
  await abrirChatSesionWhatsapp(sesion);
  const existente = conversacion.buscarPorTelefono(tel, null);
  await conversacion.seleccionarConversacion(
    existente || { jid: tel + '@s.whatsapp.net', phone: tel, sendable: true, title: '+' + tel, inicioManual: true },
  );
  // The quotation travels on its own: what the cashier had typed or attached stays in the composer.
  const S = global.NorvekCotizaciones;
  const r = await compositor.enviarMensaje({ texto: S.textoParaWhatsApp(cotizacion, S.obtenerPlantilla(storage)) });
  if (r && r.enviado) return { enviada: true, telefono: tel, estado: r.estado };
  const mensaje = r && r.ocupado ? TEXTO_ENVIO_EN_CURSO : (r && r.error && r.error.message) || 'No se pudo enviar la cotización por WhatsApp.';
  return { enviada: false, telefono: tel, mensaje };
}

// ---- start -----------------------------------------------------------------------------------

function enlazar() {
  conversacion.enlazar();
  compositor.enlazar();
  camara.enlazar();
  cotizaciones.enlazar();
  importacion.enlazar();
  // Topmost first: the camera and the two dialogs cover the window; the menus and the search bar sit in it.
  const abierto = (x) => () => !$(x).hidden;
  enlazarEscape($('modalWhatsApp'), [
    { abierta: abierto('dialogoCamaraWhatsApp'), cerrar: () => camara.cerrarCamara() },
    { abierta: abierto('panelCotizacionesWhatsApp'), cerrar: () => cotizaciones.cerrar() },
    { abierta: abierto('dialogoImportarWhatsApp'), cerrar: () => importacion.cerrar(true) },
    { abierta: abierto('panelEmojiWhatsApp'), cerrar: () => (compositor.cerrarEmojis(), $('btnEmojiWhatsApp').focus()) },
    { abierta: abierto('menuCamaraWhatsApp'), cerrar: () => (camara.cerrarMenu(), $('btnCamaraWhatsApp').focus()) },
    {
      abierta: abierto('buscadorChatWhatsApp'),
      cerrar: () => {
        devolverFoco(doc, [$('buscadorChatWhatsApp'), $('mensajesWhatsApp')], $('btnBuscarChatWhatsApp'));
        conversacion.cerrarBuscadorChat();
      },
    },
  ]);
  $('tabWhatsApp').addEventListener('click', abrirCentroWhatsapp);
  $('modalWhatsApp').addEventListener('hidden.bs.modal', alCerrarVentana);
  $('formSesionWhatsApp').addEventListener('submit', (ev) => {
    ev.preventDefault();
    entrarConFormulario().catch(manejarError);
  });
  $('txtNombreSesionWhatsApp').addEventListener('input', () => marcarCampo(false));
  $('btnVolverSesionesWhatsApp').addEventListener('click', () => {
    consultaQr.detener();
    tiempoReal.cerrar();
    centro.sesionActual = null;
    pintarQr({});
    abrirFormulario(true);
  });
  $('btnActualizarWhatsApp').addEventListener('click', () => {
    if (centro.sesionActual) cargarEstado().catch(manejarError);
    else abrirFormulario(false);
  });
  $('btnActualizarQrWhatsApp').addEventListener('click', () => actualizarQr().catch(manejarError));
  $('btnEliminarSesionWhatsApp').addEventListener('click', () => eliminarSesion().catch(manejarError));
  $('btnEliminarSesionActualWhatsApp').addEventListener('click', () => eliminarSesion().catch(manejarError));
  const chkCentro = $('chkWhatsAppNorvek');
  if (chkCentro) {
    chkCentro.checked = habilitado();
    chkCentro.addEventListener('change', () => {
      global.NorvekStorage.escribirTexto(CLAVE_HABILITADO, chkCentro.checked ? 'true' : 'false');
      if (!chkCentro.checked) tiempoReal.cerrar();
    });
  }
  const chkNotif = $('chkNotificacionesWhatsApp');
  if (chkNotif) {
    chkNotif.checked = notificaciones();
    chkNotif.addEventListener('change', () => {
      storage.setItem(CLAVE_NOTIFICACIONES, chkNotif.checked ? 'true' : 'false');
      if (!chkNotif.checked) return tiempoReal.cerrar();
      const N = global.Notification;
      if (typeof N === 'function' && N.permission === 'default') Promise.resolve(N.requestPermission()).catch(() => {});
      return tiempoReal.conectar();
    });
  }
  const abrirDesdeAjustes = $('btnAbrirChatsWhatsApp');
  // The settings panel closes first, so the centre never opens under it.
  if (abrirDesdeAjustes) {
    abrirDesdeAjustes.addEventListener('click', () => {
      const vista = global.appOstravin;
      if (vista && typeof vista.ejecutarTrasCerrarAjustes === 'function') vista.ejecutarTrasCerrarAjustes(abrirCentroWhatsapp);
      else abrirCentroWhatsapp();
    });
  }
}

enlazar();

global.NorvekWhatsApp = Object.freeze({
  abrir: abrirCentroWhatsapp,
  actualizar: () => cargarEstado(),
  enviarCotizacionPorNumero,
});

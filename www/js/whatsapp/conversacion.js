// The chat view: the three lists (drawn only where visible, so thousands of chats stay quick),
// the open conversation by Lima day with cursors, its media and the search inside it.
import * as id from './identidad.js';
import * as dias from './dias.js';
import * as resumen from './resumen.js';
import { crearReproductorAudio } from './reproductor-audio.js';
import { sinControlesBidi, sinInvisibles, pintarTextoConEnlaces } from './texto.js';
import { ARCHIVO_NO_DISPONIBLE } from './cliente.js';

const ALTO_FILA = 64;
const ALTO_SECCION = 30;
const MARGEN_FILAS = 8;
// A long conversation is drawn from its end, this many rows at a time.
const FILAS_POR_TANDA = 120;
const PLACEHOLDER = { chats: 'Buscar chat', contactos: 'Buscar contacto', grupos: 'Buscar grupo' };
const VACIO = {
  chats: 'No se encontraron conversaciones.',
  contactos: 'No se encontraron contactos.',
  grupos: 'No se encontraron grupos.',
};

export function crearConversacion(ctx) {
  const { $, doc } = ctx;
  const c = {
    tipoLista: 'chats',
    chats: [],
    contactos: [],
    grupos: [],
    seleccionado: null,
    diasChat: [],
    diaSeleccionado: '',
    nextDay: '',
    hasMoreDays: false,
    nextCursor: '',
    hasMoreMessages: false,
    mensajesActuales: [],
    secuenciaConversacion: 0,
    solicitudDias: 0,
    solicitudMensajes: 0,
    coincidenciasBusqueda: [],
    indiceBusqueda: -1,
    objectUrls: [],
    filas: [],
    filasMensajes: [],
    renderDesde: 0,
    // JID → the last message seen in that chat ({ clase, instante }), for the list's line.
    ultimosPorChat: new Map(),
    // Epoch ms of the newest message drawn in the open conversation (0 before its first drawing).
    ultimoDibujado: 0,
  };
  let temporizadorBusqueda = null;
  const mapa = () => id.leerMapaJid(ctx.storage);

  function resolver(item) {
    const [r, par] = id.resolverIdentidad(item, mapa());
    if (par) id.guardarEnMapaJid(ctx.storage, [par]);
    return r;
  }
  const deduplicar = (items) => {
    const r = id.deduplicarContactos(items, mapa());
    const pares = r.filter((x) => !id.esGrupoWhatsapp(x) && x.phone && id.jidDe(x)).map((x) => [id.jidDe(x), x.phone]);
    if (pares.length) id.guardarEnMapaJid(ctx.storage, pares);
    return r;
  };
  const itemsDe = (carga) => (carga && Array.isArray(carga.items) ? carga.items.filter((x) => x && typeof x === 'object') : []);
  const textoBusqueda = () => $('txtBuscarListaWhatsApp').value.trim();

  async function cargarChats() {
    const carga = await ctx.cliente.api('/chats?limit=50&offset=0');
    c.chats = deduplicar(itemsDe(carga));
    if (c.tipoLista === 'chats') renderLista();
  }

  async function cargarContactos() {
    const q = encodeURIComponent(textoBusqueda());
    const carga = await ctx.cliente.api('/contacts?search=' + q + '&limit=50&offset=0');
    c.contactos = deduplicar(itemsDe(carga));
    c.chats = deduplicar(c.chats);
    if (c.seleccionado) {
      const igual = c.contactos.find((x) => id.jidDe(x) === c.seleccionado.jid);
      if (igual) {
        c.seleccionado = Object.assign({}, c.seleccionado, igual, { jid: c.seleccionado.jid });
        pintarCabecera();
      }
    }
    if (c.tipoLista === 'contactos') renderLista();
  }

  async function cargarGrupos() {
    const carga = await ctx.cliente.api('/groups?search=' + encodeURIComponent(textoBusqueda()));
    c.grupos = itemsDe(carga);
    if (c.tipoLista === 'grupos') renderLista();
  }

  // ---- list painting -----------------------------------------------------------------------

  function filasLista() {
    const m = mapa();
    const filtro = textoBusqueda().toLowerCase();
    let items = c[c.tipoLista].filter((it) => {
      if (!filtro) return true;
      const texto = `${id.nombreItem(it)} ${id.telefonoItem(it, m)} ${it.lastMessage || ''}`.toLowerCase();
      return texto.includes(filtro);
    });
    if (c.tipoLista === 'contactos') {
      const comparar = new Intl.Collator('es', { sensitivity: 'base', numeric: true }).compare;
      items = items
        .map((it) => [it, id.esContactoEnviable(it, m)])
        .sort((a, b) => (a[1] === b[1] ? comparar(id.nombreItem(a[0]), id.nombreItem(b[0])) : a[1] ? -1 : 1));
      const filas = [];
      let seccion = null;
      for (const [it, enviable] of items) {
        if (enviable !== seccion) {
          seccion = enviable;
          filas.push({ seccion: enviable ? 'Disponibles para conversar' : 'Pendientes de número' });
        }
        filas.push({ item: it });
      }
      return filas;
    }
    return items.map((it) => ({ item: it }));
  }

  function renderLista() {
    const lista = $('listaWhatsApp');
    c.filas = filasLista();
    let y = 0;
    for (const f of c.filas) {
      f.y = y;
      f.alto = f.seccion ? ALTO_SECCION : ALTO_FILA;
      y += f.alto;
    }
    lista.textContent = '';
    if (!c.filas.length) {
      const vacio = doc.createElement('div');
      vacio.className = 'norvek-wa-vacio';
      const icono = doc.createElement('i');
      icono.className = 'bi bi-chat-square-dots';
      icono.setAttribute('aria-hidden', 'true');
      vacio.append(icono, doc.createTextNode(' ' + VACIO[c.tipoLista]));
      lista.appendChild(vacio);
      return;
    }
    const alto = doc.createElement('div');
    alto.className = 'norvek-wa-lista-alto';
    alto.style.height = y + 'px';
    lista.appendChild(alto);
    pintarFilasVisibles();
  }

  function pintarFilasVisibles() {
    const lista = $('listaWhatsApp');
    const alto = lista.firstElementChild;
    if (!alto || !alto.classList.contains('norvek-wa-lista-alto')) return;
    const arriba = lista.scrollTop;
    const abajo = arriba + (lista.clientHeight || 600);
    const m = mapa();
    // First row whose bottom passes the top of the view, by bisection.
    let lo = 0;
    let hi = c.filas.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (c.filas[mid].y + c.filas[mid].alto <= arriba) lo = mid + 1;
      else hi = mid;
    }
    const desde = Math.max(0, lo - MARGEN_FILAS);
    const frag = doc.createDocumentFragment();
    for (let i = desde; i < c.filas.length; i++) {
      const f = c.filas[i];
      if (f.y > abajo + MARGEN_FILAS * ALTO_FILA) break;
      const el = f.seccion ? filaSeccion(f.seccion) : filaItem(f.item, m);
      el.style.top = f.y + 'px';
      frag.appendChild(el);
    }
    alto.textContent = '';
    alto.appendChild(frag);
  }

  function filaSeccion(texto) {
    const h = doc.createElement('div');
    h.className = 'norvek-wa-seccion';
    h.textContent = texto;
    return h;
  }

  function filaItem(it, m) {
    const grupo = id.esGrupoWhatsapp(it);
    const enviable = id.esContactoEnviable(it, m);
    const b = doc.createElement('button');
    b.type = 'button';
    b.className = 'norvek-wa-fila';
    b.setAttribute('role', 'listitem');
    if (c.seleccionado && id.jidDe(it) && id.jidDe(it) === c.seleccionado.jid) b.classList.add('activa');
    if (!enviable) {
      b.classList.add('pendiente');
      b.title = id.TEXTO_PENDIENTE;
    }
    const icono = doc.createElement('i');
    icono.className = grupo ? 'bi bi-people-fill' : 'bi bi-person-circle';
    icono.setAttribute('aria-hidden', 'true');
    const cuerpo = doc.createElement('span');
    cuerpo.className = 'norvek-wa-fila-cuerpo';
    const nombre = doc.createElement('span');
    nombre.className = 'norvek-wa-fila-nombre';
    nombre.textContent = sinControlesBidi(id.nombreItem(it));
    const linea = doc.createElement('span');
    linea.className = 'norvek-wa-fila-linea';
    if (c.tipoLista === 'chats') {
      const r = resumen.lineaChat(it, c.ultimosPorChat.get(id.jidDe(it)));
      if (r.icono) {
        const i = doc.createElement('i');
        i.className = 'bi ' + r.icono;
        i.setAttribute('aria-hidden', 'true');
        linea.append(i, doc.createTextNode(' '));
      }
      linea.appendChild(doc.createTextNode(sinControlesBidi(r.texto)));
    } else linea.textContent = sinControlesBidi(id.telefonoVisible(it, m));
    cuerpo.append(nombre, linea);
    const meta = doc.createElement('span');
    meta.className = 'norvek-wa-fila-meta';
    if (c.tipoLista === 'chats') meta.textContent = dias.fechaCorta(it.lastMessageAt);
    else if (c.tipoLista === 'grupos') meta.textContent = it.announce ? 'Sólo administradores' : 'Grupo';
    else meta.textContent = !enviable ? 'Pendiente' : it.isBusiness ? 'Empresa' : '';
    const noLeidos = Number(it.unreadCount);
    if (noLeidos > 0) {
      const badge = doc.createElement('span');
      badge.className = 'badge rounded-pill text-bg-success';
      badge.textContent = String(noLeidos);
      meta.appendChild(badge);
    }
    b.append(icono, cuerpo, meta);
    b.addEventListener('click', () => seleccionarConversacion(it).catch(ctx.manejarError));
    return b;
  }

  function cambiarLista(tipo) {
    c.tipoLista = tipo;
    for (const t of doc.querySelectorAll('[data-wa-lista]')) {
      const activo = t.getAttribute('data-wa-lista') === tipo;
      t.classList.toggle('active', activo);
      t.setAttribute('aria-selected', activo ? 'true' : 'false');
    }
    $('txtBuscarListaWhatsApp').placeholder = PLACEHOLDER[tipo];
    if (tipo === 'contactos' && !c.contactos.length) return cargarContactos().catch(ctx.manejarError);
    if (tipo === 'grupos' && !c.grupos.length) return cargarGrupos().catch(ctx.manejarError);
    renderLista();
    return Promise.resolve();
  }

  function alEscribirBusqueda() {
    $('btnLimpiarListaWhatsApp').hidden = !$('txtBuscarListaWhatsApp').value;
    if (c.tipoLista === 'chats') return renderLista();
    clearTimeout(temporizadorBusqueda);
    temporizadorBusqueda = setTimeout(() => {
      (c.tipoLista === 'contactos' ? cargarContactos() : cargarGrupos()).catch(ctx.manejarError);
    }, 300);
    return undefined;
  }

  function limpiarBusquedaLista() {
    $('txtBuscarListaWhatsApp').value = '';
    $('btnLimpiarListaWhatsApp').hidden = true;
    $('txtBuscarListaWhatsApp').focus();
    if (c.tipoLista === 'chats') renderLista();
    else (c.tipoLista === 'contactos' ? cargarContactos() : cargarGrupos()).catch(ctx.manejarError);
  }

  // ---- the open conversation -----------------------------------------------------------------

  function pintarCabecera() {
    const it = c.seleccionado;
    $('nombreChatWhatsApp').textContent = it ? sinControlesBidi(id.nombreItem(it)) : 'Selecciona una conversación';
    $('telefonoChatWhatsApp').textContent = it ? id.telefonoVisible(it, mapa()) : 'Aquí podrás revisar y enviar mensajes.';
    ctx.actualizarDisponibilidad(it);
  }

  async function seleccionarConversacion(crudo) {
    const item = resolver(crudo);
    const jid = id.jidDe(item) || (item.phone ? item.phone + '@s.whatsapp.net' : '');
    const cambia = !c.seleccionado || c.seleccionado.jid !== jid;
    if (cambia) {
      c.secuenciaConversacion++;
      cerrarBuscadorChat();
      $('txtBuscarListaWhatsApp').value = '';
      $('btnLimpiarListaWhatsApp').hidden = true;
    }
    c.seleccionado = Object.assign({}, item, { jid });
    if (cambia) {
      c.diasChat = [];
      c.diaSeleccionado = '';
      c.nextDay = '';
      c.hasMoreDays = false;
      c.nextCursor = '';
      c.hasMoreMessages = false;
      c.mensajesActuales = [];
      c.ultimoDibujado = 0;
    }
    pintarCabecera();
    $('vistaChatWhatsApp').classList.add('chat-abierto');
    renderLista();
    if ((item.inicioManual && cambia) || !jid) {
      pintarDias();
      renderMensajes([], {});
      return;
    }
    if (cambia || !c.diaSeleccionado) {
      const pane = $('mensajesWhatsApp');
      pane.textContent = '';
      const p = doc.createElement('div');
      p.className = 'norvek-wa-vacio norvek-wa-cargando';
      const t = doc.createElement('strong');
      t.textContent = 'Conversación en proceso';
      p.append(t, doc.createElement('br'), doc.createTextNode('El contenido todavía no está disponible.'));
      pane.appendChild(p);
      await cargarDiasChat({});
    } else {
      await cargarMensajesDia({});
    }
  }

  async function cargarDiasChat({ adicionales } = {}) {
    if (!c.seleccionado || !c.seleccionado.jid) return;
    const jid = c.seleccionado.jid;
    const secuencia = c.secuenciaConversacion;
    const solicitud = ++c.solicitudDias;
    let ruta = '/chats/' + encodeURIComponent(jid) + '/days?limit=30&timezoneOffsetMinutes=-300';
    if (adicionales && c.nextDay) ruta += '&beforeDay=' + encodeURIComponent(c.nextDay);
    const carga = await ctx.cliente.api(ruta);
    if (secuencia !== c.secuenciaConversacion || solicitud !== c.solicitudDias || !c.seleccionado || c.seleccionado.jid !== jid) return;
    c.diasChat = dias.unirDias(adicionales ? c.diasChat : [], itemsDe(carga));
    c.nextDay = carga && carga.nextDay ? String(carga.nextDay) : '';
    c.hasMoreDays = c.nextDay !== '' && carga.hasMore !== false;
    if (!adicionales) {
      c.diaSeleccionado = c.diasChat.length ? String(c.diasChat[0].day) : dias.claveDiaPeru(Date.now());
      c.nextCursor = '';
      c.hasMoreMessages = false;
    }
    pintarDias();
    if (!adicionales) await cargarMensajesDia({ irAlFinal: true });
  }

  async function cargarMensajesDia({ anteriores, irAlFinal } = {}) {
    if (!c.seleccionado || !c.seleccionado.jid || !c.diaSeleccionado) {
      renderMensajes([], {});
      return;
    }
    const jid = c.seleccionado.jid;
    const dia = c.diaSeleccionado;
    const secuencia = c.secuenciaConversacion;
    const solicitud = ++c.solicitudMensajes;
    let ruta =
      '/chats/' + encodeURIComponent(jid) + '/messages?day=' + encodeURIComponent(dia) + '&limit=50&timezoneOffsetMinutes=-300';
    if (anteriores && c.nextCursor) ruta += '&before=' + encodeURIComponent(c.nextCursor);
    const carga = await ctx.cliente.api(ruta);
    if (
      secuencia !== c.secuenciaConversacion ||
      solicitud !== c.solicitudMensajes ||
      !c.seleccionado ||
      c.seleccionado.jid !== jid ||
      c.diaSeleccionado !== dia
    ) {
      return;
    }
    const recibidos = itemsDe(carga);
    const mensajes = anteriores ? recibidos.concat(c.mensajesActuales) : recibidos;
    c.nextCursor = carga && carga.nextCursor ? String(carga.nextCursor) : '';
    c.hasMoreMessages = c.nextCursor !== '' && carga.hasMore !== false;
    renderMensajes(mensajes, { irAlFinal });
    pintarDias();
  }

  function pintarDias() {
    const barra = $('diasWhatsApp');
    barra.hidden = !c.seleccionado;
    const sel = $('cboDiaWhatsApp');
    sel.textContent = '';
    for (const d of c.diasChat) {
      const o = doc.createElement('option');
      o.value = String(d.day);
      o.textContent = dias.etiquetaEntradaDia(d);
      o.selected = String(d.day) === c.diaSeleccionado;
      sel.appendChild(o);
    }
    $('btnDiasAnterioresWhatsApp').hidden = !c.hasMoreDays;
    $('btnMasMensajesWhatsApp').hidden = !c.hasMoreMessages;
  }

  function elegirDia(dia) {
    c.diaSeleccionado = dia;
    c.nextCursor = '';
    c.hasMoreMessages = false;
    c.mensajesActuales = [];
    cerrarBuscadorChat();
    return cargarMensajesDia({ irAlFinal: true });
  }

  function limpiarObjectUrls() {
    for (const u of c.objectUrls) URL.revokeObjectURL(u);
    c.objectUrls = [];
    ctx.cerrarVisor();
  }

  const distanciaAlFinal = (pane) => pane.scrollHeight - pane.scrollTop - pane.clientHeight;

  function iconoEstado(estado) {
    const i = doc.createElement('i');
    const s = String(estado || '').toLowerCase();
    i.className =
      s === 'read'
        ? 'bi bi-check2-all norvek-wa-leido'
        : s === 'delivered'
          ? 'bi bi-check2-all'
          : s === 'sent'
            ? 'bi bi-check2'
            : s === 'failed'
              ? 'bi bi-exclamation-circle text-danger'
              : 'bi bi-clock';
    i.setAttribute('data-estado', s);
    i.setAttribute('aria-label', s || 'pendiente');
    return i;
  }

  // Rows [desde, hasta) of the conversation as a fragment; their media start loading at once.
  function pintarFilasMensajes(desde, hasta) {
    const frag = doc.createDocumentFragment();
    const conMedios = [];
    for (const fila of c.filasMensajes.slice(desde, hasta)) {
      if (fila.separador) {
        const sep = doc.createElement('div');
        sep.className = 'norvek-wa-separador';
        sep.textContent = fila.separador;
        frag.appendChild(sep);
        continue;
      }
      const m = fila.mensaje;
      const art = doc.createElement('article');
      art.className = 'norvek-wa-msg' + (m.fromMe ? ' propio' : '');
      art.tabIndex = -1;
      if (m.id) art.setAttribute('data-id', String(m.id));
      const media = m.media && typeof m.media === 'object' ? m.media : null;
      if (media && media.available) {
        const ph = doc.createElement('div');
        ph.className = 'norvek-wa-medio';
        ph.id = 'wa-media-' + String(m.id || '');
        const sp = doc.createElement('span');
        sp.className = 'spinner-border spinner-border-sm';
        sp.setAttribute('aria-hidden', 'true');
        ph.append(sp, doc.createTextNode(' Cargando archivo…'));
        art.appendChild(ph);
        conMedios.push([m, ph]);
      }
      const texto = typeof m.text === 'string' && m.text ? m.text : typeof m.caption === 'string' ? m.caption : '';
      if (texto) {
        const t = doc.createElement('div');
        t.className = 'norvek-wa-texto';
        pintarTextoConEnlaces(doc, t, texto);
        art.appendChild(t);
      }
      const meta = doc.createElement('div');
      meta.className = 'norvek-wa-meta';
      meta.textContent = dias.fechaHoraPeru(m.createdAt) + ' ';
      if (m.fromMe) meta.appendChild(iconoEstado(m.status));
      art.appendChild(meta);
      frag.appendChild(art);
    }
    for (const [m, ph] of conMedios) cargarMedioMensaje(m, ph);
    return frag;
  }

  // Older rows are drawn when the reader scrolls near the top, keeping what is on screen still.
  function pintarTandaAnterior() {
    if (!c.renderDesde) return;
    const pane = $('mensajesWhatsApp');
    const desde = Math.max(0, c.renderDesde - FILAS_POR_TANDA);
    const alto = pane.scrollHeight;
    pane.insertBefore(pintarFilasMensajes(desde, c.renderDesde), pane.firstChild);
    c.renderDesde = desde;
    pane.scrollTop += pane.scrollHeight - alto;
  }

  function pintarTodasLasFilas() {
    while (c.renderDesde) pintarTandaAnterior();
  }

  // Remembers the newest of `mensajes` for the chat `jid`; repaints the chats list when that
  // changes what its line says.
  function recordarMensajes(jid, mensajes) {
    if (!jid || !Array.isArray(mensajes) || !mensajes.length) return;
    const antes = c.ultimosPorChat.get(jid);
    let ahora = antes;
    for (const msg of mensajes) ahora = resumen.masReciente(ahora, msg);
    c.ultimosPorChat.set(jid, ahora);
    if (c.tipoLista === 'chats' && (!antes || antes.clase !== ahora.clase || antes.instante !== ahora.instante)) renderLista();
  }

  function renderMensajes(items, { irAlFinal } = {}) {
    const pane = $('mensajesWhatsApp');
    limpiarObjectUrls();
    const distancia = distanciaAlFinal(pane);
    c.mensajesActuales = Array.isArray(items) ? items : [];
    // A message sent from this program (it carries a client id) newer than anything drawn so far
    // is scrolled to, wherever the reader was; older pages and redraws keep the reader's place.
    const fecha = (msg) => {
      const t = msg && msg.createdAt ? new Date(msg.createdAt).getTime() : NaN;
      return Number.isNaN(t) ? 0 : t;
    };
    const antes = c.ultimoDibujado;
    const enviadoNuevo = antes > 0 && c.mensajesActuales.some((msg) => msg && msg.fromMe && msg.clientMessageId && fecha(msg) > antes);
    for (const msg of c.mensajesActuales) c.ultimoDibujado = Math.max(c.ultimoDibujado, fecha(msg));
    const alFinal = irAlFinal || distancia < 120 || enviadoNuevo;
    if (c.seleccionado) recordarMensajes(c.seleccionado.jid, c.mensajesActuales);
    pane.textContent = '';
    if (!c.mensajesActuales.length) {
      const p = doc.createElement('p');
      p.className = 'norvek-wa-vacio';
      p.textContent = c.seleccionado ? 'Aún no hay mensajes. Inicia la conversación.' : 'Selecciona un chat o contacto.';
      pane.appendChild(p);
      buscarEnChat(false);
      actualizarBotonFinal();
      return;
    }
    c.filasMensajes = dias.ordenarConSeparadores(c.mensajesActuales);
    c.renderDesde = Math.max(0, c.filasMensajes.length - FILAS_POR_TANDA);
    const frag = pintarFilasMensajes(c.renderDesde, c.filasMensajes.length);
    pane.appendChild(frag);
    if (alFinal) pane.scrollTop = pane.scrollHeight;
    else pane.scrollTop = Math.max(0, pane.scrollHeight - pane.clientHeight - distancia);
    actualizarBotonFinal();
    if (!$('buscadorChatWhatsApp').hidden) buscarEnChat(false);
  }

  // Message id → a promise of the audio's decoded length in seconds (NaN when it cannot be
  // decoded): fetched once per message, since the webview guesses a recorded M4A's length from
  // its first fragment. An offline context needs no sound output.
  const duraciones = new Map();
  function duracionAudio(url, clave) {
    if (!duraciones.has(clave)) {
      const Offline = globalThis.OfflineAudioContext || globalThis.webkitOfflineAudioContext;
      const promesa = !Offline
        ? Promise.resolve(NaN)
        : ctx.cliente
            .apiArchivo(url)
            .then((blob) => blob.arrayBuffer())
            .then((datos) => new Offline(1, 1, 44100).decodeAudioData(datos))
            .then((pcm) => pcm.duration, () => NaN);
      duraciones.set(clave, promesa);
    }
    return duraciones.get(clave);
  }

  async function cargarMedioMensaje(m, ph) {
    const pane = $('mensajesWhatsApp');
    const cerca = distanciaAlFinal(pane) < 160;
    const media = m.media;
    const nombre = sinInvisibles(media.fileName || '') || 'archivo';
    const url = media.url ? ctx.cliente.resolverUrlMedia(media.url) : ctx.cliente.resolverUrlMedia(ctx.cliente.rutaMedioPredeterminada(m.id));
    const mime = String(media.mimeType || '').toLowerCase();
    try {
      // An address off the gateway is never handed to a player, a link or a request.
      if (!url) throw new Error(ARCHIVO_NO_DISPONIBLE);
      ph.textContent = '';
      const esVideo = m.type === 'video' || mime.startsWith('video/');
      const esAudio = m.type === 'audio' || m.type === 'ptt' || mime.startsWith('audio/');
      if (esVideo || esAudio) {
        const propio = esVideo ? null : crearReproductorAudio(doc, 'Audio ' + nombre, duracionAudio(url, m.id || url));
        const reproductor = propio ? propio.audio : doc.createElement('video');
        if (!propio) {
          reproductor.controls = true;
          reproductor.preload = 'metadata';
          reproductor.setAttribute('playsinline', '');
          reproductor.setAttribute('aria-label', 'Video ' + nombre);
        }
        const alterno = doc.createElement('div');
        alterno.className = 'small';
        alterno.hidden = true;
        const a = doc.createElement('a');
        a.href = url;
        a.target = '_blank';
        a.rel = 'noopener noreferrer';
        a.download = nombre;
        a.textContent = 'Abrir archivo';
        alterno.append(doc.createTextNode('Android no pudo reproducir este archivo dentro de Norvek. '), a);
        reproductor.addEventListener('error', () => (alterno.hidden = false));
        reproductor.addEventListener('canplay', () => (alterno.hidden = true));
        reproductor.src = url;
        ph.append(propio ? propio.raiz : reproductor, alterno);
      } else {
        const blob = await ctx.cliente.apiArchivo(url);
        const local = URL.createObjectURL(blob);
        c.objectUrls.push(local);
        if (m.type === 'image' || String(blob.type || '').startsWith('image/')) {
          const b = doc.createElement('button');
          b.type = 'button';
          b.className = 'norvek-wa-miniatura';
          const img = doc.createElement('img');
          img.src = local;
          img.alt = nombre;
          const pie = doc.createElement('span');
          pie.textContent = 'Ver imagen';
          b.append(img, pie);
          b.addEventListener('click', () => ctx.abrirVisor(local, nombre, b));
          ph.appendChild(b);
        } else {
          const a = doc.createElement('a');
          a.href = local;
          a.target = '_blank';
          a.rel = 'noopener noreferrer';
          a.download = nombre;
          a.className = 'norvek-wa-documento';
          a.textContent = nombre;
          ph.appendChild(a);
        }
      }
      if (cerca) pane.scrollTop = pane.scrollHeight;
    } catch (error) {
      ph.textContent = '';
      const e = doc.createElement('small');
      e.className = 'text-danger';
      e.textContent = error.message;
      ph.appendChild(e);
    }
    actualizarBotonFinal();
  }

  function actualizarBotonFinal() {
    const pane = $('mensajesWhatsApp');
    $('btnIrFinalWhatsApp').hidden = distanciaAlFinal(pane) < 160;
  }

  // ---- search inside the conversation --------------------------------------------------------

  function buscarEnChat(moverFoco) {
    const q = dias.normalizarBusqueda($('txtBuscarChatWhatsApp').value);
    if (q) pintarTodasLasFilas();
    for (const el of $('mensajesWhatsApp').querySelectorAll('.norvek-wa-coincide')) {
      el.classList.remove('norvek-wa-coincide', 'norvek-wa-activa');
    }
    c.coincidenciasBusqueda = q
      ? [...$('mensajesWhatsApp').querySelectorAll('article.norvek-wa-msg')].filter((a) => {
          const t = a.querySelector('.norvek-wa-texto');
          return t && dias.normalizarBusqueda(t.textContent).includes(q);
        })
      : [];
    for (const a of c.coincidenciasBusqueda) a.classList.add('norvek-wa-coincide');
    c.indiceBusqueda = c.coincidenciasBusqueda.length ? 0 : -1;
    activarCoincidencia(moverFoco);
  }

  function activarCoincidencia(moverFoco) {
    const n = c.coincidenciasBusqueda.length;
    c.coincidenciasBusqueda.forEach((a, i) => a.classList.toggle('norvek-wa-activa', i === c.indiceBusqueda));
    $('contadorBusquedaWhatsApp').textContent = n ? `${c.indiceBusqueda + 1}/${n}` : '0 resultados';
    $('btnBusquedaAnteriorWhatsApp').disabled = !n;
    $('btnBusquedaSiguienteWhatsApp').disabled = !n;
    const activa = c.coincidenciasBusqueda[c.indiceBusqueda];
    if (!activa) return;
    if (typeof activa.scrollIntoView === 'function') activa.scrollIntoView({ block: 'center', behavior: 'smooth' });
    if (moverFoco) activa.focus({ preventScroll: true });
  }

  function moverCoincidencia(paso) {
    const n = c.coincidenciasBusqueda.length;
    if (!n) return;
    c.indiceBusqueda = (c.indiceBusqueda + paso + n) % n;
    activarCoincidencia(true);
  }

  function abrirBuscadorChat() {
    $('buscadorChatWhatsApp').hidden = false;
    $('txtBuscarChatWhatsApp').focus();
  }

  function cerrarBuscadorChat() {
    $('buscadorChatWhatsApp').hidden = true;
    $('txtBuscarChatWhatsApp').value = '';
    buscarEnChat(false);
  }

  // ---- learning real numbers -----------------------------------------------------------------

  function actualizarRelacionSenderPn(m) {
    const tel = id.normalizarTelefonoWhatsapp(m && m.senderPn);
    if (!tel) return false;
    const refs = id.referenciasMensaje(m);
    if (!refs.length) return false;
    id.guardarEnMapaJid(ctx.storage, refs.map((r) => [r, tel]));
    const marcar = (it) => (refs.includes(id.jidDe(it)) ? Object.assign({}, it, { phone: tel, sendable: true }) : it);
    c.contactos = c.contactos.map(marcar);
    c.chats = c.chats.map(marcar);
    if (c.seleccionado && refs.includes(c.seleccionado.jid)) {
      c.seleccionado = Object.assign({}, c.seleccionado, { phone: tel, sendable: true });
      pintarCabecera();
    }
    renderLista();
    return true;
  }

  function buscarPorTelefono(tel, excluirJid) {
    const todos = c.contactos.concat(c.chats).map(resolver);
    const candidatos = todos.filter((x) => x.phone === tel && id.jidDe(x) !== excluirJid);
    return candidatos.find((x) => id.esJidTelefono(id.jidDe(x))) || candidatos[0] || null;
  }

  async function nuevoChat() {
    const texto = await ctx.pedirTexto({
      titulo: 'Nuevo mensaje de WhatsApp',
      mensaje: 'Ingresa el número con código de país. Para Perú puedes escribir sólo los nueve dígitos del celular.',
      placeholder: '987654321 o 51987654321',
      inputType: 'tel',
      confirmarTexto: 'Abrir chat',
      cancelarTexto: 'Cancelar',
    });
    if (texto === null || texto === undefined) return;
    const tel = id.normalizarTelefonoWhatsapp(texto);
    if (!tel) {
      ctx.alerta(
        'Ingresa un celular peruano de nueve dígitos o un número internacional de 10 a 15 dígitos con su código de país.',
        'Número de WhatsApp inválido',
      );
      return;
    }
    const existente = buscarPorTelefono(tel, null);
    await seleccionarConversacion(
      existente || { jid: tel + '@s.whatsapp.net', phone: tel, sendable: true, title: 'Nuevo contacto', inicioManual: true },
    );
    ctx.enfocarLuego('txtMensajeWhatsApp', 100);
  }

  async function vincularNumero() {
    const it = c.seleccionado;
    if (!it || id.esContactoEnviable(it, mapa()) || !id.esJidDispositivo(it.jid)) return nuevoChat();
    const nombre = sinControlesBidi(id.nombreItem(it));
    const texto = await ctx.pedirTexto({
      titulo: 'Vincular contacto de WhatsApp',
      mensaje: 'Confirma el número real de “' + nombre + '”. Esta vinculación se guardará sólo en este equipo.',
      placeholder: '987654321 o 51987654321',
      inputType: 'tel',
      confirmarTexto: 'Continuar',
      cancelarTexto: 'Cancelar',
    });
    if (texto === null || texto === undefined) return undefined;
    const tel = id.normalizarTelefonoWhatsapp(texto);
    if (!tel) {
      ctx.mostrarMensaje('Ingresa un celular peruano de nueve dígitos o un número internacional con código de país.');
      return undefined;
    }
    const otro = buscarPorTelefono(tel, it.jid);
    const ok = await ctx.confirmar({
      titulo: 'Confirmar vinculación',
      mensaje: otro
        ? 'Se unirá “' + nombre + '” con “' + sinControlesBidi(id.nombreItem(otro)) + '” (+' + tel + '). ¿Es la misma persona?'
        : 'Se habilitará “' + nombre + '” con el número +' + tel + '. ¿El número es correcto?',
      confirmarTexto: 'Sí, vincular',
      cancelarTexto: 'Cancelar',
    });
    if (!ok) return undefined;
    id.guardarEnMapaJid(ctx.storage, [[it.jid, tel]]);
    const marcar = (x) => (id.jidDe(x) === it.jid ? Object.assign({}, x, { phone: tel, sendable: true }) : x);
    c.contactos = deduplicar(c.contactos.map(marcar));
    c.chats = deduplicar(c.chats.map(marcar));
    const destino = buscarPorTelefono(tel, null) || Object.assign({}, it, { phone: tel, sendable: true });
    ctx.mostrarMensaje('Contacto vinculado. Ya puedes conversar desde un solo registro.', true);
    await seleccionarConversacion(destino);
    ctx.enfocarLuego('txtMensajeWhatsApp', 100);
    return undefined;
  }

  function reiniciar() {
    cerrarBuscadorChat();
    limpiarObjectUrls();
    $('vistaChatWhatsApp').classList.remove('chat-abierto');
  }

  function enlazar() {
    for (const t of doc.querySelectorAll('[data-wa-lista]')) {
      t.addEventListener('click', () => cambiarLista(t.getAttribute('data-wa-lista')));
    }
    $('listaWhatsApp').addEventListener('scroll', () => pintarFilasVisibles(), { passive: true });
    $('txtBuscarListaWhatsApp').addEventListener('input', alEscribirBusqueda);
    $('btnLimpiarListaWhatsApp').addEventListener('click', limpiarBusquedaLista);
    $('btnVolverListaWhatsApp').addEventListener('click', () => $('vistaChatWhatsApp').classList.remove('chat-abierto'));
    $('cboDiaWhatsApp').addEventListener('change', (ev) => elegirDia(ev.target.value).catch(ctx.manejarError));
    $('btnDiasAnterioresWhatsApp').addEventListener('click', () => cargarDiasChat({ adicionales: true }).catch(ctx.manejarError));
    $('btnMasMensajesWhatsApp').addEventListener('click', () => cargarMensajesDia({ anteriores: true }).catch(ctx.manejarError));
    $('mensajesWhatsApp').addEventListener(
      'scroll',
      () => {
        actualizarBotonFinal();
        if ($('mensajesWhatsApp').scrollTop < 300) pintarTandaAnterior();
      },
      { passive: true },
    );
    $('btnIrFinalWhatsApp').addEventListener('click', () => {
      const pane = $('mensajesWhatsApp');
      pane.scrollTo({ top: pane.scrollHeight, behavior: 'smooth' });
    });
    $('btnBuscarChatWhatsApp').addEventListener('click', abrirBuscadorChat);
    $('txtBuscarChatWhatsApp').addEventListener('input', () => buscarEnChat(false));
    $('txtBuscarChatWhatsApp').addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter') {
        ev.preventDefault();
        moverCoincidencia(ev.shiftKey ? -1 : 1);
      }
    });
    $('btnBusquedaAnteriorWhatsApp').addEventListener('click', () => moverCoincidencia(-1));
    $('btnBusquedaSiguienteWhatsApp').addEventListener('click', () => moverCoincidencia(1));
    $('btnCerrarBusquedaWhatsApp').addEventListener('click', cerrarBuscadorChat);
    $('btnNuevoChatWhatsApp').addEventListener('click', () => nuevoChat().catch(ctx.manejarError));
    $('btnVincularNumeroWhatsApp').addEventListener('click', () => vincularNumero().catch(ctx.manejarError));
  }

  return {
    estado: c,
    enlazar,
    reiniciar,
    cargarChats,
    cargarContactos,
    cargarGrupos,
    renderLista,
    seleccionarConversacion,
    cargarDiasChat,
    cargarMensajesDia,
    actualizarRelacionSenderPn,
    recordarMensajes,
    buscarPorTelefono,
    cerrarBuscadorChat,
    limpiarObjectUrls,
    deduplicar,
    resolver,
    mapa,
  };
}

// Injected into the real desktop window (written out by tests/desktop/cashier-session.js): the
// WhatsApp centre's figures by the page's own clock, reported as "norvek-test: medida …".
//   1. render: the gateway's answers made up here (a session of __CHATS__ chats, a conversation
//      of __MENSAJES__ messages, as bench/whatsapp/medir.js does in Chromium); a click to the
//      painted list or conversation, __VECES__ times each, and the longest stretch the page's
//      thread ran no timer while each is scrolled (WebKit reports no long-task entries);
//   2. evento: the sandbox's own gateway; a session pairs, a chat opens, and __EVENTOS__ messages
//      are injected through the test control one by one, each timed until it is on screen.
/* global report, esperar */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */

  const CHATS = Number('__CHATS__');
  const MENSAJES = Number('__MENSAJES__');
  const VECES = Number('__VECES__');
  const EVENTOS = Number('__EVENTOS__');
  const CLAVE = '__norvekBenchWhatsApp';
  const CONTROL = 'http://127.0.0.1:61869/__test/whatsapp';
  const $ = (id) => document.getElementById(id);
  const pausa = (ms) => new Promise((r) => setTimeout(r, ms));
  const fase = localStorage.getItem(CLAVE) || 'preparar';

  // ---- the made-up gateway, installed before the centre's first request ----------------------
  function gatewayInventado() {
    const ahora = Date.now();
    const chats = Array.from({ length: CHATS }, (_, i) => ({
      jid: `519${String(10000000 + i)}@s.whatsapp.net`,
      pushName: `Cliente ${i} de la bodega`,
      lastMessage: `Mensaje número ${i} con algo de texto para la vista previa`,
      lastMessageAt: new Date(ahora - i * 60000).toISOString(),
      unreadCount: i % 7,
    }));
    const base = Date.parse('2026-12-15T13:00:00Z');
    const mensajes = Array.from({ length: MENSAJES }, (_, i) => ({
      id: 'm' + i,
      text: `Mensaje ${i}: ${'texto de prueba '.repeat(1 + (i % 6))}`,
      createdAt: new Date(base + i * 1000).toISOString(),
      fromMe: i % 3 === 0,
      status: 'read',
    }));
    const sesion = { id: 's1', name: '51987654321 - Bodega', state: 'connected' };
    const api = (ruta) => {
      if (/\/whatsapp\/sessions(\?|$)/.test(ruta)) return [sesion];
      if (/\/whatsapp\/sessions\/s1$/.test(ruta)) return sesion;
      if (/\/chats\?/.test(ruta)) return { items: chats };
      if (/\/contacts\?/.test(ruta) || /\/groups\?/.test(ruta)) return { items: [] };
      if (/\/days\?/.test(ruta)) return { items: [{ day: '2026-12-15', messageCount: MENSAJES }], hasMore: false };
      if (/\/messages\?/.test(ruta)) return { items: mensajes, hasMore: false };
      return {};
    };
    const original = window.fetch;
    window.fetch = function (url, opciones) {
      const ruta = String(url && url.url ? url.url : url);
      if (!ruta.includes('/api/norvek-pro/')) return original.apply(this, arguments);
      const cuerpo = JSON.stringify({ data: api(ruta) });
      return Promise.resolve(new Response(cuerpo, { status: 200, headers: { 'Content-Type': 'application/json' } }));
    };
  }

  // Click to painted: the action, the condition polled per frame, then one frame more.
  function medir(accion, listo) {
    return new Promise((resolve) => {
      const t0 = performance.now();
      accion();
      const mirar = () => {
        if (!listo()) return requestAnimationFrame(mirar);
        requestAnimationFrame(() => resolve(performance.now() - t0));
        return undefined;
      };
      mirar();
    });
  }

  // The longest stretch without a timer while the element is scrolled 60 × 400 px up from its end.
  // The stretches over 30 ms are kept with the step they fell in (detail lines).
  function bloqueoAlDesplazar(el, pasoPx = 400) {
    return new Promise((resolve) => {
      let max = 0;
      let ultimo = performance.now();
      let seguir = true;
      let paso = 0;
      const largos = [];
      const reloj = () => {
        const ahora = performance.now();
        if (ahora - ultimo > 30) largos.push(`${paso}:${Math.round(ahora - ultimo)}`);
        max = Math.max(max, ahora - ultimo);
        ultimo = ahora;
        if (seguir) setTimeout(reloj, 0);
      };
      setTimeout(reloj, 0);
      const mover = () => {
        if (el) el.scrollTop = el.scrollHeight - el.clientHeight - paso * pasoPx;
        if (++paso <= 60) requestAnimationFrame(mover);
        else
          setTimeout(() => {
            seguir = false;
            resolve({ max, largos: largos.join(' ') });
          }, 100);
      };
      requestAnimationFrame(mover);
    });
  }

  const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const ms = (v) => v.toFixed(1);

  async function render() {
    await esperar(() => document.documentElement.getAttribute('data-norvek-listo') === '1', 60000);
    $('tabWhatsApp').click();
    await esperar(() => $('modalWhatsApp').classList.contains('show'));
    await pausa(400);
    $('btnBuscarSesionWhatsApp').click();
    await esperar(() => document.querySelector('#listaWhatsApp .norvek-wa-fila'), 60000);
    await pausa(500);
    const lista = [];
    for (let i = 0; i < VECES; i++) {
      lista.push(
        await medir(
          () => {
            document.querySelector('[data-wa-lista=contactos]').click();
            document.querySelector('[data-wa-lista=chats]').click();
          },
          () => document.querySelectorAll('#listaWhatsApp .norvek-wa-fila').length > 0,
        ),
      );
      await pausa(100);
    }
    const conversacion = [];
    for (let i = 0; i < VECES; i++) {
      $('mensajesWhatsApp').replaceChildren();
      conversacion.push(
        await medir(
          () => document.querySelectorAll('#listaWhatsApp .norvek-wa-fila')[i % 2].click(),
          () => document.querySelector(`#mensajesWhatsApp article[data-id="m${MENSAJES - 1}"]`),
        ),
      );
      await pausa(100);
    }
    // The same 60 frames with nothing scrolled: what the window costs on its own.
    const quieto = await bloqueoAlDesplazar(null);
    const bloqueoLista = await bloqueoAlDesplazar($('listaWhatsApp'));
    const bloqueoMensajes = await bloqueoAlDesplazar($('mensajesWhatsApp'));
    // A plain scroller of the conversation's size over it, 5,000 rows of text and no script.
    const caja = $('mensajesWhatsApp').getBoundingClientRect();
    const plano = document.createElement('div');
    plano.style.cssText = `position:fixed;left:${caja.left}px;top:${caja.top}px;width:${caja.width}px;height:${caja.height}px;overflow-y:auto;background:#fff;z-index:3000`;
    plano.append(...Array.from({ length: 5000 }, (_, i) => Object.assign(document.createElement('p'), { textContent: `Fila ${i} ${'texto de prueba '.repeat(1 + (i % 6))}` })));
    document.body.append(plano);
    await pausa(300);
    const referencia = await bloqueoAlDesplazar(plano);
    plano.remove();
    report(`detalle quieto ${ms(quieto.max)} [${quieto.largos}]`);
    report(`detalle referencia-plana ${ms(referencia.max)} [${referencia.largos}]`);
    report(`detalle desplazar-lista [${bloqueoLista.largos}]`);
    report(`detalle desplazar-conversacion [${bloqueoMensajes.largos}]`);
    report(`medida lista ${ms(mediana(lista))} ${ms(Math.max(...lista))} ${CHATS}`);
    report(`medida conversacion ${ms(mediana(conversacion))} ${ms(Math.max(...conversacion))} ${MENSAJES}`);
    report(`medida desplazar-lista ${ms(bloqueoLista.max)}`);
    report(`medida desplazar-conversacion ${ms(bloqueoMensajes.max)}`);
  }

  const control = async (ruta, cuerpo) => {
    const r = await fetch(CONTROL + ruta, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(cuerpo || {}) });
    if (!r.ok) throw new Error(`control ${ruta}: ${r.status}`);
    return r.json();
  };

  async function evento() {
    await esperar(() => document.documentElement.getAttribute('data-norvek-listo') === '1', 60000);
    $('tabWhatsApp').click();
    await esperar(() => $('modalWhatsApp').classList.contains('show') && !$('vistaSesionesWhatsApp').hidden);
    $('txtNombreSesionWhatsApp').value = '51987654321 - Bodega Bench';
    $('btnBuscarSesionWhatsApp').click();
    (await esperar(() => document.querySelector('.norvek-dialog-confirm'))).click();
    await esperar(() => !$('vistaQrWhatsApp').hidden);
    await control('/scan');
    await esperar(() => !$('vistaChatWhatsApp').hidden && $('estadoWhatsAppModal').textContent === 'Conectado', 30000);
    const fila = await esperar(() =>
      [...document.querySelectorAll('#listaWhatsApp .norvek-wa-fila')].find((f) => f.textContent.includes('Rosa Quispe')),
    );
    fila.click();
    await esperar(() => document.querySelector('#mensajesWhatsApp article'));
    await pausa(1000); // the socket is open once the chat view shows; let its first reload pass
    const enPantalla = [];
    const pintado = [];
    for (let i = 0; i < EVENTOS; i++) {
      const texto = `Evento de prueba ${i}`;
      const caja = $('mensajesWhatsApp');
      const visto = new Promise((resolve) => {
        const obs = new MutationObserver(() => {
          if (!caja.textContent.includes(texto)) return;
          obs.disconnect();
          const t = performance.now();
          requestAnimationFrame(() => resolve([t, performance.now()]));
        });
        obs.observe(caja, { childList: true, subtree: true, characterData: true });
      });
      const t0 = performance.now();
      await control('/inject', { from: '51987000111', text: texto });
      const [t1, t2] = await Promise.race([visto, pausa(10000).then(() => [NaN, NaN])]);
      if (Number.isNaN(t1)) throw new Error(`el mensaje ${i} no apareció en 10 s`);
      enPantalla.push(t1 - t0);
      pintado.push(t2 - t0);
      await pausa(250);
    }
    report(`medida evento-dom ${ms(mediana(enPantalla))} ${ms(Math.max(...enPantalla))} ${EVENTOS}`);
    report(`medida evento-pintado ${ms(mediana(pintado))} ${ms(Math.max(...pintado))} ${EVENTOS}`);
  }

  try {
    if (fase === 'preparar') {
      const sesion = JSON.parse('__SESION__');
      for (const [clave, valor] of Object.entries(sesion)) localStorage.setItem(clave, valor);
      localStorage.setItem('norvekWhatsAppAccesoSesion', JSON.stringify({ phone: '51987654321', companyName: 'Bodega' }));
      localStorage.setItem(CLAVE, 'render');
      location.reload();
      return;
    }
    if (fase === 'render') {
      gatewayInventado();
      await render();
      localStorage.setItem(CLAVE, 'evento');
      localStorage.removeItem('norvekWhatsAppAccesoSesion');
      location.reload();
      return;
    }
    await evento();
  } catch (error) {
    report(`error ${error && (error.stack || error.message)}`);
  }
  report('fin');
})();

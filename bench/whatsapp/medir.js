'use strict';
// The WhatsApp centre with a session of 2,000 chats and a conversation of 5,000 messages, in
// Chromium against the built pages: time from a click to the painted list or conversation
// (target <= 150 ms median) and the longest task while scrolling each (target <= 50 ms); the
// conversation is scrolled from its end upwards, as a reader goes back in it. For those the
// gateway's answers are made up here; the rest of the page talks to the real sandbox. Then the
// sandbox's own gateway: an incoming message injected through its test control until it is
// painted in the open chat (target <= 100 ms median).
// Usage: NORVEK_BUILD_DIR=<build> node bench/whatsapp/medir.js
const { iniciarEntorno } = require('../../tests/e2e/harness');

const CHATS = 2000;
const MENSAJES = 5000;
const OBJETIVO_MS = 150;
const TAREA_MS = 50;
const VECES = 7;
const EVENTOS = 20;
const EVENTO_MS = 100;

function chats() {
  const ahora = Date.now();
  return Array.from({ length: CHATS }, (_, i) => ({
    jid: `519${String(10000000 + i)}@s.whatsapp.net`,
    pushName: `Cliente ${i} de la bodega`,
    lastMessage: `Mensaje número ${i} con algo de texto para la vista previa`,
    lastMessageAt: new Date(ahora - i * 60000).toISOString(),
    unreadCount: i % 7,
  }));
}

function mensajes() {
  const base = Date.parse('2026-12-15T13:00:00Z');
  return Array.from({ length: MENSAJES }, (_, i) => ({
    id: 'm' + i,
    text: `Mensaje ${i}: ${'texto de prueba '.repeat(1 + (i % 6))}`,
    createdAt: new Date(base + i * 1000).toISOString(),
    fromMe: i % 3 === 0,
    status: 'read',
  }));
}

const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function main() {
  const e = await iniciarEntorno();
  const listaChats = chats();
  const listaMensajes = mensajes();
  const api = (ruta) => {
    if (/\/whatsapp\/sessions(\?|$)/.test(ruta)) return [{ id: 's1', name: '51987654321 - Bodega', state: 'connected' }];
    if (/\/whatsapp\/sessions\/s1$/.test(ruta)) return { id: 's1', name: '51987654321 - Bodega', state: 'connected' };
    if (/\/chats\?/.test(ruta)) return { items: listaChats };
    if (/\/contacts\?/.test(ruta) || /\/groups\?/.test(ruta)) return { items: [] };
    if (/\/days\?/.test(ruta)) return { items: [{ day: '2026-12-15', messageCount: MENSAJES }], hasMore: false };
    if (/\/messages\?/.test(ruta)) return { items: listaMensajes, hasMore: false };
    return {};
  };
  try {
    const { pagina } = await e.abrirPuntoVenta({
      sesion: { norvekWhatsAppAccesoSesion: JSON.stringify({ phone: '51987654321', companyName: 'Bodega' }) },
      rutas: [
        ['**/api/norvek-pro/**', (r) => r.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ data: api(r.request().url()) }) })],
      ],
    });
    await pagina.click('#tabWhatsApp');
    await pagina.waitForSelector('#modalWhatsApp.show');
    await pagina.click('#btnBuscarSesionWhatsApp');
    await pagina.waitForSelector('#listaWhatsApp .norvek-wa-fila');
    const medir = (accion, listo) =>
      pagina.evaluate(
        ([accion, listo]) =>
          new Promise((resolve) => {
            const t0 = performance.now();
            new Function(accion)();
            const esperar = () => {
              if (!new Function('return ' + listo)()) return requestAnimationFrame(esperar);
              requestAnimationFrame(() => resolve(performance.now() - t0));
              return undefined;
            };
            esperar();
          }),
        [accion, listo],
      );
    const lista = [];
    for (let i = 0; i < VECES; i++) {
      lista.push(
        await medir(
          "document.querySelector('[data-wa-lista=contactos]').click(); document.querySelector('[data-wa-lista=chats]').click();",
          "document.querySelectorAll('#listaWhatsApp .norvek-wa-fila').length > 0",
        ),
      );
    }
    const conversacion = [];
    for (let i = 0; i < VECES; i++) {
      await pagina.evaluate(() => document.getElementById('mensajesWhatsApp').replaceChildren());
      conversacion.push(
        await medir(
          `document.querySelectorAll('#listaWhatsApp .norvek-wa-fila')[${i % 2}].click();`,
          `document.querySelector('#mensajesWhatsApp article[data-id="m${MENSAJES - 1}"]')`,
        ),
      );
    }
    const tareaMasLarga = (selector) =>
      pagina.evaluate(
        (selector) =>
          new Promise((resolve) => {
            let max = 0;
            const obs = new PerformanceObserver((l) => l.getEntries().forEach((x) => (max = Math.max(max, x.duration))));
            obs.observe({ entryTypes: ['longtask'] });
            const el = document.querySelector(selector);
            let paso = 0;
            const mover = () => {
              el.scrollTop = el.scrollHeight - el.clientHeight - paso * 400;
              if (++paso <= 60) requestAnimationFrame(mover);
              else setTimeout(() => (obs.disconnect(), resolve(max)), 100);
            };
            requestAnimationFrame(mover);
          }),
        selector,
      );
    const scrollLista = await tareaMasLarga('#listaWhatsApp');
    const scrollMensajes = await tareaMasLarga('#mensajesWhatsApp');
    const filas = [
      [`lista de ${CHATS} chats, clic a pintado (mediana ms)`, mediana(lista), OBJETIVO_MS],
      [`conversación de ${MENSAJES} mensajes, clic a pintado (mediana ms)`, mediana(conversacion), OBJETIVO_MS],
      ['tarea más larga al desplazar la lista (ms)', scrollLista, TAREA_MS],
      ['tarea más larga al desplazar la conversación (ms)', scrollMensajes, TAREA_MS],
    ];
    let falla = false;
    for (const [nombre, valor, objetivo] of filas) {
      const ok = valor <= objetivo;
      falla = falla || !ok;
      console.log(`${ok ? 'ok  ' : 'MISS'} ${nombre}: ${valor.toFixed(1)} (objetivo <= ${objetivo})`);
    }
    const evento = await eventoAPantalla(e);
    for (const [nombre, valor, objetivo] of [
      [`mensaje entrante, inyectado a pintado (mediana de ${EVENTOS}, máx. ${evento.max.toFixed(1)})`, evento.mediana, EVENTO_MS],
    ]) {
      const ok = valor <= objetivo;
      falla = falla || !ok;
      console.log(`${ok ? 'ok  ' : 'MISS'} ${nombre}: ${valor.toFixed(1)} (objetivo <= ${objetivo})`);
    }
    process.exitCode = falla ? 1 : 0;
  } finally {
    await e.cerrar();
  }
}

// The sandbox's own gateway: a session pairs, a demo chat opens, and messages are injected
// through the test control one at a time, each timed (wall clock on both sides) until the
// frame after it is in the open conversation.
async function eventoAPantalla(e) {
  const host = new URL(e.sandbox.url).host;
  const { pagina } = await e.abrirPuntoVenta({
    antes: async (ctx) => {
      // A WebSocket is not rerouted by the harness: the settings' socket host is this sandbox.
      await ctx.route(`${e.paginas.url}/js/norvek-settings.js`, async (ruta) => {
        const r = await ruta.fetch();
        const cuerpo = (await r.text()).replace(/\b(https?|wss?):\/\/(127\.0\.0\.1|localhost):61869\b/g, `$1://${host}`);
        await ruta.fulfill({ status: 200, contentType: 'text/javascript; charset=utf-8', body: cuerpo });
      });
    },
  });
  await pagina.click('#tabWhatsApp');
  await pagina.waitForSelector('#modalWhatsApp.show #txtNombreSesionWhatsApp');
  await pagina.fill('#txtNombreSesionWhatsApp', '51987654321 - Bodega Bench');
  await pagina.click('#btnBuscarSesionWhatsApp');
  await pagina.click('.norvek-dialog-confirm');
  await pagina.waitForSelector('#vistaQrWhatsApp:not([hidden])');
  await e.sandbox.control('/__test/whatsapp/scan');
  await pagina.waitForFunction(() => document.getElementById('estadoWhatsAppModal').textContent === 'Conectado');
  await pagina.locator('#listaWhatsApp .norvek-wa-fila', { hasText: 'Rosa Quispe' }).first().click();
  await pagina.waitForSelector('#mensajesWhatsApp article');
  await pagina.waitForTimeout(1000);
  const tiempos = [];
  for (let i = 0; i < EVENTOS; i++) {
    const texto = `Evento de prueba ${i}`;
    await pagina.evaluate((texto) => {
      window.__visto = 0;
      const caja = document.getElementById('mensajesWhatsApp');
      const obs = new MutationObserver(() => {
        if (!caja.textContent.includes(texto)) return;
        obs.disconnect();
        requestAnimationFrame(() => (window.__visto = performance.timeOrigin + performance.now()));
      });
      obs.observe(caja, { childList: true, subtree: true, characterData: true });
    }, texto);
    const t0 = performance.timeOrigin + performance.now();
    await e.sandbox.control('/__test/whatsapp/inject', { from: '51987000111', text: texto });
    await pagina.waitForFunction(() => window.__visto > 0, null, { timeout: 10000, polling: 50 });
    tiempos.push((await pagina.evaluate(() => window.__visto)) - t0);
    await pagina.waitForTimeout(250);
  }
  return { mediana: mediana(tiempos), max: Math.max(...tiempos) };
}

main().catch((error) => {
  console.error(error);
  process.exit(2);
});

'use strict';
// Release of the push-to-talk button to the proposal on screen, in Chromium against the sandbox's
// own realtime peer (WebRTC on loopback, the fake microphone): for each order the test control
// scripts the transcript, the button is held until the page captures and released; the page's
// clock marks the release, the commit leaving on the data channel, the transcript event arriving,
// the analysis starting (the Part's 500 ms wait after a transcript ends), the panel written and the
// frame after the proposal dialog (or, for a question, the panel) is shown.
// Usage: NORVEK_BUILD_DIR=<build> node bench/voz/en-chromium.js [demo|large] [repetitions]
// Exits non-zero when the median from the analysis to the frame exceeds 300 ms.
const { iniciarEntorno, sesionCajero } = require('../../tests/e2e/harness');

const OBJETIVO_MS = 300;
const SEMILLA = process.argv[2] || 'demo';
const REPETICIONES = Number(process.argv[3] || 7);
const ORDENES = {
  demo: ['Agrega dos garbanzos x kg en boleta y paga con Yape', 'agrega tres leche evaporada lata grande', 'cuánto cuesta el arroz superior'],
  large: ['agrega dos leche evaporada lata grande lote 1', 'agrega cuatro galletas de soda', 'cuánto cuesta el arroz superior'],
};

// In the page before its scripts: marks on the page's clock.
function marcas() {
  const m = (window.__marcasVoz = {});
  const crear = RTCPeerConnection.prototype.createDataChannel;
  RTCPeerConnection.prototype.createDataChannel = function (...args) {
    const canal = crear.apply(this, args);
    const enviar = canal.send;
    canal.send = function (datos) {
      if (String(datos).includes('"input_audio_buffer.commit"')) m.commit = performance.now();
      return enviar.call(this, datos);
    };
    // Registered before the page's own handler, so it runs first for every message.
    canal.addEventListener('message', (ev) => {
      if (String(ev.data).includes('"conversation.item.input_audio_transcription.completed"')) m.llegada = performance.now();
    });
    return canal;
  };
  // The analysis runs on the 500 ms timer a transcript schedules.
  const programar = window.setTimeout;
  window.setTimeout = function (f, ms, ...resto) {
    if (ms === 500 && typeof f === 'function') {
      return programar.call(this, function (...a) {
        if (m.llegada && !m.analisis) m.analisis = performance.now();
        return f.apply(this, a);
      }, ms, ...resto);
    }
    return programar.call(this, f, ms, ...resto);
  };
  const cuadro = (clave) => requestAnimationFrame(() => programar(() => (m[clave] = performance.now()), 0));
  document.addEventListener('DOMContentLoaded', () => {
    document.getElementById('btnasistentevoz').addEventListener('pointerup', () => (m.soltado = performance.now()), true);
    new MutationObserver(() => {
      if (m.analisis && !m.panel) {
        m.panel = performance.now();
        cuadro('cuadroPanel');
      }
    }).observe(document.getElementById('vozEscuchado'), { childList: true, characterData: true, subtree: true });
    const dialogo = document.getElementById('modalPropuestaVoz');
    new MutationObserver(() => {
      if (m.analisis && !m.dialogo && dialogo.classList.contains('show')) {
        m.dialogo = performance.now();
        cuadro('cuadroDialogo');
      }
    }).observe(dialogo, { attributes: true, attributeFilter: ['class'] });
  });
}

const mediana = (v) => {
  const o = v.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  return o.length ? o[Math.floor(o.length / 2)] : NaN;
};
const ms = (x) => (Number.isFinite(x) ? `${x.toFixed(1)} ms` : '—');

async function main() {
  const entorno = await iniciarEntorno({ seed: SEMILLA, argsNavegador: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'] });
  const control = (ruta, cuerpo) => entorno.sandbox.control(ruta, cuerpo);
  try {
    const { token, expiresAt } = await control('/__test/auth/token', { kind: 'access' });
    const { contexto, pagina } = await entorno.nuevaPagina({
      localStorage: sesionCajero({ norvekBackendAccessToken: token, norvekBackendAccessExp: String(expiresAt) }),
    });
    await contexto.addInitScript(marcas);
    try {
      await pagina.goto(entorno.url('norvek.html'));
      await pagina.waitForSelector('html[data-norvek-listo="1"]', { timeout: 300000 });
      await pagina.waitForSelector('html[data-norvek-catalogo]', { state: 'attached', timeout: 600000 });
      const productos = await pagina.evaluate(() => JSON.parse(localStorage.getItem('productos') || '[]').length);
      console.log(`Chromium, ${SEMILLA} seed (${productos} products), sandbox peer, ${REPETICIONES} runs per order. Target: analysis → frame ≤ ${OBJETIVO_MS} ms.`);
      console.log('| Order | release → transcript in | transcript in → analysis (Part: 500 ms) | analysis → panel written | analysis → frame on screen | transcript in → frame | shown |');
      console.log('|---|---|---|---|---|---|---|');
      let fallo = false;
      for (const orden of ORDENES[SEMILLA] || ORDENES.demo) {
        const filas = [];
        let visto = '';
        for (let i = 0; i < REPETICIONES; i++) {
          await control('/__test/voz/script', { clear: true, transcripts: [orden] });
          await pagina.evaluate(() => {
            for (const k of Object.keys(window.__marcasVoz)) delete window.__marcasVoz[k];
          });
          // The comprehension panel, once shown, can move the button.
          const caja = await pagina.locator('#btnasistentevoz').boundingBox();
          await pagina.mouse.move(caja.x + caja.width / 2, caja.y + caja.height / 2);
          await pagina.mouse.down();
          await pagina.waitForFunction(() => window.NorvekVoiceAssistant.estado.capturando, null, { timeout: 20000 }).catch(async (err) => {
            const estado = await pagina.evaluate(() => [window.NorvekVoiceAssistant.estado, document.elementFromPoint(0, 0) && 0]);
            throw new Error(`the page did not capture: ${JSON.stringify(estado)} ${err.message}`);
          });
          await pagina.waitForTimeout(300);
          await pagina.mouse.up();
          await pagina.waitForFunction(() => window.__marcasVoz.cuadroDialogo || (window.__marcasVoz.cuadroPanel && performance.now() - window.__marcasVoz.cuadroPanel > 600), null, { timeout: 10000 });
          const m = await pagina.evaluate(() => ({ ...window.__marcasVoz }));
          const fin = m.cuadroDialogo || m.cuadroPanel;
          visto = m.cuadroDialogo ? 'proposal dialog' : 'panel';
          filas.push({ ida: m.llegada - m.soltado, espera: m.analisis - m.llegada, panel: m.panel - m.analisis, cuadro: fin - m.analisis, total: fin - m.llegada });
          if (m.cuadroDialogo) {
            await pagina.click('#btnCancelarPropuestaVoz');
            await pagina.waitForSelector('#modalPropuestaVoz', { state: 'hidden' });
            await pagina.waitForFunction(() => !document.querySelector('.modal-backdrop'));
          }
          await pagina.waitForTimeout(200);
        }
        const med = (k) => mediana(filas.map((f) => f[k]));
        if (!(med('cuadro') <= OBJETIVO_MS)) fallo = true;
        console.log(`| ${orden} | ${ms(med('ida'))} | ${ms(med('espera'))} | ${ms(med('panel'))} | **${ms(med('cuadro'))}** | ${ms(med('total'))} | ${visto} |`);
      }
      await pagina.evaluate(() => window.NorvekVoiceAssistant.detener());
      if (fallo) {
        console.error(`A median from the analysis to the frame exceeds ${OBJETIVO_MS} ms.`);
        process.exitCode = 1;
      }
    } finally {
      await contexto.close();
    }
  } finally {
    await entorno.cerrar();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});

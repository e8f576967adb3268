'use strict';
// The one relay script of the window's bridges (serial, speech, WebRTC), filled in as the build's
// norvek_add_bridge fills it: only the window's own document reaches the shell's channel, and a
// call the shell drops still gets the bridge's answer.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const gtk = path.join(__dirname, '..', '..', 'src', 'platform', 'gtk');
const plantilla = fs.readFileSync(path.join(gtk, 'bridge_relay.js'), 'utf8');
const puentes = [
  ...fs
    .readFileSync(path.join(gtk, 'CMakeLists.txt'), 'utf8')
    .matchAll(/norvek_add_bridge\(norvek_platform_gtk (\w+) (\w+)\s+\[\[(.*?)\]\]\)/g),
].map(([, nombre, manejador, caida]) => ({ nombre, manejador, caida }));
const ORIGEN = 'norvek://localhost';
// Objects made in the relay's realm, compared by their content.
const plano = (valor) => JSON.parse(JSON.stringify(valor));

// The relay in a window of its own; `responder` answers the shell's channel.
function ventanaConRelay({ manejador, caida }, { responder, arriba = true, protocolo = 'norvek:' } = {}) {
  const escuchas = [];
  const enviados = [];
  const global = {
    addEventListener: (tipo, f) => tipo === 'message' && escuchas.push(f),
    location: { protocol: protocolo, origin: ORIGEN },
    webkit: { messageHandlers: { [manejador]: { postMessage: (m) => (enviados.push(m), responder(m)) } } },
  };
  vm.createContext(global);
  const ventana = vm.runInContext('this', global);
  global.window = ventana;
  global.top = arriba ? ventana : {};
  vm.runInContext(plantilla.replace('@NORVEK_BRIDGE_HANDLER@', manejador).replace('@NORVEK_BRIDGE_DROPPED@', caida), global);
  // Posts as a document would and gives back what reached the reply port.
  async function publicar(datos, evento = {}) {
    const respuestas = [];
    const puerto = { postMessage: (r) => respuestas.push(r), close() {} };
    for (const f of escuchas) {
      f({ data: datos, isTrusted: true, source: ventana, origin: ORIGEN, ports: [puerto], ...evento });
    }
    await new Promise((r) => setTimeout(r, 0));
    return plano(respuestas);
  }
  return { publicar, enviados, escuchas };
}

test('the build fills in three bridges, each with a JSON answer for a dropped call', () => {
  assert.deepEqual(
    puentes.map((p) => [p.nombre, p.manejador, JSON.parse(p.caida).ok]),
    [
      ['serial', 'norvekSerial', false],
      ['speech', 'norvekSpeech', false],
      ['webrtc', 'norvekWebrtc', false],
    ],
  );
});

for (const puente of puentes) {
  test(`${puente.nombre}: the window's own request passes with its origin, and its answer comes back`, async () => {
    const v = ventanaConRelay(puente, { responder: async () => ({ ok: true }) });
    assert.deepEqual(await v.publicar({ [puente.manejador]: '{"op":"x"}' }), [{ ok: true }]);
    assert.deepEqual(plano(v.enviados), [{ origin: ORIGEN, request: '{"op":"x"}' }]);
  });

  test(`${puente.nombre}: a call the shell drops gets the bridge's own failure`, async () => {
    const v = ventanaConRelay(puente, { responder: () => Promise.reject(new Error('dropped')) });
    assert.deepEqual(await v.publicar({ [puente.manejador]: '{}' }), [JSON.parse(puente.caida)]);
  });
}

test('messages that are not the window posting to itself never reach the channel', async (t) => {
  const puente = puentes[0];
  const casos = [
    ['a frame or another window', {}, { source: {} }],
    ['another origin', {}, { origin: 'https://ajeno.example' }],
    ['an untrusted event', {}, { isTrusted: false }],
    ['no reply port', {}, { ports: [] }],
    ['a request that is not text', { [puente.manejador]: { op: 'x' } }, {}],
    ["another bridge's key", { norvekOtro: '{}' }, {}],
    ['no data', null, {}],
  ];
  for (const [nombre, datos, evento] of casos) {
    await t.test(nombre, async () => {
      const v = ventanaConRelay(puente, { responder: async () => ({ ok: true }) });
      const enviado = datos === null || Object.keys(datos).length ? datos : { [puente.manejador]: '{}' };
      assert.deepEqual(await v.publicar(enviado, evento), []);
      assert.deepEqual(v.enviados, []);
    });
  }
});

test('a frame or a page of another scheme gets no relay at all', () => {
  const puente = puentes[0];
  const responder = async () => ({ ok: true });
  assert.equal(ventanaConRelay(puente, { responder, arriba: false }).escuchas.length, 0);
  assert.equal(ventanaConRelay(puente, { responder, protocolo: 'https:' }).escuchas.length, 0);
});

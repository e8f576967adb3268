'use strict';
// Slow-client flood against a running sandbox on loopback: many connections that send half a
// request head and then one byte a second (reconnecting when the server drops them), while one
// client keeps asking an ordinary catalog question on fresh connections. Bounded: a fixed number
// of slow sockets for a fixed time. Prints the ordinary requests' latencies without and with the
// flood and exits non-zero when one of them failed or the p99 under the flood passed the limit.
//
//   node bench/sandbox/slow-flood.js <port> [slow sockets, 600] [seconds, 8] [p99 limit ms, 1000]

const http = require('http');
const net = require('net');

const [port, slowCount = 600, seconds = 8, limitMs = 1000] = process.argv.slice(2).map(Number);
if (!port) {
  console.error('usage: node bench/sandbox/slow-flood.js <port> [slow] [seconds] [p99 limit ms]');
  process.exit(2);
}

const BODY = JSON.stringify({ token: 'TKDEMO0001', procedure: 'spINV_ALMACENLISTACSVWEB', parametros: '1|1|' });

function pedir() {
  return new Promise((resolve) => {
    const inicio = process.hrtime.bigint();
    const req = http.request(
      {
        host: '127.0.0.1',
        port,
        method: 'POST',
        path: '/Norvek/EjecutarNorvek',
        agent: false,
        headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(BODY) },
        timeout: 5000,
      },
      (res) => {
        let texto = '';
        res.on('data', (d) => (texto += d));
        res.on('end', () => {
          const ms = Number(process.hrtime.bigint() - inicio) / 1e6;
          let exito = false;
          try {
            exito = res.statusCode === 200 && JSON.parse(texto).Exito === true;
          } catch (_) {
            // not an envelope: counted as a failure
          }
          resolve({ ok: exito, ms });
        });
      }
    );
    req.on('timeout', () => req.destroy(new Error('timeout')));
    req.on('error', () => resolve({ ok: false, ms: Number(process.hrtime.bigint() - inicio) / 1e6 }));
    req.end(BODY);
  });
}

async function medir(duracionMs) {
  const fin = Date.now() + duracionMs;
  const tiempos = [];
  let fallos = 0;
  while (Date.now() < fin) {
    const r = await pedir();
    if (r.ok) tiempos.push(r.ms);
    else fallos += 1;
    await new Promise((ok) => setTimeout(ok, 20));
  }
  tiempos.sort((a, b) => a - b);
  const p = (q) => (tiempos.length ? tiempos[Math.min(tiempos.length - 1, Math.floor(q * tiempos.length))] : NaN);
  return { n: tiempos.length, fallos, p50: p(0.5), p99: p(0.99), max: tiempos[tiempos.length - 1] };
}

const lentos = new Set();
let cortadosPorServidor = 0;
let activo = true;

function abrirLento() {
  if (!activo) return;
  const s = net.connect(port, '127.0.0.1');
  lentos.add(s);
  let goteo = null;
  s.on('connect', () => {
    s.write(`POST /Norvek/EjecutarNorvek HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Lento: `);
    goteo = setInterval(() => s.write('a'), 1000);
  });
  const cerrar = (porServidor) => {
    if (!lentos.delete(s)) return;
    clearInterval(goteo);
    s.destroy();
    if (porServidor && activo) {
      cortadosPorServidor += 1;
      setTimeout(abrirLento, 50); // the flood keeps its size
    }
  };
  s.on('end', () => cerrar(true));
  s.on('error', () => cerrar(true));
  s.on('close', () => cerrar(true));
}

(async () => {
  const antes = await medir(2000);
  for (let i = 0; i < slowCount; i += 1) abrirLento();
  await new Promise((ok) => setTimeout(ok, 500));
  const durante = await medir(seconds * 1000);
  activo = false;
  for (const s of lentos) s.destroy();
  const fmt = (m) => `${m.n} answered, ${m.fallos} failed, p50 ${m.p50.toFixed(1)} ms, p99 ${m.p99.toFixed(1)} ms, max ${m.max.toFixed(1)} ms`;
  console.log(`without flood: ${fmt(antes)}`);
  console.log(`with ${slowCount} slow clients for ${seconds} s: ${fmt(durante)}; slow connections shed by the server: ${cortadosPorServidor}`);
  const bien = durante.fallos === 0 && antes.fallos === 0 && durante.n > 0 && durante.p99 <= limitMs;
  if (!bien) console.log(`slow-flood: FAILED (every request answered and p99 <= ${limitMs} ms expected)`);
  process.exit(bien ? 0 : 1);
})();

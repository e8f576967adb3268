// Opening lines of every page script that cashier-session.js writes: the report channel to the
// test runner, page errors reported, and a poll that waits for a condition.
// Inlined at "/* __PRELUDIO__ */" inside the script's own function.
/* eslint-disable no-unused-vars */
const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(String(text));
window.addEventListener('error', (e) => report(`error de página ${e.message} ${e.filename}:${e.lineno}`));
window.addEventListener('unhandledrejection', (e) => report(`rechazo sin atender ${e.reason && (e.reason.stack || e.reason.message || e.reason)}`));

const esperar = (condicion, ms = 30000) =>
  new Promise((resolve, reject) => {
    const fin = Date.now() + ms;
    const mirar = () => {
      let valor;
      try {
        valor = condicion();
      } catch (_) {
        valor = null;
      }
      if (valor) return resolve(valor);
      if (Date.now() > fin) return reject(new Error('tiempo agotado esperando ' + condicion.toString().slice(0, 120)));
      setTimeout(mirar, 50);
    };
    mirar();
  });

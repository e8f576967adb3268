// Opening lines of every page script that cashier-session.js writes: the report channel to the
// test runner, page errors reported, a poll that waits for a condition, and the signed-in
// cashier's opening on the sale screen.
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

// The check's signed-in cashier (the session cashier-session.js fills in) plus its own keys.
const escribirSesion = (extra = {}) => {
  for (const [clave, valor] of Object.entries({ ...JSON.parse('__SESION__'), ...extra })) localStorage.setItem(clave, valor);
};

// The opening of a check on the sale screen. On the first load: the device cleared when asked,
// the session written, `antes` run (a port to authorise, keys to drop), the mark set and the
// page reloaded; true tells the script to stop there. On the next load: false once the screen
// is ready.
const prepararSesion = async (marca, { extra, antes, valor = '1', limpiar = false } = {}) => {
  if (localStorage.getItem(marca) !== valor) {
    if (limpiar) localStorage.clear();
    escribirSesion(extra);
    if (antes) await antes();
    localStorage.setItem(marca, valor);
    location.reload();
    return true;
  }
  await esperar(() => document.documentElement.getAttribute('data-norvek-listo') === '1');
  return false;
};

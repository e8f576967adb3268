// Injected into every page of the desktop window after medidas-pagina.js: the point-of-sale
// timings in the real window, reported line by line on standard output ("medida <name> <value>").
// The runs span several page loads, so where it stands is kept in local storage:
//   1. first load: the cashier's session, the seed's catalog in `productos`, the printer
//      authorised through the port chooser; reload;
//   2. __ARRANQUES__ loads, each timed from the navigation's start until the families are shown
//      (the first is a warm-up), reloading once the page has finished its catalog load;
//   3. family switches to 500 cards and one more line on a 100-line cart; reload with an empty cart;
//   4. __VENTAS__ sales from card to EMITIR, each reporting the wall clock of the click as the
//      page receives it and the server's own time (Pila) of the three requests the print waits
//      for; the printer's side of the terminal records when each ticket's last byte arrived.
(async function () {
  'use strict';
  const report = (text) => window.webkit.messageHandlers.norvekTest.postMessage(String(text));
  if (location.pathname !== '/norvek.html') return;
  window.addEventListener('error', (e) => report(`error de página ${e.message} ${e.filename}:${e.lineno}`));

  const TOKEN = 'TKDEMO0001';
  const ARRANQUES = Number('__ARRANQUES__');
  const VENTAS = Number('__VENTAS__');
  const CAMBIOS = 15;
  const POR_FAMILIA = 500;
  const CLAVE = '__norvekBenchPos';
  const medidas = window.NorvekMedidasPos;
  const $ = (selector) => document.querySelector(selector);
  const estado = JSON.parse(localStorage.getItem(CLAVE) || '{"fase":"preparar","n":0}');
  const seguir = (fase, n) => {
    localStorage.setItem(CLAVE, JSON.stringify({ fase, n }));
    location.reload();
  };
  const esperar = (condicion, ms = 60000) =>
    new Promise((resolve, reject) => {
      const fin = Date.now() + ms;
      const mirar = () => {
        let valor = null;
        try {
          valor = condicion();
        } catch (_) {
          /* not yet */
        }
        if (valor) return resolve(valor);
        if (Date.now() > fin) return reject(new Error('tiempo agotado esperando ' + condicion.toString().slice(0, 120)));
        setTimeout(mirar, 20);
      };
      mirar();
    });
  const pausa = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const catalogoCargado = () => document.documentElement.hasAttribute('data-norvek-catalogo');
  const botonEmitir = () => document.getElementById('btnemitircard') || document.getElementById('btnemitir');

  // Every request of a sale, with when it left and when its answer was read (page clock), and
  // the server's own time from the answer's Pila ("… 3ms") for the three the print waits for.
  const ESPERADAS = /EmitirV3|spVnt_obtenervendedorcaja|spVNT_FACTURATICKETCSVWEB/;
  let peticiones = [];
  function vigilarPeticiones() {
    const original = window.fetch;
    window.fetch = async function (url, opciones) {
      const cuerpo = String((opciones && opciones.body) || '');
      const procedimiento = /"procedure":"([^"]+)"|"CPROCEDURE":"([^"]+)"/.exec(cuerpo);
      const p = { nombre: String(url).split('/').pop() + (procedimiento ? ':' + (procedimiento[1] || procedimiento[2]) : ''), esperada: ESPERADAS.test(String(url) + cuerpo), inicio: performance.now(), fin: 0, pila: 0 };
      peticiones.push(p);
      const respuesta = await original.apply(this, arguments);
      respuesta
        .clone()
        .text()
        .then((t) => {
          p.fin = performance.now();
          const m = /"Pila":"[^"]*?(\d+)ms"/.exec(t);
          p.pila = m ? Number(m[1]) : 0;
        }, () => {});
      return respuesta;
    };
  }

  // Every re-render of the root view (its render and patch), with when it started: the whole
  // page template is one view, so a change of any of its data redraws it.
  let redibujos = [];
  function vigilarRedibujos() {
    const vm = window.appOstravin;
    const actualizar = vm._update;
    vm._update = function () {
      const inicio = performance.now();
      const r = actualizar.apply(this, arguments);
      redibujos.push([inicio, performance.now()]);
      return r;
    };
  }

  // Where the print's last steps run: the ticket text written to the port.
  let escrituras = [];
  function vigilarImpresion() {
    const B = window.NorvekBluetooth;
    const imprimir = B.imprimirTexto;
    // The service object is frozen: the bench swaps it for a copy that marks the write.
    window.NorvekBluetooth = Object.freeze({
      ...B,
      imprimirTexto: async function () {
        const e = [performance.now(), 0];
        escrituras.push(e);
        try {
          return await imprimir.apply(B, arguments);
        } finally {
          e[1] = performance.now();
        }
      },
    });
  }

  // The steps a confirmed sale runs before and around its print, each with its span (its
  // synchronous part: what keeps the page's thread from reading the ticket's answer).
  let pasos = [];
  function vigilarPasos() {
    const vm = window.appOstravin;
    const marcar = (objeto, nombre, etiqueta) => {
      const f = objeto[nombre];
      if (typeof f !== 'function') return;
      objeto[nombre] = function () {
        const p = [etiqueta || nombre, performance.now(), 0];
        pasos.push(p);
        try {
          return f.apply(this, arguments);
        } finally {
          p[2] = performance.now();
        }
      };
    };
    for (const n of ['ventaConfirmada', 'marcarEmisionComoEmitida', 'registrarEmisionLocal', 'imprimirVentaEmitida', 'enviarEventoVenta', 'enviarDespuesDeEmitir', 'limpiarventaEmitida']) marcar(vm, n);
    marcar(window, 'norvekMostrarAlerta', 'alerta');
    marcar(window, 'norvekRegistrarLogServicio', 'log');
  }

  async function venta(i) {
    await esperar(() => $('#product-form .norvek-tarjeta'));
    // Bootstrap ignores a hide asked for while the dialog is still opening: wait until it is open.
    const abierto = new Promise((resolve) => $('#staticBackdrop').addEventListener('shown.bs.modal', resolve, { once: true }));
    $('#product-form .norvek-tarjeta').click();
    await abierto;
    // Every sale has its own total, so that none meets the duplicate dialog.
    const precio = $('#txtpreioventa');
    precio.value = (10 + i).toFixed(2);
    precio.dispatchEvent(new Event('input', { bubbles: true }));
    $('#btnagregarproducto').click();
    await esperar(() => !$('#staticBackdrop.show') && document.querySelectorAll('#tbodyproductos .countable').length === 1);
    $('#btnpagarExacto').click();
    await esperar(() => $('#txtpagado').textContent.trim() !== '');
    peticiones = [];
    redibujos = [];
    escrituras = [];
    pasos = [];
    // Stretches when the page's thread ran no timer for more than 40 ms: its own work, not the network.
    const bloqueos = [];
    let ultimo = performance.now();
    const reloj = setInterval(() => {
      const ahora = performance.now();
      if (ahora - ultimo > 40) bloqueos.push([ultimo, ahora]);
      ultimo = ahora;
    }, 5);
    // Animation frames after the click: a long gap between two is layout and paint (or a task)
    // holding the thread.
    const cuadros = [];
    let midiendoCuadros = true;
    const cuadro = (t) => {
      cuadros.push(performance.now());
      if (midiendoCuadros) requestAnimationFrame(cuadro);
    };
    requestAnimationFrame(cuadro);
    let clic = 0;
    document.addEventListener('click', () => (clic = performance.now()), { capture: true, once: true });
    botonEmitir().click();
    const alerta = await esperar(() => {
      const a = $('#norvekAlertVisual.norvek-alert-visible');
      return a && /Venta concretada|incierto|Error/.test(a.textContent) ? a : null;
    });
    if (!/Venta concretada/.test(alerta.textContent)) throw new Error('venta ' + (i + 1) + ': ' + alerta.textContent.replace(/\s+/g, ' ').trim());
    const aviso = performance.now();
    clearInterval(reloj);
    setTimeout(() => (midiendoCuadros = false), 300);
    // Let the print finish and its answers be read before the next sale.
    await pausa(800);
    const pila = peticiones.filter((p) => p.esperada).reduce((s, p) => s + p.pila, 0);
    report(`medida emitir ${i + 1} ${(performance.timeOrigin + clic).toFixed(3)} ${pila}`);
    const desde = (t) => Math.round(t - clic);
    report(
      `detalle venta ${i + 1}: alerta +${desde(aviso)} ms; ` +
        peticiones.map((p) => `${p.nombre} +${desde(p.inicio)}..+${desde(p.fin)}`).join(', ') +
        '; hilo ocupado ' +
        bloqueos.filter(([, b]) => b > clic).map(([a, b]) => `+${desde(a)}..+${desde(b)}`).join(', ') +
        '; vista redibujada ' +
        redibujos.filter(([a]) => a >= clic).map(([a, b]) => `+${desde(a)} (${Math.round(b - a)} ms)`).join(', ') +
        '; ticket al puerto ' +
        escrituras.map(([a, b]) => `+${desde(a)}..+${desde(b)}`).join(', ') +
        '; cuadros ' +
        cuadros.filter((t) => t > clic).map((t) => `+${desde(t)}`).join(' ') +
        '; pasos ' +
        pasos.filter(([, , b]) => b - clic > 0).map(([n, a, b]) => `${n} +${desde(a)} (${(b - a).toFixed(0)} ms)`).join(', ')
    );
    Array.from(alerta.querySelectorAll('button')).find((b) => b.textContent.trim() === 'Entendido').click();
    await esperar(() => !$('#norvekAlertVisual.norvek-alert-visible'));
  }

  try {
    if (estado.fase === 'preparar') {
      const sesion = JSON.parse('__SESION__');
      localStorage.clear();
      for (const [clave, valor] of Object.entries(sesion)) localStorage.setItem(clave, valor);
      const catalogo = await medidas.catalogoDelServidor(TOKEN);
      localStorage.setItem('productos', JSON.stringify(catalogo));
      report(`medida catalogo ${catalogo.length}`);
      await navigator.serial.requestPort();
      seguir('arranques', 0);
      return;
    }
    if (estado.fase === 'arranques') {
      const ms = await medidas.esperarFamiliasVisibles();
      if (estado.n > 0) report(`medida arranque ${ms.toFixed(1)}`);
      await esperar(catalogoCargado, 120000);
      await pausa(500);
      if (estado.n < ARRANQUES) seguir('arranques', estado.n + 1);
      else seguir('pantalla', 0);
      return;
    }
    if (estado.fase === 'pantalla') {
      await esperar(() => $('#product-form .norvek-tarjeta') && catalogoCargado(), 120000);
      const llenas = await medidas.prepararFamilias(TOKEN, POR_FAMILIA);
      if (llenas.length < 2) throw new Error('the catalog has no two families of 500 products');
      // Each switch is followed by the plain page inserting the same cards' markup, so that
      // both meet the same moment of the machine; the figure held is their ratio.
      for (let i = 0; i < CAMBIOS; i += 1) {
        const ms = await medidas.cambiarFamilia(llenas[(i + 1) % llenas.length], POR_FAMILIA);
        const partes = medidas.partesDelUltimoCambio();
        await pausa(200);
        const plano = await medidas.insertarPlano(partes.marcado);
        report(`medida familia ${ms.toFixed(2)}`);
        report(`medida familia-cuadro ${partes.primerCuadro.toFixed(2)} ${plano.primerCuadro.toFixed(2)}`);
        report(`medida familia-cuadro-largo ${partes.cuadroMasLargo.toFixed(2)}`);
        report(
          `detalle familia ${i + 1}: tarjetas en el documento +${Math.round(partes.insertadas)}, primer cuadro pintado +${Math.round(partes.primerCuadro)}, ` +
            `en vista +${Math.round(partes.vista)}, cuadro pintado +${Math.round(partes.pintada)} ms, cuadro más largo ${Math.round(partes.cuadroMasLargo)} ms; ` +
            `página plana: primer cuadro pintado +${Math.round(plano.primerCuadro)} ms, cuadro más largo ${Math.round(plano.cuadroMasLargo)} ms`
        );
        await pausa(200);
      }
      for (let i = 0; i < CAMBIOS; i += 1) report(`medida linea ${medidas.agregarLinea(100).toFixed(3)}`);
      seguir('ventas', 0);
      return;
    }
    if (estado.fase === 'ventas') {
      vigilarPeticiones();
      await esperar(() => document.documentElement.getAttribute('data-norvek-listo') === '1' && catalogoCargado(), 120000);
      vigilarRedibujos();
      vigilarImpresion();
      vigilarPasos();
      for (let i = 0; i < VENTAS; i += 1) await venta(i);
      localStorage.removeItem(CLAVE);
      report('fin');
    }
  } catch (error) {
    report('error ' + (error && error.message));
  }
})();

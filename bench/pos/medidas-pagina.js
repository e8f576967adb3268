// Runs inside the sale screen, for both point-of-sale benches (Chromium driven from outside, and
// the desktop window through its injected test script): the timings are taken by the page's own
// clock, so that the driver's round trips never count. Publishes NorvekMedidasPos.
(function (global) {
  'use strict';

  const doc = () => global.document;

  function esperarCuadro() {
    return new Promise((resolve) => global.requestAnimationFrame(resolve));
  }

  // When the next frame has been painted: a message posted from that frame's animation callback
  // is read once the frame's style, layout and paint are done.
  function cuadroPintado() {
    return new Promise((resolve) =>
      global.requestAnimationFrame(() => {
        const canal = new global.MessageChannel();
        canal.port1.onmessage = () => resolve(global.performance.now());
        canal.port2.postMessage(0);
      })
    );
  }

  // The longest gap between two frames from now until the returned function is called (the
  // first gap counted from now): a frame over 50 ms is one a person sees stall.
  function vigilarCuadros() {
    let anterior = global.performance.now();
    let mayor = 0;
    let activo = true;
    const cuadro = (t) => {
      const ahora = Math.max(t, anterior);
      mayor = Math.max(mayor, ahora - anterior);
      anterior = ahora;
      if (activo) global.requestAnimationFrame(cuadro);
    };
    global.requestAnimationFrame(cuadro);
    return () => {
      activo = false;
      return Math.max(mayor, global.performance.now() - anterior);
    };
  }

  // The root view is mounted and the family selector has its options: the cashier can pick.
  function familiasVisibles() {
    return Boolean(global.appOstravin) && doc().querySelectorAll('#cbofamilia option').length > 0;
  }

  // Milliseconds from the navigation's start until the families are shown, polled once a frame.
  async function esperarFamiliasVisibles() {
    while (!familiasVisibles()) await esperarCuadro();
    return global.performance.now();
  }

  // Fetches every family's answer once, cut to `porFamilia` products, and answers the page's
  // later requests for them from memory, so that a switch measures the page's own work (the
  // request through its wrapped fetch, parsing, cards, layout) and not the transport. Returns
  // the codes of the families that hold `porFamilia` products.
  async function prepararFamilias(token, porFamilia) {
    const respuestas = new Map();
    const base = global.NorvekSettings.URL_API_PRODUCCION;
    const codigos = Array.from(doc().getElementById('cbofamilia').options).map((o) => o.value);
    const llenas = [];
    for (const codigo of codigos) {
      const r = await global.fetch(base + 'ListasDePrecionew', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ token, NCODFAMILIA: String(codigo) }),
      });
      const sobre = JSON.parse(await r.text());
      const productos = JSON.parse(sobre.Rpta || '[]').slice(0, porFamilia);
      if (productos.length === porFamilia) llenas.push(String(codigo));
      respuestas.set(String(codigo), JSON.stringify({ ...sobre, Rpta: JSON.stringify(productos) }));
    }
    const original = global.fetch;
    global.fetch = function (url, opciones) {
      if (String(url).endsWith('ListasDePrecionew') && opciones && opciones.body) {
        const cuerpo = JSON.parse(opciones.body);
        const guardada = respuestas.get(String(cuerpo.NCODFAMILIA));
        if (guardada !== undefined) return Promise.resolve(new global.Response(guardada, { status: 200 }));
      }
      return original.apply(this, arguments);
    };
    return llenas;
  }

  // The seed's whole catalog, one entry per product, as the sign-in page leaves it in `productos`.
  async function catalogoDelServidor(token) {
    const r = await global.fetch(global.NorvekSettings.URL_API_PRODUCCION + 'ListasDePrecionew', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ token, NCODFAMILIA: 0 }),
    });
    const vistos = new Map();
    for (const lista of JSON.parse((await r.json()).Rpta)) {
      for (const p of lista.ListaPrecioDets || []) if (!vistos.has(p.NCODPRODUCTO)) vistos.set(p.NCODPRODUCTO, p);
    }
    return Array.from(vistos.values());
  }

  // One family switch through the selector, until every one of the new family's `cuantas` cards
  // is in the document and laid out. Parts of the last switch, in ms from the selection:
  // `insertadas` (the first cards in the document), `primerCuadro` (the first frame painted with
  // them: the first screenful), `vista` (the span measured), `pintada` (the frame after, its
  // paint included), `cuadroMasLargo` (the longest frame until then) and `marcado` (the cards'
  // markup, for the plain page).
  let ultimoCambio = null;

  async function cambiarFamilia(codigo, cuantas) {
    const contenedor = doc().getElementById('product-form');
    const antes = contenedor.querySelector('.norvek-tarjeta');
    const selector = doc().getElementById('cbofamilia');
    let insertadas = 0;
    let primerCuadro = null;
    const observador = new global.MutationObserver(() => {
      if (!insertadas && contenedor.querySelector('.norvek-tarjeta') !== antes) {
        insertadas = global.performance.now();
        primerCuadro = cuadroPintado();
      }
    });
    observador.observe(contenedor, { childList: true });
    const cuadros = vigilarCuadros();
    const t0 = global.performance.now();
    selector.value = codigo;
    selector.dispatchEvent(new global.Event('change'));
    for (;;) {
      const primera = contenedor.querySelector('.norvek-tarjeta');
      if (primera && primera !== antes && contenedor.childElementCount === cuantas) break;
      await esperarCuadro();
    }
    contenedor.getBoundingClientRect();
    const vista = global.performance.now();
    await esperarCuadro();
    const pintada = global.performance.now();
    const pintadoPrimero = await primerCuadro;
    const cuadroMasLargo = cuadros();
    observador.disconnect();
    ultimoCambio = {
      insertadas: insertadas - t0,
      primerCuadro: pintadoPrimero - t0,
      vista: vista - t0,
      pintada: pintada - t0,
      cuadroMasLargo,
      marcado: contenedor.innerHTML,
    };
    return vista - t0;
  }

  // The plain page: a document of its own in the same window (a same-origin frame over the
  // sale screen, with the screen's style sheets, theme and card area), into which the markup of
  // a family's cards is inserted with no framework. Returns ms from the insertion's start to the
  // first frame painted with them, and the longest frame meanwhile.
  let marco = null;

  async function paginaPlana() {
    if (marco) return marco;
    const real = doc().getElementById('product-form');
    const caja = real.getBoundingClientRect();
    const hojas = Array.from(doc().querySelectorAll('link[rel="stylesheet"]'), (l) => l.outerHTML).join('');
    const iframe = doc().createElement('iframe');
    iframe.style.cssText = 'position:fixed;inset:0;width:100vw;height:100vh;border:0;z-index:2147483647;background:#fff';
    const cargada = new Promise((resolve) => iframe.addEventListener('load', resolve, { once: true }));
    iframe.srcdoc =
      `<!DOCTYPE html><html lang="es"><head><meta charset="utf-8">${hojas}</head>` +
      `<body class="${doc().body.className}"><div id="product-form" class="${real.className}" ` +
      `style="position:absolute;left:${caja.left}px;top:${caja.top}px;width:${caja.width}px;height:${caja.height}px;overflow:auto"></div></body></html>`;
    doc().body.append(iframe);
    await cargada;
    marco = iframe;
    return marco;
  }

  async function insertarPlano(marcado) {
    const iframe = await paginaPlana();
    iframe.hidden = false;
    const contenedor = iframe.contentDocument.getElementById('product-form');
    contenedor.replaceChildren();
    await cuadroPintado();
    const cuadros = vigilarCuadros();
    const t0 = global.performance.now();
    contenedor.innerHTML = marcado;
    const pintado = await cuadroPintado();
    const cuadroMasLargo = cuadros();
    iframe.hidden = true;
    return { primerCuadro: pintado - t0, cuadroMasLargo };
  }

  // One more line on a cart of `lineas` lines, with the total recomputed; the cart is emptied
  // before and after.
  function agregarLinea(lineas) {
    const { ui } = global.NorvekVenta;
    const producto = (id, nombre) => ({ Id: id, Nombre: nombre, Cantidad: 1, Precio: '1.25', Total: 1.25 });
    ui.updateTotalVenta(true);
    for (let i = 0; i < lineas; i += 1) ui.addProduct(producto(String(i), 'Linea ' + i), true);
    ui.updateTotalVenta();
    const t0 = global.performance.now();
    ui.addProduct(producto('nuevo', 'Linea nueva'), true);
    ui.updateTotalVenta();
    const ms = global.performance.now() - t0;
    ui.updateTotalVenta(true);
    return ms;
  }

  global.NorvekMedidasPos = Object.freeze({
    catalogoDelServidor,
    familiasVisibles,
    esperarFamiliasVisibles,
    prepararFamilias,
    cambiarFamilia,
    partesDelUltimoCambio: () => ultimoCambio,
    insertarPlano,
    agregarLinea,
  });
})(typeof window !== 'undefined' ? window : globalThis);

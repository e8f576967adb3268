// Runs inside the sale screen, for both point-of-sale benches (Chromium driven from outside, and
// the desktop window through its injected test script): the timings are taken by the page's own
// clock, so that the driver's round trips never count. Publishes NorvekMedidasPos.
(function (global) {
  'use strict';

  const doc = () => global.document;

  function esperarCuadro() {
    return new Promise((resolve) => global.requestAnimationFrame(resolve));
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
  // `insertadas` (the first cards in the document), `vista` (the span measured) and `pintada` (the
  // frame after, its paint included).
  let ultimoCambio = null;

  async function cambiarFamilia(codigo, cuantas) {
    const contenedor = doc().getElementById('product-form');
    const antes = contenedor.querySelector('.norvek-tarjeta');
    const selector = doc().getElementById('cbofamilia');
    let insertadas = 0;
    const observador = new global.MutationObserver(() => {
      if (!insertadas && contenedor.querySelector('.norvek-tarjeta') !== antes) insertadas = global.performance.now();
    });
    observador.observe(contenedor, { childList: true });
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
    observador.disconnect();
    ultimoCambio = { insertadas: insertadas - t0, vista: vista - t0, pintada: pintada - t0 };
    return vista - t0;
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
    agregarLinea,
  });
})(typeof window !== 'undefined' ? window : globalThis);

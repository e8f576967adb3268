'use strict';
// Page timings of the sale screen in Chromium with a 20,000-product local catalog:
//   1. switching to a family of 500 products until its cards are on screen;
//   2. adding one line to a cart of 100 lines and recomputing the total;
//   3. navigation until the root view is mounted and the families are shown.
// Usage: node bench/pos/medir.js <staged pages folder> [sandbox url]
// With a sandbox url (started with --seed large) the backend answers come from it; without,
// answers of the same shape are generated here.
const path = require('path');
const { chromium } = require('playwright-core');
const { servir } = require('./servidor-estatico');

const CARPETA = process.argv[2];
const SANDBOX = process.argv[3] || '';
const REPETICIONES = 15;
const PRODUCTOS = 20000;
const POR_FAMILIA = 500;

function mediana(v) {
  const o = [...v].sort((a, b) => a - b);
  return o[Math.floor(o.length / 2)];
}

function catalogoSintetico() {
  const familias = Array.from({ length: PRODUCTOS / POR_FAMILIA }, (_, i) => ({ NCODFAMILIA: i + 1, CFAMILIADESC: `Familia ${String(i + 1).padStart(2, '0')}` }));
  const productos = Array.from({ length: PRODUCTOS }, (_, i) => ({
    NCODPRODUCTO: i + 1,
    CPRODUCTODESC: `Producto ${i + 1}`,
    CPRODUCTODESCLARGA: `Producto ${i + 1} por empaque`,
    NPRECIO: ((i % 300) + 1) / 4,
    NCODLISTAPRECIO: 1,
    COBSERVACIONES: '',
    NCODFAMILIA: Math.floor(i / POR_FAMILIA) + 1,
  }));
  return { familias, productos };
}

async function main() {
  if (!CARPETA) throw new Error('uso: node bench/pos/medir.js <carpeta de páginas> [url del sandbox]');
  const { servidor, url } = await servir(path.resolve(CARPETA));
  const navegador = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-dev-shm-usage'] });
  const contexto = await navegador.newContext({ viewport: { width: 1280, height: 800 } });
  const { familias, productos } = catalogoSintetico();
  await contexto.route(/^http:\/\/(127\.0\.0\.1|localhost):61869\//, async (ruta) => {
    const req = ruta.request();
    if (SANDBOX) return ruta.continue({ url: req.url().replace(/^http:\/\/[^/]+/, SANDBOX) });
    let cuerpo = {};
    try {
      cuerpo = JSON.parse(req.postData() || '{}');
    } catch (_) {
      /* no body */
    }
    const u = req.url();
    let r = { Exito: true, MensajeError: '', Rpta: '' };
    if (u.endsWith('ListarFamiliasnew')) r.Rpta = JSON.stringify(familias);
    else if (u.endsWith('ListasDePrecionew')) {
      r.Rpta = JSON.stringify(
        cuerpo.NCODFAMILIA === 0
          ? [{ NCODLISTAPRECIO: 1, CNOMLISTAPRECIO: 'POR MENOR', ListaPrecioDets: productos }]
          : productos.filter((p) => String(p.NCODFAMILIA) === String(cuerpo.NCODFAMILIA))
      );
    } else if (u.endsWith('EjecutarNorvek') && cuerpo.procedure === 'spSystemConfigvweb') r = {};
    return ruta.fulfill({ status: 200, contentType: 'application/json', headers: { 'access-control-allow-origin': '*' }, body: JSON.stringify(r) });
  });
  const pagina = await contexto.newPage();
  await pagina.goto(url + '/index.html');
  // With the sandbox, the local catalog is the seed's own (as the sign-in page would leave it).
  let catalogo = productos;
  if (SANDBOX) {
    const r = await fetch(SANDBOX + '/Norvek/ListasDePrecionew', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ token: 'TKDEMO0001', NCODFAMILIA: 0 }) });
    const listas = JSON.parse((await r.json()).Rpta);
    const vistos = new Map();
    for (const l of listas) for (const p of l.ListaPrecioDets || []) if (!vistos.has(p.NCODPRODUCTO)) vistos.set(p.NCODPRODUCTO, p);
    catalogo = Array.from(vistos.values());
  }
  await pagina.evaluate((catalogo) => {
    localStorage.clear();
    Object.entries({ gsempresaglobal: 'TKDEMO0001', gstoken: 'TKDEMO0001', gsCodAlmacen: '1', validarStock: 'false', datosPedido: '{}' }).forEach(([k, v]) => localStorage.setItem(k, v));
    localStorage.setItem('productos', JSON.stringify(catalogo));
  }, catalogo);

  // 3. interactive after navigation: time from the navigation's start (the page's own clock)
  // until the root view is mounted and the family selector has its options. Each run starts
  // from a blank page once the previous page has finished its catalog load, so that one run's
  // leftover work does not count in the next.
  const arranques = [];
  for (let i = 0; i < 7; i += 1) {
    await pagina.goto('about:blank');
    await pagina.goto(url + '/norvek.html');
    const listo = await pagina.waitForFunction(
      () => window.appOstravin && document.querySelectorAll('#cbofamilia option').length > 0 && performance.now(),
      null,
      { polling: 'raf' }
    );
    arranques.push(await listo.jsonValue());
    await pagina.waitForSelector('html[data-norvek-catalogo]', { state: 'attached', timeout: 120000 });
  }
  await pagina.waitForSelector('#product-form .norvek-tarjeta');

  // 1. family switch until the cards are laid out. The answers are fetched once beforehand and
  // then served from memory, so that the figure is the page's own work (request, parse, cards,
  // layout) and not the transport of this harness.
  const familiasMedidas = await pagina.evaluate(async (porFamilia) => {
    const respuestas = new Map();
    const base = window.NorvekSettings.URL_API_PRODUCCION;
    const codigos = Array.from(document.getElementById('cbofamilia').options).map((o) => o.value);
    const cuentas = {};
    for (const f of codigos) {
      const r = await fetch(base + 'ListasDePrecionew', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ token: 'TKDEMO0001', NCODFAMILIA: String(f) }) });
      // The figure is for a family of 500 products: larger families of the seed are cut to 500.
      const sobre = JSON.parse(await r.text());
      const productos = JSON.parse(sobre.Rpta || '[]').slice(0, porFamilia);
      cuentas[f] = productos.length;
      respuestas.set(String(f), JSON.stringify({ ...sobre, Rpta: JSON.stringify(productos) }));
    }
    const original = window.fetch;
    window.fetch = (url, op) => {
      if (String(url).endsWith('ListasDePrecionew') && op && op.body) {
        const c = JSON.parse(op.body);
        if (respuestas.has(String(c.NCODFAMILIA))) return Promise.resolve(new Response(respuestas.get(String(c.NCODFAMILIA)), { status: 200 }));
      }
      return original(url, op);
    };
    return cuentas;
  }, POR_FAMILIA);
  const codigosGrandes = Object.keys(familiasMedidas).filter((c) => familiasMedidas[c] === POR_FAMILIA);
  if (codigosGrandes.length < 2) throw new Error('the catalog has no two families of 500 products');
  const cambios = [];
  for (let i = 0; i < REPETICIONES; i += 1) {
    const codigo = codigosGrandes[(i + 1) % codigosGrandes.length];
    const ms = await pagina.evaluate(async (cod) => {
      const antes = document.querySelector('#product-form .norvek-tarjeta');
      const t0 = performance.now();
      document.getElementById('cbofamilia').value = cod;
      document.getElementById('cbofamilia').dispatchEvent(new Event('change'));
      await new Promise((resolve) => {
        const mirar = () => {
          const primera = document.querySelector('#product-form .norvek-tarjeta');
          if (primera && primera !== antes && document.getElementById('product-form').childElementCount === 500) resolve();
          else requestAnimationFrame(mirar);
        };
        mirar();
      });
      document.getElementById('product-form').getBoundingClientRect();
      return performance.now() - t0;
    }, codigo);
    cambios.push(ms);
    await pagina.waitForTimeout(200);
  }

  // 2. one more line on a cart of 100 lines, with the total recomputed
  const altas = await pagina.evaluate(async (n) => {
    const { ui } = window.NorvekVenta;
    const Product = (d) => ({ Id: d.Id, Nombre: d.Nombre, Cantidad: 1, Precio: '1.25', Total: 1.25 });
    const tiempos = [];
    for (let r = 0; r < n; r += 1) {
      ui.updateTotalVenta(true);
      for (let i = 0; i < 100; i += 1) ui.addProduct(Product({ Id: String(i), Nombre: 'Linea ' + i }), true);
      ui.updateTotalVenta();
      const t0 = performance.now();
      ui.addProduct(Product({ Id: 'nuevo', Nombre: 'Linea nueva' }), true);
      ui.updateTotalVenta();
      tiempos.push(performance.now() - t0);
    }
    return tiempos;
  }, REPETICIONES);

  const resultado = {
    catalogo: catalogo.length,
    fuente: SANDBOX ? 'sandbox' : 'respuestas generadas',
    cambioFamilia500_ms_mediana: Number(mediana(cambios).toFixed(1)),
    agregarLinea_carrito100_ms_mediana: Number(mediana(altas).toFixed(2)),
    interactivo_ms_mediana: Math.round(mediana(arranques)),
    interactivo_ms: arranques.map(Math.round),
    cambioFamilia500_ms: cambios.map((v) => Math.round(v)),
  };
  console.log(JSON.stringify(resultado, null, 2));
  await navegador.close();
  servidor.close();
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

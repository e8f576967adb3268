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
const fs = require('fs');
const { servir } = require('./servidor-estatico');

const MEDIDAS = fs.readFileSync(path.join(__dirname, 'medidas-pagina.js'), 'utf8');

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
    await pagina.evaluate(MEDIDAS);
    catalogo = await pagina.evaluate((token) => window.NorvekMedidasPos.catalogoDelServidor(token), 'TKDEMO0001');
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
    await pagina.evaluate(MEDIDAS);
    arranques.push(await pagina.evaluate(() => window.NorvekMedidasPos.esperarFamiliasVisibles()));
    await pagina.waitForSelector('html[data-norvek-catalogo]', { state: 'attached', timeout: 120000 });
  }
  await pagina.waitForSelector('#product-form .norvek-tarjeta');
  await pagina.evaluate(MEDIDAS);

  // 1. family switch until the cards are laid out (the seed's larger families cut to 500)
  const llenas = await pagina.evaluate(([token, n]) => window.NorvekMedidasPos.prepararFamilias(token, n), ['TKDEMO0001', POR_FAMILIA]);
  if (llenas.length < 2) throw new Error('the catalog has no two families of 500 products');
  const cambios = [];
  for (let i = 0; i < REPETICIONES; i += 1) {
    const codigo = llenas[(i + 1) % llenas.length];
    cambios.push(await pagina.evaluate(([c, n]) => window.NorvekMedidasPos.cambiarFamilia(c, n), [codigo, POR_FAMILIA]));
    await pagina.waitForTimeout(200);
  }

  // 2. one more line on a cart of 100 lines, with the total recomputed
  const altas = [];
  for (let i = 0; i < REPETICIONES; i += 1) altas.push(await pagina.evaluate(() => window.NorvekMedidasPos.agregarLinea(100)));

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

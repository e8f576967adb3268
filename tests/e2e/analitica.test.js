'use strict';
// The sales analysis of "Cargar venta" against the real sandbox: the administrative password
// with its own session flag, and the figures of sales the sandbox really holds, moved over
// several Lima days and hours.
const test = require('node:test');
const assert = require('node:assert');

const { iniciarEntorno, leerAlmacen } = require('./harness');

let entorno;
test.before(async () => {
  entorno = await iniciarEntorno();
});
test.after(async () => {
  if (entorno) await entorno.cerrar();
});

const TOKEN = 'TKDEMO0001';
const CLAVE = 'inventario2026';
const HTML = '<img src=x onerror="window.__inyectado=1">ANA';
const control = (ruta, cuerpo) => entorno.sandbox.control(ruta, cuerpo);

// A ticket of one line for `cliente`, emitted as the sale screen does.
async function emitir(total, cliente) {
  const r = await entorno.sandbox.post('/Norvek/EmitirV3', {
    token: TOKEN,
    CCONEXION: 'string',
    NCODEMPRESA: 1,
    CTELEFONO: '',
    NPEDIDO: '0',
    CDIRECCION: 'AV. LOS PINOS 123',
    CCODDOCUMENTOIMP: '8',
    CCODCLIENTE: 3,
    CNOMBRECLIENTE: cliente,
    CCODDOCCLIENTE: '01',
    CNUMDOCCLIENTE: '88888888',
    CCODVENDEDOR: '2',
    CCODALMACEN: '1',
    NTOTAL: total,
    CESTADOFAC: '3',
    NMONTOPAGADO: total,
    NMONTOPENDIENTE: 0,
    COBSERVACIONES: 'EFECTIVO',
    CUSERCREA: `EFECTIVO:${total}`,
    CLOCALHOST: 'principal1',
    COBSERVACIONES2: '',
    DetalleComprobante: [{ NITEM: 1, NCODPRODUCTO: '101', CPRODUCTODESC: 'PRODUCTO', NCANTIDAD: '1', NVENTATOTAL: String(total), NVAL_UNI: '1.00' }],
    PagoCabs: [{ NPAGOTOTAL: total, NMONTOVENTA: total, NVUELTO: 0, NCAJA: '1' }],
  });
  assert.strictEqual(r.Exito, true, JSON.stringify(r));
  return JSON.parse(r.Rpta).NCODFACTURA;
}

// Lima is UTC−5 all year: a Lima day and hour as the sandbox's UTC time.
function utcDeLima(dia, hora, minuto) {
  const d = new Date(`${dia}T00:00:00Z`);
  d.setUTCHours(hora + 5, minuto);
  return d.toISOString().slice(0, 19).replace('T', ' ');
}

function diaLima(desplazamiento) {
  const d = new Date(Date.now() - 5 * 3600e3);
  d.setUTCDate(d.getUTCDate() + desplazamiento);
  return d.toISOString().slice(0, 10);
}

const soles = (n) => `S/ ${n.toFixed(2)}`;

async function abrirCargarVenta(sesion = {}) {
  const { contexto, pagina, errores } = await entorno.abrirPuntoVenta({ sesion });
  const consultas = [];
  pagina.on('request', (r) => {
    if (!r.url().includes('/chatrelay/Ejecutarv2')) return;
    try {
      const cuerpo = JSON.parse(r.postData());
      if (cuerpo.CPROCEDURE === 'spvnt_pedidoscsvweb4') consultas.push(cuerpo.COBSERVACIONES);
    } catch (_) {
      /* not ours */
    }
  });
  await pagina.click('#btncargarventa');
  await pagina.locator('#offcanvasWithBackdropCargarVenta.show').waitFor();
  await pagina.waitForFunction(() => document.getElementById('cboalmacenCargarVenta').value === '1');
  return { contexto, pagina, errores, consultas };
}

async function entrar(pagina, clave = CLAVE) {
  await pagina.click('#btnVerGraficosCargarVenta');
  await pagina.locator('#modalAccesoAnaliticaVentas.show').waitFor();
  await pagina.fill('#analiticaClave', clave);
  await pagina.click('#btnValidarAnalitica');
}

// The analysis once a load has ended, with its message.
async function analizado(pagina) {
  await pagina.locator('#modalAnaliticaVentas.show').waitFor();
  await pagina.waitForFunction(() => {
    const m = document.getElementById('analiticaMensaje').textContent.trim();
    return m && !m.includes('Consultando');
  });
  return (await pagina.textContent('#analiticaMensaje')).trim();
}

async function fijarRango(pagina, desde, hasta) {
  await pagina.fill('#analiticaVentasDesde', desde);
  await pagina.fill('#analiticaVentasHasta', hasta);
  await pagina.click('#btnActualizarAnalitica');
}

test('the password is checked by the backend; the analysis keeps its own flag, apart from the inventory', async () => {
  const { contexto, pagina, errores } = await abrirCargarVenta();
  try {
    await entrar(pagina, 'incorrecta');
    const acceso = pagina.locator('#modalAccesoAnaliticaVentas');
    assert.strictEqual((await acceso.locator('.modal-title').textContent()).trim(), 'Acceso administrativo');
    assert.match(await acceso.textContent(), /Usa la misma contraseña administrativa de Inventario\./);
    await pagina.waitForFunction(() => document.getElementById('analiticaErrorClave').textContent.trim() !== '');
    assert.strictEqual((await pagina.textContent('#analiticaErrorClave')).trim(), 'Contraseña incorrecta.');
    assert.strictEqual(await pagina.evaluate(() => document.activeElement.id), 'analiticaClave');
    assert.strictEqual(await pagina.isVisible('#modalAnaliticaVentas'), false);

    await pagina.fill('#analiticaClave', CLAVE);
    await pagina.click('#btnValidarAnalitica');
    await analizado(pagina);
    assert.strictEqual(await pagina.isVisible('#modalAccesoAnaliticaVentas'), false);
    assert.strictEqual((await pagina.textContent('#tituloAnaliticaVentas')).trim(), 'Analítica de ventas');
    // Seven local days ending today, on the cashier's warehouse.
    assert.strictEqual(await pagina.inputValue('#analiticaVentasHasta'), diaLima(0));
    assert.strictEqual(await pagina.inputValue('#analiticaVentasDesde'), diaLima(-6));
    assert.strictEqual(await pagina.inputValue('#analiticaVentasAlmacen'), '1');
    const guardado = { ...(await leerAlmacen(pagina)), ...(await pagina.evaluate(() => Object.fromEntries(Object.entries(sessionStorage)))) };
    assert.strictEqual(guardado.norvekAnaliticaAdminAutorizado, '1');
    assert.strictEqual(guardado.norvekInventarioAdminAutorizado, undefined);
    assert.ok(!Object.values(guardado).some((v) => String(v).includes(CLAVE)), 'the password is stored nowhere');

    // The inventory still asks for its own password.
    await pagina.click('#modalAnaliticaVentas .modal-footer [data-bs-dismiss="modal"]');
    await pagina.locator('#modalAnaliticaVentas').waitFor({ state: 'hidden' });
    await pagina.evaluate(() => bootstrap.Offcanvas.getOrCreateInstance(document.getElementById('offcanvasWithBackdropCargarVenta')).hide());
    await pagina.locator('#offcanvasWithBackdropCargarVenta').waitFor({ state: 'hidden' });
    await pagina.click('#btninventario');
    await pagina.locator('#offcanvasInventario.show').waitFor();
    assert.ok(await pagina.isVisible('#inventarioLoginPanel'));
    await pagina.evaluate(() => bootstrap.Offcanvas.getOrCreateInstance(document.getElementById('offcanvasInventario')).hide());
    await pagina.locator('#offcanvasInventario').waitFor({ state: 'hidden' });

    // A second opening in the session needs no password; "Restringir gráficos" asks again.
    await pagina.click('#btncargarventa');
    await pagina.locator('#offcanvasWithBackdropCargarVenta.show').waitFor();
    await pagina.click('#btnVerGraficosCargarVenta');
    await analizado(pagina);
    await pagina.click('#btnRestringirAnalitica');
    await pagina.locator('#modalAnaliticaVentas').waitFor({ state: 'hidden' });
    assert.strictEqual(await pagina.evaluate(() => sessionStorage.getItem('norvekAnaliticaAdminAutorizado')), null);
    await pagina.click('#btnVerGraficosCargarVenta');
    await pagina.locator('#modalAccesoAnaliticaVentas.show').waitFor();
    assert.strictEqual(await pagina.inputValue('#analiticaClave'), '');
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('per day, per hour and per customer the analysis equals the sandbox documents; names with markup are text', async () => {
  await control('/__test/reset');
  const [d2, d1, d0] = [diaLima(-2), diaLima(-1), diaLima(0)];
  const ventas = [
    [10, 'DISTRIBUIDORA ALFA COD-123', d2, 9, 10],
    [5.5, HTML, d2, 15, 40],
    [20, 'Distribuidora Álfa', d1, 9, 50],
    [7.25, 'CLIENTE VARIOS', d1, 18, 5],
    [3, '', d0, 8, 0],
    // Annulled: listed by the backend without its series, so not an emitted sale.
    [99, 'ANULADO SAC', d1, 9, 30],
  ];
  const ids = [];
  for (const [total, cliente, dia, hora, minuto] of ventas) {
    const id = await emitir(total, cliente);
    ids.push(id);
    await control('/__test/document/date', { id, fecha: utcDeLima(dia, hora, minuto) });
  }
  const anulada = await entorno.sandbox.post('/Norvek/EjecutarNorvek', { token: TOKEN, procedure: 'spVNT_ANULARVENTA', parametros: `${ids.at(-1)}|CAJERO01|prueba` });
  assert.strictEqual(anulada.Exito, true, JSON.stringify(anulada));

  // What the analysis must show, from the sandbox's own records.
  const { items } = await control('/__test/documents', { limit: 50 });
  const porDia = new Map();
  for (const d of items.filter((x) => !x.annulled)) {
    const dia = new Date(Date.parse(d.fecha.replace(' ', 'T') + 'Z') - 5 * 3600e3).toISOString().slice(0, 10);
    const e = porDia.get(dia) || { ventas: 0, monto: 0 };
    e.ventas += 1;
    e.monto += d.total;
    porDia.set(dia, e);
  }
  assert.deepStrictEqual([...porDia.keys()].sort(), [d2, d1, d0]);

  const { contexto, pagina, errores, consultas } = await abrirCargarVenta();
  try {
    await entrar(pagina);
    assert.strictEqual(await analizado(pagina), 'Análisis generado con 5 ventas emitidas · ALMACÉN PRINCIPAL.');
    // One query per day of the range, on the chosen warehouse, with empty customer filters.
    const porFecha = consultas.filter((c) => c.includes('|ncodalmacen|:|1|') && c.includes('|cliente|:||,|nrocliente|:||'));
    for (let k = -6; k <= 0; k++) assert.ok(porFecha.some((c) => c.includes(`|fecha|:|${diaLima(k)}|`)), diaLima(k));

    const tarjetas = await pagina.$$eval('#analiticaTarjetas .card-body', (l) => l.map((c) => [...c.children].map((x) => x.textContent.trim())));
    assert.deepStrictEqual(tarjetas, [
      ['Ventas emitidas', '5'],
      ['Total vendido', 'S/ 45.75'],
      ['Hora punta', '09:00'],
      ['Mejor día', `${d1.slice(8)}/${d1.slice(5, 7)}`],
      ['Cliente frecuente', 'DISTRIBUIDORA ALFA'],
      ['Clientes varios', '2 ventas'],
    ]);

    for (let k = -6; k <= 0; k++) {
      const dia = diaLima(k);
      const esperado = porDia.get(dia) || { ventas: 0, monto: 0 };
      const barra = pagina.locator(`#analiticaPorDia g[data-clave="${dia}"]`);
      assert.match(await barra.locator('title').textContent(), new RegExp(`: ${soles(esperado.monto).replace('/', '\\/')} en ${esperado.ventas} ${esperado.ventas === 1 ? 'venta' : 'ventas'}$`), dia);
      assert.strictEqual((await barra.locator('text').first().textContent()).trim(), esperado.monto ? String(Math.round(esperado.monto)) : '');
    }
    assert.deepStrictEqual(await pagina.$$eval('#analiticaPorDia g.norvek-analitica-pico', (l) => l.map((g) => g.dataset.clave)), [d1]);
    assert.match(await pagina.textContent('#analiticaPorDia'), / · S\/ 27\.25/);
    assert.match(await pagina.textContent('#analiticaPorHora'), /09:00–09:59 · S\/ 30\.00/);
    assert.strictEqual(await pagina.locator('#analiticaPorHora g[data-hora]').count(), 24);
    assert.match(await pagina.locator('#analiticaPorHora g[data-hora="15"] title').textContent(), /^15:00: S\/ 5\.50 en 1 venta$/);

    const clientes = await pagina.$$eval('#analiticaClientes .norvek-analitica-cliente', (l) => l.map((c) => c.querySelector('.d-flex').textContent.replace(/\s+/g, ' ').trim()));
    assert.deepStrictEqual(clientes, [
      '1. DISTRIBUIDORA ALFA 2 ventas · S/ 30.00',
      '2. CLIENTES VARIOS Grupo general 2 ventas · S/ 10.25',
      `3. ${HTML} 1 venta · S/ 5.50`,
    ]);
    assert.match(await pagina.textContent('#analiticaClientes'), /Frecuente: DISTRIBUIDORA ALFA · S\/ 30\.00/);
    assert.strictEqual(await pagina.locator('#modalAnaliticaVentas img').count(), 0);
    assert.strictEqual(await pagina.evaluate(() => window.__inyectado), undefined);
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('31 days run five queries at a time; a refused day fails the load; 32 days and a reversed range are refused before any query', async () => {
  await control('/__test/reset');
  const { contexto, pagina, errores, consultas } = await abrirCargarVenta();
  let enCurso = 0;
  let maximo = 0;
  let diaCaido = null;
  // Each day's answer is held a moment, so queries that could overlap do; one day can be refused.
  await contexto.route('**/chatrelay/Ejecutarv2', async (ruta) => {
    const cuerpo = String(ruta.request().postData());
    if (!cuerpo.includes('spvnt_pedidoscsvweb4')) return ruta.fallback();
    if (diaCaido && cuerpo.includes(`|fecha|:|${diaCaido}|`)) {
      return ruta.fulfill({
        status: 200,
        headers: { 'Access-Control-Allow-Origin': '*' },
        contentType: 'application/json',
        body: JSON.stringify({ Exito: false, MensajeError: 'La base de datos está ocupada.', Pila: '', Rpta: '' }),
      });
    }
    enCurso += 1;
    maximo = Math.max(maximo, enCurso);
    await new Promise((r) => setTimeout(r, 150));
    enCurso -= 1;
    return ruta.fallback();
  });
  try {
    await entrar(pagina);
    await analizado(pagina);
    const antes = consultas.length;
    maximo = 0;
    await fijarRango(pagina, '2026-11-01', '2026-12-01');
    assert.strictEqual(await analizado(pagina), 'No se encontraron ventas emitidas en el rango seleccionado.');
    assert.strictEqual(consultas.length - antes, 31);
    assert.strictEqual(maximo, 5);
    assert.strictEqual(await pagina.locator('#analiticaTarjetas').count(), 0);

    // One refused day fails the whole load with its message.
    diaCaido = '2026-11-17';
    await fijarRango(pagina, '2026-11-10', '2026-11-20');
    assert.strictEqual(await analizado(pagina), 'La base de datos está ocupada.');
    assert.strictEqual(await pagina.locator('#analiticaTarjetas').count(), 0);

    for (const [desde, hasta, mensaje] of [
      ['2026-11-01', '2026-12-02', 'El análisis permite un máximo de 31 días por consulta.'],
      ['2026-12-02', '2026-12-01', 'Selecciona un rango de fechas válido.'],
    ]) {
      const n = consultas.length;
      await fijarRango(pagina, desde, hasta);
      assert.strictEqual(await analizado(pagina), mensaje);
      await pagina.waitForTimeout(200);
      assert.strictEqual(consultas.length, n, 'nothing was sent');
    }
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

'use strict';
// Unit equivalences: the candidate catalog offered for a base product, quantities, the request
// records and the executor call with its answer checks.
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, respuestaJson, respuestaTexto, ajustesSandbox, simple } = require('../helpers/load-script');

const PERFIL = ajustesSandbox().COMPANY_PROFILES.TKDEMO0001.datosPedido;

function cargar({ fetch, localStorage = {} } = {}) {
  const p = cargarScripts(['js/norvek-palabras.js', 'js/norvek-storage.js', 'js/norvek-backend.js', 'js/payment-utils.js', 'js/equivalencias-utils.js'], {
    fetch: fetch || (() => respuestaJson({ Exito: true, Rpta: '{"success":true}' })),
    localStorage: { gsempresaglobal: 'TKDEMO0001', ...localStorage },
  });
  return { ...p, Q: p.window.NorvekEquivalencias };
}

test('the base product comes from the stock list entry, with its fallbacks', () => {
  const { Q } = cargar();
  for (const [fila, esperado] of [
    [{ ncodproducto: '101', cproducto: '101-ARROZ', cdescripcion: 'ARROZ' }, { codigo: '101', nombre: 'ARROZ' }],
    [{ cproducto: '101-ARROZ' }, { codigo: '101-ARROZ', nombre: '101-ARROZ' }],
    [{}, { codigo: 'producto', nombre: 'Producto por kilo' }],
    [null, { codigo: 'producto', nombre: 'Producto por kilo' }],
  ]) {
    assert.deepEqual(simple(Q.productoBase(fila)), esperado, JSON.stringify(fila));
  }
});

test('candidates merge the stock list and the cache by code, the later source winning', () => {
  const { Q } = cargar();
  const stock = [
    { ncodproducto: '120', cdescripcion: 'AZÚCAR RUBIA', calmacen: 'PRINCIPAL', nprecio: '4.50', ccodbarras: '775' },
    { NCODPRODUCTO: 130, CPRODUCTODESC: 'ACEITE', CALAMCENDESC: 'SECUNDARIO', NPRECIO: 9 },
    { cdescripcion: 'sin código' },
  ];
  const cache = [{ NCODPRODUCTO: 120, CPRODUCTODESC: 'AZÚCAR RUBIA X KG', NPRECIO: 4.8, NCODLISTAPRECIO: 2 }];
  const lista = simple(Q.catalogo(stock, cache));
  assert.deepEqual(
    lista.map((c) => [c.codigo, c.nombre, c.almacen, c.precioVenta, c.codigoListaPrecio, c.unidadBase]),
    [
      ['120', 'AZÚCAR RUBIA X KG', '', 4.8, 2, 'KG'],
      ['130', 'ACEITE', 'SECUNDARIO', 9, 1, 'KG'],
    ]
  );
  assert.deepEqual(lista.map(Q.etiquetaCandidato), ['120 — AZÚCAR RUBIA X KG', '130 — ACEITE · SECUNDARIO']);
});

test('candidates leave out the base and related products, match code or name, sort by name and stop at 100', () => {
  const { Q } = cargar();
  // 150 products named in reverse of their codes, so name order differs from code order.
  const catalogo = Q.catalogo(Array.from({ length: 150 }, (_, i) => ({ ncodproducto: String(1000 + i), cdescripcion: `PRODUCTO ${String(150 - i).padStart(3, '0')}` })));
  const todos = Q.candidatos(catalogo, { base: '1149', relacionados: ['1148'] });
  assert.equal(todos.length, 100);
  assert.deepEqual(simple(todos.slice(0, 2).map((c) => c.nombre)), ['PRODUCTO 003', 'PRODUCTO 004']);
  assert.ok(!todos.some((c) => c.codigo === '1149' || c.codigo === '1148'));

  for (const [busqueda, codigos] of [
    ['producto 01', ['1131', '1132', '1133', '1134', '1135', '1136', '1137', '1138', '1139', '1140']],
    ['producto 00', ['1141', '1142', '1143', '1144', '1145', '1146', '1147']],
    ['1012', ['1012']],
    ['  ', todos.map((c) => c.codigo)],
    ['no existe', []],
  ]) {
    assert.deepEqual(
      simple(Q.candidatos(catalogo, { base: '1149', relacionados: ['1148'], busqueda }).map((c) => c.codigo)).sort(),
      [...codigos].sort(),
      busqueda
    );
  }
  // Upper-cased in Spanish: ñ matches Ñ.
  const conEnie = Q.catalogo([{ ncodproducto: '7', cdescripcion: 'PIÑA EN ALMÍBAR' }]);
  assert.equal(Q.candidatos(conEnie, { busqueda: 'piña' }).length, 1);
});

test('status line and quantity texts', () => {
  const { Q } = cargar();
  assert.deepEqual(
    [0, 1, 2, 100].map((n) => Q.estadoCandidatos(n)),
    ['No hay productos existentes disponibles con este filtro.', '1 producto existente disponible.', '2 productos existentes disponibles.', '100 productos existentes disponibles.']
  );
  for (const [cantidad, texto] of [[2, '2 unid.'], [0.5, '0.5 unid.'], ['1.500', '1.5 unid.'], [1.23456, '1.235 unid.'], [null, '0 unid.']]) {
    assert.equal(Q.cantidadTexto(cantidad), texto);
  }
});

test('typed quantities: a comma is the decimal point, anything not above 0 is refused', () => {
  const { Q } = cargar();
  for (const [texto, esperado] of [
    ['0,5', { cantidad: 0.5 }],
    [' 2 ', { cantidad: 2 }],
    ['0.001', { cantidad: 0.001 }],
    ['0', { error: 'La cantidad debe ser mayor que cero.' }],
    ['-1', { error: 'La cantidad debe ser mayor que cero.' }],
    ['abc', { error: 'La cantidad debe ser mayor que cero.' }],
    ['1e9', { error: 'La cantidad debe ser mayor que cero.' }],
    ['', { error: 'La cantidad debe ser mayor que cero.' }],
  ]) {
    assert.deepEqual(simple(Q.leerCantidad(texto)), esperado, texto);
  }
});

test('request records take the equivalence first, then the candidate, then the defaults', () => {
  const { Q } = cargar();
  const base = { codigo: '101', nombre: 'ARROZ <b>X KG</b>' };
  const candidato = Q.candidato({ NCODPRODUCTO: 413, CPRODUCTODESC: 'ARROZ BOLSA', NPRECIO: 1.2, NCODLISTAPRECIO: 3 });
  assert.deepEqual(simple(Q.registroBuscar(base)), { CACCION: 'BUSCARTODOS', NCODEMPRESA: 1, NCODSERVICO: 101 });
  assert.deepEqual(simple(Q.registroAccion('INSERTAR', { base, candidato, cantidad: 4, usuario: 'ANA' })), {
    CACCION: 'INSERTAR',
    NCODEMPRESA: 1,
    NCODSERVICO: 101,
    CNOMBRESERVICIO: 'ARROZ <b>X KG</b>',
    NCODPRODUCTO: 413,
    CDESPRODUCTO: 'ARROZ BOLSA',
    NCANTIDAD: 4,
    NCODLISTAPRECIO: 3,
    NPRECIO: 1.2,
    CUSERCREA: 'ANA',
  });
  const equivalencia = { NCODEMPRESA: 7, NCODPRODUCTO: '413', CDESPRODUCTO: 'BOLSA 250 G', NCANTIDAD: 4, NCODLISTAPRECIO: 2, NPRECIO: '' };
  const editar = simple(Q.registroAccion('EDITAR', { base, equivalencia, candidato, cantidad: 0.5, usuario: '' }));
  assert.deepEqual(
    [editar.NCODEMPRESA, editar.NCODPRODUCTO, editar.CDESPRODUCTO, editar.NCANTIDAD, editar.NCODLISTAPRECIO, editar.NPRECIO, editar.CUSERCREA],
    [7, 413, 'BOLSA 250 G', 0.5, 2, 1.2, ajustesSandbox().EQUIVALENCIAS_USUARIO_DEFECTO]
  );
  const sinNada = simple(Q.registroAccion('ELIMINAR', { base, equivalencia: { NCODPRODUCTO: 9 }, cantidad: undefined }));
  assert.deepEqual([sinNada.NCANTIDAD, sinNada.NCODLISTAPRECIO, sinNada.NPRECIO, sinNada.CDESPRODUCTO], [1, 1, 0, '']);
});

test('the call posts the record as JSON text with the stored connection, missing fields from the company profile', async () => {
  const guardada = { CKEY: 'DEMO', CBD: ' bd-guardada ', CCONTRASENIA: '', CURL: 'no viaja' };
  const { Q, fetch } = cargar({
    localStorage: { datosPedido: JSON.stringify(guardada) },
    fetch: () => respuestaJson({ Exito: true, Rpta: JSON.stringify({ Rpta: JSON.stringify({ success: true, resultado: [{ NCODPRODUCTO: 413, NCANTIDAD: 4 }, { CDESPRODUCTO: "sin código" }] }) }) }),
  });
  const valor = await Q.ejecutar({ CACCION: 'BUSCARTODOS', NCODEMPRESA: 1, NCODSERVICO: 101 });
  assert.deepEqual(simple(Q.equivalenciasDe(valor)), [{ NCODPRODUCTO: 413, NCANTIDAD: 4 }]);
  const [{ url, opciones, cuerpo }] = fetch.llamadas;
  assert.equal(url, `${ajustesSandbox().API_HOST}/chatrelay/Ejecutarv2`);
  assert.equal(opciones.headers.Accept, 'application/json');
  assert.deepEqual(cuerpo, {
    CKEY: 'DEMO',
    CBD: 'bd-guardada',
    CCONTRASENIA: PERFIL.CCONTRASENIA,
    CUSERCREA: PERFIL.CUSERCREA,
    CLOCALHOST: PERFIL.CLOCALHOST,
    CPROCEDURE: 'spINV_PARTEPRODUCTOSWEB',
    COBSERVACIONES: '{"CACCION":"BUSCARTODOS","NCODEMPRESA":1,"NCODSERVICO":101}',
  });
});

test('failed answers become the equivalence messages', async () => {
  const casos = [
    [() => respuestaTexto('caído', 503), 'No se pudo procesar la equivalencia (HTTP 503).'],
    [() => respuestaJson({ Exito: false, MensajeError: 'Sin conexión a la base.' }), 'Sin conexión a la base.'],
    [() => respuestaJson({ Exito: false, Mensaje: 'Mantenimiento.' }), 'Mantenimiento.'],
    [() => respuestaJson({ Exito: false }), 'El servidor rechazó la equivalencia.'],
    [() => respuestaJson({ Exito: true, Rpta: '{"success":false,"mensaje":"El producto 120 ya es equivalente del producto 103."}' }), 'El producto 120 ya es equivalente del producto 103.'],
    [() => respuestaJson({ Exito: true, Rpta: { success: 'false' } }), 'No se pudo procesar la equivalencia.'],
    [() => respuestaJson({ Exito: true, Rpta: '  FALLO: producto bloqueado ' }), 'FALLO: producto bloqueado'],
    [() => respuestaJson({ Exito: true, Rpta: 'ERR duplicado' }), 'ERR duplicado'],
  ];
  for (const [manejador, mensaje] of casos) {
    const { Q } = cargar({ fetch: manejador });
    await assert.rejects(Q.ejecutar({ CACCION: 'EDITAR' }), { message: mensaje });
  }
});

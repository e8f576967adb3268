'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, respuestaJson, ajustesSandbox } = require('./helpers/load-script');

const CONEXION = { CKEY: 'DEMO', CBD: 'bd', CCONTRASENIA: 'pw', CUSERCREA: 'us', CLOCALHOST: 'lh' };

function cargar(manejador, { conexion = CONEXION, push } = {}) {
  const localStorage = { gsempresaglobal: 'TK', nombrevendedor: 'ADMIN' };
  if (conexion !== null) localStorage.datosPedido = typeof conexion === 'string' ? conexion : JSON.stringify(conexion);
  const extras = push === undefined ? {} : { NorvekPush: push };
  const p = cargarScripts(['js/norvek-storage.js', 'js/norvek-backend.js', 'js/stock-sql.js'], {
    fetch: manejador || (() => respuestaJson({ Exito: true, Rpta: '{"success":true}' })),
    localStorage,
    extras,
  });
  return { ...p, S: p.window.NorvekStockSql };
}

const sobre = (rpta) => () => respuestaJson({ Exito: true, MensajeError: '', Mensaje: '', Rpta: rpta });

test('the stored connection is checked before any request, for every operation', async (t) => {
  const casos = [
    ['{no json', 'La conexión guardada no contiene un payload válido. Vuelve a iniciar sesión.'],
    [null, 'No existe una conexión guardada. Vuelve a iniciar sesión.'],
    [[1, 2], 'No existe una conexión guardada. Vuelve a iniciar sesión.'],
    [{ ...CONEXION, CLOCALHOST: '   ' }, 'La conexión guardada no contiene CLOCALHOST. Vuelve a iniciar sesión.'],
    [{ ...CONEXION, CBD: undefined, CLOCALHOST: '' }, 'La conexión guardada no contiene CBD. Vuelve a iniciar sesión.'],
  ];
  for (const [conexion, mensaje] of casos) {
    await t.test(mensaje + ' ' + JSON.stringify(conexion), async () => {
      const { S, fetch } = cargar(null, { conexion });
      for (const llamada of [
        () => S.validarAccesoInventario('x'),
        () => S.consultar({}),
        () => S.actualizarStock({ codigoProducto: 1, codigoAlmacen: 1, cantidad: 1, tipoMovimiento: '01' }),
        () => S.consultarKardex({ codigoPeriodo: 1, codigoAlmacen: 1, desde: '2026-09-01', hasta: '2026-09-02' }),
      ]) {
        await assert.rejects(llamada(), { message: mensaje });
      }
      assert.equal(fetch.llamadas.length, 0);
    });
  }
});

test('the request carries the five connection fields, the procedure and its parameters as text', async () => {
  const { S, fetch } = cargar(sobre(JSON.stringify({ success: true, resultado: [{ NCODPRODUCTO: 1 }] })), {
    conexion: { ...CONEXION, CKEY: ' DEMO ', OTRO: 'no viaja' },
  });
  const filas = await S.consultar({ busqueda: '  arroz ', codigoAlmacen: 'x', codigoListaPrecio: '2' });
  assert.equal(JSON.stringify(filas), '[{"NCODPRODUCTO":1}]');
  const [{ url, opciones, cuerpo }] = fetch.llamadas;
  assert.equal(url, `${ajustesSandbox().API_HOST}/chatrelay/Ejecutarv2`);
  assert.equal(opciones.headers.Accept, 'application/json');
  assert.deepEqual({ ...cuerpo }, {
    ...CONEXION,
    CPROCEDURE: 'spINVPRODUCTOSTOCKCSVWEBV2',
    COBSERVACIONES: JSON.stringify({ CBUSQUEDA: 'arroz', NCODALMACEN: 0, NCODLISTAPRECIO: 2 }),
  });
});

test('answers are unwrapped up to three levels and checked in order', async (t) => {
  const registro = JSON.stringify({ success: true, valido: '1' });
  const dosVeces = JSON.stringify({ Rpta: registro });
  const tresVeces = JSON.stringify({ Rpta: JSON.stringify({ Rpta: registro }) });
  const casos = [
    ['JSON text inside JSON text', { Exito: true, Rpta: dosVeces }, 200, { valido: true, mensaje: 'Contraseña correcta.' }],
    ['Rpta inside Rpta', { Exito: true, Rpta: { Rpta: JSON.stringify({ success: 'TRUE', valido: false, mensaje: 'No.' }) } }, 200, { valido: false, mensaje: 'No.' }],
    ['three levels are the limit', { Exito: true, Rpta: tresVeces }, 200, 'No se pudo validar el acceso al inventario.'],
    ['plain text', { Exito: true, Rpta: 'OK' }, 200, 'La validación del inventario no devolvió una respuesta válida.'],
    ['HTTP error', {}, 503, 'No se pudo validar el acceso al inventario (HTTP 503).'],
    ['Exito false with its message', { Exito: false, MensajeError: 'Sin conexión a la BD.' }, 200, 'Sin conexión a la BD.'],
    ['Exito false without message', { Exito: false }, 200, 'El servidor rechazó la validación del inventario.'],
    ['success false', { Exito: true, Rpta: '{"success":false}' }, 200, 'No se pudo validar el acceso al inventario.'],
  ];
  for (const [nombre, cuerpo, status, esperado] of casos) {
    await t.test(nombre, async () => {
      const { S } = cargar(() => respuestaJson(cuerpo, status));
      const promesa = S.validarAccesoInventario(' clave ');
      if (typeof esperado === 'string') await assert.rejects(promesa, { message: esperado });
      else assert.deepEqual({ ...(await promesa) }, esperado);
    });
  }
  const { S, fetch } = cargar(sobre('{"success":true,"valido":true}'));
  await assert.rejects(S.validarAccesoInventario('   '), { message: 'Ingresa la contraseña de inventario.' });
  assert.equal(fetch.llamadas.length, 0);
  await S.validarAccesoInventario(' con espacios ');
  assert.equal(JSON.parse(fetch.llamadas[0].cuerpo.COBSERVACIONES).CONTRASENIA, ' con espacios ');
});

test('stock movement: local refusals, the backend error text, and an announcement that never undoes it', async (t) => {
  const valido = { codigoProducto: 101, codigoAlmacen: 1, cantidad: 12.5, tipoMovimiento: '02', producto: 'ARROZ', stockAnterior: 12.5, stockNuevo: 0 };
  for (const [cambio, mensaje] of [
    [{ codigoProducto: 0 }, 'El código del producto no es válido.'],
    [{ codigoAlmacen: '0' }, 'Selecciona un almacén específico para ajustar el stock.'],
    [{ cantidad: 0 }, 'La cantidad del movimiento debe ser mayor a cero.'],
    [{ cantidad: 'abc' }, 'La cantidad del movimiento debe ser mayor a cero.'],
    [{ cantidad: -1 }, 'La cantidad del movimiento debe ser mayor a cero.'],
    [{ tipoMovimiento: '03' }, 'El tipo de movimiento debe ser 01 (ingreso) o 02 (salida).'],
  ]) {
    await t.test(mensaje + ' ' + JSON.stringify(cambio), async () => {
      const { S, fetch } = cargar();
      await assert.rejects(S.actualizarStock({ ...valido, ...cambio }), { message: mensaje });
      assert.equal(fetch.llamadas.length, 0);
    });
  }

  await t.test('ERROR text from the procedure', async () => {
    const avisos = [];
    const { S } = cargar(sobre('ERROR: sin stock'), { push: { notificarAjuste: async (c) => avisos.push(c) } });
    await assert.rejects(S.actualizarStock(valido), { message: 'ERROR: sin stock' });
    assert.equal(avisos.length, 0, 'nothing is announced for a refused movement');
  });

  await t.test('announced with the balance the backend reports', async () => {
    const avisos = [];
    const rpta = JSON.stringify({ success: true, mensaje: 'Stock actualizado correctamente.', resultado: { NSTOCKACTUAL: 0.5 } });
    const { S, fetch } = cargar(sobre(rpta), { push: { notificarAjuste: async (c) => (avisos.push(c), { ok: true }) } });
    const r = await S.actualizarStock({ ...valido, comentario: 'merma' });
    assert.deepEqual(JSON.parse(fetch.llamadas[0].cuerpo.COBSERVACIONES), { NCODPRODUCTO: 101, NCODALMACEN: 1, NCANTIDAD: 12.5, CTIPOMOVIMIENTO: '02' });
    assert.equal(r.notificacionAjuste.ok, true);
    assert.equal(avisos[0].stockNuevo, 0.5);
    assert.equal(avisos[0].comentario, 'merma');
    assert.equal(avisos[0].nombreAlmacen, 'Almacén 1');
  });

  for (const [nombre, push] of [
    ['push service missing', undefined],
    ['announcement fails', { notificarAjuste: async () => { throw new Error('Algunos dispositivos no recibieron el aviso.'); } }],
  ]) {
    await t.test(nombre, async () => {
      const { S } = cargar(sobre('OK'), { push: push === undefined ? null : push });
      const r = await S.actualizarStock(valido);
      assert.equal(r.success, true);
      assert.deepEqual({ ...r.notificacionAjuste }, { ok: false });
      const motivo = push ? 'Algunos dispositivos no recibieron el aviso.' : 'No se cargó el servicio de notificaciones.';
      assert.equal(r.mensaje, `Stock actualizado correctamente. No se confirmó la entrega del aviso: ${motivo} No repitas el ajuste.`);
    });
  }
});

test('kardex: local refusals, single records become lists, equivalence counts', async () => {
  const { S, fetch } = cargar(sobre(JSON.stringify({ success: true, kardex: { CMOVIMIENTO: 'VENTA', NESQUIVALENCIA: 'Sí' }, resumen: null })));
  const base = { codigoPeriodo: 188, codigoAlmacen: 1, desde: '2026-09-01', hasta: '2026-09-10' };
  for (const [cambio, mensaje] of [
    [{ codigoPeriodo: 0 }, 'Ingresa un periodo válido para generar el Kardex.'],
    [{ codigoAlmacen: 0 }, 'Selecciona un almacén específico para generar el Kardex.'],
    [{ desde: '2026-9-01' }, 'Selecciona un rango de fechas válido para el Kardex.'],
    [{ desde: '2026-09-10', hasta: '2026-09-01' }, 'La fecha desde no puede ser posterior a la fecha hasta.'],
  ]) {
    await assert.rejects(S.consultarKardex({ ...base, ...cambio }), { message: mensaje });
  }
  assert.equal(fetch.llamadas.length, 0);
  const r = await S.consultarKardex({ ...base, codigoProducto: '17000' });
  assert.equal(r.kardex.length, 1);
  assert.deepEqual([r.resumen.length, r.equivalencias.length], [0, 0]);
  assert.deepEqual([r.totalMovimientos, r.totalMovimientosEquivalencia, r.totalMovimientosDirectos], [1, 1, 0]);
  assert.equal(JSON.parse(fetch.llamadas[0].cuerpo.COBSERVACIONES).NCODPRODUCTO, 17000);
});

test('kardex: an answer whose sections cannot be read fails with its reason', async () => {
  const base = { codigoPeriodo: 188, codigoAlmacen: 1, desde: '2026-09-01', hasta: '2026-09-10' };
  const mov = { CMOVIMIENTO: 'VENTA', NSALIDA: 1 };
  for (const [respuesta, mensaje] of [
    [{ kardex: [mov], resumen: 'x' }, 'El procedimiento de Kardex devolvió "resumen" en un formato no válido.'],
    [{ kardex: [mov], resumen: 12 }, 'El procedimiento de Kardex devolvió "resumen" en un formato no válido.'],
    [{ kardex: [mov], resumen: [1, 2] }, 'El procedimiento de Kardex devolvió "resumen" en un formato no válido.'],
    [{ kardex: 'VENTA|1' }, 'El procedimiento de Kardex devolvió "kardex" en un formato no válido.'],
    [{ kardex: [mov], equivalencias: [null] }, 'El procedimiento de Kardex devolvió "equivalencias" en un formato no válido.'],
    [{ kardex: [mov, { COLUMNA_NUEVA: 1, OTRA: 'x' }] }, 'El procedimiento de Kardex devolvió movimientos sin las columnas esperadas.'],
  ]) {
    const { S } = cargar(sobre(JSON.stringify({ success: true, ...respuesta })));
    await assert.rejects(S.consultarKardex(base), { message: mensaje }, JSON.stringify(respuesta));
  }
  // Unknown columns beside the known ones are carried along untouched.
  const { S } = cargar(sobre(JSON.stringify({ success: true, kardex: [{ ...mov, COLUMNA_NUEVA: 1 }], resumen: { NCODPRODUCTO: 1 } })));
  const r = await S.consultarKardex(base);
  assert.deepEqual([r.kardex[0].COLUMNA_NUEVA, r.resumen.length], [1, 1]);
});

test('stock control flag: first field present wins, yes-like texts count', () => {
  const { S } = cargar();
  for (const [producto, esperado] of [
    [{ VALIDARSTOCK: 'Sí' }, true],
    [{ VALIDARSTOCK: ' TRUE ' }, true],
    [{ VALIDARSTOCK: '0', NVALIDARSTOCK: '1' }, false],
    [{ NVALIDARSTOCK: 1 }, true],
    [{ CUSERELIMINA: 'si' }, true],
    [{ CUSERELIMINA: 'ADMIN' }, false],
    [{}, false],
  ]) {
    assert.equal(S.controlaStock(producto), esperado, JSON.stringify(producto));
  }
});

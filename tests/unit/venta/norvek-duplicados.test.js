'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { cargarEn, cargarScripts } = require('../helpers/load-script');

const D = cargarEn({}, ['js/duplicate-utils.js']).NorvekDuplicados;

test('signature hash of known texts', () => {
  for (const [texto, esperado] of [
    ['abc', '96354'],
    ['', '0'],
    [null, '0'],
    // wraps past 32 bits and is read unsigned
    ['Hola mundo, venta de prueba 123', String((() => { let h = 0; for (const c of 'Hola mundo, venta de prueba 123') h = (Math.imul(h, 31) + c.charCodeAt(0)) | 0; return h >>> 0; })())],
  ]) {
    assert.strictEqual(D.generarFirma(texto), esperado, JSON.stringify(texto));
  }
  assert.match(D.generarFirma('x'.repeat(50)), /^\d+$/);
  assert.ok(Number(D.generarFirma('zzzzzzzzzzzzzz')) >= 0);
});

test('content key: field order, folding, sorted detail', () => {
  const base = {
    empresa: 'tk-demo 0001',
    caja: '01',
    almacen: 'A1',
    tipoDocumento: '03',
    numeroCliente: '',
    nombreCliente: 'José Núñez',
    total: 'S/ 1,234.5',
    detalle: [
      { producto: 'p-2', cantidad: '1', total: '4.5' },
      { producto: 'p-1', cantidad: 2, total: 1230 },
    ],
  };
  const clave = D.crearClaveVenta(base);
  assert.strictEqual(
    clave,
    'v2:{"empresa":"TKDEMO0001","caja":"01","almacen":"A1","tipoDocumento":"03","cliente":"JOSENUNEZ","total":"1234.50",' +
      '"detalle":[{"producto":"P1","cantidad":"2.0000","total":"1230.00"},{"producto":"P2","cantidad":"1.0000","total":"4.50"}]}'
  );
  // Lines in another order, or the name written differently, give the same key.
  const otra = { ...base, nombreCliente: 'JOSE NUNEZ', detalle: [...base.detalle].reverse() };
  assert.strictEqual(D.crearClaveVenta(otra), clave);
  // A customer number wins over the name.
  assert.match(D.crearClaveVenta({ ...base, numeroCliente: '4567-8901' }), /"cliente":"45678901"/);
  // Unreadable amounts read as zero; a missing sale does not throw.
  assert.match(D.crearClaveVenta({ total: 'abc' }), /"total":"0.00","detalle":\[\]/);
  assert.ok(D.crearClaveVenta(null).startsWith('v2:'));
});

test('normalizarDetalle folds and sorts by JSON text', () => {
  assert.deepStrictEqual(
    JSON.parse(JSON.stringify(D.normalizarDetalle([
      { producto: 'b', cantidad: '0.5', total: 'S/ 3' },
      { producto: 'á', cantidad: 'x', total: null },
      null,
    ]))),
    [
      { producto: '', cantidad: '0.0000', total: '0.00' },
      { producto: 'A', cantidad: '0.0000', total: '0.00' },
      { producto: 'B', cantidad: '0.5000', total: '3.00' },
    ]
  );
  assert.strictEqual(D.normalizarDetalle('no es lista').length, 0);
});

test('evaluarIntento decision table', () => {
  const ahora = 10_000_000;
  const P = D.TIEMPO_PENDIENTE_MS;
  const E = D.TIEMPO_EMITIDO_MS;
  const bloque = (estado, edad, extra = {}) => ({ firma: '111', claveDuplicado: 'v2:k', estado, fecha: ahora - edad, ...extra });
  const casos = [
    ['no block, no history', {}, 'permitir', ''],
    ['other sale blocked', { bloqueo: bloque('pendiente', 0, { firma: '9', claveDuplicado: 'v2:z' }) }, 'permitir', ''],
    ['pending by signature', { bloqueo: bloque('pendiente', 1000, { claveDuplicado: 'v2:z' }) }, 'bloquear', 'pendiente'],
    ['pending by key (other payment)', { bloqueo: bloque('pendiente', 1000, { firma: '9' }) }, 'bloquear', 'pendiente'],
    ['missing state counts as pending', { bloqueo: bloque(undefined, 0) }, 'bloquear', 'pendiente'],
    ['uncertain young', { bloqueo: bloque('incierto', P - 1) }, 'bloquear', 'incierto'],
    ['uncertain at the window edge', { bloqueo: bloque('incierto', P) }, 'confirmar', 'Existe un intento anterior sin respuesta confirmada'],
    ['pending old', { bloqueo: bloque('pendiente', P + 1) }, 'confirmar', 'Existe un intento anterior sin respuesta confirmada'],
    ['block from the future is young', { bloqueo: bloque('pendiente', -5000) }, 'bloquear', 'pendiente'],
    ['emitted recently', { bloqueo: bloque('emitido', E - 1) }, 'confirmar', 'Coincide con una venta emitida recientemente'],
    ['emitted at the window edge', { bloqueo: bloque('emitido', E) }, 'confirmar', 'Coincide con una venta emitida anteriormente'],
    ['history uncertain young', { ventaSimilar: { estado: 'incierto', fecha: ahora - (E - 1) } }, 'bloquear', 'historial_incierto'],
    ['history uncertain old', { ventaSimilar: { estado: 'incierto', fecha: ahora - E } }, 'confirmar', 'Coincide con una venta emitida anteriormente'],
    ['history emitted', { ventaSimilar: { estado: 'emitido', fecha: ahora } }, 'confirmar', 'Coincide con una venta emitida anteriormente'],
    ['history without state', { ventaSimilar: { fecha: ahora } }, 'confirmar', 'Coincide con una venta emitida anteriormente'],
    ['empty key never matches', { claveDuplicado: '', bloqueo: bloque('pendiente', 0, { firma: '9', claveDuplicado: '' }) }, 'permitir', ''],
    ['custom windows', { tiempoPendiente: 10, bloqueo: bloque('pendiente', 20) }, 'confirmar', 'Existe un intento anterior sin respuesta confirmada'],
  ];
  for (const [nombre, entrada, accion, motivo] of casos) {
    const r = D.evaluarIntento({ ahora, firma: '111', claveDuplicado: 'v2:k', ...entrada });
    assert.strictEqual(r.accion, accion, nombre);
    assert.strictEqual(r.motivo, motivo, nombre);
  }
  assert.strictEqual(D.evaluarIntento({ ahora, firma: '111', bloqueo: bloque('pendiente', 0) }).coincideBloqueo, true);
  assert.strictEqual(D.evaluarIntento(undefined).accion, 'permitir');
});

test('document code from the answer text', () => {
  const casos = [
    ['{"NCODFACTURA":278083,"CNUMFACTURA":"B001-00000045"}', 278083],
    ['{"NCODFACTURA":"12"}', 12],
    ['CLIENTES VARIOS-278083', 278083],
    ['Juan - 278083 ', 278083],
    ['  55 ', 55],
    ['55', 55],
    ['{"NCODFACTURA":0}', null],
    ['{"NCODFACTURA":-3}', null],
    ['{"NCODFACTURA":"12a"}', null],
    ['{"CNUMFACTURA":"B001-1"}', null],
    ['[{"NCODFACTURA":5}]', null],
    ['B001-00000045x', null],
    ['venta registrada', null],
    ['', null],
    ['-', null],
    [null, null],
    [undefined, null],
    [42, null],
    [[1, 2], null],
    [{ NCODFACTURA: 9 }, 9],
    ['x'.repeat(10 * 1024 * 1024), null],
    ['9'.repeat(40), null],
  ];
  for (const [rpta, esperado] of casos) {
    const r = D.leerCodigoFactura(rpta);
    assert.strictEqual(r ? r.NCODFACTURA : null, esperado, String(rpta).slice(0, 40));
  }
  assert.strictEqual(D.leerCodigoFactura('{"NCODFACTURA":7,"CNUMFACTURA":"B001-7"}').CNUMFACTURA, 'B001-7');
});

test('busy message is recognised with or without accents', () => {
  for (const [m, esperado] of [
    ['El servicio de emisión está ocupado, intente luego', true],
    ['EL SERVICIO DE EMISION ESTA OCUPADO', true],
    ['Servicio no disponible', false],
    [null, false],
  ]) {
    assert.strictEqual(D.esMensajeOcupado(m), esperado, String(m));
  }
});

test('buscarVentaSimilar: the newest entry with the same key, or the same total and a compatible customer', () => {
  const historial = [
    { total: 12.5, nombrecliente: 'ANA', direccion: 'AV. LIMA 1', claveDuplicado: 'K1', comprobantebuscar: '1' },
    { total: 12.5, nombrecliente: 'LUIS', direccion: '', claveDuplicado: 'K2', comprobantebuscar: '2' },
    { total: 30, nombrecliente: '', direccion: '', claveDuplicado: 'K3', comprobantebuscar: '3' },
  ];
  const casos = [
    // [name, sale, document found or null]
    ['same key wins over an older total match', { total: 99, claveDuplicado: 'K1' }, '1'],
    ['same total, same name in other case', { total: 12.5, nombreCliente: 'ana', direccionCliente: 'av. lima 1' }, '1'],
    ['same total, blank name is compatible: the newest', { total: 12.504, nombreCliente: '' }, '2'],
    ['same total, other name, other address', { total: 12.5, nombreCliente: 'ANA', direccionCliente: 'JR. CUSCO' }, null],
    ['two cents apart is another sale', { total: 12.48, nombreCliente: 'LUIS' }, null],
    ['blank entry customer matches any name', { total: 30, nombreCliente: 'PEDRO', direccionCliente: 'X' }, '3'],
  ];
  for (const [nombre, venta, esperado] of casos) {
    const e = D.buscarVentaSimilar(historial, venta);
    assert.strictEqual(e ? e.comprobantebuscar : null, esperado, nombre);
  }
  assert.strictEqual(D.buscarVentaSimilar('roto', { total: 1 }), null);
});

test('compactarClave: one short text per content key, stable, and different for another sale', () => {
  const { window: w } = cargarScripts(['js/duplicate-utils.js']);
  const D = w.NorvekDuplicados;
  const clave = (total) => D.crearClaveVenta({ empresa: 'E', caja: '1', almacen: '1', tipoDocumento: '12', numeroCliente: '88888888', total, detalle: [{ producto: '101', cantidad: '2', total }] });
  const a = D.compactarClave(clave(9));
  assert.match(a, /^v2#[0-9a-f]{16}$/);
  assert.strictEqual(D.compactarClave(clave(9)), a);
  assert.strictEqual(D.compactarClave(a), a, 'a compact key stays as it is');
  assert.notStrictEqual(D.compactarClave(clave(9.01)), a);
  assert.strictEqual(D.compactarClave(''), '');
});

'use strict';
// The sale in progress as a session-storage record: what a reload may trust and every reason
// a record is dropped.
const test = require('node:test');
const assert = require('node:assert');
const { cargarScripts } = require('../helpers/load-script');

const R = cargarScripts(['js/venta-en-curso-utils.js']).window.NorvekVentaEnCurso;
const CONTEXTO = { empresa: 'TKDEMO0001', caja: '1', enCatalogo: (c) => c !== '999' };
// Objects of the script's own realm, compared as plain data.
const plano = (v) => JSON.parse(JSON.stringify(v));
const venta = (cambios = {}) =>
  R.crearRegistro({
    empresa: 'TKDEMO0001',
    caja: '1',
    lineas: [{ ncodproducto: '101', cproductodesc: 'ARROZ', ncantidad: '2', nprecio: '4.50', ntotal: '9.00' }],
    cliente: { numero: '41234567', nombre: 'PEDRO RUIZ', tipo: '01', direccion: '', telefono: '', codigo: '5', documento: '41234567' },
    documento: { tipo: '03', etiqueta: 'BOLETA' },
    pago: { pagado: '9.00', vuelto: '0.00', monto: '9.00', tipoPago: 'MIXTO', mixto: true, montos: [{ cdescripcion: 'YAPE', monto: 9 }] },
    ...cambios,
  });

test('a sound record of the same session is read back as written', () => {
  const r = venta();
  assert.deepStrictEqual(plano(R.leerRegistro(JSON.stringify(r), CONTEXTO)), { registro: plano(r) });
  assert.strictEqual(r.pago.montos[0].monto, '9', 'amounts are kept as the text the field held');
});

test('records that cannot be trusted are dropped with their reason', () => {
  const r = venta();
  for (const [nombre, crudo, motivo] of [
    ['invalid JSON', '{"v":1,', /no es JSON/],
    ['an array', '[]', /forma/],
    ['another version', JSON.stringify({ ...r, v: 2 }), /forma/],
    ['lines that are not a list', JSON.stringify({ ...r, lineas: 'ARROZ' }), /forma/],
    ['a line without quantity', JSON.stringify({ ...r, lineas: [{ ...r.lineas[0], ncantidad: '' }] }), /forma/],
    ['a zero quantity', JSON.stringify({ ...r, lineas: [{ ...r.lineas[0], ncantidad: '0' }] }), /forma/],
    ['a text of 1.5 MB', JSON.stringify({ ...r, cliente: { ...r.cliente, nombre: 'x'.repeat(1.5 * 1024 * 1024) } }), /forma/],
    ['a payment type that is a number', JSON.stringify({ ...r, pago: { ...r.pago, tipoPago: 3 } }), /forma/],
    ['another company', JSON.stringify({ ...r, empresa: 'TKOTRA' }), /otra sesión/],
    ['another register', JSON.stringify({ ...r, caja: '2' }), /otra sesión/],
    ['a product gone from the catalog', JSON.stringify({ ...r, lineas: [{ ...r.lineas[0], ncodproducto: '999' }] }), /catálogo: 999/],
  ]) {
    const leido = R.leerRegistro(crudo, CONTEXTO);
    assert.strictEqual(leido.registro, undefined, nombre);
    assert.match(leido.motivo, motivo, nombre);
  }
});

test('nothing stored, or an empty sale, is no record and no complaint', () => {
  assert.deepStrictEqual(plano(R.leerRegistro(null, CONTEXTO)), { motivo: '' });
  const vacia = R.crearRegistro({ empresa: 'TKDEMO0001', caja: '1', cliente: { numero: '88888888', nombre: 'CLIENTES VARIOS' } });
  assert.strictEqual(R.esVacia(vacia), true);
  assert.deepStrictEqual(plano(R.leerRegistro(JSON.stringify(vacia), CONTEXTO)), { motivo: '' });
  // Without a known catalog the lines are kept.
  assert.ok(R.leerRegistro(JSON.stringify(venta()), { ...CONTEXTO, enCatalogo: () => null }).registro);
});

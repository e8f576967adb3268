'use strict';
// The sale in progress kept in the window's session storage: after a reload the cart, the
// customer, the document and a mixed payment are back; a sale, Cancel or sign-out leaves
// nothing; a record that cannot be trusted is dropped with a line in the service log.
const test = require('node:test');
const assert = require('node:assert');
const { iniciarEntorno } = require('./harness');

let e;
test.before(async () => {
  e = await iniciarEntorno();
});
test.after(() => e && e.cerrar());

const CLAVE = 'norvekVentaEnCurso';
const LINEAS = [
  { codigo: '101', descripcion: 'ARROZ SUPERIOR X KG', cantidad: 2, precio: 4.5 },
  { codigo: '102', descripcion: 'ARROZ SUPERIOR X 5 KG', cantidad: 1, precio: 21 },
];

async function recargar(pagina) {
  await pagina.reload();
  await pagina.waitForSelector('html[data-norvek-listo="1"]');
}

const lineas = (pagina) =>
  pagina.$$eval('#tbodyproductos .countable', (cs) => cs.map((c) => ['ncodproducto', 'ncantidad', 'nprecio', 'ntotal'].map((a) => c.getAttribute(a))));

const registroGuardado = (pagina) => pagina.evaluate((k) => sessionStorage.getItem(k), CLAVE);

async function llenarVenta(pagina) {
  assert.strictEqual(await pagina.evaluate((l) => window.norvekUsarItemsVenta(l), LINEAS), 2);
  // The Comprobante panel's fields as a lookup leaves them (values set by script, no events).
  await pagina.evaluate(() => {
    const poner = (id, v) => (document.getElementById(id).value = v);
    poner('txtNumeroDni', '41234567');
    poner('txtrazonsocial', 'ANA TORRES');
    poner('cbodoccliente', '01');
    poner('txtdireccioncliente', 'Av. Sol 123');
    poner('txttelefonocliente', '987654321');
    poner('cbodocventa', '03');
  });
  // A mixed payment: 20 by Yape, 10 in cash.
  await pagina.click('#btnpagarModal');
  await pagina.waitForSelector('#offcanvasWithBackdroppagar.show');
  await pagina.selectOption('#cbotipopago', 'MIXTO');
  await pagina.fill('#inputYAPE', '20');
  await pagina.fill('#inputEFECTIVO', '10');
  await pagina.click('#btnpagarmodal');
  await pagina.waitForSelector('#offcanvasWithBackdroppagar.show', { state: 'detached' }).catch(() => {});
  await pagina.waitForFunction(() => document.getElementById('txtpagado').textContent === '30.00');
}

test('a reload brings back two lines, the customer, the document and a mixed payment', async () => {
  const { contexto, pagina } = await e.abrirPuntoVenta({ catalogo: 'guardado' });
  try {
    await llenarVenta(pagina);
    await pagina.waitForFunction((k) => (sessionStorage.getItem(k) || '').includes('"pagado":"30.00"'), CLAVE);
    await recargar(pagina);
    assert.deepStrictEqual(await lineas(pagina), [['101', '2', '4.50', '9.00'], ['102', '1', '21.00', '21.00']]);
    assert.strictEqual(await pagina.textContent('#txttotalventa'), '30.00');
    const campos = await pagina.evaluate(() =>
      ['txtNumeroDni', 'txtrazonsocial', 'cbodoccliente', 'txtdireccioncliente', 'txttelefonocliente', 'cbodocventa', 'txtmontopagado'].map(
        (id) => document.getElementById(id).value
      )
    );
    assert.deepStrictEqual(campos, ['41234567', 'ANA TORRES', '01', 'Av. Sol 123', '987654321', '03', '30.00']);
    assert.deepStrictEqual([await pagina.textContent('#txtpagado'), await pagina.textContent('#txtvuelto')], ['30.00', '0.00']);
    const pago = await pagina.evaluate(() => {
      const v = window.appOstravin;
      return { tipo: v.selectedTipoPago, mixto: v.isMixto, montos: v.dynamicInputs.map((m) => [m.cdescripcion, String(m.monto)]) };
    });
    assert.strictEqual(pago.tipo, 'MIXTO');
    assert.strictEqual(pago.mixto, true);
    assert.deepStrictEqual(pago.montos.filter(([, m]) => Number(m) > 0).sort(), [['EFECTIVO', '10'], ['YAPE', '20']]);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('what changes is kept as it changes: a lookup answer with nothing typed after it, an amount still in its field', async () => {
  const { contexto, pagina } = await e.abrirPuntoVenta({ catalogo: 'guardado' });
  try {
    assert.strictEqual(await pagina.evaluate((l) => window.norvekUsarItemsVenta(l), LINEAS.slice(0, 1)), 1);
    // The number is typed; the name, address and phone come later with the lookup's answer, and
    // nothing the cashier does follows it.
    await pagina.click('#btncomprobante');
    await pagina.waitForSelector('#offcanvasWithBackdrop.show');
    await pagina.fill('#txtNumeroDni', '41234567');
    await pagina.waitForFunction(() => document.getElementById('txtrazonsocial').value === 'PEDRO RUIZ');
    await pagina.waitForFunction((k) => /"nombre":"PEDRO RUIZ".*"direccion":"AV\. SOL 1/.test(sessionStorage.getItem(k) || ''), CLAVE);
    await pagina.click('#offcanvasWithBackdrop .btn-close');
    // An amount typed in the payment panel that has not left its field (no change, no Enter).
    await pagina.click('#btnpagarModal');
    await pagina.waitForSelector('#offcanvasWithBackdroppagar.show');
    await pagina.fill('#txtmontopagado', '50');
    await pagina.waitForFunction((k) => (sessionStorage.getItem(k) || '').includes('"monto":"50"'), CLAVE);
    assert.strictEqual(await pagina.evaluate(() => document.activeElement.id), 'txtmontopagado');
    await recargar(pagina);
    assert.deepStrictEqual(await lineas(pagina), [['101', '2', '4.50', '9.00']]);
    assert.deepStrictEqual(
      await Promise.all(['#txtNumeroDni', '#txtrazonsocial', '#txtdireccioncliente', '#txttelefonocliente', '#txtmontopagado'].map((id) => pagina.inputValue(id))),
      ['41234567', 'PEDRO RUIZ', 'AV. SOL 1, LIMA', '987111222', '50']
    );
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

test('a sale, Cancel or sign-out leaves nothing to bring back', async (t) => {
  const casos = [
    ['sale', async (pagina) => {
      await pagina.click('#btnemitircard');
      await pagina.locator('#norvekAlertVisual', { hasText: 'Venta concretada' }).waitFor();
    }],
    ['Cancel', async (pagina) => {
      await pagina.click('#btncancelarventa');
      await pagina.locator('.norvek-dialog-confirm', { hasText: 'Limpiar venta' }).click();
    }],
    ['sign-out', async (pagina) => {
      await pagina.click('#btnsalirsistema');
      await Promise.all([pagina.waitForURL(/index\.html/), pagina.locator('.norvek-dialog-confirm', { hasText: 'Cerrar sesión' }).click()]);
    }],
  ];
  for (const [nombre, accion] of casos) {
    await t.test(nombre, async () => {
      const { contexto, pagina } = await e.abrirPuntoVenta({ catalogo: 'guardado' });
      try {
        await llenarVenta(pagina);
        await pagina.waitForFunction((k) => sessionStorage.getItem(k) !== null, CLAVE);
        await accion(pagina);
        await pagina.waitForFunction((k) => sessionStorage.getItem(k) === null, CLAVE);
        if (nombre === 'sign-out') return;
        await recargar(pagina);
        assert.deepStrictEqual(await lineas(pagina), []);
        assert.strictEqual(await pagina.inputValue('#txtNumeroDni'), '88888888');
        assert.strictEqual(await registroGuardado(pagina), null);
      } finally {
        await contexto.close();
      }
    });
  }
});

test('a damaged, foreign or outdated record is dropped with a log line and the page starts empty', async (t) => {
  const base = {
    v: 1, empresa: 'TKDEMO0001', caja: '1',
    lineas: [{ ncodproducto: '101', cproductodesc: 'ARROZ SUPERIOR X KG', ncantidad: '1', nprecio: '4.50', ntotal: '4.50' }],
    cliente: { numero: '45678912', nombre: 'ANA', tipo: '01', direccion: '', telefono: '', codigo: '', documento: '' },
    documento: { tipo: '03', etiqueta: 'BOLETA' },
    pago: { pagado: '', vuelto: '', monto: '', tipoPago: null, mixto: false, montos: [] },
  };
  const casos = [
    ['invalid JSON', '{"v":1,'],
    ['wrong shape', JSON.stringify({ ...base, lineas: 'ARROZ' })],
    ['another company', JSON.stringify({ ...base, empresa: 'TKOTRA0002' })],
    ['product no longer in the catalog', JSON.stringify({ ...base, lineas: [{ ...base.lineas[0], ncodproducto: '999999' }] })],
  ];
  const { contexto, pagina } = await e.abrirPuntoVenta({ catalogo: 'guardado' });
  try {
    for (const [nombre, texto] of casos) {
      await t.test(nombre, async () => {
        await pagina.evaluate(([k, v]) => sessionStorage.setItem(k, v), [CLAVE, texto]);
        await recargar(pagina);
        assert.deepStrictEqual(await lineas(pagina), []);
        assert.strictEqual(await pagina.inputValue('#txtNumeroDni'), '88888888');
        assert.strictEqual(await registroGuardado(pagina), null);
        const log = await pagina.evaluate(() => JSON.stringify(window.norvekObtenerLogsServicio()));
        assert.match(log, /Venta en curso descartada/);
      });
    }
    // The same record, sound, is brought back.
    await pagina.evaluate(([k, v]) => sessionStorage.setItem(k, v), [CLAVE, JSON.stringify(base)]);
    await recargar(pagina);
    assert.deepStrictEqual(await lineas(pagina), [['101', '1', '4.50', '4.50']]);
    assert.deepStrictEqual(pagina.erroresNoCapturados, []);
  } finally {
    await contexto.close();
  }
});

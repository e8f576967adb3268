'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, respuestaJson, ajustesSandbox } = require('../helpers/load-script');

function cargar(fetch, localStorage = { gsempresaglobal: 'TK', nombrevendedor: 'ADMIN', gsCodAlmacen: '1' }) {
  return cargarScripts(['js/norvek-storage.js', 'js/norvek-backend.js', 'js/norvek-push-notifications.js'], { fetch, localStorage });
}

test('adjustment notice: delivery rules and texts', async (t) => {
  const casos = [
    [{ ok: true, enviados: 2, fallidos: 0 }, 200, null],
    [{ ok: true, enviados: 3, fallidos: 1 }, 200, 'Algunos dispositivos no recibieron el aviso.'],
    [{ ok: true, enviados: 0, fallidos: 0 }, 200, 'No se pudo entregar el aviso a los dispositivos registrados.'],
    [{ ok: false, enviados: 0, fallidos: 2 }, 200, 'No se pudo entregar el aviso a los dispositivos registrados.'],
    [{}, 502, 'El servicio de avisos respondió 502.'],
  ];
  for (const [cuerpo, status, error] of casos) {
    await t.test(`${status} ${JSON.stringify(cuerpo)}`, async () => {
      const p = cargar(() => respuestaJson(cuerpo, status));
      const promesa = p.window.NorvekPush.notificarAjuste({ codigoProducto: '5', cantidad: 2 });
      if (error) await assert.rejects(promesa, { message: error });
      else assert.equal((await promesa).enviados, 2);
      const [{ url, cuerpo: enviado }] = p.fetch.llamadas;
      assert.equal(url, `${ajustesSandbox().NORVEK_PUSH_API_URL}/api/eventos/ajuste-stock`);
      assert.deepEqual({ ...enviado }, { codigoProducto: '5', cantidad: 2, codigoEmpresa: 'TK', usuario: 'ADMIN' });
    });
  }
  const sinEmpresa = cargar(() => respuestaJson({}), { gsempresaglobal: '  ' });
  await assert.rejects(sinEmpresa.window.NorvekPush.notificarAjuste({}), { message: 'No se identificó la empresa para notificar el ajuste.' });
  assert.equal(sinEmpresa.fetch.llamadas.length, 0);
});

test('desktop: no messaging plug-in, the notices key decides, the address is published', async () => {
  const p = cargar(() => respuestaJson({ fueraDeHorario: false }), { gsempresaglobal: 'TK', norvekNotificacionesPushActivas: 'false' });
  const P = p.window.NorvekPush;
  assert.equal(P.disponible(), false);
  assert.equal(P.notificacionesActivas(), false);
  assert.equal(p.window.NORVEK_PUSH_API_URL, ajustesSandbox().NORVEK_PUSH_API_URL);
  assert.equal(cargar(null, {}).window.NorvekPush.notificacionesActivas(), true);
  await P.notificarLogin('ADMIN');
  assert.deepEqual({ ...p.fetch.llamadas[0].cuerpo }, { codigoEmpresa: 'TK', codigoAlmacen: null, nombreAlmacen: null, usuario: 'ADMIN' });
  assert.equal(await cargar(null).window.NorvekPush.notificarEvento('venta', { monto: 5 }), false, 'a failed event only warns');
});

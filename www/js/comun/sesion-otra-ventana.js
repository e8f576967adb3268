// Every window of the program shares one local storage, so a sign-in in another window changes
// the cashier, register and warehouse this window sells as, and a sign-out there ends this
// window's session too. The window says so at once and shows the names it now sells under,
// instead of recording sales under a name its screen no longer tells.
(function (global) {
  'use strict';

  const CLAVES = ['gstoken', 'nombrevendedor', 'gsCodigoVendedor', 'nombrecaja', 'gsCod_Alma_Caja', 'nombrealmacen', 'gsCodAlmacen'];

  function leer(clave) {
    const s = global.NorvekStorage;
    return (s && s.leerTexto(clave, '')) || '';
  }

  const identidad = () => CLAVES.map(leer).join('\n');
  let conocida = identidad();
  let pendiente = null;

  function revisar() {
    pendiente = null;
    const ahora = identidad();
    if (ahora === conocida) return;
    conocida = ahora;
    const bt = global.NorvekBluetooth;
    if (bt && typeof bt.actualizarResumen === 'function') bt.actualizarResumen();
    if (typeof global.norvekMostrarAlerta !== 'function') return;
    if (!leer('gstoken')) {
      global.norvekMostrarAlerta('La sesión se cerró en otra ventana de Norvek Pro. Vuelve a ingresar antes de seguir vendiendo en esta.', 'Sesión cerrada');
      return;
    }
    const o = (clave) => leer(clave) || 'sin seleccionar';
    global.norvekMostrarAlerta(
      `Se inició sesión en otra ventana de Norvek Pro. Desde ahora esta ventana también vende como ${o('nombrevendedor')}, en ${o('nombrecaja')} y ${o('nombrealmacen')}.`,
      'Sesión cambiada'
    );
  }

  global.addEventListener('storage', (e) => {
    if (e.key !== null && !CLAVES.includes(e.key)) return;
    // A sign-in writes its keys one by one: they are read once it is done.
    if (!pendiente) pendiente = global.setTimeout(revisar, 400);
  });
})(typeof window !== 'undefined' ? window : globalThis);

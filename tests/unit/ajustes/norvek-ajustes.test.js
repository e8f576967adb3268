'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const { cargarScripts, AlmacenFalso, simple } = require('../helpers/load-script');

const cargar = (opciones = {}) => cargarScripts(['js/norvek-storage.js', 'js/norvek-medios.js', 'js/norvek-ajustes.js'], opciones);

function cuerpo(clases = '') {
  return new JSDOM(`<body class="${clases}"></body>`).window.document.body;
}

test('themes: the stored theme is applied, anything unknown is the official one', async (t) => {
  const casos = [
    // [stored, body classes before, applied, body classes after]
    ['noche', 'norvek', 'noche', 'norvek tema-noche'],
    ['futurista', '', 'futurista', 'tema-futurista'],
    ['oficial', 'tema-sol otra', 'oficial', 'otra'],
    ['azul', 'tema-dia', 'oficial', ''],
    ['Noche', '', 'oficial', ''],
    ['Alto sol', 'tema-noche', 'sol', 'tema-sol'],
    [null, '', 'oficial', ''],
  ];
  for (const [guardado, antes, aplicado, despues] of casos) {
    await t.test(String(guardado), () => {
      const A = cargar({ localStorage: guardado === null ? {} : { norvekTema: guardado } }).window.NorvekAjustes;
      const body = cuerpo(antes);
      assert.equal(A.aplicarTemaNorvek(A.leerTema(), body), aplicado);
      assert.equal(body.className.trim(), despues);
    });
  }
});

test('a theme stored under its old name is read and kept under its successor', () => {
  const pagina = cargar({ localStorage: { norvekTema: 'altosol' } });
  assert.equal(pagina.window.NorvekAjustes.leerTema(), 'sol');
  assert.equal(pagina.localStorage.getItem('norvekTema'), 'sol');
});

test('choosing a theme replaces the previous one and keeps it on the device', () => {
  const pagina = cargar({ localStorage: { norvekTema: 'noche' } });
  const A = pagina.window.NorvekAjustes;
  const body = cuerpo();
  A.aplicarTemaNorvek(A.leerTema(), body);
  assert.equal(A.elegirTema('dia', body), 'dia');
  assert.deepEqual([...body.classList], ['tema-dia']);
  assert.equal(pagina.localStorage.getItem('norvekTema'), 'dia');
  assert.equal(A.elegirTema('<script>', body), 'oficial');
  assert.equal(pagina.localStorage.getItem('norvekTema'), 'oficial');
  assert.deepEqual([...body.classList], []);

  // A refusing store still themes this page.
  const lleno = cargar({ localStorage: new AlmacenFalso({}, { lleno: true }) }).window.NorvekAjustes;
  assert.equal(lleno.elegirTema('sol', body), 'sol');
  assert.deepEqual([...body.classList], ['tema-sol']);
});

// Media capture that answers with the given tracks, or rejects with `error`.
function medios({ pistas = [], error = null } = {}) {
  const pedidos = [];
  const detenidas = [];
  const pista = (kind, readyState = 'live') => ({ kind, readyState, stop: () => detenidas.push(kind) });
  const getUserMedia = async (restricciones) => {
    pedidos.push(restricciones);
    if (error) throw error;
    const lista = pistas.map(([k, e]) => pista(k, e));
    return { getTracks: () => lista };
  };
  return { navigator: { userAgent: 'X11; Linux', mediaDevices: { getUserMedia } }, pedidos, detenidas };
}

const rechazo = (mensaje) => Object.assign(new Error(mensaje), { name: 'NotAllowedError' });

test('camera test', async (t) => {
  const casos = [
    ['no media capture', { navigator: { userAgent: 'X11' } }, [false, 'Permiso de cámara', 'Este equipo no ofrece captura de cámara compatible.']],
    ['a live video track', medios({ pistas: [['video']] }), [true, 'Prueba de cámara', 'Cámara habilitada y comprobada correctamente.']],
    ['an ended track', medios({ pistas: [['video', 'ended']] }), [false, 'Permiso de cámara', 'El equipo no entregó una cámara activa.']],
    // The engine's English texts become the shared Spanish wording.
    [
      'refused by the webview',
      medios({ error: rechazo('Permission denied') }),
      [false, 'Permiso de cámara', 'Norvek Pro no tiene permiso para usar la cámara. Permite el acceso a la cámara cuando el equipo lo pida y vuelve a intentarlo.'],
    ],
    [
      'no camera (WebKit)',
      medios({ error: Object.assign(new Error('Invalid constraint'), { name: 'OverconstrainedError' }) }),
      [false, 'Permiso de cámara', 'No se encontró una cámara. Conecta una al equipo y vuelve a intentarlo.'],
    ],
  ];
  for (const [nombre, m, [ok, titulo, mensaje]] of casos) {
    await t.test(nombre, async () => {
      const A = cargar({ navigator: m.navigator }).window.NorvekAjustes;
      const estado = A.crearEstadoPermisos();
      estado.camaraConcedida = !ok; // a failure must clear an earlier grant
      const r = await A.solicitarCamaraDesdePanel(estado);
      assert.deepEqual([r.ok, r.titulo, r.mensaje], [ok, titulo, mensaje]);
      assert.equal(estado.camaraConcedida, ok);
      assert.equal(A.insignias(estado).camara, ok ? 'Habilitada' : 'Deshabilitada');
      assert.equal(estado.cargando, false);
      if (m.pedidos) {
        assert.deepEqual(simple(m.pedidos), [{ video: true, audio: false }]);
        if (!/refused|no camera/.test(nombre)) assert.equal(m.detenidas.length, 1, 'every track is stopped at once');
      }
    });
  }
});

test('microphone test: processing on, tracks stopped, a failure vibrates and is logged', async () => {
  const bien = medios({ pistas: [['audio'], ['audio']] });
  let A = cargar({ navigator: bien.navigator }).window.NorvekAjustes;
  let estado = A.crearEstadoPermisos();
  let r = await A.solicitarMicrofonoDesdePanel(estado);
  assert.deepEqual([r.ok, r.titulo, r.mensaje], [true, 'Prueba de micrófono', 'Micrófono habilitado y captura de audio comprobada correctamente.']);
  assert.deepEqual(simple(bien.pedidos), [{ audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true }, video: false }]);
  assert.deepEqual(bien.detenidas, ['audio', 'audio']);
  assert.equal(A.insignias(estado).microfono, 'Habilitado');

  const sinPista = medios({ pistas: [['video']] });
  A = cargar({ navigator: sinPista.navigator }).window.NorvekAjustes;
  r = await A.solicitarMicrofonoDesdePanel(A.crearEstadoPermisos());
  assert.equal(r.mensaje, 'El permiso existe, pero el equipo no entregó una pista de audio activa.');

  const log = [];
  let vibraciones = 0;
  const mal = medios({ error: rechazo('Permission denied by system') });
  A = cargar({
    navigator: mal.navigator,
    extras: { norvekRegistrarLogServicio: (...a) => log.push(a), NorvekFeedback: { vibrarBloqueo: () => ++vibraciones > 0 } },
  }).window.NorvekAjustes;
  estado = A.crearEstadoPermisos();
  estado.microfonoConcedido = true;
  r = await A.solicitarMicrofonoDesdePanel(estado);
  const negado = 'Norvek Pro no tiene permiso para usar el micrófono. Permite el acceso al micrófono cuando el equipo lo pida y vuelve a intentarlo.';
  assert.deepEqual([r.ok, r.titulo, r.mensaje], [false, 'Permiso de micrófono', negado]);
  assert.equal(estado.microfonoConcedido, false);
  assert.equal(vibraciones, 1);
  assert.deepEqual(simple(log), [['ERROR', 'Prueba de micrófono', negado, 'Permisos web']]);
});

test('printer port authorisation through the transport', async (t) => {
  const casos = [
    ['no transport', undefined, [false, 'Permiso de Bluetooth', 'Bluetooth se administra desde la aplicación Android o desde Chrome/Edge compatible.']],
    [
      'a port authorised',
      { activar: async () => [{ id: 'serial:0' }] },
      [true, 'Bluetooth administrado por el navegador', 'El navegador autorizó el dispositivo de impresión. Para compartir archivos se utilizará el menú del sistema.'],
    ],
    // The transport already told the person why; the panel only records the outcome.
    ['the chooser was dismissed', { activar: async () => undefined }, [false, 'Permiso de Bluetooth', 'No se pudo habilitar Bluetooth.']],
    ['the transport throws', { activar: async () => Promise.reject(new Error('Puerto ocupado')) }, [false, 'Permiso de Bluetooth', 'Puerto ocupado']],
  ];
  for (const [nombre, transporte, [ok, titulo, mensaje]] of casos) {
    await t.test(nombre, async () => {
      const A = cargar({ extras: transporte ? { NorvekBluetooth: transporte } : {} }).window.NorvekAjustes;
      const estado = A.crearEstadoPermisos();
      estado.bluetoothConcedido = !ok;
      const r = await A.solicitarBluetoothDesdePanel(estado);
      assert.deepEqual([r.ok, r.titulo, r.mensaje], [ok, titulo, mensaje]);
      assert.equal(estado.bluetoothConcedido, ok);
    });
  }
});

test('vibration: availability, and the test message shown for 3.5 s', async () => {
  const sin = cargar().window.NorvekAjustes;
  const e0 = sin.actualizarEstadoPermisos(sin.crearEstadoPermisos());
  assert.equal(sin.insignias(e0).vibracion, 'No disponible');
  assert.equal(sin.probarVibracionDesdePanel(e0), false);
  assert.equal(e0.mensajeVibracion, 'No se detectó un vibrador disponible.');

  const pagina = cargar({ navigator: { userAgent: 'X11', vibrate: () => true }, extras: { NorvekFeedback: { vibrarBloqueo: () => true } } });
  const A = pagina.window.NorvekAjustes;
  const estado = A.actualizarEstadoPermisos(A.crearEstadoPermisos());
  assert.equal(A.insignias(estado).vibracion, 'Disponible');
  A.probarVibracionDesdePanel(estado);
  assert.equal(estado.mensajeVibracion, 'Prueba enviada al vibrador del equipo.');
  await pagina.reloj.avanzar(3499);
  assert.equal(estado.mensajeVibracion, 'Prueba enviada al vibrador del equipo.');
  await pagina.reloj.avanzar(1);
  assert.equal(estado.mensajeVibracion, '');
});

test('an action from the open panel runs only after the panel has closed', async () => {
  const dom = new JSDOM('<div id="offcanvasAjustesNorvek" class="offcanvas show"></div>');
  const panel = dom.window.document.getElementById('offcanvasAjustesNorvek');
  const orden = [];
  const bootstrap = {
    Offcanvas: {
      getOrCreateInstance: (el) => ({
        hide: () => {
          orden.push('hide');
          setTimeout(() => {
            el.classList.remove('show');
            el.dispatchEvent(new dom.window.Event('hidden.bs.offcanvas'));
          }, 5);
        },
      }),
    },
  };
  const pagina = cargar({ extras: { bootstrap, requestAnimationFrame: (fn) => setTimeout(fn, 0) } });
  const A = pagina.window.NorvekAjustes;
  assert.equal(
    A.ejecutarTrasCerrarAjustes(() => orden.push('impresora'), panel),
    true
  );
  assert.deepEqual(orden, ['hide']);
  await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(orden, ['hide', 'impresora']);

  // Closed panel: the action runs at the next frame, once.
  assert.equal(A.ejecutarTrasCerrarAjustes(() => orden.push('logs'), panel), false);
  assert.deepEqual(orden, ['hide', 'impresora']);
  await new Promise((r) => setTimeout(r, 5));
  panel.dispatchEvent(new dom.window.Event('hidden.bs.offcanvas'));
  assert.deepEqual(orden, ['hide', 'impresora', 'logs']);
});

test('keys scroll the panel body', async (t) => {
  const A = cargar().window.NorvekAjustes;
  const casos = [
    ['ArrowDown', 500, 48],
    ['ArrowUp', 500, -48],
    ['PageDown', 500, 400],
    ['PageUp', 500, -400],
    ['PageDown', 100, 120],
    ['End', 500, 'fin'],
    ['Home', 500, 'inicio'],
    ['a', 500, null],
  ];
  for (const [tecla, alto, esperado] of casos) await t.test(`${tecla} on ${alto}px`, () => assert.equal(A.desplazamientoPorTecla(tecla, alto), esperado));
});

test('the wheel scrolls the panel body only while it can still move that way', async (t) => {
  const A = cargar().window.NorvekAjustes;
  // [deltaY, scrollTop, scrollHeight, clientHeight, expected step]
  const casos = [
    [100, 0, 1000, 400, 100],
    [100, 550, 1000, 400, 50], // the last 50 px, no further
    [100, 600, 1000, 400, null], // at the end: the page keeps the wheel
    [-100, 600, 1000, 400, -100],
    [-100, 30, 1000, 400, -30],
    [-100, 0, 1000, 400, null],
    [100, 0, 300, 400, null], // a body that fits never takes it
    [0, 100, 1000, 400, null],
  ];
  for (const [d, arriba, alto, visible, esperado] of casos) {
    await t.test(`${d} at ${arriba} of ${alto}/${visible}`, () => assert.equal(A.desplazamientoPorRueda(d, arriba, alto, visible), esperado));
  }
});

test('the version history marks the build\'s version as installed, adding it when it is newer than the list', async (t) => {
  const casos = [
    // [build version, its date, the first entries (version · date line), installed ones]
    ['1.1.8', '09/09/2026', ['1.1.8 · 09/09/2026 · Versión instalada', '1.1.6 · 17/08/2026'], ['1.1.8']],
    ['1.1.5', '09/08/2026', ['1.1.6 · 17/08/2026', '1.1.5 · 09/08/2026 · Versión instalada'], ['1.1.5']],
  ];
  for (const [version, fecha, primeras, instaladas] of casos) {
    await t.test(version, () => {
      const A = cargar({ settings: { VERSION: version, VERSION_FECHA: fecha } }).window.NorvekAjustes;
      assert.equal(A.INSTALADA.version, version);
      assert.deepEqual(Array.from(A.VERSIONES.slice(0, 2), (v) => `${v.version} · ${v.fecha}`), primeras);
      assert.deepEqual(Array.from(A.VERSIONES.filter((v) => v.instalada), (v) => v.version), instaladas);
    });
  }
});

test('the button guide names each button once', () => {
  const terminos = Array.from(cargar().window.NorvekAjustes.GUIA_BOTONES, (b) => b.termino);
  assert.deepEqual(terminos.filter((t, i) => terminos.indexOf(t) !== i), []);
});

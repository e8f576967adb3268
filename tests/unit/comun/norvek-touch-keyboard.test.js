'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const { cargarEn } = require('../helpers/load-script');

const ESCRITORIO = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0';
const ANDROID = 'Mozilla/5.0 (Linux; Android 13; SM-A145M) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36';
const LANZADOR = '<button id="norvekTecladoLanzador" type="button" class="btn btn-outline-secondary"><i class="bi bi-keyboard"></i><span>Teclado</span></button>';

// A page with the keyboard script loaded the way the browser would, on a user agent the test
// can change, with a clock for the triple tap.
function pagina(html, { ua = ESCRITORIO, almacen = {} } = {}) {
  const dom = new JSDOM(`<!doctype html><html><body>${html}</body></html>`, { pretendToBeVisual: true, runScripts: 'outside-only', url: 'https://norvek.test/norvek.html' });
  const w = dom.window;
  let agente = ua;
  Object.defineProperty(w.navigator, 'userAgent', { get: () => agente, configurable: true });
  let reloj = 1000;
  Object.defineProperty(w.performance, 'now', { value: () => reloj, configurable: true });
  for (const [k, v] of Object.entries(almacen)) w.localStorage.setItem(k, v);
  cargarEn(dom, ['js/norvek-storage.js', 'js/norvek-touch-keyboard.js']);
  const doc = w.document;
  return {
    // The launcher is looked up once the document is ready.
    listo: doc.readyState === 'loading' ? new Promise((r) => doc.addEventListener('DOMContentLoaded', () => setTimeout(r, 0), { once: true })) : Promise.resolve(),
    w,
    doc,
    K: w.NorvekTouchKeyboard,
    $: (id) => doc.getElementById(id),
    teclado: () => doc.getElementById('norvekTecladoTouch'),
    cambiarAgente: (v) => {
      agente = v;
    },
    avanzar: (ms) => {
      reloj += ms;
    },
    // Presses the keyboard's own button for `valor`, as a finger would.
    pulsar(valor) {
      const b = doc.querySelector(`#norvekTecladoTouch button[data-tecla="${valor}"]`);
      assert.ok(b, `key ${valor}`);
      const libre = b.dispatchEvent(new w.MouseEvent('pointerdown', { bubbles: true, cancelable: true, button: 0 }));
      b.click();
      return libre;
    },
    clic(el) {
      el.dispatchEvent(new w.MouseEvent('click', { bubbles: true }));
    },
  };
}

test('desktop detection by user agent', async (t) => {
  const { K } = pagina('');
  const casos = [
    [ESCRITORIO, true],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15', true],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_1) AppleWebKit/605.1.15', true],
    ['Mozilla/5.0 (X11; CrOS x86_64 15633.69.0) AppleWebKit/537.36', true],
    ['Mozilla/5.0 norvek Electron/28.0.0', true],
    [ANDROID, false],
    ['Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148', false],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X) iPhone', false],
    ['Mozilla/5.0 (Windows Phone 10.0; Android 6.0.1) Mobile', false],
    ['curl/8.0', false],
    ['', false],
  ];
  for (const [ua, esperado] of casos) await t.test(ua || '(empty)', () => assert.equal(K.esEscritorioTactil(ua), esperado));
});

test('on a mobile user agent nothing shows the keyboard', async () => {
  const p = pagina(`${LANZADOR}<input id="a" type="text">`, { ua: ANDROID });
  await p.listo;
  assert.equal(p.$('norvekTecladoLanzador').hidden, true);
  p.$('norvekTecladoLanzador').click();
  for (let i = 0; i < 3; i++) p.clic(p.doc.body);
  p.$('a').focus();
  assert.equal(p.K.activar(), false);
  assert.equal(p.K.estaActivo(), false);
  assert.ok(!p.teclado() || p.teclado().hidden);
});

test('the launcher switches the keyboard and says so', async () => {
  const p = pagina(`${LANZADOR}<input id="a" type="text" aria-label="Cliente">`);
  await p.listo;
  const b = p.$('norvekTecladoLanzador');
  assert.equal(b.hidden, false);
  b.click();
  assert.equal(p.K.estaActivo(), true);
  assert.deepEqual([b.getAttribute('aria-pressed'), b.getAttribute('aria-label'), b.textContent, b.classList.contains('btn-secondary')], ['true', 'Ocultar teclado táctil', 'Ocultar teclado', true]);
  // Nothing focused: shown without a field, letters visible.
  assert.equal(p.teclado().hidden, false);
  assert.equal(p.$('norvekTecladoObjetivo').textContent, 'Selecciona un campo · arrastra para mover');
  p.$('a').focus();
  assert.equal(p.$('norvekTecladoObjetivo').textContent, 'Cliente');
  assert.ok(p.doc.body.classList.contains('norvek-teclado-visible'));
  b.click();
  assert.deepEqual([b.getAttribute('aria-pressed'), b.getAttribute('aria-label'), b.textContent, b.classList.contains('btn-outline-secondary')], ['false', 'Activar teclado táctil', 'Teclado', true]);
  assert.equal(p.teclado().hidden, true);
  assert.ok(!p.doc.body.classList.contains('norvek-teclado-visible'));
});

test('typing into the focused field: caret, selection, shift, and input then keyup', () => {
  const p = pagina('<input id="buscar" type="search" placeholder="Buscar por nombre del producto.." inputmode="search">');
  const campo = p.$('buscar');
  const eventos = [];
  campo.addEventListener('input', () => eventos.push(['input', campo.value]));
  campo.addEventListener('keyup', (e) => eventos.push(['keyup', e.key, campo.value]));
  p.K.activar();
  campo.focus();
  assert.equal(p.$('norvekTecladoObjetivo').textContent, 'Buscar por nombre del producto..');
  assert.equal(campo.getAttribute('inputmode'), 'none', 'the system keyboard stays closed');

  for (const k of ['l', 'e', 'c']) assert.equal(p.pulsar(k), false, 'a key cancels its pointer-down, so the field keeps the focus');
  assert.equal(p.doc.activeElement, campo);
  campo.setSelectionRange(1, 1);
  p.pulsar('mayusculas');
  p.pulsar('x');
  p.pulsar('mayusculas');
  p.pulsar('y');
  assert.equal(campo.value, 'lXyec');
  assert.equal(campo.selectionStart, 3);
  campo.setSelectionRange(0, 3);
  p.pulsar('espacio');
  assert.equal(campo.value, ' ec');
  assert.deepEqual(eventos.slice(0, 2), [
    ['input', 'l'],
    ['keyup', 'l', 'l'],
  ]);
  p.pulsar('limpiar');
  assert.equal(campo.value, '');
  assert.deepEqual(eventos.at(-1), ['keyup', 'Delete', '']);

  // Detaching gives the field its own input mode back.
  p.pulsar('aceptar');
  assert.equal(campo.getAttribute('inputmode'), 'search');
  assert.equal(campo.hasAttribute('data-norvek-inputmode'), false);
});

test('a number field: numeric mode, "12." while typing, a number again after focus leaves', () => {
  const p = pagina('<input id="cant" type="number" aria-label="Cantidad"><input id="otro" type="text">');
  const campo = p.$('cant');
  p.K.activar();
  campo.focus();
  assert.equal(campo.type, 'text');
  assert.ok(p.teclado().classList.contains('norvek-teclado-numerico'));
  assert.deepEqual(
    Array.from(p.teclado().querySelectorAll('[data-fila]'), (f) => [f.getAttribute('data-fila'), f.hidden]),
    [
      ['numeros', false],
      ['letras1', true],
      ['letras2', true],
      ['letras3', true],
      ['acciones', false],
    ]
  );
  for (const k of ['1', '2', '.']) p.pulsar(k);
  assert.equal(campo.value, '12.');
  p.$('otro').focus();
  assert.equal(campo.type, 'number');
  // A number field would have emptied "12."; the digits typed are kept.
  assert.equal(campo.value, '12');
  assert.equal(campo.hasAttribute('data-norvek-tipo-original'), false);
  assert.equal(campo.hasAttribute('inputmode'), false, 'no input mode of its own: none is left behind');
  assert.ok(!p.teclado().classList.contains('norvek-teclado-numerico'), 'a text field shows the letters again');

  campo.focus();
  for (const k of ['.', '5']) p.pulsar(k);
  p.pulsar('aceptar');
  assert.deepEqual([campo.type, campo.value], ['number', '12.5']);
});

test('Borrar removes one whole character, an emoji included', async (t) => {
  const casos = [
    // [value, caret or [start, end], expected value, expected caret]
    ['leche', 5, 'lech', 4],
    ['leche', 0, 'leche', 0],
    ['ok👍', 4, 'ok', 2],
    ['a👍b', 3, 'ab', 1],
    ['hola 👍🏽', 9, 'hola ', 5],
    ['PE 🇵🇪', 7, 'PE ', 3],
    ['ñandú', 5, 'ñand', 4],
    ['leche entera', [5, 12], 'leche', 5],
  ];
  for (const [valor, caret, esperado, caretFinal] of casos) {
    await t.test(`${valor} @ ${caret}`, () => {
      const p = pagina('<input id="a" type="text">');
      const campo = p.$('a');
      campo.value = valor;
      p.K.activar();
      campo.focus();
      const [ini, fin] = Array.isArray(caret) ? caret : [caret, caret];
      campo.setSelectionRange(ini, fin);
      p.pulsar('borrar');
      assert.equal(campo.value, esperado);
      assert.equal(campo.selectionStart, caretFinal);
    });
  }
});

test('caret keys move within the text by whole characters and collapse a selection', async (t) => {
  const casos = [
    // [value, [start, end], key, expected caret]
    ['abc', [1, 1], 'izquierda', 0],
    ['abc', [0, 0], 'izquierda', 0],
    ['abc', [2, 2], 'derecha', 3],
    ['abc', [3, 3], 'derecha', 3],
    ['a👍b', [3, 3], 'izquierda', 1],
    ['a👍b', [1, 1], 'derecha', 3],
    ['abcdef', [1, 4], 'derecha', 5],
    ['abcdef', [2, 4], 'izquierda', 1],
  ];
  for (const [valor, [ini, fin], tecla, esperado] of casos) {
    await t.test(`${tecla} in ${valor} from ${ini}-${fin}`, () => {
      const p = pagina('<input id="a" type="text">');
      const campo = p.$('a');
      campo.value = valor;
      let notificado = false;
      campo.addEventListener('input', () => (notificado = true));
      p.K.activar();
      campo.focus();
      campo.setSelectionRange(ini, fin);
      p.pulsar(tecla);
      assert.deepEqual([campo.selectionStart, campo.selectionEnd], [esperado, esperado]);
      assert.equal(campo.value, valor);
      assert.equal(notificado, false);
    });
  }
});

test('▲ and ▼ step through visible editable fields, wrapping, unless the field takes the key', () => {
  const p = pagina(
    '<input id="uno" type="text"><input id="oculto" type="text" style="display:none"><div hidden><input id="enOculto"></div>' +
      '<input id="apagado" type="text" disabled><input id="check" type="checkbox"><input id="solo" readonly>' +
      '<textarea id="dos"></textarea><input id="tres" type="email">'
  );
  p.K.activar();
  p.$('uno').focus();
  const orden = [];
  for (let i = 0; i < 3; i++) {
    p.pulsar('abajo');
    orden.push(p.doc.activeElement.id);
  }
  assert.deepEqual(orden, ['dos', 'tres', 'uno']);
  p.pulsar('arriba');
  assert.equal(p.doc.activeElement.id, 'tres');
  assert.equal(p.K.objetivo(), p.$('tres'), 'the keyboard follows the focus');

  // A suggestion list that consumes the arrow keeps the focus in its box.
  const teclas = [];
  p.$('tres').addEventListener('keydown', (e) => {
    teclas.push(e.key);
    e.preventDefault();
  });
  p.pulsar('abajo');
  p.pulsar('arriba');
  assert.deepEqual(teclas, ['ArrowDown', 'ArrowUp']);
  assert.equal(p.doc.activeElement.id, 'tres');
});

test('Aceptar sends Enter and change, then detaches; the keyboard stays on for the next field', () => {
  const p = pagina('<input id="a" type="text"><input id="b" type="text">');
  const recibidos = [];
  p.doc.addEventListener('keydown', (e) => recibidos.push(`keydown:${e.key}`));
  p.doc.addEventListener('change', (e) => recibidos.push(`change:${e.target.id}`));
  p.K.activar();
  p.$('a').focus();
  p.pulsar('aceptar');
  assert.deepEqual(recibidos, ['keydown:Enter', 'change:a']);
  assert.equal(p.teclado().hidden, true);
  assert.equal(p.K.objetivo(), null);
  assert.equal(p.K.estaActivo(), true);
  p.$('b').focus();
  assert.equal(p.teclado().hidden, false);
  assert.equal(p.K.objetivo(), p.$('b'));
  // Without a target the keys do nothing, except Cerrar.
  p.pulsar('aceptar');
  assert.equal(p.K.escribir('x'), false);
  assert.equal(p.K.escribir('Cerrar'), true);
  assert.equal(p.K.estaActivo(), false);
});

test('a triple tap switches it on, never off', () => {
  const p = pagina('<div id="zona"></div><button id="otro">b</button>');
  const z = p.$('zona');
  for (const el of [z, p.$('otro'), z]) {
    p.clic(el);
    p.avanzar(100);
  }
  assert.equal(p.K.estaActivo(), false, 'quick clicks on different elements are not a triple tap');
  p.avanzar(700);
  p.clic(z);
  p.avanzar(700);
  p.clic(z);
  p.avanzar(300);
  p.clic(z);
  assert.equal(p.K.estaActivo(), false, 'the first tap was too long ago');
  p.avanzar(300);
  p.clic(z);
  assert.equal(p.K.estaActivo(), true);
  for (let i = 0; i < 3; i++) p.clic(z);
  assert.equal(p.K.estaActivo(), true);
});

test('the position is clamped on screen, remembered, and restored', async (t) => {
  const { K } = pagina('');
  const casos = [
    // [x, y, width, height, window width, window height] → expected
    [[100, 100, 680, 300, 1280, 800], { x: 100, y: 100 }],
    [[5000, 5000, 680, 300, 1280, 800], { x: 592, y: 492 }],
    [[-50, -9, 680, 300, 1280, 800], { x: 8, y: 8 }],
    [[300, 300, 680, 300, 600, 250], { x: 8, y: 8 }],
  ];
  for (const [args, esperado] of casos) {
    await t.test(args.join(','), () => assert.deepEqual({ ...K.limitarPosicion(...args) }, esperado));
  }

  await t.test('a stored far corner is pulled inside on the first frame', async () => {
    const p = pagina('<input id="a">', { almacen: { norvekTecladoPosicion: '{"x":5000,"y":5000}' } });
    p.w.innerWidth = 1024;
    p.w.innerHeight = 768;
    p.w.HTMLElement.prototype.getBoundingClientRect = function () {
      const left = parseFloat(this.style.left) || 0;
      const top = parseFloat(this.style.top) || 0;
      return { left, top, width: 680, height: 300, right: left + 680, bottom: top + 300 };
    };
    p.K.activar();
    await new Promise((r) => p.w.requestAnimationFrame(() => setTimeout(r, 0)));
    const t = p.teclado();
    assert.deepEqual([t.style.left, t.style.top, t.style.right, t.style.bottom], ['336px', '460px', 'auto', 'auto']);

    // Dragged by its handle: followed with the grab offset, then saved.
    const asa = t.querySelector('.norvek-teclado-asa');
    const puntero = (tipo, el, x, y) => el.dispatchEvent(new p.w.MouseEvent(tipo, { bubbles: true, cancelable: true, button: 0, clientX: x, clientY: y }));
    puntero('pointerdown', asa, 346, 470);
    puntero('pointermove', p.doc, 200, 100);
    puntero('pointerup', p.doc, 200, 100);
    assert.deepEqual([t.style.left, t.style.top], ['190px', '90px']);
    assert.deepEqual(JSON.parse(p.w.localStorage.getItem('norvekTecladoPosicion')), { x: 190, y: 90 });
    assert.equal(p.K.recienArrastrado(), true);

    // A window made smaller keeps it fully visible.
    p.w.innerWidth = 700;
    p.w.innerHeight = 350;
    p.w.dispatchEvent(new p.w.Event('resize'));
    assert.deepEqual([t.style.left, t.style.top], ['12px', '42px']);

    // A tap on the handle (no more than 4 px) saves nothing.
    p.w.localStorage.removeItem('norvekTecladoPosicion');
    puntero('pointerdown', asa, 30, 60);
    puntero('pointermove', p.doc, 33, 63);
    puntero('pointerup', p.doc, 33, 63);
    assert.equal(p.w.localStorage.getItem('norvekTecladoPosicion'), null);
  });

  await t.test('an unreadable stored position is removed, one without numbers ignored', () => {
    const roto = pagina('', { almacen: { norvekTecladoPosicion: '{x:1' } });
    roto.K.activar();
    assert.equal(roto.w.localStorage.getItem('norvekTecladoPosicion'), null);
    const sinNumeros = pagina('', { almacen: { norvekTecladoPosicion: '{"x":"10","y":null}' } });
    sinNumeros.K.activar();
    assert.equal(sinNumeros.teclado().style.left, '');
    assert.equal(sinNumeros.w.localStorage.getItem('norvekTecladoPosicion'), '{"x":"10","y":null}');
  });
});

test('a resize to a mobile platform switches off and hides the launcher', async () => {
  const p = pagina(`${LANZADOR}<input id="a" type="number">`);
  await p.listo;
  p.K.activar();
  p.$('a').focus();
  assert.equal(p.$('a').type, 'text');
  p.cambiarAgente(ANDROID);
  p.w.dispatchEvent(new p.w.Event('resize'));
  assert.equal(p.K.estaActivo(), false);
  assert.equal(p.$('norvekTecladoLanzador').hidden, true);
  assert.equal(p.teclado().hidden, true);
  assert.equal(p.$('a').type, 'number');
});

test('the keyboard is built with its texts as text, once', () => {
  const p = pagina('<input id="a" aria-label="<b>Cliente</b>">');
  p.K.activar();
  p.$('a').focus();
  p.K.desactivar();
  p.K.activar();
  assert.equal(p.doc.querySelectorAll('#norvekTecladoTouch').length, 1);
  assert.equal(p.teclado().getAttribute('aria-label'), 'Teclado táctil de Norvek');
  assert.equal(p.$('norvekTecladoObjetivo').textContent, '<b>Cliente</b>');
  assert.equal(p.teclado().querySelector('b'), null);
  assert.ok(Array.from(p.teclado().querySelectorAll('button')).every((b) => b.tabIndex === -1));
});

test('fields asking for a number pad (decimal, numeric, tel) get the number layout; a text field the letters', () => {
  const p = pagina('<input id="cant" type="text" inputmode="decimal"><input id="dni" type="text" inputmode="numeric"><input id="nombre" type="text">');
  p.K.activar();
  for (const [id, numerico] of [['cant', true], ['nombre', false], ['dni', true]]) {
    p.$(id).focus();
    assert.equal(p.teclado().classList.contains('norvek-teclado-numerico'), numerico, id);
  }
  // Its own input mode comes back when the keyboard leaves it.
  p.$('nombre').focus();
  assert.equal(p.$('cant').getAttribute('inputmode'), 'decimal');
});

test('placement: the keyboard moves off the field it types into, the widest zone the window allows first', () => {
  const p = pagina('');
  const caja = (left, top, ancho, alto) => ({ left, top, right: left + ancho, bottom: top + alto });
  const plano = (v) => (v === null ? null : { x: v.x, y: v.y });
  const campo = caja(500, 420, 200, 48);
  for (const [nombre, [teclado, zonas, ancho, alto], esperado] of [
    ['clear already: it stays', [caja(600, 620, 680, 260), [caja(0, 0, 300, 100)], 1366, 900], { x: 600, y: 620 }],
    // 1366 × 900: no room below the field, its row and Agregar, so above all three.
    ['above the whole zone', [caja(600, 500, 680, 260), [caja(460, 400, 460, 290), caja(480, 400, 420, 180), campo], 1366, 900], { x: 600, y: 132 }],
    // 960 × 640: neither the dialog nor the row can be cleared; the field itself is.
    ['the field alone in a small window', [caja(272, 372, 680, 260), [caja(230, 60, 500, 572), caja(250, 250, 460, 150), campo], 960, 640], { x: 272, y: 152 }],
    ['nowhere to go', [caja(8, 8, 900, 600), [caja(100, 100, 800, 500)], 960, 640], null],
  ]) {
    assert.deepEqual(plano(p.K.posicionLibre(teclado, zonas, ancho, alto)), esperado, nombre);
  }
});

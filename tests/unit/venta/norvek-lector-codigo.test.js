'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const { cargarScripts, respuestaJson, simple } = require('../helpers/load-script');

const cargar = (opciones) => cargarScripts(['js/norvek-storage.js', 'js/norvek-backend.js', 'js/barcode-reader.js'], opciones);
const L = cargar().window.NorvekLectorCodigo;

// Each keystroke: [key, ms since the previous one, focus in a field?]. The reader does not time
// keys, so a slow typist outside a field counts as a scan too.
const escribe = (texto, { ms = 33, campo = false } = {}) => Array.from(texto, (k) => [k, ms, campo]);

test('the reader turns keystrokes into codes', async (t) => {
  const casos = [
    ['scanner speed outside a field', [...escribe('7751234567895'), ['Enter', 33, false]], ['7751234567895']],
    ['slow typing outside a field still counts', [...escribe('ABC-12', { ms: 900 }), ['Enter', 900, false]], ['ABC-12']],
    ['typing in a field is ignored', [...escribe('7751234567895', { campo: true }), ['Enter', 33, true]], []],
    ['a scan that started outside continues into a field', [...escribe('77'), ...escribe('51', { campo: true }), ['Enter', 33, true]], ['7751']],
    ['three characters are not a code', [...escribe('123'), ['Enter', 33, false]], []],
    ['four characters are', [...escribe('1234'), ['Enter', 33, false]], ['1234']],
    ['named keys are skipped', [['Shift', 5, false], ...escribe('A1'), ['ArrowLeft', 5, false], ...escribe('B2'), ['Enter', 5, false]], ['A1B2']],
    ['Enter alone resets: two short halves are not one code', [...escribe('12'), ['Enter', 33, false], ...escribe('34'), ['Enter', 33, false]], []],
    ['two scans in a row', [...escribe('1111'), ['Enter', 20, false], ...escribe('2222'), ['Enter', 20, false]], ['1111', '2222']],
    ['codes with letters and symbols', [...escribe('AB&C #1+2'), ['Enter', 20, false]], ['AB&C #1+2']],
  ];
  for (const [nombre, teclas, esperado] of casos) {
    await t.test(nombre, () => {
      const lector = L.crearLector();
      const codigos = [];
      let tiempo = 1000;
      for (const [key, ms, enCampo] of teclas) {
        tiempo += ms;
        const r = lector.tecla({ key, tiempo, enCampo, activo: true });
        if (r.accion === 'buscar') codigos.push(r.codigo);
      }
      assert.deepEqual(codigos, esperado);
      assert.deepEqual(simple(lector.estado()), { barcode: '', barcodeLastTime: 0 });
    });
  }
});

test('a scan while the reader is off is told apart from stray keys, once until the reader is on again', () => {
  const lector = L.crearLector();
  const teclear = (texto, enCampo = false) => Array.from(texto).map((key) => lector.tecla({ key, tiempo: 1, enCampo, activo: false }).accion);
  assert.deepEqual(teclear('7750123'), Array(7).fill('ignorar'));
  assert.equal(lector.tecla({ key: 'Enter', tiempo: 2, enCampo: false, activo: false }).accion, 'desactivado');
  teclear('123');
  assert.equal(lector.tecla({ key: 'Enter', tiempo: 2, enCampo: false, activo: false }).accion, 'ignorar', 'three keys are not a scan');
  teclear('775012', true);
  assert.equal(lector.tecla({ key: 'Enter', tiempo: 2, enCampo: true, activo: false }).accion, 'ignorar', 'typing in a field is not a scan');

  const dom = new JSDOM('<body><button id="b">b</button></body>');
  const doc = dom.window.document;
  let activo = false;
  let avisos = 0;
  L.instalar(doc, { activo: () => activo, buscar: () => {}, desactivado: () => (avisos += 1) });
  const escanear = (codigo) => {
    for (const key of [...codigo, 'Enter']) doc.dispatchEvent(new dom.window.KeyboardEvent('keydown', { key }));
  };
  escanear('7750001');
  escanear('7750002');
  assert.equal(avisos, 1, 'said once');
  activo = true;
  escanear('7750003');
  activo = false;
  escanear('7750004');
  assert.equal(avisos, 2, 'said again after the reader was on');
});

test('codigoVisible drops control characters and cuts long codes', () => {
  assert.equal(L.codigoVisible('77\u0007501|¬"x'), '77501|¬"x');
  assert.equal(L.codigoVisible('9'.repeat(200)), `${'9'.repeat(40)}…`);
});

test('an inactive reader collects nothing, and the last key time is kept until Enter', () => {
  const lector = L.crearLector();
  for (const key of '12345') assert.equal(lector.tecla({ key, tiempo: 5, enCampo: false, activo: false }).accion, 'ignorar');
  assert.equal(lector.tecla({ key: 'Enter', tiempo: 6, enCampo: false, activo: false }).accion, 'desactivado');
  assert.equal(lector.estado().barcode, '');
  lector.tecla({ key: '9', tiempo: 70, enCampo: false, activo: true });
  lector.tecla({ key: '8', tiempo: 95, enCampo: false, activo: true });
  assert.deepEqual(simple(lector.estado()), { barcode: '98', barcodeLastTime: 95 });
});

test('the document listener: fields of every kind keep their keys, elsewhere a scan is looked up', () => {
  const dom = new JSDOM(
    '<body><input id="cliente" type="text"><input id="num" type="number"><textarea id="nota"></textarea>' +
      '<select id="sel"><option>a</option></select><button id="boton">b</button></body>'
  );
  const doc = dom.window.document;
  const buscados = [];
  let activo = true;
  const quitar = L.instalar(doc, { activo: () => activo, buscar: (c) => buscados.push(c) });
  const teclear = (texto) => {
    for (const key of [...texto, 'Enter']) doc.activeElement.dispatchEvent(new dom.window.KeyboardEvent('keydown', { key, bubbles: true }));
  };
  for (const id of ['cliente', 'num', 'nota', 'sel']) {
    doc.getElementById(id).focus();
    teclear('7750001');
  }
  assert.deepEqual(buscados, []);
  doc.getElementById('boton').focus();
  teclear('7750001');
  doc.activeElement.blur();
  teclear('7750002');
  assert.deepEqual(buscados, ['7750001', '7750002']);
  activo = false;
  teclear('7750003');
  quitar();
  activo = true;
  teclear('7750004');
  assert.deepEqual(buscados, ['7750001', '7750002']);
});

test('the reader switch follows the company configuration, else the device key', async (t) => {
  const config = (estado, on) => ({ estado: () => ({ estado }), activo: (sw) => sw === 'activarCodigoBarra' && on });
  const casos = [
    ['company on', { extras: { NorvekSystemConfig: config('ok', true) } }, true],
    ['company off, device key on', { extras: { NorvekSystemConfig: config('ok', false) }, localStorage: { activadocodbarras: '1' } }, false],
    ['still loading', { extras: { NorvekSystemConfig: config('cargando', true) } }, false],
    ['no service, key "1"', { localStorage: { activadocodbarras: '1' } }, true],
    ['no service, key "0"', { localStorage: { activadocodbarras: '0' } }, false],
    ['no service, no key', {}, false],
  ];
  for (const [nombre, opciones, esperado] of casos) {
    await t.test(nombre, () => assert.equal(cargar(opciones).window.NorvekLectorCodigo.lectorActivo(), esperado));
  }
});

test('the lookup address carries the code and the token encoded', async (t) => {
  const base = 'http://127.0.0.1:61869/Norvek/';
  const casos = ['7751234567895', 'AB&ncodempresa=9', 'A#1', '1+2', 'CAJA 12', 'Ñ/ú?%'];
  for (const codigo of casos) {
    await t.test(codigo, () => {
      const url = new URL(L.direccionBusqueda(base, codigo, 'TK&1'));
      assert.equal(url.pathname, '/Norvek/BuscarCodBar');
      assert.equal(url.hash, '');
      assert.deepEqual([...url.searchParams.keys()], ['codbar', 'ncodempresa', 'Token']);
      assert.equal(url.searchParams.get('codbar'), codigo);
      assert.equal(url.searchParams.get('ncodempresa'), '1');
      assert.equal(url.searchParams.get('Token'), 'TK&1');
      // "+" must reach the backend as itself, not as a space.
      assert.ok(!/codbar=[^&]*\+/.test(url.search));
    });
  }
});

test('reading a lookup answer', async (t) => {
  const casos = [
    ['found', { Exito: true, Rpta: '{"NCODPRODUCTO":15,"CPRODUCTODESC":"LECHE","NPRECIO":4.5}' }, { NCODPRODUCTO: 15, CPRODUCTODESC: 'LECHE', NPRECIO: 4.5 }],
    ['found, Rpta already an object', { Exito: true, Rpta: { NCODPRODUCTO: '15' } }, { NCODPRODUCTO: '15' }],
    ['unknown code', { Exito: true, Rpta: '{}' }, null],
    ['unknown code, empty product code', { Exito: true, Rpta: '{"NCODPRODUCTO":""}' }, null],
    ['empty Rpta is a failure', { Exito: true, Rpta: '' }, Error],
    ['text Rpta is a failure', { Exito: true, Rpta: 'no existe' }, Error],
    ['refusal is a failure', { Exito: false, MensajeError: 'Token inválido' }, /Token inválido/],
    ['no envelope', null, Error],
  ];
  for (const [nombre, envelope, esperado] of casos) {
    await t.test(nombre, () => {
      if (esperado === Error || esperado instanceof RegExp) assert.throws(() => L.leerProducto(envelope), esperado === Error ? undefined : esperado);
      else assert.deepEqual(simple(L.leerProducto(envelope)), esperado);
    });
  }
});

test('the lookup is one bodiless POST on the session base', async () => {
  const pagina = cargar({
    localStorage: { gsempresaglobal: 'TKDEMO0001', uribase: 'http://127.0.0.1:61869/Norvek/' },
    fetch: () => respuestaJson({ Exito: true, Rpta: '{"NCODPRODUCTO":3,"CPRODUCTODESC":"GASEOSA","NPRECIO":2}' }),
  });
  const producto = await pagina.window.NorvekLectorCodigo.buscarCodigo('77 5#1');
  assert.equal(producto.CPRODUCTODESC, 'GASEOSA');
  assert.equal(pagina.fetch.llamadas.length, 1);
  const [llamada] = pagina.fetch.llamadas;
  assert.equal(llamada.url, 'http://127.0.0.1:61869/Norvek/BuscarCodBar?codbar=77%205%231&ncodempresa=1&Token=TKDEMO0001');
  assert.equal(llamada.opciones.method, 'POST');
  assert.equal(llamada.opciones.body, undefined);

  const caida = cargar({ localStorage: { uribase: 'http://x/' }, fetch: () => respuestaJson({}, 500) });
  await assert.rejects(caida.window.NorvekLectorCodigo.buscarCodigo('1234'), /HTTP 500/);
});

test('"Item no encontrado" is spoken in es-PE over anything being said, and skipped without speech', () => {
  const eventos = [];
  class Frase {
    constructor(texto) {
      this.texto = texto;
    }
  }
  const voz = { cancel: () => eventos.push('cancel'), speak: (f) => eventos.push([f.texto, f.lang]) };
  const conVoz = cargar({ extras: { speechSynthesis: voz, SpeechSynthesisUtterance: Frase } }).window.NorvekLectorCodigo;
  assert.equal(conVoz.anunciarNoEncontrado(), true);
  assert.deepEqual(eventos, ['cancel', ['Item no encontrado', 'es-PE']]);
  assert.equal(L.anunciarNoEncontrado(), false);
});

'use strict';
// The product autocomplete of the inventory search and the kardex request: its pure rules, and
// the component itself mounted with Vue's full build in a DOM, driven by keys as a cashier would.
const test = require('node:test');
const assert = require('node:assert/strict');
const { paginaVue } = require('../helpers/pagina-vue');
const { cargarEn } = require('../helpers/load-script');


const CATALOGO = [
  { codigo: '101', nombre: 'ARROZ SUPERIOR X KG' },
  { codigo: '102', nombre: 'ARROZ EXTRA' },
  { codigo: '110', nombre: 'AZÚCAR RUBIA X KG' },
  { codigo: '120', nombre: 'HARINA DE ARROZ' },
];

// The page as the point of sale loads it: Vue, then the scripts, then a root view using the tag.
function pagina(plantilla, datos, metodos = () => ({})) {
  const { dom, window, avisos } = paginaVue(`<!doctype html><body><div id="raiz">${plantilla}</div></body>`, { runScripts: 'outside-only', pretendToBeVisual: true });
  cargarEn(dom, ['js/vista/registro.js', 'js/inventario-utils.js', 'js/inventario/norvek-autocompletar-producto.js']);
  const eventos = [];
  const vm = new window.Vue({
    el: '#raiz',
    data: () => ({ texto: '', lista: null, cargando: false, ...datos }),
    methods: { anotar: (...a) => eventos.push(a), ...metodos(window) },
  });
  return { window, vm, avisos, eventos, A: window.NorvekAutocompletarProducto };
}

const esperar = (ms) => new Promise((r) => setTimeout(r, ms));

test('rules: code-and-name search, what a row shows, arrows around the list, what Enter picks', () => {
  const { A } = pagina('', {});
  const codigos = (l) => Array.from(l, (p) => p.codigo);
  for (const [termino, conCodigo, esperado] of [
    ['arroz', false, ['102', '101', '120']],
    ['', false, ['101', '102', '110', '120']],
    ['azucar', false, ['110']],
    ['11', true, ['110']],
    ['arroz', true, ['101', '102', '120']],
    ['  ', true, ['101', '102', '110', '120']],
    ['zzz', true, []],
  ]) {
    assert.deepEqual(codigos(A.filtrar(CATALOGO, termino, conCodigo)), esperado, `${termino} ${conCodigo}`);
  }
  assert.deepEqual(A.filtrar(null, 'a', true).length, 0);
  const muchos = Array.from({ length: 80 }, (_, i) => ({ codigo: String(i), nombre: `P ${i}` }));
  assert.equal(A.filtrar(muchos, 'p', true).length, 50);
  assert.equal(A.texto(CATALOGO[0], true), '101 - ARROZ SUPERIOR X KG');
  assert.equal(A.texto(CATALOGO[0], false), 'ARROZ SUPERIOR X KG');
  for (const [indice, delta, n, esperado] of [
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [-1, 1, 3, 0],
    [-1, -1, 3, 2],
    [1, 1, 0, -1],
  ]) {
    assert.equal(A.mover(indice, delta, n), esperado, `${indice}${delta > 0 ? '+' : '-'} of ${n}`);
  }
  assert.equal(A.elegida(true, 1, CATALOGO), CATALOGO[1]);
  assert.equal(A.elegida(false, 1, CATALOGO), null);
  assert.equal(A.elegida(true, -1, CATALOGO), null);
  assert.equal(A.elegida(true, 0, []), null);
});

const INVENTARIO = `<norvek-autocompletar-producto class="flex-grow-1" v-model="texto" id-campo="campo" id-lista="lista" placeholder="Nombre"
  :lista="lista" :cargando="cargando" ayuda="Ayuda" abrir-al-enfocar
  @enfocar="anotar('enfocar')" @buscar="anotar('buscar', $event)" @confirmar="anotar('confirmar', texto)" @seleccionar="anotar('seleccionar', $event.codigo)"></norvek-autocompletar-producto>`;

function teclas(window) {
  const campo = window.document.getElementById('campo');
  return {
    campo,
    lista: () => window.document.getElementById('lista'),
    filas: () => [...window.document.querySelectorAll('#lista li')].map((li) => `${li.classList.contains('active') ? '>' : ' '}${li.textContent}`),
    abierta: () => window.document.getElementById('lista').style.display !== 'none',
    tecla(key) {
      const e = new window.KeyboardEvent('keydown', { key, keyCode: { ArrowDown: 40, ArrowUp: 38, Enter: 13, Escape: 27 }[key], bubbles: true, cancelable: true });
      campo.dispatchEvent(e);
      return e;
    },
    escribir(valor) {
      campo.value = valor;
      campo.dispatchEvent(new window.Event('input', { bubbles: true }));
    },
  };
}

test('component: typing filters after a pause, arrows move, Enter picks into the owner\'s text, Enter again asks the owner', async () => {
  const { window, vm, avisos, eventos } = pagina(INVENTARIO, {});
  const t = teclas(window);
  // The markup the panels' tests and checks select by.
  assert.equal(window.document.querySelector('label[for="campo"]').textContent, 'Producto');
  assert.ok(t.lista().classList.contains('list-group'));
  assert.ok(t.campo.parentElement.classList.contains('flex-grow-1') && t.campo.parentElement.classList.contains('position-relative'));
  assert.equal(t.campo.getAttribute('autocomplete'), 'off');

  t.campo.dispatchEvent(new window.Event('focus'));
  assert.deepEqual(eventos.shift(), ['enfocar']);
  vm.lista = CATALOGO;
  await vm.$nextTick();
  t.escribir('arroz');
  assert.equal(vm.texto, 'arroz');
  assert.deepEqual(eventos.shift(), ['buscar', 'arroz']);
  await esperar(100);
  assert.ok(t.abierta());
  assert.deepEqual(t.filas(), ['>ARROZ EXTRA', ' ARROZ SUPERIOR X KG', ' HARINA DE ARROZ']);
  t.tecla('ArrowDown');
  t.tecla('ArrowDown');
  t.tecla('ArrowDown');
  await vm.$nextTick();
  assert.deepEqual(t.filas(), ['>ARROZ EXTRA', ' ARROZ SUPERIOR X KG', ' HARINA DE ARROZ']);
  t.tecla('ArrowUp');
  await vm.$nextTick();
  assert.equal(t.filas()[2], '>HARINA DE ARROZ');
  assert.ok(t.tecla('Enter').defaultPrevented);
  await vm.$nextTick();
  assert.equal(vm.texto, 'HARINA DE ARROZ');
  assert.equal(t.campo.value, 'HARINA DE ARROZ');
  assert.deepEqual(eventos.shift(), ['seleccionar', '120']);
  assert.ok(!t.abierta());
  // With the list closed, Enter is the owner's search with the text as it stands.
  t.tecla('Enter');
  assert.deepEqual(eventos.shift(), ['confirmar', 'HARINA DE ARROZ']);
  assert.deepEqual(eventos, []);
  assert.deepEqual(avisos, []);
});

test('component: Escape closes only an open list; a click picks; a catalog taken away empties it; an empty answer says so', async () => {
  const { window, vm, eventos } = pagina(INVENTARIO, { lista: CATALOGO });
  const t = teclas(window);
  let llegoAlPanel = 0;
  window.document.getElementById('raiz').addEventListener('keydown', () => llegoAlPanel++);
  t.escribir('azú');
  await esperar(100);
  assert.ok(t.abierta());
  t.tecla('Escape');
  await vm.$nextTick();
  assert.ok(!t.abierta());
  assert.equal(llegoAlPanel, 0, 'the panel does not see the Escape that closed the list');
  assert.equal(vm.texto, 'azú');
  t.tecla('Escape');
  assert.equal(llegoAlPanel, 1, 'with no list open, Escape reaches the panel');

  // Focus with text opens the list again; a press on a row picks it before the blur closes it.
  t.campo.dispatchEvent(new window.Event('focus'));
  await vm.$nextTick();
  assert.ok(t.abierta());
  const fila = window.document.querySelector('#lista li');
  const abajo = new window.MouseEvent('mousedown', { bubbles: true, cancelable: true });
  fila.dispatchEvent(abajo);
  assert.ok(abajo.defaultPrevented, 'the field keeps the focus');
  await vm.$nextTick();
  assert.equal(vm.texto, 'AZÚCAR RUBIA X KG');

  t.escribir('qqq');
  await esperar(100);
  assert.deepEqual(t.filas(), [' No se encontraron productos con ese nombre.']);
  vm.cargando = true;
  await vm.$nextTick();
  assert.deepEqual(t.filas(), [], 'no "not found" while the catalog loads');
  vm.cargando = false;
  t.escribir('arroz');
  await esperar(100);
  assert.equal(t.filas().length, 3);
  vm.lista = null;
  await vm.$nextTick();
  assert.deepEqual(t.filas(), [' No se encontraron productos con ese nombre.'], 'a dropped catalog leaves no stale names');
  t.campo.dispatchEvent(new window.Event('blur'));
  await esperar(150);
  assert.ok(!t.abierta());
  assert.ok(eventos.some((e) => e[0] === 'enfocar'));
});

test('component with codes: rows and the picked text are "code - name", the focus alone opens nothing', async () => {
  const plantilla = `<norvek-autocompletar-producto class="col-sm-3" v-model="texto" id-campo="campo" id-lista="lista" :lista="lista" :alto="300" con-codigo desplazar
    @confirmar="anotar('confirmar')"></norvek-autocompletar-producto>`;
  const { window, vm, avisos, eventos } = pagina(plantilla, { lista: CATALOGO, texto: '11' });
  const t = teclas(window);
  assert.equal(t.lista().style.maxHeight, '300px');
  t.campo.dispatchEvent(new window.Event('focus'));
  await vm.$nextTick();
  assert.ok(!t.abierta());
  t.tecla('ArrowDown');
  await vm.$nextTick();
  assert.ok(t.abierta(), 'an arrow opens the list');
  assert.deepEqual(t.filas(), ['>110 - AZÚCAR RUBIA X KG']);
  t.tecla('Enter');
  await vm.$nextTick();
  assert.equal(vm.texto, '110 - AZÚCAR RUBIA X KG');
  assert.deepEqual(eventos, []);
  assert.deepEqual(avisos, []);
});

test('the root view keeps the field\'s operations by name, and they do nothing while the field is not in the page', async () => {
  const plantilla = `<div><norvek-autocompletar-producto v-if="visible" ref="buscador" v-model="texto" id-campo="campo" id-lista="lista" :lista="lista"></norvek-autocompletar-producto></div>`;
  const nombres = { Filtrar: 'filtrar', Mover: 'moverA', Seleccionar: 'seleccionar', Confirmar: 'confirmar', Buscar: 'escribir' };
  const { window, vm, avisos } = pagina(plantilla, { lista: CATALOGO, visible: true }, (w) => w.NorvekVista.delegar((v) => v.$refs.buscador, nombres));
  const t = teclas(window);
  vm.Buscar('arroz');
  await esperar(100);
  assert.ok(t.abierta());
  vm.Filtrar('harina');
  vm.Mover(1);
  await vm.$nextTick();
  assert.deepEqual(t.filas(), ['>HARINA DE ARROZ']);
  vm.Confirmar();
  await vm.$nextTick();
  assert.equal(vm.texto, 'HARINA DE ARROZ');
  vm.Seleccionar(CATALOGO[2]);
  await vm.$nextTick();
  assert.equal(vm.texto, 'AZÚCAR RUBIA X KG');
  vm.visible = false;
  await vm.$nextTick();
  for (const n of Object.keys(nombres)) assert.equal(vm[n](CATALOGO[0]), undefined, n);
  assert.equal(vm.texto, 'AZÚCAR RUBIA X KG');
  assert.deepEqual(avisos, []);
});

'use strict';
// The sign-in page's staging: a view compiled at build time must render and behave exactly as
// the same markup compiled by Vue's full build in the page, and the staged page must load what
// the compiled view needs.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { JSDOM } = require('jsdom');
const { precompilarVista } = require('../../../tools/stage-pages/precompile-view');
const { prepararPrimeraPantalla } = require('../../../tools/stage-pages/first-screen');
const { leerFuente } = require('../helpers/load-script');

const VUE = fs.readFileSync(require.resolve('vue/dist/vue.min.js'), 'utf8');
const VUE_RUNTIME = fs.readFileSync(require.resolve('vue/dist/vue.runtime.min.js'), 'utf8');

// Mounts `opciones` on element `id` of `html`: with Vue's full build on the page as it is, or
// with the runtime build and the script the staging step generates.
function montar(html, id, opciones, compilada) {
  const { window } = new JSDOM(compilada ? precompilarVista(html, id).pagina : html, { runScripts: 'outside-only' });
  window.Vue = undefined;
  window.eval(compilada ? VUE_RUNTIME : VUE);
  window.Vue.config.productionTip = false;
  const avisos = [];
  window.Vue.config.warnHandler = (m) => avisos.push(m);
  if (compilada) window.eval(precompilarVista(html, id).script);
  const vm = new window.Vue({ el: '#' + id, ...opciones() });
  return { window, vm, avisos };
}

function vistaIngreso(llamadas) {
  return () => ({
    data: () => ({ usuarios: [], almacenes: [], cajas: [], ingresando: false, hayEmpresa: false, enlaceSolicitud: 'https://wa.me/51900000000?text=Hola' }),
    methods: {
      IngresarSistema: (e) => llamadas.push(['IngresarSistema', e.type, e.defaultPrevented]),
      BuscarEmpresa: (e) => llamadas.push(['BuscarEmpresa', e.type]),
      IngresarContador: (e) => llamadas.push(['IngresarContador', e.type, e.defaultPrevented]),
    },
  });
}

test('the sign-in view compiled at build time renders, updates and answers events as the in-page compile does', async () => {
  const html = leerFuente('index.html');
  const resultados = [];
  for (const compilada of [false, true]) {
    const llamadas = [];
    const { window, vm, avisos } = montar(html, 'app8', vistaIngreso(llamadas), compilada);
    const raiz = () => window.document.getElementById('app8');
    const inicial = raiz().outerHTML;
    vm.usuarios = [{ ncodigo: '2', cdescripcion: 'MARIA <b>LOPEZ</b>' }];
    vm.cajas = [{ ncodigo: '1', cdescripcion: 'CAJA 01' }];
    vm.hayEmpresa = true;
    vm.ingresando = true;
    await vm.$nextTick();
    const cargada = raiz().outerHTML;
    vm.ingresando = false;
    await vm.$nextTick();
    window.document.getElementById('btningresar').click();
    window.document.getElementById('btnbuscarempresa').click();
    for (const id of ['txtcontrasenialogin', 'txtcontrasenia']) {
      window.document.getElementById(id).dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Enter', keyCode: 13, bubbles: true, cancelable: true }));
    }
    resultados.push({ inicial, cargada, llamadas, avisos });
  }
  const [enPagina, compilada] = resultados;
  assert.deepStrictEqual(compilada.avisos, []);
  assert.strictEqual(compilada.inicial, enPagina.inicial);
  assert.strictEqual(compilada.cargada, enPagina.cargada);
  assert.match(compilada.cargada, /<option value="2">MARIA &lt;b&gt;LOPEZ&lt;\/b&gt;<\/option>/);
  assert.doesNotMatch(compilada.inicial, /v-cloak|\{\{/);
  assert.deepStrictEqual(compilada.llamadas, enPagina.llamadas);
  assert.deepStrictEqual(compilada.llamadas, [
    ['IngresarSistema', 'click', false],
    ['BuscarEmpresa', 'click'],
    ['IngresarSistema', 'keydown', true],
    ['IngresarContador', 'keydown', true],
  ]);
});

// Markup the browser's parser changes before the full build sees it.
for (const [caso, marcado] of [
  ['a table row gets its implied body', '<div id="v"><table><tr v-for="i in n"><td>{{ i }}</td></tr></table></div>'],
  ['entities are decoded once', '<div id="v"><p title="a &amp; b">&lt;b&gt; &amp;amp; {{ n }}&nbsp;kg</p></div>'],
  ['an implied end tag closes the paragraph', '<div id="v"><p>uno<p>dos {{ n }}<ul><li>a<li>b</ul></div>'],
  ['white space between inline elements stays', '<div id="v">\n  <b>{{ n }}</b>\n  <i>x</i>  <template v-if="n > 1"> <u>y</u> </template><s v-else>z</s>\n</div>'],
]) {
  test(`compiled at build time as in the page: ${caso}`, async () => {
    const html = `<!DOCTYPE html><html><body>${marcado}</body></html>`;
    const vistas = [false, true].map((compilada) => montar(html, 'v', () => ({ data: () => ({ n: 1 }) }), compilada));
    const fotos = async () => {
      const r = [];
      for (const { window, vm } of vistas) {
        await vm.$nextTick();
        r.push(window.document.getElementById('v').outerHTML);
      }
      return r;
    };
    const [enPagina, compilada] = await fotos();
    assert.strictEqual(compilada, enPagina);
    for (const { vm } of vistas) vm.n = 2;
    const [enPagina2, compilada2] = await fotos();
    assert.strictEqual(compilada2, enPagina2);
    assert.notStrictEqual(compilada2, compilada);
  });
}

test('a template the compiler refuses stops the staging with the element named', () => {
  assert.throws(() => precompilarVista('<div id="v"><p v-for="x in">{{ x. }}</p></div>', 'v'), /template of "v":/);
  assert.throws(() => precompilarVista('<div id="w"></div>', 'v'), /no element with id "v"/);
});

test('the staged sign-in page loads the runtime build before the compiled view, and a cut Bootstrap that keeps what its scripts add', async () => {
  const fuente = [
    '<!DOCTYPE html><html><head><link rel="stylesheet" href="vendor/bootstrap/bootstrap.min.css"></head><body>',
    '<div id="app8" class="card" v-cloak><span class="badge">{{ n }}</span></div>',
    '<script defer src="vendor/vue/vue.min.js"></script><script defer src="login.js?v=1"></script></body></html>',
  ].join('\n');
  const estilos = '.card{color:red}.badge{color:blue}.is-invalid{color:green}.navbar{color:black}:root{--bs-x:1}';
  const staged = { 'vendor/bootstrap/bootstrap.min.css': estilos, 'vendor/vue/vue.min.js': '', 'vendor/vue/vue.js': '', 'login.js': "campo.classList.add('is-invalid');" };
  const { html, archivos } = await prepararPrimeraPantalla(fuente, (ruta) => staged[ruta] ?? null);
  const scripts = Array.from(html.matchAll(/<script defer src="([^"]+)"/g), (m) => m[1]);
  assert.deepStrictEqual(scripts, ['vendor/vue/vue.runtime.min.js', 'js/norvek-login-render.js', 'login.js?v=1']);
  assert.match(html, /<div id="app8" class="card" v-cloak><\/div>/);
  assert.match(html, /href="vendor\/bootstrap\/bootstrap\.index\.min\.css"/);
  const css = archivos['vendor/bootstrap/bootstrap.index.min.css'];
  for (const regla of ['.card', '.badge', '.is-invalid', '--bs-x']) assert.ok(css.includes(regla), regla);
  assert.ok(!css.includes('.navbar'));
  assert.match(archivos['js/norvek-login-render.js'], /staticClass:"badge"/);
  await assert.rejects(prepararPrimeraPantalla(fuente.replace('vue.min.js', 'vue.js'), (ruta) => staged[ruta] ?? null), /loads no vendor\/vue\/vue\.min\.js/);
});

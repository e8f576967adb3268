'use strict';
// A jsdom page with Vue's full build loaded (the one the sale screen loads, so string and
// <template> templates compile), for the tests that mount the page's components. Vue's warnings
// are collected in `avisos`, so a test can assert a component mounted cleanly.
const fs = require('fs');
const { JSDOM } = require('jsdom');

const VUE = fs.readFileSync(require.resolve('vue/dist/vue.min.js'), 'utf8');

function paginaVue(html, opciones = {}) {
  const dom = new JSDOM(html, { runScripts: 'outside-only', pretendToBeVisual: true, ...opciones });
  const { window } = dom;
  window.eval(VUE);
  window.Vue.config.productionTip = false;
  window.Vue.config.devtools = false;
  const avisos = [];
  window.Vue.config.warnHandler = (m) => avisos.push(m);
  return { dom, window, avisos };
}

module.exports = { paginaVue };

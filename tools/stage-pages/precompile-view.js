'use strict';
// A page's in-DOM Vue template compiled at build time, so that the page can load Vue's runtime
// build and skip compiling the template at every start. The template is taken the way the full
// build takes it: the element's outerHTML as the browser's HTML parser leaves it (parse5 parses
// by the same standard: attribute names lower-cased, entities decoded, implied end tags added),
// compiled with Vue's own compiler and the full build's options. The page keeps the element,
// emptied; a generated script hands the render functions to the view mounted on it.
const parse5 = require('parse5');
const { compileTemplate } = require('vue/compiler-sfc');

function buscarPorId(nodo, id) {
  if (nodo.attrs && nodo.attrs.some((a) => a.name === 'id' && a.value === id)) return nodo;
  for (const hijo of nodo.childNodes || []) {
    const hallado = buscarPorId(hijo, id);
    if (hallado) return hallado;
  }
  if (nodo.content) return buscarPorId(nodo.content, id);
  return null;
}

// html: the page's text; id: the view's root element. Returns the page with the element
// emptied and the text of the script that gives its view the compiled render functions.
function precompilarVista(html, id) {
  const documento = parse5.parse(html, { sourceCodeLocationInfo: true });
  const elemento = buscarPorId(documento, id);
  if (!elemento) throw new Error(`no element with id "${id}"`);
  const sitio = elemento.sourceCodeLocation;
  if (!sitio.endTag) throw new Error(`element "${id}" has no end tag`);
  const plantilla = parse5.serializeOuter(elemento);
  const r = compileTemplate({ source: plantilla, filename: `#${id}`, isProduction: true, prettify: false });
  if (r.errors.length) {
    throw new Error(`template of "${id}": ${r.errors.map((e) => (typeof e === 'string' ? e : e.msg)).join('; ')}`);
  }
  const pagina = html.slice(0, sitio.startTag.endOffset) + html.slice(sitio.endTag.startOffset);
  const script =
    '// Generated at build time from the view markup of the page. Do not edit.\n' +
    '(function (global) {\n' +
    `${r.code}\n` +
    '  // The view mounted on the element renders with these instead of compiling its markup.\n' +
    '  global.Vue.mixin({\n' +
    '    beforeCreate: function () {\n' +
    '      var el = this.$options.el;\n' +
    `      if (el === ${JSON.stringify('#' + id)} || (el && el.id === ${JSON.stringify(id)})) {\n` +
    '        this.$options.render = render;\n' +
    '        this.$options.staticRenderFns = staticRenderFns;\n' +
    '      }\n' +
    '    },\n' +
    '  });\n' +
    "})(typeof window !== 'undefined' ? window : globalThis);\n";
  return { pagina, script };
}

module.exports = { precompilarVista };

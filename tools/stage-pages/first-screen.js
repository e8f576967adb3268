'use strict';
// What the staging step does to the sign-in page so that its first screen costs less at every
// start: the view's template compiled at build time (the page then loads Vue's runtime build),
// and Bootstrap's style sheet cut to what the page and its scripts use. The source page keeps
// working unstaged, as the unit tests load it.
const fs = require('fs');
const path = require('path');
const { precompilarVista } = require('./precompile-view');
const { recortarCss } = require('./trim-css');

const PASOS = ['precompile', 'trim-css'];
const VUE_COMPLETO = 'vendor/vue/vue.min.js';
const VUE_RUNTIME = 'vendor/vue/vue.runtime.min.js';
const VISTA_COMPILADA = 'js/norvek-login-render.js';
const BOOTSTRAP = 'vendor/bootstrap/bootstrap.min.css';
const BOOTSTRAP_RECORTADO = 'vendor/bootstrap/bootstrap.index.min.css';

function etiquetaScript(html, src) {
  const m = new RegExp(`<script\\b[^>]*\\bsrc="${src.replace(/\./g, '\\.')}"[^>]*></script>`).exec(html);
  if (!m) throw new Error(`the page loads no ${src}`);
  return m[0];
}

// The page's local scripts, in order, without query strings.
function scriptsLocales(html) {
  return Array.from(html.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g), (m) => m[1].replace(/[?#].*$/, '')).filter(
    (src) => !/^[a-z]+:|^\/\//i.test(src)
  );
}

// html: the sign-in page's source; leer(ruta): a staged file's text (null when absent);
// pasos: which of PASOS to apply. Returns { html, archivos: { ruta: texto } } to stage.
async function prepararPrimeraPantalla(html, leer, pasos = PASOS) {
  for (const p of pasos) if (!PASOS.includes(p)) throw new Error(`unknown first-screen step "${p}"`);
  const archivos = {};
  let pagina = html;
  if (pasos.includes('trim-css')) {
    const contenidos = [{ texto: html, extension: 'html' }];
    for (const src of scriptsLocales(html)) {
      const texto = leer(src);
      if (texto === null) throw new Error(`the page loads ${src}, which is not staged`);
      contenidos.push({ texto, extension: 'js' });
    }
    const css = leer(BOOTSTRAP);
    if (css === null) throw new Error(`${BOOTSTRAP} is not staged`);
    if (!pagina.includes(`href="${BOOTSTRAP}"`)) throw new Error(`the page links no ${BOOTSTRAP}`);
    archivos[BOOTSTRAP_RECORTADO] = await recortarCss(css, contenidos);
    pagina = pagina.replace(`href="${BOOTSTRAP}"`, `href="${BOOTSTRAP_RECORTADO}"`);
  }
  if (pasos.includes('precompile')) {
    const etiqueta = etiquetaScript(pagina, VUE_COMPLETO);
    const { pagina: vaciada, script } = precompilarVista(pagina, 'app8');
    archivos[VISTA_COMPILADA] = script;
    const runtime = etiqueta.replace(VUE_COMPLETO, VUE_RUNTIME);
    pagina = vaciada.replace(etiqueta, `${runtime}\n  ${runtime.replace(VUE_RUNTIME, VISTA_COMPILADA)}`);
  }
  return { html: pagina, archivos };
}

// Applies the steps to the sign-in page's text, writing through escribir(ruta, bytes) into the staged folder.
async function stagePrimeraPantalla(pagina, out, pasos, escribir) {
  const leer = (ruta) => {
    try {
      return fs.readFileSync(path.join(out, ruta), 'utf8');
    } catch (_) {
      return null;
    }
  };
  const { html, archivos } = await prepararPrimeraPantalla(pagina, leer, pasos);
  for (const [ruta, texto] of Object.entries(archivos)) escribir(path.join(out, ruta), Buffer.from(texto));
  escribir(path.join(out, 'index.html'), Buffer.from(html));
}

module.exports = { PASOS, VISTA_COMPILADA, prepararPrimeraPantalla, stagePrimeraPantalla };

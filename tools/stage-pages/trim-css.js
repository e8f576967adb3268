'use strict';
// A style sheet cut to the selectors one page can use: PurgeCSS keeps a rule when its classes,
// ids and elements occur as words in the page or in any script the page loads (so a class a
// script adds at run time is kept as long as the script names it whole). Variables, keyframes
// and font faces are kept as they are.
const { PurgeCSS } = require('purgecss');

// css: the style sheet's text; contenidos: [{ texto, extension }] of the page and its scripts.
async function recortarCss(css, contenidos) {
  const [resultado] = await new PurgeCSS().purge({
    css: [{ raw: css }],
    content: contenidos.map((c) => ({ raw: c.texto, extension: c.extension })),
  });
  return resultado.css;
}

module.exports = { recortarCss };

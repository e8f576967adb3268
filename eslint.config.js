'use strict';
// Lint for the pages, their tests, the staging tools and the benchmarks.
const js = require('@eslint/js');
const globals = require('globals');

// Libraries the pages load as classic scripts, and the services our own scripts publish.
const paginas = {
  ...globals.browser,
  Vue: 'readonly',
  iziToast: 'readonly',
  bootstrap: 'readonly',
  jspdf: 'readonly',
  ExcelJS: 'readonly',
  JsBarcode: 'readonly',
  Html5Qrcode: 'readonly',
  M: 'readonly',
  appOstravin: 'writable',
};

// Page scripts that are ES modules (the sale module and what it imports).
const modulos = ['www/js/App.js', 'www/UI.js', 'www/Product.js', 'www/Peticiones.js', 'www/js/venta/**/*.js', 'www/js/whatsapp/**/*.js', 'www/js/norvek-voice-assistant.js', 'www/js/voz/**/*.js'];

module.exports = [
  { ignores: ['build*/**', 'node_modules/**', 'www/vendor/**', 'tests/shell/fixture*/**'] },
  js.configs.recommended,
  {
    files: ['www/**/*.js', 'src/**/*.js'],
    languageOptions: { ecmaVersion: 2020, sourceType: 'script', globals: paginas },
  },
  {
    files: modulos,
    languageOptions: { sourceType: 'module' },
  },
  {
    // Node programs; code they hand to the browser (page.evaluate) sees the page's globals.
    files: ['tests/**/*.js', 'tools/**/*.js', 'bench/**/*.js', 'scripts/**/*.js', 'eslint.config.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'commonjs',
      globals: { ...globals.node, ...paginas },
    },
  },
  {
    rules: {
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
    },
  },
];

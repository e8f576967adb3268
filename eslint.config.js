'use strict';
// Lint for the pages, their tests, the staging tools and the benchmarks.
const fs = require('fs');
const path = require('path');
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

// Page scripts that are ES modules (the sale module and what it imports). In a feature folder
// a published service (norvek-*.js) and a root-view mixin (vista-*.js) are classic scripts.
const modulos = ['www/js/App.js', 'www/UI.js', 'www/Product.js', 'www/Peticiones.js', 'www/js/venta/**/*.js', 'www/js/whatsapp/**/*.js', 'www/js/cotizaciones/{cotizacion-pdf,whatsapp-cotizaciones}.js', 'www/js/norvek-voice-assistant.js', 'www/js/voz/**/*.js'];
const clasicosEnModulos = ['www/js/{venta,voz}/{norvek,vista}-*.js'];

// House rules of docs/STYLE.md. Each names the files allowed to do what it refuses elsewhere in
// the pages; a file on an allow-list keeps every other rule (tests/unit/reglas-casa.test.js).
const reglasCasa = [
  {
    nombre: 'una alerta',
    permitidos: ['www/js/comun/norvek-vista.js'],
    sintaxis: [
      {
        selector: 'FunctionDeclaration[id.name=/^alertar?$/], VariableDeclarator[id.name=/^alertar?$/]',
        message: 'Use NorvekVista.alertar(mensaje, titulo): the one acknowledged alert and its one fallback.',
      },
    ],
  },
  {
    nombre: 'un redondeo del dinero',
    permitidos: ['www/js/venta/norvek-payment.js'],
    sintaxis: [
      {
        selector: "CallExpression[callee.property.name='toFixed'][arguments.0.value=2]",
        message: 'Money text is NorvekPayment.formatearMonto(valor) (céntimos rounded first); disable with a reason for what is not money.',
      },
      {
        selector: "BinaryExpression[operator='/'][right.value=100] > CallExpression.left[callee.object.name='Math'][callee.property.name='round']",
        message: 'Money is rounded by NorvekPayment.redondearCentimos(valor); disable with a reason for what is not money.',
      },
      {
        selector: 'FunctionDeclaration[id.name=/^dosDecimales$/], VariableDeclarator[id.name=/^dosDecimales$/]',
        message: 'Use NorvekPayment.formatearMonto(valor), the one money text.',
      },
    ],
  },
  {
    nombre: 'fetch solo en los clientes',
    permitidos: ['www/js/comun/norvek-backend.js', 'www/js/whatsapp/cliente.js'],
    globales: [{ name: 'fetch', message: 'Requests go through NorvekBackend (postJson, ruta, ejecutar; pedir for any other).' }],
    propiedades: ['global', 'window', 'globalThis', 'self'].map((object) => ({
      object,
      property: 'fetch',
      message: 'Requests go through NorvekBackend (postJson, ruta, ejecutar; pedir for any other).',
    })),
  },
  {
    nombre: 'almacenamiento solo en norvek-storage',
    permitidos: ['www/js/comun/norvek-storage.js'],
    globales: ['localStorage', 'sessionStorage', 'indexedDB'].map((name) => ({
      name,
      message: 'Storage goes through NorvekStorage (leerTexto, leerJson, escribirTexto, sesion, area(), indexada) and its key register.',
    })),
    propiedades: ['global', 'window', 'globalThis', 'self'].flatMap((object) =>
      ['localStorage', 'sessionStorage', 'indexedDB'].map((property) => ({
        object,
        property,
        message: 'Storage goes through NorvekStorage (leerTexto, leerJson, escribirTexto, sesion, area(), indexada) and its key register.',
      }))
    ),
  },
  {
    nombre: 'marcado solo constante',
    permitidos: [],
    sintaxis: [
      {
        selector:
          "AssignmentExpression[left.property.name=/^(innerHTML|outerHTML|srcdoc)$/]:not([right.type='Literal']):not([right.type='TemplateLiteral'][right.expressions.length=0]):not([right.type='ConditionalExpression'][right.consequent.type='Literal'][right.alternate.type='Literal'])",
        message: 'Only constant markup goes into innerHTML/outerHTML/srcdoc: build outside text with textContent or DOM nodes; a ticket document escaped by its renderer is disabled in place with that reason.',
      },
      {
        selector: "CallExpression[callee.property.name='insertAdjacentHTML']:not([arguments.1.type='Literal']):not([arguments.1.type='TemplateLiteral'][arguments.1.expressions.length=0])",
        message: 'Only constant markup goes into insertAdjacentHTML: build outside text with textContent or DOM nodes.',
      },
      {
        selector:
          "CallExpression[callee.property.name=/^(write|writeln)$/]:matches([callee.object.name='document'], [callee.object.property.name='document']):not([arguments.0.type='Literal'])",
        message: 'document.write takes constant markup only; a ticket document escaped by its renderer is disabled in place with that reason.',
      },
    ],
  },
  {
    nombre: 'un foco diferido',
    permitidos: ['www/js/comun/norvek-vista.js'],
    sintaxis: [
      {
        selector: ":matches(CallExpression[callee.name='setTimeout'], CallExpression[callee.property.name='setTimeout']) CallExpression[callee.property.name='focus']",
        message: 'A focus after a delay is NorvekVista.enfocarLuego(campo, ms): it gives way when the user has moved to another field meanwhile.',
      },
    ],
  },
  {
    nombre: 'un base64',
    permitidos: ['www/js/comun/norvek-medios.js'],
    sintaxis: [
      {
        selector: "CallExpression[callee.property.name=/^(readAsDataURL|toDataURL)$/]",
        message: 'Data URLs come from NorvekMedios (dataUrlDeArchivo, dataUrlDeLienzo, jpegReducido).',
      },
    ],
    globales: ['atob', 'btoa'].map((name) => ({ name, message: 'Base64 goes through NorvekMedios (bytesDeBase64).' })),
    propiedades: ['global', 'window', 'globalThis', 'self'].flatMap((object) =>
      ['atob', 'btoa'].map((property) => ({ object, property, message: 'Base64 goes through NorvekMedios (bytesDeBase64).' }))
    ),
  },
];

// One config object for all pages plus one per allowed file (exact paths, so no two overlap).
function configReglasCasa() {
  const reglasDe = (lista) => {
    const sintaxis = lista.flatMap((r) => r.sintaxis || []);
    const globales = lista.flatMap((r) => r.globales || []);
    const propiedades = lista.flatMap((r) => r.propiedades || []);
    return {
      'no-restricted-syntax': sintaxis.length ? ['error', ...sintaxis] : 'off',
      'no-restricted-globals': globales.length ? ['error', ...globales] : 'off',
      'no-restricted-properties': propiedades.length ? ['error', ...propiedades] : 'off',
    };
  };
  const archivos = [...new Set(reglasCasa.flatMap((r) => r.permitidos))];
  // A moved file would silently lose its exception and leave the rule naming nothing.
  for (const f of archivos) {
    if (!fs.existsSync(path.join(__dirname, f))) throw new Error(`eslint.config.js: ${f}, allowed by a house rule, is missing; name it where it lies now`);
  }
  return [
    { files: ['www/**/*.js'], rules: reglasDe(reglasCasa) },
    ...archivos.map((f) => ({ files: [f], rules: reglasDe(reglasCasa.filter((r) => !r.permitidos.includes(f))) })),
  ];
}

module.exports = [
  { ignores: ['build*/**', 'node_modules/**', 'www/vendor/**', 'tests/shell/fixture*/**'] },
  js.configs.recommended,
  {
    files: ['www/**/*.js', 'src/**/*.js'],
    languageOptions: { ecmaVersion: 2020, sourceType: 'script', globals: paginas },
  },
  {
    files: modulos,
    ignores: clasicosEnModulos,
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
  ...configReglasCasa(),
];

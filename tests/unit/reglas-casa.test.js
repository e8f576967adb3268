'use strict';
// The house rules of the lint config: each refuses its snippet in an ordinary page script and
// lets the same code through in the file allowed to do it.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { ESLint } = require('eslint');

const raiz = path.join(__dirname, '..', '..');
const eslint = new ESLint({ cwd: raiz });
const REGLAS = new Set(['no-restricted-syntax', 'no-restricted-globals', 'no-restricted-properties']);

async function avisos(codigo, archivo) {
  const [resultado] = await eslint.lintText(codigo, { filePath: path.join(raiz, archivo) });
  return resultado.messages.filter((m) => REGLAS.has(m.ruleId)).map((m) => m.message);
}

// [snippet, where it is refused, what the message points to, where it is allowed (or null)]
const CASOS = [
  ['function alerta(m, t) { window.norvekMostrarAlerta(m, t); }\n', 'www/js/vista/nueva.js', /NorvekVista\.alertar/, 'www/js/comun/norvek-vista.js'],
  ['const alertar = (m) => window.alert(m);\nalertar(1);\n', 'www/js/norvek-nuevo.js', /NorvekVista\.alertar/, null],
  ['const t = (1.005).toFixed(2);\n', 'www/js/vista/nueva.js', /NorvekPayment\.formatearMonto/, 'www/js/venta/norvek-payment.js'],
  ['const c = Math.round(1.005 * 100) / 100;\n', 'www/js/nuevo-utils.js', /NorvekPayment\.redondearCentimos/, 'www/js/venta/norvek-payment.js'],
  ['export const dosDecimales = (n) => String(n);\n', 'www/js/venta/nuevo.js', /NorvekPayment\.formatearMonto/, null],
  ["fetch('/x', { method: 'POST' });\n", 'www/js/vista/nueva.js', /NorvekBackend/, 'www/js/comun/norvek-backend.js'],
  ["(function (global) { global.fetch('/x'); })(window);\n", 'www/js/nuevo-servicio.js', /NorvekBackend/, 'www/js/comun/norvek-backend.js'],
  ["export const pedir = (u) => globalThis.fetch(u);\n", 'www/js/whatsapp/nuevo.js', /NorvekBackend/, 'www/js/whatsapp/cliente.js'],
  ["localStorage.setItem('gstoken', 'x');\n", 'www/js/vista/nueva.js', /NorvekStorage/, 'www/js/comun/norvek-storage.js'],
  ["(function (global) { return global.sessionStorage.getItem('norvekVentanaId'); })(window);\n", 'www/js/nuevo-servicio.js', /NorvekStorage/, 'www/js/comun/norvek-storage.js'],
  ["const base = window.indexedDB.open('norvek', 1);\n", 'www/js/listas-nuevas.js', /NorvekStorage/, 'www/js/comun/norvek-storage.js'],
  ["const leer = (k) => globalThis.localStorage.getItem(k);\nleer('x');\n", 'www/js/whatsapp/nuevo.js', /NorvekStorage/, null],
  ['celda.innerHTML = `<b>${producto.CPRODUCTODESC}</b>`;\n', 'www/js/vista/nueva.js', /textContent/, null],
  ["lista.insertAdjacentHTML('beforeend', '<li>' + nombre + '</li>');\n", 'www/js/nuevo.js', /textContent/, null],
  ['marco.srcdoc = html;\n', 'www/js/vista/nueva.js', /textContent/, null],
  ['ventana.document.write(html);\n', 'www/js/vista/nueva.js', /document\.write/, null],
  ['document.writeln(html);\n', 'www/js/nuevo.js', /document\.write/, null],
  ["const bytes = atob('QQ==');\n", 'www/js/nuevo.js', /NorvekMedios/, 'www/js/comun/norvek-medios.js'],
  ["(function (global) { return global.btoa('A'); })(window);\n", 'www/js/nuevo.js', /NorvekMedios/, 'www/js/comun/norvek-medios.js'],
  ["new FileReader().readAsDataURL(archivo);\n", 'www/js/vista/nueva.js', /NorvekMedios/, 'www/js/comun/norvek-medios.js'],
  ["const url = lienzo.toDataURL('image/jpeg', 0.8);\n", 'www/js/vista/nueva.js', /NorvekMedios/, 'www/js/comun/norvek-medios.js'],
  ["setTimeout(() => document.getElementById('txtMensajeWhatsApp').focus(), 100);\n", 'www/js/whatsapp/nuevo.js', /NorvekVista\.enfocarLuego/, null],
  ['(function (global) { global.setTimeout(() => { campo.focus(); campo.select(); }, 220); })(window);\n', 'www/js/vista/nueva.js', /NorvekVista\.enfocarLuego/, 'www/js/comun/norvek-vista.js'],
];

for (const [codigo, refusado, mensaje, permitido] of CASOS) {
  test(`${JSON.stringify(codigo.trim())} in ${refusado}`, async () => {
    const enPagina = await avisos(codigo, refusado);
    assert.ok(enPagina.some((m) => mensaje.test(m)), `refused with a pointer to ${mensaje}: ${JSON.stringify(enPagina)}`);
    if (permitido) assert.deepEqual(await avisos(codigo, permitido), [], `allowed in ${permitido}`);
  });
}

test('the shared helpers themselves pass every house rule', async () => {
  const codigo = "window.NorvekVista.alertar('Sin conexión', 'Ventas');\nconst t = window.NorvekPayment.formatearMonto(2.5) + (0.5).toFixed(1);\n" +
    "window.NorvekBackend.pedir('/instaladores/', { cache: 'no-store' });\n" +
    "b.innerHTML = grabando ? '<i class=\"bi bi-stop-fill\"></i>' : '<i class=\"bi bi-mic\"></i>';\n" +
    "c.innerHTML = `<i class=\"bi bi-x\"></i>`;\n" +
    "window.NorvekStorage.leerTexto('gstoken', '') + window.NorvekPlantillaTicket.obtenerPlantilla(window.NorvekStorage.area());\n" +
    "window.NorvekVista.enfocarLuego('txtNumeroDni', 0, { seleccionar: true });\nsetTimeout(() => campo.blur(), 10);\n";
  assert.deepEqual(await avisos(codigo, 'www/js/vista/nueva.js'), []);
});

// Vue renders `v-html` as markup, out of the linter's sight.
test('no page markup inserts a value as HTML with v-html', () => {
  const fs = require('node:fs');
  const paginas = [];
  const recorrer = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const ruta = path.join(dir, e.name);
      if (e.isDirectory() && e.name !== 'vendor') recorrer(ruta);
      else if (e.isFile() && e.name.endsWith('.html') && /\bv-html\b/.test(fs.readFileSync(ruta, 'utf8'))) paginas.push(path.relative(raiz, ruta));
    }
  };
  recorrer(path.join(raiz, 'www'));
  assert.deepEqual(paginas, []);
});

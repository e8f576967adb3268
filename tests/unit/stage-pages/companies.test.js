'use strict';
// A build carries only the companies its settings name: the staged settings script holds no
// token, connection record or accountant descriptor of any other company, and settings that
// name a company the directory lacks, or several companies by accident, stop the build.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { carriedCompanies } = require('../../../tools/stage-pages/companies');

const RAIZ = path.join(__dirname, '..', '..', '..');
const UNA_TIENDA = JSON.parse(fs.readFileSync(path.join(RAIZ, 'tests/shell/release-one-shop.json'), 'utf8'));

function conCambios(cambios) {
  return { ...structuredClone(UNA_TIENDA), ...cambios };
}

test('the carried company keeps its records; the others leave nothing behind', () => {
  const { settings, leftOut } = carriedCompanies(UNA_TIENDA);
  assert.deepStrictEqual(settings.COMPANY_DIRECTORY, { DEMO: 'TKDEMO0001' });
  assert.deepStrictEqual(Object.keys(settings.COMPANY_PROFILES), ['TKDEMO0001']);
  assert.deepStrictEqual(Object.keys(settings.TICKET_CABECERAS), ['TKDEMO0001']);
  assert.deepStrictEqual(settings.ACCOUNTANT_SERVICE, UNA_TIENDA.ACCOUNTANT_SERVICE.DEMO);
  assert.strictEqual(settings.EMPRESA_PAGO_EXACTO, '', 'a switch naming another company is emptied');
  const texto = JSON.stringify(settings);
  for (const secreto of leftOut) assert.ok(!texto.includes(secreto), secreto);
  for (const secreto of ['TKPRUEBA02', 'TKOTRA0003', UNA_TIENDA.COMPANY_PROFILES.TKPRUEBA02.datosPedido.CBD, 'PRUEBAK02']) {
    assert.ok(leftOut.includes(secreto), `${secreto} is scanned for`);
  }
  assert.ok(!leftOut.includes('TKDEMO0001'));
});

test('a shared accountant descriptor and several companies on purpose are kept whole', () => {
  const sandbox = JSON.parse(fs.readFileSync(path.join(RAIZ, 'config/sandbox.json'), 'utf8'));
  const { settings, leftOut } = carriedCompanies(sandbox);
  assert.deepStrictEqual(settings.COMPANY_DIRECTORY, sandbox.COMPANY_DIRECTORY);
  assert.deepStrictEqual(settings.ACCOUNTANT_SERVICE, sandbox.ACCOUNTANT_SERVICE);
  assert.deepStrictEqual(leftOut, []);
});

for (const [caso, cambios, mensaje] of [
  ['no list', { BUILD_COMPANIES: undefined }, /BUILD_COMPANIES must list/],
  ['an empty list', { BUILD_COMPANIES: [] }, /BUILD_COMPANIES must list/],
  ['a code the directory lacks', { BUILD_COMPANIES: ['DEMO', 'FALTA'] }, /names FALTA, which COMPANY_DIRECTORY does not hold/],
  ['a code in the wrong case', { BUILD_COMPANIES: ['demo'] }, /names demo, which COMPANY_DIRECTORY/],
  ['two companies by accident', { BUILD_COMPANIES: ['DEMO', 'OTRA'] }, /names 2 companies .*BUILD_SEVERAL_COMPANIES/],
  ['the switch as a text', { BUILD_COMPANIES: ['DEMO', 'OTRA'], BUILD_SEVERAL_COMPANIES: 'true' }, /names 2 companies/],
  [
    'two companies with different accountant descriptors',
    { BUILD_COMPANIES: ['DEMO', 'PRUEBA'], BUILD_SEVERAL_COMPANIES: true },
    /different descriptors/,
  ],
]) {
  test(`settings with ${caso} stop the build`, () => {
    assert.throws(() => carriedCompanies(conCambios(cambios)), mensaje);
  });
}

test('the staging step stops with the message and writes no settings script', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'stage-companies-'));
  try {
    const ajustes = path.join(dir, 'ajustes.json');
    fs.writeFileSync(ajustes, JSON.stringify(conCambios({ BUILD_COMPANIES: ['NOEXISTE'] })));
    const www = path.join(dir, 'www');
    fs.mkdirSync(www);
    fs.writeFileSync(path.join(www, 'a.txt'), 'a');
    const r = spawnSync(process.execPath, [
      path.join(RAIZ, 'tools/stage-pages/stage.js'),
      ...['--www', www, '--out', path.join(dir, 'out'), '--settings', ajustes],
      ...['--example', path.join(RAIZ, 'config/example-production.json'), '--vendor', path.join(dir, 'v.json')],
      ...['--modules', dir, '--first-screen', 'none', '--version', '1.0.0', '--release-date', '2027-01-04'],
    ]);
    assert.strictEqual(r.status, 1);
    assert.match(r.stderr.toString(), /BUILD_COMPANIES names NOEXISTE, which COMPANY_DIRECTORY does not hold/);
    assert.ok(!fs.existsSync(path.join(dir, 'out', 'js', 'norvek-settings.js')));

    fs.writeFileSync(ajustes, JSON.stringify(UNA_TIENDA));
    fs.writeFileSync(path.join(dir, 'v.json'), '{}');
    execFileSync(process.execPath, [
      path.join(RAIZ, 'tools/stage-pages/stage.js'),
      ...['--www', www, '--out', path.join(dir, 'out'), '--settings', ajustes],
      ...['--example', path.join(RAIZ, 'config/example-production.json'), '--vendor', path.join(dir, 'v.json')],
      ...['--modules', dir, '--first-screen', 'none', '--version', '1.0.0', '--release-date', '2027-01-04'],
    ]);
    const script = fs.readFileSync(path.join(dir, 'out', 'js', 'norvek-settings.js'), 'utf8');
    assert.ok(script.includes('TKDEMO0001'));
    for (const secreto of carriedCompanies(UNA_TIENDA).leftOut) assert.ok(!script.includes(secreto), secreto);
    assert.ok(!script.includes('BUILD_COMPANIES'), 'the build list stays out of the pages');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

'use strict';
// Writes a page script with the shared opening lines in place of "/* __PRELUDIO__ */" and a
// signed-in cashier's local storage in place of "__SESION__": the
// demo company of the settings file, its connection record, and the serial printer on the
// port the window's chooser authorises.
// Usage: node tests/desktop/cashier-session.js <settings.json> <script template> <output>
const fs = require('fs');
const path = require('path');

const [ajustes, plantilla, destino] = process.argv.slice(2);
const perfil = JSON.parse(fs.readFileSync(ajustes, 'utf8')).COMPANY_PROFILES.TKDEMO0001;
const sesion = {
  gsempresaglobal: 'TKDEMO0001', gstoken: 'TKDEMO0001', gsCodAlmacen: '1', nombrealmacen: 'ALMACÉN PRINCIPAL',
  nombrevendedor: 'MARIA LOPEZ', gsCodigoVendedor: '2', gsCod_Alma_Caja: '1', nombrecaja: 'CAJA 01',
  validarStock: 'false', norvekUsarBluetooth: 'true', gsmac: 'webserial:0', norvekTicketeraModo: 'webserial',
  datosPedido: JSON.stringify(perfil.datosPedido),
};
// Inside a single-quoted JSON.parse('...') of the template.
const texto = JSON.stringify(JSON.stringify(sesion)).slice(1, -1).replace(/'/g, "\\'");
// The shared opening lines, indented as the script's own function body.
const preludio = fs
  .readFileSync(path.join(__dirname, 'scripts', 'preludio-cajero.js'), 'utf8')
  .split('\n')
  .map((l) => (l ? '  ' + l : l))
  .join('\n');
fs.writeFileSync(
  destino,
  fs
    .readFileSync(plantilla, 'utf8')
    .replace('  /* __PRELUDIO__ */', () => preludio)
    .replace(/__SESION__/g, () => texto)
);

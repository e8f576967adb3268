'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { cargarScripts, simple } = require('../helpers/load-script');

// A 1×1 PNG, as the logo loaders store it.
const LOGO_PNG =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

function cargar() {
  const pagina = cargarScripts(['js/payment-utils.js', 'js/ticket-template-utils.js', 'js/quotation-utils.js', 'js/template-transfer-utils.js']);
  const w = pagina.window;
  return { ...pagina, T: w.NorvekTemplateTransfer, ticket: w.NorvekPlantillaTicket, cot: w.NorvekCotizaciones };
}

test('an exported ticket design imports on another device as the same normalised template, logo included', () => {
  const origen = cargar();
  const guardada = origen.ticket.normalizarPlantilla({ anchoPapelMm: 58, fuentePx: 12, logoDataUrl: LOGO_PNG, mensajePie: 'Vuelva pronto' });
  const texto = origen.T.serializar('ticket-venta', guardada);
  assert.ok(texto.startsWith('{\n  "schema": "norvek-pro-template",\n  "version": 1,\n  "type": "ticket-venta",\n'), texto.slice(0, 120));
  assert.equal(JSON.parse(texto).exportedAt, new Date(origen.reloj.ahora()).toISOString());

  const destino = cargar();
  const importada = destino.T.extraer(texto, 'ticket-venta', destino.ticket.normalizarPlantilla);
  assert.deepEqual(simple(importada), simple(guardada));
  assert.equal(importada.logoDataUrl, LOGO_PNG);

  const cotizacion = origen.cot.normalizarPlantilla({ empresa: 'Bodega Sol', logoDataUrl: LOGO_PNG, logoAnchoMm: 40 });
  const deVuelta = destino.T.extraer(origen.T.serializar('cotizacion', cotizacion), 'cotizacion', destino.cot.normalizarPlantilla);
  assert.deepEqual(simple(deVuelta), simple(cotizacion));

  const paquete = origen.T.crearPaquete('cotizacion', 'no es un registro');
  assert.deepEqual(simple(paquete.template), {});
  assert.throws(() => origen.T.crearPaquete('factura', {}), { message: 'El tipo de plantilla no es compatible con Norvek Pro.' });
});

test('packages of the wrong kind, other schemas and non-templates are refused with their messages', () => {
  const { T, ticket, cot } = cargar();
  const paqueteTicket = T.serializar('ticket-venta', { fuentePx: 12 });
  const paqueteCot = T.serializar('cotizacion', { empresa: 'X' });
  const casos = [
    [paqueteTicket, 'cotizacion', 'Selecciona una plantilla de cotización.'],
    [paqueteCot, 'ticket-venta', 'Selecciona una plantilla de ticket de venta.'],
    [JSON.stringify({ schema: 'otra-app-config', type: 'ticket-venta', template: {} }), 'ticket-venta', 'El archivo pertenece a otro tipo de configuración.'],
    [JSON.stringify({ schema: null, template: {} }), 'ticket-venta', 'El archivo pertenece a otro tipo de configuración.'],
    ['[{"fuentePx": 12}]', 'ticket-venta', 'El archivo no contiene una plantilla válida.'],
    ['null', 'cotizacion', 'El archivo no contiene una plantilla válida.'],
    ['"texto"', 'cotizacion', 'El archivo no contiene una plantilla válida.'],
    [[], 'cotizacion', 'El archivo no contiene una plantilla válida.'],
    ['{"schema": ', 'ticket-venta', 'El archivo no contiene un JSON válido.'],
    ['', 'ticket-venta', 'El archivo no contiene un JSON válido.'],
    [paqueteTicket, 'factura', 'El tipo de plantilla no es compatible con Norvek Pro.'],
  ];
  for (const [contenido, tipo, mensaje] of casos) {
    assert.throws(() => T.extraer(contenido, tipo, ticket.normalizarPlantilla), { message: mensaje }, `${tipo}: ${String(contenido).slice(0, 60)}`);
  }
  // A bare template file is accepted and brought into range; members outside the template go.
  const suelta = T.extraer('\uFEFF{"fuentePx": 30, "separador": "dotted", "ajeno": 1}', 'ticket-venta', ticket.normalizarPlantilla);
  assert.deepEqual([suelta.fuentePx, suelta.separador, 'ajeno' in suelta], [14, 'dotted', false]);
  const enPaquete = T.extraer({ schema: 'norvek-pro-template', type: 'cotizacion', version: 99, template: { vigenciaDias: 400 } }, 'cotizacion', cot.normalizarPlantilla);
  assert.equal(enPaquete.vigenciaDias, 365);
});

test('logos that are GIF or not images do not survive an import; PNG does', () => {
  const { T, ticket, cot } = cargar();
  for (const [logo, esperado] of [
    ['data:image/gif;base64,R0lGODlhAQABAAAAACw=', ''],
    ['data:text/html;base64,PHNjcmlwdD4=', ''],
    ['https://imagenes.example/logo.png', ''],
    [LOGO_PNG, LOGO_PNG],
  ]) {
    for (const [tipo, normalizar] of [['ticket-venta', ticket.normalizarPlantilla], ['cotizacion', cot.normalizarPlantilla]]) {
      const importada = T.extraer(T.serializar(tipo, { logoDataUrl: logo }), tipo, normalizar);
      assert.equal(importada.logoDataUrl, esperado, `${tipo}: ${logo.slice(0, 30)}`);
    }
  }
});

test('files: nothing chosen, above 5 MB, unreadable, and a good one', async () => {
  const { T, ticket } = cargar();
  assert.equal(await T.leerArchivo(null, 'ticket-venta', ticket.normalizarPlantilla), null);

  let leido = false;
  const enorme = { size: 20 * 1024 * 1024, text: async () => { leido = true; return '{}'; } };
  await assert.rejects(T.leerArchivo(enorme, 'ticket-venta'), { message: 'La plantilla supera el límite de 5 MB.' });
  assert.equal(leido, false, 'a file above the limit is not read');
  await assert.rejects(T.leerArchivo({ size: T.LIMITE_BYTES + 1, text: async () => '{}' }, 'ticket-venta'), {
    message: 'La plantilla supera el límite de 5 MB.',
  });
  assert.throws(() => T.extraer(' '.repeat(T.LIMITE_BYTES) + '{}', 'ticket-venta'), { message: 'La plantilla supera el límite de 5 MB.' });

  await assert.rejects(
    T.leerArchivo({ size: 10, text: () => Promise.reject(new Error('NotReadableError')) }, 'ticket-venta'),
    { message: 'No se pudo leer el archivo seleccionado.' }
  );

  const archivo = new File([T.serializar('ticket-venta', { fuentePx: 9, logoDataUrl: LOGO_PNG })], T.NOMBRES_ARCHIVO['ticket-venta'], {
    type: 'application/json',
  });
  const plantilla = await T.leerArchivo(archivo, 'ticket-venta', ticket.normalizarPlantilla);
  assert.deepEqual([plantilla.fuentePx, plantilla.logoDataUrl], [9, LOGO_PNG]);
  await assert.rejects(T.leerArchivo(archivo, 'cotizacion'), { message: 'Selecciona una plantilla de cotización.' });
});

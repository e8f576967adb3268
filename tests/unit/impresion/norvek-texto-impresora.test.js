'use strict';
// What a receipt printer gets: the character table chosen on the device, the text in it, lines
// no wider than the paper, whole words, and the cut. Bytes of every printed document kind are
// kept as golden files (UPDATE_GOLDEN=1 rewrites them) and read back with the code-page
// library's own tables, not the page's code.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { cargarScripts, TEXTO_IMPRESORA } = require('../helpers/load-script');
const { leer } = require('../helpers/lector-escpos');
const { fila, cabecera } = require('../fixtures/ticket-filas');

const TABLAS = ['pc850', 'pc858', 'wpc1252', 'pc437', 'utf8'];

function pagina(localStorage = {}) {
  const escrito = [];
  const puerto = {
    readable: null,
    writable: null,
    getInfo: () => ({}),
    async open() {
      this.readable = {};
      this.writable = { getWriter: () => ({ write: async (b) => escrito.push(Buffer.from(b)), releaseLock() {} }) };
    },
  };
  const p = cargarScripts(
    ['js/norvek-storage.js', 'js/hora-lima.js', 'js/payment-utils.js', ...TEXTO_IMPRESORA, 'js/ticket-template-utils.js', 'js/pedidos-utils.js', 'js/label-commands.js', 'js/norvek-bluetooth.js'],
    {
      localStorage: { gsmac: 'webserial:0', norvekUsarBluetooth: 'true', ...localStorage },
      navigator: { serial: { getPorts: async () => [puerto] } },
      extras: { isSecureContext: true },
    }
  );
  p.escrito = escrito;
  p.bytes = () => {
    const b = Buffer.concat(escrito);
    escrito.length = 0;
    return b;
  };
  return p;
}

const S = pagina().window.NorvekTextoImpresora;

test('each table: the Spanish words go out as the table\'s bytes and read back the same', () => {
  const palabras = ['ARROZ AÑEJO X KG', 'MAÍZ', '¡Gracias!', 'N° 123', 'AZÚCAR'];
  // PC850 and PC858 share these letters; PC437 lacks Í and Ú, which print without the accent.
  const cp850 = ['4152524f5a2041a5454a4f2058204b47', '4d41d65a', 'ad4772616369617321', '4ef820313233', '415ae9434152'];
  const esperado = {
    pc850: [cp850, palabras],
    pc858: [cp850, palabras],
    wpc1252: [['4152524f5a2041d1454a4f2058204b47', '4d41cd5a', 'a14772616369617321', '4eb020313233', '415ada434152'], palabras],
    pc437: [['4152524f5a2041a5454a4f2058204b47', '4d41495a', 'ad4772616369617321', '4ef820313233', '415a55434152'], ['ARROZ AÑEJO X KG', 'MAIZ', '¡Gracias!', 'N° 123', 'AZUCAR']],
    utf8: [palabras.map((p) => Buffer.from(p).toString('hex')), palabras],
  };
  for (const tabla of TABLAS) {
    const [bytes, leido] = esperado[tabla];
    palabras.forEach((palabra, i) => {
      const b = Buffer.from(S.codificar(palabra, tabla));
      assert.strictEqual(b.toString('hex'), bytes[i], `${tabla} ${palabra}`);
      const comando = S.comandoTabla(tabla);
      const { texto } = leer(Buffer.concat([Buffer.from(comando), b]), { inicial: tabla === 'utf8' ? 'utf8' : 'cp437' });
      assert.strictEqual(texto, leido[i], `${tabla} ${palabra} read back`);
    });
  }
  assert.deepStrictEqual(TABLAS.map((t) => S.comandoTabla(t).join(' ')), ['27 116 2', '27 116 19', '27 116 16', '27 116 0', '']);
});

test('what a table lacks: accents go, emoji and other scripts go, nothing becomes a command or "?"', () => {
  const hostil = 'Piña 😀 ЧАЙ 茶 شاي Ğ ő ♥ • § ¶ “Don” – 10€\x1bp\x00\u200d\ufe0f\n';
  for (const tabla of ['pc850', 'pc858', 'wpc1252', 'pc437']) {
    const b = Buffer.from(S.codificar(hostil, tabla));
    for (const x of b) assert.ok(x === 0x0a || (x >= 0x20 && x !== 0x7f), `${tabla}: byte ${x}`);
    assert.ok(!b.includes(0x3f), `${tabla}: no "?"`);
    const { texto } = leer(Buffer.concat([Buffer.from(S.comandoTabla(tabla)), b]));
    const comillas = tabla === 'wpc1252' ? '“Don” – 10€' : '"Don" - 10';
    assert.ok(texto.startsWith('Piña ') && texto.includes(' G o ') && texto.includes(comillas), `${tabla}: ${texto}`);
    assert.doesNotMatch(texto, /[ЧАЙ茶شاي😀]/u, tabla);
  }
  // "§" and "¶" exist in PC850 at 0xF5 and 0xF4 (the library's own encode would give 0x15 and 0x14).
  assert.strictEqual(Buffer.from(S.codificar('§¶', 'pc850')).toString('hex'), 'f5f4');
  // The euro only where the table has it.
  assert.deepStrictEqual(['pc850', 'pc858', 'wpc1252'].map((t) => S.imprimible('10€', t)), ['10', '10€', '10€']);
  // UTF-8 printers get the Latin letters and signs as UTF-8, but no emoji or other scripts either.
  assert.strictEqual(S.imprimible(hostil, 'utf8'), 'Piña     Ğ ő  • § ¶ “Don” – 10€p\n');
});

test('the stored choices: unknown tables fall back to PC850, the cut to GS V', () => {
  const log = [];
  const p = pagina({ norvekTablaCaracteres: 'GB18030', norvekCorteTicket: 'serrucho' });
  p.window.norvekRegistrarLogServicio = (...a) => log.push(a);
  const T = p.window.NorvekTextoImpresora;
  assert.strictEqual(T.tablaActual().id, 'pc850');
  assert.strictEqual(T.corteActual().id, 'gsv');
  assert.deepStrictEqual(log.map((l) => l.slice(0, 3)), [['ADVERTENCIA', 'Tabla de caracteres desconocida; se usa PC850.', 'GB18030']]);
  assert.strictEqual(T.guardarTabla('WPC1252').id, 'wpc1252');
  assert.strictEqual(p.localStorage.getItem('norvekTablaCaracteres'), 'wpc1252');
  assert.strictEqual(T.guardarCorte('esci').id, 'esci');
  assert.deepStrictEqual([...T.corteActual().bytes], [0x1b, 0x69]);
  assert.strictEqual(pagina().window.NorvekTextoImpresora.tablaActual().id, 'pc850');
});

// ---------------------------------------------------------------- documents

const LETRAS = 'cuatrocientos treinta y cuatro con 80/100 soles';
const FILAS = [
  fila(Object.fromEntries(Array.from({ length: 72 }, (_, i) => [i, 'COL' + i]))),
  fila({ ...cabecera, 3: 'BODEGA DOÑA PEÑA E.I.R.L.', 18: '434.80', 25: '450.00', 21: LETRAS, 12: '368.47', 16: '66.33', 48: 'José Peña Ñahuis', 70: 'Jr. Ayacucho 456, Chorrillos', 31: 'ARROZ AÑEJO X KG BOLSA DE CINCUENTA KILOS', 41: '380.00', 58: '190.00', 66: '2.00' }),
  fila({ ...cabecera, 31: 'MAÍZ MORADO 🌽 SELECCIONADO ЧАЙ', 41: '24.80', 58: '6.20', 66: '4' }),
  fila({ ...cabecera, 31: 'AZÚCAR RUBIA CARTAVIO 1KG', 41: '30.00', 58: '3.00', 66: '10' }),
].join('¬');
const EMPRESA = { nombre: 'BODEGA DOÑA PEÑA', ruc: 'RUC : 20123456789', extraComprobante: 'N° 123 - Av. Grau' };
const AHORA = new Date('2027-01-04T20:36:00Z');

function documentos(p) {
  const W = p.window;
  const T = W.NorvekPlantillaTicket;
  const filas = T.filasTicket(FILAS);
  const plantilla = (papel) => ({ anchoPapelMm: papel, mensajePie: '¡Gracias por su compra, vuelva pronto!', textoEncabezado: 'N° 123 — Atención 24 h' });
  return {
    venta: async (papel) => {
      const texto = T.generarTextoEmision(filas, EMPRESA, { ahora: AHORA, serie: 'B001-00000456', columnas: papel === 58 ? 32 : 42, sitioConsulta: 'https://cpe.example/b' });
      await W.NorvekBluetooth.imprimirTexto(texto, { incluirLogo: true, corte: true });
      return texto;
    },
    plantilla: async (papel) => {
      const ticket = T.construirTicket(filas, { comprobantebuscar: 'B001-00000456' }, plantilla(papel), '');
      const texto = T.generarTextoTicketSerial(ticket, plantilla(papel));
      await W.NorvekBluetooth.imprimirTexto(texto, { incluirLogo: true });
      return texto;
    },
    cierre: async () => {
      const texto = W.NorvekPedidos.textoCierre({
        nombrecaja: 'CAJA 01', nombrevendedor: 'MARÍA PEÑA', nombrealmacen: 'ALMACÉN PRINCIPAL', fechaHora: '04/01/2027 15:36:33',
        entradas: [{ tipopago: 'EFECTIVO', total: '434.80' }, { tipopago: 'TARJETA DE CRÉDITO O DÉBITO', total: '12.00' }],
      });
      await W.NorvekBluetooth.imprimirTexto(texto, { incluirLogo: false, corte: true });
      return texto;
    },
    prueba: async () => {
      await W.NorvekBluetooth.imprimirPrueba();
    },
    etiqueta: async () => {
      await W.NorvekBluetooth.imprimirEtiquetaCodigo('775123456789', '¡Oferta! Azúcar 1 kg', 1, 'barras', { perfilImpresora: 'escpos' });
    },
  };
}

function dorado(nombre, bytes) {
  const archivo = path.join(__dirname, '..', 'fixtures', 'impresion', nombre);
  if (process.env.UPDATE_GOLDEN === '1') {
    fs.mkdirSync(path.dirname(archivo), { recursive: true });
    fs.writeFileSync(archivo, bytes);
  }
  assert.strictEqual(bytes.toString('hex'), fs.readFileSync(archivo).toString('hex'), `bytes differ from ${nombre}`);
}

// PC437 has Ñ, ñ and é but no Á, Í, Ó, Ú: those print as the plain letter. WPC1252 and UTF-8
// have the long dash; the DOS tables print a hyphen for it.
function comoImprime(trozo, tabla) {
  if (tabla === 'pc437') return trozo.replace(/[ÁÍÓÚ]/g, (c) => c.normalize('NFD')[0]);
  if (tabla === 'utf8' || tabla === 'wpc1252') return trozo.replace('N° 123 - Atención', 'N° 123 — Atención');
  return trozo;
}

test('golden bytes of every document kind, paper and table, read back as Spanish text', async () => {
  for (const tabla of TABLAS) {
    const p = pagina({ norvekTablaCaracteres: tabla });
    const d = documentos(p);
    const casos = [
      ['venta-58', () => d.venta(58), true],
      ['venta-80', () => d.venta(80), true],
      ['plantilla-58', () => d.plantilla(58), false],
      ['plantilla-80', () => d.plantilla(80), false],
      ['cierre', d.cierre, true],
      ['prueba', d.prueba, false],
      ['etiqueta', d.etiqueta, false],
    ];
    for (const [tipo, imprimir, corta] of casos) {
      const nombre = `${tipo}-${tabla}.bin`;
      await imprimir();
      const bytes = p.bytes();
      dorado(nombre, bytes);
      const { texto, comandos } = leer(bytes, { inicial: tabla === 'utf8' ? 'utf8' : 'cp437' });
      // ESC @ then the table; the sale and the closing end with the GS V cut.
      assert.deepStrictEqual(comandos.slice(0, tabla === 'utf8' ? 1 : 2), tabla === 'utf8' ? ['ESC @'] : ['ESC @', `ESC t ${S.tabla(tabla).n}`], nombre);
      assert.strictEqual(comandos.at(-1) === 'GS V 66 0', corta, `${nombre}: ${comandos.at(-1)}`);
      const venta = ['\nMAÍZ MORADO  SELECCIONADO\n', '\nAZÚCAR RUBIA CARTAVIO 1KG\n', 'José Peña Ñahuis', 'N° 123 - Av. Grau'];
      const plantilla = ['BODEGA DOÑA PEÑA E.I.R.L.', '10 x AZÚCAR RUBIA CARTAVIO 1KG', 'N° 123 - Atención 24 h', 'Cliente: José Peña Ñahuis'];
      const esperado = {
        'venta-58': [...venta, '\nARROZ AÑEJO X KG BOLSA DE\nCINCUENTA KILOS\n', '\nSON : CUATROCIENTOS TREINTA Y\nCUATRO CON 80/100 SOLES\n'],
        'venta-80': [...venta, '\nARROZ AÑEJO X KG BOLSA DE CINCUENTA KILOS\n', '\nSON : CUATROCIENTOS TREINTA Y CUATRO CON\n80/100 SOLES\n'],
        'plantilla-58': [...plantilla, '\n ¡Gracias por su compra, vuelva\n            pronto!'],
        'plantilla-80': [...plantilla, '\n  ¡Gracias por su compra, vuelva pronto!'],
        cierre: ['MARÍA PEÑA', 'ALMACÉN PRINCIPAL', 'Fecha y hora :\n04/01/2027 15:36:33\n', 'TARJETA DE CRÉDITO O DÉBITO:'],
        prueba: ['Prueba de ticketera Bluetooth'],
        etiqueta: ['¡Oferta! Azúcar 1 kg'],
      }[tipo];
      for (const trozo of esperado) {
        const visto = comoImprime(trozo, tabla);
        assert.ok(texto.includes(visto), `${nombre}: "${visto}" in\n${texto}`);
      }
      assert.doesNotMatch(texto, /[🌽ЧАЙ]/u, nombre);
    }
  }
});

test('58 mm: no line over 32 printed glyphs, no word cut, whatever the table', async () => {
  for (const tabla of TABLAS) {
    const p = pagina({ norvekTablaCaracteres: tabla });
    const d = documentos(p);
    for (const [tipo, imprimir] of [['venta', () => d.venta(58)], ['plantilla', () => d.plantilla(58)], ['cierre', d.cierre]]) {
      const texto = await imprimir();
      const { texto: impreso } = leer(p.bytes(), { inicial: tabla === 'utf8' ? 'utf8' : 'cp437' });
      for (const linea of impreso.split('\n')) assert.ok([...linea].length <= 32, `${tabla} ${tipo}: ${linea.length} "${linea}"`);
      // Every word of the amount in words and of the names is whole on some line.
      const palabras = texto.split(/\s+/).filter(Boolean);
      for (const palabra of ['CUATROCIENTOS', 'TREINTA', 'CINCUENTA', 'KILOS', 'SELECCIONADO', 'CARTAVIO', 'vuelva', 'pronto!', 'Chorrillos', 'PRINCIPAL']) {
        if (texto.toUpperCase().includes(palabra.toUpperCase())) assert.ok(palabras.some((w) => w.toUpperCase() === palabra.toUpperCase() || w.toUpperCase() === palabra.toUpperCase() + ','), `${tabla} ${tipo}: ${palabra}`);
      }
    }
  }
});

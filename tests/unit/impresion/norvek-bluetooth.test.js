'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { cargarScripts, TEXTO_IMPRESORA } = require('../helpers/load-script');

// A serial port that records every write, as the page's Web Serial sees it.
function puertoFalso(info = {}) {
  const escrito = [];
  const puerto = {
    escrito,
    abiertoCon: null,
    readable: null,
    writable: null,
    getInfo: () => info,
    async open(op) {
      this.abiertoCon = op;
      this.readable = {};
      this.writable = {
        getWriter: () => ({ write: async (b) => escrito.push(Buffer.from(b)), releaseLock() {} }),
      };
    },
    async close() {
      this.readable = null;
      this.writable = null;
    },
  };
  return puerto;
}

function pagina({ puertos = [], localStorage = {}, extras = {} } = {}) {
  const alertas = [];
  const p = cargarScripts(['js/norvek-storage.js', ...TEXTO_IMPRESORA, 'js/ticket-template-utils.js', 'js/norvek-bluetooth.js'], {
    localStorage,
    navigator: { serial: { getPorts: async () => puertos, requestPort: async () => puertos[0] } },
    extras: { isSecureContext: true, norvekMostrarAlerta: (m, t) => alertas.push([t, m]), ...extras },
  });
  p.alertas = alertas;
  return p;
}

const hex = (b) => Buffer.concat(b).toString('hex');

test('logo size on the paper', () => {
  const B = pagina().window.NorvekBluetooth;
  for (const [plantilla, img, esperado] of [
    [{ anchoPapelMm: 80, logoAnchoMm: 24 }, [100, 100], { ancho: 173, bytesPorFila: 22, alto: 173 }],
    [{ anchoPapelMm: 58, logoAnchoMm: 24 }, [100, 100], { ancho: 159, bytesPorFila: 20, alto: 159 }],
    [{ anchoPapelMm: 80, logoAnchoMm: 12 }, [500, 220], { ancho: 115, bytesPorFila: 15, alto: 51 }],
    [{ anchoPapelMm: 58, logoAnchoMm: 45 }, [200, 100], { ancho: 298, bytesPorFila: 38, alto: 149 }],
    [{ anchoPapelMm: 58, logoAnchoMm: 58 }, [10, 20], { ancho: 384, bytesPorFila: 48, alto: 768 }],
    [{ anchoPapelMm: 80 }, [300, 1], { ancho: 173, bytesPorFila: 22, alto: 1 }],
    [{ anchoPapelMm: 58, logoAnchoMm: 5 }, [10, 10], { ancho: 77, bytesPorFila: 10, alto: 77 }],
  ]) {
    assert.deepStrictEqual({ ...B.dimensionesLogo(img[0], img[1], plantilla) }, esperado, JSON.stringify([plantilla, img]));
  }
});

test('raster: pixel threshold, alpha and bit order', () => {
  const B = pagina().window.NorvekBluetooth;
  // 16 × 2 canvas (2 bytes per row). Row 0: black, threshold edges, transparent black.
  const px = [];
  const pon = (r, g, b, a) => px.push(r, g, b, a);
  pon(0, 0, 0, 255); // black -> bit
  pon(164, 164, 164, 255); // luminance 164 -> bit
  pon(165, 165, 165, 255); // 165 -> no bit
  pon(0, 0, 0, 40); // alpha 40 -> no bit
  pon(0, 0, 0, 41); // alpha 41 -> bit
  pon(255, 0, 0, 255); // red: 76.2 -> bit
  pon(0, 255, 0, 255); // green: 149.7 -> bit
  pon(0, 0, 255, 255); // blue: 29 -> bit
  for (let i = 0; i < 7; i++) pon(255, 255, 255, 255);
  pon(10, 10, 10, 255); // last pixel of the row -> lowest bit of byte 2
  for (let i = 0; i < 16; i++) pon(255, 255, 255, 255);
  const r = Buffer.from(B.rasterGsV0(Uint8ClampedArray.from(px), 2, 2));
  assert.strictEqual(r.toString('hex'), '1d763000' + '0200' + '0200' + 'cf01' + '0000');
  const grande = B.rasterGsV0(new Uint8ClampedArray(300 * 8 * 4 * 300), 300, 300);
  assert.deepStrictEqual([...grande.subarray(4, 8)], [44, 1, 44, 1]);
});

test('a print: ESC @, the table of the device, the text in it, then the cut of the device', async () => {
  const texto = 'Año ñ|¬\n\x1Bi😀';
  const cp850 = '41a46f20a47caa0a69';
  for (const [almacen, opciones, esperado] of [
    // No choice stored: PC850 and the GS V 66 cut, which feeds to the cutter itself.
    [{}, { corte: true }, '1b40' + '1b7402' + cp850 + '1d564200'],
    [{ norvekTablaCaracteres: 'pc858', norvekCorteTicket: 'gsv' }, { corte: true }, '1b40' + '1b7413' + cp850 + '1d564200'],
    [{ norvekTablaCaracteres: 'wpc1252' }, { corte: true }, '1b40' + '1b7410' + '41f16f20f17cac0a69' + '1d564200'],
    // Without the cut option (the test print, the preview): the three feeds.
    [{ norvekTablaCaracteres: 'pc437' }, {}, '1b40' + '1b7400' + cp850 + '0a0a0a'],
    // ESC i for the printers that need it, followed by the three feeds as before.
    [{ norvekCorteTicket: 'esci' }, { corte: true }, '1b40' + '1b7402' + cp850 + '1b69' + '0a0a0a'],
    // UTF-8: no table command and the text's UTF-8 as always (the emoji left out there too).
    [{ norvekTablaCaracteres: 'utf8', norvekCorteTicket: 'esci' }, { corte: true }, '1b40' + Buffer.from('Año ñ|¬\ni').toString('hex') + '1b69' + '0a0a0a'],
    [{ norvekTablaCaracteres: 'utf8' }, {}, '1b40' + Buffer.from('Año ñ|¬\ni').toString('hex') + '0a0a0a'],
  ]) {
    const puerto = puertoFalso();
    const p = pagina({ puertos: [puerto], localStorage: { gsmac: 'webserial:0', norvekUsarBluetooth: 'true', ...almacen } });
    await p.window.NorvekBluetooth.imprimirTexto(texto, opciones);
    assert.strictEqual(puerto.abiertoCon.baudRate, 9600);
    assert.strictEqual(hex(puerto.escrito), esperado, JSON.stringify(almacen));
  }
});

test('an unknown stored table prints in PC850 and says so in the service log once', async () => {
  const log = [];
  const puerto = puertoFalso();
  const p = pagina({
    puertos: [puerto],
    localStorage: { gsmac: 'webserial:0', norvekTablaCaracteres: 'cp866' },
    extras: { norvekRegistrarLogServicio: (...a) => log.push(a) },
  });
  await p.window.NorvekBluetooth.imprimirTexto('AÑO');
  await p.window.NorvekBluetooth.imprimirTexto('AÑO');
  assert.strictEqual(hex(puerto.escrito), ('1b40' + '1b7402' + '41a54f' + '0a0a0a').repeat(2));
  assert.deepStrictEqual(log, [['ADVERTENCIA', 'Tabla de caracteres desconocida; se usa PC850.', 'cp866', 'NorvekTextoImpresora']]);
});

test('with a template logo the frame carries the raster', async () => {
  const puerto = puertoFalso();
  class ImagenFalsa {
    set src(v) {
      this.naturalWidth = 200;
      this.naturalHeight = 100;
      Promise.resolve().then(() => (v.includes('roto') ? this.onerror() : this.onload()));
    }
  }
  const lienzo = {
    getContext: () => ({ fillRect() {}, drawImage() {}, getImageData: (x, y, w, h) => ({ data: new Uint8ClampedArray(w * h * 4) }) }),
  };
  const documento = { getElementById: () => null, createElement: () => lienzo };
  const plantilla = { anchoPapelMm: 80, logoAnchoMm: 24, logoDataUrl: 'data:image/png;base64,AAAA' };
  const p = pagina({
    puertos: [puerto],
    localStorage: { gsmac: 'webserial:0', norvekPlantillaTicketV1: JSON.stringify(plantilla) },
    extras: { Image: ImagenFalsa },
  });
  p.window.document = documento;
  await p.window.NorvekBluetooth.imprimirTexto('T');
  const todo = Buffer.concat(puerto.escrito);
  const cab = '1b40' + '1b7402' + '1b6101' + '1d763000' + '1600' + '5700';
  assert.strictEqual(todo.subarray(0, 16).toString('hex'), cab);
  assert.strictEqual(todo.length, 8 + 8 + 22 * 87 + 4 + 1 + 3);
  assert.strictEqual(todo.subarray(16 + 22 * 87).toString('hex'), '0a1b6100' + '54' + '0a0a0a');
  // Without the logo option only the initialise command precedes the text.
  puerto.escrito.length = 0;
  await p.window.NorvekBluetooth.imprimirTexto('T', { incluirLogo: false });
  assert.strictEqual(hex(puerto.escrito), '1b401b7402540a0a0a');
  // A logo that cannot be read is skipped and the ticket still prints.
  p.localStorage.setItem('norvekPlantillaTicketV1', JSON.stringify({ ...plantilla, logoDataUrl: 'data:image/png;base64,roto' }));
  puerto.escrito.length = 0;
  await p.window.NorvekBluetooth.imprimirTexto('T');
  assert.strictEqual(hex(puerto.escrito), '1b401b74021b6101' + '0a1b6100' + '540a0a0a');
});

test('stored device problems give their messages', async () => {
  for (const [almacen, puertos, mensaje] of [
    [{ gsmac: 'webserial:3' }, [puertoFalso(), puertoFalso()], 'El navegador ya no reconoce ese puerto. Autoriza nuevamente la impresora.'],
    [{ gsmac: 'principal1' }, [], 'Configura y conecta una ticketera Bluetooth antes de imprimir.'],
    [{ gsmac: '0' }, [], 'Configura y conecta una ticketera Bluetooth antes de imprimir.'],
    [{}, [], 'Configura y conecta una ticketera Bluetooth antes de imprimir.'],
    [{ gsmac: 'webserial:x' }, [], 'La impresora web seleccionada no es válida.'],
    [
      { gsmac: '00:11:22:33:44:55' },
      [],
      'Esta ticketera no es un puerto serial. Empareja la impresora en el sistema operativo, pulsa Activar / autorizar y selecciona su puerto serial.',
    ],
  ]) {
    const p = pagina({ puertos, localStorage: almacen });
    await assert.rejects(p.window.NorvekBluetooth.imprimirTexto('x'), { message: mensaje }, JSON.stringify(almacen));
  }
});

test('named mode from the dialog', async () => {
  const p = pagina({ localStorage: { gsmac: 'webserial:0', norvekUsarBluetooth: 'true', norvekBluetoothNombre: 'X' } });
  await p.window.NorvekBluetooth.usarTicketeraPorNombre('   ');
  assert.deepStrictEqual(p.alertas, [['Bluetooth', 'Ingresa el nombre de la ticketera antes de guardar.']]);
  assert.strictEqual(p.localStorage.getItem('norvekUsarBluetooth'), 'true');
  // A pasted name of 1.5 MB would make every emission body too large: refused, nothing stored.
  await p.window.NorvekBluetooth.usarTicketeraPorNombre('x'.repeat(1.5 * 1024 * 1024));
  assert.match(p.alertas[1][1], /^El nombre de la ticketera admite hasta 100 caracteres; el ingresado tiene 1572864\. No se guardó\.$/);
  assert.strictEqual(p.localStorage.getItem('nombreticketera'), null);
  assert.strictEqual(p.localStorage.getItem('norvekUsarBluetooth'), 'true');
  await p.window.NorvekBluetooth.usarTicketeraPorNombre(' caja|1"¬ ');
  const s = p.localStorage.volcar();
  assert.deepStrictEqual(
    [s.nombreticketera, s.gsmac, s.norvekUsarBluetooth, s.norvekTicketeraModo, s.norvekBluetoothNombre],
    ['caja1', 'caja1', 'false', 'nombre', undefined]
  );
  // An emptied field forgets the name: no job goes to that printer any more.
  await p.window.NorvekBluetooth.usarTicketeraPorNombre('');
  const sin = p.localStorage.volcar();
  assert.deepStrictEqual([sin.nombreticketera, sin.gsmac, sin.norvekTicketeraModo], [undefined, undefined, undefined]);
  assert.strictEqual(p.alertas.length, 2, 'clearing is not an error');
});

// The printer dialog's selector and status box, as the page's document holds them.
function dialogo(p) {
  const sel = { value: '', children: [], appendChild(o) { this.children.push(o); }, removeChild(o) { this.children.splice(this.children.indexOf(o), 1); }, get firstChild() { return this.children[0]; } };
  const estadoCaja = { textContent: '', className: '' };
  p.window.document = {
    getElementById: (id) => ({ cboticketera: sel, estadoBluetoothNorvek: estadoCaja })[id] || null,
    createElement: () => ({ dataset: {} }),
  };
  return { sel, estadoCaja };
}

test('serial ports are listed with their USB ids and, in the desktop shell, where they are', async () => {
  const p = pagina({
    puertos: [
      puertoFalso({ usbVendorId: 0x0416, usbProductId: 0x5011 }), // a browser: USB ids only
      puertoFalso({}),
      puertoFalso({ usbVendorId: 0x0416, usbProductId: 0x5011, devicePath: '/dev/ttyUSB0', deviceName: 'POS-80' }),
      puertoFalso({ devicePath: '/dev/rfcomm0' }),
      puertoFalso({ devicePath: '/dev/rfcomm1', deviceName: '  ' }),
    ],
    localStorage: { gsmac: 'webserial:1' },
  });
  const { sel, estadoCaja } = dialogo(p);
  await p.window.NorvekBluetooth.listar();
  assert.deepStrictEqual(sel.children.map((o) => [o.value, o.textContent, o.dataset.nombre]), [
    ['', 'Seleccione una ticketera', undefined],
    ['webserial:0', 'Impresora web 1 · USB 0416:5011', 'Impresora web 1'],
    ['webserial:1', 'Impresora web 2 · Puerto serial autorizado', 'Impresora web 2'],
    ['webserial:2', 'Impresora web 3 · USB 0416:5011 (POS-80, /dev/ttyUSB0)', 'Impresora web 3'],
    ['webserial:3', 'Impresora web 4 · Puerto serial autorizado (/dev/rfcomm0)', 'Impresora web 4'],
    ['webserial:4', 'Impresora web 5 · Puerto serial autorizado (/dev/rfcomm1)', 'Impresora web 5'],
  ]);
  assert.strictEqual(sel.value, 'webserial:1');
  assert.strictEqual(estadoCaja.textContent, '5 impresoras disponibles. Selecciona una y pulsa Conectar.');
});

test('authorising a port selects it in the dialog; cancelling the chooser shows its message', async () => {
  const [a, b, nuevo] = [puertoFalso({ devicePath: '/dev/ttyS0' }), puertoFalso({ devicePath: '/dev/ttyS1' }), puertoFalso({ devicePath: '/dev/ttyUSB0' })];
  for (const [autorizados, elegido, seleccion, opciones] of [
    [[a, b], nuevo, 'webserial:2', 4], // new: not yet among the authorised ports
    [[a, b, nuevo], nuevo, 'webserial:2', 4],
    [[a, b], b, 'webserial:1', 3], // chosen again while another is stored
  ]) {
    const p = pagina({ puertos: autorizados, localStorage: { gsmac: 'webserial:0' } });
    p.window.navigator.serial.requestPort = async () => elegido;
    const { sel } = dialogo(p);
    await p.window.NorvekBluetooth.activar();
    assert.strictEqual(sel.value, seleccion);
    assert.strictEqual(sel.children.length, opciones);
    assert.deepStrictEqual(p.alertas, []);
  }

  const p = pagina({ puertos: [a] });
  p.window.navigator.serial.requestPort = async () => {
    throw Object.assign(new Error('No se eligió ningún puerto serial.'), { name: 'NotFoundError' });
  };
  const { estadoCaja } = dialogo(p);
  await p.window.NorvekBluetooth.activar();
  assert.deepStrictEqual(p.alertas, [['Bluetooth', 'No se eligió ningún puerto serial.']]);
  assert.strictEqual(estadoCaja.textContent, 'No se eligió ningún puerto serial.');
  assert.match(estadoCaja.className, /alert-danger/);
});

'use strict';
// Label designer end to end: a stock row opens it, the design is dragged and remembered on the
// device, and the serial printer (Web Serial faked by an init script) receives, copy after copy,
// exactly the bytes of the golden label files.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const { AJUSTES, RAIZ, esperarMostrado, iniciarEntorno, leerAlmacen } = require('./harness');

let entorno;
test.before(async () => {
  entorno = await iniciarEntorno();
});
test.after(async () => {
  if (entorno) await entorno.cerrar();
});

const dorado = (nombre) => fs.readFileSync(path.join(RAIZ, 'tests', 'unit', 'fixtures', 'etiquetas', nombre));

// The sale screen of a device whose labels go to the faked serial printer.
const abrir = (sesion = {}) => entorno.abrirPuntoVenta({ impresora: true, sesion: { norvekUsarBluetooth: 'true', gsmac: 'webserial:0', ...sesion } });

// The stock list's row action calls the designer by its name on the root view.
// Waits until the dialog is fully shown, so that the blocks no longer move under the pointer.
const abrirDisenador = (pagina, fila) =>
  esperarMostrado(pagina, 'modalEtiquetaQrInventario', () => pagina.evaluate((f) => window.appOstravin.AbrirEtiquetaQr(f), fila));

const escrituras = (pagina) => pagina.evaluate(() => window.__escrituras.map((b) => b.slice()));
const disenoGuardado = async (pagina) => JSON.parse((await leerAlmacen(pagina)).norvekEtiquetaDiseno || 'null');

test('TSPL barcode label: three copies of the golden bytes; the status and the stored design follow', async () => {
  const { contexto, pagina, errores } = await abrir();
  try {
    await abrirDisenador(pagina, { codigoProducto: '775123456789', cdescripcion: 'ARROZ COSTEÑO 1 KG' });
    assert.strictEqual(await pagina.inputValue('#etiquetaQrFormato'), 'barras', 'a 12-digit code opens as a barcode');
    assert.strictEqual(await pagina.inputValue('#etiquetaQrContenido'), '775123456789');
    assert.match(await pagina.textContent('#etiquetaQrEstado'), /Ticketera Bluetooth configurada/);
    // The preview drew the barcode on the device.
    await pagina.waitForFunction(() => document.querySelectorAll('#etiquetaQrBarras rect').length > 10);

    // An empty text prints the default label text, and the preview says so.
    await pagina.fill('#etiquetaQrTexto', '');
    assert.strictEqual((await pagina.textContent('#etiquetaQrBloqueTexto')).trim(), AJUSTES.LABEL_DEFAULT_TEXT);
    await pagina.fill('#etiquetaQrTexto', 'Arroz Costeño 1 kg');
    await pagina.locator('#etiquetaQrTexto').blur();
    await pagina.fill('#etiquetaQrCantidad', '3');
    assert.strictEqual((await pagina.textContent('#btnImprimirEtiquetaQr')).trim(), 'Imprimir 3 etiquetas');
    await pagina.click('#btnImprimirEtiquetaQr');
    await pagina.locator('#etiquetaQrEstado', { hasText: '3 etiquetas enviadas correctamente.' }).waitFor();

    const esperado = dorado('tspl-barras-12.bin').toString('hex');
    assert.deepStrictEqual((await escrituras(pagina)).map((b) => Buffer.from(b).toString('hex')), [esperado, esperado, esperado]);
    const d = await disenoGuardado(pagina);
    assert.deepStrictEqual([d.texto, d.perfilImpresora, d.posCodigo, d.dimCodigo], ['Arroz Costeño 1 kg', 'tspl203', { x: 12, y: 8 }, { ancho: 62, alto: 42 }]);
    assert.deepStrictEqual(errores, []);
  } finally {
    await contexto.close();
  }
});

test('ESC/POS large text, quantity 250 prints 100 copies; a dragged code stops at the label edge and is remembered', async () => {
  const { contexto, pagina } = await abrir();
  try {
    await abrirDisenador(pagina, { codigoProducto: '775123456789', cdescripcion: 'ARROZ' });
    await pagina.waitForFunction(() => document.querySelectorAll('#etiquetaQrBarras rect').length > 10);
    // Dragging the code block far to the right: 62 % wide, so x stops at 38.
    const bloque = await pagina.locator('#etiquetaQrBloqueCodigo').boundingBox();
    const lienzo = await pagina.locator('#etiquetaQrLienzo').boundingBox();
    await pagina.mouse.move(bloque.x + 10, bloque.y + 10);
    await pagina.mouse.down();
    await pagina.mouse.move(lienzo.x + lienzo.width + 200, bloque.y + 10, { steps: 5 });
    await pagina.mouse.up();
    const movido = (await disenoGuardado(pagina)).posCodigo;
    assert.strictEqual(movido.x, 38);
    assert.ok(Math.abs(movido.y - 8) < 1, `a horizontal drag keeps the height (y ${movido.y})`);
    await pagina.click('text=Restablecer posición');
    assert.deepStrictEqual((await disenoGuardado(pagina)).posCodigo, { x: 12, y: 8 });

    await pagina.selectOption('#etiquetaQrPerfil', 'escpos');
    await pagina.selectOption('#etiquetaQrTamano', '2');
    await pagina.fill('#etiquetaQrTexto', 'Arroz Costeño 1 kg');
    await pagina.locator('#etiquetaQrTexto').blur();
    await pagina.fill('#etiquetaQrCantidad', '250');
    await pagina.click('#btnImprimirEtiquetaQr');
    await pagina.locator('#etiquetaQrEstado', { hasText: '100 etiquetas enviadas correctamente.' }).waitFor();
    assert.strictEqual(await pagina.inputValue('#etiquetaQrCantidad'), '100');
    const todas = await escrituras(pagina);
    assert.strictEqual(todas.length, 100);
    const esperado = dorado('escpos-barras-12.bin').toString('hex');
    assert.ok(todas.every((b) => Buffer.from(b).toString('hex') === esperado), 'every copy is the golden ESC/POS label');

    // A later opening on this device starts from the saved design.
    await pagina.reload();
    await pagina.waitForSelector('html[data-norvek-listo="1"]');
    await abrirDisenador(pagina, { codigoProducto: '775123456789', cdescripcion: 'ARROZ' });
    assert.deepStrictEqual(
      [await pagina.inputValue('#etiquetaQrPerfil'), await pagina.inputValue('#etiquetaQrTamano'), await pagina.inputValue('#etiquetaQrTexto')],
      ['escpos', '2', 'Arroz Costeño 1 kg']
    );
  } finally {
    await contexto.close();
  }
});

test('contents a barcode cannot carry open as QR; the barcode choice falls back with its notice; a row without name is refused', async () => {
  const { contexto, pagina } = await abrir();
  try {
    for (const codigo of ['PIÑA-01', 'A'.repeat(27)]) {
      await abrirDisenador(pagina, { codigoProducto: codigo, cdescripcion: 'PIÑA' });
      assert.strictEqual(await pagina.inputValue('#etiquetaQrFormato'), 'qr', codigo);
      // The QR preview is drawn on the device, no outside service.
      await pagina.waitForFunction(() => /^data:image\/gif;base64,/.test(document.getElementById('etiquetaQrImagen').src));
      await pagina.selectOption('#etiquetaQrFormato', 'barras');
      assert.strictEqual(await pagina.inputValue('#etiquetaQrFormato'), 'qr');
      assert.strictEqual(
        (await pagina.textContent('#etiquetaQrEstado')).trim(),
        'El código no cabe o tiene caracteres no válidos para barras de 50 mm; se usará QR.'
      );
      await pagina.locator('#modalEtiquetaQrInventario .btn-close').click();
      await pagina.waitForSelector('#modalEtiquetaQrInventario', { state: 'hidden' });
    }
    assert.deepStrictEqual(await escrituras(pagina), []);

    await pagina.evaluate(() => window.appOstravin.AbrirEtiquetaQr({ codigoProducto: '12' }));
    await pagina.locator('#norvekAlertVisual.norvek-alert-visible', { hasText: 'El producto necesita código y nombre para generar el QR.' }).waitFor();
  } finally {
    await contexto.close();
  }
});

// The code block and the text block of the preview, in pixels of the page.
const bloques = (pagina) =>
  pagina.evaluate(() => {
    const caja = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { arriba: r.top, abajo: r.bottom };
    };
    return { codigo: caja('etiquetaQrBloqueCodigo'), texto: caja('etiquetaQrBloqueTexto') };
  });

test('the default QR layout keeps its text clear of the code; a print without a printer says so beside the button', async () => {
  // No serial port at all: the cashier never chose a printer.
  const { contexto, pagina } = await entorno.abrirPuntoVenta({ sesion: { norvekUsarBluetooth: 'true' } });
  try {
    for (const [ancho, alto] of [[1280, 800], [960, 640]]) {
      await pagina.setViewportSize({ width: ancho, height: alto });
      await abrirDisenador(pagina, { codigoProducto: '7750000000024', cdescripcion: 'GALLETA' });
      await pagina.selectOption('#etiquetaQrFormato', 'qr');
      for (const paso of ['format', 'reset', 'scale 3']) {
        if (paso === 'reset') await pagina.click('text=Restablecer posición');
        if (paso === 'scale 3') {
          await pagina.fill('#etiquetaQrEscala', '3');
          await pagina.dispatchEvent('#etiquetaQrEscala', 'input');
          await pagina.dispatchEvent('#etiquetaQrEscala', 'change');
        }
        await pagina.waitForTimeout(100);
        const b = await bloques(pagina);
        assert.ok(b.codigo.abajo <= b.texto.arriba + 0.5, `${ancho}px, ${paso}: code ends at ${b.codigo.abajo}, text starts at ${b.texto.arriba}`);
      }
      await pagina.click('#btnImprimirEtiquetaQr');
      await pagina.waitForFunction(() => !document.getElementById('btnImprimirEtiquetaQr').disabled && !/Enviando/.test(document.getElementById('etiquetaQrEstado').textContent));
      const estado = await pagina.evaluate(() => {
        const el = document.getElementById('etiquetaQrEstado');
        const r = el.getBoundingClientRect();
        return { texto: el.textContent.trim(), enPie: Boolean(el.closest('.modal-footer')), visible: r.top >= 0 && r.bottom <= window.innerHeight };
      });
      assert.ok(estado.enPie && estado.visible, `${ancho}px: ${JSON.stringify(estado)}`);
      assert.doesNotMatch(estado.texto, /enviada\(s\) correctamente/);
      await pagina.locator('#modalEtiquetaQrInventario .btn-close').click();
      await pagina.waitForSelector('#modalEtiquetaQrInventario', { state: 'hidden' });
    }
  } finally {
    await contexto.close();
  }
});

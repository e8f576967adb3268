'use strict';
// The printer transport's label print: every copy is one write of the label's bytes, and a label
// the checks refuse neither connects nor writes anything.
const test = require('node:test');
const assert = require('node:assert');
const { cargarScripts, TEXTO_IMPRESORA } = require('../helpers/load-script');

function pagina() {
  const escrito = [];
  let aperturas = 0;
  const puerto = {
    readable: null,
    writable: null,
    getInfo: () => ({}),
    async open() {
      aperturas += 1;
      this.readable = {};
      this.writable = { getWriter: () => ({ write: async (b) => escrito.push(Buffer.from(b)), releaseLock() {} }) };
    },
    async close() {},
  };
  const p = cargarScripts(['js/norvek-storage.js', ...TEXTO_IMPRESORA, 'js/label-commands.js', 'js/norvek-bluetooth.js'], {
    localStorage: { gsmac: 'webserial:0', norvekUsarBluetooth: 'true' },
    navigator: { serial: { getPorts: async () => [puerto], requestPort: async () => puerto } },
    extras: { isSecureContext: true },
  });
  return { BT: p.window.NorvekBluetooth, E: p.window.NorvekEtiquetaComandos, escrito, aperturas: () => aperturas };
}

test('each copy is written once as the label bytes; the copies are capped at 100', async () => {
  for (const [cantidad, copias] of [[3, 3], ['250', 100], ['abc', 1]]) {
    const { BT, E, escrito } = pagina();
    const diseno = { perfilImpresora: 'escpos' };
    assert.strictEqual(await BT.imprimirEtiquetaCodigo('775123456789', 'Arroz', cantidad, 'barras', diseno), copias);
    const bloque = Buffer.from(E.construirEtiqueta('775123456789', 'Arroz', 1, 'barras', diseno).bloque);
    assert.strictEqual(escrito.length, copias, String(cantidad));
    assert.ok(escrito.every((b) => b.equals(bloque)));
  }
});

test('imprimirEtiquetaQr prints the QR format; refused labels neither connect nor write', async () => {
  const qr = pagina();
  await qr.BT.imprimirEtiquetaQr('Piña dulce', '', 1, {});
  assert.strictEqual(qr.escrito[0].toString('latin1').split('\r\n')[4].slice(0, 7), 'QRCODE ');

  // [content, format, message]
  for (const [contenido, formato, mensaje] of [
    ['  ', 'qr', 'No hay código para imprimir en el QR.'],
    ['PIÑA€', 'barras', 'El código de barras admite letras, números y signos básicos. Elige QR para este producto.'],
    ['A'.repeat(27), 'barras', 'El texto no cabe en una etiqueta de 50 mm como código de barras. Selecciona QR para imprimirlo completo.'],
    ['x'.repeat(701), 'qr', 'El contenido del QR es demasiado largo para la etiqueta.'],
  ]) {
    const p = pagina();
    await assert.rejects(p.BT.imprimirEtiquetaCodigo(contenido, 'T', 5, formato, {}), { message: mensaje });
    assert.deepStrictEqual([p.aperturas(), p.escrito.length], [0, 0], contenido.slice(0, 10));
  }
});

// Injected into every page of the window: a shop's day in one window. __VENTAS__ sales with
// varied products (from the cards and from bulk adds), quantities, payments (exact cash, card,
// a mixed split) and documents (ticket, boleta to a known customer), a busy answer and a lost
// answer injected through the sandbox's test control, then the cash closing. It reports what
// the runner checks against the sandbox: every confirmed document, the quantities sold per
// product and the closing text. With __CIFRAS__ true it also pauses every 50 sales after
// freeing what it can ("medir n"), so the runner can read memory and storage, and reports
// each sale's time. __IMPRESORA__ is "nombre" (the print relay) or "serial" (a port).
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */
  const VENTAS = Number('__VENTAS__');
  const CIFRAS = '__CIFRAS__' === 'true';
  const IMPRESORA = '__IMPRESORA__';
  const CATALOGO = '__CATALOGO__';
  // With the figures, every local-storage write and removal is counted per key (prefixed keys
  // together), with those that replace or remove a value over 1 kB, which WebKit reads back.
  const escrituras = { claves: {}, largas: {} };
  if (CIFRAS) {
    const leer = Storage.prototype.getItem;
    const bytes = (t) => (t === null ? 0 : Array.prototype.some.call(t, (c) => c.charCodeAt(0) > 255) ? 2 * t.length : t.length);
    for (const metodo of ['setItem', 'removeItem']) {
      const original = Storage.prototype[metodo];
      Storage.prototype[metodo] = function (clave, valor) {
        if (this === window.localStorage) {
          const nombre = String(clave).replace(/:.*/, ':…') + (metodo === 'removeItem' ? ' (quitar)' : '');
          escrituras.claves[nombre] = (escrituras.claves[nombre] || 0) + 1;
          if (bytes(leer.call(this, clave)) > 1024) escrituras.largas[nombre] = (escrituras.largas[nombre] || 0) + 1;
        }
        return original.apply(this, arguments);
      };
    }
  }
  const informarEscrituras = (cuando) => {
    report(`escrituras ${cuando} ${JSON.stringify(escrituras)}`);
    escrituras.claves = {};
    escrituras.largas = {};
  };
  const CONTROL = 'http://127.0.0.1:61869/__test/';
  const $ = (selector) => document.querySelector(selector);
  const texto = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : '');
  const pausa = (ms) => new Promise((r) => setTimeout(r, ms));

  // The test control goes by XMLHttpRequest, which the page's request log does not see.
  const control = (ruta, cuerpo) =>
    new Promise((resolve, reject) => {
      const x = new XMLHttpRequest();
      x.open('POST', CONTROL + ruta);
      x.setRequestHeader('Content-Type', 'application/json');
      x.onload = () => resolve(JSON.parse(x.responseText || '{}'));
      x.onerror = () => reject(new Error('control ' + ruta));
      x.send(JSON.stringify(cuerpo || {}));
    });

  const alerta = () => $('#norvekAlertVisual.norvek-alert-visible');
  const cerrarAlerta = async () => {
    const b = alerta() && alerta().querySelector('button');
    if (b) b.click();
    await esperar(() => !alerta());
  };
  const dialogoAbierto = () => $('.norvek-dialog-card');
  const tituloDialogo = () => texto(dialogoAbierto() && dialogoAbierto().querySelector('.norvek-dialog-title'));
  const lineas = () => document.querySelectorAll('#tbodyproductos .countable').length;

  try {
    // The serial printer of the session, authorised through the window's port chooser, or the
    // relay's named printer: no dialog, no device.
    const impresora =
      IMPRESORA === 'serial'
        ? { antes: () => navigator.serial.requestPort() }
        : { extra: { norvekUsarBluetooth: 'false', norvekTicketeraModo: 'nombre', nombreticketera: 'principal1', gsmac: 'principal1' } };
    // The day after an earlier start finds its mark at 2: the session it wrote stands.
    const previo = CATALOGO === 'guardado' && localStorage.getItem('__norvekDiaPreparado') === '2';
    if (await prepararSesion('__norvekDiaPreparado', { ...impresora, valor: previo ? '2' : '1' })) return;
    await esperar(() => $('#product-form .norvek-tarjeta'));
    if (CATALOGO === 'guardado' && localStorage.getItem('__norvekDiaPreparado') === '1') {
      // An earlier start of the program (this window, closed by the runner) stores the whole
      // catalog, so the day's start finds it unchanged.
      let largo = -1;
      let desde = Date.now();
      await esperar(() => {
        const ahora = (window.NorvekStorage.leerTexto('productos') || '').length;
        if (ahora !== largo) [largo, desde] = [ahora, Date.now()];
        return ahora > 2 && Date.now() - desde > 3000;
      }, 60000);
      localStorage.setItem('__norvekDiaPreparado', '2');
      // WebKit commits storage writes in batches about half a second apart.
      await pausa(1500);
      report('catalogo guardado');
      return;
    }
    await esperar(() => window.appOstravin && window.appOstravin.tipopagos.length > 1);

    if (CIFRAS) {
      await pausa(3000);
      informarEscrituras('inicio');
    }
    const vendido = {};
    const confirmados = [];
    const tiempos = [];
    let inciertas = 0;
    // Sizes and codes vary with the sale's number; products 101 to 196 (four families) are
    // plain products, none drawn from another's stock.
    const azar = (i, n) => Math.abs(Math.imul(i + 1, 2654435761) >> 7) % n;

    // A different card each time, so that no product's stock runs out during the day; the
    // family's presentations ("… BOLSA 250 G") draw from another product's stock and are left out.
    const agregarDesdeTarjeta = async (i) => {
      const tarjetas = Array.from(document.querySelectorAll('#product-form .norvek-tarjeta')).filter((t) => / X (5 )?KG$/.test(t.title));
      const abierto = new Promise((resolve) => $('#staticBackdrop').addEventListener('shown.bs.modal', resolve, { once: true }));
      tarjetas[Math.floor(i / 4) % tarjetas.length].click();
      await abierto;
      const celda = () => Array.from(document.querySelectorAll('#tbodyproductos .countable'));
      const antes = celda().reduce((s, c) => s + Number(c.getAttribute('ncantidad')), 0);
      const codigo = $('#txtNombreProducto').getAttribute('ncodproducto');
      $('#btnagregarproducto').click();
      await esperar(() => !$('#staticBackdrop.show') && celda().reduce((s, c) => s + Number(c.getAttribute('ncantidad')), 0) > antes);
      vendido[codigo] = (vendido[codigo] || 0) + 1;
    };

    const pagar = async (i) => {
      const forma = i % 3;
      if (forma === 0) {
        $('#btnpagarExacto').click();
        await esperar(() => $('#txtpagado').textContent.trim() !== '');
        return;
      }
      const total = Number($('#txttotalventa').textContent);
      $('#btnpagarModal').click();
      await esperar(() => $('#offcanvasWithBackdroppagar.show'));
      const tipo = $('#cbotipopago');
      tipo.value = forma === 1 ? 'MIXTO' : 'TARJETA';
      tipo.dispatchEvent(new Event('change', { bubbles: true }));
      const poner = (el, v) => {
        el.value = v;
        el.dispatchEvent(new Event('input', { bubbles: true }));
      };
      if (forma === 1) {
        await esperar(() => $('#inputYAPE') && $('#inputEFECTIVO'));
        const yape = Math.floor(total / 2);
        poner($('#inputYAPE'), String(yape));
        poner($('#inputEFECTIVO'), (total - yape).toFixed(2));
      } else {
        poner($('#txtmontopagado'), total.toFixed(2));
      }
      $('#btnpagarmodal').click();
      await esperar(() => $('#txtpagado').textContent.trim() !== '' && !$('#offcanvasWithBackdroppagar.show'));
    };

    for (let i = 0; i < VENTAS; i += 1) {
      // The cart: 1 to 3 bulk lines, and every fourth sale a card through the product dialog.
      const items = [];
      const n = 1 + azar(i, 3);
      for (let k = 0; k < n; k += 1) {
        const codigo = String(101 + ((azar(i, 96) + k * 37) % 96));
        const cantidad = 1 + azar(i + k * 7, 3);
        items.push({ codigo, descripcion: 'PRODUCTO ' + codigo, cantidad, precio: 1 + ((i * 37 + k * 11) % 900) / 100 });
      }
      await window.norvekUsarItemsVenta(items);
      for (const it of items) vendido[it.codigo] = (vendido[it.codigo] || 0) + it.cantidad;
      if (i % 4 === 0) await agregarDesdeTarjeta(i);
      // Every fifth sale is a boleta to a customer the registry knows.
      if (i % 5 === 1) {
        const dni = $('#txtNumeroDni');
        dni.value = '41234567';
        dni.dispatchEvent(new Event('input', { bubbles: true }));
        await esperar(() => $('#txtrazonsocial').value.trim() === 'PEDRO RUIZ', 15000);
        $('#cbodocventa').value = '03';
      }
      await pagar(i);
      const perdida = i === 13 || (i > 13 && i % 100 === 13);
      if (i === 7 || (i > 7 && i % 100 === 7)) await control('emission/busy', { count: 1 });
      if (perdida) await control('emission/drop', { count: 1 });

      const inicio = performance.now();
      $('#btnemitircard').click();
      let fin = null;
      while (!fin) {
        await esperar(() => alerta() || dialogoAbierto(), 90000);
        if (alerta()) {
          fin = texto(alerta());
          break;
        }
        // Another sale of the day with the same total and customer: the cashier confirms.
        const titulo = tituloDialogo();
        const boton = titulo === 'Venta duplicada detectada' ? '.norvek-dialog-confirm' : '.norvek-dialog-cancel';
        report(`dialogo ${i + 1} ${titulo}`);
        dialogoAbierto().querySelector(boton).click();
        await esperar(() => !dialogoAbierto());
        if (titulo !== 'Venta duplicada detectada') throw new Error(`venta ${i + 1}: diálogo inesperado ${titulo}`);
      }
      tiempos.push(performance.now() - inicio);
      const m = /Venta concretada (\d+)/.exec(fin);
      if (m) confirmados.push(Number(m[1]));
      else if (perdida && /Resultado de emisión incierto/.test(fin)) inciertas += 1;
      else throw new Error(`venta ${i + 1}: ${fin.slice(0, 300)}`);
      await cerrarAlerta();
      if (!m) {
        // Checked in Cargar venta, the sale is there: the cashier clears it (Cancel says the risk).
        $('#btncancelarventa').click();
        await esperar(() => tituloDialogo() === 'Cancelar venta');
        dialogoAbierto().querySelector('.norvek-dialog-confirm').click();
        await esperar(() => !dialogoAbierto() && lineas() === 0);
      }
      await esperar(() => lineas() === 0);
      if (CIFRAS && (i + 1) % 50 === 0) {
        // Short-lived garbage makes the engine collect before the runner reads memory.
        for (let g = 0; g < 20; g += 1) new Array(250000).fill(g);
        await pausa(1500);
        informarEscrituras(`ventas ${i - 48}-${i + 1}`);
        report('medir ' + (i + 1));
        await pausa(2500);
      }
    }
    $('#btnactualizar').click();
    await esperar(() => {
      const pre = $('#norvekCierreCaja pre');
      return pre && !/Consultando/.test(pre.textContent);
    }, 30000);
    report('cierre ' + JSON.stringify($('#norvekCierreCaja pre').textContent));
    report('vendido ' + JSON.stringify(vendido));
    report('confirmados ' + JSON.stringify({ codigos: confirmados, inciertas }));
    if (CIFRAS) report('tiempos ' + JSON.stringify(tiempos.map((t) => Math.round(t))));
    report('fin');
  } catch (error) {
    report('error ' + (error && error.message));
  }
})();

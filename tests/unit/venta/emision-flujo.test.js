'use strict';
// The EMITIR flow of the root view, driven through the emission and print mixins with a fake
// page (elements by id, the cart's cells), a scripted backend and fake timers.
const test = require('node:test');
const assert = require('node:assert');
const { cargarScripts, respuestaJson, respuestaTexto, AlmacenFalso, TEXTO_IMPRESORA, historialGuardado, textoGuardado } = require('../helpers/load-script');
const { filas: FILAS_TICKET } = require('../fixtures/ticket-filas');
const { leer } = require('../helpers/lector-escpos');

class Elemento {
  constructor(id, extra = {}) {
    this.id = id;
    this.value = '';
    this.textContent = '';
    this.disabled = false;
    this.hidden = false;
    this.atributos = {};
    this.hijos = [];
    this.clases = new Set();
    this.classList = { toggle: (c, si) => (si ? this.clases.add(c) : this.clases.delete(c)), contains: (c) => this.clases.has(c) };
    Object.assign(this, extra);
  }
  getAttribute(n) {
    return n in this.atributos ? this.atributos[n] : null;
  }
  setAttribute(n, v) {
    this.atributos[n] = String(v);
  }
  removeAttribute(n) {
    delete this.atributos[n];
  }
  get firstChild() {
    return this.hijos[0] || null;
  }
  removeChild(h) {
    this.hijos.splice(this.hijos.indexOf(h), 1);
  }
  appendChild(h) {
    this.hijos.push(h);
  }
  append(...h) {
    for (const x of h) this.hijos.push(x);
    this.textContent = this.hijos.map((x) => x.textContent || '').join('');
  }
  querySelectorAll(sel) {
    return sel === '.countable' ? this.hijos.filter((h) => h.clases && h.clases.has('countable')) : [];
  }
}

function celda(codigo, desc, cantidad, precio, total, clase = 'countable') {
  const c = new Elemento('');
  if (clase) c.clases.add(clase);
  Object.assign(c.atributos, { ncodproducto: codigo, cproductodesc: desc, ncantidad: cantidad, nprecio: precio, ntotal: total });
  return c;
}

const SESION = {
  gsempresaglobal: 'TKDEMO0001',
  gstoken: 'TKDEMO0001',
  uribase: 'http://127.0.0.1:61869/Norvek/',
  gsCodAlmacen: '1',
  gsNroCaja: '1',
  gsCod_Alma_Caja: '7',
  nombrevendedor: 'ROSA QUISPE',
  nombrecaja: 'CAJA 1',
};

function montarPagina({ almacen, sesion, emitir, fetchExtra, dialogo = [] } = {}) {
  const el = {};
  for (const id of ['txtrazonsocial', 'txtNumeroDni', 'cbodoccliente', 'cbodocventa', 'txtdireccioncliente', 'txttelefonocliente', 'txttotalventa', 'txtpagado', 'txtvuelto', 'txtdocumentoventa', 'txtmontopagado', 'btnemitircard', 'txtdatos', 'ventaVacia', 'nombreTicketeraActiva']) el[id] = new Elemento(id);
  el.tbodyproductos = new Elemento('tbodyproductos');
  el.cbousuariologin = new Elemento('cbousuariologin', { value: '0', selectedIndex: 0, options: [{ value: '0', text: 'Seleccione' }] });
  const documento = {
    getElementById: (id) => el[id] || null,
    createElement: (t) => new Elemento('', { tag: t }),
    createTextNode: (t) => ({ textContent: t }),
    querySelector: () => null,
    addEventListener() {},
  };
  const alertas = [];
  const dialogos = [];
  const respuestasDialogo = [...dialogo];
  const emisiones = [];
  const p = cargarScripts(
    ['js/norvek-storage.js', 'js/norvek-html.js', 'js/row-text.js', 'js/norvek-backend.js', 'js/document-utils.js', 'js/payment-utils.js',
      'js/duplicate-utils.js', 'js/emision-cuerpo.js', ...TEXTO_IMPRESORA, 'js/ticket-template-utils.js', 'js/norvek-bluetooth.js', 'js/vista/registro.js', 'js/vista/vendedor.js', 'js/vista/emision.js', 'js/vista/impresion.js'],
    {
      localStorage: almacen || new AlmacenFalso(SESION),
      sessionStorage: sesion || new AlmacenFalso({}),
      document: documento,
      extras: {
        norvekMostrarAlerta: (m, t) => alertas.push({ titulo: t, mensaje: m }),
        NorvekDialog: { confirmar: async (o) => (dialogos.push(o), respuestasDialogo.shift() ?? false) },
        CustomEvent: class { constructor(n) { this.type = n; } },
      },
      fetch: async (url, op, i) => {
        const cuerpo = typeof op.body === 'string' ? JSON.parse(op.body) : op.body;
        if (url.endsWith('/Norvek/EmitirV3')) {
          emisiones.push(cuerpo);
          return emitir(emisiones.length, op);
        }
        if (fetchExtra) {
          const r = fetchExtra(url, cuerpo);
          if (r) return r;
        }
        if (cuerpo && cuerpo.procedure === 'spVnt_obtenervendedorcaja') return respuestaJson({ Exito: true, Rpta: 'NCODVENDEDOR¬5|ROSA' });
        if (cuerpo && cuerpo.procedure === 'spVNT_FACTURATICKETCSVWEB') return respuestaJson({ Exito: true, Rpta: FILAS_TICKET });
        if (url.includes('ConsultaRucDniV2')) return respuestaJson({ Exito: true, Rpta: '{"NCODCLIENTE":3}' });
        return respuestaJson({ Exito: true, Rpta: '' });
      },
    }
  );
  // The root view without Vue: data, then every mixin's methods bound to one object.
  const vista = { selectedTipoPago: null, isMixto: false, dynamicInputs: [], $nextTick: (f) => f() };
  for (const m of p.window.NorvekVista.mixins) {
    Object.assign(vista, m.data ? m.data() : {});
    for (const [k, f] of Object.entries(m.methods || {})) vista[k] = f.bind(vista);
  }
  vista.resolverCodigoClienteV2 = async () => 3;
  vista.establecerClienteVarios = () => {
    el.txtrazonsocial.value = 'CLIENTES VARIOS';
    el.txtNumeroDni.value = '88888888';
    el.cbodoccliente.value = '01';
  };
  p.vista = vista;
  p.el = el;
  p.alertas = alertas;
  p.dialogos = dialogos;
  p.emisiones = emisiones;
  return p;
}

function llenarVenta(p, { total = '12.50', pagado = '20.00', lineas } = {}) {
  const { el } = p;
  el.txtrazonsocial.value = "Juan O'Brien";
  el.txtNumeroDni.value = '45678912';
  el.cbodoccliente.value = '01';
  el.cbodocventa.value = '03';
  el.txtdireccioncliente.value = 'Av. Lima 1';
  el.txttelefonocliente.value = '987654321';
  el.txttotalventa.textContent = total;
  el.txtpagado.textContent = pagado;
  el.txtvuelto.textContent = (Number(pagado) - Number(total)).toFixed(2);
  // The row's edit button carries the same attributes as its total cell; only the cell counts.
  el.tbodyproductos.hijos = lineas || [
    celda('1001', 'ARROZ', '2', '3.50', '7.00', 'btn'),
    celda('1001', 'ARROZ', '2', '3.50', '7.00'),
    celda('1002', 'ACEITE', '1', '5.50', '5.50'),
  ];
}

const OK = (codigo = 278083) => respuestaJson({ Exito: true, Rpta: JSON.stringify({ NCODFACTURA: codigo, CNUMFACTURA: 'B001-00000045' }), Pila: 'EmitirV3:8ms' });
const OCUPADO = () => respuestaJson({ Exito: false, MensajeError: 'El servicio de emisión está ocupado. Intente nuevamente.', Rpta: '' });
const bloqueo = (p) => JSON.parse(textoGuardado(p.localStorage, 'norvekEmisionBloqueada') || 'null');
const historial = (p) => historialGuardado(p.localStorage);

test('double-click sends one request and the confirmed sale is recorded', async () => {
  const p = montarPagina({ emitir: () => OK() });
  p.localStorage.setItem('nombreticketera', 'principal1');
  llenarVenta(p);
  const a = p.vista.emitirComprobante();
  const b = p.vista.emitirComprobante();
  await Promise.all([a, b]);
  await p.reloj.avanzar(0);
  assert.strictEqual(p.emisiones.length, 1);
  const c = p.emisiones[0];
  assert.deepStrictEqual(Object.keys(c).slice(0, 6), ['token', 'CCONEXION', 'NCODEMPRESA', 'CTELEFONO', 'NPEDIDO', 'CDIRECCION']);
  assert.deepStrictEqual(Object.keys(c).slice(-3), ['COBSERVACIONES2', 'DetalleComprobante', 'PagoCabs']);
  assert.strictEqual(c.CNOMBRECLIENTE, 'Juan OBrien');
  assert.strictEqual(c.CCODVENDEDOR, '5');
  assert.strictEqual(c.NTOTAL, 12.5);
  assert.strictEqual(c.CTOTALTEXTO, 'Son : 12.50 soles');
  assert.strictEqual(c.CUSERCREA, 'EFECTIVO - CONTADO:20.00');
  assert.strictEqual(c.CLOCALHOST, 'principal1');
  assert.strictEqual(c.DetalleComprobante.length, 2);
  assert.strictEqual(c.DetalleComprobante[1].NITEM, 2);
  // Boleta on cash register 7: printed document kind 2 (only register 2 has its own kinds).
  assert.strictEqual(c.CCODDOCUMENTOIMP, '2');
  assert.strictEqual(c.DetalleComprobante[0].NCANTIDAD, '2');
  assert.ok(Math.abs(c.DetalleComprobante[0].NVALUNI - 7 / 1.18 / 2) < 1e-12);
  assert.deepStrictEqual([c.PagoCabs[0].NPAGOTOTAL, c.PagoCabs[0].NMONTOVENTA, c.PagoCabs[0].NVUELTO, c.PagoCabs[0].NCAJA], [20, 12.5, 7.5, '1']);
  assert.match(c.DFECHAFACTURA, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.strictEqual(bloqueo(p).estado, 'emitido');
  const h = historial(p);
  assert.strictEqual(h.length, 1);
  assert.strictEqual(h[0].comprobantebuscar, '278083');
  assert.strictEqual(h[0].estado, 'emitido');
  assert.deepStrictEqual(p.alertas.map((a) => a.mensaje), ['Venta concretada 278083\nTotal: S/ 12.50\nPagado: S/ 20.00\nVuelto: S/ 7.50']);
  // The sale is cleared, the total with it: the emitted amount is not offered again.
  assert.strictEqual(p.el.tbodyproductos.hijos.length, 0);
  assert.strictEqual(p.el.txtrazonsocial.value, 'CLIENTES VARIOS');
  assert.strictEqual(p.el.cbodocventa.value, '12');
  assert.strictEqual(p.el.txtdocumentoventa.textContent, 'TICKET NOTA DE VENTA');
  assert.strictEqual(p.el.txttotalventa.textContent, '0.00');
  assert.strictEqual(p.el.txtmontopagado.value, '');
  assert.strictEqual(p.el.btnemitircard.disabled, false);
  // Named printer: one queue request with the print token and one relay ping, nothing local.
  const cola = p.fetch.llamadas.filter((l) => l.cuerpo && l.cuerpo.procedure === 'spvnt_imprimircsvweb');
  assert.strictEqual(cola.length, 1);
  assert.strictEqual(cola[0].cuerpo.token, '20260001');
  assert.strictEqual(cola[0].cuerpo.parametros, '{|caccion|:mandarimprimir,|cnombreticketera|:principal1,|ncodfactura|:278083}');
  const relay = p.fetch.llamadas.filter((l) => l.url.endsWith('/imprimir-ticket'));
  assert.deepStrictEqual(relay.map((l) => l.opciones.body), ['{"ticketera":"principal1"}']);
  for (const proc of ['spVnt_updatecliente', 'spCTA_CAJAUPDATECSVWEB']) {
    assert.ok(p.fetch.llamadas.some((l) => l.cuerpo && l.cuerpo.procedure === proc), proc);
  }
  assert.strictEqual(p.fetch.llamadas.find((l) => l.cuerpo && l.cuerpo.procedure === 'spCTA_CAJAUPDATECSVWEB').cuerpo.parametros, '278083|7|');
  assert.strictEqual(p.fetch.llamadas.find((l) => l.cuerpo && l.cuerpo.procedure === 'spVnt_updatecliente').cuerpo.parametros, '45678912|987654321|Av. Lima 1|');
});

test('busy twice then success: one document after 3 s of waiting', async () => {
  const p = montarPagina({ emitir: (n) => (n < 3 ? OCUPADO() : OK(91)) });
  llenarVenta(p);
  const inicio = p.reloj.ahora();
  const promesa = p.vista.emitirComprobante();
  await p.reloj.avanzar(999);
  assert.strictEqual(p.emisiones.length, 1);
  await p.reloj.avanzar(1);
  assert.strictEqual(p.emisiones.length, 2);
  await p.reloj.avanzar(1999);
  assert.strictEqual(p.emisiones.length, 2);
  await p.reloj.avanzar(1);
  await promesa;
  assert.strictEqual(p.emisiones.length, 3);
  assert.strictEqual(p.reloj.ahora() - inicio, 3000);
  assert.deepStrictEqual(historial(p).map((e) => [e.estado, e.comprobantebuscar]), [['emitido', '91']]);
});

test('busy three times: rejected, block released, same sale can go again at once', async () => {
  const p = montarPagina({ emitir: (n) => (n <= 3 ? OCUPADO() : OK(5)) });
  llenarVenta(p);
  const promesa = p.vista.emitirComprobante();
  await p.reloj.avanzar(3000);
  await promesa;
  assert.strictEqual(p.emisiones.length, 3);
  assert.strictEqual(p.alertas[0].titulo, 'Error de emisión V3');
  assert.match(p.alertas[0].mensaje, /^El servicio de emisión está ocupado\. Intente nuevamente\.\nHTTP: 200$/);
  assert.strictEqual(bloqueo(p), null);
  assert.strictEqual(historial(p).length, 0);
  await p.vista.emitirComprobante();
  assert.strictEqual(p.emisiones.length, 4);
  assert.strictEqual(p.dialogos.length, 0);
});

test('answer lost: uncertain, kept blocked, "Mantener bloqueo" sends nothing, survives reload', async () => {
  const almacen = new AlmacenFalso({ ...SESION });
  const p = montarPagina({ almacen, emitir: () => Promise.reject(new TypeError('Failed to fetch')), dialogo: [false] });
  llenarVenta(p);
  await p.vista.emitirComprobante();
  assert.strictEqual(p.emisiones.length, 1);
  assert.strictEqual(p.alertas[0].titulo, 'Resultado de emisión incierto');
  assert.match(p.alertas[0].mensaje, /revise primero Cargar venta/);
  assert.strictEqual(bloqueo(p).estado, 'incierto');
  assert.deepStrictEqual(historial(p).map((e) => [e.estado, e.comprobantebuscar]), [['incierto', 'RESULTADO INCIERTO']]);
  assert.strictEqual(p.el.btnemitircard.textContent, 'REVISAR EN CARGAR VENTA');
  // Same cart again: the uncertain-result dialog, kept blocked, nothing sent.
  llenarVenta(p);
  await p.vista.emitirComprobante();
  assert.strictEqual(p.dialogos.length, 1);
  assert.strictEqual(p.dialogos[0].titulo, 'Emisión sin confirmar');
  assert.strictEqual(p.dialogos[0].cancelarTexto, 'Mantener bloqueo');
  assert.strictEqual(p.emisiones.length, 1);
  // A new page on the same storage still holds the block.
  const q = montarPagina({ almacen, emitir: () => OK(), dialogo: [false] });
  q.vista.actualizarBotonEmitirPorBloqueo();
  assert.strictEqual(q.el.btnemitircard.textContent, 'REVISAR EN CARGAR VENTA');
  llenarVenta(q);
  await q.vista.emitirComprobante();
  assert.strictEqual(q.emisiones.length, 0);
  assert.strictEqual(q.dialogos[0].titulo, 'Emisión sin confirmar');
});

test('answers that do not confirm a document are uncertain', async () => {
  for (const [nombre, respuesta] of [
    ['HTTP 500', () => respuestaTexto('boom', 500)],
    ['not JSON', () => respuestaTexto('<html>')],
    ['array', () => respuestaJson([1])],
    ['empty Rpta', () => respuestaJson({ Exito: true, Rpta: '' })],
    ['number Rpta', () => respuestaJson({ Exito: true, Rpta: 5 })],
    ['huge Rpta', () => respuestaJson({ Exito: true, Rpta: 'x'.repeat(10 * 1024 * 1024) })],
  ]) {
    const p = montarPagina({ emitir: respuesta });
    llenarVenta(p);
    await p.vista.emitirComprobante();
    assert.strictEqual(p.alertas[0].titulo, 'Resultado de emisión incierto', nombre);
    assert.strictEqual(bloqueo(p).estado, 'incierto', nombre);
    assert.ok(!historial(p).some((e) => e.estado === 'emitido'), nombre);
  }
});

test('browser network texts stay in the service log; the cashier reads Spanish', async (t) => {
  const casos = [
    // [name, where the network fails, expected alert title, expected alert text]
    ['emission', 'EmitirV3', 'Resultado de emisión incierto', /Detalle técnico:\nNo se pudo conectar con el servicio Norvek\.$/],
    ['seller lookup', 'spVnt_obtenervendedorcaja', undefined, /^No se pudo conectar con el servicio Norvek\.$/],
  ];
  for (const [nombre, falla, titulo, texto] of casos) {
    await t.test(nombre, async () => {
      const registros = [];
      const p = montarPagina({
        emitir: () => {
          if (falla === 'EmitirV3') throw new TypeError('Load failed');
          return OK();
        },
        fetchExtra: (url, cuerpo) => {
          if (cuerpo && cuerpo.procedure === falla) throw new TypeError('Load failed');
          return null;
        },
      });
      p.window.norvekRegistrarLogServicio = (nivel, mensaje, detalle) => registros.push(`${mensaje} ${detalle}`);
      llenarVenta(p);
      await p.vista.emitirComprobante();
      assert.strictEqual(p.alertas.length, 1);
      assert.strictEqual(p.alertas[0].titulo, titulo);
      assert.match(p.alertas[0].mensaje, texto);
      assert.ok(!p.alertas[0].mensaje.includes('Load failed'));
      assert.ok(registros.some((r) => r.includes('Load failed')), 'the raw text is in the service log');
      if (falla !== 'EmitirV3') assert.strictEqual(p.emisiones.length, 0);
    });
  }
});

test('a success in the "-digits" text form is confirmed', async () => {
  const p = montarPagina({ emitir: () => respuestaJson({ Exito: true, Rpta: 'CLIENTES VARIOS-278083' }) });
  llenarVenta(p);
  await p.vista.emitirComprobante();
  assert.strictEqual(historial(p)[0].comprobantebuscar, '278083');
});

test('past the 60 s limit the attempt is cancelled and uncertain', async () => {
  const p = montarPagina({
    emitir: (n, op) => new Promise((_, rechazar) => op.signal.addEventListener('abort', () => rechazar(Object.assign(new Error('abortado'), { name: 'AbortError' })))),
  });
  llenarVenta(p);
  const promesa = p.vista.emitirComprobante();
  await p.reloj.avanzar(59999);
  assert.strictEqual(p.alertas.length, 0);
  await p.reloj.avanzar(1);
  await promesa;
  assert.strictEqual(p.alertas[0].titulo, 'Resultado de emisión incierto');
  assert.strictEqual(p.emisiones.length, 1);
});

test('a rejected emission releases the block', async () => {
  const p = montarPagina({ emitir: (n) => (n === 1 ? respuestaJson({ Exito: false, MensajeError: 'Stock insuficiente', Rpta: 'detalle', Pila: 'x' }) : OK()) });
  llenarVenta(p);
  await p.vista.emitirComprobante();
  assert.deepStrictEqual(p.alertas[0], { titulo: 'Error de emisión V3', mensaje: 'Stock insuficiente\nHTTP: 200\nDetalle: detalle\nServicio: x' });
  assert.strictEqual(bloqueo(p), null);
  await p.vista.emitirComprobante();
  assert.strictEqual(p.emisiones.length, 2);
});

test('damaged stored block and history are dropped', async () => {
  const p = montarPagina({ almacen: new AlmacenFalso({ ...SESION, norvekEmisionBloqueada: '{roto', norvekHistorialEmisiones: '"texto"' }), emitir: () => OK(7) });
  llenarVenta(p);
  await p.vista.emitirComprobante();
  assert.strictEqual(p.emisiones.length, 1);
  assert.deepStrictEqual(historial(p).map((e) => e.comprobantebuscar), ['7']);
});

test('a history stored whole by an earlier version still guards: converted once, the same sale asks', async () => {
  const anterior = [
    { fecha: Date.now() - 60000, total: 3, nombrecliente: 'OTRO', direccion: '', comprobantebuscar: '90', claveDuplicado: 'v2:{"otra":1}', estado: 'emitido' },
    { fecha: Date.now() - 30000, total: 12.5, nombrecliente: "JUAN O'BRIEN", direccion: 'Av. Lima 1', comprobantebuscar: '91', claveDuplicado: 'v2:{"vieja":1}', estado: 'emitido' },
  ];
  const p = montarPagina({ almacen: new AlmacenFalso({ ...SESION, norvekHistorialEmisiones: JSON.stringify(anterior) }), emitir: (n) => OK(100 + n), dialogo: [false, true] });
  llenarVenta(p);
  await p.vista.emitirComprobante();
  assert.strictEqual(p.dialogos[0].titulo, 'Venta duplicada detectada');
  assert.match(p.dialogos[0].mensaje, /historial local \(91\)/);
  assert.strictEqual(p.emisiones.length, 0);
  assert.strictEqual(p.localStorage.getItem('norvekHistorialEmisiones'), null);
  await p.vista.emitirComprobante();
  assert.strictEqual(p.emisiones.length, 1);
  assert.deepStrictEqual(historial(p).map((e) => e.comprobantebuscar), ['90', '91', '101']);
});

test('the same sale after a confirmed one asks before duplicating', async () => {
  const p = montarPagina({ emitir: (n) => OK(100 + n), dialogo: [false, true] });
  llenarVenta(p);
  await p.vista.emitirComprobante();
  llenarVenta(p, { pagado: '12.50' });
  await p.vista.emitirComprobante();
  assert.strictEqual(p.dialogos[0].titulo, 'Venta duplicada detectada');
  assert.match(p.dialogos[0].mensaje, /Coincidencia encontrada en el historial local \(101\) por S\/ 12\.50\./);
  assert.strictEqual(p.emisiones.length, 1);
  llenarVenta(p);
  await p.vista.emitirComprobante();
  assert.strictEqual(p.emisiones.length, 2);
});

test('checks before sending stop with their messages', async () => {
  const casos = [
    ['bad line', (p) => (p.el.tbodyproductos.hijos = [celda('1', 'X', '0', '1', '1')]), 'La cantidad o el total de un producto no es válido para emitir.'],
    ['factura without RUC', (p) => (p.el.cbodocventa.value = '01'), 'Para factura selecciona RUC e ingresa 11 dígitos.'],
    ['payment type Seleccione', (p) => (p.vista.selectedTipoPago = 'Seleccione'), 'Por favor seleccionar el tipo de pago'],
  ];
  for (const [nombre, preparar, mensaje] of casos) {
    const p = montarPagina({ emitir: () => OK() });
    llenarVenta(p);
    preparar(p);
    await p.vista.emitirComprobante();
    assert.strictEqual(p.emisiones.length, 0, nombre);
    assert.strictEqual(p.alertas[0].mensaje, mensaje, nombre);
    assert.strictEqual(p.el.btnemitircard.disabled, false, nombre);
    assert.strictEqual(bloqueo(p), null, nombre);
  }
  const sinVendedor = montarPagina({ emitir: () => OK(), fetchExtra: (u, c) => c && c.procedure === 'spVnt_obtenervendedorcaja' && respuestaJson({ Exito: true, Rpta: '[]' }) });
  llenarVenta(sinVendedor);
  await sinVendedor.vista.emitirComprobante();
  assert.strictEqual(sinVendedor.alertas[0].mensaje, 'El procedimiento no devolvió un código válido para el vendedor ROSA QUISPE.');
});

test('serial mode prints the emission text in PC850 with the GS V cut', async () => {
  const escrito = [];
  const puerto = {
    readable: null, writable: null,
    async open() { this.readable = {}; this.writable = { getWriter: () => ({ write: async (b) => escrito.push(Buffer.from(b)), releaseLock() {} }) }; },
    getInfo: () => ({}),
  };
  const p = montarPagina({ almacen: new AlmacenFalso({ ...SESION, norvekUsarBluetooth: 'true', gsmac: 'webserial:0' }), emitir: () => OK(55) });
  p.window.navigator = { serial: { getPorts: async () => [puerto] } };
  p.window.isSecureContext = true;
  llenarVenta(p);
  await p.vista.emitirComprobante();
  await p.reloj.avanzar(0);
  const bytes = Buffer.concat(escrito);
  const { texto, comandos } = leer(bytes);
  assert.strictEqual(bytes.subarray(0, 5).toString('hex'), '1b401b7402');
  assert.strictEqual(bytes.subarray(-4).toString('hex'), '1d564200');
  assert.deepStrictEqual(comandos, ['ESC @', 'ESC t 2', 'GS V 66 0']);
  assert.match(texto, /BOLETA ELECTRONICA\n {5}B001-00000045\n/);
  assert.match(texto, /BODEGA DEMO NORVEK/);
  assert.ok(p.fetch.llamadas.some((l) => l.cuerpo && l.cuerpo.procedure === 'spVNT_imprimirweb2026'));
  assert.ok(!p.fetch.llamadas.some((l) => l.url.endsWith('/imprimir-ticket')));
});

test('printed document kind sent for each sale document type and cash register', async () => {
  for (const [tipoVenta, caja, tipoCliente, numero, esperado] of [
    ['01', '7', '06', '20601234565', '1'],
    ['01', '2', '06', '20601234565', '11'],
    ['03', '7', '01', '45678912', '2'],
    ['03', '2', '01', '45678912', '10'],
    ['12', '2', '01', '45678912', '8'],
    ['99', '7', '01', '45678912', '8'],
  ]) {
    const p = montarPagina({ almacen: new AlmacenFalso({ ...SESION, gsCod_Alma_Caja: caja }), emitir: () => OK() });
    llenarVenta(p);
    Object.assign(p.el.cbodocventa, { value: tipoVenta });
    Object.assign(p.el.cbodoccliente, { value: tipoCliente });
    p.el.txtNumeroDni.value = numero;
    await p.vista.emitirComprobante();
    assert.strictEqual(p.emisiones.length, 1, `${tipoVenta} on register ${caja}`);
    assert.strictEqual(p.emisiones[0].CCODDOCUMENTOIMP, esperado, `${tipoVenta} on register ${caja}`);
  }
});

test('ticket PDF: without a built record, and with the writer unavailable and pop-ups blocked', async () => {
  const p = montarPagina({ emitir: () => OK() });
  await p.vista.descargarTicketPdf();
  assert.deepStrictEqual(p.alertas.pop(), { titulo: 'PDF no disponible', mensaje: 'Primero abre la vista previa de un comprobante para preparar el PDF.' });
  const ticket = await p.vista.prepararTicketVenta({ ncodigo: 278083, comprobantebuscar: 'B001-00000045' });
  assert.strictEqual(ticket.tipoDocumento, 'BOLETA ELECTRÓNICA');
  assert.match(p.vista.ticketPreviewHtml, /^<!DOCTYPE html>/i);
  // The writer's script has no document to load into here, and there is no window to print in.
  await p.vista.descargarTicketPdf();
  assert.deepStrictEqual(p.alertas.pop(), {
    titulo: 'No se pudo generar el PDF',
    mensaje: 'El navegador bloqueó la ventana de impresión. Habilita las ventanas emergentes e inténtalo nuevamente.',
  });
  await assert.rejects(p.vista.prepararTicketVenta({ ncodigo: 0 }), /El comprobante no tiene un código válido\./);
  await assert.rejects(p.vista.prepararTicketVenta({ ncodigo: 'x', esCompra: true }), /La consulta del Kardex no devolvió el código/);
});

test('a pending block left by this window\'s dead page turns uncertain on load; the same sale asks first', async () => {
  const almacen = new AlmacenFalso({ ...SESION });
  const sesion = new AlmacenFalso({});
  const p = montarPagina({ almacen, sesion, emitir: () => new Promise(() => {}) });
  llenarVenta(p);
  p.vista.emitirComprobante(); // the answer never comes: the page dies here
  await new Promise((r) => setImmediate(r));
  await new Promise((r) => setImmediate(r));
  assert.strictEqual(p.emisiones.length, 1);
  assert.strictEqual(bloqueo(p).estado, 'pendiente');
  // The reloaded page of the same window (same session storage).
  const q = montarPagina({ almacen, sesion, emitir: () => OK(), dialogo: [false] });
  q.vista.revisarEmisionInterrumpida();
  q.vista.actualizarBotonEmitirPorBloqueo();
  assert.strictEqual(q.alertas.length, 1);
  assert.strictEqual(q.alertas[0].titulo, 'Resultado de emisión incierto');
  assert.match(q.alertas[0].mensaje, /revise primero Cargar venta/);
  assert.strictEqual(bloqueo(q).estado, 'incierto');
  assert.deepStrictEqual(historial(q).map((e) => e.estado), ['incierto']);
  assert.strictEqual(q.el.btnemitircard.textContent, 'REVISAR EN CARGAR VENTA');
  assert.strictEqual(q.el.btnemitircard.disabled, false);
  llenarVenta(q);
  await q.vista.emitirComprobante();
  assert.strictEqual(q.dialogos[0].titulo, 'Emisión sin confirmar');
  assert.strictEqual(q.emisiones.length, 0);
});

test('another window\'s pending block stays pending while its request may still answer', () => {
  for (const [nombre, edadMs, estado] of [
    ['just sent', 5000, 'pendiente'],
    ['past every attempt', 4 * 60000, 'incierto'],
  ]) {
    const p = montarPagina({});
    const fecha = p.window.Date.now() - edadMs;
    p.localStorage.setItem('norvekEmisionBloqueada', JSON.stringify({ firma: '9', claveDuplicado: 'v2:x', fecha, estado: 'pendiente', total: 7, ventana: 'otra' }));
    p.vista.revisarEmisionInterrumpida();
    assert.strictEqual(bloqueo(p).estado, estado, nombre);
    assert.strictEqual(p.alertas.length, estado === 'incierto' ? 1 : 0, nombre);
    if (p.vista.revisionInterrumpidaTimeout) p.window.clearTimeout(p.vista.revisionInterrumpidaTimeout);
  }
});

test('Cancel says what dropping an unconfirmed block risks, and the same sale still asks', async () => {
  const almacen = new AlmacenFalso({ ...SESION });
  const p = montarPagina({ almacen, emitir: () => new Promise(() => {}), dialogo: [false] });
  assert.strictEqual(p.vista.riesgoCancelarEmision(), '');
  llenarVenta(p);
  p.vista.emitirComprobante();
  await new Promise((r) => setImmediate(r));
  await new Promise((r) => setImmediate(r));
  assert.match(p.vista.riesgoCancelarEmision(), /S\/ 12\.50 sin confirmar.*podría cobrarse dos veces/);
  p.vista.restablecerEmisionTrasCancelar();
  assert.strictEqual(bloqueo(p), null);
  assert.deepStrictEqual(historial(p).map((e) => e.estado), ['incierto']);
  const q = montarPagina({ almacen, emitir: () => OK(), dialogo: [false] });
  llenarVenta(q);
  await q.vista.emitirComprobante();
  assert.strictEqual(q.dialogos[0].titulo, 'Emisión sin confirmar');
  assert.strictEqual(q.emisiones.length, 0);
});

test('a silent seller lookup ends at its limit with a message, before anything is sent or blocked', async () => {
  const p = montarPagina({
    emitir: () => OK(),
  });
  // The lookup hangs until its request is cancelled.
  const fetchOriginal = p.window.fetch;
  p.window.fetch = (url, op) => {
    const cuerpo = typeof op.body === 'string' ? JSON.parse(op.body) : {};
    if (cuerpo.procedure !== 'spVnt_obtenervendedorcaja') return fetchOriginal(url, op);
    return new Promise((_, rechazar) => op.signal.addEventListener('abort', () => rechazar(Object.assign(new Error('abortado'), { name: 'AbortError' }))));
  };
  llenarVenta(p);
  const promesa = p.vista.emitirComprobante();
  await p.reloj.avanzar(19999);
  assert.strictEqual(p.alertas.length, 0);
  assert.strictEqual(p.el.btnemitircard.disabled, true);
  await p.reloj.avanzar(1);
  await promesa;
  assert.strictEqual(p.alertas.length, 1);
  assert.match(p.alertas[0].mensaje, /^No se pudo validar el vendedor ROSA QUISPE: el servicio Norvek no respondió en 20 segundos\. La venta no se envió/);
  assert.strictEqual(p.emisiones.length, 0);
  assert.strictEqual(bloqueo(p), null);
  assert.strictEqual(p.el.btnemitircard.disabled, false);
  assert.strictEqual(p.el.btnemitircard.textContent, 'EMITIR');
});

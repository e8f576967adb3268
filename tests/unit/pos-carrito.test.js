'use strict';
// The cart's line rules (UI.js, Product.js) and the catalog helpers of the sale module. The two
// files are ES modules of the page, imported with a small fake document that holds the sale table.
const test = require('node:test');
const assert = require('node:assert');

// ---- a fake document: just what the cart touches ---------------------------------------------

class Elemento {
  constructor(tag) {
    this.tagName = String(tag).toUpperCase();
    this.hijos = [];
    this.padre = null;
    this.atributos = new Map();
    this.texto = '';
    this.className = '';
    this.hidden = false;
    this.disabled = false;
    this.value = '';
  }
  get rows() {
    return this.hijos.filter((h) => h.tagName === 'TR');
  }
  get textContent() {
    return this.texto + this.hijos.map((h) => h.textContent).join('');
  }
  set textContent(v) {
    this.hijos = [];
    this.texto = String(v);
  }
  set innerText(v) {
    this.textContent = v;
  }
  get innerText() {
    return this.textContent;
  }
  setAttribute(n, v) {
    this.atributos.set(n, String(v));
  }
  getAttribute(n) {
    return this.atributos.has(n) ? this.atributos.get(n) : null;
  }
  removeAttribute(n) {
    this.atributos.delete(n);
  }
  append(...nodos) {
    for (const n of nodos) {
      if (n.padre) n.remove();
      n.padre = this;
      this.hijos.push(n);
    }
  }
  appendChild(n) {
    this.append(n);
    return n;
  }
  replaceChildren(...nodos) {
    for (const h of this.hijos) h.padre = null;
    this.hijos = [];
    this.texto = '';
    this.append(...nodos);
  }
  remove() {
    if (!this.padre) return;
    this.padre.hijos = this.padre.hijos.filter((h) => h !== this);
    this.padre = null;
  }
  closest(selector) {
    const tag = selector.toUpperCase();
    for (let e = this; e; e = e.padre) if (e.tagName === tag) return e;
    return null;
  }
  querySelectorAll(selector) {
    const clase = selector.replace(/^\./, '');
    const salida = [];
    const recorrer = (e) => {
      for (const h of e.hijos) {
        if (String(h.className).split(/\s+/).includes(clase)) salida.push(h);
        recorrer(h);
      }
    };
    recorrer(this);
    return salida;
  }
  querySelector(selector) {
    return this.querySelectorAll(selector)[0] || null;
  }
}

const ids = new Map();
const documento = {
  createElement: (tag) => new Elemento(tag),
  getElementById: (id) => ids.get(id) || null,
};
function conId(id, tag = 'div') {
  const e = new Elemento(tag);
  e.id = id;
  ids.set(id, e);
  return e;
}
for (const id of ['tbodyproductos', 'txttotalventa', 'txtmontopagar', 'txtmontopagado', 'ventaVacia']) conId(id);

const almacen = new Map();
globalThis.document = documento;
const { cargarScripts, importarModulo } = require('./helpers/load-script');
globalThis.window = {
  NorvekPayment: cargarScripts(['js/payment-utils.js']).window.NorvekPayment,
  NorvekSettings: { ADMIN_PHONE: '51900000002' },
  NorvekStorage: {
    CLAVES: { validarStock: 'validarStock', gsCodAlmacen: 'gsCodAlmacen' },
    leerTexto: (k, d) => (almacen.has(k) ? almacen.get(k) : d),
  },
};

// ---- the modules --------------------------------------------------------------------------

let UI;
let P;
let U;
test.before(async () => {
  P = await importarModulo('Product.js');
  U = await importarModulo('UI.js');
  UI = new U.UI();
});

function lineas() {
  return ids.get('tbodyproductos').querySelectorAll('.countable').map((c) => ({
    codigo: c.getAttribute('ncodproducto'),
    nombre: c.getAttribute('cproductodesc'),
    cantidad: c.getAttribute('ncantidad'),
    precio: c.getAttribute('nprecio'),
    total: c.getAttribute('ntotal'),
  }));
}

function producto(datos) {
  return new P.Product({ Cantidad: 1, Precio: '0.00', Total: 0, ...datos });
}

test.beforeEach(() => UI && UI.updateTotalVenta(true));

test('a new line rounds the price first: 2.456 × 3 is stored as 2.46 and 7.38', () => {
  UI.addProduct(producto({ Id: '7', Nombre: 'CLAVO 2"', Cantidad: 3, Precio: '2.456', Total: 7.37 }), false);
  assert.deepStrictEqual(lineas(), [{ codigo: '7', nombre: 'CLAVO 2"', cantidad: '3', precio: '2.46', total: '7.38' }]);
  assert.strictEqual(UI.updateTotalVenta(), 7.38);
  assert.strictEqual(ids.get('txttotalventa').textContent, '7.38');
  assert.strictEqual(ids.get('txtmontopagar').value, '7.38');
  assert.strictEqual(ids.get('txtmontopagado').value, '7.38');
  assert.strictEqual(ids.get('tbodyproductos').rows[0].id, 'idfila7');
});

test('merging adds the quantity, keeps decimals and the line its place', () => {
  UI.addProduct(producto({ Id: '1', Nombre: 'ARROZ', Cantidad: 1.5, Precio: '4.20' }), true);
  UI.addProduct(producto({ Id: '2', Nombre: 'AZUCAR', Cantidad: 1, Precio: '3' }), true);
  UI.addProduct(producto({ Id: '1', Nombre: 'ARROZ', Cantidad: 1, Precio: '4.20' }), true);
  UI.addProduct(producto({ Id: '1', Nombre: 'ARROZ', Cantidad: 0.1, Precio: '4.20' }), true);
  assert.deepStrictEqual(lineas(), [
    { codigo: '1', nombre: 'ARROZ', cantidad: '2.6', precio: '4.20', total: '10.92' },
    { codigo: '2', nombre: 'AZUCAR', cantidad: '1', precio: '3.00', total: '3.00' },
  ]);
  assert.strictEqual(UI.updateTotalVenta(), 13.92);
});

test('without merge an existing line is replaced: quantity 3, then 1 from the dialog, leaves 1', () => {
  UI.addProduct(producto({ Id: '1', Nombre: 'ARROZ', Cantidad: 3, Precio: '4.20' }), false);
  UI.addProduct(producto({ Id: '1', Nombre: 'ARROZ', Cantidad: 1, Precio: '4.50', Total: '4.50' }), false);
  assert.deepStrictEqual(lineas(), [{ codigo: '1', nombre: 'ARROZ', cantidad: '1', precio: '4.50', total: '4.50' }]);
});

test('a courtesy line is its own line; updating it leaves the paid line alone', () => {
  UI.addProduct(producto({ Id: '1', Nombre: 'GASEOSA', Cantidad: 2, Precio: '3.50' }), false);
  UI.addProduct(producto({ Id: '1', Nombre: 'GASEOSA (cortesia)', Cantidad: 1, Precio: '0.00', Total: 0 }), false);
  UI.addProduct(producto({ Id: '1', Nombre: 'GASEOSA (cortesia)', Cantidad: 2, Precio: '0.00', Total: 0 }), false);
  assert.deepStrictEqual(
    lineas().map((l) => [l.nombre, l.cantidad, l.total]),
    [
      ['GASEOSA', '2', '7.00'],
      ['GASEOSA (cortesia)', '2', '0.00'],
    ]
  );
  assert.strictEqual(UI.updateTotalVenta(), 7);
});

test('removing a line and clearing recompute the total', () => {
  UI.addProduct(producto({ Id: '1', Nombre: 'A', Cantidad: 1, Precio: '1.10' }), true);
  UI.addProduct(producto({ Id: '2', Nombre: 'B', Cantidad: 1, Precio: '2.20' }), true);
  const quitar = ids.get('tbodyproductos').rows[0].querySelector('.btn-outline-danger');
  UI.deleteProduct(quitar);
  assert.deepStrictEqual(lineas().map((l) => l.codigo), ['2']);
  assert.strictEqual(ids.get('txttotalventa').textContent, '2.20');
  assert.strictEqual(ids.get('ventaVacia').hidden, true);
  assert.strictEqual(UI.clearVenta(), 0);
  assert.strictEqual(ids.get('ventaVacia').hidden, false);
});

test('cashier numbers: text that is not a plain decimal is refused', () => {
  for (const [entrada, esperado] of [
    ['3', 3],
    ['2,5', 2.5],
    ['1,050.00', 1050],
    ['1,5,0', NaN],
    [' 1.25 ', 1.25],
    ['-1', -1],
    ['2,500', 2.5],
    ['1.234,5', 1.2345],
    ['1e9', NaN],
    ['abc', NaN],
    ['0x10', NaN],
    ['1.2.3', NaN],
    ['', NaN],
    [Infinity, NaN],
  ]) {
    assert.ok(Object.is(P.leerNumero(entrada), esperado), `${JSON.stringify(entrada)} → ${P.leerNumero(entrada)}`);
  }
  // The dialog's rules then refuse "-1" (not above zero).
  assert.strictEqual(P.calcularLinea({ Cantidad: 'abc', Precio: '2' }, null, false).Total, '0.00');
  // 0.75 kg at S/ 6.30 is 4.725: half a céntimo rounds up.
  assert.deepStrictEqual(P.calcularLinea({ Cantidad: '0.75', Precio: '6.30' }, null, false), { Cantidad: 0.75, Precio: '6.30', Total: '4.73' });
});

test('catalog merge: known products keep their place, unchanged ones change nothing', () => {
  const indice = new Map();
  assert.strictEqual(P.fusionarEnIndice(indice, [{ NCODPRODUCTO: 1, NPRECIO: 1 }, { NCODPRODUCTO: '2', NPRECIO: 2 }, { NCODPRODUCTO: null }]), true);
  assert.strictEqual(P.fusionarEnIndice(indice, [{ NCODPRODUCTO: 1, NPRECIO: 1 }]), false);
  assert.strictEqual(P.fusionarEnIndice(indice, [{ NCODPRODUCTO: '1', NPRECIO: 1.5 }, { NCODPRODUCTO: 3, NPRECIO: 3 }]), true);
  assert.deepStrictEqual(Array.from(indice.values()), [{ NCODPRODUCTO: '1', NPRECIO: 1.5 }, { NCODPRODUCTO: '2', NPRECIO: 2 }, { NCODPRODUCTO: 3, NPRECIO: 3 }]);
  assert.deepStrictEqual(P.fusionarCatalogo('roto', [{ NCODPRODUCTO: 4 }]), [{ NCODPRODUCTO: 4 }]);
});

test('one entry per product: the retail list\'s where the product has one, else its first', async (t) => {
  const e = (lista, codigo, precio) => ({ NCODLISTAPRECIO: lista, NCODPRODUCTO: codigo, NPRECIO: precio });
  const casos = [
    ['retail after the package list', [e(2, 5, 96.05), e(1, 5, 17.4)], 1, [e(1, 5, 17.4)]],
    ['retail before the package list', [e(1, 5, 17.4), e(2, 5, 96.05)], 1, [e(1, 5, 17.4)]],
    ['only in the package list', [e(2, 7, 30)], 1, [e(2, 7, 30)]],
    ['codes as text and number are one product', [e('1', '5', 17.4), e(2, 5, 96.05)], '1', [e('1', '5', 17.4)]],
    ['no preferred list: the first entry', [e(2, 5, 96.05), e(1, 5, 17.4)], null, [e(2, 5, 96.05)]],
    ['order of first appearance kept', [e(2, 9, 1), e(1, 5, 2), e(1, 9, 3)], 1, [e(1, 9, 3), e(1, 5, 2)]],
  ];
  for (const [nombre, catalogo, preferida, esperado] of casos) {
    await t.test(nombre, () => assert.deepStrictEqual(P.unoPorProducto(catalogo, preferida), esperado));
  }
});

test('price answers: lists win over products, and the later detail of a pair wins', () => {
  const lista = { NCODLISTAPRECIO: 1, ListaPrecioDets: [{ NCODPRODUCTO: 5 }] };
  assert.deepStrictEqual(P.obtenerProductosDeRespuestaPrecios([lista, { NCODPRODUCTO: 6 }]), [{ NCODPRODUCTO: 5 }]);
  assert.deepStrictEqual(P.obtenerProductosDeRespuestaPrecios([{ NCODPRODUCTO: 6 }, { NCODPRODUCTO: null }]), [{ NCODPRODUCTO: 6 }]);
  assert.deepStrictEqual(P.obtenerProductosDeRespuestaPrecios({ Rpta: [] }), []);
  const det = [
    { NCODLISTAPRECIO: 1, NCODPRODUCTO: 5, NPRECIO: 1 },
    { NCODLISTAPRECIO: 2, NCODPRODUCTO: 5, NPRECIO: 5 },
    { NCODLISTAPRECIO: 1, NCODPRODUCTO: 5, NPRECIO: 2 },
  ];
  assert.strictEqual(P.buscarProductoOptimizado('1', '5', det).NPRECIO, 2);
  assert.strictEqual(P.buscarProductoOptimizado(3, 5, det), null);
  assert.strictEqual(P.buscarProductoOptimizado(1, 5, 'roto'), null);
});

test('family search ignores accents and case, matches codes, keeps at most 14', () => {
  const opciones = [
    { codigo: '03', nombre: 'Lácteos' },
    { codigo: '4', nombre: 'Bebidas' },
    ...Array.from({ length: 20 }, (_, i) => ({ codigo: `F${i + 10}`, nombre: `Familia ${i}` })),
  ];
  assert.deepStrictEqual(P.filtrarFamilias(opciones, 'LACTEOS').map((o) => o.codigo), ['03']);
  assert.deepStrictEqual(P.filtrarFamilias(opciones, '03').map((o) => o.codigo), ['03']);
  assert.deepStrictEqual(P.filtrarFamilias(opciones, '4 beb').map((o) => o.codigo), ['4']);
  assert.strictEqual(P.filtrarFamilias(opciones, '', 14).length, 14);
});

test('family search: names that start with the term come first', () => {
  const opciones = [
    { codigo: '1', nombre: 'ABARROTES' },
    { codigo: '2', nombre: 'CONSERVAS' },
    { codigo: '7', nombre: 'SERVICIOS' },
    { codigo: '12', nombre: 'LIMPIEZA' },
  ];
  assert.deepStrictEqual(P.filtrarFamilias(opciones, 'serv').map((o) => o.nombre), ['SERVICIOS', 'CONSERVAS']);
  // A code that starts with the term beats one that only contains it.
  assert.deepStrictEqual(P.filtrarFamilias(opciones, '2').map((o) => o.codigo), ['2', '12']);
  // The box's own label form finds its family.
  assert.deepStrictEqual(P.filtrarFamilias(opciones, '1 - abarrotes').map((o) => o.codigo), ['1']);
  // The limit applies after ranking: a late starts-with match is not cut by earlier contains.
  assert.deepStrictEqual(P.filtrarFamilias(opciones, 's', 1).map((o) => o.nombre), ['SERVICIOS']);
});

test('stock answers are unwrapped and read', () => {
  const envuelto = [{ Rpta: JSON.stringify({ resultado: { NSTOCKACTUAL_PRESENTACION: 8, NSTOCKACTUAL_KILOS: 2, NCODPRODUCTO_BASE: 101, FACTOR_CONVERSION: 4, NVALIDARSTOCK: 'Sí' } }) }];
  const valor = U.desenvolverStock(envuelto);
  assert.deepStrictEqual(U.leerStock(valor), { stock: 8, kilos: 2, base: '101', factor: 4, limita: true });
  assert.deepStrictEqual(U.leerStock({ NSTOCKACTUAL: '3.5', VALIDARSTOCK: '0' }), { stock: 3.5, kilos: 3.5, base: '', factor: 1, limita: false });
  assert.strictEqual(U.leerStock({}).limita, true, 'without a flag the stock limits the sale');
  assert.strictEqual(U.desenvolverStock({ success: false, mensaje: 'x' }).mensaje, 'x');
  assert.strictEqual(U.telefonoAdminPorDefecto(), '51900000002');
});

test('the stock check counts what the cart holds of the product after the change', () => {
  const linea = (ncodproducto, cproductodesc, ncantidad) => ({ ncodproducto, cproductodesc, ncantidad });
  const carrito = [linea('101', 'ARROZ', '3'), linea('205', 'AZUCAR', '2'), linea('101', 'ARROZ (cortesia)', '1')];
  const casos = [
    ['an add merges into every line of the code', carrito, { codigo: '101', cantidad: 3 }, 7],
    ['the dialog replaces its own line and keeps the courtesy one', carrito, { codigo: '101', nombre: 'ARROZ', cantidad: 5, reemplaza: true }, 6],
    ['a courtesy tap beside the paid line', carrito, { codigo: '101', nombre: 'ARROZ (cortesia)', cantidad: 2, reemplaza: true }, 5],
    ['a name not in the cart is a new line', carrito, { codigo: '101', nombre: 'ARROZ GRANEL', cantidad: 2, reemplaza: true }, 6],
    ['only the first line of a name is replaced', [linea('7', 'X', '2'), linea('7', 'X', '4')], { codigo: '7', nombre: 'X', cantidad: 1, reemplaza: true }, 5],
    ['other codes do not count; numeric codes match as text', carrito, { codigo: 205, cantidad: 1 }, 3],
    ['an empty cart is the quantity alone', [], { codigo: '101', cantidad: 2.5 }, 2.5],
    ['decimals sum without float noise', [linea('9', 'K', '0.1')], { codigo: '9', cantidad: 0.2 }, 0.3],
    ['an unreadable line quantity counts 0', [linea('9', 'K', 'abc')], { codigo: '9', cantidad: 1 }, 1],
  ];
  for (const [nombre, lineas, cambio, esperado] of casos) assert.strictEqual(U.cantidadTrasCambio(lineas, cambio), esperado, nombre);
});

test('a presentation and its base product take from one stock, in the unit of the product added', () => {
  // What the stock answers said: 413 is a bag of 250 g of 101 (4 bags per kg), 414 a 500 g bag.
  U.recordarEquivalencia('101', U.leerStock({ NSTOCKACTUAL_PRESENTACION: 53, NSTOCKACTUAL_KILOS: 53, NCODPRODUCTO_BASE: 101 }));
  U.recordarEquivalencia('413', U.leerStock({ NSTOCKACTUAL_PRESENTACION: 212, NSTOCKACTUAL_KILOS: 53, NCODPRODUCTO_BASE: 101, FACTOR_CONVERSION: 0.25 }));
  U.recordarEquivalencia('414', U.leerStock({ NSTOCKACTUAL_PRESENTACION: 106, NSTOCKACTUAL_KILOS: 53, NCODPRODUCTO_BASE: 101 }));
  // Without stock the ratio cannot be read; nothing is remembered and the sale is refused anyway.
  U.recordarEquivalencia('415', U.leerStock({ NSTOCKACTUAL_PRESENTACION: 0, NSTOCKACTUAL_KILOS: 0, NCODPRODUCTO_BASE: 101 }));
  assert.deepStrictEqual(U.equivalenciaConocida('413'), { base: '101', porBase: 4 });
  assert.strictEqual(U.equivalenciaConocida('415'), null);
  const linea = (ncodproducto, ncantidad, cproductodesc = 'X') => ({ ncodproducto, cproductodesc, ncantidad });
  const eq = U.equivalenciaConocida;
  const casos = [
    ['kilos of the base count as bags', [linea('101', '2')], { codigo: '413', cantidad: 1 }, 9],
    ['bags count as kilos of the base', [linea('413', '6')], { codigo: '101', cantidad: 1 }, 2.5],
    ['one presentation counts in another', [linea('413', '4'), linea('414', '1')], { codigo: '414', nombre: 'X', cantidad: 3, reemplaza: true }, 5],
    ['a product with no known base adds nothing', [linea('999', '5'), linea('415', '3')], { codigo: '413', cantidad: 1 }, 1],
    ['the replaced line is the product\'s own, not its base\'s', [linea('101', '1', 'X'), linea('413', '2', 'X')], { codigo: '413', nombre: 'X', cantidad: 8, reemplaza: true }, 12],
  ];
  for (const [nombre, lineas, cambio, esperado] of casos) assert.strictEqual(U.cantidadTrasCambio(lineas, { ...cambio, equivalencia: eq }), esperado, nombre);
});

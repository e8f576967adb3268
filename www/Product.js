// The Product value carried by cards, suggestions and cart lines, and the arithmetic of a line.

// Cents by the page's one money rule (NorvekPayment, loaded before the modules); 0 for what is
// not a number.
export function redondear2(valor) {
  const n = Number(valor);
  if (!Number.isFinite(n)) return 0;
  return window.NorvekPayment.redondearCentimos(n);
}

// A number typed by the cashier, or `porDefecto` when the text is not a number. The page's one
// reader of typed amounts decides (a lone comma is the decimal point: "2,5" and "2,500" are
// 2.5; otherwise commas group thousands: "1,050.00" is 1050; exponents are not numbers); the
// rule is repeated here only for pages and tests without it.
export function leerNumero(valor, porDefecto = NaN) {
  if (typeof valor === 'number') return Number.isFinite(valor) ? valor : porDefecto;
  const P = typeof window !== 'undefined' ? window.NorvekPayment : undefined;
  let n;
  if (P && typeof P.leerDecimal === 'function') {
    n = P.leerDecimal(valor);
  } else {
    const crudo = String(valor ?? '').trim().replace(/\s+/g, '');
    const texto = crudo.includes(',') && !crudo.includes('.') ? crudo.replace(',', '.') : crudo.replace(/,/g, '');
    n = texto && /^[+-]?(\d+\.?\d*|\.\d+)$/.test(texto) ? Number(texto) : NaN;
  }
  return typeof n === 'number' && Number.isFinite(n) ? n : porDefecto;
}

export class Product {
  constructor({ Id, CodBarras = '', Nombre = '', Cantidad = 1, Precio = '0.00', SubTotal = 0, Igv = 0, Total = 0, IsEdit = true, CIMAGEN = '' } = {}) {
    this.Id = Id === null || Id === undefined ? '' : String(Id);
    this.CodBarras = CodBarras;
    this.Nombre = String(Nombre ?? '');
    this.Cantidad = Cantidad;
    this.Precio = Precio;
    this.SubTotal = SubTotal;
    this.Igv = Igv;
    this.Total = Total;
    this.IsEdit = IsEdit;
    this.CIMAGEN = CIMAGEN;
  }

  // A card's product from a catalog entry.
  static desdeCatalogo(entrada) {
    const precio = leerNumero(entrada && entrada.NPRECIO, 0);
    return new Product({
      Id: entrada && entrada.NCODPRODUCTO,
      Nombre: (entrada && entrada.CPRODUCTODESC) || '',
      Cantidad: 1,
      Precio: window.NorvekPayment.formatearMonto(precio),
      Total: precio,
      IsEdit: false,
      CIMAGEN: (entrada && entrada.COBSERVACIONES) || '',
    });
  }
}

// The values a line gets: price rounded first, then total = quantity × price. With merge the
// existing quantity is added; without it the given quantity replaces the line's.
export function calcularLinea(product, cantidadExistente, agregarDefault) {
  const precio = redondear2(leerNumero(product.Precio, 0));
  let cantidad = leerNumero(product.Cantidad, 0);
  if (agregarDefault && cantidadExistente !== null && cantidadExistente !== undefined) {
    cantidad = redondearCantidad(cantidad + leerNumero(cantidadExistente, 0));
  }
  return { Cantidad: cantidad, Precio: window.NorvekPayment.formatearMonto(precio), Total: window.NorvekPayment.formatearMonto(cantidad * precio) };
}

// Float noise of 1.5 + 1 style sums, without cutting the decimals a scale gives.
function redondearCantidad(n) {
  return Math.round(n * 1e6) / 1e6;
}

// ---- catalog records ---------------------------------------------------------------------

// Products of a price answer: the lists' details when any list carries them, else the products.
export function obtenerProductosDeRespuestaPrecios(respuesta) {
  if (!Array.isArray(respuesta)) return [];
  if (respuesta.some((e) => e && Array.isArray(e.ListaPrecioDets))) {
    const salida = [];
    for (const e of respuesta) if (e && Array.isArray(e.ListaPrecioDets)) salida.push(...e.ListaPrecioDets);
    return salida;
  }
  return respuesta.filter((e) => e && e.NCODPRODUCTO !== null && e.NCODPRODUCTO !== undefined);
}

// The all-products answer lists every product once per price list, each at that list's price.
// One entry per product, the preferred (retail) list's where it has one, else the first: what the
// search offers and what the local catalog keeps, so that a product's price read off the device
// (search, voice orders) is the retail price the product dialog opens with.
export function unoPorProducto(catalogo, listaPreferida) {
  const preferida = listaPreferida === null || listaPreferida === undefined ? null : String(listaPreferida);
  const porCodigo = new Map();
  const sinCodigo = [];
  for (const p of Array.isArray(catalogo) ? catalogo : []) {
    if (!p || typeof p !== 'object') continue;
    if (p.NCODPRODUCTO === null || p.NCODPRODUCTO === undefined || p.NCODPRODUCTO === '') {
      sinCodigo.push(p);
      continue;
    }
    const codigo = String(p.NCODPRODUCTO);
    const previo = porCodigo.get(codigo);
    const esPreferida = (e) => preferida !== null && String(e.NCODLISTAPRECIO ?? '') === preferida;
    if (!previo || (!esPreferida(previo) && esPreferida(p))) porCodigo.set(codigo, p);
  }
  return Array.from(porCodigo.values()).concat(sinCodigo);
}

// Merges into an index (code as text → entry) in place: a known product keeps its place and is
// replaced only when it differs, a new one is appended. Returns whether anything changed.
export function fusionarEnIndice(indice, nuevos) {
  let cambio = false;
  for (const p of Array.isArray(nuevos) ? nuevos : []) {
    if (!p || p.NCODPRODUCTO === null || p.NCODPRODUCTO === undefined) continue;
    const clave = String(p.NCODPRODUCTO);
    const anterior = indice.get(clave);
    if (anterior === undefined || (anterior !== p && JSON.stringify(anterior) !== JSON.stringify(p))) {
      indice.set(clave, p);
      cambio = true;
    }
  }
  return cambio;
}

// Merges by product code: a stored product keeps its place, a new one is appended.
export function fusionarCatalogo(guardados, nuevos) {
  const indice = new Map();
  fusionarEnIndice(indice, guardados);
  fusionarEnIndice(indice, nuevos);
  return Array.from(indice.values());
}

export function buscarProductoOptimizado(ncodlistaprecio, ncodproducto, listapreciodet) {
  const indice = new Map();
  for (const e of Array.isArray(listapreciodet) ? listapreciodet : []) {
    if (e) indice.set(`${e.NCODLISTAPRECIO}-${e.NCODPRODUCTO}`, e);
  }
  return indice.get(`${ncodlistaprecio}-${ncodproducto}`) || null;
}

export function normalizarBusqueda(texto) {
  return String(texto ?? '')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .trim()
    .toLocaleLowerCase('es');
}

// Families matching a term by code, name, "code name" or "code - name"; those that start with
// the term come before those that only contain it (each group in selector order); at most
// `limite`.
export function filtrarFamilias(opciones, termino, limite = 14) {
  const t = normalizarBusqueda(termino);
  const empiezan = [];
  const contienen = [];
  for (const o of opciones) {
    const codigo = normalizarBusqueda(o.codigo);
    const nombre = normalizarBusqueda(o.nombre);
    const formas = [codigo, nombre, `${codigo} ${nombre}`, `${codigo} - ${nombre}`];
    if (!t || formas.some((f) => f.startsWith(t))) empiezan.push(o);
    else if (formas.some((f) => f.includes(t))) contienen.push(o);
    if (empiezan.length >= limite) break;
  }
  return empiezan.concat(contienen).slice(0, limite);
}

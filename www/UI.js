// The cart: the rows of `tbodyproductos` are the sale's only state; this object reads and
// writes them, and runs the stock check of the product dialog (which remembers, per product, the
// base product its stock answer named).
import { Product, calcularLinea, leerNumero, redondear2 } from './Product.js';
import { pedirStock } from './Peticiones.js';

const SIN_LIMITE = 999999;
const ATRIBUTOS_LINEA = ['ncodproducto', 'cproductodesc', 'ncantidad', 'nprecio', 'ntotal'];

const $ = (id) => document.getElementById(id);
const presentaciones = (n) => (window.NorvekPalabras ? window.NorvekPalabras.contar(n, 'presentación', 'presentaciones') : `${n} presentaciones`);

// Attribute holder with the element's get/set/remove surface, for checks outside the dialog.
export class PortadorAtributos {
  constructor() {
    this.valores = new Map();
  }
  getAttribute(n) {
    return this.valores.has(n) ? this.valores.get(n) : null;
  }
  setAttribute(n, v) {
    this.valores.set(n, String(v));
  }
  removeAttribute(n) {
    this.valores.delete(n);
  }
}

export async function configuracionLista() {
  const c = window.NorvekSystemConfig;
  if (c && c.ready) {
    try {
      await c.ready;
    } catch (_) {
      /* preferences stay in force */
    }
  }
}

export function stockObligatorioActivo() {
  const c = window.NorvekSystemConfig;
  if (c && typeof c.activo === 'function') return c.activo('activarStockObligatorio');
  return window.NorvekStorage.leerTexto(window.NorvekStorage.CLAVES.validarStock, '') === 'true';
}

export function telefonoAdminPorDefecto() {
  const a = window.NorvekSettings || {};
  return String(a.ADMIN_PHONE || '');
}

function pintarBadge(badge, texto, clase) {
  if (!badge) return;
  badge.innerText = texto;
  badge.className = clase;
}

const BADGE = {
  gris: 'badge text-bg-secondary ms-2',
  verde: 'badge text-bg-success ms-2',
  rojo: 'badge text-bg-danger ms-2',
};

// Unwraps the stock answer: JSON text, arrays, Rpta and resultado, at most five steps.
export function desenvolverStock(valor) {
  let actual = valor;
  for (let paso = 0; paso < 5; paso += 1) {
    if (typeof actual === 'string') {
      const t = actual.trim();
      if (!t || (t[0] !== '[' && t[0] !== '{')) return actual;
      try {
        actual = JSON.parse(t);
      } catch (_) {
        return actual;
      }
      continue;
    }
    if (Array.isArray(actual)) {
      actual = actual[0];
      continue;
    }
    if (actual && typeof actual === 'object') {
      if (actual.success === false || actual.Exito === false) return actual;
      if (Object.prototype.hasOwnProperty.call(actual, 'Rpta')) {
        actual = actual.Rpta;
        continue;
      }
      if (Object.prototype.hasOwnProperty.call(actual, 'resultado')) {
        actual = actual.resultado;
        continue;
      }
      return actual;
    }
    return actual;
  }
  return actual;
}

function numeroFinito(v) {
  if (v === null || v === undefined || v === '') return NaN;
  const n = Number(v);
  return Number.isFinite(n) ? n : NaN;
}

export function leerStock(valor) {
  const presentacion = numeroFinito(valor.NSTOCKACTUAL_PRESENTACION);
  const kilos = numeroFinito(valor.NSTOCKACTUAL_KILOS !== undefined ? valor.NSTOCKACTUAL_KILOS : valor.NSTOCKACTUAL);
  const stock = Number.isFinite(presentacion) ? presentacion : Number.isFinite(kilos) ? kilos : 0;
  const baseCrudo = valor.NCODPRODUCTO_BASE !== undefined && valor.NCODPRODUCTO_BASE !== null ? valor.NCODPRODUCTO_BASE : valor.NCODPRODUCTO;
  const base = baseCrudo === undefined || baseCrudo === null ? '' : String(baseCrudo).trim();
  const factor = numeroFinito(valor.FACTOR_CONVERSION !== undefined ? valor.FACTOR_CONVERSION : 1);
  const bandera = valor.NVALIDARSTOCK !== undefined ? valor.NVALIDARSTOCK : valor.VALIDARSTOCK !== undefined ? valor.VALIDARSTOCK : '1';
  const limita = ['1', 'true', 'si', 'sí'].includes(String(bandera).trim().toLowerCase());
  return { stock, kilos, base, factor, limita };
}

// What the stock answers of this page said about each product that draws on another's stock:
// its base product and how many of it make one base unit (presentations ÷ kilos of the same
// answer, so the count matches the stock it is compared with). A presentation's lines and its
// base's lines take from one stock.
const equivalencias = new Map();

export function recordarEquivalencia(codigo, leido) {
  const cod = String(codigo ?? '').trim();
  if (!cod || !leido) return;
  if (!leido.base || leido.base === cod) {
    equivalencias.set(cod, { base: cod, porBase: 1 });
    return;
  }
  if (Number.isFinite(leido.kilos) && leido.kilos > 0 && Number.isFinite(leido.stock) && leido.stock > 0) {
    equivalencias.set(cod, { base: leido.base, porBase: leido.stock / leido.kilos });
  }
}

export function equivalenciaConocida(codigo) {
  return equivalencias.get(String(codigo ?? '').trim()) || null;
}

// The quantity of one product the cart holds after a change, in that product's unit: all its
// lines (normal and courtesy alike draw on the same stock) plus `cantidad`. With `reemplaza` the
// first line of that code and name is replaced instead, as the product dialog does, so an edit
// counts only its new quantity. With `equivalencia` (code → { base, porBase } or null) the lines
// of the base product and of its other presentations count too, converted. Rounded as a scale's
// decimals so 0.1 + 0.2 is not over a stock of 0.3.
export function cantidadTrasCambio(lineas, { codigo, nombre, cantidad, reemplaza = false, equivalencia = null }) {
  const cod = String(codigo ?? '');
  const propia = equivalencia ? equivalencia(cod) : null;
  const enUnidadPropia = (l) => {
    const otro = String(l.ncodproducto ?? '');
    if (otro === cod) return 1;
    if (!propia || !(propia.porBase > 0)) return 0;
    const ajena = otro === propia.base ? { base: otro, porBase: 1 } : equivalencia(otro);
    return ajena && ajena.base === propia.base && ajena.porBase > 0 ? propia.porBase / ajena.porBase : 0;
  };
  let reemplazada = !reemplaza;
  let suma = leerNumero(cantidad, 0);
  for (const l of Array.isArray(lineas) ? lineas : []) {
    const razon = enUnidadPropia(l);
    if (!razon) continue;
    if (razon === 1 && String(l.ncodproducto ?? '') === cod && !reemplazada && String(l.cproductodesc ?? '') === String(nombre ?? '')) {
      reemplazada = true;
      continue;
    }
    suma += leerNumero(l.ncantidad, 0) * razon;
  }
  return Math.round(suma * 1e6) / 1e6;
}

export class UI {
  // ---- lines -----------------------------------------------------------------------------

  buscarLinea(codigo, nombre) {
    const cuerpo = $('tbodyproductos');
    if (!cuerpo) return null;
    for (const fila of cuerpo.rows) {
      const celda = fila.querySelector('.countable');
      if (celda && celda.getAttribute('ncodproducto') === codigo && celda.getAttribute('cproductodesc') === nombre) return fila;
    }
    return null;
  }

  addProduct(product, agregarDefault) {
    const codigo = String(product.Id ?? '');
    const nombre = String(product.Nombre ?? '');
    const fila = this.buscarLinea(codigo, nombre);
    if (fila) {
      const celda = fila.querySelector('.countable');
      const linea = calcularLinea(product, celda.getAttribute('ncantidad'), agregarDefault);
      if (!agregarDefault) {
        // Without merge the given total stands when it is a number; the line is replaced.
        const dado = leerNumero(product.Total, NaN);
        if (Number.isFinite(dado)) linea.Total = window.NorvekPayment.formatearMonto(dado);
      }
      Object.assign(product, linea);
      this.pintarFila(fila, product);
    } else {
      Object.assign(product, calcularLinea(product, null, false));
      const nueva = document.createElement('tr');
      nueva.id = 'idfila' + codigo;
      this.pintarFila(nueva, product);
      $('tbodyproductos').appendChild(nueva);
    }
    this.actualizarVacio();
    return product;
  }

  pintarFila(fila, product) {
    const valores = {
      ncodproducto: String(product.Id),
      cproductodesc: String(product.Nombre),
      ncantidad: String(product.Cantidad),
      nprecio: String(product.Precio),
      ntotal: String(product.Total),
    };
    fila.replaceChildren();
    const controles = document.createElement('td');
    controles.className = 'col-controles';
    const grupo = document.createElement('div');
    grupo.className = 'btn-group';
    const quitar = boton('eliminarproducto', 'Quitar producto', 'btn btn-outline-danger', 'bi-trash');
    const editar = boton('editarproducto', 'Editar cantidad', 'btn btn-outline-primary', 'bi-pencil');
    for (const a of ATRIBUTOS_LINEA) editar.setAttribute(a, valores[a]);
    grupo.append(quitar, editar);
    if (stockObligatorioActivo()) {
      const stock = boton('validarstockproducto', 'Validar stock', 'btn btn-outline-secondary btn-stock-linea', 'bi-box');
      stock.setAttribute('ncodproducto', valores.ncodproducto);
      grupo.append(stock);
    }
    controles.append(grupo);
    const detalle = document.createElement('td');
    const nombre = document.createElement('strong');
    nombre.className = 'd-block norvek-linea-nombre';
    nombre.textContent = valores.cproductodesc;
    const cuenta = document.createElement('span');
    cuenta.className = 'small text-secondary';
    cuenta.textContent = `${valores.ncantidad} × S/ ${valores.nprecio}`;
    detalle.append(nombre, cuenta);
    const total = document.createElement('td');
    total.className = 'countable text-end fw-bold';
    for (const a of ATRIBUTOS_LINEA) total.setAttribute(a, valores[a]);
    total.textContent = 'S/ ' + valores.ntotal;
    fila.append(controles, detalle, total);
  }

  actualizarVacio() {
    const vacio = $('ventaVacia');
    const cuerpo = $('tbodyproductos');
    if (vacio && cuerpo) vacio.hidden = cuerpo.rows.length > 0;
  }

  updateTotalVenta(borrar) {
    const cuerpo = $('tbodyproductos');
    if (borrar && cuerpo) cuerpo.replaceChildren();
    let suma = 0;
    if (cuerpo) for (const celda of cuerpo.querySelectorAll('.countable')) suma += redondear2(leerNumero(celda.getAttribute('ntotal'), 0));
    const total = window.NorvekPayment.formatearMonto(suma);
    const etiqueta = $('txttotalventa');
    if (etiqueta) etiqueta.textContent = total;
    for (const id of ['txtmontopagar', 'txtmontopagado']) {
      const campo = $(id);
      if (campo) campo.value = total;
    }
    this.actualizarVacio();
    return Number(total);
  }

  clearVenta() {
    return this.updateTotalVenta(true);
  }

  deleteProduct(control) {
    const fila = control.closest('tr');
    if (fila) fila.remove();
    this.updateTotalVenta();
  }

  // The current sale as plain records, for every reader of the cart.
  lineas() {
    const cuerpo = $('tbodyproductos');
    if (!cuerpo) return [];
    return Array.from(cuerpo.querySelectorAll('.countable')).map((c) => ({
      ncodproducto: c.getAttribute('ncodproducto'),
      cproductodesc: c.getAttribute('cproductodesc'),
      ncantidad: c.getAttribute('ncantidad'),
      nprecio: c.getAttribute('nprecio'),
      ntotal: c.getAttribute('ntotal'),
    }));
  }

  // ---- product dialog ----------------------------------------------------------------------

  mostrarEnDialogo(product, { cantidad = 1, precio, total, imagen = null, editable = false } = {}) {
    const nombre = $('txtNombreProducto');
    nombre.value = product.Nombre;
    nombre.setAttribute('ncodproducto', String(product.Id));
    nombre.readOnly = !(editable || String(product.Nombre) === 'producto servicio');
    $('txtcantidad').value = String(cantidad);
    $('txtpreioventa').value = precio === undefined ? String(product.Precio) : String(precio);
    $('txttotalproducto').value = total === undefined ? window.NorvekPayment.formatearMonto(leerNumero(product.Precio, 0) * cantidad) : String(total);
    $('chkproductocortesia').checked = false;
    const area = $('areaImagenProducto');
    if (area) {
      area.hidden = !imagen;
      if (imagen) {
        const img = $('imgProductoDialogo');
        img.src = imagen;
        if (window.NorvekAssets) window.NorvekAssets.usarFallbackAlFallar(img);
      }
    }
    this.prepararStockParaAgregar(String(product.Id));
  }

  recalcularDialogo() {
    const precio = leerNumero($('txtpreioventa').value, NaN);
    const cantidad = leerNumero($('txtcantidad').value, NaN);
    const p = Number.isFinite(precio) && precio >= 0 ? precio : 0;
    const c = Number.isFinite(cantidad) && cantidad > 0 ? cantidad : 0;
    $('txttotalproducto').value = window.NorvekPayment.formatearMonto(c * p);
  }

  editarProductoTable(control) {
    const codigo = control.getAttribute('ncodproducto');
    const product = new Product({ Id: codigo, Nombre: control.getAttribute('cproductodesc'), Precio: control.getAttribute('nprecio') });
    $('habilitar').hidden = true;
    this.mostrarEnDialogo(product, {
      cantidad: control.getAttribute('ncantidad'),
      precio: control.getAttribute('nprecio'),
      total: control.getAttribute('ntotal'),
    });
    this.updateTotalVenta();
    window.NorvekVista.panel('staticBackdrop', 'show');
  }

  prepararStockParaAgregar(ncodproducto) {
    const activo = stockObligatorioActivo();
    const nombre = $('txtNombreProducto');
    if (!nombre) return;
    nombre.setAttribute('stockactual', activo ? '0' : String(SIN_LIMITE));
    nombre.setAttribute('stockactualkilos', '0');
    nombre.setAttribute('validarstockproducto', '0');
    nombre.setAttribute('stockvalidado', activo ? 'false' : 'true');
    nombre.setAttribute('stockconsultando', 'false');
    for (const a of ['productobase', 'factorequivalencia', 'telefonoadmin']) nombre.removeAttribute(a);
    if (ncodproducto !== undefined) nombre.setAttribute('ncodproducto', String(ncodproducto));
    $('btnagregarproducto').disabled = false;
    const consulta = $('btnvalidarstockproducto');
    consulta.hidden = !activo;
    consulta.disabled = false;
    pintarBadge($('badgeStockActual'), activo ? 'Stock: se validará al agregar' : 'Stock: validación desactivada', BADGE.gris);
  }

  async obtenerStockActual(ncodproducto, opciones = {}) {
    await configuracionLista();
    const badge = opciones.badgeStock === undefined ? $('badgeStockActual') : opciones.badgeStock;
    const holder = opciones.inputProducto || $('txtNombreProducto');
    const botonConsulta = opciones.botonConsulta === undefined ? $('btnvalidarstockproducto') : opciones.botonConsulta;
    const codigo = String(ncodproducto ?? '').trim();
    const fijar = (pares) => {
      for (const [k, v] of Object.entries(pares)) holder.setAttribute(k, v);
    };
    if (!stockObligatorioActivo()) {
      pintarBadge(badge, 'Stock: validación desactivada', BADGE.gris);
      fijar({ stockactual: String(SIN_LIMITE), validarstockproducto: '0', stockvalidado: 'true', stockconsultando: 'false' });
      if (botonConsulta) botonConsulta.hidden = true;
      return SIN_LIMITE;
    }
    pintarBadge(badge, 'Cargando...', BADGE.gris);
    const almacen = String(window.NorvekStorage.leerTexto(window.NorvekStorage.CLAVES.gsCodAlmacen, '1') || '1').trim();
    if (!codigo || !almacen) {
      pintarBadge(badge, 'Stock: producto o almacén inválido', BADGE.rojo);
      fijar({ stockactual: '0', validarstockproducto: '1', stockvalidado: 'false', stockconsultando: 'false' });
      if (botonConsulta) botonConsulta.disabled = false;
      return 0;
    }
    fijar({ stockactual: '0', validarstockproducto: '1', stockvalidado: 'false', stockconsultando: 'true' });
    if (botonConsulta) botonConsulta.disabled = true;
    const sigueIgual = () => opciones.inputProducto || String($('txtNombreProducto').getAttribute('ncodproducto') || '') === codigo;
    try {
      let respuesta;
      try {
        respuesta = await pedirStock(codigo, almacen);
      } catch (e) {
        throw new Error((e && e.message) || 'No se pudo consultar el stock.');
      }
      if (!respuesta.ok) throw new Error(`No se pudo consultar el stock (HTTP ${respuesta.status}).`);
      const texto = await respuesta.text();
      let crudo;
      try {
        crudo = JSON.parse(texto);
      } catch (_) {
        crudo = texto;
      }
      const valor = desenvolverStock(crudo);
      if (!valor || typeof valor !== 'object' || valor.success === false) {
        throw new Error((valor && valor.mensaje) || (crudo && crudo.MensajeError) || 'El servidor no devolvió el stock del producto.');
      }
      const leido = leerStock(valor);
      recordarEquivalencia(codigo, leido);
      if (!sigueIgual()) return 0;
      fijar({
        stockactual: String(leido.stock),
        stockactualkilos: String(Number.isFinite(leido.kilos) ? leido.kilos : 0),
        productobase: leido.base,
        factorequivalencia: String(Number.isFinite(leido.factor) ? leido.factor : 1),
        validarstockproducto: leido.limita ? '1' : '0',
        stockvalidado: 'true',
        telefonoadmin: String(valor.nrotelefonoAdmin || telefonoAdminPorDefecto()),
      });
      if (!leido.limita) {
        holder.setAttribute('stockactual', String(SIN_LIMITE));
        pintarBadge(badge, 'Stock: validación omitida para este producto', BADGE.gris);
        return SIN_LIMITE;
      }
      const presentacion = leido.base && leido.base !== codigo;
      const detalle = presentacion && Number.isFinite(leido.kilos) ? `${presentaciones(leido.stock)} (${leido.kilos} kg)` : `${leido.stock} kg`;
      if (leido.stock > 0) pintarBadge(badge, `Stock: ${detalle}`, BADGE.verde);
      else pintarBadge(badge, `Stock: ${detalle} - SIN STOCK`, BADGE.rojo);
      return leido.stock;
    } catch (error) {
      if (sigueIgual()) {
        pintarBadge(badge, 'Error al consultar', BADGE.rojo);
        fijar({ stockactual: '0', stockvalidado: 'false' });
      }
      if (window.NorvekVista) window.NorvekVista.registrarLog('ERROR', 'Consulta de stock ' + codigo, error && error.message, 'obtenerStockActual');
      return 0;
    } finally {
      if (sigueIgual()) {
        holder.setAttribute('stockconsultando', 'false');
        if (botonConsulta) botonConsulta.disabled = false;
      }
    }
  }

  async validarStockDesdeTabla(control) {
    const codigo = control.getAttribute('ncodproducto');
    if (control.disabled || !codigo) return;
    control.disabled = true;
    control.textContent = 'Consultando…';
    const holder = new PortadorAtributos();
    const insignia = { innerText: '', className: '' };
    const stock = await this.obtenerStockActual(codigo, { badgeStock: insignia, inputProducto: holder, botonConsulta: null });
    const kilos = Number(holder.getAttribute('stockactualkilos'));
    const formato = (n) => Number(n).toLocaleString('es-PE', { maximumFractionDigits: 3 });
    if (holder.getAttribute('stockvalidado') !== 'true') {
      control.textContent = 'Error';
      control.className = 'btn btn-outline-danger btn-stock-linea';
      control.title = 'No se pudo consultar el stock. Presione para reintentar.';
    } else if (holder.getAttribute('validarstockproducto') !== '1') {
      control.textContent = 'Sin control';
      control.className = 'btn btn-outline-secondary btn-stock-linea';
      control.title = 'Este producto no controla stock.';
    } else {
      control.textContent = `${formato(stock)} disp.`;
      control.className = `btn ${stock > 0 ? 'btn-success' : 'btn-danger'} btn-stock-linea`;
      control.title =
        Number.isFinite(kilos) && kilos !== stock
          ? `Stock disponible: ${presentaciones(formato(stock))} (${formato(kilos)} kg). Presione para actualizar.`
          : `Stock disponible: ${formato(stock)}. Presione para actualizar.`;
    }
    control.disabled = false;
  }
}

function boton(nombre, titulo, clase, icono) {
  const b = document.createElement('button');
  b.type = 'button';
  b.name = nombre;
  b.title = titulo;
  b.setAttribute('aria-label', titulo);
  b.className = clase;
  const i = document.createElement('i');
  i.className = 'bi ' + icono;
  i.setAttribute('aria-hidden', 'true');
  b.append(i);
  return b;
}

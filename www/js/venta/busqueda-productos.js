// Finding products without the family cards: the search box with its suggestions, and the
// handheld barcode reader with its switch.
import { Product, leerNumero } from '../../Product.js';
import { ui } from './carrito.js';
import { abrirDesdeTarjeta } from './dialogo-producto.js';
import { validarStockItemsVenta } from './items-venta.js';

const V = () => window.NorvekVista;
const $ = (id) => document.getElementById(id);

// ---- price lists ------------------------------------------------------------------------------

function opcionesLista() {
  const sel = $('cboListaPrecio');
  return sel ? Array.from(sel.options) : [];
}

function opcionPorMenor() {
  return opcionesLista().find((o) => o.text.trim().toLowerCase() === 'por menor') || null;
}

// ---- search box -------------------------------------------------------------------------------

// Nothing is suggested before the first whole-catalog load; the index is sorted once per load,
// when the page is idle or at the first keystroke, whichever comes first.
let indice = null;
let catalogoPendiente = null;
const sugerenciaDe = new WeakMap();

function indiceActual() {
  if (catalogoPendiente) {
    // The catalog hands over one entry per product, at the retail price.
    indice = window.NorvekBusquedaProductos.crearIndice(catalogoPendiente);
    catalogoPendiente = null;
  }
  return indice;
}

const lista = () => document.querySelector('#search-inputtext .autocom-box');

function ocultarSugerencias() {
  $('search-inputtext').classList.remove('active');
  $('txtbuscarproducto').setAttribute('aria-expanded', 'false');
  lista().replaceChildren();
}

function actualizarLimpiar() {
  $('btnlimpiarbusqueda').hidden = $('txtbuscarproducto').value.trim() === '';
}

function mostrarSugerencias() {
  const B = window.NorvekBusquedaProductos;
  const termino = $('txtbuscarproducto').value.trim();
  const base = termino ? indiceActual() : null;
  if (!base) {
    ocultarSugerencias();
    return;
  }
  const sugerencias = B.sugerir(base, termino);
  const items = B.crearElementos(document, sugerencias);
  items.forEach((li, i) => {
    li.setAttribute('role', 'option');
    sugerenciaDe.set(li, sugerencias[i]);
  });
  lista().replaceChildren(...items);
  $('search-inputtext').classList.toggle('active', items.length > 0);
  $('txtbuscarproducto').setAttribute('aria-expanded', String(items.length > 0));
}

function resaltar(tecla) {
  const items = Array.from(lista().children);
  const actual = items.findIndex((li) => li.classList.contains('activo'));
  const nuevo = window.NorvekBusquedaProductos.moverResaltado(actual, items.length, tecla);
  items.forEach((li, i) => {
    li.classList.toggle('activo', i === nuevo);
    li.setAttribute('aria-selected', String(i === nuevo));
  });
  if (items[nuevo]) items[nuevo].scrollIntoView({ block: 'nearest' });
}

function elegirSugerencia(li) {
  const s = sugerenciaDe.get(li);
  $('txtbuscarproducto').value = '';
  ocultarSugerencias();
  actualizarLimpiar();
  const entrada = (s && s.producto) || {};
  const product = Product.desdeCatalogo(entrada);
  // The list item carries what is offered: its code, its name as text, its price.
  product.Id = String(li.getAttribute('ncodproducto') ?? '');
  product.Nombre = li.textContent;
  product.Precio = window.NorvekPayment.formatearMonto(leerNumero(li.getAttribute('name'), 0));
  product.Total = product.Precio;
  // The selector names the list the price came from, the retail list as a rule.
  const sel = $('cboListaPrecio');
  const deLaEntrada = opcionesLista().find((o) => o.value === String(entrada.NCODLISTAPRECIO ?? ''));
  const elegida = deLaEntrada || opcionPorMenor();
  if (sel && elegida) sel.value = elegida.value;
  abrirDesdeTarjeta(product, product.Nombre.toLowerCase().includes('habita'));
}

function enlazarCaja() {
  const caja = $('txtbuscarproducto');
  document.addEventListener('norvek:catalogo-busqueda', (ev) => {
    catalogoPendiente = Array.isArray(ev.detail) ? ev.detail : [];
    const construir = () => indiceActual();
    if (typeof requestIdleCallback === 'function') requestIdleCallback(construir, { timeout: 2000 });
    else setTimeout(construir, 50);
  });
  caja.addEventListener('keyup', (ev) => {
    if (['ArrowDown', 'ArrowUp', 'Enter'].includes(ev.key)) return;
    mostrarSugerencias();
  });
  caja.addEventListener('input', () => {
    actualizarLimpiar();
    if (caja.value.trim() === '') ocultarSugerencias();
  });
  caja.addEventListener('click', () => {
    if (caja.value.trim() === '') ocultarSugerencias();
  });
  // Cancelling the arrows tells the on-screen keyboard the list used them.
  caja.addEventListener('keydown', (ev) => {
    if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
      if (!lista().children.length) return;
      ev.preventDefault();
      resaltar(ev.key);
    } else if (ev.key === 'Enter') {
      const activo = lista().querySelector('li.activo');
      if (activo) {
        ev.preventDefault();
        activo.click();
      }
    }
  });
  lista().addEventListener('click', (ev) => {
    const li = ev.target.closest('li');
    if (li) elegirSugerencia(li);
  });
  $('btnlimpiarbusqueda').addEventListener('click', () => {
    caja.value = '';
    ocultarSugerencias();
    actualizarLimpiar();
    caja.focus({ preventScroll: true });
  });
  actualizarLimpiar();
}

// ---- barcode reader ---------------------------------------------------------------------------

// A scan that adds nothing is told on screen, with the block vibration: the cashier is looking at
// the goods, not at the log.
function avisarEscaneo(titulo, mensaje) {
  V().bloqueo();
  V().avisar(titulo, mensaje, 'warning');
}

// Resolves true when the product went into the cart. A scanned product gets the same mandatory
// stock check as a card (the cart's quantity counted in), so the reader cannot sell what a tap
// refuses.
export async function addToTable(codbar) {
  const L = window.NorvekLectorCodigo;
  let p;
  try {
    p = await L.buscarCodigo(codbar);
  } catch (error) {
    V().registrarLog('ERROR', 'Código de barras', error && error.message, 'BuscarCodBar');
    avisarEscaneo('Código no consultado', `No se pudo buscar el código: ${(error && error.message) || 'error de conexión'}.`);
    return false;
  }
  if (!p) {
    L.anunciarNoEncontrado();
    avisarEscaneo('Ítem no encontrado', `El código ${L.codigoVisible(codbar)} no corresponde a ningún producto.`);
    return false;
  }
  try {
    const precio = leerNumero(p.NPRECIO, 0);
    const product = new Product({
      Id: p.NCODPRODUCTO,
      Nombre: String(p.CPRODUCTODESC ?? ''),
      Cantidad: 1,
      Precio: window.NorvekPayment.formatearMonto(precio),
      Total: window.NorvekPayment.formatearMonto(precio),
    });
    // The dialog's fields hold the scanned product, as after a card, without opening it.
    ui.mostrarEnDialogo(product, { cantidad: 1, precio: product.Precio, total: product.Total });
    if (!(precio > 0)) {
      window.norvekMostrarAlerta('Por favor colocar un precio para realizar la venta');
      return false;
    }
    await validarStockItemsVenta([{ codigo: product.Id, descripcion: product.Nombre, cantidad: 1, precio }]);
    ui.addProduct(product, true);
    ui.updateTotalVenta();
    return true;
  } catch (error) {
    V().registrarLog('ERROR', 'Código de barras', error && error.message, 'BuscarCodBar');
    // The stock dialog has already told the cashier.
    if (!(error && error.stockModalMostrado)) avisarEscaneo('Producto no agregado', (error && error.message) || 'No se pudo agregar el producto.');
    return false;
  }
}

function refrescarPistola() {
  const boton = $('btnpistola');
  const etiqueta = $('lblpistola');
  if (!boton) return;
  const C = window.NorvekSystemConfig;
  const activo = window.NorvekLectorCodigo.lectorActivo();
  const fijado = Boolean(C && typeof C.editable === 'function' && !C.editable('activarCodigoBarra') && C.estado().estado !== 'cargando');
  boton.classList.toggle('btn-success', activo);
  boton.classList.toggle('btn-outline-secondary', !activo);
  boton.setAttribute('aria-pressed', String(activo));
  boton.disabled = fijado;
  boton.title = fijado ? 'Definido por la empresa' : 'Activar o desactivar lector';
  if (etiqueta) {
    etiqueta.textContent = activo ? 'Activado' : 'Desactivado';
    etiqueta.style.color = activo ? '#198754' : '#888';
  }
}

function alternarPistola() {
  const C = window.NorvekSystemConfig;
  const activo = window.NorvekLectorCodigo.lectorActivo();
  if (C && typeof C.cambiar === 'function') C.cambiar('activarCodigoBarra', !activo);
  else window.NorvekStorage.escribirTexto(window.NorvekStorage.CLAVES.activadocodbarras || 'activadocodbarras', activo ? '0' : '1');
  refrescarPistola();
}

export function enlazarBusquedaProductos() {
  enlazarCaja();
  window.NorvekLectorCodigo.instalar(document, {
    buscar: addToTable,
    desactivado: () => {
      const C = window.NorvekSystemConfig;
      const fijado = Boolean(C && typeof C.editable === 'function' && !C.editable('activarCodigoBarra'));
      V().avisar('Lector desactivado', `El lector de código de barras está desactivado${fijado ? ' por la empresa' : ': actívelo con el botón "Código de barra"'}.`, 'warning');
    },
  });
  $('btnpistola').addEventListener('click', alternarPistola);
  window.addEventListener('norvek:system-config', refrescarPistola);
  refrescarPistola();
}

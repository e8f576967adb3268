// The product dialog: opening it from a card, rooms, Agregar with its stock check, the stock
// alert and the notice to the administrator.
import { cantidadTrasCambio, configuracionLista, equivalenciaConocida, stockObligatorioActivo, telefonoAdminPorDefecto } from '../../UI.js';
import { Product, leerNumero } from '../../Product.js';
import * as Peticiones from '../../Peticiones.js';
import { ui } from './carrito.js';
import { ListarPreciosTodos } from './catalogo.js';
import { alCambiarListaPrecio } from './listas-precio.js';

const S = () => window.NorvekStorage;
const K = () => window.NorvekStorage.CLAVES;
const V = () => window.NorvekVista;
const $ = (id) => document.getElementById(id);

export function abrirDesdeTarjeta(product, habitacion) {
  const A = window.NorvekAssets;
  $('habilitar').hidden = true;
  ui.mostrarEnDialogo(product, {
    cantidad: 1,
    precio: product.Precio,
    total: product.Precio,
    imagen: A.esReferenciaImagen(product.CIMAGEN) ? A.resolverImagenProducto(product.CIMAGEN) : null,
  });
  if (habitacion || /habi/i.test(product.Nombre)) prepararHabitacion(product.Id);
  V().panel('staticBackdrop', 'show');
}

// ---- rooms ------------------------------------------------------------------------------------

function etiquetaHabitacion() {
  $('lblhabilitado').textContent = $('chkhabilitado').checked ? 'Habitación libre' : 'Habitación ocupada';
}

async function escribirHabitacion(codigo, estado) {
  try {
    await Peticiones.ejecutarHabitacion('sphabilitarprod', `${codigo}|${estado}|`);
    ListarPreciosTodos();
  } catch (error) {
    V().registrarLog('ERROR', 'Estado de habitación', error && error.message, 'sphabilitarprod');
  }
}

async function prepararHabitacion(codigo) {
  $('habilitar').hidden = false;
  try {
    const r = await Peticiones.ejecutarHabitacion('spverestadohabitacion', `${codigo}|0|`);
    const ocupado = String((r && r.Rpta) ?? '').trim() !== '';
    $('chkhabilitado').checked = !ocupado;
    etiquetaHabitacion();
    await escribirHabitacion(codigo, ocupado ? 1 : 0);
  } catch (error) {
    V().registrarLog('ERROR', 'Estado de habitación', error && error.message, 'spverestadohabitacion');
  }
}

// ---- Agregar and the stock alert --------------------------------------------------------------

function nombreSinCortesia(nombre) {
  return String(nombre).replace(/\s*\(cortesia\)\s*$/i, '');
}

export async function agregarDesdeDialogo() {
  await configuracionLista();
  const campoCantidad = $('txtcantidad');
  const cantidad = leerNumero(campoCantidad.value, NaN);
  if (!Number.isFinite(cantidad) || cantidad <= 0) {
    campoCantidad.value = '1';
    ui.recalcularDialogo();
    campoCantidad.focus();
    V().bloqueo();
    V().avisar('Cantidad inválida', 'Ingrese una cantidad mayor que cero.', 'warning');
    return false;
  }
  const nombreCampo = $('txtNombreProducto');
  const codigo = String(nombreCampo.getAttribute('ncodproducto') || '');
  let nombre = nombreCampo.value;
  let precio = $('txtpreioventa').value;
  let total = leerNumero($('txttotalproducto').value || '0', NaN);
  const cortesia = $('chkproductocortesia').checked;
  if (cortesia) {
    if (!/\(cortesia\)/i.test(nombre)) nombre += ' (cortesia)';
    if (!Number.isFinite(leerNumero(precio, NaN))) precio = '0.00';
    if (!Number.isFinite(total)) total = 0;
  }
  if (!(total > 0) && !(cortesia && total === 0)) {
    V().avisar('Precio', 'Por favor colocar un precio para realizar la venta o marcar Producto cortesía', 'warning');
    return false;
  }
  const almacen = String(S().leerTexto(K().gsCodAlmacen, '1') || '1').trim();
  let limita = false;
  let stock = 999999;
  if (stockObligatorioActivo() && codigo.trim() && almacen) {
    stock = await ui.obtenerStockActual(codigo);
    limita = nombreCampo.getAttribute('validarstockproducto') === '1';
    Peticiones.enviarEventoStock({
      codigoEmpresa: S().leerTexto(K().gsempresaglobal, null),
      codigoAlmacen: almacen,
      nombreAlmacen: S().leerTexto(K().nombrealmacen, null),
      producto: nombreSinCortesia(nombre),
      stockActual: stock,
    }).catch((e) => V().registrarLog('ERROR', 'Evento de stock', e && e.message, 'enviarEventoStock'));
  }
  // Agregar replaces the line of this name, so the cart's other lines of the product count too
  // (a courtesy line, a line brought back under another name): two taps cannot sell past stock.
  const pedido = limita ? cantidadTrasCambio(ui.lineas(), { codigo, nombre, cantidad, reemplaza: true, equivalencia: equivalenciaConocida }) : cantidad;
  if (limita && stock < pedido) {
    window.stockAlertData = {
      ncodproducto: codigo,
      producto: nombre,
      almacen: S().leerTexto(K().nombrealmacen, '') || 'Almacén General',
      cantidadSolicitada: pedido,
      stockActual: stock,
      telefonoAdmin: nombreCampo.getAttribute('telefonoadmin') || telefonoAdminPorDefecto(),
    };
    mostrarAlertaStock();
    return false;
  }
  ui.addProduct(new Product({ Id: codigo, Nombre: nombre, Cantidad: cantidad, Precio: precio, Total: window.NorvekPayment.formatearMonto(total) }), false);
  campoCantidad.blur();
  V().panel('staticBackdrop', 'hide');
  ui.updateTotalVenta();
  return true;
}

// A quantity in the product's own unit: kilograms with three decimals for what is sold by
// weight ("ARROZ SUPERIOR X KG"), units otherwise.
export function cantidadEnUnidad(cantidad, producto) {
  const n = Number(cantidad);
  const v = Number.isFinite(n) ? n : 0;
  if (/\b(KGS?|KILOS?|KILOGRAMOS?)\b/i.test(String(producto ?? ''))) return `${v.toFixed(3)} kg`;
  const entero = Math.round(v * 1000) / 1000;
  return window.NorvekPalabras ? window.NorvekPalabras.contar(entero, 'unidad', 'unidades') : `${entero} ${entero === 1 ? 'unidad' : 'unidades'}`;
}

// "1 unidad disponible", "3 unidades disponibles", "0.500 kg disponibles".
export function disponibles(cantidad, producto) {
  const texto = cantidadEnUnidad(cantidad, producto);
  return `${texto} ${texto.endsWith(' unidad') ? 'disponible' : 'disponibles'}`;
}

export function mostrarAlertaStock() {
  const d = window.stockAlertData || {};
  V().bloqueo();
  $('stockAlertMensaje').textContent =
    `El producto "${d.producto}" no tiene suficiente stock. Se solicitaron ${cantidadEnUnidad(d.cantidadSolicitada, d.producto)} pero solo hay ${disponibles(d.stockActual, d.producto)}.`;
  $('stockAlertAlmacen').textContent = String(d.almacen ?? '');
  $('stockAlertStock').textContent = String(d.stockActual ?? '');
  V().panel('modalStockAlert', 'show');
}

async function notificarAdministrador() {
  V().panel('modalStockAlert', 'hide');
  const d = window.stockAlertData || {};
  const codigo = d.ncodproducto || 'N/A';
  const producto = d.producto || 'Producto';
  const almacen = d.almacen || S().leerTexto(K().nombrealmacen, '') || 'Almacén General';
  const cantidad = d.cantidadSolicitada ?? 0;
  const stock = d.stockActual ?? 0;
  const telefono = d.telefonoAdmin || $('txtNombreProducto').getAttribute('telefonoadmin') || telefonoAdminPorDefecto();
  const mensaje = `Hola admin por favor actualiza el ncodproducto(${codigo}) ${producto} en el almacén ${almacen}. El vendedor solicitó ${cantidadEnUnidad(cantidad, producto)} pero solo hay ${cantidadEnUnidad(stock, producto)} en stock`;
  try {
    await Peticiones.notificarAdministrador(telefono, mensaje);
  } catch (error) {
    V().registrarLog('ERROR', 'Aviso al administrador', error && error.message, 'notificarAdministrador');
  }
  $('notifAdminProducto').textContent = producto;
  $('notifAdminAlmacen').textContent = almacen;
  $('notifAdminCantidad').textContent = String(cantidad);
  V().panel('modalNotificacionAdmin', 'show');
}

// ---- binding ----------------------------------------------------------------------------------

export function enlazarDialogo() {
  for (const id of ['txtcantidad', 'txtpreioventa']) {
    $(id).addEventListener('input', () => ui.recalcularDialogo());
    $(id).addEventListener('keyup', () => ui.recalcularDialogo());
  }
  $('txtcantidad').addEventListener('blur', () => {
    const n = leerNumero($('txtcantidad').value, NaN);
    if (!Number.isFinite(n) || n <= 0) {
      $('txtcantidad').value = '1';
      ui.recalcularDialogo();
    }
  });
  $('txtcantidad').addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      $('btnagregarproducto').click();
    }
  });
  $('chkproductocortesia').addEventListener('change', () => {
    if ($('chkproductocortesia').checked) {
      $('txtpreioventa').value = '0.00';
      $('txttotalproducto').value = '0.00';
    }
  });
  $('cboListaPrecio').addEventListener('change', () => {
    alCambiarListaPrecio().catch((e) => V().registrarLog('ERROR', 'Lista de precio', e && e.message, 'cboListaPrecio'));
  });
  $('btnagregarproducto').addEventListener('click', () => agregarDesdeDialogo());
  $('btnvalidarstockproducto').addEventListener('click', async () => {
    await configuracionLista();
    if (!stockObligatorioActivo()) return;
    const codigo = $('txtNombreProducto').getAttribute('ncodproducto');
    if (!codigo) {
      V().avisar('Stock', 'Seleccione un producto antes de consultar el stock.', 'warning');
      return;
    }
    ui.obtenerStockActual(codigo);
  });
  $('chkhabilitado').addEventListener('change', () => {
    etiquetaHabitacion();
    escribirHabitacion($('txtNombreProducto').getAttribute('ncodproducto'), $('chkhabilitado').checked ? 0 : 1);
  });
  const dialogo = $('staticBackdrop');
  dialogo.addEventListener('shown.bs.modal', () => {
    $('txtcantidad').focus();
    $('txtcantidad').select();
  });
  dialogo.addEventListener('hide.bs.modal', () => {
    if (dialogo.contains(document.activeElement)) document.activeElement.blur();
  });
  dialogo.addEventListener('hidden.bs.modal', () => {
    $('chkproductocortesia').checked = false;
  });
  $('btnNotificarAdmin').addEventListener('click', notificarAdministrador);
}

// Bulk adds to the cart (past sales, quotations, the voice assistant) with their stock check.
import { PortadorAtributos, cantidadTrasCambio, configuracionLista, equivalenciaConocida, stockObligatorioActivo, telefonoAdminPorDefecto } from '../../UI.js';
import { Product, leerNumero } from '../../Product.js';
import { ui } from './carrito.js';
import { mostrarAlertaStock } from './dialogo-producto.js';

const S = () => window.NorvekStorage;
const K = () => window.NorvekStorage.CLAVES;
const $ = (id) => document.getElementById(id);
const vista = () => window.appOstravin || null;

// Items as the bulk add accepts them: code, description, finite quantity above 0, finite price.
export function itemsValidos(items) {
  return (Array.isArray(items) ? items : [])
    .map((it) => ({
      codigo: String((it && it.codigo) ?? '').trim(),
      descripcion: String((it && it.descripcion) ?? '').trim(),
      cantidad: leerNumero(it && it.cantidad, NaN),
      precio: leerNumero(it && it.precio, NaN),
    }))
    .filter((it) => it.codigo && it.descripcion && Number.isFinite(it.cantidad) && it.cantidad > 0 && Number.isFinite(it.precio));
}

// Quantities per code in first-seen order; the first description is kept.
export function agruparPorCodigo(items) {
  const grupos = new Map();
  for (const it of items) {
    const g = grupos.get(it.codigo);
    if (g) g.cantidad += it.cantidad;
    else grupos.set(it.codigo, { codigo: it.codigo, descripcion: it.descripcion, cantidad: it.cantidad });
  }
  return Array.from(grupos.values());
}

export async function validarStockItemsVenta(items) {
  await configuracionLista();
  if (!stockObligatorioActivo()) return;
  const almacen = String(S().leerTexto(K().gsCodAlmacen, '1') || '1').trim();
  // Groups already checked count as in the cart for the next: a presentation and its base in
  // one call take from one stock.
  const previos = [];
  for (const g of agruparPorCodigo(items)) {
    if (!g.codigo.trim() || !almacen) throw new Error(`No se pudo validar el stock de ${g.descripcion}: producto o almacén inválido.`);
    const holder = new PortadorAtributos();
    const stock = await ui.obtenerStockActual(g.codigo, { badgeStock: null, inputProducto: holder, botonConsulta: null });
    if (holder.getAttribute('stockvalidado') !== 'true') throw new Error(`No se pudo consultar el stock de ${g.descripcion}. No se cargó ningún ítem.`);
    if (holder.getAttribute('validarstockproducto') !== '1') continue;
    const pedido = cantidadTrasCambio(ui.lineas().concat(previos), { codigo: g.codigo, cantidad: g.cantidad, equivalencia: equivalenciaConocida });
    previos.push({ ncodproducto: g.codigo, ncantidad: g.cantidad });
    if (stock >= pedido) continue;
    window.stockAlertData = {
      ncodproducto: g.codigo,
      producto: g.descripcion,
      almacen: S().leerTexto(K().nombrealmacen, '') || 'Almacén General',
      cantidadSolicitada: pedido,
      stockActual: stock,
      telefonoAdmin: holder.getAttribute('telefonoadmin') || telefonoAdminPorDefecto(),
    };
    mostrarAlertaStock();
    const e = new Error(`${g.descripcion} no tiene stock suficiente. No se cargó ningún ítem.`);
    e.stockModalMostrado = true;
    throw e;
  }
}

export async function norvekUsarItemsVenta(items) {
  const validos = itemsValidos(items);
  if (!validos.length) return 0;
  await validarStockItemsVenta(validos);
  for (const it of validos) {
    ui.addProduct(
      new Product({ Id: it.codigo, Nombre: it.descripcion, Cantidad: it.cantidad, Precio: it.precio, Total: window.NorvekPayment.formatearMonto(it.cantidad * it.precio) }),
      true
    );
  }
  ui.updateTotalVenta();
  return validos.length;
}

export async function norvekUsarCotizacionVenta(cotizacion) {
  const n = await norvekUsarItemsVenta(cotizacion && cotizacion.items);
  if (!n) return 0;
  const numero = String((cotizacion && cotizacion.documento) ?? '').replace(/\D+/g, '').slice(0, 11);
  const campo = $('txtNumeroDni');
  if (numero) {
    campo.removeAttribute('data-codcliente');
    campo.removeAttribute('data-documento-cliente');
    campo.value = numero;
    if (numero.length === 8) $('cbodoccliente').value = '01';
    if (numero.length === 11) {
      $('cbodoccliente').value = '06';
      if ($('cbodocventa').value === '12') $('cbodocventa').value = '01';
    }
  }
  if (numero && numero !== '88888888' && vista()) {
    vista().ConsultaDni(numero, { cliente: cotizacion.cliente, direccion: cotizacion.direccion, telefono: cotizacion.telefono });
  } else {
    for (const [id, v] of [['txtrazonsocial', cotizacion.cliente], ['txtdireccioncliente', cotizacion.direccion], ['txttelefonocliente', cotizacion.telefono]]) {
      if (String(v ?? '').trim()) $(id).value = String(v);
    }
  }
  return n;
}

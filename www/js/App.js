// The sale module's start-up: it binds the pieces of the sale screen (catalog, family search,
// product search and barcode reader, product dialog, bulk adds), the cart's buttons, Cancel, sign-out, the tabs and the sale
// table's height, and publishes the page functions other scripts call.
import { buscarProductoOptimizado } from '../Product.js';
import { ui } from './venta/carrito.js';
import {
  estadoFamilia,
  tarjetaVacia,
  familiaSeleccionada,
  despuesDePintar,
  addFamilias,
  ListarFamilias,
  ListarPrecios,
  ListarPreciosTodos,
  guardarCatalogoLocalNorvek,
  enlazarTarjetas,
  ocultarfamilias,
} from './venta/catalogo.js';
import { renderizarListasPrecio } from './venta/listas-precio.js';
import { enlazarBusquedaFamilias } from './venta/busqueda-familias.js';
import { abrirDesdeTarjeta, enlazarDialogo } from './venta/dialogo-producto.js';
import { enlazarBusquedaProductos, addToTable } from './venta/busqueda-productos.js';
import { validarStockItemsVenta, norvekUsarItemsVenta, norvekUsarCotizacionVenta } from './venta/items-venta.js';
import { restaurarVentaEnCurso, vigilarVentaEnCurso, olvidarVentaEnCurso } from './venta/venta-en-curso.js';

const S = window.NorvekStorage;
const K = S.CLAVES;
const V = window.NorvekVista;
const $ = (id) => document.getElementById(id);
const vista = () => window.appOstravin || null;

// ---- clearing and sign-out --------------------------------------------------------------------

function limpiarventa() {
  $('txtNumeroDni').value = '88888888';
  $('txtrazonsocial').value = 'CLIENTES VARIOS';
  $('cbodoccliente').value = '01';
  $('txtdireccioncliente').value = '';
  $('txttelefonocliente').value = '';
  $('txtpagado').textContent = '';
  $('txtvuelto').textContent = '';
  if (vista() && typeof vista().limpiarPagoMixto === 'function') vista().limpiarPagoMixto();
  ui.updateTotalVenta(true);
}

async function confirmar(opciones) {
  const D = window.NorvekDialog;
  if (D && typeof D.confirmar === 'function') {
    return D.confirmar({ ...opciones, confirmarTexto: opciones.confirmar });
  }
  return window.confirm(`${opciones.titulo}\n\n${opciones.mensaje}`);
}

async function cancelarVenta() {
  const riesgo = vista() && typeof vista().riesgoCancelarEmision === 'function' ? vista().riesgoCancelarEmision() : '';
  const ok = await confirmar({
    titulo: 'Cancelar venta',
    mensaje: 'Si cancelas, se limpiarán todos los datos de la venta actual.' + (riesgo ? '\n\n' + riesgo : ''),
    confirmar: 'Limpiar venta',
    peligro: true,
  });
  if (!ok) return;
  limpiarventa();
  window.dispatchEvent(new CustomEvent('norvek:venta-cancelada'));
}

async function cerrarSesion() {
  const ok = await confirmar({
    titulo: 'Cerrar sesión',
    mensaje: '¿Deseas cerrar la sesión actual y volver al inicio de Norvek Pro?',
    confirmar: 'Cerrar sesión',
    peligro: true,
  });
  if (!ok) return;
  olvidarVentaEnCurso();
  S.quitarVarias(S.CLAVES_CIERRE_SESION);
  S.sesion.quitarVarias(S.CLAVES_ACCESO_ADMIN);
  window.location.replace('index.html');
}

// ---- tabs and table height --------------------------------------------------------------------

function activarTab(id) {
  if (vista()) vista().activarTabPrincipal(id);
}

function enlazarPestanas() {
  $('tabPuntoVenta').addEventListener('click', () => {
    V.panel('offcanvasAjustesNorvek', 'hide');
    V.panel('offcanvasInventario', 'hide');
    activarTab('tabPuntoVenta');
  });
  $('tabAjustes').addEventListener('click', () => {
    V.panel('offcanvasInventario', 'hide');
    activarTab('tabAjustes');
  });
  $('tabInventario').addEventListener('click', () => {
    V.panel('offcanvasAjustesNorvek', 'hide');
    activarTab('tabInventario');
  });
  // The WhatsApp module opens its window and marks the tab; the other panels make way for it.
  $('tabWhatsApp').addEventListener('click', () => {
    V.panel('offcanvasAjustesNorvek', 'hide');
    V.panel('offcanvasInventario', 'hide');
  });
  const ajustes = $('offcanvasAjustesNorvek');
  ajustes.addEventListener('shown.bs.offcanvas', () => activarTab('tabAjustes'));
  ajustes.addEventListener('hidden.bs.offcanvas', () => activarTab('tabPuntoVenta'));
  const inventario = $('offcanvasInventario');
  if (inventario) {
    inventario.addEventListener('shown.bs.offcanvas', () => activarTab('tabInventario'));
    inventario.addEventListener('hidden.bs.offcanvas', () => activarTab('tabPuntoVenta'));
  }
}

let marcoPendiente = 0;

// The container's own fitted height is taken off before measuring, so that a window that grows
// again gives the table its room back.
function ajustarAlturaTabla() {
  cancelAnimationFrame(marcoPendiente);
  marcoPendiente = requestAnimationFrame(() => {
    const contenedor = document.querySelector('.venta-productos-contenedor');
    const resumen = $('resumenVenta');
    if (!contenedor || !resumen || resumen.hidden || resumen.offsetParent === null) return;
    contenedor.style.height = '';
    contenedor.style.maxHeight = '';
    const alto = Math.floor(resumen.getBoundingClientRect().top - contenedor.getBoundingClientRect().top - 7);
    if (alto > 80) {
      contenedor.style.height = alto + 'px';
      contenedor.style.maxHeight = alto + 'px';
      contenedor.style.minHeight = '96px';
    }
  });
}

function enlazarAlturaTabla() {
  for (const ev of ['resize', 'orientationchange', 'scroll']) window.addEventListener(ev, ajustarAlturaTabla, { passive: true });
  if (window.visualViewport) window.visualViewport.addEventListener('resize', ajustarAlturaTabla);
  if (typeof ResizeObserver === 'function') {
    const ro = new ResizeObserver(ajustarAlturaTabla);
    for (const el of [$('resumenVenta'), $('oculatarfamilias'), document.querySelector('.norvek-bottom-tabs')]) if (el) ro.observe(el);
  }
  const mo = new MutationObserver(ajustarAlturaTabla);
  mo.observe($('tbodyproductos'), { childList: true });
  for (const el of [$('oculatarfamilias'), $('resumenVenta')]) mo.observe(el, { attributes: true, attributeFilter: ['class', 'hidden'] });
  ajustarAlturaTabla();
}

// ---- cart -------------------------------------------------------------------------------------

function enlazarCarrito() {
  $('tbodyproductos').addEventListener('click', (ev) => {
    const control = ev.target.closest('[name]');
    if (!control) return;
    if (control.name === 'eliminarproducto') ui.deleteProduct(control);
    else if (control.name === 'editarproducto') ui.editarProductoTable(control);
    else if (control.name === 'validarstockproducto') ui.validarStockDesdeTabla(control);
  });
}

// ---- start-up ---------------------------------------------------------------------------------

function cargarCatalogo() {
  // The same key as the root view's start-up requests: one session, one decision.
  if (!S.leerTexto(K.gsempresaglobal, '')) {
    estadoFamilia('Inicie sesión para ver las familias.', 'vacio');
    $('product-form').replaceChildren(tarjetaVacia('Sin sesión: no hay productos que mostrar.'));
    return;
  }
  estadoFamilia('Cargando familias…', 'cargando');
  // The whole catalog (tens of thousands of products) is fetched and merged once the families
  // are on screen, so that its parsing does not delay the first screen.
  ListarFamilias()
    .then((ok) => {
      if (ok && $('cbofamilia').options.length) {
        estadoFamilia(`Cargando productos de ${familiaSeleccionada().nombre}…`, 'cargando');
        return ListarPrecios();
      }
      return false;
    })
    .finally(() => despuesDePintar(() => ListarPreciosTodos()));
}

export function iniciar() {
  // Only the local development base survives; anything else becomes the primary base.
  if (window.NorvekBackend) window.NorvekBackend.baseApi();
  $('lblversion').textContent = S.leerTexto(K.gsVersion, '') || '';
  const identidad = window.NorvekDeviceIdentity;
  if (identidad && typeof identidad.sincronizarCampos === 'function') identidad.sincronizarCampos();
  else $('txtidentificadordispositivopos').value = S.leerTexto(K.nombredispositivo, '') || '';

  enlazarPestanas();
  enlazarBusquedaFamilias();
  enlazarTarjetas(abrirDesdeTarjeta);
  enlazarDialogo();
  enlazarBusquedaProductos();
  enlazarCarrito();
  enlazarAlturaTabla();
  $('btnmostrar').addEventListener('click', () => ocultarfamilias());
  $('btncancelarventa').addEventListener('click', cancelarVenta);
  $('btnsalirsistema').addEventListener('click', cerrarSesion);
  $('btnactualizaroculto').addEventListener('click', () => ListarPreciosTodos());
  $('chkConfigStock').addEventListener('change', (ev) => {
    const c = window.NorvekSystemConfig;
    if (c) c.cambiar('activarStockObligatorio', ev.target.checked);
  });
  window.addEventListener('norvek:listas-precio-actualizadas', (ev) => renderizarListasPrecio(ev.detail));
  window.addEventListener('norvek:system-config', () => {
    const codigo = $('txtNombreProducto').getAttribute('ncodproducto');
    if (codigo) ui.prepararStockParaAgregar(codigo);
  });
  document.addEventListener('norvek:usar-items-venta', async (ev) => {
    try {
      await norvekUsarItemsVenta(ev.detail && ev.detail.items);
    } catch (error) {
      if (!error.stockModalMostrado) V.avisar('No se pudieron usar los ítems', error.message, 'error');
    }
  });
  ocultarfamilias(true);
  renderizarListasPrecio({});
  if (window.NorvekSystemConfig) window.NorvekSystemConfig.refrescarControles();
  cargarCatalogo();
  // A sale brought back after the page died takes the place of the defaults.
  if (!restaurarVentaEnCurso()) {
    if (vista()) vista().pordefecto();
    ui.updateTotalVenta();
  }
  vigilarVentaEnCurso();
  document.documentElement.setAttribute('data-norvek-listo', '1');
}

window.norvekUsarItemsVenta = norvekUsarItemsVenta;
window.norvekUsarCotizacionVenta = norvekUsarCotizacionVenta;
window.NorvekVenta = Object.freeze({
  ui,
  limpiarventa,
  ListarFamilias,
  ListarPrecios,
  ListarPreciosTodos,
  addFamilias,
  renderizarListasPrecio,
  guardarCatalogoLocalNorvek,
  ocultarfamilias,
  validarStockItemsVenta,
  buscarProductoOptimizado,
  // A code read by the camera goes the handheld reader's way.
  addToTable,
});

// The page marks the element its sale screen lives in; anything else importing this module
// (a test, another page) gets the functions without a start.
if (document.getElementById('product-form')) iniciar();

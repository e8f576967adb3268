// Families, a family's products as cards, and the whole catalog kept for the search.
import { Product, obtenerProductosDeRespuestaPrecios, fusionarEnIndice, unoPorProducto } from '../../Product.js';
import * as Peticiones from '../../Peticiones.js';
import { renderizarListasPrecio } from './listas-precio.js';

const S = () => window.NorvekStorage;
const V = () => window.NorvekVista;
const contar = (n, uno, varios) => (window.NorvekPalabras ? window.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);
const $ = (id) => document.getElementById(id);

export function estadoFamilia(texto, estado) {
  const el = $('familiaBusquedaEstado');
  if (!el) return;
  el.textContent = texto;
  el.setAttribute('data-estado', estado || '');
}

export function tarjetaVacia(texto) {
  const d = document.createElement('div');
  d.className = 'norvek-vacio text-secondary text-center p-4';
  d.textContent = texto;
  return d;
}

export function opcionesFamilia() {
  const sel = $('cbofamilia');
  return sel ? Array.from(sel.options).map((o) => ({ codigo: o.value, nombre: o.text, opcion: o })) : [];
}

export function familiaSeleccionada() {
  const sel = $('cbofamilia');
  const o = sel && sel.options[sel.selectedIndex];
  return o ? { codigo: o.value, nombre: o.text } : null;
}

export function despuesDePintar(fn) {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(fn, { timeout: 3000 });
  else setTimeout(fn, 50);
}

// ---- local catalog ----------------------------------------------------------------------------

// The local catalog stays parsed in memory while `productos` holds the copy last seen (its
// stored mark changes with every write), so a family switch compares its products instead of
// re-reading and re-writing tens of thousands.
let catalogoLocal = null;

function indiceCatalogo() {
  const marca = S().marca(S().CLAVES.productos);
  if (catalogoLocal && catalogoLocal.marca === marca) return catalogoLocal.indice;
  const texto = S().leerTexto(S().CLAVES.productos, null);
  let guardados = [];
  try {
    guardados = texto ? JSON.parse(texto) : [];
  } catch (_) {
    guardados = [];
  }
  const indice = new Map();
  fusionarEnIndice(indice, Array.isArray(guardados) ? guardados : []);
  catalogoLocal = { marca, indice };
  return indice;
}

// Whether a product code is in the local catalog; null while no catalog is known.
export function productoEnCatalogo(codigo) {
  const indice = indiceCatalogo();
  return indice.size ? indice.has(String(codigo)) : null;
}

export function guardarCatalogoLocalNorvek(productos) {
  const indice = indiceCatalogo();
  if (!fusionarEnIndice(indice, productos)) return;
  const texto = JSON.stringify(Array.from(indice.values()));
  // A full store keeps the old text; the merged catalog lives on in memory for this page.
  if (S().escribirTexto(S().CLAVES.productos, texto)) catalogoLocal.marca = S().marca(S().CLAVES.productos);
}

// ---- families ---------------------------------------------------------------------------------

export function addFamilias(resultado) {
  if (!resultado || resultado.Exito !== true) return false;
  let familias = Peticiones.rptaComoValor(resultado.Rpta, []);
  if (!Array.isArray(familias)) familias = [];
  familias = familias.filter((f) => f && typeof f === 'object');
  familias.sort((a, b) => String(a.CFAMILIADESC ?? '').localeCompare(String(b.CFAMILIADESC ?? '')));
  S().escribirJson(S().CLAVES.ListaFamilias, familias);
  const sel = $('cbofamilia');
  sel.replaceChildren();
  for (const f of familias) {
    const codigo = String(f.NCODFAMILIA ?? '').trim();
    const nombre = String(f.CFAMILIADESC ?? '').trim();
    if (!codigo && !nombre) continue;
    const op = document.createElement('option');
    op.value = codigo || nombre;
    op.textContent = nombre || `Familia ${codigo}`;
    sel.append(op);
  }
  if (sel.options.length) {
    sel.selectedIndex = 0;
    const f = familiaSeleccionada();
    const caja = $('familiaBuscar');
    caja.value = `${f.codigo} - ${f.nombre}`;
    caja.setAttribute('data-codigo-familia', f.codigo);
    caja.dispatchEvent(new CustomEvent('norvek:familias-actualizadas'));
  } else {
    estadoFamilia('No hay familias registradas para esta empresa.', 'vacio');
  }
  return true;
}

// A refusal (Exito false) stores nothing and leaves the error state on screen, never the
// loading text.
export async function ListarFamilias() {
  try {
    const r = await Peticiones.pedirFamilias();
    if (!r || r.Exito !== true) {
      estadoFamilia('No se pudieron cargar las familias.', 'error');
      $('product-form').replaceChildren(tarjetaVacia('Sin familias: no hay productos que mostrar.'));
      V().registrarLog('ERROR', 'Familias', (r && r.MensajeError) || 'Respuesta sin éxito', 'ListarFamilias');
      return false;
    }
    addFamilias(r);
    return true;
  } catch (error) {
    estadoFamilia('No se pudieron cargar las familias.', 'error');
    V().registrarLog('ERROR', 'Familias', mensajeLog(error), 'ListarFamilias');
    return false;
  }
}

function mensajeLog(error) {
  if (!error) return '';
  return error.detalle ? `${error.message} (${error.detalle})` : error.message || String(error);
}

// ---- a family's products ----------------------------------------------------------------------

let contadorFamilia = 0;

// A large family is drawn a screenful first, in the switch's own frame, and the rest a batch a
// frame after it: all 500 cards in one frame held the screen for most of its 50 ms.
const PRIMERAS_TARJETAS = 48;
const TARJETAS_POR_CUADRO = 120;

function agregarTarjetasPorCuadros(productos, desde) {
  const contenedor = $('product-form');
  let ultima = contenedor.lastChild;
  const tanda = (i) => {
    if (i >= productos.length) return;
    // After the frame that shows the previous batch, not inside it.
    requestAnimationFrame(() =>
      setTimeout(() => {
        // Another family, the empty notice or a sign-out has replaced these cards.
        if (!ultima || contenedor.lastChild !== ultima) return;
        const fragmento = document.createDocumentFragment();
        for (const p of productos.slice(i, i + TARJETAS_POR_CUADRO)) addProductCard(p, fragmento);
        ultima = fragmento.lastChild;
        contenedor.append(fragmento);
        tanda(i + TARJETAS_POR_CUADRO);
      }, 0)
    );
  };
  tanda(desde);
}

export async function ListarPrecios() {
  if (S().leerTexto(S().CLAVES.ListaFamilias, null) === null) {
    estadoFamilia('Actualizando la lista de familias…', 'cargando');
    const ok = await ListarFamilias();
    if (ok && S().leerTexto(S().CLAVES.ListaFamilias, null) !== null && $('cbofamilia').options.length) return ListarPrecios();
    return false;
  }
  const familia = familiaSeleccionada();
  if (!familia) return false;
  const numero = ++contadorFamilia;
  try {
    const r = await Peticiones.pedirProductosFamilia(familia.codigo);
    if (numero !== contadorFamilia) return false;
    // The answer's text is parsed once, for the price lists and the cards alike.
    const valor = Peticiones.rptaComoValor(r && r.Rpta, []);
    renderizarListasPrecio(valor);
    const productos = obtenerProductosDeRespuestaPrecios(valor);
    if (productos.length) estadoFamilia(`${contar(productos.length, 'producto encontrado', 'productos encontrados')} en ${familia.nombre}.`, 'completado');
    else estadoFamilia(`La familia ${familia.nombre} no tiene productos disponibles.`, 'vacio');
    const fragmento = document.createDocumentFragment();
    for (const p of productos.slice(0, PRIMERAS_TARJETAS)) addProductCard(p, fragmento);
    if (!productos.length) fragmento.append(tarjetaVacia(`Sin productos en ${familia.nombre}.`));
    $('product-form').replaceChildren(fragmento);
    agregarTarjetasPorCuadros(productos, PRIMERAS_TARJETAS);
    // The local catalog (tens of thousands of entries) grows once the cards are on screen.
    despuesDePintar(() => guardarCatalogoLocalNorvek(productos));
    return true;
  } catch (error) {
    if (numero === contadorFamilia) {
      estadoFamilia('No se pudieron cargar los productos de la familia.', 'error');
      V().registrarLog('ERROR', 'Productos de familia', mensajeLog(error), 'ListarPrecios');
    }
    return false;
  }
}

// ---- the whole catalog ------------------------------------------------------------------------

export async function ListarPreciosTodos() {
  try {
    await cargarCatalogoCompleto();
  } finally {
    // Marker for page timings: the catalog load of this page has ended.
    document.documentElement.setAttribute('data-norvek-catalogo', '1');
  }
}

// The retail list of an all-products answer: the one named "POR MENOR", else the first.
function listaPorMenor(listas) {
  const conDetalle = listas.filter((l) => l && Array.isArray(l.ListaPrecioDets) && l.NCODLISTAPRECIO !== null && l.NCODLISTAPRECIO !== undefined);
  const menor = conDetalle.find((l) => String(l.CNOMLISTAPRECIO || '').trim().toLowerCase() === 'por menor') || conDetalle[0];
  return menor ? menor.NCODLISTAPRECIO : null;
}

async function cargarCatalogoCompleto() {
  try {
    const r = await Peticiones.pedirTodosLosProductos();
    renderizarListasPrecio(r);
    const valor = Peticiones.rptaComoValor(r && r.Rpta, []);
    if (Array.isArray(valor) && valor.length) {
      // A product comes once per price list: the device's catalog and the search keep it at the
      // retail price, not at whichever list came last.
      const productos = unoPorProducto(obtenerProductosDeRespuestaPrecios(valor), listaPorMenor(valor));
      guardarCatalogoLocalNorvek(productos);
      document.dispatchEvent(new CustomEvent('norvek:catalogo-busqueda', { detail: productos }));
    }
  } catch (error) {
    V().registrarLog('ERROR', 'Catálogo completo', mensajeLog(error), 'ListarPreciosTodos');
  }
}

// ---- cards ------------------------------------------------------------------------------------

// One card is built once and cloned for every product, and one click handler on the container
// serves all cards.
let moldeTarjeta = null;
const productoDeTarjeta = new WeakMap();

function molde() {
  if (moldeTarjeta) return moldeTarjeta;
  const tarjeta = document.createElement('button');
  tarjeta.type = 'button';
  tarjeta.className = 'card norvek-tarjeta';
  // Products without a photo show the fallback picture as a background: no image element to
  // load for each of hundreds of cards.
  const img = document.createElement('span');
  img.className = 'norvek-tarjeta-imagen';
  img.setAttribute('aria-hidden', 'true');
  const cuerpo = document.createElement('span');
  cuerpo.className = 'norvek-tarjeta-texto';
  const nombre = document.createElement('span');
  nombre.className = 'norvek-tarjeta-nombre';
  // The card reads "{name}- S/ {price}"; the dash is kept for readers but not drawn.
  const guion = document.createElement('span');
  guion.className = 'visually-hidden';
  guion.textContent = '- ';
  const precio = document.createElement('span');
  precio.className = 'norvek-tarjeta-precio';
  cuerpo.append(nombre, guion, precio);
  tarjeta.append(img, cuerpo);
  moldeTarjeta = tarjeta;
  return tarjeta;
}

export const IMAGEN_HABITACION = 'llave.png';

export function addProductCard(entrada, fragmento) {
  const product = Product.desdeCatalogo(entrada);
  const A = window.NorvekAssets;
  const nombre = product.Nombre;
  const habitacion = nombre.toLowerCase().includes('habita');
  let imagen = A.IMAGEN_PRODUCTO_DEFAULT;
  if (habitacion) imagen = IMAGEN_HABITACION;
  else if (String(product.CIMAGEN || '').trim()) imagen = A.resolverImagenProducto(product.CIMAGEN);
  const tarjeta = molde().cloneNode(true);
  if (imagen !== A.IMAGEN_PRODUCTO_DEFAULT) {
    const img = document.createElement('img');
    img.className = 'norvek-tarjeta-foto';
    img.loading = 'lazy';
    img.decoding = 'async';
    img.alt = '';
    img.src = imagen;
    A.usarFallbackAlFallar(img);
    tarjeta.firstChild.replaceWith(img);
  }
  const texto = tarjeta.lastChild;
  texto.firstChild.textContent = nombre;
  texto.lastChild.textContent = `S/ ${product.Precio}`;
  tarjeta.title = nombre;
  productoDeTarjeta.set(tarjeta, { product, habitacion });
  fragmento.append(tarjeta);
}

// abrir(product, habitacion) runs for the card that was clicked.
export function enlazarTarjetas(abrir) {
  $('product-form').addEventListener('click', (ev) => {
    const tarjeta = ev.target.closest && ev.target.closest('.norvek-tarjeta');
    const datos = tarjeta && productoDeTarjeta.get(tarjeta);
    if (datos) abrir(datos.product, datos.habitacion);
  });
}

// ---- families panel ---------------------------------------------------------------------------

export function ocultarfamilias(mostrar) {
  const panel = $('oculatarfamilias');
  const visible = mostrar === undefined ? panel.hidden : mostrar;
  panel.hidden = !visible;
  $('panelPuntoVenta').classList.toggle('familias-ocultas', !visible);
  const b = $('btnmostrar');
  b.querySelector('i').className = visible ? 'bi bi-eye-slash' : 'bi bi-eye';
  b.querySelector('span').textContent = visible ? 'Ocultar familias' : 'Mostrar familias';
}

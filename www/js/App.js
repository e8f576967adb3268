// The sale module: catalog and families, product cards, the product dialog, the cart's
// buttons, the stock alert, bulk adds, Cancel, tabs and the sale table's height.
import { UI, PortadorAtributos, configuracionLista, stockObligatorioActivo, telefonoAdminPorDefecto } from '../UI.js';
import {
  Product,
  dosDecimales,
  leerNumero,
  obtenerProductosDeRespuestaPrecios,
  fusionarEnIndice,
  buscarProductoOptimizado,
  filtrarFamilias,
  normalizarBusqueda,
} from '../Product.js';
import * as Peticiones from '../Peticiones.js';

const S = window.NorvekStorage;
const K = S.CLAVES;
const V = window.NorvekVista;
const $ = (id) => document.getElementById(id);
const ui = new UI();
const vista = () => window.appOstravin || null;
const esLista = S.es.lista;

// ---- catalog -------------------------------------------------------------------------------

function estadoFamilia(texto, estado) {
  const el = $('familiaBusquedaEstado');
  if (!el) return;
  el.textContent = texto;
  el.setAttribute('data-estado', estado || '');
}

// The local catalog stays parsed in memory while `productos` holds the text last seen, so a
// family switch compares its products instead of re-reading and re-writing tens of thousands.
let catalogoLocal = null;

function indiceCatalogo() {
  const texto = S.leerTexto(K.productos, null);
  if (catalogoLocal && catalogoLocal.texto === texto) return catalogoLocal.indice;
  let guardados = [];
  try {
    guardados = texto ? JSON.parse(texto) : [];
  } catch (_) {
    guardados = [];
  }
  const indice = new Map();
  fusionarEnIndice(indice, Array.isArray(guardados) ? guardados : []);
  catalogoLocal = { texto, indice };
  return indice;
}

function guardarCatalogoLocalNorvek(productos) {
  const indice = indiceCatalogo();
  if (!fusionarEnIndice(indice, productos)) return;
  const texto = JSON.stringify(Array.from(indice.values()));
  // A full store keeps the old text; the merged catalog lives on in memory for this page.
  if (S.escribirTexto(K.productos, texto)) catalogoLocal.texto = texto;
}

function opcionesFamilia() {
  const sel = $('cbofamilia');
  return sel ? Array.from(sel.options).map((o) => ({ codigo: o.value, nombre: o.text, opcion: o })) : [];
}

function familiaSeleccionada() {
  const sel = $('cbofamilia');
  const o = sel && sel.options[sel.selectedIndex];
  return o ? { codigo: o.value, nombre: o.text } : null;
}

function addFamilias(resultado) {
  if (!resultado || resultado.Exito !== true) return false;
  let familias = Peticiones.rptaComoValor(resultado.Rpta, []);
  if (!Array.isArray(familias)) familias = [];
  familias = familias.filter((f) => f && typeof f === 'object');
  familias.sort((a, b) => String(a.CFAMILIADESC ?? '').localeCompare(String(b.CFAMILIADESC ?? '')));
  S.escribirJson(K.ListaFamilias, familias);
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

async function ListarFamilias() {
  try {
    const r = await Peticiones.pedirFamilias();
    if (!r || r.Exito !== true) return false;
    addFamilias(r);
    return true;
  } catch (error) {
    estadoFamilia('No se pudieron cargar las familias.', 'error');
    V.registrarLog('ERROR', 'Familias', error && error.message, 'ListarFamilias');
    return false;
  }
}

let contadorFamilia = 0;

function despuesDePintar(fn) {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(fn, { timeout: 3000 });
  else setTimeout(fn, 50);
}

async function ListarPrecios() {
  if (S.leerTexto(K.ListaFamilias, null) === null) {
    estadoFamilia('Actualizando la lista de familias…', 'cargando');
    const ok = await ListarFamilias();
    if (ok && S.leerTexto(K.ListaFamilias, null) !== null && $('cbofamilia').options.length) return ListarPrecios();
    return false;
  }
  const familia = familiaSeleccionada();
  if (!familia) return false;
  const numero = ++contadorFamilia;
  try {
    const r = await Peticiones.pedirProductosFamilia(familia.codigo);
    if (numero !== contadorFamilia) return false;
    renderizarListasPrecio(r);
    const productos = obtenerProductosDeRespuestaPrecios(Peticiones.rptaComoValor(r && r.Rpta, []));
    if (productos.length) estadoFamilia(`${productos.length} producto(s) encontrados en ${familia.nombre}.`, 'completado');
    else estadoFamilia(`La familia ${familia.nombre} no tiene productos disponibles.`, 'vacio');
    const fragmento = document.createDocumentFragment();
    for (const p of productos) addProductCard(p, fragmento);
    if (!productos.length) fragmento.append(tarjetaVacia(`Sin productos en ${familia.nombre}.`));
    $('product-form').replaceChildren(fragmento);
    // The local catalog (tens of thousands of entries) grows once the cards are on screen.
    despuesDePintar(() => guardarCatalogoLocalNorvek(productos));
    return true;
  } catch (error) {
    if (numero === contadorFamilia) {
      estadoFamilia('No se pudieron cargar los productos de la familia.', 'error');
      V.registrarLog('ERROR', 'Productos de familia', error && error.message, 'ListarPrecios');
    }
    return false;
  }
}

async function ListarPreciosTodos() {
  try {
    await cargarCatalogoCompleto();
  } finally {
    // Marker for page timings: the catalog load of this page has ended.
    document.documentElement.setAttribute('data-norvek-catalogo', '1');
  }
}

async function cargarCatalogoCompleto() {
  try {
    const r = await Peticiones.pedirTodosLosProductos();
    renderizarListasPrecio(r);
    const valor = Peticiones.rptaComoValor(r && r.Rpta, []);
    if (Array.isArray(valor) && valor.length) {
      const productos = obtenerProductosDeRespuestaPrecios(valor);
      guardarCatalogoLocalNorvek(productos);
      document.dispatchEvent(new CustomEvent('norvek:catalogo-busqueda', { detail: productos }));
    }
  } catch (error) {
    V.registrarLog('ERROR', 'Catálogo completo', error && error.message, 'ListarPreciosTodos');
  }
}

function tarjetaVacia(texto) {
  const d = document.createElement('div');
  d.className = 'norvek-vacio text-secondary text-center p-4';
  d.textContent = texto;
  return d;
}

// One card is built once and cloned for every product: a family of hundreds of products is
// drawn in one pass, and one click handler on the container serves all cards.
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

function addProductCard(entrada, fragmento) {
  const product = Product.desdeCatalogo(entrada);
  const A = window.NorvekAssets;
  const nombre = product.Nombre;
  const habitacion = nombre.toLowerCase().includes('habita');
  let imagen = A.IMAGEN_PRODUCTO_DEFAULT;
  if (habitacion) imagen = 'img/llave.png';
  else if (String(product.CIMAGEN || '').trim()) imagen = A.resolverImagenProducto(product.CIMAGEN);
  const tarjeta = molde().cloneNode(true);
  if (imagen !== A.IMAGEN_PRODUCTO_DEFAULT) {
    const img = document.createElement('img');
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
  productoDeTarjeta.set(tarjeta, { product, habitacion });
  fragmento.append(tarjeta);
}

function enlazarTarjetas() {
  $('product-form').addEventListener('click', (ev) => {
    const tarjeta = ev.target.closest && ev.target.closest('.norvek-tarjeta');
    const datos = tarjeta && productoDeTarjeta.get(tarjeta);
    if (datos) abrirDesdeTarjeta(datos.product, datos.habitacion);
  });
}

function abrirDesdeTarjeta(product, habitacion) {
  const A = window.NorvekAssets;
  $('habilitar').hidden = true;
  ui.mostrarEnDialogo(product, {
    cantidad: 1,
    precio: product.Precio,
    total: product.Precio,
    imagen: A.esReferenciaImagen(product.CIMAGEN) ? A.resolverImagenProducto(product.CIMAGEN) : null,
  });
  if (habitacion || /habi/i.test(product.Nombre)) prepararHabitacion(product.Id);
  V.panel('staticBackdrop', 'show');
}

// ---- price lists ---------------------------------------------------------------------------

let ultimaListaValida = '';

function renderizarListasPrecio(resultado) {
  let listas = resultado;
  if (resultado && typeof resultado === 'object' && Object.prototype.hasOwnProperty.call(resultado, 'Rpta')) {
    try {
      listas = Peticiones.rptaComoValor(resultado.Rpta, []);
    } catch (_) {
      listas = [];
    }
  }
  const validas = (l) =>
    (Array.isArray(l) ? l : []).filter(
      (e) => e && e.NCODLISTAPRECIO !== null && e.NCODLISTAPRECIO !== undefined && String(e.CNOMLISTAPRECIO ?? '').trim()
    );
  let entradas = validas(listas);
  if (!entradas.length) entradas = validas(S.leerJson(K.gslistaprecio, [], esLista));
  const sel = $('cboListaPrecio');
  if (!entradas.length || !sel) return;
  const anterior = sel.value;
  sel.replaceChildren();
  for (const e of entradas) {
    const op = document.createElement('option');
    op.value = String(e.NCODLISTAPRECIO);
    op.textContent = String(e.CNOMLISTAPRECIO).trim();
    sel.append(op);
  }
  sel.value = Array.from(sel.options).some((o) => o.value === anterior) ? anterior : sel.options[0].value;
  if (!ultimaListaValida) ultimaListaValida = sel.value;
}

function alCambiarListaPrecio() {
  const sel = $('cboListaPrecio');
  const op = sel.options[sel.selectedIndex];
  if (!op) return;
  const nombre = $('txtNombreProducto');
  const entrada = buscarProductoOptimizado(op.value, nombre.getAttribute('ncodproducto'), S.leerJson(K.gslistapreciodet, [], esLista));
  if (!entrada) {
    V.avisar('Lista de precio', `El producto no tiene un precio configurado en la lista "${op.text}". Se mantiene la lista de precio anterior.`, 'warning');
    sel.value = ultimaListaValida;
    return;
  }
  ultimaListaValida = op.value;
  $('txtpreioventa').value = dosDecimales(leerNumero(entrada.NPRECIO, 0));
  nombre.setAttribute('ncodproducto', String(entrada.NCODPRODUCTO));
  nombre.value = /por empaque/i.test(op.text) ? String(entrada.CPRODUCTODESCLARGA ?? '') : String(entrada.CPRODUCTODESC ?? '');
  nombre.readOnly = String(entrada.CPRODUCTODESCLARGA ?? '') !== 'producto servicio';
  $('txtcantidad').value = '1';
  $('txttotalproducto').value = String(entrada.NPRECIO ?? '');
}

// ---- family search -------------------------------------------------------------------------

const FAMILIAS_MAX = 14;
let resaltado = -1;

function listaAbierta() {
  return !$('familiasAutocompletado').hidden;
}

function pintarListaFamilias() {
  const lista = $('familiasAutocompletado');
  const caja = $('familiaBuscar');
  const coincidencias = filtrarFamilias(opcionesFamilia(), caja.value, FAMILIAS_MAX);
  const actual = familiaSeleccionada();
  lista.replaceChildren();
  resaltado = -1;
  if (!coincidencias.length) {
    lista.append(tarjetaVacia('No se encontraron familias.'));
  } else {
    const cabecera = document.createElement('div');
    cabecera.className = 'norvek-familias-cabecera small';
    const cuenta = document.createElement('strong');
    cuenta.textContent = coincidencias.length === 1 ? '1 familia encontrada' : `${coincidencias.length} familias encontradas`;
    const pista = document.createElement('span');
    pista.className = 'text-secondary';
    pista.textContent = 'Selecciona una para cargar sus productos';
    cabecera.append(cuenta, pista);
    lista.append(cabecera);
    for (const c of coincidencias) {
      const b = document.createElement('button');
      b.type = 'button';
      b.className = 'list-group-item list-group-item-action norvek-familia-opcion';
      b.setAttribute('role', 'option');
      b.setAttribute('aria-selected', actual && actual.codigo === c.codigo ? 'true' : 'false');
      b.dataset.codigo = c.codigo;
      const n = document.createElement('span');
      n.className = 'fw-semibold';
      n.textContent = c.nombre;
      const cod = document.createElement('small');
      cod.className = 'text-secondary';
      cod.textContent = `Código ${c.codigo}`;
      b.append(n, cod);
      b.addEventListener('mousedown', (ev) => ev.preventDefault());
      b.addEventListener('click', () => aplicarFamilia(c.codigo, true));
      lista.append(b);
    }
  }
  lista.hidden = false;
  caja.setAttribute('aria-expanded', 'true');
  $('btnAbrirFamilias').setAttribute('aria-expanded', 'true');
  $('btnAbrirFamilias').querySelector('i').className = 'bi bi-chevron-up';
  return coincidencias;
}

function cerrarListaFamilias() {
  const lista = $('familiasAutocompletado');
  if (lista.contains(document.activeElement)) $('btnAbrirFamilias').focus();
  lista.hidden = true;
  $('familiaBuscar').setAttribute('aria-expanded', 'false');
  $('btnAbrirFamilias').setAttribute('aria-expanded', 'false');
  $('btnAbrirFamilias').querySelector('i').className = 'bi bi-chevron-down';
}

function aplicarFamilia(codigo, cargar) {
  const sel = $('cbofamilia');
  const op = Array.from(sel.options).find((o) => o.value === codigo);
  if (!op) return;
  const cambio = sel.value !== codigo;
  sel.value = codigo;
  const caja = $('familiaBuscar');
  caja.value = `${op.value} - ${op.text}`;
  caja.setAttribute('data-codigo-familia', op.value);
  caja.classList.remove('is-invalid');
  cerrarListaFamilias();
  if (cargar) {
    estadoFamilia(`Cargando productos de ${op.text}…`, 'cargando');
    ListarPrecios();
  } else if (cambio) {
    estadoFamilia(`Familia seleccionada: ${op.text}.`, 'seleccionada');
  }
}

function moverResaltado(paso) {
  const botones = Array.from($('familiasAutocompletado').querySelectorAll('.norvek-familia-opcion'));
  if (!botones.length) return;
  if (resaltado < 0) resaltado = paso > 0 ? 0 : botones.length - 1;
  else resaltado = (resaltado + paso + botones.length) % botones.length;
  botones.forEach((b, i) => b.classList.toggle('activo', i === resaltado));
  botones[resaltado].scrollIntoView({ block: 'nearest' });
}

function enlazarBusquedaFamilias() {
  const caja = $('familiaBuscar');
  caja.addEventListener('focus', () => pintarListaFamilias());
  caja.addEventListener('input', () => {
    caja.removeAttribute('data-codigo-familia');
    pintarListaFamilias();
  });
  caja.addEventListener('norvek:familias-actualizadas', () => {
    if (document.activeElement === caja) pintarListaFamilias();
  });
  caja.addEventListener('keydown', (ev) => {
    if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
      if (!listaAbierta()) pintarListaFamilias();
      moverResaltado(ev.key === 'ArrowDown' ? 1 : -1);
      ev.preventDefault();
    } else if (ev.key === 'Enter') {
      ev.preventDefault();
      const botones = $('familiasAutocompletado').querySelectorAll('.norvek-familia-opcion');
      if (resaltado >= 0 && botones[resaltado]) botones[resaltado].click();
      else {
        const [primera] = filtrarFamilias(opcionesFamilia(), caja.value, 1);
        if (primera) aplicarFamilia(primera.codigo, true);
      }
    } else if (ev.key === 'Escape') {
      cerrarListaFamilias();
    }
  });
  caja.addEventListener('blur', (ev) => {
    if (ev.relatedTarget && $('familiasAutocompletado').contains(ev.relatedTarget)) return;
    setTimeout(() => {
      if (document.activeElement === caja) return;
      cerrarListaFamilias();
      const t = normalizarBusqueda(caja.value);
      const igual = opcionesFamilia().find(
        (o) => normalizarBusqueda(o.codigo) === t || normalizarBusqueda(o.nombre) === t || normalizarBusqueda(`${o.codigo} - ${o.nombre}`) === t
      );
      if (igual) aplicarFamilia(igual.codigo, false);
      else {
        const actual = familiaSeleccionada();
        if (actual) aplicarFamilia(actual.codigo, false);
      }
    }, 120);
  });
  $('btnAbrirFamilias').addEventListener('click', () => {
    if (listaAbierta()) cerrarListaFamilias();
    else {
      pintarListaFamilias();
      caja.focus();
    }
  });
  $('cbofamilia').addEventListener('change', () => aplicarFamilia($('cbofamilia').value, true));
}

// ---- families panel ------------------------------------------------------------------------

function ocultarfamilias(mostrar) {
  const panel = $('oculatarfamilias');
  const visible = mostrar === undefined ? panel.hidden : mostrar;
  panel.hidden = !visible;
  $('panelPuntoVenta').classList.toggle('familias-ocultas', !visible);
  const b = $('btnmostrar');
  b.querySelector('i').className = visible ? 'bi bi-eye-slash' : 'bi bi-eye';
  b.querySelector('span').textContent = visible ? 'Ocultar familias' : 'Mostrar familias';
}

// ---- rooms ---------------------------------------------------------------------------------

function etiquetaHabitacion() {
  $('lblhabilitado').textContent = $('chkhabilitado').checked ? 'Habitación libre' : 'Habitación ocupada';
}

async function escribirHabitacion(codigo, estado) {
  try {
    await Peticiones.ejecutarHabitacion('sphabilitarprod', `${codigo}|${estado}|`);
    ListarPreciosTodos();
  } catch (error) {
    V.registrarLog('ERROR', 'Estado de habitación', error && error.message, 'sphabilitarprod');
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
    V.registrarLog('ERROR', 'Estado de habitación', error && error.message, 'spverestadohabitacion');
  }
}

// ---- Agregar and the stock alert -----------------------------------------------------------

function nombreSinCortesia(nombre) {
  return String(nombre).replace(/\s*\(cortesia\)\s*$/i, '');
}

async function agregarDesdeDialogo() {
  await configuracionLista();
  const campoCantidad = $('txtcantidad');
  const cantidad = leerNumero(campoCantidad.value, NaN);
  if (!Number.isFinite(cantidad) || cantidad <= 0) {
    campoCantidad.value = '1';
    ui.recalcularDialogo();
    campoCantidad.focus();
    V.bloqueo();
    V.avisar('Cantidad inválida', 'Ingrese una cantidad mayor que cero.', 'warning');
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
    V.avisar('Precio', 'Por favor colocar un precio para realizar la venta o marcar Producto cortesía', 'warning');
    return false;
  }
  const almacen = String(S.leerTexto(K.gsCodAlmacen, '1') || '1').trim();
  let limita = false;
  let stock = 999999;
  if (stockObligatorioActivo() && codigo.trim() && almacen) {
    stock = await ui.obtenerStockActual(codigo);
    limita = nombreCampo.getAttribute('validarstockproducto') === '1';
    Peticiones.enviarEventoStock({
      codigoEmpresa: S.leerTexto(K.gsempresaglobal, null),
      codigoAlmacen: almacen,
      nombreAlmacen: S.leerTexto(K.nombrealmacen, null),
      producto: nombreSinCortesia(nombre),
      stockActual: stock,
    }).catch((e) => V.registrarLog('ERROR', 'Evento de stock', e && e.message, 'enviarEventoStock'));
  }
  if (limita && stock < cantidad) {
    window.stockAlertData = {
      ncodproducto: codigo,
      producto: nombre,
      almacen: S.leerTexto(K.nombrealmacen, '') || 'Almacén General',
      cantidadSolicitada: cantidad,
      stockActual: stock,
      telefonoAdmin: nombreCampo.getAttribute('telefonoadmin') || telefonoAdminPorDefecto(),
    };
    mostrarAlertaStock();
    return false;
  }
  ui.addProduct(new Product({ Id: codigo, Nombre: nombre, Cantidad: cantidad, Precio: precio, Total: dosDecimales(total) }), false);
  campoCantidad.blur();
  V.panel('staticBackdrop', 'hide');
  ui.updateTotalVenta();
  return true;
}

function mostrarAlertaStock() {
  const d = window.stockAlertData || {};
  V.bloqueo();
  $('stockAlertMensaje').textContent =
    `El producto "${d.producto}" no tiene suficiente stock. Se solicitaron ${d.cantidadSolicitada} unidades pero solo hay ${d.stockActual} disponibles.`;
  $('stockAlertAlmacen').textContent = String(d.almacen ?? '');
  $('stockAlertStock').textContent = String(d.stockActual ?? '');
  V.panel('modalStockAlert', 'show');
}

async function notificarAdministrador() {
  V.panel('modalStockAlert', 'hide');
  const d = window.stockAlertData || {};
  const codigo = d.ncodproducto || 'N/A';
  const producto = d.producto || 'Producto';
  const almacen = d.almacen || S.leerTexto(K.nombrealmacen, '') || 'Almacén General';
  const cantidad = d.cantidadSolicitada ?? 0;
  const stock = d.stockActual ?? 0;
  const telefono = d.telefonoAdmin || $('txtNombreProducto').getAttribute('telefonoadmin') || telefonoAdminPorDefecto();
  const mensaje = `Hola admin por favor actualiza el ncodproducto(${codigo}) ${producto} en el almacén ${almacen}. El vendedor solicitó ${cantidad} unidades pero solo hay ${stock} en stock`;
  try {
    await Peticiones.notificarAdministrador(telefono, mensaje);
  } catch (error) {
    V.registrarLog('ERROR', 'Aviso al administrador', error && error.message, 'notificarAdministrador');
  }
  $('notifAdminProducto').textContent = producto;
  $('notifAdminAlmacen').textContent = almacen;
  $('notifAdminCantidad').textContent = String(cantidad);
  V.panel('modalNotificacionAdmin', 'show');
}

// ---- bulk add ------------------------------------------------------------------------------

async function validarStockItemsVenta(items) {
  await configuracionLista();
  if (!stockObligatorioActivo()) return;
  const grupos = new Map();
  for (const it of items) {
    const g = grupos.get(it.codigo);
    if (g) g.cantidad += it.cantidad;
    else grupos.set(it.codigo, { codigo: it.codigo, descripcion: it.descripcion, cantidad: it.cantidad });
  }
  const almacen = String(S.leerTexto(K.gsCodAlmacen, '1') || '1').trim();
  for (const g of grupos.values()) {
    if (!g.codigo.trim() || !almacen) throw new Error(`No se pudo validar el stock de ${g.descripcion}: producto o almacén inválido.`);
    const holder = new PortadorAtributos();
    const stock = await ui.obtenerStockActual(g.codigo, { badgeStock: null, inputProducto: holder, botonConsulta: null });
    if (holder.getAttribute('stockvalidado') !== 'true') throw new Error(`No se pudo consultar el stock de ${g.descripcion}. No se cargó ningún ítem.`);
    if (holder.getAttribute('validarstockproducto') !== '1') continue;
    const enCarrito = ui
      .lineas()
      .filter((l) => l.ncodproducto === g.codigo)
      .reduce((s, l) => s + leerNumero(l.ncantidad, 0), 0);
    const pedido = enCarrito + g.cantidad;
    if (stock >= pedido) continue;
    window.stockAlertData = {
      ncodproducto: g.codigo,
      producto: g.descripcion,
      almacen: S.leerTexto(K.nombrealmacen, '') || 'Almacén General',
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

async function norvekUsarItemsVenta(items) {
  const validos = (Array.isArray(items) ? items : [])
    .map((it) => ({
      codigo: String((it && it.codigo) ?? '').trim(),
      descripcion: String((it && it.descripcion) ?? '').trim(),
      cantidad: leerNumero(it && it.cantidad, NaN),
      precio: leerNumero(it && it.precio, NaN),
    }))
    .filter((it) => it.codigo && it.descripcion && Number.isFinite(it.cantidad) && it.cantidad > 0 && Number.isFinite(it.precio));
  if (!validos.length) return 0;
  await validarStockItemsVenta(validos);
  for (const it of validos) {
    ui.addProduct(
      new Product({ Id: it.codigo, Nombre: it.descripcion, Cantidad: it.cantidad, Precio: it.precio, Total: dosDecimales(it.cantidad * it.precio) }),
      true
    );
  }
  ui.updateTotalVenta();
  return validos.length;
}

async function norvekUsarCotizacionVenta(cotizacion) {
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

// ---- clearing and sign-out -----------------------------------------------------------------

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
  const ok = await confirmar({
    titulo: 'Cancelar venta',
    mensaje: 'Si cancelas, se limpiarán todos los datos de la venta actual.',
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
  S.quitarVarias(S.CLAVES_CIERRE_SESION);
  window.location.replace('index.html');
}

// ---- tabs and table height -----------------------------------------------------------------

function activarTab(id) {
  if (vista()) vista().activarTabPrincipal(id);
}

function enlazarPestanas() {
  $('tabPuntoVenta').addEventListener('click', () => {
    V.panel('offcanvasAjustes', 'hide');
    activarTab('tabPuntoVenta');
  });
  $('tabAjustes').addEventListener('click', () => activarTab('tabAjustes'));
  $('tabWhatsApp').addEventListener('click', () => {
    V.panel('offcanvasAjustes', 'hide');
    activarTab('tabWhatsApp');
  });
  const ajustes = $('offcanvasAjustes');
  ajustes.addEventListener('shown.bs.offcanvas', () => activarTab('tabAjustes'));
  ajustes.addEventListener('hidden.bs.offcanvas', () => activarTab('tabPuntoVenta'));
}

let marcoPendiente = 0;

function ajustarAlturaTabla() {
  cancelAnimationFrame(marcoPendiente);
  marcoPendiente = requestAnimationFrame(() => {
    const contenedor = document.querySelector('.venta-productos-contenedor');
    const resumen = $('resumenVenta');
    if (!contenedor || !resumen || resumen.hidden || resumen.offsetParent === null) return;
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

// ---- binding -------------------------------------------------------------------------------

function enlazarDialogo() {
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
  $('cboListaPrecio').addEventListener('change', alCambiarListaPrecio);
  $('btnagregarproducto').addEventListener('click', () => agregarDesdeDialogo());
  $('btnvalidarstockproducto').addEventListener('click', async () => {
    await configuracionLista();
    if (!stockObligatorioActivo()) return;
    const codigo = $('txtNombreProducto').getAttribute('ncodproducto');
    if (!codigo) {
      V.avisar('Stock', 'Seleccione un producto antes de consultar el stock.', 'warning');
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

function enlazarCarrito() {
  $('tbodyproductos').addEventListener('click', (ev) => {
    const control = ev.target.closest('[name]');
    if (!control) return;
    if (control.name === 'eliminarproducto') ui.deleteProduct(control);
    else if (control.name === 'editarproducto') ui.editarProductoTable(control);
    else if (control.name === 'validarstockproducto') ui.validarStockDesdeTabla(control);
  });
}

function iniciar() {
  // Only the local development base survives; anything else becomes the primary base.
  if (window.NorvekBackend) window.NorvekBackend.baseApi();
  $('lblversion').textContent = S.leerTexto(K.gsVersion, '') || '';
  const identidad = window.NorvekDeviceIdentity;
  if (identidad && typeof identidad.sincronizarCampos === 'function') identidad.sincronizarCampos();
  else $('txtidentificadordispositivopos').value = S.leerTexto(K.nombredispositivo, '') || '';

  enlazarPestanas();
  enlazarBusquedaFamilias();
  enlazarTarjetas();
  enlazarDialogo();
  enlazarCarrito();
  enlazarAlturaTabla();
  $('btnmostrar').addEventListener('click', () => ocultarfamilias());
  $('btncancelarventa').addEventListener('click', cancelarVenta);
  $('btnsalirsistema').addEventListener('click', cerrarSesion);
  $('btncierrecaja').addEventListener('click', () => ListarPreciosTodos());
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

  if (S.leerTexto(K.gstoken, '')) {
    estadoFamilia('Cargando familias…', 'cargando');
    // The whole catalog (tens of thousands of products) is fetched and merged once the
    // families are on screen, so that its parsing does not delay the first screen.
    ListarFamilias()
      .then((ok) => {
        if (ok && $('cbofamilia').options.length) {
          estadoFamilia(`Cargando productos de ${familiaSeleccionada().nombre}…`, 'cargando');
          return ListarPrecios();
        }
        return false;
      })
      .finally(() => despuesDePintar(() => ListarPreciosTodos()));
  } else {
    estadoFamilia('Inicie sesión para ver las familias.', 'vacio');
    $('product-form').replaceChildren(tarjetaVacia('Sin sesión: no hay productos que mostrar.'));
  }
  if (vista()) vista().pordefecto();
  ui.updateTotalVenta();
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
});

iniciar();

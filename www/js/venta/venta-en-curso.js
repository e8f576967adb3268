// The sale in progress kept in this window's session storage while it changes, and brought
// back when the page starts again in the same window (after a crash or a reload). A sale,
// Cancel or sign-out leaves nothing to bring back. Rules: js/venta/norvek-venta-en-curso.js.
import { ui } from './carrito.js';
import { productoEnCatalogo } from './catalogo.js';

const S = () => window.NorvekStorage;
const R = () => window.NorvekVentaEnCurso;
const V = () => window.NorvekVista;
const contar = (n, uno, varios) => (window.NorvekPalabras ? window.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);
const $ = (id) => document.getElementById(id);
const vista = () => window.appOstravin || null;
const valor = (id) => ($(id) ? String($(id).value ?? '') : '');
const textoDe = (id) => ($(id) ? String($(id).textContent ?? '') : '');

function contexto() {
  return { empresa: S().leerTexto('gsempresaglobal', '') || '', caja: S().leerTexto('gsCod_Alma_Caja', '') || '' };
}

function capturar() {
  const v = vista() || {};
  const campo = $('txtNumeroDni');
  return R().crearRegistro({
    ...contexto(),
    lineas: ui.lineas(),
    cliente: {
      numero: valor('txtNumeroDni'),
      nombre: valor('txtrazonsocial'),
      tipo: valor('cbodoccliente'),
      direccion: valor('txtdireccioncliente'),
      telefono: valor('txttelefonocliente'),
      codigo: campo ? campo.getAttribute('data-codcliente') : '',
      documento: campo ? campo.getAttribute('data-documento-cliente') : '',
    },
    documento: { tipo: valor('cbodocventa'), etiqueta: textoDe('txtdocumentoventa') },
    pago: {
      pagado: textoDe('txtpagado'),
      vuelto: textoDe('txtvuelto'),
      monto: valor('txtmontopagado'),
      tipoPago: v.selectedTipoPago === undefined ? null : v.selectedTipoPago,
      mixto: Boolean(v.isMixto),
      montos: Array.isArray(v.dynamicInputs) ? v.dynamicInputs : [],
    },
  });
}

let ultimo = null;
let programado = null;
// After a sale, Cancel or sign-out the screen may still show the sale's lines for a moment
// (until the next page, at sign-out): nothing is kept again until they are gone.
let olvidada = false;

function guardar() {
  programado = null;
  if (!S() || !R()) return;
  const registro = capturar();
  if (olvidada) {
    if (registro.lineas.length) return;
    olvidada = false;
  }
  const texto = R().esVacia(registro) ? '' : JSON.stringify(registro);
  if (texto === ultimo) return;
  ultimo = texto;
  if (texto) S().sesion.escribirTexto(R().CLAVE, texto);
  else S().sesion.quitar(R().CLAVE);
}

// Many changes make one write, once the task that made them and the handlers of the same event
// (a number typed that also switches the document kind) have run.
function programar() {
  if (programado !== null) return;
  programado = setTimeout(guardar, 0);
}

export function olvidarVentaEnCurso() {
  if (programado !== null) clearTimeout(programado);
  programado = null;
  olvidada = true;
  ultimo = '';
  if (S() && R()) S().sesion.quitar(R().CLAVE);
}

function fijar(id, v) {
  const el = $(id);
  if (el) el.value = v;
}

function fijarTexto(id, v) {
  const el = $(id);
  if (el) el.textContent = v;
}

// Returns whether a sale was brought back; a record that cannot be trusted is dropped with a
// line in the service log, and the page starts empty.
export function restaurarVentaEnCurso() {
  if (!S() || !R()) return false;
  const crudo = S().sesion.leerTexto(R().CLAVE, null);
  const { registro, motivo } = R().leerRegistro(crudo, { ...contexto(), enCatalogo: productoEnCatalogo });
  if (!registro) {
    if (crudo !== null) S().sesion.quitar(R().CLAVE);
    if (motivo && V()) V().registrarLog('ADVERTENCIA', 'Venta en curso descartada', motivo, 'restaurarVentaEnCurso');
    return false;
  }
  // Each line is painted as it was (its own total and order): the cart's add would merge
  // equal lines and work the total out again.
  const cuerpo = $('tbodyproductos');
  for (const l of registro.lineas) {
    const fila = document.createElement('tr');
    fila.id = 'idfila' + l.ncodproducto;
    ui.pintarFila(fila, { Id: l.ncodproducto, Nombre: l.cproductodesc, Cantidad: l.ncantidad, Precio: l.nprecio, Total: l.ntotal });
    cuerpo.appendChild(fila);
  }
  ui.updateTotalVenta();
  const c = registro.cliente;
  fijar('txtNumeroDni', c.numero);
  fijar('txtrazonsocial', c.nombre);
  fijar('cbodoccliente', c.tipo);
  fijar('txtdireccioncliente', c.direccion);
  fijar('txttelefonocliente', c.telefono);
  const campo = $('txtNumeroDni');
  if (campo && c.codigo && c.documento) {
    campo.setAttribute('data-codcliente', c.codigo);
    campo.setAttribute('data-documento-cliente', c.documento);
  }
  fijar('cbodocventa', registro.documento.tipo);
  fijarTexto('txtdocumentoventa', registro.documento.etiqueta);
  const p = registro.pago;
  const v = vista();
  if (v) {
    v.selectedTipoPago = p.tipoPago;
    v.isMixto = p.mixto;
    v.dynamicInputs = p.mixto ? p.montos.map((m) => ({ cdescripcion: m.cdescripcion, monto: m.monto })) : [];
  }
  fijar('txtmontopagado', p.monto);
  fijarTexto('txtpagado', p.pagado);
  fijarTexto('txtvuelto', p.vuelto);
  ultimo = JSON.stringify(registro);
  if (V()) V().registrarLog('INFO', 'Venta en curso recuperada', contar(registro.lineas.length, 'producto', 'productos'), 'restaurarVentaEnCurso');
  return true;
}

// Changes come from typing (input, change), from buttons whose handlers write fields (click),
// from scripts writing the cart and the payment texts (observed), from the view's payment
// state (watched) and from the customer set by a lookup's answer or a pre-sale (its event).
// A write happens only when the record changed.
export function vigilarVentaEnCurso() {
  const observador = new MutationObserver(programar);
  for (const id of ['tbodyproductos', 'txtpagado', 'txtvuelto', 'txtdocumentoventa']) {
    const el = $(id);
    if (el) observador.observe(el, { childList: true, subtree: true, characterData: true, attributes: true });
  }
  document.addEventListener('input', programar, true);
  document.addEventListener('change', programar, true);
  document.addEventListener('click', programar, true);
  window.addEventListener('norvek:cliente-cambiado', programar);
  const v = vista();
  if (v && typeof v.$watch === 'function') {
    v.$watch('selectedTipoPago', programar);
    v.$watch('isMixto', programar);
    v.$watch('dynamicInputs', programar, { deep: true });
  }
  window.addEventListener('norvek:venta-confirmada', olvidarVentaEnCurso);
  window.addEventListener('norvek:venta-emitida', olvidarVentaEnCurso);
  window.addEventListener('norvek:venta-cancelada', olvidarVentaEnCurso);
}

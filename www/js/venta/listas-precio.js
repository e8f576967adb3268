// The product dialog's price-list selector: its options and the re-pricing on change.
import { leerNumero, buscarProductoOptimizado } from '../../Product.js';
import * as Peticiones from '../../Peticiones.js';

const S = () => window.NorvekStorage;
const V = () => window.NorvekVista;
const $ = (id) => document.getElementById(id);

let ultimaListaValida = '';

export function renderizarListasPrecio(resultado) {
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
  if (!entradas.length) entradas = validas(S().leerJson(S().CLAVES.gslistaprecio, [], S().es.lista));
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

async function detallesListaPrecio() {
  const D = window.NorvekListasPrecioDetalles;
  if (D) return D.leer();
  return S().leerJson(S().CLAVES.gslistapreciodet, [], S().es.lista);
}

export async function alCambiarListaPrecio() {
  const sel = $('cboListaPrecio');
  const op = sel.options[sel.selectedIndex];
  if (!op) return;
  const nombre = $('txtNombreProducto');
  const codigoProducto = nombre.getAttribute('ncodproducto');
  const entrada = buscarProductoOptimizado(op.value, codigoProducto, await detallesListaPrecio());
  // The dialog may have moved on while the device copy was read.
  if (sel.value !== op.value || nombre.getAttribute('ncodproducto') !== codigoProducto) return;
  if (!entrada) {
    V().avisar('Lista de precio', `El producto no tiene un precio configurado en la lista "${op.text}". Se mantiene la lista de precio anterior.`, 'warning');
    sel.value = ultimaListaValida;
    return;
  }
  ultimaListaValida = op.value;
  $('txtpreioventa').value = window.NorvekPayment.formatearMonto(leerNumero(entrada.NPRECIO, 0));
  nombre.setAttribute('ncodproducto', String(entrada.NCODPRODUCTO));
  nombre.value = /por empaque/i.test(op.text) ? String(entrada.CPRODUCTODESCLARGA ?? '') : String(entrada.CPRODUCTODESC ?? '');
  nombre.readOnly = String(entrada.CPRODUCTODESCLARGA ?? '') !== 'producto servicio';
  $('txtcantidad').value = '1';
  $('txttotalproducto').value = String(entrada.NPRECIO ?? '');
}

// The family search box over the hidden family selector.
import { filtrarFamilias, normalizarBusqueda } from '../../Product.js';
import { estadoFamilia, tarjetaVacia, opcionesFamilia, familiaSeleccionada, ListarPrecios } from './catalogo.js';

const contar = (n, uno, varios) => (window.NorvekPalabras ? window.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);
const $ = (id) => document.getElementById(id);
const FAMILIAS_MAX = 14;
let resaltado = -1;

function listaAbierta() {
  return !$('familiasAutocompletado').hidden;
}

// The box shows the applied family ("1 - ABARROTES") until the cashier types: that text is a
// label, not a search, so the list then offers every family.
function terminoActual() {
  const caja = $('familiaBuscar');
  return caja.hasAttribute('data-codigo-familia') ? '' : caja.value;
}

function pintarListaFamilias() {
  const lista = $('familiasAutocompletado');
  const caja = $('familiaBuscar');
  const coincidencias = filtrarFamilias(opcionesFamilia(), terminoActual(), FAMILIAS_MAX);
  const actual = familiaSeleccionada();
  lista.replaceChildren();
  resaltado = -1;
  if (!coincidencias.length) {
    lista.append(tarjetaVacia('No se encontraron familias.'));
  } else {
    const cabecera = document.createElement('div');
    cabecera.className = 'norvek-familias-cabecera small';
    const cuenta = document.createElement('strong');
    cuenta.textContent = contar(coincidencias.length, 'familia encontrada', 'familias encontradas');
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

export function aplicarFamilia(codigo, cargar) {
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

export function enlazarBusquedaFamilias() {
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
        const [primera] = caja.hasAttribute('data-codigo-familia') ? [familiaSeleccionada()] : filtrarFamilias(opcionesFamilia(), caja.value, 1);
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

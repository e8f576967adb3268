// Requests of the sale module. All of them go through the shared backend layer.

const B = () => window.NorvekBackend;
const S = () => window.NorvekStorage;

function token() {
  return S().leerTexto(S().CLAVES.gstoken, '') || '';
}

async function leerEnvelope(respuesta) {
  const texto = await respuesta.text();
  return JSON.parse(texto);
}

function postCatalogo(ruta, cuerpo) {
  return B().fetchNorvek(ruta, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(cuerpo),
  });
}

// Rpta as a value: JSON text is parsed; unreadable text counts as empty.
export function rptaComoValor(rpta, porDefecto = null) {
  if (rpta === null || rpta === undefined) return porDefecto;
  if (typeof rpta !== 'string') return rpta;
  if (!rpta.trim()) return porDefecto;
  return JSON.parse(rpta);
}

export async function pedirFamilias() {
  const respuesta = await postCatalogo('ListarFamiliasnew', { token: token() });
  return leerEnvelope(respuesta);
}

export async function pedirProductosFamilia(codigoFamilia) {
  const respuesta = await postCatalogo('ListasDePrecionew', { token: token(), NCODFAMILIA: String(codigoFamilia) });
  return leerEnvelope(respuesta);
}

export async function pedirTodosLosProductos() {
  const respuesta = await postCatalogo('ListasDePrecionew', { token: token(), NCODFAMILIA: 0 });
  return leerEnvelope(respuesta);
}

// The stock check's raw answer: a Response from the primary host, else the backup's.
export function pedirStock(ncodproducto, ncodalmacen) {
  const periodo = Number(S().leerTexto(S().CLAVES.norvekInventarioPeriodo, ''));
  const cuerpo = {
    token: String((window.NorvekSettings || {}).TOKEN_VALIDAR_STOCK || ''),
    NCODPERIODO: Number.isFinite(periodo) && periodo > 0 ? periodo : 188,
    NCODALMACEN: Number(ncodalmacen),
    NCODPRODUCTO: Number(ncodproducto),
  };
  return B().fetchValidarStock({
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
    body: JSON.stringify(cuerpo),
  });
}

export function ejecutarHabitacion(procedure, parametros) {
  return B().ejecutar(procedure, parametros, { token: token() });
}

export async function enviarEventoStock(datos) {
  const base = String((window.NorvekSettings || {}).NORVEK_PUSH_API_URL || '').replace(/\/+$/, '');
  if (!base) return;
  await B().postJson(base + '/api/eventos/stock', datos, { leer: 'nada' });
}

export async function notificarAdministrador(telefono, mensajeTexto) {
  const direccion = String((window.NorvekSettings || {}).SUPPORT_NOTIFY_URL || '');
  await B().postJson(direccion, { telefono: String(telefono || ''), mensajeTexto }, { leer: 'nada' });
}

// The quotations panel of an open conversation: send one as text or as an A4 PDF, copy it into
// the sale, or delete it. Quotations live on the device (window.NorvekCotizaciones).
import * as id from '../whatsapp/identidad.js';
import { crearPdfCotizacion, nombreArchivoCotizacion } from './cotizacion-pdf.js';

const RUTA_JSPDF = 'vendor/jspdf/jspdf.umd.min.js';

// The question before a quotation's `n` products join a sale that already has `lineas` lines.
export function preguntaUsarParaVenta(n, numero, lineas) {
  const contar = globalThis.NorvekPalabras.contar;
  let mensaje = '¿Deseas copiar ' + contar(n, 'producto', 'productos') + ' de ' + numero + ' al punto de venta?';
  if (lineas === 1) mensaje += ' Se agregarán al producto que ya tienes.';
  else if (lineas) mensaje += ' Se agregarán a los ' + lineas + ' productos que ya tienes.';
  return mensaje + ' La cotización seguirá guardada y la caja no cambiará hasta emitir.';
}

export function crearCotizaciones(ctx) {
  const { $, doc } = ctx;
  const global = window;
  let carga = null;

  function cargarJsPdf() {
    const lib = () => (global.jspdf && typeof global.jspdf.jsPDF === 'function' ? global.jspdf.jsPDF : null);
    if (lib()) return Promise.resolve(lib());
    if (!carga) {
      carga = new Promise((resolve) => {
        const s = doc.createElement('script');
        s.src = RUTA_JSPDF;
        s.onload = () => resolve(lib());
        s.onerror = () => resolve(null);
        doc.head.appendChild(s);
      }).then((c) => {
        if (!c) carga = null;
        return c;
      });
    }
    return carga;
  }

  const servicio = () => global.NorvekCotizaciones;

  function abrir() {
    const sel = ctx.conversacion.estado.seleccionado;
    if (!sel || !id.esContactoEnviable(sel, ctx.conversacion.mapa())) {
      throw new Error('Selecciona primero el contacto o grupo que recibirá la cotización.');
    }
    if (!servicio()) throw new Error('El módulo de cotizaciones locales no está disponible.');
    pintar();
    $('panelCotizacionesWhatsApp').hidden = false;
    $('btnCerrarCotizacionesWhatsApp').focus();
  }

  function cerrar(devolverFoco = true) {
    const panel = $('panelCotizacionesWhatsApp');
    if (panel.hidden) return;
    panel.hidden = true;
    if (devolverFoco) $('btnCotizacionesWhatsApp').focus();
  }

  // `icono` (a Bootstrap Icons class) stands in for the text: the icon font is always there,
  // an emoji font not always.
  function boton(texto, clase, accion, etiqueta, icono) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.className = 'btn btn-sm ' + clase;
    if (icono) {
      const i = doc.createElement('i');
      i.className = 'bi ' + icono;
      i.setAttribute('aria-hidden', 'true');
      b.appendChild(i);
      b.title = etiqueta;
    } else b.textContent = texto;
    if (etiqueta) b.setAttribute('aria-label', etiqueta);
    b.addEventListener('click', () => Promise.resolve().then(accion).catch(ctx.manejarError));
    return b;
  }

  function pintar() {
    const lista = $('listaCotizacionesWhatsApp');
    lista.textContent = '';
    const S = servicio();
    const items = S.listar(ctx.storage) || [];
    if (!items.length) {
      const v = doc.createElement('div');
      v.className = 'norvek-wa-vacio';
      const t = doc.createElement('strong');
      t.textContent = 'No hay cotizaciones locales';
      v.append(t, doc.createElement('br'), doc.createTextNode('Guarda el pedido actual desde Punto de venta y aparecerá aquí.'));
      lista.appendChild(v);
      return;
    }
    for (const q of items) {
      const card = doc.createElement('div');
      card.className = 'norvek-wa-cotizacion';
      const n = Array.isArray(q.items) ? q.items.length : 0;
      const cab = doc.createElement('div');
      cab.className = 'd-flex justify-content-between fw-semibold';
      const num = doc.createElement('span');
      num.textContent = q.numero;
      const total = doc.createElement('span');
      total.textContent = 'S/ ' + S.dinero(q.total);
      cab.append(num, total);
      const linea = doc.createElement('div');
      linea.className = 'small';
      linea.textContent = S.fechaPeru(q.fecha) + ' · ' + (q.cliente || '');
      const linea2 = doc.createElement('div');
      linea2.className = 'small text-secondary';
      linea2.textContent = n + (n === 1 ? ' producto' : ' productos') + ' · No afecta caja';
      const acciones = doc.createElement('div');
      acciones.className = 'd-flex flex-wrap gap-1 mt-1';
      acciones.append(
        boton('Usar para venta', 'btn-outline-primary', () => usarParaVenta(q)),
        boton('Enviar texto', 'btn-success', () => enviarTexto(q)),
        boton('Enviar PDF A4', 'btn-outline-success', () => enviarPdf(q)),
        boton('', 'btn-outline-danger', () => eliminar(q), 'Eliminar cotización ' + q.numero, 'bi-trash'),
      );
      card.append(cab, linea, linea2, acciones);
      lista.appendChild(card);
    }
  }

  function enviarTexto(q) {
    const S = servicio();
    $('txtMensajeWhatsApp').value = S.textoParaWhatsApp(q, S.obtenerPlantilla(ctx.storage));
    cerrar(false);
    return ctx.compositor.enviarMensaje();
  }

  async function enviarPdf(q) {
    const S = servicio();
    const JsPdf = await cargarJsPdf();
    if (!JsPdf) throw new Error('El generador PDF todavía no está disponible.');
    const bytes = crearPdfCotizacion(JsPdf, q, S.obtenerPlantilla(ctx.storage), S);
    const file = new File([bytes], nombreArchivoCotizacion(q.numero), { type: 'application/pdf' });
    if (!ctx.compositor.seleccionarArchivo(file, false)) return undefined;
    $('txtMensajeWhatsApp').value = 'Cotización ' + q.numero + ' · No es comprobante y no afecta caja.';
    cerrar(false);
    return ctx.compositor.enviarMensaje();
  }

  async function usarParaVenta(q) {
    const n = Array.isArray(q.items) ? q.items.length : 0;
    if (!n) throw new Error('La cotización no contiene productos disponibles.');
    if (typeof global.norvekUsarCotizacionVenta !== 'function') throw new Error('El punto de venta todavía no está listo.');
    const lineas = doc.querySelectorAll('#tbodyproductos tr').length;
    const mensaje = preguntaUsarParaVenta(n, q.numero, lineas);
    const ok = await ctx.confirmar({
      titulo: 'Usar cotización para venta',
      mensaje,
      confirmarTexto: 'Sí, usar para venta',
      cancelarTexto: 'Cancelar',
    });
    if (!ok) return;
    const agregados = Number(await global.norvekUsarCotizacionVenta(q)) || 0;
    if (!agregados) throw new Error('No se pudo agregar ningún producto de la cotización.');
    cerrar(false);
    const m = global.bootstrap && global.bootstrap.Modal ? global.bootstrap.Modal.getInstance($('modalWhatsApp')) : null;
    if (m) m.hide();
    const tab = $('tabPuntoVenta');
    if (tab) tab.click();
    ctx.alerta(
      agregados + (agregados === 1 ? ' producto agregado' : ' productos agregados') + ' al punto de venta. Revisa el pedido antes de emitir.',
      'Cotización cargada',
    );
  }

  function eliminar(q) {
    if (!global.confirm('¿Eliminar la cotización local ' + q.numero + '? Esta acción no afecta ninguna venta.')) return;
    servicio().eliminar(q.id, ctx.storage);
    pintar();
  }

  function enlazar() {
    $('btnCotizacionesWhatsApp').addEventListener('click', () => {
      try {
        abrir();
      } catch (error) {
        ctx.manejarError(error);
      }
    });
    $('btnCerrarCotizacionesWhatsApp').addEventListener('click', () => cerrar());
    $('panelCotizacionesWhatsApp').addEventListener('click', (ev) => {
      if (ev.target === $('panelCotizacionesWhatsApp')) cerrar();
    });
  }

  return { enlazar, abrir, cerrar, enviarTexto, enviarPdf };
}

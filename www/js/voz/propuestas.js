// What a transcript or a model's tool call does to the sale screen: the comprehension panel,
// the document and payment selectors, and the proposal the cashier confirms. The rules are
// NorvekVoiceTools'; this module only reads and writes the page. Nothing is ever emitted:
// confirming adds the lines to the cart through the cart's bulk add, and the cashier still
// presses the emission button.
//   dep: doc, herramientas (NorvekVoiceTools), catalogo(), almacen (localStorage),
//        comprension(campos), estado(texto, activo), hablar(texto), log(...),
//        usarItems(items) → the cart's bulk add, abrirDialogo(), cerrarDialogo(),
//        pausarMicrofono(si), aviso(mensaje, titulo, bloqueante)

export function crearPropuestas(dep) {
  const doc = dep.doc;
  const T = dep.herramientas;
  const $ = (id) => doc.getElementById(id);
  const nada = () => {};
  const hablar = dep.hablar || nada;
  const log = dep.log || nada;
  let propuestaActual = null;

  const catalogo = () => {
    try {
      const c = dep.catalogo();
      return Array.isArray(c) ? c : [];
    } catch (_) {
      return [];
    }
  };

  function opcionesSelector(id) {
    const s = $(id);
    return s && s.options ? Array.from(s.options) : [];
  }

  function cambiar(selector) {
    const Evento = (doc.defaultView && doc.defaultView.Event) || Event;
    selector.dispatchEvent(new Evento('change', { bubbles: true }));
  }

  function elegirDocumento(codigo) {
    const s = $('cbodocventa');
    if (!s || !codigo) return false;
    const opcion = opcionesSelector('cbodocventa').find((o) => o.value === codigo);
    if (!opcion) return false;
    s.value = codigo;
    cambiar(s);
    const resumen = $('txtdocumentoventa');
    const elegida = s.options[s.selectedIndex];
    if (resumen && elegida) resumen.textContent = elegida.text;
    return true;
  }

  function elegirPago(indice) {
    const s = $('cbotipopago');
    if (!s || indice < 0 || indice >= s.options.length) return false;
    s.selectedIndex = indice;
    cambiar(s);
    return true;
  }

  function seleccionarFormaPago(nombre) {
    const indice = T.elegirOpcionPago(
      opcionesSelector('cbotipopago').map((o) => o.text),
      nombre
    );
    return elegirPago(indice);
  }

  // ---- the dialog -------------------------------------------------------------------------

  const textosPago = () => opcionesSelector('cbotipopago').map((o) => o.text);

  function mostrarPropuesta(propuesta) {
    propuestaActual = propuesta;
    mostrarEleccion(null);
    const d = T.describirPropuesta(propuesta, textosPago());
    $('listaPropuestaVoz').replaceChildren(...T.crearElementosPropuesta(doc, propuesta));
    $('propuestaVozDocumento').textContent = d.documento;
    $('propuestaVozPago').textContent = d.pago;
    if (dep.pausarMicrofono) dep.pausarMicrofono(true);
    if (dep.abrirDialogo) dep.abrirDialogo();
  }

  // Only what was done is reported: the lines the cart took, a payment the shop does not take
  // left alone, items without a price named as not added.
  async function aplicarPropuesta() {
    const p = propuestaActual;
    if (!p) return false;
    const { items, sinPrecio } = T.partirPropuesta(p);
    let agregados = 0;
    try {
      if (items.length && dep.usarItems) agregados = Number(await dep.usarItems(items)) || 0;
    } catch (e) {
      // The cart refused (stock): the proposal stays shown so the cashier can cancel it.
      if (!e || !e.stockModalMostrado) {
        if (dep.aviso) dep.aviso((e && e.message) || 'No se pudieron agregar los productos.', 'Asistente de ventas', true);
      }
      return false;
    }
    const disponible = T.pagoDisponible(p, textosPago());
    if (agregados > 0) {
      if (p.tipoDocumento) elegirDocumento(p.tipoDocumento);
      const montos = disponible && seleccionarFormaPago(p.formaPago) ? T.montosPago(p, leerValor('txttotalventa')) : null;
      if (montos) {
        const pagar = $('txtmontopagar');
        const pagado = $('txtmontopagado');
        if (pagar) pagar.value = montos.montoPagar;
        if (pagado) pagado.value = montos.montoPagado;
        const boton = $('btnpagarmodal');
        if (boton) boton.click();
      }
    }
    propuestaActual = null;
    if (dep.cerrarDialogo) dep.cerrarDialogo();
    const r = T.resumenAplicacion({ agregados, pedidos: items.length, sinPrecio, pagoNoDisponible: disponible ? '' : p.formaPago });
    dep.comprension([undefined, r.intencion, r.accion, r.estado]);
    hablar(r.hablar);
    return agregados > 0;
  }

  // ---- "Hay varias coincidencias": each option can be picked ---------------------------------

  function mostrarEleccion(eleccion) {
    const lista = $('vozOpciones');
    if (!lista) return;
    const opciones = eleccion && Array.isArray(eleccion.opciones) ? eleccion.opciones : [];
    lista.replaceChildren(
      ...opciones.map((op) => {
        const b = doc.createElement('button');
        b.type = 'button';
        b.className = 'btn btn-sm btn-outline-primary';
        b.textContent = op.texto;
        b.addEventListener('click', () => elegirOpcion(eleccion, op.id));
        return b;
      })
    );
    lista.hidden = !opciones.length;
  }

  function elegirOpcion(eleccion, id) {
    const propuesta = T.propuestaDeEleccion(eleccion, id, catalogo());
    if (!propuesta) {
      mostrarEleccion(null);
      dep.comprension([undefined, undefined, 'Ese producto ya no está en el catálogo local', 'No encontrado']);
      return null;
    }
    const item = propuesta.items[0];
    dep.comprension([undefined, undefined, 'Opción elegida: ' + item.cantidad + ' × ' + item.nombre, 'Propuesta lista']);
    mostrarPropuesta(propuesta);
    return propuesta;
  }

  function leerValor(id) {
    const e = $(id);
    if (!e) return '';
    return e.value !== undefined && e.value !== null && e.value !== '' ? e.value : e.textContent;
  }

  // ---- a transcript ----------------------------------------------------------------------

  function procesarTranscripcionLocal(texto) {
    const plan = T.interpretarTranscripcion(texto, catalogo(), {
      documentos: opcionesSelector('cbodocventa').map((o) => ({ valor: o.value, texto: o.text })),
      pagos: opcionesSelector('cbotipopago').map((o) => o.text),
    });
    const c = plan.comprension;
    dep.comprension([c.escuchado, c.intencion, 'Validando datos locales…', 'Procesando']);
    log('INFO', 'Intención de voz', JSON.stringify(plan.interpretacion), 'Catálogo local Norvek');
    if (plan.documento) elegirDocumento(plan.documento.codigo);
    if (plan.pago) elegirPago(plan.pago.indice);
    dep.comprension([undefined, undefined, c.accion, c.estado]);
    if (plan.hablar) hablar(plan.hablar);
    if (plan.estadoAsistente && dep.estado) dep.estado(plan.estadoAsistente, true);
    mostrarEleccion(plan.eleccion);
    if (plan.propuesta) mostrarPropuesta(plan.propuesta);
    return plan;
  }

  // One function call of a model response; returns the events that hand its result back.
  function ejecutarHerramienta(llamada) {
    const lista = catalogo();
    const { resultado, propuesta } = T.ejecutarHerramienta(llamada, {
      catalogo: lista,
      contexto: () => T.leerContextoPos(doc, dep.almacen, lista),
    });
    if (propuesta) mostrarPropuesta(propuesta);
    return T.eventosResultado(llamada && llamada.call_id, resultado);
  }

  return {
    procesarTranscripcionLocal,
    ejecutarHerramienta,
    mostrarPropuesta,
    aplicarPropuesta,
    elegirOpcion,
    limpiarEleccion: () => mostrarEleccion(null),
    get propuestaActual() {
      return propuestaActual;
    },
  };
}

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

  function mostrarPropuesta(propuesta) {
    propuestaActual = propuesta;
    const d = T.describirPropuesta(propuesta);
    $('listaPropuestaVoz').replaceChildren(...T.crearElementosPropuesta(doc, propuesta));
    $('propuestaVozDocumento').textContent = d.documento;
    $('propuestaVozPago').textContent = d.pago;
    if (dep.pausarMicrofono) dep.pausarMicrofono(true);
    if (dep.abrirDialogo) dep.abrirDialogo();
  }

  async function aplicarPropuesta() {
    const p = propuestaActual;
    if (!p) return false;
    const items = p.items.map((i) => ({ codigo: i.id, descripcion: i.nombre, cantidad: i.cantidad, precio: i.precio }));
    try {
      if (dep.usarItems) await dep.usarItems(items);
    } catch (e) {
      // The cart refused (stock): the proposal stays shown so the cashier can cancel it.
      if (!e || !e.stockModalMostrado) {
        if (dep.aviso) dep.aviso((e && e.message) || 'No se pudieron agregar los productos.', 'Asistente de ventas', true);
      }
      return false;
    }
    if (p.tipoDocumento) elegirDocumento(p.tipoDocumento);
    seleccionarFormaPago(p.formaPago);
    const montos = T.montosPago(p, leerValor('txttotalventa'));
    if (montos) {
      const pagar = $('txtmontopagar');
      const pagado = $('txtmontopagado');
      if (pagar) pagar.value = montos.montoPagar;
      if (pagado) pagado.value = montos.montoPagado;
      const boton = $('btnpagarmodal');
      if (boton) boton.click();
    }
    propuestaActual = null;
    if (dep.cerrarDialogo) dep.cerrarDialogo();
    dep.comprension([undefined, 'Propuesta confirmada', 'Productos agregados al pedido; la venta aún no fue emitida', 'Pedido preparado']);
    hablar('Pedido preparado. Revisa los datos y pulsa Emitir para registrar la venta.');
    return true;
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
    get propuestaActual() {
      return propuestaActual;
    },
  };
}

// What the voice assistant may do to the sale, resolved only against the catalog on the device:
// the four tools the realtime model can call, the local reading of a transcript, the proposal
// the cashier confirms, and what the model is told at the start of a session. Pure functions
// over the catalog and sale passed in; the assistant module does the showing and the cart.
// Every text returned here is plain text for textContent, never markup.
(function (global) {
  'use strict';

  const U = () => global.NorvekVoiceUtils;

  const FUENTE = 'norvek_pos_local';
  const TIPOS_DOCUMENTO = Object.freeze(['ticket', 'boleta', 'factura']);
  const PALABRA_DE_CODIGO = Object.freeze({ '01': 'factura', '03': 'boleta', '12': 'ticket' });
  const ETIQUETAS_DOCUMENTO = Object.freeze({ '01': 'Factura electrónica', '03': 'Boleta electrónica', '12': 'Ticket nota de venta' });
  const ETIQUETAS_INTENCION = Object.freeze({
    agregar_producto: 'Agregar producto',
    buscar_producto: 'Consultar catálogo',
    seleccionar_comprobante: 'Cambiar comprobante',
    seleccionar_pago: 'Definir forma de pago',
    fuera_de_alcance: 'Fuera del punto de venta',
    no_entendida: 'Orden no reconocida',
  });
  const REGLAS = Object.freeze([
    'Los productos y precios solo pueden provenir del catálogo local.',
    'La venta nunca se emite por voz.',
    'Toda propuesta requiere confirmación visual.',
  ]);

  function congelar(v) {
    if (v && typeof v === 'object') {
      Object.values(v).forEach(congelar);
      Object.freeze(v);
    }
    return v;
  }

  const esquemaDocumento = (descripcion) => ({ type: 'string', enum: TIPOS_DOCUMENTO.slice(), ...(descripcion ? { description: descripcion } : {}) });

  const HERRAMIENTAS = congelar([
    {
      type: 'function',
      name: 'obtener_contexto_pos',
      description:
        'Devuelve únicamente el estado local actual del POS: tienda, caja, vendedor, carrito, cliente, comprobante, totales y formas de pago. Úsala antes de responder sobre esos datos.',
      parameters: { type: 'object', properties: {}, additionalProperties: false },
    },
    {
      type: 'function',
      name: 'preparar_venta_por_nombre',
      description:
        'Herramienta preferida para detectar una intención de venta expresada con nombres de productos. Resuelve cada nombre exclusivamente contra el catálogo local y muestra una propuesta; nunca consulta internet ni emite.',
      parameters: {
        type: 'object',
        properties: {
          items: {
            type: 'array',
            minItems: 1,
            items: {
              type: 'object',
              properties: {
                product_query: { type: 'string', description: 'Nombre del producto exactamente como lo pidió el usuario.' },
                quantity: { type: 'number', minimum: 0.0001, description: 'Cantidad solicitada; usa 1 si no se indicó.' },
              },
              required: ['product_query', 'quantity'],
              additionalProperties: false,
            },
          },
          document_type: esquemaDocumento(),
          payment_method: { type: 'string' },
          paid_amount: { type: 'number', minimum: 0 },
        },
        required: ['items'],
        additionalProperties: false,
      },
    },
    {
      type: 'function',
      name: 'buscar_productos',
      description: 'Busca productos únicamente en el catálogo local de Norvek. Nunca consulta internet.',
      parameters: {
        type: 'object',
        properties: { query: { type: 'string', description: 'Nombre o descripción del producto pedido por el usuario.' } },
        required: ['query'],
      },
    },
    {
      type: 'function',
      name: 'preparar_venta',
      description: 'Muestra una propuesta visual de venta. Solo usar ids devueltos por buscar_productos. No emite el comprobante.',
      parameters: {
        type: 'object',
        properties: {
          items: {
            type: 'array',
            minItems: 1,
            items: {
              type: 'object',
              properties: { product_id: { type: 'string' }, quantity: { type: 'number', minimum: 0.0001 } },
              required: ['product_id', 'quantity'],
            },
          },
          document_type: esquemaDocumento('Omitir si el usuario no indicó el comprobante.'),
          payment_method: { type: 'string', description: 'Nombre de la forma de pago indicada; omitir si no se mencionó.' },
          paid_amount: { type: 'number', minimum: 0, description: 'Monto recibido; omitir si el usuario no lo indicó.' },
        },
        required: ['items'],
      },
    },
  ]);

  // Amounts read off the sale screen: number or decimal text ("27,25" too), 0 otherwise.
  function leerNumero(valor) {
    if (typeof valor === 'number') return Number.isFinite(valor) ? valor : 0;
    const P = global.NorvekPayment;
    if (P && typeof P.leerDecimal === 'function') {
      const n = P.leerDecimal(valor);
      return typeof n === 'number' && Number.isFinite(n) ? n : 0;
    }
    const n = typeof valor === 'string' ? Number(valor.trim().replace(',', '.')) : NaN;
    return Number.isFinite(n) ? n : 0;
  }

  function texto(valor) {
    return typeof valor === 'string' || typeof valor === 'number' ? String(valor).trim() : '';
  }

  function etiquetaDocumento(codigo) {
    return ETIQUETAS_DOCUMENTO[codigo] || 'Sin cambio';
  }

  function etiquetaIntencion(intencion) {
    return ETIQUETAS_INTENCION[intencion] || 'Orden del punto de venta';
  }

  // ---- the sale as the model may see it ---------------------------------------------------

  function formasPagoDisponibles(textosOpciones) {
    return (Array.isArray(textosOpciones) ? textosOpciones : [])
      .map(texto)
      .filter((t) => t && t.toLowerCase() !== 'seleccione');
  }

  // datos: { store: {company, warehouse, cash_register, seller}, productCount,
  //          sale: {document_type, customer_document, customer_name, payment_method, total, paid, change},
  //          items: [{ncodproducto, cproductodesc, ncantidad, nprecio, ntotal}], paymentOptions: [text] }
  function crearContextoPos(datos) {
    const d = datos && typeof datos === 'object' ? datos : {};
    const tienda = d.store && typeof d.store === 'object' ? d.store : {};
    const venta = d.sale && typeof d.sale === 'object' ? d.sale : {};
    const cantidadProductos = Number.isFinite(d.productCount) && d.productCount > 0 ? d.productCount : 0;
    const items = [];
    for (const linea of Array.isArray(d.items) ? d.items : []) {
      if (!linea || typeof linea !== 'object') continue;
      const id = texto(linea.ncodproducto);
      const cantidad = leerNumero(linea.ncantidad);
      if (!id || !(cantidad > 0)) continue;
      items.push({
        product_id: id,
        name: texto(linea.cproductodesc),
        quantity: cantidad,
        unit_price: leerNumero(linea.nprecio),
        total: leerNumero(linea.ntotal),
      });
    }
    return {
      source: FUENTE,
      scope: 'punto_de_venta',
      store: {
        company: texto(tienda.company),
        warehouse: texto(tienda.warehouse),
        cash_register: texto(tienda.cash_register),
        seller: texto(tienda.seller),
      },
      catalog: { loaded: cantidadProductos > 0, product_count: cantidadProductos },
      current_sale: {
        document_type: texto(venta.document_type),
        customer_document: texto(venta.customer_document),
        customer_name: texto(venta.customer_name),
        payment_method: texto(venta.payment_method),
        total: leerNumero(venta.total),
        paid: leerNumero(venta.paid),
        change: leerNumero(venta.change),
        items,
      },
      allowed_document_types: TIPOS_DOCUMENTO.slice(),
      available_payment_methods: formasPagoDisponibles(d.paymentOptions),
      rules: REGLAS.slice(),
    };
  }

  // The context read off the sale screen and the session keys; only element lookups and
  // attribute reads, so a bare document and storage do.
  function leerContextoPos(doc, almacen, catalogo) {
    const $ = (id) => (doc && typeof doc.getElementById === 'function' ? doc.getElementById(id) : null);
    const guardado = (clave) => {
      try {
        return (almacen && almacen.getItem(clave)) || '';
      } catch (_) {
        return '';
      }
    };
    const textoSeleccionado = (id) => {
      const s = $(id);
      const o = s && s.options && s.selectedIndex >= 0 ? s.options[s.selectedIndex] : null;
      return o ? o.text : '';
    };
    const valor = (id) => {
      const e = $(id);
      if (!e) return '';
      return e.value !== undefined && e.value !== null && e.value !== '' ? e.value : e.textContent;
    };
    const cuerpo = $('tbodyproductos');
    const celdas = cuerpo && typeof cuerpo.querySelectorAll === 'function' ? Array.from(cuerpo.querySelectorAll('.countable')) : [];
    const pago = $('cbotipopago');
    return crearContextoPos({
      store: {
        company: guardado('nombreempresa'),
        warehouse: guardado('nombrealmacen'),
        cash_register: guardado('nombrecaja'),
        seller: guardado('nombrevendedor'),
      },
      productCount: Array.isArray(catalogo) ? catalogo.length : 0,
      sale: {
        document_type: textoSeleccionado('cbodocventa'),
        customer_document: valor('txtNumeroDni'),
        customer_name: valor('txtrazonsocial'),
        payment_method: textoSeleccionado('cbotipopago'),
        total: valor('txttotalventa'),
        paid: valor('txtpagado'),
        change: valor('txtvuelto'),
      },
      items: celdas.map((c) => {
        const linea = {};
        for (const a of ['ncodproducto', 'cproductodesc', 'ncantidad', 'nprecio', 'ntotal']) linea[a] = c.getAttribute(a);
        return linea;
      }),
      paymentOptions: pago && pago.options ? Array.from(pago.options, (o) => o.text) : [],
    });
  }

  // Index of the payment option meant by a spoken or model-given name, or -1. A blank name or
  // option never matches: "" is contained in every text.
  function elegirOpcionPago(textosOpciones, nombre) {
    const buscado = U().normalizarTexto(nombre);
    if (!buscado) return -1;
    const lista = Array.isArray(textosOpciones) ? textosOpciones : [];
    for (let i = 0; i < lista.length; i++) {
      const opcion = U().normalizarTexto(lista[i]);
      if (opcion && (opcion.includes(buscado) || buscado.includes(opcion))) return i;
    }
    return -1;
  }

  // ---- tools -------------------------------------------------------------------------------

  function resultado(campos) {
    return { source: FUENTE, ...campos };
  }

  function numeroPositivo(v) {
    return typeof v === 'number' && Number.isFinite(v) && v > 0;
  }

  // { resultado, propuesta }: propuesta is the proposal to show, null when nothing is shown.
  function resolverVentaPorNombre(argumentos, catalogo) {
    const args = argumentos && typeof argumentos === 'object' ? argumentos : {};
    const noEncontrados = [];
    const ambiguedades = [];
    const elegidos = [];
    for (const pedido of Array.isArray(args.items) ? args.items : []) {
      const item = pedido && typeof pedido === 'object' ? pedido : {};
      const consulta = texto(item.product_query ?? item.query);
      const resultados = U().buscarProductos(catalogo, consulta, 8);
      if (!resultados.length) {
        noEncontrados.push(consulta || 'producto sin nombre');
        continue;
      }
      const elegido = U().elegirProductoConfiable(resultados, consulta);
      if (!elegido) {
        ambiguedades.push({
          query: consulta,
          options: resultados.slice(0, 5).map((r) => ({ product_id: r.id, name: r.nombre, price: r.precio })),
        });
        continue;
      }
      elegidos.push({ product_id: elegido.id, quantity: numeroPositivo(item.quantity) ? item.quantity : 1 });
    }
    if (noEncontrados.length || ambiguedades.length || !elegidos.length) {
      const faltan = noEncontrados.length > 0;
      return {
        resultado: resultado({
          ok: false,
          code: faltan ? 'PRODUCT_NOT_FOUND' : 'AMBIGUOUS_PRODUCT',
          not_found: noEncontrados,
          ambiguities: ambiguedades,
          instruction: faltan
            ? 'Indica que esos productos no existen en el catálogo local. No sugieras productos externos.'
            : 'Pregunta cuál de las opciones locales desea, mencionando nombre y precio. No elijas por tu cuenta.',
        }),
        propuesta: null,
      };
    }
    const propuesta = U().crearPropuesta(
      { items: elegidos, document_type: args.document_type, payment_method: args.payment_method, paid_amount: args.paid_amount },
      catalogo
    );
    return {
      resultado: resultado({
        ok: true,
        proposal_id: propuesta.id,
        selected_items: propuesta.items.map((i) => ({ product_id: i.id, name: i.nombre, quantity: i.cantidad, unit_price: i.precio })),
        requires_visual_confirmation: true,
        message: 'La propuesta local está visible. Pide que la revise y confirme; no afirmes que fue emitida.',
      }),
      propuesta,
    };
  }

  function leerArgumentos(crudo) {
    if (typeof crudo !== 'string') return null;
    try {
      const v = JSON.parse(crudo);
      return v && typeof v === 'object' && !Array.isArray(v) ? v : null;
    } catch (_) {
      return null;
    }
  }

  // One function call of a finished model response. entorno: { catalogo, contexto } where
  // contexto is the POS context or a function that reads it. Never throws: every refusal is a
  // result the model is told to relay.
  function ejecutarHerramienta(llamada, entorno) {
    const l = llamada && typeof llamada === 'object' ? llamada : {};
    const e = entorno && typeof entorno === 'object' ? entorno : {};
    const catalogo = Array.isArray(e.catalogo) ? e.catalogo : [];
    const args = leerArgumentos(l.arguments);
    if (!args) return { resultado: resultado({ ok: false, error: 'Argumentos inválidos.' }), propuesta: null };
    switch (l.name) {
      case 'obtener_contexto_pos': {
        let contexto = null;
        try {
          contexto = typeof e.contexto === 'function' ? e.contexto() : e.contexto;
        } catch (_) {
          contexto = null;
        }
        if (!contexto || typeof contexto !== 'object') contexto = crearContextoPos({ productCount: catalogo.length });
        return {
          resultado: resultado({
            ok: true,
            ...contexto,
            source: FUENTE,
            instruction: 'Usa exclusivamente estos datos. Si falta un dato, pregúntalo; nunca lo completes con conocimiento externo.',
          }),
          propuesta: null,
        };
      }
      case 'preparar_venta_por_nombre':
        return resolverVentaPorNombre(args, catalogo);
      case 'buscar_productos': {
        const consulta = texto(args.query);
        const resultados = U().buscarProductos(catalogo, consulta, 8);
        return {
          resultado: resultado({
            ok: true,
            query: consulta,
            results: resultados,
            instruction:
              resultados.length > 1
                ? 'Si hay ambigüedad, pregunta al usuario cuál producto desea antes de preparar la venta.'
                : 'Usa el id exacto al preparar la venta.',
          }),
          propuesta: null,
        };
      }
      case 'preparar_venta': {
        const propuesta = U().crearPropuesta(args, catalogo);
        if (!propuesta.items.length || propuesta.noEncontrados.length) {
          return {
            resultado: resultado({
              ok: false,
              error: 'No se pudieron validar todos los productos contra el catálogo local.',
              missing_product_ids: propuesta.noEncontrados,
            }),
            propuesta: null,
          };
        }
        return {
          resultado: resultado({
            ok: true,
            proposal_id: propuesta.id,
            requires_visual_confirmation: true,
            message: 'La propuesta está visible. Pide al usuario que la revise y pulse Confirmar; no afirmes que la venta fue emitida.',
          }),
          propuesta,
        };
      }
      default:
        return { resultado: resultado({ ok: false, error: 'Acción no permitida por el punto de venta.' }), propuesta: null };
    }
  }

  // The function calls carried by a "response.done" event; anything malformed is skipped.
  function llamadasDeRespuesta(evento) {
    const salida = evento && evento.response && Array.isArray(evento.response.output) ? evento.response.output : [];
    return salida.filter((i) => i && typeof i === 'object' && i.type === 'function_call');
  }

  // The two client events that hand a tool's result back to the model.
  function eventosResultado(idLlamada, res) {
    return [
      { type: 'conversation.item.create', item: { type: 'function_call_output', call_id: idLlamada, output: JSON.stringify(res) } },
      { type: 'response.create' },
    ];
  }

  // ---- a transcript read locally ------------------------------------------------------------

  function precioTexto(precio) {
    return global.NorvekPayment.formatearMonto(typeof precio === 'number' ? precio : 0);
  }

  // What to show, say and do for one transcript. opciones: { documentos: [{valor, texto}],
  // pagos: [texto] } from the document and payment selectors. Returns
  // { interpretacion, comprension: {escuchado, intencion, accion, estado}, hablar, propuesta,
  //   documento: {codigo, texto} | null, pago: {indice, nombre} | null, estadoAsistente | null }.
  function interpretarTranscripcion(textoOido, catalogo, opciones) {
    const o = opciones && typeof opciones === 'object' ? opciones : {};
    const interpretacion = U().interpretarComandoPos(textoOido);
    const plan = {
      interpretacion,
      comprension: {
        escuchado: interpretacion.transcript || 'No se pudo reconocer la frase',
        intencion: etiquetaIntencion(interpretacion.intent),
        accion: '',
        estado: '',
      },
      hablar: '',
      propuesta: null,
      eleccion: null,
      documento: null,
      pago: null,
      estadoAsistente: null,
    };
    const fijar = (accion, estado, hablar) => {
      plan.comprension.accion = accion;
      plan.comprension.estado = estado;
      plan.hablar = hablar;
      return plan;
    };

    switch (interpretacion.intent) {
      case 'fuera_de_alcance':
        plan.estadoAsistente = 'Listo: puedes indicar una venta';
        return fijar('Solicitud bloqueada: no pertenece al punto de venta', 'Bloqueado', 'Solo puedo ayudarte con la venta actual de Norvek Pro.');
      case 'agregar_producto': {
        const consulta = interpretacion.productQuery;
        if (!consulta) return fijar('Falta indicar el nombre del producto', 'Requiere dato', 'Indica qué producto deseas agregar.');
        const pedido = {
          document_type: PALABRA_DE_CODIGO[interpretacion.documentType] || '',
          payment_method: interpretacion.paymentMethod,
          paid_amount: interpretacion.paidAmount ?? undefined,
        };
        const { resultado: r, propuesta } = resolverVentaPorNombre(
          { items: [{ product_query: consulta, quantity: interpretacion.quantity }], ...pedido },
          catalogo
        );
        if (propuesta) {
          plan.propuesta = propuesta;
          const item = propuesta.items[0];
          const precio = typeof item.precio === 'number' ? ' a S/ ' + global.NorvekPayment.formatearMonto(item.precio) : '';
          return fijar(
            'Propuesta local creada: ' + item.cantidad + ' × ' + item.nombre + precio,
            'Propuesta lista',
            'Encontré ' + item.nombre + ' en el catálogo local. Revisa la propuesta y confirma para agregarlo al pedido.'
          );
        }
        if (r.code === 'PRODUCT_NOT_FOUND') {
          return fijar(
            'No se encontró “' + consulta + '” en el catálogo local',
            'No encontrado',
            consulta + ' no existe en el catálogo local de este punto de venta.'
          );
        }
        const opciones = r.ambiguities[0] ? r.ambiguities[0].options : [];
        const opcionesTexto = opciones.map((op) => op.name + ' S/ ' + precioTexto(op.price)).join(' · ');
        // The cashier may pick one on screen; it becomes the proposal with what else was heard.
        plan.eleccion = {
          opciones: opciones.map((op) => ({ id: op.product_id, texto: op.name + ' · S/ ' + precioTexto(op.price) })),
          pedido: { ...pedido, quantity: interpretacion.quantity },
        };
        return fijar(
          'Hay varias coincidencias locales: ' + (opcionesTexto || 'repite el nombre exacto'),
          'Elige una opción',
          'Encontré varias presentaciones locales. Repite el nombre exacto que aparece en pantalla.'
        );
      }
      case 'buscar_producto': {
        const consulta = interpretacion.productQuery;
        const resultados = U().buscarProductos(catalogo, consulta, 5);
        if (!resultados.length) {
          return fijar('No se encontró “' + consulta + '” en el catálogo local', 'No encontrado', consulta + ' no existe en el catálogo local.');
        }
        const n = resultados.length;
        return fijar(
          resultados.map((r) => r.nombre + ': S/ ' + precioTexto(r.precio)).join(' · '),
          'Consulta local',
          'Encontré ' + n + ' coincidencia' + (n === 1 ? '' : 's') + ' en el catálogo local.'
        );
      }
      case 'seleccionar_comprobante': {
        const opcion = (Array.isArray(o.documentos) ? o.documentos : []).find((d) => d && texto(d.valor) === interpretacion.documentType);
        if (!opcion) return fijar('Ese comprobante no está disponible', 'No disponible', 'Ese comprobante no está disponible.');
        const textoOpcion = texto(opcion.texto);
        plan.documento = { codigo: interpretacion.documentType, texto: textoOpcion };
        return fijar('Comprobante seleccionado: ' + textoOpcion, 'Aplicado', 'Se seleccionó ' + textoOpcion + '.');
      }
      case 'seleccionar_pago': {
        const metodo = interpretacion.paymentMethod;
        const indice = elegirOpcionPago(o.pagos, metodo);
        // A method this shop does not take is said so, not reported as applied.
        if (indice < 0) return fijar('Esa forma de pago no está disponible', 'No disponible', 'Esa forma de pago no está disponible.');
        plan.pago = { indice, nombre: metodo };
        return fijar('Forma de pago seleccionada: ' + metodo, 'Aplicado', 'Se seleccionó ' + metodo + ' como forma de pago.');
      }
      default:
        return fijar(
          'No ejecutaré nada hasta que indiques producto, cantidad, comprobante o pago',
          'Requiere aclaración',
          'No entendí la orden. Puedes decir, por ejemplo, agregar dos garbanzos.'
        );
    }
  }

  // The proposal for the option the cashier picked among "Hay varias coincidencias", or null
  // when that product is no longer in the catalog.
  function propuestaDeEleccion(eleccion, idProducto, catalogo) {
    const e = eleccion && typeof eleccion === 'object' ? eleccion : {};
    const pedido = e.pedido && typeof e.pedido === 'object' ? e.pedido : {};
    const cantidad = numeroPositivo(pedido.quantity) ? pedido.quantity : 1;
    const propuesta = U().crearPropuesta(
      {
        items: [{ product_id: texto(idProducto), quantity: cantidad }],
        document_type: pedido.document_type,
        payment_method: pedido.payment_method,
        paid_amount: pedido.paid_amount,
      },
      catalogo
    );
    return propuesta.items.length ? propuesta : null;
  }

  // ---- the proposal on screen and in the cart -----------------------------------------------

  function esPropuesta(p) {
    return p && typeof p === 'object' && Array.isArray(p.items);
  }

  function itemsDe(propuesta) {
    return propuesta.items.filter((i) => i && typeof i === 'object');
  }

  // The cart's bulk add takes a line only with a description and a price.
  function agregable(i) {
    return typeof i.precio === 'number' && Number.isFinite(i.precio) && texto(i.nombre) !== '';
  }

  // Whether the shop takes the proposal's payment method; true when none was named.
  function pagoDisponible(propuesta, textosPagos) {
    const forma = texto(propuesta && propuesta.formaPago);
    return !forma || elegirOpcionPago(textosPagos, forma) >= 0;
  }

  // The proposal dialog's contents as plain text. With the payment selector's option texts, a
  // method the shop does not take is said to be left alone.
  function describirPropuesta(propuesta, textosPagos) {
    if (!esPropuesta(propuesta)) return { lineas: [], documento: etiquetaDocumento(''), pago: 'Sin cambio' };
    const forma = texto(propuesta.formaPago);
    const monto = numeroPositivo(propuesta.montoPagado) ? ' · recibido S/ ' + global.NorvekPayment.formatearMonto(propuesta.montoPagado) : '';
    let pago = forma ? forma + monto : 'Sin cambio';
    if (Array.isArray(textosPagos) && !pagoDisponible(propuesta, textosPagos)) pago = forma + ' · no disponible, el pago no se modificará';
    return {
      lineas: itemsDe(propuesta).map((i) => ({
        texto: texto(i.cantidad) + ' × ' + (texto(i.nombre) || texto(i.id)),
        importe: agregable(i) ? 'S/ ' + global.NorvekPayment.formatearMonto(i.cantidad * i.precio) : 'Sin precio · no se agregará',
      })),
      documento: etiquetaDocumento(propuesta.tipoDocumento),
      pago,
    };
  }

  // What "Confirmar y agregar" hands the cart's bulk add, and the items it cannot take.
  function partirPropuesta(propuesta) {
    if (!esPropuesta(propuesta)) return { items: [], sinPrecio: [] };
    const items = [];
    const sinPrecio = [];
    for (const i of itemsDe(propuesta)) {
      if (agregable(i)) items.push({ codigo: texto(i.id), descripcion: texto(i.nombre), cantidad: i.cantidad, precio: i.precio });
      else sinPrecio.push(texto(i.nombre) || texto(i.id) || 'sin código');
    }
    return { items, sinPrecio };
  }

  const plural = (n, singular, varios) =>
    global.NorvekPalabras ? global.NorvekPalabras.contar(n, singular, varios) : n + ' ' + (n === 1 ? singular : varios);

  // The comprehension panel and the spoken answer after "Confirmar y agregar", telling only
  // what was done. r: { agregados (what the cart reports), pedidos (lines handed to it),
  // sinPrecio: [names], pagoNoDisponible: method name or '' }.
  function resumenAplicacion(r) {
    const agregados = Number.isFinite(r.agregados) && r.agregados > 0 ? r.agregados : 0;
    const pedidos = Number.isFinite(r.pedidos) ? r.pedidos : 0;
    const sinPrecio = Array.isArray(r.sinPrecio) ? r.sinPrecio : [];
    const forma = texto(r.pagoNoDisponible);
    const faltas = [];
    if (sinPrecio.length) faltas.push('sin precio, no se agregó ' + sinPrecio.join(', '));
    if (agregados < pedidos) faltas.push('el carrito no aceptó ' + plural(pedidos - agregados, 'producto', 'productos'));
    if (!agregados) {
      return {
        intencion: 'Propuesta no aplicada',
        accion: ['No se agregó ningún producto al pedido'].concat(faltas).join('; '),
        estado: 'Sin cambios',
        hablar: 'No se agregó ningún producto al pedido.',
      };
    }
    if (forma) faltas.push('la forma de pago ' + forma + ' no está disponible y el pago no se modificó');
    const accion = [plural(agregados, 'producto agregado', 'productos agregados') + ' al pedido; la venta aún no fue emitida'].concat(faltas).join('; ');
    if (!faltas.length) {
      return { intencion: 'Propuesta confirmada', accion, estado: 'Pedido preparado', hablar: 'Pedido preparado. Revisa los datos y pulsa Emitir para registrar la venta.' };
    }
    const partes = [agregados < pedidos + sinPrecio.length ? 'Agregué ' + agregados + ' de ' + (pedidos + sinPrecio.length) + ' productos.' : 'Agregué los productos.'];
    if (forma) partes.push('La forma de pago ' + forma + ' no está disponible; el pago no se modificó.');
    partes.push('Revisa el pedido antes de emitir.');
    return { intencion: 'Propuesta confirmada', accion, estado: 'Pedido incompleto', hablar: partes.join(' ') };
  }

  // The dialog's list items; catalog names only ever go in as text.
  function crearElementosPropuesta(doc, propuesta) {
    return describirPropuesta(propuesta).lineas.map((l) => {
      const li = doc.createElement('li');
      li.className = 'list-group-item d-flex justify-content-between';
      const nombre = doc.createElement('span');
      nombre.textContent = l.texto;
      const importe = doc.createElement('strong');
      importe.textContent = l.importe;
      li.append(nombre, importe);
      return li;
    });
  }

  // Product values for the cart's accumulate-mode add, one per proposal item.
  function productosParaCarrito(propuesta) {
    if (!esPropuesta(propuesta)) return [];
    return itemsDe(propuesta).map((i) => {
      const precio = typeof i.precio === 'number' ? i.precio : 0;
      return {
        Id: texto(i.id),
        CodBarras: '',
        Nombre: texto(i.nombre),
        Cantidad: i.cantidad,
        Precio: global.NorvekPayment.formatearMonto(precio),
        SubTotal: 0,
        Igv: 0,
        Total: global.NorvekPayment.formatearMonto(i.cantidad * precio),
        IsEdit: true,
      };
    });
  }

  // The payment panel's amounts once the proposal's items are in the sale, or null when the
  // proposal names no payment method. totalVenta is what txttotalventa shows.
  function montosPago(propuesta, totalVenta) {
    if (!esPropuesta(propuesta) || !texto(propuesta.formaPago)) return null;
    const total = leerNumero(totalVenta);
    return {
      montoPagar: global.NorvekPayment.formatearMonto(total),
      montoPagado: global.NorvekPayment.formatearMonto(numeroPositivo(propuesta.montoPagado) ? propuesta.montoPagado : total),
    };
  }

  // ---- what the model is told ----------------------------------------------------------------

  const PALABRAS_SIN_PESO = new Set(['CON', 'DEL', 'LOS', 'LAS', 'PARA', 'POR', 'GR', 'UND']);
  const INICIO_PROMPT =
    'Transcribe literalmente órdenes breves de un punto de venta peruano. Conserva marcas, nombres de productos, cantidades y palabras como agregar, boleta, factura, efectivo, Yape y Plin. No reemplaces nombres comerciales por palabras comunes. Vocabulario del catálogo:';
  const colador = new Intl.Collator('es');

  function palabrasPrompt(descripcion) {
    return Array.from(
      new Set(
        descripcion
          .toUpperCase()
          .split(/[^A-Z0-9ÁÉÍÓÚÜÑ]+/)
          .filter((p) => p.length >= 3 && !PALABRAS_SIN_PESO.has(p))
      )
    );
  }

  // The catalog's own words first, so the transcription keeps brand and product names.
  function construirPromptTranscripcion(catalogo) {
    const descripciones = [];
    for (const p of Array.isArray(catalogo) ? catalogo : []) {
      const d = p && typeof p === 'object' ? texto(p.CPRODUCTODESC) : '';
      if (d) descripciones.push({ d, palabras: palabrasPrompt(d) });
    }
    const frecuencia = new Map();
    for (const { palabras } of descripciones) for (const w of palabras) frecuencia.set(w, (frecuencia.get(w) || 0) + 1);
    const vocabulario = Array.from(frecuencia.keys()).sort((a, b) => frecuencia.get(b) - frecuencia.get(a) || colador.compare(a, b));
    const relevancia = (x) => x.palabras.reduce((s, w) => s + frecuencia.get(w), 0);
    const frecuentes = descripciones
      .map((x) => ({ d: x.d, r: relevancia(x) }))
      .sort((a, b) => b.r - a.r || colador.compare(a.d, b.d));

    let prompt = INICIO_PROMPT;
    for (const w of vocabulario) {
      const parte = ' ' + w + ',';
      if (prompt.length + parte.length > 1800) break;
      prompt += parte;
    }
    prompt += ' Productos frecuentes:';
    for (const { d } of frecuentes) {
      const parte = ' ' + d + ';';
      if (prompt.length + parte.length > 3000) break;
      prompt += parte;
    }
    return prompt;
  }

  const INSTRUCCIONES = Object.freeze([
    'IDENTIDAD: Eres el asistente interno del PUNTO DE VENTA Norvek Pro.',
    'ALCANCE ESTRICTO: solo atiendes intenciones relacionadas con preparar la venta visible: buscar productos del catálogo local, cantidades, comprobante, cliente, forma de pago, monto recibido y revisar el pedido actual.',
    'PROHIBIDO usar internet, conocimiento general, marcas externas, precios estimados, productos supuestos, URLs, noticias, clima o cualquier información que no haya sido devuelta por las herramientas locales.',
    'No tienes una herramienta de navegación ni de búsqueda web. Nunca digas que buscaste en internet.',
    'Si la petición no corresponde a este punto de venta, responde exactamente: Solo puedo ayudarte con la venta actual de Norvek Pro.',
    "DETECCIÓN DE INTENCIÓN: para órdenes como 'realiza una venta con', 'agrega', 'vende', 'quiero llevar' o equivalentes, llama inmediatamente a preparar_venta_por_nombre con cada nombre y cantidad escuchados.",
    'Para consultar precio o existencia llama a buscar_productos. Para consultar pedido, caja, vendedor, comprobante o formas de pago llama a obtener_contexto_pos.',
    'Todo nombre, código y precio debe provenir de source=norvek_pos_local. Si una herramienta no encuentra el producto, dilo y no sugieras opciones externas.',
    'Si hay varias coincidencias, pregunta cuál presentación local desea antes de preparar la propuesta.',
    'No emites, cobras, cancelas ni confirmas ventas por voz. Solo muestras una propuesta que el usuario confirma visualmente y finalmente emite con el botón EMITIR.',
    'Habla en español peruano, breve, sin explicaciones técnicas y sin inventar datos.',
  ]);

  function construirInstrucciones(contexto) {
    return INSTRUCCIONES.concat('CONTEXTO LOCAL INICIAL: ' + JSON.stringify(contexto ?? null)).join(' ');
  }

  // The one "session.update" of a connection.
  function crearConfiguracionSesion(catalogo, contexto) {
    return {
      type: 'session.update',
      session: {
        type: 'realtime',
        audio: {
          input: {
            transcription: { model: 'gpt-4o-transcribe', language: 'es', prompt: construirPromptTranscripcion(catalogo) },
            turn_detection: null,
          },
        },
        instructions: construirInstrucciones(contexto),
        tools: JSON.parse(JSON.stringify(HERRAMIENTAS)),
        tool_choice: 'auto',
      },
    };
  }

  global.NorvekVoiceTools = Object.freeze({
    FUENTE,
    HERRAMIENTAS,
    etiquetaDocumento,
    etiquetaIntencion,
    crearContextoPos,
    leerContextoPos,
    elegirOpcionPago,
    resolverVentaPorNombre,
    ejecutarHerramienta,
    llamadasDeRespuesta,
    eventosResultado,
    interpretarTranscripcion,
    propuestaDeEleccion,
    describirPropuesta,
    crearElementosPropuesta,
    pagoDisponible,
    partirPropuesta,
    resumenAplicacion,
    productosParaCarrito,
    montosPago,
    construirPromptTranscripcion,
    construirInstrucciones,
    crearConfiguracionSesion,
  });
})(typeof window !== 'undefined' ? window : globalThis);

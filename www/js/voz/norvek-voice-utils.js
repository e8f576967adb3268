// Spoken orders to intents, and spoken product names to catalog products. Pure functions: no
// page, network or storage. A transcript is only ever read here, never turned into markup.
(function (global) {
  'use strict';

  const PALABRAS_VACIAS = new Set(['de', 'del', 'la', 'el', 'los', 'las', 'para', 'con']);
  const NUMEROS_HABLADOS = Object.freeze({
    un: 1, uno: 1, una: 1, dos: 2, tres: 3, cuatro: 4, cinco: 5,
    seis: 6, siete: 7, ocho: 8, nueve: 9, diez: 10, media: 0.5, medio: 0.5,
  });
  const PALABRAS_PAGO = Object.freeze(['efectivo', 'tarjeta', 'yape', 'plin', 'transferencia']);
  const LIMITE_BUSQUEDA = 8;
  // A spoken order is a sentence or two; a flood of text in a broken event is cut, not searched.
  const MAX_CARACTERES_ORDEN = 1000;
  const MAX_CARACTERES_CONSULTA = 300;
  const SIMILITUD_MINIMA = 0.74;
  // Words shorter than this ("de", "pan", "sal") match only as whole words, or with a spoken
  // plural ending: inside longer words they are everywhere ("de" in "desinfectantes").
  const PALABRA_CORTA = 4;
  const VENTAJA_CONFIABLE = 25;

  // Longest spoken number first so that "uno" is not read as "un" + "o".
  const NUMERO = '(\\d+(?:\\.\\d+)?|' + Object.keys(NUMEROS_HABLADOS).sort((a, b) => b.length - a.length).join('|') + ')';
  const RE_CANTIDAD = new RegExp('^' + NUMERO + '\\s+(?:unidad(?:es)?\\s+de\\s+)?(.+)$');
  const DESTINO = '(?:pedido|carrito|ticket|venta)';
  const RE_AL_DESTINO = new RegExp('\\b(?:al|a el)\\s+' + DESTINO + '\\b', 'g');
  const RE_DESTINO_FINAL = new RegExp('\\s*\\b(?:al|a)\\s+' + DESTINO + '$');
  const RE_ARTICULO_INICIAL = /^(?:del|de|el|la|los|las)\s+/;
  // A decimal part of one or two digits that is not the start of a longer number ("1.000").
  const RE_MONTO = /\b(?:pago|pagado|recibido|recibe|con)\s+(?:s\/?\s*)?(\d+(?:\.\d{1,2})?)(?![\d]|\.\d)/;
  const RE_FUERA_DE_ALCANCE = /\b(?:internet|web|google|noticias|clima|tiempo|futbol|politica|receta|wikipedia)\b/;
  const PATRONES_AGREGAR = [
    /\b(?:agrega|agregar|agregame|anade|anadir|incluye|incluir|pon|poner)\s+(.+)$/,
    /\b(?:vende|vender|vendeme)\s+(.+)$/,
    /\b(?:quiero|deseo|llevare|llevar)(?:\s+(?:comprar|llevar))?\s+(.+)$/,
    /\b(?:realiza|realizar|haz|hacer|crea|crear|prepara|preparar)\s+(?:una\s+)?venta\s+(?:con|de)\s+(.+)$/,
  ];
  const RE_DOCUMENTO_EN_ORDEN = /(?:^|\s)(?:en|con)\s+(?:ticket|boleta|factura)\b.*$/;
  const RE_PAGO_FINAL = new RegExp(
    '(?:^|\\s)(?:y\\s+)?(?:paga|pago|pagado|recibido|recibe)(?:\\s+con)?(?:\\s+(?:' +
      PALABRAS_PAGO.join('|') +
      '))?(?:\\s+s\\/?)?(?:\\s+\\d+(?:\\.\\d+)?)?\\s*$'
  );
  const RE_BUSCAR = /^(?:busca|buscar|encuentra|encontrar|consulta|consultar|hay|tienes|precio de|cuanto cuesta)\s+(.+)$/;
  const RE_ORDEN_COMPROBANTE = /\b(?:usar|usa|cambiar|cambia|comprobante|documento|emitir|en)\b/;
  const RE_ORDEN_PAGO = /\b(?:pagar|paga|pago|forma|medio|usar|usa)\b/;
  const RE_TEMA_POS =
    /\b(?:venta|producto|precio|stock|catalogo|pedido|carrito|ticket|boleta|factura|pagar|pago|vuelto|cliente|vendedor|caja)\b/;

  // Text of any value; one that cannot be made text reads as empty instead of throwing.
  function comoTexto(valor) {
    if (valor === null || valor === undefined) return '';
    try {
      return String(valor);
    } catch (_) {
      return '';
    }
  }

  function sinAcentos(valor) {
    return comoTexto(valor).normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  }

  function normalizarTexto(valor) {
    if (valor === null || valor === undefined) return '';
    return sinAcentos(valor).replace(/[^A-Za-z0-9\s]/g, ' ').replace(/\s+/g, ' ').trim().toLowerCase();
  }

  // The same, except that a point or comma between two digits survives as a point: a spoken
  // "1,5 kilos" or "S/ 20.50" keeps its decimals instead of splitting into two numbers.
  function normalizarOrden(valor) {
    if (valor === null || valor === undefined) return '';
    // Each piece ends or starts with the digits around a separator, which normalising keeps.
    return sinAcentos(valor)
      .split(/(?<=\d)[.,](?=\d)/)
      .map(normalizarTexto)
      .join('.');
  }

  // Levenshtein distance with two rows, reused between calls.
  let filaA = new Uint16Array(32);
  let filaB = new Uint16Array(32);
  function distancia(a, b) {
    if (a === b) return 0;
    if (!a.length) return b.length;
    if (!b.length) return a.length;
    if (filaA.length <= b.length) {
      filaA = new Uint16Array(b.length + 1);
      filaB = new Uint16Array(b.length + 1);
    }
    let anterior = filaA;
    let actual = filaB;
    for (let j = 0; j <= b.length; j++) anterior[j] = j;
    for (let i = 1; i <= a.length; i++) {
      actual[0] = i;
      const ca = a.charCodeAt(i - 1);
      for (let j = 1; j <= b.length; j++) {
        let v = anterior[j - 1] + (ca === b.charCodeAt(j - 1) ? 0 : 1);
        if (anterior[j] + 1 < v) v = anterior[j] + 1;
        if (actual[j - 1] + 1 < v) v = actual[j - 1] + 1;
        actual[j] = v;
      }
      const t = anterior;
      anterior = actual;
      actual = t;
    }
    return anterior[b.length];
  }

  // On texts already normalised.
  function similitud(x, y) {
    if (!x && !y) return 1;
    return 1 - distancia(x, y) / Math.max(x.length, y.length);
  }

  function similitudPalabras(a, b) {
    return similitud(normalizarTexto(a), normalizarTexto(b));
  }

  // Spoken plurals and endings: "limones" also tries "limone" and "limon"; "galletas" tries "galleta".
  function variantes(palabra) {
    const lista = [palabra];
    if (palabra.length > 4 && palabra.endsWith('s')) lista.push(palabra.slice(0, -1));
    if (palabra.length > 5 && palabra.endsWith('es')) lista.push(palabra.slice(0, -2));
    if (palabra.length > 5 && /[ao]$/.test(palabra)) lista.push(palabra.slice(0, -1));
    return Array.from(new Set(lista));
  }

  function palabrasDe(textoNormalizado) {
    return textoNormalizado ? textoNormalizado.split(' ') : [];
  }

  // Whether the longer word holds the shorter one: a short one only as itself or its plural.
  function contiene(largo, corto) {
    if (corto.length >= PALABRA_CORTA) return largo.includes(corto);
    return largo === corto || largo === corto + 's' || largo === corto + 'es';
  }

  // Whether one spoken variant (3+ letters) matches one word of a description.
  function varianteCoincide(v, p) {
    if (contiene(p, v) || contiene(v, p)) return true;
    if (v.length < 4 || p.length < 4) return false;
    // The distance is at least the difference in length: skip pairs that cannot reach the bar.
    const mayor = Math.max(v.length, p.length);
    if (1 - Math.abs(v.length - p.length) / mayor < SIMILITUD_MINIMA) return false;
    return similitud(p, v) >= SIMILITUD_MINIMA;
  }

  // Every description word gets a number once, so that a search remembers what each word of
  // the catalog gave for each spoken word in a flat array: catalogs repeat their words.
  const numeros = new Map();
  const palabrasCatalogo = [];
  function numeroDePalabra(p) {
    let n = numeros.get(p);
    if (n === undefined) {
      n = palabrasCatalogo.length;
      palabrasCatalogo.push(p);
      numeros.set(p, n);
    }
    return n;
  }

  // A spoken word prepared once per search. Remembered answers: 0 not yet, 1 yes, 2 no.
  function palabraConsulta(palabra) {
    const vs = variantes(palabra).filter((v) => v.length >= 3);
    let memo = new Uint8Array(Math.max(64, palabrasCatalogo.length));
    return {
      palabra,
      coincideCon(n) {
        if (n >= memo.length) {
          const mayor = new Uint8Array(Math.max(n + 1, memo.length * 2));
          mayor.set(memo);
          memo = mayor;
        }
        let r = memo[n];
        if (r === 0) {
          const p = palabrasCatalogo[n];
          r = vs.some((v) => varianteCoincide(v, p)) ? 1 : 2;
          memo[n] = r;
        }
        return r === 1;
      },
    };
  }

  function palabraCoincideEn(numerosNombre, consulta) {
    for (let i = 0; i < numerosNombre.length; i++) if (consulta.coincideCon(numerosNombre[i])) return true;
    return false;
  }

  function prepararConsulta(consultaNormalizada) {
    return palabrasDe(consultaNormalizada)
      .filter((p) => !PALABRAS_VACIAS.has(p))
      .map(palabraConsulta);
  }

  // Normalised descriptions by their text, so that a catalog parsed again from storage for each
  // order costs no more than the first. Bounded: a long day of catalog changes starts over.
  const MAX_NOMBRES_GUARDADOS = 60000;
  const nombresNormalizados = new Map();
  function nombreNormalizado(producto) {
    const fuente = comoTexto(producto.CPRODUCTODESC);
    let entrada = nombresNormalizados.get(fuente);
    if (!entrada) {
      if (nombresNormalizados.size >= MAX_NOMBRES_GUARDADOS) nombresNormalizados.clear();
      const nombre = normalizarTexto(fuente);
      entrada = { nombre, palabras: Int32Array.from(palabrasDe(nombre), numeroDePalabra) };
      nombresNormalizados.set(fuente, entrada);
    }
    return entrada;
  }

  function cuentaCoincidencias(numerosNombre, consulta) {
    let n = 0;
    for (const c of consulta) if (palabraCoincideEn(numerosNombre, c)) n++;
    return n;
  }

  // Score of one product against a spoken name, both already normalised; -1 is "no match".
  function puntuar({ nombre, palabras }, q, consulta) {
    if (!nombre || !q) return -1;
    if (nombre === q) return 1000;
    // A short spoken name starts or sits in the description only as whole words.
    const corto = q.length < PALABRA_CORTA;
    if (corto ? nombre.startsWith(q + ' ') : nombre.startsWith(q)) return 800 - nombre.length;
    if (corto ? (' ' + nombre + ' ').includes(' ' + q + ' ') : nombre.includes(q)) return 650 - nombre.length;
    if (!consulta.length) return -1;
    const coinciden = cuentaCoincidencias(palabras, consulta);
    if (coinciden === 0) return -1;
    return (coinciden / consulta.length) * 500 - nombre.length;
  }

  function precioNumero(valor) {
    if (typeof valor === 'number') return Number.isFinite(valor) ? valor : null;
    if (typeof valor !== 'string') return null;
    const texto = valor.trim().replace(/^S\/\s*/i, '');
    const limpio = texto.includes(',') && !texto.includes('.') ? texto.replace(',', '.') : texto.replace(/,/g, '');
    return /^[+-]?(\d+\.?\d*|\.\d+)$/.test(limpio) ? Number(limpio) : null;
  }

  function buscarProductos(productos, consulta, limite) {
    const n = typeof limite === 'number' || typeof limite === 'string' ? Number(limite) : NaN;
    const tope = limite === '' || !Number.isFinite(n) ? LIMITE_BUSQUEDA : Math.max(1, Math.floor(n));
    const q = normalizarTexto(comoTexto(consulta).slice(0, MAX_CARACTERES_CONSULTA));
    const palabras = prepararConsulta(q);
    const puntuados = [];
    (Array.isArray(productos) ? productos : []).forEach((producto, orden) => {
      if (!producto || typeof producto !== 'object') return;
      const entrada = nombreNormalizado(producto);
      const puntaje = puntuar(entrada, q, palabras);
      if (puntaje >= 0) puntuados.push({ producto, orden, entrada, puntaje });
    });
    puntuados.sort((a, b) => b.puntaje - a.puntaje || a.orden - b.orden);
    return puntuados.slice(0, tope).map(({ producto, entrada, puntaje }) => ({
      id: comoTexto(producto.NCODPRODUCTO),
      nombre: comoTexto(producto.CPRODUCTODESC),
      precio: precioNumero(producto.NPRECIO) ?? 0,
      observaciones: comoTexto(producto.COBSERVACIONES),
      // eslint-disable-next-line no-restricted-syntax -- a match score, not money
      puntaje: Math.round(puntaje * 100) / 100,
      // Every significant spoken word is in the name; no such word proves nothing.
      coincidenciaCompleta: palabras.length > 0 && cuentaCoincidencias(entrada.palabras, palabras) === palabras.length,
    }));
  }

  // The product to propose without asking, or null when the cashier must choose.
  function elegirProductoConfiable(resultados, consulta) {
    const lista = Array.isArray(resultados) ? resultados.filter((r) => r && typeof r === 'object') : [];
    if (!lista.length) return null;
    const q = normalizarTexto(consulta);
    const exacto = lista.find((r) => normalizarTexto(r.nombre) === q);
    if (exacto) return exacto;
    if (lista.length === 1) return lista[0];
    const [primero, segundo] = lista;
    if (!primero.coincidenciaCompleta) return null;
    if (!segundo || !segundo.coincidenciaCompleta) return primero;
    return primero.puntaje - segundo.puntaje >= VENTAJA_CONFIABLE ? primero : null;
  }

  function mapearTipoDocumento(valor) {
    const t = normalizarTexto(valor);
    if (t.includes('factura') || t === 'f') return '01';
    if (t.includes('boleta') || t === 'b') return '03';
    if (t.includes('ticket') || t.includes('nota') || t === 't') return '12';
    return '';
  }

  // A positive finite number from a number or plain decimal text; NaN otherwise.
  function positivo(valor) {
    let n = NaN;
    if (typeof valor === 'number') n = valor;
    else if (typeof valor === 'string' && /^\s*\d+(\.\d+)?\s*$/.test(valor)) n = Number(valor);
    return Number.isFinite(n) && n > 0 ? n : NaN;
  }

  function textoPlano(valor) {
    return typeof valor === 'string' || typeof valor === 'number' ? String(valor).trim() : '';
  }

  function crearPropuesta(argumentos, productos) {
    const args = argumentos && typeof argumentos === 'object' ? argumentos : {};
    const indice = new Map();
    for (const p of Array.isArray(productos) ? productos : []) {
      if (p && typeof p === 'object' && p.NCODPRODUCTO !== undefined && p.NCODPRODUCTO !== null) {
        const clave = comoTexto(p.NCODPRODUCTO);
        if (!indice.has(clave)) indice.set(clave, p);
      }
    }
    const items = [];
    const noEncontrados = [];
    for (const pedido of Array.isArray(args.items) ? args.items : []) {
      const item = pedido && typeof pedido === 'object' ? pedido : {};
      const id = textoPlano(item.product_id ?? item.id);
      const cantidad = positivo(item.quantity);
      const producto = id ? indice.get(id) : undefined;
      if (!producto || Number.isNaN(cantidad)) {
        noEncontrados.push(id || 'sin código');
        continue;
      }
      items.push({ id, nombre: comoTexto(producto.CPRODUCTODESC), precio: precioNumero(producto.NPRECIO), cantidad });
    }
    const monto = typeof args.paid_amount === 'number' ? positivo(args.paid_amount) : NaN;
    return {
      id: 'voz-' + Date.now(),
      items,
      noEncontrados,
      tipoDocumento: mapearTipoDocumento(textoPlano(args.document_type)),
      formaPago: textoPlano(args.payment_method),
      montoPagado: Number.isNaN(monto) ? null : monto,
      requiereConfirmacion: true,
    };
  }

  function limpiarEspacios(t) {
    return t.replace(/\s+/g, ' ').trim();
  }

  function extraerCantidadYProducto(texto) {
    let t = normalizarOrden(texto);
    t = limpiarEspacios(t.replace(/\bpor favor\b/g, ' ').replace(RE_AL_DESTINO, ' '));
    let cantidad = 1;
    let producto = t;
    const m = RE_CANTIDAD.exec(t);
    if (m) {
      cantidad = m[1] in NUMEROS_HABLADOS ? NUMEROS_HABLADOS[m[1]] : Number(m[1]);
      producto = m[2];
    }
    producto = producto.replace(RE_ARTICULO_INICIAL, '').replace(RE_DESTINO_FINAL, '').trim();
    if (!Number.isFinite(cantidad) || cantidad <= 0) cantidad = 1;
    return { cantidad, producto };
  }

  function interpretarComandoPos(texto) {
    // A transcript is text; anything else in a malformed event is nothing heard.
    const transcript = typeof texto === 'string' || typeof texto === 'number' ? String(texto).trim() : '';
    const t = normalizarOrden(transcript.slice(0, MAX_CARACTERES_ORDEN));
    if (!t) return { scope: 'pos', intent: 'no_entendida', transcript };

    const documentType = mapearTipoDocumento(t);
    const paymentMethod = PALABRAS_PAGO.find((p) => t.includes(p)) || '';
    const monto = RE_MONTO.exec(t);
    const paidAmount = monto ? Number(monto[1]) : null;

    if (RE_FUERA_DE_ALCANCE.test(t)) return { scope: 'out_of_scope', intent: 'fuera_de_alcance', transcript };

    for (const patron of PATRONES_AGREGAR) {
      const m = patron.exec(t);
      if (!m) continue;
      const resto = m[1].replace(RE_DOCUMENTO_EN_ORDEN, '').replace(RE_PAGO_FINAL, '').trim();
      const { cantidad, producto } = extraerCantidadYProducto(resto);
      return {
        scope: 'pos',
        intent: 'agregar_producto',
        transcript,
        productQuery: producto,
        quantity: cantidad,
        documentType,
        paymentMethod,
        paidAmount,
      };
    }

    const busqueda = RE_BUSCAR.exec(t);
    if (busqueda) {
      return { scope: 'pos', intent: 'buscar_producto', transcript, productQuery: extraerCantidadYProducto(busqueda[1]).producto };
    }
    if (documentType && RE_ORDEN_COMPROBANTE.test(t)) {
      return { scope: 'pos', intent: 'seleccionar_comprobante', transcript, documentType };
    }
    if (paymentMethod && RE_ORDEN_PAGO.test(t)) {
      return { scope: 'pos', intent: 'seleccionar_pago', transcript, paymentMethod, paidAmount };
    }
    if (RE_TEMA_POS.test(t)) return { scope: 'pos', intent: 'no_entendida', transcript };
    return { scope: 'out_of_scope', intent: 'fuera_de_alcance', transcript };
  }

  global.NorvekVoiceUtils = Object.freeze({
    PALABRAS_PAGO,
    normalizarTexto,
    similitudPalabras,
    buscarProductos,
    elegirProductoConfiable,
    mapearTipoDocumento,
    crearPropuesta,
    interpretarComandoPos,
    extraerCantidadYProducto,
  });
})(typeof window !== 'undefined' ? window : globalThis);

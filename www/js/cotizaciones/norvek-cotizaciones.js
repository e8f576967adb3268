// Quotations kept on this device only: the record, its store of the 150 newest, the quotation
// template, and the text sent to a customer's WhatsApp. Nothing here reaches the backend or
// the cash register. Self-contained; the storage key register and the settings are used when
// the page has them.
(function (global) {
  'use strict';

  const registro = (global.NorvekStorage && global.NorvekStorage.CLAVES) || {};
  const STORAGE_KEY = registro.norvekCotizacionesLocalesV1 || 'norvekCotizacionesLocalesV1';
  const STORAGE_TEMPLATE_KEY = registro.norvekPlantillaCotizacionV1 || 'norvekPlantillaCotizacionV1';
  const MAX_COTIZACIONES = 150;
  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);

  const ajustes = global.NorvekSettings || {};
  const URL_NORVEK_PRO = typeof ajustes.URL_NORVEK_PRO === 'string' ? ajustes.URL_NORVEK_PRO : '';
  const URL_OSTRABOT = typeof ajustes.URL_OSTRABOT === 'string' ? ajustes.URL_OSTRABOT : '';

  const SIN_ALMACENAMIENTO = 'No se encontró almacenamiento local disponible.';
  const SIN_PRODUCTOS = 'Agrega al menos un producto antes de guardar la cotización.';
  const CELULAR_INVALIDO = 'Ingresa los 9 dígitos del celular peruano; el código +51 ya está incluido.';

  // [field, limit, default]
  const TEXTOS_PLANTILLA = [
    ['empresa', 100, 'NORVEK PRO'],
    ['slogan', 160, 'Soluciones para hacer crecer tu negocio'],
    ['rucEmpresa', 30, ''],
    ['direccionEmpresa', 240, ''],
    ['telefonoEmpresa', 60, ''],
    ['correoEmpresa', 100, ''],
    ['titulo', 60, 'COTIZACIÓN'],
    ['subtitulo', 100, 'Propuesta comercial'],
    ['formaPago', 180, 'Por coordinar'],
    ['formaEntrega', 180, 'Recojo o envío coordinado'],
    ['tiempoEntrega', 180, 'Por coordinar'],
    ['condiciones', 500, 'Precios sujetos a disponibilidad y confirmación.'],
    [
      'terminos',
      1600,
      'La cotización está sujeta a disponibilidad de stock. Los precios y condiciones son válidos durante el plazo indicado.',
    ],
    ['cuentasBancarias', 1200, ''],
    ['impuestos', 300, 'Precios incluyen los impuestos aplicables, salvo indicación distinta.'],
    ['pie', 300, 'Gracias por confiar en nosotros.'],
  ];

  const PLANTILLA_DEFAULT = Object.freeze({
    ...Object.fromEntries(TEXTOS_PLANTILLA.map(([campo, , defecto]) => [campo, defecto])),
    vigenciaDias: 7,
    color: '#167544',
    logoAnchoMm: 29,
    logoDataUrl: '',
  });

  const COLOR = /^#[0-9a-f]{6}$/i;
  // The logo ends up inside a PDF and an <img>; only a clean base64 image passes.
  const LOGO = /^data:image\/(png|jpeg|jpg|webp);base64,[A-Za-z0-9+/]+=*$/i;

  function esRegistro(valor) {
    return valor !== null && typeof valor === 'object' && !Array.isArray(valor);
  }

  function texto(valor) {
    return typeof valor === 'string' || (typeof valor === 'number' && Number.isFinite(valor)) ? String(valor).trim() : '';
  }

  // Text read with the first "," as the decimal point; anything else that is not a finite
  // number is 0.
  function numero(valor) {
    if (typeof valor === 'number') return Number.isFinite(valor) ? valor : 0;
    if (typeof valor !== 'string') return 0;
    const t = valor.trim().replace(',', '.');
    if (t === '') return 0;
    const n = Number(t);
    return Number.isFinite(n) ? n : 0;
  }

  function centimos(valor) {
    return global.NorvekPayment.redondearCentimos(valor);
  }

  function dinero(valor) {
    return global.NorvekPayment.formatearMonto(numero(valor));
  }

  function entero(valor, minimo, maximo, defecto) {
    const n = Math.round(numero(valor));
    if (n === 0) return defecto;
    return Math.min(maximo, Math.max(minimo, n));
  }

  function normalizarPlantilla(plantilla) {
    const v = esRegistro(plantilla) ? plantilla : {};
    const p = {};
    for (const [campo, limite, defecto] of TEXTOS_PLANTILLA) {
      p[campo] = texto(v[campo]).slice(0, limite).trim() || defecto;
    }
    p.vigenciaDias = entero(v.vigenciaDias, 1, 365, PLANTILLA_DEFAULT.vigenciaDias);
    p.color = typeof v.color === 'string' && COLOR.test(v.color.trim()) ? v.color.trim() : PLANTILLA_DEFAULT.color;
    p.logoAnchoMm = entero(v.logoAnchoMm, 16, 55, PLANTILLA_DEFAULT.logoAnchoMm);
    p.logoDataUrl = typeof v.logoDataUrl === 'string' && LOGO.test(v.logoDataUrl) ? v.logoDataUrl : '';
    return p;
  }

  // ---------------------------------------------------------------- storage

  // The storage given by the caller, else the page's local storage through the register's
  // safe helpers. Reads never throw; a write reports whether it was kept.
  function almacen(storage) {
    if (storage && typeof storage.getItem === 'function') {
      return {
        leer(clave) {
          try {
            const v = storage.getItem(clave);
            return v === null || v === undefined ? null : String(v);
          } catch (_) {
            return null;
          }
        },
        escribir(clave, valor) {
          if (typeof storage.setItem !== 'function') return false;
          try {
            storage.setItem(clave, valor);
            return true;
          } catch (_) {
            return false;
          }
        },
      };
    }
    const S = global.NorvekStorage;
    if (S) return { leer: (clave) => S.leerTexto(clave, null), escribir: (clave, valor) => S.escribirTexto(clave, valor) };
    return { leer: () => null, escribir: () => false };
  }

  function leerJson(a, clave) {
    const crudo = a.leer(clave);
    if (crudo === null || crudo === '') return null;
    try {
      return JSON.parse(crudo);
    } catch (_) {
      return null;
    }
  }

  function escribirJson(a, clave, valor) {
    if (!a.escribir(clave, JSON.stringify(valor))) throw new Error(SIN_ALMACENAMIENTO);
  }

  function obtenerPlantilla(storage) {
    return normalizarPlantilla(leerJson(almacen(storage), STORAGE_TEMPLATE_KEY));
  }

  function guardarPlantilla(plantilla, storage) {
    const p = normalizarPlantilla(plantilla);
    escribirJson(almacen(storage), STORAGE_TEMPLATE_KEY, p);
    return p;
  }

  // ---------------------------------------------------------------- record

  const ALFABETO = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ';

  function sufijoAleatorio() {
    const bytes = new Uint8Array(5);
    if (global.crypto && typeof global.crypto.getRandomValues === 'function') global.crypto.getRandomValues(bytes);
    else for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(Math.random() * 256);
    return Array.from(bytes, (b) => ALFABETO[b % ALFABETO.length]).join('');
  }

  function nuevoId() {
    const digitos = new Date().toISOString().replace(/\D/g, '').slice(0, 14);
    return `COT-${digitos}-${sufijoAleatorio()}`;
  }

  function fechaIso(valor) {
    if (valor instanceof Date || typeof valor === 'string' || typeof valor === 'number') {
      const d = new Date(valor);
      if (valor !== '' && !Number.isNaN(d.getTime())) return d.toISOString();
    }
    return new Date().toISOString();
  }

  function normalizarItem(item) {
    const v = esRegistro(item) ? item : {};
    const cantidad = Math.max(0, numero(v.cantidad));
    const precio = Math.max(0, numero(v.precio));
    const dado = numero(v.total);
    return {
      codigo: texto(v.codigo),
      descripcion: texto(v.descripcion) || 'Producto',
      cantidad,
      precio,
      total: dado > 0 ? dado : centimos(cantidad * precio),
    };
  }

  function normalizarCotizacion(datos) {
    const v = esRegistro(datos) ? datos : {};
    const id = texto(v.id) || nuevoId();
    const items = (Array.isArray(v.items) ? v.items : [])
      .map(normalizarItem)
      .filter((it) => it.cantidad > 0 && it.descripcion);
    const totalDado = numero(v.total);
    return {
      id,
      numero: texto(v.numero) || id,
      fecha: fechaIso(v.fecha),
      cliente: texto(v.cliente) || 'CLIENTE VARIOS',
      documento: texto(v.documento),
      direccion: texto(v.direccion),
      telefono: texto(v.telefono),
      empresa: texto(v.empresa),
      almacen: texto(v.almacen),
      vendedor: texto(v.vendedor),
      moneda: 'PEN',
      items,
      total: totalDado !== 0 ? totalDado : centimos(items.reduce((suma, it) => suma + it.total, 0)),
      plantilla: normalizarPlantilla(v.plantilla),
      estado: 'LOCAL',
      afectaCaja: false,
    };
  }

  function leerLista(a) {
    const crudo = leerJson(a, STORAGE_KEY);
    if (!Array.isArray(crudo)) return [];
    const lista = crudo.filter(esRegistro).map(normalizarCotizacion);
    // Newest first; records of the same instant keep their stored order.
    return lista
      .map((c, i) => [c, i])
      .sort((x, y) => Date.parse(y[0].fecha) - Date.parse(x[0].fecha) || x[1] - y[1])
      .map(([c]) => c);
  }

  function listar(storage) {
    return leerLista(almacen(storage));
  }

  function guardar(datos, storage) {
    const cotizacion = normalizarCotizacion(datos);
    if (cotizacion.items.length === 0) throw new Error(SIN_PRODUCTOS);
    const a = almacen(storage);
    const resto = leerLista(a).filter((c) => c.id !== cotizacion.id);
    escribirJson(a, STORAGE_KEY, [cotizacion, ...resto].slice(0, MAX_COTIZACIONES));
    return cotizacion;
  }

  function eliminar(id, storage) {
    const buscado = texto(id);
    const a = almacen(storage);
    const lista = leerLista(a);
    const resto = lista.filter((c) => c.id !== buscado);
    if (buscado === '' || resto.length === lista.length) return false;
    return a.escribir(STORAGE_KEY, JSON.stringify(resto));
  }

  // ---------------------------------------------------------------- dates and text

  let formatoPeru;
  function formatoFechaPeru() {
    if (formatoPeru !== undefined) return formatoPeru;
    formatoPeru = null;
    for (const locale of ['es-PE', 'es']) {
      try {
        formatoPeru = new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short', timeZone: 'America/Lima' });
        break;
      } catch (_) {
        /* try the next locale */
      }
    }
    return formatoPeru;
  }

  function fechaPeru(fecha) {
    const d = new Date(fecha === undefined || fecha === null ? Date.now() : fecha);
    if (Number.isNaN(d.getTime())) return '';
    const f = formatoFechaPeru();
    if (f) return f.format(d);
    const lima = global.NorvekHoraLima;
    return lima ? lima.fechaHora(d) : d.toISOString();
  }

  function cantidadTexto(valor) {
    return String(Math.round(valor * 1000) / 1000);
  }

  function textoParaWhatsApp(datos, plantillaActiva) {
    const c = normalizarCotizacion(datos);
    const p = esRegistro(plantillaActiva) ? normalizarPlantilla(plantillaActiva) : c.plantilla;
    const l = [];
    l.push(`*${p.empresa} · ${p.titulo}*`, p.subtitulo, `N.° ${c.numero}`, `Fecha: ${fechaPeru(c.fecha)}`);
    l.push('No es comprobante y no afecta caja.');
    l.push('', `Cliente: ${c.cliente}`);
    if (c.documento) l.push(`Documento: ${c.documento}`);
    if (c.direccion) l.push(`Dirección: ${c.direccion}`);
    l.push('', '*Detalle:*');
    c.items.forEach((it, i) => {
      l.push(`${i + 1}. ${it.descripcion} · ${cantidadTexto(it.cantidad)} x S/ ${dinero(it.precio)} = S/ ${dinero(it.total)}`);
    });
    l.push('', `*TOTAL COTIZADO: S/ ${dinero(c.total)}*`);
    l.push(`Vigencia: ${contar(p.vigenciaDias, 'día', 'días')}`, `Forma de pago: ${p.formaPago}`, `Entrega: ${p.formaEntrega}`, p.condiciones);
    if (p.cuentasBancarias) l.push('', '*Cuentas bancarias:*', p.cuentasBancarias);
    l.push('', '*Términos y condiciones:*', p.terminos);
    if (p.pie) l.push(p.pie);
    // A deployment without one of the links leaves its line out rather than send a bare label.
    const enlaces = [];
    if (URL_OSTRABOT) enlaces.push(`🤖 Crea cotizaciones con OstraBot: ${URL_OSTRABOT}`);
    if (URL_NORVEK_PRO) enlaces.push(`📱 Cotización generada por Norvek Pro: ${URL_NORVEK_PRO}`);
    if (enlaces.length) l.push('', ...enlaces);
    return l.join('\n');
  }

  // "51" + the nine digits of a Peruvian mobile typed with any spacing.
  function numeroWhatsApp(valor) {
    const digitos = String(valor === null || valor === undefined ? '' : valor).replace(/\D/g, '');
    if (!/^9\d{8}$/.test(digitos)) throw new Error(CELULAR_INVALIDO);
    return `51${digitos}`;
  }

  // ---------------------------------------------------------------- from the sale screen

  function valorCampo(documento, id) {
    const el = documento && typeof documento.getElementById === 'function' ? documento.getElementById(id) : null;
    if (!el) return '';
    if (typeof el.value === 'string') return el.value;
    return typeof el.textContent === 'string' ? el.textContent : '';
  }

  function capturarDesdePos(documento, storage) {
    const doc = documento || global.document;
    const a = almacen(storage);
    const celdas = doc && typeof doc.querySelectorAll === 'function' ? doc.querySelectorAll('#tbodyproductos .countable') : [];
    const items = Array.from(celdas, (celda) => {
      const attr = (nombre) => (typeof celda.getAttribute === 'function' ? celda.getAttribute(nombre) : null);
      return {
        codigo: attr('ncodproducto'),
        descripcion: attr('cproductodesc'),
        cantidad: attr('ncantidad'),
        precio: attr('nprecio'),
        total: attr('ntotal'),
      };
    });
    return normalizarCotizacion({
      items,
      cliente: valorCampo(doc, 'txtrazonsocial'),
      documento: valorCampo(doc, 'txtNumeroDni'),
      direccion: valorCampo(doc, 'txtdireccioncliente'),
      telefono: valorCampo(doc, 'txttelefonocliente'),
      empresa: a.leer('gsempresaglobal') || '',
      almacen: a.leer('nombrealmacen') || a.leer('gsalmacen') || '',
      vendedor: a.leer('nombrevendedor') || '',
      total: valorCampo(doc, 'txttotalventa'),
      plantilla: obtenerPlantilla(storage),
    });
  }

  global.NorvekCotizaciones = Object.freeze({
    STORAGE_KEY,
    STORAGE_TEMPLATE_KEY,
    MAX_COTIZACIONES,
    URL_NORVEK_PRO,
    URL_OSTRABOT,
    PLANTILLA_DEFAULT,
    normalizarPlantilla,
    obtenerPlantilla,
    guardarPlantilla,
    normalizarCotizacion,
    guardar,
    listar,
    eliminar,
    textoParaWhatsApp,
    capturarDesdePos,
    fechaPeru,
    dinero,
    numeroWhatsApp,
  });
})(typeof window !== 'undefined' ? window : globalThis);

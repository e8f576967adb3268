// Duplicate protection for the emission: the attempt's signature, the sale's content key,
// the decision against the last block and the local history, and the reading of the
// emission route's document code, and the emission block and history kept on the device. The
// page holds the dialogs.
(function (global) {
  'use strict';

  const TIEMPO_PENDIENTE_MS = 10 * 60 * 1000;
  const TIEMPO_EMITIDO_MS = 30 * 60 * 1000;
  const MAX_HISTORIAL = 100;
  const ESTADOS_SIN_CONFIRMAR = ['pendiente', 'incierto'];

  // Upper-case letters and digits only, accents folded, so "Núñez 12-A" and "NUNEZ12A" agree.
  function textoClave(valor) {
    if (valor === null || valor === undefined) return '';
    return String(valor)
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .replace(/[^A-Za-z0-9]/g, '')
      .toUpperCase();
  }

  function conDecimales(valor, decimales) {
    const texto = valor === null || valor === undefined ? '' : String(valor);
    const limpio = texto.split('S/').join('').replace(/,/g, '').trim();
    const numero = limpio === '' ? 0 : Number(limpio);
    return (Number.isFinite(numero) ? numero : 0).toFixed(decimales);
  }

  function normalizarDetalle(detalle) {
    const lineas = Array.isArray(detalle) ? detalle : [];
    return lineas
      .map((linea) => {
        const l = linea && typeof linea === 'object' ? linea : {};
        return {
          producto: textoClave(l.producto),
          cantidad: conDecimales(l.cantidad, 4),
          total: conDecimales(l.total, 2),
        };
      })
      .sort((a, b) => JSON.stringify(a).localeCompare(JSON.stringify(b)));
  }

  // Ignores seller, payment, phone and address on purpose: the same cart paid another way
  // is still the same sale.
  function crearClaveVenta(venta) {
    const v = venta && typeof venta === 'object' ? venta : {};
    const numero = textoClave(v.numeroCliente);
    return (
      'v2:' +
      JSON.stringify({
        empresa: textoClave(v.empresa),
        caja: textoClave(v.caja),
        almacen: textoClave(v.almacen),
        tipoDocumento: textoClave(v.tipoDocumento),
        cliente: numero !== '' ? numero : textoClave(v.nombreCliente),
        total: conDecimales(v.total, 2),
        detalle: normalizarDetalle(v.detalle),
      })
    );
  }

  // The content key as the block and the history keep it: two independent 32-bit hashes of
  // the whole key. The full key repeats every line of the sale, and the history (100 entries,
  // rewritten by every sale) would otherwise cost tens of kilobytes of storage per sale. Keys
  // are only ever compared for equality, and a false match only asks the cashier.
  function compactarClave(clave) {
    const t = clave === null || clave === undefined ? '' : String(clave);
    if (t === '' || t.startsWith('v2#')) return t;
    let fnv = 0x811c9dc5;
    for (let i = 0; i < t.length; i += 1) fnv = Math.imul(fnv ^ t.charCodeAt(i), 0x01000193);
    const hex = (n) => (n >>> 0).toString(16).padStart(8, '0');
    return 'v2#' + hex(Number(generarFirma(t))) + hex(fnv);
  }

  // Java-style 31 hash over UTF-16 code units, read as unsigned 32 bits.
  function generarFirma(texto) {
    const t = texto === null || texto === undefined ? '' : String(texto);
    let hash = 0;
    for (let i = 0; i < t.length; i += 1) {
      hash = (Math.imul(hash, 31) + t.charCodeAt(i)) | 0;
    }
    return String(hash >>> 0);
  }

  function edad(ahora, fecha) {
    const f = Number(fecha);
    if (!Number.isFinite(f)) return Infinity;
    return Math.max(0, Number(ahora) - f);
  }

  function evaluarIntento(entrada) {
    const e = entrada && typeof entrada === 'object' ? entrada : {};
    const ahora = Number.isFinite(Number(e.ahora)) ? Number(e.ahora) : Date.now();
    const tiempoPendiente = Number.isFinite(Number(e.tiempoPendiente)) && e.tiempoPendiente !== null
      ? Number(e.tiempoPendiente)
      : TIEMPO_PENDIENTE_MS;
    const tiempoEmitido = Number.isFinite(Number(e.tiempoEmitido)) && e.tiempoEmitido !== null
      ? Number(e.tiempoEmitido)
      : TIEMPO_EMITIDO_MS;
    const bloqueo = e.bloqueo && typeof e.bloqueo === 'object' ? e.bloqueo : null;
    const clave = typeof e.claveDuplicado === 'string' ? e.claveDuplicado : '';
    const firma = e.firma === null || e.firma === undefined ? '' : String(e.firma);

    const coincideBloqueo = Boolean(
      bloqueo &&
        ((firma !== '' && String(bloqueo.firma) === firma) ||
          (clave !== '' && bloqueo.claveDuplicado === clave))
    );

    if (coincideBloqueo) {
      const estado = bloqueo.estado || 'pendiente';
      const edadBloqueo = edad(ahora, bloqueo.fecha);
      if (ESTADOS_SIN_CONFIRMAR.includes(estado)) {
        if (edadBloqueo < tiempoPendiente) return { accion: 'bloquear', motivo: estado, coincideBloqueo };
        return {
          accion: 'confirmar',
          motivo: 'Existe un intento anterior sin respuesta confirmada',
          coincideBloqueo,
        };
      }
      if (estado === 'emitido') {
        return {
          accion: 'confirmar',
          motivo:
            edadBloqueo < tiempoEmitido
              ? 'Coincide con una venta emitida recientemente'
              : 'Coincide con una venta emitida anteriormente',
          coincideBloqueo,
        };
      }
    }

    const similar = e.ventaSimilar && typeof e.ventaSimilar === 'object' ? e.ventaSimilar : null;
    if (similar) {
      const estado = similar.estado || 'emitido';
      if (estado === 'incierto' && edad(ahora, similar.fecha) < tiempoEmitido) {
        return { accion: 'bloquear', motivo: 'historial_incierto', coincideBloqueo };
      }
      return { accion: 'confirmar', motivo: 'Coincide con una venta emitida anteriormente', coincideBloqueo };
    }
    return { accion: 'permitir', motivo: '', coincideBloqueo };
  }

  // The document code of a successful answer: JSON text with NCODFACTURA, or a plain text
  // ending in "-digits" (or only digits). Anything else gives null.
  function leerCodigoFactura(rpta) {
    let valor = rpta;
    if (typeof valor === 'string') {
      const texto = valor;
      try {
        valor = JSON.parse(texto);
      } catch (_) {
        const m = /^\s*(\d+)\s*$/.exec(texto) || /-\s*(\d+)\s*$/.exec(texto);
        valor = m ? { NCODFACTURA: m[1] } : null;
      }
    }
    if (typeof valor === 'number' && typeof rpta === 'string') valor = { NCODFACTURA: valor };
    if (!valor || typeof valor !== 'object' || Array.isArray(valor)) return null;
    const bruto = valor.NCODFACTURA;
    if (bruto === null || bruto === undefined || typeof bruto === 'boolean') return null;
    const texto = String(bruto).trim();
    if (!/^\d+$/.test(texto)) return null;
    const codigo = Number(texto);
    if (!Number.isSafeInteger(codigo) || codigo <= 0) return null;
    return { NCODFACTURA: codigo, CNUMFACTURA: valor.CNUMFACTURA == null ? '' : String(valor.CNUMFACTURA) };
  }

  function esMensajeOcupado(mensaje) {
    const texto = String(mensaje == null ? '' : mensaje)
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .toLowerCase();
    return texto.includes('servicio de emision esta ocupado');
  }

  function esBloqueoValido(v) {
    return Boolean(v && typeof v === 'object' && !Array.isArray(v));
  }

  function esHistorialValido(v) {
    return Array.isArray(v);
  }

  // ---- the emission block and the local history on the device -----------------------------

  const CLAVE_BLOQUEO = 'norvekEmisionBloqueada';
  const CLAVE_HISTORIAL = 'norvekHistorialEmisiones';

  function almacen() {
    return global.NorvekStorage || null;
  }

  // A damaged block is removed, so that it cannot hold EMITIR back.
  function leerBloqueo() {
    const s = almacen();
    if (!s) return null;
    const crudo = s.leerTexto(CLAVE_BLOQUEO, null);
    if (crudo === null || crudo === '') return null;
    const v = s.leerJson(CLAVE_BLOQUEO, null, esBloqueoValido);
    if (!v) s.quitar(CLAVE_BLOQUEO);
    return v;
  }

  function guardarBloqueo(bloqueo) {
    const s = almacen();
    return Boolean(s && s.escribirJson(CLAVE_BLOQUEO, bloqueo));
  }

  function quitarBloqueo() {
    const s = almacen();
    if (s) s.quitar(CLAVE_BLOQUEO);
  }

  // One key per entry (the storage helper's `listaPorEntradas`): a sale writes its own entry
  // and the short index, not the whole history.
  let listaHistorial = null;
  function historial() {
    const s = almacen();
    if (!s || typeof s.listaPorEntradas !== 'function') return null;
    if (!listaHistorial) {
      listaHistorial = s.listaPorEntradas({
        indice: (s.CLAVES && s.CLAVES.norvekHistorialEmisionesIndice) || 'norvekHistorialEmisionesIndice',
        prefijo: (s.PREFIJOS && s.PREFIJOS.historialEmision) || 'norvekHistorialEmision:',
        anterior: CLAVE_HISTORIAL,
        maximo: MAX_HISTORIAL,
        validarEntrada: esBloqueoValido,
        alDescartar: (texto) => {
          if (typeof global.norvekRegistrarLogServicio === 'function') global.norvekRegistrarLogServicio('ADVERTENCIA', 'Historial de emisiones', texto, 'Almacenamiento');
          else if (global.console) global.console.warn(texto);
        },
      });
    }
    return listaHistorial;
  }

  function leerHistorial() {
    const h = historial();
    return h ? h.leer() : [];
  }

  function agregarAlHistorial(entrada) {
    const h = historial();
    return Boolean(h && esBloqueoValido(entrada) && h.agregar(entrada));
  }

  // The newest entry `elegir` accepts gets `cambios`; false when none does.
  function actualizarEnHistorial(elegir, cambios) {
    const h = historial();
    if (!h) return false;
    const lista = h.leerConIds();
    for (let i = lista.length - 1; i >= 0; i -= 1) {
      if (elegir(lista[i].valor)) return h.reemplazar(lista[i].id, { ...lista[i].valor, ...cambios });
    }
    return false;
  }

  function quitarHistorial() {
    const h = historial();
    if (h) h.quitarTodo();
  }

  function limpiarNombre(v) {
    const D = global.NorvekDocumentos;
    return (D ? D.sanitizarNombreCliente(v) : String(v == null ? '' : v).trim()).toUpperCase();
  }

  // The newest history entry that is the same sale: the same content key, or the same total
  // (within a cent) with a compatible name and address (blank on either side is compatible).
  function buscarVentaSimilar(historial, venta) {
    const v = venta && typeof venta === 'object' ? venta : {};
    const lista = Array.isArray(historial) ? historial : [];
    const nombre = limpiarNombre(v.nombreCliente);
    const direccion = String(v.direccionCliente == null ? '' : v.direccionCliente).trim().toUpperCase();
    const clave = String(v.claveDuplicado || '');
    for (let i = lista.length - 1; i >= 0; i -= 1) {
      const e = lista[i];
      if (!e || typeof e !== 'object') continue;
      if (clave && e.claveDuplicado && e.claveDuplicado === clave) return e;
      const mismoTotal = Math.abs(Number(e.total) - Number(v.total)) < 0.01;
      const n = limpiarNombre(e.nombrecliente);
      const d = String(e.direccion == null ? '' : e.direccion).trim().toUpperCase();
      const clienteCompatible = !nombre || !n || nombre === n;
      const direccionCompatible = !direccion || !d || direccion === d;
      if (mismoTotal && clienteCompatible && direccionCompatible) return e;
    }
    return null;
  }

  global.NorvekDuplicados = Object.freeze({
    leerBloqueo,
    guardarBloqueo,
    quitarBloqueo,
    leerHistorial,
    agregarAlHistorial,
    actualizarEnHistorial,
    quitarHistorial,
    buscarVentaSimilar,
    TIEMPO_PENDIENTE_MS,
    TIEMPO_EMITIDO_MS,
    MAX_HISTORIAL,
    textoClave,
    conDecimales,
    normalizarDetalle,
    crearClaveVenta,
    compactarClave,
    generarFirma,
    evaluarIntento,
    leerCodigoFactura,
    esMensajeOcupado,
    esBloqueoValido,
    esHistorialValido,
  });
})(typeof window !== 'undefined' ? window : globalThis);

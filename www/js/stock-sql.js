// The inventory screens' one door to the backend: the inventory password, stock per warehouse,
// stock movements (announced to the other users) and the kardex, all through the second
// executor form with the connection saved at sign-in. Holds no state.
(function (global) {
  'use strict';

  const CAMPOS_CONEXION = ['CKEY', 'CBD', 'CCONTRASENIA', 'CUSERCREA', 'CLOCALHOST'];
  const FECHA = /^\d{4}-\d{2}-\d{2}$/;

  function leerConexion() {
    const s = global.NorvekStorage;
    const texto = s ? s.leerTexto('datosPedido', null) : null;
    let registro = null;
    if (texto !== null && texto !== undefined && String(texto).trim() !== '') {
      try {
        registro = JSON.parse(texto);
      } catch (_) {
        throw new Error('La conexión guardada no contiene un payload válido. Vuelve a iniciar sesión.');
      }
    }
    if (!registro || typeof registro !== 'object' || Array.isArray(registro)) {
      throw new Error('No existe una conexión guardada. Vuelve a iniciar sesión.');
    }
    const conexion = {};
    for (const campo of CAMPOS_CONEXION) {
      const valor = registro[campo] === null || registro[campo] === undefined ? '' : String(registro[campo]).trim();
      if (!valor) throw new Error(`La conexión guardada no contiene ${campo}. Vuelve a iniciar sesión.`);
      conexion[campo] = valor;
    }
    return conexion;
  }

  function desenvolver(respuesta) {
    let actual = respuesta && typeof respuesta === 'object' && !Array.isArray(respuesta) && 'Rpta' in respuesta ? respuesta.Rpta : respuesta;
    for (let i = 0; i < 3; i++) {
      if (typeof actual === 'string') {
        const t = actual.trim();
        if (!t || (t[0] !== '[' && t[0] !== '{')) return t;
        try {
          actual = JSON.parse(t);
        } catch (_) {
          return t;
        }
        continue;
      }
      if (actual && typeof actual === 'object' && !Array.isArray(actual) && 'Rpta' in actual) {
        actual = actual.Rpta;
        continue;
      }
      break;
    }
    return actual;
  }

  function esRegistro(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v);
  }

  function esVerdad(v) {
    return v === true || (typeof v === 'string' && ['1', 'true'].includes(v.trim().toLowerCase()));
  }

  function esSi(v) {
    if (v === true) return true;
    if (v === false || v === null || v === undefined) return false;
    return ['1', 'true', 'si', 'sí'].includes(String(v).trim().toLowerCase());
  }

  function mensajeDe(valor, porDefecto) {
    const m = esRegistro(valor) ? valor.mensaje : null;
    return typeof m === 'string' && m.trim() ? m : porDefecto;
  }

  // Connection checks come first, so a missing field refuses before any request.
  async function ejecutar(procedimiento, parametros, textos) {
    const conexion = leerConexion();
    const B = global.NorvekBackend;
    const url = `${String((global.NorvekSettings || {}).API_HOST || '')}/chatrelay/Ejecutarv2`;
    let respuesta;
    try {
      respuesta = await B.postJson(
        url,
        { ...conexion, CPROCEDURE: procedimiento, COBSERVACIONES: JSON.stringify(parametros) },
        { aceptarJson: true, fetch: { redirect: 'follow' } }
      );
    } catch (e) {
      if (e && e.status !== undefined && !e.respuestaInvalida) throw new Error(textos.http(e.status));
      throw e;
    }
    if (esRegistro(respuesta) && respuesta.Exito === false) {
      throw new Error(respuesta.MensajeError || respuesta.Mensaje || textos.rechazo);
    }
    return desenvolver(respuesta);
  }

  function exigirExito(valor, porDefecto) {
    if (esRegistro(valor) && (valor.success === false || valor.success === 'false')) {
      throw new Error(mensajeDe(valor, porDefecto));
    }
  }

  async function validarAccesoInventario(contrasenia) {
    const texto = contrasenia === null || contrasenia === undefined ? '' : String(contrasenia);
    if (!texto.trim()) throw new Error('Ingresa la contraseña de inventario.');
    const valor = await ejecutar('spcontraseniinventarioweb', { CONTRASENIA: texto }, {
      http: (s) => `No se pudo validar el acceso al inventario (HTTP ${s}).`,
      rechazo: 'El servidor rechazó la validación del inventario.',
    });
    if (!esRegistro(valor)) throw new Error('La validación del inventario no devolvió una respuesta válida.');
    if (!esVerdad(valor.success)) throw new Error(mensajeDe(valor, 'No se pudo validar el acceso al inventario.'));
    const valido = esVerdad(valor.valido);
    return { valido, mensaje: mensajeDe(valor, valido ? 'Contraseña correcta.' : 'Contraseña incorrecta.') };
  }

  function numeroO(valor, porDefecto) {
    if (valor === null || valor === undefined || (typeof valor === 'string' && !valor.trim())) return porDefecto;
    const n = Number(valor);
    return Number.isFinite(n) ? n : porDefecto;
  }

  async function consultar(filtros = {}) {
    const f = filtros || {};
    const valor = await ejecutar(
      'spINVPRODUCTOSTOCKCSVWEBV2',
      {
        CBUSQUEDA: f.busqueda === null || f.busqueda === undefined ? '' : String(f.busqueda).trim(),
        NCODALMACEN: numeroO(f.codigoAlmacen, 0),
        NCODLISTAPRECIO: numeroO(f.codigoListaPrecio, 1),
      },
      {
        http: (s) => `No se pudo consultar productos (HTTP ${s}).`,
        rechazo: 'El servidor rechazó la consulta de productos.',
      }
    );
    exigirExito(valor, 'No se pudo consultar productos.');
    if (Array.isArray(valor)) return valor;
    if (esRegistro(valor) && Array.isArray(valor.resultado)) return valor.resultado;
    return [];
  }

  function textoError(valor) {
    return typeof valor === 'string' && /^(ERROR|ERR|FALLO)\b/i.test(valor.trim());
  }

  async function actualizarStock(datos = {}) {
    const d = datos || {};
    const codigoProducto = Number(d.codigoProducto);
    const codigoAlmacen = Number(d.codigoAlmacen);
    const cantidad = typeof d.cantidad === 'string' && !d.cantidad.trim() ? NaN : Number(d.cantidad);
    const tipo = String(d.tipoMovimiento ?? '');
    if (!Number.isFinite(codigoProducto) || codigoProducto <= 0) throw new Error('El código del producto no es válido.');
    if (!Number.isFinite(codigoAlmacen) || codigoAlmacen <= 0) throw new Error('Selecciona un almacén específico para ajustar el stock.');
    if (!Number.isFinite(cantidad) || cantidad <= 0) throw new Error('La cantidad del movimiento debe ser mayor a cero.');
    if (tipo !== '01' && tipo !== '02') throw new Error('El tipo de movimiento debe ser 01 (ingreso) o 02 (salida).');

    const valor = await ejecutar(
      'spINVACTUALIZARSTOCKCSVWEBv2',
      { NCODPRODUCTO: codigoProducto, NCODALMACEN: codigoAlmacen, NCANTIDAD: cantidad, CTIPOMOVIMIENTO: tipo },
      {
        http: (s) => `No se pudo actualizar el stock (HTTP ${s}).`,
        rechazo: 'El servidor rechazó el movimiento de stock.',
      }
    );
    exigirExito(valor, 'No se pudo actualizar el stock.');
    if (textoError(valor)) throw new Error(valor.trim());
    const resultado = esRegistro(valor)
      ? { ...valor }
      : { success: true, mensaje: 'Stock actualizado correctamente.', resultado: undefined };
    const reportado = esRegistro(resultado.resultado) ? Number(resultado.resultado.NSTOCKACTUAL) : NaN;

    // The movement is already applied: a failed announcement must never read as a failed
    // movement, or somebody would repeat it.
    const push = global.NorvekPush;
    try {
      if (!push || typeof push.notificarAjuste !== 'function') throw new Error('No se cargó el servicio de notificaciones.');
      resultado.notificacionAjuste = await push.notificarAjuste({
        codigoProducto,
        codigoAlmacen,
        cantidad,
        tipoMovimiento: tipo,
        producto: d.producto || `Producto ${codigoProducto}`,
        nombreAlmacen: d.nombreAlmacen || `Almacén ${codigoAlmacen}`,
        comentario: d.comentario || '',
        stockAnterior: d.stockAnterior,
        stockNuevo: Number.isFinite(reportado) ? reportado : d.stockNuevo,
        reemplazar: Boolean(d.reemplazar),
      });
    } catch (e) {
      const motivo = (e && e.message) || 'No se pudo notificar a los usuarios.';
      resultado.notificacionAjuste = { ok: false };
      resultado.mensaje = `Stock actualizado correctamente. No se confirmó la entrega del aviso: ${motivo} No repitas el ajuste.`;
    }
    return resultado;
  }

  function comoLista(v) {
    if (Array.isArray(v)) return v;
    return esRegistro(v) ? [v] : [];
  }

  // A section of the kardex answer: absent is empty, one record is a list of one; anything else
  // (a text, a number, a list of non-records) is a report that cannot be shown, and says so.
  function seccionKardex(valor, campo) {
    if (valor === undefined || valor === null || valor === '') return [];
    const lista = comoLista(valor);
    if ((!Array.isArray(valor) && !esRegistro(valor)) || !lista.every(esRegistro)) {
      throw new Error(`El procedimiento de Kardex devolvió "${campo}" en un formato no válido.`);
    }
    return lista;
  }

  // Columns by which a movement is recognised; a row with none of them is not a kardex movement.
  const COLUMNAS_MOVIMIENTO = ['NCODPRODUCTO', 'CPRODUCTODESC', 'DFECHA', 'DFECHAHORA', 'CMOVIMIENTO', 'NSTOCKACTUAL'];

  async function consultarKardex(filtros = {}) {
    const f = filtros || {};
    const periodo = Number(f.codigoPeriodo);
    const almacen = Number(f.codigoAlmacen);
    const desde = String(f.desde ?? '').trim();
    const hasta = String(f.hasta ?? '').trim();
    if (!Number.isFinite(periodo) || periodo <= 0) throw new Error('Ingresa un periodo válido para generar el Kardex.');
    if (!Number.isFinite(almacen) || almacen <= 0) throw new Error('Selecciona un almacén específico para generar el Kardex.');
    if (!FECHA.test(desde) || !FECHA.test(hasta)) throw new Error('Selecciona un rango de fechas válido para el Kardex.');
    if (desde > hasta) throw new Error('La fecha desde no puede ser posterior a la fecha hasta.');
    const producto = numeroO(f.codigoProducto, 0);
    const valor = await ejecutar(
      'spINVKARDEXPRODUCTOSWEB',
      { NCODPERIODO: periodo, NCODALMACEN: almacen, NCODPRODUCTO: producto, DDESDE: desde, DHASTA: hasta },
      {
        http: (s) => `No se pudo generar el Kardex (HTTP ${s}).`,
        rechazo: 'El servidor rechazó la consulta del Kardex.',
      }
    );
    exigirExito(valor, 'No se pudo generar el Kardex.');
    if (!esRegistro(valor)) throw new Error('El procedimiento de Kardex no devolvió un JSON válido.');
    const kardex = seccionKardex(valor.kardex, 'kardex');
    const resumen = seccionKardex(valor.resumen, 'resumen');
    const equivalencias = seccionKardex(valor.equivalencias, 'equivalencias');
    if (kardex.some((m) => !COLUMNAS_MOVIMIENTO.some((c) => c in m))) {
      throw new Error('El procedimiento de Kardex devolvió movimientos sin las columnas esperadas.');
    }
    const equivalencia = kardex.filter((m) => esSi(m && m.NESQUIVALENCIA)).length;
    return {
      ...valor,
      kardex,
      resumen,
      equivalencias,
      totalMovimientos: kardex.length,
      totalMovimientosEquivalencia: equivalencia,
      totalMovimientosDirectos: kardex.length - equivalencia,
    };
  }

  function controlaStock(producto) {
    const p = producto || {};
    for (const campo of ['VALIDARSTOCK', 'NVALIDARSTOCK', 'CUSERELIMINA']) {
      if (campo in p && p[campo] !== undefined) return esSi(p[campo]);
    }
    return false;
  }

  global.NorvekStockSql = Object.freeze({
    validarAccesoInventario,
    consultar,
    actualizarStock,
    consultarKardex,
    controlaStock,
    esMovimientoEquivalencia: (m) => esSi(m && m.NESQUIVALENCIA),
  });
})(typeof window !== 'undefined' ? window : globalThis);

// Company-wide switches (barcode reader, stock check, notifications) decided on the backend.
(function (global) {
  'use strict';

  const SWITCHES = Object.freeze(['activarCodigoBarra', 'activarStockObligatorio', 'mostrarNotificaciones']);
  const REGLAS = Object.freeze({ si: 'si', no: 'no', opcionalsi: 'opcionalSi', opcionalno: 'opcionalNo' });
  const LIMITE_MS = 10000;
  const PASOS_MAX = 6;

  const CLAVES = (global.NorvekStorage && global.NorvekStorage.CLAVES) || {};
  const clave = (nombre) => CLAVES[nombre] || nombre;

  // Device preference behind each switch and its "on" value.
  const PREFERENCIAS = Object.freeze({
    activarCodigoBarra: { clave: clave('activadocodbarras'), si: '1', no: '0' },
    activarStockObligatorio: { clave: clave('validarStock'), si: 'true', no: 'false' },
    mostrarNotificaciones: { clave: clave('norvekNotificacionesPushActivas'), si: 'true', no: 'false' },
  });

  function normalizarRegla(valor) {
    if (typeof valor !== 'string' && typeof valor !== 'number' && typeof valor !== 'boolean') return '';
    return String(valor)
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .replace(/\s+/g, '')
      .toLowerCase();
  }

  function errorConfig(mensaje) {
    return new Error(mensaje);
  }

  // Accepts the rules object bare or wrapped (envelope Rpta, CSV member, JSON text, one-element array).
  function desenvolverConfiguracion(valor) {
    let actual = valor;
    for (let paso = 0; paso < PASOS_MAX; paso += 1) {
      if (typeof actual === 'string') {
        try {
          actual = JSON.parse(actual);
        } catch (_) {
          throw errorConfig('El procedimiento no devolvió una configuración JSON válida.');
        }
        continue;
      }
      if (Array.isArray(actual)) {
        if (actual.length !== 1) throw errorConfig('La respuesta de configuración está vacía o es ambigua.');
        actual = actual[0];
        continue;
      }
      if (actual && typeof actual === 'object') {
        if (actual.Exito === false || actual.success === false) {
          throw errorConfig('El servidor rechazó la consulta de configuración.');
        }
        if (Object.prototype.hasOwnProperty.call(actual, 'Rpta')) {
          actual = actual.Rpta;
          continue;
        }
        if (Object.prototype.hasOwnProperty.call(actual, 'CSV')) {
          actual = actual.CSV;
          continue;
        }
        return actual;
      }
      break;
    }
    throw errorConfig('El procedimiento no está disponible o no devolvió configuración.');
  }

  // Returns { reglas, invalidos } from the unwrapped object.
  function leerReglas(resultado) {
    const reglas = {};
    const invalidos = [];
    const nombres = Object.keys(resultado || {});
    for (const sw of SWITCHES) {
      const miembro = nombres.find((n) => n.toLowerCase() === sw.toLowerCase());
      if (miembro === undefined) continue;
      const regla = REGLAS[normalizarRegla(resultado[miembro])];
      if (regla) reglas[sw] = regla;
      else invalidos.push(sw);
    }
    return { reglas, invalidos };
  }

  function crearServicio(opciones) {
    const almacen = opciones.localStorage;
    const token = String((almacen && leer(almacen, clave('gsempresaglobal'))) || '').trim();
    const claveOpciones = 'norvekSystemConfigOpciones:' + token;
    const claveEstado = 'norvekSystemConfigEstado:' + token;
    let estado = { estado: 'cargando', fecha: '', detalle: 'Consultando configuración de empresa…' };
    let reglas = {};
    let resolverListo;
    const ready = new Promise((r) => {
      resolverListo = r;
    });

    function copiaEstado() {
      return { estado: estado.estado, fecha: estado.fecha, detalle: estado.detalle };
    }

    function leerOpciones() {
      try {
        const v = JSON.parse(leer(almacen, claveOpciones) || 'null');
        return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
      } catch (_) {
        return {};
      }
    }

    function activo(sw) {
      if (!SWITCHES.includes(sw)) return false;
      const regla = reglas[sw];
      if (regla === 'si') return true;
      if (regla === 'no') return false;
      if (regla === 'opcionalSi' || regla === 'opcionalNo') {
        const op = leerOpciones()[sw];
        if (op && op.regla === regla && typeof op.activo === 'boolean') return op.activo;
        return regla === 'opcionalSi';
      }
      const pref = PREFERENCIAS[sw];
      const valor = leer(almacen, pref.clave);
      if (sw === 'mostrarNotificaciones') return valor !== 'false';
      return valor === pref.si;
    }

    function editable(sw) {
      if (!SWITCHES.includes(sw)) return false;
      if (estado.estado === 'cargando') return false;
      const regla = reglas[sw];
      return !(regla === 'si' || regla === 'no');
    }

    function emitir() {
      const doc = global.document;
      if (typeof global.dispatchEvent === 'function' && typeof global.CustomEvent === 'function') {
        global.dispatchEvent(new global.CustomEvent('norvek:system-config', { detail: copiaEstado() }));
      }
      if (doc) refrescarControles(doc);
    }

    function cambiar(sw, valor) {
      if (!SWITCHES.includes(sw) || !editable(sw)) {
        if (global.document) refrescarControles(global.document);
        return false;
      }
      const regla = reglas[sw];
      const on = Boolean(valor);
      if (regla === 'opcionalSi' || regla === 'opcionalNo') {
        const op = leerOpciones();
        op[sw] = { regla, activo: on };
        escribir(almacen, claveOpciones, JSON.stringify(op));
      } else {
        const pref = PREFERENCIAS[sw];
        escribir(almacen, pref.clave, on ? pref.si : pref.no);
      }
      emitir();
      return true;
    }

    // The cashier reads who decides, not the backend's rule codes.
    const ORIGEN_REGLA = { si: 'definido por la empresa', no: 'definido por la empresa', opcionalSi: 'opcional', opcionalNo: 'opcional' };
    function describirRegla(sw) {
      return `${activo(sw) ? 'activado' : 'desactivado'} (${ORIGEN_REGLA[reglas[sw]] || 'preferencia de este equipo'})`;
    }

    function refrescarControles(doc) {
      const tooltip = (sw) =>
        editable(sw)
          ? 'Puedes cambiar esta opción'
          : estado.estado === 'cargando'
          ? 'Consultando configuración'
          : 'Definido por la empresa';
      for (const [id, sw] of [
        ['chkConfigStock', 'activarStockObligatorio'],
        ['chkNotificacionesPush', 'mostrarNotificaciones'],
      ]) {
        const el = doc.getElementById && doc.getElementById(id);
        if (!el) continue;
        el.checked = activo(sw);
        el.disabled = !editable(sw);
        el.title = tooltip(sw);
      }
      const caja = doc.getElementById && doc.getElementById('estadoConfiguracionSistema');
      if (caja) {
        const aviso = estado.estado === 'error' || estado.estado === 'parcial';
        caja.className = aviso ? 'alert alert-warning small mb-2' : 'alert alert-light small mb-2';
        let texto = estado.detalle;
        if (estado.fecha) {
          const fecha = new Date(estado.fecha);
          const lima = global.NorvekHoraLima;
          texto += ' · ' + (Number.isNaN(fecha.getTime()) ? estado.fecha : lima ? lima.fechaHora(fecha) : fecha.toLocaleString('es-PE'));
        }
        caja.textContent = texto;
      }
      const linea = doc.getElementById && doc.getElementById('reglasConfiguracionSistema');
      if (linea) {
        linea.textContent = [
          'Código de barras: ' + describirRegla('activarCodigoBarra'),
          'Stock: ' + describirRegla('activarStockObligatorio'),
          'Notificaciones: ' + describirRegla('mostrarNotificaciones'),
        ].join(' · ');
      }
    }

    function cuandoDocumentoListo(fn) {
      const doc = global.document;
      if (!doc || doc.readyState !== 'loading') {
        fn();
        return;
      }
      doc.addEventListener('DOMContentLoaded', fn, { once: true });
    }

    function registrarResultado() {
      escribir(almacen, claveEstado, JSON.stringify({ ...copiaEstado(), reglas: { ...reglas } }));
      cuandoDocumentoListo(() => {
        const nivel = estado.estado === 'error' ? 'ERROR' : estado.estado === 'parcial' ? 'WARN' : 'INFO';
        if (typeof global.norvekRegistrarLogServicio === 'function') {
          try {
            global.norvekRegistrarLogServicio(
              nivel,
              'Configuración de empresa',
              JSON.stringify({ ...copiaEstado(), reglas: { ...reglas } }),
              'spSystemConfigvweb'
            );
          } catch (_) {
            /* the log never stops the sale screen */
          }
        }
        if (estado.estado !== 'ok' && global.iziToast && typeof global.iziToast.warning === 'function') {
          global.iziToast.warning({
            title: 'Configuración',
            position: 'topCenter',
            message:
              estado.estado === 'error'
                ? 'Configuración de empresa no disponible. Se mantienen tus opciones; el administrador puede revisar el aviso en Inventario y Logs.'
                : 'Algunas opciones de empresa no son válidas. El administrador puede revisar el detalle en Inventario y Logs.',
          });
        }
        emitir();
        // Whoever awaits `ready` finds the log entry written and the event sent.
        resolverListo(copiaEstado());
      });
    }

    async function cargar() {
      let tiempoAgotado = false;
      let temporizador = null;
      try {
        if (!token) throw errorConfig('No se identificó la empresa de la sesión.');
        const fetchFn = opciones.fetch;
        if (typeof fetchFn !== 'function') throw errorConfig('El procedimiento no está disponible o no devolvió configuración.');
        const controlador = typeof global.AbortController === 'function' ? new global.AbortController() : null;
        const limite = new Promise((_, rechazar) => {
          temporizador = global.setTimeout(() => {
            tiempoAgotado = true;
            if (controlador) controlador.abort();
            rechazar(errorConfig('Se agotó el tiempo de espera.'));
          }, LIMITE_MS);
        });
        const peticion = fetchFn(opciones.direccion, {
          method: 'POST',
          cache: 'no-store',
          headers: { Accept: 'application/json', 'Content-Type': 'application/json' },
          body: JSON.stringify({ token, procedure: 'spSystemConfigvweb', parametros: '1|1|' }),
          signal: controlador ? controlador.signal : undefined,
        }).then(async (respuesta) => {
          if (!respuesta || !respuesta.ok) {
            throw errorConfig('La consulta respondió HTTP ' + (respuesta ? respuesta.status : 0) + '.');
          }
          const texto = await respuesta.text();
          try {
            return JSON.parse(texto);
          } catch (_) {
            throw errorConfig('El procedimiento no devolvió una configuración JSON válida.');
          }
        });
        const cuerpo = await Promise.race([peticion, limite]);
        const resultado = desenvolverConfiguracion(cuerpo);
        const leidas = leerReglas(resultado);
        if (!Object.keys(leidas.reglas).length) throw errorConfig('El procedimiento no devolvió reglas reconocidas.');
        reglas = leidas.reglas;
        estado = leidas.invalidos.length
          ? {
              estado: 'parcial',
              fecha: new Date().toISOString(),
              detalle: 'Configuración parcial. Valores omitidos: ' + leidas.invalidos.join(', '),
            }
          : { estado: 'ok', fecha: new Date().toISOString(), detalle: 'Configuración de empresa aplicada correctamente.' };
      } catch (error) {
        reglas = {};
        const motivo = tiempoAgotado
          ? 'Se agotó el tiempo de espera.'
          : (error && error.message) || 'El procedimiento no está disponible o no devolvió configuración.';
        estado = {
          estado: 'error',
          fecha: new Date().toISOString(),
          detalle: 'Configuración no disponible. Se conservan las preferencias locales. ' + motivo,
        };
      } finally {
        if (temporizador !== null) global.clearTimeout(temporizador);
      }
      registrarResultado();
    }

    cargar();

    return Object.freeze({
      SWITCHES,
      activo,
      editable,
      cambiar,
      estado: copiaEstado,
      ready,
      refrescarControles: () => global.document && refrescarControles(global.document),
      reglas: () => ({ ...reglas }),
    });
  }

  function leer(almacen, k) {
    try {
      return almacen ? almacen.getItem(k) : null;
    } catch (_) {
      return null;
    }
  }

  function escribir(almacen, k, v) {
    try {
      if (almacen) almacen.setItem(k, v);
    } catch (_) {
      /* full storage: the value is diagnosis only */
    }
  }

  function direccionConfiguracion() {
    const s = global.NorvekSettings || {};
    const host = String(s.API_HOST || '').replace(/\/+$/, '');
    return host + '/Norvek/EjecutarNorvek';
  }

  const servicio = crearServicio({
    localStorage: global.NorvekStorage ? global.NorvekStorage.area() : null,
    // The page's request wrapper is not installed yet; the outcome is logged below instead.
    fetch: global.NorvekBackend ? global.NorvekBackend.pedir : null,
    direccion: direccionConfiguracion(),
  });

  global.NorvekSystemConfig = Object.freeze({
    ...servicio,
    desenvolverConfiguracion,
    leerReglas,
    normalizarRegla,
  });
})(typeof window !== 'undefined' ? window : globalThis);

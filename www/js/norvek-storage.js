// The register of every key kept in local and session storage, and the only safe way to read
// them: stored values may come from older versions or be damaged, so reads never throw.
(function (global) {
  'use strict';

  // Key texts are fixed: data written by earlier versions must still be found.
  const NOMBRES = [
    // Session written at sign-in
    'gsempresaglobal', 'gstoken', 'uribase', 'gsVersion', 'gsCodigoVendedor', 'gsNombreCaja',
    'gsUsuarioCaja', 'gsNroCaja', 'gsCod_Alma_Caja', 'gsDesc_Alma_Caja', 'gsCodAlmacen',
    'nombrecaja', 'nombrevendedor', 'nombrealmacen', 'nombreticketera', 'gsmac',
    'nombredispositivo', 'datosPedido', 'nombrecarpetawhatsapp', 'listaalmacenes', 'jsoNReportes',
    // Device preferences
    'validarStock', 'confirmarImpresion', 'activadocodbarras', 'validarVendedor',
    'norvekWhatsAppAccesoSesion',
    // Keys owned by the other screens and services
    'norvekLogsServicio', 'norvekDeviceIdentityV1', 'norvekNotificacionesPushActivas',
    'norvekPushToken', 'ListaFamilias', 'productos', 'gslistaprecio', 'gslistapreciodet',
    'gspagototal', 'norvekEmisionBloqueada', 'norvekHistorialEmisiones',
    'norvekHistorialPventaSeparada', 'urlwhatsapp', 'comprobantebuscar', 'norvekPlantillaTicketV1',
    'ncodfactura', 'norvekTicketeraModo', 'norvekUsarBluetooth', 'norvekBluetoothNombre',
    'norvekEtiquetaDiseno', 'norvekInventarioMovimientos', 'norvekInventarioPeriodo',
    'norvekCotizacionesLocalesV1', 'norvekPlantillaCotizacionV1', 'norvekWhatsAppHabilitado',
    'norvekWhatsAppJidPhoneMap', 'norvekWhatsAppNotificaciones', 'norvekAsistenteVozHabilitado',
    'norvekAsistenteVozUrl', 'norvekBackendAccessToken', 'norvekBackendAccessExp',
    'norvekTecladoPosicion', 'norvekTema', 'norvekTablaCaracteres', 'norvekCorteTicket',
    // Per-window keys (session storage)
    'norvekInventarioAdminAutorizado', 'norvekAnaliticaAdminAutorizado', 'norvekVentanaId',
    'norvekVentaEnCurso',
  ];
  const CLAVES = Object.freeze(Object.fromEntries(NOMBRES.map((n) => [n, n])));

  // Keys built from a prefix and a list name or company token.
  const PREFIJOS = Object.freeze({
    catalogoLogin: 'norvekLoginCatalogo:',
    systemConfigOpciones: 'norvekSystemConfigOpciones:',
    systemConfigEstado: 'norvekSystemConfigEstado:',
  });

  // One cashier's shift: removed by sign-out (and by the forced sign-out).
  const CLAVES_CIERRE_SESION = Object.freeze([
    'gstoken', 'gsCodigoVendedor', 'gsNombreCaja', 'gsUsuarioCaja', 'gsNroCaja', 'gsCod_Alma_Caja',
    'gsDesc_Alma_Caja', 'gsCodAlmacen', 'nombrecaja', 'nombrevendedor', 'nombrealmacen',
    'datosPedido', 'norvekBackendAccessToken', 'norvekBackendAccessExp',
  ]);

  // Administrative unlocks of this window: they belong to the cashier who typed the password, so
  // sign-out and the next sign-in drop them.
  const CLAVES_ACCESO_ADMIN = Object.freeze(['norvekInventarioAdminAutorizado', 'norvekAnaliticaAdminAutorizado']);

  // A sign-in refused for working hours keeps the token and the connection record of the attempt.
  const CLAVES_FUERA_HORARIO = Object.freeze(
    CLAVES_CIERRE_SESION.filter(
      (c) => !['gstoken', 'datosPedido', 'norvekBackendAccessToken', 'norvekBackendAccessExp'].includes(c)
    )
  );

  function crearArea(nombreArea) {
    // Reaching storage itself may throw in a locked-down webview.
    function area() {
      try {
        const s = global[nombreArea];
        return s && typeof s.getItem === 'function' ? s : null;
      } catch (_) {
        return null;
      }
    }

    function leerTexto(clave, porDefecto = null) {
      const s = area();
      if (!s) return porDefecto;
      try {
        const v = s.getItem(clave);
        return v === null || v === undefined ? porDefecto : String(v);
      } catch (_) {
        return porDefecto;
      }
    }

    // Returns whether the value was kept; a full or blocked storage only warns.
    function escribirTexto(clave, valor) {
      const s = area();
      if (!s) return false;
      try {
        s.setItem(clave, String(valor));
        return true;
      } catch (e) {
        if (global.console) global.console.warn(`No se pudo guardar ${clave}:`, e && e.message);
        return false;
      }
    }

    function quitar(clave) {
      const s = area();
      if (!s) return false;
      try {
        s.removeItem(clave);
        return true;
      } catch (_) {
        return false;
      }
    }

    // `validar(valor)` returns false for a shape the caller cannot use; then the default stands.
    function leerJson(clave, porDefecto = null, validar) {
      const texto = leerTexto(clave, null);
      if (texto === null || texto === '') return porDefecto;
      let valor;
      try {
        valor = JSON.parse(texto);
      } catch (_) {
        return porDefecto;
      }
      if (typeof validar === 'function') {
        try {
          if (!validar(valor)) return porDefecto;
        } catch (_) {
          return porDefecto;
        }
      }
      return valor;
    }

    function escribirJson(clave, valor) {
      let texto;
      try {
        texto = JSON.stringify(valor);
      } catch (_) {
        return false;
      }
      if (texto === undefined) return false;
      return escribirTexto(clave, texto);
    }

    function quitarVarias(claves) {
      for (const c of claves) quitar(c);
    }

    return Object.freeze({ leerTexto, escribirTexto, quitar, quitarVarias, leerJson, escribirJson });
  }

  const local = crearArea('localStorage');
  const sesion = crearArea('sessionStorage');

  // Shape checks shared by the readers of stored JSON.
  const es = Object.freeze({
    objeto: (v) => v !== null && typeof v === 'object' && !Array.isArray(v),
    lista: (v) => Array.isArray(v),
  });

  global.NorvekStorage = Object.freeze({
    CLAVES,
    PREFIJOS,
    CLAVES_CIERRE_SESION,
    CLAVES_FUERA_HORARIO,
    CLAVES_ACCESO_ADMIN,
    es,
    ...local,
    sesion,
  });
})(typeof window !== 'undefined' ? window : globalThis);

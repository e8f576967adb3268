// Main script of the point-of-sale page: service log, request wrapper, uncaught-error capture,
// arrow-key focus navigation, and assembly of the root view `appOstravin` from its mixins.
(function (global) {
  'use strict';

  const doc = global.document;
  const Storage = global.NorvekStorage;
  const CLAVES = (Storage && Storage.CLAVES) || {};
  const clave = (n) => CLAVES[n] || n;

  const CLAVE_LOGS = clave('norvekLogsServicio');
  const MAX_LOGS = 40;
  const LIMITES = Object.freeze({ origen: 180, mensaje: 180, detalle: 50000 });
  const SIN_ORIGEN = 'No identificado';
  const PIEZA_REPORTE = 3000;

  if (global.__norvekUltimaAccionUsuario === undefined) global.__norvekUltimaAccionUsuario = SIN_ORIGEN;
  if (global.__norvekFetchPendientes === undefined) global.__norvekFetchPendientes = 0;

  function leerTexto(k) {
    return Storage ? Storage.leerTexto(k, null) : null;
  }

  // ---- Service log -------------------------------------------------------------------------

  // One key per entry (the storage helper's `listaPorEntradas`), the oldest dropped past MAX_LOGS.
  let listaLogs = null;
  function logs() {
    if (!Storage || typeof Storage.listaPorEntradas !== 'function') return null;
    if (!listaLogs) {
      listaLogs = Storage.listaPorEntradas({
        indice: clave('norvekLogsServicioIndice'),
        prefijo: (Storage.PREFIJOS && Storage.PREFIJOS.logServicio) || 'norvekLogServicio:',
        anterior: CLAVE_LOGS,
        maximo: MAX_LOGS,
      });
    }
    return listaLogs;
  }

  function guardarEntrada(e) {
    const l = logs();
    if (!l) return;
    // A full storage must not break the caller: drop older entries, then shorten the detail.
    if (l.agregar(e)) return;
    if (l.quitarAntiguas(Math.ceil(MAX_LOGS / 2)) && l.agregar(e)) return;
    l.agregar({ ...e, detalle: String(e.detalle || '').slice(0, 2000) });
  }

  // Appends wait here and reach storage together, at most ESPERA_ESCRITURA_MS later: a sale
  // makes a dozen requests, and the webview keeps every write (each one rewrites the index) in
  // its storage journal for the rest of the day. An error goes at once (with what
  // waited before it), and so does everything when the page is left; readers see waiting
  // entries too.
  const ESPERA_ESCRITURA_MS = 2000;
  let enEspera = [];
  let relojEscritura = null;

  function conEspera(lista) {
    return lista.concat(enEspera).slice(-MAX_LOGS);
  }

  function escribirEnEspera() {
    if (relojEscritura !== null) global.clearTimeout(relojEscritura);
    relojEscritura = null;
    if (!enEspera.length) return;
    const lista = enEspera.slice(-MAX_LOGS);
    enEspera = [];
    const l = logs();
    if (!l) return;
    const n = l.agregarVarias(lista);
    for (const e of lista.slice(n)) guardarEntrada(e);
  }

  function norvekObtenerLogsServicio() {
    return conEspera(leerGuardados());
  }

  function leerGuardados() {
    const l = logs();
    return l ? l.leer() : [];
  }

  function comoTexto(v, limite) {
    const t = v === null || v === undefined ? '' : String(v);
    return t.length > limite ? t.slice(0, limite) : t;
  }

  // Lima time, day first: the same text in every engine and whatever the device's zone.
  function fechaLocal() {
    const lima = global.NorvekHoraLima;
    if (lima) return lima.fechaHora(new Date());
    try {
      return new Date().toLocaleString('es-PE', { timeZone: 'America/Lima' });
    } catch (_) {
      return new Date().toISOString();
    }
  }

  // `gsempresaglobal` is the company token, the cashier's one credential: the log and the support
  // report name the company by the code typed at sign-in instead (the directory's, not secret).
  function empresaVisible(valor) {
    const t = valor === null || valor === undefined ? '' : String(valor).trim();
    if (!t || t === 'No disponible' || t === secretos().MASCARA) return t || 'No disponible';
    const directorio = (global.NorvekSettings && global.NorvekSettings.COMPANY_DIRECTORY) || {};
    if (Object.prototype.hasOwnProperty.call(directorio, t)) return t;
    const codigo = Object.keys(directorio).find((c) => directorio[c] === t);
    return codigo || secretos().MASCARA || '***';
  }

  function norvekRegistrarLogServicio(nivel, mensaje, detalle, origen) {
    try {
      const empresa = empresaVisible(leerTexto(clave('gsempresaglobal')));
      enEspera.push({
        fecha: fechaLocal(),
        nivel: comoTexto(nivel || 'INFO', 20),
        empresa,
        origen: comoTexto(origen || global.__norvekUltimaAccionUsuario || SIN_ORIGEN, LIMITES.origen),
        mensaje: comoTexto(secretos().enmascararTexto(comoTexto(mensaje, LIMITES.detalle)), LIMITES.mensaje),
        detalle: comoTexto(serializarDetalleNorvek(detalleSinSecretos(detalle)), LIMITES.detalle),
      });
      if (enEspera[enEspera.length - 1].nivel === 'ERROR') escribirEnEspera();
      else if (relojEscritura === null) relojEscritura = global.setTimeout(escribirEnEspera, ESPERA_ESCRITURA_MS);
    } catch (_) {
      /* logging never fails its caller */
    }
  }

  function detalleSinSecretos(detalle) {
    if (detalle === undefined || detalle === null || detalle === '') return detalle;
    if (typeof detalle === 'string') return secretos().enmascararTexto(detalle);
    if (typeof detalle === 'object') return secretos().enmascararValor(detalle);
    return detalle;
  }

  function serializarDetalleNorvek(valor) {
    if (valor === undefined || valor === null || valor === '') return '';
    if (typeof valor === 'string') return valor;
    try {
      const t = JSON.stringify(valor);
      return t === undefined ? String(valor) : t;
    } catch (_) {
      return String(valor);
    }
  }

  function citarShell(texto) {
    return "'" + String(texto).replace(/'/g, "'\"'\"'") + "'";
  }

  // Credentials never reach the log (js/comun/norvek-secretos-log.js); without that script nothing that may
  // carry one is written at all.
  const SIN_SECRETOS = Object.freeze({
    enmascararTexto: () => '[omitido]',
    enmascararValor: () => '[omitido]',
    enmascararDireccion: (d) => String(d).split(/[?#]/)[0].replace(/\/\/[^/@]*@/, '//'),
    enmascararCabecera: (n) => [n, '[omitido]'],
    MASCARA: '***',
  });
  function secretos() {
    return global.NorvekSecretosLog || SIN_SECRETOS;
  }

  function enmascararCuerpo(cuerpo) {
    return typeof cuerpo === 'string' ? secretos().enmascararTexto(cuerpo) : cuerpo;
  }

  function cabecerasComoPares(headers) {
    if (!headers) return [];
    if (typeof headers.forEach === 'function' && !Array.isArray(headers)) {
      const pares = [];
      headers.forEach((valor, nombre) => pares.push([nombre, valor]));
      return pares;
    }
    if (Array.isArray(headers)) return headers.filter((p) => Array.isArray(p) && p.length >= 2);
    return Object.entries(headers);
  }

  function construirCurlNorvek(direccion, opciones) {
    const op = opciones || {};
    const partes = ['curl', '--request ' + citarShell(op.method || 'POST'), '--url ' + citarShell(secretos().enmascararDireccion(direccion || ''))];
    for (const par of cabecerasComoPares(op.headers)) {
      const [nombre, valor] = secretos().enmascararCabecera(par[0], par[1]);
      partes.push('--header ' + citarShell(nombre + ': ' + valor));
    }
    if (op.body !== undefined && op.body !== null && op.body !== '') {
      const cuerpo = enmascararCuerpo(typeof op.body === 'string' ? op.body : serializarDetalleNorvek(op.body));
      partes.push('--data-raw ' + citarShell(cuerpo));
    }
    return partes.join(' ');
  }

  // ---- Loading pill --------------------------------------------------------------------------

  function pildora() {
    if (!doc || !doc.body) return null;
    let el = doc.getElementById('norvekFetchLoading');
    if (el) return el;
    el = doc.createElement('div');
    el.id = 'norvekFetchLoading';
    el.setAttribute('role', 'status');
    el.setAttribute('aria-live', 'polite');
    el.style.cssText =
      'position:fixed;bottom:18px;left:50%;transform:translateX(-50%);z-index:999999;display:none;' +
      'align-items:center;gap:8px;padding:10px 14px;border-radius:8px;background:#15191d;color:#fff;' +
      'font-weight:700;box-shadow:0 8px 24px rgba(0,0,0,.22);font-size:14px;';
    const giro = doc.createElement('span');
    giro.className = 'spinner-border spinner-border-sm';
    giro.setAttribute('aria-hidden', 'true');
    const texto = doc.createElement('span');
    texto.className = 'norvek-fetch-texto';
    texto.textContent = 'Cargando...';
    el.append(giro, texto);
    doc.body.appendChild(el);
    return el;
  }

  // The pill shows only once requests have been pending this long. WebKitGTK draws the page on
  // the page's own thread, and a turning spinner costs a third of a core there: shown for every
  // quick request it delayed the answers it was waiting for (the sale's print among them).
  const ESPERA_PILDORA_MS = 300;
  let temporizadorPildora = null;

  function mostrarCargaFetch(texto) {
    global.__norvekFetchPendientes = Math.max(0, Number(global.__norvekFetchPendientes) || 0) + 1;
    const el = pildora();
    if (!el) return;
    const t = el.querySelector('.norvek-fetch-texto');
    if (t) t.textContent = texto ? String(texto) : 'Cargando...';
    if (el.style.display === 'flex' || temporizadorPildora !== null) return;
    temporizadorPildora = global.setTimeout(() => {
      temporizadorPildora = null;
      if (global.__norvekFetchPendientes > 0) el.style.display = 'flex';
    }, ESPERA_PILDORA_MS);
  }

  function ocultarCargaFetch() {
    global.__norvekFetchPendientes = Math.max(0, (Number(global.__norvekFetchPendientes) || 0) - 1);
    if (global.__norvekFetchPendientes > 0) return;
    if (temporizadorPildora !== null) global.clearTimeout(temporizadorPildora);
    temporizadorPildora = null;
    const el = doc && doc.getElementById('norvekFetchLoading');
    if (el) el.style.display = 'none';
  }

  // ---- Request wrapper -----------------------------------------------------------------------

  const SCRIPTS_PROPIOS = ['appvuejs.js', 'App.js', 'UI.js', 'Peticiones.js'];

  function obtenerOrigenPeticion() {
    let lineas = [];
    try {
      lineas = String(new Error().stack || '').split('\n');
    } catch (_) {
      lineas = [];
    }
    const linea = lineas.find(
      (l) =>
        SCRIPTS_PROPIOS.some((s) => l.includes('/' + s) || l.includes(s + ':')) &&
        !l.includes('obtenerOrigenPeticion') &&
        !l.includes('norvekFetchInstrumentado')
    );
    const origen = linea || global.__norvekUltimaAccionUsuario || SIN_ORIGEN;
    return String(origen).trim().slice(0, LIMITES.origen);
  }

  // The page's one wrapper of fetch itself (loading pill, service log), under every request.
  /* eslint-disable no-restricted-properties */
  function instalarFetchInstrumentado() {
    if (typeof global.fetch !== 'function' || global.fetch.__norvekInstrumentado) return;
    const original = global.fetch.bind(global);
    const norvekFetchInstrumentado = function (recurso, opciones) {
      let direccion = 'Servicio desconocido';
      if (typeof recurso === 'string') direccion = recurso;
      else if (recurso && typeof recurso.url === 'string') direccion = recurso.url;
      else if (recurso && typeof recurso.href === 'string') direccion = recurso.href;
      direccion = secretos().enmascararDireccion(direccion.split('?')[0]);
      const metodo = String((opciones && opciones.method) || (recurso && recurso.method) || 'GET').toUpperCase();
      const origen = obtenerOrigenPeticion();
      const inicio = Date.now();
      mostrarCargaFetch();
      let promesa;
      try {
        promesa = Promise.resolve(original(recurso, opciones));
      } catch (e) {
        promesa = Promise.reject(e);
      }
      return promesa.then(
        (respuesta) => {
          const ms = Date.now() - inicio;
          const ok = respuesta && respuesta.status >= 200 && respuesta.status < 300;
          norvekRegistrarLogServicio(
            ok ? 'OK' : 'ERROR',
            metodo + ' ' + direccion,
            'HTTP ' + (respuesta ? respuesta.status : 0) + ' · ' + ms + ' ms',
            origen
          );
          ocultarCargaFetch();
          return respuesta;
        },
        (error) => {
          norvekRegistrarLogServicio(
            'ERROR',
            metodo + ' ' + direccion,
            (error && error.message) || String(error),
            origen
          );
          ocultarCargaFetch();
          throw error;
        }
      );
    };
    norvekFetchInstrumentado.__norvekInstrumentado = true;
    global.fetch = norvekFetchInstrumentado;
  }
  /* eslint-enable no-restricted-properties */

  // ---- Last user action and uncaught errors --------------------------------------------------

  function nombreControl(el) {
    if (el.id) return el.id;
    const etiqueta = el.getAttribute && el.getAttribute('aria-label');
    if (etiqueta && etiqueta.trim()) return etiqueta.trim();
    const texto = String(el.textContent || el.value || '').trim().replace(/\s+/g, ' ');
    return texto ? texto.slice(0, 180) : 'Control sin nombre';
  }

  function instalarEscuchas() {
    if (!doc || global.__norvekEscuchasInstaladas) return;
    global.__norvekEscuchasInstaladas = true;
    doc.addEventListener(
      'click',
      (ev) => {
        const el = ev.target && ev.target.closest && ev.target.closest('button, a, input[type="button"], input[type="submit"]');
        if (el) global.__norvekUltimaAccionUsuario = nombreControl(el);
      },
      true
    );
    global.addEventListener('error', (ev) => {
      const e = ev && ev.error;
      let detalle = e && e.stack;
      if (!detalle) {
        detalle = [ev && ev.message, ev && ev.filename, ev && ev.lineno, ev && ev.colno]
          .filter((p) => p !== undefined && p !== null && p !== '' && p !== 0)
          .join(' · ');
      }
      norvekRegistrarLogServicio('ERROR', 'Error global de JavaScript', detalle || 'Error sin detalle', 'window.error');
    });
    global.addEventListener('unhandledrejection', (ev) => {
      const r = ev && ev.reason;
      let detalle = '';
      if (r && r.stack) detalle = r.stack;
      else if (r && r.message) detalle = r.message;
      else if (r !== undefined && r !== null && String(r)) detalle = String(r);
      norvekRegistrarLogServicio(
        'ERROR',
        'Promesa no controlada',
        detalle || 'Promesa rechazada sin detalle',
        'window.unhandledrejection'
      );
    });
    doc.addEventListener('keydown', navegarConFlechas, true);
  }

  // ---- Arrow-key focus navigation ------------------------------------------------------------

  const DIRECCIONES = { ArrowRight: [1, 0], ArrowLeft: [-1, 0], ArrowDown: [0, 1], ArrowUp: [0, -1] };
  const SELECTOR_FOCO =
    'button, a[href], input:not([type="hidden"]), select, textarea, [tabindex]:not([tabindex="-1"])';

  function esCampoTexto(el) {
    if (!el) return false;
    const tag = el.tagName;
    if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
    if (tag === 'INPUT') {
      const tipo = (el.type || 'text').toLowerCase();
      return !['button', 'submit', 'reset', 'checkbox', 'radio', 'range', 'color', 'file', 'image'].includes(tipo);
    }
    return Boolean(el.isContentEditable);
  }

  function esVisible(el) {
    if (el.disabled || el.hidden) return false;
    const estilo = global.getComputedStyle(el);
    if (estilo.display === 'none' || estilo.visibility === 'hidden') return false;
    const r = el.getBoundingClientRect();
    return r.width > 0 || r.height > 0;
  }

  function elegirDestino(actual, candidatos, dx, dy) {
    const r0 = actual.getBoundingClientRect();
    const cx = r0.left + r0.width / 2;
    const cy = r0.top + r0.height / 2;
    let mejor = null;
    let mejorPuntaje = Infinity;
    for (const c of candidatos) {
      if (c === actual) continue;
      const r = c.getBoundingClientRect();
      const x = r.left + r.width / 2 - cx;
      const y = r.top + r.height / 2 - cy;
      const avance = dx ? x * dx : y * dy;
      if (avance <= 4) continue;
      const lateral = dx ? Math.abs(y) : Math.abs(x);
      const puntaje = Math.hypot(x, y) + 2 * lateral;
      if (puntaje < mejorPuntaje) {
        mejorPuntaje = puntaje;
        mejor = c;
      }
    }
    return mejor;
  }

  function navegarConFlechas(ev) {
    const dir = DIRECCIONES[ev.key];
    if (!dir || ev.altKey || ev.ctrlKey || ev.metaKey) return;
    const activo = doc.activeElement;
    if (esCampoTexto(activo)) return;
    // Lists with their own arrow handling (family search) keep it.
    if (activo && activo.closest && activo.closest('[data-norvek-flechas-propias]')) return;
    const candidatos = Array.from(doc.querySelectorAll(SELECTOR_FOCO)).filter(esVisible);
    if (!candidatos.length) return;
    if (!candidatos.includes(activo)) {
      candidatos[0].focus();
      ev.preventDefault();
      return;
    }
    const destino = elegirDestino(activo, candidatos, dir[0], dir[1]);
    if (destino) {
      destino.focus();
      ev.preventDefault();
    }
  }

  // ---- Support report ------------------------------------------------------------------------

  function construirReporteErrores(entradas, leer) {
    const errores = entradas.filter((e) => e && e.nivel === 'ERROR');
    const valor = (...ks) => {
      for (const k of ks) {
        const v = leer(clave(k));
        if (v !== null && v !== undefined && String(v).trim()) return String(v);
      }
      return 'No disponible';
    };
    const contexto = [
      'Empresa: ' + empresaVisible(valor('gsempresaglobal')),
      'Almacén: ' + valor('nombrealmacen', 'gsDesc_Alma_Caja', 'gsCodAlmacen'),
      'Caja: ' + valor('nombrecaja', 'gsNombreCaja', 'gsNroCaja'),
      'Vendedor: ' + valor('nombrevendedor'),
      'Ticketera: ' + valor('nombreticketera'),
      'Dispositivo: ' + valor('nombredispositivo', 'gsmac'),
    ].join('\n');
    const bloques = errores.map((e) =>
      [
        '[' + (e.fecha || '') + '] ' + e.nivel,
        'Empresa: ' + empresaVisible(e.empresa),
        'Origen: ' + (e.origen || SIN_ORIGEN),
        String(e.mensaje || ''),
        String(e.detalle || ''),
      ].join('\n')
    );
    const reporte =
      'Norvek POS - reporte de errores\n\n' +
      contexto +
      '\n\nErrores (' +
      errores.length +
      '):\n' +
      bloques.join('\n\n');
    return { errores: errores.length, reporte };
  }

  function partirReporte(reporte) {
    const piezas = [];
    for (let i = 0; i < reporte.length; i += PIEZA_REPORTE) piezas.push(reporte.slice(i, i + PIEZA_REPORTE));
    return piezas.length ? piezas : [''];
  }

  async function enviarReporteSoporte(piezas, fetchFn) {
    const ajustes = global.NorvekSettings || {};
    const direccion = ajustes.SUPPORT_NOTIFY_URL;
    for (let i = 0; i < piezas.length; i += 1) {
      const respuesta = await fetchFn(direccion, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({
          telefono: ajustes.SUPPORT_PHONE || '',
          mensajeTexto: 'Reporte Norvek ' + (i + 1) + '/' + piezas.length + '\n\n' + piezas[i],
        }),
      });
      if (!respuesta || respuesta.status < 200 || respuesta.status >= 300) {
        throw new Error('El servicio de WhatsApp respondió HTTP ' + (respuesta ? respuesta.status : 0));
      }
    }
    return piezas.length;
  }

  const mixinLogs = {
    data() {
      return { logsServicio: [] };
    },
    methods: {
      cargarLogsServicio() {
        this.logsServicio = norvekObtenerLogsServicio();
      },
      limpiarLogsServicio() {
        enEspera = [];
        if (logs()) logs().quitarTodo();
        this.logsServicio = [];
      },
      async enviarErroresPorWhatsApp() {
        const { errores, reporte } = construirReporteErrores(norvekObtenerLogsServicio(), leerTexto);
        if (!errores) {
          global.NorvekVista.alertar('No hay errores de servicio para enviar.');
          return;
        }
        const piezas = partirReporte(reporte);
        try {
          await enviarReporteSoporte(piezas, global.NorvekBackend.pedir);
          const bloques = global.NorvekPalabras ? global.NorvekPalabras.contar(piezas.length, 'bloque', 'bloques') : piezas.length + ' bloques';
          global.NorvekVista.alertar('Reporte enviado al soporte en ' + bloques + '.');
        } catch (error) {
          norvekRegistrarLogServicio(
            'ERROR',
            'Envío de logs por WhatsApp',
            (error && error.message) || String(error),
            'enviarErroresPorWhatsApp'
          );
          this.cargarLogsServicio();
          global.NorvekVista.alertar('No se pudo enviar el reporte por WhatsApp. Revise los Logs e intente nuevamente.');
        }
      },
    },
    mounted() {
      this.cargarLogsServicio();
    },
  };

  // ---- Publication and mount -----------------------------------------------------------------

  global.norvekRegistrarLogServicio = norvekRegistrarLogServicio;
  global.norvekObtenerLogsServicio = norvekObtenerLogsServicio;
  global.mostrarCargaFetch = mostrarCargaFetch;
  global.ocultarCargaFetch = ocultarCargaFetch;

  global.NorvekServicioLog = Object.freeze({
    serializarDetalleNorvek,
    construirCurlNorvek,
    construirReporteErrores,
    partirReporte,
    enviarReporteSoporte,
    obtenerOrigenPeticion,
    elegirDestino,
  });

  instalarFetchInstrumentado();
  instalarEscuchas();
  if (typeof global.addEventListener === 'function') {
    global.addEventListener('pagehide', escribirEnEspera);
    if (doc) doc.addEventListener('visibilitychange', () => doc.visibilityState === 'hidden' && escribirEnEspera());
  }

  function montar() {
    if (!doc || typeof global.Vue !== 'function' || !doc.getElementById('appOstravin')) return;
    const registrados = (global.NorvekVista && global.NorvekVista.mixins) || [];
    const vista = new global.Vue({
      el: '#appOstravin',
      mixins: [mixinLogs, ...registrados],
    });
    global.appOstravin = vista;
    global.dispatchEvent(new global.CustomEvent('norvek:vista-montada'));
  }

  montar();
})(typeof window !== 'undefined' ? window : globalThis);

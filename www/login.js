// Sign-in page: company choice, cashier sign-in with the 7-day catalog cache, device
// preferences, the accountant's sign-in, and the hidden switch to the local development base.
(function (global) {
  'use strict';

  const doc = global.document;
  const S = global.NorvekStorage;
  const C = S.CLAVES;
  const B = global.NorvekBackend;
  const F = global.NorvekFilas;
  const ajustes = global.NorvekSettings || {};

  // The build's version (js/norvek-settings.js), shown here and in the sale screen's footer.
  const VERSION = `Norvek Pro V${ajustes.VERSION || ''} - ${ajustes.VERSION_FECHA || ''}`;
  const EDAD_MAXIMA_CACHE_MS = 7 * 24 * 60 * 60 * 1000;
  const PAUSA_ENTRE_LISTAS_MS = 220;
  const SPLASH_MS = 3500;
  const SPLASH_SALIDA_MS = 320;
  const GESTO_VENTANA_MS = 3000;
  const GESTO_CLIC_TRAS_TOQUE_MS = 700;
  const LISTAS = Object.freeze({
    usuarios: { procedure: 'spVNT_UserCajacsvweb', parametros: '1|1|' },
    almacenes: { procedure: 'spINV_ALMACENLISTACSVWEB', parametros: '1|1|' },
    cajas: { procedure: 'spCTA_CAJACOMBOCSVWEB', parametros: '1|1|1|' },
  });
  const PREFERENCIAS = Object.freeze([
    { id: 'chkValidarStock', clave: C.validarStock, si: 'true', no: 'false', porDefecto: true },
    { id: 'chkConfirmarImpresion', clave: C.confirmarImpresion, si: 'true', no: 'false', porDefecto: false },
    { id: 'chkActivarCodigoBarra', clave: C.activadocodbarras, si: '1', no: '0', porDefecto: false },
    { id: 'chkValidarVendedor', clave: C.validarVendedor, si: 'true', no: 'false', porDefecto: false },
  ]);

  const $ = (id) => doc.getElementById(id);
  const esperar = (ms) => new Promise((r) => global.setTimeout(r, ms));

  // iziToast inserts title and message as markup: every text goes through the escaping helper.
  function aviso(tipo, titulo, mensaje, extra = {}) {
    const toast = global.iziToast;
    if (!toast || typeof toast[tipo] !== 'function') {
      if (global.console) global.console.info(`${titulo}: ${mensaje}`);
      return;
    }
    const e = global.NorvekHtml.escapar;
    toast[tipo]({ title: e(titulo), message: e(mensaje), position: 'topCenter', ...extra });
  }

  function vibrarBloqueo() {
    if (global.NorvekFeedback) global.NorvekFeedback.vibrarBloqueo();
  }

  // ---- Company settings --------------------------------------------------------------------

  function objeto(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v) ? v : null;
  }

  function perfilEmpresa(token) {
    const perfiles = objeto(ajustes.COMPANY_PROFILES) || {};
    return token && Object.prototype.hasOwnProperty.call(perfiles, token) ? objeto(perfiles[token]) : null;
  }

  function mapaAlmacenPorCaja(token) {
    const perfil = perfilEmpresa(token);
    return perfil ? objeto(perfil.almacenPorCaja) : null;
  }

  function buscarTokenEmpresa(codigo) {
    const directorio = objeto(ajustes.COMPANY_DIRECTORY) || {};
    if (!Object.prototype.hasOwnProperty.call(directorio, codigo)) return null;
    const token = directorio[codigo];
    return typeof token === 'string' && token ? token : null;
  }

  // ---- Catalog cache ------------------------------------------------------------------------

  function claveCacheCatalogoLogin(lista, token) {
    return `${S.PREFIJOS.catalogoLogin}${lista}:${token}`;
  }

  function registroValido(r) {
    return objeto(r) && typeof r.ncodigo === 'string' && typeof r.cdescripcion === 'string';
  }

  // The cached records, or null when there is none, it is older than 7 days or unusable.
  function leerCacheCatalogoLogin(lista, token, ahora = Date.now()) {
    const clave = claveCacheCatalogoLogin(lista, token);
    const texto = S.leerTexto(clave, null);
    if (texto === null) return null;
    let entrada;
    try {
      entrada = JSON.parse(texto);
    } catch (_) {
      S.quitar(clave);
      return null;
    }
    if (!objeto(entrada) || !Array.isArray(entrada.registros) || !Number.isFinite(entrada.guardadoEn)) return null;
    if (ahora - entrada.guardadoEn > EDAD_MAXIMA_CACHE_MS || entrada.guardadoEn > ahora + EDAD_MAXIMA_CACHE_MS) return null;
    const registros = entrada.registros
      .filter(registroValido)
      .map((r) => ({ ncodigo: r.ncodigo, cdescripcion: r.cdescripcion }));
    return registros.length ? registros : null;
  }

  function guardarCacheCatalogoLogin(lista, token, registros) {
    if (!S.escribirJson(claveCacheCatalogoLogin(lista, token), { guardadoEn: Date.now(), registros })) {
      if (global.console) global.console.warn(`No se pudo guardar el catálogo de ${lista} en este equipo.`);
    }
  }

  function eliminarCacheCatalogoLogin(token) {
    for (const lista of Object.keys(LISTAS)) S.quitar(claveCacheCatalogoLogin(lista, token));
  }

  // ---- WhatsApp access record ---------------------------------------------------------------

  function normalizarTelefonoWhatsappLogin(valor) {
    let digitos = String(valor ?? '').replace(/\D/g, '');
    if (/^9\d{8}$/.test(digitos)) digitos = `51${digitos}`;
    return digitos.length >= 10 && digitos.length <= 15 ? digitos : '';
  }

  function normalizarEmpresaWhatsappLogin(valor) {
    return Array.from(String(valor ?? '').trim().replace(/\s+/g, ' ')).slice(0, 60).join('');
  }

  function leerIdentidadWhatsappLogin() {
    const registro = S.leerJson(C.norvekWhatsAppAccesoSesion, null, S.es.objeto);
    if (!registro) return null;
    const phone = normalizarTelefonoWhatsappLogin(registro.phone);
    const companyName = normalizarEmpresaWhatsappLogin(registro.companyName);
    return phone && companyName ? { phone, companyName } : null;
  }

  function marcar(campo, invalido) {
    if (!campo) return;
    campo.classList.toggle('is-invalid', invalido);
    campo.setAttribute('aria-invalid', invalido ? 'true' : 'false');
  }

  function guardarIdentidadWhatsappLogin(mostrarErrores) {
    const campoTel = $('txtcelularwhatsapp');
    const campoEmp = $('txtnombreempresawhatsapp');
    if (!campoTel || !campoEmp) return true;
    if (!campoTel.value.trim() && !campoEmp.value.trim()) {
      marcar(campoTel, false);
      marcar(campoEmp, false);
      return true;
    }
    const phone = normalizarTelefonoWhatsappLogin(campoTel.value);
    const companyName = normalizarEmpresaWhatsappLogin(campoEmp.value);
    marcar(campoTel, !phone);
    marcar(campoEmp, !companyName);
    if (!phone || !companyName) {
      if (mostrarErrores) {
        vibrarBloqueo();
        aviso('info', 'Datos de WhatsApp', phone ? 'Ingresa el nombre de tu empresa.' : 'Ingresa un número celular válido con código de país.');
        (phone ? campoEmp : campoTel).focus();
        const detalles = campoTel.closest('details');
        if (detalles) detalles.open = true;
      }
      return false;
    }
    campoTel.value = phone;
    campoEmp.value = companyName;
    S.escribirJson(C.norvekWhatsAppAccesoSesion, { phone, companyName });
    return true;
  }

  // ---- Preferences, selections, rollback -----------------------------------------------------

  function guardarPreferenciasLoginNorvek() {
    for (const p of PREFERENCIAS) {
      const casilla = $(p.id);
      if (casilla) S.escribirTexto(p.clave, casilla.checked ? p.si : p.no);
    }
  }

  function cargarPreferencias() {
    for (const p of PREFERENCIAS) {
      const casilla = $(p.id);
      if (!casilla) continue;
      const guardado = S.leerTexto(p.clave, null);
      casilla.checked = guardado === p.si ? true : guardado === p.no ? false : p.porDefecto;
      casilla.addEventListener('change', guardarPreferenciasLoginNorvek);
    }
  }

  function seleccionarSiExiste(lista, valor) {
    if (!lista || valor === null || valor === undefined) return false;
    const texto = String(valor);
    const opcion = Array.from(lista.options).find((o) => o.value === texto);
    if (!opcion) return false;
    lista.value = texto;
    return true;
  }

  function seleccionado(lista) {
    if (!lista || lista.selectedIndex < 0) return null;
    const o = lista.options[lista.selectedIndex];
    return { valor: o.value, texto: o.text.trim() };
  }

  function bloquearIngresoPorHorarioLaboral() {
    S.quitarVarias(S.CLAVES_FUERA_HORARIO);
    vibrarBloqueo();
    aviso('error', 'Fuera de horario laboral', 'No se puede iniciar sesión fuera del horario configurado para este negocio.');
  }

  function irA(pagina) {
    global.location.href = pagina;
  }

  // ---- The view ----------------------------------------------------------------------------

  const vista = {
    el: '#app8',
    data: () => ({
      usuarios: [],
      almacenes: [],
      cajas: [],
      cargaActual: { usuarios: 0, almacenes: 0, cajas: 0 },
      cargaEmpresaToken: null,
      cargaEmpresaPromise: null,
      cargaEmpresaActual: 0,
      hayEmpresa: Boolean(S.leerTexto(C.gsempresaglobal, '')),
      ingresando: false,
    }),
    computed: {
      enlaceSolicitud() {
        const telefono = String(ajustes.SALES_WHATSAPP_PHONE || '').replace(/\D/g, '');
        const texto = encodeURIComponent('Hola, todavía no tengo Norvek Pro. Deseo solicitar un acceso.');
        return `https://wa.me/${telefono}?text=${texto}`;
      },
    },
    created() {
      const token = S.leerTexto(C.gsempresaglobal, '');
      if (token) this.CargarDatosEmpresa(token).catch(() => {});
    },
    mounted() {
      const caja = $('cbocajalogin');
      if (caja) caja.addEventListener('change', () => this.aplicarAlmacenFijo());
    },
    methods: {
      CargarDatosEmpresa(token, opciones = {}) {
        const forzar = Boolean(opciones.forzarServidor);
        if (!forzar && this.cargaEmpresaPromise && this.cargaEmpresaToken === token) return this.cargaEmpresaPromise;
        const numero = ++this.cargaEmpresaActual;
        this.cargaEmpresaToken = token;
        if (forzar) {
          eliminarCacheCatalogoLogin(token);
          this.usuarios = [];
          this.almacenes = [];
          this.cajas = [];
        }
        const pasos = [
          ['usuarios', this.BuscarUsuarios],
          ['almacenes', this.BuscarAlmacenes],
          ['cajas', this.BuscarCajas],
        ];
        const promesa = (async () => {
          const fallos = [];
          for (const [, buscar] of pasos) {
            if (numero !== this.cargaEmpresaActual) return false;
            try {
              await buscar.call(this, token, { usarCache: !forzar });
            } catch (e) {
              fallos.push(e);
            }
            // Spaced out so the three requests do not reach a limited service as a burst.
            await esperar(PAUSA_ENTRE_LISTAS_MS);
          }
          if (numero !== this.cargaEmpresaActual) return false;
          if (fallos.length) {
            const sinCopia = fallos.filter((e) => !e.conCache).map((e) => e.lista);
            const mensaje = sinCopia.length
              ? `No se pudo actualizar: ${sinCopia.join(', ')}. Reintente en unos segundos.`
              : 'Se muestran los últimos datos guardados mientras el servicio se recupera.';
            aviso('warning', 'Servicio temporalmente limitado', mensaje, { timeout: 6500 });
          }
          await this.$nextTick();
          this.restaurarSeleccionGuardada(token);
          return fallos.length === 0;
        })();
        this.cargaEmpresaPromise = promesa;
        const olvidar = () => {
          if (this.cargaEmpresaPromise === promesa) {
            this.cargaEmpresaPromise = null;
            this.cargaEmpresaToken = null;
          }
        };
        promesa.then(olvidar, olvidar);
        return promesa;
      },

      cargarCacheInicial(lista, token) {
        const registros = leerCacheCatalogoLogin(lista, token);
        if (registros) this[lista] = registros;
        return registros;
      },

      async cargarCatalogo(lista, token, procedure, parametros, opciones = {}) {
        const numero = ++this.cargaActual[lista];
        let conCache = false;
        if (opciones.usarCache) {
          conCache = Boolean(this.cargarCacheInicial(lista, token));
        } else {
          this[lista] = [];
        }
        try {
          const envelope = await B.ejecutarCatalogoLogin(token, procedure, parametros);
          if (numero !== this.cargaActual[lista]) return this[lista];
          const registros = F.parseCsvWebUnico(envelope.Rpta);
          if (!registros.length) throw new Error(`El catálogo de ${lista} llegó vacío.`);
          this[lista] = registros;
          guardarCacheCatalogoLogin(lista, token, registros);
          if (lista === 'almacenes' && !S.escribirJson(C.listaalmacenes, registros) && global.console) {
            global.console.warn('No se pudo guardar la lista de almacenes en este equipo.');
          }
          return registros;
        } catch (e) {
          if (!conCache && numero === this.cargaActual[lista]) this[lista] = [];
          const error = e instanceof Error ? e : new Error(String(e));
          error.lista = lista;
          error.conCache = conCache;
          if (global.console) global.console.warn(`Catálogo ${lista}:`, error.message);
          throw error;
        }
      },

      BuscarUsuarios(token, opciones) {
        return this.cargarCatalogo('usuarios', token, LISTAS.usuarios.procedure, LISTAS.usuarios.parametros, opciones);
      },
      BuscarAlmacenes(token, opciones) {
        return this.cargarCatalogo('almacenes', token, LISTAS.almacenes.procedure, LISTAS.almacenes.parametros, opciones);
      },
      BuscarCajas(token, opciones) {
        return this.cargarCatalogo('cajas', token, LISTAS.cajas.procedure, LISTAS.cajas.parametros, opciones);
      },

      aplicarAlmacenFijo() {
        const mapa = mapaAlmacenPorCaja(S.leerTexto(C.gsempresaglobal, ''));
        const caja = seleccionado($('cbocajalogin'));
        if (!mapa || !caja || !Object.prototype.hasOwnProperty.call(mapa, caja.texto)) return false;
        return seleccionarSiExiste($('cboalmacenlogin'), mapa[caja.texto]);
      },

      restaurarSeleccionGuardada(token) {
        if (token !== S.leerTexto(C.gsempresaglobal, '')) return;
        seleccionarSiExiste($('cbousuariologin'), S.leerTexto(C.gsCodigoVendedor, null));
        const cajaRestaurada = seleccionarSiExiste($('cbocajalogin'), S.leerTexto(C.gsCod_Alma_Caja, null));
        if (cajaRestaurada && this.aplicarAlmacenFijo()) return;
        seleccionarSiExiste($('cboalmacenlogin'), S.leerTexto(C.gsCodAlmacen, null));
      },

      async BuscarEmpresa() {
        const codigo = await global.NorvekDialog.solicitarTexto({
          titulo: 'Buscar empresa',
          mensaje: 'Ingresa el código asignado a tu empresa.',
          placeholder: 'Código de empresa',
          confirmarTexto: 'Buscar',
        });
        if (codigo === null) return;
        // Nothing typed is not a wrong code: ask again.
        if (codigo === '') {
          vibrarBloqueo();
          await this.BuscarEmpresa();
          return;
        }
        const token = buscarTokenEmpresa(codigo);
        if (!token) {
          global.alert('Empresa no encontrada.');
          return;
        }
        B.usarBasePrincipal();
        S.escribirTexto(C.gsempresaglobal, token);
        this.hayEmpresa = true;
        await this.CargarDatosEmpresa(token, { forzarServidor: true });
      },

      async IngresarSistema() {
        if (this.ingresando) return;
        if (!guardarIdentidadWhatsappLogin(true)) return;
        const ticketera = $('txtmac').value;
        S.escribirTexto(C.gsmac, ticketera);
        const empresa = S.leerTexto(C.gsempresaglobal, '');
        S.escribirTexto(C.gstoken, empresa);

        const usuario = seleccionado($('cbousuariologin'));
        const almacen = seleccionado($('cboalmacenlogin'));
        const caja = seleccionado($('cbocajalogin'));
        const password = $('txtcontrasenialogin').value;
        if (!usuario || !almacen || !caja) {
          vibrarBloqueo();
          aviso('warning', 'Información', empresa
            ? 'Selecciona usuario, almacén y caja para ingresar.'
            : 'Elige tu empresa con BUSCAR EMPRESA antes de ingresar.');
          return;
        }

        const identidad = global.NorvekDeviceIdentity
          ? global.NorvekDeviceIdentity.obtener(global.NorvekStorage.area(), global)
          : $('txtnombredispositivo').value;
        S.escribirTexto(C.nombredispositivo, identidad);

        const perfil = perfilEmpresa(empresa);
        const registro = perfil && objeto(perfil.datosPedido)
          ? { CPROCEDURE: 'spvnt_pedidoscsvweb4', COBSERVACIONES: '', ...perfil.datosPedido }
          : {};
        S.escribirJson(C.datosPedido, registro);
        if (perfil && typeof perfil.carpetaWhatsapp === 'string' && perfil.carpetaWhatsapp) {
          S.escribirTexto(C.nombrecarpetawhatsapp, perfil.carpetaWhatsapp);
        }

        this.ingresando = true;
        let envelope;
        try {
          envelope = await B.ruta('Login', {
            usuario: usuario.texto,
            password,
            vendedor: '',
            empresa: '',
            caja: caja.valor,
            almacen: '',
            token: S.leerTexto(C.gstoken, ''),
          });
        } catch (e) {
          // The access layer's message is Spanish; the browser's own text stays in the console.
          if (global.console) global.console.error('Login:', e && (e.detalle || e.message));
          this.ingresando = false;
          vibrarBloqueo();
          aviso('error', 'Información', (e && e.message) || 'No se pudo conectar con el servicio Norvek.');
          return;
        }

        if (!envelope || envelope.Exito !== true) {
          this.ingresando = false;
          vibrarBloqueo();
          aviso('error', 'Información', 'Contraseña incorrecta!');
          return;
        }
        const datos = B.desenvolver(envelope.Rpta, 1);
        if (!objeto(datos)) {
          this.ingresando = false;
          aviso('error', 'Información', 'El servicio Norvek devolvió una respuesta no válida.');
          return;
        }

        aviso('info', 'Información', `Bienvenido ${usuario.texto} !`);
        const texto = (v) => (v === null || v === undefined ? '' : String(v));
        const sesion = [
          [C.gsCodigoVendedor, usuario.valor],
          [C.gsNombreCaja, texto(datos.gsNombreCaja)],
          [C.gsUsuarioCaja, texto(datos.gsUsuarioCaja)],
          [C.gsNroCaja, texto(datos.gsNroCaja)],
          [C.gsCod_Alma_Caja, caja.valor],
          [C.gsDesc_Alma_Caja, almacen.texto],
          [C.gsCodAlmacen, almacen.valor],
          [C.nombrecaja, caja.texto],
          [C.nombrevendedor, usuario.texto],
          [C.nombrealmacen, almacen.texto],
          [C.nombreticketera, ticketera],
        ];
        for (const [clave, valor] of sesion) S.escribirTexto(clave, valor);
        S.sesion.quitarVarias(S.CLAVES_ACCESO_ADMIN);
        guardarPreferenciasLoginNorvek();

        let fueraDeHorario = false;
        if (global.NORVEK_PUSH_API_URL && global.NorvekPush) {
          try {
            const respuesta = await global.NorvekPush.notificarLogin(usuario.texto);
            fueraDeHorario = Boolean(respuesta && respuesta.fueraDeHorario === true);
          } catch (e) {
            // An unreachable working-hours check lets the cashier in.
            if (global.console) global.console.warn('Horario laboral:', e && e.message);
          }
        }
        if (fueraDeHorario) {
          this.ingresando = false;
          bloquearIngresoPorHorarioLaboral();
          return;
        }
        irA('norvek.html');
      },

      async IngresarContador() {
        const cusuario = $('txtusuario').value;
        const ccontrasenia = $('txtcontrasenia').value;
        const descriptor = objeto(ajustes.ACCOUNTANT_SERVICE) || {};
        let datos;
        try {
          const envelope = await B.postJson(
            `${String(ajustes.API_HOST || '')}/factoring/Ejecutar`,
            {
              procedure: 'splogincontador',
              parametros: JSON.stringify({ caccion: 'login', cusuario, ccontrasenia }),
              usuario: descriptor.usuario,
              contrasenia: descriptor.contrasenia,
              servidor: descriptor.servidor,
              baseddatos: descriptor.baseddatos,
              bdkey: descriptor.bdkey,
            },
            { aceptarJson: true }
          );
          datos = JSON.parse(envelope.Rpta);
        } catch (e) {
          if (global.console) global.console.error('Contador:', e && e.message);
          return;
        }
        if (!objeto(datos)) {
          if (global.console) global.console.error('Contador: respuesta sin datos');
          return;
        }
        if (datos.ErrorMessage) {
          global.alert(String(datos.ErrorMessage));
          return;
        }
        S.escribirJson(C.jsoNReportes, datos);
        global.norvekMostrarAlerta(`Bienvenido al sistema ${cusuario}`);
        // The alert does not block, so leave it on screen for a moment before moving on.
        global.setTimeout(() => irA('reportescontador.html'), 1200);
      },
    },
  };

  // ---- Plain page behaviour ------------------------------------------------------------------

  // The timer lifts the splash for everyone; a click, a tap or a key lifts it at once. A click
  // (not a press) so that the release does not land on what lay under it, and the key only lifts
  // the splash: it is not typed into the page.
  function iniciarSplash() {
    const splash = $('norvek-startup-splash');
    if (!splash) return;
    let temporizador = 0;
    const quitar = () => {
      global.clearTimeout(temporizador);
      splash.remove();
    };
    const alTeclear = (evento) => {
      doc.removeEventListener('keydown', alTeclear, true);
      if (!splash.isConnected) return; // already lifted: the key is the page's
      evento.preventDefault();
      evento.stopPropagation();
      quitar();
    };
    splash.addEventListener('click', quitar, { once: true });
    doc.addEventListener('keydown', alTeclear, true);
    temporizador = global.setTimeout(() => {
      splash.classList.add('saliendo');
      temporizador = global.setTimeout(quitar, SPLASH_SALIDA_MS);
    }, SPLASH_MS);
  }

  function enlazarMostrarOcultar() {
    for (const boton of doc.querySelectorAll('.btn-ojo')) {
      boton.addEventListener('click', () => {
        const campo = $(boton.dataset.objetivo);
        if (!campo) return;
        const mostrar = campo.type === 'password';
        campo.type = mostrar ? 'text' : 'password';
        const etiqueta = mostrar ? 'Ocultar contraseña' : 'Mostrar contraseña';
        boton.setAttribute('aria-pressed', mostrar ? 'true' : 'false');
        boton.setAttribute('aria-label', etiqueta);
        boton.title = etiqueta;
        const icono = boton.querySelector('use');
        if (icono) icono.setAttribute('href', mostrar ? '#bi-eye-slash' : '#bi-eye');
        campo.focus();
        const fin = campo.value.length;
        try {
          campo.setSelectionRange(fin, fin);
        } catch (_) {
          /* some input types refuse a caret position */
        }
      });
    }
  }

  // Three taps or clicks within 3 s of each other switch between production and local mode.
  function enlazarGestoVersion() {
    const etiqueta = $('lblversion');
    if (!etiqueta) return;
    let cuenta = 0;
    let reinicio = null;
    let ultimoToque = -Infinity;
    function registrar() {
      cuenta += 1;
      global.clearTimeout(reinicio);
      reinicio = global.setTimeout(() => {
        cuenta = 0;
      }, GESTO_VENTANA_MS);
      if (cuenta < 3) return;
      cuenta = 0;
      global.clearTimeout(reinicio);
      const base = B.alternarBase();
      const local = base === B.baseLocal();
      aviso('info', local ? 'Modo local activado' : 'Modo producción activado', `Servidor: ${base}`, { timeout: 4500 });
    }
    etiqueta.addEventListener('touchend', () => {
      ultimoToque = Date.now();
      registrar();
    });
    etiqueta.addEventListener('click', () => {
      if (Date.now() - ultimoToque < GESTO_CLIC_TRAS_TOQUE_MS) return;
      registrar();
    });
  }

  function enlazarWhatsapp() {
    const registro = leerIdentidadWhatsappLogin();
    const campoTel = $('txtcelularwhatsapp');
    const campoEmp = $('txtnombreempresawhatsapp');
    if (!campoTel || !campoEmp) return;
    if (registro) {
      campoTel.value = registro.phone;
      campoEmp.value = registro.companyName;
    }
    for (const campo of [campoTel, campoEmp]) {
      campo.addEventListener('change', () => guardarIdentidadWhatsappLogin(false));
      campo.addEventListener('input', () => marcar(campo, false));
    }
  }

  function iniciar() {
    iniciarSplash();
    B.baseApi();
    S.escribirTexto(C.gsVersion, VERSION);
    const app = new global.Vue(vista);
    const etiqueta = $('lblversion');
    if (etiqueta) etiqueta.textContent = VERSION;
    enlazarMostrarOcultar();
    enlazarGestoVersion();
    if (global.NorvekDeviceIdentity) global.NorvekDeviceIdentity.sincronizarCampos();
    const gsmac = S.leerTexto(C.gsmac, '');
    if (gsmac) $('txtmac').value = gsmac;
    cargarPreferencias();
    enlazarWhatsapp();
    return app;
  }

  const vistaMontada = iniciar();

  function cargarTrasLaCarga() {
    for (const marca of doc.querySelectorAll('script[type="text/norvek-tras-carga"]')) {
      const script = doc.createElement('script');
      script.src = marca.src;
      script.async = false;
      marca.replaceWith(script);
    }
  }
  if (doc.readyState === 'complete') cargarTrasLaCarga();
  else global.addEventListener('load', cargarTrasLaCarga, { once: true });

  global.NorvekLogin = Object.freeze({
    vista: vistaMontada,
    normalizarTelefonoWhatsappLogin,
    normalizarEmpresaWhatsappLogin,
    leerIdentidadWhatsappLogin,
    guardarIdentidadWhatsappLogin,
    claveCacheCatalogoLogin,
    leerCacheCatalogoLogin,
    guardarCacheCatalogoLogin,
    eliminarCacheCatalogoLogin,
    bloquearIngresoPorHorarioLaboral,
    seleccionarSiExiste,
    guardarPreferenciasLoginNorvek,
  });
})(typeof window !== 'undefined' ? window : globalThis);

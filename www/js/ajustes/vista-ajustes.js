// Root view: the settings panel (Ajustes y ayuda), its colour theme, the permissions centre,
// the version history and the button guide, and the entries to tools other concerns own.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  const A = global.NorvekAjustes;
  if (!V || !A) return;

  // A page-level function, as other pages' scripts call it.
  global.aplicarTemaNorvek = A.aplicarTemaNorvek;

  // The stored theme as soon as the page's scripts run, before the view is mounted.
  if (global.document && global.document.body) A.aplicarTemaNorvek(A.leerTema());

  V.registrar('ajustes', {
    data() {
      return {
        temaApp: A.leerTema(),
        temasApp: A.TEMAS.map((valor) => ({ valor, etiqueta: A.ETIQUETAS_TEMA[valor] })),
        estadoPermisos: A.crearEstadoPermisos(),
        versionInstalada: A.INSTALADA.version,
        versionesNorvek: A.VERSIONES,
        guiaBotones: A.GUIA_BOTONES,
      };
    },
    computed: {
      insigniasPermisos() {
        return A.insignias(this.estadoPermisos);
      },
    },
    methods: {
      aplicarTema() {
        this.temaApp = A.elegirTema(this.temaApp);
      },
      ejecutarTrasCerrarAjustes(accion) {
        return A.ejecutarTrasCerrarAjustes(accion);
      },
      // An entry to a tool another concern owns; a clear word where that tool is not here yet.
      abrirHerramientaDesdeAjustes(metodo, nombre) {
        this.ejecutarTrasCerrarAjustes(() => {
          if (typeof this[metodo] === 'function') this[metodo]();
          else V.avisar('Próximamente', `${nombre} aún no está disponible en esta versión.`, 'info');
        });
      },
      abrirTicketeraDesdeAjustes() {
        this.abrirHerramientaDesdeAjustes('abrirDialogoTicketera', 'La configuración de la ticketera');
      },
      abrirLogsDesdeAjustes() {
        this.ejecutarTrasCerrarAjustes(() => {
          if (typeof this.cargarLogsServicio === 'function') this.cargarLogsServicio();
          V.panel('offcanvasLogsServicio', 'show');
        });
      },
      abrirGuiaBotonesDesdeAjustes() {
        this.ejecutarTrasCerrarAjustes(() => V.panel('modalGuiaBotonesNorvek', 'show'));
      },
      abrirHistorialVersionesDesdeAjustes() {
        this.ejecutarTrasCerrarAjustes(() => V.panel('modalHistorialVersionesNorvek', 'show'));
      },
      abrirPermisosDesdeAjustes() {
        this.ejecutarTrasCerrarAjustes(() => this.abrirCentroPermisos());
      },
      abrirCentroPermisos() {
        this.actualizarEstadoPermisos();
        V.panel('modalPermisosNorvek', 'show');
      },
      actualizarEstadoPermisos() {
        A.actualizarEstadoPermisos(this.estadoPermisos);
      },
      async probarPermiso(prueba) {
        const r = await prueba(this.estadoPermisos);
        V.alertar(r.mensaje, r.titulo);
        return r.ok;
      },
      solicitarCamaraDesdePanel() {
        return this.probarPermiso(A.solicitarCamaraDesdePanel);
      },
      solicitarMicrofonoDesdePanel() {
        return this.probarPermiso(A.solicitarMicrofonoDesdePanel);
      },
      solicitarBluetoothDesdePanel() {
        return this.probarPermiso(A.solicitarBluetoothDesdePanel);
      },
      probarVibracionDesdePanel() {
        return A.probarVibracionDesdePanel(this.estadoPermisos);
      },
      // The desktop has no system screens for these; the printer's pairing help is the transport's.
      abrirAjustesApp() {},
      abrirAjustesVibracion() {},
      abrirAjustesBluetooth() {
        const T = global.NorvekBluetooth;
        if (T && typeof T.abrirAjustesBluetooth === 'function') T.abrirAjustesBluetooth();
      },
      // The panel's body scrolls with the keys while it has the focus.
      desplazarAjustesConTeclas(evento) {
        const cuerpo = evento.currentTarget;
        const paso = A.desplazamientoPorTecla(evento.key, cuerpo.clientHeight);
        if (paso === null) return;
        const t = evento.target;
        if (t && t !== cuerpo && /^(INPUT|SELECT|TEXTAREA)$/.test(t.tagName)) return;
        evento.preventDefault();
        if (paso === 'inicio') cuerpo.scrollTo({ top: 0, behavior: 'smooth' });
        else if (paso === 'fin') cuerpo.scrollTo({ top: cuerpo.scrollHeight, behavior: 'smooth' });
        else cuerpo.scrollBy({ top: paso, behavior: 'smooth' });
      },
    },
    mounted() {
      this.temaApp = A.aplicarTemaNorvek(A.leerTema());
      this.actualizarEstadoPermisos();
      // The wheel anywhere over the panel (its title included) scrolls the panel's body.
      const panel = global.document && global.document.getElementById('offcanvasAjustesNorvek');
      const cuerpo = panel && panel.querySelector('.offcanvas-body');
      if (cuerpo) {
        panel.addEventListener(
          'wheel',
          (evento) => {
            if (evento.ctrlKey) return;
            const paso = A.desplazamientoPorRueda(evento.deltaMode === 1 ? evento.deltaY * 16 : evento.deltaY, cuerpo.scrollTop, cuerpo.scrollHeight, cuerpo.clientHeight);
            if (paso === null) return;
            evento.preventDefault();
            cuerpo.scrollBy({ top: paso });
          },
          { passive: false }
        );
      }
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

// The settings panel (Ajustes y ayuda) with its permissions centre, version history and button
// guide as the component `norvek-ajustes` (template `plantillaAjustes`,
// js/ajustes/ajustes.panel.html). The printer's two choices come in as props from the printing
// concern; the tools other concerns own are asked for by named events once the panel has closed
// (`abrir-ticketera`, `abrir-logs`, `abrir-plantilla-ticket`, `abrir-plantilla-cotizacion`), and
// a printer choice goes up as `guardar-ajuste-impresora` (field, value).
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  const A = global.NorvekAjustes;
  if (!V || !A) return;

  const componente = {
    template: '#plantillaAjustes',
    props: {
      tablaCaracteres: { type: String, default: '' },
      tablasCaracteres: { type: Array, default: () => [] },
      corteTicket: { type: String, default: '' },
      cortesTicket: { type: Array, default: () => [] },
    },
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
      // Another overlay opens only once this panel has closed: two focus traps would fight.
      trasCerrar(accion) {
        return A.ejecutarTrasCerrarAjustes(accion, this.$refs.panel);
      },
      pedirTrasCerrar(evento) {
        return this.trasCerrar(() => this.$emit(evento));
      },
      abrirGuiaBotonesDesdeAjustes() {
        this.trasCerrar(() => V.panel('modalGuiaBotonesNorvek', 'show'));
      },
      abrirHistorialVersionesDesdeAjustes() {
        this.trasCerrar(() => V.panel('modalHistorialVersionesNorvek', 'show'));
      },
      abrirPermisosDesdeAjustes() {
        this.trasCerrar(() => this.abrirCentroPermisos());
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
      const panel = this.$refs.panel;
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
  };

  global.NorvekPanelAjustes = Object.freeze({ componente });
  if (typeof global.Vue === 'function') global.Vue.component('norvek-ajustes', componente);
})(typeof window !== 'undefined' ? window : globalThis);

// The sales analysis opened from "Cargar venta" as the component `norvek-analitica` (its two
// dialogs are the template `plantillaAnalitica`, js/analitica/analitica.panel.html): the
// administrative password (its own session flag), the past sales of up to 31 days grouped on the
// page, and its charts. "Cargar venta" hands it its warehouses, the one it chose and its
// past-sales query.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);
  if (!V) return;
  const A = () => global.NorvekAnalitica;
  const K = () => global.NorvekKardex;
  const P = () => global.NorvekPedidos;
  const st = () => global.NorvekStorage;
  const FLAG = 'norvekAnaliticaAdminAutorizado';
  const ACCESO = 'modalAccesoAnaliticaVentas';
  const ANALISIS = 'modalAnaliticaVentas';
  const CONSULTAS_A_LA_VEZ = 5;
  const ESPERA_TRAS_ACCESO_MS = 180;
  // Chart geometry, in px: a column per day (at least 52 wide) or per hour, bars up to ALTO_BARRA.
  const ANCHO_DIA = 56;
  const ANCHO_HORA = 34;
  const ALTO_BARRA = 140;
  const ARRIBA = 22;

  function autorizada() {
    const s = st();
    return Boolean(s && s.sesion.leerTexto(FLAG, null) === '1');
  }

  function elemento(id) {
    return global.document ? global.document.getElementById(id) : null;
  }

  function dos(n) {
    return String(n).padStart(2, '0');
  }

  function soles(n) {
    return 'S/ ' + global.NorvekPayment.formatearMonto(n);
  }

  function fechaLocal(d) {
    return `${d.getFullYear()}-${dos(d.getMonth() + 1)}-${dos(d.getDate())}`;
  }

  function esperar(ms) {
    return new Promise((resolve) => global.setTimeout(resolve, ms));
  }

  // Resolves once the dialog is fully hidden, so the next one does not open under its fade.
  function ocultado(id) {
    const el = elemento(id);
    if (!el || (!el.classList.contains('show') && el.style.display !== 'block')) return Promise.resolve();
    return new Promise((resolve) => {
      el.addEventListener('hidden.bs.modal', () => resolve(), { once: true });
      global.setTimeout(resolve, 1000);
    });
  }

  function lectores() {
    return {
      monto: P().leerMonto,
      claveFecha: K().claveFecha,
      hora: K().horaMovimiento,
      fechaLarga: K().fechaLarga,
    };
  }

  function barras(serie, ancho, texto) {
    return serie.map((x, i) => {
      const alto = Math.round((x.porcentaje / 100) * ALTO_BARRA);
      return { ...texto(x), x: i * ancho + 6, ancho: ancho - 12, y: ARRIBA + ALTO_BARRA - alto, alto, centro: i * ancho + ancho / 2 };
    });
  }

  let cargas = 0;

  const componente = {
    template: '#plantillaAnalitica',
    props: {
      almacenes: { type: Array, default: () => [] },
      // The warehouse "Cargar venta" chose, which the selector starts on.
      almacenElegido: { type: String, default: '0' },
      // The past-sales query of one day: resolves to { pedidos }.
      consultarPedidos: { type: Function, default: null },
    },
    data() {
      return {
        analiticaClave: '',
        analiticaClaveVisible: false,
        analiticaValidando: false,
        analiticaErrorClave: '',
        analiticaVentasDesde: '',
        analiticaVentasHasta: '',
        analiticaVentasAlmacen: this.almacenElegido || '0',
        analiticaVentas: null,
        analiticaCargando: false,
        analiticaMensaje: '',
        // Mirrors this window's flag: the analysis is drawn and loaded only while it is set.
        analiticaAutorizada: false,
      };
    },
    computed: {
      analiticaDesdeLarga() {
        return this.analiticaVentasDesde && K() ? K().fechaLarga(this.analiticaVentasDesde) : '';
      },
      analiticaHastaLarga() {
        return this.analiticaVentasHasta && K() ? K().fechaLarga(this.analiticaVentasHasta) : '';
      },
      // What the charts draw; nothing when the last load found no sales.
      analiticaGraficos() {
        const r = this.analiticaVentas;
        if (!r || !r.ventas) return null;
        const punta = (x) => Boolean(x && x.ventas > 0);
        const dias = barras(r.porDia, ANCHO_DIA, (d) => ({
          clave: d.clave,
          atributos: { 'data-clave': d.clave },
          etiqueta: d.etiqueta,
          importe: d.monto ? String(Math.round(d.monto)) : '',
          titulo: `${d.fechaLarga}: ${soles(d.monto)} en ${contar(d.ventas, 'venta', 'ventas')}`,
          pico: punta(r.diaPunta) && r.diaPunta.clave === d.clave,
        }));
        const horas = barras(r.porHora, ANCHO_HORA, (h) => ({
          clave: h.hora,
          atributos: { 'data-hora': h.hora },
          etiqueta: dos(h.hora),
          importe: h.monto ? String(Math.round(h.monto)) : '',
          titulo: `${h.etiqueta}: ${soles(h.monto)} en ${contar(h.ventas, 'venta', 'ventas')}`,
          pico: punta(r.horaPunta) && r.horaPunta.hora === h.hora,
        }));
        return {
          alto: ARRIBA + ALTO_BARRA + 26,
          base: ARRIBA + ALTO_BARRA,
          // The two bar charts, drawn by one template.
          series: [
            {
              id: 'analiticaPorDia',
              titulo: 'Ventas por día',
              subtitulo: 'Importe total emitido en soles',
              cabecera: r.diaPunta ? `${r.diaPunta.fechaLarga} · ${soles(r.diaPunta.monto)}` : '',
              ancho: dias.length * ANCHO_DIA,
              barras: dias,
            },
            {
              id: 'analiticaPorHora',
              titulo: 'Ventas por hora',
              subtitulo: 'Detecta las horas con mayor facturación',
              cabecera: r.horaPunta ? `${r.horaPunta.etiqueta}–${dos(r.horaPunta.hora)}:59 · ${soles(r.horaPunta.monto)}` : '',
              ancho: horas.length * ANCHO_HORA,
              barras: horas,
            },
          ],
          cabeceraClientes: r.clienteFrecuente ? `Frecuente: ${r.clienteFrecuente.nombre} · ${soles(r.clienteFrecuente.monto)}` : '',
          clientes: r.clientes.map((c, i) => ({
            clave: i,
            nombre: `${i + 1}. ${c.nombre}`,
            esClientesVarios: c.esClientesVarios,
            detalle: `${contar(c.ventas, 'venta', 'ventas')} · ${soles(c.monto)}`,
            porcentaje: c.porcentaje,
          })),
          tarjetas: [
            ['Ventas emitidas', String(r.ventas)],
            ['Total vendido', soles(r.total)],
            ['Hora punta', r.horaPunta && r.horaPunta.etiqueta],
            ['Mejor día', r.diaPunta && r.diaPunta.etiqueta],
            ['Cliente frecuente', r.clienteFrecuente && r.clienteFrecuente.nombre],
            ['Clientes varios', r.clientesVarios && contar(r.clientesVarios.ventas, 'venta', 'ventas')],
          ]
            .filter(([, valor]) => valor)
            .map(([titulo, valor]) => ({ titulo, valor })),
        };
      },
    },
    watch: {
      almacenElegido(v) {
        this.analiticaVentasAlmacen = v;
      },
    },
    mounted() {
      const acceso = elemento(ACCESO);
      if (acceso) acceso.addEventListener('shown.bs.modal', () => this.EnfocarClaveAnalitica());
    },
    methods: {
      EnfocarClaveAnalitica(seleccionar) {
        const campo = elemento('analiticaClave');
        if (!campo) return;
        campo.focus();
        if (seleccionar && typeof campo.select === 'function') campo.select();
      },
      SolicitarAccesoAnaliticaVentas() {
        this.analiticaAutorizada = autorizada();
        if (this.analiticaAutorizada) return this.AbrirAnaliticaVentas();
        this.analiticaClave = '';
        this.analiticaErrorClave = '';
        this.analiticaClaveVisible = false;
        V.panel(ACCESO, 'show');
        this.EnfocarClaveAnalitica();
        return undefined;
      },
      async ValidarAccesoAnaliticaVentas() {
        if (this.analiticaValidando) return;
        this.analiticaValidando = true;
        this.analiticaErrorClave = '';
        let valido = false;
        try {
          const servicio = global.NorvekStockSql;
          if (!servicio) throw new Error('No se cargó el servicio de validación administrativa.');
          const r = await servicio.validarAccesoInventario(this.analiticaClave);
          if (!r.valido) {
            this.analiticaErrorClave = r.mensaje || 'Contraseña incorrecta. Inténtalo nuevamente.';
          } else {
            valido = true;
            st().sesion.escribirTexto(FLAG, '1');
            this.analiticaAutorizada = true;
            this.analiticaClave = '';
          }
        } catch (e) {
          this.analiticaErrorClave = (e && e.message) || 'No se pudo validar el acceso.';
        } finally {
          this.analiticaValidando = false;
        }
        if (!valido) {
          await this.$nextTick();
          this.EnfocarClaveAnalitica(true);
          return;
        }
        const cerrado = ocultado(ACCESO);
        V.panel(ACCESO, 'hide');
        await Promise.all([esperar(ESPERA_TRAS_ACCESO_MS), cerrado]);
        this.AbrirAnaliticaVentas();
      },
      RestringirAccesoAnaliticaVentas() {
        const s = st();
        if (s) s.sesion.quitar(FLAG);
        this.analiticaAutorizada = false;
        this.analiticaVentas = null;
        this.analiticaMensaje = '';
        cargas++;
        this.analiticaCargando = false;
        V.panel(ANALISIS, 'hide');
      },
      AbrirAnaliticaVentas() {
        this.analiticaAutorizada = autorizada();
        if (!this.analiticaAutorizada) return this.SolicitarAccesoAnaliticaVentas();
        if (!this.analiticaVentasDesde || !this.analiticaVentasHasta) this.InicializarFechasAnaliticaVentas();
        this.analiticaVentasAlmacen = V.valorId('cboalmacenCargarVenta') || V.leer('gsCodAlmacen', '') || '0';
        V.panel(ANALISIS, 'show');
        return this.CargarAnaliticaVentas();
      },
      InicializarFechasAnaliticaVentas() {
        const hoy = new Date();
        const desde = new Date(hoy.getFullYear(), hoy.getMonth(), hoy.getDate() - 6, 12);
        this.analiticaVentasHasta = fechaLocal(hoy);
        this.analiticaVentasDesde = fechaLocal(desde);
      },
      CrearRangoFechasAnalitica(desde, hasta) {
        return A().crearRangoFechas(desde, hasta);
      },
      PrepararSerieAnalitica(items, campo = 'monto') {
        return A().prepararSerie(items, campo);
      },
      NormalizarNombreClienteAnalitica(valor) {
        return A().normalizarNombreCliente(valor);
      },
      EsClientesVariosAnalitica(valor) {
        return A().esClientesVarios(valor);
      },
      async CargarAnaliticaVentas() {
        if (!autorizada()) {
          this.analiticaAutorizada = false;
          return;
        }
        const turno = ++cargas;
        const vigente = () => turno === cargas;
        this.analiticaCargando = true;
        this.analiticaMensaje = '';
        try {
          const fechas = this.CrearRangoFechasAnalitica(this.analiticaVentasDesde, this.analiticaVentasHasta);
          const almacen = String(this.analiticaVentasAlmacen || '0');
          const dias = [];
          for (let i = 0; i < fechas.length; i += CONSULTAS_A_LA_VEZ) {
            const grupo = fechas.slice(i, i + CONSULTAS_A_LA_VEZ).map((fecha) =>
              this.consultarPedidos({ fecha, cliente: '', nrocliente: '', ncodalmacen: almacen, actualizarWhatsapp: false })
            );
            const respuestas = await Promise.all(grupo);
            if (!vigente()) return;
            for (const r of respuestas) dias.push(r.pedidos);
          }
          const resultado = A().agrupar(dias.flat(), fechas, lectores());
          const nombre = (this.almacenes || []).find((a) => a.codigo === almacen);
          // Frozen: the view only reads it, so it does not watch thousands of entries.
          this.analiticaVentas = Object.freeze(resultado);
          this.analiticaMensaje = resultado.ventas
            ? `Análisis generado con ${contar(resultado.ventas, 'venta emitida', 'ventas emitidas')} · ${(nombre && nombre.nombre) || 'almacén seleccionado'}.`
            : 'No se encontraron ventas emitidas en el rango seleccionado.';
        } catch (e) {
          if (!vigente()) return;
          // A failed load shows no figures: they would belong to another range or be partial.
          this.analiticaVentas = null;
          this.analiticaMensaje = (e && e.message) || 'No se pudo generar la analítica de ventas.';
          V.registrarLog('ERROR', 'Analítica de ventas', this.analiticaMensaje, 'CargarAnaliticaVentas');
        } finally {
          if (vigente()) this.analiticaCargando = false;
        }
      },
    },
  };

  global.NorvekPanelAnalitica = Object.freeze({ componente });
  if (typeof global.Vue === 'function') global.Vue.component('norvek-analitica', componente);
})(typeof window !== 'undefined' ? window : globalThis);

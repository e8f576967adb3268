// The equivalences dialog of a base product (inventory panel, "Ver equivalencias") as the
// component `norvek-equivalencias` (template `plantillaEquivalencias`,
// js/equivalencias/equivalencias.panel.html): products sold in other presentations that draw
// their stock from it. It opens on the window event `norvek:mostrar-equivalencias` while the
// inventory's access check (`comprobar-acceso`) lets it.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const Q = () => global.NorvekEquivalencias;
  const st = () => global.NorvekStorage;

  function mensajeDe(e, porDefecto) {
    return String((e && e.message) || porDefecto);
  }

  const componente = {
    template: '#plantillaEquivalencias',
    props: {
      comprobarAcceso: { type: Function, default: null },
    },
    data() {
      return {
        equivalenciasBase: { codigo: '', nombre: '' },
        equivalenciasCatalogo: [],
        equivalenciasLista: [],
        equivalenciasCargando: false,
        equivalenciasErrorLista: '',
        equivalenciasBusqueda: '',
        equivalenciasSeleccion: '',
        equivalenciasCantidad: '1',
        equivalenciasEstado: '',
        equivalenciasEstadoError: false,
        equivalenciasOcupado: false,
      };
    },
    computed: {
      equivalenciasCandidatos() {
        if (!Q()) return [];
        return Q().candidatos(this.equivalenciasCatalogo, {
          base: this.equivalenciasBase.codigo,
          relacionados: this.equivalenciasLista.map((e) => String(e.NCODPRODUCTO)),
          busqueda: this.equivalenciasBusqueda,
        });
      },
    },
    watch: {
      // A new candidate list says how many there are, replacing an older message.
      equivalenciasCandidatos(lista) {
        this.equivalenciasEstado = Q().estadoCandidatos(lista.length);
        this.equivalenciasEstadoError = false;
      },
    },
    mounted() {
      this._mostrar = (ev) => {
        const d = (ev && ev.detail) || {};
        if (typeof this.comprobarAcceso !== 'function' || !this.comprobarAcceso()) return;
        this.MostrarEquivalencias(d.producto, d.productos);
      };
      global.addEventListener('norvek:mostrar-equivalencias', this._mostrar);
      this.$el.addEventListener('hidden.bs.modal', () => {
        if (this._equivalenciasVolverInventario) V.panel('offcanvasInventario', 'show');
        this._equivalenciasVolverInventario = false;
      });
    },
    beforeDestroy() {
      global.removeEventListener('norvek:mostrar-equivalencias', this._mostrar);
    },
    methods: {
      MostrarEquivalencias(producto, productos) {
        if (!Q()) return;
        const s = st();
        const cache = s ? s.leerJson('productos', [], s.es.lista) : [];
        const stock = Array.isArray(productos) ? productos : [];
        this.equivalenciasBase = Q().productoBase(producto);
        this.equivalenciasCatalogo = Object.freeze(Q().catalogo(stock, cache));
        this.equivalenciasBusqueda = '';
        this.equivalenciasSeleccion = '';
        this.equivalenciasCantidad = '1';
        this.equivalenciasLista = [];
        this.equivalenciasEstado = Q().estadoCandidatos(this.equivalenciasCandidatos.length);
        this.equivalenciasEstadoError = false;
        // As with the product editor: the panel's focus trap would fight the dialog's, so the
        // panel steps aside and comes back when the dialog closes.
        const d = global.document;
        const inventario = d && d.getElementById('offcanvasInventario');
        this._equivalenciasVolverInventario = false;
        if (inventario && inventario.classList.contains('show')) {
          this._equivalenciasVolverInventario = true;
          inventario.addEventListener('hidden.bs.offcanvas', () => V.panel('modalEquivalenciasInventario', 'show'), { once: true });
          V.panel('offcanvasInventario', 'hide');
        } else {
          V.panel('modalEquivalenciasInventario', 'show');
        }
        return this.CargarEquivalencias();
      },
      async CargarEquivalencias() {
        const base = this.equivalenciasBase;
        const turno = (this._equivalenciasTurno = (this._equivalenciasTurno || 0) + 1);
        this.equivalenciasCargando = true;
        this.equivalenciasErrorLista = '';
        try {
          const valor = await Q().ejecutar(Q().registroBuscar(base));
          if (turno !== this._equivalenciasTurno) return;
          this.equivalenciasLista = Object.freeze(Q().equivalenciasDe(valor));
        } catch (e) {
          if (turno !== this._equivalenciasTurno) return;
          this.equivalenciasLista = [];
          this.equivalenciasErrorLista = mensajeDe(e, 'No se pudo procesar la equivalencia.');
        } finally {
          if (turno === this._equivalenciasTurno) this.equivalenciasCargando = false;
        }
      },
      EstadoEquivalencias(mensaje, error) {
        this.equivalenciasEstado = mensaje;
        this.equivalenciasEstadoError = Boolean(error);
      },
      UsuarioEquivalencias() {
        const s = st();
        return (s && s.leerTexto('nombrevendedor', '')) || '';
      },
      async RelacionarEquivalencia() {
        const c = this.equivalenciasCandidatos.find((x) => x.codigo === this.equivalenciasSeleccion);
        if (!c) return this.EstadoEquivalencias('Selecciona un producto existente.', true);
        const leida = Q().leerCantidad(this.equivalenciasCantidad);
        if (leida.error) return this.EstadoEquivalencias(leida.error, true);
        const base = this.equivalenciasBase;
        this.equivalenciasOcupado = true;
        this.EstadoEquivalencias('Relacionando producto existente…', false);
        try {
          await Q().ejecutar(Q().registroAccion('INSERTAR', { base, candidato: c, cantidad: leida.cantidad, usuario: this.UsuarioEquivalencias() }));
          this.equivalenciasBusqueda = '';
          this.equivalenciasCantidad = '1';
          await this.CargarEquivalencias();
        } catch (e) {
          this.EstadoEquivalencias(mensajeDe(e, 'No se pudo procesar la equivalencia.'), true);
        } finally {
          this.equivalenciasOcupado = false;
        }
        return undefined;
      },
      EtiquetaCandidatoEquivalencia(c) {
        return Q().etiquetaCandidato(c);
      },
      NombreEquivalencia(e) {
        return String((e && e.CDESPRODUCTO) || '').trim() || 'Producto existente';
      },
      CantidadEquivalencia(e) {
        return Q().cantidadTexto(e && e.NCANTIDAD);
      },
      CandidatoDeEquivalencia(e) {
        return this.equivalenciasCatalogo.find((c) => c.codigo === String(e.NCODPRODUCTO).trim()) || null;
      },
      async EditarEquivalencia(e) {
        const D = global.NorvekDialog;
        if (!D) return;
        const actual = Number(e.NCANTIDAD);
        const valor = await D.solicitarTexto({
          titulo: 'Editar equivalencia',
          mensaje: `Cantidad de “${this.NombreEquivalencia(e)}” por cada producto base:`,
          valor: Number.isFinite(actual) && String(e.NCANTIDAD ?? '').trim() !== '' ? String(actual) : '1',
          placeholder: 'Ej. 2',
          confirmarTexto: 'Guardar',
          inputType: 'text',
        });
        if (valor === null || valor === undefined) return;
        const leida = Q().leerCantidad(valor);
        if (leida.error) {
          this.EstadoEquivalencias(leida.error, true);
          return;
        }
        const base = this.equivalenciasBase;
        try {
          await Q().ejecutar(
            Q().registroAccion('EDITAR', { base, equivalencia: e, candidato: this.CandidatoDeEquivalencia(e), cantidad: leida.cantidad, usuario: this.UsuarioEquivalencias() })
          );
          await this.CargarEquivalencias();
        } catch (err) {
          this.EstadoEquivalencias(mensajeDe(err, 'No se pudo procesar la equivalencia.'), true);
        }
      },
      async EliminarEquivalencia(e) {
        const D = global.NorvekDialog;
        if (!D) return;
        const base = this.equivalenciasBase;
        const si = await D.confirmar({
          titulo: 'Eliminar equivalencia',
          mensaje: `¿Deseas quitar “${this.NombreEquivalencia(e)}” de las equivalencias de este producto?`,
          confirmarTexto: 'Eliminar',
          peligro: true,
        });
        // The dialog may have moved to another product while the question was open.
        if (!si || this.equivalenciasBase !== base) return;
        try {
          await Q().ejecutar(
            Q().registroAccion('ELIMINAR', { base, equivalencia: e, candidato: this.CandidatoDeEquivalencia(e), cantidad: e.NCANTIDAD, usuario: this.UsuarioEquivalencias() })
          );
          await this.CargarEquivalencias();
        } catch (err) {
          this.EstadoEquivalencias(mensajeDe(err, 'No se pudo procesar la equivalencia.'), true);
        }
      },
    },
  };

  global.NorvekPanelEquivalencias = Object.freeze({ componente });
  if (typeof global.Vue === 'function') global.Vue.component('norvek-equivalencias', componente);
})(typeof window !== 'undefined' ? window : globalThis);

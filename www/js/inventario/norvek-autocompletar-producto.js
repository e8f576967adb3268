// The product search field with its suggestion list, shared by the inventory search and the
// kardex request: ranked suggestions, arrow keys, Enter, Escape that closes only the list.
// The owner keeps the text (v-model) and the catalog; this component only shows and picks.
(function (global) {
  'use strict';

  const LIMITE_CON_CODIGO = 50;

  // Suggestions for `termino`: by name ranking (NorvekInventario), or by code and name in
  // catalog order when the field takes "code - name".
  function filtrar(lista, termino, conCodigo) {
    const catalogo = lista || [];
    if (!conCodigo) {
      const I = global.NorvekInventario;
      return I ? I.filtrarNombres(catalogo, termino) : [];
    }
    const q = String(termino || '').trim().toLocaleUpperCase('es');
    const out = [];
    for (const p of catalogo) {
      if (out.length >= LIMITE_CON_CODIGO) break;
      if (!q || `${p.codigo} ${p.nombre}`.toLocaleUpperCase('es').includes(q)) out.push(p);
    }
    return out;
  }

  // What a suggestion shows, and what the field holds once it is picked.
  function texto(producto, conCodigo) {
    return conCodigo ? `${producto.codigo} - ${producto.nombre}` : producto.nombre;
  }

  // The highlighted row after an arrow key: around the list, -1 when there is none.
  function mover(indice, delta, cantidad) {
    if (!cantidad) return -1;
    const desde = indice < 0 && delta < 0 ? 0 : indice;
    return (((desde + delta) % cantidad) + cantidad) % cantidad;
  }

  // The suggestion Enter picks: the highlighted one of an open list, else none.
  function elegida(abiertas, indice, sugerencias) {
    return (abiertas && indice >= 0 && sugerencias[indice]) || null;
  }

  const ESPERA_FILTRO_MS = 80;
  const ESPERA_CIERRE_MS = 120;

  const plantilla = `
<div class="position-relative">
  <label class="form-label small mb-0" :for="idCampo">{{ etiqueta }}</label>
  <input :id="idCampo" type="search" class="form-control" :placeholder="placeholder" autocomplete="off" v-model="campo"
         @focus="enfocar" @input="escribir($event.target.value)" @blur="cerrarLuego"
         @keydown.down.prevent="moverA(1)" @keydown.up.prevent="moverA(-1)" @keydown.enter.prevent="confirmar" @keydown.esc.prevent="escape">
  <ul :id="idLista" class="list-group position-absolute w-100 shadow" :style="{ zIndex: 1060, maxHeight: alto + 'px', overflowY: 'auto' }" v-show="abiertas">
    <li v-for="(p, i) in sugerencias" :key="p.codigo" class="list-group-item list-group-item-action" :class="{ active: i === indice }" @mousedown.prevent="seleccionar(p)">{{ textoDe(p) }}</li>
    <li v-if="!sugerencias.length && !cargando" class="list-group-item text-muted">No se encontraron productos con ese nombre.</li>
  </ul>
  <div class="form-text">{{ ayuda }}</div>
</div>`;

  const componente = {
    template: plantilla,
    props: {
      value: { type: String, default: '' },
      // The catalog rows ({ codigo, nombre }); null while there is none (the list empties).
      lista: { type: Array, default: null },
      cargando: { type: Boolean, default: false },
      idCampo: { type: String, required: true },
      idLista: { type: String, required: true },
      etiqueta: { type: String, default: 'Producto' },
      placeholder: { type: String, default: '' },
      ayuda: { type: String, default: '' },
      alto: { type: Number, default: 320 },
      conCodigo: { type: Boolean, default: false },
      // The focus opens the list when the field has text.
      abrirAlEnfocar: { type: Boolean, default: false },
      // A field low in its panel: the opened list is scrolled into sight.
      desplazar: { type: Boolean, default: false },
    },
    data() {
      return { sugerencias: [], abiertas: false, indice: -1 };
    },
    computed: {
      campo: {
        get() {
          return this.value;
        },
        set(v) {
          this.$emit('input', v);
        },
      },
    },
    watch: {
      lista(nueva) {
        if (nueva) this.filtrar(this.value);
        else {
          this.sugerencias = [];
          this.indice = -1;
        }
      },
      abiertas(abiertas) {
        if (abiertas) this.verLista();
      },
      sugerencias() {
        if (this.abiertas) this.verLista();
      },
    },
    beforeDestroy() {
      global.clearTimeout(this._filtro);
      global.clearTimeout(this._cierre);
    },
    methods: {
      textoDe(p) {
        return texto(p, this.conCodigo);
      },
      filtrar(termino) {
        this.sugerencias = filtrar(this.lista, termino, this.conCodigo);
        this.indice = this.sugerencias.length ? 0 : -1;
      },
      // The owner loads its catalog on `enfocar`; one already loaded is filtered at once.
      enfocar() {
        if (this.abrirAlEnfocar && this.value.trim()) this.abiertas = true;
        if (this.lista && !this.cargando) this.filtrar(this.value);
        this.$emit('enfocar');
      },
      escribir(termino) {
        this.abiertas = Boolean(String(termino || '').trim());
        global.clearTimeout(this._filtro);
        this._filtro = global.setTimeout(() => this.filtrar(termino), ESPERA_FILTRO_MS);
        this.$emit('buscar', termino);
      },
      seleccionar(p) {
        if (!p) return;
        this.$emit('input', this.textoDe(p));
        this.$emit('seleccionar', p);
        this.cerrar();
      },
      moverA(delta) {
        const n = this.sugerencias.length;
        if (!n) return;
        this.abiertas = true;
        this.indice = mover(this.indice, delta, n);
      },
      // Enter picks the highlighted suggestion; with none, the owner acts on the text.
      confirmar() {
        const p = elegida(this.abiertas, this.indice, this.sugerencias);
        if (p) this.seleccionar(p);
        else this.$emit('confirmar');
      },
      cerrar() {
        this.abiertas = false;
        this.indice = -1;
      },
      // Escape closes the open suggestions and nothing else; with none open it reaches the panel.
      escape(evento) {
        if (!this.abiertas) return;
        if (evento) evento.stopPropagation();
        this.cerrar();
      },
      // A click on a suggestion lands before the list closes.
      cerrarLuego() {
        global.clearTimeout(this._cierre);
        this._cierre = global.setTimeout(() => this.cerrar(), ESPERA_CIERRE_MS);
      },
      verLista() {
        if (!this.desplazar) return;
        this.$nextTick(() => {
          const el = global.document && global.document.getElementById(this.idLista);
          if (el && el.offsetParent && typeof el.scrollIntoView === 'function') el.scrollIntoView({ block: 'nearest' });
        });
      },
    },
  };

  global.NorvekAutocompletarProducto = Object.freeze({ filtrar, texto, mover, elegida, componente });
  if (typeof global.Vue === 'function') global.Vue.component('norvek-autocompletar-producto', componente);
})(typeof window !== 'undefined' ? window : globalThis);

// Root view: the product dialog of the inventory panel (new or edited product with its family,
// price, barcode, stock control and picture).
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const st = () => global.NorvekStorage;
  const B = () => global.NorvekBackend;

  function normalizar(t) {
    return String(t ?? '')
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .trim()
      .toLocaleUpperCase('es');
  }

  function familias() {
    const s = st();
    const lista = (s ? s.leerJson('ListaFamilias', [], s.es.lista) : [])
      .filter((f) => f && typeof f === 'object')
      .map((f) => ({ codigo: String(f.NCODFAMILIA ?? '').trim(), nombre: String(f.CFAMILIADESC ?? '').trim() }))
      .filter((f) => f.codigo || f.nombre)
      .map((f) => ({ codigo: f.codigo || f.nombre, nombre: f.nombre || `Familia ${f.codigo}` }))
      .sort((a, b) => a.nombre.localeCompare(b.nombre, 'es'));
    return lista.length ? lista : [{ codigo: '0', nombre: 'SIN FAMILIA' }];
  }

  // The family a typed text names: its code, its name, or "code - name".
  function familiaDe(lista, texto) {
    const t = normalizar(texto);
    if (!t) return null;
    return lista.find((f) => [f.codigo, f.nombre, `${f.codigo} - ${f.nombre}`].some((v) => normalizar(v) === t)) || null;
  }

  // The inventory area's lock covers its dialogs too.
  function bloqueado(vm) {
    return typeof vm.InventarioDesbloqueado === 'function' && !vm.InventarioDesbloqueado();
  }

  function siControla(flag) {
    return !['0', 'false', 'no'].includes(String(flag ?? '').trim().toLowerCase());
  }

  V.registrar('editor-producto', {
    data() {
      return {
        productoEditor: { codigo: '0', nombre: '', precio: '', familia: '', cantidad: '', barras: '', imagen: '', controla: false },
        productoFamilias: [],
        productoTitulo: 'Nuevo producto',
        productoFamiliaInvalida: false,
        productoGuardando: false,
      };
    },
    computed: {
      productoNotaStock() {
        return this.productoEditor.controla ? 'Este producto valida stock (1).' : 'Este producto no valida stock (0).';
      },
    },
    mounted() {
      const d = global.document;
      const modal = d && d.getElementById('productModal');
      if (modal) {
        modal.addEventListener('hidden.bs.modal', () => {
          // Stepping aside for the scanner is not leaving the dialog.
          if (this._productoEscaneando) return;
          if (this._productoVolverInventario) V.panel('offcanvasInventario', 'show');
          this._productoVolverInventario = false;
        });
      }
      const A = global.NorvekAssets;
      const vista = d && d.getElementById('imgProductoPreview');
      if (vista && A && typeof A.usarFallbackAlFallar === 'function') A.usarFallbackAlFallar(vista);
    },
    methods: {
      Editarproduct(ncodigo, ncantidad, nprecio, nfamilia, ccodbarras, cimagen, controlaStockProducto) {
        if (bloqueado(this)) return;
        this.productoFamilias = familias();
        const nuevo = !String(ncodigo || '').trim();
        let codigo = '0';
        let nombre = '';
        if (!nuevo) {
          const texto = String(ncodigo);
          const guion = texto.indexOf('-');
          codigo = (guion < 0 ? texto : texto.slice(0, guion)).trim();
          nombre = guion < 0 ? '' : texto.slice(guion + 1);
        }
        const familia = this.productoFamilias.find((f) => f.codigo === String(nfamilia ?? '')) || this.productoFamilias[0];
        const A = global.NorvekAssets;
        const imagen = !nuevo && A && A.esReferenciaImagen && A.esReferenciaImagen(cimagen) ? A.resolverImagenProducto(cimagen) : '';
        const d = global.document;
        // A new picture may fail to load and fall back again.
        const vista = d && d.getElementById('imgProductoPreview');
        if (vista && vista.dataset) vista.dataset.norvekFallbackAplicado = '0';
        const resultado = d && d.getElementById('uploadResult');
        if (resultado) resultado.replaceChildren();
        // The picture upload's target is the product being edited ("0" for a new one).
        V.fijarValorId('txtcodprodinventory', codigo);
        this.productoTitulo = nuevo ? 'Nuevo producto' : 'Editar producto';
        this.productoEditor = {
          codigo,
          nombre,
          precio: nuevo ? '' : String(nprecio ?? ''),
          familia: `${familia.codigo} - ${familia.nombre}`,
          cantidad: nuevo ? '' : String(ncantidad ?? ''),
          barras: nuevo ? '' : String(ccodbarras ?? ''),
          imagen,
          controla: nuevo ? false : siControla(controlaStockProducto),
        };
        this.productoFamiliaInvalida = false;
        // Two Bootstrap focus traps would fight over the fields: the panel closes first and
        // comes back when the dialog is dismissed without saving.
        const inventario = d && d.getElementById('offcanvasInventario');
        this._productoVolverInventario = false;
        if (inventario && inventario.classList.contains('show')) {
          this._productoVolverInventario = true;
          inventario.addEventListener('hidden.bs.offcanvas', () => V.panel('productModal', 'show'), { once: true });
          V.panel('offcanvasInventario', 'hide');
        } else {
          V.panel('productModal', 'show');
        }
      },
      // The camera reads the barcode into the field. The dialog steps aside while the scanner
      // is open, since two open dialogs would fight over the focus, and comes back after it.
      EscanearBarrasProducto() {
        const d = global.document;
        const modal = d && d.getElementById('productModal');
        const escaner = d && d.getElementById('modalScanner');
        if (!modal || !escaner || typeof this.startScannerForInput !== 'function') return;
        const volver = () => {
          this._productoEscaneando = false;
          V.panel('productModal', 'show');
        };
        this._productoEscaneando = true;
        modal.addEventListener(
          'hidden.bs.modal',
          async () => {
            escaner.addEventListener('hidden.bs.modal', volver, { once: true });
            let abierto = false;
            try {
              abierto = await this.startScannerForInput('txtcodbarras');
            } finally {
              if (!abierto) {
                escaner.removeEventListener('hidden.bs.modal', volver);
                volver();
              }
            }
          },
          { once: true }
        );
        V.panel('productModal', 'hide');
      },
      // The picture shown after an upload: the upload writes the preview's address itself.
      ImagenProductoCargada(ev) {
        const src = ev && ev.target ? ev.target.getAttribute('src') : null;
        if (src && src !== this.productoEditor.imagen) this.productoEditor.imagen = src;
      },
      SeleccionarFamiliaProducto(termino) {
        this.productoFamiliaInvalida = Boolean(String(termino || '').trim()) && !familiaDe(this.productoFamilias, termino);
      },
      async guardarproductonew() {
        if (bloqueado(this) || this.productoGuardando) return;
        const p = this.productoEditor;
        const familia = familiaDe(this.productoFamilias, p.familia);
        if (!familia) {
          this.productoFamiliaInvalida = true;
          const el = global.document && global.document.getElementById('productoFamilia');
          if (el) el.focus();
          V.alertar('Selecciona una familia válida del autocompletado.', 'Producto');
          return;
        }
        const limpio = (v) => B().limpiarValorUsuario(String(v ?? '').trim());
        this.productoGuardando = true;
        try {
          const parametros = [limpio(p.codigo) || '0', limpio(p.nombre), limpio(p.precio), limpio(familia.nombre) || 'SIN FAMILIA', p.controla ? '1' : '0'].join('|');
          const r = await this.EjecutarProducto('spINVPRODUCTOSCSVWEBv2', parametros, 'No se pudo guardar el producto');
          const rpta = String((r && r.Rpta) ?? '').trim();
          if (!rpta) throw new Error('El servidor no devolvió el código del producto guardado.');
          // The product exists from here on: a refused barcode then a second "Guardar" must
          // update it, not create another one.
          const codigo = rpta.split(/[|¬]/)[0].trim();
          if (codigo) {
            p.codigo = codigo;
            V.fijarValorId('txtcodprodinventory', codigo);
            if (typeof this.RecordarNombreInventario === 'function') this.RecordarNombreInventario(codigo, limpio(p.nombre));
          }
          await this.EjecutarProducto('spINVPRODUCTOSbarrasCSVWEB', `${rpta}|${limpio(p.barras)}|`, 'No se pudo guardar el código de barras');
          V.avisar('Producto', `Producto guardado. Validar stock: ${p.controla ? 'Sí (1)' : 'No (0)'}.`, 'success');
          // The panel comes back (and lists its stock again as it opens).
          const volver = this._productoVolverInventario;
          V.panel('productModal', 'hide');
          if (!volver && typeof this.ConsultaStockAdmin === 'function') this.ConsultaStockAdmin();
          const venta = global.NorvekVenta;
          if (venta) {
            if (typeof venta.ListarPrecios === 'function') venta.ListarPrecios();
            if (typeof venta.ListarPreciosTodos === 'function') venta.ListarPreciosTodos();
          }
        } catch (e) {
          V.alertar((e && e.message) || 'No se pudo guardar el producto.', 'Producto');
        } finally {
          this.productoGuardando = false;
        }
      },
      async EjecutarProducto(procedimiento, parametros, textoHttp) {
        let r;
        try {
          r = await B().ejecutar(procedimiento, parametros, { token: (st() && st().leerTexto('gsempresaglobal', '')) || '' });
        } catch (e) {
          if (e && e.status !== undefined && !e.respuestaInvalida) throw new Error(`${textoHttp} (HTTP ${e.status}).`);
          throw e;
        }
        if (B().esRechazo(r)) throw new Error(B().mensajeRechazo(r, 'No se pudo guardar el producto.'));
        return r;
      },
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

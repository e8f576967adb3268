// The 50 × 25 mm label designer as the component `norvek-etiquetas` (template
// `plantillaEtiquetas`, js/impresion/etiquetas.panel.html): code and text blocks placed in
// percentages of the label, dragged and resized on a 2:1 preview, the layout remembered on this
// device, and the label print through the serial printer transport. Opened from a stock row
// through the view's AbrirEtiquetaQr; the ticket printer's settings are asked for with
// `abrir-ticketera`.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const E = () => global.NorvekEtiquetaComandos;
  const doc = () => global.document;
  const CLAVE_DISENO = 'norvekEtiquetaDiseno';
  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);
  const RUTA_JSBARCODE = 'vendor/jsbarcode/JsBarcode.all.min.js';
  const RUTA_QR = 'vendor/qrcode-generator/qrcode.js';
  const LADO_MINIMO_QR_PX = 30;

  function ajustes() {
    return global.NorvekSettings || {};
  }

  function mensaje(error, defecto) {
    if (typeof error === 'string' && error) return error;
    return (error && error.message) || defecto;
  }

  function acotar(n, minimo, maximo) {
    return Math.min(maximo, Math.max(minimo, n));
  }

  function redondear(n) {
    // eslint-disable-next-line no-restricted-syntax -- positions in percent of the label, not money
    return Math.round(n * 100) / 100;
  }

  // Room kept between the bottom of the code and the text under it, in percent of the height.
  const HUECO_TEXTO = 2;
  const TEXTO_Y_MAX = 90;

  // A size or format change never lays the code over the text under it: the text goes below the
  // code and, when there is no room left there, the code moves up to make room.
  function separarTextoDelCodigo(d) {
    const arriba = d.posCodigo.y;
    const abajo = arriba + d.dimCodigo.alto;
    if (d.posTexto.y < arriba) return d;
    let textoY = Math.max(d.posTexto.y, abajo + HUECO_TEXTO);
    let codigoY = arriba;
    if (textoY > TEXTO_Y_MAX) {
      textoY = TEXTO_Y_MAX;
      codigoY = Math.max(0, TEXTO_Y_MAX - HUECO_TEXTO - d.dimCodigo.alto);
    }
    return { ...d, posCodigo: { ...d.posCodigo, y: redondear(codigoY) }, posTexto: { ...d.posTexto, y: redondear(textoY) } };
  }

  function leerDiseno() {
    const s = global.NorvekStorage;
    const guardado = s ? s.leerJson(CLAVE_DISENO, null) : null;
    const d = E().normalizarDiseno(guardado);
    if (!guardado || typeof guardado.texto !== 'string') d.texto = String(ajustes().LABEL_DEFAULT_TEXT || '');
    return d;
  }

  // Barcode and QR drawing libraries load on first use, so the sale screen starts without them.
  function cargarLibreria(ruta, nombre) {
    if (global[nombre]) return Promise.resolve(global[nombre]);
    return V.cargarScript(ruta).then(() => global[nombre] || null, () => null);
  }

  const componente = {
    template: '#plantillaEtiquetas',
    data() {
      return {
        etiquetaQrProducto: { codigoProducto: '', nombre: '' },
        etiquetaQrContenido: '',
        etiquetaQrCantidad: 1,
        etiquetaQrFormato: 'barras',
        etiquetaQrDiseno: E() ? { ...E().DISENO_DEFAULT } : {},
        etiquetaQrImprimiendo: false,
        etiquetaQrEstadoConexion: '',
        etiquetaQrImagen: '',
      };
    },
    computed: {
      etiquetaQrBotonImprimir() {
        return this.etiquetaQrImprimiendo ? 'Imprimiendo…' : `Imprimir ${this.etiquetasContadas()}`;
      },
      // An empty text prints the default label text, so the preview shows it too.
      textoEtiquetaQrVista() {
        return String(this.etiquetaQrDiseno.texto || '').trim() || String(ajustes().LABEL_DEFAULT_TEXT || '');
      },
      estiloCodigoEtiquetaQr() {
        const d = this.etiquetaQrDiseno;
        return { left: d.posCodigo.x + '%', top: d.posCodigo.y + '%', width: d.dimCodigo.ancho + '%', height: d.dimCodigo.alto + '%' };
      },
      estiloTextoEtiquetaQr() {
        const d = this.etiquetaQrDiseno;
        return {
          left: d.posTexto.x + '%',
          top: d.posTexto.y + '%',
          fontFamily: d.fuente === 'compacta' ? '"Courier New", monospace' : 'Arial, sans-serif',
          // The size it prints at, in hundredths of the label's height (the box is a size container).
          fontSize: (d.perfilImpresora === 'escpos' ? (d.tamano === 2 ? 24 : 12) : E().medidasTextoEtiqueta(this.textoEtiquetaQrVista, d).alto) + 'cqh',
          fontWeight: d.negrita ? 700 : 400,
        };
      },
    },
    methods: {
      AbrirEtiquetaQr(producto) {
        const p = producto && typeof producto === 'object' ? producto : {};
        const codigo = String(p.codigoProducto ?? p.ncodproducto ?? p.NCODPRODUCTO ?? p.ncodigo ?? '').trim();
        const nombre = String(p.cdescripcion || p.cproducto || p.nombre || '').trim();
        if (!codigo || !nombre || !E()) {
          V.alertar('El producto necesita código y nombre para generar el QR.', 'Imprimir etiqueta QR');
          return;
        }
        this.etiquetaQrProducto = { codigoProducto: codigo, nombre };
        this.etiquetaQrContenido = codigo + String(ajustes().LABEL_CONTENT_SUFFIX || '');
        this.etiquetaQrCantidad = 1;
        this.CargarDisenoEtiquetaQr();
        this.etiquetaQrFormato = this.EsCodigoBarrasValido(this.etiquetaQrContenido) ? 'barras' : 'qr';
        this.etiquetaQrEstadoConexion =
          V.leer('norvekUsarBluetooth') === 'true'
            ? 'Ticketera Bluetooth configurada. Etiqueta preparada para Xprinter T361U (TSPL).'
            : 'Aún no hay una ticketera Bluetooth configurada.';
        V.panel('modalEtiquetaQrInventario', 'show');
        return this.ActualizarPreviewEtiquetaQr();
      },
      ContenidoEtiquetaQr() {
        return String(this.etiquetaQrContenido || '').trim();
      },
      EsCodigoBarrasValido(valor) {
        return E().esCodigoBarrasValido(valor);
      },
      cantidadEtiquetaQr() {
        return E() ? E().copias(this.etiquetaQrCantidad) : 1;
      },
      etiquetasContadas(n = this.cantidadEtiquetaQr()) {
        return contar(n, 'etiqueta', 'etiquetas');
      },
      CargarDisenoEtiquetaQr() {
        this.etiquetaQrDiseno = leerDiseno();
      },
      GuardarDisenoEtiquetaQr() {
        const d = E().normalizarDiseno(this.etiquetaQrDiseno);
        d.texto = String(this.etiquetaQrDiseno.texto || '').slice(0, 32);
        this.etiquetaQrDiseno = d;
        const s = global.NorvekStorage;
        if (s) s.escribirJson(CLAVE_DISENO, d);
      },
      CambiarContenidoEtiquetaQr() {
        if (this.etiquetaQrFormato === 'barras' && !this.EsCodigoBarrasValido(this.ContenidoEtiquetaQr())) {
          this.etiquetaQrFormato = 'qr';
          return this.CambiarFormatoEtiquetaQr();
        }
        return this.ActualizarPreviewEtiquetaQr();
      },
      CambiarFormatoEtiquetaQr() {
        if (this.etiquetaQrFormato === 'barras' && !this.EsCodigoBarrasValido(this.ContenidoEtiquetaQr())) {
          this.etiquetaQrFormato = 'qr';
          this.etiquetaQrEstadoConexion = 'El código no cabe o tiene caracteres no válidos para barras de 50 mm; se usará QR.';
        }
        return this.ActualizarTamanoCodigoEtiquetaQr();
      },
      ActualizarTamanoCodigoEtiquetaQr() {
        const d = this.etiquetaQrDiseno;
        const escala = acotar(Number(d.escalaCodigo) || 2, 1, 3);
        const dim = E().dimensionesCodigo(this.etiquetaQrFormato, escala);
        this.etiquetaQrDiseno = separarTextoDelCodigo({
          ...d,
          escalaCodigo: escala,
          dimCodigo: dim,
          posCodigo: { x: Math.min(d.posCodigo.x, 100 - dim.ancho), y: Math.min(d.posCodigo.y, 100 - dim.alto) },
        });
        this.GuardarDisenoEtiquetaQr();
        return this.ActualizarPreviewEtiquetaQr();
      },
      async ActualizarPreviewEtiquetaQr() {
        const contenido = this.ContenidoEtiquetaQr();
        await this.$nextTick();
        if (this.etiquetaQrFormato === 'qr') {
          const qrcode = await cargarLibreria(RUTA_QR, 'qrcode');
          this.etiquetaQrImagen = '';
          if (!qrcode || !contenido) return;
          try {
            // Byte mode over UTF-8, as the printers receive it.
            qrcode.stringToBytes = qrcode.stringToBytesFuncs['UTF-8'];
            const qr = qrcode(0, 'L');
            qr.addData(contenido, 'Byte');
            qr.make();
            this.etiquetaQrImagen = qr.createDataURL(4, 0);
          } catch (error) {
            V.registrarLog('ADVERTENCIA', 'Vista previa del QR', mensaje(error, 'Sin detalle'), 'ActualizarPreviewEtiquetaQr');
          }
          return;
        }
        const JsBarcode = await cargarLibreria(RUTA_JSBARCODE, 'JsBarcode');
        await this.$nextTick();
        const svg = doc().getElementById('etiquetaQrBarras');
        if (!JsBarcode || !svg || !contenido) return;
        try {
          JsBarcode(svg, contenido, {
            format: 'CODE128',
            width: contenido.length <= 15 ? 1.8 : 1.2,
            height: 28 + 24 * this.etiquetaQrDiseno.escalaCodigo,
            margin: 0,
            displayValue: false,
          });
          svg.setAttribute('preserveAspectRatio', 'none');
        } catch (error) {
          V.registrarLog('ADVERTENCIA', 'Vista previa del código de barras', mensaje(error, 'Sin detalle'), 'ActualizarPreviewEtiquetaQr');
        }
      },
      // elemento: "codigo" or "texto".
      IniciarArrastreEtiquetaQr(evento, elemento) {
        const caja = doc().getElementById('etiquetaQrLienzo');
        const bloque = evento.currentTarget;
        if (!caja || !bloque || evento.button > 0) return;
        evento.preventDefault();
        const r = caja.getBoundingClientRect();
        const b = bloque.getBoundingClientRect();
        const agarreX = evento.clientX - b.left;
        const agarreY = evento.clientY - b.top;
        const mover = (ev) => {
          const d = this.etiquetaQrDiseno;
          let x = ((ev.clientX - agarreX - r.left) / r.width) * 100;
          let y = ((ev.clientY - agarreY - r.top) / r.height) * 100;
          if (elemento === 'texto') {
            this.etiquetaQrDiseno = { ...d, posTexto: { x: redondear(acotar(x, 0, 90)), y: redondear(acotar(y, 0, 90)) } };
          } else {
            x = acotar(x, 0, 100 - d.dimCodigo.ancho);
            y = acotar(y, 0, 100 - d.dimCodigo.alto);
            this.etiquetaQrDiseno = { ...d, posCodigo: { x: redondear(x), y: redondear(y) } };
          }
        };
        this.seguirPuntero(mover);
      },
      IniciarRedimensionEtiquetaQr(evento) {
        const caja = doc().getElementById('etiquetaQrLienzo');
        if (!caja || evento.button > 0) return;
        evento.preventDefault();
        evento.stopPropagation();
        const r = caja.getBoundingClientRect();
        const inicio = { x: evento.clientX, y: evento.clientY, dim: { ...this.etiquetaQrDiseno.dimCodigo } };
        const mover = (ev) => {
          const d = this.etiquetaQrDiseno;
          let ancho = inicio.dim.ancho + ((ev.clientX - inicio.x) / r.width) * 100;
          let alto = inicio.dim.alto + ((ev.clientY - inicio.y) / r.height) * 100;
          if (this.etiquetaQrFormato === 'qr') {
            const lado = Math.max(LADO_MINIMO_QR_PX, Math.min((ancho / 100) * r.width, (alto / 100) * r.height));
            ancho = (lado / r.width) * 100;
            alto = (lado / r.height) * 100;
          }
          ancho = acotar(ancho, 18, 100 - d.posCodigo.x);
          alto = acotar(alto, 18, 100 - d.posCodigo.y);
          this.etiquetaQrDiseno = { ...d, dimCodigo: { ancho: redondear(ancho), alto: redondear(alto) } };
        };
        this.seguirPuntero(mover);
      },
      // Pointer moves anywhere on the page until release, which saves the design.
      seguirPuntero(mover) {
        const soltar = () => {
          doc().removeEventListener('pointermove', mover);
          doc().removeEventListener('pointerup', soltar);
          doc().removeEventListener('pointercancel', soltar);
          this.GuardarDisenoEtiquetaQr();
        };
        doc().addEventListener('pointermove', mover);
        doc().addEventListener('pointerup', soltar);
        doc().addEventListener('pointercancel', soltar);
      },
      RestablecerPosicionEtiquetaQr() {
        const qr = this.etiquetaQrFormato === 'qr';
        // The QR of scale 2 is 72 % high: it starts at 2 % so that it ends above the text at 76 %.
        this.etiquetaQrDiseno = {
          ...this.etiquetaQrDiseno,
          posCodigo: { x: 12, y: qr ? 2 : 8 },
          escalaCodigo: 2,
          dimCodigo: qr ? { ancho: 38, alto: 72 } : { ancho: 62, alto: 42 },
          posTexto: { x: 15, y: 76 },
        };
        this.GuardarDisenoEtiquetaQr();
        return this.ActualizarPreviewEtiquetaQr();
      },
      async ConectarTicketeraEtiquetaQr() {
        const BT = global.NorvekBluetooth;
        if (!BT || typeof BT.asegurarConexion !== 'function') {
          this.etiquetaQrEstadoConexion = 'El administrador Bluetooth no está disponible.';
          return;
        }
        this.etiquetaQrEstadoConexion = 'Conectando con la ticketera…';
        try {
          await BT.asegurarConexion();
          this.etiquetaQrEstadoConexion = 'Ticketera conectada. Ya puedes imprimir las etiquetas.';
        } catch (error) {
          this.etiquetaQrEstadoConexion = mensaje(error, 'No se pudo conectar la ticketera.');
        }
      },
      AbrirConfiguracionTicketeraEtiquetaQr() {
        this.$emit('abrir-ticketera');
      },
      async ImprimirEtiquetaQr() {
        if (this.etiquetaQrImprimiendo || !this.etiquetaQrProducto.codigoProducto || !this.ContenidoEtiquetaQr()) return;
        const n = this.cantidadEtiquetaQr();
        this.etiquetaQrCantidad = n;
        const BT = global.NorvekBluetooth;
        if (!BT || typeof BT.imprimirEtiquetaCodigo !== 'function') {
          V.alertar('La impresión de etiquetas por Bluetooth no está disponible.', 'Imprimir etiqueta');
          return;
        }
        this.etiquetaQrImprimiendo = true;
        this.etiquetaQrEstadoConexion = `Enviando ${this.etiquetasContadas(n)} a la ticketera…`;
        try {
          const d = this.etiquetaQrDiseno;
          await BT.imprimirEtiquetaCodigo(this.ContenidoEtiquetaQr(), d.texto, n, this.etiquetaQrFormato, {
            fuente: d.fuente,
            tamano: d.tamano,
            negrita: d.negrita,
            escalaCodigo: d.escalaCodigo,
            perfilImpresora: d.perfilImpresora,
            posCodigo: d.posCodigo,
            dimCodigo: d.dimCodigo,
            posTexto: d.posTexto,
          });
          this.GuardarDisenoEtiquetaQr();
          this.etiquetaQrEstadoConexion = `${contar(n, 'etiqueta enviada', 'etiquetas enviadas')} correctamente.`;
        } catch (error) {
          this.etiquetaQrEstadoConexion = mensaje(error, 'No se pudo imprimir la etiqueta.');
        } finally {
          this.etiquetaQrImprimiendo = false;
        }
      },
    },
  };

  global.NorvekPanelEtiquetas = Object.freeze({ componente });
  if (typeof global.Vue === 'function') global.Vue.component('norvek-etiquetas', componente);
})(typeof window !== 'undefined' ? window : globalThis);

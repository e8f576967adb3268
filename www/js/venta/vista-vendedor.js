// Root view: the seller of the sale. The register's sellers for the selector, the chosen one
// remembered, and the lookup of a seller's code by name that EMITIR makes before each sale.
(function (global) {
  'use strict';

  const V = global.NorvekVista;
  if (!V) return;
  const doc = () => global.document;
  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);
  const leer = (clave) => String(V.leer(clave, '') ?? '');
  const escribir = (clave, valor) => global.NorvekStorage && global.NorvekStorage.escribirTexto(clave, valor);

  function textoOpcion(sel) {
    const op = sel && sel.selectedIndex >= 0 ? sel.options[sel.selectedIndex] : null;
    return op ? String(op.text || op.textContent || '') : '';
  }

  V.registrar('vendedor', {
    methods: {
      debeValidarVendedorEmision() {
        return leer('validarVendedor') === 'true';
      },
      obtenerVendedorSeleccionado() {
        const sel = doc().getElementById('cbousuariologin');
        if (!sel) return null;
        const valor = String(sel.value === undefined || sel.value === null ? '' : sel.value);
        const texto = textoOpcion(sel).trim();
        if (!valor || valor === '0' || !texto || texto.toLowerCase() === 'seleccione') return null;
        return { codigo: valor, nombre: texto };
      },
      reescribirDatosCaja() {
        V.textoId(
          'txtdatos',
          `caja : ${leer('nombrecaja')}|vendedor : ${leer('nombrevendedor')}|almacen : ${leer('nombrealmacen')}|ticketera : ${leer('nombreticketera')}`
        );
      },
      resetearVendedorSeleccionado() {
        const sel = doc().getElementById('cbousuariologin');
        if (sel) {
          const i = Array.from(sel.options).findIndex((o) => o.value === '0' || String(o.text).trim() === 'Seleccione');
          if (i >= 0) sel.selectedIndex = i;
        }
        escribir('gsCodigoVendedor', '0');
        escribir('nombrevendedor', 'Seleccione');
        this.reescribirDatosCaja();
      },
      async obtenerCodigoVendedorPorNombre(nombre) {
        const n = String(nombre || '').trim();
        if (!n || n.toLowerCase() === 'seleccione') throw new Error('Selecciona un vendedor válido antes de emitir.');
        const B = global.NorvekBackend;
        let envelope;
        try {
          envelope = await B.ejecutar('spVnt_obtenervendedorcaja', B.limpiarValorUsuario(n) + '|', {
            token: leer('gsempresaglobal'),
            aceptarJson: true,
            tiempoLimiteMs: B.tiempoLimiteConsultaMs(),
          });
        } catch (error) {
          if (error && error.status) throw new Error(`No se pudo validar el vendedor ${n} (HTTP ${error.status}).`);
          if (error && error.tiempoAgotado) {
            const s = Math.round(B.tiempoLimiteConsultaMs() / 1000);
            V.registrarLog('ERROR', 'Vendedor de la caja', `Sin respuesta en ${s} s`, 'obtenerCodigoVendedorPorNombre');
            throw new Error(`No se pudo validar el vendedor ${n}: el servicio Norvek no respondió en ${contar(s, 'segundo', 'segundos')}. La venta no se envió; intente nuevamente.`);
          }
          if (error && error.detalle) V.registrarLog('ERROR', 'Vendedor de la caja', `${error.message} (${error.detalle})`, 'obtenerCodigoVendedorPorNombre');
          throw error;
        }
        if (!envelope || envelope.Exito === false) {
          throw new Error((envelope && envelope.MensajeError) || 'El servidor no pudo validar el vendedor seleccionado.');
        }
        let valor = envelope.Rpta !== undefined ? envelope.Rpta : envelope;
        for (let i = 0; i < 2 && typeof valor === 'string' && /^\s*[[{]/.test(valor); i += 1) {
          try {
            valor = JSON.parse(valor);
          } catch (_) {
            break;
          }
        }
        if (Array.isArray(valor)) valor = valor[0];
        if (valor && typeof valor === 'object') {
          valor = valor.NCODVENDEDOR !== undefined ? valor.NCODVENDEDOR : valor.ncodvendedor !== undefined ? valor.ncodvendedor : valor[0];
        }
        let texto = String(valor === null || valor === undefined ? '' : valor);
        if (texto.includes('¬')) {
          const filas = texto.split('¬').map((f) => f.trim()).filter(Boolean);
          texto = filas.length > 1 ? filas[1] : filas[0] || '';
        }
        const primera = texto.split('|')[0].trim();
        const codigo = /^[+-]?\d+$/.test(primera) ? parseInt(primera, 10) : NaN;
        if (!(codigo > 0)) throw new Error(`El procedimiento no devolvió un código válido para el vendedor ${n}.`);
        return String(codigo);
      },
      async cargarVendedores() {
        const token = leer('gsempresaglobal');
        if (!token) return;
        try {
          const envelope = await global.NorvekBackend.ejecutar('spVNT_UserCajacsvweb', '1|1|', { token });
          if (!envelope || envelope.Exito === false) return;
          const filas = global.NorvekFilas.leerFilas(envelope.Rpta);
          const lista = [{ ncodigo: 0, cdescripcion: 'Seleccione' }];
          for (const c of filas) {
            if (String(c[0] || '').trim() === '') continue;
            lista.push({ ncodigo: String(c[0]).trim(), cdescripcion: String(c[1] || '').trim() });
          }
          this.vendedores = lista;
          this.$nextTick(() => {
            if (V.esEmpresa('EMPRESA_VENDEDOR_POR_VENTA')) this.resetearVendedorSeleccionado();
          });
        } catch (error) {
          V.registrarLog('ERROR', 'Vendedores de la caja', (error && error.message) || String(error), 'cargarVendedores');
        }
      },
    },
    beforeMount() {
      this.cargarVendedores();
    },
    mounted() {
      global.norvekEnfocarVendedor = (mensaje) => {
        V.bloqueo();
        V.avisar('Seleccione vendedor', mensaje || 'Debe seleccionar el vendedor antes de continuar.', 'warning');
        const sel = doc().getElementById('cbousuariologin');
        if (!sel) return;
        if (typeof sel.scrollIntoView === 'function') sel.scrollIntoView({ behavior: 'smooth', block: 'center' });
        V.enfocarLuego(sel, 220);
      };
      const sel = doc().getElementById('cbousuariologin');
      if (sel) {
        sel.addEventListener('change', () => {
          const v = this.obtenerVendedorSeleccionado();
          if (!v) return;
          escribir('gsCodigoVendedor', v.codigo);
          escribir('nombrevendedor', v.nombre);
        });
      }
    },
  });
})(typeof window !== 'undefined' ? window : globalThis);

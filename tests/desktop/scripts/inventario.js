// Injected into every page of the window: the inventory lock as the desktop engine draws it.
// Locked, the panel holds only the login card and its operations send nothing; the password opens
// it; the kardex's eighteen columns keep a visible scrollbar; "Salir" and a new sign-in give a
// locked panel again. Each result goes to standard output.
/* global report, esperar, escribirSesion */
(async function () {
  'use strict';
  /* __PRELUDIO__ */
  const FASE = '__norvekInventarioFase';
  const $ = (id) => document.getElementById(id);
  const visible = (el) => Boolean(el && el.getClientRects().length && getComputedStyle(el).display !== 'none' && getComputedStyle(el).visibility !== 'hidden');
  const escribir = (el, valor) => {
    el.value = valor;
    el.dispatchEvent(new Event('input', { bubbles: true }));
  };
  // Inventory requests of the page, by procedure.
  const pedidos = [];
  const fetchOriginal = window.fetch;
  window.fetch = function (recurso, opciones) {
    try {
      if (String(recurso).includes('/chatrelay/Ejecutarv2')) pedidos.push(JSON.parse(opciones.body).CPROCEDURE);
    } catch (_) {
      /* not an inventory request */
    }
    return fetchOriginal.apply(this, arguments);
  };
  const abrirInventario = async () => {
    const panel = $('offcanvasInventario');
    let abierto = false;
    panel.addEventListener('shown.bs.offcanvas', () => (abierto = true), { once: true });
    $('btninventario').click();
    await esperar(() => abierto);
    await new Promise((r) => setTimeout(r, 300));
  };
  const estadoPanel = () => `login ${visible($('inventarioLoginPanel'))} area ${$('inventarioAdminPanel') ? (visible($('inventarioAdminPanel')) ? 'visible' : 'oculta') : 'ausente'}`;

  try {
    const fase = localStorage.getItem(FASE);
    if (location.pathname === '/index.html') {
      if (fase !== 'salida') return;
      report(`tras salir ${sessionStorage.getItem('norvekInventarioAdminAutorizado')} ${sessionStorage.getItem('norvekAnaliticaAdminAutorizado')}`);
      localStorage.setItem(FASE, 'reingreso');
      await esperar(() => document.querySelectorAll('#cbocajalogin option').length > 0 && document.querySelectorAll('#cbousuariologin option').length > 0);
      const usuario = $('cbousuariologin');
      usuario.value = [...usuario.options].find((o) => o.text.trim() === 'ADMIN').value;
      usuario.dispatchEvent(new Event('change', { bubbles: true }));
      escribir($('txtcontrasenialogin'), 'admin123');
      $('btningresar').click();
      return;
    }
    if (location.pathname !== '/norvek.html') return;
    if (!fase) {
      escribirSesion({ [FASE]: 'bloqueo' });
      location.reload();
      return;
    }
    await esperar(() => document.documentElement.getAttribute('data-norvek-listo') === '1');

    if (fase === 'reingreso') {
      await abrirInventario();
      report(`reingreso ${estadoPanel()}`);
      report('fin');
      return;
    }

    await abrirInventario();
    report(`bloqueado ${estadoPanel()}`);
    const v = window.appOstravin;
    v.inventarioAjuste = { ...v.inventarioAjuste, codigo: '102', almacen: '1', anterior: '53', cantidad: '2.5', comentario: 'sin clave' };
    await v.ActualizarStockAdmin();
    await v.ConsultaStock(null, '');
    await v.ConsultarKardexAdmin();
    await new Promise((r) => setTimeout(r, 300));
    report(`pedidos sin clave ${pedidos.length}`);

    escribir($('inventarioClave'), 'incorrecta');
    $('btnValidarInventario').click();
    await esperar(() => $('inventarioErrorClave').textContent.trim() && !$('btnValidarInventario').disabled);
    report(`clave incorrecta ${estadoPanel()} | ${$('inventarioErrorClave').textContent.trim()}`);

    escribir($('inventarioClave'), 'inventario2026');
    $('btnValidarInventario').click();
    await esperar(() => $('inventarioAdminPanel') && document.querySelector('.norvek-fila-stock'));
    report(`clave correcta ${estadoPanel()}`);

    // A real Escape key (pressed by the runner) in the product search with its suggestions open.
    const buscador = $('inventarioProductoBuscar');
    buscador.focus();
    escribir(buscador, 'arr');
    await esperar(() => visible($('inventarioSugerencias')));
    report('escape listo');
    await esperar(() => !visible($('inventarioSugerencias')), 15000).catch(() => null);
    await new Promise((r) => setTimeout(r, 600));
    report(`escape sugerencias ${visible($('inventarioSugerencias'))} panel ${$('offcanvasInventario').classList.contains('show')} texto ${buscador.value}`);

    // The kardex of the warehouse: wider than the panel, with its scrollbar drawn.
    $('btnGenerarKardex').click();
    await esperar(() => document.querySelector('.norvek-fila-kardex') || $('kardexMensaje').textContent.trim(), 30000);
    const tabla = $('kardexTablaMovimientos');
    if (tabla) {
      tabla.scrollIntoView({ block: 'end' });
      report(`kardex columnas ${tabla.querySelectorAll('thead th').length} ancho ${tabla.scrollWidth} caja ${tabla.clientWidth} barra ${tabla.offsetHeight - tabla.clientHeight}`);
    } else {
      report(`kardex sin tabla ${$('kardexMensaje').textContent.trim()}`);
    }
    await new Promise((r) => setTimeout(r, 500));
    report('captura');
    await new Promise((r) => setTimeout(r, 1500));

    // The analysis takes the panel's place and gives it back where the owner left it.
    const boton = $('btnAnalisisKardex');
    if (boton) {
      boton.scrollIntoView({ block: 'center' });
      const cuerpo = document.querySelector('#offcanvasInventario .offcanvas-body');
      const antes = cuerpo.scrollTop;
      const modal = $('modalAnalisisKardex');
      let mostrado = false;
      modal.addEventListener('shown.bs.modal', () => (mostrado = true), { once: true });
      boton.click();
      await esperar(() => mostrado);
      let vuelto = false;
      $('offcanvasInventario').addEventListener('shown.bs.offcanvas', () => (vuelto = true), { once: true });
      $('btnVolverKardex').click();
      await esperar(() => vuelto);
      await new Promise((r) => setTimeout(r, 600));
      report(`volver foco ${document.activeElement && document.activeElement.id} desplazamiento ${Math.abs(cuerpo.scrollTop - antes) <= 2 && antes > 0}`);
    }

    $('offcanvasInventario').querySelector('.btn-close').click();
    await esperar(() => !$('offcanvasInventario').classList.contains('show'));
    await new Promise((r) => setTimeout(r, 400));
    localStorage.setItem(FASE, 'salida');
    $('btnsalirsistema').click();
    const confirmar = await esperar(() => document.querySelector('.norvek-dialog-confirm'));
    confirmar.click();
  } catch (error) {
    report(`error ${error && error.message}`);
  }
})();

// Injected into every page of the accountant's check: on the reports page, once its style sheets
// and fonts are in, reports what Materialize and the icon font did to the page, then opens the
// monthly view and reports its period list.
(function () {
  'use strict';
  const decir = (m) => window.webkit.messageHandlers.norvekTest.postMessage(String(m));
  if (!/reportescontador\.html$/.test(location.pathname)) return;
  if (!localStorage.getItem('jsoNReportes')) {
    // The report data the sign-in would leave, then the page again so it starts with it.
    localStorage.setItem('jsoNReportes', JSON.stringify({ usuario: { cusuario: 'contador1' }, reportes: [{ periodo: 'JULIO 2026', url_reporte: 'http://127.0.0.1:61869/files/julio.pdf' }] }));
    location.reload();
    return;
  }
  window.addEventListener('load', async () => {
    try {
      await document.fonts.ready;
      const nav = getComputedStyle(document.querySelector('nav'));
      const marca = getComputedStyle(document.querySelector('nav .brand-logo'));
      const icono = document.querySelector('nav .dropdown-trigger i.material-icons');
      decir(`nav ${nav.backgroundColor} alto ${Math.round(document.querySelector('nav').getBoundingClientRect().height)}`);
      decir(`marca ${marca.color} ${marca.fontSize}`);
      decir(`icono ${getComputedStyle(icono).fontFamily} ancho ${Math.round(icono.getBoundingClientRect().width)} fuente ${document.fonts.check('24px "Material Icons"')}`);
      document.querySelector('nav a.dropdown-trigger').click();
      document.querySelector('#menu-reportes a[data-vista="mensuales"]').click();
      const opciones = Array.from(document.querySelectorAll('#periodo-select option'), (o) => o.textContent);
      decir(`periodos ${opciones.join(' | ')} envoltura ${Boolean(document.querySelector('#dynamic-content .select-wrapper'))}`);
      decir('fin');
    } catch (e) {
      decir('error ' + (e && e.message));
    }
  });
})();

// Injected into the real window: the first family's product cards and the sale screen's layout,
// measured at the window's size, then at 960×640 and again after the window grows back (the
// runner resizes the window when asked). Every line on standard output starts "norvek-test:".
/* global report, esperar, prepararSesion */
(async function () {
  'use strict';
  if (location.pathname !== '/norvek.html') return;
  /* __PRELUDIO__ */
  const dosCuadros = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));

  // Whether a picture URL loads as an image in this engine.
  const cargaImagen = (url) =>
    new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth > 0);
      img.onerror = () => resolve(false);
      img.src = url;
    });

  // Problems of one card: the picture, the whole name (accents included) and the price inside.
  async function revisarTarjeta(t) {
    const problemas = [];
    const caja = t.getBoundingClientRect();
    const dentro = (r) => r.width > 0 && r.height > 0 && r.left >= caja.left - 0.5 && r.right <= caja.right + 0.5 && r.top >= caja.top - 0.5 && r.bottom <= caja.bottom + 0.5;
    const nombre = t.querySelector('.norvek-tarjeta-nombre');
    const precio = t.querySelector('.norvek-tarjeta-precio');
    const r = precio.getBoundingClientRect();
    if (!dentro(r)) problemas.push(`precio fuera (${Math.round(r.top)}..${Math.round(r.bottom)} en ${Math.round(caja.top)}..${Math.round(caja.bottom)})`);
    if (getComputedStyle(precio).visibility !== 'visible' || !/^S\/ \d+\.\d\d$/.test(precio.textContent)) problemas.push('precio invisible');
    // The text's own line boxes, which hold the accents of capitals, inside the name's clip.
    const rango = document.createRange();
    rango.selectNodeContents(nombre);
    const lineas = Array.from(rango.getClientRects());
    const clip = nombre.getBoundingClientRect();
    const recortada = lineas.find((l) => l.top < clip.top - 0.5 || l.bottom > clip.bottom + 0.5);
    if (!lineas.length || recortada) problemas.push(`nombre recortado (${lineas.length} líneas)`);
    if (nombre.scrollHeight > nombre.clientHeight + 1) problemas.push('nombre incompleto');
    if (!lineas.every(dentro)) problemas.push('nombre fuera de la tarjeta');
    const foto = t.querySelector('img');
    const fondo = t.querySelector('.norvek-tarjeta-imagen');
    if (foto) {
      if (!foto.complete || foto.naturalWidth === 0) problemas.push('foto sin cargar');
    } else if (fondo) {
      const m = /url\("?([^")]+)"?\)/.exec(getComputedStyle(fondo).backgroundImage);
      if (!m || !(await cargaImagen(m[1]))) problemas.push(`imagen por defecto no dibujada (${getComputedStyle(fondo).backgroundImage})`);
      if (!dentro(fondo.getBoundingClientRect())) problemas.push('imagen fuera');
    } else problemas.push('sin imagen');
    return problemas;
  }

  async function medir(etiqueta) {
    await dosCuadros();
    const tarjetas = Array.from(document.querySelectorAll('#product-form .norvek-tarjeta'));
    const fallos = [];
    for (const t of tarjetas) {
      t.scrollIntoView({ block: 'nearest' });
      await dosCuadros();
      const p = await revisarTarjeta(t);
      if (p.length) fallos.push(`${t.querySelector('.norvek-tarjeta-nombre').textContent}: ${p.join(', ')}`);
    }
    document.getElementById('product-form').scrollTop = 0;
    await dosCuadros();
    const resumen = document.getElementById('resumenVenta').getBoundingClientRect();
    const tabs = document.querySelector('.norvek-bottom-tabs').getBoundingClientRect();
    const hueco = Math.round(tabs.top - resumen.bottom);
    report(`medida ${etiqueta} ${innerWidth}x${innerHeight} tarjetas ${tarjetas.length} fallos ${fallos.length} hueco ${hueco}${fallos.length ? ' :: ' + fallos.slice(0, 6).join(' | ') : ''}`);
  }

  try {
    if (await prepararSesion('__norvekTarjetasPreparada')) return;
    await esperar(() => document.getElementById('familiaBusquedaEstado').getAttribute('data-estado') === 'completado');
    await esperar(() => document.querySelector('#product-form .norvek-tarjeta'));
    if (document.fonts && document.fonts.ready) await document.fonts.ready;
    report('listo');
    await esperar(() => innerWidth >= 1200 && innerHeight >= 760);
    await new Promise((r) => setTimeout(r, 300));
    await medir('inicial');
    report('achicar');
    await esperar(() => innerWidth <= 1000 && innerHeight <= 700);
    await new Promise((r) => setTimeout(r, 300));
    await medir('chica');
    report('agrandar');
    await esperar(() => innerWidth >= 1200 && innerHeight >= 760);
    await new Promise((r) => setTimeout(r, 300));
    await medir('final');
    report('fin');
  } catch (error) {
    report('error ' + (error && error.message));
  }
})();

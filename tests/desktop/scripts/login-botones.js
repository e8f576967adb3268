// Injected into the sign-in page: once it is drawn, and then the window is as wide as asked, says
// for each action button whether its label lies inside it (a label that wraps must make its
// button taller, not run out under its border).
(function () {
  'use strict';
  if (!/\/(index\.html)?$/.test(location.pathname)) return;
  const decir = (t) => window.webkit.messageHandlers.norvekTest.postMessage(t);
  const ancho = Number('__ANCHO__');
  const inicio = Date.now();
  function medir() {
    if (window.innerWidth !== ancho || !document.querySelector('#btnbuscarempresa')) {
      if (Date.now() - inicio > 30000) decir(`error ancho ${window.innerWidth}, no ${ancho}`);
      else setTimeout(medir, 100);
      return;
    }
    if (!medir.esperado) {
      medir.esperado = true; // one more moment for the resized page to be laid out and drawn
      setTimeout(medir, 500);
      return;
    }
    const salida = [];
    for (const b of document.querySelectorAll('.login-acciones .btn')) {
      const r = b.getBoundingClientRect();
      if (!r.width) continue; // the other tab's button
      const rango = document.createRange();
      rango.selectNodeContents(b);
      const t = rango.getBoundingClientRect();
      const dentro = t.top >= r.top - 0.5 && t.bottom <= r.bottom + 0.5 && t.left >= r.left - 0.5 && t.right <= r.right + 0.5;
      salida.push(`${b.id} ${dentro ? `dentro` : `fuera`} (texto ${Math.round(t.top)}-${Math.round(t.bottom)}, botón ${Math.round(r.top)}-${Math.round(r.bottom)})`);
    }
    decir('botones ' + salida.join(', '));
  }
  // The page is drawn at the window's first size, then the window is resized under it: the
  // buttons must follow the new width, not keep the height of their first drawing.
  document.fonts.ready.then(() =>
    setTimeout(() => {
      decir('listo ' + window.innerWidth);
      setTimeout(medir, 300);
    }, 1000)
  );
})();

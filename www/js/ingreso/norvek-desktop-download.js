// Offers the Windows installer of the desktop program on the sign-in page: shows the button on
// desktop devices and lists the installers that the vendor publishes, newest first.
(function (global) {
  'use strict';

  const PATRON_INSTALADOR = /^norvekdesktop-(\d{4})-(\d{2})-(\d{2})\.exe$/i;
  const ID_DIALOGO = 'norvekDescargaDesktop';

  function direccionListado() {
    const base = String((global.NorvekSettings || {}).DESKTOP_DOWNLOAD_URL || '');
    if (!base) return '';
    return `${base.endsWith('/') ? base : `${base}/`}norvekdesktop.html`;
  }

  function esEscritorio() {
    const teclado = global.NorvekTouchKeyboard;
    if (teclado && typeof teclado.esEscritorio === 'function') {
      try {
        return Boolean(teclado.esEscritorio());
      } catch (_) {
        /* fall back to the user agent */
      }
    }
    const ua = String((global.navigator && global.navigator.userAgent) || '');
    return !/android|iphone|ipad|ipod|mobile/i.test(ua);
  }

  // Installer links of the listing, newest first: [{ nombre, url, fecha }].
  function extraerInstaladores(html, direccion) {
    const doc = new global.DOMParser().parseFromString(String(html), 'text/html');
    const vistos = new Set();
    const salida = [];
    for (const enlace of doc.querySelectorAll('a[href]')) {
      let url;
      try {
        url = new global.URL(enlace.getAttribute('href'), direccion);
      } catch (_) {
        continue;
      }
      if (url.protocol !== 'http:' && url.protocol !== 'https:') continue;
      const nombre = decodeURIComponent(url.pathname.split('/').pop() || '');
      const m = PATRON_INSTALADOR.exec(nombre);
      if (!m || vistos.has(url.href)) continue;
      vistos.add(url.href);
      salida.push({ nombre, url: url.href, fecha: `${m[1]}-${m[2]}-${m[3]}` });
    }
    return salida.sort((a, b) => (a.fecha < b.fecha ? 1 : a.fecha > b.fecha ? -1 : 0));
  }

  function cerrarAbierto(doc) {
    const abierto = doc.getElementById(ID_DIALOGO);
    if (abierto) abierto.remove();
  }

  function mostrarFrame(doc, lista, direccion) {
    lista.replaceChildren();
    const nota = doc.createElement('p');
    nota.textContent = 'No se pudo generar la lista automáticamente. Elige la versión que quieras descargar abajo:';
    const frame = doc.createElement('iframe');
    frame.title = 'Instaladores disponibles de Norvek Pro Desktop';
    frame.src = direccion;
    frame.setAttribute('sandbox', 'allow-downloads allow-popups');
    Object.assign(frame.style, { width: '100%', height: '50vh', border: '1px solid #ddd', borderRadius: '8px' });
    lista.append(nota, frame);
  }

  function mostrarLista(doc, lista, instaladores) {
    lista.replaceChildren();
    instaladores.forEach((inst, i) => {
      const a = doc.createElement('a');
      a.href = inst.url;
      a.download = inst.nombre;
      a.textContent = i === 0 ? `${inst.fecha} (más reciente)` : inst.fecha;
      Object.assign(a.style, {
        display: 'block', padding: '10px 12px', margin: '6px 0', border: '1px solid #ccc',
        borderRadius: '6px', color: '#107c3d', fontWeight: 'bold', textDecoration: 'none',
      });
      lista.appendChild(a);
    });
  }

  async function abrirDialogo() {
    const doc = global.document;
    cerrarAbierto(doc);
    const direccion = direccionListado();

    const fondo = doc.createElement('div');
    fondo.id = ID_DIALOGO;
    Object.assign(fondo.style, {
      position: 'fixed', inset: '0', background: 'rgba(0,0,0,.55)', zIndex: '2147483647', padding: '16px',
      display: 'flex', alignItems: 'center', justifyContent: 'center', boxSizing: 'border-box',
    });
    const caja = doc.createElement('div');
    caja.setAttribute('role', 'dialog');
    caja.setAttribute('aria-modal', 'true');
    Object.assign(caja.style, {
      background: '#fff', color: '#1d2b1f', borderRadius: '10px', padding: '20px', width: '100%', maxWidth: '480px',
      maxHeight: '85vh', overflowY: 'auto', boxSizing: 'border-box', fontFamily: 'system-ui, sans-serif',
    });
    const titulo = doc.createElement('h2');
    titulo.textContent = 'Descargar Norvek Pro Desktop';
    Object.assign(titulo.style, { fontSize: '1.2rem', margin: '0 0 12px', fontWeight: '700' });
    const lista = doc.createElement('div');
    lista.className = 'norvek-descarga-lista';
    lista.textContent = 'Buscando instaladores disponibles…';
    const cerrar = doc.createElement('button');
    cerrar.type = 'button';
    cerrar.textContent = 'Cerrar';
    Object.assign(cerrar.style, {
      marginTop: '14px', minHeight: '44px', minWidth: '120px', border: '0', borderRadius: '8px',
      background: '#4b830d', color: '#fff', fontWeight: '600', cursor: 'pointer',
    });
    caja.append(titulo, lista, cerrar);
    fondo.appendChild(caja);
    doc.body.appendChild(fondo);

    function alTeclear(ev) {
      if (ev.key === 'Escape') terminar();
    }
    function terminar() {
      doc.removeEventListener('keydown', alTeclear);
      fondo.remove();
    }
    fondo.addEventListener('click', (ev) => {
      if (ev.target === fondo) terminar();
    });
    cerrar.addEventListener('click', terminar);
    doc.addEventListener('keydown', alTeclear);

    try {
      if (!direccion) throw new Error('sin dirección');
      const respuesta = await global.NorvekBackend.pedir(direccion, { cache: 'no-store' });
      if (!respuesta.ok) throw new Error(`HTTP ${respuesta.status}`);
      const instaladores = extraerInstaladores(await respuesta.text(), direccion);
      if (!instaladores.length) throw new Error('sin instaladores');
      if (fondo.isConnected) mostrarLista(doc, lista, instaladores);
    } catch (_) {
      if (fondo.isConnected) mostrarFrame(doc, lista, direccion);
    }
  }

  function iniciar() {
    const boton = global.document.getElementById('btnDescargarDesktop');
    if (!boton || !esEscritorio()) return;
    boton.hidden = false;
    boton.style.display = '';
    boton.addEventListener('click', (ev) => {
      ev.preventDefault();
      abrirDialogo();
    });
  }

  const doc = global.document;
  if (doc && typeof doc.addEventListener === 'function') {
    // The button belongs to the sign-in view, which the page's last (deferred) script renders
    // afresh; a button found earlier, even with readyState "interactive", is thrown away.
    if (doc.readyState === 'complete') iniciar();
    else doc.addEventListener('DOMContentLoaded', iniciar, { once: true });
  }
})(typeof window !== 'undefined' ? window : globalThis);

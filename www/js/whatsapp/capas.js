// Escape in the WhatsApp window closes the top layer that is open, and only that one; with no
// layer open it is left to the window, which then closes. Caught on the way down, before the
// layers' own handlers and the window's.
export function enlazarEscape(ventana, capas) {
  ventana.addEventListener(
    'keydown',
    (ev) => {
      if (ev.key !== 'Escape' || ev.isComposing) return;
      const capa = capas.find((c) => c.abierta());
      if (!capa) return;
      ev.preventDefault();
      ev.stopPropagation();
      capa.cerrar();
    },
    true,
  );
}

// Gives the focus back to `boton` when it was inside `capa` (or nowhere), so closing a bar the
// cashier is not typing in leaves the caret where it is.
export function devolverFoco(doc, capas, boton) {
  const activo = doc.activeElement;
  const dentro = !activo || activo === doc.body || capas.some((c) => c && c.contains(activo));
  if (dentro && boton && !boton.disabled) boton.focus();
}

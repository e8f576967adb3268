// Importing the phone's contacts and groups into the session, in the background, for at most
// two minutes of waiting.
const LIMITE_MS = 120000;

// The status line and the notice of a finished import, from the gateway's counts.
export function textosImportacion(r) {
  const n = (k) => Number((r && r[k]) || 0) || 0;
  const contar = (k, uno, varios) => globalThis.NorvekPalabras.contar(n(k), uno, varios);
  const contactos = (uno, varios) => contar('contactsResolved', uno, varios);
  const grupos = (uno, varios) => contar('groupsImported', uno, varios);
  return {
    estado:
      `Importación finalizada: ${contactos('contacto identificado', 'contactos identificados')}, ` +
      `${grupos('grupo importado', 'grupos importados')} y ` +
      `${contar('groupParticipantsProcessed', 'participante procesado', 'participantes procesados')}.`,
    aviso: `Importación finalizada: ${contactos('contacto', 'contactos')} y ${grupos('grupo', 'grupos')} actualizados desde WhatsApp.`,
  };
}

export function crearImportacion(ctx) {
  const { $ } = ctx;
  let enCurso = false;
  const conectada = () => ctx.sesionActual() && ctx.sesionActual().state === 'connected';

  function abrir() {
    if (enCurso) return ctx.mostrarMensaje('La importación sigue en proceso. Puedes continuar usando Norvek Pro mientras termina.', true);
    if (!conectada()) return ctx.mostrarMensaje('Conecta la sesión de WhatsApp antes de iniciar la importación.');
    $('chkImportarContactosWhatsApp').checked = true;
    $('chkImportarGruposWhatsApp').checked = true;
    $('estadoImportarWhatsApp').textContent = '';
    $('dialogoImportarWhatsApp').hidden = false;
    $('chkImportarContactosWhatsApp').focus();
    return undefined;
  }

  function cerrar(devolverFoco = false) {
    const dialogo = $('dialogoImportarWhatsApp');
    if (dialogo.hidden) return;
    dialogo.hidden = true;
    if (devolverFoco && !$('btnImportarWhatsApp').disabled) $('btnImportarWhatsApp').focus();
  }

  async function importar() {
    if (enCurso) return;
    if (!conectada()) {
      cerrar();
      ctx.mostrarMensaje('Conecta la sesión de WhatsApp antes de iniciar la importación.');
      return;
    }
    const contacts = $('chkImportarContactosWhatsApp').checked;
    const groups = $('chkImportarGruposWhatsApp').checked;
    const estado = $('estadoImportarWhatsApp');
    if (!contacts && !groups) {
      estado.textContent = 'Selecciona contactos, grupos o ambos.';
      estado.className = 'small my-2 text-danger';
      if (window.NorvekFeedback) window.NorvekFeedback.vibrarBloqueo();
      return;
    }
    enCurso = true;
    $('btnConfirmarImportarWhatsApp').disabled = true;
    estado.textContent = 'Importando desde WhatsApp…';
    estado.className = 'small my-2';
    cerrar();
    const boton = $('btnImportarWhatsApp');
    boton.disabled = true;
    boton.classList.add('procesando');
    ctx.mostrarMensaje('Importación en proceso en segundo plano. Puedes seguir usando la aplicación.', true);
    const corte = new AbortController();
    const temporizador = setTimeout(() => corte.abort(), LIMITE_MS);
    try {
      const r = await ctx.cliente.api('/whatsapp/sessions/' + encodeURIComponent(ctx.sesionActual().id) + '/import', {
        method: 'POST',
        body: JSON.stringify({ contacts, groups }),
        signal: corte.signal,
      });
      // The import is done whatever the lists do next: a failed reload is only logged.
      await Promise.all([ctx.conversacion.cargarContactos(), ctx.conversacion.cargarGrupos(), ctx.conversacion.cargarChats()]).catch(
        (e) => ctx.registrarError('No se pudieron recargar las listas después de la importación', e),
      );
      const textos = textosImportacion(r);
      estado.textContent = textos.estado;
      ctx.mostrarMensaje(textos.aviso, true);
      ctx.conversacion.renderLista();
    } catch (error) {
      ctx.registrarError('Importación desde WhatsApp', error);
      const texto = corte.signal.aborted
        ? 'La importación superó dos minutos. La aplicación ya está desbloqueada; el servidor puede continuar procesándola.'
        : (error && error.message) || 'No se pudo importar desde WhatsApp.';
      estado.textContent = texto;
      ctx.mostrarMensaje(texto);
    } finally {
      clearTimeout(temporizador);
      enCurso = false;
      $('btnConfirmarImportarWhatsApp').disabled = false;
      boton.disabled = false;
      boton.classList.remove('procesando');
    }
  }

  function enlazar() {
    $('btnImportarWhatsApp').addEventListener('click', abrir);
    $('formImportarWhatsApp').addEventListener('submit', (ev) => {
      ev.preventDefault();
      importar().catch(ctx.manejarError);
    });
    $('btnCerrarImportarWhatsApp').addEventListener('click', () => cerrar(true));
    $('btnCancelarImportarWhatsApp').addEventListener('click', () => cerrar(true));
    $('dialogoImportarWhatsApp').addEventListener('click', (ev) => ev.target === $('dialogoImportarWhatsApp') && cerrar(true));
  }

  return { enlazar, cerrar };
}

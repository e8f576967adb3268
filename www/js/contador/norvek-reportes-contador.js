// The accountant's page: monthly report files per period to download and, for an
// administrator, the upload of a period's file followed by the report update. Every text that
// comes from the backend or from a file name is shown as text, never as markup.
(function (global) {
  'use strict';

  const PROCEDIMIENTO = 'splogincontador';
  const SIN_PERIODOS = 'No hay periodos disponibles';
  // The backend marks an administrator in the user record it returns at sign-in and after
  // each update; the stored report data has no other role member.
  const MARCAS_ADMIN = new Set(['1', 'true', 'si', 'sí']);

  function esRegistro(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v);
  }

  function texto(v) {
    return v === null || v === undefined ? '' : String(v);
  }

  // One entry per report with a period text; its value is the report's address.
  function periodos(datos) {
    const lista = esRegistro(datos) && Array.isArray(datos.reportes) ? datos.reportes : [];
    return lista
      .filter((r) => esRegistro(r) && texto(r.periodo).trim() !== '')
      .map((r) => ({ texto: texto(r.periodo).trim(), valor: texto(r.url_reporte).trim() }));
  }

  function esAdministrador(datos) {
    const usuario = esRegistro(datos) && esRegistro(datos.usuario) ? datos.usuario : {};
    const marca = usuario.esadmin;
    if (marca === true || marca === 1) return true;
    return typeof marca === 'string' && MARCAS_ADMIN.has(marca.trim().toLowerCase());
  }

  // Only web addresses open in a new window; a "javascript:" or file address from the
  // backend never runs.
  function direccionDescargable(valor) {
    try {
      const url = new URL(texto(valor).trim());
      return url.protocol === 'https:' || url.protocol === 'http:' ? url.href : '';
    } catch (_) {
      return '';
    }
  }

  // The stored file's name as the upload answered it: a name, not a path, so the report's
  // address cannot leave the download folder. Empty when nothing usable remains.
  function nombreArchivoServidor(rpta) {
    const ultimo = texto(rpta).trim().split(/[\\/]/).pop().trim();
    return ultimo === '.' || ultimo === '..' ? '' : ultimo;
  }

  // Report data is kept on the device; a password the backend might echo in the user record
  // is not kept with it.
  function sinContrasenias(datos) {
    if (!esRegistro(datos) || !esRegistro(datos.usuario)) return datos;
    const usuario = {};
    for (const [k, v] of Object.entries(datos.usuario)) if (!/contrase|password|clave/i.test(k)) usuario[k] = v;
    return { ...datos, usuario };
  }

  function baseDescargas(ajustes) {
    return `${texto(ajustes.API_HOST).replace(/\/+$/, '')}/files/`;
  }

  function cuerpoActualizacion(ajustes, datos, nombre, periodo) {
    const descriptor = esRegistro(ajustes.ACCOUNTANT_SERVICE) ? ajustes.ACCOUNTANT_SERVICE : {};
    const usuario = esRegistro(datos) && esRegistro(datos.usuario) ? datos.usuario : {};
    return {
      procedure: PROCEDIMIENTO,
      parametros: JSON.stringify({
        caccion: 'actualizarreporte',
        cusuario: texto(usuario.cusuario),
        curl: baseDescargas(ajustes) + encodeURIComponent(nombre),
        cperiodo: periodo,
      }),
      usuario: descriptor.usuario,
      contrasenia: descriptor.contrasenia,
      servidor: descriptor.servidor,
      baseddatos: descriptor.baseddatos,
      bdkey: descriptor.bdkey,
    };
  }

  // ---------------------------------------------------------------- the page

  function iniciar(doc) {
    const S = global.NorvekStorage;
    const B = global.NorvekBackend;
    const M = global.M;
    const ajustes = global.NorvekSettings || {};
    const contenido = doc.getElementById('dynamic-content');
    const leerDatos = () => S.leerJson(S.CLAVES.jsoNReportes, {}, S.es.objeto);

    function elemento(etiqueta, atributos = {}, hijos = []) {
      const el = doc.createElement(etiqueta);
      for (const [k, v] of Object.entries(atributos)) {
        if (k === 'texto') el.textContent = v;
        else if (k === 'clase') el.className = v;
        else el.setAttribute(k, v);
      }
      for (const h of hijos) el.appendChild(h);
      return el;
    }

    function aviso(mensaje, clase) {
      if (!M || typeof M.toast !== 'function') return;
      M.toast({ html: elemento('span', { texto: mensaje }), classes: clase || '', displayLength: 5000 });
    }
    const error = (mensaje) => aviso(mensaje, 'red darken-1');

    let elegido = { url: '', periodo: '' };

    function elegirPeriodo(select, boton) {
      const opcion = select.selectedOptions && select.selectedOptions[0];
      if (select.value && opcion) {
        elegido = { url: select.value, periodo: opcion.textContent };
        boton.dataset.url = elegido.url;
        boton.dataset.periodo = elegido.periodo;
        boton.classList.remove('hide');
      } else {
        elegido = { url: '', periodo: '' };
        delete boton.dataset.url;
        delete boton.dataset.periodo;
        boton.classList.add('hide');
      }
    }

    function descargar() {
      if (!elegido.url) {
        aviso('Por favor, selecciona un periodo para descargar.');
        return;
      }
      const direccion = direccionDescargable(elegido.url);
      if (!direccion) {
        error('La dirección del reporte no es válida.');
        return;
      }
      aviso(`Iniciando descarga de: ${direccion}`);
      global.open(direccion, '_blank', 'noopener');
    }

    async function actualizarReporte(nombre, periodo) {
      let envelope;
      try {
        envelope = await B.postJson(`${texto(ajustes.API_HOST)}/factoring/Ejecutar`, cuerpoActualizacion(ajustes, leerDatos(), nombre, periodo), {
          aceptarJson: true,
        });
      } catch (e) {
        if (e && e.red) error(`Error de red al actualizar el reporte: ${e.message}`);
        else error(`Error al actualizar el reporte: ${e && e.message}`);
        return;
      }
      if (B.esRechazo(envelope)) {
        error(`Error al actualizar el reporte: ${B.mensajeRechazo(envelope)}`);
        return;
      }
      const datos = B.desenvolver(envelope.Rpta, 1);
      if (esRegistro(datos) && datos.ErrorMessage) {
        error(`Error al actualizar el reporte: ${texto(datos.ErrorMessage)}`);
        return;
      }
      // Anything but new report data would replace the period list with nothing.
      if (!esRegistro(datos)) {
        error('Error al actualizar el reporte: El servicio Norvek devolvió una respuesta no válida.');
        return;
      }
      aviso('Reporte actualizado correctamente.', 'green darken-1');
      S.escribirJson(S.CLAVES.jsoNReportes, sinContrasenias(datos));
      mostrarMensuales();
    }

    async function subir(archivo, rutaVisible) {
      const file = archivo.files && archivo.files[0];
      if (!file) {
        aviso('Por favor, selecciona un archivo para subir.');
        return;
      }
      if (!elegido.periodo) {
        aviso('Por favor, selecciona un periodo en el campo de "Periodo" antes de subir el archivo.');
        return;
      }
      const periodo = elegido.periodo;
      aviso(`Subiendo archivo: ${file.name}...`);
      const formulario = new global.FormData();
      formulario.append('file', file);
      let respuesta;
      try {
        respuesta = await B.postFormulario(`${texto(ajustes.API_HOST)}/chatrelay/subirarchivo`, formulario);
      } catch (e) {
        if (e && e.red) error(`Error de red o conexión al subir archivo: ${e.message}`);
        else if (e && e.status) error(`Error al subir archivo: ${e.status} - ${texto(e.cuerpo)}`);
        else error(`Error al subir archivo: ${e && e.message}`);
        return;
      }
      if (B.esRechazo(respuesta)) {
        error(`Error al subir archivo: ${B.mensajeRechazo(respuesta)}`);
        return;
      }
      const rpta = esRegistro(respuesta) ? texto(respuesta.Rpta).trim() : '';
      aviso(`Archivo subido con éxito: ${rpta || 'Sin mensaje de respuesta'}`);
      const nombre = nombreArchivoServidor(rpta);
      if (!nombre) {
        error('Error al actualizar el reporte: El servicio no devolvió el nombre del archivo subido.');
        return;
      }
      const pendiente = actualizarReporte(nombre, periodo);
      archivo.value = '';
      if (rutaVisible) rutaVisible.value = '';
      await pendiente;
    }

    function mostrarMensuales() {
      const datos = leerDatos();
      const lista = periodos(datos);
      elegido = { url: '', periodo: '' };

      const select = elemento('select', { id: 'periodo-select' });
      if (lista.length === 0) {
        select.appendChild(elemento('option', { value: '', disabled: '', selected: '', texto: SIN_PERIODOS }));
      } else {
        select.appendChild(elemento('option', { value: '', disabled: '', selected: '', texto: 'Selecciona un periodo' }));
        for (const p of lista) select.appendChild(elemento('option', { value: p.valor, texto: p.texto }));
      }
      const boton = elemento('button', { type: 'button', id: 'descargar-btn', clase: 'btn waves-effect waves-light hide' }, [
        elemento('i', { clase: 'material-icons left', texto: 'file_download' }),
        doc.createTextNode('Descargar Reporte'),
      ]);
      const archivo = elemento('input', { type: 'file', id: 'archivo-reporte' });
      const ruta = elemento('input', { type: 'text', clase: 'file-path validate', placeholder: 'Selecciona un archivo para subir' });
      const subirBtn = elemento('button', { type: 'button', id: 'upload-btn', clase: 'btn waves-effect waves-light' }, [
        elemento('i', { clase: 'material-icons left', texto: 'cloud_upload' }),
        doc.createTextNode('Subir Archivo'),
      ]);
      const seccion = elemento('div', { id: 'upload-section', clase: 'section' }, [
        elemento('h6', { texto: 'Subir Archivo de Reporte (Admin)' }),
        elemento('div', { clase: 'file-field input-field' }, [
          elemento('div', { clase: 'btn' }, [elemento('span', { texto: 'Archivo' }), archivo]),
          elemento('div', { clase: 'file-path-wrapper' }, [ruta]),
        ]),
        subirBtn,
      ]);
      if (!esAdministrador(datos)) seccion.classList.add('hide');

      contenido.replaceChildren(
        elemento('h5', { texto: 'Reportes Mensuales' }),
        elemento('div', { clase: 'input-field' }, [select, elemento('label', { texto: 'Periodo' })]),
        boton,
        elemento('div', { clase: 'divider' }),
        seccion
      );

      select.addEventListener('change', () => elegirPeriodo(select, boton));
      boton.addEventListener('click', descargar);
      // Materialize fills the path field on change; without it the name is shown here.
      archivo.addEventListener('change', () => {
        const f = archivo.files && archivo.files[0];
        ruta.value = f ? f.name : '';
      });
      subirBtn.addEventListener('click', () => subir(archivo, ruta));
      if (M && M.FormSelect) M.FormSelect.init(select);
    }

    function mostrarGanancia() {
      const spinner = elemento('div', { clase: 'preloader-wrapper active' }, [
        elemento('div', { clase: 'spinner-layer spinner-green-only' }, [
          elemento('div', { clase: 'circle-clipper left' }, [elemento('div', { clase: 'circle' })]),
          elemento('div', { clase: 'gap-patch' }, [elemento('div', { clase: 'circle' })]),
          elemento('div', { clase: 'circle-clipper right' }, [elemento('div', { clase: 'circle' })]),
        ]),
      ]);
      contenido.replaceChildren(
        elemento('div', { clase: 'center-align' }, [
          spinner,
          elemento('h5', { texto: 'Reporte de Ganancia en proceso...' }),
          elemento('p', { texto: 'Esto puede tardar unos momentos. Por favor, espere.' }),
        ])
      );
    }

    function cerrarSesion() {
      S.quitar(S.CLAVES.jsoNReportes);
      global.location.replace('index.html');
    }

    const vistas = { mensuales: mostrarMensuales, ganancia: mostrarGanancia };
    const drawer = doc.getElementById('menu-lateral');
    let lateral = null;
    if (M) {
      if (M.Sidenav && drawer) lateral = M.Sidenav.init(drawer);
      if (M.Dropdown) M.Dropdown.init(doc.querySelectorAll('.dropdown-trigger'), { coverTrigger: false, constrainWidth: false });
    }
    for (const enlace of doc.querySelectorAll('[data-vista]')) {
      enlace.addEventListener('click', (ev) => {
        ev.preventDefault();
        if (lateral && lateral.isOpen) lateral.close();
        const vista = vistas[enlace.getAttribute('data-vista')];
        if (vista) vista();
      });
    }
    for (const enlace of doc.querySelectorAll('[data-accion="salir"]')) {
      enlace.addEventListener('click', (ev) => {
        ev.preventDefault();
        cerrarSesion();
      });
    }
    for (const enlace of doc.querySelectorAll('a[href="#!"]')) {
      enlace.addEventListener('click', (ev) => ev.preventDefault());
    }
  }

  global.NorvekReportesContador = Object.freeze({
    periodos,
    esAdministrador,
    direccionDescargable,
    nombreArchivoServidor,
    sinContrasenias,
    cuerpoActualizacion,
    iniciar,
  });

  const doc = global.document;
  if (doc && doc.getElementById && doc.getElementById('dynamic-content')) {
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', () => iniciar(doc), { once: true });
    else iniciar(doc);
  }
})(typeof window !== 'undefined' ? window : globalThis);

// The thermal printer transport: a serial port through Web Serial (a Bluetooth printer paired
// in the operating system shows up as one; in the desktop shell the port is the shell's
// bridge behind the same API), the exact ESC/POS bytes of a print, the template logo as a
// raster image, and the printer dialog's actions. The desktop program has no Bluetooth
// plug-in: the mobile paths report that it is missing.
(function (global) {
  'use strict';

  const BAUDIOS = 9600;
  const INICIAR = [0x1b, 0x40];
  const CENTRAR = [0x1b, 0x61, 0x01];
  const AVANCE = [0x0a, 0x0a, 0x0a];
  const SALTO_IZQUIERDA = [0x0a, 0x1b, 0x61, 0x00];
  const PREFIJO_SERIAL = 'webserial:';
  // A printer address that is not a serial port (a Bluetooth address saved by the phone app).
  const SOLO_PUERTO_SERIAL =
    'Esta ticketera no es un puerto serial. Empareja la impresora en el sistema operativo, pulsa Activar / autorizar y selecciona su puerto serial.';
  const contar = (n, uno, varios) => (global.NorvekPalabras ? global.NorvekPalabras.contar(n, uno, varios) : `${n} ${varios}`);

  const estado = {
    dispositivos: [],
    conectado: false,
    direccionConectada: '',
    modo: '',
    puertosWeb: [],
    puertoWeb: null,
  };

  // ------------------------------------------------------------------ storage and page helpers

  function almacen() {
    const s = global.NorvekStorage;
    return s ? s.area() : null;
  }

  function leer(clave) {
    const s = global.NorvekStorage;
    const v = s ? s.leerTexto(clave, '') : '';
    return v === null || v === undefined ? '' : String(v);
  }

  function escribir(clave, valor) {
    const s = global.NorvekStorage;
    return s ? s.escribirTexto(clave, valor) : false;
  }

  function quitar(clave) {
    const s = global.NorvekStorage;
    if (s) s.quitar(clave);
    return true;
  }

  function registrarLog(nivel, mensaje, detalle) {
    if (typeof global.norvekRegistrarLogServicio === 'function') {
      try {
        global.norvekRegistrarLogServicio(nivel, mensaje, detalle, 'NorvekBluetooth');
      } catch (_) {
        /* the log never stops a print */
      }
    }
  }

  function elemento(id) {
    const doc = global.document;
    return doc && typeof doc.getElementById === 'function' ? doc.getElementById(id) : null;
  }

  function valido(v) {
    return v !== '' && v !== 'null' && v !== 'undefined';
  }

  // ------------------------------------------------------------------ summary and status

  function actualizarResumen() {
    const usaBluetooth = leer('norvekUsarBluetooth') === 'true';
    const mac = leer('gsmac');
    const nombreTicketera = leer('nombreticketera').trim();
    const bluetoothConfigurado = usaBluetooth && valido(mac) && mac !== '0';
    const nombreBluetooth = leer('norvekBluetoothNombre');
    const nombreActivo = bluetoothConfigurado ? (valido(nombreBluetooth) ? nombreBluetooth : mac) : valido(nombreTicketera) ? nombreTicketera : '';
    const modo = bluetoothConfigurado ? 'Bluetooth' : 'Por nombre';
    const activa = elemento('nombreTicketeraActiva');
    if (activa) {
      if (nombreActivo) {
        activa.textContent = nombreActivo + ' · ' + modo + (bluetoothConfigurado && estado.conectado ? ' conectado' : '');
      } else {
        activa.textContent = 'Sin ticketera configurada';
      }
      if (activa.classList) {
        activa.classList.toggle('es-bluetooth', bluetoothConfigurado);
        activa.classList.toggle('es-nombre', !bluetoothConfigurado);
      }
    }
    const datos = elemento('txtdatos');
    if (datos) {
      const o = (clave, defecto) => (valido(leer(clave)) ? leer(clave) : defecto);
      const partes = [
        'Caja: ' + o('nombrecaja', 'Sin seleccionar'),
        'Vendedor: ' + o('nombrevendedor', 'Seleccione'),
        'Almacén: ' + o('nombrealmacen', 'Sin seleccionar'),
        'Ticketera: ' + (nombreActivo ? `${nombreActivo} (${modo})` : 'Sin configurar'),
      ];
      datos.textContent = partes.join(' · ');
      datos.title = partes.join(' | ');
    }
  }

  function mostrarEstado(texto, tipo) {
    const caja = elemento('estadoBluetoothNorvek');
    if (caja) {
      caja.textContent = texto;
      caja.className = 'norvek-bt-estado ' + (tipo === 'exito' ? 'alert alert-success' : tipo === 'error' ? 'alert alert-danger' : 'alert alert-info');
    }
    actualizarResumen();
  }

  function mensajeError(error) {
    if (typeof error === 'string' && error) return error;
    if (error && error.message) return String(error.message);
    return 'Operación Bluetooth no completada.';
  }

  // Every dialog action reports its failure the same way.
  async function accionDialogo(fn) {
    try {
      return await fn();
    } catch (error) {
      const mensaje = mensajeError(error);
      mostrarEstado(mensaje, 'error');
      if (global.NorvekFeedback) global.NorvekFeedback.vibrarBloqueo();
      if (typeof global.norvekMostrarAlerta === 'function') global.norvekMostrarAlerta(mensaje, 'Bluetooth');
      return undefined;
    }
  }

  // ------------------------------------------------------------------ Web Serial

  function serialDisponible() {
    const nav = global.navigator;
    return Boolean(nav && nav.serial && global.isSecureContext !== false);
  }

  function hex4(n) {
    return Number(n).toString(16).toUpperCase().padStart(4, '0');
  }

  function describirPuertos(puertos) {
    return puertos.map((puerto, i) => {
      let info = {};
      try {
        info = (puerto && typeof puerto.getInfo === 'function' && puerto.getInfo()) || {};
      } catch (_) {
        info = {};
      }
      const base =
        info.usbVendorId !== undefined && info.usbVendorId !== null
          ? 'USB ' + hex4(info.usbVendorId) + (info.usbProductId !== undefined && info.usbProductId !== null ? ':' + hex4(info.usbProductId) : '')
          : 'Puerto serial autorizado';
      // The desktop shell also names the device and where it is, so that two printers of the
      // same kind can be told apart; browsers give only the USB ids.
      const lugar = [info.deviceName, info.devicePath].filter((v) => typeof v === 'string' && v.trim()).join(', ');
      const detalle = lugar ? base + ' (' + lugar + ')' : base;
      return { nombre: 'Impresora web ' + (i + 1), direccion: PREFIJO_SERIAL + i, clase: 'webserial', detalle };
    });
  }

  // `elegida`: the address to select, else the stored device when it is listed.
  function llenarSelector(dispositivos, vacio, elegida) {
    const cbo = elemento('cboticketera');
    if (!cbo || !global.document) return;
    while (cbo.firstChild) cbo.removeChild(cbo.firstChild);
    const primera = global.document.createElement('option');
    primera.value = '';
    primera.textContent = dispositivos.length ? 'Seleccione una ticketera' : vacio;
    cbo.appendChild(primera);
    const guardada = leer('gsmac');
    for (const d of dispositivos) {
      const op = global.document.createElement('option');
      op.value = d.direccion;
      op.textContent = d.nombre + ' · ' + (d.detalle || d.direccion);
      op.dataset.nombre = d.nombre;
      cbo.appendChild(op);
    }
    const seleccion = elegida || guardada;
    if (dispositivos.some((d) => d.direccion === seleccion)) cbo.value = seleccion;
  }

  async function activar() {
    if (!serialDisponible()) {
      throw new Error('Este navegador no ofrece Web Serial. Usa Chrome o Edge en HTTPS/localhost, o abre la aplicación Android.');
    }
    mostrarEstado('Selecciona el puerto serial asignado a la impresora…', 'info');
    const elegido = await global.navigator.serial.requestPort({});
    const puertos = Array.from(await global.navigator.serial.getPorts());
    if (elegido && !puertos.includes(elegido)) puertos.push(elegido);
    estado.puertosWeb = puertos;
    estado.modo = 'webserial';
    estado.dispositivos = describirPuertos(puertos);
    // The port just authorised is the one the person means to connect.
    const indice = puertos.indexOf(elegido);
    llenarSelector(estado.dispositivos, 'No hay dispositivos vinculados', indice >= 0 ? PREFIJO_SERIAL + indice : '');
    mostrarEstado('Puerto autorizado. Selecciona la impresora y pulsa Conectar.', 'exito');
    return estado.dispositivos;
  }

  async function listar() {
    if (!serialDisponible()) throw new Error('Web Serial requiere Chrome o Edge y abrir Norvek por HTTPS o localhost.');
    mostrarEstado('Consultando puertos seriales autorizados…', 'info');
    estado.puertosWeb = Array.from(await global.navigator.serial.getPorts());
    estado.dispositivos = describirPuertos(estado.puertosWeb);
    llenarSelector(estado.dispositivos, 'No hay dispositivos vinculados');
    if (!estado.dispositivos.length) {
      mostrarEstado('No hay puertos autorizados. Pulsa Activar / autorizar y elige la impresora serial.', 'error');
    } else {
      const n = estado.dispositivos.length;
      mostrarEstado(`${contar(n, 'impresora disponible', 'impresoras disponibles')}. Selecciona una y pulsa Conectar.`, 'exito');
    }
    return estado.dispositivos;
  }

  function puertoAbierto(puerto) {
    return Boolean(puerto && puerto.readable && puerto.writable);
  }

  async function cerrarPuerto(puerto) {
    try {
      if (puerto && typeof puerto.close === 'function') await puerto.close();
    } catch (_) {
      /* closing a port that is gone is not an error */
    }
  }

  async function conectarSerial(direccion, nombre) {
    if (!serialDisponible()) throw new Error('Web Serial no está disponible. Usa Chrome o Edge en HTTPS/localhost.');
    const resto = direccion.slice(PREFIJO_SERIAL.length);
    if (!/^\d+$/.test(resto)) throw new Error('La impresora web seleccionada no es válida.');
    const indice = Number(resto);
    if (!estado.puertosWeb.length) estado.puertosWeb = Array.from(await global.navigator.serial.getPorts());
    const puerto = estado.puertosWeb[indice];
    if (!puerto) throw new Error('El navegador ya no reconoce ese puerto. Autoriza nuevamente la impresora.');
    if (estado.puertoWeb && estado.puertoWeb !== puerto) {
      await cerrarPuerto(estado.puertoWeb);
      estado.puertoWeb = null;
      estado.conectado = false;
    }
    mostrarEstado('Conectando con ' + (nombre || 'la impresora web') + '…', 'info');
    if (!puertoAbierto(puerto)) await puerto.open({ baudRate: BAUDIOS });
    estado.puertoWeb = puerto;
    estado.conectado = true;
    estado.direccionConectada = direccion;
    estado.modo = 'webserial';
    escribir('gsmac', direccion);
    escribir('norvekTicketeraModo', 'webserial');
    escribir('norvekUsarBluetooth', 'true');
    escribir('norvekBluetoothNombre', nombre || 'Impresora web');
    mostrarEstado('Impresora web conectada: ' + (nombre || 'Puerto serial'), 'exito');
  }

  async function conectarSeleccionada() {
    const cbo = elemento('cboticketera');
    const direccion = cbo ? String(cbo.value || '') : '';
    const opcion = cbo && cbo.selectedOptions ? cbo.selectedOptions[0] : null;
    const nombre = opcion ? (opcion.dataset && opcion.dataset.nombre) || String(opcion.textContent || '').split(' · ')[0] : '';
    if (!direccion) throw new Error('Selecciona una ticketera antes de conectar.');
    if (direccion.startsWith(PREFIJO_SERIAL)) return conectarSerial(direccion, nombre);
    throw new Error(SOLO_PUERTO_SERIAL);
  }

  async function asegurarConexion() {
    if (estado.puertoWeb && puertoAbierto(estado.puertoWeb)) return;
    const mac = leer('gsmac').trim();
    if (mac.startsWith(PREFIJO_SERIAL)) return conectarSerial(mac, leer('norvekBluetoothNombre'));
    if (!mac || mac === '0' || !mac.includes(':')) {
      throw new Error('Configura y conecta una ticketera Bluetooth antes de imprimir.');
    }
    throw new Error(SOLO_PUERTO_SERIAL);
  }

  function unir(...partes) {
    const total = partes.reduce((n, p) => n + p.length, 0);
    const bytes = new Uint8Array(total);
    let i = 0;
    for (const p of partes) {
      bytes.set(p, i);
      i += p.length;
    }
    return bytes;
  }

  async function escribirBytes(datos) {
    const bytes = typeof datos === 'string' ? new TextEncoder().encode(datos) : datos instanceof Uint8Array ? datos : Uint8Array.from(datos);
    const puerto = estado.puertoWeb;
    if (!puerto || !puerto.writable) throw new Error('La impresora web no está conectada.');
    const escritor = puerto.writable.getWriter();
    try {
      await escritor.write(bytes);
    } finally {
      escritor.releaseLock();
    }
  }

  // ------------------------------------------------------------------ logo raster

  function dimensionesLogo(anchoImagen, altoImagen, plantilla) {
    const p = plantilla && typeof plantilla === 'object' ? plantilla : {};
    const papel = Number(p.anchoPapelMm) === 58 ? 58 : 80;
    const maximo = papel === 58 ? 384 : 576;
    const logoMm = Number(p.logoAnchoMm) > 0 ? Number(p.logoAnchoMm) : 24;
    const proporcion = Math.min(1, Math.max(0.2, logoMm / papel));
    const ancho = Math.min(maximo, Math.max(64, Math.round(maximo * proporcion)));
    const alto = Math.max(1, Math.round((ancho * Number(altoImagen)) / Number(anchoImagen)) || 1);
    return { ancho, alto, bytesPorFila: Math.ceil(ancho / 8) };
  }

  // rgba: pixels of a canvas (bytesPorFila × 8) wide and `alto` high.
  function rasterGsV0(rgba, bytesPorFila, alto) {
    const anchoCanvas = bytesPorFila * 8;
    const salida = new Uint8Array(8 + bytesPorFila * alto);
    salida.set([0x1d, 0x76, 0x30, 0x00, bytesPorFila & 0xff, (bytesPorFila >> 8) & 0xff, alto & 0xff, (alto >> 8) & 0xff]);
    for (let y = 0; y < alto; y += 1) {
      for (let x = 0; x < anchoCanvas; x += 1) {
        const i = (y * anchoCanvas + x) * 4;
        const luz = 0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2];
        if (luz < 165 && rgba[i + 3] > 40) salida[8 + y * bytesPorFila + (x >> 3)] |= 0x80 >> (x & 7);
      }
    }
    return salida;
  }

  function cargarImagen(dataUrl) {
    return new Promise((resolve, reject) => {
      const Imagen = global.Image;
      if (typeof Imagen !== 'function') {
        reject(new Error('No se pudo preparar el logo del ticket.'));
        return;
      }
      const img = new Imagen();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error('No se pudo preparar el logo del ticket.'));
      img.src = dataUrl;
    });
  }

  async function convertirLogoEscPos(dataUrl, plantilla) {
    const img = await cargarImagen(dataUrl);
    const w = img.naturalWidth || img.width;
    const h = img.naturalHeight || img.height;
    if (!w || !h) throw new Error('No se pudo preparar el logo del ticket.');
    const { ancho, alto, bytesPorFila } = dimensionesLogo(w, h, plantilla);
    const canvas = global.document.createElement('canvas');
    canvas.width = bytesPorFila * 8;
    canvas.height = alto;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.drawImage(img, 0, 0, ancho, alto);
    return rasterGsV0(ctx.getImageData(0, 0, canvas.width, alto).data, bytesPorFila, alto);
  }

  // ------------------------------------------------------------------ printing

  function leerPlantilla() {
    const servicio = global.NorvekPlantillaTicket;
    return servicio ? servicio.obtenerPlantilla(almacen()) : {};
  }

  function servicioTexto() {
    const s = global.NorvekTextoImpresora;
    if (!s) throw new Error('El servicio de texto de la ticketera no está disponible.');
    return s;
  }

  // opciones.incluirLogo false leaves the template logo out; opciones.corte true ends the job with
  // the device's cut (GS V 66 feeds to the cutter itself; ESC i is followed by three line feeds
  // as it always was). The text is encoded in the device's character table, which ESC t selects
  // right after ESC @ (the UTF-8 choice sends no table command).
  async function imprimirTexto(texto, opciones) {
    const o = opciones && typeof opciones === 'object' ? opciones : {};
    const S = servicioTexto();
    const tabla = S.tablaActual();
    const corte = o.corte === true ? S.corteActual() : null;
    const seleccion = S.comandoTabla(tabla);
    await asegurarConexion();
    const plantilla = leerPlantilla();
    let marcoEscrito = false;
    if (plantilla.logoDataUrl && o.incluirLogo !== false) {
      try {
        await escribirBytes(unir(INICIAR, seleccion, CENTRAR));
        marcoEscrito = true;
        await escribirBytes(await convertirLogoEscPos(plantilla.logoDataUrl, plantilla));
        await escribirBytes(SALTO_IZQUIERDA);
      } catch (error) {
        registrarLog('ERROR', 'La ticketera no pudo imprimir el logo:', mensajeError(error));
        if (marcoEscrito) await escribirBytes(SALTO_IZQUIERDA).catch(() => {});
      }
    }
    // The text goes in one write with the reset before it when no logo went first: every write
    // is a round trip through the port (the shell's bridge in the desktop window).
    const cuerpo = S.codificar(String(texto === null || texto === undefined ? '' : texto), tabla);
    const final = !corte ? AVANCE : corte.id === 'gsv' ? corte.bytes : unir(corte.bytes, AVANCE);
    await escribirBytes(marcoEscrito ? unir(cuerpo, final) : unir(INICIAR, seleccion, cuerpo, final));
    actualizarResumen();
  }

  // Labels: the bytes of one copy come from the label commands; every copy is one write, so a
  // failure mid-job leaves the copies already written printed. Checks fail before connecting.
  async function imprimirEtiquetaCodigo(codigo, textoInferior, cantidad, formato, opcionesTexto) {
    const comandos = global.NorvekEtiquetaComandos;
    if (!comandos) throw new Error('La impresión de etiquetas por Bluetooth no está disponible.');
    const etiqueta = comandos.construirEtiqueta(codigo, textoInferior, cantidad, formato, opcionesTexto);
    await asegurarConexion();
    for (let i = 0; i < etiqueta.copias; i++) await escribirBytes(etiqueta.bloque);
    return etiqueta.copias;
  }

  function fechaLima(ahora) {
    if (global.NorvekHoraLima) return global.NorvekHoraLima.fechaHora(ahora);
    try {
      return new Intl.DateTimeFormat('es-PE', { dateStyle: 'short', timeStyle: 'medium', timeZone: 'America/Lima' }).format(ahora);
    } catch (_) {
      return ahora.toLocaleString();
    }
  }

  async function imprimirPrueba() {
    return accionDialogo(async () => {
      const guiones = '-'.repeat(32);
      const texto = [' '.repeat(8) + 'NORVEK PRO', guiones, 'Prueba de ticketera Bluetooth', fechaLima(new Date()), guiones]
        .map((l) => l + '\n')
        .join('');
      await imprimirTexto(texto, { incluirLogo: true });
      mostrarEstado('Prueba enviada correctamente a la ticketera.', 'exito');
    });
  }

  async function desconectarActual() {
    if (estado.puertoWeb) await cerrarPuerto(estado.puertoWeb);
    estado.conectado = false;
    estado.direccionConectada = '';
    estado.modo = '';
    estado.puertoWeb = null;
  }

  const MAX_NOMBRE_TICKETERA = 100;

  async function usarTicketeraPorNombre(nombreIngresado) {
    const campo = elemento('nombreTicketeraRemota');
    const bruto = nombreIngresado !== undefined && nombreIngresado !== null && String(nombreIngresado).trim() !== ''
      ? nombreIngresado
      : campo
        ? campo.value
        : '';
    // The name travels inside the print queue's wire text: its delimiters never reach it.
    const nombre = String(bruto || '').replace(/[|¬"]/g, '').trim();
    // An emptied field forgets the name, so a printer given away stops receiving jobs.
    if (!nombre) {
      const anterior = leer('nombreticketera');
      if (!anterior) throw new Error('Ingresa el nombre de la ticketera antes de guardar.');
      quitar('nombreticketera');
      if (leer('gsmac') === anterior) quitar('gsmac');
      if (leer('norvekTicketeraModo') === 'nombre') quitar('norvekTicketeraModo');
      mostrarEstado('Se quitó la ticketera por nombre ' + anterior + '. Configure una ticketera antes de imprimir.', 'info');
      actualizarResumen();
      return '';
    }
    // The name travels in every emission (CLOCALHOST): a long one would push its body past
    // the backend's size limit and turn every sale uncertain.
    if (nombre.length > MAX_NOMBRE_TICKETERA) {
      throw new Error(`El nombre de la ticketera admite hasta ${MAX_NOMBRE_TICKETERA} caracteres; el ingresado tiene ${nombre.length}. No se guardó.`);
    }
    await desconectarActual();
    escribir('nombreticketera', nombre);
    escribir('gsmac', nombre);
    escribir('norvekUsarBluetooth', 'false');
    escribir('norvekTicketeraModo', 'nombre');
    quitar('norvekBluetoothNombre');
    estado.dispositivos = [];
    llenarSelector([], 'Seleccione una ticketera');
    mostrarEstado('Ticketera por nombre activa: ' + nombre + '. Bluetooth quedó desactivado para la impresión.', 'exito');
    return nombre;
  }

  function abrirAjustesBluetooth() {
    if (serialDisponible()) {
      global.NorvekVista.alertar(
        'Empareja primero la impresora en el sistema operativo. Luego vuelve a Norvek, pulsa Activar / autorizar y selecciona su puerto serial.',
        'Impresora web'
      );
    } else {
      global.NorvekVista.alertar('Usa la aplicación Android o Chrome/Edge en HTTPS o localhost para configurar la impresora.', 'Bluetooth');
    }
  }

  global.NorvekBluetooth = Object.freeze({
    estado,
    BAUDIOS,
    activar: () => accionDialogo(activar),
    listar: () => accionDialogo(listar),
    conectarSeleccionada: () => accionDialogo(conectarSeleccionada),
    usarTicketeraPorNombre: (nombre) => accionDialogo(() => usarTicketeraPorNombre(nombre)),
    asegurarConexion,
    imprimirTexto,
    imprimirPrueba,
    imprimirEtiquetaCodigo,
    imprimirEtiquetaQr: (codigo, textoInferior, cantidad, opcionesTexto) => imprimirEtiquetaCodigo(codigo, textoInferior, cantidad, 'qr', opcionesTexto),
    desconectarActual,
    abrirAjustesBluetooth,
    convertirLogoEscPos,
    dimensionesLogo,
    rasterGsV0,
    actualizarResumen,
    mostrarEstado,
  });
})(typeof window !== 'undefined' ? window : globalThis);

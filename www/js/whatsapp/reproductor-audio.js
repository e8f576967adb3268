// An audio message's player: a play button, a position bar and a time of its own over an
// <audio> without controls. The desktop webview's own controls count down from the duration of
// the first fragment of a recorded M4A, so a two-second voice note read "-0:00"; this one shows
// the time played and the length: the file's decoded length when `duracion` (a promise of
// seconds) gives one, else what the element says.

/** "m:ss" of a number of seconds; anything not a positive finite number is "0:00". */
export function formatoTiempo(segundos, redondear = Math.floor) {
  const s = Number.isFinite(segundos) && segundos > 0 ? redondear(segundos) : 0;
  return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
}

/** "0:03 / 0:12" while the length is known, else only the time played. */
export function textoTiempo(actual, duracion) {
  if (!(Number.isFinite(duracion) && duracion > 0)) return formatoTiempo(actual);
  // A clip under a second is still "0:01" long, never "0:00".
  return formatoTiempo(actual) + ' / ' + formatoTiempo(duracion, (d) => Math.max(1, Math.round(d)));
}

/** { raiz, audio }: the player to show and its <audio>, whose `src` the caller sets. */
export function crearReproductorAudio(doc, etiqueta, duracion) {
  let decodificada = NaN;
  const raiz = doc.createElement('div');
  raiz.className = 'norvek-wa-audio';
  const audio = doc.createElement('audio');
  audio.preload = 'metadata';
  audio.setAttribute('aria-label', etiqueta);
  const boton = doc.createElement('button');
  boton.type = 'button';
  boton.className = 'btn btn-sm btn-success norvek-wa-audio-boton';
  const icono = doc.createElement('i');
  icono.setAttribute('aria-hidden', 'true');
  boton.appendChild(icono);
  const barra = doc.createElement('input');
  barra.type = 'range';
  barra.min = '0';
  barra.max = '1000';
  barra.value = '0';
  barra.className = 'form-range norvek-wa-audio-barra';
  barra.setAttribute('aria-label', 'Posición de ' + etiqueta);
  const tiempo = doc.createElement('span');
  tiempo.className = 'small norvek-wa-audio-tiempo';

  function pintar() {
    const sonando = !audio.paused && !audio.ended;
    icono.className = 'bi ' + (sonando ? 'bi-pause-fill' : 'bi-play-fill');
    boton.setAttribute('aria-label', (sonando ? 'Pausar ' : 'Reproducir ') + etiqueta);
    const d = largo();
    barra.value = Number.isFinite(d) && d > 0 ? String(Math.round((Math.min(audio.currentTime, d) / d) * 1000)) : '0';
    tiempo.textContent = textoTiempo(audio.currentTime, d);
  }
  const largo = () => (Number.isFinite(decodificada) && decodificada > 0 ? decodificada : audio.duration);
  boton.addEventListener('click', () => {
    if (audio.paused || audio.ended) {
      const p = audio.play();
      if (p && typeof p.catch === 'function') p.catch(() => pintar());
    } else audio.pause();
  });
  barra.addEventListener('input', () => {
    const d = largo();
    if (Number.isFinite(d) && d > 0) audio.currentTime = (Number(barra.value) / 1000) * d;
  });
  for (const ev of ['loadedmetadata', 'durationchange', 'timeupdate', 'play', 'pause', 'ended', 'emptied']) {
    audio.addEventListener(ev, pintar);
  }
  pintar();
  if (duracion && typeof duracion.then === 'function') {
    duracion.then((s) => {
      decodificada = Number(s);
      pintar();
    }, () => {});
  }
  raiz.append(audio, boton, barra, tiempo);
  return { raiz, audio };
}

// Outside text made inert for display: bidirectional overrides removed (they could make a file
// name or a number read backwards), names also rid of invisible characters, and only http(s)
// addresses become links.

const CONTROLES_BIDI = /[\u202a-\u202e\u2066-\u2069]/g;

export function sinControlesBidi(texto) {
  return String(texto === null || texto === undefined ? '' : texto).replace(CONTROLES_BIDI, '');
}

// Zero-width characters, direction marks and invisible operators: in a name they let
// "Rosa\u200bQuispe" pass for "Rosa Quispe". Message texts keep them (emoji sequences need U+200D).
const INVISIBLES = /[\u200b-\u200f\u2060-\u2064\ufeff\u061c]/g;

export function sinInvisibles(texto) {
  return sinControlesBidi(texto).replace(INVISIBLES, '');
}

// [{ texto } | { enlace }] in order; nothing but http(s) is ever an address.
export function trozosConEnlaces(texto) {
  const t = sinControlesBidi(texto);
  const salida = [];
  const patron = /\bhttps?:\/\/[^\s<>"'`]+/gi;
  let desde = 0;
  let m;
  while ((m = patron.exec(t))) {
    let url = m[0].replace(/[).,;:!?]+$/, '');
    if (m.index > desde) salida.push({ texto: t.slice(desde, m.index) });
    salida.push({ enlace: url });
    desde = m.index + url.length;
    patron.lastIndex = desde;
  }
  if (desde < t.length) salida.push({ texto: t.slice(desde) });
  return salida;
}

// Appends text with its links to an element, by DOM nodes only.
export function pintarTextoConEnlaces(doc, destino, texto) {
  for (const trozo of trozosConEnlaces(texto)) {
    if (trozo.texto !== undefined) {
      destino.appendChild(doc.createTextNode(trozo.texto));
      continue;
    }
    const a = doc.createElement('a');
    a.href = trozo.enlace;
    a.target = '_blank';
    a.rel = 'noopener noreferrer';
    a.textContent = trozo.enlace;
    destino.appendChild(a);
  }
}

// Outside text made inert for display: bidirectional overrides removed (they could make a file
// name or a number read backwards) and only http(s) addresses become links.

const CONTROLES_BIDI = /[\u202a-\u202e\u2066-\u2069]/g;

export function sinControlesBidi(texto) {
  return String(texto === null || texto === undefined ? '' : texto).replace(CONTROLES_BIDI, '');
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

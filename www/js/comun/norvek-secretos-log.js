// Credentials out of the service log: the log is kept on the device and sent to support, so no
// token, password, key or credential header may be written to it in clear, however deep in a
// body or whichever text it travels in.
(function (global) {
  'use strict';

  const MASCARA = '***';
  const PROFUNDIDAD_MAX = 64;
  // Names compared in lower case without separators: "X-Api-Key", "api_key" and "apiKey" alike.
  const NOMBRES = new Set([
    'authorization', 'proxyauthorization', 'cookie', 'setcookie', 'pwd', 'pass', 'pin', 'ticket',
    'sig', 'signature', 'jwt', 'cbd', 'cusercrea', 'clocalhost',
  ]);
  const PARTES = /token|passw|contrasen|clave|secret|credencial|credential|authoriz/;
  // Not secrets: they name a request or a record, and support needs them.
  const NO_SECRETOS = new Set(['idempotencykey', 'clientmessageid', 'tokentype']);

  function esSecreto(nombre) {
    const n = String(nombre).toLowerCase().replace(/[^a-z0-9ñ]/g, '');
    if (!n || NO_SECRETOS.has(n)) return false;
    return NOMBRES.has(n) || PARTES.test(n) || n.endsWith('key');
  }

  function esRegistro(v) {
    return v !== null && typeof v === 'object';
  }

  // A text that is itself JSON (the executor's `parametros`, a record in `COBSERVACIONES`) is
  // masked inside and written back; any other text gets the free-text rules.
  function enmascararTexto(texto, profundidad = 0) {
    const t = String(texto);
    const inicio = t.trimStart()[0];
    if ((inicio === '{' || inicio === '[') && profundidad < PROFUNDIDAD_MAX) {
      try {
        const v = JSON.parse(t);
        const limpio = enmascararValor(v, profundidad + 1);
        return JSON.stringify(limpio) === JSON.stringify(v) ? t : JSON.stringify(limpio);
      } catch (_) {
        /* not JSON after all */
      }
    }
    return enmascararTextoLibre(t);
  }

  // Every rule is one linear scan (no nested quantifiers), so a 50,000-character detail is cheap.
  function enmascararTextoLibre(t) {
    return t
      .replace(/"([^"\\\n]{1,80})"(\s*:\s*)("(?:[^"\\\n]|\\.)*"|-?[0-9][0-9.eE+-]*)/g, (todo, n, sep) =>
        esSecreto(n) ? `"${n}"${sep}"${MASCARA}"` : todo
      )
      .replace(/(^|[?&;\s'"])([A-Za-z][A-Za-z0-9_.-]{0,60})=([^&#\s'"\\]*)/g, (todo, antes, n, valor) =>
        valor && esSecreto(n) ? `${antes}${n}=${MASCARA}` : todo
      )
      .replace(/(^|[\n'"])([A-Za-z][A-Za-z0-9_-]{0,60})([ \t]*:[ \t]*)((?:Bearer|Basic|Token)[ \t]+)?([^\r\n'"]*)/gi,
        (todo, antes, n, sep, esquema, valor) =>
          valor && esSecreto(n) ? `${antes}${n}${sep}${esquema || ''}${MASCARA}` : todo
      )
      .replace(/\b(Bearer|Basic)[ \t]+[A-Za-z0-9._~+/=-]{8,}/g, `$1 ${MASCARA}`);
  }

  // A copy of `valor` with every credential member masked, at any depth.
  function enmascararValor(valor, profundidad = 0, vistos = new WeakSet()) {
    if (typeof valor === 'string') return enmascararTexto(valor, profundidad);
    if (!esRegistro(valor)) return valor;
    if (vistos.has(valor) || profundidad >= PROFUNDIDAD_MAX) return MASCARA;
    vistos.add(valor);
    if (Array.isArray(valor)) return valor.map((v) => enmascararValor(v, profundidad + 1, vistos));
    const copia = {};
    for (const [k, v] of Object.entries(valor)) {
      copia[k] = esSecreto(k) && v !== '' && v !== null && v !== undefined ? MASCARA : enmascararValor(v, profundidad + 1, vistos);
    }
    vistos.delete(valor);
    return copia;
  }

  // An address with its user information and credential query parameters masked.
  function enmascararDireccion(direccion) {
    const t = String(direccion === undefined || direccion === null ? '' : direccion);
    const conUsuario = /^([A-Za-z][A-Za-z0-9+.-]*:\/\/)([^/?#@]*)@/.exec(t);
    const base = conUsuario ? conUsuario[1] + MASCARA + '@' + t.slice(conUsuario[0].length) : t;
    return enmascararTextoLibre(base);
  }

  // [name, value] of a request header, the value masked when the header carries a credential.
  function enmascararCabecera(nombre, valor) {
    if (!esSecreto(nombre)) return [nombre, enmascararTextoLibre(String(valor))];
    const esquema = /^(Bearer|Basic|Token)\s+/i.exec(String(valor));
    return [nombre, (esquema ? esquema[0] : '') + MASCARA];
  }

  global.NorvekSecretosLog = Object.freeze({
    MASCARA,
    esSecreto,
    enmascararValor,
    enmascararTexto,
    enmascararDireccion,
    enmascararCabecera,
  });
})(typeof window !== 'undefined' ? window : globalThis);

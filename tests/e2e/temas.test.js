'use strict';
// Every colour theme shows the sale: the contrast of what the cashier reads all day (the total,
// the pay button, the barcode reader's button in both states, the product dialog's buttons) is
// computed from the colours Chromium paints, against the background actually behind them.
const test = require('node:test');
const assert = require('node:assert/strict');
const { iniciarEntorno, abrirPrimeraTarjeta } = require('./harness');

let e;
test.before(async () => {
  e = await iniciarEntorno();
});
test.after(async () => {
  if (e) await e.cerrar();
});

const TEMAS = ['dia', 'tarde', 'noche', 'sol', 'futurista'];
const MINIMO = 4.5;

// The contrast of each element's text with what is painted behind it, in the page: the text
// colour weighed by its alpha and the opacity of its boxes, the backgrounds composed from the
// first opaque one outwards.
function medir(selectores) {
  const rgba = (s) => {
    const m = /rgba?\(([^)]+)\)/.exec(s);
    if (!m) return [0, 0, 0, 0];
    const p = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
  };
  const mezclar = (arriba, abajo, a) => arriba.map((v, i) => v * a + abajo[i] * (1 - a));
  const fondo = (el) => {
    const capas = [];
    for (let x = el; x; x = x.parentElement) {
      const c = rgba(getComputedStyle(x).backgroundColor);
      if (c[3] > 0) capas.push(c);
      if (c[3] >= 1) break;
    }
    return capas.reverse().reduce((base, c) => mezclar(c.slice(0, 3), base, c[3]), [255, 255, 255]);
  };
  const luz = ([r, g, b]) => {
    const canal = (v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : Math.pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(r) + 0.7152 * canal(g) + 0.0722 * canal(b);
  };
  const salida = {};
  for (const sel of selectores) {
    // "campo::placeholder": the field's hint, painted on the field itself.
    const [base, seudo] = sel.split('::');
    const el = document.querySelector(base);
    if (!el) {
      salida[sel] = null;
      continue;
    }
    const detras = fondo(el);
    const c = rgba(getComputedStyle(el, seudo ? '::' + seudo : null).color);
    let alfa = c[3];
    for (let x = el; x; x = x.parentElement) alfa *= Number(getComputedStyle(x).opacity);
    const texto = mezclar(c.slice(0, 3), detras, alfa);
    const [a, b] = [luz(texto), luz(detras)].sort((x, y) => y - x);
    salida[sel] = { contraste: Math.round(((a + 0.05) / (b + 0.05)) * 100) / 100, color: texto.map(Math.round), fondo: detras.map(Math.round) };
  }
  return salida;
}

function revisar(medidas, tema, estado) {
  const malos = Object.entries(medidas).filter(([, m]) => !m || m.contraste < MINIMO);
  assert.deepEqual(
    malos.map(([sel, m]) => `${sel}: ${m ? `${m.contraste}:1, rgb(${m.color}) sobre rgb(${m.fondo})` : 'no está'}`),
    [],
    `"${tema}" ${estado}: contraste menor que ${MINIMO}:1`
  );
}

const PANTALLA = [
  '#txttotalventa',
  '.norvek-total > span',
  '.norvek-subtotal > span',
  '#btnpagarModal > span',
  '#btnpagarModal > i',
  '#btnpistola > span',
  '#btnpistola > i',
  '#lblpistola',
  '#btnpagarExacto > span',
  '#btnemitircard',
  '.norvek-vendedor-etiqueta',
  '.norvek-tarjeta-nombre',
  '.norvek-tarjeta-precio',
  '#familiaBusquedaEstado',
  '#tbodyproductos .countable',
  '#tbodyproductos .norvek-linea-nombre',
  '#tbodyproductos .norvek-linea-nombre + .small',
  '#tablaproductos thead th:nth-child(2)',
  '#txtbuscarproducto::placeholder',
  '.norvek-voz-campos dt',
  '.norvek-voz-campos dd',
  // The bottom tabs: the open one and the others.
  '#tabPuntoVenta',
  '#tabWhatsApp',
  '#tabAjustes > i',
];
const DIALOGO = ['#btnCapturePhoto', '#uploadButton2', '#btnvalidarstockproducto', '#btnagregarproducto', '#tituloProducto', 'label[for="txtcantidad"]', '#txtcantidad'];

for (const tema of TEMAS) {
  test(`"${tema}": the total, the pay and reader buttons and the product dialog read at ${MINIMO}:1 or more`, async () => {
    const { contexto, pagina, errores } = await e.abrirPuntoVenta({ sesion: { norvekTema: tema } });
    try {
      assert.equal(await pagina.evaluate(() => document.body.classList.contains(`tema-${localStorage.getItem('norvekTema')}`)), true);
      // The colours a cashier sees once a button has settled, not halfway through its fade.
      await pagina.addStyleTag({ content: '*, *::before, *::after { transition: none !important; }' });
      // A line in the sale, as the cashier reads it all day.
      await abrirPrimeraTarjeta(pagina);
      await pagina.click('#btnagregarproducto');
      await pagina.waitForSelector('#tbodyproductos .countable');
      await pagina.waitForSelector('#staticBackdrop', { state: 'hidden' });
      const LECTOR = ['#btnpistola > span', '#btnpistola > i', '#lblpistola'];
      const estadoLector = async () => ((await pagina.getAttribute('#btnpistola', 'aria-pressed')) === 'true' ? 'lector encendido' : 'lector apagado');
      // The voice panel shows once the cashier has spoken.
      await pagina.evaluate(() => (document.getElementById('panelInterpretacionVoz').hidden = false));
      revisar(await pagina.evaluate(medir, PANTALLA), tema, await estadoLector());
      await pagina.hover('#btnpistola');
      revisar(await pagina.evaluate(medir, LECTOR), tema, `${await estadoLector()}, con el puntero encima`);
      await pagina.hover('#tabWhatsApp');
      revisar(await pagina.evaluate(medir, ['#tabWhatsApp']), tema, 'pestaña con el puntero encima');

      // Switched the other way (on: its button turns green and its note says "Activado"), with
      // the pointer still over it after the click, then away.
      const antes = await pagina.getAttribute('#btnpistola', 'aria-pressed');
      await pagina.click('#btnpistola');
      await pagina.waitForFunction((a) => document.getElementById('btnpistola').getAttribute('aria-pressed') !== a, antes);
      const ahora = await estadoLector();
      assert.equal(await pagina.textContent('#lblpistola'), ahora === 'lector encendido' ? 'Activado' : 'Desactivado');
      revisar(await pagina.evaluate(medir, LECTOR), tema, `${ahora}, con el puntero encima`);
      await pagina.mouse.move(2, 2);
      revisar(await pagina.evaluate(medir, LECTOR), tema, ahora);

      await abrirPrimeraTarjeta(pagina);
      // Shown only when the company asks for the stock check; measured as it would look.
      await pagina.evaluate(() => (document.getElementById('btnvalidarstockproducto').hidden = false));
      revisar(await pagina.evaluate(medir, DIALOGO), tema, 'diálogo del producto');
      assert.deepEqual(errores, []);
    } finally {
      await contexto.close();
    }
  });
}

test('each theme paints its own touches: the sale bar in the main colour, the bottom tabs on its surface, "tarde" paints Separar', async () => {
  for (const tema of TEMAS) {
    const { contexto, pagina } = await e.abrirPuntoVenta({ sesion: { norvekTema: tema } });
    try {
      const colores = await pagina.evaluate(() => {
        const estilo = (sel, prop) => getComputedStyle(document.querySelector(sel))[prop];
        const variable = (n) => {
          const probe = document.createElement('i');
          probe.style.color = `var(${n})`;
          document.body.append(probe);
          const c = getComputedStyle(probe).color;
          probe.remove();
          return c;
        };
        return {
          barra: estilo('#tablaproductos thead th', 'backgroundColor'),
          principal: variable('--tema-principal'),
          separar: estilo('#btnSeparar', 'backgroundColor'),
          exito: variable('--tema-exito'),
          pestanas: estilo('.norvek-bottom-tabs', 'backgroundColor'),
          superficie: variable('--tema-superficie'),
        };
      });
      assert.equal(colores.barra, colores.principal, `"${tema}": the sale table's bar`);
      assert.equal(colores.pestanas, colores.superficie, `"${tema}": the bottom tabs`);
      if (tema === 'tarde') assert.equal(colores.separar, colores.exito, '"tarde" paints Separar in the success colour');
      else assert.notEqual(colores.separar, colores.exito);
    } finally {
      await contexto.close();
    }
  }
});

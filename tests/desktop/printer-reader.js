'use strict';
// The printer's side of a pseudo-terminal: keeps every ticket it receives (up to the cut: GS V 66 n,
// or ESC i and three line feeds) as ticket-<n>.bin in the output folder, and prints one line per ticket:
// "ticket <n> <wall clock of its last byte, ms since the epoch> <bytes>". Exits 0 after the
// wanted number of tickets, 1 when they do not all arrive within the time limit.
// Usage: node tests/desktop/printer-reader.js <terminal> <folder> [tickets] [seconds]
const fs = require('fs');
const path = require('path');

const [terminal, carpeta, cuantos = '1', segundos = '90'] = process.argv.slice(2);
const CORTE_ESC_I = Buffer.from([0x1b, 0x69, 0x0a, 0x0a, 0x0a]);
const CORTE_GS_V = Buffer.from([0x1d, 0x56, 0x42]);

function terminaEnCorte(b) {
  if (b.length >= 5 && b.subarray(-5).equals(CORTE_ESC_I)) return true;
  return b.length >= 4 && b.subarray(-4, -1).equals(CORTE_GS_V);
}
let partes = [];
let recibidos = 0;

function guardarPendiente() {
  if (partes.length) fs.writeFileSync(path.join(carpeta, `ticket-${recibidos + 1}.bin`), Buffer.concat(partes));
}

const limite = setTimeout(() => {
  guardarPendiente();
  process.exit(1);
}, Number(segundos) * 1000);

fs.createReadStream(terminal).on('data', (trozo) => {
  const ahora = performance.timeOrigin + performance.now();
  partes.push(trozo);
  const todo = Buffer.concat(partes);
  if (!terminaEnCorte(todo)) return;
  recibidos += 1;
  fs.writeFileSync(path.join(carpeta, `ticket-${recibidos}.bin`), todo);
  process.stdout.write(`ticket ${recibidos} ${ahora.toFixed(3)} ${todo.length}\n`);
  partes = [];
  if (recibidos >= Number(cuantos)) {
    clearTimeout(limite);
    process.exit(0);
  }
});

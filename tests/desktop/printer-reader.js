'use strict';
// The printer's side of a pseudo-terminal: keeps every ticket it receives (up to the cut, ESC i
// and three line feeds) as ticket-<n>.bin in the output folder, and prints one line per ticket:
// "ticket <n> <wall clock of its last byte, ms since the epoch> <bytes>". Exits 0 after the
// wanted number of tickets, 1 when they do not all arrive within the time limit.
// Usage: node tests/desktop/printer-reader.js <terminal> <folder> [tickets] [seconds]
const fs = require('fs');
const path = require('path');

const [terminal, carpeta, cuantos = '1', segundos = '90'] = process.argv.slice(2);
const CORTE = Buffer.from([0x1b, 0x69, 0x0a, 0x0a, 0x0a]);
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
  if (todo.length < CORTE.length || !todo.subarray(-CORTE.length).equals(CORTE)) return;
  recibidos += 1;
  fs.writeFileSync(path.join(carpeta, `ticket-${recibidos}.bin`), todo);
  process.stdout.write(`ticket ${recibidos} ${ahora.toFixed(3)} ${todo.length}\n`);
  partes = [];
  if (recibidos >= Number(cuantos)) {
    clearTimeout(limite);
    process.exit(0);
  }
});

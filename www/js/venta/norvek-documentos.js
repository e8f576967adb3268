// Customer number rules shared by the Comprobante panel and the emission.
(function (global) {
  'use strict';

  const CLIENTE_GENERICO = Object.freeze({ nombre: 'CLIENTES VARIOS', numero: '88888888', codigo: 3, tipo: '01' });
  const PESOS_RUC = [5, 4, 3, 2, 7, 6, 5, 4, 3, 2];

  function normalizarNumero(valor) {
    if (valor === null || valor === undefined) return '';
    return String(valor).replace(/\D+/g, '').slice(0, 11);
  }

  function inferirTipoCliente(numero) {
    const n = normalizarNumero(numero);
    if (n.length === 8) return '01';
    if (n.length === 11) return '06';
    return '';
  }

  const MENSAJES = Object.freeze({
    '01': 'Para factura selecciona RUC e ingresa 11 dígitos.',
    '03': 'Para boleta ingresa DNI (8 dígitos) o RUC (11 dígitos).',
    otro: 'Ingresa un DNI de 8 dígitos o un RUC de 11 dígitos.',
  });

  function validarComprobante({ tipoVenta, tipoCliente, numero } = {}) {
    const n = normalizarNumero(numero);
    const tipo = String(tipoCliente || '');
    const dniValido = tipo === '01' && n.length === 8;
    const rucValido = tipo === '06' && n.length === 11;
    const venta = String(tipoVenta || '');
    if (venta === '01') return { valido: rucValido, mensaje: MENSAJES['01'] };
    if (venta === '03') return { valido: dniValido || rucValido, mensaje: MENSAJES['03'] };
    return { valido: dniValido || rucValido, mensaje: MENSAJES.otro };
  }

  // SUNAT check digit: a RUC that fails it is refused at "Aceptar", EMITIR and Separar.
  function rucDigitoValido(numero) {
    const n = normalizarNumero(numero);
    if (n.length !== 11) return false;
    let suma = 0;
    for (let i = 0; i < 10; i += 1) suma += Number(n[i]) * PESOS_RUC[i];
    const digito = (11 - (suma % 11)) % 10;
    return digito === Number(n[10]);
  }

  // An apostrophe breaks the backend's own field format.
  function sanitizarNombreCliente(valor) {
    if (valor === null || valor === undefined) return '';
    return String(valor).replace(/'/g, '').trim();
  }

  global.NorvekDocumentos = Object.freeze({
    CLIENTE_GENERICO,
    normalizarNumero,
    inferirTipoCliente,
    validarComprobante,
    rucDigitoValido,
    sanitizarNombreCliente,
  });
})(typeof window !== 'undefined' ? window : globalThis);

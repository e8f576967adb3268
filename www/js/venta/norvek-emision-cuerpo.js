// The emission request's body: the sale record the emission route expects, built from the cart
// lines, the customer, the payment fields and the session. Pure: every value is passed in.
(function (global) {
  'use strict';

  const FACTOR_IGV = 1.18;

  // Amount text of a cart cell ("S/ 1,050.00" → 1050); blank is NaN.
  function numeroTexto(valor) {
    const t = String(valor === null || valor === undefined ? '' : valor).replace(/S\//g, '').replace(/,/g, '').trim();
    return t === '' ? NaN : Number(t);
  }

  // The printed document kind the emission route expects for the sale document type; the cash
  // register "2" has its own factura and boleta kinds.
  function codigoDocumentoImp(tipoVenta, caja) {
    const segundaCaja = String(caja) === '2';
    if (tipoVenta === '01') return segundaCaja ? '11' : '1';
    if (tipoVenta === '03') return segundaCaja ? '10' : '2';
    return '8';
  }

  // One entry per cart line, its members in the order the route lists them.
  function lineaDetalle(l, i, iso) {
    const T = numeroTexto(l.ntotal);
    const Q = numeroTexto(l.ncantidad);
    return {
      NCODEMPRESA: 1,
      NCODAGENCIA: 1,
      NCODFACTURA: 0,
      NTIPOITEM: 1,
      NITEM: i + 1,
      NCODPRODUCTO: l.ncodproducto,
      CPRODUCTODESC: l.cproductodesc,
      CCODLOTE: '',
      NCANTIDAD: l.ncantidad,
      CCODLISTAPRECIO: '1',
      CUNDMEDIDA: '',
      NVALUNI: T / FACTOR_IGV / Q,
      NVALBRUTO: T / FACTOR_IGV,
      NIGV: T - T / FACTOR_IGV,
      NVALORSINPROM: l.ntotal,
      NDSCTOPROM: 0,
      NVENTANETA: T / FACTOR_IGV,
      NDSCUNI: 0,
      NDSCTO: 0,
      NCANTDESPACHADA: 0,
      NVENTATOTAL: l.ntotal,
      NCANTPORDESPACHAR: l.ncantidad,
      COBSERVACIONES: '',
      CUSERCREA: 'admin',
      DFECHACREA: iso,
      DFECHAMODIFICA: iso,
      DFECHAELIMINA: iso,
      CUSERMODIFICA: '',
      CUSERELIMINA: '',
      CLOCALHOST: '',
      CESTADO: 'A',
      CPRODUCTODESCLARGA: '',
      NPORCDSCTO: 0,
      NCANTDEVUELTA: 0,
      NCANTPORDEVOLVER: l.ncantidad,
      NVAL_UNI: l.nprecio,
      NDSC_UNI: 0,
      CINCLUYEIGV: 1,
      CCHECKAFECTOIGV: 1,
    };
  }

  // datos: lineas, iso, total, cantidad, campos (payment fields), cliente, vendedor, tipoPago,
  // descripcionPago, hostLabel; sesion: token, nroCaja, codAlmaCaja, codAlmacen, dispositivo.
  function construirCuerpoEmision(datos, sesion) {
    const { lineas, iso, total, cantidad, campos, cliente, vendedor, tipoPago, descripcionPago, hostLabel } = datos;
    const s = sesion || {};
    const nCaja = s.nroCaja || s.codAlmaCaja || '0';
    return {
      token: s.token || '', CCONEXION: 'string', NCODEMPRESA: 1, CTELEFONO: cliente.telefono, NPEDIDO: '0',
      CDIRECCION: cliente.direccion, NCODAGENCIA: 1, NCODFACTURA: 0, CCODDOCUMENTOIMP: codigoDocumentoImp(cliente.tipoVenta, s.codAlmaCaja || ''),
      CSERFACTURA: '001', CNUMFACTURA: '', DFECHAFACTURA: iso, CCODCLIENTE: cliente.codigo,
      CNOMBRECLIENTE: cliente.nombre, CCODDOCCLIENTE: cliente.tipoDocumento, CNUMDOCCLIENTE: cliente.numero,
      CCODSUCURSAL: '', CCODVEHICULO: '', CCODPEDIDO: '', CCODPERIODO: '130', CCODVENDEDOR: vendedor,
      CCODALMACEN: s.codAlmacen || '', CCODGUIAREMISION: '', CCODCONDICION: '03', CCODMONEDA: '1',
      NTOTALCANTIDAD: cantidad, NTOTALBRUTO: total / FACTOR_IGV, NDESCPORC: 0, NDESCUENTO: 0,
      NTOTALIGV: total - total / FACTOR_IGV, NTOTALDSCTOPROM: 0, NTOTAL: total,
      CTOTALTEXTO: `Son : ${global.NorvekPayment.formatearMonto(total)} soles`, CESTADOFAC: '3',
      NMONTOPAGADO: campos.cabecera.NMONTOPAGADO, NMONTOPENDIENTE: 0, DFECHAVENCIMIENTO: iso,
      NDETRACCION: 0, NMONTODETRACCION: 0, NRETENCION: 0, NMONTORETENCION: 0, NPERCEPCION: 0,
      NMONTOPERCEPCION: 0, NESTADODESPACHO: 0, COBSERVACIONES: tipoPago, CUSERCREA: descripcionPago,
      DFECHACREA: iso, CUSERMODIFICA: descripcionPago, DFECHAMODIFICA: iso, CUSERELIMINA: '', DFECHAELIMINA: iso,
      CLOCALHOST: hostLabel, CESTADO: 'A', COBSERVACIONES2: s.dispositivo || '',
      DetalleComprobante: lineas.map((l, i) => lineaDetalle(l, i, iso)),
      PagoCabs: [{
        NCODEMPRESA: '1', NCODAGENCIA: '1', NCODPAGO: '0', NITEM: '0', NTIPOPAGO: '1', CCODMONEDA: '1',
        NTIPOTARJETA: '0', CNROTARJETA: '0', CNROVOUCHER: '0', NPAGOTOTAL: campos.pago.NPAGOTOTAL,
        NMONTOVENTA: campos.pago.NMONTOVENTA, NVUELTO: campos.pago.NVUELTO, COBSERVACIONES: tipoPago,
        CUSERCREA: 'admin', DFECHACREA: iso, CUSERMODIFICA: 'admin', DFECHAMODIFICA: iso, CUSERELIMINA: 'admin',
        DFECHAELIMINA: null, CLOCALHOST: hostLabel, CESTADO: 'A', NCODTIPOPAGO: '1', CCODCONCEPTO: '0',
        NCODCUENTA: '0', NCAJA: nCaja,
      }],
    };
  }

  global.NorvekEmisionCuerpo = Object.freeze({ FACTOR_IGV, numeroTexto, codigoDocumentoImp, lineaDetalle, construirCuerpoEmision });
})(typeof window !== 'undefined' ? window : globalThis);

// Entry points of every route. Each file in this folder holds one group of them.
#pragma once

#include "app.hpp"
#include "store/company_store.hpp"

namespace norvek::sandbox::handlers {

// Sign-in
Response login(App& app, const Request& req);

// Executors: the first (token) form and the second (connection-record) form.
Response ejecutarNorvek(App& app, const Request& req);
Response ejecutarV2(App& app, const Request& req);

// Catalog
Response listarFamilias(App& app, const Request& req);
Response listasDePrecio(App& app, const Request& req);
Response buscarCodBar(App& app, const Request& req);
Response validarStock(App& app, const Request& req);

// Customers
Response consultaRucDni(App& app, const Request& req);

// Sales
Response emitirV3(App& app, const Request& req);
Response emitirPreventa(App& app, const Request& req);

// Notification service, support route, print relay and receipt service
Response eventoLogin(App& app, const Request& req);
Response eventoGenerico(App& app, const Request& req, const std::string& service);
Response eventoAjusteStock(App& app, const Request& req);
Response notificarMsg(App& app, const Request& req);
Response imprimirTicket(App& app, const Request& req);
Response enviarComprobante(App& app, const Request& req);

// Test control (only with --test-control)
Response testControl(App& app, const Request& req);

// Procedures, called by the executors with the resolved company and the parameter text.
namespace proc {
std::string usuarios(App& app, const Company& c, const std::string& p);
std::string almacenes(App& app, const Company& c, const std::string& p);
std::string cajas(App& app, const Company& c, const std::string& p);
std::string configuracion(App& app, const Company& c, const std::string& p);
std::string tiposPago(App& app, const Company& c, const std::string& p);
std::string vendedorCaja(App& app, const Company& c, const std::string& p);
std::string actualizarCliente(App& app, const Company& c, const std::string& p);
std::string cajaUpdate(App& app, const Company& c, const std::string& p);
std::string estadoHabitacion(App& app, const Company& c, const std::string& p);
std::string habilitarProducto(App& app, const Company& c, const std::string& p);
std::string actualizarImagen(App& app, const Company& c, const std::string& p);
std::string ticketVenta(App& app, const Company& c, const std::string& p);
std::string ticketCompra(App& app, const Company& c, const std::string& p);
std::string anularVenta(App& app, const Company& c, const std::string& p);
std::string sumatoriaTipoPago(App& app, const Company& c, const std::string& p);
std::string cierreCaja(App& app, const Company& c, const std::string& p);
std::string listarPrecios(App& app, const Company& c, const std::string& p);
std::string pedidos(App& app, const Company& c, const std::string& p, const Request& req);
// Print jobs: company may be null for the print-queue token (it names no company).
std::string imprimir(App& app, const Company* c, const std::string& procedure, const std::string& p,
                     const std::string& tokenForm);
}  // namespace proc

}  // namespace norvek::sandbox::handlers

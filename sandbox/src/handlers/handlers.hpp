// Entry points of every route. Each file in this folder holds one group of them.
#pragma once

#include "app.hpp"
#include "store/company_store.hpp"

namespace norvek::sandbox::handlers {

// Sign-in
Response login(App& app, const Request& req);

// Executors: the first (token) form and the second (connection-record) form.
Response ejecutar_norvek(App& app, const Request& req);
Response ejecutar_v2(App& app, const Request& req);

// Catalog
Response listar_familias(App& app, const Request& req);
Response listas_de_precio(App& app, const Request& req);
Response buscar_cod_bar(App& app, const Request& req);
Response validar_stock(App& app, const Request& req);

// Customers
Response consulta_ruc_dni(App& app, const Request& req);

// Sales
Response emitir_v3(App& app, const Request& req);
Response emitir_preventa(App& app, const Request& req);

// Notification service, support route, print relay and receipt service
Response evento_login(App& app, const Request& req);
Response generic_event(App& app, const Request& req, const std::string& service);
Response evento_ajuste_stock(App& app, const Request& req);
Response notificar_msg(App& app, const Request& req);
Response imprimir_ticket(App& app, const Request& req);
Response enviar_comprobante(App& app, const Request& req);

// Accountant executor, uploads and downloads
Response ejecutar_contador(App& app, const Request& req);
Response subir_archivo(App& app, const Request& req);
Response serve_file(App& app, const Request& req);  // GET /files/{name}
Response image_host_upload(App& app, const Request& req);

// Test control (only with --test-control)
Response test_control(App& app, const Request& req);

// Procedures, called by the executors with the resolved company and the parameter text.
namespace proc {
std::string users(App& app, const Company& c, const std::string& p);
std::string warehouses(App& app, const Company& c, const std::string& p);
std::string cash_registers(App& app, const Company& c, const std::string& p);
std::string configuration(App& app, const Company& c, const std::string& p);
std::string payment_types(App& app, const Company& c, const std::string& p);
std::string seller_code(App& app, const Company& c, const std::string& p);
std::string update_customer(App& app, const Company& c, const std::string& p);
std::string book_on_register(App& app, const Company& c, const std::string& p);
std::string room_state(App& app, const Company& c, const std::string& p);
std::string enable_room(App& app, const Company& c, const std::string& p);
std::string update_image(App& app, const Company& c, const std::string& p);
std::string sale_ticket(App& app, const Company& c, const std::string& p);
std::string purchase_ticket(App& app, const Company& c, const std::string& p);
std::string annul_sale(App& app, const Company& c, const std::string& p);
std::string sums_by_payment_type(App& app, const Company& c, const std::string& p);
std::string cash_closing(App& app, const Company& c, const std::string& p);
std::string price_lists(App& app, const Company& c, const std::string& p);
std::string orders(App& app, const Company& c, const std::string& p, const Request& req);
// Inventory: password, stock, adjustments, kardex, equivalences, product and barcode saving.
std::string inventory_password(App& app, const Company& c, const std::string& obs);
std::string stock_list(App& app, const Company& c, const std::string& obs);
std::string stock_adjustment(App& app, const Company& c, const std::string& obs);
std::string kardex(App& app, const Company& c, const std::string& obs);
std::string equivalences(App& app, const Company& c, const std::string& obs);
std::string save_product(App& app, const Company& c, const std::string& p);
std::string save_barcode(App& app, const Company& c, const std::string& p);
// Print jobs: company may be null for the print-queue token (it names no company).
std::string print_job(App& app, const Company* c, const std::string& procedure,
                      const std::string& p, const std::string& token_form);
}  // namespace proc

}  // namespace norvek::sandbox::handlers

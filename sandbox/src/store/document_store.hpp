// SQL of sales documents and their consequences: document, document_line, payment,
// payment_part, series_counter, kardex_movement, purchase and purchase_line.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norvek::sandbox {

// Holds the plain row structs and declares the queries that move sales, payments, stock movements
// and purchases in and out of SQLite. The functions share no state beyond the open database passed
// to each of them. Lines and payments are not members of Document, so separate calls write and
// read them by the document's id, which must be known first. Purchases are split in the same way
// and reuse DocumentLine for their lines.
struct DocumentLine {
  int item = 0;
  std::int64_t product_id = 0;
  std::string descripcion;
  double cantidad = 0, precio_unit = 0, total = 0, valuni = 0, valbruto = 0, igv = 0;
};

struct Document {
  std::int64_t id = 0, company_id = 0;
  std::string origin, kind, doc_type, series;
  std::int64_t number = 0;
  std::string cnumfactura, estado;
  bool annulled = false;
  std::string fecha;  // UTC
  std::int64_t customer_id = 0;
  std::string customer_name, customer_doc_type, customer_doc_number, customer_address,
      customer_phone;
  // Optional, like the warehouse and register below, so that "none" stays distinct from an id of
  // 0. customer_id above is a plain integer and has no such absent state.
  std::optional<std::int64_t> seller_id;
  std::string seller_name;
  std::optional<std::int64_t> warehouse_id, cash_register_id;
  std::string nro_caja;
  double total_cantidad = 0, total_bruto = 0, igv = 0, total = 0;
  std::string total_texto;
  double pagado = 0, pendiente = 0, vuelto = 0;
  std::string payment_type_text, payment_desc, clocalhost, device, request_json;
  bool booked_on_register = false;
};

struct Payment {
  double npagototal = 0, nmontoventa = 0, nvuelto = 0;
  std::string ncaja, tipo_text;
};

struct KardexMovement {
  std::int64_t company_id = 0, period_id = 0, warehouse_id = 0, proceso = 0;
  int item = 0;
  std::int64_t base_product_id = 0, product_id = 0, origin_product_id = 0;
  std::string cmovimiento, ctipomovidesc, ccodtipomov;
  // Both links are optional and the type does not tie them together, so code that reads a movement
  // has to test each one before using it.
  std::optional<std::int64_t> document_id, purchase_id;
  std::string cnumfactura;
  bool anulado = false, es_equivalencia = false;
  // factor starts at 1 while the quantities start at 0, so a movement filled in without a factor
  // does not carry a zero one.
  double factor = 1, qty_origin = 0, qty_equiv = 0, ingreso = 0, salida = 0;
  double stock_anterior = 0, stock_actual = 0;
  std::string fecha_hora, cliente, direccion;
  double total = 0;
};

struct Purchase {
  std::int64_t id = 0, company_id = 0, warehouse_id = 0;
  std::string supplier_name, supplier_ruc, cnumfactura, fecha;
  double total = 0;
};

struct OrdersFilter {
  // A calendar day in Lima, while Document::fecha is UTC. The two can differ: a sale at 03:00 UTC
  // belongs to the day before in Lima, which is five hours behind.
  std::string lima_day;  // "YYYY-MM-DD"
  std::string cliente;   // part of the name, any case
  std::string nrocliente;
  std::int64_t warehouse_id = 0;  // 0 = all
};

namespace document_store {
std::int64_t next_number(SQLite::Database& db, std::int64_t company_id, const std::string& series);
std::int64_t insert(SQLite::Database& db, const Document& d);
void insert_line(SQLite::Database& db, std::int64_t document_id, const DocumentLine& l);
// parts is a vector of pairs and not a map, so it keeps the order given and can hold the same text
// twice. Payment has no member for the parts, which is why they travel beside it.
void insert_payment(SQLite::Database& db, std::int64_t document_id, const Payment& p,
                    const std::vector<std::pair<std::string, double>>& parts);
void insert_kardex(SQLite::Database& db, const KardexMovement& k);

// Test the result before using it: an empty optional is not the same as a default Document, whose
// id is 0.
std::optional<Document> by_id(SQLite::Database& db, std::int64_t id);
std::vector<DocumentLine> lines(SQLite::Database& db, std::int64_t document_id);
std::optional<Payment> payment(SQLite::Database& db, std::int64_t document_id);
std::vector<std::pair<std::string, double>> payment_parts(SQLite::Database& db,
                                                          std::int64_t document_id);
// Sales and pre-sales of a Lima day, annulled ones included.
std::vector<Document> orders(SQLite::Database& db, std::int64_t company_id, const OrdersFilter& f);
std::vector<Document> recent(SQLite::Database& db, int limit);
// Today's emitted, not annulled sales of a seller and warehouse, summed by payment type.
std::vector<std::pair<std::string, double>> sums_by_payment_type(SQLite::Database& db,
                                                                 std::int64_t company_id,
                                                                 const std::string& seller_name,
                                                                 std::int64_t warehouse_id,
                                                                 const std::string& lima_day);
// Takes the id alone and returns nothing, so a caller that must know the document's company or
// state has to read it with by_id first.
void mark_annulled(SQLite::Database& db, std::int64_t id, const std::string& by,
                   const std::string& at);
bool move_date(SQLite::Database& db, std::int64_t id, const std::string& utc);  // tests only
// Unlike mark_annulled, this takes the company as well as the id and reports its outcome, which
// the caller should look at.
bool book_on_register(SQLite::Database& db, std::int64_t company_id, std::int64_t id,
                      std::int64_t cash_register_id);
std::vector<KardexMovement> kardex_of_document(SQLite::Database& db, std::int64_t document_id);
std::vector<KardexMovement> kardex_of_product(SQLite::Database& db, std::int64_t base_product_id);
std::int64_t document_count(SQLite::Database& db);

std::optional<Purchase> purchase(SQLite::Database& db, std::int64_t id);
std::vector<DocumentLine> purchase_lines(SQLite::Database& db, std::int64_t purchase_id);
}  // namespace document_store

}  // namespace norvek::sandbox

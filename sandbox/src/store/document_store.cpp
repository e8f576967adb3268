#include "store/document_store.hpp"

#include <SQLiteCpp/VariadicBind.h>

#include "store/kardex_rows.hpp"
#include "store/row_mapping.hpp"

#include "text.hpp"

namespace norvek::sandbox {

// Pairs document columns with Document members for SELECT and INSERT alike. The columns
// annulled_by and annulled_at are not listed: mark_annulled writes them, but a Document read back
// does not carry them.
template <>
struct rows::Table<Document> {
  static constexpr const char* kName = "document";
  static constexpr bool kKeyed = true;
  // insert passes a const Document and reading fills a mutable one; R adapts to both.
  template <typename R, typename Visit>
  static void fields(R& d, Visit&& v) {
    v("company_id", d.company_id);
    v("origin", d.origin);
    v("kind", d.kind);
    v("doc_type", d.doc_type);
    v("series", d.series);
    v("number", d.number);
    v("cnumfactura", d.cnumfactura);
    v("estado", d.estado);
    v("annulled", d.annulled);
    v("fecha", d.fecha);
    v("customer_id", d.customer_id);
    v("customer_name", d.customer_name);
    v("customer_doc_type", d.customer_doc_type);
    v("customer_doc_number", d.customer_doc_number);
    v("customer_address", d.customer_address);
    v("customer_phone", d.customer_phone);
    v("seller_id", d.seller_id);
    v("seller_name", d.seller_name);
    v("warehouse_id", d.warehouse_id);
    v("cash_register_id", d.cash_register_id);
    v("nro_caja", d.nro_caja);
    v("total_cantidad", d.total_cantidad);
    v("total_bruto", d.total_bruto);
    v("igv", d.igv);
    v("total", d.total);
    v("total_texto", d.total_texto);
    v("pagado", d.pagado);
    v("pendiente", d.pendiente);
    v("vuelto", d.vuelto);
    v("payment_type_text", d.payment_type_text);
    v("payment_desc", d.payment_desc);
    v("clocalhost", d.clocalhost);
    v("device", d.device);
    v("request_json", d.request_json);
    // Also changed on its own, together with cash_register_id, by book_on_register.
    v("booked_on_register", d.booked_on_register);
  }
};

}  // namespace norvek::sandbox

namespace norvek::sandbox::document_store {

// Takes the next number of a series in one statement: the first call for a series inserts and
// returns 1, the next returns 2. Counting and reading together leaves no gap in which another
// caller could get the same number. A number is used up by the call unless the surrounding
// transaction rolls back.
std::int64_t next_number(SQLite::Database& db, std::int64_t company_id, const std::string& series) {
  SQLite::Statement up(
      db,
      "INSERT INTO series_counter (company_id, series, last_number) VALUES (?, ?, 1) "
      "ON CONFLICT (company_id, series) DO UPDATE SET last_number = last_number + 1 "
      "RETURNING last_number");
  up.bind(1, company_id);
  up.bind(2, series);
  up.executeStep();
  // The value has to be copied before the reset, which ends the row it is read from.
  std::int64_t n = up.getColumn(0).getInt64();
  up.reset();
  return n;
}

// Passes the document to the generic insert and hands back its result; the line and payment
// inserts need the document id.
std::int64_t insert(SQLite::Database& db, const Document& d) { return rows::insert(db, d); }

// The line does not know its document, so the id comes separately. The bind arguments follow the
// column list one by one; most are numbers, so a swap would go unnoticed by the compiler.
void insert_line(SQLite::Database& db, std::int64_t document_id, const DocumentLine& l) {
  SQLite::Statement q(db,
                      "INSERT INTO document_line (document_id, item, product_id, descripcion, "
                      "cantidad, precio_unit, total, valuni, valbruto, igv) "
                      "VALUES (?,?,?,?,?,?,?,?,?,?)");
  SQLite::bind(q, document_id, l.item, l.product_id, l.descripcion, l.cantidad, l.precio_unit,
               l.total, l.valuni, l.valbruto, l.igv);
  q.exec();
}

// Writes one payment row and one row per part, for example {"cash", 30} and {"card", 20} for a
// split payment of 50. An empty parts list leaves only the payment row, and the parts are not
// checked against the total.
void insert_payment(SQLite::Database& db, std::int64_t document_id, const Payment& p,
                    const std::vector<std::pair<std::string, double>>& parts) {
  SQLite::Statement q(db,
                      "INSERT INTO payment (document_id, npagototal, nmontoventa, nvuelto, ncaja, "
                      "tipo_text) VALUES (?,?,?,?,?,?)");
  SQLite::bind(q, document_id, p.npagototal, p.nmontoventa, p.nvuelto, p.ncaja, p.tipo_text);
  q.exec();
  // Prepared once and reused for all parts.
  SQLite::Statement part(db, "INSERT INTO payment_part (document_id, tipo, monto) VALUES (?,?,?)");
  for (const auto& [tipo, monto] : parts) {
    part.bind(1, document_id);
    part.bind(2, tipo);
    part.bind(3, monto);
    part.exec();
    // SQLite refuses new binds on a statement that has run and was not reset, so without this the
    // second part would fail.
    part.reset();
  }
}

void insert_kardex(SQLite::Database& db, const KardexMovement& k) { rows::insert(db, k); }

// Looks up by id alone, across companies; the caller compares company_id where that matters.
std::optional<Document> by_id(SQLite::Database& db, std::int64_t id) {
  SQLite::Statement q(db, rows::select_from<Document>() + " WHERE id = ?");
  q.bind(1, id);
  if (!q.executeStep()) return std::nullopt;
  return rows::read<Document>(q);
}

// Returns an empty vector both for an unknown document and for one without lines.
std::vector<DocumentLine> lines(SQLite::Database& db, std::int64_t document_id) {
  SQLite::Statement q(db,
                      "SELECT item, product_id, descripcion, cantidad, precio_unit, total, valuni, "
                      "valbruto, igv FROM document_line WHERE document_id = ? ORDER BY item");
  q.bind(1, document_id);
  std::vector<DocumentLine> out;
  while (q.executeStep()) {
    // Fills DocumentLine by position, so the SELECT must follow its member order.
    out.push_back({q.getColumn(0).getInt(), q.getColumn(1).getInt64(), q.getColumn(2).getString(),
                   q.getColumn(3).getDouble(), q.getColumn(4).getDouble(),
                   q.getColumn(5).getDouble(), q.getColumn(6).getDouble(),
                   q.getColumn(7).getDouble(), q.getColumn(8).getDouble()});
  }
  return out;
}

std::optional<Payment> payment(SQLite::Database& db, std::int64_t document_id) {
  SQLite::Statement q(db,
                      "SELECT npagototal, nmontoventa, nvuelto, ncaja, tipo_text FROM payment "
                      "WHERE document_id = ?");
  q.bind(1, document_id);
  if (!q.executeStep()) return std::nullopt;
  return Payment{q.getColumn(0).getDouble(), q.getColumn(1).getDouble(), q.getColumn(2).getDouble(),
                 q.getColumn(3).getString(), q.getColumn(4).getString()};
}

// Sorting by rowid returns the parts in the order insert_payment wrote them.
std::vector<std::pair<std::string, double>> payment_parts(SQLite::Database& db,
                                                          std::int64_t document_id) {
  SQLite::Statement q(db,
                      "SELECT tipo, monto FROM payment_part WHERE document_id = ? ORDER BY rowid");
  q.bind(1, document_id);
  std::vector<std::pair<std::string, double>> out;
  while (q.executeStep()) out.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getDouble());
  return out;
}

// Lists one company's documents of one Lima day, oldest id first. Annulled documents are included,
// so callers must look at the flag. lima_day has to be written as YYYY-MM-DD, the form date()
// yields. A sale at 03:30 UTC falls at 22:30 of the previous day in Lima and is listed there.
std::vector<Document> orders(SQLite::Database& db, std::int64_t company_id, const OrdersFilter& f) {
  // An empty text or a warehouse of 0 switches its filter off. The name matches anywhere without
  // regard to case, though SQLite's built-in upper() folds ASCII letters only; the document number
  // matches from its start.
  SQLite::Statement q(db, rows::select_from<Document>() +
                              " WHERE company_id = ? AND date(fecha, '-5 hours') = ? "
                              "AND (? = '' OR instr(upper(customer_name), upper(?)) > 0) "
                              "AND (? = '' OR customer_doc_number LIKE ? || '%') "
                              "AND (? = 0 OR warehouse_id = ?) ORDER BY id");
  // Each optional filter is bound twice, for its "off" test and for the comparison, giving eight
  // values for eight placeholders.
  SQLite::bind(q, company_id, f.lima_day, f.cliente, f.cliente, f.nrocliente, f.nrocliente,
               f.warehouse_id, f.warehouse_id);
  std::vector<Document> out;
  while (q.executeStep()) out.push_back(rows::read<Document>(q));
  return out;
}

// Newest first and across all companies. SQLite treats a negative limit as no limit.
std::vector<Document> recent(SQLite::Database& db, int limit) {
  SQLite::Statement q(db, rows::select_from<Document>() + " ORDER BY id DESC LIMIT ?");
  q.bind(1, limit);
  std::vector<Document> out;
  while (q.executeStep()) out.push_back(rows::read<Document>(q));
  return out;
}

// Totals one seller's payments per type for a warehouse and Lima day, leaving out annulled
// documents and those whose origin is not 'V3'. Parts of 10.50 and 4.50 of one type give 15. A
// type without payments is absent, not zero. The seller is matched by the name stored on the
// document, not by id.
std::vector<std::pair<std::string, double>> sums_by_payment_type(SQLite::Database& db,
                                                                 std::int64_t company_id,
                                                                 const std::string& seller_name,
                                                                 std::int64_t warehouse_id,
                                                                 const std::string& lima_day) {
  // min(pp.rowid) orders the types by their first use among the selected payments.
  SQLite::Statement q(db,
                      "SELECT pp.tipo, round(sum(pp.monto), 2) FROM payment_part pp "
                      "JOIN document d ON d.id = pp.document_id "
                      "WHERE d.company_id = ? AND d.origin = 'V3' AND d.annulled = 0 "
                      "AND d.seller_name = ? AND d.warehouse_id = ? "
                      "AND date(d.fecha, '-5 hours') = ? "
                      "GROUP BY pp.tipo ORDER BY min(pp.rowid)");
  SQLite::bind(q, company_id, seller_name, warehouse_id, lima_day);
  std::vector<std::pair<std::string, double>> out;
  while (q.executeStep()) out.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getDouble());
  return out;
}

// Flags the document but keeps it, so orders still lists it while the payment sums skip it. Stock
// and kardex rows are not touched here; a repeated call overwrites who and when.
void mark_annulled(SQLite::Database& db, std::int64_t id, const std::string& by,
                   const std::string& at) {
  SQLite::Statement q(db,
                      "UPDATE document SET annulled = 1, annulled_by = ?, annulled_at = ? "
                      "WHERE id = ?");
  q.bind(1, by);
  q.bind(2, at);
  q.bind(3, id);
  q.exec();
}

// Returns false if the id is unknown. utc must be a form SQLite's date() can parse; otherwise the
// shifted day becomes NULL and the document drops out of the day queries.
bool move_date(SQLite::Database& db, std::int64_t id, const std::string& utc) {
  SQLite::Statement q(db, "UPDATE document SET fecha = ? WHERE id = ?");
  q.bind(1, utc);
  q.bind(2, id);
  return q.exec() > 0;
}

// Sets the flag and the register in one update, replacing any earlier register. A document of
// another company counts as not found and gives false.
bool book_on_register(SQLite::Database& db, std::int64_t company_id, std::int64_t id,
                      std::int64_t cash_register_id) {
  SQLite::Statement q(db,
                      "UPDATE document SET booked_on_register = 1, cash_register_id = ? "
                      "WHERE id = ? AND company_id = ?");
  q.bind(1, cash_register_id);
  q.bind(2, id);
  q.bind(3, company_id);
  return q.exec() > 0;
}

// Ordered by id, so the movements come in the order they were recorded.
std::vector<KardexMovement> kardex_of_document(SQLite::Database& db, std::int64_t document_id) {
  SQLite::Statement q(db,
                      rows::select_from<KardexMovement>() + " WHERE document_id = ? ORDER BY id");
  q.bind(1, document_id);
  std::vector<KardexMovement> out;
  while (q.executeStep()) out.push_back(rows::read<KardexMovement>(q));
  return out;
}

// Filters on base_product_id, so movements whose product_id differs are included as long as they
// were recorded under this base product.
std::vector<KardexMovement> kardex_of_product(SQLite::Database& db, std::int64_t base_product_id) {
  SQLite::Statement q(
      db, rows::select_from<KardexMovement>() + " WHERE base_product_id = ? ORDER BY id");
  q.bind(1, base_product_id);
  std::vector<KardexMovement> out;
  while (q.executeStep()) out.push_back(rows::read<KardexMovement>(q));
  return out;
}

// Counts across all companies, annulled documents included.
std::int64_t document_count(SQLite::Database& db) {
  return db.execAndGet("SELECT count(*) FROM document").getInt64();
}

// Does not filter by company; the returned company_id lets the caller check ownership.
std::optional<Purchase> purchase(SQLite::Database& db, std::int64_t id) {
  SQLite::Statement q(db,
                      "SELECT id, company_id, warehouse_id, supplier_name, supplier_ruc, "
                      "cnumfactura, fecha, total FROM purchase WHERE id = ?");
  q.bind(1, id);
  if (!q.executeStep()) return std::nullopt;
  return Purchase{q.getColumn(0).getInt64(),  q.getColumn(1).getInt64(),
                  q.getColumn(2).getInt64(),  q.getColumn(3).getString(),
                  q.getColumn(4).getString(), q.getColumn(5).getString(),
                  q.getColumn(6).getString(), q.getColumn(7).getDouble()};
}

// Reuses DocumentLine for purchases. The query takes only the line total, so the tax amounts are
// worked out here for each row.
std::vector<DocumentLine> purchase_lines(SQLite::Database& db, std::int64_t purchase_id) {
  SQLite::Statement q(db,
                      "SELECT item, product_id, descripcion, cantidad, precio_unit, total "
                      "FROM purchase_line WHERE purchase_id = ? ORDER BY item");
  q.bind(1, purchase_id);
  std::vector<DocumentLine> out;
  while (q.executeStep()) {
    DocumentLine l;
    l.item = q.getColumn(0).getInt();
    l.product_id = q.getColumn(1).getInt64();
    l.descripcion = q.getColumn(2).getString();
    l.cantidad = q.getColumn(3).getDouble();
    l.precio_unit = q.getColumn(4).getDouble();
    l.total = q.getColumn(5).getDouble();
    IgvSplit split = split_igv(l.total);
    l.valbruto = split.net;
    l.igv = split.igv;
    // Unit value before tax: a net amount of 100 for 4 units gives 25. The test avoids dividing by
    // zero and yields 0 for a quantity of zero or less.
    l.valuni = l.cantidad > 0 ? l.valbruto / l.cantidad : 0;
    out.push_back(l);
  }
  return out;
}

}  // namespace norvek::sandbox::document_store

// Reading and changing emitted documents: ticket rows, orders list, annulment, cash closing
// and booking on a cash register.
#include <cstdio>

#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "seed.hpp"
#include "store/catalog_store.hpp"
#include "store/document_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers::proc {
namespace {
// Prints, lists and changes stored documents through text procedures. The two tickets share one
// layout of numbered columns and give a row per line, with the document's own data repeated in
// each row. sums_by_payment_type and cash_closing format the same totals from sums in two ways.
// annul_sale undoes a sale's stock effect from its recorded movements, and book_on_register
// assigns a document to a cash register. A document of another company is handled as if it did not
// exist.
constexpr int kTicketColumns = 71;

// The column names are just positions, from C00 to C70, so a reader of the ticket depends on the
// index of each value.
std::vector<std::string> ticket_header() {
  std::vector<std::string> h;
  char buf[8];
  for (int i = 0; i < kTicketColumns; ++i) {
    std::snprintf(buf, sizeof buf, "C%02d", i);
    h.emplace_back(buf);
  }
  return h;
}

// The conversion to Lima time comes before the cut, so a sale at 02:00 UTC prints the previous
// day. The three pieces are taken by position, which relies on the fixed width of the date.
std::string ticket_date(const std::string& utc) {
  std::string d = lima_date(utc);  // YYYY-MM-DD
  return d.substr(8, 2) + "/" + d.substr(5, 2) + "/" + d.substr(0, 4);
}

std::string quantity(double q) { return decimal(q, 2); }

// The document code of "{code}|{code}|".
std::optional<std::int64_t> code_of(const std::string& p) {
  // Only the first piece counts. Empty text, a non-number, zero and negatives all give nullopt,
  // which the ticket procedures turn into a refusal.
  auto values = split_positional(p);
  if (values.empty()) return std::nullopt;
  auto n = parse_integer(values[0]);
  if (!n || *n <= 0) return std::nullopt;
  return n;
}

std::string money_rounded(double v) { return money(round_to(v, 2)); }

constexpr const char* kAnnulledMark = "ANULADA";
}  // namespace

std::string sale_ticket(App& app, const Company& c, const std::string& p) {
  auto code = code_of(p);
  if (!code) throw Refusal("El comprobante no tiene un código válido.");
  return app.db().with([&](SQLite::Database& db) {
    auto d = document_store::by_id(db, *code);
    // An unknown document and another company's document both give empty text; only a malformed
    // code is refused.
    if (!d || d->company_id != c.id) return std::string();
    RowText rows(ticket_header());
    for (const auto& l : document_store::lines(db, d->id)) {
      // The row is created at full width so that it matches the header; positions not assigned
      // below stay empty.
      std::vector<std::string> r(kTicketColumns);
      r[0] = std::to_string(l.product_id);
      r[1] = d->cnumfactura;
      r[3] = c.razon_social;
      r[4] = c.direccion;
      r[5] = c.ruc;
      r[6] = ticket_date(d->fecha);
      // Amounts taken from d describe the whole document and repeat in each row; those taken from
      // l, at 41, 58 and 66, belong to the line.
      r[12] = money_rounded(d->total_bruto);
      r[16] = money_rounded(d->igv);
      r[18] = money_rounded(d->total);
      r[21] = d->total_texto;
      r[25] = money_rounded(d->pagado);
      r[30] = std::to_string(l.product_id);
      r[31] = l.descripcion;
      r[41] = money_rounded(l.total);
      r[46] = d->customer_doc_number;
      r[48] = d->customer_name;
      r[52] = d->seller_name;
      r[58] = money_rounded(l.precio_unit);
      r[63] = d->customer_phone;
      r[66] = quantity(l.cantidad);
      r[70] = d->customer_address;
      rows.add(r);
    }
    return rows.str();
  });
}

std::string purchase_ticket(App& app, const Company& c, const std::string& p) {
  auto code = code_of(p);
  if (!code) throw Refusal("El movimiento de compra no tiene un código válido.");
  return app.db().with([&](SQLite::Database& db) {
    auto pur = document_store::purchase(db, *code);
    if (!pur || pur->company_id != c.id) return std::string();
    RowText rows(ticket_header());
    // Net and tax are worked out here from the purchase total, while sale_ticket prints the values
    // stored with the sale.
    IgvSplit split = split_igv(pur->total);
    for (const auto& l : document_store::purchase_lines(db, pur->id)) {
      // The layout is that of sale_ticket, so both kinds can be read by the same positions.
      // Seller, phone and address, at 52, 63 and 70, stay empty for a purchase.
      std::vector<std::string> r(kTicketColumns);
      r[0] = std::to_string(l.product_id);
      r[1] = pur->cnumfactura;
      r[3] = c.razon_social;
      r[4] = c.direccion;
      r[5] = c.ruc;
      r[6] = ticket_date(pur->fecha);
      r[12] = money_rounded(split.net);
      r[16] = money_rounded(split.igv);
      r[18] = money_rounded(pur->total);
      r[21] = amount_in_words(pur->total);
      // A purchase shows its total here, where a sale shows the amount paid.
      r[25] = money_rounded(pur->total);
      r[30] = std::to_string(l.product_id);
      r[31] = l.descripcion;
      r[41] = money_rounded(l.total);
      r[46] = pur->supplier_ruc;
      r[48] = pur->supplier_name;
      r[58] = money_rounded(l.precio_unit);
      r[66] = quantity(l.cantidad);
      rows.add(r);
    }
    return rows.str();
  });
}

// Every check runs before the first write, and the mark and the stock return share one
// transaction, so a sale should not end up annulled with its stock still taken.
std::string annul_sale(App& app, const Company& c, const std::string& p) {
  auto values = split_positional(p);
  auto code = values.empty() ? std::nullopt : parse_integer(values[0]);
  std::string usuario = values.size() > 1 ? trim(values[1]) : "";
  if (!code || *code <= 0) throw Refusal("El código de la venta no es válido.");
  if (usuario.empty()) throw Refusal("Falta el usuario de caja que anula.");
  app.db().transaction([&](SQLite::Database& db) {
    bool cajero = false;
    // The name must equal the cashier of one of this company's registers exactly, including case.
    for (const auto& r : company_store::cash_registers(db, c.id))
      cajero |= r.usuario_caja == usuario;
    if (!cajero) throw Refusal("El usuario de caja " + usuario + " no puede anular ventas.");
    auto d = document_store::by_id(db, *code);
    if (!d || d->company_id != c.id)
      throw Refusal("La venta " + std::to_string(*code) + " no existe.");
    // This stops a second annulment from giving the same stock back twice.
    if (d->annulled) throw Refusal("La venta " + std::to_string(*code) + " ya está anulada.");
    // One time is taken for both the annulled mark and the movements, so they agree.
    std::string now = utc_now();
    document_store::mark_annulled(db, d->id, usuario, now);
    // Give back what the sale took, movement by movement.
    for (const auto& sale : document_store::kardex_of_document(db, d->id)) {
      // Other kinds of movement took nothing for the sale, and reversing them would add stock that
      // never left.
      if (sale.cmovimiento != "VENTA") continue;
      // Starting from a copy keeps product, warehouse, document and quantities equal to the
      // sale's; only what differs is overwritten.
      KardexMovement k = sale;
      // The return goes to the base product, in the amount the sale recorded. With salida 2.5 and
      // 7.5 now in stock, the new row has ingreso 2.5, before 7.5 and after 10. Current stock is
      // used because other movements may have come since the sale.
      auto change =
          catalog_store::add_stock(db, sale.base_product_id, sale.warehouse_id, sale.salida);
      k.cmovimiento = "ANULACION VENTA";
      k.ctipomovidesc = "ANULACION DE VENTA";
      k.ccodtipomov = "01";
      k.anulado = true;
      k.ingreso = sale.salida;
      k.salida = 0;
      k.stock_anterior = change.before;
      k.stock_actual = change.after;
      k.fecha_hora = now;
      document_store::insert_kardex(db, k);
    }
  });
  return "OK";
}

namespace {
std::vector<std::pair<std::string, double>> sums(App& app, const Company& c, const std::string& p) {
  // Reads "seller|warehouse", with or without a closing bar: "ANA|CENTRAL|" gives ANA and CENTRAL.
  // Without a bar, the whole text is the seller and the warehouse is empty.
  auto bar = p.find('|');
  std::string seller = trim(p.substr(0, bar));
  std::string warehouse = bar == std::string::npos ? "" : trim(p.substr(bar + 1));
  if (!warehouse.empty() && warehouse.back() == '|')
    warehouse = trim(warehouse.substr(0, warehouse.size() - 1));
  if (seller.empty()) throw Refusal("Falta el nombre del vendedor.");
  return app.db().with([&](SQLite::Database& db) {
    auto w = company_store::warehouse_by_name(db, c.id, warehouse);
    // An unknown warehouse yields no totals, not a refusal, so the callers answer with an empty
    // list.
    if (!w) return std::vector<std::pair<std::string, double>>{};
    // The totals cover the current day in Lima only; the caller can't choose another.
    return document_store::sums_by_payment_type(db, c.id, seller, w->id, lima_today());
  });
}
}  // namespace

std::string sums_by_payment_type(App& app, const Company& c, const std::string& p) {
  json out = json::array();
  for (const auto& [tipo, total] : sums(app, c, p)) {
    // The total is sent as formatted text, not as a JSON number.
    out.push_back({{"tipopago", tipo}, {"total", money(total)}});
  }
  return out.dump();
}

std::string cash_closing(App& app, const Company& c, const std::string& p) {
  RowText rows({"TIPOPAGO", "TOTAL"});
  for (const auto& [tipo, total] : sums(app, c, p)) rows.add({tipo, money(total)});
  return rows.str();
}

std::string orders(App& app, const Company& c, const std::string& p, const Request& req) {
  auto obj = parse_pipe_object(p);
  if (!obj) throw Refusal("Los filtros de la consulta de ventas no son válidos.");
  auto get = [&](const char* key) { return obj->count(key) ? trim(obj->at(key)) : std::string(); };
  OrdersFilter f;
  f.lima_day = get("FECHA");
  if (f.lima_day.empty()) {
    f.lima_day = lima_today();
  } else if (!is_iso_day(f.lima_day)) {
    throw Refusal("La fecha de la consulta debe tener la forma AAAA-MM-DD.");
  }
  f.cliente = get("CLIENTE");
  f.nrocliente = get("NROCLIENTE");
  std::string almacen = get("NCODALMACEN");
  if (!almacen.empty()) {
    auto w = parse_integer(almacen);
    if (!w || *w < 0) throw Refusal("El almacén de la consulta no es válido.");
    f.warehouse_id = *w;
  }
  std::string receipts =
      c.receipt_service_url.empty() ? company_host(req) + "/recibos" : c.receipt_service_url;
  return app.db().with([&](SQLite::Database& db) {
    RowText rows(
        {"CODIGO", "FECHA", "NOMBRE CLIENTE", "DIRECCION", "NTOTAL", "COMPROBANTE", "URLWS"});
    for (const auto& d : document_store::orders(db, c.id, f)) {
      // An annulled sale stays in the list without its series, so the page neither counts it
      // as emitted nor offers to send its receipt.
      rows.add({std::to_string(d.id), lima_date_time(d.fecha), d.customer_name, d.customer_address,
                money(d.total), d.annulled ? kAnnulledMark : d.cnumfactura, receipts});
    }
    return rows.str();
  });
}

std::string book_on_register(App& app, const Company& c, const std::string& p) {
  auto values = split_positional(p);
  auto doc = values.size() > 0 ? parse_integer(values[0]) : std::nullopt;
  auto reg = values.size() > 1 ? parse_integer(values[1]) : std::nullopt;
  if (!doc || !reg) throw Refusal("Parámetros no válidos: se espera comprobante|caja|.");
  app.db().with([&](SQLite::Database& db) {
    // The register is checked first, so no document is booked on one that the company does not
    // have.
    if (!company_store::cash_register(db, c.id, *reg)) {
      throw Refusal("La caja " + std::to_string(*reg) + " no existe.");
    }
    if (!document_store::book_on_register(db, c.id, *doc, *reg)) {
      throw Refusal("El comprobante " + std::to_string(*doc) + " no existe.");
    }
  });
  return "OK";
}

}  // namespace norvek::sandbox::handlers::proc

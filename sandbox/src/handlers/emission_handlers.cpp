// Sales: the emission (EmitirV3) and the set-aside pre-sale (Emitir). One transaction stores
// the document, its lines and payment, numbers it in its series and moves the stock.
#include <chrono>
#include <cmath>

#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "seed.hpp"
#include "store/catalog_store.hpp"
#include "store/customer_store.hpp"
#include "store/document_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {
namespace {

// Turns the body of a sale into a stored document. Both entry points run the same two steps in one
// transaction: read_sale checks the whole body and fills a Sale, then store writes it, so a
// refusal from the checks comes before the first write. The preventa flag relaxes the payment, RUC
// and warehouse rules and leaves out the series number, the stock movements and the payment parts.
// emitir_v3 also needs a free emission slot, which emitir_preventa does not.
constexpr const char* kBusyMessage = "El servicio de emisión está ocupado. Intente nuevamente.";
constexpr std::size_t kMaxLines = 500;
constexpr double kMaxAmount = 1e8;    // soles, of a document, a line or a payment
constexpr double kMaxQuantity = 1e6;  // of one line
// Lets amounts differ by one cent, with room for binary rounding, but not by two: for a total of
// 10.00, a payment of 9.99 passes and 9.98 is refused.
constexpr double kCentTolerance = 0.015;

// An amount of money that may be zero: "{label} no puede ser negativo." and the like.
double checked_amount(double value, const std::string& label) {
  if (value < 0) throw Refusal(label + " no puede ser negativo.");
  if (value > kMaxAmount) throw Refusal(label + " supera el máximo permitido.");
  return value;
}

struct SaleLine {
  std::int64_t product_id = 0;
  std::string descripcion;
  double cantidad = 0, total = 0;
  std::optional<double> precio_unit;  // NVAL_UNI as sent, when it is a plain amount
};

// The checked sale, as read_sale hands it to store. Outside a pre-sale warehouse_id is set, and
// each line has a quantity above zero; store relies on both.
struct Sale {
  std::string kind, doc_type, series;
  std::int64_t customer_id = 0;
  std::string customer_name, customer_doc_type, customer_doc_number, address, phone;
  std::optional<std::int64_t> seller_id, warehouse_id;
  std::string seller_name;
  double total = 0, total_cantidad = 0, pagado = 0, pendiente = 0;
  std::string payment_type, payment_desc, clocalhost, device;
  std::vector<SaleLine> lines;
  Payment payment;
};

// Tests the form only, 11 digits, and not the number itself as ruc_is_valid does.
bool is_ruc(const std::string& n) { return n.size() == 11 && is_digits(n); }

// Two caller codes can lead to one document type: 1 and 11 give "01" in F001, 2 and 10 give "03"
// in B001. The caller's own code is kept in kind, and the series decides which numbering
// next_number continues.
void document_kind(const std::string& kind, Sale& s) {
  if (kind == "1" || kind == "11") {
    s.doc_type = "01";
    s.series = "F001";
  } else if (kind == "2" || kind == "10") {
    s.doc_type = "03";
    s.series = "B001";
  } else if (kind == "8") {
    s.doc_type = "12";
    s.series = "T001";
  } else {
    throw Refusal("El tipo de comprobante " + without_delimiters(kind) + " no es válido.");
  }
  s.kind = kind;
}

// Absent, null and empty all mean "not given", so the caller decides whether the code is required.
// A value that is given but isn't a positive integer is refused.
std::optional<std::int64_t> optional_code(const json& body, const std::string& key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  std::string text = text_or_number_field(body, key);
  if (text.empty()) return std::nullopt;
  auto n = parse_integer(text);
  if (!n || *n <= 0) throw Refusal("El campo " + key + " no es un código válido.");
  return n;
}

// Reads and checks the sale record; every refusal names the member at fault.
Sale read_sale(SQLite::Database& db, const Company& c, const json& body, bool preventa) {
  Sale s;
  document_kind(text_or_number_field(body, "CCODDOCUMENTOIMP"), s);
  auto customer_id = optional_code(body, "CCODCLIENTE");
  if (!customer_id) throw Refusal("Falta el campo CCODCLIENTE.");
  auto customer = customer_store::by_id(db, c.id, *customer_id);
  if (!customer) throw Refusal("El cliente " + std::to_string(*customer_id) + " no existe.");
  s.customer_id = customer->id;
  s.customer_name = trim(text_field(body, "CNOMBRECLIENTE"));
  if (s.customer_name.empty()) s.customer_name = customer->razon_social;
  s.customer_doc_type = trim(text_or_number_field(body, "CCODDOCCLIENTE"));
  s.customer_doc_number = trim(text_or_number_field(body, "CNUMDOCCLIENTE"));
  if (s.customer_doc_number.empty()) s.customer_doc_number = customer->numero;
  if (s.doc_type == "01" && !preventa && !is_ruc(s.customer_doc_number)) {
    throw Refusal("Para emitir una factura el cliente debe tener RUC.");
  }
  s.address = trim(optional_text(body, "CDIRECCION").value_or(""));
  s.phone = trim(optional_text(body, "CTELEFONO").value_or(""));

  s.seller_id = optional_code(body, "CCODVENDEDOR");
  if (!s.seller_id) throw Refusal("Falta el campo CCODVENDEDOR.");
  for (const auto& u : company_store::users(db, c.id)) {
    if (u.id == *s.seller_id) s.seller_name = u.nombre;
  }
  if (s.seller_name.empty()) {
    throw Refusal("El vendedor " + std::to_string(*s.seller_id) + " no existe.");
  }
  s.warehouse_id = optional_code(body, "CCODALMACEN");
  if (!s.warehouse_id && !preventa) throw Refusal("Falta el campo CCODALMACEN.");
  if (s.warehouse_id && !company_store::warehouse(db, c.id, *s.warehouse_id)) {
    throw Refusal("El almacén " + std::to_string(*s.warehouse_id) + " no existe.");
  }

  s.total = number_field(body, "NTOTAL");
  if (s.total <= 0) throw Refusal("El campo NTOTAL debe ser mayor que cero.");
  if (s.total > kMaxAmount) throw Refusal("El campo NTOTAL supera el máximo permitido.");
  s.pagado = checked_amount(numeric_field(body, "NMONTOPAGADO"), "El monto pagado");
  s.pendiente = checked_amount(numeric_field(body, "NMONTOPENDIENTE"), "El monto pendiente");
  s.payment_type = trim(text_field(body, "COBSERVACIONES"));
  s.payment_desc = upper(trim(text_field(body, "CUSERCREA")));
  s.clocalhost = trim(optional_text(body, "CLOCALHOST").value_or(""));
  s.device = trim(optional_text(body, "COBSERVACIONES2").value_or(""));

  auto lines = body.find("DetalleComprobante");
  if (lines == body.end() || !lines->is_array()) {
    throw Refusal("El campo DetalleComprobante debe ser una lista.");
  }
  if (lines->empty()) throw Refusal("El comprobante no tiene líneas de detalle.");
  if (lines->size() > kMaxLines) throw Refusal("El comprobante tiene demasiadas líneas.");
  double sum = 0;
  for (const auto& line : *lines) {
    if (!line.is_object()) throw Refusal("Cada línea de DetalleComprobante debe ser un objeto.");
    SaleLine l;
    std::string code = text_or_number_field(line, "NCODPRODUCTO");
    auto id = parse_integer(code);
    auto product = id ? catalog_store::product(db, *id) : std::nullopt;
    if (!product || product->company_id != c.id) {
      throw Refusal("El producto " + without_delimiters(code) + " no existe.");
    }
    l.product_id = product->id;
    l.descripcion = trim(optional_text(line, "CPRODUCTODESC").value_or(""));
    if (l.descripcion.empty()) l.descripcion = product->descripcion;
    l.cantidad = numeric_field(line, "NCANTIDAD");
    if (l.cantidad <= 0) {
      throw Refusal("La cantidad del producto " + code + " debe ser mayor que cero.");
    }
    if (l.cantidad > kMaxQuantity) {
      throw Refusal("La cantidad del producto " + code + " supera el máximo permitido (" +
                    decimal(kMaxQuantity, 0) + ").");
    }
    l.total = checked_amount(numeric_field(line, "NVENTATOTAL"),
                             "El total de la línea del producto " + code);
    // The listed unit price is the cart's own (6.30 for 0.75 kg sold at 4.73), not total over
    // quantity (6.3066…), when it makes the line's total within half a céntimo; otherwise, or
    // when it is missing or unreadable, that division stands.
    auto unit = line.find("NVAL_UNI");
    if (unit != line.end() && (unit->is_number() || unit->is_string())) {
      std::optional<double> u = unit->is_number() ? std::optional<double>(unit->get<double>())
                                                  : parse_decimal(unit->get<std::string>());
      if (u && std::isfinite(*u) && *u >= 0 &&
          std::fabs(*u * l.cantidad - l.total) <= 0.005 + 1e-9) {
        l.precio_unit = *u;
      }
    }
    sum += l.total;
    s.total_cantidad += l.cantidad;
    s.lines.push_back(l);
  }
  if (std::fabs(sum - s.total) > 0.05) {
    throw Refusal("El total del comprobante (" + money(s.total) +
                  ") no coincide con la suma de sus líneas (" + money(sum) + ").");
  }

  auto pagos = body.find("PagoCabs");
  if (pagos == body.end() || !pagos->is_array() || pagos->empty() || !(*pagos)[0].is_object()) {
    throw Refusal("El campo PagoCabs debe ser una lista con el pago.");
  }
  const json& pago = (*pagos)[0];
  s.payment.npagototal = checked_amount(numeric_field(pago, "NPAGOTOTAL"), "El importe del pago");
  s.payment.nmontoventa =
      checked_amount(numeric_field(pago, "NMONTOVENTA"), "El monto de venta del pago");
  s.payment.nvuelto = checked_amount(numeric_field(pago, "NVUELTO"), "El vuelto");
  s.payment.ncaja = trim(optional_text(pago, "NCAJA").value_or(""));
  s.payment.tipo_text = s.payment_type;
  if (!preventa) {
    // An emitted sale is paid in full: what was paid covers the total, and the change is the
    // difference, as the point of sale computes them.
    if (s.pagado + kCentTolerance < s.total) {
      throw Refusal("El monto pagado (" + money(s.pagado) +
                    ") no alcanza el total del comprobante (" + money(s.total) + ").");
    }
    if (std::fabs(s.payment.npagototal - s.payment.nvuelto - s.total) > kCentTolerance) {
      throw Refusal("El vuelto (" + money(s.payment.nvuelto) + ") no corresponde al pago (" +
                    money(s.payment.npagototal) + ") y al total (" + money(s.total) + ").");
    }
  }
  return s;
}

// "YAPE:20.00|EFECTIVO:15.50" → parts that add up to the sale: the change comes out of cash.
std::vector<std::pair<std::string, double>> payment_parts(const Sale& s) {
  std::vector<std::pair<std::string, double>> parts;
  for (const auto& piece : split_positional(s.payment_desc)) {
    // The last colon separates the amount, so a name may contain colons itself.
    auto colon = piece.rfind(':');
    if (colon == std::string::npos) continue;
    auto amount = parse_decimal(piece.substr(colon + 1));
    std::string name = trim(piece.substr(0, colon));
    // A piece that can't be read is skipped, not refused. If none is left, the fallback below
    // applies.
    if (!amount || *amount < 0 || name.empty()) continue;
    parts.emplace_back(name, *amount);
  }
  // Without a readable breakdown the whole total goes to one part, named by the payment type up to
  // " - ": "Yape - 123" becomes YAPE. A blank type counts as EFECTIVO.
  if (parts.empty()) {
    std::string name = upper(s.payment_type);
    auto dash = name.find(" - ");
    if (dash != std::string::npos) name = name.substr(0, dash);
    parts.emplace_back(name.empty() ? "EFECTIVO" : name, s.total);
    return parts;
  }
  double sum = 0;
  for (auto& p : parts) sum += p.second;
  // Rounding keeps tiny binary remainders from counting as a difference.
  // "YAPE:20.00|EFECTIVO:20.00" for a total of 35.50 leaves 4.50 over, and the cash part drops to
  // 15.50.
  double excess = round_to(sum - s.total, 2);
  if (excess > 0) {
    auto cash = std::find_if(parts.begin(), parts.end(), [](const auto& p) {
      return p.first.find("EFECTIVO") != std::string::npos;
    });
    // With no cash part, the last part bears the change. The lower bound keeps a part from
    // becoming negative.
    auto& target = cash != parts.end() ? *cash : parts.back();
    target.second = std::max(0.0, round_to(target.second - excess, 2));
  } else if (excess < 0) {
    // The excess is negative here, so subtracting it adds the shortfall to the first part: 30.00
    // declared for 35.50 raises that part by 5.50.
    parts.front().second = round_to(parts.front().second - excess, 2);
  }
  return parts;
}

std::int64_t store(SQLite::Database& db, const Company& c, const Sale& s, bool preventa,
                   const std::string& request_json, std::string& cnumfactura) {
  Document d;
  d.company_id = c.id;
  d.origin = preventa ? "PREVENTA" : "V3";
  d.kind = s.kind;
  d.doc_type = s.doc_type;
  if (!preventa) {
    d.series = s.series;
    d.number = document_store::next_number(db, c.id, s.series);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s-%08lld", s.series.c_str(), static_cast<long long>(d.number));
    d.cnumfactura = buf;
  }
  cnumfactura = d.cnumfactura;
  d.estado = preventa ? "1" : "3";
  d.fecha = utc_now();
  d.customer_id = s.customer_id;
  d.customer_name = s.customer_name;
  d.customer_doc_type = s.customer_doc_type;
  d.customer_doc_number = s.customer_doc_number;
  d.customer_address = s.address;
  d.customer_phone = s.phone;
  d.seller_id = s.seller_id;
  d.seller_name = s.seller_name;
  d.warehouse_id = s.warehouse_id;
  d.nro_caja = s.payment.ncaja;
  d.total_cantidad = s.total_cantidad;
  IgvSplit document_split = split_igv(s.total);
  d.total_bruto = document_split.net;
  d.igv = document_split.igv;
  d.total = round_to(s.total, 2);
  d.total_texto = amount_in_words(s.total);
  d.pagado = s.pagado;
  d.pendiente = s.pendiente;
  d.vuelto = s.payment.nvuelto;
  d.payment_type_text = s.payment_type;
  d.payment_desc = s.payment_desc;
  d.clocalhost = s.clocalhost;
  d.device = s.device;
  d.request_json = request_json;
  std::int64_t id = document_store::insert(db, d);

  int item = 0;
  for (const auto& l : s.lines) {
    DocumentLine line;
    line.item = ++item;
    line.product_id = l.product_id;
    line.descripcion = l.descripcion;
    line.cantidad = l.cantidad;
    line.total = round_to(l.total, 2);
    line.precio_unit = l.precio_unit.value_or(l.total / l.cantidad);
    IgvSplit line_split = split_igv(l.total);
    line.valbruto = line_split.net;
    line.igv = line_split.igv;
    line.valuni = line.valbruto / l.cantidad;
    document_store::insert_line(db, id, line);
    if (preventa) continue;  // a pre-sale reserves nothing and moves no stock

    KardexMovement k;
    k.company_id = c.id;
    k.period_id = kPeriodId;
    k.warehouse_id = *s.warehouse_id;
    k.proceso = id;
    k.item = line.item;
    k.product_id = l.product_id;
    k.origin_product_id = l.product_id;
    k.base_product_id = l.product_id;
    double per_kg = 1;
    if (auto eq = catalog_store::equivalence(db, l.product_id)) {
      k.base_product_id = eq->base_product_id;
      k.es_equivalencia = true;
      per_kg = eq->cantidad;
    }
    k.factor = 1.0 / per_kg;
    k.qty_origin = l.cantidad;
    k.qty_equiv = round_to(l.cantidad / per_kg, 3);
    k.salida = k.qty_equiv;
    auto change = catalog_store::add_stock(db, k.base_product_id, k.warehouse_id, -k.qty_equiv);
    k.stock_anterior = change.before;
    k.stock_actual = change.after;
    k.cmovimiento = "VENTA";
    k.ctipomovidesc = "VENTA NACIONAL";
    k.ccodtipomov = "01";
    k.document_id = id;
    k.cnumfactura = d.cnumfactura;
    k.fecha_hora = d.fecha;
    k.cliente = s.customer_name;
    k.direccion = s.address;
    k.total = line.total;
    document_store::insert_kardex(db, k);
  }
  document_store::insert_payment(
      db, id, s.payment,
      preventa ? std::vector<std::pair<std::string, double>>{} : payment_parts(s));
  return id;
}

// Gives the time spent so far, such as "EmitirV3:37ms". The steady clock keeps a change of system
// time from distorting it.
std::string pila(std::chrono::steady_clock::time_point start) {
  return "EmitirV3:" +
         std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count()) +
         "ms";
}
}  // namespace

Response emitir_v3(App& app, const Request& req) {
  auto start = std::chrono::steady_clock::now();
  json body = parse_body(req);
  Company c = company_by_token(app, text_field(body, "token"));
  // Taken after the token check, so a request with a bad token does not use up the armed fault.
  // The answer is the same as when no slot is free.
  if (app.faults().take(req.path, "", FaultKind::kBusy)) return envelope(false, "", kBusyMessage);
  // The slot is acquired before the transaction, so a company at its emission limit is turned away
  // without any write.
  auto slot = app.acquire_emission_slot(c.id, c.emission_limit);
  if (!slot) return envelope(false, "", kBusyMessage);

  std::string cnumfactura;
  std::int64_t id = app.db().transaction([&](SQLite::Database& db) {
    Sale sale = read_sale(db, c, body, false);
    // The raw body is stored with the document, just as it was received.
    return store(db, c, sale, false, req.body, cnumfactura);
  });
  Response res = envelope(true, json{{"NCODFACTURA", id}, {"CNUMFACTURA", cnumfactura}}.dump(), "",
                          pila(start));
  // Passing the slot to the response keeps it held after this function returns, so it still counts
  // against the limit while the response holds it.
  res.hold = slot;
  // Checked once the transaction is over: the sale stays stored and only its answer is lost. A
  // refused sale never gets here and leaves the fault armed.
  if (app.faults().take(req.path, "", FaultKind::kDropAfterCommit)) res.drop = true;
  return res;
}

Response emitir_preventa(App& app, const Request& req) {
  json body = parse_body(req);
  Company c = company_by_token(app, text_field(body, "token"));
  // store needs somewhere to put the printed number, which is empty for a pre-sale, so the answer
  // carries the id alone.
  std::string unused;
  std::int64_t id = app.db().transaction([&](SQLite::Database& db) {
    Sale sale = read_sale(db, c, body, true);
    return store(db, c, sale, true, req.body, unused);
  });
  Response res = envelope(true, json{{"NCODFACTURA", id}}.dump());
  if (app.faults().take(req.path, "", FaultKind::kDropAfterCommit)) res.drop = true;
  return res;
}

}  // namespace norvek::sandbox::handlers

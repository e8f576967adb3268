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

constexpr const char* kOcupado = "El servicio de emisión está ocupado. Intente nuevamente.";
constexpr std::size_t kMaxLines = 500;
constexpr double kMaxAmount = 1e8;    // soles, of a document, a line or a payment
constexpr double kMaxQuantity = 1e6;  // of one line
constexpr double kCentTolerance = 0.015;

// An amount of money that may be zero: "{label} no puede ser negativo." and the like.
double checkedAmount(double value, const std::string& label) {
  if (value < 0) throw Rechazo(label + " no puede ser negativo.");
  if (value > kMaxAmount) throw Rechazo(label + " supera el máximo permitido.");
  return value;
}

struct SaleLine {
  std::int64_t productId = 0;
  std::string descripcion;
  double cantidad = 0, total = 0;
};

struct Sale {
  std::string kind, docType, series;
  std::int64_t customerId = 0;
  std::string customerName, customerDocType, customerDocNumber, address, phone;
  std::optional<std::int64_t> sellerId, warehouseId;
  std::string sellerName;
  double total = 0, totalCantidad = 0, pagado = 0, pendiente = 0;
  std::string paymentType, paymentDesc, clocalhost, device;
  std::vector<SaleLine> lines;
  Payment payment;
};

bool esRuc(const std::string& n) { return n.size() == 11 && isDigits(n); }

void documentKind(const std::string& kind, Sale& s) {
  if (kind == "1" || kind == "11") {
    s.docType = "01";
    s.series = "F001";
  } else if (kind == "2" || kind == "10") {
    s.docType = "03";
    s.series = "B001";
  } else if (kind == "8") {
    s.docType = "12";
    s.series = "T001";
  } else {
    throw Rechazo("El tipo de comprobante " + sinDelimitadores(kind) + " no es válido.");
  }
  s.kind = kind;
}

std::optional<std::int64_t> optionalCode(const json& body, const std::string& key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  std::string text = textOrNumberField(body, key);
  if (text.empty()) return std::nullopt;
  auto n = parseInteger(text);
  if (!n || *n <= 0) throw Rechazo("El campo " + key + " no es un código válido.");
  return n;
}

// Reads and checks the sale record; every refusal names the member at fault.
Sale readSale(SQLite::Database& db, const Company& c, const json& body, bool preventa) {
  Sale s;
  documentKind(textOrNumberField(body, "CCODDOCUMENTOIMP"), s);
  auto customerId = optionalCode(body, "CCODCLIENTE");
  if (!customerId) throw Rechazo("Falta el campo CCODCLIENTE.");
  auto customer = customer_store::byId(db, c.id, *customerId);
  if (!customer) throw Rechazo("El cliente " + std::to_string(*customerId) + " no existe.");
  s.customerId = customer->id;
  s.customerName = trim(textField(body, "CNOMBRECLIENTE"));
  if (s.customerName.empty()) s.customerName = customer->razonSocial;
  s.customerDocType = trim(textOrNumberField(body, "CCODDOCCLIENTE"));
  s.customerDocNumber = trim(textOrNumberField(body, "CNUMDOCCLIENTE"));
  if (s.customerDocNumber.empty()) s.customerDocNumber = customer->numero;
  if (s.docType == "01" && !preventa && !esRuc(s.customerDocNumber)) {
    throw Rechazo("Para emitir una factura el cliente debe tener RUC.");
  }
  s.address = trim(optionalText(body, "CDIRECCION").value_or(""));
  s.phone = trim(optionalText(body, "CTELEFONO").value_or(""));

  s.sellerId = optionalCode(body, "CCODVENDEDOR");
  if (!s.sellerId) throw Rechazo("Falta el campo CCODVENDEDOR.");
  for (const auto& u : company_store::users(db, c.id)) {
    if (u.id == *s.sellerId) s.sellerName = u.nombre;
  }
  if (s.sellerName.empty()) {
    throw Rechazo("El vendedor " + std::to_string(*s.sellerId) + " no existe.");
  }
  s.warehouseId = optionalCode(body, "CCODALMACEN");
  if (!s.warehouseId && !preventa) throw Rechazo("Falta el campo CCODALMACEN.");
  if (s.warehouseId && !company_store::warehouse(db, c.id, *s.warehouseId)) {
    throw Rechazo("El almacén " + std::to_string(*s.warehouseId) + " no existe.");
  }

  s.total = numberField(body, "NTOTAL");
  if (s.total <= 0) throw Rechazo("El campo NTOTAL debe ser mayor que cero.");
  if (s.total > kMaxAmount) throw Rechazo("El campo NTOTAL supera el máximo permitido.");
  s.pagado = checkedAmount(numericField(body, "NMONTOPAGADO"), "El monto pagado");
  s.pendiente = checkedAmount(numericField(body, "NMONTOPENDIENTE"), "El monto pendiente");
  s.paymentType = trim(textField(body, "COBSERVACIONES"));
  s.paymentDesc = upper(trim(textField(body, "CUSERCREA")));
  s.clocalhost = trim(optionalText(body, "CLOCALHOST").value_or(""));
  s.device = trim(optionalText(body, "COBSERVACIONES2").value_or(""));

  auto lines = body.find("DetalleComprobante");
  if (lines == body.end() || !lines->is_array()) {
    throw Rechazo("El campo DetalleComprobante debe ser una lista.");
  }
  if (lines->empty()) throw Rechazo("El comprobante no tiene líneas de detalle.");
  if (lines->size() > kMaxLines) throw Rechazo("El comprobante tiene demasiadas líneas.");
  double sum = 0;
  for (const auto& line : *lines) {
    if (!line.is_object()) throw Rechazo("Cada línea de DetalleComprobante debe ser un objeto.");
    SaleLine l;
    std::string code = textOrNumberField(line, "NCODPRODUCTO");
    auto id = parseInteger(code);
    auto product = id ? catalog_store::product(db, *id) : std::nullopt;
    if (!product || product->companyId != c.id) {
      throw Rechazo("El producto " + sinDelimitadores(code) + " no existe.");
    }
    l.productId = product->id;
    l.descripcion = trim(optionalText(line, "CPRODUCTODESC").value_or(""));
    if (l.descripcion.empty()) l.descripcion = product->descripcion;
    l.cantidad = numericField(line, "NCANTIDAD");
    if (l.cantidad <= 0) {
      throw Rechazo("La cantidad del producto " + code + " debe ser mayor que cero.");
    }
    if (l.cantidad > kMaxQuantity) {
      throw Rechazo("La cantidad del producto " + code + " supera el máximo permitido (" +
                    decimal(kMaxQuantity, 0) + ").");
    }
    l.total = checkedAmount(numericField(line, "NVENTATOTAL"),
                            "El total de la línea del producto " + code);
    sum += l.total;
    s.totalCantidad += l.cantidad;
    s.lines.push_back(l);
  }
  if (std::fabs(sum - s.total) > 0.05) {
    throw Rechazo("El total del comprobante (" + money(s.total) +
                  ") no coincide con la suma de sus líneas (" + money(sum) + ").");
  }

  auto pagos = body.find("PagoCabs");
  if (pagos == body.end() || !pagos->is_array() || pagos->empty() || !(*pagos)[0].is_object()) {
    throw Rechazo("El campo PagoCabs debe ser una lista con el pago.");
  }
  const json& pago = (*pagos)[0];
  s.payment.npagototal = checkedAmount(numericField(pago, "NPAGOTOTAL"), "El importe del pago");
  s.payment.nmontoventa =
      checkedAmount(numericField(pago, "NMONTOVENTA"), "El monto de venta del pago");
  s.payment.nvuelto = checkedAmount(numericField(pago, "NVUELTO"), "El vuelto");
  s.payment.ncaja = trim(optionalText(pago, "NCAJA").value_or(""));
  s.payment.tipoText = s.paymentType;
  if (!preventa) {
    // An emitted sale is paid in full: what was paid covers the total, and the change is the
    // difference, as the point of sale computes them.
    if (s.pagado + kCentTolerance < s.total) {
      throw Rechazo("El monto pagado (" + money(s.pagado) +
                    ") no alcanza el total del comprobante (" + money(s.total) + ").");
    }
    if (std::fabs(s.payment.npagototal - s.payment.nvuelto - s.total) > kCentTolerance) {
      throw Rechazo("El vuelto (" + money(s.payment.nvuelto) + ") no corresponde al pago (" +
                    money(s.payment.npagototal) + ") y al total (" + money(s.total) + ").");
    }
  }
  return s;
}

// "YAPE:20.00|EFECTIVO:15.50" → parts that add up to the sale: the change comes out of cash.
std::vector<std::pair<std::string, double>> paymentParts(const Sale& s) {
  std::vector<std::pair<std::string, double>> parts;
  for (const auto& piece : splitPositional(s.paymentDesc)) {
    auto colon = piece.rfind(':');
    if (colon == std::string::npos) continue;
    auto amount = parseDecimal(piece.substr(colon + 1));
    std::string name = trim(piece.substr(0, colon));
    if (!amount || *amount < 0 || name.empty()) continue;
    parts.emplace_back(name, *amount);
  }
  if (parts.empty()) {
    std::string name = upper(s.paymentType);
    auto dash = name.find(" - ");
    if (dash != std::string::npos) name = name.substr(0, dash);
    parts.emplace_back(name.empty() ? "EFECTIVO" : name, s.total);
    return parts;
  }
  double sum = 0;
  for (auto& p : parts) sum += p.second;
  double excess = roundTo(sum - s.total, 2);
  if (excess > 0) {
    auto cash = std::find_if(parts.begin(), parts.end(), [](const auto& p) {
      return p.first.find("EFECTIVO") != std::string::npos;
    });
    auto& target = cash != parts.end() ? *cash : parts.back();
    target.second = std::max(0.0, roundTo(target.second - excess, 2));
  } else if (excess < 0) {
    parts.front().second = roundTo(parts.front().second - excess, 2);
  }
  return parts;
}

std::int64_t store(SQLite::Database& db, const Company& c, const Sale& s, bool preventa,
                   const std::string& requestJson, std::string& cnumfactura) {
  Document d;
  d.companyId = c.id;
  d.origin = preventa ? "PREVENTA" : "V3";
  d.kind = s.kind;
  d.docType = s.docType;
  if (!preventa) {
    d.series = s.series;
    d.number = document_store::nextNumber(db, c.id, s.series);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s-%08lld", s.series.c_str(), static_cast<long long>(d.number));
    d.cnumfactura = buf;
  }
  cnumfactura = d.cnumfactura;
  d.estado = preventa ? "1" : "3";
  d.fecha = utcNow();
  d.customerId = s.customerId;
  d.customerName = s.customerName;
  d.customerDocType = s.customerDocType;
  d.customerDocNumber = s.customerDocNumber;
  d.customerAddress = s.address;
  d.customerPhone = s.phone;
  d.sellerId = s.sellerId;
  d.sellerName = s.sellerName;
  d.warehouseId = s.warehouseId;
  d.nroCaja = s.payment.ncaja;
  d.totalCantidad = s.totalCantidad;
  IgvSplit documentSplit = splitIgv(s.total);
  d.totalBruto = documentSplit.net;
  d.igv = documentSplit.igv;
  d.total = roundTo(s.total, 2);
  d.totalTexto = montoEnLetras(s.total);
  d.pagado = s.pagado;
  d.pendiente = s.pendiente;
  d.vuelto = s.payment.nvuelto;
  d.paymentTypeText = s.paymentType;
  d.paymentDesc = s.paymentDesc;
  d.clocalhost = s.clocalhost;
  d.device = s.device;
  d.requestJson = requestJson;
  std::int64_t id = document_store::insert(db, d);

  int item = 0;
  for (const auto& l : s.lines) {
    DocumentLine line;
    line.item = ++item;
    line.productId = l.productId;
    line.descripcion = l.descripcion;
    line.cantidad = l.cantidad;
    line.total = roundTo(l.total, 2);
    line.precioUnit = l.total / l.cantidad;
    IgvSplit lineSplit = splitIgv(l.total);
    line.valbruto = lineSplit.net;
    line.igv = lineSplit.igv;
    line.valuni = line.valbruto / l.cantidad;
    document_store::insertLine(db, id, line);
    if (preventa) continue;  // a pre-sale reserves nothing and moves no stock

    KardexMovement k;
    k.companyId = c.id;
    k.periodId = kPeriodId;
    k.warehouseId = *s.warehouseId;
    k.proceso = id;
    k.item = line.item;
    k.productId = l.productId;
    k.originProductId = l.productId;
    k.baseProductId = l.productId;
    double perKg = 1;
    if (auto eq = catalog_store::equivalence(db, l.productId)) {
      k.baseProductId = eq->baseProductId;
      k.esEquivalencia = true;
      perKg = eq->cantidad;
    }
    k.factor = 1.0 / perKg;
    k.qtyOrigin = l.cantidad;
    k.qtyEquiv = roundTo(l.cantidad / perKg, 3);
    k.salida = k.qtyEquiv;
    auto change = catalog_store::addStock(db, k.baseProductId, k.warehouseId, -k.qtyEquiv);
    k.stockAnterior = change.before;
    k.stockActual = change.after;
    k.cmovimiento = "VENTA";
    k.ctipomovidesc = "VENTA NACIONAL";
    k.ccodtipomov = "01";
    k.documentId = id;
    k.cnumfactura = d.cnumfactura;
    k.fechaHora = d.fecha;
    k.cliente = s.customerName;
    k.direccion = s.address;
    k.total = line.total;
    document_store::insertKardex(db, k);
  }
  document_store::insertPayment(
      db, id, s.payment,
      preventa ? std::vector<std::pair<std::string, double>>{} : paymentParts(s));
  return id;
}

std::string pila(std::chrono::steady_clock::time_point start) {
  return "EmitirV3:" +
         std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count()) +
         "ms";
}
}  // namespace

Response emitirV3(App& app, const Request& req) {
  auto start = std::chrono::steady_clock::now();
  json body = parseBody(req);
  Company c = companyByToken(app, textField(body, "token"));
  if (app.faults().take(req.path, "", FaultKind::Busy)) return envelope(false, "", kOcupado);
  auto slot = app.acquireEmissionSlot(c.id, c.emissionLimit);
  if (!slot) return envelope(false, "", kOcupado);

  std::string cnumfactura;
  std::int64_t id = app.db().transaction([&](SQLite::Database& db) {
    Sale sale = readSale(db, c, body, false);
    return store(db, c, sale, false, req.body, cnumfactura);
  });
  Response res = envelope(true, json{{"NCODFACTURA", id}, {"CNUMFACTURA", cnumfactura}}.dump(), "",
                          pila(start));
  res.hold = slot;
  if (app.faults().take(req.path, "", FaultKind::DropAfterCommit)) res.drop = true;
  return res;
}

Response emitirPreventa(App& app, const Request& req) {
  json body = parseBody(req);
  Company c = companyByToken(app, textField(body, "token"));
  std::string unused;
  std::int64_t id = app.db().transaction([&](SQLite::Database& db) {
    Sale sale = readSale(db, c, body, true);
    return store(db, c, sale, true, req.body, unused);
  });
  Response res = envelope(true, json{{"NCODFACTURA", id}}.dump());
  if (app.faults().take(req.path, "", FaultKind::DropAfterCommit)) res.drop = true;
  return res;
}

}  // namespace norvek::sandbox::handlers

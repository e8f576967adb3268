// Reading and changing emitted documents: ticket rows, orders list, annulment, cash closing
// and booking on a cash register.
#include <cstdio>
#include <regex>

#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "seed.hpp"
#include "store/catalog_store.hpp"
#include "store/document_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers::proc {
namespace {
constexpr int kTicketColumns = 71;

std::vector<std::string> ticketHeader() {
  std::vector<std::string> h;
  char buf[8];
  for (int i = 0; i < kTicketColumns; ++i) {
    std::snprintf(buf, sizeof buf, "C%02d", i);
    h.emplace_back(buf);
  }
  return h;
}

std::string ticketDate(const std::string& utc) {
  std::string d = limaDate(utc);  // YYYY-MM-DD
  return d.substr(8, 2) + "/" + d.substr(5, 2) + "/" + d.substr(0, 4);
}

std::string quantity(double q) { return decimal(q, 2); }

// The document code of "{code}|{code}|".
std::optional<std::int64_t> codeOf(const std::string& p) {
  auto values = splitPositional(p);
  if (values.empty()) return std::nullopt;
  auto n = parseInteger(values[0]);
  if (!n || *n <= 0) return std::nullopt;
  return n;
}

std::string moneyRounded(double v) { return money(roundTo(v, 2)); }
}  // namespace

std::string ticketVenta(App& app, const Company& c, const std::string& p) {
  auto code = codeOf(p);
  if (!code) throw Rechazo("El comprobante no tiene un código válido.");
  return app.db().with([&](SQLite::Database& db) {
    auto d = document_store::byId(db, *code);
    if (!d || d->companyId != c.id) return std::string();
    RowText rows(ticketHeader());
    for (const auto& l : document_store::lines(db, d->id)) {
      std::vector<std::string> r(kTicketColumns);
      r[0] = std::to_string(l.productId);
      r[1] = d->cnumfactura;
      r[3] = c.razonSocial;
      r[4] = c.direccion;
      r[5] = c.ruc;
      r[6] = ticketDate(d->fecha);
      r[12] = moneyRounded(d->totalBruto);
      r[16] = moneyRounded(d->igv);
      r[18] = moneyRounded(d->total);
      r[21] = d->totalTexto;
      r[25] = moneyRounded(d->pagado);
      r[30] = std::to_string(l.productId);
      r[31] = l.descripcion;
      r[41] = moneyRounded(l.total);
      r[46] = d->customerDocNumber;
      r[48] = d->customerName;
      r[52] = d->sellerName;
      r[58] = moneyRounded(l.precioUnit);
      r[63] = d->customerPhone;
      r[66] = quantity(l.cantidad);
      r[70] = d->customerAddress;
      rows.add(r);
    }
    return rows.str();
  });
}

std::string ticketCompra(App& app, const Company& c, const std::string& p) {
  auto code = codeOf(p);
  if (!code) throw Rechazo("El movimiento de compra no tiene un código válido.");
  return app.db().with([&](SQLite::Database& db) {
    auto pur = document_store::purchase(db, *code);
    if (!pur || pur->companyId != c.id) return std::string();
    RowText rows(ticketHeader());
    IgvSplit split = splitIgv(pur->total);
    for (const auto& l : document_store::purchaseLines(db, pur->id)) {
      std::vector<std::string> r(kTicketColumns);
      r[0] = std::to_string(l.productId);
      r[1] = pur->cnumfactura;
      r[3] = c.razonSocial;
      r[4] = c.direccion;
      r[5] = c.ruc;
      r[6] = ticketDate(pur->fecha);
      r[12] = moneyRounded(split.net);
      r[16] = moneyRounded(split.igv);
      r[18] = moneyRounded(pur->total);
      r[21] = montoEnLetras(pur->total);
      r[25] = moneyRounded(pur->total);
      r[30] = std::to_string(l.productId);
      r[31] = l.descripcion;
      r[41] = moneyRounded(l.total);
      r[46] = pur->supplierRuc;
      r[48] = pur->supplierName;
      r[58] = moneyRounded(l.precioUnit);
      r[66] = quantity(l.cantidad);
      rows.add(r);
    }
    return rows.str();
  });
}

std::string anularVenta(App& app, const Company& c, const std::string& p) {
  auto values = splitPositional(p);
  auto code = values.empty() ? std::nullopt : parseInteger(values[0]);
  std::string usuario = values.size() > 1 ? trim(values[1]) : "";
  if (!code || *code <= 0) throw Rechazo("El código de la venta no es válido.");
  if (usuario.empty()) throw Rechazo("Falta el usuario de caja que anula.");
  app.db().transaction([&](SQLite::Database& db) {
    bool cajero = false;
    for (const auto& r : company_store::cashRegisters(db, c.id)) cajero |= r.usuarioCaja == usuario;
    if (!cajero) throw Rechazo("El usuario de caja " + usuario + " no puede anular ventas.");
    auto d = document_store::byId(db, *code);
    if (!d || d->companyId != c.id)
      throw Rechazo("La venta " + std::to_string(*code) + " no existe.");
    if (d->annulled) throw Rechazo("La venta " + std::to_string(*code) + " ya está anulada.");
    std::string now = utcNow();
    document_store::markAnnulled(db, d->id, usuario, now);
    // Give back what the sale took, movement by movement.
    for (const auto& sale : document_store::kardexOfDocument(db, d->id)) {
      if (sale.cmovimiento != "VENTA") continue;
      KardexMovement k = sale;
      auto change = catalog_store::addStock(db, sale.baseProductId, sale.warehouseId, sale.salida);
      k.cmovimiento = "ANULACION VENTA";
      k.ctipomovidesc = "ANULACION DE VENTA";
      k.ccodtipomov = "01";
      k.anulado = true;
      k.ingreso = sale.salida;
      k.salida = 0;
      k.stockAnterior = change.before;
      k.stockActual = change.after;
      k.fechaHora = now;
      document_store::insertKardex(db, k);
    }
  });
  return "OK";
}

namespace {
std::vector<std::pair<std::string, double>> sums(App& app, const Company& c, const std::string& p) {
  auto bar = p.find('|');
  std::string seller = trim(p.substr(0, bar));
  std::string warehouse = bar == std::string::npos ? "" : trim(p.substr(bar + 1));
  if (!warehouse.empty() && warehouse.back() == '|')
    warehouse = trim(warehouse.substr(0, warehouse.size() - 1));
  if (seller.empty()) throw Rechazo("Falta el nombre del vendedor.");
  return app.db().with([&](SQLite::Database& db) {
    auto w = company_store::warehouseByName(db, c.id, warehouse);
    if (!w) return std::vector<std::pair<std::string, double>>{};
    return document_store::sumsByPaymentType(db, c.id, seller, w->id, limaToday());
  });
}
}  // namespace

std::string sumatoriaTipoPago(App& app, const Company& c, const std::string& p) {
  json out = json::array();
  for (const auto& [tipo, total] : sums(app, c, p)) {
    out.push_back({{"tipopago", tipo}, {"total", money(total)}});
  }
  return out.dump();
}

std::string cierreCaja(App& app, const Company& c, const std::string& p) {
  RowText rows({"TIPOPAGO", "TOTAL"});
  for (const auto& [tipo, total] : sums(app, c, p)) rows.add({tipo, money(total)});
  return rows.str();
}

std::string pedidos(App& app, const Company& c, const std::string& p, const Request& req) {
  auto obj = parsePipeObject(p);
  if (!obj) throw Rechazo("Los filtros de la consulta de ventas no son válidos.");
  auto get = [&](const char* key) { return obj->count(key) ? trim(obj->at(key)) : std::string(); };
  OrdersFilter f;
  f.limaDay = get("FECHA");
  static const std::regex day(R"([0-9]{4}-[0-9]{2}-[0-9]{2})");
  if (f.limaDay.empty()) {
    f.limaDay = limaToday();
  } else if (f.limaDay.size() != 10 || !std::regex_match(f.limaDay, day)) {
    throw Rechazo("La fecha de la consulta debe tener la forma AAAA-MM-DD.");
  }
  f.cliente = get("CLIENTE");
  f.nrocliente = get("NROCLIENTE");
  std::string almacen = get("NCODALMACEN");
  if (!almacen.empty()) {
    auto w = parseInteger(almacen);
    if (!w || *w < 0) throw Rechazo("El almacén de la consulta no es válido.");
    f.warehouseId = *w;
  }
  std::string receipts =
      c.receiptServiceUrl.empty() ? companyHost(req) + "/recibos" : c.receiptServiceUrl;
  return app.db().with([&](SQLite::Database& db) {
    RowText rows(
        {"CODIGO", "FECHA", "NOMBRE CLIENTE", "DIRECCION", "NTOTAL", "COMPROBANTE", "URLWS"});
    for (const auto& d : document_store::orders(db, c.id, f)) {
      rows.add({std::to_string(d.id), limaDateTime(d.fecha), d.customerName, d.customerAddress,
                money(d.total), d.cnumfactura, receipts});
    }
    return rows.str();
  });
}

std::string cajaUpdate(App& app, const Company& c, const std::string& p) {
  auto values = splitPositional(p);
  auto doc = values.size() > 0 ? parseInteger(values[0]) : std::nullopt;
  auto reg = values.size() > 1 ? parseInteger(values[1]) : std::nullopt;
  if (!doc || !reg) throw Rechazo("Parámetros no válidos: se espera comprobante|caja|.");
  app.db().with([&](SQLite::Database& db) {
    if (!company_store::cashRegister(db, c.id, *reg)) {
      throw Rechazo("La caja " + std::to_string(*reg) + " no existe.");
    }
    if (!document_store::bookOnRegister(db, c.id, *doc, *reg)) {
      throw Rechazo("El comprobante " + std::to_string(*doc) + " no existe.");
    }
  });
  return "OK";
}

}  // namespace norvek::sandbox::handlers::proc

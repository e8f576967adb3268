#include "store/document_store.hpp"

#include <SQLiteCpp/VariadicBind.h>

namespace norvek::sandbox::document_store {
namespace {
const char* const kDocumentColumns =
    "id, company_id, origin, kind, doc_type, series, number, cnumfactura, estado, annulled, fecha, "
    "customer_id, customer_name, customer_doc_type, customer_doc_number, customer_address, "
    "customer_phone, seller_id, seller_name, warehouse_id, cash_register_id, nro_caja, "
    "total_cantidad, total_bruto, igv, total, total_texto, pagado, pendiente, vuelto, "
    "payment_type_text, payment_desc, clocalhost, device, request_json, booked_on_register";

std::optional<std::int64_t> nullableId(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return c.getInt64();
}

Document readDocument(SQLite::Statement& q) {
  Document d;
  int i = 0;
  d.id = q.getColumn(i++).getInt64();
  d.companyId = q.getColumn(i++).getInt64();
  d.origin = q.getColumn(i++).getString();
  d.kind = q.getColumn(i++).getString();
  d.docType = q.getColumn(i++).getString();
  d.series = q.getColumn(i++).getString();
  d.number = q.getColumn(i++).getInt64();
  d.cnumfactura = q.getColumn(i++).getString();
  d.estado = q.getColumn(i++).getString();
  d.annulled = q.getColumn(i++).getInt() != 0;
  d.fecha = q.getColumn(i++).getString();
  d.customerId = q.getColumn(i++).getInt64();
  d.customerName = q.getColumn(i++).getString();
  d.customerDocType = q.getColumn(i++).getString();
  d.customerDocNumber = q.getColumn(i++).getString();
  d.customerAddress = q.getColumn(i++).getString();
  d.customerPhone = q.getColumn(i++).getString();
  d.sellerId = nullableId(q.getColumn(i++));
  d.sellerName = q.getColumn(i++).getString();
  d.warehouseId = nullableId(q.getColumn(i++));
  d.cashRegisterId = nullableId(q.getColumn(i++));
  d.nroCaja = q.getColumn(i++).getString();
  d.totalCantidad = q.getColumn(i++).getDouble();
  d.totalBruto = q.getColumn(i++).getDouble();
  d.igv = q.getColumn(i++).getDouble();
  d.total = q.getColumn(i++).getDouble();
  d.totalTexto = q.getColumn(i++).getString();
  d.pagado = q.getColumn(i++).getDouble();
  d.pendiente = q.getColumn(i++).getDouble();
  d.vuelto = q.getColumn(i++).getDouble();
  d.paymentTypeText = q.getColumn(i++).getString();
  d.paymentDesc = q.getColumn(i++).getString();
  d.clocalhost = q.getColumn(i++).getString();
  d.device = q.getColumn(i++).getString();
  d.requestJson = q.getColumn(i++).getString();
  d.bookedOnRegister = q.getColumn(i++).getInt() != 0;
  return d;
}

template <typename T>
void bindOptional(SQLite::Statement& q, int index, const std::optional<T>& v) {
  if (v) {
    q.bind(index, *v);
  } else {
    q.bind(index);
  }
}

KardexMovement readKardex(SQLite::Statement& q) {
  KardexMovement k;
  int i = 0;
  k.companyId = q.getColumn(i++).getInt64();
  k.periodId = q.getColumn(i++).getInt64();
  k.warehouseId = q.getColumn(i++).getInt64();
  k.proceso = q.getColumn(i++).getInt64();
  k.item = q.getColumn(i++).getInt();
  k.baseProductId = q.getColumn(i++).getInt64();
  k.productId = q.getColumn(i++).getInt64();
  k.originProductId = q.getColumn(i++).getInt64();
  k.cmovimiento = q.getColumn(i++).getString();
  k.ctipomovidesc = q.getColumn(i++).getString();
  k.ccodtipomov = q.getColumn(i++).getString();
  k.documentId = nullableId(q.getColumn(i++));
  k.purchaseId = nullableId(q.getColumn(i++));
  k.cnumfactura = q.getColumn(i++).getString();
  k.anulado = q.getColumn(i++).getInt() != 0;
  k.esEquivalencia = q.getColumn(i++).getInt() != 0;
  k.factor = q.getColumn(i++).getDouble();
  k.qtyOrigin = q.getColumn(i++).getDouble();
  k.qtyEquiv = q.getColumn(i++).getDouble();
  k.ingreso = q.getColumn(i++).getDouble();
  k.salida = q.getColumn(i++).getDouble();
  k.stockAnterior = q.getColumn(i++).getDouble();
  k.stockActual = q.getColumn(i++).getDouble();
  k.fechaHora = q.getColumn(i++).getString();
  k.cliente = q.getColumn(i++).getString();
  k.direccion = q.getColumn(i++).getString();
  k.total = q.getColumn(i++).getDouble();
  return k;
}

const char* const kKardexColumns =
    "company_id, period_id, warehouse_id, proceso, item, base_product_id, product_id, "
    "origin_product_id, cmovimiento, ctipomovidesc, ccodtipomov, document_id, purchase_id, "
    "cnumfactura, anulado, es_equivalencia, factor, qty_origin, qty_equiv, ingreso, salida, "
    "stock_anterior, stock_actual, fecha_hora, cliente, direccion, total";
}  // namespace

std::int64_t nextNumber(SQLite::Database& db, std::int64_t companyId, const std::string& series) {
  SQLite::Statement up(
      db,
      "INSERT INTO series_counter (company_id, series, last_number) VALUES (?, ?, 1) "
      "ON CONFLICT (company_id, series) DO UPDATE SET last_number = last_number + 1 "
      "RETURNING last_number");
  up.bind(1, companyId);
  up.bind(2, series);
  up.executeStep();
  std::int64_t n = up.getColumn(0).getInt64();
  up.reset();
  return n;
}

std::int64_t insert(SQLite::Database& db, const Document& d) {
  SQLite::Statement q(
      db,
      "INSERT INTO document (company_id, origin, kind, doc_type, series, number, cnumfactura, "
      "estado, fecha, customer_id, customer_name, customer_doc_type, customer_doc_number, "
      "customer_address, customer_phone, seller_id, seller_name, warehouse_id, cash_register_id, "
      "nro_caja, total_cantidad, total_bruto, igv, total, total_texto, pagado, pendiente, vuelto, "
      "payment_type_text, payment_desc, clocalhost, device, request_json) VALUES "
      "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  int i = 1;
  q.bind(i++, d.companyId);
  q.bind(i++, d.origin);
  q.bind(i++, d.kind);
  q.bind(i++, d.docType);
  q.bind(i++, d.series);
  q.bind(i++, d.number);
  q.bind(i++, d.cnumfactura);
  q.bind(i++, d.estado);
  q.bind(i++, d.fecha);
  q.bind(i++, d.customerId);
  q.bind(i++, d.customerName);
  q.bind(i++, d.customerDocType);
  q.bind(i++, d.customerDocNumber);
  q.bind(i++, d.customerAddress);
  q.bind(i++, d.customerPhone);
  bindOptional(q, i++, d.sellerId);
  q.bind(i++, d.sellerName);
  bindOptional(q, i++, d.warehouseId);
  bindOptional(q, i++, d.cashRegisterId);
  q.bind(i++, d.nroCaja);
  q.bind(i++, d.totalCantidad);
  q.bind(i++, d.totalBruto);
  q.bind(i++, d.igv);
  q.bind(i++, d.total);
  q.bind(i++, d.totalTexto);
  q.bind(i++, d.pagado);
  q.bind(i++, d.pendiente);
  q.bind(i++, d.vuelto);
  q.bind(i++, d.paymentTypeText);
  q.bind(i++, d.paymentDesc);
  q.bind(i++, d.clocalhost);
  q.bind(i++, d.device);
  q.bind(i++, d.requestJson);
  q.exec();
  return db.getLastInsertRowid();
}

void insertLine(SQLite::Database& db, std::int64_t documentId, const DocumentLine& l) {
  SQLite::Statement q(db,
                      "INSERT INTO document_line (document_id, item, product_id, descripcion, "
                      "cantidad, precio_unit, total, valuni, valbruto, igv) "
                      "VALUES (?,?,?,?,?,?,?,?,?,?)");
  SQLite::bind(q, documentId, l.item, l.productId, l.descripcion, l.cantidad, l.precioUnit, l.total,
               l.valuni, l.valbruto, l.igv);
  q.exec();
}

void insertPayment(SQLite::Database& db, std::int64_t documentId, const Payment& p,
                   const std::vector<std::pair<std::string, double>>& parts) {
  SQLite::Statement q(db,
                      "INSERT INTO payment (document_id, npagototal, nmontoventa, nvuelto, ncaja, "
                      "tipo_text) VALUES (?,?,?,?,?,?)");
  SQLite::bind(q, documentId, p.npagototal, p.nmontoventa, p.nvuelto, p.ncaja, p.tipoText);
  q.exec();
  SQLite::Statement part(db, "INSERT INTO payment_part (document_id, tipo, monto) VALUES (?,?,?)");
  for (const auto& [tipo, monto] : parts) {
    part.bind(1, documentId);
    part.bind(2, tipo);
    part.bind(3, monto);
    part.exec();
    part.reset();
  }
}

void insertKardex(SQLite::Database& db, const KardexMovement& k) {
  SQLite::Statement q(db, std::string("INSERT INTO kardex_movement (") + kKardexColumns +
                              ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  int i = 1;
  q.bind(i++, k.companyId);
  q.bind(i++, k.periodId);
  q.bind(i++, k.warehouseId);
  q.bind(i++, k.proceso);
  q.bind(i++, k.item);
  q.bind(i++, k.baseProductId);
  q.bind(i++, k.productId);
  q.bind(i++, k.originProductId);
  q.bind(i++, k.cmovimiento);
  q.bind(i++, k.ctipomovidesc);
  q.bind(i++, k.ccodtipomov);
  bindOptional(q, i++, k.documentId);
  bindOptional(q, i++, k.purchaseId);
  q.bind(i++, k.cnumfactura);
  q.bind(i++, k.anulado ? 1 : 0);
  q.bind(i++, k.esEquivalencia ? 1 : 0);
  q.bind(i++, k.factor);
  q.bind(i++, k.qtyOrigin);
  q.bind(i++, k.qtyEquiv);
  q.bind(i++, k.ingreso);
  q.bind(i++, k.salida);
  q.bind(i++, k.stockAnterior);
  q.bind(i++, k.stockActual);
  q.bind(i++, k.fechaHora);
  q.bind(i++, k.cliente);
  q.bind(i++, k.direccion);
  q.bind(i++, k.total);
  q.exec();
}

std::optional<Document> byId(SQLite::Database& db, std::int64_t id) {
  SQLite::Statement q(db,
                      std::string("SELECT ") + kDocumentColumns + " FROM document WHERE id = ?");
  q.bind(1, id);
  if (!q.executeStep()) return std::nullopt;
  return readDocument(q);
}

std::vector<DocumentLine> lines(SQLite::Database& db, std::int64_t documentId) {
  SQLite::Statement q(db,
                      "SELECT item, product_id, descripcion, cantidad, precio_unit, total, valuni, "
                      "valbruto, igv FROM document_line WHERE document_id = ? ORDER BY item");
  q.bind(1, documentId);
  std::vector<DocumentLine> out;
  while (q.executeStep()) {
    out.push_back({q.getColumn(0).getInt(), q.getColumn(1).getInt64(), q.getColumn(2).getString(),
                   q.getColumn(3).getDouble(), q.getColumn(4).getDouble(),
                   q.getColumn(5).getDouble(), q.getColumn(6).getDouble(),
                   q.getColumn(7).getDouble(), q.getColumn(8).getDouble()});
  }
  return out;
}

std::optional<Payment> payment(SQLite::Database& db, std::int64_t documentId) {
  SQLite::Statement q(db,
                      "SELECT npagototal, nmontoventa, nvuelto, ncaja, tipo_text FROM payment "
                      "WHERE document_id = ?");
  q.bind(1, documentId);
  if (!q.executeStep()) return std::nullopt;
  return Payment{q.getColumn(0).getDouble(), q.getColumn(1).getDouble(), q.getColumn(2).getDouble(),
                 q.getColumn(3).getString(), q.getColumn(4).getString()};
}

std::vector<std::pair<std::string, double>> paymentParts(SQLite::Database& db,
                                                         std::int64_t documentId) {
  SQLite::Statement q(db,
                      "SELECT tipo, monto FROM payment_part WHERE document_id = ? ORDER BY rowid");
  q.bind(1, documentId);
  std::vector<std::pair<std::string, double>> out;
  while (q.executeStep()) out.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getDouble());
  return out;
}

std::vector<Document> orders(SQLite::Database& db, std::int64_t companyId, const OrdersFilter& f) {
  SQLite::Statement q(db, std::string("SELECT ") + kDocumentColumns +
                              " FROM document WHERE company_id = ? AND annulled = 0 "
                              "AND date(fecha, '-5 hours') = ? "
                              "AND (? = '' OR instr(upper(customer_name), upper(?)) > 0) "
                              "AND (? = '' OR customer_doc_number LIKE ? || '%') "
                              "AND (? = 0 OR warehouse_id = ?) ORDER BY id");
  SQLite::bind(q, companyId, f.limaDay, f.cliente, f.cliente, f.nrocliente, f.nrocliente,
               f.warehouseId, f.warehouseId);
  std::vector<Document> out;
  while (q.executeStep()) out.push_back(readDocument(q));
  return out;
}

std::vector<Document> recent(SQLite::Database& db, int limit) {
  SQLite::Statement q(
      db, std::string("SELECT ") + kDocumentColumns + " FROM document ORDER BY id DESC LIMIT ?");
  q.bind(1, limit);
  std::vector<Document> out;
  while (q.executeStep()) out.push_back(readDocument(q));
  return out;
}

std::vector<std::pair<std::string, double>> sumsByPaymentType(SQLite::Database& db,
                                                              std::int64_t companyId,
                                                              const std::string& sellerName,
                                                              std::int64_t warehouseId,
                                                              const std::string& limaDay) {
  SQLite::Statement q(db,
                      "SELECT pp.tipo, round(sum(pp.monto), 2) FROM payment_part pp "
                      "JOIN document d ON d.id = pp.document_id "
                      "WHERE d.company_id = ? AND d.origin = 'V3' AND d.annulled = 0 "
                      "AND d.seller_name = ? AND d.warehouse_id = ? "
                      "AND date(d.fecha, '-5 hours') = ? "
                      "GROUP BY pp.tipo ORDER BY min(pp.rowid)");
  SQLite::bind(q, companyId, sellerName, warehouseId, limaDay);
  std::vector<std::pair<std::string, double>> out;
  while (q.executeStep()) out.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getDouble());
  return out;
}

void markAnnulled(SQLite::Database& db, std::int64_t id, const std::string& by,
                  const std::string& at) {
  SQLite::Statement q(db,
                      "UPDATE document SET annulled = 1, annulled_by = ?, annulled_at = ? "
                      "WHERE id = ?");
  q.bind(1, by);
  q.bind(2, at);
  q.bind(3, id);
  q.exec();
}

bool bookOnRegister(SQLite::Database& db, std::int64_t companyId, std::int64_t id,
                    std::int64_t cashRegisterId) {
  SQLite::Statement q(db,
                      "UPDATE document SET booked_on_register = 1, cash_register_id = ? "
                      "WHERE id = ? AND company_id = ?");
  q.bind(1, cashRegisterId);
  q.bind(2, id);
  q.bind(3, companyId);
  return q.exec() > 0;
}

std::vector<KardexMovement> kardexOfDocument(SQLite::Database& db, std::int64_t documentId) {
  SQLite::Statement q(db, std::string("SELECT ") + kKardexColumns +
                              " FROM kardex_movement WHERE document_id = ? ORDER BY id");
  q.bind(1, documentId);
  std::vector<KardexMovement> out;
  while (q.executeStep()) out.push_back(readKardex(q));
  return out;
}

std::vector<KardexMovement> kardexOfProduct(SQLite::Database& db, std::int64_t baseProductId) {
  SQLite::Statement q(db, std::string("SELECT ") + kKardexColumns +
                              " FROM kardex_movement WHERE base_product_id = ? ORDER BY id");
  q.bind(1, baseProductId);
  std::vector<KardexMovement> out;
  while (q.executeStep()) out.push_back(readKardex(q));
  return out;
}

std::int64_t documentCount(SQLite::Database& db) {
  return db.execAndGet("SELECT count(*) FROM document").getInt64();
}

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

std::vector<DocumentLine> purchaseLines(SQLite::Database& db, std::int64_t purchaseId) {
  SQLite::Statement q(db,
                      "SELECT item, product_id, descripcion, cantidad, precio_unit, total "
                      "FROM purchase_line WHERE purchase_id = ? ORDER BY item");
  q.bind(1, purchaseId);
  std::vector<DocumentLine> out;
  while (q.executeStep()) {
    DocumentLine l;
    l.item = q.getColumn(0).getInt();
    l.productId = q.getColumn(1).getInt64();
    l.descripcion = q.getColumn(2).getString();
    l.cantidad = q.getColumn(3).getDouble();
    l.precioUnit = q.getColumn(4).getDouble();
    l.total = q.getColumn(5).getDouble();
    l.valbruto = l.total / 1.18;
    l.igv = l.total - l.valbruto;
    l.valuni = l.cantidad > 0 ? l.valbruto / l.cantidad : 0;
    out.push_back(l);
  }
  return out;
}

}  // namespace norvek::sandbox::document_store

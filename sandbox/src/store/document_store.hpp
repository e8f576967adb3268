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

struct DocumentLine {
  int item = 0;
  std::int64_t productId = 0;
  std::string descripcion;
  double cantidad = 0, precioUnit = 0, total = 0, valuni = 0, valbruto = 0, igv = 0;
};

struct Document {
  std::int64_t id = 0, companyId = 0;
  std::string origin, kind, docType, series;
  std::int64_t number = 0;
  std::string cnumfactura, estado;
  bool annulled = false;
  std::string fecha;  // UTC
  std::int64_t customerId = 0;
  std::string customerName, customerDocType, customerDocNumber, customerAddress, customerPhone;
  std::optional<std::int64_t> sellerId;
  std::string sellerName;
  std::optional<std::int64_t> warehouseId, cashRegisterId;
  std::string nroCaja;
  double totalCantidad = 0, totalBruto = 0, igv = 0, total = 0;
  std::string totalTexto;
  double pagado = 0, pendiente = 0, vuelto = 0;
  std::string paymentTypeText, paymentDesc, clocalhost, device, requestJson;
  bool bookedOnRegister = false;
};

struct Payment {
  double npagototal = 0, nmontoventa = 0, nvuelto = 0;
  std::string ncaja, tipoText;
};

struct KardexMovement {
  std::int64_t companyId = 0, periodId = 0, warehouseId = 0, proceso = 0;
  int item = 0;
  std::int64_t baseProductId = 0, productId = 0, originProductId = 0;
  std::string cmovimiento, ctipomovidesc, ccodtipomov;
  std::optional<std::int64_t> documentId, purchaseId;
  std::string cnumfactura;
  bool anulado = false, esEquivalencia = false;
  double factor = 1, qtyOrigin = 0, qtyEquiv = 0, ingreso = 0, salida = 0;
  double stockAnterior = 0, stockActual = 0;
  std::string fechaHora, cliente, direccion;
  double total = 0;
};

struct Purchase {
  std::int64_t id = 0, companyId = 0, warehouseId = 0;
  std::string supplierName, supplierRuc, cnumfactura, fecha;
  double total = 0;
};

struct OrdersFilter {
  std::string limaDay;  // "YYYY-MM-DD"
  std::string cliente;  // part of the name, any case
  std::string nrocliente;
  std::int64_t warehouseId = 0;  // 0 = all
};

namespace document_store {
std::int64_t nextNumber(SQLite::Database& db, std::int64_t companyId, const std::string& series);
std::int64_t insert(SQLite::Database& db, const Document& d);
void insertLine(SQLite::Database& db, std::int64_t documentId, const DocumentLine& l);
void insertPayment(SQLite::Database& db, std::int64_t documentId, const Payment& p,
                   const std::vector<std::pair<std::string, double>>& parts);
void insertKardex(SQLite::Database& db, const KardexMovement& k);

std::optional<Document> byId(SQLite::Database& db, std::int64_t id);
std::vector<DocumentLine> lines(SQLite::Database& db, std::int64_t documentId);
std::optional<Payment> payment(SQLite::Database& db, std::int64_t documentId);
std::vector<std::pair<std::string, double>> paymentParts(SQLite::Database& db,
                                                         std::int64_t documentId);
std::vector<Document> orders(SQLite::Database& db, std::int64_t companyId, const OrdersFilter& f);
std::vector<Document> recent(SQLite::Database& db, int limit);
// Today's emitted, not annulled sales of a seller and warehouse, summed by payment type.
std::vector<std::pair<std::string, double>> sumsByPaymentType(SQLite::Database& db,
                                                              std::int64_t companyId,
                                                              const std::string& sellerName,
                                                              std::int64_t warehouseId,
                                                              const std::string& limaDay);
void markAnnulled(SQLite::Database& db, std::int64_t id, const std::string& by,
                  const std::string& at);
bool bookOnRegister(SQLite::Database& db, std::int64_t companyId, std::int64_t id,
                    std::int64_t cashRegisterId);
std::vector<KardexMovement> kardexOfDocument(SQLite::Database& db, std::int64_t documentId);
std::vector<KardexMovement> kardexOfProduct(SQLite::Database& db, std::int64_t baseProductId);
std::int64_t documentCount(SQLite::Database& db);

std::optional<Purchase> purchase(SQLite::Database& db, std::int64_t id);
std::vector<DocumentLine> purchaseLines(SQLite::Database& db, std::int64_t purchaseId);
}  // namespace document_store

}  // namespace norvek::sandbox

#include "store/stock_store.hpp"

#include <SQLiteCpp/VariadicBind.h>

#include "store/catalog_store.hpp"
#include "store/kardex_rows.hpp"
#include "text.hpp"

namespace norvek::sandbox::stock_store {
namespace {
// Lima is UTC-5 all year; movements are stored in UTC.
constexpr const char* kLimaDay = "date(k.fecha_hora, '-5 hours')";

std::string like_pattern(const std::string& text) {
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}
}  // namespace

std::vector<StockRow> stock_rows(SQLite::Database& db, std::int64_t company_id,
                                 std::int64_t warehouse_id, std::int64_t list_id,
                                 const std::string& busqueda) {
  SQLite::Statement q(
      db,
      "SELECT p.id, w.id, p.family_id, p.descripcion, w.nombre, COALESCE(p.barcode, ''), "
      "p.imagen, COALESCE(s.stock_kg, 0), "
      "(SELECT COALESCE(SUM(k.ingreso), 0) FROM kardex_movement k "
      " WHERE k.base_product_id = p.id AND k.warehouse_id = w.id), "
      "(SELECT COALESCE(SUM(k.salida), 0) FROM kardex_movement k "
      " WHERE k.base_product_id = p.id AND k.warehouse_id = w.id), "
      "COALESCE(pr.precio, 0), p.valida_stock "
      "FROM product p JOIN warehouse w ON w.company_id = p.company_id "
      "LEFT JOIN stock s ON s.product_id = p.id AND s.warehouse_id = w.id "
      "LEFT JOIN price pr ON pr.product_id = p.id AND pr.price_list_id = ? "
      "WHERE p.company_id = ? AND p.is_room = 0 AND (? = 0 OR w.id = ?) "
      "AND p.descripcion LIKE ? ESCAPE '\\' ORDER BY p.descripcion, p.id, w.id");
  SQLite::bind(q, list_id, company_id, warehouse_id, warehouse_id, like_pattern(busqueda));
  std::vector<StockRow> out;
  while (q.executeStep()) {
    StockRow r;
    r.product_id = q.getColumn(0).getInt64();
    r.warehouse_id = q.getColumn(1).getInt64();
    r.family_id = q.getColumn(2).getInt64();
    r.descripcion = q.getColumn(3).getString();
    r.almacen = q.getColumn(4).getString();
    r.barcode = q.getColumn(5).getString();
    r.imagen = q.getColumn(6).getString();
    r.stock = q.getColumn(7).getDouble();
    r.ingreso = q.getColumn(8).getDouble();
    r.salida = q.getColumn(9).getDouble();
    r.precio = q.getColumn(10).getDouble();
    r.valida_stock = q.getColumn(11).getInt() != 0;
    out.push_back(std::move(r));
  }
  return out;
}

bool warehouse_of_company(SQLite::Database& db, std::int64_t company_id,
                          std::int64_t warehouse_id) {
  SQLite::Statement q(db, "SELECT 1 FROM warehouse WHERE id = ? AND company_id = ?");
  SQLite::bind(q, warehouse_id, company_id);
  return q.executeStep();
}

bool period_of_company(SQLite::Database& db, std::int64_t company_id, std::int64_t period_id) {
  SQLite::Statement q(db, "SELECT 1 FROM period WHERE id = ? AND company_id = ?");
  SQLite::bind(q, period_id, company_id);
  return q.executeStep();
}

std::optional<Product> product_of_company(SQLite::Database& db, std::int64_t company_id,
                                          std::int64_t product_id) {
  auto p = catalog_store::product(db, product_id);
  if (!p || p->company_id != company_id) return std::nullopt;
  return p;
}

std::int64_t next_adjustment_process(SQLite::Database& db) {
  SQLite::Statement q(db,
                      "SELECT COALESCE(MAX(proceso), 700000) + 1 FROM kardex_movement "
                      "WHERE document_id IS NULL AND purchase_id IS NULL");
  q.executeStep();
  return q.getColumn(0).getInt64();
}

std::vector<KardexLine> kardex(SQLite::Database& db, const KardexFilter& f) {
  SQLite::Statement q(
      db, "SELECT " + rows::columns<KardexMovement>("k.") +
              ", k.id, b.descripcion, p.descripcion, o.descripcion, "
              "datetime(k.fecha_hora, '-5 hours') FROM kardex_movement k "
              "JOIN product b ON b.id = k.base_product_id JOIN product p ON p.id = k.product_id "
              "JOIN product o ON o.id = k.origin_product_id "
              "WHERE k.company_id = ? AND k.period_id = ? AND k.warehouse_id = ? "
              "AND (? = 0 OR k.base_product_id = ?) AND " +
              kLimaDay + " BETWEEN ? AND ? ORDER BY k.id");
  SQLite::bind(q, f.company_id, f.period_id, f.warehouse_id, f.product_id, f.product_id, f.desde,
               f.hasta);
  std::vector<KardexLine> out;
  while (q.executeStep()) {
    KardexLine l;
    l.m = rows::read<KardexMovement>(q);
    int i = q.getColumnCount() - 5;
    l.id = q.getColumn(i).getInt64();
    l.base_name = q.getColumn(i + 1).getString();
    l.product_name = q.getColumn(i + 2).getString();
    l.origin_name = q.getColumn(i + 3).getString();
    l.lima_fecha_hora = q.getColumn(i + 4).getString();
    out.push_back(std::move(l));
  }
  return out;
}

std::vector<KardexSums> kardex_sums(SQLite::Database& db, const KardexFilter& f) {
  SQLite::Statement q(db, std::string("SELECT k.base_product_id, b.descripcion, ") +
                              "SUM(CASE WHEN " + kLimaDay + " < ? THEN k.ingreso ELSE 0 END), " +
                              "SUM(CASE WHEN " + kLimaDay + " < ? THEN k.salida ELSE 0 END), " +
                              "SUM(CASE WHEN " + kLimaDay + " >= ? THEN k.ingreso ELSE 0 END), " +
                              "SUM(CASE WHEN " + kLimaDay + " >= ? THEN k.salida ELSE 0 END), " +
                              "SUM(CASE WHEN " + kLimaDay +
                              " >= ? AND k.cmovimiento = 'VENTA' THEN k.salida ELSE 0 END) "
                              "FROM kardex_movement k JOIN product b ON b.id = k.base_product_id "
                              "WHERE k.company_id = ? AND k.period_id = ? AND k.warehouse_id = ? "
                              "AND (? = 0 OR k.base_product_id = ?) AND " +
                              kLimaDay + " <= ? GROUP BY k.base_product_id ORDER BY b.descripcion");
  SQLite::bind(q, f.desde, f.desde, f.desde, f.desde, f.desde, f.company_id, f.period_id,
               f.warehouse_id, f.product_id, f.product_id, f.hasta);
  std::vector<KardexSums> out;
  while (q.executeStep()) {
    KardexSums s;
    s.product_id = q.getColumn(0).getInt64();
    s.descripcion = q.getColumn(1).getString();
    s.ingreso_anterior = q.getColumn(2).getDouble();
    s.salida_anterior = q.getColumn(3).getDouble();
    s.ingreso = q.getColumn(4).getDouble();
    s.salida = q.getColumn(5).getDouble();
    s.venta = q.getColumn(6).getDouble();
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<RelatedProduct> related_products(SQLite::Database& db, std::int64_t base_product_id,
                                             std::int64_t list_id) {
  SQLite::Statement q(db,
                      "SELECT e.related_product_id, p.descripcion, e.cantidad, "
                      "COALESCE(pr.precio, 0) FROM equivalence e "
                      "JOIN product p ON p.id = e.related_product_id "
                      "LEFT JOIN price pr ON pr.product_id = p.id AND pr.price_list_id = ? "
                      "WHERE e.base_product_id = ? ORDER BY p.descripcion");
  SQLite::bind(q, list_id, base_product_id);
  std::vector<RelatedProduct> out;
  while (q.executeStep()) {
    out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(),
                   q.getColumn(2).getDouble(), q.getColumn(3).getDouble()});
  }
  return out;
}

std::optional<std::int64_t> base_of(SQLite::Database& db, std::int64_t related) {
  auto e = catalog_store::equivalence(db, related);
  if (!e) return std::nullopt;
  return e->base_product_id;
}

bool has_related(SQLite::Database& db, std::int64_t base) {
  SQLite::Statement q(db, "SELECT 1 FROM equivalence WHERE base_product_id = ?");
  q.bind(1, base);
  return q.executeStep();
}

void insert_equivalence(SQLite::Database& db, std::int64_t base, std::int64_t related,
                        double cantidad) {
  SQLite::Statement q(db,
                      "INSERT INTO equivalence (base_product_id, related_product_id, cantidad) "
                      "VALUES (?, ?, ?)");
  SQLite::bind(q, base, related, cantidad);
  q.exec();
}

bool update_equivalence(SQLite::Database& db, std::int64_t base, std::int64_t related,
                        double cantidad) {
  SQLite::Statement q(db,
                      "UPDATE equivalence SET cantidad = ? WHERE base_product_id = ? "
                      "AND related_product_id = ?");
  SQLite::bind(q, cantidad, base, related);
  return q.exec() > 0;
}

bool delete_equivalence(SQLite::Database& db, std::int64_t base, std::int64_t related) {
  SQLite::Statement q(
      db, "DELETE FROM equivalence WHERE base_product_id = ? AND related_product_id = ?");
  SQLite::bind(q, base, related);
  return q.exec() > 0;
}

std::int64_t save_product(SQLite::Database& db, std::int64_t company_id, std::int64_t id,
                          const std::string& descripcion, double precio, std::int64_t family_id,
                          bool valida_stock) {
  if (id == 0) {
    SQLite::Statement q(db,
                        "INSERT INTO product (company_id, family_id, descripcion, "
                        "descripcion_larga, valida_stock) VALUES (?, ?, ?, ?, ?)");
    SQLite::bind(q, company_id, family_id, descripcion, descripcion, valida_stock ? 1 : 0);
    q.exec();
    id = db.getLastInsertRowid();
  } else {
    SQLite::Statement q(db,
                        "UPDATE product SET family_id = ?, descripcion = ?, valida_stock = ? "
                        "WHERE id = ? AND company_id = ?");
    SQLite::bind(q, family_id, descripcion, valida_stock ? 1 : 0, id, company_id);
    q.exec();
  }
  // The retail list takes the price as typed; the package list keeps the demo's rule.
  SQLite::Statement lists(db, "SELECT id, nombre FROM price_list WHERE company_id = ?");
  lists.bind(1, company_id);
  while (lists.executeStep()) {
    bool retail = lists.getColumn(1).getString() == "POR MENOR";
    double value = retail ? precio : round_to(precio * 6 * 0.92, 2);
    SQLite::Statement up(db,
                         "INSERT INTO price (price_list_id, product_id, precio) VALUES (?, ?, ?) "
                         "ON CONFLICT (price_list_id, product_id) DO UPDATE SET "
                         "precio = excluded.precio");
    SQLite::bind(up, lists.getColumn(0).getInt64(), id, value);
    up.exec();
  }
  return id;
}

std::optional<std::string> set_barcode(SQLite::Database& db, std::int64_t company_id,
                                       std::int64_t product_id, const std::string& barcode) {
  if (!barcode.empty()) {
    SQLite::Statement owner(db,
                            "SELECT descripcion FROM product WHERE company_id = ? AND barcode = ? "
                            "AND id <> ?");
    SQLite::bind(owner, company_id, barcode, product_id);
    if (owner.executeStep()) return owner.getColumn(0).getString();
  }
  SQLite::Statement q(db, "UPDATE product SET barcode = ? WHERE id = ? AND company_id = ?");
  if (barcode.empty()) {
    q.bind(1);
  } else {
    q.bind(1, barcode);
  }
  q.bind(2, product_id);
  q.bind(3, company_id);
  q.exec();
  return std::nullopt;
}

std::optional<std::string> inventory_password_hash(SQLite::Database& db, std::int64_t company_id) {
  SQLite::Statement q(db, "SELECT password_hash FROM inventory_access WHERE company_id = ?");
  q.bind(1, company_id);
  if (!q.executeStep()) return std::nullopt;
  return q.getColumn(0).getString();
}

void set_inventory_password_hash(SQLite::Database& db, std::int64_t company_id,
                                 const std::string& hash) {
  SQLite::Statement q(
      db,
      "INSERT INTO inventory_access (company_id, password_hash) VALUES (?, ?) "
      "ON CONFLICT (company_id) DO UPDATE SET password_hash = excluded.password_hash");
  SQLite::bind(q, company_id, hash);
  q.exec();
}

}  // namespace norvek::sandbox::stock_store

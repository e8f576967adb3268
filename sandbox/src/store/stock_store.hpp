// SQL of the inventory screens: stock per product and warehouse, the kardex read from the one
// movement table that sales and annulments also write, adjustments, equivalences, product
// saving and the inventory password.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>

#include <optional>
#include <string>
#include <vector>

#include "store/catalog_store.hpp"
#include "store/document_store.hpp"

namespace norvek::sandbox {

struct StockRow {
  std::int64_t product_id = 0, warehouse_id = 0, family_id = 0;
  std::string descripcion, almacen, barcode, imagen;
  double stock = 0, ingreso = 0, salida = 0, precio = 0;
  bool valida_stock = true;
};

// A movement with the names the kardex shows next to it.
struct KardexLine {
  std::int64_t id = 0;
  KardexMovement m;
  std::string base_name, product_name, origin_name, lima_fecha_hora;
};

struct KardexFilter {
  std::int64_t company_id = 0, period_id = 0, warehouse_id = 0, product_id = 0;  // 0 = all
  std::string desde, hasta;  // Lima days, inclusive
};

// Sums of one base product before and inside the range.
struct KardexSums {
  std::int64_t product_id = 0;
  std::string descripcion;
  double ingreso_anterior = 0, salida_anterior = 0, ingreso = 0, salida = 0, venta = 0;
};

struct RelatedProduct {
  std::int64_t product_id = 0;
  std::string descripcion;
  double cantidad = 1, precio = 0;
};

namespace stock_store {
// Products of the company by warehouse (0 = all of the company's); `busqueda` is part of the
// name, any ASCII case, matched literally.
std::vector<StockRow> stock_rows(SQLite::Database& db, std::int64_t company_id,
                                 std::int64_t warehouse_id, std::int64_t list_id,
                                 const std::string& busqueda);
bool warehouse_of_company(SQLite::Database& db, std::int64_t company_id, std::int64_t warehouse_id);
bool period_of_company(SQLite::Database& db, std::int64_t company_id, std::int64_t period_id);
std::optional<Product> product_of_company(SQLite::Database& db, std::int64_t company_id,
                                          std::int64_t product_id);
// Process number of the next stock adjustment.
std::int64_t next_adjustment_process(SQLite::Database& db);

std::vector<KardexLine> kardex(SQLite::Database& db, const KardexFilter& f);
std::vector<KardexSums> kardex_sums(SQLite::Database& db, const KardexFilter& f);

std::vector<RelatedProduct> related_products(SQLite::Database& db, std::int64_t base_product_id,
                                             std::int64_t list_id);
// The base product `related` draws from, if any; and whether `base` has related products.
std::optional<std::int64_t> base_of(SQLite::Database& db, std::int64_t related);
bool has_related(SQLite::Database& db, std::int64_t base);
void insert_equivalence(SQLite::Database& db, std::int64_t base, std::int64_t related,
                        double cantidad);
bool update_equivalence(SQLite::Database& db, std::int64_t base, std::int64_t related,
                        double cantidad);
bool delete_equivalence(SQLite::Database& db, std::int64_t base, std::int64_t related);

// Creates (id 0) or updates a product with its retail and package prices; returns its id.
std::int64_t save_product(SQLite::Database& db, std::int64_t company_id, std::int64_t id,
                          const std::string& descripcion, double precio, std::int64_t family_id,
                          bool valida_stock);
// A blank barcode clears it. Returns the product that already holds it, if any.
std::optional<std::string> set_barcode(SQLite::Database& db, std::int64_t company_id,
                                       std::int64_t product_id, const std::string& barcode);

std::optional<std::string> inventory_password_hash(SQLite::Database& db, std::int64_t company_id);
void set_inventory_password_hash(SQLite::Database& db, std::int64_t company_id,
                                 const std::string& hash);
}  // namespace stock_store

}  // namespace norvek::sandbox

// SQL of the catalog: family, product, price_list, price, equivalence and stock.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>

#include <optional>
#include <string>
#include <vector>

#include "store/company_store.hpp"

namespace norvek::sandbox {

struct Product {
  std::int64_t id = 0, company_id = 0, family_id = 0;
  std::string descripcion, descripcion_larga, barcode, imagen;
  bool valida_stock = true, is_room = false, room_occupied = false;
};

struct PriceList {
  std::int64_t id = 0;
  std::string nombre;
};

// One product of one price list, as the catalog routes answer it.
struct CatalogEntry {
  std::int64_t list_id = 0;
  Product product;
  double precio = 0;
};

struct Equivalence {
  std::int64_t base_product_id = 0;
  double cantidad = 1;  // related units per base unit
};

struct StockChange {
  double before = 0, after = 0;
};

namespace catalog_store {
std::vector<CodeName> families(SQLite::Database& db, std::int64_t company_id);
std::vector<PriceList> price_lists(SQLite::Database& db, std::int64_t company_id);
std::optional<PriceList> retail_list(SQLite::Database& db, std::int64_t company_id);  // "POR MENOR"
// Every priced product of the list; family_id 0 = all families.
std::vector<CatalogEntry> entries(SQLite::Database& db, std::int64_t company_id,
                                  std::int64_t list_id, std::int64_t family_id);
std::vector<CatalogEntry> all_entries(SQLite::Database& db, std::int64_t company_id);
std::optional<CatalogEntry> by_barcode(SQLite::Database& db, std::int64_t company_id,
                                       const std::string& barcode);
std::optional<Product> product(SQLite::Database& db, std::int64_t product_id);
std::optional<double> price(SQLite::Database& db, std::int64_t list_id, std::int64_t product_id);
std::optional<Equivalence> equivalence(SQLite::Database& db, std::int64_t related_product_id);
double stock(SQLite::Database& db, std::int64_t product_id, std::int64_t warehouse_id);
StockChange add_stock(SQLite::Database& db, std::int64_t product_id, std::int64_t warehouse_id,
                      double delta);
void set_room_occupied(SQLite::Database& db, std::int64_t product_id, bool occupied);
void set_image(SQLite::Database& db, std::int64_t product_id, const std::string& url);
// The text the catalog carries in COBSERVACIONES: room state or image address.
std::string observaciones(const Product& p);
}  // namespace catalog_store

}  // namespace norvek::sandbox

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
  std::int64_t id = 0, companyId = 0, familyId = 0;
  std::string descripcion, descripcionLarga, barcode, imagen;
  bool validaStock = true, isRoom = false, roomOccupied = false;
};

struct PriceList {
  std::int64_t id = 0;
  std::string nombre;
};

// One product of one price list, as the catalog routes answer it.
struct CatalogEntry {
  std::int64_t listId = 0;
  Product product;
  double precio = 0;
};

struct Equivalence {
  std::int64_t baseProductId = 0;
  double cantidad = 1;  // related units per base unit
};

struct StockChange {
  double before = 0, after = 0;
};

namespace catalog_store {
std::vector<CodeName> families(SQLite::Database& db, std::int64_t companyId);
std::vector<PriceList> priceLists(SQLite::Database& db, std::int64_t companyId);
std::optional<PriceList> retailList(SQLite::Database& db, std::int64_t companyId);  // "POR MENOR"
// Every priced product of the list; familyId 0 = all families.
std::vector<CatalogEntry> entries(SQLite::Database& db, std::int64_t companyId, std::int64_t listId,
                                  std::int64_t familyId);
std::vector<CatalogEntry> allEntries(SQLite::Database& db, std::int64_t companyId);
std::optional<CatalogEntry> byBarcode(SQLite::Database& db, std::int64_t companyId,
                                      const std::string& barcode);
std::optional<Product> product(SQLite::Database& db, std::int64_t productId);
std::optional<double> price(SQLite::Database& db, std::int64_t listId, std::int64_t productId);
std::optional<Equivalence> equivalence(SQLite::Database& db, std::int64_t relatedProductId);
double stock(SQLite::Database& db, std::int64_t productId, std::int64_t warehouseId);
StockChange addStock(SQLite::Database& db, std::int64_t productId, std::int64_t warehouseId,
                     double delta);
void setRoomOccupied(SQLite::Database& db, std::int64_t productId, bool occupied);
void setImage(SQLite::Database& db, std::int64_t productId, const std::string& url);
// The text the catalog carries in COBSERVACIONES: room state or image address.
std::string observaciones(const Product& p);
}  // namespace catalog_store

}  // namespace norvek::sandbox

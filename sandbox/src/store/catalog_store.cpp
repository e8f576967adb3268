#include "store/catalog_store.hpp"

#include <SQLiteCpp/VariadicBind.h>

#include "store/row_mapping.hpp"

namespace norvek::sandbox {

// Pairs product columns with Product members for the generic row code. A new persisted member
// needs a line here, or the queries built from this list will not carry it.
template <>
struct rows::Table<Product> {
  static constexpr const char* kName = "product";
  static constexpr bool kKeyed = true;
  // R can be deduced as const or non-const Product, so one list fits both reading a row into a
  // product and taking values from one.
  template <typename R, typename Visit>
  static void fields(R& p, Visit&& v) {
    v("company_id", p.company_id);
    v("family_id", p.family_id);
    v("descripcion", p.descripcion);
    v("descripcion_larga", p.descripcion_larga);
    v("barcode", p.barcode);  // NULL reads as ""
    v("imagen", p.imagen);
    v("valida_stock", p.valida_stock);
    v("is_room", p.is_room);
    v("room_occupied", p.room_occupied);
  }
};

}  // namespace norvek::sandbox

namespace norvek::sandbox::catalog_store {
namespace {
// The "p." prefix ties this text to the queries below: each of them must alias product as p, and
// the prefix keeps names apart from those of joined tables.
const std::string kProductColumns = rows::columns<Product>("p.");

// first is the zero-based index where the product block starts: 2 after list id and price, 1 after
// the price alone, 0 when nothing precedes it. Adding a leading column to a query means raising
// this number too.
Product read_product(SQLite::Statement& q, int first) { return rows::read<Product>(q, first); }
}  // namespace

std::vector<CodeName> families(SQLite::Database& db, std::int64_t company_id) {
  SQLite::Statement q(db, "SELECT id, descripcion FROM family WHERE company_id = ? ORDER BY id");
  q.bind(1, company_id);
  std::vector<CodeName> out;
  while (q.executeStep()) out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString()});
  return out;
}

std::vector<PriceList> price_lists(SQLite::Database& db, std::int64_t company_id) {
  SQLite::Statement q(db,
                      "SELECT id, nombre FROM price_list WHERE company_id = ? ORDER BY sort, id");
  q.bind(1, company_id);
  std::vector<PriceList> out;
  while (q.executeStep()) out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString()});
  return out;
}

// Looks for the exact, case-sensitive name and otherwise falls back to the first list by sort and
// id. Only a company without any price list gets nullopt.
std::optional<PriceList> retail_list(SQLite::Database& db, std::int64_t company_id) {
  auto lists = price_lists(db, company_id);
  for (auto& l : lists) {
    if (l.nombre == "POR MENOR") return l;
  }
  if (lists.empty()) return std::nullopt;
  return lists.front();
}

// The inner join drops products that have no price in this list. The company test is on the
// product, not on the list.
std::vector<CatalogEntry> entries(SQLite::Database& db, std::int64_t company_id,
                                  std::int64_t list_id, std::int64_t family_id) {
  SQLite::Statement q(db, std::string("SELECT pr.price_list_id, pr.precio, ") + kProductColumns +
                              " FROM price pr JOIN product p ON p.id = pr.product_id "
                              "WHERE p.company_id = ? AND pr.price_list_id = ? "
                              "AND (? = 0 OR p.family_id = ?) ORDER BY p.id");
  // family_id is bound twice: with 0 the test "? = 0" holds for all rows, with 7 only the
  // comparison against p.family_id can pass.
  SQLite::bind(q, company_id, list_id, family_id, family_id);
  std::vector<CatalogEntry> out;
  while (q.executeStep()) {
    out.push_back({q.getColumn(0).getInt64(), read_product(q, 2), q.getColumn(1).getDouble()});
  }
  return out;
}

// Yields one entry per product and list, so a product priced in three lists appears three times.
// price_list is joined for its sort value, which keeps the lists in the same order as price_lists.
std::vector<CatalogEntry> all_entries(SQLite::Database& db, std::int64_t company_id) {
  SQLite::Statement q(db, std::string("SELECT pr.price_list_id, pr.precio, ") + kProductColumns +
                              " FROM price pr JOIN product p ON p.id = pr.product_id "
                              "JOIN price_list l ON l.id = pr.price_list_id "
                              "WHERE p.company_id = ? ORDER BY l.sort, l.id, p.id");
  q.bind(1, company_id);
  std::vector<CatalogEntry> out;
  while (q.executeStep()) {
    out.push_back({q.getColumn(0).getInt64(), read_product(q, 2), q.getColumn(1).getDouble()});
  }
  return out;
}

std::optional<CatalogEntry> by_barcode(SQLite::Database& db, std::int64_t company_id,
                                       const std::string& barcode) {
  auto list = retail_list(db, company_id);
  if (!list) return std::nullopt;
  SQLite::Statement q(db,
                      std::string("SELECT COALESCE(pr.precio, 0), ") + kProductColumns +
                          " FROM product p LEFT JOIN price pr ON pr.product_id = p.id "
                          "AND pr.price_list_id = ? WHERE p.company_id = ? AND (p.barcode = ? OR "
                          "p.id = (SELECT product_id FROM product_code "
                          "WHERE company_id = p.company_id AND code = ?))");
  q.bind(1, list->id);
  q.bind(2, company_id);
  q.bind(3, barcode);
  q.bind(4, barcode);
  if (!q.executeStep()) return std::nullopt;
  return CatalogEntry{list->id, read_product(q, 1), q.getColumn(0).getDouble()};
}

std::optional<Product> product(SQLite::Database& db, std::int64_t product_id) {
  SQLite::Statement q(db,
                      std::string("SELECT ") + kProductColumns + " FROM product p WHERE p.id = ?");
  q.bind(1, product_id);
  if (!q.executeStep()) return std::nullopt;
  return read_product(q, 0);
}

// Here nullopt marks a missing price, which by_barcode reports as 0.
std::optional<double> price(SQLite::Database& db, std::int64_t list_id, std::int64_t product_id) {
  SQLite::Statement q(db, "SELECT precio FROM price WHERE price_list_id = ? AND product_id = ?");
  q.bind(1, list_id);
  q.bind(2, product_id);
  if (!q.executeStep()) return std::nullopt;
  return q.getColumn(0).getDouble();
}

std::optional<Equivalence> equivalence(SQLite::Database& db, std::int64_t related_product_id) {
  SQLite::Statement q(db,
                      "SELECT base_product_id, cantidad FROM equivalence "
                      "WHERE related_product_id = ?");
  q.bind(1, related_product_id);
  if (!q.executeStep()) return std::nullopt;
  return Equivalence{q.getColumn(0).getInt64(), q.getColumn(1).getDouble()};
}

double stock(SQLite::Database& db, std::int64_t product_id, std::int64_t warehouse_id) {
  SQLite::Statement q(db, "SELECT stock_kg FROM stock WHERE product_id = ? AND warehouse_id = ?");
  q.bind(1, product_id);
  q.bind(2, warehouse_id);
  return q.executeStep() ? q.getColumn(0).getDouble() : 0.0;
}

// Adds a signed delta and returns the stock around the change: 10 with delta -2.5 gives {10, 7.5}.
// The reads and the upsert are separate statements, so the pair describes this change alone only
// if no other connection writes in between.
StockChange add_stock(SQLite::Database& db, std::int64_t product_id, std::int64_t warehouse_id,
                      double delta) {
  double before = stock(db, product_id, warehouse_id);
  // With no row yet, delta becomes the stock. Otherwise excluded.stock_kg is the delta just
  // offered, and rounding the sum to three decimals stops floating-point residue from piling up.
  SQLite::Statement q(db,
                      "INSERT INTO stock (product_id, warehouse_id, stock_kg) VALUES (?, ?, ?) "
                      "ON CONFLICT (product_id, warehouse_id) DO UPDATE SET "
                      "stock_kg = round(stock_kg + excluded.stock_kg, 3)");
  q.bind(1, product_id);
  q.bind(2, warehouse_id);
  q.bind(3, delta);
  q.exec();
  return {before, stock(db, product_id, warehouse_id)};
}

// An unknown id changes no row and is not reported.
void set_room_occupied(SQLite::Database& db, std::int64_t product_id, bool occupied) {
  SQLite::Statement q(db, "UPDATE product SET room_occupied = ? WHERE id = ?");
  q.bind(1, occupied ? 1 : 0);
  q.bind(2, product_id);
  q.exec();
}

void set_image(SQLite::Database& db, std::int64_t product_id, const std::string& url) {
  SQLite::Statement q(db, "UPDATE product SET imagen = ? WHERE id = ?");
  q.bind(1, url);
  q.bind(2, product_id);
  q.exec();
}

// For a room the occupancy text wins, so an image stored with set_image does not show up here.
std::string observaciones(const Product& p) {
  if (p.is_room) return p.room_occupied ? "ocupado" : "libre";
  return p.imagen;
}

}  // namespace norvek::sandbox::catalog_store

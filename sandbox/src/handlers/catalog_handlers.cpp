// The catalog: families, products with prices, barcodes, rooms, images and the stock check.
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "seed.hpp"
#include "store/catalog_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {
namespace {
// Serves catalog reads and small catalog changes in two styles: the Response functions parse a
// request themselves, while those in proc receive a resolved Company with raw parameter text and
// return plain text. Price entries get one shape here for both listas_de_precio and price_lists,
// with prices rounded to two decimals. The room and image procedures go through own_product, which
// ties a code to the caller's company before anything is read or written. validar_stock stands
// apart: it checks a global token and learns the company from the product.
json catalog_product(const CatalogEntry& e) {
  return {{"NCODPRODUCTO", e.product.id},
          {"CPRODUCTODESC", e.product.descripcion},
          {"CPRODUCTODESCLARGA", e.product.descripcion_larga},
          {"NPRECIO", round_to(e.precio, 2)},
          {"NCODLISTAPRECIO", e.list_id},
          {"COBSERVACIONES", catalog_store::observaciones(e.product)}};
}

// A product code of this company, or a refusal.
Product own_product(SQLite::Database& db, const Company& c, const std::string& code) {
  // A code that is not a number, an unknown product and another company's product all get the same
  // refusal.
  auto id = parse_integer(code);
  auto p = id ? catalog_store::product(db, *id) : std::nullopt;
  if (!p || p->company_id != c.id) {
    throw Refusal("El producto " + without_delimiters(code) + " no existe.");
  }
  return *p;
}
}  // namespace

Response listar_familias(App& app, const Request& req) {
  json body = parse_body(req);
  Company c = company_by_token(app, text_field(body, "token"));
  json out = json::array();
  app.db().with([&](SQLite::Database& db) {
    for (const auto& f : catalog_store::families(db, c.id)) {
      out.push_back({{"NCODFAMILIA", f.id}, {"CFAMILIADESC", f.nombre}});
    }
  });
  return envelope(true, out.dump());
}

Response listas_de_precio(App& app, const Request& req) {
  json body = parse_body(req);
  Company c = company_by_token(app, text_field(body, "token"));
  std::string familia = text_or_number_field(body, "NCODFAMILIA");
  auto family_id = parse_integer(familia);
  // Zero must pass, because it selects the branch for all products below.
  if (!family_id || *family_id < 0) throw Refusal("El campo NCODFAMILIA no es un código válido.");
  return app.db().with([&](SQLite::Database& db) {
    json out = json::array();
    // The answer has two shapes: code 0 gives price lists with their products nested in
    // ListaPrecioDets, while any other family gives a flat array of products priced from the
    // retail list.
    if (*family_id == 0) {
      // All products: every price list with its own prices.
      for (const auto& l : catalog_store::price_lists(db, c.id)) {
        json dets = json::array();
        for (const auto& e : catalog_store::entries(db, c.id, l.id, 0)) {
          dets.push_back(catalog_product(e));
        }
        out.push_back({{"NCODLISTAPRECIO", l.id},
                       {"CNOMLISTAPRECIO", l.nombre},
                       {"ListaPrecioDets", std::move(dets)}});
      }
    } else {
      auto retail = catalog_store::retail_list(db, c.id);
      // A company without a retail list gets an empty array, not a refusal.
      if (retail) {
        for (const auto& e : catalog_store::entries(db, c.id, retail->id, *family_id)) {
          out.push_back(catalog_product(e));
        }
      }
    }
    return envelope(true, out.dump());
  });
}

Response buscar_cod_bar(App& app, const Request& req) {
  // A missing token becomes empty text, which leaves the decision to company_by_token as for any
  // other bad token.
  auto token = req.query.count("Token") ? req.query.at("Token") : std::string();
  Company c = company_by_token(app, token);
  std::string code = req.query.count("codbar") ? trim(req.query.at("codbar")) : "";
  return app.db().with([&](SQLite::Database& db) {
    // A blank code skips the lookup, and then counts as not found.
    auto e = code.empty() ? std::nullopt : catalog_store::by_barcode(db, c.id, code);
    // An unknown barcode is a normal answer, an empty object, and not a refusal.
    if (!e) return envelope(true, "{}");
    json out = {{"NCODPRODUCTO", e->product.id},
                {"CPRODUCTODESC", e->product.descripcion},
                {"NPRECIO", round_to(e->precio, 2)}};
    return envelope(true, out.dump());
  });
}

Response validar_stock(App& app, const Request& req) {
  json body = parse_body(req);
  std::string token = trim(text_field(body, "token"));
  std::string product_code = text_or_number_field(body, "NCODPRODUCTO");
  std::string warehouse_code = text_or_number_field(body, "NCODALMACEN");
  text_or_number_field(body, "NCODPERIODO");
  return app.db().with([&](SQLite::Database& db) {
    auto settings = company_store::global_setting(db);
    // This call has no company token; the company is taken from the product found below.
    if (token != settings.stock_check_token) throw Refusal("Token de stock no válido.");
    auto product_id = parse_integer(product_code);
    auto warehouse_id = parse_integer(warehouse_code);
    auto p = product_id ? catalog_store::product(db, *product_id) : std::nullopt;
    if (!p) throw Refusal("El producto " + without_delimiters(product_code) + " no existe.");
    // The warehouse is searched within the product's company, so another company's warehouse is
    // refused as missing.
    auto w =
        warehouse_id ? company_store::warehouse(db, p->company_id, *warehouse_id) : std::nullopt;
    if (!w) throw Refusal("El almacén " + without_delimiters(warehouse_code) + " no existe.");
    auto c = company_store::by_id(db, p->company_id);
    std::int64_t base = p->id;
    double factor = 1;
    double per_kg = 1;
    // Stock is kept in kilos on the base product, and cantidad says how many presentation units
    // make a kilo. With cantidad 4 and 10 kilos in stock, the presentation stock is 40 and the
    // factor 0.25. A product without an equivalence is its own base, with both values at 1. Since
    // cantidad is a divisor, it must not be zero.
    if (auto eq = catalog_store::equivalence(db, p->id)) {
      base = eq->base_product_id;
      per_kg = eq->cantidad;
      factor = 1.0 / eq->cantidad;
    }
    double kilos = catalog_store::stock(db, base, w->id);
    json out = {{"NCODPRODUCTO", p->id},
                {"NCODPRODUCTO_BASE", base},
                {"NSTOCKACTUAL_PRESENTACION", round_to(kilos * per_kg, 3)},
                {"NSTOCKACTUAL_KILOS", round_to(kilos, 3)},
                {"NSTOCKACTUAL", round_to(kilos, 3)},
                {"FACTOR_CONVERSION", factor},
                {"NVALIDARSTOCK", p->valida_stock ? "1" : "0"},
                {"nrotelefonoAdmin",
                 c && !c->admin_phone.empty() ? c->admin_phone : settings.default_admin_phone}};
    return envelope(true, out.dump());
  });
}

namespace proc {

// A free room and a product that is not a room both give empty text, so the answer alone doesn't
// tell them apart.
std::string room_state(App& app, const Company& c, const std::string& p) {
  auto values = split_positional(p);
  return app.db().with([&](SQLite::Database& db) {
    Product prod = own_product(db, c, values.empty() ? "" : values[0]);
    return prod.is_room && prod.room_occupied ? std::string("OCUPADO") : std::string();
  });
}

std::string enable_room(App& app, const Company& c, const std::string& p) {
  auto values = split_positional(p);
  // The size test comes first because values[1] is read in the same condition.
  if (values.size() < 2 || (trim(values[1]) != "0" && trim(values[1]) != "1")) {
    throw Refusal("Parámetros no válidos: se espera código y estado (0 o 1).");
  }
  return app.db().with([&](SQLite::Database& db) {
    Product prod = own_product(db, c, values[0]);
    if (!prod.is_room)
      throw Refusal("El producto " + std::to_string(prod.id) + " no es una habitación.");
    // State 1 marks the room as occupied and 0 frees it; room_state reads the same flag back.
    catalog_store::set_room_occupied(db, prod.id, trim(values[1]) == "1");
    return std::string("OK");
  });
}

std::string update_image(App& app, const Company& c, const std::string& p) {
  // Only the first bar separates the code from the address; later bars stay part of the address,
  // which split_positional would not allow for.
  auto bar = p.find('|');
  if (bar == std::string::npos) throw Refusal("Parámetros no válidos: se espera código|imagen.");
  std::string url = trim(p.substr(bar + 1));
  // rfind with position 0 is a "starts with" test, and it matches the scheme in lower case only.
  bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!web || url.size() > 2000 || url.find_first_of(" \"'<>") != std::string::npos) {
    throw Refusal("La dirección de la imagen no es válida.");
  }
  return app.db().with([&](SQLite::Database& db) {
    // Ownership is settled before the write, so a foreign code can't change another company's
    // image.
    Product prod = own_product(db, c, p.substr(0, bar));
    catalog_store::set_image(db, prod.id, url);
    return std::string("OK");
  });
}

std::string price_lists(App& app, const Company& c, const std::string& p) {
  // The action is looked up with count before at, so a missing CACCION is refused like an unknown
  // one and no exception of the map escapes.
  auto obj = parse_pipe_object(p);
  if (!obj || !obj->count("CACCION") || !iequals(obj->at("CACCION"), "listarprecios")) {
    throw Refusal("Acción de utilitarios no reconocida.");
  }
  return app.db().with([&](SQLite::Database& db) {
    // Lists and prices go out as two flat arrays joined by NCODLISTAPRECIO, unlike the nested form
    // of listas_de_precio.
    json lists = json::array();
    for (const auto& l : catalog_store::price_lists(db, c.id)) {
      lists.push_back({{"NCODLISTAPRECIO", l.id}, {"CNOMLISTAPRECIO", l.nombre}});
    }
    json dets = json::array();
    for (const auto& e : catalog_store::all_entries(db, c.id)) dets.push_back(catalog_product(e));
    return json{{"vnt_listaprecio", std::move(lists)}, {"vnt_listapreciodet", std::move(dets)}}
        .dump();
  });
}

}  // namespace proc
}  // namespace norvek::sandbox::handlers

// The catalog: families, products with prices, barcodes, rooms, images and the stock check.
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "seed.hpp"
#include "store/catalog_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {
namespace {
json catalogProduct(const CatalogEntry& e) {
  return {{"NCODPRODUCTO", e.product.id},
          {"CPRODUCTODESC", e.product.descripcion},
          {"CPRODUCTODESCLARGA", e.product.descripcionLarga},
          {"NPRECIO", roundTo(e.precio, 2)},
          {"NCODLISTAPRECIO", e.listId},
          {"COBSERVACIONES", catalog_store::observaciones(e.product)}};
}

// A product code of this company, or a refusal.
Product ownProduct(SQLite::Database& db, const Company& c, const std::string& code) {
  auto id = parseInteger(code);
  auto p = id ? catalog_store::product(db, *id) : std::nullopt;
  if (!p || p->companyId != c.id) {
    throw Rechazo("El producto " + sinDelimitadores(code) + " no existe.");
  }
  return *p;
}
}  // namespace

Response listarFamilias(App& app, const Request& req) {
  json body = parseBody(req);
  Company c = companyByToken(app, textField(body, "token"));
  json out = json::array();
  app.db().with([&](SQLite::Database& db) {
    for (const auto& f : catalog_store::families(db, c.id)) {
      out.push_back({{"NCODFAMILIA", f.id}, {"CFAMILIADESC", f.nombre}});
    }
  });
  return envelope(true, out.dump());
}

Response listasDePrecio(App& app, const Request& req) {
  json body = parseBody(req);
  Company c = companyByToken(app, textField(body, "token"));
  std::string familia = textOrNumberField(body, "NCODFAMILIA");
  auto familyId = parseInteger(familia);
  if (!familyId || *familyId < 0) throw Rechazo("El campo NCODFAMILIA no es un código válido.");
  return app.db().with([&](SQLite::Database& db) {
    json out = json::array();
    if (*familyId == 0) {
      // All products: every price list with its own prices.
      for (const auto& l : catalog_store::priceLists(db, c.id)) {
        json dets = json::array();
        for (const auto& e : catalog_store::entries(db, c.id, l.id, 0)) {
          dets.push_back(catalogProduct(e));
        }
        out.push_back({{"NCODLISTAPRECIO", l.id},
                       {"CNOMLISTAPRECIO", l.nombre},
                       {"ListaPrecioDets", std::move(dets)}});
      }
    } else {
      auto retail = catalog_store::retailList(db, c.id);
      if (retail) {
        for (const auto& e : catalog_store::entries(db, c.id, retail->id, *familyId)) {
          out.push_back(catalogProduct(e));
        }
      }
    }
    return envelope(true, out.dump());
  });
}

Response buscarCodBar(App& app, const Request& req) {
  auto token = req.query.count("Token") ? req.query.at("Token") : std::string();
  Company c = companyByToken(app, token);
  std::string code = req.query.count("codbar") ? trim(req.query.at("codbar")) : "";
  return app.db().with([&](SQLite::Database& db) {
    auto e = code.empty() ? std::nullopt : catalog_store::byBarcode(db, c.id, code);
    if (!e) return envelope(true, "{}");
    json out = {{"NCODPRODUCTO", e->product.id},
                {"CPRODUCTODESC", e->product.descripcion},
                {"NPRECIO", roundTo(e->precio, 2)}};
    return envelope(true, out.dump());
  });
}

Response validarStock(App& app, const Request& req) {
  json body = parseBody(req);
  std::string token = trim(textField(body, "token"));
  std::string productCode = textOrNumberField(body, "NCODPRODUCTO");
  std::string warehouseCode = textOrNumberField(body, "NCODALMACEN");
  textOrNumberField(body, "NCODPERIODO");
  return app.db().with([&](SQLite::Database& db) {
    auto settings = company_store::globalSetting(db);
    if (token != settings.stockCheckToken) throw Rechazo("Token de stock no válido.");
    auto productId = parseInteger(productCode);
    auto warehouseId = parseInteger(warehouseCode);
    auto p = productId ? catalog_store::product(db, *productId) : std::nullopt;
    if (!p) throw Rechazo("El producto " + sinDelimitadores(productCode) + " no existe.");
    auto w = warehouseId ? company_store::warehouse(db, p->companyId, *warehouseId) : std::nullopt;
    if (!w) throw Rechazo("El almacén " + sinDelimitadores(warehouseCode) + " no existe.");
    auto c = company_store::byId(db, p->companyId);
    std::int64_t base = p->id;
    double factor = 1;
    double perKg = 1;
    if (auto eq = catalog_store::equivalence(db, p->id)) {
      base = eq->baseProductId;
      perKg = eq->cantidad;
      factor = 1.0 / eq->cantidad;
    }
    double kilos = catalog_store::stock(db, base, w->id);
    json out = {{"NCODPRODUCTO", p->id},
                {"NCODPRODUCTO_BASE", base},
                {"NSTOCKACTUAL_PRESENTACION", roundTo(kilos * perKg, 3)},
                {"NSTOCKACTUAL_KILOS", roundTo(kilos, 3)},
                {"NSTOCKACTUAL", roundTo(kilos, 3)},
                {"FACTOR_CONVERSION", factor},
                {"NVALIDARSTOCK", p->validaStock ? "1" : "0"},
                {"nrotelefonoAdmin",
                 c && !c->adminPhone.empty() ? c->adminPhone : settings.defaultAdminPhone}};
    return envelope(true, out.dump());
  });
}

namespace proc {

std::string estadoHabitacion(App& app, const Company& c, const std::string& p) {
  auto values = splitPositional(p);
  return app.db().with([&](SQLite::Database& db) {
    Product prod = ownProduct(db, c, values.empty() ? "" : values[0]);
    return prod.isRoom && prod.roomOccupied ? std::string("OCUPADO") : std::string();
  });
}

std::string habilitarProducto(App& app, const Company& c, const std::string& p) {
  auto values = splitPositional(p);
  if (values.size() < 2 || (trim(values[1]) != "0" && trim(values[1]) != "1")) {
    throw Rechazo("Parámetros no válidos: se espera código y estado (0 o 1).");
  }
  return app.db().with([&](SQLite::Database& db) {
    Product prod = ownProduct(db, c, values[0]);
    if (!prod.isRoom)
      throw Rechazo("El producto " + std::to_string(prod.id) + " no es una habitación.");
    catalog_store::setRoomOccupied(db, prod.id, trim(values[1]) == "1");
    return std::string("OK");
  });
}

std::string actualizarImagen(App& app, const Company& c, const std::string& p) {
  auto bar = p.find('|');
  if (bar == std::string::npos) throw Rechazo("Parámetros no válidos: se espera código|imagen.");
  std::string url = trim(p.substr(bar + 1));
  bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!web || url.size() > 2000 || url.find_first_of(" \"'<>") != std::string::npos) {
    throw Rechazo("La dirección de la imagen no es válida.");
  }
  return app.db().with([&](SQLite::Database& db) {
    Product prod = ownProduct(db, c, p.substr(0, bar));
    catalog_store::setImage(db, prod.id, url);
    return std::string("OK");
  });
}

std::string listarPrecios(App& app, const Company& c, const std::string& p) {
  auto obj = parsePipeObject(p);
  if (!obj || !obj->count("CACCION") || !iequals(obj->at("CACCION"), "listarprecios")) {
    throw Rechazo("Acción de utilitarios no reconocida.");
  }
  return app.db().with([&](SQLite::Database& db) {
    json lists = json::array();
    for (const auto& l : catalog_store::priceLists(db, c.id)) {
      lists.push_back({{"NCODLISTAPRECIO", l.id}, {"CNOMLISTAPRECIO", l.nombre}});
    }
    json dets = json::array();
    for (const auto& e : catalog_store::allEntries(db, c.id)) dets.push_back(catalogProduct(e));
    return json{{"vnt_listaprecio", std::move(lists)}, {"vnt_listapreciodet", std::move(dets)}}
        .dump();
  });
}

}  // namespace proc
}  // namespace norvek::sandbox::handlers

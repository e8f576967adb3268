// Procedures of the inventory screens: the administrative password, stock per warehouse,
// adjustments, the kardex, equivalences (second form) and product saving (first form).
// Every stock change goes through the one movement table, so that sales, annulments,
// adjustments and equivalences agree to the gram.
#include <cmath>
#include <map>

#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "password.hpp"
#include "seed.hpp"
#include "store/catalog_store.hpp"
#include "store/stock_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers::proc {
namespace {

// Reads the parameter object of the second-form procedures below. Bad JSON and JSON of the wrong
// shape both end as a Refusal with their own text, so callers can look up keys without further
// checks.
json parameters(const std::string& obs) {
  json j;
  try {
    j = parse_request_json(obs);
  } catch (const std::exception&) {
    throw Refusal("COBSERVACIONES no es un JSON válido.");
  }
  // Valid JSON can still be a list or a bare number, such as [1]; the key lookups that follow need
  // an object.
  if (!j.is_object()) throw Refusal("COBSERVACIONES debe ser un objeto JSON.");
  return j;
}

// Takes the number as a double and accepts it only without a fraction: 12 and 12.0 pass, 12.5 does
// not. The 9e15 bound lies just under 2^53, so every accepted value is exact as a double and the
// cast cannot overflow. Zero and negatives pass; callers check the meaning.
std::int64_t whole(const json& p, const std::string& key) {
  double v = numeric_field(p, key);
  if (v != std::floor(v) || std::fabs(v) > 9e15) {
    throw Refusal("El campo " + key + " debe ser un número entero.");
  }
  return static_cast<std::int64_t>(v);
}

// The fallback covers a missing field, null and a blank string only. Anything else goes through
// whole(), so a wrong value such as 2.5 is refused instead of silently becoming the default.
std::int64_t whole_or(const json& p, const std::string& key, std::int64_t fallback) {
  auto it = p.find(key);
  if (it == p.end() || it->is_null() || (it->is_string() && trim(it->get<std::string>()).empty()))
    return fallback;
  return whole(p, key);
}

std::string answer(const json& j) { return j.dump(); }

// Quantities leave with three decimals, which is grams when the unit is the kilo, so that
// floating-point residue does not reach the screen. VALIDARSTOCK goes out as the text "1" or "0",
// not as a boolean.
json stock_row_json(const StockRow& r) {
  return {{"NCODPRODUCTO", r.product_id},
          {"CPRODUCTODESC", r.descripcion},
          {"NCODALMACEN", r.warehouse_id},
          {"CALAMCENDESC", r.almacen},
          {"NSTOCKACTUAL", round_to(r.stock, 3)},
          {"NINGRESO", round_to(r.ingreso, 3)},
          {"NSALIDA", round_to(r.salida, 3)},
          {"NCODFAMILIA", r.family_id},
          {"NPRECIO", r.precio},
          {"CCODBARRAS", r.barcode},
          {"CIMAGEN", r.imagen},
          {"VALIDARSTOCK", r.valida_stock ? "1" : "0"}};
}

// The product and base-product fields both carry the base, whose stock moved; the product named in
// the operation is in the ORIGEN fields. apertura is the opening stock of the whole range, so it
// repeats on every row of a product, while NSTOCKANTERIOR and NSTOCKACTUAL belong to the single
// movement.
json movement_json(const KardexLine& l, double apertura) {
  const KardexMovement& m = l.m;
  // Cut by position below: characters 0 to 9 are the day and those from 11 on the time, so
  // "2024-05-01 13:45:00" gives "2024-05-01T13:45:00". A text without a time leaves nothing after
  // the T.
  std::string lima = l.lima_fecha_hora;
  json j = {{"NCODPERIODO", m.period_id},
            {"NCODEMPRESA", m.company_id},
            {"NCODAGENCIA", 1},
            {"NCODALMACEN", m.warehouse_id},
            {"NCODPROCESO", m.proceso},
            {"NITEM", m.item},
            {"NCODPRODUCTOBASE", m.base_product_id},
            {"CPRODUCTOBASE", l.base_name},
            {"NCODPRODUCTO", m.base_product_id},
            {"CPRODUCTODESC", l.base_name},
            {"NCODPRODUCTOORIGEN", m.origin_product_id},
            {"CPRODUCTOORIGEN", l.origin_name},
            {"CMOVIMIENTO", m.cmovimiento},
            {"CTIPOMOVIDESC", m.ctipomovidesc},
            {"CCODTIPOMOV", m.ccodtipomov},
            {"NCODFACTURA", m.document_id.value_or(0)},
            {"NCODCOMPRA", m.purchase_id.value_or(0)},
            {"CNUMFACTURA", m.cnumfactura},
            {"CESTADO", m.anulado ? "ANULADO" : "ACTIVO"},
            {"NANULADO", m.anulado ? 1 : 0},
            {"NESQUIVALENCIA", m.es_equivalencia},
            {"NFACTOREQUIVALENCIA", round_to(m.factor, 6)},
            {"NCANTIDADORIGEN", round_to(m.qty_origin, 3)},
            {"NCANTIDADEQUIVALENTE", round_to(m.qty_equiv, 3)},
            {"DFECHA", lima.substr(0, 10)},
            {"DFECHAHORA", lima.substr(0, 10) + "T" + (lima.size() > 11 ? lima.substr(11) : "")},
            {"NSTOCKINICIALPERIODO", 0},
            {"NSTOCKAPERTURA", round_to(apertura, 3)},
            {"NSTOCKANTERIOR", round_to(m.stock_anterior, 3)},
            {"NINGRESO", round_to(m.ingreso, 3)},
            {"NSALIDA", round_to(m.salida, 3)},
            {"NSTOCKACTUAL", round_to(m.stock_actual, 3)},
            {"CNOMBRECLIENTE", m.cliente},
            {"CDIRECCION", m.direccion},
            {"NTOTAL", m.total}};
  return j;
}

}  // namespace

// Callers must read valido, not success: a wrong password still answers success true, and success
// false here means that the company has no password set.
std::string inventory_password(App& app, const Company& c, const std::string& obs) {
  json p = parameters(obs);
  std::string typed = text_field(p, "CONTRASENIA");
  auto stored = app.db().with(
      [&](SQLite::Database& db) { return stock_store::inventory_password_hash(db, c.id); });
  if (!stored) {
    return answer({{"success", false},
                   {"valido", false},
                   {"mensaje", "La empresa no tiene contraseña de inventario configurada."}});
  }
  // An empty entry fails before the hash is consulted, whatever is stored.
  bool ok = !typed.empty() && verify_password(typed, *stored);
  return answer({{"success", true},
                 {"valido", ok},
                 {"mensaje", ok ? "Contraseña correcta." : "Contraseña incorrecta."}});
}

// Lists stock rows for one price list, number 1 unless another is given, narrowed by an optional
// search text.
std::string stock_list(App& app, const Company& c, const std::string& obs) {
  json p = parameters(obs);
  std::string busqueda = p.contains("CBUSQUEDA") ? trim(text_or_number_field(p, "CBUSQUEDA")) : "";
  std::int64_t warehouse = whole_or(p, "NCODALMACEN", 0);
  std::int64_t list = whole_or(p, "NCODLISTAPRECIO", 1);
  return app.db().with([&](SQLite::Database& db) {
    // 0 stands for no warehouse chosen and skips the ownership check; stock_rows receives it as it
    // is. Any other number must belong to the company.
    if (warehouse != 0 && !stock_store::warehouse_of_company(db, c.id, warehouse)) {
      throw Refusal("El almacén " + std::to_string(warehouse) + " no pertenece a la empresa.");
    }
    json rows = json::array();
    for (const auto& r : stock_store::stock_rows(db, c.id, warehouse, list, busqueda)) {
      rows.push_back(stock_row_json(r));
    }
    return answer({{"success", true}, {"mensaje", ""}, {"resultado", rows}});
  });
}

// Changes the stock and writes its kardex row inside one transaction, so that the balance and the
// history move together. Invalid input throws a Refusal; a shortage is answered as plain text
// instead.
std::string stock_adjustment(App& app, const Company& c, const std::string& obs) {
  json p = parameters(obs);
  std::int64_t product_id = whole(p, "NCODPRODUCTO");
  std::int64_t warehouse = whole(p, "NCODALMACEN");
  double cantidad = numeric_field(p, "NCANTIDAD");
  std::string tipo = trim(text_or_number_field(p, "CTIPOMOVIMIENTO"));
  if (tipo != "01" && tipo != "02") {
    throw Refusal("El tipo de movimiento debe ser 01 (ingreso) o 02 (salida).");
  }
  // Rounding comes before the range check: 0.0004 becomes 0 and is refused rather than recorded as
  // an empty movement. The negated comparison also catches NaN.
  cantidad = round_to(cantidad, 3);
  if (!(cantidad > 0) || cantidad > 1e7) throw Refusal("La cantidad del movimiento no es válida.");
  // Carries the shortage message out of the lambda, which returns before it has changed anything.
  std::string refused;
  json result;
  app.db().transaction([&](SQLite::Database& db) {
    auto product = stock_store::product_of_company(db, c.id, product_id);
    if (!product) throw Refusal("El producto " + std::to_string(product_id) + " no existe.");
    if (!stock_store::warehouse_of_company(db, c.id, warehouse)) {
      throw Refusal("El almacén " + std::to_string(warehouse) + " no pertenece a la empresa.");
    }
    // An equivalent product draws on the stock of its base, so adjusting it directly would create
    // a second balance beside the real one. The message names the base to adjust.
    if (auto base = stock_store::base_of(db, product_id)) {
      throw Refusal("El producto " + without_delimiters(product->descripcion) +
                    " descuenta stock del producto base " + std::to_string(*base) +
                    "; ajusta el producto base.");
    }
    double before = catalog_store::stock(db, product_id, warehouse);
    // The margin absorbs binary rounding: 0.3 - 0.1 gives 0.19999999999999998 as a double, and
    // without it a withdrawal of 0.2 from that stock would be refused. Only withdrawals are
    // checked.
    if (tipo == "02" && cantidad > before + 1e-9) {
      refused = "ERROR: sin stock suficiente para una salida de " + decimal(cantidad, 3) + " kg.";
      return;
    }
    bool in = tipo == "01";
    // The direction is in the sign here. The balances returned by this call go into the kardex row
    // and the answer, so both describe the change actually made.
    auto change = catalog_store::add_stock(db, product_id, warehouse, in ? cantidad : -cantidad);
    KardexMovement k;
    k.company_id = c.id;
    k.period_id = kPeriodId;
    k.warehouse_id = warehouse;
    // Each adjustment takes its own process number and has a single line, hence item 1.
    k.proceso = stock_store::next_adjustment_process(db);
    k.item = 1;
    // Products with a base were refused above, so the adjusted product is its own base and origin,
    // and both quantities below are equal.
    k.base_product_id = k.product_id = k.origin_product_id = product_id;
    k.cmovimiento = in ? "INGRESO" : "SALIDA";
    k.ctipomovidesc = in ? "INGRESO STOCK WEB" : "SALIDA STOCK WEB";
    k.ccodtipomov = tipo;
    // Quantities stay positive and the column gives the direction. A withdrawal of 2.5 from 10
    // records ingreso 0, salida 2.5, stock_anterior 10 and stock_actual 7.5.
    k.qty_origin = k.qty_equiv = cantidad;
    k.ingreso = in ? cantidad : 0;
    k.salida = in ? 0 : cantidad;
    k.stock_anterior = change.before;
    k.stock_actual = change.after;
    // Stored in UTC; the listing shows the Lima time that comes with each KardexLine.
    k.fecha_hora = utc_now();
    document_store::insert_kardex(db, k);
    result = {{"NCODPRODUCTO", product_id},
              {"NCODALMACEN", warehouse},
              {"NSTOCKANTERIOR", change.before},
              {"NSTOCKACTUAL", change.after},
              {"NCODPROCESO", k.proceso}};
  });
  // This answer is plain text starting with "ERROR:", not JSON like the successful one.
  if (!refused.empty()) return refused;
  return answer(
      {{"success", true}, {"mensaje", "Stock actualizado correctamente."}, {"resultado", result}});
}

// Builds three lists for a warehouse, period and day range: a summary per product, the movements,
// and the equivalence factors. The summaries must come first because they fill the opening stocks
// that the movement rows show.
std::string kardex(App& app, const Company& c, const std::string& obs) {
  json p = parameters(obs);
  KardexFilter f;
  f.company_id = c.id;
  f.period_id = whole(p, "NCODPERIODO");
  f.warehouse_id = whole(p, "NCODALMACEN");
  f.product_id = whole_or(p, "NCODPRODUCTO", 0);
  f.desde = trim(text_field(p, "DDESDE"));
  f.hasta = trim(text_field(p, "DHASTA"));
  // The strict day format is also what makes the text comparison below agree with calendar order.
  // Equal dates are accepted and give a range of one day.
  if (!is_iso_day(f.desde) || !is_iso_day(f.hasta)) {
    throw Refusal("Las fechas del Kardex van como AAAA-MM-DD.");
  }
  if (f.desde > f.hasta) throw Refusal("La fecha desde no puede ser posterior a la fecha hasta.");
  return app.db().with([&](SQLite::Database& db) {
    if (!stock_store::period_of_company(db, c.id, f.period_id)) {
      throw Refusal("El periodo " + std::to_string(f.period_id) + " no pertenece a la empresa.");
    }
    if (!stock_store::warehouse_of_company(db, c.id, f.warehouse_id)) {
      throw Refusal("El almacén " + std::to_string(f.warehouse_id) + " no pertenece a la empresa.");
    }
    // 0 means that no product was given, so there is nothing to look up.
    if (f.product_id != 0 && !stock_store::product_of_company(db, c.id, f.product_id)) {
      throw Refusal("El producto " + std::to_string(f.product_id) + " no existe.");
    }
    std::map<std::int64_t, double> apertura;
    json resumen = json::array();
    json equivalencias = json::array();
    for (const auto& s : stock_store::kardex_sums(db, f)) {
      // Opening stock is what came in before the range less what went out: 120.5 in and 100.25 out
      // give 20.25. With 10 in and 5 out inside the range, NSTOCKACTUAL is 25.25. venta is
      // reported but does not enter that sum.
      double open = round_to(s.ingreso_anterior - s.salida_anterior, 3);
      apertura[s.product_id] = open;
      resumen.push_back({{"NCODPRODUCTO", s.product_id},
                         {"CPRODUCTODESC", s.descripcion},
                         {"NSTOCKINICIAL", 0},
                         {"NINGRESOANTERIOR", round_to(s.ingreso_anterior, 3)},
                         {"NSALIDAANTERIOR", round_to(s.salida_anterior, 3)},
                         {"NSTOCKAPERTURA", open},
                         {"NINGRESO", round_to(s.ingreso, 3)},
                         {"NVENTA", round_to(s.venta, 3)},
                         {"NSALIDA", round_to(s.salida, 3)},
                         {"NSTOCKACTUAL", round_to(open + s.ingreso - s.salida, 3)}});
      // The last argument is the price list; prices are not used here. Products without
      // equivalents add nothing to this list.
      auto related = stock_store::related_products(db, s.product_id, 1);
      if (!related.empty()) {
        // The base heads its own group with factor 1, followed by its equivalents.
        equivalencias.push_back({{"NCODPRODUCTO", s.product_id},
                                 {"CPRODUCTODESC", s.descripcion},
                                 {"NESQUIVALENCIA", false},
                                 {"NFACTOREQUIVALENCIA", 1}});
        // The stored quantity is how many equivalents make one unit of the base, so the factor is
        // its inverse: 4 gives 0.25 and 3 gives 0.333333. equivalences() accepts only quantities
        // above zero and up to 1e6, which keeps the division defined and the factor from rounding
        // to 0.
        for (const auto& r : related) {
          equivalencias.push_back({{"NCODPRODUCTO", r.product_id},
                                   {"CPRODUCTODESC", r.descripcion},
                                   {"NESQUIVALENCIA", true},
                                   {"NFACTOREQUIVALENCIA", round_to(1.0 / r.cantidad, 6)}});
        }
      }
    }
    json movimientos = json::array();
    for (const auto& l : stock_store::kardex(db, f)) {
      // A base product without a summary row gets an opening stock of 0, since the map creates the
      // missing entry.
      movimientos.push_back(movement_json(l, apertura[l.m.base_product_id]));
    }
    // An empty range is still a success; only the message and the count differ.
    std::size_t count = movimientos.size();
    return answer({{"success", true},
                   {"mensaje", count ? "Kardex generado correctamente."
                                     : "No hay movimientos en el rango seleccionado."},
                   {"DFECHASTOCKDESDE", f.desde},
                   {"totalProductos", resumen.size()},
                   {"totalRegistros", count},
                   {"filtros",
                    {{"NCODEMPRESA", c.id},
                     {"NCODPERIODO", f.period_id},
                     {"NCODALMACEN", f.warehouse_id},
                     {"NCODPRODUCTO", f.product_id},
                     {"DDESDE", f.desde},
                     {"DHASTA", f.hasta}}},
                   {"resumen", resumen},
                   {"kardex", movimientos},
                   {"equivalencias", equivalencias}});
  });
}

// One entry point for listing, deleting, editing and inserting, chosen by CACCION. The checks run
// in stages, each action returning as soon as it has what it needs, so the order of the blocks
// decides which fields an action requires.
std::string equivalences(App& app, const Company& c, const std::string& obs) {
  json p = parameters(obs);
  std::string accion = upper(trim(text_field(p, "CACCION")));
  std::int64_t base = whole(p, "NCODSERVICO");
  return app.db().transaction([&](SQLite::Database& db) -> std::string {
    auto base_product = stock_store::product_of_company(db, c.id, base);
    if (!base_product) throw Refusal("El producto base " + std::to_string(base) + " no existe.");
    // Answers before NCODPRODUCTO is read, so a listing needs only the base product.
    if (accion == "BUSCARTODOS") {
      json list = json::array();
      for (const auto& r : stock_store::related_products(db, base, 1)) {
        list.push_back({{"NCODEMPRESA", c.id},
                        {"NCODPRODUCTO", r.product_id},
                        {"CDESPRODUCTO", r.descripcion},
                        {"NCANTIDAD", r.cantidad},
                        {"NCODLISTAPRECIO", 1},
                        {"NPRECIO", r.precio}});
      }
      return answer({{"success", true}, {"mensaje", ""}, {"resultado", list}});
    }
    std::int64_t related = whole(p, "NCODPRODUCTO");
    auto related_product = stock_store::product_of_company(db, c.id, related);
    if (!related_product) throw Refusal("El producto " + std::to_string(related) + " no existe.");
    if (accion == "ELIMINAR") {
      // False means that no such pair exists, which is reported instead of passing as a deletion.
      if (!stock_store::delete_equivalence(db, base, related)) {
        throw Refusal("El producto no está relacionado con este producto base.");
      }
      return answer({{"success", true}, {"mensaje", "Equivalencia eliminada."}});
    }
    // Without NCANTIDAD the relation is one to one. This applies to EDITAR as well as INSERTAR.
    double cantidad = p.contains("NCANTIDAD") ? numeric_field(p, "NCANTIDAD") : 1.0;
    if (!(cantidad > 0) || cantidad > 1e6) throw Refusal("La cantidad debe ser mayor que cero.");
    if (accion == "EDITAR") {
      if (!stock_store::update_equivalence(db, base, related, cantidad)) {
        throw Refusal("El producto no está relacionado con este producto base.");
      }
      return answer({{"success", true}, {"mensaje", "Equivalencia actualizada."}});
    }
    // An unknown action is refused only here, so a bad product or quantity is reported first.
    if (accion != "INSERTAR") throw Refusal("Acción de equivalencia no reconocida.");
    if (related == base) throw Refusal("Un producto no puede ser equivalente de sí mismo.");
    // This check and the next two keep equivalences one level deep. If B draws on A, B cannot
    // become the base of C; otherwise a sale of C would have to follow a chain to find the stock.
    if (stock_store::base_of(db, base)) {
      throw Refusal("El producto base ya descuenta stock de otro producto.");
    }
    // An equivalent has one base at most, so that its stock comes from a single place. Inserting
    // the same pair twice also stops here.
    if (auto other = stock_store::base_of(db, related)) {
      throw Refusal("El producto " + without_delimiters(related_product->descripcion) +
                    " ya es equivalente del producto " + std::to_string(*other) + ".");
    }
    // The same chain seen from the other end: a product that already has equivalents cannot itself
    // be placed under a base.
    if (stock_store::has_related(db, related)) {
      throw Refusal("El producto " + without_delimiters(related_product->descripcion) +
                    " es producto base de otras equivalencias.");
    }
    stock_store::insert_equivalence(db, base, related, cantidad);
    return answer({{"success", true}, {"mensaje", "Equivalencia registrada."}});
  });
}

// Creates or updates a product from positional text: code, name, price, family and flag. Missing
// trailing fields are padded with empty text, so the indexing holds and each one meets its own
// check. The answer is the bare product id.
std::string save_product(App& app, const Company& c, const std::string& p) {
  auto v = split_positional(p);
  while (v.size() < 5) v.emplace_back();
  auto code = parse_integer(trim(v[0]));
  std::string name = trim(v[1]);
  auto price = parse_decimal(trim(v[2]));
  std::string family_text = trim(v[3]);
  std::string flag = trim(v[4]);
  // Code 0 is accepted and marks a new product; it skips the existence check further down, and the
  // id returned by the store becomes the answer.
  if (!code || *code < 0) throw Refusal("El código del producto no es válido.");
  if (name.empty()) throw Refusal("Ingresa el nombre del producto.");
  // size() counts bytes, so in UTF-8 an accented letter or ñ uses two of the 200.
  if (name.size() > 200) throw Refusal("El nombre del producto es demasiado largo.");
  if (!price || *price < 0 || *price > 1e7) throw Refusal("El precio del producto no es válido.");
  return app.db().transaction([&](SQLite::Database& db) {
    std::optional<std::int64_t> family;
    for (const auto& f : catalog_store::families(db, c.id)) {
      // The family may come as name, number or both: for family 3 "Quesos", the texts "quesos",
      // "3" and "3 - QUESOS" all match. The first match in catalog order wins.
      if (iequals(f.nombre, family_text) || std::to_string(f.id) == family_text ||
          iequals(std::to_string(f.id) + " - " + f.nombre, family_text)) {
        family = f.id;
        break;
      }
    }
    if (!family) throw Refusal("La familia " + without_delimiters(family_text) + " no existe.");
    if (*code != 0 && !stock_store::product_of_company(db, c.id, *code)) {
      throw Refusal("El producto " + std::to_string(*code) + " no existe.");
    }
    // The price is stored with two decimals. Only the exact text "1" turns the flag on; empty or
    // anything else turns it off.
    std::int64_t id =
        stock_store::save_product(db, c.id, *code, name, round_to(*price, 2), *family, flag == "1");
    return std::to_string(id);
  });
}

// Sets the barcode of an existing product from positional text: code, then barcode. Unlike
// save_product, code 0 is refused because there must already be a product to label.
std::string save_barcode(App& app, const Company& c, const std::string& p) {
  auto v = split_positional(p);
  while (v.size() < 2) v.emplace_back();
  auto code = parse_integer(trim(v[0]));
  std::string barcode = trim(v[1]);
  if (!code || *code <= 0) throw Refusal("El código del producto no es válido.");
  if (barcode.size() > 64) throw Refusal("El código de barras es demasiado largo.");
  return app.db().transaction([&](SQLite::Database& db) {
    if (!stock_store::product_of_company(db, c.id, *code)) {
      throw Refusal("El producto " + std::to_string(*code) + " no existe.");
    }
    // A returned value means that another product holds this barcode and supplies the text that
    // identifies it in the refusal; no value means that the barcode was accepted.
    if (auto owner = stock_store::set_barcode(db, c.id, *code, barcode)) {
      throw Refusal("El código de barras " + without_delimiters(barcode) +
                    " ya pertenece al producto " + without_delimiters(*owner) + ".");
    }
    return std::to_string(*code);
  });
}

}  // namespace norvek::sandbox::handlers::proc

// The inventory procedures over real HTTP: the administrative password, stock per warehouse,
// adjustments and sales of presentations in the one movement table, the kardex built from it,
// equivalences and product saving.
#include <gtest/gtest.h>

#include "sandbox_client.hpp"
#include "sandbox_sales.hpp"

using nlohmann::json;
using namespace sandbox_test;

namespace {

constexpr int kRice = 101;     // ARROZ SUPERIOR X KG
constexpr int kRiceBag = 413;  // ARROZ SUPERIOR BOLSA 250 G: 4 bags per kg of rice

// GoogleTest builds a new fixture object for each TEST_F, so every test constructs its own
// RunningSandbox. The tests still read the starting stock where they need it, instead of assuming
// a figure.
class SandboxInventoryTest : public ::testing::Test {
 protected:
  RunningSandbox s;

  // The parameters are dumped to text before being wrapped, so the procedure receives JSON inside
  // a string. This returns the raw answer, with Exito and Rpta untouched, which the tests of
  // refused calls need.
  json envelope(const std::string& procedure, const json& params) const {
    return s.call("/chatrelay/Ejecutarv2", conexion(procedure, params.dump()));
  }
  // For calls that must succeed. EXPECT does not stop the test, so rpta still unpacks the answer
  // after a false Exito and later checks may fail as a consequence; the first failure is the one
  // to read.
  json ok(const std::string& procedure, const json& params) const {
    json answer = envelope(procedure, params);
    EXPECT_TRUE(answer["Exito"].get<bool>()) << answer;
    return rpta(answer);
  }
  // Returns the envelope instead of going through ok, because a refused adjustment can show up
  // either as a false Exito or as an error text in Rpta. The quantity is a double here, so a
  // non-numeric one has to be sent by hand.
  json adjust(int product, double qty, const std::string& type) const {
    return envelope("spINVACTUALIZARSTOCKCSVWEBv2", {{"NCODPRODUCTO", product},
                                                     {"NCODALMACEN", 1},
                                                     {"NCANTIDAD", qty},
                                                     {"CTIPOMOVIMIENTO", type}});
  }
  // The default range is wide enough to take in whatever a test has just recorded. Period 188 and
  // warehouse 1 are fixed because the range test expects 189 and 3 to be refused.
  json kardex(int product, const std::string& desde = "2000-01-01",
              const std::string& hasta = "2100-12-31") const {
    return ok("spINVKARDEXPRODUCTOSWEB", {{"NCODPERIODO", 188},
                                          {"NCODALMACEN", 1},
                                          {"NCODPRODUCTO", product},
                                          {"DDESDE", desde},
                                          {"DHASTA", hasta}});
  }
};

TEST_F(SandboxInventoryTest, PasswordIsCheckedAgainstItsHashAndNeverEchoed) {
  // Only the exact text is valid: a trailing space or a different letter case must give valido
  // false, so the input may be neither trimmed nor case-folded.
  for (const auto& [typed, valid] :
       std::vector<std::pair<std::string, bool>>{{"inventario2026", true},
                                                 {"inventario2026 ", false},
                                                 {"INVENTARIO2026", false},
                                                 {"", false},
                                                 {"' OR 1=1 --", false}}) {
    // A wrong password is still a successful call: Exito and success stay true and only valido
    // carries the verdict.
    json answer = ok("spcontraseniinventarioweb", {{"CONTRASENIA", typed}});
    EXPECT_TRUE(answer["success"].get<bool>());
    EXPECT_EQ(answer["valido"].get<bool>(), valid) << typed;
    EXPECT_EQ(answer.dump().find("inventario2026"), std::string::npos);
  }
}

TEST_F(SandboxInventoryTest, AdjustmentsMoveStockThroughTheKardexAndRefuseOverdraws) {
  double rice = stock(s, kRice);
  // Stops the test here if stock is too low, since the next line would otherwise ask for a
  // negative quantity.
  ASSERT_GT(rice, 12.5);
  // The extra 0.0004 proves the rounding. With 100 kg in stock this asks for 87.5004, which is
  // kept as 87.5 and leaves 12.5; unrounded it would leave 12.4996, far outside the 1e-9
  // tolerance.
  json in = rpta(adjust(kRice, rice - 12.5 + 0.0004, "02"));
  ASSERT_TRUE(in["success"].get<bool>()) << in;
  EXPECT_NEAR(stock(s, kRice), 12.5, 1e-9);  // quantities are kept to the gram
  EXPECT_NEAR(in["resultado"]["NSTOCKACTUAL"].get<double>(), 12.5, 1e-9);

  // An outgoing movement above the stock answers the procedure's own error text.
  json over = adjust(kRice, 13, "02");
  EXPECT_TRUE(over["Exito"].get<bool>());
  // rfind with position 0 is a prefix test. Exito alone would not reveal this refusal, so a caller
  // has to look at the text as well.
  EXPECT_EQ(over["Rpta"].get<std::string>().rfind("ERROR:", 0), 0u) << over;
  EXPECT_NEAR(stock(s, kRice), 12.5, 1e-9);

  // Taking out exactly what is left is allowed: the limit is inclusive, and 12.5 - 12.5 gives 0.
  json out = rpta(adjust(kRice, 12.5, "02"));
  EXPECT_NEAR(out["resultado"]["NSTOCKACTUAL"].get<double>(), 0, 1e-9);
  EXPECT_NEAR(stock(s, kRice), 0, 1e-9);

  // Rows run from oldest to newest, so the last one is the withdrawal just made. Its previous
  // balance of 12.5 also shows that the refused 13 changed nothing.
  json k = kardex(kRice);
  const json& last = k["kardex"].back();
  EXPECT_EQ(last["CMOVIMIENTO"], "SALIDA");
  EXPECT_EQ(last["CTIPOMOVIDESC"], "SALIDA STOCK WEB");
  EXPECT_DOUBLE_EQ(last["NSALIDA"].get<double>(), 12.5);
  EXPECT_DOUBLE_EQ(last["NSTOCKANTERIOR"].get<double>(), 12.5);
  EXPECT_DOUBLE_EQ(last["NSTOCKACTUAL"].get<double>(), 0);
  EXPECT_DOUBLE_EQ(k["resumen"][0]["NSTOCKACTUAL"].get<double>(), 0);

  // In order: zero, negative and non-numeric quantities, a movement type other than 01 or 02,
  // warehouse 3, product 9001, and a presentation whose stock is held by its base product. Unlike
  // the overdraw, these are refused through Exito.
  for (const auto& bad : std::vector<json>{{{"NCODPRODUCTO", kRice},
                                            {"NCODALMACEN", 1},
                                            {"NCANTIDAD", 0},
                                            {"CTIPOMOVIMIENTO", "01"}},
                                           {{"NCODPRODUCTO", kRice},
                                            {"NCODALMACEN", 1},
                                            {"NCANTIDAD", -1},
                                            {"CTIPOMOVIMIENTO", "01"}},
                                           {{"NCODPRODUCTO", kRice},
                                            {"NCODALMACEN", 1},
                                            {"NCANTIDAD", "abc"},
                                            {"CTIPOMOVIMIENTO", "01"}},
                                           {{"NCODPRODUCTO", kRice},
                                            {"NCODALMACEN", 1},
                                            {"NCANTIDAD", 1},
                                            {"CTIPOMOVIMIENTO", "03"}},
                                           {{"NCODPRODUCTO", kRice},
                                            {"NCODALMACEN", 3},
                                            {"NCANTIDAD", 1},
                                            {"CTIPOMOVIMIENTO", "01"}},
                                           {{"NCODPRODUCTO", 9001},
                                            {"NCODALMACEN", 1},
                                            {"NCANTIDAD", 1},
                                            {"CTIPOMOVIMIENTO", "01"}},
                                           {{"NCODPRODUCTO", kRiceBag},
                                            {"NCODALMACEN", 1},
                                            {"NCANTIDAD", 1},
                                            {"CTIPOMOVIMIENTO", "01"}}}) {
    EXPECT_FALSE(envelope("spINVACTUALIZARSTOCKCSVWEBv2", bad)["Exito"].get<bool>()) << bad;
  }
  // The refused calls must leave no trace, neither on the rice nor on product 9001 in warehouse 3.
  EXPECT_NEAR(stock(s, kRice), 0, 1e-9);
  EXPECT_NEAR(stock(s, 9001, 3), 50, 1e-9);
}

TEST_F(SandboxInventoryTest, PresentationSalesAndTheirAnnulmentReachTheBaseProductsKardex) {
  double rice = stock(s, kRice);
  json sale = s.call("/Norvek/EmitirV3", venta("2", {{std::to_string(kRiceBag), "3", 3.60}}));
  ASSERT_TRUE(sale["Exito"].get<bool>()) << sale;
  std::string id = std::to_string(rpta(sale)["NCODFACTURA"].get<long long>());
  // Three bags at 4 per kg are 3 / 4 = 0.75 kg, taken from the rice and not from the bag's own
  // code.
  EXPECT_NEAR(stock(s, kRice), rice - 0.75, 1e-9);
  ASSERT_TRUE(s.procedure("spVNT_ANULARVENTA", id + "|CAJERO01|prueba")["Exito"].get<bool>());

  json k = kardex(kRice);
  const json& moves = k["kardex"];
  // Expects the sale, its annulment and at least one earlier movement. The check is fatal because
  // size() - 2 is unsigned and would wrap around on a shorter list.
  ASSERT_GE(moves.size(), 3u);
  const json& sold = moves[moves.size() - 2];
  const json& back = moves.back();
  EXPECT_EQ(sold["CMOVIMIENTO"], "VENTA");
  EXPECT_TRUE(sold["NESQUIVALENCIA"].get<bool>());
  EXPECT_EQ(sold["NCODPRODUCTOORIGEN"], kRiceBag);
  EXPECT_DOUBLE_EQ(sold["NCANTIDADORIGEN"].get<double>(), 3);
  // The row keeps both units: 3 bags as the origin quantity and 3 x 0.25 = 0.75 kg as the outgoing
  // one.
  EXPECT_DOUBLE_EQ(sold["NSALIDA"].get<double>(), 0.75);
  EXPECT_DOUBLE_EQ(sold["NFACTOREQUIVALENCIA"].get<double>(), 0.25);
  EXPECT_EQ(sold["NCODFACTURA"].get<long long>(), std::stoll(id));
  // Annulling adds an incoming row and leaves the sale's row in place, so the balance returns to
  // its starting value with both visible.
  EXPECT_EQ(back["NANULADO"], 1);
  EXPECT_DOUBLE_EQ(back["NINGRESO"].get<double>(), 0.75);
  EXPECT_NEAR(back["NSTOCKACTUAL"].get<double>(), rice, 1e-9);
  // Balances read continuously in the order given.
  for (std::size_t i = 1; i < moves.size(); ++i) {
    // Starts at the second row because the first has no predecessor to compare with.
    EXPECT_DOUBLE_EQ(moves[i]["NSTOCKANTERIOR"].get<double>(),
                     moves[i - 1]["NSTOCKACTUAL"].get<double>());
  }
  bool listed = false;
  for (const auto& e : k["equivalencias"]) listed |= e["NCODPRODUCTO"] == kRiceBag;
  EXPECT_TRUE(listed);
}

TEST_F(SandboxInventoryTest, KardexRangeSplitsOpeningFromTheMovementsAndRefusesForeignFilters) {
  // Everything so far happened before tomorrow: the opening holds it and the range is empty.
  json later = kardex(kRice, "2099-01-01", "2099-01-31");
  EXPECT_TRUE(later["kardex"].empty());
  // The summary row is present even when the range holds no movements, and its opening balance
  // then equals the current stock.
  ASSERT_EQ(later["resumen"].size(), 1u);
  EXPECT_NEAR(later["resumen"][0]["NSTOCKAPERTURA"].get<double>(), stock(s, kRice), 1e-9);

  // In order: dates reversed, another period, another warehouse, and a date without zero padding.
  // Each must come back as a refusal, not as an empty report.
  for (const auto& bad : std::vector<json>{{{"NCODPERIODO", 188},
                                            {"NCODALMACEN", 1},
                                            {"DDESDE", "2026-09-10"},
                                            {"DHASTA", "2026-09-01"}},
                                           {{"NCODPERIODO", 189},
                                            {"NCODALMACEN", 1},
                                            {"DDESDE", "2026-09-01"},
                                            {"DHASTA", "2026-09-10"}},
                                           {{"NCODPERIODO", 188},
                                            {"NCODALMACEN", 3},
                                            {"DDESDE", "2026-09-01"},
                                            {"DHASTA", "2026-09-10"}},
                                           {{"NCODPERIODO", 188},
                                            {"NCODALMACEN", 1},
                                            {"DDESDE", "2026-9-1"},
                                            {"DHASTA", "2026-09-10"}}}) {
    EXPECT_FALSE(envelope("spINVKARDEXPRODUCTOSWEB", bad)["Exito"].get<bool>()) << bad;
  }
}

TEST_F(SandboxInventoryTest, StockListSearchesNamesLiterallyPerWarehouse) {
  // Warehouse 0 asks for all warehouses, and the lower-case search must still find the upper-case
  // name.
  json all = ok("spINVPRODUCTOSTOCKCSVWEBV2",
                {{"CBUSQUEDA", "arroz superior x kg"}, {"NCODALMACEN", 0}, {"NCODLISTAPRECIO", 1}});
  ASSERT_EQ(all["resultado"].size(), 2u);  // one row per warehouse
  EXPECT_EQ(all["resultado"][0]["CPRODUCTODESC"], "ARROZ SUPERIOR X KG");
  EXPECT_EQ(all["resultado"][0]["VALIDARSTOCK"], "1");
  // In an SQL LIKE, % would match every product and _RROZ would match ARROZ. Empty results show
  // that wildcards and quotes are searched as plain characters.
  for (const auto& pattern : {"%", "_RROZ", "' OR '1'='1"}) {
    json none = ok("spINVPRODUCTOSTOCKCSVWEBV2", {{"CBUSQUEDA", pattern}, {"NCODALMACEN", 1}});
    EXPECT_TRUE(none["resultado"].empty()) << pattern;
  }
  EXPECT_FALSE(envelope("spINVPRODUCTOSTOCKCSVWEBV2", {{"NCODALMACEN", 3}})["Exito"].get<bool>());
}

TEST_F(SandboxInventoryTest, NewProductIsSavedWithCodeZeroAndSoldAtOnce) {
  // A leading 0 asks for a new product, and the answer's Rpta is the code assigned to it, which
  // the following calls use.
  json saved = s.procedure("spINVPRODUCTOSCSVWEBv2", "0|PAN <b>INTEGRAL</b>|3.50|ABARROTES|0");
  ASSERT_TRUE(saved["Exito"].get<bool>()) << saved;
  std::string code = saved["Rpta"].get<std::string>();
  json barcode = s.procedure("spINVPRODUCTOSbarrasCSVWEB", code + "|7750000000017|");
  ASSERT_TRUE(barcode["Exito"].get<bool>()) << barcode;

  json listed =
      ok("spINVPRODUCTOSTOCKCSVWEBV2", {{"CBUSQUEDA", "<b>INTEGRAL"}, {"NCODALMACEN", 1}});
  ASSERT_EQ(listed["resultado"].size(), 1u);
  const json& row = listed["resultado"][0];
  EXPECT_EQ(row["NCODPRODUCTO"].get<long long>(), std::stoll(code));
  // The name comes back exactly as typed, with its markup neither stripped nor escaped.
  EXPECT_EQ(row["CPRODUCTODESC"], "PAN <b>INTEGRAL</b>");
  EXPECT_EQ(row["CCODBARRAS"], "7750000000017");
  EXPECT_DOUBLE_EQ(row["NPRECIO"].get<double>(), 3.5);
  EXPECT_EQ(row["VALIDARSTOCK"], "0");
  // No stock was ever entered for this product, yet it sells, as its VALIDARSTOCK is 0. The amount
  // covers the whole line: 2 x 3.50 = 7.00.
  json sale = s.call("/Norvek/EmitirV3", venta("2", {{code, "2", 7.00}}));
  EXPECT_TRUE(sale["Exito"].get<bool>()) << sale;

  // Another product may not take the same barcode; an unknown family or code is refused.
  EXPECT_FALSE(
      s.procedure("spINVPRODUCTOSbarrasCSVWEB", "101|7750000000017|")["Exito"].get<bool>());
  EXPECT_FALSE(
      s.procedure("spINVPRODUCTOSCSVWEBv2", "0|PAN|3.50|NO EXISTE|0")["Exito"].get<bool>());
  // A code other than 0 refers to an existing product, and 9001 is not accepted as one.
  EXPECT_FALSE(
      s.procedure("spINVPRODUCTOSCSVWEBv2", "9001|PAN|3.50|ABARROTES|0")["Exito"].get<bool>());
  EXPECT_FALSE(s.procedure("spINVPRODUCTOSCSVWEBv2", "0|PAN|-1|ABARROTES|0")["Exito"].get<bool>());
}

TEST_F(SandboxInventoryTest, EquivalencesAreAddedEditedAndRemovedWithoutCycles) {
  // The base product travels in NCODSERVICO and the related one in NCODPRODUCTO; the quantity is
  // how many related units make one unit of the base.
  auto eq = [&](const std::string& accion, int base, int related, double qty) {
    return envelope("spINV_PARTEPRODUCTOSWEB", {{"CACCION", accion},
                                                {"NCODEMPRESA", 1},
                                                {"NCODSERVICO", base},
                                                {"NCODPRODUCTO", related},
                                                {"NCANTIDAD", qty}});
  };
  auto listed = [&](int base) {
    return ok("spINV_PARTEPRODUCTOSWEB",
              {{"CACCION", "BUSCARTODOS"}, {"NCODEMPRESA", 1}, {"NCODSERVICO", base}})["resultado"];
  };
  ASSERT_TRUE(eq("INSERTAR", 102, 120, 2)["Exito"].get<bool>());
  // Editing replaces the 2 with 0.5 on the same pair, so the list below must still hold a single
  // row.
  ASSERT_TRUE(eq("EDITAR", 102, 120, 0.5)["Exito"].get<bool>());
  json list = listed(102);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["NCODPRODUCTO"], 120);
  EXPECT_DOUBLE_EQ(list[0]["NCANTIDAD"].get<double>(), 0.5);

  // A sale of the related product now draws 2 kg of the base per unit.
  double base = stock(s, 102);
  ASSERT_TRUE(s.call("/Norvek/EmitirV3", venta("2", {{"120", "1", 5}}))["Exito"].get<bool>());
  // The factor is the inverse of the quantity: 1 / 0.5 = 2. A quantity of zero would have no
  // inverse, and the edit to 0 below is refused.
  EXPECT_NEAR(stock(s, 102), base - 2, 1e-9);

  // These cases need the 102-120 pair to be still in place, so they run before it is removed.
  // Together they keep relations one level deep, with a single base per related product. The last
  // two try a zero quantity and an unknown action.
  for (const auto& [accion, b, r, q] : std::vector<std::tuple<std::string, int, int, double>>{
           {"INSERTAR", 102, 102, 1},   // itself
           {"INSERTAR", 103, 120, 1},   // already related elsewhere
           {"INSERTAR", 120, 104, 1},   // a related product cannot be a base
           {"INSERTAR", 104, 102, 1},   // a base cannot become related
           {"INSERTAR", 102, 9001, 1},  // another company's product
           {"EDITAR", 102, 120, 0},
           {"BORRAR", 102, 120, 1}}) {
    EXPECT_FALSE(eq(accion, b, r, q)["Exito"].get<bool>()) << accion << " " << b << " " << r;
  }
  // Removal goes by the pair alone: the 1 sent here differs from the stored 0.5 and the call still
  // succeeds.
  ASSERT_TRUE(eq("ELIMINAR", 102, 120, 1)["Exito"].get<bool>());
  EXPECT_TRUE(listed(102).empty());
}

}  // namespace

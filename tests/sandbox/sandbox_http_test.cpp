// The sandbox over real HTTP: answer shapes of the demo shop, emission, faults and bad input.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <set>

#include "options.hpp"
#include "sandbox_client.hpp"
#include "sandbox_sales.hpp"
#include "text.hpp"

using nlohmann::json;
using namespace sandbox_test;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own sandbox, port and
// freshly made database. That is why tests can expect a document count of 0 and numbers that start
// at 00000001.
class SandboxTest : public ::testing::Test {
 protected:
  RunningSandbox s;
};

// Compares the whole row text, header included: '|' parts the columns and '¬' ends each row, the
// last one too. Empty columns keep their separators, so "EFECTIVO|0.00||" is four columns with the
// last two empty.
TEST_F(SandboxTest, SignInCatalogsAnswerTheDemoShopAsRowText) {
  struct Case {
    const char* procedure;
    const char* parametros;
    const char* rpta;
  } cases[] = {
      {"spVNT_UserCajacsvweb", "1|1|", "NCODUSUARIO|CNOMBRE¬1|ADMIN¬2|MARIA LOPEZ¬3|JUAN PÉREZ¬"},
      {"spINV_ALMACENLISTACSVWEB", "1|1|",
       "NCODALMACEN|CALAMCENDESC¬1|ALMACÉN PRINCIPAL¬2|ALMACÉN SECUNDARIO¬"},
      {"spCTA_CAJACOMBOCSVWEB", "1|1|1|", "NCODCAJA|CNOMBRECAJA¬1|CAJA 01¬2|CAJA 02¬3|CAJA 03¬"},
      {"spcfg_tipopagoCSVWEB", "1|1|",
       "CDESCRIPCION|NRECARGO|CCUENTA|CREFERENCIA¬EFECTIVO|0.00||¬YAPE|0.00||¬PLIN|0.00||¬"
       "TARJETA|0.00||¬MIXTO|0.00||¬"},
      {"spVnt_obtenervendedorcaja", "MARIA LOPEZ|", "NCODVENDEDOR¬2¬"},
  };
  for (const auto& c : cases) {
    json e = s.procedure(c.procedure, c.parametros);
    EXPECT_TRUE(e["Exito"].get<bool>()) << c.procedure;
    EXPECT_EQ(e["Rpta"], c.rpta) << c.procedure;
  }
  // The spaces around the token are deliberate: the sandbox must accept it all the same. This
  // procedure answers with JSON in Rpta where the ones above answer with row text.
  json config = rpta(s.call(
      "/Norvek/EjecutarNorvek",
      {{"token", " TKDEMO0001 "}, {"procedure", "spSystemConfigvweb"}, {"parametros", "1|1|"}}));
  EXPECT_EQ(config, json({{"activarCodigoBarra", "opcionalNo"},
                          {"activarStockObligatorio", "opcionalSi"},
                          {"mostrarNotificaciones", "opcionalSi"}}));
}

// Signs in through one helper whose defaults suit the demo company, so each case below shows only
// what it varies: user, password, cash register or token.
TEST_F(SandboxTest, LoginChecksUserPasswordAndCashRegister) {
  auto login = [&](const std::string& user, const std::string& pass, const json& caja,
                   const std::string& token = "TKDEMO0001") {
    return s.call("/Norvek/Login", {{"usuario", user},
                                    {"password", pass},
                                    {"vendedor", ""},
                                    {"empresa", ""},
                                    {"caja", caja},
                                    {"almacen", ""},
                                    {"token", token}});
  };
  json ok = login("MARIA LOPEZ", "maria123", "2");
  ASSERT_TRUE(ok["Exito"].get<bool>()) << ok;
  // The register's name and its user come back from the sandbox; the request carried only the
  // register's number.
  EXPECT_EQ(rpta(ok)["gsNombreCaja"], "CAJA RÁPIDA");
  EXPECT_EQ(rpta(ok)["gsUsuarioCaja"], "CAJERO02");
  EXPECT_EQ(rpta(ok)["gsNroCaja"], "2");
  for (const auto& bad : {login("MARIA LOPEZ", "admin123", "1"), login("NADIE", "x", "1"),
                          login("MARIA LOPEZ", "maria123", "9"),
                          login("ADMIN", "prueba123", "4", "TKPRUEBA02").value("x", json()),
                          login("ADMIN", "admin123", "1", "OTRO")}) {
    if (bad.is_null()) continue;
    EXPECT_FALSE(bad["Exito"].get<bool>()) << bad;
    // A refusal must explain itself, so an empty MensajeError fails the test as much as a
    // successful sign-in would.
    EXPECT_FALSE(bad["MensajeError"].get<std::string>().empty());
  }
  // The other company's own user signs in with its own token only.
  EXPECT_TRUE(login("ADMIN", "prueba123", "4", "TKPRUEBA02")["Exito"].get<bool>());
  // The same user and password without the last argument go out under TKDEMO0001, and register 1
  // in place of 4, and are refused.
  EXPECT_FALSE(login("ADMIN", "prueba123", "1")["Exito"].get<bool>());
}

// An admitted origin is echoed back exactly, on the request itself and on the OPTIONS preflight. A
// refused one gets 403 on both, and the POST's answer carries no allow-origin header.
TEST_F(SandboxTest, WithTestControlCorsAllowsOnlyTheShellAndLoopbackOrigins) {
  // The two loopback origins use different ports and host spellings, neither of them configured:
  // test control alone admits them.
  for (const std::string origin :
       {"norvek://localhost", "http://127.0.0.1:9321", "http://localhost:5000"}) {
    auto r = s.post("/Norvek/ListarFamiliasnew", R"({"token":"TKDEMO0001"})", origin);
    EXPECT_EQ(r.allow_origin, origin);
    auto pre = sandbox_test::post(s.port(), "/Norvek/EmitirV3", "", origin, "OPTIONS");
    EXPECT_EQ(pre.status, 204);
    EXPECT_EQ(pre.allow_origin, origin);
  }
  // The second origin starts with a loopback address but names another host, so comparing only the
  // beginning would wrongly admit it. Browsers send "null" for pages without an origin of their
  // own, such as sandboxed frames.
  for (const std::string origin :
       {"http://evil.example", "http://127.0.0.1.evil.example", "null"}) {
    auto r = s.post("/Norvek/ListarFamiliasnew", R"({"token":"TKDEMO0001"})", origin);
    EXPECT_EQ(r.status, 403) << origin;
    EXPECT_EQ(r.allow_origin, "") << origin;
    EXPECT_EQ(sandbox_test::post(s.port(), "/Norvek/Login", "", origin, "OPTIONS").status, 403);
  }
}

// Started as the demo starts it, the sandbox takes no page of another local program: only the
// shell and the origins named with --allow-origin, and it keeps answering them.
TEST(SandboxOrigins, WithoutTestControlOnlyTheShellAndNamedOriginsAreAdmitted) {
  // The first member of the braces turns test control off and the second lists the named origins;
  // the empty braces before them keep the default HTTP limits.
  sandbox_test::RunningSandbox plain({}, {false, {"http://127.0.0.1:8080"}});
  for (const std::string origin : {"norvek://localhost", "http://127.0.0.1:8080"}) {
    auto r = plain.post("/Norvek/ListarFamiliasnew", R"({"token":"TKDEMO0001"})", origin);
    EXPECT_EQ(r.status, 200) << origin;
    EXPECT_EQ(r.allow_origin, origin);
    EXPECT_EQ(sandbox_test::post(plain.port(), "/Norvek/EmitirV3", "", origin, "OPTIONS").status,
              204)
        << origin;
  }
  // The first two are admitted when test control is on. The rest come close to the named origin
  // and differ in one part: no port, another host name, a port that merely begins with 8080, or
  // another scheme. The comparison therefore has to cover the whole origin.
  for (const std::string origin :
       {"http://127.0.0.1:9321", "http://localhost:5000", "http://127.0.0.1",
        "http://localhost:8080", "http://127.0.0.1:80800", "https://127.0.0.1:8080"}) {
    auto r = plain.post("/Norvek/ListarFamiliasnew", R"({"token":"TKDEMO0001"})", origin);
    EXPECT_EQ(r.status, 403) << origin;
    EXPECT_EQ(r.allow_origin, "") << origin;
    EXPECT_EQ(sandbox_test::post(plain.port(), "/Norvek/Login", "", origin, "OPTIONS").status, 403)
        << origin;
  }
  // A page of another program cannot open the gateway's socket either.
  HttpRequest upgrade{"GET",
                      "/api/norvek-pro/ws?ticket=x",
                      "",
                      {{"Origin", "http://127.0.0.1:9321"},
                       {"Connection", "Upgrade"},
                       {"Upgrade", "websocket"},
                       {"Sec-WebSocket-Version", "13"},
                       {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}}};
  // Browsers do not apply CORS to WebSocket handshakes, so the server has to check the Origin
  // header itself. The refusal is a plain HTTP answer, which send can read like any other.
  EXPECT_EQ(sandbox_test::send(plain.port(), upgrade).status, 403);
  // With no origin argument, post sends no Origin header at all, and such a request is admitted.
  EXPECT_EQ(plain.post("/Norvek/ListarFamiliasnew", R"({"token":"TKDEMO0001"})").status, 200)
      << "still answering";
}

// Checks the command line parser alone, without a running sandbox. A repeated option adds to the
// list in the order given, and one bad value leaves options empty with an error in its place.
TEST(SandboxOrigins, AllowOriginTakesOnlyAPlainOrigin) {
  using norvek::sandbox::parse_options;
  auto two = parse_options(
      {"--allow-origin", "http://127.0.0.1:8080", "--allow-origin", "https://caja.local"});
  ASSERT_TRUE(two.options) << two.error;
  EXPECT_EQ(two.options->allow_origins,
            (std::vector<std::string>{"http://127.0.0.1:8080", "https://caja.local"}));
  // Naming origins does not switch test control on.
  EXPECT_FALSE(two.options->test_control);
  // What each value breaks: empty, no scheme, a trailing slash, a port that is not a number, user
  // information, a scheme other than http or https, a capital in the host, a wildcard, and the
  // word null.
  for (const std::string bad : {"", "127.0.0.1:8080", "http://127.0.0.1:8080/", "http://a:b",
                                "http://user@host", "ftp://host", "http://Host", "*", "null"}) {
    auto parsed = parse_options({"--allow-origin", bad});
    EXPECT_FALSE(parsed.options) << bad;
    // The message has to name the option, so that whoever started the program can tell which
    // argument was refused.
    EXPECT_NE(parsed.error.find("--allow-origin"), std::string::npos) << bad;
  }
  // Here the value is missing altogether, unlike the empty value in the list above.
  EXPECT_FALSE(parse_options({"--allow-origin"}).options);
}

// Reads the same catalog through four routes and compares the answers with each other, using
// product 101 as the common thread, so a price that differs between routes fails here.
TEST_F(SandboxTest, CatalogRoutesReadTheSameProductsAndPrices) {
  // The path with the /respaldo prefix answers the same as the plain one.
  json families = rpta(s.call("/respaldo/Norvek/ListarFamiliasnew", {{"token", "TKDEMO0001"}}));
  ASSERT_GE(families.size(), 12u);
  EXPECT_EQ(families[0], json({{"NCODFAMILIA", 1}, {"CFAMILIADESC", "ABARROTES"}}));

  // Family 0 asks for the whole catalog: an array of price lists, each with its products in
  // ListaPrecioDets. A single family, further down, comes back as a flat array of products
  // instead.
  json lists =
      rpta(s.call("/Norvek/ListasDePrecionew", {{"token", "TKDEMO0001"}, {"NCODFAMILIA", 0}}));
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0]["CNOMLISTAPRECIO"], "POR MENOR");
  EXPECT_GE(lists[0]["ListaPrecioDets"].size(), 300u);
  EXPECT_EQ(lists[1]["CNOMLISTAPRECIO"], "POR EMPAQUE");
  // Each list carries its own prices: the package price of rice is not the retail one.
  ASSERT_EQ(lists[1]["ListaPrecioDets"].size(), lists[0]["ListaPrecioDets"].size());
  for (const auto& p : lists[1]["ListaPrecioDets"]) EXPECT_EQ(p["NCODLISTAPRECIO"], 2);
  EXPECT_EQ(lists[1]["ListaPrecioDets"][0]["NCODPRODUCTO"], 101);
  // Compares the same product in both lists; the check just above makes sure that the first entry
  // is 101 in the second list too.
  EXPECT_GT(lists[1]["ListaPrecioDets"][0]["NPRECIO"].get<double>(),
            lists[0]["ListaPrecioDets"][0]["NPRECIO"].get<double>());
  const json& arroz = lists[0]["ListaPrecioDets"][0];
  EXPECT_EQ(arroz["NCODPRODUCTO"], 101);
  EXPECT_EQ(arroz["CPRODUCTODESC"], "ARROZ SUPERIOR X KG");

  // The family code is sent as text here and as a number above; both forms must be understood.
  json family =
      rpta(s.call("/Norvek/ListasDePrecionew", {{"token", "TKDEMO0001"}, {"NCODFAMILIA", "1"}}));
  ASSERT_FALSE(family.empty());
  for (const auto& p : family) EXPECT_EQ(p["NCODLISTAPRECIO"], 1);
  EXPECT_EQ(family[0]["NPRECIO"], arroz["NPRECIO"]);

  // Everything travels in the query, so the body is empty. The code is 775, the product code in
  // nine digits and a check digit: weights 1 and 3 in turn over 775000000101 give 7+21+5+3+3 = 39,
  // and 1 more makes 40.
  auto barcode =
      s.post("/Norvek/BuscarCodBar?codbar=7750000001011&ncodempresa=1&Token=TKDEMO0001", "");
  json found = rpta(json::parse(barcode.body));
  EXPECT_EQ(found, json({{"NCODPRODUCTO", 101},
                         {"CPRODUCTODESC", "ARROZ SUPERIOR X KG"},
                         {"NPRECIO", arroz["NPRECIO"]}}));
  auto missing = s.post("/Norvek/BuscarCodBar?codbar=123&ncodempresa=1&Token=TKDEMO0001", "");
  // An unknown barcode is answered with an empty object.
  EXPECT_EQ(rpta(json::parse(missing.body)), json::object());

  json precios = rpta(
      s.call("/chatrelay/Ejecutarv2", conexion("sputilitarios", "{|caccion|:|listarprecios|}")));
  EXPECT_EQ(precios["vnt_listaprecio"].size(), 2u);
  // This form returns the lists and their products as two separate arrays, so the products of both
  // lists are counted together: twice the length of one list.
  EXPECT_EQ(precios["vnt_listapreciodet"].size(), 2 * lists[0]["ListaPrecioDets"].size());
}

TEST_F(SandboxTest, SecondFormNeedsTheWholeConnectionRecord) {
  json wrong = kConnection;
  // One changed field of the connection record is enough for a refusal, and nothing of the price
  // lists may come back with it.
  wrong["CBD"] = "b3RyYQ==";
  wrong.update(
      {{"CPROCEDURE", "sputilitarios"}, {"COBSERVACIONES", "{|caccion|:|listarprecios|}"}});
  json e = s.call("/chatrelay/Ejecutarv2", wrong);
  EXPECT_FALSE(e["Exito"].get<bool>());
  EXPECT_EQ(e["Rpta"], "");
}

// Product 413 is a presentation of product 101 and has no stock of its own: its figure is derived
// from the base product's kilos and the conversion factor.
TEST_F(SandboxTest, StockCheckReadsPresentationsThroughTheirBaseProduct) {
  json e = s.call(
      "/respaldo/ValidarStock",
      {{"token", "STKDEMO1"}, {"NCODPERIODO", 188}, {"NCODALMACEN", 1}, {"NCODPRODUCTO", 413}});
  json r = rpta(e);
  EXPECT_EQ(r["NCODPRODUCTO_BASE"], 101);
  EXPECT_DOUBLE_EQ(r["FACTOR_CONVERSION"].get<double>(), 0.25);
  // Dividing by the factor 0.25 is multiplying by 4: with 10 kg of the base product there would be
  // 40 bags.
  EXPECT_DOUBLE_EQ(r["NSTOCKACTUAL_PRESENTACION"].get<double>(),
                   r["NSTOCKACTUAL_KILOS"].get<double>() * 4);
  EXPECT_DOUBLE_EQ(r["NSTOCKACTUAL_KILOS"].get<double>(), stock(s, 101));
  // The administrator the stock notice goes to is the one the sandbox settings fall back to.
  std::ifstream settings_file(std::string(NORVEK_SOURCE_DIR) + "/config/sandbox.json");
  EXPECT_EQ(r["nrotelefonoAdmin"], json::parse(settings_file)["ADMIN_PHONE"]);
  // The token accepted by the catalog routes is refused here, even for the base product; the call
  // above used STKDEMO1.
  EXPECT_FALSE(s.call("/ValidarStock", {{"token", "TKDEMO0001"},
                                        {"NCODPERIODO", 188},
                                        {"NCODALMACEN", 1},
                                        {"NCODPRODUCTO", 101}})["Exito"]
                   .get<bool>());
}

// Looks identities up by document number. The first lookup of a known person creates a customer,
// and a repeat must find that same customer instead of creating another.
TEST_F(SandboxTest, CustomerLookupRegistersKnownIdentitiesOnce) {
  auto lookup = [&](const std::string& n) {
    return s.call("/Norvek/ConsultaRucDniV2", {{"token", "TKDEMO0001"},
                                               {"CNUMDOCCLIENTE", n},
                                               {"CCODDOCCLIENTE", n.size() == 8 ? "01" : "06"}});
  };
  json first = lookup("40123456");
  ASSERT_TRUE(first["Exito"].get<bool>()) << first;
  long long code = rpta(first)["NCODCLIENTE"];
  // The code must lie above 3, the code that the shared "CLIENTES VARIOS" customer answers to
  // below.
  EXPECT_GT(code, 3);
  EXPECT_EQ(rpta(lookup("40123456"))["NCODCLIENTE"], code);
  EXPECT_EQ(rpta(lookup("88888888"))["NCODCLIENTE"], 3);
  EXPECT_EQ(rpta(lookup("88888888"))["RazonSocial"], "CLIENTES VARIOS");
  // These cover eight digits that match nobody, eleven digits, a number that is too short, a
  // letter among the digits, and SQL text. The SQL text is eleven characters long, so it passes
  // for the longer document type by length.
  for (const std::string bad : {"49999999", "20601234560", "1234", "4012345X", "' OR 1=1 --"}) {
    json e = lookup(bad);
    EXPECT_FALSE(e["Exito"].get<bool>()) << bad;
    EXPECT_FALSE(e["MensajeError"].get<std::string>().empty());
  }
}

// Each line given to venta is a product, a quantity and a line total. Documents "2" and "10" share
// series B001, "8" has T001 and "1" has F001, and each series counts from 1 by itself.
TEST_F(SandboxTest, EmissionNumbersEachSeriesAndMovesStockThroughEquivalences) {
  double rice_before = stock(s, 101);
  double sugar_before = stock(s, 103);
  json b1 = rpta(s.call("/Norvek/EmitirV3", venta("2", {{"413", "3", 3.60}, {"103", "2", 10.0}})));
  json b2 = rpta(s.call("/Norvek/EmitirV3", venta("10", {{"101", "1.5", 6.0}})));
  json t1 = rpta(s.call("/Norvek/EmitirV3", venta("8", {{"414", "4", 8.40}})));
  EXPECT_EQ(b1["CNUMFACTURA"], "B001-00000001");
  EXPECT_EQ(b2["CNUMFACTURA"], "B001-00000002");
  EXPECT_EQ(t1["CNUMFACTURA"], "T001-00000001");
  // The internal document code is a single count, separate from the printed number of the series.
  EXPECT_EQ(b2["NCODFACTURA"].get<long long>(), b1["NCODFACTURA"].get<long long>() + 1);
  // 3 bags of 250 g + 1.5 kg of rice; 2 kg + 4 bags of 500 g of sugar.
  EXPECT_NEAR(stock(s, 101), rice_before - 0.75 - 1.5, 1e-9);
  EXPECT_NEAR(stock(s, 103), sugar_before - 2 - 2, 1e-9);

  // The stock movements are kept in the base product's unit: three bags of product 413 appear as 3
  // × 0.25 = 0.75 taken from product 101.
  json doc = s.control("document", {{"id", b1["NCODFACTURA"]}})["document"];
  ASSERT_EQ(doc["kardex"].size(), 2u);
  EXPECT_EQ(doc["kardex"][0]["CMOVIMIENTO"], "VENTA");
  EXPECT_EQ(doc["kardex"][0]["NCODPRODUCTOBASE"], 101);
  EXPECT_DOUBLE_EQ(doc["kardex"][0]["NSALIDA"].get<double>(), 0.75);
  EXPECT_EQ(doc["lines"].size(), 2u);

  // A factura needs a customer with RUC.
  json factura = s.call("/Norvek/EmitirV3", venta("1", {{"101", "1", 4}}));
  // Refused for its customer: the same sale passes below once it carries one with document type
  // "06".
  EXPECT_FALSE(factura["Exito"].get<bool>());
  json with_ruc =
      s.call("/Norvek/EmitirV3", venta("1", {{"101", "1", 4}}, "YAPE",
                                       {{"CCODCLIENTE", 2},
                                        {"CCODDOCCLIENTE", "06"},
                                        {"CNUMDOCCLIENTE", "20555666770"},
                                        {"CNOMBRECLIENTE", "ABARROTES LA ESQUINA S.A.C."}}));
  ASSERT_TRUE(with_ruc["Exito"].get<bool>()) << with_ruc;
  // The number is still the first of its series, so the refused attempt used none up.
  EXPECT_EQ(rpta(with_ruc)["CNUMFACTURA"], "F001-00000001");
}

// The ticket's unit price is the one the cart sent when it makes the line's total within half a
// céntimo (0.75 kg at 6.30 sold at 4.73, or 4.72 under binary rounding); otherwise, or when it is
// not a number, total over quantity.
TEST_F(SandboxTest, TicketUnitPriceIsTheListedOneWhenItMakesTheLineTotal) {
  struct Case {
    const char* nval_uni;
    double line_total;
    const char* expected;
  };
  // 0.75 × 6.30 is 4.725, half a céntimo from both 4.73 and 4.72, so both keep 6.30. 0.75 × 1.00
  // is far from 4.73, so the price becomes 4.73 / 0.75 = 6.3067, printed as 6.31; "seis" takes the
  // same path.
  for (const Case& c : {Case{"6.30", 4.73, "6.30"}, Case{"6.30", 4.72, "6.30"},
                        Case{"1.00", 4.73, "6.31"}, Case{"seis", 4.73, "6.31"}}) {
    json body = venta("8", {{"101", "0.75", c.line_total}}, "EFECTIVO");
    body["DetalleComprobante"][0]["NVAL_UNI"] = c.nval_uni;
    long long code = rpta(s.call("/Norvek/EmitirV3", body))["NCODFACTURA"];
    std::string id = std::to_string(code);
    auto ticket = rows(s.procedure("spVNT_FACTURATICKETCSVWEB", id + "|" + id + "|")["Rpta"]);
    // One header row and one row for the single line sold; column 58 holds the unit price.
    ASSERT_EQ(ticket.size(), 2u);
    EXPECT_EQ(ticket[1][58], c.expected) << c.nval_uni << " for " << c.line_total;
  }
}

// Follows one sale with mixed payment through the ticket, the order list, the cash closing and its
// annulment, and checks that they agree on the total, the number and the stock.
TEST_F(SandboxTest, TicketRowsOrdersClosingAndAnnulmentReadTheSameDocument) {
  json body = venta("2", {{"101", "2", 10.0}, {"413", "1", 1.2}}, "MIXTO");
  // The customer hands over 5.00 + 10.00 = 15.00 for a sale of 10.00 + 1.20 = 11.20, which leaves
  // 3.80 in change. The split between payment types travels in CUSERCREA.
  body["CUSERCREA"] = "YAPE:5.00|EFECTIVO:10.00";
  body["NMONTOPAGADO"] = 15;
  body["PagoCabs"][0]["NPAGOTOTAL"] = 15;
  body["PagoCabs"][0]["NVUELTO"] = 3.8;
  long long code = rpta(s.call("/Norvek/EmitirV3", body))["NCODFACTURA"];
  std::string id = std::to_string(code);

  auto ticket = rows(s.procedure("spVNT_FACTURATICKETCSVWEB", id + "|" + id + "|")["Rpta"]);
  // A header and one row for each of the two lines sold. The document's own data is read from the
  // first of them.
  ASSERT_EQ(ticket.size(), 3u);
  // Columns are read by position, so each row must have the full 71, empty ones included.
  for (auto& r : ticket) EXPECT_EQ(r.size(), 71u);
  EXPECT_EQ(ticket[1][3], "BODEGA DEMO S.A.C.");
  EXPECT_EQ(ticket[1][18], "11.20");
  EXPECT_EQ(ticket[1][21], "ONCE CON 20/100 SOLES");
  EXPECT_EQ(ticket[1][30], "101");
  EXPECT_EQ(ticket[1][41], "10.00");
  EXPECT_EQ(ticket[1][48], "CLIENTES VARIOS");
  EXPECT_EQ(ticket[1][52], "MARIA LOPEZ");
  // Line total over quantity: 10.00 / 2.00, with the quantity in column 66.
  EXPECT_EQ(ticket[1][58], "5.00");
  EXPECT_EQ(ticket[1][66], "2.00");

  json orders =
      s.call("/chatrelay/Ejecutarv2",
             conexion("spvnt_pedidoscsvweb4",
                      "{|fecha|:||,|cliente|:|varios|,|nrocliente|:||,|ncodalmacen|:|1|}"));
  auto list = rows(orders["Rpta"]);
  // The order list has one row per document, not per line, so two lines sold still give a header
  // and one row. The lower-case filter "varios" matches "CLIENTES VARIOS".
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0][5], "COMPROBANTE");
  EXPECT_EQ(list[1][0], id);
  EXPECT_EQ(list[1][4], "11.20");
  EXPECT_EQ(list[1][5], "B001-00000001");
  // Only the first 17 characters are compared, because the port that follows differs from run to
  // run.
  EXPECT_EQ(list[1][6].substr(0, 17), "http://127.0.0.1:");

  // The change came out of cash: the closing sums the sale, not the tendered notes.
  json closing =
      json::parse(s.procedure("sp_sumatoria_tipo_pago", "MARIA LOPEZ|ALMACÉN PRINCIPAL")["Rpta"]
                      .get<std::string>());
  // Cash counts as 10.00 − 3.80 = 6.20, and with the other 5.00 this gives the sale's 11.20 rather
  // than the 15.00 handed over.
  EXPECT_EQ(closing,
            json::parse(
                R"([{"tipopago":"YAPE","total":"5.00"},{"tipopago":"EFECTIVO","total":"6.20"}])"));

  double before = stock(s, 101);
  // Three of these four attempts must fail: a user who is not accepted, another company's token,
  // and a second annulment of the same document. Only the third call may change anything.
  EXPECT_FALSE(s.procedure("spVNT_ANULARVENTA", id + "|INTRUSO|prueba")["Exito"].get<bool>());
  EXPECT_FALSE(
      s.procedure("spVNT_ANULARVENTA", id + "|CAJEROP1|prueba", "TKPRUEBA02")["Exito"].get<bool>());
  EXPECT_TRUE(s.procedure("spVNT_ANULARVENTA", id + "|CAJERO01|prueba")["Exito"].get<bool>());
  EXPECT_FALSE(s.procedure("spVNT_ANULARVENTA", id + "|CAJERO01|prueba")["Exito"].get<bool>());
  // The stock returns once, through the same equivalence as in the sale: 2 kg and one bag of 0.25
  // kg.
  EXPECT_NEAR(stock(s, 101), before + 2 + 0.25, 1e-9);
  // The annulled sale was the only one, so the closing has nothing left to sum.
  EXPECT_EQ(s.procedure("sp_sumatoria_tipo_pago", "MARIA LOPEZ|ALMACÉN PRINCIPAL")["Rpta"], "[]");
  // With each filter empty and warehouse 0 the document is still listed, but its number column now
  // reads ANULADA.
  EXPECT_EQ(
      rows(s.call("/chatrelay/Ejecutarv2",
                  conexion("spvnt_pedidoscsvweb4",
                           "{|fecha|:||,|cliente|:||,|nrocliente|:||,|ncodalmacen|:|0|}"))["Rpta"])
          .at(1)
          .at(5),
      "ANULADA");
  // Another company's token never reads this document.
  EXPECT_EQ(s.procedure("spVNT_FACTURATICKETCSVWEB", id + "|" + id + "|", "TKPRUEBA02")["Rpta"],
            "");
}

// Sends print jobs through both forms of the procedure call and a ping through a third route, then
// reads back what was stored.
TEST_F(SandboxTest, PrintJobsAndRelayPingsAreStoredForThePrintStation) {
  long long code = rpta(s.call("/Norvek/EmitirV3", venta("8", {{"101", "1", 5}})))["NCODFACTURA"];
  // The procedure's own text form, not JSON: names stand between bars and the values have no
  // quotes.
  std::string text = "{|caccion|:mandarimprimir,|cnombreticketera|:principal1,|ncodfactura|:" +
                     std::to_string(code) + "}";
  EXPECT_TRUE(s.procedure("spvnt_imprimircsvweb", text, "20260001")["Exito"].get<bool>());
  EXPECT_TRUE(s.procedure("spvnt_imprimircsvweb",
                          "{|caccion|:cierrecaja,|cnombreticketera|:principal1,|ctexto|:Cierre de "
                          "caja : CAJA 01\nTOTAL VENTAS : 30.3, fin}",
                          "20260001")["Exito"]
                  .get<bool>());
  // Another token with the same text is refused, and the count below shows that it left no job
  // behind.
  EXPECT_FALSE(s.procedure("spvnt_imprimircsvweb", text, "99999999")["Exito"].get<bool>());
  EXPECT_TRUE(s.call("/chatrelay/Ejecutarv2", conexion("spvnt_imprimircsvweb2", text))["Exito"]
                  .get<bool>());
  EXPECT_EQ(s.call("/imprimir-ticket", {{"ticketera", "principal1"}})["ok"], true);

  json jobs = s.control("print-jobs", {{"printer", "principal1"}})["items"];
  // Three accepted calls give three jobs, in the order sent; the ping is kept in a list of its
  // own.
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0]["kind"], "mandarimprimir");
  EXPECT_EQ(jobs[0]["documentId"], code);
  EXPECT_EQ(jobs[1]["kind"], "cierrecaja");
  // The closing text holds a colon, a line break and a comma, the same marks that part the fields,
  // and must still arrive whole.
  EXPECT_EQ(jobs[1]["ctexto"], "Cierre de caja : CAJA 01\nTOTAL VENTAS : 30.3, fin");
  EXPECT_EQ(jobs[2]["kind"], "reprint");
  EXPECT_EQ(jobs[2]["tokenForm"], "second");
  EXPECT_EQ(s.control("relay-pings")["items"][0]["ticketera"], "principal1");
}

// Moves the company's working hours around the current time instead of setting a clock, so the
// test gives the same result at any hour of the day.
TEST_F(SandboxTest, WorkingHoursDecideTheSignInEvent) {
  json event = {{"codigoEmpresa", "TKDEMO0001"},
                {"codigoAlmacen", "1"},
                {"nombreAlmacen", "ALMACÉN PRINCIPAL"},
                {"usuario", "ADMIN"}};
  EXPECT_EQ(s.call("/api/eventos/login", event)["fueraDeHorario"], false);
  // A shift that starts in an hour and ends an hour later (Lima time) excludes now.
  auto hhmm = [](int minutes) {
    char buf[8];
    // The hour wraps at 24, so a time past midnight is still written as a valid one.
    std::snprintf(buf, sizeof buf, "%02d:%02d", (minutes / 60) % 24, minutes % 60);
    return std::string(buf);
  };
  int now = norvek::sandbox::lima_minutes_of_day();
  // At 22:30, minute 1350, the shift runs from 23:30 to 00:30: it crosses midnight and must still
  // exclude now. At 23:30 both ends fall on the next day, 00:30 and 01:30.
  s.control("company",
            {{"hoursOpen", hhmm((now + 60) % 1440)}, {"hoursClose", hhmm((now + 120) % 1440)}});
  EXPECT_EQ(s.call("/api/eventos/login", event)["fueraDeHorario"], true);
  // Null clears the hours, and without them the sign-in counts as inside working hours.
  s.control("company", {{"hoursOpen", nullptr}, {"hoursClose", nullptr}});
  EXPECT_EQ(s.call("/api/eventos/login", event)["fueraDeHorario"], false);
  auto events = s.control("events", {{"service", "login"}})["items"];
  // Each of the three sign-ins was stored, the one outside working hours included.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["body"]["usuario"], "ADMIN");
  EXPECT_EQ(s.call("/api/eventos/ajuste-stock", {{"codigoProducto", 101}}),
            json({{"ok", true}, {"enviados", 1}, {"fallidos", 0}}));
}

// Arms the busy answer for two emissions. Each refusal uses up one, and the third emission goes
// through without anything being reset.
TEST_F(SandboxTest, BusyAnswersUntilTheArmedCountIsSpent) {
  s.control("emission/busy", {{"count", 2}});
  for (int i = 0; i < 2; ++i) {
    json e = s.call("/Norvek/EmitirV3", venta("2", {{"101", "1", 4}}));
    EXPECT_FALSE(e["Exito"].get<bool>());
    EXPECT_NE(e["MensajeError"].get<std::string>().find("servicio de emisión está ocupado"),
              std::string::npos);
  }
  // A busy answer comes before anything is stored, so the client may repeat the sale without
  // doubling it.
  EXPECT_EQ(document_count(s), 0);
  EXPECT_TRUE(s.call("/Norvek/EmitirV3", venta("2", {{"101", "1", 4}}))["Exito"].get<bool>());
}

// With a limit of one, a second emission must be refused while the first is still being answered.
// The delay keeps the first in flight long enough to see this.
TEST_F(SandboxTest, ConcurrencyLimitRefusesWhileAnEmissionIsInFlight) {
  s.control("company", {{"emissionLimit", 1}});
  // The delay falls after the document is stored and before the answer, which is why the wait
  // below can watch the document count to know that the first emission has begun.
  s.control("fault", {{"route", "/Norvek/EmitirV3"}, {"kind", "delay"}, {"delayMs", 2500}});
  auto slow = std::async(std::launch::async, [&] {
    return s.call("/Norvek/EmitirV3", venta("2", {{"101", "1", 4}}));
  });
  while (document_count(s) == 0) std::this_thread::yield();  // the first one holds its slot now
  json busy = s.call("/Norvek/EmitirV3", venta("2", {{"101", "1", 4}}));
  EXPECT_FALSE(busy["Exito"].get<bool>());
  EXPECT_NE(busy["MensajeError"].get<std::string>().find("ocupado"), std::string::npos);
  EXPECT_TRUE(slow.get()["Exito"].get<bool>());
  // The slot is given back once the first answer has been written out, a moment after the client
  // has read it; until then the sandbox still answers busy.
  json next;
  // Allows about a second, 50 tries 20 ms apart. Each refusal on the way must be the busy one, so
  // another error cannot hide behind the retries.
  for (int i = 0; i < 50; ++i) {
    next = s.call("/Norvek/EmitirV3", venta("2", {{"101", "1", 4}}));
    if (next["Exito"].get<bool>()) break;
    EXPECT_NE(next["MensajeError"].get<std::string>().find("ocupado"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(next["Exito"].get<bool>());
  // The slow sale and the one that got through at last; the refused tries stored nothing.
  EXPECT_EQ(document_count(s), 2);
}

// The sale is stored and the connection then closed without an answer, so the client cannot tell
// whether it was made. Exactly one document and one stock movement must remain.
TEST_F(SandboxTest, DropAfterCommitLeavesExactlyOneDocument) {
  double before = stock(s, 101);
  s.control("emission/drop");
  // Uses post because call would throw on the empty body.
  auto dropped = s.post("/Norvek/EmitirV3", venta("2", {{"101", "1", 4}}).dump());
  EXPECT_EQ(dropped.status, 0);  // no answer at all
  EXPECT_EQ(document_count(s), 1);
  EXPECT_NEAR(stock(s, 101), before - 1, 1e-9);
  json next = s.call("/Norvek/EmitirV3", venta("2", {{"101", "1", 4}}));
  // The unanswered sale keeps number 1. The fault was spent on it, so this one is answered
  // normally.
  EXPECT_EQ(rpta(next)["CNUMFACTURA"], "B001-00000002");
}

// Arms two faults at once and checks that each hits only what it names and then wears off.
TEST_F(SandboxTest, StatusAndMalformedFaultsHitOnlyTheirRouteAndProcedure) {
  s.control("fault", {{"route", "/Norvek/EjecutarNorvek"},
                      {"procedure", "spVNT_UserCajacsvweb"},
                      {"kind", "status"},
                      {"status", 503},
                      {"count", 2}});
  s.control("fault", {{"route", "/Norvek/ListarFamiliasnew"}, {"kind", "malformed"}});
  // Same route but another procedure: it must pass and must not use up either of the two armed
  // failures, which the loop below still needs.
  EXPECT_EQ(
      s.post("/Norvek/EjecutarNorvek",
             R"({"token":"TKDEMO0001","procedure":"spINV_ALMACENLISTACSVWEB","parametros":"1|1|"})")
          .status,
      200);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(
        s.post("/Norvek/EjecutarNorvek",
               R"({"token":"TKDEMO0001","procedure":"spVNT_UserCajacsvweb","parametros":"1|1|"})")
            .status,
        503);
  }
  EXPECT_EQ(
      s.post("/Norvek/EjecutarNorvek",
             R"({"token":"TKDEMO0001","procedure":"spVNT_UserCajacsvweb","parametros":"1|1|"})")
          .status,
      200);
  // The fault was armed for the path without /respaldo and still hits here, so both paths count as
  // one route. No count was given, and the next request already gets a proper answer.
  auto bad = s.post("/respaldo/Norvek/ListarFamiliasnew", R"({"token":"TKDEMO0001"})");
  EXPECT_TRUE(json::parse(bad.body, nullptr, false).is_discarded());
  EXPECT_TRUE(
      json::parse(s.post("/Norvek/ListarFamiliasnew", R"({"token":"TKDEMO0001"})").body)["Exito"]
          .get<bool>());
}

// Sends broken bodies, wrong types and text full of separators to many routes. Each must be
// refused with a readable message, and the document count and the user list must come out
// unchanged.
TEST_F(SandboxTest, BadInputIsRefusedWithoutTouchingTheDatabase) {
  // The first two hold the column separator and the row separator of the row text, the latter as
  // its two UTF-8 bytes; the others hold quotes and SQL that would take effect if pasted into a
  // statement.
  const std::string evil[] = {"a|b", "x\xC2\xACy", "\"'); DROP TABLE document; --", "' OR '1'='1"};
  std::vector<std::pair<std::string, std::string>> cases = {
      {"/Norvek/EmitirV3", "{not json"},
      {"/Norvek/EmitirV3", "[1,2,3]"},
      {"/Norvek/EmitirV3", R"({"token":"TKDEMO0001"})"},
      {"/Norvek/Login", R"({"token":"TKDEMO0001","usuario":5,"password":"x","caja":"1"})"},
      {"/Norvek/EjecutarNorvek", R"({"token":"TKDEMO0001","procedure":"spVNT_ANULARVENTA"})"},
      {"/Norvek/EjecutarNorvek",
       R"({"token":"TKDEMO0001","procedure":"sp_desconocido","parametros":""})"},
      {"/Norvek/ConsultaRucDniV2",
       R"({"token":"TKDEMO0001","CNUMDOCCLIENTE":{"a":1},"CCODDOCCLIENTE":"01"})"},
      {"/ValidarStock",
       R"({"token":"STKDEMO1","NCODPERIODO":188,"NCODALMACEN":1,"NCODPRODUCTO":"abc"})"},
  };
  for (const auto& v : evil) {
    // Starts from a complete sale and spoils only the customer's name and the product code, so the
    // refusal comes from these values and not from a missing field.
    json e = venta("2", {{"101", "1", 4}});
    e["CNOMBRECLIENTE"] = v;
    e["DetalleComprobante"][0]["NCODPRODUCTO"] = v;
    cases.push_back({"/Norvek/EmitirV3", e.dump()});
    json wrong_type = venta("2", {{"101", "1", 4}});
    // Text where the total should be a number; the rest of the sale is left as it was.
    wrong_type["NTOTAL"] = v;
    cases.push_back({"/Norvek/EmitirV3", wrong_type.dump()});
    cases.push_back(
        {"/Norvek/Login",
         json{{"token", "TKDEMO0001"}, {"usuario", v}, {"password", v}, {"caja", v}}.dump()});
    cases.push_back(
        {"/Norvek/EjecutarNorvek",
         json{{"token", v}, {"procedure", "spVNT_UserCajacsvweb"}, {"parametros", "1|1|"}}.dump()});
    // The value "a|b" also shifts the parameters, since the bar inside it starts a new one.
    cases.push_back({"/Norvek/EjecutarNorvek", json{{"token", "TKDEMO0001"},
                                                    {"procedure", "spVNT_ANULARVENTA"},
                                                    {"parametros", v + "|" + v + "|prueba"}}
                                                   .dump()});
    cases.push_back({"/Norvek/EjecutarNorvek", json{{"token", "TKDEMO0001"},
                                                    {"procedure", "spVnt_obtenervendedorcaja"},
                                                    {"parametros", v + "|"}}
                                                   .dump()});
    cases.push_back({"/chatrelay/Ejecutarv2",
                     conexion("spvnt_pedidoscsvweb4", "{|fecha|:|" + v + "|}").dump()});
  }
  for (const auto& [route, body] : cases) {
    auto r = s.post(route, body);
    json e = json::parse(r.body, nullptr, false);
    // Even a 400 must carry a JSON body, because the page reads the answer as JSON.
    ASSERT_FALSE(e.is_discarded()) << route << " " << body;
    if (r.status == 400) continue;  // not JSON at all
    EXPECT_EQ(r.status, 200) << route << " " << body;
    // Bad values inside a well-formed body are refused with status 200 and Exito false, not with
    // an HTTP error.
    EXPECT_FALSE(e["Exito"].get<bool>()) << route << " " << body;
    EXPECT_FALSE(e["MensajeError"].get<std::string>().empty()) << route << " " << body;
  }
  EXPECT_EQ(s.post("/Norvek/EmitirV3", "{not json").status, 400);
  std::string huge = R"({"token":"TKDEMO0001","x":")" + std::string(2 * 1024 * 1024, 'a') + "\"}";
  // The body is a little over 2 MiB. The server may answer before reading all of it, and send
  // still picks up the answer.
  EXPECT_EQ(s.post("/Norvek/EmitirV3", huge).status, 413);
  EXPECT_EQ(document_count(s), 0);
  // The user list reads exactly as in the first test, so none of the SQL text above has altered
  // it.
  EXPECT_EQ(s.procedure("spVNT_UserCajacsvweb", "1|1|")["Rpta"],
            "NCODUSUARIO|CNOMBRE¬1|ADMIN¬2|MARIA LOPEZ¬3|JUAN PÉREZ¬");
}

// Fifty clients sell at the same moment. No number may be given twice or skipped, and each sale
// must move the stock exactly once.
TEST_F(SandboxTest, FiftyParallelEmissionsGetFiftyDistinctNumbers) {
  double before = stock(s, 101);
  std::vector<std::future<json>> sales;
  for (int i = 0; i < 50; ++i) {
    sales.push_back(std::async(std::launch::async, [&] {
      json last;
      for (int attempt = 0; attempt < 20;
           ++attempt) {  // busy answers are retried, as the page does
        // Each task tries up to 20 times and keeps its last answer, so a sale that stays refused
        // shows its message in the check below.
        last = s.call("/Norvek/EmitirV3", venta("2", {{"101", "1", 4}}));
        if (last["Exito"].get<bool>()) break;
      }
      return last;
    }));
  }
  std::set<std::string> numbers;
  for (auto& f : sales) {
    json e = f.get();
    ASSERT_TRUE(e["Exito"].get<bool>()) << e;
    numbers.insert(rpta(e)["CNUMFACTURA"].get<std::string>());
  }
  EXPECT_EQ(numbers.size(), 50u);
  // The set sorts as text, and the zero padding makes that the order of the numbers. Fifty
  // distinct numbers that end at 50 leave no gap from 1.
  EXPECT_EQ(*numbers.rbegin(), "B001-00000050");
  EXPECT_EQ(document_count(s), 50);
  // Each sale takes 1 kg, so refused tries must not have moved any stock.
  EXPECT_NEAR(stock(s, 101), before - 50, 1e-9);
}

// Turns an ordinary sale into a pre-sale and checks that it is listed but has no number, no effect
// on stock and no part in the cash closing.
TEST_F(SandboxTest, PreSaleIsListedWithoutSeriesAndMovesNoStock) {
  double before = stock(s, 101);
  json body = venta("2", {{"101", "2", 8}}, "MIXTO");
  // These fields mark the pre-sale, which goes to /Norvek/Emitir instead of EmitirV3. The null
  // warehouse and the two erased fields must be accepted there.
  body["NPEDIDO"] = 1;
  body["CESTADOFAC"] = "1";
  body["CCODVENDEDOR"] = "1";
  body["CCODALMACEN"] = nullptr;
  body["CNOMBRECLIENTE"] = "PEDRO RUIZ";
  body["CUSERCREA"] = "5|3|0";
  body.erase("CTELEFONO");
  body.erase("COBSERVACIONES2");
  json e = s.call("/Norvek/Emitir", body);
  ASSERT_TRUE(e["Exito"].get<bool>()) << e;
  long long code = rpta(e)["NCODFACTURA"];
  // Compared exactly, without a tolerance, because no movement may have touched the figure.
  EXPECT_EQ(stock(s, 101), before);
  auto list = rows(
      s.call("/chatrelay/Ejecutarv2",
             conexion("spvnt_pedidoscsvweb4",
                      "{|fecha|:||,|cliente|:|pedro|,|nrocliente|:||,|ncodalmacen|:|0|}"))["Rpta"]);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1][0], std::to_string(code));
  // The number column stays empty, since a pre-sale takes no number from a series.
  EXPECT_EQ(list[1][5], "");
  // Pre-sales are not sales of the day for the cash closing.
  EXPECT_EQ(s.procedure("sp_sumatoria_tipo_pago", "ADMIN|ALMACÉN PRINCIPAL")["Rpta"], "[]");
}

// Makes a sale first, so the reset has something to undo: the document must be gone and the
// numbering must start over.
TEST_F(SandboxTest, ResetBringsBackTheSeed) {
  s.call("/Norvek/EmitirV3", venta("2", {{"101", "1", 4}}));
  EXPECT_EQ(document_count(s), 1);
  s.control("reset");
  EXPECT_EQ(document_count(s), 0);
  // 278001 is the first document code after the seed. A reset that only deleted documents and kept
  // the count would give 278002 here.
  EXPECT_EQ(rpta(s.call("/Norvek/EmitirV3", venta("2", {{"101", "1", 4}})))["NCODFACTURA"], 278001);
}

}  // namespace

// Past sales over real HTTP: the orders list and its filters, annulment, the cash-closing sums
// and the receipt service.
#include <gtest/gtest.h>

#include <set>

#include "sandbox_client.hpp"
#include "sandbox_sales.hpp"

using nlohmann::json;
using namespace sandbox_test;

namespace {

// Googletest builds a new fixture for each test, so each one starts its own sandbox. The expected
// numbers, such as B001-00000001, and the list sizes rely on no other test's sales being there.
class SandboxPastSalesTest : public ::testing::Test {
 protected:
  RunningSandbox s;

  std::vector<std::vector<std::string>> orders(const std::string& fecha, const std::string& cliente,
                                               const std::string& nrocliente,
                                               const std::string& almacen) const {
    // An empty filter is still sent, as |cliente|:||. The sandbox reads an empty value as no
    // filter, so callers pass "" rather than leave the key out.
    std::string obs = "{|fecha|:|" + fecha + "|,|cliente|:|" + cliente + "|,|nrocliente|:|" +
                      nrocliente + "|,|ncodalmacen|:|" + almacen + "|}";
    json answer = s.call("/chatrelay/Ejecutarv2", conexion("spvnt_pedidoscsvweb4", obs));
    // EXPECT rather than ASSERT, because ASSERT_* returns without a value and can't be used in a
    // function that returns one. After a failure here the answer is still read.
    EXPECT_TRUE(answer["Exito"].get<bool>()) << answer;
    return rows(answer["Rpta"]);
  }

  // The code comes back as text because it is next pasted into pipe parameters or compared with
  // the first column of the list, both of which are text.
  std::string emit(const json& body) const {
    json answer = s.call("/Norvek/EmitirV3", body);
    EXPECT_TRUE(answer["Exito"].get<bool>()) << answer;
    return std::to_string(rpta(answer)["NCODFACTURA"].get<long long>());
  }

  // Seller and warehouse go by name here, while a sale carries their codes. No day is sent: the
  // sandbox takes the current one, which is why a sale moved to another date drops out.
  json closing(const std::string& seller, const std::string& warehouse) const {
    json answer = s.procedure("sp_sumatoria_tipo_pago", seller + "|" + warehouse);
    EXPECT_TRUE(answer["Exito"].get<bool>()) << answer;
    return rpta(answer);
  }
};

std::set<std::string> codes(const std::vector<std::vector<std::string>>& list) {
  std::set<std::string> out;
  // Row 0 is the heading, so codes start at 1. An empty list gives an empty set, and the set makes
  // the comparison independent of row order.
  for (std::size_t i = 1; i < list.size(); ++i) out.insert(list[i][0]);
  return out;
}

TEST_F(SandboxPastSalesTest, OrdersAreFilteredByLimaDayWarehouseCustomerNumberAndName) {
  const json pedro = {{"CCODCLIENTE", 1},
                      {"CNOMBRECLIENTE", "PEDRO RUIZ"},
                      {"CNUMDOCCLIENTE", "41234567"},
                      {"CCODALMACEN", "2"}};
  // The default customer of venta() is CLIENTES VARIOS in warehouse 1, so this sale and the next
  // differ in name, number and warehouse, and a single filter can tell them apart.
  std::string varios = emit(venta("2", {{"101", "1", 4}}));
  std::string pedro_w2 = emit(venta("2", {{"102", "1", 5}}, "EFECTIVO", pedro));
  // 22:30 in Lima is already the next day in UTC, and 23:59:59 the day before.
  std::string late = emit(venta("8", {{"101", "1", 4}}));
  std::string eve = emit(venta("8", {{"101", "1", 4}}));
  // The control takes UTC and Lima is five hours behind: 03:30 on the 11th is 22:30 on the 10th,
  // and 04:59:59 on the 10th is 23:59:59 on the 9th. One second more would put the second sale on
  // the 10th too.
  s.control("document/date", {{"id", late}, {"fecha", "2024-03-11 03:30:00"}});
  s.control("document/date", {{"id", eve}, {"fecha", "2024-03-10 04:59:59"}});

  struct Case {
    const char *fecha, *cliente, *nrocliente, *almacen;
    std::set<std::string> expected;
  };
  // Warehouse "0" and "" both mean any warehouse, and "4123" shows that part of a customer number
  // is enough. The "varios" case shows that filters add up: the name matches a sale, but that sale
  // is in warehouse 1. As a pattern, "%" would match both of today's sales.
  const std::vector<Case> cases = {
      {"2024-03-10", "", "", "0", {late}},
      {"2024-03-11", "", "", "0", {}},
      {"2024-03-09", "", "", "0", {eve}},
      {"", "", "", "0", {varios, pedro_w2}},  // no date: today in Lima
      {"", "", "", "", {varios, pedro_w2}},
      {"", "", "", "1", {varios}},
      {"", "", "", "2", {pedro_w2}},
      {"", "pedro", "", "0", {pedro_w2}},
      {"", "", "41234567", "0", {pedro_w2}},
      {"", "", "4123", "0", {pedro_w2}},
      {"", "varios", "", "2", {}},
      {"", "%", "", "0", {}},  // the name is text, not a pattern
  };
  for (const auto& c : cases) {
    // Names the failing case, since the same assertion line runs for all of them.
    SCOPED_TRACE(std::string(c.fecha) + "/" + c.cliente + "/" + c.nrocliente + "/" + c.almacen);
    EXPECT_EQ(codes(orders(c.fecha, c.cliente, c.nrocliente, c.almacen)), c.expected);
  }

  auto list = orders("2024-03-10", "", "", "0");
  // The heading plus the one sale of that Lima day. It is an ASSERT because the lines below index
  // into the list.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], (std::vector<std::string>{"CODIGO", "FECHA", "NOMBRE CLIENTE", "DIRECCION",
                                               "NTOTAL", "COMPROBANTE", "URLWS"}));
  // The stored 03:30 UTC is shown in Lima time.
  EXPECT_EQ(list[1][1], "2024-03-10 22:30:00");
  // Kind "8" numbers in series T001. This sale was the first of that kind, and moving its date
  // left its number alone.
  EXPECT_EQ(list[1][5], "T001-00000001");
  EXPECT_EQ(list[1][6], "http://127.0.0.1:" + std::to_string(s.port()) + "/recibos");

  // A malformed date is refused instead of being read as no date, which would list today's sales.
  // The last value starts with a good date, so the whole text has to match.
  for (const char* bad : {"10/03/2024", "2024-3-10", "2024-03-10' OR 1=1 --"}) {
    json answer = s.call(
        "/chatrelay/Ejecutarv2",
        conexion("spvnt_pedidoscsvweb4", std::string("{|fecha|:|") + bad +
                                             "|,|cliente|:||,|nrocliente|:||,|ncodalmacen|:|0|}"));
    EXPECT_FALSE(answer["Exito"].get<bool>()) << bad;
  }
}

TEST_F(SandboxPastSalesTest,
       AnnulmentGivesStockBackWithItsKardexAndLeavesTheSaleListedWithoutSeries) {
  // Stock is compared with this first reading, so the test doesn't depend on the amount the demo
  // data starts with.
  double rice = stock(s, 101);
  // Sells product 102, so it leaves the stock of 101 alone and gives the list and the closing a
  // sale that stands.
  std::string kept = emit(venta("2", {{"102", "1", 5}}));
  // 3 bags of 250 g and 1 kg: both come back to the base product.
  std::string id = emit(venta("2", {{"413", "3", 3.60}, {"101", "1", 4.0}}));
  // 3 x 0.25 + 1 = 1.75 leaves the base product.
  EXPECT_NEAR(stock(s, 101), rice - 1.75, 1e-9);

  json answer = s.procedure("spVNT_ANULARVENTA", id + "|CAJERO01|prueba");
  ASSERT_TRUE(answer["Exito"].get<bool>()) << answer;
  EXPECT_NEAR(stock(s, 101), rice, 1e-9);

  json doc = s.control("document", {{"id", id}})["document"];
  EXPECT_TRUE(doc["annulled"].get<bool>());
  std::vector<json> sales, returns;
  // Whatever is not a VENTA counts as a return here. The exact movement name is checked in the
  // loop below.
  for (const auto& k : doc["kardex"]) {
    (k["CMOVIMIENTO"] == "VENTA" ? sales : returns).push_back(k);
  }
  ASSERT_EQ(sales.size(), 2u);
  ASSERT_EQ(returns.size(), 2u);
  // Returns are expected in the order of the sale's lines, so entry i gives back what entry i took
  // out: 0.75 first, then 1.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(returns[i]["CMOVIMIENTO"], "ANULACION VENTA");
    EXPECT_EQ(returns[i]["NCODPRODUCTOBASE"], 101);
    EXPECT_DOUBLE_EQ(returns[i]["NINGRESO"].get<double>(), sales[i]["NSALIDA"].get<double>());
    EXPECT_DOUBLE_EQ(returns[i]["NSALIDA"].get<double>(), 0);
    EXPECT_NEAR(
        returns[i]["NSTOCKACTUAL"].get<double>() - returns[i]["NSTOCKANTERIOR"].get<double>(),
        sales[i]["NSALIDA"].get<double>(), 1e-9);
  }
  // The last return must end at the stock from before the sale, which shows that the running
  // balances link up.
  EXPECT_NEAR(returns[1]["NSTOCKACTUAL"].get<double>(), rice, 1e-9);

  // Listed, but without a series: the page counts only the sale that still stands.
  auto list = orders("", "", "", "0");
  // The heading and two sales, in the order they were issued.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1][0], kept);
  EXPECT_EQ(list[1][5], "B001-00000001");
  EXPECT_EQ(list[2][0], id);
  EXPECT_EQ(list[2][5], "ANULADA");
  // Only the 5.00 of the kept sale is summed; the annulled 7.60 is left out.
  EXPECT_EQ(closing("MARIA LOPEZ", "ALMACÉN PRINCIPAL"),
            json::parse(R"([{"tipopago":"EFECTIVO","total":"5.00"}])"));

  // Refusals change nothing: a second annulment, another company's cashier, an unknown code.
  for (const auto& [params, token] :
       std::vector<std::pair<std::string, std::string>>{{id + "|CAJERO01|prueba", "TKDEMO0001"},
                                                        {kept + "|CAJEROP1|prueba", "TKPRUEBA02"},
                                                        {"999999|CAJERO01|prueba", "TKDEMO0001"},
                                                        {"abc|CAJERO01|prueba", "TKDEMO0001"}}) {
    EXPECT_FALSE(s.procedure("spVNT_ANULARVENTA", params, token)["Exito"].get<bool>()) << params;
  }
  // Two sale entries and two returns. A second annulment that went through would make six and put
  // 1.75 too much in stock.
  EXPECT_EQ(s.control("document", {{"id", id}})["document"]["kardex"].size(), 4u);
  EXPECT_FALSE(s.control("document", {{"id", kept}})["document"]["annulled"].get<bool>());
  EXPECT_NEAR(stock(s, 101), rice, 1e-9);
}

TEST_F(SandboxPastSalesTest, ClosingSumsTheDaysPaymentsOfOneSellerAndWarehouseByTheirParts) {
  // YAPE 20 + EFECTIVO 15.50 for 35.50, then a plain cash sale.
  json mixed = venta("2", {{"101", "2", 35.50}}, "MIXTO");
  // venta() wrote a single part, MIXTO with the full total. The closing sums by the parts in this
  // member, so a mixed payment has to replace it with parts that add up to 35.50.
  mixed["CUSERCREA"] = "YAPE:20.00|EFECTIVO:15.50";
  emit(mixed);
  emit(venta("8", {{"102", "1", 10.10}}));
  // Not in this closing: another seller, another warehouse, another day, a pre-sale.
  json other_seller = venta("2", {{"101", "1", 7}}, "YAPE");
  other_seller["CCODVENDEDOR"] = "3";
  emit(other_seller);
  emit(venta("2", {{"101", "1", 9}}, "PLIN", {{"CCODALMACEN", "2"}}));
  std::string yesterday = emit(venta("2", {{"101", "1", 11}}));
  s.control("document/date", {{"id", yesterday}, {"fecha", "2024-03-10 12:00:00"}});
  json presale = venta("2", {{"101", "1", 13}});
  // A pre-sale differs in its order mark, its state and its empty payment parts, and it goes to
  // Emitir instead of EmitirV3.
  presale["NPEDIDO"] = 1;
  presale["CESTADOFAC"] = "1";
  presale["CUSERCREA"] = "||";
  ASSERT_TRUE(s.call("/Norvek/Emitir", presale)["Exito"].get<bool>());

  // EFECTIVO is 15.50 + 10.10 = 25.60 across two kinds of document. Array comparison is ordered,
  // so YAPE must come first, and totals are text with two decimals.
  EXPECT_EQ(closing("MARIA LOPEZ", "ALMACÉN PRINCIPAL"),
            json::parse(R"([{"tipopago":"YAPE","total":"20.00"},
                            {"tipopago":"EFECTIVO","total":"25.60"}])"));
  EXPECT_EQ(closing("MARIA LOPEZ", "ALMACÉN SECUNDARIO"),
            json::parse(R"([{"tipopago":"PLIN","total":"9.00"}])"));
  // An unknown seller is a success with nothing to sum, while the empty seller below is refused.
  EXPECT_EQ(closing("NADIE", "ALMACÉN PRINCIPAL"), json::array());
  EXPECT_FALSE(s.procedure("sp_sumatoria_tipo_pago", "|ALMACÉN PRINCIPAL")["Exito"].get<bool>());
  // Another company's token never sums this company's sales.
  EXPECT_EQ(
      rpta(s.procedure("sp_sumatoria_tipo_pago", "MARIA LOPEZ|ALMACÉN PRINCIPAL", "TKPRUEBA02")),
      json::array());
}

TEST_F(SandboxPastSalesTest, ReceiptServiceStoresWhatItWasAskedToSend) {
  struct Case {
    // Kept as json so that a case can send the phone as text or as a number.
    json telefono;
    int status;
  };
  // Nine digits pass in either form. Eight, ten, or nine characters with a letter are refused.
  const std::vector<Case> cases = {{"987654321", 200},
                                   {987654322, 200},
                                   {"98765432", 400},
                                   {"9876543210", 400},
                                   {"98765432a", 400}};
  for (const auto& c : cases) {
    json body = {{"telefono", c.telefono},
                 {"comprobante", "B001-00000045"},
                 {"nombrecliente", "bodegademo"}};
    auto answer = s.post("/recibos/enviar-comprobante-dinamico", body.dump());
    EXPECT_EQ(answer.status, c.status) << c.telefono;
    EXPECT_TRUE(json::parse(answer.body)["msg"].is_string());
  }
  json items = s.control("events", {{"service", "receipt"}})["items"];
  // Refused requests are recorded as well, in the order sent, so there are five events and not
  // two.
  ASSERT_EQ(items.size(), cases.size());
  EXPECT_EQ(
      items[0]["body"],
      json::parse(
          R"({"telefono":"987654321","comprobante":"B001-00000045","nombrecliente":"bodegademo"})"));
  // The body is stored as received: a phone sent as a number is still a number, and text with the
  // same digits would not compare equal.
  EXPECT_EQ(items[1]["body"]["telefono"], 987654322);
}

}  // namespace

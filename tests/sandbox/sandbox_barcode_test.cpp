// Barcode lookups over real HTTP: every seeded EAN-13, and the codes with letters and with
// characters that mean something in an address.
#include <gtest/gtest.h>

#include <cstdio>

#include "sandbox_client.hpp"

using nlohmann::json;
using sandbox_test::RunningSandbox;

namespace {

std::string ean13(const std::string& twelve) {
  int sum = 0;
  for (std::size_t i = 0; i < twelve.size(); ++i) sum += (twelve[i] - '0') * (i % 2 ? 3 : 1);
  return twelve + std::to_string((10 - sum % 10) % 10);
}

std::string percent_encoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

json lookup(const RunningSandbox& s, const std::string& query_value,
            const std::string& token = "TKDEMO0001") {
  auto r =
      s.post("/Norvek/BuscarCodBar?codbar=" + query_value + "&ncodempresa=1&Token=" + token, "");
  EXPECT_EQ(r.status, 200) << r.body;
  json envelope = json::parse(r.body);
  EXPECT_TRUE(envelope["Exito"].get<bool>()) << r.body;
  return json::parse(envelope["Rpta"].get<std::string>());
}

}  // namespace

TEST(SandboxBarcodeTest, EverySeededProductIsFoundByItsCode) {
  RunningSandbox s;
  json lists = json::parse(
      s.call("/Norvek/ListasDePrecionew", {{"token", "TKDEMO0001"}, {"NCODFAMILIA", 0}})["Rpta"]
          .get<std::string>());
  const json& retail = lists[0];
  ASSERT_EQ(retail["CNOMLISTAPRECIO"], "POR MENOR");
  int looked_up = 0;
  for (const auto& p : retail["ListaPrecioDets"]) {
    const std::string name = p["CPRODUCTODESC"];
    // Rooms and the delivery service are sold from their cards only.
    if (name.find("HABITACI") == 0 || name.find("SERVICIO") == 0) continue;
    char twelve[16];
    std::snprintf(twelve, sizeof twelve, "775%09lld", p["NCODPRODUCTO"].get<long long>());
    json found = lookup(s, ean13(twelve));
    EXPECT_EQ(found, json({{"NCODPRODUCTO", p["NCODPRODUCTO"]},
                           {"CPRODUCTODESC", p["CPRODUCTODESC"]},
                           {"NPRECIO", p["NPRECIO"]}}))
        << twelve;
    ++looked_up;
  }
  EXPECT_GT(looked_up, 100);
}

TEST(SandboxBarcodeTest, CodesWithLettersAndAddressCharactersArriveWhole) {
  RunningSandbox s;
  for (const auto& [code, product] : std::vector<std::pair<std::string, int>>{
           {"LECHE-ENT 1L", 110}, {"P&G#12+3", 120}, {"AB+CD 500", 130}, {"NV-0042X", 140}}) {
    EXPECT_EQ(lookup(s, percent_encoded(code))["NCODPRODUCTO"], product) << code;
  }
  // Pasted unencoded, the same codes are cut or changed on the way and find nothing.
  EXPECT_EQ(lookup(s, "P&G#12+3"), json::object());
  EXPECT_EQ(lookup(s, "AB+CD%20500"), json::object()) << "a '+' in a query means a space";
  EXPECT_EQ(lookup(s, "AB%2BCD+500")["NCODPRODUCTO"], 130);
  // Codes belong to their company.
  EXPECT_EQ(lookup(s, percent_encoded("NV-0042X"), "TKPRUEBA02"), json::object());
}

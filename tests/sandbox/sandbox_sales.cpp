/*
 * Builds request bodies for the sandbox tests and reads the answers back. A test makes a sale with
 * venta() or an executor call with conexion(), adjusts members of the returned json where its case
 * differs, and posts it through the running sandbox. Answers carry their payload as text in Rpta:
 * rpta() reads it when it is JSON, rows() when it is delimited text. stock() and document_count()
 * ask the sandbox's control side instead, so tests can check effects apart from the answers.
 * Nothing here keeps state between calls.
 */
#include "sandbox_sales.hpp"

#include <cmath>

namespace sandbox_test {

using nlohmann::json;

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be private to its own source file.
const json kConnection = {{"CKEY", "DEMO"},
                          {"CBD", "ZGVtby1iZC1kZXNjcmlwdG9yLXNhbmRib3gtMDAwMDAw"},
                          {"CCONTRASENIA", "ZGVtby1wYXNzd29yZC0wMDAw"},
                          {"CUSERCREA", "ZGVtby11c2VyLWRlc2NyaXB0b3Itc2FuZGJveC0wMDAw"},
                          {"CLOCALHOST", "ZGVtby1zZXJ2ZXItZGVzY3JpcHRvci1zYW5kYm94LTAw"}};

json venta(const std::string& kind, std::vector<std::tuple<std::string, std::string, double>> lines,
           const std::string& pago, json customer) {
  double total = 0;
  json detalle = json::array();
  int item = 0;
  for (auto& [code, qty, line_total] : lines) {
    // The sale total is the sum of the line totals. Quantity and the fixed unit value play no part
    // in it, so a test can pick any amounts.
    total += line_total;
    // Quantity goes out as the text given, and the line total with six decimals: 3.6 becomes
    // "3.600000".
    detalle.push_back({{"NITEM", ++item},
                       {"NCODPRODUCTO", code},
                       {"CPRODUCTODESC", "PRODUCTO"},
                       {"NCANTIDAD", qty},
                       {"NVENTATOTAL", std::to_string(line_total)},
                       {"NVAL_UNI", "1.00"}});
  }
  // Removes binary noise from the sum: 0.1 + 0.2 would otherwise go out as 0.30000000000000004.
  total = std::round(total * 100) / 100;
  // The payment defaults to one part for the whole sale, such as EFECTIVO:5.000000, fully paid and
  // without change. A test that changes the total or splits the payment must also replace the
  // members derived from them.
  json body = {
      {"token", "TKDEMO0001"},
      {"CCONEXION", "string"},
      {"NCODEMPRESA", 1},
      {"CTELEFONO", ""},
      {"NPEDIDO", "0"},
      {"CDIRECCION", "AV. LOS PINOS 123"},
      {"CCODDOCUMENTOIMP", kind},
      {"CCODCLIENTE", 3},
      {"CNOMBRECLIENTE", "CLIENTES VARIOS"},
      {"CCODDOCCLIENTE", "01"},
      {"CNUMDOCCLIENTE", "88888888"},
      {"CCODVENDEDOR", "2"},
      {"CCODALMACEN", "1"},
      {"NTOTAL", total},
      {"CESTADOFAC", "3"},
      {"NMONTOPAGADO", total},
      {"NMONTOPENDIENTE", 0},
      {"COBSERVACIONES", pago},
      {"CUSERCREA", pago + ":" + std::to_string(total)},
      {"CLOCALHOST", "principal1"},
      {"COBSERVACIONES2", ""},
      {"DetalleComprobante", detalle},
      {"PagoCabs",
       json::array(
           {{{"NPAGOTOTAL", total}, {"NMONTOVENTA", total}, {"NVUELTO", 0}, {"NCAJA", "1"}}})}};
  // The default is null, and update() throws on anything but an object. Members are replaced
  // whole, and ones not in the body are added.
  if (customer.is_object()) body.update(customer);
  return body;
}

json conexion(const std::string& procedure, const std::string& obs) {
  // Works on a copy, so the shared connection record stays as it is.
  json body = kConnection;
  body["CPROCEDURE"] = procedure;
  body["COBSERVACIONES"] = obs;
  return body;
}

// Rpta is JSON held as text inside the envelope, hence the second parse. It throws if the member
// is missing, is not text or does not parse, so it can't read row answers.
json rpta(const json& envelope) { return json::parse(envelope.at("Rpta").get<std::string>()); }

double stock(const RunningSandbox& s, int product, int warehouse) {
  return s.control("stock", {{"product", product}, {"warehouse", warehouse}})["stock"];
}

int document_count(const RunningSandbox& s) { return s.control("documents")["count"]; }

std::vector<std::vector<std::string>> rows(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  // The separator takes two bytes in UTF-8, so the scan moves on by sep.size() and not by one.
  const std::string sep = "\xC2\xAC";
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find(sep, pos);
    std::string row = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!row.empty()) {
      std::vector<std::string> cols;
      std::size_t c = 0;
      // The column after the last bar is kept even when empty, so "x|" gives two columns and
      // positions stay aligned with the heading.
      while (true) {
        auto bar = row.find('|', c);
        cols.push_back(row.substr(c, bar == std::string::npos ? std::string::npos : bar - c));
        if (bar == std::string::npos) break;
        c = bar + 1;
      }
      out.push_back(cols);
    }
    if (end == std::string::npos) break;
    pos = end + sep.size();
  }
  return out;
}

}  // namespace sandbox_test

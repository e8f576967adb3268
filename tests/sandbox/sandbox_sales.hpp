// Sales as the point of sale sends them and readers of the sandbox's answers, shared by the
// sandbox tests.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "sandbox_client.hpp"

namespace sandbox_test {

// The demo company's connection record (the second executor form).
extern const nlohmann::json kConnection;

// An EmitirV3 body with lines of {code, quantity, line total}; `customer` overrides members.
nlohmann::json venta(const std::string& kind,
                     std::vector<std::tuple<std::string, std::string, double>> lines,
                     const std::string& pago = "EFECTIVO", nlohmann::json customer = nullptr);
// A second-form executor body.
nlohmann::json conexion(const std::string& procedure, const std::string& obs);
// The envelope's Rpta read as JSON.
nlohmann::json rpta(const nlohmann::json& envelope);
double stock(const RunningSandbox& s, int product, int warehouse = 1);
int document_count(const RunningSandbox& s);
// Row text split into rows ("¬") and columns ("|"), blank rows dropped.
std::vector<std::vector<std::string>> rows(const std::string& text);

}  // namespace sandbox_test

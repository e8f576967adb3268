// Helpers shared by the handlers.
#pragma once

#include "app.hpp"
#include "store/company_store.hpp"

namespace norvek::sandbox::handlers {

constexpr const char* kInvalidToken = "Token no válido o empresa no encontrada.";

// Company named by the body's "token"; refuses with the usual message otherwise.
Company company_by_token(App& app, const std::string& token);
std::string company_host(const Request& req);  // "http://127.0.0.1:PORT" as the caller sees us

}  // namespace norvek::sandbox::handlers

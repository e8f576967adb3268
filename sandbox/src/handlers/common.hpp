// Helpers shared by the handlers.
#pragma once

#include <optional>
#include <string>

#include "app.hpp"
#include "store/company_store.hpp"

namespace norvek::sandbox::handlers {

constexpr const char* kInvalidToken = "Token no válido o empresa no encontrada.";

// Company named by the body's "token"; refuses with the usual message otherwise.
Company company_by_token(App& app, const std::string& token);
std::string company_host(const Request& req);  // "http://127.0.0.1:PORT" as the caller sees us

// Stored files: the download address of a stored name, and the stored name a percent-encoded
// path piece names (nullopt for anything but a plain name: no separators, no leading dot).
std::string file_address(const Request& req, const std::string& name);
std::optional<std::string> decoded_file_name(const std::string& encoded);

}  // namespace norvek::sandbox::handlers

// Salted, stretched password hashes for the sandbox's users (never kept in the clear).
#pragma once

#include <string>

namespace norvek::sandbox {

std::string sha256Hex(const std::string& data);
// "pbkdf2-sha256$<iterations>$<salt>$<hex>"
std::string hashPassword(const std::string& password, const std::string& salt);
bool verifyPassword(const std::string& password, const std::string& stored);

}  // namespace norvek::sandbox

// Salted, stretched password hashes for the sandbox's users (never kept in the clear):
// PBKDF2-HMAC-SHA256 from OpenSSL.
#pragma once

#include <string>

namespace norvek::sandbox {

// "pbkdf2-sha256$<iterations>$<salt>$<hex of 32 bytes>"
std::string hash_password(const std::string& password, const std::string& salt);
bool verify_password(const std::string& password, const std::string& stored);

}  // namespace norvek::sandbox

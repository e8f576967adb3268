/*
 * Derives a digest from a password and salt and packs it, with everything needed to repeat the
 * work, into one text record separated by "$". Checking a password splits that record, derives
 * again with the salt and iteration count found in it, and compares the hex forms.
 */
#include "password.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "common/encoding.hpp"

namespace norvek::sandbox {
namespace {
// Used for new records only; verify_password takes the count from the record, so changing this
// leaves existing hashes valid.
constexpr int kIterations = 4000;
using Digest = std::array<unsigned char, 32>;

std::optional<Digest> pbkdf2(const std::string& password, const std::string& salt, int iterations) {
  Digest out{};
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(out.size()), out.data()) != 1) {
    return std::nullopt;
  }
  return out;
}

std::string hex(const Digest& d) {
  return encoding::hex_encode({reinterpret_cast<const char*>(d.data()), d.size()});
}
}  // namespace

// The salt must not contain "$", since verify_password splits on it and expects exactly four
// fields.
std::string hash_password(const std::string& password, const std::string& salt) {
  auto digest = pbkdf2(password, salt, kIterations);
  if (!digest) throw std::runtime_error("PBKDF2 failed");
  return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + salt + "$" + hex(*digest);
}

bool verify_password(const std::string& password, const std::string& stored) {
  std::vector<std::string> parts;
  std::stringstream in(stored);
  std::string part;
  while (std::getline(in, part, '$')) parts.push_back(part);
  if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
  int iterations = std::atoi(parts[1].c_str());
  // atoi gives 0 for text that is not a number, which is refused here; the upper bound limits the
  // work a stored record can demand.
  if (iterations <= 0 || iterations > 1000000) return false;
  auto digest = pbkdf2(password, parts[2], iterations);
  if (!digest) return false;
  std::string computed = hex(*digest);
  // CRYPTO_memcmp reads the same length from both sides, so the sizes must match first. Its
  // running time does not depend on where the bytes differ.
  if (computed.size() != parts[3].size()) return false;
  return CRYPTO_memcmp(computed.data(), parts[3].data(), computed.size()) == 0;
}

}  // namespace norvek::sandbox

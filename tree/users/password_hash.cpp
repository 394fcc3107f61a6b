/*
 * Derives a PBKDF2-HMAC-SHA-256 hash from a password and a salt, checks a password against such a
 * hash, and converts hashes to and from their stored text. Making a hash draws a salt and hands
 * over to the variant with a given salt; checking runs that same variant with the stored salt and
 * count, then compares. Functions that give out a TPasswordHash clear it first and fill it only on
 * full success.
 */
#include "tree/users/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

template <size_t N>
void AppendHex(std::string& out, const std::array<uint8_t, N>& bytes) {
  for (uint8_t b : bytes) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 15]);
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case is not the stored form
}

// Writes bytes as it goes, so a bad digit late in the text leaves out partly filled;
// PasswordHashFromText therefore reads into a local hash.
template <size_t N>
bool ReadHex(std::string_view text, std::array<uint8_t, N>& out) {
  if (text.size() != 2 * N) return false;
  for (size_t i = 0; i < N; ++i) {
    const int hi = HexValue(text[2 * i]);
    const int lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = uint8_t(hi << 4 | lo);
  }
  return true;
}

// Decimal without sign or leading zero, within the iteration bounds.
bool ReadIterations(std::string_view text, uint32_t& out) {
  // Seven digits are enough for the upper bound of 1000000 and keep n at or below 9999999, so it
  // cannot overflow.
  if (text.empty() || text.size() > 7 || text[0] == '0') return false;
  uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + uint32_t(c - '0');
  }
  if (n < kPasswordIterationsMin || n > kPasswordIterationsMax) return false;
  out = n;
  return true;
}

}  // namespace

bool PasswordIsAcceptable(std::string_view password) {
  return password.size() <= kPasswordMaxLength && password.find('\0') == std::string_view::npos;
}

bool PasswordHashMakeWithSalt(std::string_view password,
                              const std::array<uint8_t, kPasswordSaltSize>& salt,
                              uint32_t iterations, TPasswordHash& out) {
  out = TPasswordHash{};
  // Only zero and the upper bound are refused here; the lower bound applies when a stored text is
  // read.
  if (iterations == 0 || iterations > kPasswordIterationsMax) return false;
  if (!PasswordIsAcceptable(password)) return false;
  TPasswordHash h;
  h.Iterations = iterations;
  h.Salt = salt;
  if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), h.Salt.data(), int(h.Salt.size()),
                        int(iterations), EVP_sha256(), int(h.Hash.size()), h.Hash.data()) != 1) {
    return false;
  }
  out = h;
  return true;
}

bool PasswordHashMake(std::string_view password, TPasswordHash& out, uint32_t iterations) {
  out = TPasswordHash{};
  std::array<uint8_t, kPasswordSaltSize> salt{};
  if (RAND_bytes(salt.data(), int(salt.size())) != 1) return false;
  return PasswordHashMakeWithSalt(password, salt, iterations, out);
}

bool PasswordHashCheck(const TPasswordHash& hash, std::string_view password) {
  if (!hash.Valid()) return false;
  TPasswordHash probe;
  if (!PasswordHashMakeWithSalt(password, hash.Salt, hash.Iterations, probe)) return false;
  return CRYPTO_memcmp(probe.Hash.data(), hash.Hash.data(), hash.Hash.size()) == 0;
}

std::string PasswordHashToText(const TPasswordHash& hash) {
  if (!hash.Valid()) return {};
  // With the default count the text is 15 prefix characters, 5 digits, '$', 32 salt digits, '$'
  // and 64 hash digits: 118.
  std::string out(kPasswordHashPrefix);
  out += std::to_string(hash.Iterations);
  out += '$';
  AppendHex(out, hash.Salt);
  out += '$';
  AppendHex(out, hash.Hash);
  return out;
}

bool PasswordHashLooksStored(std::string_view text) {
  return text.substr(0, kPasswordHashPrefix.size()) == kPasswordHashPrefix;
}

bool PasswordHashFromText(std::string_view text, TPasswordHash& out) {
  out = TPasswordHash{};
  if (!PasswordHashLooksStored(text)) return false;
  std::string_view rest = text.substr(kPasswordHashPrefix.size());
  // The prefix already ends in '$', so d1 closes the count and d2 the salt. A third '$' would land
  // in the hash part, where ReadHex refuses it.
  const size_t d1 = rest.find('$');
  if (d1 == std::string_view::npos) return false;
  const size_t d2 = rest.find('$', d1 + 1);
  if (d2 == std::string_view::npos) return false;
  TPasswordHash h;
  if (!ReadIterations(rest.substr(0, d1), h.Iterations)) return false;
  if (!ReadHex(rest.substr(d1 + 1, d2 - d1 - 1), h.Salt)) return false;
  if (!ReadHex(rest.substr(d2 + 1), h.Hash)) return false;
  out = h;
  return true;
}

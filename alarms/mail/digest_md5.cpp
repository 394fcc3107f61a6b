/*
 * Answers a DIGEST-MD5 challenge as pure text work: directives are looked up one at a time, hashed
 * with the user, password and client nonce, and the result is put together as a new directive
 * list. No state is kept between calls, so the client nonce is made first and passed in. An empty
 * string stands for an absent directive, an unsuitable challenge or a failed random source.
 */
#include "alarms/mail/digest_md5.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "kernel/lib/crypto.h"

namespace {

// A challenge holds a few short directives; anything longer is not read.
constexpr size_t kChallengeMax = 2048;

std::string Hex(std::string_view bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // Without the cast, a byte above 127 in a signed char would give a negative index.
    out.push_back(kHex[static_cast<uint8_t>(c) >> 4]);
    out.push_back(kHex[static_cast<uint8_t>(c) & 15]);
  }
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A quoted text's characters, the escapes undone.
std::string Quoted(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

std::string QuotedFor(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::string DigestMd5Directive(std::string_view challenge, std::string_view name) {
  challenge = challenge.substr(0, kChallengeMax);
  size_t at = 0;
  while (at < challenge.size()) {
    while (at < challenge.size() && (challenge[at] == ',' || challenge[at] == ' ')) ++at;
    const size_t eq = challenge.find('=', at);
    if (eq == std::string_view::npos) return {};
    const std::string_view key = challenge.substr(at, eq - at);
    at = eq + 1;
    std::string value;
    if (at < challenge.size() && challenge[at] == '"') {
      size_t end = at + 1;
      while (end < challenge.size() && challenge[end] != '"') end += challenge[end] == '\\' ? 2 : 1;
      // Stepping two characters over an escape can pass the end when the text stops at a
      // backslash.
      end = std::min(end, challenge.size());
      value = Quoted(challenge.substr(at + 1, end - at - 1));
      at = end + 1;
    } else {
      const size_t end = std::min(challenge.find(',', at), challenge.size());
      value = std::string(challenge.substr(at, end - at));
      at = end;
    }
    // The first directive of the name wins; one present with an empty value looks the same as an
    // absent one.
    if (SameName(key, name)) return value;
  }
  return {};
}

std::string DigestMd5Response(std::string_view challenge, std::string_view user,
                              std::string_view password, std::string_view digest_uri,
                              std::string_view cnonce) {
  const std::string nonce = DigestMd5Directive(challenge, "nonce");
  const std::string realm = DigestMd5Directive(challenge, "realm");
  const std::string qop = DigestMd5Directive(challenge, "qop");
  if (nonce.empty()) return {};
  // The added commas make "auth" match as a whole item only: "auth-int,auth" passes, "auth-conf"
  // does not. A challenge without qop is answered as "auth".
  if (!qop.empty() && ("," + qop + ",").find(",auth,") == std::string::npos) return {};
  constexpr std::string_view kNc = "00000001";
  // The inner digest enters a1 as raw bytes, while the digests of a1 and a2 enter the last hash as
  // hexadecimal text.
  const std::string a1 = Md5Str(std::string(user) + ":" + realm + ":" + std::string(password)) +
                         ":" + nonce + ":" + std::string(cnonce);
  const std::string a2 = "AUTHENTICATE:" + std::string(digest_uri);
  const std::string response =
      Hex(Md5Str(Hex(Md5Str(a1)) + ":" + nonce + ":" + std::string(kNc) + ":" +
                 std::string(cnonce) + ":auth:" + Hex(Md5Str(a2))));
  std::string out;
  if (SameName(DigestMd5Directive(challenge, "charset"), "utf-8")) out += "charset=utf-8,";
  // Escapes belong to the written form only; the hashes above took the plain values.
  out += "username=\"" + QuotedFor(user) + "\",";
  if (!realm.empty()) out += "realm=\"" + QuotedFor(realm) + "\",";
  out += "nonce=\"" + QuotedFor(nonce) + "\",nc=" + std::string(kNc) + ",cnonce=\"" +
         std::string(cnonce) + "\",digest-uri=\"" + std::string(digest_uri) +
         "\",response=" + response + ",qop=auth";
  return out;
}

std::string DigestMd5Cnonce() {
  uint8_t bytes[16] = {};
  // On failure the buffer may still be all zeros, which must not go out as a nonce.
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  return Hex(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

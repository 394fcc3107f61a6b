// JSON string contents and UTF-8 texts arrive from browsers and JSON
// services. The decoders must stay within their input and their short-text
// bounds, and the escapes the station writes must be valid JSON content that
// decodes back to the text.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/encodings.h"

namespace {

// No raw control character, and every backslash starts a JSON escape.
bool IsJsonContent(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c < 32) return false;
    if (c != '\\') continue;
    if (i + 1 >= s.size()) return false;
    const char e = s[++i];
    if (e == 'u') {
      if (i + 4 >= s.size()) return false;
      for (size_t k = 1; k <= 4; ++k) {
        if (!std::isxdigit(static_cast<unsigned char>(s[i + k]))) return false;
      }
      i += 4;
    } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (StrUnescapeJson(text).size() > 255) std::abort();
  if (StrUtf8ToAnsi(text).size() > 255) std::abort();
  const std::string utf8 = StrAnsiToUtf8(text);
  if (utf8.size() > 255) std::abort();

  const std::string short_text(text.substr(0, 40));
  const std::string escaped = StrEscapeJson(short_text);
  const std::string full = StrEscapeJsonFull(short_text);
  if (!IsJsonContent(escaped) || !IsJsonContent(full)) std::abort();
  for (const char c : full) {
    if (static_cast<uint8_t>(c) >= 128) std::abort();
  }
  // CR is written as "\n", so it comes back as LF.
  std::string expected = short_text;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == '\r') {
      if (i + 1 < expected.size() && expected[i + 1] == '\n') {
        expected.erase(i, 1);
      } else {
        expected[i] = '\n';
      }
    }
  }
  if (StrUnescapeJson(escaped) != expected) std::abort();
  if (StrUnescapeJson(full) != short_text) std::abort();
  if (StrEscapeJson(text).size() > 255 || StrEscapeJsonFull(text).size() > 255) std::abort();
  return 0;
}

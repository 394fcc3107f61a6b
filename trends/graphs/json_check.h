// A bounded check of JSON text (RFC 8259): the grapher's preparations are
// stored as received and written back into answers as they are, so only
// well-formed JSON is taken. Refused: nesting deeper than max_depth, texts
// longer than max_bytes, raw control characters in strings, unknown
// escapes and invalid UTF-8 (escaped lone surrogates pass, as JSON allows).
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr size_t kJsonCheckMaxDepth = 64;
inline constexpr size_t kJsonCheckMaxBytes = 1u << 20;

// True when the text is one JSON value (blanks around it allowed).
bool JsonTextValid(std::string_view text, size_t max_depth = kJsonCheckMaxDepth,
                   size_t max_bytes = kJsonCheckMaxBytes);

// Changing the label and comment of a stored container without repacking it:
// the tagged side fields are rebuilt with the two texts, the body offset and
// the CRC-32 follow, and every other byte (header stamps, other tags, the
// encrypted body) stays as it was. The result is read back before it is
// handed out, so a caller never stores a container that does not open.
#pragma once

#include <cstdint>
#include <string_view>

class TBuffer;

// Largest texts the two tags carry.
inline constexpr uint32_t kVZ4LabelMax = 63;
inline constexpr uint32_t kVZ4CommentMax = 255;

enum class TVZ4RetagResult : uint8_t {
  kOk = 0,
  kNotContainer,  // not a tagged "Z4" container (older plain ones included)
  kDamaged,       // CRC, header or tags do not hold together, or it does not unpack
  kTooLong,       // a text longer than its tag allows
  kFailed,        // memory, encryption, or the result did not read back
};

// Builds into out the container `source` with tag 4 (label) and tag 1
// (comment) set to the texts (an empty text removes its tag), encrypted as
// the station writes them. out is changed only on kOk. Tags are read and
// written under the default container key.
TVZ4RetagResult VZ4RewriteTextTags(const TBuffer& source, std::string_view label,
                                   std::string_view comment, TBuffer& out);

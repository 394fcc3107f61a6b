/*
 * Gives a packed container new label and comment tags while its encrypted body is copied byte for
 * byte. VZ4RewriteTextTags checks a private copy of the source (magic, length, offsets, CRC),
 * unpacks the source once for a reference body, then joins header, kept tags, new tags and old
 * body. Offsets and CRC refer to the bytes with the byte-30 exchange undone, so Exchange runs
 * before they are read and again after the new CRC is in place. The result goes to the caller only
 * after its body and texts compare equal.
 */
#include "kernel/lib/vz4_retag.h"

#include <memory>
#include <string>
#include <utility>

#include "kernel/lib/buffer.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/vz4.h"

namespace {

// One head byte and a 4-byte length stand before the data of each tag: 1 + 4 = 5.
constexpr uint32_t kTagHead = 5;
constexpr uint32_t kCrcBytes = 4;
// The 16-bit field at byte 20 counts from here: a value of 18 puts the first tag at byte 36.
constexpr uint32_t kTagsStartBase = 18;
constexpr uint8_t kTagNumberMask = 0x7F;

// The cast through uint8_t stops a byte such as 0xF0 from being widened with its sign. The caller
// must ensure that four bytes exist at this position.
uint32_t LE32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= uint32_t(uint8_t(s[at + i])) << (8 * i);
  return v;
}

// Overwrites in place, so the string must already reach past the four bytes.
void PutLE32At(std::string& s, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) s[at + i] = char(uint8_t(v >> (8 * i)));
}

// The byte-30 exchange is its own inverse.
void Exchange(std::string& s) {
  if (s.size() >= kVZ4GuardMinLength) std::swap(s[kVZ4GuardOffset], s.back());
}

// The tag heads and data the station writes for the two texts.
bool EncodeTextTags(std::string_view label, std::string_view comment, std::string& tags) {
  std::unique_ptr<TVZ4> maker = CreateVZ4From(nullptr);
  if (maker == nullptr) return false;
  if (!label.empty() && !maker->SetTagText(kVZ4TagLabel, label, true)) return false;
  if (!comment.empty() && !maker->SetTagText(kVZ4TagComment, comment, true)) return false;
  // View points into maker, so the bytes are copied out before maker goes. Without any tag set
  // this may be null, which yields no text tags.
  const TBuffer* side = maker->SideFields();
  tags.assign(side != nullptr ? side->View() : std::string_view());
  return true;
}

// Masking drops the encrypted mark: 0x84 & 0x7F is 4, so a label is recognised whether it was
// stored plain or encrypted.
bool IsTextTag(uint8_t head) {
  const uint8_t n = head & kTagNumberMask;
  return n == kVZ4TagLabel || n == kVZ4TagComment;
}

// The body of the container, decrypted; false when it does not unpack.
bool UnpackedBody(const TBuffer& bytes, std::string& body) {
  std::unique_ptr<TVZ4> c = CreateVZ4From(&bytes);
  if (c == nullptr || !c->Unpack()) return false;
  body.assign(c->View());
  return true;
}

}  // namespace

TVZ4RetagResult VZ4RewriteTextTags(const TBuffer& source, std::string_view label,
                                   std::string_view comment, TBuffer& out) {
  if (label.size() > kVZ4LabelMax || comment.size() > kVZ4CommentMax)
    return TVZ4RetagResult::kTooLong;
  std::string bytes(source.View());
  if (bytes.size() < 2 || bytes[0] != 'Z' || bytes[1] != '4')
    return TVZ4RetagResult::kNotContainer;
  if (bytes.size() < kVZ4HeaderSize + kCrcBytes) return TVZ4RetagResult::kDamaged;
  Exchange(bytes);
  const uint32_t n = uint32_t(bytes.size());
  const uint32_t body_offset = LE32(bytes, 14);
  // Older plain containers have no tags to carry the texts.
  if (body_offset < kVZ4HeaderSize) return TVZ4RetagResult::kNotContainer;
  if (body_offset > n - kCrcBytes) return TVZ4RetagResult::kDamaged;
  // The CRC is stored as computed, low byte first, so running it over content and stored CRC
  // together ends at 0.
  if (Crc32Update(kCrc32Start, bytes.data(), n) != 0) return TVZ4RetagResult::kDamaged;
  const uint32_t tags_begin =
      kTagsStartBase + (uint32_t(uint8_t(bytes[20])) | uint32_t(uint8_t(bytes[21])) << 8);
  // With tags_begin no larger than body_offset, the unsigned subtractions in the tag walk cannot
  // wrap.
  if (tags_begin < kVZ4HeaderSize || tags_begin > body_offset) return TVZ4RetagResult::kDamaged;

  // The old container must open whole before anything is built from it.
  std::string old_body;
  if (!UnpackedBody(source, old_body)) return TVZ4RetagResult::kDamaged;

  // Other tags are kept as they are, in their order; the texts come last.
  std::string tags;
  uint32_t pos = tags_begin;
  while (body_offset - pos >= kTagHead) {
    const uint32_t length = LE32(bytes, pos + 1);
    // Compared with the room left instead of adding to pos, so a huge length cannot overflow and
    // pos never passes body_offset.
    if (length > body_offset - pos - kTagHead) return TVZ4RetagResult::kDamaged;
    if (!IsTextTag(uint8_t(bytes[pos]))) tags.append(bytes, pos, kTagHead + length);
    pos += kTagHead + length;
  }
  // One to four leftover bytes are too few for a tag head.
  if (pos != body_offset) return TVZ4RetagResult::kDamaged;
  std::string text_tags;
  if (!EncodeTextTags(label, comment, text_tags)) return TVZ4RetagResult::kFailed;
  tags += text_tags;

  std::string next;
  next.reserve(n + tags.size());
  next.append(bytes, 0, tags_begin);
  next += tags;
  next.append(bytes, body_offset, n - kCrcBytes - body_offset);
  if (uint64_t(next.size()) + kCrcBytes > UINT32_MAX) return TVZ4RetagResult::kFailed;
  // The offset must be patched before the CRC is taken, since the CRC covers it.
  PutLE32At(next, 14, uint32_t(tags_begin + tags.size()));
  const uint32_t crc = Crc32Update(kCrc32Start, next.data(), next.size());
  next.resize(next.size() + kCrcBytes);
  PutLE32At(next, next.size() - kCrcBytes, crc);
  Exchange(next);

  // Read the result back as any reader will: whole, same body, new texts.
  TBuffer result;
  if (!result.AppendBytes(next.data(), uint32_t(next.size()))) return TVZ4RetagResult::kFailed;
  std::string new_body;
  if (!UnpackedBody(result, new_body) || new_body != old_body) return TVZ4RetagResult::kFailed;
  std::unique_ptr<TVZ4> check = CreateVZ4From(&result);
  if (check == nullptr) return TVZ4RetagResult::kFailed;
  std::string got_label, got_comment;
  // The return values are not tested because a removed tag is not found; the comparison below
  // decides.
  check->GetTagText(kVZ4TagLabel, got_label, kVZ4LabelMax);
  check->GetTagText(kVZ4TagComment, got_comment, kVZ4CommentMax);
  if (got_label != label || got_comment != comment) return TVZ4RetagResult::kFailed;
  out.SwapData(&result);
  return TVZ4RetagResult::kOk;
}

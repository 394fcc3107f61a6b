/*
 * Writes and reads the tagged lines and Base64 blocks the service exchanges. The writers append
 * straight to the caller's buffer, so the order of calls is the order of the reply, and the caller
 * must pair each opening with its closing. The readers search a buffer from its start and cut out
 * what lies between two marks. DecodeData64Block chains two of them: ExtractTagBlock cuts the
 * posted buffer down to the coded text, then Base64Loose turns that into bytes.
 */
#include "web/service/service_tags.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"

std::string WsKeyword(uint32_t list, int n) { return std::string(GetDictTextField(list, n)); }

void WriteTag(TBuffer& out, std::string_view keyword, bool closing) {
  out.AppendStr(closing ? "</" : "<");
  out.AppendStr(keyword);
  out.AppendStr(">\r\n");
}

void WriteKeywordTag(TBuffer& out, uint32_t list, int n, bool closing) {
  WriteTag(out, WsKeyword(list, n), closing);
}

void WriteFieldOpen(TBuffer& out, std::string_view name) {
  out.AppendStr("<!");
  out.AppendStr(name);
  out.AppendByte('\t');
}

void WriteFieldClose(TBuffer& out) { out.AppendStr(">\r\n"); }

void WriteField(TBuffer& out, std::string_view name, std::string_view value) {
  WriteFieldOpen(out, name);
  std::string clean(value);
  std::replace_if(clean.begin(), clean.end(), [](char c) { return c == '\r' || c == '\n' || c == '>'; },
                  ' ');
  out.AppendStr(clean);
  WriteFieldClose(out);
}

bool ExtractTagBlock(TBuffer& source, std::string_view tag, TBuffer* destination, bool move) {
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  uint32_t start = 0, end = 0;
  if (!source.FindStr(open, 0, false, start)) return false;
  const uint32_t inner = start + uint32_t(open.size());
  if (!source.FindStr(close, inner, false, end)) return false;
  if (destination == nullptr) return true;
  if (destination == &source) {
    // The tail goes first, since cutting the front would shift end. In "x<A>keep</A>y" inner is 4
    // and end is 8: cutting from 8 leaves "x<A>keep", and cutting the first 4 leaves "keep".
    source.DeleteRange(end, source.Count(), true);
    source.DeleteRange(0, inner, true);
    return true;
  }
  // Cleared only once both tags are found, so a failed search leaves the old content in place.
  destination->Clear();
  destination->AppendStr(source.View().substr(inner, end - inner));
  if (move) source.DeleteRange(start, end + uint32_t(close.size()), true);
  return true;
}

std::string ReadTaggedField(const TBuffer& buffer, std::string_view name, size_t max) {
  uint32_t at = 0, stop = 0;
  const std::string head = "<!" + std::string(name);
  if (!buffer.FindStr(head, 0, false, at)) return {};
  const uint32_t from = at + uint32_t(head.size());
  if (!buffer.FindStr(">", from, true, stop)) return {};
  return std::string(buffer.View().substr(from, std::min<size_t>(stop - from, max)));
}

std::string Base64Standard(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  char group[4];
  for (size_t left = bytes.size(); left != 0; left -= std::min<size_t>(left, 3), p += 3) {
    // A short last group reads its missing bytes as 0 and is padded with "=".
    const int count = int(std::min<size_t>(left, 3));
    Encode3(p, count, kCodingBase64, group);
    // A group of count bytes fills count + 1 characters: 1 byte takes two "=", 2 bytes take one, 3
    // take none.
    for (int k = count + 1; k < 4; ++k) group[k] = '=';
    out.append(group, 4);
  }
  return out;
}

std::string Base64Loose(std::string_view text) {
  std::string chars;
  chars.reserve(text.size());
  // Line breaks go first so that groups of 4 run across lines.
  for (char c : text)
    if (c != '\r' && c != '\n') chars.push_back(c);
  std::string out;
  out.reserve(chars.size() / 4 * 3 + 3);
  uint8_t bytes[3];
  for (size_t at = 0; at < chars.size(); at += 4) {
    const int count = int(std::min<size_t>(4, chars.size() - at));
    const int n = Decode4(chars.data() + at, count, kCodingBase64, bytes);
    // A negative count adds nothing; cast without the clamp, it would become a huge length.
    out.append(reinterpret_cast<const char*>(bytes), size_t(std::max(n, 0)));
  }
  return out;
}

void WriteBlobData64(TBuffer& out, const TBuffer* value) {
  WriteKeywordTag(out, kTextWsObjects, 4, false);
  WriteKeywordTag(out, kTextWsSections, 5, false);
  if (value != nullptr && value->Count() != 0) {
    out.AppendStr(Base64Standard(value->View()));
    // The closing tag follows the text directly, on the same line.
    out.AppendStr("</" + WsKeyword(kTextWsSections, 5) + ">\r\n");
  } else {
    WriteKeywordTag(out, kTextWsSections, 5, true);
  }
  WriteKeywordTag(out, kTextWsObjects, 4, true);
}

std::unique_ptr<TBuffer> DecodeData64Block(TBuffer& posted) {
  // The caller's buffer is the destination too, so it is left holding only the block's inside. An
  // empty block gives an empty buffer, not null.
  if (!ExtractTagBlock(posted, WsKeyword(kTextWsSections, 5), &posted, false)) return nullptr;
  const std::string bytes = Base64Loose(posted.View());
  auto out = std::make_unique<TBuffer>();
  out->AppendStr(bytes);
  return out;
}

#include "web/server/http_coding.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "kernel/lib/link_params.h"
#include "kernel/lib/text_ops.h"

namespace {

constexpr uint32_t kInflateWindow = 16384;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The q-value of one list entry's parameters ("q=0.5"), 1 without one. Only
// whether it is zero matters: "0", "0.", "0.000" are; a malformed value is
// taken as zero, so a coding is never forced on a client that said no.
bool PositiveQ(std::string_view params) {
  while (!params.empty()) {
    const size_t semi = params.find(';');
    std::string_view param = Trimmed(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
    if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q')) continue;
    param = Trimmed(param.substr(1));
    if (param.empty() || param[0] != '=') continue;
    const std::string_view value = Trimmed(param.substr(1));
    if (value.empty() || (value[0] != '0' && value[0] != '1')) return false;
    if (value[0] == '1') return true;
    return value.find_first_of("123456789") != std::string_view::npos;
  }
  return true;
}

// "x-gzip" is the older name of "gzip".
std::string_view Canonical(std::string_view coding) {
  return StrSameText(coding, "x-gzip") ? std::string_view("gzip") : coding;
}

}  // namespace

bool AcceptsCoding(std::string_view accept_encoding, std::string_view coding) {
  coding = Canonical(coding);
  int named = -1;  // -1 not named, else 0/1 its q-value's verdict
  int any = -1;
  while (!accept_encoding.empty()) {
    const size_t comma = accept_encoding.find(',');
    const std::string_view entry = accept_encoding.substr(0, comma);
    accept_encoding = comma == std::string_view::npos ? std::string_view{}
                                                      : accept_encoding.substr(comma + 1);
    const size_t semi = entry.find(';');
    const std::string_view name = Trimmed(entry.substr(0, semi));
    const bool positive =
        PositiveQ(semi == std::string_view::npos ? std::string_view{} : entry.substr(semi + 1));
    if (StrSameText(Canonical(name), coding)) {
      named = named == 0 ? 0 : positive;  // a refusal anywhere stands
    } else if (name == "*") {
      any = any == 0 ? 0 : positive;
    }
  }
  if (named >= 0) return named == 1;
  return any == 1;
}

std::string_view CodingName(int32_t encoding_code) {
  switch (encoding_code) {
    case kContentEncodingGzip: return "gzip";
    case kContentEncodingDeflate: return "deflate";
    default: return {};
  }
}

bool DecodeBody(TBuffer& body, int32_t encoding_code, uint32_t reserve_front, uint32_t max) {
  const bool gzip = encoding_code == kContentEncodingGzip;
  if (!gzip && encoding_code != kContentEncodingDeflate) return false;
  // A gzip member ends with its decoded size (modulo 2^32): the block is
  // sized once from it, within the cap; a wrong hint only costs growth.
  uint32_t hint = 0;
  const uint32_t n = body.Count();
  if (gzip && n >= 18) {
    const uint8_t* t = body.Data() + n - 4;
    hint = uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
  }
  TBuffer out(0, 65536);
  const uint64_t room = uint64_t{std::min(hint, max)} + reserve_front;
  if (room != 0 && !out.Reserve(int32_t(std::min<uint64_t>(room, INT32_MAX)))) return false;

  z_stream z{};
  if (inflateInit2(&z, gzip ? 15 + 16 : 15) != Z_OK) return false;
  z.next_in = body.Data();
  z.avail_in = n;
  uint8_t window[kInflateWindow];
  bool ok = n != 0;
  while (ok) {
    z.next_out = window;
    z.avail_out = sizeof window;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const uint32_t made = uint32_t(sizeof window - z.avail_out);
    if (uint64_t{out.Count()} + made > max || !out.AppendBytes(window, made)) ok = false;
    if (!ok) break;
    if (rc == Z_STREAM_END) {
      // gzip allows several members one after the other.
      if (z.avail_in == 0) break;
      if (!gzip || inflateReset(&z) != Z_OK) ok = false;
      continue;
    }
    // Z_BUF_ERROR with input left over cannot happen with a fresh window;
    // without input it means the stream was cut short.
    if (rc != Z_OK) ok = false;
  }
  inflateEnd(&z);
  if (!ok) return false;
  body.SwapData(&out);
  return true;
}

namespace {

struct TDecoded {
  int32_t Code = 0;
  std::string In;
  std::string Out;
};

// The decodings kept, replaced in turn.
struct TDecodeCache {
  TDecoded Entries[kHttpDecodeCacheEntries];
  size_t Next = 0;
};

TDecodeCache& DecodeCache() {
  static TDecodeCache cache;
  return cache;
}

}  // namespace

bool DecodeBodyCached(TBuffer& body, int32_t encoding_code, uint32_t reserve_front) {
  const std::string_view in = body.View();
  TDecodeCache& cache = DecodeCache();
  for (const TDecoded& e : cache.Entries) {
    if (e.Code != encoding_code || e.In.size() != in.size() || e.In != in) continue;
    TBuffer out(0, 0);
    const uint64_t room = uint64_t{e.Out.size()} + reserve_front;
    if ((room != 0 && !out.Reserve(int32_t(room))) ||
        !out.AppendBytes(e.Out.data(), uint32_t(e.Out.size()))) {
      return false;
    }
    body.SwapData(&out);
    return true;
  }
  const bool keep = in.size() <= kHttpDecodeCacheIn;
  std::string kept_in = keep ? std::string(in) : std::string();
  if (!DecodeBody(body, encoding_code, reserve_front)) return false;
  if (keep && body.Count() <= kHttpDecodeCacheOut) {
    TDecoded& e = cache.Entries[cache.Next];
    cache.Next = (cache.Next + 1) % kHttpDecodeCacheEntries;
    e.Code = encoding_code;
    e.In = std::move(kept_in);
    e.Out.assign(body.View());
  }
  return true;
}

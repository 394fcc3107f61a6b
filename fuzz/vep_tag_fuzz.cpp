// VEP records arrive from remote units over the network. The reader must
// stay within the stream, answer "incomplete" without moving when the record
// is cut short, always make progress otherwise, and keep every field within
// its width. A record the station writes must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vep_record.h"

namespace {

// Bytes 1..15 stand for pieces of the record text, so that the fuzzer reaches
// whole records quickly; every other byte stands for itself.
constexpr std::string_view kPieces[] = {
    "",         "<VEP",     " CMD=\"", " ID=\"", " ST=\"", " ARG=\"", " DATA=\"", "\"",
    "/>",       "|B|\"/>", "|H|\"/>", "|N|\"/>", "|R|\"/>", "PTSyn",  "\r",       "4",
};

std::string Expand(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] > 0 && data[i] < 16) {
      text += kPieces[data[i]];
    } else {
      text.push_back(static_cast<char>(data[i]));
    }
  }
  return text;
}

void ReadAll(std::string_view bytes);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadAll(std::string_view(reinterpret_cast<const char*>(data), size));
  ReadAll(Expand(data, size));
  return 0;
}

namespace {

void ReadAll(std::string_view bytes) {
  const size_t size = bytes.size();
  TBuffer stream;
  TBuffer payload;
  if (!stream.AppendStr(bytes)) return;
  VepRecord r;
  r.Data = &payload;
  for (int guard = 0; guard < 10000; ++guard) {
    const uint32_t before = stream.Position();
    const TBuffer::TVepParse result = stream.ParseVepTag(r);
    if (r.ID.size() > kVepIdMax || r.St.size() > kVepStMax || r.Arg.size() > kVepArgMax ||
        r.Cmd > kVepCmdMax || r.Coding > kVepCodingBase64 || payload.Count() > size) {
      std::abort();
    }
    if (result == TBuffer::TVepParse::kIncomplete) {
      if (stream.Position() != before) std::abort();
      break;
    }
    if (result == TBuffer::TVepParse::kFailed) {
      if (stream.Position() != stream.Count()) std::abort();
      break;
    }
    if (stream.Position() <= before) std::abort();  // a record always moves on

    // Written again, the record reads back the same.
    if (r.ID.empty() || r.Coding == kVepCodingR) continue;
    TBuffer again;
    TBuffer copy;
    VepRecord back;
    back.Data = &copy;
    if (!again.AppendVepTag(r) || again.ParseVepTag(back) != TBuffer::TVepParse::kDone) {
      std::abort();
    }
    if (back.ID != r.ID || back.Cmd != r.Cmd || !copy.SameData(&payload)) std::abort();
  }
}

}  // namespace

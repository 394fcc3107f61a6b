// A publication's push text from a peer: taken apart line by line and field
// by field, each kind column read. Nothing reads past its bytes, the counts
// stay within their bounds, and a header we write reads back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/vop/vop_push_text.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TVOPKindColumn kind;
  if (VOPKindColumnParse(text.substr(0, 32), kind)) Check(kind.Type <= 7);

  TVOPPushText read;
  if (VOPReadPushText(text, read)) {
    Check(read.Lines.size() <= kVOPPushLinesMax);
    size_t bytes = read.Identity.size() + read.Login.size();
    for (const auto& line : read.Lines) {
      Check(!line.empty() && line.size() <= kVOPPushFieldsMax);
      for (const auto& field : line) bytes += field.size();
      if (line.size() > 3) VOPKindColumnParse(line[3], kind);
    }
    Check(bytes <= size);
  }

  // The identity as the header carries it: no control character, 63 at most.
  const std::string identity = VOPBlankControls(text.substr(0, 80));
  const std::string header = VOPPushHeaderLine(identity, "", 3600, false);
  Check(VOPReadPushText(header, read) && read.Lines.empty());
  Check(read.Identity.size() <= 63 && read.Identity.find('\t') == std::string::npos);
  return 0;
}

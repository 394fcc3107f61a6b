// The data centre's replies to the administration's exchange object: the
// status of a chunk reply, its parameter text (name, total, offset, time
// stamp) and a planned command's body. The readers must stay within their
// input, give a code of the server's table, never a negative size, and
// keep the command's texts within their 255 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/admin/admin_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (AdminReplyCode(text) > 16) std::abort();
  const TAdminChunkHeader h = AdminReadChunkHeader(text);
  if (h.Total < 0 || h.Offset < 0 || h.StampMs < 0 || h.Name.size() > 255) std::abort();
  const int64_t stamp = AdminStampFromText(text);
  if (stamp != 0 && (text.size() != 14 && text.size() != 18)) std::abort();
  TAdminCommand command;
  if (AdminReadCommandBody(text, command)) {
    if (command.Code < 0 || command.Code > 14) std::abort();
    if (command.Source.size() > 255 || command.Destination.size() > 255 ||
        command.Option.size() > 255) {
      std::abort();
    }
  }
  return 0;
}

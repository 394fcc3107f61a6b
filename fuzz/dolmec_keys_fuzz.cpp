// The Dolmec panel's input: key codes among any bytes, in receptions of any
// size, through the key reader and a session on a screen-less line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminals/text/dolmec_protocol.h"
#include "terminals/text/dolmec_session.h"

namespace {

class TNullLine : public TDolmecLine {
 public:
  void Deliver(std::string& output) override { output.clear(); }
  void CloseSession(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TDolmecKeyReader reader;
  size_t at = 0;
  // The first byte of each chunk says how long the chunk is.
  while (at < bytes.size()) {
    const size_t n = 1 + static_cast<uint8_t>(bytes[at]) % 16;
    reader.Append(bytes.substr(at, n));
    at += n;
    TDolmecKey key;
    while (reader.Next(key)) {
      if (key.Digit > 9) __builtin_trap();
    }
    if (reader.Pending() > kDolmecInputMax) __builtin_trap();
  }
  TNullLine line;
  TDolmecSession session(line);
  session.Open(nullptr);
  session.Receive(bytes);
  session.Close();
  return 0;
}

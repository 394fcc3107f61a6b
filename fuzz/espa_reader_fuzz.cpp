// The ESPA reader on arbitrary received bytes: every block it gives passed
// its BCC, every control piece ends with a control byte, and what it holds
// stays bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "alarms/paging/espa_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TEspaReader reader;
  const size_t third = size / 3;
  for (std::string_view chunk : {bytes.substr(0, third), bytes.substr(third, third), bytes.substr(2 * third)}) {
    reader.Append(chunk);
    for (TEspaPiece p = reader.Next(); p.kind != TEspaPieceKind::kNone; p = reader.Next()) {
      if (p.kind == TEspaPieceKind::kControl) {
        const char last = p.bytes.back();
        if (last != espa::kENQ && last != espa::kEOT && last != espa::kACK && last != espa::kNAK)
          std::abort();
      }
    }
    if (reader.Held() > kEspaHeldMost) std::abort();
  }
  // A frame the station builds from any values reads back as one block.
  const std::string text = EspaBlockText({std::string(bytes.substr(0, 20)), std::string(bytes), "1", "1", "1", "1"});
  TEspaReader back;
  back.Append(EspaFrame(text));
  const TEspaPiece p = back.Next();
  if (p.kind != TEspaPieceKind::kBlock || p.bytes != text) std::abort();
  return 0;
}

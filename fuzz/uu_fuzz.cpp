// uu/XX groups, hex texts and GSM 7-bit septets arrive from mail, device
// lines and GSM modems. Every decoder must stay within its input and its
// short-text bound, and what the station codes must decode back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/encodings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // uu and XX groups over the whole input, as a line decoder would walk it.
  for (const TGroupCoding kind : {kCodingUu, kCodingXx}) {
    for (size_t i = 0; i < size; i += 4) {
      const int n = static_cast<int>(size - i < 4 ? size - i : 4);
      uint8_t out[3];
      const int valid = Decode4(text.data() + i, n, kind, out);
      const int valid_blank = Decode4Blank(text.data() + i, n, kind, out);
      if (valid < 0 || valid > 3 || valid_blank < 0 || valid_blank > 3) std::abort();
    }
    // Coding then decoding gives the bytes back.
    for (size_t i = 0; i + 3 <= size && i < 30; i += 3) {
      char group[4];
      uint8_t back[3];
      Encode3(data + i, 3, kind, group);
      if (Decode4(group, 4, kind, back) != 3 || std::memcmp(back, data + i, 3) != 0) std::abort();
    }
  }

  // Hex texts.
  if (HexTextToBytes(text).size() > 255) std::abort();
  uint8_t fixed[16];
  HexTextToBytesN(fixed, text);
  const std::string short_bytes(text.substr(0, 120));
  if (HexTextToBytes(BytesToHexText(short_bytes, false)) != short_bytes) std::abort();
  TBuffer hex;
  if (hex.AppendBytes(data, static_cast<uint32_t>(size)) && size > 0) {
    if (!hex.HexDecode() || hex.Count() != size / 2) std::abort();
  }

  // GSM 7-bit: octets from the modem, then codes to text.
  const std::string septets = Gsm7Unpack(text);
  if (septets.size() > 255) std::abort();
  for (const char c : septets) {
    if (static_cast<uint8_t>(c) > 127) std::abort();
  }
  if (Gsm7ToAnsi(text).size() > 255 || AnsiToGsm7(text).size() > 255) std::abort();
  std::string codes(text.substr(0, 200));
  for (char& c : codes) c = static_cast<char>(c & 0x7F);
  const std::string again = Gsm7Unpack(Gsm7Pack(codes));
  if (again.substr(0, codes.size()) != codes) std::abort();
  return 0;
}

// Text lines of the remote-site protocol arrive from serial and TCP links in
// pieces of any size; name=value stores, header lines and tab records come
// from files and peers; encrypted bodies come from files. None of them may
// read past their bytes, and each reader keeps its stated shape.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Feeds the input in pieces and cuts every line out of the stream.
void CutLines(const uint8_t* data, size_t size) {
  TBuffer stream(0, 64);
  size_t at = 0;
  while (at < size) {
    const size_t piece = 1 + data[at] % 37;
    const size_t n = piece < size - at ? piece : size - at;
    Check(stream.AppendBytes(data + at, static_cast<uint32_t>(n)));
    at += n;
    std::unique_ptr<TBuffer> line;
    bool error = false;
    uint8_t terminator = 0;
    for (int guard = 0; guard < 10000; ++guard) {
      const uint32_t before = stream.Count();
      const bool ok = stream.ExtractTextLine(line, error, terminator, guard % 2 == 0);
      Check(stream.Count() <= before);
      if (!ok) {
        Check(line == nullptr);
        if (stream.Count() == before) break;
        continue;
      }
      // A line: at least two bytes and its terminator, nothing but line bytes.
      Check(line != nullptr && line->Count() >= 3);
      const uint8_t last = line->Data()[line->Count() - 1] & 0x7F;
      Check(last == 3 || last == 13);
      Check(terminator == last);
      for (uint32_t i = 0; i + 1 < line->Count(); ++i) {
        const uint8_t b = line->Data()[i] & 0x7F;
        Check(b >= 32 || b == 9 || b == 2);
      }
      const std::string raw(line->View());
      if (line->CheckTextFrame()) {
        Check(line->Count() + 2 <= raw.size());
        std::string station;
        if (line->TakeStationField("STATION", station)) Check(station.size() <= 255);
        std::string field;
        for (int32_t k = 1; k <= 3; ++k) line->GetFieldUnescaped(k, 9, field);
      } else {
        Check(raw == line->View());  // a refused line is left as it came
      }
    }
  }
}

void ReadRecords(std::string_view text) {
  TBuffer b;
  Check(b.SetStr(text));
  bool tab = false;
  std::string name, value;
  uint32_t fields = 0;
  while (b.ReadTabNameValue(tab, name, value, 19, 63)) {
    Check(name.size() <= 19 && value.size() <= 63);
    Check(++fields <= text.size());
  }
  std::string out;
  b.GetTabField(3, tab, out);
  b.GetHeaderValue("Content-Length", out, 20);
  Check(out.size() <= 20);
  b.GetValue("Port", "80", out);
  Check(out.find('=') == std::string::npos);
  // Setting a value and reading it back gives the value, whatever the rest.
  if (b.SetValue("Port", "8080")) {
    Check(b.GetValueInt("port", 0) == 8080);
    Check(b.DeleteValue("PORT"));
    b.GetValue("port", "none", out);
    Check(out == "none");
  }
}

void DecryptBody(const uint8_t* data, size_t size) {
  if (size < 1) return;
  TBuffer b;
  Check(b.AppendBytes(data + 1, static_cast<uint32_t>(size - 1)));
  const uint32_t before = b.Count();
  const std::string key(1 + data[0] % 40, 'k');
  if (b.Decrypt(key, nullptr)) {
    Check(b.Count() + 4 <= before);
  } else {
    Check(b.Count() == before && b.View() == std::string_view(
                                                 reinterpret_cast<const char*>(data + 1), before));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  CutLines(data, size);
  ReadRecords(std::string_view(reinterpret_cast<const char*>(data), size));
  DecryptBody(data, size);
  return 0;
}

// VidUZ lines from a peer: the stream is cut line by line (in pieces of any
// size, with parity bits), each line checked, its station field and request
// number taken and its status read. Whatever arrives, nothing reads past its
// bytes, the stream only shrinks, and a payload framed by us reads back as
// it was sent.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "remote/viduz/viduz_frame.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CutStream(const uint8_t* data, size_t size) {
  TBuffer stream;
  size_t at = 0;
  while (at < size) {
    const size_t n = std::min<size_t>(1 + data[at] % 29, size - at);
    Check(stream.AppendBytes(data + at, static_cast<uint32_t>(n)));
    at += n;
    stream.StripParity();
    for (int guard = 0; guard < 100000; ++guard) {
      const uint32_t before = stream.Count();
      TVidUZLine line;
      const TVidUZCut cut = VidUZCutLine(stream, line);
      Check(stream.Count() <= before);
      if (cut == TVidUZCut::kWait || cut == TVidUZCut::kGarbage) break;
      if (cut == TVidUZCut::kLine) {
        Check(!line.Payload.empty());
        VidUZTakeHeader(line, guard % 2 == 0 ? "STATION" : "");
        Check(line.Station.size() <= kVidUZStationMax);
        Check(line.Number >= kVidUZNoNumber);
        Check(VidUZLineResult(line) <= kVidUZTokenIncorrect);
        for (int32_t k = 0; k < 4; ++k) (void)line.Field(k);
      }
    }
    if (stream.Count() > kVidUZStreamMax) stream.Clear();
  }
}

// Our own framing of a payload made of the input reads back as the folded
// payload with its closing TAB.
void RoundTrip(const uint8_t* data, size_t size) {
  std::string payload;
  for (size_t i = 0; i < size && payload.size() < 512; ++i) {
    const uint8_t b = data[i];
    if (b == 9 || b >= 32) payload += char(b);
  }
  if (payload.empty() || payload.find_first_not_of(' ') == std::string::npos) return;
  TBuffer b;
  Check(b.SetStr(payload));
  VidUZFold(b);
  const std::string folded(b.View());
  TVidUZFraming f;
  f.WakeUp = size % 2 == 0;
  f.EvenParity = size % 3 == 0;
  f.Number = size % 5 == 0 ? int32_t(size % 50001) : kVidUZNoNumber;
  Check(VidUZFrameLine(b, f));
  b.StripParity();
  TVidUZLine line;
  Check(VidUZCutLine(b, line) == TVidUZCut::kLine);
  VidUZTakeHeader(line, "");
  // A payload that itself looks like a station field or a number is taken
  // apart the same way by every receiver; only plain payloads compare.
  if (folded[0] != '"' && folded[0] != '*' && folded[0] != '#' && f.Number < 0)
    Check(line.Payload == folded + "\t");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  CutStream(data, size);
  RoundTrip(data, size);
  return 0;
}

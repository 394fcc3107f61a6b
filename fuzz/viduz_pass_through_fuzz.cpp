// A terminal pass-through under outside bytes from both ends: the input's
// lines (before a NUL byte) arrive from the peer as lines to every station,
// and the rest arrives from the modem line in terminal-sized pieces. Both
// directions stay within their bounds, nothing reaches the peer that is not
// a checked line, and the pass-through is started again when a line ended
// it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/viduz_fuzz_station.h"
#include "kernel/lib/buffer.h"
#include "remote/viduz/viduz_frame.h"

namespace {

using viduz_fuzz::Check;

struct TStation : viduz_fuzz::TFuzzStation {
  TStation() {
    modem = static_cast<viduz_test::TVidUZTestConnexion*>(
        net->AddChild(viduz_test::TVidUZTestConnexion::StaticClass(), "Modem", true));
    Pass();
  }
  // The answering instance, its session opened again when it ended, and
  // the pass-through running.
  TMessagerieVidUZ* Instance() {
    cv = Channel();
    if (cv == nullptr) return nullptr;
    auto* m = dynamic_cast<TMessagerieVidUZ*>(cnx->Session()->Instance());
    if (m != nullptr && !m->PassingThrough()) m->StartPassThrough(modem);
    return m;
  }
  void FromPeer(std::string_view payload) {
    if (Instance() == nullptr) return;
    TBuffer b;
    b.SetStr(payload);
    TVidUZFraming f;
    f.Station = "*";
    f.WakeUp = true;
    VidUZFrameLine(b, f);
    cv->Feed(b.View());
    Pass();
  }
  void FromModem(std::string_view bytes) {
    TMessagerieVidUZ* m = Instance();
    if (m == nullptr) return;
    TSocketEventRecord record;
    record.Text.assign(bytes);
    modem->SocketEvent(nullptr, kCnxEventTerminal, record);
    Check(record.Text.size() <= kVidUZPassThroughChunk);
    Pass();
    Check(m->PassOutputCount() <= kVidUZStreamMax);
    Check(m->CollectedCount() < kVidUZCollectMax + 16384);
  }

  viduz_test::TVidUZTestConnexion* modem = nullptr;
  viduz_test::TVidUZTestCv* cv = nullptr;
};

// Every line sent to the peer is a checked line.
void CheckSent(std::string& sent) {
  TBuffer stream;
  stream.SetStr(sent);
  for (;;) {
    TVidUZLine line;
    const TVidUZCut cut = VidUZCutLine(stream, line);
    if (cut == TVidUZCut::kWait) break;
    Check(cut == TVidUZCut::kLine);
  }
  sent.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  static TStation station;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view lines = input.substr(0, split);
  const std::string_view modem =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string_view::npos) end = lines.size();
    std::string line(lines.substr(start, end - start));
    for (char& c : line) {
      if (c == '|') c = '\t';
      if (static_cast<uint8_t>(c) < 32 && c != '\t') c = ' ';
    }
    if (!line.empty()) station.FromPeer(line);
    start = end + 1;
  }
  for (size_t at = 0; at < modem.size(); at += 255) station.FromModem(modem.substr(at, 255));
  for (int i = 0; i < 4; ++i) station.Pass();
  if (station.cnx->Session() != nullptr && station.net->cv != nullptr)
    CheckSent(station.net->cv->sent);
  return 0;
}

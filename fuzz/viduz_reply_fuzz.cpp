// The replies a called station sends (IDENT=, ETAT=, J=, EVEN=, FJRNL=,
// JRNL=, T=, TC=, TRACE=, TP=, RESS=, R=) are read field by
// field; none may be read past its line, a scan gives at most a thousand
// pairs of TAB-free fields, and the product table gives only its kinds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/buffer.h"
#include "remote/viduz/viduz_frame.h"
#include "remote/viduz/viduz_items.h"

namespace {

// Aborts rather than asserts, so the checks hold even when NDEBUG is set, and the fuzzer records
// the abort as a crash.
void Check(bool ok) {
  if (!ok) std::abort();
}

bool KnownKind(int32_t kind) {
  for (int32_t k : {0, 2, 3, 4, 5, 6, 7, 9, 14}) {
    if (kind == k) return true;
  }
  return false;
}

// Hands the same line to every reader, whatever its keyword, so each one also meets lines meant
// for the others. The list readers must leave their output empty when they refuse a line.
void ReadLine(const TVidUZLine& line) {
  TVidUZIdent ident;
  if (VidUZReadIdent(line, ident)) {
    const TVidUZProduct p = VidUZProductOf(ident.Product, ident.Version);
    Check(KnownKind(p.Kind));
    Check(!p.AsksRef || p.Numbered);
    const int32_t v = VidUZVersionNumber(ident.Version);
    // The bound is 2805: two parts of at most 255 each, the first weighted by ten.
    Check(v >= 0 && v <= 10 * 255 + 255);
  }
  int32_t first = -1;
  std::vector<TVidUZStatePair> pairs;
  if (VidUZReadScan(line, first, pairs)) {
    Check(first >= 0);
    Check(pairs.size() <= 1000);
    for (const TVidUZStatePair& pair : pairs) {
      Check(pair.Letter.find('\t') == std::string::npos);
      Check(pair.Value.find('\t') == std::string::npos);
      const std::string value = VidUZPairValue(pair.Letter, pair.Value);
      // A shown value may be longer than the raw field only when it is "0" or "1", so an empty
      // field may still give one digit.
      Check(value.size() <= pair.Value.size() || value == "0" || value == "1");
    }
  } else {
    Check(pairs.empty());
  }
  int32_t ress_first = 0;
  std::vector<TVidUZRessEntry> ress;
  if (VidUZReadRessList(line, ress_first, ress)) {
    Check(ress_first >= -1 && ress_first <= 999);
    Check(ress.size() <= 1000);
    for (size_t i = 0; i < ress.size(); ++i) {
      // Numbers run on without gaps from the first one, so a list that starts at 990 can hold ten
      // entries at most, 990 to 999.
      Check(ress[i].Number == ress_first + int32_t(i) && ress[i].Number <= 999);
      Check(ress[i].Caption.size() <= 63 && ress[i].Caption.find('\t') == std::string::npos);
    }
  } else {
    Check(ress.empty());
  }
  // The digital flag comes from the caller and not from the line, so both readings must hold for
  // the same bytes.
  for (bool digital : {false, true}) {
    TVidUZTraceReply trace;
    if (VidUZReadTrace(line, digital, trace)) {
      Check(trace.Number >= -1 && trace.Number <= 65535);
      Check(trace.Period >= 0 && trace.Period <= kVidUZCycleMax);
      Check(trace.Samples.size() <= trace.Fields && trace.Fields <= 2000);
      for (size_t i = 0; i < trace.Samples.size(); ++i) {
        Check(trace.Samples[i].Time > 0);
        Check(trace.Newest == 0 || trace.Samples[i].Time <= trace.Newest);
        // Samples must run from oldest to newest, equal times allowed; a reply with period 0 is
        // exempt from this order.
        Check(i == 0 || trace.Samples[i - 1].Time <= trace.Samples[i].Time || trace.Period == 0);
        if (digital && trace.Period > 0 && line.Keyword() == "TRACE=")
          Check(trace.Samples[i].Value == "True" || trace.Samples[i].Value == "False");
      }
    } else {
      Check(trace.Samples.empty());
    }
  }
  std::vector<TVidUZRemoteEvent> events;
  if (VidUZReadJournal(line, events)) {
    Check(events.size() <= 100);
    for (const TVidUZRemoteEvent& ev : events) {
      Check(ev.Cursor.size() >= 2);
      Check(ev.Label.size() <= 63);
      Check(ev.Kind <= 4);
      Check(ev.Text.find('\t') == std::string::npos);
    }
  } else {
    Check(events.empty());
  }
  for (bool exact : {false, true}) {
    TVidUZRemoteEvent ev;
    if (VidUZReadEven(line, exact, ev)) {
      Check(ev.Label.size() <= 63);
      Check(ev.Kind <= 4);
    }
    TVidUZJournalLine jl;
    if (VidUZReadJournalLine(line, exact, jl)) {
      Check(jl.Station.size() <= 63);
      Check(jl.Event.Label.size() <= 63);
      Check(jl.Event.Kind <= 4);
      // A journal line that is not an event must leave the event kind at 0.
      Check(jl.IsEvent || jl.Event.Kind == 0);
    }
  }
  TVidUZDorleRess dorle;
  if (VidUZReadDorleRess(line, dorle)) {
    Check(dorle.Number >= -1 && dorle.Number <= 999);
    Check(dorle.B5.size() <= 31 && dorle.B6.size() <= 31 && dorle.B7.size() <= 31);
    Check(dorle.Caption.size() <= 63);
    const TVidUZDorleConfig config = VidUZDorleConfigOf(dorle);
    Check(config.ClassNo >= 0 && config.ClassNo <= 255);
    // A NaN is unequal to itself, so comparing each limit with itself refuses a NaN without
    // needing a range.
    Check(config.WMin == config.WMin && config.WMax == config.WMax);
    const int32_t family = VidUZDorleFamily(dorle.Type);
    Check(family >= -1 && family <= 17);
  }
  for (int32_t number : {1, 16, 17, 999}) {
    TVidUZTraceEntry entry;
    if (VidUZReadTraceEntry(line, number, entry)) Check(entry.Caption.size() <= 63);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As a payload given whole, and as bytes of a stream cut into lines.
  TVidUZLine line;
  line.Payload.assign(reinterpret_cast<const char*>(data), size);
  ReadLine(line);
  TBuffer stream;
  Check(stream.AppendBytes(data, static_cast<uint32_t>(size)));
  // Parity is stripped on this path only; the payload read above keeps its bytes as they came.
  stream.StripParity();
  // The guard bounds the loop, because a result that is neither a line nor a wait goes round
  // again.
  for (int guard = 0; guard < 1000; ++guard) {
    TVidUZLine cut;
    const TVidUZCut result = VidUZCutLine(stream, cut);
    if (result == TVidUZCut::kWait) break;
    if (result != TVidUZCut::kLine) continue;
    VidUZTakeHeader(cut, "");
    ReadLine(cut);
  }
  return 0;
}

/*
 * Keeps a bounded, process-wide list of load faults and renders their words by recursion through
 * nested arguments. A note is stored with its English text and its words, so it can be rendered
 * again in another language. Two running counters, separate from the list, tell which notes have
 * not been handed out yet.
 */
#include "kernel/lib/load_faults.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"

namespace {

struct TLoadFaultLog {
  std::vector<TLoadFault> kept;
  uint32_t noted = 0;     // notes made
  uint32_t reported = 0;  // notes given by TakeNewLoadFaults
};

TLoadFaultLog& Log() {
  static TLoadFaultLog log;
  return log;
}

}  // namespace

std::string TFaultWords::In(uint8_t lang) const {
  if (Id == 0) {
    if (Args.empty()) return Literal;
    std::string out;
    // No separator is added while the result is still empty, so parts "", "a", "b" give "a; b".
    for (const TFaultWords& arg : Args) out += (out.empty() ? "" : Literal) + arg.In(lang);
    return out;
  }
  // The marks are looked for in the text alone: an argument holding "%s"
  // (a file name) stays as it is.
  const std::string_view text = GetLangTextIn(Id, lang, true);
  std::string out;
  size_t next = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 1 < text.size() && text[at + 1] == 's') {
      if (next < Args.size()) out += Args[next].In(lang);
      // Advances even when the arguments have run out; the surplus mark is dropped from the
      // output.
      ++next;
      ++at;
    } else {
      out += text[at];
    }
  }
  return out;
}

TFaultWords FaultText(uint32_t id, std::vector<TFaultWords> args) {
  return {id, {}, std::move(args)};
}

TFaultWords FaultLiteral(std::string text) { return {0, std::move(text), {}}; }

TFaultWords FaultSentences(std::vector<TFaultWords> parts) { return {0, "; ", std::move(parts)}; }

void NoteLoadFault(TFaultWords words) {
  TLoadFaultLog& log = Log();
  if (log.kept.size() >= kLoadFaultsKept) log.kept.erase(log.kept.begin());
  // Must come before the move below, which empties the words.
  std::string text = words.In(kLangEnglish);
  log.kept.push_back({UTCNow(), std::move(text), std::move(words)});
  ++log.noted;
}

void NoteLoadFault(std::string_view text) { NoteLoadFault(FaultLiteral(std::string(text))); }

const std::vector<TLoadFault>& LoadFaults() { return Log().kept; }

std::vector<TLoadFault> TakeNewLoadFaults() {
  TLoadFaultLog& log = Log();
  const uint32_t fresh = log.noted - log.reported;
  log.reported = log.noted;
  // Notes may have been dropped before being taken: with 40 new and 32 kept, only those 32 are
  // returned.
  const size_t n = fresh < log.kept.size() ? fresh : log.kept.size();
  return {log.kept.end() - std::ptrdiff_t(n), log.kept.end()};
}

uint32_t LoadFaultCount() { return Log().noted; }

void ClearLoadFaults() { Log() = TLoadFaultLog{}; }

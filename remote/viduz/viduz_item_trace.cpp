// TItemTrace: the samples of the remote trace blocks, appended to the
// local import trace blocks of the same number (viduz_items.h).
#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/date_formats.h"
#include "remote/core/tele_site.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_items.h"
#include "resources/ress_function_block.h"

namespace {

// Copies the samples of remote trace blocks into the local import blocks of the same number, one
// block at a time. Event walks the local blocks in rising order with number_ as its position,
// BuildRequest asks for what the block still lacks, and HandleReply has VidUZReadTrace turn the
// answer into timed samples and appends them. When no higher number is left, the walk starts over
// after the collect cycle. busy_ keeps ticks from moving number_ while a request is under way.
constexpr int32_t kTraceNumberMax = 999;
constexpr int kTraceCycleIndex = 2;
constexpr int32_t kTraceCycleDefault = 10;
// A reply without period that holds this many samples has more to come.
constexpr size_t kTraceMoreSamples = 199;
// Bounds the loops over one reply, whatever the length of the line.
constexpr size_t kTraceSamplesMax = 2000;
// A sampling period of more than a year is taken as a year.
constexpr int32_t kPeriodMax = kVidUZCycleMax;

// yyyymmddhhmmss of the date and time fields; 0 when they make no date.
int32_t FieldsTime(const TVidUZLine& line, int32_t day_field, bool with_seconds) {
  // A part outside 0 to 99 becomes "xx", which spoils the text for the parser instead of shifting
  // the digits after it.
  auto two = [&line](int32_t k) {
    const int32_t v = TextToIntLoose(line.Field(k));
    return v < 0 || v > 99 ? std::string("xx") : IntToTextPadded(v, 2);
  };
  int32_t year = TextToIntLoose(line.Field(day_field + 2));
  // Two-digit years belong to this century: 23 gives 2023 and 99 gives 2099.
  if (year >= 0 && year < 100) year += 2000;
  if (year < 1970 || year > 2099) return 0;
  const std::string text = IntToText(year) + two(day_field + 1) + two(day_field) +
                           two(day_field + 3) + two(day_field + 4) +
                           (with_seconds ? two(day_field + 5) : std::string("00"));
  return std::max(0, ParseSecs(text, kCompactDate));
}

// The import trace block under folder whose address is the number with
// three digits (letter case ignored).
TRessImportTrace* BlockOf(TNod* folder, int32_t number) {
  if (folder == nullptr || number < 0 || number > kTraceNumberMax) return nullptr;
  const std::string wanted = IntToTextPadded(number, 3);
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    TRessTraceBlock* trace = RessTraceBlockOf(c);
    TRessImportTrace* block = trace != nullptr ? trace->ImportTrace() : nullptr;
    if (block != nullptr && StrSameText(block->ImportAddress(), wanted)) return block;
  }
  return nullptr;
}

// The lowest number above after that has a block under folder; -1 none.
int32_t NextBlockNumber(TNod* folder, int32_t after) {
  // The children need not be sorted, as the whole list is searched each time. With blocks 012, 003
  // and 007, the walk from 0 gives 3, 7, 12 and then -1. Address 000 is left out, and so is one
  // that is not exactly three digits.
  int32_t best = -1;
  if (folder == nullptr) return best;
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    TRessTraceBlock* trace = RessTraceBlockOf(c);
    TRessImportTrace* block = trace != nullptr ? trace->ImportTrace() : nullptr;
    if (block == nullptr) continue;
    const std::string& a = block->ImportAddress();
    if (a.size() != 3 ||
        !std::all_of(a.begin(), a.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      continue;
    const int32_t n = TextToIntLoose(a);
    if (n > after && n >= 1 && (best < 0 || n < best)) best = n;
  }
  return best;
}

}  // namespace

// Reads three keywords in two layouts and returns samples oldest first in both. True means that
// the keyword was known; the sample list may still be empty when times or period are missing.
bool VidUZReadTrace(const TVidUZLine& line, bool digital, TVidUZTraceReply& out) {
  out = TVidUZTraceReply{};
  const std::string keyword = line.Keyword();
  const bool t_layout = keyword == "T=" || keyword == "TC=";
  if (!t_layout && keyword != "TRACE=") return false;
  out.Number = TextToIntLoose(line.Field(2));
  // With -1 the Block lookup finds nothing, so HandleReply drops the samples.
  if (out.Number < 0 || out.Number > 65535) out.Number = -1;
  if (t_layout) {
    const int32_t period = std::clamp(TextToIntLoose(line.Field(5)), 0, kPeriodMax);
    out.Period = period;
    out.Newest = FieldsTime(line, 6, true);
    // Newest first from field 12: gather, then turn oldest first.
    for (int32_t k = 1; size_t(k) <= kTraceSamplesMax; ++k) {
      const std::string field = line.Field(11 + k);
      if (field.empty()) break;
      // Counted before the checks below, so dropped samples count too; HandleReply uses this to
      // tell whether the reply was full.
      ++out.Fields;
      TVidUZTraceSample s;
      if (out.Period > 0) {
        if (out.Newest == 0) continue;
        // With Newest 10000 and a period of 60, the samples get 10000, 9940, 9880 and so on. 64
        // bits are needed, since 2000 steps of a long period exceed 32.
        const int64_t t = int64_t(out.Newest) - int64_t(k - 1) * period;
        s.Time = t > 0 ? int32_t(t) : 0;
        s.Value = field;
      } else {
        // Without a period each field carries its own time, as in "20231225083005=12.5". A field
        // without '=' is skipped.
        const size_t eq = field.find('=');
        if (eq == std::string::npos) continue;
        s.Time = std::max(0, ParseSecs(std::string_view(field).substr(0, std::min<size_t>(eq, 14)),
                                       kCompactDate));
        s.Value = field.substr(eq + 1);
      }
      // Drops samples without a usable time and those later than the newest time the reply states.
      if (s.Time <= 0 || (out.Newest > 0 && s.Time > out.Newest)) continue;
      out.Samples.push_back(std::move(s));
    }
    std::reverse(out.Samples.begin(), out.Samples.end());
    return true;
  }
  // TRACE=: a 5-character period is seconds (values from field 12), any
  // other is minutes (values from field 11, the newest at second 0).
  const std::string period_text = line.Field(5);
  // "00060" is 60 seconds, while "0010" is 10 minutes, or 600 seconds. The minute layout has no
  // seconds field, so its values begin one field earlier.
  const bool seconds = period_text.size() == 5;
  const int32_t period = std::clamp(TextToIntLoose(period_text), 0, kPeriodMax);
  out.Period = std::min<double>(seconds ? period : period * 60.0, kPeriodMax);
  out.Newest = FieldsTime(line, 6, seconds);
  std::vector<std::string> values;
  for (int32_t k = seconds ? 12 : 11; values.size() < kTraceSamplesMax; ++k) {
    std::string field = line.Field(k);
    if (field.empty()) break;
    if (digital) field = field == "A" ? "True" : "False";
    values.push_back(std::move(field));
  }
  out.Fields = values.size();
  if (out.Newest == 0 || !(out.Period > 0)) return true;
  const int64_t step = int64_t(out.Period);
  const int64_t count = int64_t(values.size());
  for (int64_t i = 0; i < count; ++i) {
    // Here the values come oldest first, so the last one gets the newest time: three values with
    // step 600 and Newest 6000 fall at 4800, 5400 and 6000.
    const int64_t t = int64_t(out.Newest) - (count - 1 - i) * step;
    if (t > 0) out.Samples.push_back({int32_t(t), std::move(values[size_t(i)])});
  }
  return true;
}

std::string TItemTrace::CodeText(int32_t code) {
  return code == kTraceRead ? "T Read" : TVidUZItem::CodeText(code);
}

TRessImportTrace* TItemTrace::Block(int32_t number) const {
  TNodRessIESite* site = Socket().Site();
  return site != nullptr ? BlockOf(site->FnctFolder(), number) : nullptr;
}

void TItemTrace::Event(uint8_t kind) {
  TSocketVidUZ& s = Socket();
  if (kind == kVidUZItemStart) {
    // The walk looks for numbers above this one, so 0 makes it begin with the lowest block.
    number_ = 0;
    next_poll_ = UptimeSecs();
    busy_ = false;
    s.RaiseIdlePeriod(s.CollectCycle(kTraceCycleIndex));
    return;
  }
  if (kind != kVidUZItemTick) return;
  TNodRessIESite* site = s.Site();
  if (site == nullptr || busy_ || UptimeSecs() < next_poll_) return;
  if (auto* vn = NodCast<TNodRessIESiteVN>(site); vn != nullptr && vn->Build()) return;
  if (KindBlocked(kVidUZKindTraces) || site->FnctFolder() == nullptr) return;
  const int32_t next = NextBlockNumber(site->FnctFolder(), number_);
  // The end of a walk: the cycle is waited here, not between blocks. A cycle of 0 or less means 10
  // seconds.
  if (next < 0) {
    SetKindState(kVidUZKindTraces, 3);
    const int32_t cycle = s.CollectCycle(kTraceCycleIndex);
    next_poll_ = UptimeSecs() + (cycle > 0 ? cycle : kTraceCycleDefault);
    number_ = 0;
    return;
  }
  number_ = next;
  busy_ = true;
  Queue(kTraceRead, false);
}

bool TItemTrace::BuildRequest(int32_t& code, TBuffer& buffer) {
  (void)code;
  // The block may have gone since the request was queued. busy_ must then be released here because
  // no reply will come to do it, and the next tick goes on to a higher number.
  TRessImportTrace* block = Block(number_);
  if (block == nullptr || KindBlocked(kVidUZKindTraces)) {
    busy_ = false;
    return false;
  }
  auto* site = NodCast<TNodRessIESiteTele>(Socket().Site());
  const int32_t kind = site != nullptr ? site->Kind() : 0;
  const std::string number = IntToTextPadded(number_, 3);
  if (kind != 5 && kind != 7 && kind != 9 && kind != 14) {
    buffer.AppendStr("TRACE?\t" + number);
    return true;
  }
  if (kind == 7 && block->ImportSampleCount() > 0 && block->ImportPeriod() > 0) {
    // The number of periods due sets how many samples are asked for, plus one: 4 due asks for 5,
    // and at least 1 is always asked.
    const int32_t due = std::max(0, block->ImportPeriodsDue());
    buffer.AppendStr("T?\t" + number + "\t" + IntToText(due + 1));
    return true;
  }
  // Without a known period, the request resumes from the time of the last sample held. Kind 5 gets
  // an empty count, the others 200.
  const std::string last = FormatSecsOrEmpty(block->ImportLastTime(), kCompactDate);
  buffer.AppendStr("T?\t" + number + "\t" + (kind == 5 ? "" : "200") + "\t" + last);
  return true;
}

void TItemTrace::HandleReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t& result) {
  (void)code;
  keep = false;
  if (result == kVidUZNoReply) {
    // keep is false, so the item is free again with number_ unchanged. The next tick passes on to
    // the following block, and this one waits for the next walk.
    busy_ = keep;
    return;
  }
  if (result == kVidUZNone) {
    TRessImportTrace* block = Block(number_);
    TVidUZTraceReply reply;
    if (!VidUZReadTrace(line, block != nullptr && block->ImportDigital(), reply)) {
      // The caller sees an unreadable line as no reply, but the item itself moves on to the next
      // block.
      result = kVidUZNoReply;
    } else {
      SetKindState(kVidUZKindTraces, 2);
      // The reply names its block; a number without local block is ignored.
      if (TRessImportTrace* target = Block(reply.Number)) {
        if (reply.Period > 0) target->SetImportPeriod(reply.Period);
        for (const TVidUZTraceSample& s : reply.Samples) target->AppendImported(s.Value, s.Time);
        // A nearly full reply without a period is followed by another request for the same block,
        // which starts from the last time just appended. With a period the exchange ends after one
        // reply.
        keep = !(reply.Period > 0) && reply.Fields >= kTraceMoreSamples;
      }
    }
  }
  busy_ = keep;
  // A time already past lets the next tick ask for the following block at once.
  next_poll_ = UptimeSecs() - 1;
}

// TItemJrnl: the journal of a site-network station (viduz_items.h).
#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/ie_point.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_items.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"

namespace {

constexpr int kGroupFields = 10;
constexpr size_t kEventsMax = 100;
constexpr size_t kLabelMax = 63;
constexpr int32_t kRetrySecs = 5;
constexpr int32_t kJrnlCycleDefault = 10;
constexpr int kJrnlCycleIndex = 0;
// Dates of J? as YYYYMMDDhhmmss.
constexpr int kCompactDate = 8;

}  // namespace

bool VidUZReadJournal(const TVidUZLine& line, std::vector<TVidUZRemoteEvent>& out) {
  out.clear();
  if (line.Keyword() != "J=") return false;
  // The fields after the keyword, taken once.
  std::vector<std::string_view> f;
  std::string_view rest = line.Payload;
  while (!rest.empty() && f.size() < 1 + kEventsMax * kGroupFields) {
    const size_t tab = rest.find('\t');
    f.push_back(rest.substr(0, tab));
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  }
  for (size_t at = 1; at < f.size() && out.size() < kEventsMax; at += kGroupFields) {
    auto field = [&](size_t k) { return at + k < f.size() ? f[at + k] : std::string_view(); };
    if (field(0).size() < 2) break;
    TVidUZRemoteEvent ev;
    ev.Cursor = std::string(field(0));
    ev.Date = uint32_t(std::max(0, ParseSecs(field(1).substr(0, 14), kCompactDate)));
    ev.Number = TextToIntLoose(field(4));
    ev.Label =
        Cut(IntToTextPadded(ev.Number < 0 ? 0 : ev.Number % 10000, 4) + " " + std::string(field(5)),
            kLabelMax);
    ev.Kind = JrnlEventTypeFromLetter(field(6), false);
    ev.Text = StrTrim(field(7));
    const std::string_view state = field(8).substr(0, 8);
    ev.State = state.empty() ? ' ' : state.back();
    ev.Origin = std::string(field(9));
    out.push_back(std::move(ev));
  }
  return true;
}

std::string TItemJrnl::CodeText(int32_t code) {
  switch (code) {
    case kJrnlOldest:
      return "J Plus ancien";
    case kJrnlByDate:
      return "J Par date";
    case kJrnlByIndex:
      return "J Par index";
    default:
      return TVidUZItem::CodeText(code);
  }
}

void TItemJrnl::Event(uint8_t kind) {
  TSocketVidUZ& s = Socket();
  auto* site = NodCast<TNodRessIESiteVN>(s.Site());
  if (kind == kVidUZItemStart) {
    next_poll_ = UptimeSecs();
    cursor_.clear();
    busy_ = false;
    direction_ = site != nullptr ? StrUpper(site->JrnlDir()) : std::string();
    s.RaiseIdlePeriod(s.CollectCycle(kJrnlCycleIndex));
    return;
  }
  if (kind != kVidUZItemTick || site == nullptr) return;
  if (busy_ || !s.Started() || site->Build() || UptimeSecs() < next_poll_) return;
  if (KindBlocked(kVidUZKindJournal)) return;
  busy_ = true;
  Queue(cursor_.empty() ? kJrnlByDate : kJrnlByIndex, false);
}

bool TItemJrnl::BuildRequest(int32_t& code, TBuffer& buffer) {
  auto* site = NodCast<TNodRessIESiteVN>(Socket().Site());
  if (site == nullptr) return false;
  if (code == kJrnlByDate) {
    // From the last event taken; the first time, from the station's start.
    int32_t t = site->LastEventDate();
    TNodJrnl* journal = TNodJrnl::Instance();
    if (t == 0) t = journal != nullptr && journal->EventOld() ? 0 : UTCToLocal(ClockBootTime());
    cursor_ = t > 0 ? FormatSecs(t, kCompactDate) : std::string();
    date_cursor_ = t > 0 ? t : -1;
  }
  buffer.AppendStr("J?\t" + cursor_ + "\t" + direction_);
  if (code == kJrnlByIndex) buffer.AppendStr("\t5");
  if (code != kJrnlByIndex) cursor_.clear();
  return true;
}

void TItemJrnl::PollAfter(int32_t secs) {
  busy_ = false;
  next_poll_ = UptimeSecs() + secs;
}

void TItemJrnl::HandleReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t& result) {
  keep = false;
  if (result == kVidUZNone) {
    std::vector<TVidUZRemoteEvent> events;
    if (!VidUZReadJournal(line, events) || TNodJrnl::Instance() == nullptr) {
      busy_ = false;
      return;
    }
    SetKindState(kVidUZKindJournal, 2);
    cursor_.clear();
    for (const TVidUZRemoteEvent& ev : events) {
      if (!ev.Cursor.empty() && ev.Cursor[0] == '#') {
        cursor_ = ev.Cursor;
        code = kJrnlByIndex;
      }
      Record(ev);
    }
    // The next J? goes on from the cursor.
    keep = true;
    busy_ = true;
    return;
  }
  if (result == kVidUZEnd) {
    SetKindState(kVidUZKindJournal, 3);
    const int32_t cycle = Socket().CollectCycle(kJrnlCycleIndex);
    PollAfter(cycle > 0 ? cycle : kJrnlCycleDefault);
    return;
  }
  if (result == kVidUZStatus137 || result == kVidUZTokenIncorrect) {
    // The index is gone (a wrapped journal): ask by date again.
    cursor_.clear();
    PollAfter(kRetrySecs);
    return;
  }
  if (result == kVidUZNoReply) {
    busy_ = keep;
    return;
  }
  PollAfter(kRetrySecs);
}

void TItemJrnl::Record(const TVidUZRemoteEvent& ev) {
  auto* site = NodCast<TNodRessIESiteVN>(Socket().Site());
  if (site == nullptr || ev.Kind == 0) return;
  TNodRessImportExport_* point = site->PointByAddress(ev.Number);
  TNodRess& target = point != nullptr ? static_cast<TNodRess&>(*point) : *site;
  if (!site->RecordRemoteEvent(ev.Origin, ev.Label, nullptr, false, target, ev.Kind, ev.Text,
                               ev.Date))
    return;
  if (int32_t(ev.Date) > site->LastEventDate()) site->SetLastEventDate(int32_t(ev.Date));
  if (auto* vnet = NodCast<TNodRessIEVNet>(point);
      vnet != nullptr && site->Correlation() && ev.State != ' ')
    vnet->ApplyEvent(ev.Date, ev.State, ev.Text);
}

// TItemJrnl: the journal of a site-network station (viduz_items.h).
#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/date_formats.h"
#include "remote/core/ie_point.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_items.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"

namespace {

// Collects the events of a remote station into the local journal through one of three dialogues:
// J? requests by date or index, EVEN?/FJRNL? reads with an acknowledgment between them, or JRNL?
// lines from a concentrator. A tick in Event picks the dialogue and queues a code, BuildRequest
// turns it into text, and HandleReply parses the answer, records events and either keeps the
// exchange going with another code or frees the item for a later poll. busy_ stays set during an
// exchange so that ticks start no second one. RecordOn moves the site's last event date, from
// which a request by date resumes.
constexpr int kJrnlGroupFields = 10;
constexpr size_t kEventsMax = 100;
constexpr size_t kEventLabelMax = 63;
constexpr int32_t kRetrySecs = 5;
constexpr int32_t kJrnlCycleDefault = 10;
constexpr int kJrnlCycleIndex = 0;

}  // namespace

bool VidUZReadJournal(const TVidUZLine& line, std::vector<TVidUZRemoteEvent>& out) {
  out.clear();
  if (line.Keyword() != "J=") return false;
  // The fields after the keyword, taken once.
  std::vector<std::string_view> f;
  std::string_view rest = line.Payload;
  // The cap is 1 + 100 * 10 = 1001 fields: one leading field that the group loop skips, then at
  // most 100 groups of 10. A longer line is cut there, not refused.
  while (!rest.empty() && f.size() < 1 + kEventsMax * kJrnlGroupFields) {
    const size_t tab = rest.find('\t');
    f.push_back(rest.substr(0, tab));
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  }
  for (size_t at = 1; at < f.size() && out.size() < kEventsMax; at += kJrnlGroupFields) {
    // The last group may be short; a missing field reads as empty instead of running past the
    // vector.
    auto field = [&](size_t k) { return at + k < f.size() ? f[at + k] : std::string_view(); };
    // A cursor shorter than two characters ends the whole list, not just its group. The events
    // gathered before it are kept and the read still succeeds.
    if (field(0).size() < 2) break;
    TVidUZRemoteEvent ev;
    ev.Cursor = std::string(field(0));
    // The clamp keeps a negative parse result from wrapping in the unsigned date: -1 would become
    // 4294967295.
    ev.Date = uint32_t(std::max(0, ParseSecs(field(1).substr(0, 14), kCompactDate)));
    ev.Number = TextToIntLoose(field(4));
    // Only the label shortens the number: 12345 is shown as 2345, 7 as 0007 and a negative one as
    // 0000. ev.Number keeps its full value because RecordOn looks the point up by it.
    ev.Label =
        Cut(IntToTextPadded(ev.Number < 0 ? 0 : ev.Number % 10000, 4) + " " + std::string(field(5)),
            kEventLabelMax);
    ev.Kind = JrnlEventTypeFromLetter(field(6), false);
    ev.Text = StrTrim(field(7));
    const std::string_view state = field(8).substr(0, 8);
    // The state is the last of the first eight characters, so "ABC" gives C. An empty field gives
    // a blank, which RecordOn takes as no state to apply.
    ev.State = state.empty() ? ' ' : state.back();
    ev.Origin = std::string(field(9));
    out.push_back(std::move(ev));
  }
  return true;
}

// Reads one event in either of two layouts, chosen by the keyword; with any other keyword it
// returns false and leaves out cleared. exact matters only to the EVEN= layout, where it turns off
// the second argument of the letter lookup.
bool VidUZReadEven(const TVidUZLine& line, bool exact, TVidUZRemoteEvent& out) {
  out = TVidUZRemoteEvent{};
  const std::string keyword = line.Keyword();
  if (keyword == "EVEN=") {
    // dd/mm/yy hh:mm:ss by character positions.
    const std::string d = line.Field(3);
    auto part = [&d](size_t at) {
      return d.size() >= at + 2 ? d.substr(at, 2) : std::string("00");
    };
    // The parts are reordered for the compact format: "25/12/23 08:30:05" becomes
    // "20231225083005". A part beyond the end of the text counts as "00".
    out.Date = uint32_t(
        std::max(0, ParseSecs("20" + part(6) + part(3) + part(0) + part(9) + part(12) + part(15),
                              kCompactDate)));
    out.Number = TextToIntLoose(line.Field(4));
    out.Label = IntToTextPadded(out.Number < 0 ? 0 : out.Number % 10000, 4);
    const std::string letter = line.Field(5);
    out.Kind = JrnlEventTypeFromLetter(letter.substr(0, 1), !exact);
    out.State = letter.empty() ? ' ' : letter[0];
    out.Text = StrTrim(line.Field(6));
    return true;
  }
  if (keyword == "FJRNL=") {
    const std::string when = line.Field(11);  // dd/mm/yy hh:mm:ss
    out.Date = uint32_t(std::max(0, ParseSecs(when, 1)));
    const int32_t seconds = TextToIntLoose(when.size() >= 17 ? when.substr(15, 2) : std::string());
    // Seconds come from characters 15 and 16 and are added separately, 45 for "25/12/23 08:30:45".
    // A date of 0 must stay 0, or an unreadable date would turn into a small but valid-looking
    // time.
    if (out.Date != 0) out.Date += uint32_t(std::clamp(seconds, 0, 59));
    out.Number = TextToIntLoose(line.Field(12));
    out.Label =
        Cut(IntToTextPadded(out.Number < 0 ? 0 : out.Number % 10000, 4) + " " + line.Field(16),
            kEventLabelMax);
    const std::string letter = line.Field(14);
    out.Kind = JrnlEventTypeFromLetter(letter.substr(0, 1), true);
    out.State = letter.empty() ? ' ' : letter[0];
    out.Text = StrTrim(line.Field(15));
    out.Origin = line.Field(17);
    return true;
  }
  return false;
}

// True means only that the line is a JRNL= line. Callers must test IsEvent before using Event,
// which stays at its defaults for lines of another sort.
bool VidUZReadJournalLine(const TVidUZLine& line, bool exact, TVidUZJournalLine& out) {
  out = TVidUZJournalLine{};
  if (line.Keyword() != "JRNL=") return false;
  out.Station = Cut(StrTrim(line.Field(7)), kEventLabelMax);
  out.IsEvent = line.Field(9) == "Evenement";
  if (!out.IsEvent) return true;
  TVidUZRemoteEvent& ev = out.Event;
  // dd/mm/yy and hh:mm:ss.
  const std::string day = line.Field(11);
  const std::string time = line.Field(12);
  auto two = [](const std::string& text, size_t at) {
    return text.size() >= at + 2 ? text.substr(at, 2) : std::string("00");
  };
  ev.Date = uint32_t(std::max(0, ParseSecs("20" + two(day, 6) + two(day, 3) + two(day, 0) +
                                               two(time, 0) + two(time, 3) + two(time, 6),
                                           kCompactDate)));
  ev.Number = TextToIntLoose(line.Field(13));
  ev.Label = Cut(StrTrim(line.Field(17)), kEventLabelMax);
  ev.Text = StrTrim(line.Field(16));
  const std::string letter = line.Field(15);
  ev.Kind = JrnlEventTypeFromLetter(letter.substr(0, 1), !exact);
  ev.State = letter.empty() ? ' ' : letter[0];
  return true;
}

// Walks the resource tree with its own stack and returns the first site whose caption or identity
// matches the trimmed name. Each child is tested when its parent is expanded, and a blank name
// finds nothing.
TNodRessIESiteVN* VidUZFindVNSite(std::string_view name) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  const std::string wanted = StrTrim(name);
  if (folder == nullptr || wanted.empty()) return nullptr;
  std::vector<TNod*> stack{folder};
  while (!stack.empty()) {
    TNod* n = stack.back();
    stack.pop_back();
    for (TNod* c = n->FirstChild(); c != nullptr; c = c->NextSibling()) {
      auto* site = NodCast<TNodRessIESiteVN>(c);
      if (site != nullptr && (StrSameText(StrTrim(site->SiteCaption()), wanted) ||
                              StrSameText(StrTrim(site->Identity()), wanted)))
        return site;
      // Import/export resources are tested above but not entered, which keeps the walk to the
      // nodes that can hold sites at folder level.
      if (NodCast<TNodRessImportExport_>(c) == nullptr) stack.push_back(c);
    }
  }
  return nullptr;
}

std::string TItemJrnl::CodeText(int32_t code) {
  switch (code) {
    case kJrnlOldest:
      return "J Plus ancien";
    case kJrnlByDate:
      return "J Par date";
    case kJrnlByIndex:
      return "J Par index";
    case kJrnlEvenRead:
      return "EVEN Read";
    case kJrnlEvenAck:
      return "EVEN Ack";
    case kJrnlLinesFirst:
      return "JRNL Début";
    case kJrnlLinesNext:
      return "JRNL Suite";
    case kJrnlLinesSame:
      return "JRNL Idem";
    default:
      return TVidUZItem::CodeText(code);
  }
}

void TItemJrnl::Event(uint8_t kind) {
  TSocketVidUZ& s = Socket();
  auto* site = NodCast<TNodRessIESiteVN>(s.Site());
  if (kind == kVidUZItemStart) {
    // Being due at once lets the first tick after the start send a request. With the cursor
    // cleared, a J? dialogue begins by date.
    next_poll_ = UptimeSecs();
    cursor_.clear();
    busy_ = false;
    direction_ = site != nullptr ? StrUpper(site->JrnlDir()) : std::string();
    s.RaiseIdlePeriod(s.CollectCycle(kJrnlCycleIndex));
    return;
  }
  if (kind != kVidUZItemTick || site == nullptr) return;
  const bool concentrator = site->Kind() == 4;
  // A site with Build() set is not polled unless it is a concentrator (kind 4), whose lines carry
  // the events of other stations.
  if (busy_ || !s.Started() || (site->Build() && !concentrator) || UptimeSecs() < next_poll_)
    return;
  // Must come before busy_ is set: a blocked kind then leaves the item free, and a later tick
  // tests it again.
  if (KindBlocked(kVidUZKindJournal)) return;
  busy_ = true;
  if (concentrator) {
    Queue(next_lines_code_, false);
    return;
  }
  if (!AsksByIndex()) {
    Queue(kJrnlEvenRead, false);
    return;
  }
  // An index cursor left by an earlier exchange is used again; without one the request has to
  // start from a date.
  Queue(cursor_.empty() ? kJrnlByDate : kJrnlByIndex, false);
}

// Chooses J? over the acknowledged dialogue. Since a version of 80 or more also selects J?, the
// FJRNL keywords of HasFJrnl serve the other kinds from version 77 to below 80.
bool TItemJrnl::AsksByIndex() const {
  auto* site = NodCast<TNodRessIESiteVN>(Socket().Site());
  if (site == nullptr) return false;
  const int32_t kind = site->Kind();
  return kind == 2 || kind == 5 || kind == 7 || kind == 9 || kind == 14 ||
         VidUZSiteVersionAtLeast(*site, 80);
}

bool TItemJrnl::HasFJrnl() const {
  auto* site = NodCast<TNodRessIESiteVN>(Socket().Site());
  return site != nullptr && VidUZSiteVersionAtLeast(*site, 77);
}

// Reduces a two-part direction to its second character for EVEN and FJRNL: "D3" gives "3" and "QI"
// gives "I", while "D7" is sent whole. The tests need capitals, which Event ensures by storing the
// direction in upper case.
std::string TItemJrnl::EvenDirection() const {
  if (direction_.size() >= 2 && (direction_[0] == 'D' || direction_[0] == 'Q')) {
    const char c = direction_[1];
    if ((c >= '1' && c <= '5') || c == 'I' || c == 'X') return std::string(1, c);
  }
  return direction_;
}

bool TItemJrnl::BuildRequest(int32_t& code, TBuffer& buffer) {
  auto* site = NodCast<TNodRessIESiteVN>(Socket().Site());
  if (site == nullptr) return false;
  if (code == kJrnlByDate) {
    // From the last event taken; the first time, from the station's start.
    int32_t t = site->LastEventDate();
    TNodJrnl* journal = TNodJrnl::Instance();
    // With no event taken yet, EventOld() decides: if set, t stays 0 and the empty date sets no
    // lower bound here; otherwise only the time since the local boot is asked for.
    if (t == 0) t = journal != nullptr && journal->EventOld() ? 0 : UTCToLocal(ClockBootTime());
    cursor_ = t > 0 ? FormatSecs(t, kCompactDate) : std::string();
    date_cursor_ = t > 0 ? t : -1;
  }
  if (code == kJrnlLinesFirst || code == kJrnlLinesNext || code == kJrnlLinesSame) {
    buffer.AppendStr(code == kJrnlLinesFirst  ? "JRNL?\t<"
                     : code == kJrnlLinesNext ? "JRNL?\t+"
                                              : "JRNL?\t=");
    return true;
  }
  if (code == kJrnlEvenRead || code == kJrnlEvenAck) {
    const char* keyword = code == kJrnlEvenRead ? (HasFJrnl() ? "FJRNL?" : "EVEN?")
                                                : (HasFJrnl() ? "FJRNL!" : "EVEN!");
    buffer.AppendStr(std::string(keyword) + "\t" + EvenDirection());
    return true;
  }
  buffer.AppendStr("J?\t" + cursor_ + "\t" + direction_);
  if (code == kJrnlByIndex) buffer.AppendStr("\t5");
  // A date must not remain in cursor_, or Event would take it for an index at the next poll. An
  // index is kept, so that an unanswered request can be repeated from the same place.
  if (code != kJrnlByIndex) cursor_.clear();
  return true;
}

void TItemJrnl::PollAfter(int32_t secs) {
  busy_ = false;
  next_poll_ = UptimeSecs() + secs;
}

// Alternates read and acknowledge: an event leads to kJrnlEvenAck, its kVidUZOk leads back to
// kJrnlEvenRead, and this goes on until another result arrives. HandleReply has set keep to false
// beforehand, so only the branches that continue need to set it.
void TItemJrnl::EvenReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t result) {
  if (code == kJrnlEvenRead && result == kVidUZNone) {
    auto* site = NodCast<TNodRessIESiteVN>(Socket().Site());
    const int32_t kind = site != nullptr ? site->Kind() : 0;
    TVidUZRemoteEvent ev;
    if (VidUZReadEven(line, kind == 7 || kind == 9 || kind == 14, ev) &&
        TNodJrnl::Instance() != nullptr) {
      SetKindState(kVidUZKindJournal, 2);
      // An EVEN= label holds just the four-digit number, so the caption of the target is added; an
      // FJRNL= label already has its own text.
      Record(ev, line.Keyword() == "EVEN=");
    }
    // Every event is acknowledged before the next is asked.
    code = kJrnlEvenAck;
    // This is reached for an event that could not be read as well, so it too is acknowledged.
    keep = busy_ = true;
    return;
  }
  if (code == kJrnlEvenAck && result == kVidUZOk) {
    code = kJrnlEvenRead;
    keep = busy_ = true;
    return;
  }
  if (code == kJrnlEvenRead && result == kVidUZEnd) SetKindState(kVidUZKindJournal, 3);
  if (result == kVidUZNoReply) {
    // keep is false here, so the item is freed while next_poll_ stays in the past, and the next
    // tick can ask again without the retry delay.
    busy_ = keep;
    return;
  }
  // The end of the list lands here too, so this dialogue polls every 5 seconds and does not use
  // the collect cycle.
  PollAfter(kRetrySecs);
}

void TItemJrnl::HandleReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t& result) {
  // Handled before keep is cleared because LinesReply sets keep itself on every path.
  if (code == kJrnlLinesFirst || code == kJrnlLinesNext || code == kJrnlLinesSame) {
    LinesReply(line, code, keep, result);
    return;
  }
  keep = false;
  if (code == kJrnlEvenRead || code == kJrnlEvenAck) {
    EvenReply(line, code, keep, result);
    return;
  }
  if (result == kVidUZNone) {
    std::vector<TVidUZRemoteEvent> events;
    if (!VidUZReadJournal(line, events) || TNodJrnl::Instance() == nullptr) {
      busy_ = false;
      return;
    }
    SetKindState(kVidUZKindJournal, 2);
    // The last cursor starting with '#' wins: events "#12" and "#13" leave "#13". If none has one,
    // a request by date works out its start again from the last event date that Record has just
    // moved.
    cursor_.clear();
    for (const TVidUZRemoteEvent& ev : events) {
      if (!ev.Cursor.empty() && ev.Cursor[0] == '#') {
        cursor_ = ev.Cursor;
        code = kJrnlByIndex;
      }
      Record(ev, false);
    }
    // The next J? goes on from the cursor.
    keep = true;
    busy_ = true;
    return;
  }
  if (result == kVidUZEnd) {
    SetKindState(kVidUZKindJournal, 3);
    const int32_t cycle = Socket().CollectCycle(kJrnlCycleIndex);
    // cursor_ is left alone, so the next poll continues by index if one was received. A cycle of 0
    // or less means 10 seconds.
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

// Follows a concentrator's journal line by line. A first request must be answered with "<" in
// field 2, while any JRNL= line will do after "+" or "=". Anything else sends the dialogue back to
// kJrnlLinesFirst after the retry delay.
void TItemJrnl::LinesReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t result) {
  auto* site = NodCast<TNodRessIESiteVN>(Socket().Site());
  if (result == kVidUZNone) {
    keep = false;
    bool taken = false;
    if (line.Keyword() == "JRNL=" && TNodJrnl::Instance() != nullptr) {
      if (code == kJrnlLinesNext || code == kJrnlLinesSame) {
        taken = true;
      } else if (line.Field(2) == "<") {
        taken = true;
      }
    }
    if (!taken || site == nullptr) {
      next_lines_code_ = kJrnlLinesFirst;
      PollAfter(kRetrySecs);
      return;
    }
    code = kJrnlLinesNext;
    SetKindState(kVidUZKindJournal, 2);
    const int32_t kind = site->Kind();
    TVidUZJournalLine taken_line;
    if (VidUZReadJournalLine(line, kind == 7 || kind == 9 || kind == 14, taken_line) &&
        taken_line.IsEvent) {
      if (TNodRessIESiteVN* target = ConcentratedSite(*site, taken_line.Station))
        RecordOn(*target, taken_line.Event, false, true);
    }
    keep = busy_ = true;
    return;
  }
  if (result == kVidUZEnd) {
    keep = false;
    // The place in the remote journal is kept: the next poll asks with "+" for what follows, not
    // for the first line again.
    next_lines_code_ = kJrnlLinesNext;
    SetKindState(kVidUZKindJournal, 3);
    PollAfter(kRetrySecs);
    return;
  }
  if (result == kVidUZNoReply) {
    // Asked again from a known place: the same line after a "+", the first
    // after a "=" or a "<".
    keep = false;
    // keep is false because the queued code replaces the unanswered one. busy_ stays true since
    // that request is still to go out.
    Queue(code == kJrnlLinesNext ? kJrnlLinesSame : kJrnlLinesFirst, false);
    busy_ = true;
    return;
  }
  keep = false;
  PollAfter(kRetrySecs);
}

// Finds or creates the site for a station name. It falls back on the concentrator itself, so the
// result is never null and the event is not lost for want of a site.
TNodRessIESiteVN* TItemJrnl::ConcentratedSite(TNodRessIESiteVN& concentrator,
                                              std::string_view name) {
  // The count is shared by all journal items and never goes down, so the limit holds for the whole
  // run of the program and not per concentrator.
  static int32_t made = 0;
  TNodRessIESiteVN* site = VidUZFindVNSite(name);
  if (site == nullptr && concentrator.Build() && !StrTrim(name).empty() &&
      made < kConcentratorSitesMax) {
    // A station first named: a site of its own, without password, whose
    // events update its points.
    site = CreateSiteVN(name, {}, 7, true);
    if (site != nullptr) {
      ++made;
      site->SetChildText(kRessPropTitle, StrTrim(site->Identity()));
      site->SetChildLong(kTeleSitePropDiffVN, 0);
      site->SetChildLong(kVNSitePropCorrelation, 1);
    }
  }
  return site != nullptr ? site : &concentrator;
}

void TItemJrnl::Record(const TVidUZRemoteEvent& ev, bool with_caption) {
  auto* site = NodCast<TNodRessIESiteVN>(Socket().Site());
  if (site != nullptr) RecordOn(*site, ev, with_caption, false);
}

// Records an event on the point with its number, or on the site when there is none. Then, in this
// order, it moves the last event date and updates the point.
void TItemJrnl::RecordOn(TNodRessIESiteVN& site, const TVidUZRemoteEvent& ev, bool with_caption,
                         bool make_point) {
  if (ev.Kind == 0) return;
  TNodRessImportExport_* point = site.PointByAddress(ev.Number);
  // Points are made only for concentrator lines, on a site with Build() set and for a number from
  // 0 to kVNAddressMax. If any step of the making fails, point stays null and the event goes to
  // the site.
  if (point == nullptr && make_point && site.Build() && ev.Number >= 0 &&
      ev.Number <= kVNAddressMax) {
    // A resource first named by the concentrator: an import point of its
    // number, titled with the event's label.
    if (TNodFolderRessource* folder = TNodFolderRessource::Instance()) {
      auto* made =
          NodCast<TNodRessIEVNet>(folder->CreateRessource(TNodRessIEVNet::StaticClass(), &site));
      auto* address =
          made != nullptr ? NodCast<TNodPropIEAddressVN>(made->AddressProperty()) : nullptr;
      if (address != nullptr) {
        address->SetNumber(ev.Number);
        address->SetChildLong(kVNAddressPropCmdActif, 0);
        made->SetChildText(kRessPropTitle, ev.Label);
        made->SetChildLong(kIEPropKind, 1);
        made->MadeForEvents();
        point = made;
      }
    }
  }
  TNodRess& target = point != nullptr ? static_cast<TNodRess&>(*point) : site;
  std::string label = ev.Label;
  if (with_caption) label = Cut(StrTrim(label + " " + target.GetCaption()), kEventLabelMax);
  // An event that is not accepted must neither move the resume date nor change a point, hence the
  // return before both.
  if (!site.RecordRemoteEvent(ev.Origin, label, nullptr, false, target, ev.Kind, ev.Text, ev.Date))
    return;
  // The date only moves forward, so an older event arriving late does not make the next request by
  // date go back over what was taken.
  if (int32_t(ev.Date) > site.LastEventDate()) site.SetLastEventDate(int32_t(ev.Date));
  if (auto* vnet = NodCast<TNodRessIEVNet>(point);
      vnet != nullptr && site.Correlation() && ev.State != ' ')
    vnet->ApplyEvent(ev.Date, ev.State, ev.Text);
}

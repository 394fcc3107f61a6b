// Page 55: the journal of a day or the ongoing events, 8 rows a page, and
// the detail of one event with the way to its resource's own page.
#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_base.h"
#include "terminals/graphic/dolmec2_ids.h"
#include "terminals/graphic/dolmec2_pages.h"
#include "terminals/graphic/vui_draw.h"
#include "tree/core/root.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"

namespace {

constexpr uint8_t kGrey[3] = {176, 176, 176};
// Signed, so that the page can step back with -kDay.
constexpr int32_t kDay = 86400;
// A list holds at most this many events (a day of a busy plant).
constexpr size_t kMaxListed = 800;

// Drawing calls leave the last colour set, so this is called again after each text drawn in an
// event kind's colour.
void Grey(TVUIDisplayAbstract& d) { d.SetColour(kGrey[0], kGrey[1], kGrey[2]); }

// Counts bytes and returns a shorter text whole. It only bounds the length; the x limit is given
// to TextCut separately.
std::string Cut(std::string_view text, size_t n) { return std::string(text.substr(0, n)); }

// The page's filter and the user's journal groups as the journal's
// filters; no groups without a user (the screen-view home sees everything).
void FilterGroups(TNodRessDolmec2& r, TNodJrnl& jrnl, const TD2Filter& page) {
  // An empty path, or 255 as equipment, means that the page doesn't filter on that criterion.
  if (!page.SetPath.empty()) jrnl.SetSetFilter(page.SetPath);
  if (page.Equipment != 255) jrnl.SetEquipmentFilter(page.Equipment);
  if (!page.ZonePath.empty()) jrnl.SetZoneFilter(page.ZonePath);
  TNodUser* user = D2User(r);
  if (user == nullptr) return;
  TAttribSet groups;
  user->GetJrnlGroups(groups);
  TJrnlMemberSet filter{};
  // The user's groups and the journal's filter are different set types, so the members 0 to 999
  // are copied one by one. DrawEvent makes the reverse copy over the same range; keep both in
  // step.
  for (int32_t m = 0; m < 1000; ++m) JrnlSetInclude(filter, m, AttribSetHas(groups, m));
  jrnl.SetGroupFilter(filter);
}

// The resource an event is about; nil for other nodes.
TNodRess* RessOf(TNodRessDolmec2& r, const JrnlEvent& ev) {
  if (ev.SourceNod == 0 || r.Root() == nullptr) return nullptr;
  return NodCast<TNodRess>(r.Root()->FindByID(ev.SourceNod));
}

}  // namespace

void TD2PageJournal::Select(TNodRessDolmec2& r, TNodJrnl& jrnl) {
  ids_.clear();
  FilterGroups(r, jrnl, Filter());
  // Ongoing events are not tied to a day, so both bounds are 0. Otherwise the range ends at the
  // day's last second: a day starting at 86400 gives 86400 to 172799, and the next midnight
  // belongs to the next day.
  const uint32_t from = ongoing_ ? 0 : uint32_t(day_);
  const uint32_t to = ongoing_ ? 0 : uint32_t(day_ + kDay - 1);
  for (bool found = jrnl.FirstEvent(ongoing_, nullptr, from, to, true); found && ids_.size() < kMaxListed;
       found = jrnl.NextEvent())
    ids_.push_back(jrnl.CurrentEvent().EventID);
  // Needed on both ways out of the loop, since reaching kMaxListed leaves the scan before its end.
  jrnl.EndScan();
}

// Works as a state machine on i.Operation. 0 opens today's journal and 19 the ongoing events, 1
// and 2 redraw the list, 7 returns from a resource's page and 18 shows one event. Each of these
// draws and sets 4, in which the page waits for a key. A key then either leaves the page or sets 1
// or 18, so the drawing happens on the next call.
void TD2PageJournal::HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) {
  TD2Instruction& i = r.MutableInstruction();
  switch (i.Operation) {
    case 0:
    case 19:
      list_page_ = 1;
      ongoing_ = i.Operation == 19;
      day_ = DayStart(LocalNow());
      i.Operation = 1;
      [[fallthrough]];
    case 1:
    case 2:
    case 7:
      // Leaving for the resource's page made this page the way back, so the list's own way back is
      // restored from saved_. The flag is cleared so that the copy serves once.
      if (i.Operation == 7 && has_saved_) {
        i.BackPage = saved_.BackPage;
        i.BackOperation = saved_.BackOperation;
        has_saved_ = false;
      }
      DrawList(d, r, i.Operation == 7);
      i.Operation = 4;
      return;
    case 18:
      DrawEvent(d, r);
      i.Operation = 4;
      return;
    case 4:
      break;
    default:
      return;
  }
  if (!in.HasKey) return;
  const uint8_t key = in.Key;
  if (key == kVUIZoneHome) {
    GoTo(i, 53, 0, 0, 0);
  } else if (key == kVUIZoneBackKey) {
    // From an event detail the list comes back as it was.
    if (from_event_)
      i.Operation = 1;
    else if (ongoing_)
      GoTo(i, i.BackPage, i.BackOperation, 55, 19);
    else
      GoTo(i, i.BackPage, i.BackOperation, 55, 0);
  } else if (from_event_) {
    if (key != 9 || selected_ < 1) return;
    // The path is empty when the event's source is not a resource, and the key then does nothing.
    const std::string& path = rows_[size_t(selected_ - 1)].Path;
    if (path.empty()) return;
    r.SetPanelPath(path);
    // The copy must come before GoTo, which is given new back values (55, 7) for the instruction.
    saved_ = i;
    has_saved_ = true;
    GoTo(i, 58, 0, 55, 7);
  } else if (key == kVUIZoneUp || key == kVUIZoneDown) {
    // Only the lower bound is kept here; going past the last page is corrected by the clamp in
    // DrawList, which knows the number of events.
    list_page_ = key == kVUIZoneUp ? std::max(1, list_page_ - 1) : list_page_ + 1;
    i.Operation = 1;
  } else if ((key == 8 || key == 19) && !ongoing_) {
    day_ += key == 8 ? -kDay : kDay;
    list_page_ = 1;
    i.Operation = 1;
  } else if (key >= 10 && key <= 17 && rows_[size_t(key - 10)].Id != 0) {
    // selected_ counts from 1 while rows_ counts from 0: key 12 checks rows_[2] and selects 3. An
    // Id of 0 marks an empty row, whose key is ignored.
    selected_ = key - 9;
    i.Operation = 18;
  }
}

void TD2PageJournal::DrawList(TVUIDisplaySender& d, TNodRessDolmec2& r, bool after_detail) {
  from_event_ = false;
  for (TRow& row : rows_) row = {};
  TNodJrnl* jrnl = TNodJrnl::Instance();
  if (jrnl != nullptr) Select(r, *jrnl);
  const int32_t count = int32_t(ids_.size());
  // Rounds up to full pages: 17 events give (17 + 7) / 8 = 3. With no events the upper bound is
  // still 1, since clamp needs a range that isn't reversed.
  list_page_ = std::clamp(list_page_, 1, std::max(1, (count + 7) / 8));
  VUINewScreen(d);
  std::string left;
  if (!ongoing_) {
    const int32_t today = DayStart(LocalNow());
    left = day_ == today            ? Lang(kTextD2Today)
           : day_ == today - kDay ? Lang(kTextD2Yesterday)
                                  : FormatSecs(day_, 3);
  }
  VUIPageHeader2(GetLangText(ongoing_ ? kTextD2Ongoing : kTextD2Journal), left,
                 D2FilterCaption(Filter()), d, 19,
                 after_detail || list_page_ == 1);
  Grey(d);
  if (count > 0) {
    if (list_page_ > 1)
      VUIImageButton(194, 60, 54, 28, kVUIImgScrollUp, kVUIImgScrollUpPressed, kVUIZoneScroll,
                     kVUIZoneUp, d);
    if (count > list_page_ * 8)
      VUIImageButton(194, 194, 54, 28, kVUIImgScrollDown, kVUIImgScrollDownPressed, kVUIZoneScroll,
                     kVUIZoneDown, d);
    if (!ongoing_ && jrnl != nullptr) {
      // The filters are set again before each search, so an arrow appears only for events this
      // user and filter would list. The searches stay outside the shown day, ending at day_ - 1
      // and starting at day_ + kDay.
      FilterGroups(r, *jrnl, Filter());
      const bool older = jrnl->FindOldestEvent(nullptr, 1, uint32_t(day_ - 1));
      FilterGroups(r, *jrnl, Filter());
      const bool newer = jrnl->FindNewestEvent(nullptr, uint32_t(day_ + kDay), 0);
      if (older) VUIImageButton(140, 114, 28, 54, 120, 124, kVUIZoneScroll, 8, d);
      if (newer) VUIImageButton(274, 114, 28, 54, 119, 123, kVUIZoneScroll, 19, d);
    }
  }
  // The header goes out even when the list is empty; the rows follow in a frame of their own.
  d.SendFrame();
  if (jrnl == nullptr || count == 0) return;
  JrnlEvent ev;
  const int32_t first = (list_page_ - 1) * 8;
  // Reading the first event before BeginFrame avoids opening a frame that would have no rows.
  if (first >= count || !jrnl->GetEvent(ev, ids_[size_t(first)])) return;
  d.BeginFrame(0);
  for (int row = 1; row <= 8 && first + row - 1 < count; ++row) {
    // An event that can't be read ends the list; the rows after it keep the Id 0 set above and
    // don't react to keys.
    if (!jrnl->GetEvent(ev, ids_[size_t(first + row - 1)])) break;
    const int16_t y = int16_t(25 * row + 17);
    VUIKindColour(ev.EventType, d);
    // The key is row + 9, so rows 1 to 8 send 10 to 17, the range HandlePage maps back to rows_.
    // Change both together.
    VUITextRow(0, y, 106, 25, 13, 13, FormatSecs(int32_t(ev.OriginDate), ongoing_ ? 3 : 6), 69,
               uint8_t(row + 9), 8, -1, kVUIZoneRow, d);
    d.SetTextPos(70, int16_t(y + 13));
    d.TextCut(223, Cut(ev.SourceLegend.View(), 25));
    d.SetTextPos(225, int16_t(y + 13));
    d.TextCut(319, Cut(ev.StatusText.View(), 15));
    Grey(d);
    TRow& kept = rows_[size_t(row - 1)];
    kept.Id = ev.EventID;
    if (TNodRess* ress = RessOf(r, ev)) kept.Path = ress->FullPath();
  }
  d.SendFrame();
}

void TD2PageJournal::DrawEvent(TVUIDisplaySender& d, TNodRessDolmec2& r) {
  TNodJrnl* jrnl = TNodJrnl::Instance();
  JrnlEvent ev;
  // Falls back to 0, the mark of an empty row, when nothing valid is selected, which also keeps
  // the index within the eight rows.
  const int32_t id = selected_ >= 1 && selected_ <= 8 ? rows_[size_t(selected_ - 1)].Id : 0;
  if (jrnl == nullptr || id == 0 || !jrnl->GetEvent(ev, id)) return;
  VUINewScreen(d);
  // Set only once the event has been read. After an early return it stays false, and keys still
  // act on the list.
  from_event_ = true;
  VUITitleBarClear(d);
  VUIPageHeader(GetLangText(kTextD2Event), "", true, 116, d);
  Grey(d);
  d.SetFont(1);
  d.SetTextPos(2, 56);
  d.TextCut(319, Lang(kTextD2OriginDate) + " : " + FormatSecs(int32_t(ev.OriginDate), 2));
  d.SetTextPos(2, 81);
  d.TextCut(319, Lang(kTextD2Legend) + " : " + ev.SourceLegend.Str());
  d.SetTextPos(2, 106);
  VUIKindColour(ev.EventType, d);
  d.TextCut(319, Lang(kTextD2Status) + " : " + ev.StatusText.Str());
  Grey(d);
  // The button needs a user level above 1 and at least one group shared by the event and the
  // user's view groups. Without a user the set is filled, so it covers all groups.
  bool may_view = r.UserLevel() > 1;
  if (may_view) {
    TAttribSet mine, groups;
    AttribSetClear(groups);
    for (int32_t m = 0; m < 1000; ++m) AttribSetInclude(groups, m, JrnlSetHas(ev.Groups, m));
    if (TNodUser* user = D2User(r))
      user->GetViewGroups(mine);
    else
      AttribSetFill(mine);
    may_view = AttribSetOverlaps(groups, mine);
  }
  // Key 9 is the one HandlePage takes in the detail to open the resource.
  if (may_view)
    VUIAddEditField(90, 150, 140, 32, GetLangText(kTextD2SeeResource), 9, kVUIImgOk,
                    kVUIImgOkPressed, false, false, d);
  d.SendFrame();
}

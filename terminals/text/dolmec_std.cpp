/*
 * Runs the home screen of a text panel: it keeps the settings and codes, decides what an entered
 * code allows, and drives each session's timers, drawing and keys. The node's settings and beep
 * flag are shared by its sessions, while page, cursor and selected items live in a context that
 * Enter creates for one session. Cycle watches the timers and asks for redraws, Render prepares
 * the glyphs before the page is drawn, and KeyPressed hands keys to the current page. Selected
 * nodes are held as plain pointers, so the Current methods look them up in a fresh list before
 * use.
 */
#include "terminals/text/dolmec_std.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "terminals/text/dolmec_protocol.h"
#include "terminals/text/text_terminal_ids.h"
#include "tree/core/root.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/system_node.h"
#include "tree/users/rights_set.h"
#include "tree/values/typed_props.h"
#include "trends/traces/trace_blocks.h"

BRIXY_NOD_CLASS_DEFINE(TNodDolmecStd, TNodScreen)

namespace {

struct TPeriodRow {
  std::string_view Name;
  int32_t Back;  // seconds before now; -1 when the start is a calendar one
};

// The position in this table is the period number. DolmecPeriodStart names rows 8 to 17 by number
// in its switch, so a row inserted or moved here needs the same change there.
constexpr TPeriodRow kPeriods[kDolmecPeriodCount] = {
    {"Toujours", 0},        {"1/4 Heure", 900},     {"1/2 Heure", 1800},
    {"1 Heure", 3600},      {"2 Heures", 7200},     {"4 Heures", 14400},
    {"8 Heures", 28800},    {"12 Heures", 43200},   {"Ce Midi", -1},
    {"Aujourd'hui", -1},    {"Hier", -1},           {"Avant-Hier", -1},
    {"Cette semaine", -1},  {"1 Semaine", -1},      {"Ce mois-ci", -1},
    {"1 mois", -1},         {"Cette annee", -1},    {"1 An", -1},
};

// Counts from the start of today, not from the present time: at 15:00, one day before is the start
// of yesterday and not yesterday at 15:00.
int32_t DaysBefore(int32_t now, int days) { return DayStart(now) - days * kSecsPerDay; }

// Every node of the class below from, depth first.
template <class T>
void Collect(TNod* from, std::vector<T*>& out) {
  // A null start gives an empty result, and the start node itself is never tested. A match is also
  // searched below, so nested matches follow their parent in the list.
  for (TNod* c = from != nullptr ? from->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
    if (T* t = NodCast<T>(c)) out.push_back(t);
    Collect(c, out);
  }
}

}  // namespace

// Returns 4 for command, 2 for viewing and 0 for no access. With view code 12 and control code 34,
// entering 34 gives 4, 12 gives 2 and anything else 0. With no view code, any entry other than the
// control code gives 2. With a view code alone, nobody gets above 2.
int DolmecAccessLevel(std::string_view entered, std::string_view view, std::string_view control) {
  if (view.empty() && control.empty()) return 4;
  // The control code is tested first, so that when both codes are the same the higher level wins.
  if (!control.empty() && entered == control) return 4;
  if (view.empty()) return 2;
  if (entered == view) return 2;
  return 0;
}

std::string_view DolmecPeriodName(int period) {
  if (period < 0 || period >= kDolmecPeriodCount) return {};
  return kPeriods[period].Name;
}

// Returns the start in seconds, on the same clock as now. Period 0 and numbers outside the table
// give 0, which sets no lower limit.
int32_t DolmecPeriodStart(int32_t now, int period) {
  if (period <= 0 || period >= kDolmecPeriodCount) return 0;
  // Rows with a positive Back slide with the clock: period 3 gives now - 3600. The rows marked -1
  // go on to the switch.
  if (kPeriods[period].Back > 0) return now - kPeriods[period].Back;
  const TDateRec d = SecsToDateRec(now);
  // The date record counts years from kCalendarFirstYear, while the calendar helpers below take
  // the full year.
  const int year = kCalendarFirstYear + d.year;
  switch (period) {
    case 8: return DayStart(now) + 12 * 3600;
    case 9: return DayStart(now);
    case 10: return DaysBefore(now, 1);
    case 11: return DaysBefore(now, 2);
    case 12: return WeekStart(now);
    case 13: return DaysBefore(now, 7);
    case 14: return MonthStart(now);
    case 15: {
      // One month back is the length of the previous month in days. On 15 March of a common year
      // that is 28 days, giving 15 February; in January it is December of the year before, 31
      // days.
      const int prev_month = d.month == 1 ? 12 : d.month - 1;
      const int prev_year = d.month == 1 ? year - 1 : year;
      return DaysBefore(now, DaysInMonth(prev_year, prev_month));
    }
    case 16: return YearStart(now);
    case 17: return DaysBefore(now, IsLeapYear(year) ? 366 : 365);
    default: return 0;
  }
}

std::string DolmecJournalChoiceText(int choice, int period) {
  std::string text;
  switch (choice) {
    case 0: text = "Evenement ancien"; break;
    case 1: text = "Evenement recent"; break;
    case 2: text = "Depuis:" + std::string(DolmecPeriodName(period)); break;
    default: break;
  }
  // Every choice is brought to exactly 19 characters, padded or cut. "Evenement ancien" has 16 and
  // gets three spaces, "Depuis:Cette semaine" has 20 and loses its last letter, and an unknown
  // choice is all spaces.
  text.resize(19, ' ');
  return text;
}

// ---- the node ----------------------------------------------------------------

void TNodDolmecStd::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdDolmecStd, kIconScreen, 0);
}

const TPropTable<TNodDolmecStd>& TNodDolmecStd::Props() {
  using P = TProps<TNodDolmecStd>;
  using T = TNodDolmecStd;
  using namespace virtual_prop_classes;
  // The codes are write-only: they read as empty except into the structure
  // file, so no page, trace or export ever shows them.
  static constexpr P::Row kRows[] = {
      P::Short({kDolmecPropDelay, kVShort, kPropFlagsStored, 0}, &T::delay_, 0, 32767).Named("Delay"),
      P::Declared({kDolmecPropGroup, &TNodPropAttribSetGroupe::StaticClass, kPropFlagsStored, 0})
          .Named("Group"),
      P::Bool({kDolmecPropJrnlEnabled, kVBool, kPropFlagsStored, 0}, &T::jrnl_enabled_).Named("JrnlEnabled"),
      P::Bool({kDolmecPropZoneEnabled, kVBool, kPropFlagsStored, 0}, &T::zone_enabled_).Named("ZoneEnabled"),
      P::Bool({kDolmecPropEtatEnabled, kVBool, kPropFlagsStored, 0}, &T::etat_enabled_).Named("EtatEnabled"),
      P::Bool({kDolmecPropTraceEnabled, kVBool, kPropFlagsStored, 0}, &T::trace_enabled_)
          .Named("TraceEnabled"),
      P::Bool({kDolmecPropJrnlCodeProtect, kVBool, kPropFlagsStored, 0}, &T::jrnl_protect_)
          .Named("JrnlCodeProtect"),
      P::Bool({kDolmecPropZoneCodeProtect, kVBool, kPropFlagsStored, 0}, &T::zone_protect_)
          .Named("ZoneCodeProtect"),
      P::Bool({kDolmecPropEtatCodeProtect, kVBool, kPropFlagsStored, 0}, &T::etat_protect_)
          .Named("EtatCodeProtect"),
      P::Bool({kDolmecPropTraceCodeProtect, kVBool, kPropFlagsStored, 0}, &T::trace_protect_)
          .Named("TraceCodeProtect"),
      P::Computed({kDolmecPropCodeCons, &TNodPropSecretString::StaticClass, kPropFlagsStored, 0},
                  [](T& n, TVODRecord& rec) {
                    // A node outside a tree has no root and counts as not saving, so its code
                    // reads as empty. The read still succeeds, so a caller cannot tell a hidden
                    // code from one that is not set.
                    const bool saving = n.Root() != nullptr && n.Root()->Saving();
                    MakeValueString(rec, saving ? n.code_cons_ : std::string());
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    // A longer code is cut without an error, and it is the shortened text that is
                    // kept and saved.
                    n.code_cons_ = ValueAsText(rec).substr(0, kDolmecSecretMax);
                    return true;
                  })
          .Named("CodeCons"),
      P::Computed({kDolmecPropCodeComm, &TNodPropSecretString::StaticClass, kPropFlagsStored, 0},
                  [](T& n, TVODRecord& rec) {
                    const bool saving = n.Root() != nullptr && n.Root()->Saving();
                    MakeValueString(rec, saving ? n.code_comm_ : std::string());
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    n.code_comm_ = ValueAsText(rec).substr(0, kDolmecSecretMax);
                    return true;
                  })
          .Named("CodeComm"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodDolmecStd::Action(int action) {
  TNodScreen::Action(action);
  // The properties are declared only on creation, after the base class has done its part.
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodDolmecStd::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodScreen::PropertyName(index);
}

bool TNodDolmecStd::GetProperty(int32_t index, TVODRecord& rec) {
  // The table's answer is final even when it is false; only an index the table does not know goes
  // on to the base class. SetProperty follows the same rule.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodScreen::GetProperty(index, rec);
}

bool TNodDolmecStd::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodScreen::SetProperty(index, rec);
}

// Builds entries of the form "1=text|2=text" for the enabled pages. Numbers are given in order to
// the entries shown, so with only the journal and the traces enabled the traces are 2, not 4. A
// digit therefore has no fixed page.
std::string TNodDolmecStd::MenuText() const {
  struct Item {
    bool on;
    uint32_t text;
  } const items[] = {{jrnl_enabled_, kTextDolmecJournal},
                     {zone_enabled_, kTextDolmecZones},
                     {etat_enabled_, kTextDolmecStates},
                     {trace_enabled_, kTextDolmecTraces}};
  std::string menu;
  int n = 0;
  for (const Item& item : items) {
    if (!item.on) continue;
    if (n > 0) menu += '|';
    menu += std::to_string(++n) + "=" + Lang(item.text);
  }
  // The text is limited to 255 characters, which can cut the last entry short.
  return menu.substr(0, 255);
}

// ---- candidates ------------------------------------------------------------------

std::vector<TNodAttribZone*> TNodDolmecStd::Zones() const {
  std::vector<TNodAttribZone*> out;
  Collect(static_cast<TNod*>(TNodFolderAttribZone::Instance()), out);
  return out;
}

std::vector<TNodSet*> TNodDolmecStd::SetList() const {
  std::vector<TNodSet*> out;
  TNodSet* list = nullptr;
  // The list is found by class and not by index: it is the first child of the parent that is a
  // set. Another set placed before it among the site's children would be taken instead.
  for (TNod* c = Parent() != nullptr ? Parent()->FirstChild() : nullptr; c != nullptr && list == nullptr;
       c = c->NextSibling())
    list = NodCast<TNodSet>(c);
  if (list == nullptr) return out;
  for (int32_t i = 1; i <= list->MemberCount(); ++i) {
    // The site's page can also add nodes that are not sets, and these are passed over here.
    if (TNodSet* s = NodCast<TNodSet>(list->Member(i))) out.push_back(s);
  }
  return out;
}

std::vector<TNodFnctTrace*> TNodDolmecStd::TraceBlocks() const {
  std::vector<TNodFnctTrace*> out;
  // Walks the whole resource tree on each call, so the result follows blocks that are added or
  // removed while a panel is open.
  Collect(static_cast<TNod*>(TNodFolderRessource::Instance()), out);
  return out;
}

namespace {

template <class T>
T* Find(const std::vector<T*>& list, const TNod* wanted) {
  // Compares addresses only and never reads through wanted, which may point to a node that has
  // since been deleted. The pointer returned comes from the fresh list.
  for (T* t : list)
    if (t == wanted) return t;
  return nullptr;
}

}  // namespace

TNodAttribZone* TNodDolmecStd::CurrentZone(TDolmecStdContext& ctx) const {
  const std::vector<TNodAttribZone*> zones = Zones();
  TNodAttribZone* z = Find(zones, ctx.Zone);
  // When the held zone is gone or none was chosen, the first zone takes its place and is stored in
  // the context. The result is null only when there are no zones. CurrentSet works the same way.
  if (z == nullptr && !zones.empty()) z = zones.front();
  ctx.Zone = z;
  return z;
}

TNodSet* TNodDolmecStd::CurrentSet(TDolmecStdContext& ctx) const {
  const std::vector<TNodSet*> sets = SetList();
  TNodSet* s = Find(sets, ctx.Set);
  if (s == nullptr && !sets.empty()) s = sets.front();
  ctx.Set = s;
  return s;
}

TNodRess* TNodDolmecStd::CurrentRess(TDolmecStdContext& ctx) const {
  // Unlike CurrentSet, this does not fall back to the first set: with no valid set in the context
  // it returns null and leaves ctx.Ress as it was. CurrentSet has to have chosen a set before.
  TNodSet* set = Find(SetList(), ctx.Set);
  if (set == nullptr) return nullptr;
  TNodRess* first = nullptr;
  for (int32_t i = 1; i <= set->MemberCount(); ++i) {
    TNod* m = set->Member(i);
    if (m == ctx.Ress && NodCast<TNodRess>(m) != nullptr) return NodCast<TNodRess>(m);
    // Remembers the first resource of the set in case the held one is no longer a member; members
    // of other classes are skipped.
    if (first == nullptr) first = NodCast<TNodRess>(m);
  }
  ctx.Ress = first;
  return first;
}

TNodFnctTrace* TNodDolmecStd::CurrentTrace(TDolmecStdContext& ctx) const {
  TNodFnctTrace* t = Find(TraceBlocks(), ctx.Trace);
  // Only drops a block that has disappeared. Choosing another is left to StepTrace, which Cycle
  // calls when this returns null.
  if (t == nullptr) ctx.Trace = nullptr;
  return t;
}

void TNodDolmecStd::StepTrace(TDolmecStdContext& ctx, bool backward) const {
  const std::vector<TNodFnctTrace*> blocks = TraceBlocks();
  if (blocks.empty()) {
    ctx.Trace = nullptr;
    return;
  }
  const auto at = std::find(blocks.begin(), blocks.end(), ctx.Trace);
  // With no valid block held, stepping forward starts at the first and backward at the last.
  // Otherwise the steps go round: with three blocks, forward from the third gives the first, and
  // backward from the first gives the third.
  if (at == blocks.end()) {
    ctx.Trace = backward ? blocks.back() : blocks.front();
  } else if (backward) {
    ctx.Trace = at == blocks.begin() ? blocks.back() : *(at - 1);
  } else {
    ctx.Trace = at + 1 == blocks.end() ? blocks.front() : *(at + 1);
  }
}

bool TNodDolmecStd::JournalSeek(TDolmecStdContext& ctx, bool forward) const {
  TNodJrnl* jrnl = TNodJrnl::Instance();
  if (jrnl == nullptr) return false;
  // No group chosen: the events of every group, with or without groups.
  TAttribSet groups;
  if (auto* p = dynamic_cast<TNodPropAttribSet*>(PropertyNode(kDolmecPropGroup))) p->GetSet(groups);
  // An empty set of groups means no filter at all. A filter built from it would include no group
  // and hide every event.
  const bool filtered = !(groups == TAttribSet{});
  TJrnlMemberSet filter{};
  for (int32_t m = 0; m < 1000; ++m) JrnlSetInclude(filter, m, AttribSetHas(groups, m));
  if (filtered) jrnl->SetGroupFilter(filter);
  bool found = false;
  if (ctx.Choice == 0) {
    found = jrnl->FindOldestEvent(nullptr, 0, 0);
  } else if (ctx.Choice == 1) {
    found = jrnl->FindNewestEvent(nullptr, 0, 0);
  } else if (ctx.Choice == 2 && ctx.HeldEvent == 0) {
    // Since a period: the oldest event from the period's start on.
    found = jrnl->FindOldestEvent(nullptr, uint32_t(DolmecPeriodStart(LocalNow(), ctx.Period)), 0);
  } else {
    found = forward ? jrnl->NextEventOf(nullptr, ctx.HeldEvent, 0, 0)
                    : jrnl->PrevEventOf(nullptr, ctx.HeldEvent, 0, 0);
    // There is no further event in that direction, so the search settles on the end of the
    // journal: the newest going forward, the oldest going backward. The filter is set again
    // because this is a new search.
    if (!found) {
      if (filtered) jrnl->SetGroupFilter(filter);
      found = forward ? jrnl->FindNewestEvent(nullptr, 0, 0) : jrnl->FindOldestEvent(nullptr, 0, 0);
    }
  }
  // The id is read before EndScan closes the scan that CurrentEvent belongs to.
  const int32_t id = jrnl->CurrentEvent().EventID;
  jrnl->EndScan();
  // On failure HeldEvent keeps its old value. 0 is reserved for no event held, which is what makes
  // choice 2 begin at the period's start.
  if (!found || id == 0) return false;
  ctx.HeldEvent = id;
  return true;
}

// ---- the panel operations ------------------------------------------------------

bool TNodDolmecStd::Enter(TDolmecTerminal&, std::unique_ptr<TDolmecScreenContext>& context) {
  auto ctx = std::make_unique<TDolmecStdContext>();
  ctx->Menu = MenuText();
  ctx->Cursor = ctx->Menu.empty() ? 0 : 1;
  // A delay of 0 turns the return to the home page off, here as well as in KeyPressed and Cycle.
  if (delay_ != 0) SecTimerStart(ctx->InactivityDue, delay_);
  SecTimerStart(ctx->RefreshDue, kDolmecRefreshSecs);
  // The beep timer runs from the start whether or not the flag is set, so a flag raised later is
  // noticed at its next tick.
  MsTimerStart(ctx->BeeperTimer, kDolmecBeepEveryMs);
  StepTrace(*ctx, false);
  context = std::move(ctx);
  return true;
}

void TNodDolmecStd::Render(TDolmecTerminal& term, TDolmecScreenContext& context, std::string& out,
                           bool partial) {
  auto& ctx = static_cast<TDolmecStdContext&>(context);
  // Each array gives the glyph to load into the slot of the same position. Both have eight
  // entries, so kDolmecSlotCount must not exceed eight.
  static constexpr int kSetA[] = {6, 7, 8, 9, 10, 11, 12, 14};
  static constexpr int kSetB[] = {17, 19, 18, 12, 15, 14, 10, 11};
  const bool journal = ctx.Page == kDolmecPageJournal || ctx.Page == kDolmecPageEvent;
  // A partial redraw relies on the glyphs already loaded in the panel. The period page reloads
  // them even then, and is cleared each time.
  if (!partial || ctx.Page == kDolmecPagePeriod) {
    out += kDolmecClear;
    const int* set = journal ? kSetA : kSetB;
    for (int slot = 0; slot < kDolmecSlotCount; ++slot) out += DolmecDefineGlyph(set[slot], slot);
  }
  // Replaces the shorter or longer wait that Cycle had just set, so the next refresh is counted
  // from the latest drawing.
  SecTimerStart(ctx.RefreshDue, kDolmecIdleRefreshSecs);
  RenderPage(term, ctx, out);
}

void TNodDolmecStd::KeyPressed(TDolmecTerminal& term, TDolmecScreenContext& context, uint8_t key,
                               bool) {
  auto& ctx = static_cast<TDolmecStdContext&>(context);
  // The key that silences the beeper is not used up: it goes on to the page as usual. The flag
  // belongs to the node, so one key press ends the beeping for every session of this screen.
  if (BeepFlag()) {
    term.SendText(kDolmecBeeperOff);
    SetBeepFlag(false);
    // The input is set back as well, so that switching it on again counts as a change. A parent
    // without this input is left alone.
    if (TNod* site = Parent(); site != nullptr && site->PropertyNode(kDolmecSitePropToggleBeep) != nullptr)
      site->SetChildBoolean(kDolmecSitePropToggleBeep, false);
  }
  // After a key the wait is kDolmecKeyWaitSecs; delay_ only decides whether there is a wait at
  // all.
  if (delay_ != 0) SecTimerStart(ctx.InactivityDue, kDolmecKeyWaitSecs);
  PageKey(term, ctx, key);
}

void TNodDolmecStd::Cycle(TDolmecTerminal& term, TDolmecScreenContext& context) {
  auto& ctx = static_cast<TDolmecStdContext&>(context);
  if (MsTimerDone(ctx.BeeperTimer)) {
    // The off text is repeated at each tick while the flag is down. This is how a panel falls
    // silent when the flag was cleared from another panel or by the site's input.
    term.SendText(BeepFlag() ? kDolmecBeep : kDolmecBeeperOff);
    MsTimerStart(ctx.BeeperTimer, kDolmecBeepEveryMs);
  }
  if (SecTimerDone(ctx.RefreshDue)) {
    SecTimerStart(ctx.RefreshDue, kDolmecRefreshSecs);
    if (CurrentTrace(ctx) == nullptr) StepTrace(ctx, false);
    term.Redraw(ctx.Page == kDolmecPageHome);
  }
  if (delay_ != 0 && SecTimerDone(ctx.InactivityDue)) {
    ctx.Page = kDolmecPageHome;
    // Forgetting the entered code ends the access it gave, so the next person has to enter one
    // again. The unfinished edit and the chosen set are dropped with it.
    term.AccessCode().clear();
    ctx.EditValue.clear();
    ctx.EditMode = 1;
    ctx.Set = nullptr;
    if (CurrentTrace(ctx) == nullptr) StepTrace(ctx, false);
    SecTimerStart(ctx.InactivityDue, delay_);
    term.Redraw(false);
  }
}

// Names only the four pages that have a setting of their own; for any other page, such as a single
// event, the answer is false.
bool TNodDolmecStd::Protected(uint8_t page) const {
  switch (page) {
    case kDolmecPageJournal: return jrnl_protect_;
    case kDolmecPageZones: return zone_protect_;
    case kDolmecPageSets: return etat_protect_;
    case kDolmecPageTraces: return trace_protect_;
    default: return false;
  }
}

void TNodDolmecStd::ApplyEdit(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string_view text) {
  // Asked again here: the page was drawn for what the panel could do then.
  if (AccessLevel(term.AccessCode()) != 4 && etat_protect_) return;
  // With no valid set in the context, or no resource in it, there is nothing to write to and the
  // text is dropped.
  if (TNodRess* r = CurrentRess(ctx)) r->ApplyEditValueText(text);
}

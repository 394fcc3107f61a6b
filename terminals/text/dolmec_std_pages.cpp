// The pages of the standard screen: what each writes on the panel's four
// lines and what its keys do.
#include <cstdio>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "resources/points/analog_point.h"
#include "resources/ress_base.h"
#include "terminals/text/dolmec_protocol.h"
#include "terminals/text/dolmec_std.h"
#include "terminals/text/text_terminal_ids.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_node.h"
#include "trends/traces/trace_blocks.h"

namespace {

std::string G(int slot) { return DolmecGlyph(slot); }
std::string Sp(int n) { return std::string(size_t(n), ' '); }
// Cuts or fills to exactly width bytes, so a mark appended after Pad(text, 19) lands in column 20
// whatever the length of the text.
std::string Pad(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// "  ↑    ↓   " and the two slots of the third key, then "   " and the back
// key: the legend most pages share.
std::string Legend(const std::string& third) {
  // The third text is expected to fill the two slots of its key; one of another width shifts the
  // back key that follows it.
  return Sp(2) + G(1) + Sp(4) + G(2) + Sp(3) + third + Sp(3) + G(3) + G(5);
}

// The texts of the menu items ("1=Journal|2=Zones" gives Journal, Zones).
std::vector<std::string> MenuItems(std::string_view menu) {
  // The number before "=" is dropped, so an item is known from here on only by its position and
  // its text. An empty menu gives no items, and a bar at the very end adds no empty one.
  std::vector<std::string> items;
  while (!menu.empty()) {
    const size_t bar = menu.find('|');
    const std::string_view item = menu.substr(0, bar);
    const size_t eq = item.find('=');
    items.emplace_back(eq == std::string_view::npos ? item : item.substr(eq + 1));
    if (bar == std::string_view::npos) break;
    menu.remove_prefix(bar + 1);
  }
  return items;
}

// The items of a choice list ("1=Off|#2=On").
std::vector<std::string> ChoiceItems(std::string_view list) {
  // Items stay whole, value and "#" included: ChoiceIndex looks for the mark, and EditKey needs
  // the part before "=" to apply the choice.
  std::vector<std::string> items;
  while (!list.empty()) {
    const size_t bar = list.find('|');
    items.emplace_back(list.substr(0, bar));
    if (bar == std::string_view::npos) break;
    list.remove_prefix(bar + 1);
  }
  return items;
}

std::string WithoutHash(std::string_view text) {
  // Removes each "#" in the text, not just a leading one.
  std::string out;
  for (char c : text)
    if (c != '#') out += c;
  return out;
}

// Steps down a ring of ten digits, or of eleven characters when the comma is allowed: 2, 1, 0,
// comma, 9. The comma case must be caught before the subtraction, which holds only inside 1 to 9.
char DigitDown(char d, bool with_comma) {
  if (!with_comma) return d == '0' ? '9' : char(d - 1);
  if (d == '0') return ',';
  if (d == ',') return '9';
  return char(d - 1);
}

// The same ring upwards: 9 goes to the comma and the comma to 0, or 9 straight to 0 without it.
char DigitUp(char d, bool with_comma) {
  if (!with_comma) return d == '9' ? '0' : char(d + 1);
  if (d == '9') return ',';
  if (d == ',') return '0';
  return char(d + 1);
}

void ShortBeep(TDolmecTerminal& term) { term.SendText(kDolmecShortBeep); }

// Finds the entry next to at by comparing pointers only, so at may point to a node that is gone;
// in that case, or when at is null, the result is the first entry in either direction. With A, B,
// C: forward from C gives A, and back from A gives C with wrap_back and A without. An empty list
// gives null.
template <class T>
T* Neighbour(const std::vector<T*>& list, const TNod* at, bool forward, bool wrap_back) {
  if (list.empty()) return nullptr;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] != at) continue;
    if (forward) return i + 1 < list.size() ? list[i + 1] : list.front();
    if (i == 0) return wrap_back ? list.back() : list.front();
    return list[i - 1];
  }
  return list.front();
}

}  // namespace

// The position of the current item (its value marked "#") from 1; one past
// the last when none is marked.
static size_t ChoiceIndex(const std::vector<std::string>& items) {
  // The first mark wins. "1=Off|#2=On" gives 2; without a mark the result is 3, a position that
  // RenderEdit shows as blank and EditKey does not apply.
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].empty() && items[i][0] == '#') return i + 1;
  return items.size() + 1;
}

// A page may change ctx.Page while it is drawn: RenderStates and RenderEdit do so when what they
// show has gone, and then draw the page they fall back to into the same out. An unknown page
// number writes nothing.
void TNodDolmecStd::RenderPage(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out) {
  switch (ctx.Page) {
    case kDolmecPageHome: RenderHome(term, ctx, out); break;
    case kDolmecPageJournal: RenderJournal(term, ctx, out); break;
    case kDolmecPageEvent: RenderEvent(term, ctx, out); break;
    case kDolmecPagePeriod: RenderPeriod(term, ctx, out); break;
    case kDolmecPageZones: RenderZone(term, ctx, out); break;
    case kDolmecPageSets: RenderSets(term, ctx, out); break;
    case kDolmecPageStates: RenderStates(term, ctx, out); break;
    case kDolmecPageEdit: RenderEdit(term, ctx, out); break;
    case kDolmecPageCode: RenderCode(term, ctx, out); break;
    case kDolmecPageTraces: RenderTraces(term, ctx, out); break;
    case kDolmecPageSamples: RenderSamples(term, ctx, out); break;
    default: break;
  }
}

// The key handlers write no lines themselves. They change the context, or the node being
// commanded, and ask the terminal for a redraw.
void TNodDolmecStd::PageKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key) {
  switch (ctx.Page) {
    case kDolmecPageHome: HomeKey(term, ctx, key); break;
    case kDolmecPageJournal: JournalKey(term, ctx, key); break;
    case kDolmecPageEvent: EventKey(term, ctx, key); break;
    case kDolmecPagePeriod: PeriodKey(term, ctx, key); break;
    case kDolmecPageZones: ZoneKey(term, ctx, key); break;
    case kDolmecPageSets: SetsKey(term, ctx, key); break;
    case kDolmecPageStates: StatesKey(term, ctx, key); break;
    case kDolmecPageEdit: EditKey(term, ctx, key); break;
    case kDolmecPageCode: CodeKey(term, ctx, key); break;
    case kDolmecPageTraces: TracesKey(term, ctx, key); break;
    case kDolmecPageSamples: SamplesKey(term, ctx, key); break;
    default: break;
  }
}

// ---- page 0: home ----------------------------------------------------------------

void TNodDolmecStd::RenderHome(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out) {
  const std::string site = Parent() != nullptr ? Parent()->GetCaption() : std::string();
  out += DolmecTextLine(1, Pad(site, 19) + " ");
  const std::vector<std::string> items = MenuItems(ctx.Menu);
  // Cursor counts from 1, and a fresh context holds 0; that or a position past a shortened menu
  // shows a blank item instead of reading outside the list.
  const std::string item =
      ctx.Cursor >= 1 && ctx.Cursor <= items.size() ? items[ctx.Cursor - 1] : std::string();
  out += DolmecRawLine(2, ">" + DolmecTransliterate(Pad(item, 19)));
  out += DolmecTextLine(3, "");
  const std::string& code = term.AccessCode();
  // The "Q" over the fourth key appears only while a code that gives some access is entered, as
  // that key then has something to log out.
  const bool q = !code.empty() && AccessLevel(code) != 0;
  out += DolmecRawLine(4, Sp(2) + G(1) + Sp(4) + G(2) + Sp(3) + G(3) + G(4) + Sp(3) + (q ? "Q" : ""));
}

void TNodDolmecStd::HomeKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key) {
  const std::vector<std::string> items = MenuItems(ctx.Menu);
  const auto n = uint8_t(items.size());
  switch (key) {
    case 1:
      // Both directions wrap: with three items key 1 goes from 3 to 1 and key 2 from 1 to 3. An
      // item position of 0, as in a fresh context, moves to 1.
      ctx.Cursor = ctx.Cursor >= n ? 1 : uint8_t(ctx.Cursor + 1);
      term.Redraw(true);
      break;
    case 2:
      ctx.Cursor = ctx.Cursor <= 1 ? n : uint8_t(ctx.Cursor - 1);
      term.Redraw(true);
      break;
    case 3: {
      const std::string item = ctx.Cursor >= 1 && ctx.Cursor <= n ? items[ctx.Cursor - 1] : "";
      uint8_t page = kDolmecPageHome;
      // The item is recognised by its dictionary text, not by its number, because the numbers
      // shift with the set of enabled pages. The menu must therefore be built from these same
      // texts; one that matches none of them stays on the home page.
      if (item == Lang(kTextDolmecJournal)) {
        if (TNodJrnl::Instance() != nullptr) page = kDolmecPageJournal;
      } else if (item == Lang(kTextDolmecZones)) {
        page = kDolmecPageZones;
      } else if (item == Lang(kTextDolmecStates)) {
        page = kDolmecPageSets;
      } else if (item == Lang(kTextDolmecTraces)) {
        page = kDolmecPageTraces;
      }
      // A protected page is not opened without access: it is kept in ReturnPage, and CodeKey goes
      // on to it once the code matches. Viewing access is enough to pass here; the pages check the
      // control level themselves before they command.
      if (page != kDolmecPageHome && Protected(page) && AccessLevel(term.AccessCode()) == 0) {
        ctx.ReturnPage = page;
        page = kDolmecPageCode;
      }
      ctx.Page = page;
      // Cursor has a second use as the view of the event page, so it is put back to 1 on leaving
      // the menu.
      ctx.Cursor = 1;
      term.Redraw(false);
      break;
    }
    case 4: {
      std::string& code = term.AccessCode();
      if (code == code_cons_ || code == code_comm_) {
        code.clear();  // log out
        term.Redraw(false);
      }
      break;
    }
    default: break;
  }
}

// ---- pages 1-3: the journal -------------------------------------------------------

void TNodDolmecStd::RenderJournal(TDolmecTerminal&, TDolmecStdContext& ctx, std::string& out) {
  const std::string date = Lang(kTextDolmecDate);
  // Column 20 carries the first character of the date caption as a sign that a period is set;
  // period 0 leaves it blank.
  const char mark = ctx.Period != 0 && !date.empty() ? date[0] : ' ';
  out += DolmecTextLine(1, Pad(Title(), 19) + mark);
  out += DolmecTextLine(2, ">" + DolmecJournalChoiceText(ctx.Choice, ctx.Period));
  out += DolmecTextLine(3, " " + DolmecJournalChoiceText(ctx.Choice + 1, ctx.Period));
  // The up arrow goes away at choice 0, where key 1 only beeps. The third key has a different
  // legend at choice 2 because there it opens the period page instead of searching.
  out += DolmecRawLine(4, Sp(1) + (ctx.Choice > 0 ? G(0) + G(1) : Sp(2)) + Sp(4) +
                              (ctx.Choice <= 2 ? G(2) + G(3) : Sp(2)) + Sp(3) +
                              (ctx.Choice == 2 ? G(4) + G(5) : G(6) + "-") + Sp(3) + G(6) + G(7));
}

void TNodDolmecStd::JournalKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key) {
  switch (key) {
    case 1:
      if (ctx.Choice == 0) {
        ShortBeep(term);
      } else {
        --ctx.Choice;
        term.Redraw(true);
      }
      break;
    case 2:
      if (ctx.Choice >= 2) {
        ShortBeep(term);
      } else {
        ++ctx.Choice;
        term.Redraw(true);
      }
      break;
    case 3:
      if (ctx.Choice == 2) {
        // Opening the period page drops the event held so far; its own key 3 does the search with
        // the period chosen there.
        ctx.HeldEvent = 0;
        ctx.Page = kDolmecPagePeriod;
        // The event page is entered only after a search has succeeded; otherwise the panel stays
        // here and beeps.
        term.Redraw(true);
      } else if (JournalSeek(ctx, false)) {
        ctx.Page = kDolmecPageEvent;
        ctx.Cursor = 1;
        term.Redraw(true);
      } else {
        ShortBeep(term);
      }
      break;
    case 4: term.Back(); break;
    default: break;
  }
}

void TNodDolmecStd::RenderEvent(TDolmecTerminal&, TDolmecStdContext& ctx, std::string& out) {
  TNodJrnl* jrnl = TNodJrnl::Instance();
  JrnlEvent ev;
  // With no journal, or when the held event can no longer be read, nothing is written at all, not
  // even the legend.
  if (jrnl == nullptr || !jrnl->GetEvent(ev, ctx.HeldEvent)) return;
  const std::string label(ev.SourceLegend.View());
  if (ctx.Cursor == 2) {
    out += DolmecTextLine(1, Lang(kTextDolmecLabel));
    out += DolmecTextLine(2, label.substr(0, std::min<size_t>(label.size(), 20)));
    out += DolmecTextLine(3, label.size() > 20 ? label.substr(20, 20) : std::string());
    out += DolmecRawLine(4, Sp(6) + G(6) + G(7));
    return;
  }
  out += DolmecTextLine(1, FormatSecs(int32_t(ev.DateRec), 2));
  out += DolmecTextLine(2, label);
  out += DolmecTextLine(3, Pad(ev.StatusText.View(), 16) + " ");
  out += DolmecRawLine(4, Sp(1) + G(0) + G(1) + Sp(3) + G(2) + G(3) + Sp(3) + "LIB." + Sp(2) + G(6) + G(7));
}

void TNodDolmecStd::EventKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key) {
  // Outside the label view keys 1 and 2 step forward and back through the journal. JournalSeek is
  // given only the context and a direction, so the choice is set there first. A failed step beeps
  // and returns before the redraw, leaving the event on the panel as it was.
  if (ctx.Cursor != 2 && (key == 1 || key == 2)) {
    ctx.Choice = 3;
    if (!JournalSeek(ctx, key == 1)) {
      ShortBeep(term);
      return;
    }
  } else if (key == 2) {
    ctx.Cursor = 1;
  } else if (key == 3) {
    ctx.Cursor = ctx.Cursor == 2 ? 1 : 2;
  } else {
    // Key 4 ends up here from both views, and so does key 1 from the label view, where it does not
    // step.
    ctx.Page = kDolmecPageJournal;
  }
  term.Redraw(false);
}

void TNodDolmecStd::RenderPeriod(TDolmecTerminal&, TDolmecStdContext& ctx, std::string& out) {
  const int32_t now = LocalNow();
  out += DolmecTextLine(1, " " + FormatSecs(now, 2));
  out += DolmecTextLine(2, " " + DolmecJournalChoiceText(2, ctx.Period));
  out += DolmecTextLine(3, " " + FormatSecs(DolmecPeriodStart(now, ctx.Period), 2));
  out += DolmecRawLine(4, Sp(2) + G(1) + Sp(4) + G(2) + Sp(3) + G(3) + G(4) + Sp(3) + G(6) + G(7));
}

void TNodDolmecStd::PeriodKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key) {
  if (key == 1) {
    // The period runs round 0 to 17: key 1 goes from 0 to 17, key 2 from 17 to 0. The test for 0
    // comes first because Period is unsigned.
    ctx.Period = ctx.Period == 0 ? kDolmecPeriodCount - 1 : uint8_t(ctx.Period - 1);
  } else if (key == 2) {
    ctx.Period = ctx.Period >= kDolmecPeriodCount - 1 ? 0 : uint8_t(ctx.Period + 1);
  } else if (key == 3) {
    // A search without result beeps and keeps the period page, so another period can be tried at
    // once.
    if (!JournalSeek(ctx, false)) {
      ShortBeep(term);
    } else {
      ctx.Page = kDolmecPageEvent;
      ctx.Cursor = 1;
    }
  } else {
    ctx.Page = kDolmecPageJournal;
  }
  term.Redraw(false);
}

// ---- page 4: zones -------------------------------------------------------------------

void TNodDolmecStd::RenderZone(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out) {
  const bool command = AccessLevel(term.AccessCode()) == 4;
  const std::string legend = Sp(2) + G(1) + Sp(4) + G(2) + Sp(3) +
                             (command || zone_protect_ ? G(3) + G(4) : std::string()) + Sp(3) +
                             G(3) + G(5);
  TNodAttribZone* zone = CurrentZone(ctx);
  // Without a zone only the legend is written, which keeps the back key visible.
  if (zone != nullptr) {
    out += DolmecTextLine(1, zone->GetCaption());
    out += DolmecTextLine(2, Lang(zone->InService() ? kTextDolmecInService : kTextDolmecOutOfService));
    out += DolmecTextLine(3, Lang(zone->LabelID()));
  }
  out += DolmecRawLine(4, legend);
}

void TNodDolmecStd::ZoneKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key) {
  TNodAttribZone* zone = CurrentZone(ctx);
  switch (key) {
    case 1:
    case 2:
      // Stepping starts from the zone found again, not from the stored pointer: when it has gone,
      // either key leads to the first zone. Forward wraps from the last zone to the first, while
      // back stops at the first.
      ctx.Zone = Neighbour(Zones(), zone, key == 1, false);
      term.Redraw(true);
      break;
    case 3:
      // Switching a zone in or out of service takes the control level even when the zone page is
      // not protected; viewing access only gets a beep.
      if (zone == nullptr || AccessLevel(term.AccessCode()) != 4) {
        ShortBeep(term);
        break;
      }
      zone->SetBoolean(!zone->InService());
      term.Redraw(true);
      break;
    case 4: term.Back(); break;
    default: break;
  }
}

// ---- pages 5-7: lists of states, states, value edit -------------------------------

void TNodDolmecStd::RenderSets(TDolmecTerminal&, TDolmecStdContext& ctx, std::string& out) {
  out += DolmecTextLine(1, Lang(kTextDolmecStateLists));
  // When there is no set to show, the title is the only line written.
  if (TNodSet* set = CurrentSet(ctx)) {
    out += DolmecTextLine(2, set->GetCaption());
    out += DolmecTextLine(3, "");
    out += DolmecRawLine(4, Legend(G(3) + G(4)));
  }
}

void TNodDolmecStd::SetsKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key) {
  TNodSet* set = CurrentSet(ctx);
  if (key == 1 || key == 2) {
    const std::vector<TNodSet*> sets = SetList();
    TNodSet* next = Neighbour(sets, set, key == 1, false);
    // At either end the first set.
    if (!sets.empty() && key == 1 && set == sets.back()) next = sets.front();
    ctx.Set = next;
  } else if (key == 3) {
    if (set != nullptr) {
      ctx.Page = kDolmecPageStates;
      // The resource belonged to whichever set was open before, so it is dropped when a set is
      // entered.
      ctx.Ress = nullptr;
    }
  } else if (key == 4) {
    // Leaving forgets the set as well, so the next visit does not resume at this one.
    ctx.Set = nullptr;
    ctx.Page = kDolmecPageHome;
  }
  term.Redraw(false);
}

void TNodDolmecStd::RenderStates(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out) {
  // The set can disappear while its states are on the panel. The page then falls back to the lists
  // within the same drawing, with the bell put into the output, and the next key already goes to
  // SetsKey.
  if (CurrentSet(ctx) == nullptr) {
    ctx.Page = kDolmecPageSets;
    out += kDolmecBell;
    RenderSets(term, ctx, out);
    return;
  }
  TNodRess* ress = CurrentRess(ctx);
  if (ress == nullptr) return;
  std::string text;
  const int kind = ress->EditValueText(text, 255);
  // This must stay the same test that StatesKey makes for key 3, or the legend would offer an edit
  // that only beeps. Kind 0 means the resource has no value to edit.
  const bool may_edit = kind != 0 && (AccessLevel(term.AccessCode()) == 4 || !etat_protect_);
  out += DolmecTextLine(1, ress->GetCaption());
  out += DolmecTextLine(2, ress->StatusValueText());
  out += DolmecTextLine(3, "");
  out += DolmecRawLine(4, Legend(may_edit ? G(6) + G(7) : Sp(2)));
}

void TNodDolmecStd::StatesKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key) {
  TNodSet* set = CurrentSet(ctx);
  TNodRess* ress = CurrentRess(ctx);
  if ((key == 1 || key == 2) && set != nullptr) {
    std::vector<TNodRess*> members;
    // Members count from 1 up to and including MemberCount. Those that are not resources are left
    // out, so stepping passes over them.
    for (int32_t i = 1; i <= set->MemberCount(); ++i)
      if (TNodRess* r = NodCast<TNodRess>(set->Member(i))) members.push_back(r);
    // Unlike zones and sets, the states wrap both ways: back from the first goes to the last.
    ctx.Ress = Neighbour(members, ress, key == 1, true);
  } else if (key == 3) {
    std::string text;
    const bool editable = ress != nullptr && ress->EditValueText(text, 255) != 0;
    if (editable && (AccessLevel(term.AccessCode()) == 4 || !etat_protect_)) {
      ctx.Page = kDolmecPageEdit;
      ctx.Digit = '0';
      // RenderEdit takes an empty EditValue as the sign to start from the resource's current
      // value, so nothing from an earlier edit may remain.
      ctx.EditValue.clear();
    } else {
      ShortBeep(term);
    }
  } else if (key == 4) {
    ctx.Page = kDolmecPageSets;
  }
  term.Redraw(false);
}

void TNodDolmecStd::RenderEdit(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out) {
  TNodRess* ress = CurrentRess(ctx);
  std::string text;
  const int kind = ress != nullptr ? ress->EditValueText(text, 255) : 0;
  // Kind 0 covers a resource that has gone as well as one that can no longer be edited.
  // RenderStates is drawn in its place and may itself fall back to the lists.
  if (kind == 0) {
    ctx.Page = kDolmecPageStates;
    RenderStates(term, ctx, out);
    return;
  }
  out += DolmecTextLine(1, ress->GetCaption());
  const std::string value_caption = Lang(kTextDolmecValue);
  const std::string new_value = Lang(kTextDolmecNew) + " " + value_caption + ":";
  const std::string digit_legend =
      Sp(2) + "-" + Sp(2) + ctx.Digit + Sp(2) + "+" + Sp(3) + G(2) + Sp(3) + "...";
  if (kind == 1) {
    const std::vector<std::string> items = ChoiceItems(text);
    // The first drawing starts at the choice now in force; later ones keep the position EditKey
    // has stored. "0" counts as not yet chosen, since positions start at 1.
    if (ctx.EditValue.empty() || ctx.EditValue == "0")
      ctx.EditValue = std::to_string(ChoiceIndex(items));
    // A text that is not a number reads as 0, and the lower limit keeps a negative one from
    // turning into a huge unsigned position. Position 0 shows a blank item.
    const size_t at = size_t(std::max(0, std::atoi(ctx.EditValue.c_str())));
    std::string item = at >= 1 && at <= items.size() ? items[at - 1] : std::string();
    const size_t eq = item.find('=');
    out += DolmecTextLine(2, new_value);
    out += DolmecTextLine(3, WithoutHash(eq == std::string::npos ? "" : item.substr(eq + 1)));
    out += DolmecRawLine(4, Legend(G(3) + G(4)));
    return;
  }
  if (NodCast<TNodRessBasicAnalog_>(ress) != nullptr) {
    // A leading "#" in the value text of an analog point says that the value is forced. It is read
    // before the text is stripped for display.
    const bool forced = !text.empty() && text[0] == '#';
    text = WithoutHash(text);
    const std::string mode = Lang(kTextDolmecMode);
    out += DolmecTextLine(2, forced ? mode + ":" + Lang(kTextDolmecForced)
                                    : mode + " : " + Lang(kTextDolmecAutomatic));
    // Typing goes on behind the current value: from "20", adding the digit 5 gives "205". The
    // value is fetched only while EditValue is empty, so a redraw does not overwrite what was
    // typed.
    if (ctx.EditValue.empty()) ctx.EditValue = text;
    out += DolmecTextLine(3, value_caption + ":" + ctx.EditValue);
    // The legends must follow what EditKey does in each mode: 1 builds the value digit by digit, 2
    // applies or resets it, 3 cancels or goes back to the digits.
    if (ctx.EditMode == 2)
      out += DolmecRawLine(4, "Manu" + Sp(2) + "Auto" + Sp(1) + "RAZ" + Sp(2) + "...");
    else if (ctx.EditMode == 3)
      out += DolmecRawLine(4, Sp(1) + G(3) + G(5) + Sp(3) + "...");
    else
      out += DolmecRawLine(4, digit_legend);
    return;
  }
  out += DolmecTextLine(2, "");
  // Other values start blank rather than from the current one, and show only what was typed.
  out += DolmecTextLine(3, new_value + ctx.EditValue);
  if (ctx.EditMode == 2)
    out += DolmecRawLine(4, Sp(2) + G(3) + G(4) + Sp(2) + G(3) + G(5) + Sp(8) + "...");
  else
    out += DolmecRawLine(4, digit_legend);
}

void TNodDolmecStd::EditKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key) {
  TNodRess* ress = CurrentRess(ctx);
  std::string text;
  const int kind = ress != nullptr ? ress->EditValueText(text, 255) : 0;
  const auto finish = [&] {
    // Digit is shared with the code page, whose ring has no comma. Left at the comma, a step down
    // there would give "+", the character before it, so the edit hands it back as 0.
    ctx.Digit = '0';
    ctx.EditValue.clear();
    ctx.Page = kDolmecPageStates;
    term.Redraw(false);
  };
  const auto cancel = [&] {
    ctx.Digit = '0';
    ctx.EditValue.clear();
    ctx.EditMode = 1;
    ctx.Page = kDolmecPageStates;
    term.Redraw(true);
  };
  if (kind == 0) {
    cancel();
    return;
  }
  if (kind == 1) {
    const std::vector<std::string> items = ChoiceItems(text);
    size_t at = size_t(std::max(0, std::atoi(ctx.EditValue.c_str())));
    if (key == 1 || key == 2) {
      // Past the last item key 1 returns to the first, while key 2 stops at the first. When no
      // item was marked the position is one past the end: with three items, key 1 then goes from 4
      // to 1 and key 2 from 4 to 3.
      if (key == 1) at = at + 1 <= items.size() ? at + 1 : 1;
      if (key == 2) at = at >= 2 && at - 1 <= items.size() ? at - 1 : 1;
      ctx.EditValue = std::to_string(at);
      term.Redraw(true);
    } else if (key == 3) {
      // A position outside the list applies nothing, but the edit still closes.
      if (at >= 1 && at <= items.size()) {
        const std::string& item = items[at - 1];
        // Only the value is applied: "#2=On" is cut to "#2" and sent as "2". An item without "="
        // is sent whole, since a failed find makes substr take everything.
        ApplyEdit(term, ctx, WithoutHash(item.substr(0, item.find('='))));
      }
      finish();
    } else if (key == 4) {
      finish();
    }
    return;
  }
  const bool analog = NodCast<TNodRessBasicAnalog_>(ress) != nullptr;
  // Mode 3 has a legend and keys of its own for analog points only. Any other resource that finds
  // the context in mode 3 is handled as in mode 1, just as RenderEdit draws it.
  if (ctx.EditMode == 1 || (ctx.EditMode == 3 && !analog)) {
    switch (key) {
      case 1: ctx.Digit = DigitDown(ctx.Digit, true); term.Redraw(true); break;
      case 2: ctx.Digit = DigitUp(ctx.Digit, true); term.Redraw(true); break;
      case 3:
        // At 255 characters, the same limit that is passed to EditValueText, further digits are
        // dropped without a beep.
        if (ctx.EditValue.size() < 255) ctx.EditValue += ctx.Digit;
        term.Redraw(true);
        break;
      case 4: ctx.EditMode = 2; term.Redraw(analog); break;
      default: break;
    }
  } else if (ctx.EditMode == 2 && analog) {
    switch (key) {
      // Key 1 ("Manu") puts "#" in front, the mark RenderEdit reads as forced; key 2 ("Auto")
      // applies the same value without it.
      case 1: ApplyEdit(term, ctx, "#" + ctx.EditValue); finish(); break;
      case 2: ApplyEdit(term, ctx, ctx.EditValue); finish(); break;
      // The reset writes "0" instead of emptying the text, because the next RenderEdit would fill
      // an empty value with the current one again.
      case 3: ctx.EditValue = "0"; term.Redraw(true); break;
      case 4: ctx.EditMode = 3; term.Redraw(false); break;
      default: break;
    }
  } else if (ctx.EditMode == 3) {
    // Only an analog point gets here, as the first branch takes mode 3 for the others. Keys 3 and
    // 4 do nothing.
    if (key == 1) cancel();
    if (key == 2) {
      ctx.EditMode = 1;
      term.Redraw(false);
    }
  } else {
    switch (key) {
      // No "#" is added for these values, and key 3 has no use in this mode.
      case 1: ApplyEdit(term, ctx, ctx.EditValue); finish(); break;
      case 2: cancel(); break;
      case 4: ctx.EditMode = 1; term.Redraw(false); break;
      default: break;
    }
  }
}

// ---- page 8: code entry ---------------------------------------------------------------

void TNodDolmecStd::RenderCode(TDolmecTerminal& term, TDolmecStdContext& ctx, std::string& out) {
  out += DolmecTextLine(1, FormatSecs(LocalNow(), 6));
  // One star stands for each digit entered, so the panel shows the length of the code but not its
  // digits.
  out += DolmecRawLine(2, Lang(kTextDolmecCode) + ":" + std::string(term.AccessCode().size(), '*'));
  out += DolmecTextLine(3, "");
  out += DolmecRawLine(4, Sp(2) + "-" + Sp(2) + ctx.Digit + Sp(2) + "+" + Sp(3) + G(2) + Sp(3) + G(3));
}

void TNodDolmecStd::CodeKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key) {
  // The digits go straight into the terminal's own access code through this reference; it is the
  // same text that the other pages pass to AccessLevel.
  std::string& code = term.AccessCode();
  switch (key) {
    case 1: ctx.Digit = DigitDown(ctx.Digit, false); term.Redraw(true); break;
    case 2: ctx.Digit = DigitUp(ctx.Digit, false); term.Redraw(true); break;
    case 3:
      if (code.size() < kDolmecCodeMax) code += ctx.Digit;
      term.Redraw(true);
      break;
    case 4:
      // A match goes on to the page HomeKey put aside in ReturnPage. Otherwise the entry is
      // cleared, and the next attempt starts again from the menu.
      if (code == code_cons_ || (!code_comm_.empty() && code == code_comm_)) {
        ctx.Page = ctx.ReturnPage;
      } else {
        ShortBeep(term);
        ctx.Page = kDolmecPageHome;
        code.clear();
      }
      ctx.Digit = '0';
      term.Redraw(false);
      break;
    default: break;
  }
}

// ---- pages 9-10: traces ------------------------------------------------------------------

void TNodDolmecStd::RenderTraces(TDolmecTerminal&, TDolmecStdContext& ctx, std::string& out) {
  out += DolmecTextLine(1, Lang(kTextDolmecTraces));
  TNodFnctTrace* trace = CurrentTrace(ctx);
  out += DolmecTextLine(2, trace != nullptr ? trace->GetCaption() : std::string());
  out += DolmecTextLine(3, "");
  out += DolmecRawLine(4, Legend(G(3) + G(4)));
}

void TNodDolmecStd::TracesKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key) {
  if (key == 1 || key == 2) {
    StepTrace(ctx, key == 2);
  } else if (key == 3) {
    TNodFnctTrace* trace = CurrentTrace(ctx);
    // The samples page opens only when the block still exists, has a trace and holds at least one
    // sample. It starts at age 0, the oldest.
    if (trace != nullptr && trace->Trace() != nullptr && trace->Trace()->Count() > 0) {
      ctx.Sample = 0;
      ctx.Page = kDolmecPageSamples;
    } else {
      ShortBeep(term);
    }
  } else if (key == 4) {
    ctx.Page = kDolmecPageHome;
  }
  term.Redraw(false);
}

void TNodDolmecStd::RenderSamples(TDolmecTerminal&, TDolmecStdContext& ctx, std::string& out) {
  TNodFnctTrace* block = CurrentTrace(ctx);
  TTrace* trace = block != nullptr ? block->Trace() : nullptr;
  // The record is looked up again at each drawing; when the block, its trace or the sample is
  // missing, only the legend is written.
  const uint8_t* rec = trace != nullptr ? trace->RecordByAge(ctx.Sample) : nullptr;
  if (rec != nullptr) {
    out += DolmecTextLine(1, block->GetCaption());
    out += DolmecTextLine(2, FormatSecs(TraceRecordTime(rec), 1));
    if (trace->IsAnalog()) {
      const double value = TraceRecordAnalog(rec);
      double percent = 0;
      // The change is measured against the next older sample. The oldest has none, so its
      // percentage stays 0.
      if (const uint8_t* prev = ctx.Sample > 0 ? trace->RecordByAge(ctx.Sample - 1) : nullptr) {
        const double before = TraceRecordAnalog(prev);
        // Dividing by the size of the older value keeps the sign as the direction of the change:
        // from -50 to -40 is +20 percent. An older value of 0 would divide by zero, so the change
        // is left at 0.
        if (before != 0) percent = (value - before) / (before < 0 ? -before : before) * 100.0;
      }
      char line[64];
      // Only a rise needs its sign written, as a negative number brings its own: 100 to 110 gives
      // "110.0000 (+10.00%)" and 100 to 90 gives "90.0000 (-10.00%)". A text longer than the
      // buffer is cut.
      std::snprintf(line, sizeof line, "%.4f%s%.2f%%)", value, percent > 0 ? " (+" : " (", percent);
      out += DolmecTextLine(3, line);
    } else {
      out += DolmecTextLine(3, rec[5] != 0 ? "True" : "False");
    }
  }
  out += DolmecRawLine(4, Legend("1er"));
}

void TNodDolmecStd::SamplesKey(TDolmecTerminal& term, TDolmecStdContext& ctx, uint8_t key) {
  TNodFnctTrace* block = CurrentTrace(ctx);
  // A block or trace that has gone counts as 0 samples, so key 1 can then only beep.
  const uint32_t count = block != nullptr && block->Trace() != nullptr ? block->Trace()->Count() : 0;
  if (key == 1) {
    // Both ends stop with a beep instead of wrapping: with five samples the age runs from 0 to 4.
    // Adding 1 to Sample, rather than taking 1 from count, avoids an unsigned wrap when count is
    // 0.
    if (ctx.Sample + 1 < count) ++ctx.Sample; else ShortBeep(term);
  } else if (key == 2) {
    if (ctx.Sample > 0) --ctx.Sample; else ShortBeep(term);
  } else if (key == 3) {
    ctx.Sample = 0;
  } else if (key == 4) {
    // Back leads to the menu directly, not to the list of traces.
    ctx.Page = kDolmecPageHome;
  }
  term.Redraw(false);
}

// Event functions (169-186): writing, walking and reading the station's
// journal by event id, and the files joined to an event.
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "logic/formula/function_table.h"
#include "logic/formula/functions_script_objects.h"
#include "resources/ress_base.h"
#include "tree/core/node.h"
#include "tree/journal/jrnl_node.h"

namespace {

// The journal; without it the function's default.
TNodJrnl* Journal(TEvalCall& c) {
  TNodJrnl* jrnl = TNodJrnl::Instance();
  // CallDefault has already filled the result at this point, so a caller that gets null only has
  // to return.
  if (jrnl == nullptr) CallDefault(c);
  return jrnl;
}

// Writes an entry for the formula's owner and answers its event id. The answer is 0 when the owner
// is no resource, is not running, or the entry is not made.
void FnEventNew(TEvalCall& c) {
  TNodJrnl* jrnl = Journal(c);
  if (jrnl == nullptr) return;
  TShortText s1, s2;
  // The text is copied into a string of its own because an empty one is replaced below by the
  // owner's present status.
  std::string status(c.NextText(s1));
  bool broadcast = c.NextBool();
  const std::string_view kind = c.NextText(s2);
  // Only the first character of the kind counts, and case matters. "Alarm" gives kJrnlAppear,
  // while "a", "x" or an empty text stays at kJrnlPulse.
  uint8_t type = kJrnlPulse;
  if (!kind.empty()) {
    switch (kind[0]) {
      case '#':
        type = kJrnlSystem;
        break;
      case 'A':
        type = kJrnlAppear;
        break;
      case 'D':
        type = kJrnlDisappear;
        break;
      default:
        break;
    }
  }
  // A system entry is not broadcast, whatever the second argument says.
  if (type == kJrnlSystem) broadcast = false;
  // The 0 is set before the checks, so each early exit below already has its answer.
  c.Out.SetNumber(0);
  TNodRess* ress = NodCast<TNodRess>(c.Owner);
  if (ress == nullptr || ress->State() != kNodRunning) return;
  if (status.empty()) status = ress->StatusValueText();
  JrnlEvent stored;
  if (ress->NewJournalEntry(type, status, broadcast, &stored)) c.Out.SetNumber(stored.EventID);
}

// ["ObjectOwner"] as the scan's node: nil when omitted or not found.
TNod* NextOwnerFilter(TEvalCall& c) {
  return c.NextArgNode();
}

// One body serves both ends of the journal: 170 asks for the newest event and 173 for the oldest.
// A null node is handed on as the filter.
template <bool Newest>
void FnEventEnd(TEvalCall& c) {
  TNodJrnl* jrnl = Journal(c);
  if (jrnl == nullptr) return;
  TNod* node = NextOwnerFilter(c);
  const bool found = Newest ? jrnl->FindNewestEvent(node, 0, 0) : jrnl->FindOldestEvent(node, 0, 0);
  // The search leaves its hit as the journal's current event, so that event is read only after a
  // successful search.
  c.Out.SetNumber(found ? jrnl->CurrentEvent().EventID : 0);
}

// One step from a given event, backwards for 171 and forwards for 172, under the same owner filter
// as FnEventEnd.
template <bool Prev>
void FnEventStep(TEvalCall& c) {
  TNodJrnl* jrnl = Journal(c);
  if (jrnl == nullptr) return;
  const int32_t id = c.NextLong();
  TNod* node = NextOwnerFilter(c);
  const bool found = Prev ? jrnl->PrevEventOf(node, id, 0, 0) : jrnl->NextEventOf(node, id, 0, 0);
  const int32_t at = found ? jrnl->CurrentEvent().EventID : 0;
  // A step that lands on the event it started from counts as no step. From id 12 a hit on 12
  // answers 0, so a formula that walks until 0 comes to an end.
  c.Out.SetNumber(at != id ? at : 0);
}

// The event of the first argument, looked up with every group allowed;
// false (and the default result) when it does not exist.
bool NextEvent(TEvalCall& c, TNodJrnl*& jrnl, JrnlEvent& ev) {
  jrnl = Journal(c);
  if (jrnl == nullptr) return false;
  const int32_t id = c.NextLong();
  // The filter belongs to the journal and not to this call, so it is opened before the lookup. A
  // narrower one set earlier could hide the event.
  jrnl->SetGroupFilter(JrnlSetFull());
  // The id read back must equal the one asked for, so a neighbouring event is not taken for it. Id
  // 0 is refused without a lookup.
  if (id != 0 && jrnl->GetEvent(ev, id) && ev.EventID == id) return true;
  CallDefault(c);
  return false;
}

void FnEventExport(TEvalCall& c) {
  TNodJrnl* jrnl = nullptr;
  JrnlEvent ev;
  if (!NextEvent(c, jrnl, ev)) return;
  // A second argument is a format for FormatEventText; without one the fixed tabbed line below is
  // built.
  if (c.NextArg()) {
    TShortText s;
    c.Out.SetText(jrnl->FormatEventText(ev, ValText(c.Arg(), s)));
    return;
  }
  std::string line = "#" + std::to_string(ev.EventID);
  for (const std::string& field :
       {FormatSecs(int32_t(ev.OriginDate), 8), ev.OriginSite.Str(), ev.SourceLegend.Str(),
        ev.StatusText.Str(), std::string(1, JrnlEventTypeLetter(ev.EventType))}) {
    // The tab goes before each field, so an empty field still keeps its column. The line has six
    // columns: "#12", date, site, caption, status and kind letter.
    line += '\t';
    line += field;
  }
  c.Out.SetText(line);
}

// Picks the field at compile time, so functions 175 to 182 share one lookup and one rule for a
// missing event: the default result set by NextEvent.
enum class TField { kDateRec, kDateOrg, kURL, kSite, kCaption, kState, kKind, kBroadcast };
template <TField F>
void FnEventField(TEvalCall& c) {
  TNodJrnl* jrnl = nullptr;
  JrnlEvent ev;
  if (!NextEvent(c, jrnl, ev)) return;
  switch (F) {
    case TField::kDateRec:
      c.Out.SetNumber(ev.DateRec);
      break;
    case TField::kDateOrg:
      c.Out.SetNumber(ev.OriginDate);
      break;
    case TField::kURL:
      c.Out.SetText(ev.SourceURL.View());
      break;
    case TField::kSite:
      c.Out.SetText(ev.OriginSite.View());
      break;
    case TField::kCaption:
      c.Out.SetText(ev.SourceLegend.View());
      break;
    case TField::kState:
      c.Out.SetText(ev.StatusText.View());
      break;
    case TField::kKind:
      c.Out.SetText(std::string(1, JrnlEventTypeLetter(ev.EventType)));
      break;
    case TField::kBroadcast:
      c.Out.SetBool(ev.Diffuse != 0);
      break;
  }
}

void FnEventKill(TEvalCall& c) {
  if (TNodJrnl* jrnl = Journal(c)) c.Out.SetBool(jrnl->KillEvent(c.NextLong()));
}

// Id 0 answers false without asking the journal. With no journal the result is the default and the
// argument is not read.
void FnEventExists(TEvalCall& c) {
  if (TNodJrnl* jrnl = Journal(c)) {
    const int32_t id = c.NextLong();
    c.Out.SetBool(id != 0 && jrnl->EventExists(id));
  }
}

// Attaches the content of a BLOB to an event under the given name. The content comes from the
// object in the third argument or, if that is omitted, from the script's BLOB.
void FnEventAddJointFile(TEvalCall& c) {
  TNodJrnl* jrnl = Journal(c);
  if (jrnl == nullptr) return;
  const int32_t id = c.NextLong();
  TShortText s;
  const std::string name(c.NextText(s));
  c.Out.SetBool(false);
  const TBuffer* content = nullptr;
  if (c.HasNextArg()) {
    TNod* node = c.NextArgNodePlain();
    // A third argument that leads to no BLOB leaves content null and the call answers false. It
    // does not fall back to the script's BLOB.
    content = node != nullptr ? node->AsBLOB() : nullptr;
  } else {
    content = c.ArgScriptBLOB();
  }
  if (id == 0 || name.empty() || content == nullptr) return;
  c.Out.SetBool(jrnl->AttachFile(id, name, *content));
}

void FnEventKillJointFile(TEvalCall& c) {
  if (TNodJrnl* jrnl = Journal(c)) c.Out.SetBool(jrnl->DeleteAttachedFiles(c.NextLong()));
}

// The numbers are what ties a formula function to its code. The two template pairs are
// interleaved: 170 newest, 171 previous, 172 next, 173 oldest.
constexpr TEvalFnImpl kJournalImpls[] = {
    {169, FnEventNew},
    {170, FnEventEnd<true>},
    {171, FnEventStep<true>},
    {172, FnEventStep<false>},
    {173, FnEventEnd<false>},
    {174, FnEventExport},
    {175, FnEventField<TField::kDateRec>},
    {176, FnEventField<TField::kDateOrg>},
    {177, FnEventField<TField::kURL>},
    {178, FnEventField<TField::kSite>},
    {179, FnEventField<TField::kCaption>},
    {180, FnEventField<TField::kState>},
    {181, FnEventField<TField::kKind>},
    {182, FnEventField<TField::kBroadcast>},
    {183, FnEventKill},
    {184, FnEventExists},
    {185, FnEventAddJointFile},
    {186, FnEventKillJointFile},
};

}  // namespace

void RegisterJournalFunctions() {
  RegisterEvalFunctions(kJournalImpls);
}

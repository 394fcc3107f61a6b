/*
 * Prints journal events one by one on a text printer reached through a connection. Cycle, paced by
 * run_timer_, looks up the session and does one job per pass; FollowStep picks the next event,
 * writes it and notes it as in flight. SettleInFlight moves the cursor only when the session
 * reports delivery, so an event lost with its link is chosen again. The input pins steer this
 * through Changed, except the hold pin, which Cycle reads itself. The pages edit the kind, the
 * template and the connection.
 */
#include "logic/scripted/journal_printer.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/lang_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "logic/scripted/scripted_ids.h"
#include "logic/scripted/scripted_pin.h"
#include "logic/scripted/text_printer_driver.h"
#include "tree/core/node_props.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessPrintJrnl, TNodRess)

namespace {

constexpr uint16_t kOptions = 0x01A8;  // no witness, no journal events of its own
constexpr size_t kTemplateMax = 255;
constexpr uint16_t kIdleDelayMs = 5000;
constexpr uint16_t kNextDelayMs = 100;
constexpr uint16_t kRetryDelayMs = 2000;
constexpr int32_t kReadySecs = 30;
constexpr int32_t kSecFormat = 38;
constexpr int32_t kActionSample = 40;
constexpr std::string_view kTxtFormat = "Format";
constexpr TLangText kTxtPrintedEvents{102672};
constexpr TLangText kTxtGroup{102709};
constexpr TLangText kTxtThisGroups{102724};
constexpr TLangText kTxtKind{102774};
constexpr TLangText kTxtIfNotification{102786};
constexpr TLangText kTxtFormatOfEvent{102822};
constexpr TLangText kTxtExample{102865};
constexpr TLangText kTxtFormattingSignpost{102905};
constexpr TLangText kTxtEventSignpost{102951};
constexpr TLangText kTxtPrintExample{102987};
// "Tous", "Apparition", "Apparition/Disparition", "Système".
constexpr TLangText kKindChoices[] = {{103050}, {103061}, {103085}, {103135}};
struct TPlaceholder {
  std::string_view Tag;
  TLangText Text;
};
constexpr TPlaceholder kPlaceholders[] = {
    {"^1", {103152}}, {"^2", {103185}}, {"^3", {103197}}, {"^4", {103209}},
    {"^5", {103225}}, {"^6", {103239}}, {"^7", {103269}}, {"^8", {103307}},
};

std::string DefaultTemplate() {
  return "^2  \"^8\"^R^L ^TRess: \"^4\" " + std::string(GetLangText(kTextStatusWord)) + ": ^5^R^L^L";
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessPrintJrnl

void TNodRessPrintJrnl::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessPrintJrnl, kIconRessPrintJrnl, kTextLabelPrintJrnl);
}

void TNodRessPrintJrnl::Action(int action) {
  // The options are added before the base class sees the create action; the pins are declared
  // after it.
  if (action == kActCreate) SetOptions(uint16_t(Options() | kOptions));
  TNodRess::Action(action);
  if (action == kActStart) {
    // The place in the journal is not kept: a restarted printer follows anew.
    following_ = false;
    cursor_ = last_printed_ = 0;
    in_flight_id_ = 0;
    // A stopped timer lets the first Cycle after the start run without a delay.
    MsTimerStop(run_timer_);
    return;
  }
  if (action != kActCreate) return;
  // Set before the property is declared below, so that the property has its default text from the
  // beginning.
  hyper_text_ = DefaultTemplate();
  alias_ = NodCast<TNodAlias>(Props().Declare(*this, kPrnPropConnexion));
  if (alias_ != nullptr) alias_->SetTargetClass(TNodConnexion::StaticClass());
  Props().Declare(*this, kPrnPropHyperText, kPrnPropToDiff);
  print_all_ = ScriptedPin<TNodPropIOInBoolean>(this, kPrnPropPrintAll, kTextPropPrintAll, 4);
  print_hold_ = ScriptedPin<TNodPropIOInBoolean>(this, kPrnPropPrintHold, kTextPropPrintHold, 7);
  print_ack_ = ScriptedPin<TNodPropIOInBoolean>(this, kPrnPropPrintAck, kTextPropPrintAck, 10);
  new_page_ = ScriptedPin<TNodPropIOInBoolean>(this, kPrnPropNewPage, kTextPropNewPage, 15);
  NodSetPinState(this, kRessPropFault, false, true, 7);
}

void TNodRessPrintJrnl::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  if (child == alias_) alias_ = nullptr;
  if (child == print_all_) print_all_ = nullptr;
  if (child == print_hold_) print_hold_ = nullptr;
  if (child == print_ack_) print_ack_ = nullptr;
  if (child == new_page_) new_page_ = nullptr;
}

const TPropTable<TNodRessPrintJrnl>& TNodRessPrintJrnl::Props() {
  using T = TNodRessPrintJrnl;
  using P = TProps<T>;
  constexpr uint8_t kF = kPropFlagsStored;
  static constexpr P::Row kRows[] = {
      P::Declared({kPrnPropConnexion, &TNodAlias::StaticClass, kF, kTextPropConnexion}),
      P::String({kPrnPropHyperText, &TNodPropVirtualString::StaticClass, kF, kTextPropHyperText},
                &T::hyper_text_, kTemplateMax)
          .WrittenBy([](T& prn, int32_t index, const TVODRecord& rec) {
            // A value of another type is refused and leaves the template unchanged.
            if (rec.ValueType != kVtString) return false;
            prn.StoreString(index, rec.Text(), prn.hyper_text_, kTemplateMax);
            return true;
          }),
      P::Small({kPrnPropPrintKind, &TNodPropVirtualSmall::StaticClass, kF, kTextPropPrintKind},
               &T::print_kind_, 0, 3),
      P::Bool({kPrnPropToDiff, &TNodPropVirtualBoolean::StaticClass, kF, kTextPropToDiff},
              &T::to_diff_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessPrintJrnl::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessPrintJrnl::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessPrintJrnl::Changed(TNod* node) {
  // True only for the pin that changed, and only when its new value is true; going back to false
  // does nothing here.
  auto rising = [node](TNodPropIOInBoolean* pin) {
    return pin != nullptr && node == pin && pin->Value();
  };
  if (rising(print_all_)) {
    // Sends a printer that is following back to the start of the journal. The event in flight is
    // forgotten as well, or its delivery would move the cursor forward again.
    cursor_ = last_printed_ = 0;
    in_flight_id_ = 0;
  } else if (rising(print_ack_)) {
    // Leaving the following state makes a later Cycle set the cursor to the newest event, so that
    // what was not yet printed is skipped.
    following_ = false;
    in_flight_id_ = 0;
  } else if (rising(new_page_)) {
    // Page feeds gather here until Cycle can write them. The limit keeps the text from growing
    // while no printer takes it; at 255 characters further ones are dropped.
    if (pending_text_.size() < kTemplateMax) pending_text_ += '\f';
  }
  TNodRess::Changed(node);
}

// Looked up anew on each Cycle and not kept, because the session can go away in between; only its
// Id is remembered, in in_flight_session_. Null when there is no connection or its session is of
// another class.
TSocketTextPrinter* TNodRessPrintJrnl::PrinterSession() const {
  if (alias_ == nullptr) return nullptr;
  auto* cnx = NodCast<TNodConnexion>(NodResolveAlias(alias_));
  if (cnx == nullptr) return nullptr;
  return dynamic_cast<TSocketTextPrinter*>(cnx->Session());
}

// The cases are the numbers of the choice list on the page. With kind 1, for example, a
// kJrnlDisappear event is passed over, with kind 2 it is printed; 0 lets every type through.
bool TNodRessPrintJrnl::PassesKind(uint8_t type) const {
  switch (print_kind_) {
    case 1:
      return type == kJrnlPulse || type == kJrnlAppear;
    case 2:
      return type == kJrnlPulse || type == kJrnlAppear || type == kJrnlDisappear;
    case 3:
      return type == kJrnlSystem;
    default:
      return true;
  }
}

// Decides what became of the event on its way. With cursor_ 41 and event 42 in flight, delivery
// sets cursor_ to 42; a lost or replaced session leaves it at 41, so that 42 is chosen again; with
// neither, the event stays in flight.
void TNodRessPrintJrnl::SettleInFlight(TSocketTextPrinter* session) {
  if (in_flight_id_ == 0) return;
  if (session == nullptr || session->Id() != in_flight_session_) {
    in_flight_id_ = 0;  // its text went with the session: printed again
    return;
  }
  if (!session->Delivered()) return;
  cursor_ = last_printed_ = in_flight_id_;
  in_flight_id_ = 0;
  session->AwaitVerdict(false);
}

// Handles at most one event and returns the delay in ms until the next Cycle. Must not be called
// while an event is in flight, since that one's Id would be overwritten before its delivery is
// known.
uint16_t TNodRessPrintJrnl::FollowStep(TNodJrnl& jrnl, TSocketTextPrinter& session) {
  TAttribSet groups;
  GetGroupSet(groups);
  TJrnlMemberSet members{};
  AttribSetToBytes(groups, members.data());
  // The search works on a copy. When an event is found cursor_ must stay before it until it is
  // delivered; only a search without result stores the new place.
  int32_t cursor = cursor_;
  JrnlEvent ev;
  if (!jrnl.NextEventForGroups(members, cursor, ev, to_diff_, 0)) {
    cursor_ = cursor;  // past the events of other groups
    return kIdleDelayMs;
  }
  if (!PassesKind(ev.EventType)) {
    // Nothing has to be delivered for an unwanted kind, so the cursor passes it at once;
    // last_printed_ keeps the last event really printed.
    cursor_ = ev.EventID;
    return kRetryDelayMs;
  }
  // A refused write changes nothing, so the same event is tried again after 2000 ms.
  if (!session.PrinterWrite(jrnl.FormatEventText(ev, hyper_text_))) return kRetryDelayMs;
  // The Id and the session are noted before sending, so that a text delivered at once is already
  // settled by the call below.
  in_flight_id_ = ev.EventID;
  in_flight_session_ = session.Id();
  session.AwaitVerdict(true);
  // Printed once it reached the printer; settled by a later step while it
  // is on its way.
  session.SendWaiting();
  SettleInFlight(&session);
  return kNextDelayMs;
}

void TNodRessPrintJrnl::Cycle() {
  if (run_timer_ != kMsTimerStopped && !MsTimerDone(run_timer_)) return;
  // These values hold unless a branch below changes them: without a journal or a usable session
  // the resource is in fault and looks again after 5000 ms.
  uint16_t delay = kIdleDelayMs;
  bool fault = true;
  TNodJrnl* jrnl = TNodJrnl::Instance();
  // The session is sought only when there is a journal, so the test for a session below covers
  // jrnl as well.
  TSocketTextPrinter* session = jrnl != nullptr ? PrinterSession() : nullptr;
  // What reached the printer is printed, whatever became of the link since.
  SettleInFlight(session);
  // A link still being made, or one whose printer has ended its side, takes
  // nothing: text written into it would be lost while counted as printed.
  // Such a session counts as none, and its event on the way is printed
  // again.
  if (session != nullptr && !session->LinkUp()) {
    // The session itself still exists, so its wait for a verdict is ended before it is treated as
    // missing.
    session->AwaitVerdict(false);
    session = nullptr;
    SettleInFlight(session);
  }
  if (session != nullptr) {
    if (!session->PrinterReady()) {
      // A printer that is busy for a short time is no fault: the timer is started again on each
      // pass that finds it ready, and only after 30 s without such a pass does the fault come.
      fault = SecTimerDone(ready_timer_);
    } else {
      fault = false;
      SecTimerStart(ready_timer_, kReadySecs);
      const bool hold = print_hold_ != nullptr && print_hold_->Value();
      // One branch runs per pass, and the order is the priority: waiting page feeds, then the
      // sample, then events. The hold pin stops only new events; feeds, samples and the settling
      // of an event on its way go on.
      if (!pending_text_.empty()) {
        // Kept for the next pass when the printer does not take it.
        if (session->PrinterWrite(pending_text_)) pending_text_.clear();
      } else if (sample_requested_) {
        sample_requested_ = false;
        session->PrinterWrite(JrnlSampleEventText(hyper_text_));
      } else if (following_ && jrnl->EventCount() == 0) {
        // An emptied journal is followed from its beginning; the old cursor could lie beyond the
        // events that come next.
        cursor_ = last_printed_ = 0;
      } else if (following_ && in_flight_id_ != 0) {
        delay = kNextDelayMs;  // the last event is still on its way
      } else if (following_ && !hold) {
        delay = FollowStep(*jrnl, *session);
      } else if (!following_ && jrnl->EventCount() != 0) {
        following_ = true;
        // Starts behind what the journal already holds: if LastId gives 500, event 500 and those
        // before it are not printed.
        cursor_ = jrnl->LastId();
        last_printed_ = 0;
      }
    }
  }
  SetFault(fault);
  MsTimerStart(run_timer_, delay);
}

std::string TNodRessPrintJrnl::ValueText() {
  // 0 stands for nothing printed since the start, the last print-all or the last beginning of
  // following.
  if (last_printed_ == 0) return "---";
  return "ID:" + IntToTextPadded(last_printed_, 10);
}

void TNodRessPrintJrnl::AdjustIconRecord(TRessIconRecord& rec) {
  rec.KindTextId = kTextFamilyPeripheral;
  rec.Picture = kPictureRessPrintJrnl;
}

uint32_t TNodRessPrintJrnl::IconId() { return kPictureRessPrintJrnl; }

// ---- Page ------------------------------------------------------------------------

void TNodRessPrintJrnl::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (!page.Installer()) return;
  page.Html.WriteTabId(kTextScriptedParameters, this, kScriptedSecParameters, 0, {});
  page.Html.WriteTab(kTxtFormat, this, kSecFormat, 0, {});
}

void TNodRessPrintJrnl::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  if (page.Section() == kSecFormat && page.Installer()) {
    page.Html.AddTitleSubmitButton(kPicturePrintExample, kTxtPrintExample, kActionSample);
  }
}

bool TNodRessPrintJrnl::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The right is tested here too and not only where the button is drawn. The sample is not written
  // during the page request; Cycle does that when the printer is ready.
  if (page.Section() == kSecFormat && code == kActionSample &&
      page.Installer()) {
    RequestSample();
    return false;  // the page is drawn again
  }
  return TNodRess::HandleFormAction(page, argument, code);
}

void TNodRessPrintJrnl::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const int32_t section = page.Section();
  if (section == kScriptedSecStatus) {
    html.BeginFormTable(300, 0);
    page.StatusRow(*this);
    html.EndTable();
    return;
  }
  // The status section above is open to every viewer of the page; parameters and format are for
  // installers only.
  if (!page.Installer()) return;
  if (section == kScriptedSecParameters) {
    html.BeginWideFormTable();
    html.WriteSectionRowId(kTextScriptedCommunication);
    if (alias_ != nullptr) {
      HtmlConnexionSelect(html, kTextPrinterConnexion, alias_,
                          TProtocolSet(1) << kProtocolTextPrinter, TNodConnexion::StaticClass(), 0,
                          false);
    }
    html.WriteSectionRow(kTxtPrintedEvents);
    html.WriteTextRow(kTxtGroup, kTxtThisGroups);
    std::string choices;
    for (int i = 0; i < 4; ++i) {
      // "#" marks the present choice: with print_kind_ 2 the list reads
      // "0=...|1=...|#2=...|3=...|". The number is the value stored, so the order of kKindChoices
      // must agree with the cases of PassesKind.
      if (i == print_kind_) choices += '#';
      choices += std::to_string(i) + "=" + std::string(kKindChoices[i]) + "|";
    }
    html.WritePropChoiceRow(kTxtKind, kPrnPropPrintKind, choices, 300);
    html.WriteNodCheckBoxRow(kTxtIfNotification, page.Editable(), PropertyNode(kPrnPropToDiff));
    html.EndTable();
    return;
  }
  if (section != kSecFormat) return;
  page.BeginColumns();
  html.BeginFormTable(200, 0);
  html.WriteSectionRow(kTxtFormatOfEvent);
  html.WritePropInputRow({}, kPrnPropHyperText, 100);
  html.WriteSectionRow(kTxtExample);
  // Made by the same function as the printed sample, from the stored template, so page and paper
  // show the same text.
  html.WriteTextRow({}, JrnlSampleEventText(hyper_text_));
  html.EndTable();
  page.NextColumn();
  html.BeginFormTable(100, 0);
  html.WriteSectionRow(kTxtFormattingSignpost);
  html.WriteTextRow("^R^L", "Carriage Return+Line Feed");
  html.WriteTextRow("^R", "Carriage Return");
  html.WriteTextRow("^L", "Line Feed");
  html.WriteTextRow("^T", "Tabulation");
  html.WriteSectionRow(kTxtEventSignpost);
  for (const auto& row : kPlaceholders) html.WriteTextRow(row.Tag, row.Text);
  html.EndTable();
  page.EndColumns();
}

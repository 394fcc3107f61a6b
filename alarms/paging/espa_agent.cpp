/*
 * Pages users through an ESPA connection. The agent node keeps the four codes, the text template
 * and the alias to the connection; each action it queues starts that connection with its own id in
 * the request record, and the session then asks that action for the page. Execute moves the action
 * on by its state, while NextMessage and MessageDelivered are the session's calls into the same
 * action, so both sides share the state and event_id_. Delivery only marks the action transmitted;
 * confirming it and raising the user's cursors are left to Execute.
 */
#include "alarms/paging/espa_agent.h"

#include <memory>

#include "alarms/core/tele_pages.h"
#include "alarms/paging/espa_driver.h"
#include "alarms/paging/paging_texts.h"
#include "alarms/phone/phone_texts.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

BRIXY_NOD_CLASS_DEFINE(TNodAgentTAESPA, TNodAgentTeleAlarm)

namespace {
constexpr int32_t kLabelWidth = 320;
constexpr int32_t kTemplateWidth = 70;
constexpr uint8_t kCmdSave = 12;
constexpr uint32_t kTextSave = 424151;  // "Save"
}  // namespace

// ---------------------------------------------------------------------------
// TNodAgentTAESPA

void TNodAgentTAESPA::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentESPA, kIconNode, kTextEspaAgentLabel);
}

const TPropTable<TNodAgentTAESPA>& TNodAgentTAESPA::Props() {
  using T = TNodAgentTAESPA;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Short({kEspaPropInfoBeep, kVShort, kPropFlagsStored, 0}, &T::info_beep_).Named("InfoBeep"),
      P::Short({kEspaPropCall, kVShort, kPropFlagsStored, 0}, &T::call_, 1, 9).Named("Call"),
      P::Short({kEspaPropSendCount, kVShort, kPropFlagsStored, 0}, &T::send_count_, 1, 9)
          .Named("SendCount"),
      P::Short({kEspaPropPriority, kVShort, kPropFlagsStored, 0}, &T::priority_).Named("Priority"),
      P::Text({kEspaPropHyperText, kVString, kPropFlagsStored, 0}, &T::template_, kEspaTemplateMax)
          .Named("HyperText"),
      P::Declared({kEspaPropCnx, &TNodAlias::StaticClass, kPropFlagsStored, 0}).Named("Cnx"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodAgentTAESPA::Action(int action) {
  if (action == kActCreate) {
    recipient_class_ = &TNodUser::StaticClass();
    recipient_caption_ = kTextEspaRecipient;
    template_ = "^2 <<^8>> Ress: ^4 " + Lang(kTextReleveStatus) + ": ^5";
  }
  TNodAgentTeleAlarm::Action(action);
  if (action != kActCreate) return;
  // Cnx is the one row without a field behind it, so its node is looked up only after Declare and
  // is then told to point at a TNodConnexion.
  Props().Declare(*this);
  if (TNodAlias* alias = ConnexionAlias()) alias->SetTargetClass(TNodConnexion::StaticClass());
}

TNodName TNodAgentTAESPA::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodAgentTeleAlarm::PropertyName(index);
}

bool TNodAgentTAESPA::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty optional means the table does not serve this index and the base class is asked. A
  // served index returns the table's own verdict, even when that is false.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTeleAlarm::GetProperty(index, rec);
}

bool TNodAgentTAESPA::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTeleAlarm::SetProperty(index, rec);
}

// One bit per protocol number: protocol 23 gives 1 << 23 = 8388608. The one is 64 bits wide, so
// the shift stays defined for numbers up to 63.
uint64_t TNodAgentTAESPA::KindSet() const { return uint64_t{1} << kProtocolESPA; }

TNodAlias* TNodAgentTAESPA::ConnexionAlias() const {
  return NodCast<TNodAlias>(PropertyNode(kEspaPropCnx));
}

// Null when there is no alias or its target is not a connection; callers have to check, and the
// action fails with kComNoConnexion.
TNodConnexion* TNodAgentTAESPA::Connexion() const {
  TNodAlias* alias = ConnexionAlias();
  return alias != nullptr ? NodCast<TNodConnexion>(alias->Target()) : nullptr;
}

TEspaCodes TNodAgentTAESPA::Codes() const {
  return TEspaCodes{info_beep_, call_, send_count_, priority_};
}

void TNodAgentTAESPA::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent&) {
  // The event is not handed to the action. It asks the user for the next event to send only when
  // the session wants the page, so the event paged is the one due at that moment.
  QueueTeleAction(std::make_unique<TATActionTAESPA>(this, &entry, &user));
}

void TNodAgentTAESPA::HtmlTabs(THTMLBuffer& page) {
  page.WriteTabId(kTextMessFormatTab, this, kEspaTabFormat, 0, {});
}

void TNodAgentTAESPA::HtmlPageSection(THTMLBuffer& page) {
  if (page.Arg == kEspaTabFormat) {
    // The agent page edits on the parameters tab only; this tab edits its
    // own row, by the one access check the post that applies it asks too.
    const bool saved_can_edit = page.CanEdit;
    // The flag is changed for this tab only and put back before the return, so what is drawn
    // afterwards sees the value the page came with.
    page.CanEdit = true;
    page.CanEdit = page_access::MayChange(page, *this);
    page.BeginFormTable(kLabelWidth, 24);
    page.WriteSectionRowId(kTextMessFormatFrame);
    page.WritePropInputRowId(kTextMessCoreRow, kEspaPropHyperText, kTemplateWidth);
    page.WriteTextRowId(kTextMessExample, JrnlSampleEventText(template_));
    WriteTemplateTagLegend(page);
    page.EndTable();
    if (page.CanEdit) {
      page.BeginButtonBar();
      page.WriteSubmitButtonStr(kCmdSave, Lang(kTextSave), {}, 0, 0);
      page.EndButtonBar();
    }
    page.CanEdit = saved_can_edit;
    // This tab is drawn wholly here. On the parameters tab the base class still adds its own
    // section after ours.
    return;
  }
  if (page.Arg == kAgentTabParameters) WriteParameters(page);
  TNodAgentTeleAlarm::HtmlPageSection(page);
}

void TNodAgentTAESPA::WriteParameters(THTMLBuffer& page) {
  // The choices as the select takes them, the current one marked "#".
  const auto option = [](int32_t value, int32_t current, const std::string& caption) {
    // With info_beep_ at 1 the list begins "0=...|#1=1 ...|2=2 ...". A stored value outside the
    // offered ones, such as 7, leaves no entry marked.
    return (value == current ? "#" : "") + std::to_string(value) + "=" + caption;
  };
  std::string beeps = option(0, info_beep_, Lang(kTextEspaSiren));
  for (const int n : {1, 2, 3, 4, 5, 10})
    beeps += "|" + option(n, info_beep_, std::to_string(n) + " " + Lang(kTextEspaBeep));
  const std::string priorities = option(1, priority_, Lang(kTextEspaAlarm)) + "|" +
                                 option(2, priority_, Lang(kTextEspaImportant)) + "|" +
                                 option(3, priority_, Lang(kTextEspaNormal));
  page.BeginFormTable(kLabelWidth, 24);
  page.WriteSectionRowId(kTextPhoneParameters);
  page.WritePropChoiceRow(Lang(kTextEspaBeepRow), kEspaPropInfoBeep, beeps, 120);
  page.WritePropRowId(kTextEspaCallType, kEspaPropCall);
  page.WritePropInputRowId(kTextEspaSendCount, kEspaPropSendCount, 20);
  page.WritePropChoiceRow(Lang(kTextEspaPriority), kEspaPropPriority, priorities, 120);
  if (TNodAlias* alias = ConnexionAlias()) {
    HtmlConnexionSelect(page, kTextEspaConnection, alias, KindSet(), TNodConnexion::StaticClass(),
                        0, false);
  }
  page.EndTable();
}

// ---------------------------------------------------------------------------
// TATActionTAESPA

TATActionTAESPA::TATActionTAESPA(TNodAgentTAESPA* agent, TNodPropUserDiffArg* entry,
                                 TNodUser* user)
    : TATAction(agent, entry, user) {}

TNodAgentTAESPA* TATActionTAESPA::EspaAgent() const { return NodCast<TNodAgentTAESPA>(Agent()); }

void TATActionTAESPA::Execute() {
  if (Recipient() == nullptr) {
    Fail(kComErrorUnknown, {});
    return;
  }
  TNodAgentTAESPA* agent = EspaAgent();
  TNodConnexion* cnx = agent != nullptr ? agent->Connexion() : nullptr;
  switch (State()) {
    // Both waiting states try to start the connection. When it is busy StartConnexion changes
    // nothing, so the state stays and the next Execute tries again.
    case kActionWaitCall:
    case kActionWaitRetry:
      StartConnexion();
      break;
    case kActionInit:
      // The session ended without a verdict (the line went, the paging
      // system never answered the call-up's bytes): fails, and retries.
      if (cnx == nullptr || cnx->Status() == 0) Fail(kComNoConnexion, {});
      break;
    case kActionTransmitted:
      Confirmed();
      // event_id_ is 0 until NextMessage has picked an event, and then there is no event to raise
      // the cursors past.
      if (auto* user = NodCast<TNodUser>(Recipient()); user != nullptr && event_id_ != 0)
        user->RaiseEventCursors(event_id_);
      break;
    case kActionError:
      // A result that is not retryable leaves the action in its error state.
      if (IsRetryableResult(Result())) Retry();
      break;
    default:
      break;
  }
}

void TATActionTAESPA::StartConnexion() {
  TNodAgentTAESPA* agent = EspaAgent();
  TNodConnexion* cnx = agent != nullptr ? agent->Connexion() : nullptr;
  if (cnx == nullptr) {
    Fail(kComNoConnexion, {});
    return;
  }
  // A connection busy with another page is left alone: this one waits.
  if (cnx->Status() != 0) return;
  TCnxRequest record = cnx->Record();
  // The record is a local copy of the connection's own, marked with this action's id so that the
  // session it opens can find its way back to the action.
  record.ActionId = int32_t(Id);
  cnx->StartWithRecord(0, record);
  // The status is the only sign of success used here: still 0 after the start means that the
  // connection did not open, and the action fails at once instead of waiting for a session.
  if (cnx->Status() == 0) Fail(kComNoConnexion, {});
}

bool TATActionTAESPA::NextMessage(TPagerMessage& message) {
  // The message is emptied first, so every return of false leaves a blank page behind and nothing
  // of an earlier one.
  message = TPagerMessage{};
  // One action carries one page. Once it is transmitted, the session's next request gets false
  // here, and the session closes.
  if (State() != kActionWaitCall && State() != kActionInit) return false;
  TNodAgentTAESPA* agent = EspaAgent();
  auto* user = NodCast<TNodUser>(Recipient());
  TNodJrnl* journal = TNodJrnl::Instance();
  if (agent == nullptr || user == nullptr || journal == nullptr) {
    Fail(kComErrorParam, {});
    return false;
  }
  JrnlEvent event;
  if (!user->NextEventToSend(event, 0)) {
    // Delivered meanwhile by another road: nothing left to do.
    Confirmed();
    return false;
  }
  RunIn(0);
  // The session may ask while the action is already in kActionInit; Start is then not called a
  // second time.
  if (State() != kActionInit) Start();
  // Kept for Execute, which raises the cursors past this very event and not past one that arrived
  // during the session.
  event_id_ = event.EventID;
  message.address = EntryParam();
  message.text = journal->FormatEventText(event, agent->MessageTemplate());
  message.event_id = event.EventID;
  return true;
}

void TATActionTAESPA::MessageDelivered(const TPagerMessage&) { Transmitted(); }

TEspaCodes TATActionTAESPA::EspaCodes() const {
  TNodAgentTAESPA* agent = EspaAgent();
  return agent != nullptr ? agent->Codes() : TEspaCodes{};
}

// Registers both halves: the protocol whose sessions carry the page, and the agent class whose
// actions feed them.
void RegisterEspaAgent() {
  RegisterEspaProtocol();
  RegisterAgentClass(TNodAgentTAESPA::StaticClass());
}

/*
 * Delivers each journal event as one SMS through a modem network node. CreateAction queues an
 * action and Prepare copies number and text into its sms_ record, so a later template edit leaves
 * a queued message unchanged. Execute is a state machine: each call takes one step and returns,
 * with uptime deadlines instead of waiting. modem_ and ticket_ are the shared state: ReleaseModem
 * and ModemHeard clear them together, and Conclude reports the outcome before letting them go.
 */
#include "alarms/paging/gsm_sms_agent.h"

#include <memory>

#include "alarms/core/tele_pages.h"
#include "alarms/paging/paging_texts.h"
#include "alarms/phone/phone_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "links/serial/net_modem.h"
#include "tree/groups/node_set.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

BRIXY_NOD_CLASS_DEFINE(TNodAgentTeleAlarmSMS, TNodAgentTeleAlarm)

namespace {
constexpr int32_t kGsmLabelWidth = 320;
constexpr int32_t kGsmTemplateWidth = 70;
constexpr uint8_t kGsmCmdSave = 12;
constexpr uint32_t kGsmTextSave = 424151;  // "Save"
constexpr size_t kGsmTemplateMost = 255;
}  // namespace

// ---------------------------------------------------------------------------
// TNodAgentTeleAlarmSMS

void TNodAgentTeleAlarmSMS::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentGsmSms, kIconNode, kTextGsmSmsAgentLabel);
}

const TPropTable<TNodAgentTeleAlarmSMS>& TNodAgentTeleAlarmSMS::Props() {
  using T = TNodAgentTeleAlarmSMS;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Text({kGsmSmsAgentPropHyperText, kVString, kPropFlagsStored, 0}, &T::template_, kGsmTemplateMost)
          .Named("HyperText"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodAgentTeleAlarmSMS::Action(int action) {
  // The members get their defaults before the base class handles creation; the stored property is
  // declared after it.
  if (action == kActCreate) {
    recipient_class_ = &TNodUser::StaticClass();
    recipient_caption_ = kTextEspaRecipient;
    // In "^RRess" the tag is "^R" and the second R starts the word. The three "^R" tags spread the
    // message over four lines, as long as the inserted fields hold no breaks themselves.
    template_ = "^2^R<<^8>>^RRess: ^4^R" + Lang(kTextReleveStatus) + ": ^5";
  }
  TNodAgentTeleAlarm::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodAgentTeleAlarmSMS::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodAgentTeleAlarm::PropertyName(index);
}

bool TNodAgentTeleAlarmSMS::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty optional means the index is not in this class's table and the base is asked. A held
  // false is an answer and is returned as it is; SetProperty follows the same rule.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTeleAlarm::GetProperty(index, rec);
}

bool TNodAgentTeleAlarmSMS::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTeleAlarm::SetProperty(index, rec);
}

void TNodAgentTeleAlarmSMS::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry,
                                         const JrnlEvent& event) {
  // Ownership moves into the queue, so only the pointer it returns may be used afterwards; when
  // that is null, nothing is prepared.
  auto action = std::make_unique<TATActionTeleAlarmSMS>(this, &entry, &user);
  if (auto* queued = static_cast<TATActionTeleAlarmSMS*>(QueueTeleAction(std::move(action))))
    queued->Prepare(event);
}

void TNodAgentTeleAlarmSMS::HtmlTabs(THTMLBuffer& page) {
  page.WriteTabId(kTextMessFormatTab, this, kGsmSmsTabFormat, 0, {});
}

void TNodAgentTeleAlarmSMS::HtmlPageSection(THTMLBuffer& page) {
  if (page.Arg != kGsmSmsTabFormat) {
    TNodAgentTeleAlarm::HtmlPageSection(page);
    return;
  }
  const bool saved_can_edit = page.CanEdit;
  page.CanEdit = true;
  // MayChange receives the page itself, so CanEdit is raised before the question and then takes
  // the answer. The caller's value is put back at the end, which an early return added in between
  // would skip.
  page.CanEdit = page_access::MayChange(page, *this);
  page.BeginFormTable(kGsmLabelWidth, 24);
  page.WriteSectionRowId(kTextRouterSmsFormat);
  page.WritePropInputRowId(kTextMessCoreRow, kGsmSmsAgentPropHyperText, kGsmTemplateWidth);
  // The example is rendered from the stored template, so it shows an edit only once that is saved.
  page.WriteTextRowId(kTextMessExample, JrnlSampleEventText(template_));
  WriteTemplateTagLegend(page);
  page.EndTable();
  if (page.CanEdit) {
    page.BeginButtonBar();
    page.WriteSubmitButtonStr(kGsmCmdSave, Lang(kGsmTextSave), {}, 0, 0);
    page.EndButtonBar();
  }
  page.CanEdit = saved_can_edit;
}

// ---------------------------------------------------------------------------
// TATActionTeleAlarmSMS

TATActionTeleAlarmSMS::~TATActionTeleAlarmSMS() { ReleaseModem(); }

void TATActionTeleAlarmSMS::Prepare(const JrnlEvent& event) {
  ClearSMSRecord(sms_);
  auto* agent = NodCast<TNodAgentTeleAlarmSMS>(Agent());
  TNodJrnl* journal = TNodJrnl::Instance();
  // Event id 0 counts as no event, because Conclude needs a real id to raise the user's cursors.
  if (agent == nullptr || journal == nullptr || NodCast<TNodUser>(Recipient()) == nullptr ||
      event.EventID == 0 || Entry() == nullptr) {
    Fail(kComErrorParam, {});
    return;
  }
  sms_.Phone = EntryParam().substr(0, kSmsPhoneMax);
  if (sms_.Phone.empty()) {
    Fail(kComErrorParam, Lang(kTextGsmSmsAddress) + " ?");
    return;
  }
  event_id_ = event.EventID;
  // The cut comes after the tags are expanded, so the length of the event's text counts, not the
  // template's: with the limit of 160, a text of 200 characters loses its last 40.
  sms_.Text = journal->FormatEventText(event, agent->MessageTemplate()).substr(0, kSmsTextMax);
  sms_.Value = uint32_t(LocalNow());
  sms_.State = kSmsToSend;
  SetPending();
}

bool TATActionTeleAlarmSMS::AcceptsModem(TNod* modem, const TNodSet* set) {
  auto* net = NodCast<TNodNetU>(modem);
  // A modem network that cannot send now is passed over even when it is in the set; a null set
  // admits every ready one.
  if (net == nullptr || !net->SMSReady()) return false;
  return set == nullptr || set->HasMember(modem);
}

void TATActionTeleAlarmSMS::ReleaseModem() {
  if (modem_ == nullptr) {
    ticket_ = 0;
    return;
  }
  TNodNetU* net = modem_;
  // modem_ is cleared before Unsubscribe, so a notice arriving during that call no longer matches
  // in ModemHeard. The ticket goes back while net is still at hand. With no modem held the method
  // only clears the ticket, so repeated calls do no harm.
  modem_ = nullptr;
  if (ticket_ != 0) net->ReleaseSMSRequest(ticket_);
  ticket_ = 0;
  net->Unsubscribe(NodNoticeMethod<&TATActionTeleAlarmSMS::ModemHeard>(this));
}

void TATActionTeleAlarmSMS::ModemHeard(TNod* node, int notice) {
  // The network is going, so its pointer and ticket are dropped without calling it. Execute then
  // finds modem_ null in the sending state and ends the action with kComErrorMemory.
  if (notice == kNoticeUnsubscribed && node == modem_) {
    modem_ = nullptr;
    ticket_ = 0;
  }
}

void TATActionTeleAlarmSMS::Conclude(uint8_t code) {
  // Code 0 means sent. Only then do the user's cursors move past the event; a failure leaves them
  // where they were.
  if (code == 0) {
    Confirmed();
    if (auto* user = NodCast<TNodUser>(Recipient()); user != nullptr && event_id_ != 0)
      user->RaiseEventCursors(event_id_);
  } else {
    Fail(code, {});
  }
  ReleaseModem();
}

void TATActionTeleAlarmSMS::Execute() {
  const int32_t now = UptimeSecs();
  switch (State()) {
    case kActionConfirmed:
    case kActionError:
      ReleaseModem();
      if (State() == kActionError && IsRetryableResult(Result())) Retry();
      return;
    case kActionWaitCall:
    case kActionWaitRetry:
      // A record that is still free was never filled, so there is nothing to search a modem for.
      if (sms_.State == kSmsFree) return;
      // Each attempt, retries included, gets a fresh search window: started at uptime 1000, it
      // runs until 1060.
      search_until_ = now + kGsmSmsSearchSecs;
      Start();
      return;
    case kActionInit: {
      ReleaseModem();
      auto* net = NodCast<TNodNetU>(FindModem(TNodNetU::StaticClass()));
      if (net == nullptr) {
        // The deadline is looked at only after a search found nothing, so a modem that turns up on
        // the last call is still used. Before the deadline the state stays and the next call
        // searches again.
        if (now >= search_until_) Conclude(uint8_t(kComTimeOut));
        return;
      }
      // Without the subscription nothing would clear modem_ when the network goes, so the pointer
      // is kept only once this succeeds.
      if (!net->Subscribe(NodNoticeMethod<&TATActionTeleAlarmSMS::ModemHeard>(this))) {
        Conclude(uint8_t(kComErrorMemory));
        return;
      }
      // Set before the submission, so that Conclude can unsubscribe through ReleaseModem when no
      // ticket is given.
      modem_ = net;
      // A retry comes here without passing Prepare again, so the record is marked for sending
      // anew.
      sms_.State = kSmsToSend;
      ticket_ = net->SubmitSMS(sms_);
      if (ticket_ == 0) {
        Conclude(uint8_t(kComErrorUnknown));
        return;
      }
      send_until_ = now + kGsmSmsSendSecs;
      Transmitted();
      return;
    }
    // In this state the modem network has taken the record; whether the message went out is known
    // only from the ticket's status.
    case kActionTransmitted: {
      if (modem_ == nullptr) {
        Conclude(uint8_t(kComErrorMemory));
        return;
      }
      // The top bit is masked off, so a status with and without it takes the same case.
      switch (modem_->SMSStatus(ticket_) & 0x7F) {
        case kSmsToSend:
        case kSmsSending:
          // The 900 s limit applies only while the message is queued or being sent: a ticket taken
          // at uptime 1030 times out from 1930 on, but a final status seen later still counts.
          if (now >= send_until_) Conclude(uint8_t(kComTimeOut));
          return;
        case kSmsSent:
          Conclude(0);
          return;
        case kSmsFailed:
          Conclude(uint8_t(kComTimeOut));
          return;
        case kSmsRefused:
          Conclude(uint8_t(kComErrorParam));
          return;
        case 7:
          Conclude(uint8_t(kComFull));
          return;
        default:
          Conclude(uint8_t(kComErrorUnknown));
          return;
      }
    }
    default:
      return;
  }
}

std::string TATActionTeleAlarmSMS::StatusText() const {
  return TATActionTeleModem::StatusText() + " " + Lang(kTextRouterSendSms) + " " + sms_.Phone +
         "\r" + sms_.Text;
}

void RegisterGsmSmsAgent() { RegisterAgentClass(TNodAgentTeleAlarmSMS::StaticClass()); }

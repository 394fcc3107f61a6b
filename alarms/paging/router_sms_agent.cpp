/*
 * Turns journal events into short messages sent through a router connection. The agent holds the
 * template, the accent option and an alias to the connection, while the user name and password
 * stay on the connection itself. CreateAction queues an action for one user and prepares its text
 * and phone number; Execute then starts the connection with the action's id once it is free. The
 * session reports back through RouterSent or RouterFailed, and later calls of Execute confirm the
 * message or try it again. The page methods edit the same properties, and the account through the
 * chosen connection.
 */
#include "alarms/paging/router_sms_agent.h"

#include <memory>

#include "alarms/core/tele_pages.h"
#include "alarms/paging/paging_texts.h"
#include "alarms/phone/phone_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "links/core/net_ip.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

BRIXY_NOD_CLASS_DEFINE(TNodAgentTAMultitechSMS, TNodAgentTeleAlarm)

namespace {
constexpr int32_t kRouterLabelWidth = 320;
constexpr int32_t kRouterTemplateWidth = 70;
constexpr uint8_t kRouterCmdSave = 12;
constexpr uint32_t kRouterTextSave = 424151;  // "Save"
constexpr size_t kRouterTemplateMost = 255;

bool IsRouterProtocol(uint8_t protocol) {
  return protocol == kProtocolRouterSms || protocol == kProtocolRouterSmsOther;
}

// Each tab becomes one blank, so the length does not change and a limit applied before still
// holds.
std::string TabsAsBlanks(std::string text) {
  for (char& c : text) {
    if (c == '\t') c = ' ';
  }
  return text;
}
}  // namespace

// ---------------------------------------------------------------------------
// TNodAgentTAMultitechSMS

void TNodAgentTAMultitechSMS::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentRouterSms, kIconNode, kTextRouterAgentLabel);
}

// One table serves the names, reads, writes and declarations, so a new property needs only a row
// here. The connection is declared as an alias node; the other two rows are bound to members of
// the agent.
const TPropTable<TNodAgentTAMultitechSMS>& TNodAgentTAMultitechSMS::Props() {
  using T = TNodAgentTAMultitechSMS;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Declared({kRouterAgentPropConnexion, &TNodAlias::StaticClass, kPropFlagsStored, 0})
          .Named("Connexion"),
      P::Text({kRouterAgentPropHyperText, kVString, kPropFlagsStored, 0}, &T::template_, kRouterTemplateMost)
          .Named("HyperText"),
      P::Bool({kRouterAgentPropAccents, kVBool, kPropFlagsStored, 0}, &T::replace_accents_)
          .Named("ReplaceAccentedCharacters"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

// On creation the defaults are set before the base class runs, and the properties are declared
// after it. The alias is then limited to TCP connections. Other actions go straight to the base
// class.
void TNodAgentTAMultitechSMS::Action(int action) {
  if (action == kActCreate) {
    recipient_class_ = &TNodUser::StaticClass();
    recipient_caption_ = kTextEspaRecipient;
    template_ = "Date:^2 Site:^8 Ress:^4 State:^5";
    replace_accents_ = true;
  }
  TNodAgentTeleAlarm::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  if (auto* alias = NodCast<TNodAlias>(PropertyNode(kRouterAgentPropConnexion)))
    alias->SetTargetClass(TNodConnexionTCP::StaticClass());
}

TNodName TNodAgentTAMultitechSMS::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodAgentTeleAlarm::PropertyName(index);
}

bool TNodAgentTAMultitechSMS::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty optional means the index is not in the table and the base class is asked; a false
  // that the table did serve is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTeleAlarm::GetProperty(index, rec);
}

bool TNodAgentTAMultitechSMS::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTeleAlarm::SetProperty(index, rec);
}

// One bit per protocol number, here bits 55 and 56. The constant has to be 64 bits wide, as a
// shift by 55 is undefined on a 32-bit int.
uint64_t TNodAgentTAMultitechSMS::KindSet() const {
  return (uint64_t{1} << kProtocolRouterSms) | (uint64_t{1} << kProtocolRouterSmsOther);
}

// The protocol is checked at each call, not just when the alias is set, so a connection later
// switched to another protocol is no longer returned. Callers must expect null.
TNodConnexionTCP* TNodAgentTAMultitechSMS::Connexion() const {
  auto* alias = NodCast<TNodAlias>(PropertyNode(kRouterAgentPropConnexion));
  auto* cnx = alias != nullptr ? NodCast<TNodConnexionTCP>(alias->Target()) : nullptr;
  return cnx != nullptr && IsRouterProtocol(cnx->Record().ProtocolNumber) ? cnx : nullptr;
}

// The account belongs to the connection, so agents that share one also share its user name and
// password.
TNod* TNodAgentTAMultitechSMS::UsernameNode() const {
  TNodConnexionTCP* cnx = Connexion();
  return cnx != nullptr ? cnx->PropertyNode(kRouterPropUsername) : nullptr;
}

TNod* TNodAgentTAMultitechSMS::PasswordNode() const {
  TNodConnexionTCP* cnx = Connexion();
  return cnx != nullptr ? cnx->PropertyNode(kRouterPropPassword) : nullptr;
}

// The cut comes last, so the limit applies to the text as it will be sent, after the accents have
// been replaced. Without a journal the text is empty, and RouterTarget makes no submission from an
// empty text.
std::string TNodAgentTAMultitechSMS::MessageOf(const JrnlEvent& event) const {
  TNodJrnl* journal = TNodJrnl::Instance();
  std::string text = journal != nullptr ? journal->FormatEventText(event, template_) : std::string();
  if (replace_accents_) text = StrRemoveAccents(text);
  text = TabsAsBlanks(std::move(text));
  if (text.size() > kSmsTextMax) text.resize(kSmsTextMax);
  return text;
}

void TNodAgentTAMultitechSMS::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry,
                                           const JrnlEvent& event) {
  TNod* name = UsernameNode();
  TNod* password = PasswordNode();
  // Without a connection or a complete account no action is queued at all, so the event leaves no
  // failed action for this user.
  if (name == nullptr || password == nullptr || name->AsText().empty() || password->AsText().empty())
    return;
  auto action = std::make_unique<TATAActionMultitechSMS>(this, &entry, &user);
  // The queue owns the action from here on, so Prepare goes through the pointer it returns, and is
  // skipped when that is null.
  if (auto* queued = static_cast<TATAActionMultitechSMS*>(QueueTeleAction(std::move(action))))
    queued->Prepare(event);
}

void TNodAgentTAMultitechSMS::HtmlTabs(THTMLBuffer& page) {
  page.WriteTabId(kTextMessFormatTab, this, kRouterAgentTabFormat, 0, {});
}

// The format tab is written wholly here, while on the parameters tab the connection's table comes
// first and the base class adds its own part below.
void TNodAgentTAMultitechSMS::HtmlPageSection(THTMLBuffer& page) {
  if (page.Arg == kRouterAgentTabFormat) {
    WriteFormat(page);
    return;
  }
  if (page.Arg == kAgentTabParameters) WriteConnexion(page);
  TNodAgentTeleAlarm::HtmlPageSection(page);
}

void TNodAgentTAMultitechSMS::WriteConnexion(THTMLBuffer& page) {
  page.BeginFormTable(kRouterLabelWidth, 24);
  page.WriteSectionRowId(kTextRouterChoice);
  if (auto* alias = NodCast<TNodAlias>(PropertyNode(kRouterAgentPropConnexion))) {
    HtmlConnexionSelect(page, kTextEspaConnection, alias, KindSet(),
                        TNodConnexionTCP::StaticClass(), 0, false);
  }
  // The account rows need a valid router connection; until one is chosen only the select is shown.
  if (TNodConnexionTCP* cnx = Connexion()) {
    if (cnx->DestPort() == kRouterTlsPort) page.WriteTextRowId(kTextRouterNoTls, "");
    if (TNod* name = UsernameNode())
      page.WriteNodValueRowId(kTextRouterUsername, 20, "off", 0, false, name, true, false);
    // Write-only: the editor starts empty and posts only what is typed.
    if (TNod* password = PasswordNode())
      page.WriteNodValueRowId(kTextTapPassword, 20, "new-password", 0, false, password, true, true);
  }
  page.EndTable();
}

void TNodAgentTAMultitechSMS::WriteFormat(THTMLBuffer& page) {
  // CanEdit is shared by the whole page. It is raised before MayChange is asked, so an earlier
  // value cannot weigh on the answer, and put back at the end for the sections that follow.
  const bool saved_can_edit = page.CanEdit;
  page.CanEdit = true;
  page.CanEdit = page_access::MayChange(page, *this);
  page.BeginFormTable(kRouterLabelWidth, 24);
  page.WriteSectionRowId(kTextRouterSmsFormat);
  page.WritePropInputRowId(kTextMessCoreRow, kRouterAgentPropHyperText, kRouterTemplateWidth);
  page.WritePropRowId(kTextRouterAccents, kRouterAgentPropAccents);
  page.WriteTextRowId(kTextMessExample, JrnlSampleEventText(template_));
  WriteTemplateTagLegend(page);
  page.EndTable();
  // A user who may not change the agent sees the values but gets no save button.
  if (page.CanEdit) {
    page.BeginButtonBar();
    page.WriteSubmitButtonStr(kRouterCmdSave, Lang(kRouterTextSave), {}, 0, 0);
    page.EndButtonBar();
  }
  page.CanEdit = saved_can_edit;
}

// ---------------------------------------------------------------------------
// TATAActionMultitechSMS

TATAActionMultitechSMS::TATAActionMultitechSMS(TNodAgentTAMultitechSMS* agent,
                                               TNodPropUserDiffArg* entry, TNodUser* user)
    : TATAction(agent, entry, user) {}

TNodAgentTAMultitechSMS* TATAActionMultitechSMS::RouterAgent() const {
  return NodCast<TNodAgentTAMultitechSMS>(Agent());
}

// The record is cleared first, so after a failure Value stays 0 and Execute does not start a
// session for it. SetPending comes last, once phone, text and state are all filled in.
void TATAActionMultitechSMS::Prepare(const JrnlEvent& event) {
  sms_ = TSmsRecord{};
  TNodAgentTAMultitechSMS* agent = RouterAgent();
  if (agent == nullptr || NodCast<TNodUser>(Recipient()) == nullptr || event.EventID == 0 ||
      Entry() == nullptr) {
    Fail(kComErrorParam, {});
    return;
  }
  // The number is the user's own parameter for this agent, cut to the record's size; an empty one
  // fails the action with a text naming the phone.
  sms_.Phone = TabsAsBlanks(EntryParam().substr(0, kSmsPhoneMax));
  if (sms_.Phone.empty()) {
    Fail(kComErrorParam, Lang(kTextRouterPhone) + " ?");
    return;
  }
  event_id_ = event.EventID;
  sms_.Text = agent->MessageOf(event);
  sms_.Value = uint32_t(LocalNow());
  sms_.State = kSmsToSend;
  SetPending();
}

// Each call moves the action on by at most one step, according to its state; returning without a
// change means waiting for the next call.
void TATAActionMultitechSMS::Execute() {
  if (Recipient() == nullptr) {
    Fail(kComErrorUnknown, {});
    return;
  }
  TNodAgentTAMultitechSMS* agent = RouterAgent();
  switch (State()) {
    case kActionWaitCall:
    case kActionWaitRetry: {
      // Value is the creation time that Prepare sets, so 0 marks a message that was not prepared.
      if (sms_.Value == 0) return;
      TNodConnexionTCP* cnx = agent != nullptr ? agent->Connexion() : nullptr;
      // A connection busy with another message: this one waits.
      if (cnx == nullptr || cnx->Status() != 0) return;
      if (cnx->DestPort() == kRouterTlsPort) {
        RefuseTls(*cnx);
        return;
      }
      TCnxRequest record = cnx->Record();
      // The id in the record ties the session to this action, which the socket needs to fetch the
      // message and report its outcome.
      record.ActionId = int32_t(Id);
      cnx->StartWithRecord(0, record);
      // A status other than 0 shows that the connection did start; if it is still 0 the action
      // fails now instead of waiting for a report that would not come.
      if (cnx->Status() != 0) {
        Start();
      } else {
        Fail(kComNoConnexion, {});
      }
      return;
    }
    case kActionInit:
      if (sms_.State == kSmsSent) {
        Transmitted();
      } else if (sms_.State == kSmsToSend || sms_.State == kSmsSending) {
        TNodConnexionTCP* cnx = agent != nullptr ? agent->Connexion() : nullptr;
        if (cnx == nullptr || cnx->Status() == 0) Fail(kComNoConnexion, {});
      }
      return;
    case kActionTransmitted:
      Confirmed();
      // The user's event cursors move only after confirmation, so a message that failed does not
      // count the event as delivered.
      if (auto* user = NodCast<TNodUser>(Recipient()); user != nullptr && event_id_ != 0)
        user->RaiseEventCursors(event_id_);
      return;
    case kActionError:
      // Retry is called last because it acts, and only when the result allows another try and some
      // are left. The state goes back to kSmsToSend for the new session to take up.
      if (IsRetryableResult(Result()) && !TriesExhausted() && Retry()) sms_.State = kSmsToSend;
      return;
    default:
      return;
  }
}

void TATAActionMultitechSMS::RefuseTls(TNodConnexionTCP& cnx) {
  // The station has no TLS: nothing goes to the router's HTTPS port, and
  // the journal says why the message does not leave.
  const std::string why = Lang(kTextRouterNoTls);
  if (TNodJrnl* journal = TNodJrnl::Instance()) {
    JrnlEvent ev;
    ev.EventType = kJrnlSystem;
    // The texts are cut to 63 and 127 bytes before they go into the journal event.
    ev.SourceLegend = cnx.GetCaption().substr(0, 63);
    ev.StatusText = why.substr(0, 127);
    ev.Equipment = -1;
    ev.Diffuse = 0;
    journal->AddEvent(&cnx, ev);
  }
  sms_.State = kSmsRefused;
  SetMark(kMarkLog, kMarkFailed);
  Fail(kComErrorParam, why);
}

void TATAActionMultitechSMS::RouterSent() {
  sms_.State = kSmsSent;
  SetMark(kMarkLog, kMarkDone);
  Transmitted();
}

// kComErrorParam gives kSmsRefused and kComTimeOut gives kSmsFailed; any other code, such as
// kComEnd, keeps kSmsOtherError. The state is set before Fail, so it is already right when the
// action turns to its error state.
void TATAActionMultitechSMS::RouterFailed(uint8_t code, std::string_view why) {
  // Written plainly: gcc's optimised build refuses an enum and a number
  // on the two sides of a conditional.
  uint8_t state = kSmsOtherError;
  if (code == uint8_t(kComErrorParam)) state = kSmsRefused;
  if (code == uint8_t(kComTimeOut)) state = kSmsFailed;
  sms_.State = state;
  SetMark(kMarkLog, kMarkFailed);
  Fail(code, why);
}

// A carriage return parts the phone number from the message text.
std::string TATAActionMultitechSMS::StatusText() const {
  return TATAction::StatusText() + " " + Lang(kTextRouterSendSms) + " " + sms_.Phone + "\r" +
         sms_.Text;
}

// The protocol is registered together with the agent, since Connexion() accepts no connection of
// another kind.
void RegisterRouterSmsAgent() {
  RegisterRouterSmsProtocol();
  RegisterAgentClass(TNodAgentTAMultitechSMS::StaticClass());
}

/*
 * Plans call-back appointments for the sites bound to the agent, one site per run. Dispatch moves
 * cursor_ through the subscribers with NextSite, refreshes the receiving modems' numbers when a
 * round begins, and lets ServeSite turn the cursor into a slot and a modem. PlanAppointment reads
 * that slot and modem from slot_start_ and modem_, so it has meaning only after ServeSite has set
 * them for the same site. The reset walks with the same cursor_ and so starts the round again.
 */
#include "remote/core/quorv_agent.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/sms_queue.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "links/serial/net_modem.h"
#include "remote/core/date_formats.h"
#include "remote/core/quorv_appointment.h"
#include "remote/core/quorv_record.h"
#include "remote/core/quorv_site.h"
#include "remote/core/quorv_texts.h"
#include "remote/core/tele_site.h"
#include "resources/ress_ids.h"
#include "tree/core/node_props.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodAgentTeleQuorV, TNodAgentTelegestion)

namespace {

constexpr uint16_t kDispatchMs = 100;
constexpr size_t kLabelMax = 20;

// The alias's target when it is a running, enabled network of the class.
TNodNetU* RunningNet(TNod* alias, const TNodClass& cls) {
  if (alias == nullptr) return nullptr;
  TNod* target = NodResolveAlias(alias);
  if (target == nullptr || !target->IsA(cls)) return nullptr;
  auto* net = NodCast<TNodNetU>(target);
  if (net == nullptr || !net->Value() || net->State() != kNodRunning) return nullptr;
  return net;
}

}  // namespace

void TNodAgentTeleQuorV::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentTeleQuorV, kIconNode, kTextQuorVAgentLabel);
}

// The stored start has no limits, unlike the interval and the delay. It may lie in the past or the
// future, and NextCycleStart copes with both.
bool TNodAgentTeleQuorV::WriteStart(TNodAgentTeleQuorV& agent, int32_t index,
                                    const TVODRecord& rec) {
  const std::string text = ValueAsText(rec);
  // A page's date input posts a date; any other writer gives seconds.
  const int32_t start =
      text.find('/') != std::string::npos ? ParseSecs(text, kShownDateFormat) : ValueAsLong(rec);
  agent.StoreLong(index, start, agent.start_);
  return true;
}

// The four ModemRx rows and ModemSMS must keep consecutive indexes, because Action and
// CollectModemNumbers reach them by counting up from kQuorVAgentPropModemRx1.
const TPropTable<TNodAgentTeleQuorV>& TNodAgentTeleQuorV::Props() {
  using T = TNodAgentTeleQuorV;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  constexpr uint8_t kFlags = kPropFlagsStored;
  constexpr auto kAlias = &TNodAlias::StaticClass;
  static constexpr P::Row kRows[] = {
      P::Long({kQuorVAgentPropStart, kVLong, kFlags, 0}, &T::start_)
          .WrittenBy(&T::WriteStart)
          .Named("APTStart"),
      P::Long({kQuorVAgentPropInterval, kVLong, kFlags, 0}, &T::interval_, kQuorVIntervalMin,
              kQuorVIntervalMax)
          .Named("APTInterval"),
      P::Long({kQuorVAgentPropDelay, kVLong, kFlags, 0}, &T::delay_, kQuorVDelayMin, kQuorVDelayMax)
          .Named("APTDelay"),
      P::Text({kQuorVAgentPropLabel, kVString, kFlags, 0}, &T::label_, kLabelMax).Named("APTLabel"),
      P::Declared({kQuorVAgentPropModemRx1, kAlias, kFlags, 0}).Named("ModemRx1"),
      P::Declared({kQuorVAgentPropModemRx1 + 1, kAlias, kFlags, 0}).Named("ModemRx2"),
      P::Declared({kQuorVAgentPropModemRx1 + 2, kAlias, kFlags, 0}).Named("ModemRx3"),
      P::Declared({kQuorVAgentPropModemRx1 + 3, kAlias, kFlags, 0}).Named("ModemRx4"),
      P::Declared({kQuorVAgentPropModemSMS, kAlias, kFlags, 0}).Named("ModemSMS"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodAgentTeleQuorV::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodAgentTelegestion::PropertyName(index);
}

bool TNodAgentTeleQuorV::GetProperty(int32_t index, TVODRecord& rec) {
  // A result that is present ends the lookup even when it holds false; the base class is asked
  // only for an index the table does not serve.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTelegestion::GetProperty(index, rec);
}

bool TNodAgentTeleQuorV::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTelegestion::SetProperty(index, rec);
}

void TNodAgentTeleQuorV::Action(int action) {
  // The recipient class and caption are set before the base class handles kActCreate, so they are
  // already in place while it runs.
  if (action == kActCreate) {
    recipient_class_ = &TNodRessIESiteTele::StaticClass();
    recipient_caption_ = kTextQuorVSites;
  }
  TNodAgentTelegestion::Action(action);
  if (action != kActCreate) return;
  start_ = DayStart(UTCNow());
  label_ = Cut("AP" + std::string(GetName().View()), kLabelMax);
  // Declare has to come before the loop, which looks the alias nodes up by index and skips those
  // it does not find.
  Props().Declare(*this);
  for (int32_t index = kQuorVAgentPropModemRx1; index <= kQuorVAgentPropModemSMS; ++index) {
    if (auto* alias = NodCast<TNodAlias>(PropertyNode(index))) {
      alias->SetTargetClass(index == kQuorVAgentPropModemSMS ? TNodNetModemGSM::StaticClass()
                                                             : TNodNetU::StaticClass());
    }
  }
}

uint64_t TNodAgentTeleQuorV::KindSet() const {
  return uint64_t(1) << kTeleProtocolVOP;
}

int32_t TNodAgentTeleQuorV::NextCycleStart() const {
  if (!Enabled() || InError() || interval_ <= 0) return 0;
  const int64_t now = UTCNow();
  if (start_ >= now) return start_;
  // Whole intervals elapsed, plus one, give the first start strictly after now. With start_ at
  // midnight, an interval of 86400 and now at 23:50, n is 1 and t is 600 s away, under the margin,
  // so the start after it is taken. A start_ still ahead was returned above without the margin
  // test.
  const int64_t n = (now - start_) / interval_ + 1;
  const int64_t t = start_ + n * interval_;
  const int64_t next = t >= now + kQuorVStartMarginSecs ? t : t + interval_;
  return int32_t(std::min<int64_t>(next, INT32_MAX));
}

int32_t TNodAgentTeleQuorV::CycleDuration() {
  // The modem count plays no part: 5 sites with a delay of 300 give 1500 s, even when two modems
  // let them share slots.
  return CountRecipients(TNodRessIESiteQuorV::StaticClass()) * delay_;
}

int32_t TNodAgentTeleQuorV::SlotStart(int32_t k) const {
  if (k <= 0) return 0;
  const int32_t start = NextCycleStart();
  if (start == 0) return 0;
  // The sum is made in 64 bits and capped, so a late start cannot wrap to a negative time. Slot 3
  // with a delay of 300 begins 600 s after the cycle.
  return int32_t(std::min<int64_t>(int64_t(start) + int64_t(k - 1) * delay_, INT32_MAX));
}

TNodRessIESiteQuorV* TNodAgentTeleQuorV::NextSite() {
  while (cursor_ < SubscriberCount()) {
    // The cursor moves before the read, so positions run from 1 and cursor_ still names the
    // returned site's position when ServeSite computes with it. Skipped subscribers use up a
    // position too.
    ++cursor_;
    const TMethode m = SubscriberAt(cursor_);
    if (m.IsNil() || m.data == nullptr) continue;
    auto* alias = dynamic_cast<TNodAliasTeleAgent*>(static_cast<TObject*>(m.data));
    if (alias == nullptr) continue;
    if (auto* site = NodCast<TNodRessIESiteQuorV>(
            alias->AncestorOfClass(TNodRessIESiteQuorV::StaticClass())))
      return site;
  }
  return nullptr;
}

void TNodAgentTeleQuorV::CollectModemNumbers() {
  modem_count_ = 0;
  // Old numbers are cleared first, then the usable ones are packed without gaps, so modem_ - 1 is
  // a valid index whatever aliases were skipped.
  for (std::string& number : modem_numbers_) number.clear();
  for (int i = 0; i < kQuorVModemsMax; ++i) {
    TNodNetU* net = RunningNet(PropertyNode(kQuorVAgentPropModemRx1 + i), TNodNetU::StaticClass());
    if (net == nullptr) continue;
    const std::string number = net->ChildText(kModemPropModemNumber);
    if (number.empty()) continue;
    modem_numbers_[size_t(modem_count_++)] = Cut(number, kQuorVModemNumberMax);
  }
}

// Gives the bound modem even when it is off; SmsModemReady is the test for running and for queue
// room.
TNodNetModemGSM* TNodAgentTeleQuorV::SmsModem() const {
  TNod* alias = PropertyNode(kQuorVAgentPropModemSMS);
  return alias != nullptr ? NodCast<TNodNetModemGSM>(NodResolveAlias(alias)) : nullptr;
}

bool TNodAgentTeleQuorV::SmsModemReady() const {
  TNodNetU* net = RunningNet(PropertyNode(kQuorVAgentPropModemSMS), TNodNetModemGSM::StaticClass());
  return net != nullptr && net->SMSQueueHasRoom();
}

bool TNodAgentTeleQuorV::SendAppointmentSms(std::string_view phone, std::string_view appointment) {
  TNodNetModemGSM* modem = SmsModem();
  if (modem == nullptr) return false;
  TSmsRecord sms;
  ClearSMSRecord(sms);
  sms.Phone = Cut(phone, kSmsPhoneMax);
  sms.Text = Cut(std::string(kQuorVSmsCommand) + std::string(appointment), kSmsTextMax);
  sms.State = 1;
  return modem->QueueSMS(sms);
}

bool TNodAgentTeleQuorV::PlanAppointment(TNodRessIESiteQuorV& site,
                                         TNodRessIEQuorVAppointment& point, bool sms) {
  int32_t s = slot_start_;
  // The proposed date is read afresh here, after a possible AppointmentLost. A proposal at or
  // after the slot blocks a new one, which keeps repeated rounds from proposing the same slot
  // again.
  const int32_t d = point.ToMake().Date;
  if (s <= 0 || !(d == 0 || d < s) || modem_ == 0 || site.PhoneNumber().empty()) return false;
  if (sms && !SmsModemReady()) return false;
  // NextCycleStart can return a start_ that is only minutes ahead. A slot 600 s away is moved one
  // interval later, so the station has time to learn of it.
  if (int64_t(s) - kQuorVStartMarginSecs <= UTCNow()) s += interval_;
  if (!point.SetNextAppointment(s, priority_, sms, modem_numbers_[size_t(modem_ - 1)], label_, 0))
    return false;
  // A message that was not queued still ends in true: the proposal stands and waits for export.
  if (sms && SendAppointmentSms(site.PhoneNumber(), QuorVShortForm(point.ToMake())))
    point.AcknowledgeExport();  // delivered by SMS
  return true;
}

void TNodAgentTeleQuorV::ServeSite(TNodRessIESiteQuorV& site) {
  TNodRessIEQuorVAppointment* point = site.Appointment();
  if (point == nullptr || !site.Running()) return;
  const int64_t now = UTCNow();
  int32_t k = 0;
  modem_ = 0;
  if (modem_count_ > 0) {
    // With 2 modems, cursor 5 gives k = 4 / 2 + 1 = 3 and modem 4 % 2 + 1 = 1. Without modems k
    // stays 0, so the slot start is 0 and PlanAppointment refuses.
    k = (cursor_ - 1) / modem_count_ + 1;
    modem_ = (cursor_ - 1) % modem_count_ + 1;
  }
  slot_start_ = SlotStart(k);
  const int32_t c = point->Current().Date;
  const int32_t d = point->ToMake().Date;
  if (c == 0) {
    PlanAppointment(site, *point, true);
  } else if (now < int64_t(c) + delay_) {
    if (c < slot_start_ && (d == 0 || d < slot_start_)) PlanAppointment(site, *point, false);
  } else {
    // The loss is recorded whether or not a new appointment can be planned afterwards.
    point->AppointmentLost();
    PlanAppointment(site, *point, true);
  }
}

void TNodAgentTeleQuorV::ResetAllAppointments() {
  RestartScan();
  while (TNodRessIESiteQuorV* site = NextSite()) {
    if (TNodRessIEQuorVAppointment* point = site->Appointment()) point->ResetAppointments();
  }
  RestartScan();
}

void TNodAgentTeleQuorV::Dispatch() {
  // The request is served before the Enabled test, so a reset also works on an agent that is off.
  if (reset_request_) {
    reset_request_ = false;
    ResetAllAppointments();
  }
  // Must be read before NextSite moves the cursor. The modems then stay fixed for the round, which
  // keeps the slot division the same for its sites.
  const bool round_start = cursor_ == 0;
  TNodRessIESiteQuorV* site = Enabled() ? NextSite() : nullptr;
  if (site == nullptr) {
    // The run that finds no further site only rewinds, so the next run starts a new round.
    RestartScan();
  } else {
    if (round_start) CollectModemNumbers();
    ServeSite(*site);
  }
  ScheduleIn(kDispatchMs);
}

void TNodAgentTeleQuorV::HandleAction(THTMLBuffer& page, uint8_t code) {
  TNodAgentTelegestion::HandleAction(page, code);
  if (code == kQuorVAgentCmdReset) RequestReset();
}

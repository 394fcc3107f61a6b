/*
 * Runs the exchange between the module and its meters, in one of two modes held in type_. In
 * tele-information mode DecodeData gathers bytes until a frame is whole, and the next Cycle
 * decodes it into the single TIC meter. In Euridis mode Cycle chooses a bus meter with a pending
 * request, BuildData writes the request, Cycle starts the deadline once it is placed, DecodeData
 * takes the answer and Cycle stores it in the points. state_ carries the exchange between these
 * calls, and a failure or a change of meter leads back to kChoose.
 */
#include "meters/teleinfo/meter_reading_module.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "meters/teleinfo/euridis_site.h"
#include "meters/teleinfo/meter_reading_frames.h"
#include "meters/teleinfo/meters_ports_ids.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "remote/core/ie_point.h"
#include "resources/ress_folder.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessTAVEL515, TNodRessTAVEL)

namespace {

constexpr uint8_t kCmdData = 8;
// Also the key by which TicMeter finds the child, so creation and lookup must use the same name.
constexpr std::string_view kTicMeterName = "Compteur_TIC";
constexpr uint32_t kTextTavel515Label = 222978;  // the module table's label of type code 13
constexpr uint32_t kTextTypeName = 9458;         // "Type"

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The first import point of a meter, in child order.
TNodRessImportExport_* FirstImportPoint(TNod& meter) {
  for (TNod* c = meter.FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* p = NodCast<TNodRessImportExport_>(c);
    if (p != nullptr && p->Imports()) return p;
  }
  return nullptr;
}

}  // namespace

void TNodRessTAVEL515::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavel515, kIconRess, kTextTavel515Label);
}

const TPropTable<TNodRessTAVEL515>& TNodRessTAVEL515::Props() {
  using P = TProps<TNodRessTAVEL515>;
  using T = TNodRessTAVEL515;
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kTavel515PropType, &TNodPropVirtualSmall::StaticClass, kPropFlagsStored, kTextTypeName}, &T::type_, 0, 1)
          .OnChange(&T::ApplyMode),
      P::Long({kTavel515PropOverRun, &TNodPropVirtualLong::StaticClass, kPropFlagsStored, kTextOverRun}, &T::overrun_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessTAVEL515::Action(int action) {
  TNodRessTAVEL::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this);
      NodDeclarePin(this, kTavel515PropClear, TNodPropIOInBoolean::StaticClass(), kTextClearPin, false, false, 5);
      // A new module starts in tele-information mode, with the one meter that mode needs.
      type_ = kModeTic;
      AddFixedChild(TNodRessIECptEuridisTIC::StaticClass(), kTicMeterName, false, kTavel515PropTicMeter);
      state_ = kAsk;
      return;
    case kActStart:
      // kActCreate has made a TIC meter, which does not belong to a module whose type_ is Euridis
      // by the time it starts.
      if (type_ == kModeEuridis) {
        if (TNod* tic = TicMeter()) DeleteChild(tic);
        state_ = kChoose;
      }
      return;
    case kActRelease:
      monitor_.clear();
      assembly_ = TTicAssembly{};
      return;
    default:
      return;
  }
}

bool TNodRessTAVEL515::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the index is not in this class's table, and the base class is
  // asked.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessTAVEL::GetProperty(index, rec);
}

bool TNodRessTAVEL515::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessTAVEL::SetProperty(index, rec);
}

void TNodRessTAVEL515::Changed(TNod* node) {
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kTavel515PropClear) {
    // Only a true value clears. last_overrun_ is left alone, so counting goes on from the module's
    // own counter: last seen 7, cleared, then 9 gives 2.
    if (node->AsBoolean()) StoreLong(kTavel515PropOverRun, 0, overrun_);
    return;
  }
  TNodRessTAVEL::Changed(node);
}

TNodRessIECptEuridisTIC* TNodRessTAVEL515::TicMeter() const {
  return NodCast<TNodRessIECptEuridisTIC>(ChildByName(kTicMeterName));
}

// Looked up by name at each call and not held as a pointer, so a meter deleted during an exchange
// gives null here.
TNodRessIECptEuridisBUS* TNodRessTAVEL515::CurrentMeter() const {
  if (meter_path_.empty()) return nullptr;
  return NodCast<TNodRessIECptEuridisBUS>(ChildByName(meter_path_));
}

int TNodRessTAVEL515::EuridisMeterCount() const {
  int n = 0;
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (NodCast<TNodRessIECptEuridisBUS>(c) != nullptr) ++n;
  }
  return n;
}

// The two modes exclude each other's meters: Euridis drops the TIC meter, tele-information drops
// every bus meter and makes the TIC meter if it is not there. The state is reset too, so no
// exchange carries over from the other mode.
void TNodRessTAVEL515::ApplyMode() {
  if (type_ == kModeEuridis) {
    if (TNod* tic = TicMeter()) DeleteChild(tic);
    meter_index_ = 0;
    meter_path_.clear();
    state_ = kChoose;
    return;
  }
  for (TNod* c = FirstChild(); c != nullptr;) {
    // Taken before the delete, since the deleted child can no longer lead to its sibling.
    TNod* next = c->NextSibling();
    if (NodCast<TNodRessIECptEuridisBUS>(c) != nullptr) DeleteChild(c);
    c = next;
  }
  meter_path_.clear();
  if (TicMeter() == nullptr) {
    AddFixedChild(TNodRessIECptEuridisTIC::StaticClass(), kTicMeterName, true, kTavel515PropTicMeter);
  }
  state_ = kAsk;
}

// ---------------------------------------------------------------------------
// Sub-frames

void TNodRessTAVEL515::BuildData(std::string& sub, size_t budget) {
  (void)budget;
  // sub stays empty whenever there is nothing to ask.
  sub.clear();
  if (type_ == kModeTic) {
    TNodRessIECptEuridisTIC* meter = TicMeter();
    // Nothing is asked while a whole frame waits for Cycle (kStore), nor for a meter that has no
    // points to fill.
    if (state_ != kAsk || meter == nullptr || !Running() || !meter->Running() || !meter->HasPoints()) return;
    const uint8_t mode = MeterStandardMode(meter->MeterTypeIndex()) ? 3 : 1;
    sub = {4, char(kCmdData), char(mode), char(uint8_t(counter_ + 1))};
    return;
  }
  if (state_ == kAsk) {
    TNodRessIECptEuridisBUS* meter = CurrentMeter();
    if (meter == nullptr || !meter->Running() || !MeterStillCurrent()) return;
    const TEuridisAddress address = EuridisAddressBytes(meter->Address());
    const std::vector<uint8_t> frame =
        EuridisRequest(address, EuridisModuleCommand(meter->MeterTypeIndex()), kEuridisModuleCrcStart);
    ++counter_;
    sub = {16, char(kCmdData), 0, char(counter_)};
    sub += Bytes(frame);
    // Kept to compare with the address in the answer, so that another meter's late reply is not
    // taken for this one's.
    expected_header_.assign(address.begin(), address.end());
    // The deadline does not start here: Cycle waits until the request has also been placed.
    request_sent_ = true;
  } else if (state_ == kWait) {
    ++counter_;
    // The first byte is the length, itself included: 4 for this bare poll, 16 for the request
    // above, whose frame must therefore be 12 bytes.
    sub = {4, char(kCmdData), 0, char(counter_)};
  }
}

bool TNodRessTAVEL515::DecodeData(std::string_view sub) {
  TMeterReadingReply reply;
  if (!MeterReadingReadReply(sub, reply)) return false;
  if (reply.Tic()) {
    // Data of the other mode are refused, for instance those still arriving just after a change of
    // type.
    if (type_ != kModeTic) return false;
    // From 250 to 3 the counter wrapped and nothing is added; from 3 to 5 adds 2. last_overrun_
    // follows in both cases, so counting resumes after a wrap.
    const int32_t added = MeterReadingOverrunAdded(last_overrun_, reply.Overrun);
    if (added > 0) StoreLong(kTavel515PropOverRun, overrun_ + added, overrun_);
    last_overrun_ = reply.Overrun;
    TakeTicData(reply.Status, reply.Data);
    return true;
  }
  if (type_ != kModeEuridis) return false;
  // Outside kWait an answer is accepted but ignored, so it cannot overwrite one that is waiting to
  // be stored.
  return state_ != kWait || TakeEuridisAnswer(reply.Data);
}

void TNodRessTAVEL515::AppendMonitor(std::string_view data) {
  monitor_.append(data);
  // Past the cap the older half goes.
  if (monitor_.size() > kMonitorMax) monitor_.erase(0, kMonitorCut);
}

void TNodRessTAVEL515::TakeTicData(uint8_t status, std::string_view data) {
  // The partial frame is dropped together with the data of this same reply, which reach neither
  // the assembly nor the monitor.
  if ((status & kMeterReadingStatusRestart) != 0) {
    assembly_ = TTicAssembly{};
    return;
  }
  // The assembler stands first in the test so that it takes the bytes whatever the state; only the
  // move to kStore depends on kAsk.
  if (TicAssembleFrame(data, assembly_) && state_ == kAsk) state_ = kStore;
  if (!data.empty()) AppendMonitor(data);
}

bool TNodRessTAVEL515::TakeEuridisAnswer(std::string_view data) {
  // No data yet: the state stays kWait and polling goes on until the deadline.
  if (data.empty()) return true;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  TEuridisAddress expected{};
  if (expected_header_.size() == expected.size()) std::copy(expected_header_.begin(), expected_header_.end(), expected.begin());
  const TEuridisReading reading = EuridisReadModuleAnswer(bytes, expected);
  switch (reading.result) {
    case EEuridisAnswer::kBadCrc:
      MeterFailed(false);
      return false;
    case EEuridisAnswer::kOtherAddress:
    case EEuridisAnswer::kShort:
      // A late answer of another meter: the deadline still runs.
      return true;
    case EEuridisAnswer::kBadStatus:
      MeterFailed(true);
      return false;
    case EEuridisAnswer::kData:
      break;
  }
  answer_ = reading.data;
  if (TNodRessIECptEuridisBUS* meter = CurrentMeter()) meter->ExchangeDone();
  state_ = kStore;
  return true;
}

// With at_once the error is counted without consulting the meter's failure counter; otherwise
// Failed() decides whether this failure counts. meter_index_ stays, so the next choice starts
// after this meter and a silent one does not hold up the others.
void TNodRessTAVEL515::MeterFailed(bool at_once) {
  if (TNodRessIECptEuridisBUS* meter = CurrentMeter()) {
    if (at_once || meter->Failures().Failed()) meter->CountError();
  }
  expected_header_.clear();
  state_ = kChoose;
}

// ---------------------------------------------------------------------------
// The exchange

bool TNodRessTAVEL515::MeterStillCurrent() const {
  const TNodRessIECptEuridisBUS* meter = CurrentMeter();
  // The address is compared as well as the name, so editing a meter's address during an exchange
  // breaks it off.
  return meter != nullptr && meter->Address() == meter_address_;
}

// Takes the meters in turn, resuming after the last one chosen. With three meters and meter_index_
// 1, it tries the second and third; if neither has a request pending, the index returns to 0 and
// the next Cycle starts from the first.
void TNodRessTAVEL515::ChooseMeter() {
  int32_t index = 0;
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* meter = NodCast<TNodRessIECptEuridisBUS>(c);
    // The null test comes first, so index counts every bus meter, stopped ones included, and no
    // other child.
    if (meter == nullptr || ++index <= meter_index_ || !meter->Running()) continue;
    TNodRessImportExport_* first = FirstImportPoint(*meter);
    uint16_t number = 0;
    // The first import point speaks for the whole meter, because the meter asks its points
    // together.
    if (first == nullptr || !first->ImportPending(number)) continue;
    meter_index_ = index;
    meter_path_ = std::string(meter->GetName().View());
    meter_address_ = meter->Address();
    // Marks left from an earlier exchange would let Cycle start the deadline before this request
    // is built.
    SetRequestPlaced(false);
    request_sent_ = false;
    state_ = kAsk;
    return;
  }
  meter_index_ = 0;
}

void TNodRessTAVEL515::StoreAnswer() {
  TNodRessIECptEuridisBUS* meter = CurrentMeter();
  if (meter == nullptr) return;
  meter->Failures().Decoded();
  for (TNod* c = meter->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* point = NodCast<TNodRessImportExport_>(c);
    if (point == nullptr || !point->Imports() || !point->Running()) continue;
    auto* address = NodCast<TNodPropIEAddressEuridisXXX>(point->AddressProperty());
    const TMeterVariable* row = address != nullptr ? address->Row() : nullptr;
    if (row == nullptr || answer_.empty()) continue;
    const std::optional<uint32_t> value = EuridisValue(answer_, row->offset, row->octet);
    if (!value.has_value()) {
      // The answer holds no value at this row's place: the point is marked and the others are
      // still filled.
      point->SetImportStatus(3);
      continue;
    }
    // Each point completes its own request (the meter asks them together).
    uint16_t number = 0;
    // Called for the number alone; its result is ignored, so a point without a pending request
    // receives the value too.
    point->ImportPending(number);
    point->StoreImportInt(int32_t(*value), number);
  }
}

void TNodRessTAVEL515::Cycle() {
  TNodRessTAVEL::Cycle();
  if (type_ == kModeTic) {
    if (state_ != kStore) return;
    // The frame is taken out of the assembly even when there is no meter to decode it.
    const std::string frame = TicTakeFrame(assembly_);
    if (TNodRessIECptEuridisTIC* meter = TicMeter()) TicDecodeIntoSite(*meter, frame);
    state_ = kAsk;
    return;
  }
  // A meter removed, renamed or given another address in mid-exchange ends it here, without
  // counting an error.
  if (state_ != kChoose && !MeterStillCurrent()) {
    state_ = kChoose;
    return;
  }
  switch (state_) {
    case kChoose:
      ChooseMeter();
      break;
    case kAsk:
      // Both marks are needed: the deadline runs from the moment the request is placed, so time
      // spent queued does not count against the meter.
      if (request_sent_ && RequestPlaced() != 0) {
        request_sent_ = false;
        SetRequestPlaced(false);
        SecTimerStart(deadline_, kAnswerSecs);
        state_ = kWait;
      }
      break;
    case kWait:
      if (SecTimerDone(deadline_)) MeterFailed(false);
      break;
    case kStore:
      StoreAnswer();
      state_ = kChoose;
      break;
  }
}

// Replaces everything but ASCII letters, digits and hyphens with an underscore: "Gas meter/2"
// gives "MonitorTIC_Gas_meter_2". Captions that differ only in replaced characters share one name.
std::string TNodRessTAVEL515::MonitorFileName() const {
  std::string name = "MonitorTIC_";
  for (char c : GetCaption()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    name.push_back(plain ? c : '_');
  }
  return name;
}

/*
 * Runs the dialogue with one current sensor as a state machine that Cycle advances by one step per
 * call. A sending state files a request and moves on to its reply state, which decodes the
 * exchange buffer once the request is no longer pending. Identification leads to configuration, or
 * first to counter presets when a sensor is being replaced, and then to the idle state, which
 * picks the next job. Measurements are handed to child energy nodes, one per phase or a single
 * three-phase one, and counter presets travel the other way through presets_. The children must
 * match the sector type and phase count, so a change of either rebuilds them and asks for a new
 * configuration.
 */
#include "fieldbus/sensors/ov_sensor.h"

#include "fieldbus/sensors/sensor_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/journal/jrnl_event.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessOVSensor, TNodRessPelmoBasic)

namespace {

using namespace virtual_prop_classes;

// A good reply to a configuration or a measurement carries the command number itself as its
// status, while a preset is acknowledged with kPelmoStatusDone.
constexpr uint8_t kCmdConfig = 2;
constexpr uint8_t kCmdMeasure = 4;
constexpr uint8_t kCmdPreset = 13;
// The order must follow TOvIndicators::Values, because ConfigReply uses the same index for both
// when it names a changed indicator in the journal.
constexpr uint32_t kIndicatorTexts[kOvIndicatorCount] = {
    kTextPelmoInd1, kTextPelmoInd2, kTextPelmoInd3, kTextPelmoInd4,
    kTextPelmoInd5, kTextPelmoInd6, kTextPelmoInd7,
};

}  // namespace

// The base class has id 0; the five classes at the end of the file supply their own ids and
// labels.
void TNodRessOVSensor::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 0, kIconRess, kTextPelmoSensorBase);
}

const TPropTable<TNodRessOVSensor>& TNodRessOVSensor::Props() {
  using T = TNodRessOVSensor;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Bool({kOvPropEvStepState, kVBool, kPropFlagsStored, 0}, &T::ev_step_state_)
          .Named("EvStepState"),
      P::Bool({kOvPropEvCptError, kVBool, kPropFlagsStored, 0}, &T::ev_cpt_error_)
          .Named("EvCptError"),
      P::Long(PropByHand(kOvPropQuality), &T::quality_exchange_).ReadOnly(),
      P::Small({kOvPropSectorType, kVSmall, kPropFlagsStored, 0}, &T::sector_type_, 0, 1)
          .OnChange([](T& n) { n.NetworkChanged(); })
          .Named("SectorType"),
      P::Small({kOvPropPhaseCount, kVSmall, kPropFlagsStored, 0}, &T::phase_count_, 1, 3)
          .OnChange([](T& n) { n.NetworkChanged(); })
          .Named("PhaseCount"),
      P::Small({kOvPropRange, kVSmall, kPropFlagsStored, 0}, &T::range_, 0, 4)
          .OnChange([](T& n) { n.config_dirty_ = true; })
          .Named("Range"),
      P::Small({kOvPropMode, kVSmall, kPropFlagsStored, 0}, &T::mode_, 0, 1)
          .OnChange([](T& n) {
            // Sector type 1 has no choice of mode, so any value written falls back to 0. A
            // three-phase child that already exists is adjusted in place instead of being rebuilt.
            if (n.sector_type_ == 1) {
              n.mode_ = 0;
            } else if (TNodRessNEM* tri = n.children_[0]; tri != nullptr && tri->ThreePhase()) {
              tri->SyncChildren(false);
              tri->RequestVCAClass();
            } else {
              n.BuildChildren();
            }
            n.config_dirty_ = true;
          })
          .Named("Mode"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessOVSensor::Action(int action) {
  switch (action) {
    case kActCreate:
      SetOptions(0x00C0);
      TNodRessPelmoBasic::Action(action);
      // The properties are declared in two ranges because the quality property between them is a
      // pin, which its table row leaves to be declared by hand.
      Props().Declare(*this, kOvPropEvStepState, kOvPropEvCptError);
      NodDeclarePinNamed(this, kOvPropQuality, TNodPropIOOutVirtualInteger::StaticClass(),
                         "QualityExchange", false, true, 13);
      Props().Declare(*this, kOvPropSectorType, kOvPropMode);
      sector_type_ = 1;
      // Zero lies outside the 1 to 3 that the property accepts and marks a node that has never
      // been started. The first kActStart sees it, sets one phase and creates NEM1; later starts
      // look up the existing children instead.
      phase_count_ = 0;
      return;
    case kActStart:
      TNodRessPelmoBasic::Action(action);
      if (phase_count_ == 0) {
        phase_count_ = 1;
        BuildChildren();
      } else {
        FindChildren();
      }
      // 255 stands for "no quality known yet". The first measurement after a start copies it into
      // previous_quality_, which keeps Changed from journalling that first value as a change.
      quality_exchange_ = 255;
      first_config_ = true;
      return;
    default:
      TNodRessPelmoBasic::Action(action);
      return;
  }
}

TNodName TNodRessOVSensor::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessPelmoBasic::PropertyName(index);
}

bool TNodRessOVSensor::GetProperty(int32_t index, TVODRecord& rec) {
  // A filled result means that the table knows the index, and its answer is final even when it is
  // false. The base class is asked about the remaining indexes. SetProperty works the same way.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessPelmoBasic::GetProperty(index, rec);
}

bool TNodRessOVSensor::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessPelmoBasic::SetProperty(index, rec);
}

void TNodRessOVSensor::Changed(TNod* node) {
  TNodRessPelmoBasic::Changed(node);
  if (node == nullptr) return;
  if (node == PropertyNode(kPelmoPropConnected)) {
    // The witness input is raised while the node runs without its sensor, and drops on connection
    // or when the node is not running.
    SetWitnessInput(!Connected() && Running());
    JournalEvent(kJrnlPulse, JrnlMode(), Lang(Connected() ? kTextPelmoConnected : kTextPelmoUnconnected),
                 0, false);
  } else if (node == PropertyNode(kOvPropQuality)) {
    if (ev_step_state_ && previous_quality_ != 255) {
      JournalEvent(kJrnlPulse, JrnlMode(),
                   Lang(kTextPelmoValidity) + ": " + PelmoTextField(kTextPelmoQualities, quality_exchange_ + 1),
                   0, false);
    }
  }
}

void TNodRessOVSensor::NetworkChanged() {
  // These two rules keep the settings consistent before the children are built: separate phases
  // (type 1) work in mode 0, and a three-phase network (type 0) has 3 phases whatever was entered.
  if (sector_type_ == 1) mode_ = 0;
  if (sector_type_ == 0) phase_count_ = 3;
  BuildChildren();
  config_dirty_ = true;
}

int TNodRessOVSensor::EnergyRangeColumn(const TNodRessNEM&) const {
  // Type codes 1 to 5 map to columns 0 to 4; -1 tells the caller that there is no column for this
  // type.
  return TypeCode() >= 1 && TypeCode() <= 5 ? TypeCode() - 1 : -1;
}

std::string TNodRessOVSensor::LinkStateText() {
  return Lang(Connected() ? kTextPelmoConnected : kTextPelmoUnconnected);
}

void TNodRessOVSensor::IconRecord(TRessIconRecord& out) {
  TNodRessPelmoBasic::IconRecord(out);
  out.Width = TypeCode() == 1 ? 26 : 28;
}

// ---- Children ----------------------------------------------------------------------

void TNodRessOVSensor::FindChildren() {
  // Entries whose child is not found stay null, which is why the other methods test each pointer
  // before using it.
  children_ = {};
  if (sector_type_ == 0) {
    children_[0] = NodCast<TNodRessNEM>(ChildByNameOfClass("NEMTri", TNodRessNEMTri::StaticClass()));
    return;
  }
  for (int i = 1; i <= 3; ++i) {
    children_[size_t(i - 1)] = NodCast<TNodRessNEM>(ChildByNameOfClass("NEM" + std::to_string(i), TNodRessNEM::StaticClass()));
  }
}

void TNodRessOVSensor::BuildChildren() {
  // Returns the child of that name and class, creating it if needed. A child with the right name
  // but another class is deleted first so that the name is free.
  auto make = [this](const TNodClass& cls, const std::string& name, int32_t mark, const std::string& title) {
    TNod* made = ChildByNameOfClass(name, cls);
    if (made == nullptr) {
      if (TNod* other = ChildByName(name)) DeleteChild(other);
      if (TNodFolderRessource* folder = TNodFolderRessource::Instance()) {
        made = folder->CreateNamedRessource(cls, this, mark, name);
      } else {
        made = AddFixedChild(cls, name, State() == kNodStarting || State() == kNodRunning, mark);
      }
      // The title is written at creation and not on reuse, so a title changed later survives a
      // rebuild.
      if (made != nullptr) made->SetChildText(kRessPropTitle, title);
    }
    return NodCast<TNodRessNEM>(made);
  };
  auto drop = [this](const std::string& name) {
    if (TNod* c = ChildByName(name)) DeleteChild(c);
  };
  // The pointers are cleared before any child is deleted, so none is left pointing to a dropped
  // node.
  children_ = {};
  if (sector_type_ == 1) {
    drop("NEMTri");
    for (int i = 1; i <= 3; ++i) {
      const std::string name = "NEM" + std::to_string(i);
      // With phase_count_ 2, NEM1 and NEM2 are kept or created with marks 50 and 51 and titles L1
      // and L2, and NEM3 is deleted.
      if (i > phase_count_) {
        drop(name);
      } else {
        children_[size_t(i - 1)] = make(TNodRessNEM::StaticClass(), name, 49 + i, "L" + std::to_string(i));
      }
    }
    return;
  }
  for (int i = 1; i <= 3; ++i) drop("NEM" + std::to_string(i));
  children_[0] = make(TNodRessNEMTri::StaticClass(), "NEMTri", 50, "Triphas\xE9");
}

// ---- Cycle -----------------------------------------------------------------------------

void TNodRessOVSensor::Cycle() {
  // The host alarm is tested ahead of the pending request, so a lost host is dealt with even while
  // an answer is still awaited.
  if (HostAlarm()) {
    LoseHost();
    return;
  }
  // The reply states rely on this test: they run after the exchange has ended, and a failed one
  // shows as a buffer that does not decode.
  if (RequestPending()) return;
  switch (ExchangeState()) {
    case kPelmoStIdentity:
      IdentityReply();
      return;
    case kOvStConfig:
      SendConfig();
      return;
    case kOvStConfigReply:
      ConfigReply();
      return;
    case kOvStMeasure:
      SendMeasure();
      return;
    case kOvStMeasureReply:
      MeasureReply();
      return;
    case kPelmoStIdle:
      IdleStep();
      return;
    case kOvStPreset:
      SendPreset();
      return;
    case kOvStPresetReply:
      PresetReply();
      return;
    default:
      BaseStep();
      return;
  }
}

bool TNodRessOVSensor::AcceptIdentity(const TPelmoIdentity& identity) {
  // A VID of -1 means that no sensor has been adopted yet, so the first one to answer is taken.
  // After that a different serial is refused, unless a replacement was asked for.
  if (VID() != -1 && uint32_t(VID()) != identity.Serial && !replace_mode_) {
    SetSerialState(2);
    return false;
  }
  if (VID() == -1) SetSerialState(1);
  SetVID(int32_t(identity.Serial));
  SetFirmwareVersion(identity.Version);
  // The children's counters are collected here so that the new sensor can be preset with them and
  // counting goes on from the old values.
  if (replace_mode_) {
    presets_ = {};
    const int count = sector_type_ == 0 ? 1 : phase_count_;
    for (int i = 1; i <= count; ++i) {
      if (TNodRessNEM* c = children_[size_t(i - 1)]) c->ReadCounters(i, presets_);
    }
  }
  return true;
}

void TNodRessOVSensor::IdentityReply() {
  std::string& buffer = ExchangeBuffer();
  uint8_t status = 0;
  if (PelmoReplyHeader(buffer, false, VID(), status) && status == 0 && ReadIdentity(buffer)) {
    SetConnected(true);
    // In boot mode the sensor is neither configured nor measured; IdleStep then offers it
    // firmware, a wink or another wait.
    if (BootMode()) {
      RetryCount() = 0;
      SetState(kPelmoStIdle);
    } else {
      // On a replacement the presets go out before the configuration; SendPreset leads on to
      // kOvStConfig when none is left.
      SetState(replace_mode_ ? kOvStPreset : kOvStConfig);
    }
    return;
  }
  WaitRetry();
}

void TNodRessOVSensor::IdleStep() {
  if (BootMode()) {
    if (FirmwareRequested()) {
      SetState(kPelmoStFirmware);
    } else if (WinkRequested()) {
      SetState(kPelmoStWink);
    } else {
      WaitRetry();
    }
    return;
  }
  // From here the order of the tests is the priority of the jobs. One job is started per call, and
  // the others keep their request flags until the state is idle again.
  if (TakePresetRequests()) {
    SetState(kOvStPreset);
    return;
  }
  if (FirmwareRequested()) {
    SetState(kPelmoStFirmware);
    return;
  }
  if (config_dirty_) {
    SetState(kOvStConfig);
    return;
  }
  if (WinkRequested()) {
    SetState(kPelmoStWink);
    return;
  }
  if (stats_init_request_) {
    SetState(kOvStConfig);
    return;
  }
  // One configuration (which sets the sensor's clock) a station minute,
  // never two without a measurement between them.
  const int minute = int((UTCNow() / 60) % 60);
  // Example: a configuration in minute 12 sets measure_first_, so when minute 13 begins the next
  // one waits until a measurement has cleared the flag. The minute runs from 0 to 59, and the test
  // is for a difference, so the wrap to 0 counts as a new minute.
  if (minute != config_minute_ && !measure_first_) {
    config_minute_ = minute;
    measure_first_ = true;
    SetState(kOvStConfig);
    return;
  }
  const int slot = AcquisitionSlot();
  // SlotMark holds the last acquisition slot served, so each slot starts one measurement and
  // further calls in the same slot leave the state idle.
  if (slot != int(SlotMark())) {
    SlotMark() = uint8_t(slot);
    measure_first_ = false;
    SetState(kOvStMeasure);
  }
}

bool TNodRessOVSensor::TakePresetRequests() {
  bool taken = false;
  const int count = sector_type_ == 0 ? 1 : phase_count_;
  for (int i = 1; i <= count; ++i) {
    TNodRessNEM* c = children_[size_t(i - 1)];
    if (c == nullptr || !c->PresetsPendingForSensor()) continue;
    c->ClearPresetsPendingForSensor();
    if (c->ThreePhase()) {
      // A three-phase child fills all nine entries. A single-phase child fills the three of its
      // phase: preset 3 of phase 2 goes to index 3 * (2 - 1) + 3 - 1 = 5.
      for (int k = 1; k <= 9; ++k) presets_[size_t(k - 1)] = c->Preset(k);
    } else {
      for (int k = 1; k <= 3; ++k) presets_[size_t(3 * (i - 1) + k - 1)] = c->Preset(k);
    }
    c->PresetsTaken();
    taken = true;
  }
  return taken;
}

void TNodRessOVSensor::SendConfig() {
  TOvConfig config;
  config.Time = UTCNow();
  config.SectorType = uint8_t(sector_type_);
  config.PhaseCount = uint8_t(phase_count_);
  // Firmware below kOvStatsResetFirmware is never sent the reset flag. ConfigReply still clears
  // the request, since otherwise IdleStep would go on configuring such a sensor.
  config.ResetStats = stats_init_request_ && PelmoVersionLevel(FirmwareVersion()) >= kOvStatsResetFirmware;
  config.Mode = uint8_t(mode_);
  config.Range = uint8_t(range_);
  // Cleared before the request goes out, not on the reply: a setting changed while the answer is
  // awaited raises the flag again and is sent in the next configuration.
  config_dirty_ = false;
  // Any configuration sets the sensor's clock: it is this minute's.
  config_minute_ = int((UTCNow() / 60) % 60);
  Request(kCmdConfig, OvConfigPayload(config));
  SetState(kOvStConfigReply);
}

void TNodRessOVSensor::ConfigReply() {
  std::string& buffer = ExchangeBuffer();
  uint8_t status = 0;
  TOvIndicators answer;
  if (!PelmoReplyHeader(buffer, true, VID(), status) || status != kCmdConfig ||
      !OvDecodeConfig(buffer, answer)) {
    WaitRetry();
    return;
  }
  SetConnected(true);
  RetryCount() = 0;
  stats_init_request_ = false;
  for (size_t i = 0; i < kOvIndicatorCount; ++i) {
    if (answer.Values[i] == indicators_.Values[i]) continue;
    indicators_.Values[i] = answer.Values[i];
    // The first configuration after a start just brings the stored indicators up to date, because
    // differences from the values in memory are not new events.
    if (ev_cpt_error_ && !first_config_) {
      JournalEvent(kJrnlPulse, JrnlMode(),
                   Lang(kTextPelmoStatistics) + ": " + Lang(kIndicatorTexts[i]) + " = " +
                       std::to_string(answer.Values[i]),
                   0, false);
    }
  }
  // MeasureReply needs this phase status to build its energy record, so it always comes from the
  // latest accepted configuration.
  indicators_.PhaseStatus = answer.PhaseStatus;
  first_config_ = false;
  SetState(kPelmoStIdle);
}

void TNodRessOVSensor::SendMeasure() {
  Request(kCmdMeasure, std::string(1, char(OvMeasureRequest(FirmwareVersion()))));
  SetState(kOvStMeasureReply);
}

void TNodRessOVSensor::MeasureReply() {
  std::string& buffer = ExchangeBuffer();
  uint8_t status = 0;
  TOvMeasure m;
  if (!PelmoReplyHeader(buffer, true, VID(), status) || status != kCmdMeasure ||
      !OvDecodeMeasure(buffer, FirmwareVersion(), m)) {
    // The first and second failures in a row ask for the measurement again at once; the third
    // resets the count and goes through WaitRetry. Any good measurement also resets the count.
    if (++RetryCount() >= 3) {
      RetryCount() = 0;
      WaitRetry();
    } else {
      SetState(kOvStMeasure);
    }
    return;
  }
  measure_ = m;
  TEnergyRecord record;
  OvMakeRecord(m, indicators_.PhaseStatus, record);
  // The three-phase child takes the whole record under index 1; separate children each take the
  // part of their own phase i.
  if (sector_type_ == 0) {
    if (children_[0] != nullptr) children_[0]->TakeRecord(record, 1);
  } else {
    for (int i = 1; i <= phase_count_; ++i) {
      if (TNodRessNEM* c = children_[size_t(i - 1)]) c->TakeRecord(record, i);
    }
  }
  NoteExchange();
  RetryCount() = 0;
  // The old quality has to be saved before StoreLong overwrites it, as Changed consults
  // previous_quality_ when it decides whether to journal.
  previous_quality_ = uint8_t(quality_exchange_);
  StoreLong(kOvPropQuality, m.Quality, quality_exchange_);
  SetState(kPelmoStIdle);
}

void TNodRessOVSensor::SendPreset() {
  // Sends the lowest pending preset, one per exchange: with two phases, entries 1 to 6 are looked
  // at. The search restarts at 1 each time, so progress is held in the Pending flags alone.
  const int count = 3 * (sector_type_ == 0 ? 3 : phase_count_);
  for (int k = 1; k <= count; ++k) {
    if (presets_[size_t(k - 1)].Pending == 0) continue;
    preset_index_ = k;
    Request(kCmdPreset, OvPresetPayload(k, presets_[size_t(k - 1)].Value));
    SetState(kOvStPresetReply);
    return;
  }
  if (replace_mode_) {
    // The replacement ends once every preset has been acknowledged; from then on AcceptIdentity
    // refuses a foreign serial again.
    replace_mode_ = false;
    SetState(kOvStConfig);
  } else {
    SetState(kPelmoStIdle);
  }
}

void TNodRessOVSensor::PresetReply() {
  std::string& buffer = ExchangeBuffer();
  uint8_t status = 0;
  // An acknowledged preset needs both the done status and a first payload byte of 0. The empty
  // test must stand before buffer[0] is read.
  if (PelmoReplyHeader(buffer, true, VID(), status) && status == kPelmoStatusDone && !buffer.empty() &&
      buffer[0] == 0) {
    presets_[size_t(preset_index_ - 1)].Pending = 0;
    RetryCount() = 0;
    SetState(kOvStPreset);
    return;
  }
  // Failures one and two resend the same entry, whose Pending flag is still set. The third drops
  // the whole set and identifies the sensor again; if replace_mode_ is still on, AcceptIdentity
  // then reads the counters afresh.
  if (++RetryCount() >= 3) {
    for (TNemPreset& p : presets_) p.Pending = 0;
    RetryCount() = 0;
    SetState(kPelmoStIdentify);
    return;
  }
  SetState(kOvStPreset);
}

// ---- The five classes ----------------------------------------------------------------------

#define OV_SENSOR_CLASS(Name, Id, Label)                              \
  class Name final : public TNodRessOVSensor {                        \
    BRIXY_NOD_CLASS(Name)                                             \
                                                                      \
   public:                                                            \
    static void Describe(TNodDescriptor& d) {                         \
      NodDescribeFixed(d, kVtBoolean, Id, kIconRess, Label);          \
    }                                                                 \
                                                                      \
   protected:                                                         \
    Name() = default;                                                 \
  };                                                                  \
  BRIXY_NOD_CLASS_DEFINE(Name, TNodRessOVSensor)

// The classes differ in id and label and inherit all behaviour. The ids do not follow the type
// order (type 2 is 152, type 3 is 150), so a type cannot be worked out from an id.
OV_SENSOR_CLASS(TNodRessOVS_Pelmo3_32, 147, kTextPelmoType1)
OV_SENSOR_CLASS(TNodRessOVS_Pelmo3_70, 152, kTextPelmoType2)
OV_SENSOR_CLASS(TNodRessOVS_Pelmo3_250, 150, kTextPelmoType3)
OV_SENSOR_CLASS(TNodRessOVS_Pelmo3_2000, 151, kTextPelmoType4)
OV_SENSOR_CLASS(TNodRessOVS_Pelmo3_2000_LEM, 153, kTextPelmoType5)

void RegisterOvSensorClasses() {
  // A new variant needs both a macro line above and a registration here.
  RegisterNodClass(TNodRessOVSensor::StaticClass());
  RegisterNodClass(TNodRessOVS_Pelmo3_32::StaticClass());
  RegisterNodClass(TNodRessOVS_Pelmo3_70::StaticClass());
  RegisterNodClass(TNodRessOVS_Pelmo3_250::StaticClass());
  RegisterNodClass(TNodRessOVS_Pelmo3_2000::StaticClass());
  RegisterNodClass(TNodRessOVS_Pelmo3_2000_LEM::StaticClass());
}

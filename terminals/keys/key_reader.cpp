/*
 * Joins a key reader node to its module, its properties and the key check in check_. A key arrives
 * in a module status frame or as a write to the value property; both end in ProcessValue, which
 * refreshes the settings, runs the check and publishes what changed. The check works on a copy of
 * the node's fields, pins and group sets, so ApplySettings has to run before a key is checked or a
 * poll is built. Polls go the other way and pack door, zone and learning state for the module. The
 * zone helpers speak in node ids, with 0 for none.
 */
#include "terminals/keys/key_reader.h"

#include <algorithm>
#include <vector>

#include "fieldbus/kelbus/kelbus_points.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "kernel/lib/clock.h"
#include "resources/points/point_ids.h"
#include "terminals/keys/key_folder.h"
#include "terminals/keys/key_list.h"
#include "terminals/keys/key_reader_texts.h"
#include "terminals/keys/key_texts.h"
#include "tree/core/class_registry.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/zone.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessEBKeyReader, TNodRess)

namespace {

// The readers alive, for the groups they use.
std::vector<TNodRessEBKeyReader*>& Readers() {
  // Built on first use, so it does not depend on the order in which static objects are
  // initialised. It holds plain pointers and owns no reader: kActCreate adds one and kActRelease
  // takes it out, without which AllKeyReaderGroups would follow a dangling pointer.
  static std::vector<TNodRessEBKeyReader*> readers;
  return readers;
}

}  // namespace

TAttribSet AllKeyReaderGroups() {
  TAttribSet all;
  for (const TNodRessEBKeyReader* reader : Readers()) AttribSetUnion(all, reader->AllGroups());
  return all;
}

TAttribSet TNodRessEBKeyReader::AllGroups() const {
  // The groups the reader node itself belongs to are not included; ApplySettings fetches those
  // separately through GetGroupSet.
  TAttribSet all = GroupSetOf(kReaderPropCmdGroup);
  AttribSetUnion(all, GroupSetOf(kReaderPropDoorGroup));
  AttribSetUnion(all, GroupSetOf(kReaderPropZoneGroup));
  return all;
}

void RegisterKeyReader() { RegisterNodClass(TNodRessEBKeyReader::StaticClass()); }

void TNodRessEBKeyReader::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdKeyReader, kIconRess, kTextKeysReader);
}

const TPropTable<TNodRessEBKeyReader>& TNodRessEBKeyReader::Props() {
  using P = TProps<TNodRessEBKeyReader>;
  using T = TNodRessEBKeyReader;
  using W = const TVODRecord&;
  using namespace virtual_prop_classes;
  constexpr uint8_t kStored = kPropFlagsStored;
  constexpr auto kGroups = &TNodPropAttribSetGroupe::StaticClass;
  static constexpr P::Row kRows[] = {
      // Load-only: legacy key records of an old structure file.
      P::Declared({kReaderPropKeyData, kVBLOB, kStored, 0})
          .WrittenBy([](T&, int32_t, W rec) {
            // The records go into the current key folder's box, not into the reader. Without a
            // folder or a BLOB they are dropped, and the write is still answered as done.
            const TBuffer* data = ValueAsBLOB(rec);
            if (TNodEKeyFolder* folder = CurrentKeyFolder(); folder != nullptr && data != nullptr)
              ImportKeyRecords(folder->Box(), data->View());
            return true;
          })
          .Named("KeyData"),
      P::Computed(PropByHand(kReaderPropValue),
                  [](T& r, TVODRecord& rec) {
                    MakeValueString(rec, r.value_);
                    return true;
                  },
                  [](T& r, int32_t, W rec) {
                    // Writing this property is a full key read: the check runs and the results are
                    // published, just as for a key reported by the module.
                    r.ProcessValue(ValueAsText(rec));
                    return true;
                  })
          .Named("Value"),
      P::String({kReaderPropStrAck, kVString, kStored, 0}, &T::str_ack_, 127).Named("KeyStrAck"),
      P::String({kReaderPropStrNak, kVString, kStored, 0}, &T::str_nak_, 127).Named("KeyStrNak"),
      P::Computed(PropByHand(kReaderPropCountRun),
                  [](T& r, TVODRecord& rec) {
                    MakeValueLong(rec, r.check_.KeyCountRun());
                    return true;
                  })
          .Named("KeyCountRun"),
      P::Computed(PropByHand(kReaderPropCountAck),
                  [](T& r, TVODRecord& rec) {
                    MakeValueLong(rec, r.check_.KeyCountAck());
                    return true;
                  })
          .Named("KeyCountAck"),
      P::Computed(PropByHand(kReaderPropSearch),
                  [](T&, TVODRecord& rec) {
                    MakeValueBoolean(rec, false);  // a check runs within one call
                    return true;
                  })
          .Named("KeySearch"),
      P::Small({kReaderPropWMode, kVSmall, kStored, 0}, &T::wmode_, 0, 2).Named("KeyWMode"),
      P::Small({kReaderPropEncode, kVSmall, kStored, 0}, &T::encode_, 0, 2).Named("KeyEncode"),
      P::Declared({kReaderPropCmdGroup, kGroups, kStored, 0}).Named("CmdGroup"),
      P::Computed(PropByHand(kReaderPropOutput),
                  [](T& r, TVODRecord& rec) {
                    MakeValueBoolean(rec, r.check_.Output());
                    return true;
                  })
          .Named("Output"),
      P::Bool({kReaderPropPinActif, kVBool, kStored, 0}, &T::pin_actif_).Named("PINActif"),
      P::Declared({kReaderPropDoorGroup, kGroups, kStored, 0}).Named("DoorGroup"),
      P::Declared(PropByHand(kReaderPropDoorDisable)).Named("DoorDisable"),
      P::Small({kReaderPropDoorKind, kVSmall, kStored, 0}, &T::door_kind_, 0, 2)
          .OnChange([](T& r) {
            if (r.door_kind_ == 0) r.door_conf_ = false;
          })
          .Named("DoorKind"),
      P::Small({kReaderPropDoorTempo, kVSmall, kStored, 0}, &T::door_tempo_, 0, 7).Named("DoorTempo"),
      P::Bool({kReaderPropDoorDI, kVBool, kStored, 0}, &T::door_di_).Named("DoorDI"),
      P::Bool({kReaderPropDoorNotDO, kVBool, kStored, 0}, &T::door_not_do_).Named("DoorNotDO"),
      // DOFree and DoorConf exclude each other.
      P::Bool({kReaderPropDOFree, kVBool, kStored, 0}, &T::do_free_)
          .OnChange([](T& r) {
            if (r.do_free_) r.door_conf_ = false;
          })
          .Named("DOFree"),
      P::Long({kReaderPropDoorTL, kVLong, kStored, 0}, &T::door_tl_, 0, 31536000).Named("DoorTL"),
      P::Bool({kReaderPropDoorConf, kVBool, kStored, 0}, &T::door_conf_)
          .OnChange([](T& r) {
            // The handler sees the new value already in the field. With DoorKind 0 and DOFree on,
            // setting DoorConf first clears do_free_ and then door_conf_ itself, so both end up
            // off.
            if (r.door_conf_) r.do_free_ = false;
            if (r.door_kind_ == 0) r.door_conf_ = false;
          })
          .Named("DoorConf"),
      P::Bool({kReaderPropExitFree, kVBool, kStored, 0}, &T::exit_free_).Named("ExitFree"),
      P::Long({kReaderPropConfTL, kVLong, kStored, 0}, &T::conf_tl_, 5, 30).Named("ConfTL"),
      P::Declared({kReaderPropZoneGroup, kGroups, kStored, 0}).Named("ZoneGroup"),
      P::Declared(PropByHand(kReaderPropAPBDisable)).Named("APBDisable"),
      P::Declared(PropByHand(kReaderPropZoneDisable)).Named("ZoneDisable"),
      P::Small({kReaderPropZoneMode, kVSmall, kStored, 0}, &T::zone_mode_, 0, 3).Named("ZoneMode"),
      P::Small({kReaderPropTempoWaitPIN, kVSmall, kStored, 0}, &T::tempo_wait_pin_, -128, 127)
          .Named("TempoWaitPIN"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodRessEBKeyReader::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

bool TNodRessEBKeyReader::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty answer means the table does not serve this index, and only then is the base class
  // asked. A served false is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessEBKeyReader::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessEBKeyReader::Action(int action) {
  TNodRess::Action(action);
  switch (action) {
    case kActCreate:
      // The ranges and the pins between them follow the row order of Props(). A new row has to
      // fall inside one of the ranges or get a pin of its own here, because code such as
      // GroupSetOf looks for the property's child node.
      Props().Declare(*this, kReaderPropKeyData, kReaderPropKeyData);
      NodDeclarePinNamed(this, kReaderPropValue, TNodPropIOOutVirtualString::StaticClass(), "Value",
                         true, true, 2);
      Props().Declare(*this, kReaderPropStrAck, kReaderPropStrNak);
      NodDeclarePinNamed(this, kReaderPropCountRun, TNodPropIOOutVirtualInteger::StaticClass(),
                         "KeyCountRun", true, true, 3);
      NodDeclarePinNamed(this, kReaderPropCountAck, TNodPropIOOutVirtualInteger::StaticClass(),
                         "KeyCountAck", true, true, 4);
      NodDeclarePinNamed(this, kReaderPropSearch, TNodPropIOOutVirtualDigital::StaticClass(),
                         "KeySearch", true, true, 5);
      Props().Declare(*this, kReaderPropWMode, kReaderPropCmdGroup);
      NodDeclarePinNamed(this, kReaderPropOutput, TNodPropIOOutVirtualDigital::StaticClass(),
                         "Output", true, true, 6);
      Props().Declare(*this, kReaderPropPinActif, kReaderPropDoorGroup);
      NodDeclarePinNamed(this, kReaderPropDoorDisable, TNodPropIOInBoolean::StaticClass(),
                         "DoorDisable", true, true, 7);
      Props().Declare(*this, kReaderPropDoorKind, kReaderPropZoneGroup);
      NodDeclarePinNamed(this, kReaderPropAPBDisable, TNodPropIOInBoolean::StaticClass(),
                         "APBDisable", true, true, 8);
      NodDeclarePinNamed(this, kReaderPropZoneDisable, TNodPropIOInBoolean::StaticClass(),
                         "ZoneDisable", true, true, 9);
      Props().Declare(*this, kReaderPropZoneMode, kReaderPropTempoWaitPIN);
      // The witness is raised when a key is read (KeyWMode says which).
      SetActivationTextId(kReaderTextActivation);
      Readers().push_back(this);
      break;
    case kActRelease:
      std::erase(Readers(), this);
      break;
    case kActStart:
      // The wait for a PIN set on the parameters tab is kept; a reader
      // without one (0 or below, as older structure files may hold) waits
      // 15 s.
      if (tempo_wait_pin_ <= 0) tempo_wait_pin_ = 15;
      ApplySettings();
      // The module's fallback list is read again at every start.
      fallback_.RequestRead();
      break;
    default:
      break;
  }
}

TAttribSet TNodRessEBKeyReader::GroupSetOf(int32_t index) const {
  TAttribSet set;
  // A property node that is not an attribute set leaves the result empty, which the callers treat
  // like a property with no groups chosen.
  if (auto* property = NodCast<TNodPropAttribSet>(PropertyNode(index))) property->GetSet(set);
  return set;
}

void TNodRessEBKeyReader::ApplySettings() {
  // Runs at start, before each key and at each poll, so a changed property or pin reaches the
  // check at the next of these and not at once. Format is left alone here because DecodeStatus
  // takes it from the module's reports.
  TKeyReaderSettings& s = check_.Settings();
  s.CmdGroup = GroupSetOf(kReaderPropCmdGroup);
  s.DoorGroup = GroupSetOf(kReaderPropDoorGroup);
  s.ZoneGroup = GroupSetOf(kReaderPropZoneGroup);
  GetGroupSet(s.ReaderGroups);
  s.PINActif = pin_actif_;
  s.DoorDisable = ChildBoolean(kReaderPropDoorDisable);
  s.DoorKind = uint8_t(door_kind_);
  s.DoorTL = door_tl_;
  s.DoorConf = door_conf_ && door_kind_ != 0;
  s.ExitFree = exit_free_;
  s.ConfTL = conf_tl_;
  // Anti-passback can be switched off only where it applies.
  s.APBDisable = door_kind_ != 0 && ChildBoolean(kReaderPropAPBDisable);
  s.ZoneDisable = ChildBoolean(kReaderPropZoneDisable);
  s.ZoneMode = uint8_t(zone_mode_);
  s.TempoWaitPIN = tempo_wait_pin_;
  s.KeyWMode = uint8_t(wmode_);
  s.KeyStrAck = str_ack_;
  s.KeyStrNak = str_nak_;
  // Has to come last, since it tests the DoorGroup and DoorConf copied above.
  TakeDoorPoints();
}

TNodRess* TNodRessEBKeyReader::DoorPoint(bool output) const {
  const TNod* site = NodCast<TNodRessKelBusSite>(Parent());
  if (site == nullptr) return nullptr;
  // Only direct children of the site are searched and the first match wins, so with several
  // outputs or inputs the order of the children decides which one serves the door.
  for (TNod* n = site->FirstChild(); n != nullptr; n = n->NextSibling()) {
    if (output ? NodCast<TNodRessKelBus_DO>(n) != nullptr
               : NodCast<TNodRessKelBus_DI>(n) != nullptr)
      return NodCast<TNodRess>(n);
  }
  return nullptr;
}

void TNodRessEBKeyReader::SetDoorOutput(bool active) {
  TNodRess* output = DoorPoint(true);
  // DoorNotDO inverts the output. Without it, active gives true and rest gives false; with it,
  // active gives false and the output is held at true while the door rests.
  const bool level = active != door_not_do_;
  // Written only on a difference, so the repeated calls from each poll do not set the link again
  // and again.
  if (output != nullptr && output->ChildBoolean(kDigPropInLink) != level)
    output->SetChildBoolean(kDigPropInLink, level);
}

bool TNodRessEBKeyReader::DoorInput() const {
  const TNodRess* input = DoorPoint(false);
  // Without an input point the answer is false, the same as for an input that is off.
  return input != nullptr && const_cast<TNodRess*>(input)->ChildBoolean(kDigPropOutput);
}

void TNodRessEBKeyReader::TakeDoorPoints() {
  const TKeyReaderSettings& s = check_.Settings();
  // Without a door group or DoorConf the site's points are left untouched by the reader.
  if (AttribSetIsEmpty(s.DoorGroup) || !s.DoorConf) return;
  for (bool output : {true, false}) {
    TNodRess* point = DoorPoint(output);
    if (point != nullptr && !point->AsBoolean()) point->SetBoolean(true);
  }
  // Every poll comes through here by way of ApplySettings. Without this test a poll would put the
  // output back to rest while the check is still awaiting.
  if (!check_.Awaiting()) SetDoorOutput(false);
}

void TNodRessEBKeyReader::ProcessValue(const std::string& code) {
  // At most 31 characters are kept, and the check gets the shortened text: a code of 40 characters
  // is looked up by its first 31.
  value_ = code.substr(0, 31);
  ApplySettings();
  check_.Read(value_);
  NotifyChildChange(kReaderPropValue);
  // Called directly so that the counters, the output and the witness show this key's result
  // without waiting for the next regular cycle.
  Cycle();
}

void TNodRessEBKeyReader::Cycle() {
  check_.Cycle();
  // Listeners are told only of a difference: a count going from 7 to 8 notifies once, and the next
  // cycle finds 8 on both sides. The shown value is stored before the notification, so a Cycle
  // entered again from a listener does not repeat it.
  if (check_.KeyCountRun() != shown_run_) {
    shown_run_ = check_.KeyCountRun();
    NotifyChildChange(kReaderPropCountRun);
  }
  if (check_.KeyCountAck() != shown_ack_) {
    shown_ack_ = check_.KeyCountAck();
    NotifyChildChange(kReaderPropCountAck);
  }
  if (check_.Output() != shown_output_) {
    shown_output_ = check_.Output();
    NotifyChildChange(kReaderPropOutput);
  }
  SetWitnessInput(check_.Witness());
}

std::string TNodRessEBKeyReader::ValueText() { return check_.StatusText(); }

// ---------------------------------------------------------------------------
// The module link

void TNodRessEBKeyReader::AppendPollBytes(std::string& frame) {
  // Refreshed first because the group sets are read from the settings below. Two bytes are then
  // appended, flags before configuration, and that order is part of the exchange with the module.
  ApplySettings();
  const TKeyReaderSettings& s = check_.Settings();
  TReaderFlags flags;
  flags.DoorPending = check_.DoorState() == kDoorPending;
  flags.DoorAccepted = check_.DoorState() == kDoorAccepted;
  flags.AutoLearning = check_.LearningNewKeys();
  const uint32_t zone = ReaderZone();
  // ZoneInService answers false for a zone it cannot find, so the id is tested first; otherwise a
  // reader without a zone could be reported as out of service.
  flags.ZoneOutOfService = zone != 0 && !ZoneInService(zone);
  // The zone's alarms, for the module's own signalling.
  if (const TNodAttribZone* z = Zone()) {
    flags.AlarmIS = z->AlarmIS();
    flags.AlarmOS = z->AlarmOS();
  }
  // Sends back the flag from the last report that could be decoded.
  flags.ModuleFlag = module_flag_;
  frame += char(ReaderFlagsByte(flags));
  TReaderDoorSettings door;
  // Management is derived from the sets and has no switch of its own: a reader with one door group
  // and no zone group reports passage management on and zone management off.
  door.PassageManagement = !AttribSetIsEmpty(s.DoorGroup);
  door.ZoneManagement = !AttribSetIsEmpty(s.ZoneGroup);
  door.Mode = uint8_t(door_kind_);
  door.DoorDI = door_di_;
  door.DOFree = do_free_;
  door.DoorConf = door_conf_;
  door.DoorNotDO = door_not_do_;
  door.DoorTempo = uint8_t(door_tempo_);
  frame += char(ReaderConfigByte(door));
}

void TNodRessEBKeyReader::DecodeStatus(std::string_view frame, size_t& position) {
  TReaderReport report;
  // A report that cannot be decoded changes neither the flag nor the format, so both keep their
  // last good values.
  if (!DecodeReaderStatus(frame, position, uint8_t(encode_), report)) return;
  module_flag_ = report.ModuleFlag;
  format_ = report.Format;
  check_.Settings().Format = report.Format;
  // The flag and the format are taken over before this test, so they stay current in reports
  // without a key. A key that arrives while the door is pending is dropped, not queued for later.
  if (!report.HasKey || check_.DoorState() == kDoorPending) return;
  // While the fallback list is learning, a key only goes into that list. The check does not run,
  // so Value and the counters stay as they were.
  if (FallbackLearning()) {
    fallback_.Learn(report.ShortCode);
    return;
  }
  ProcessValue(report.Value);
}

// Stepped by uptime, while the learning window below is measured in UTC, so setting the system
// clock shifts that window but not this step.
void TNodRessEBKeyReader::LinkStep(bool online) { fallback_.Step(UptimeSecs(), online); }

bool TNodRessEBKeyReader::FallbackLearning() const {
  // An end time of 0 means off. The end second is already outside: a window opened at 1000 runs to
  // 2800, so 2799 still learns and 2800 does not.
  return fallback_learn_until_ != 0 && UTCNow() < fallback_learn_until_;
}

void TNodRessEBKeyReader::ToggleAutoLearning() {
  constexpr int32_t kLearnSecs = 1800;
  // An end time of 0 stops the learning; otherwise it runs for half an hour from now. A second
  // call during that time ends it and does not extend it.
  check_.LearnNewKeysUntil(AutoLearning() ? 0 : UTCNow() + kLearnSecs);
}

void TNodRessEBKeyReader::ToggleFallbackLearning() {
  constexpr int32_t kLearnSecs = 1800;
  // Asks about the time and not just whether the field is set, so after a window has run out the
  // next toggle opens a new one.
  if (FallbackLearning()) {
    fallback_learn_until_ = 0;
    return;
  }
  if (fallback_.ReadRequested()) fallback_.ToggleRead();
  fallback_learn_until_ = UTCNow() + kLearnSecs;
}

TNodAttribZone* TNodRessEBKeyReader::ZoneById(uint32_t id) const {
  // Looked up afresh on each call, so the reader keeps no zone pointer that could outlive its
  // node. Without a key folder every id counts as unknown.
  TNodEKeyFolder* folder = CurrentKeyFolder();
  return folder != nullptr ? folder->ZoneOfKey(id) : nullptr;
}

uint32_t TNodRessEBKeyReader::ReaderId() const { return uint32_t(NodId()); }

uint32_t TNodRessEBKeyReader::ReaderZone() const {
  const TNodAttribZone* zone = Zone();
  return zone != nullptr ? uint32_t(zone->NodId()) : 0;
}

bool TNodRessEBKeyReader::ZoneExists(uint32_t zone) const { return ZoneById(zone) != nullptr; }

bool TNodRessEBKeyReader::ZoneWithin(uint32_t zone, uint32_t other) const {
  const TNodAttribZone* a = ZoneById(zone);
  const TNodAttribZone* b = ZoneById(other);
  // An unknown zone on either side also gives false, so false alone does not prove that two
  // existing zones lie apart.
  return a != nullptr && b != nullptr && a->IsWithin(b);
}

uint32_t TNodRessEBKeyReader::ZoneAbove(uint32_t zone) const {
  const TNodAttribZone* z = ZoneById(zone);
  // The cast ends the climb: with Hall inside Site, Hall gives the id of Site, and Site gives 0
  // when its own parent is not a zone.
  const TNodAttribZone* above = z != nullptr ? NodCast<TNodAttribZone>(z->Parent()) : nullptr;
  return above != nullptr ? uint32_t(above->NodId()) : 0;
}

bool TNodRessEBKeyReader::ZoneInService(uint32_t zone) const {
  const TNodAttribZone* z = ZoneById(zone);
  return z != nullptr && z->InService();
}

void TNodRessEBKeyReader::ToggleZone(uint32_t zone) {
  // The new state is the opposite of the present one, so two calls cancel out. An id without a
  // zone is ignored.
  if (TNodAttribZone* z = ZoneById(zone)) z->SetBoolean(!z->InService());
}

TAttribSet TNodRessEBKeyReader::DefinedGroups() const {
  // Without a group folder no group counts as defined and the set is empty.
  const TNodAttribFolderGroup* groups = TNodAttribFolderGroup::Instance();
  return groups != nullptr ? groups->Defined() : TAttribSet{};
}

void TNodRessEBKeyReader::PulseGroups(const TAttribSet& groups) {
  AttribGroupsPulse(TNodAttribFolderGroup::Instance(), groups);
}

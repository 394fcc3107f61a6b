/*
 * Turns the measurement records of a circuit into values in the tree, and holds counter presets
 * until the measuring device collects them. TakeRecord stores phase states and channel values,
 * then feeds the children: output pins or imported measurements, depending on the view mode. The
 * profile string, one '0' or '1' per channel, says which children are wanted, and SyncChildren
 * creates or deletes them to match. The wiring is asked from the parent each time, so the
 * applicable channels can change under an existing profile. Cycle derives the fault state and
 * steps the record table.
 */
#include "fieldbus/energy/energy_node.h"

#include <algorithm>
#include <cmath>

#include "fieldbus/energy/energy_host.h"
#include "fieldbus/energy/energy_texts.h"
#include "fieldbus/energy/import_measure.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessNEM, TNodRess)
BRIXY_NOD_CLASS_DEFINE(TNodRessNEMTri, TNodRessNEM)

namespace {

using namespace virtual_prop_classes;

constexpr uint32_t kPictureSingle = 3374976;
constexpr uint32_t kPictureThree = 3462580;
constexpr uint32_t kIconSingle = 3355584;
constexpr uint32_t kIconThree = 3386060;
// Property numbers of the record table child: Cycle writes the flow class to 3, ValueText reads
// the data size from 7.
constexpr int32_t kVCAPropClass = 3;
constexpr int32_t kVCAPropSize = 7;
constexpr uint8_t kVCAStateOk = 1;

// Selects the properties whose written values SetValueProperty limits to plus or minus
// kNemEnergyLimit.
bool IsEnergyProperty(int32_t index) {
  return (index >= 41 && index <= 43) || (index >= 50 && index <= 52) ||
         (index >= 59 && index <= 61) || (index >= 69 && index <= 71);
}

// Icon ids by row (single Resources, single Variables, three 4 wires
// Resources, three 3 wires Resources, three 4 wires Variables, three 3 wires
// Variables) and column (sensor 250 A, sensor 2000 A, other sensor, meter
// loop of 500 A or 2000 A, otherwise).
constexpr uint32_t kIconIds[6][5] = {
    {3358239, 3361050, 3355584, 3375124, 3355584}, {3367612, 3371477, 3363843, 3380051, 3363843},
    {3391049, 3395878, 3386060, 3462766, 3386060}, {3406032, 3410946, 3400993, 3400993, 3400993},
    {3426228, 3436322, 3416030, 3471070, 3416030}, {3451778, 3457227, 3446210, 3446210, 3446210},
};

}  // namespace

void RegisterEnergyNodeClasses() {
  RegisterNodClass(TNodRessNEM::StaticClass());
  RegisterNodClass(TNodRessNEMTri::StaticClass());
}

// The single-phase test has to come first: DeltaWiring is false for such a node too, so it would
// otherwise get the star class.
int32_t EnergyNodeFlowClass(const TNodRessNEM& node) {
  if (!node.ThreePhase()) return kFlowClassSingle;
  return node.DeltaWiring() ? kFlowClassDelta : kFlowClassStar;
}

void TNodRessNEM::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdNEM, kPictureSingle, kTextNemLabelSingle);
}

void TNodRessNEMTri::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdNEMTri, kPictureThree, kTextNemLabelThree);
}

const TPropTable<TNodRessNEM>& TNodRessNEM::Props() {
  using T = TNodRessNEM;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::String({kNemPropProfile, kVString, kPropFlagsStored, 0}, &T::profile_, kNemProfileMax)
          .Then([](T& n) {
            // A profile set while the root is loading brings the children in line at once. At
            // other times the write only stores the string, and the methods that edit the profile
            // change the children themselves.
            if (n.Root() != nullptr && n.Root()->Loading()) n.SyncChildren(false);
          })
          .Named("ProfilChoice"),
      P::Small({kNemPropViewMode, kVSmall, kPropFlagsStored, 0}, &T::view_mode_)
          .WrittenBy([](T& n, int32_t, const TVODRecord& rec) {
            // Numbers outside 0..1 are pulled to the nearer mode, so 5 selects Resources. The
            // write counts as served even when the mode stays the same.
            n.SetViewMode(std::clamp(ValueAsLong(rec), 0, 1));
            return true;
          })
          .Named("ViewMode"),
      P::Small({kNemPropStatusPhase, kVSmall, kPropFlagsStored, 0},
               [](T& n) -> int8_t& { return n.phase_status_[0]; }, 0, 3)
          .Named("StatusPhase"),
      P::Small({kNemPropStatusPhase + 1, kVSmall, kPropFlagsStored, 0},
               [](T& n) -> int8_t& { return n.phase_status_[1]; }, 0, 3)
          .OnlyIf([](const T& n) { return n.ThreePhase(); })
          .ServedIf([](const T& n) { return n.ThreePhase(); })
          .Named("StatusPhase_2"),
      P::Small({kNemPropStatusPhase + 2, kVSmall, kPropFlagsStored, 0},
               [](T& n) -> int8_t& { return n.phase_status_[2]; }, 0, 3)
          .OnlyIf([](const T& n) { return n.ThreePhase(); })
          .ServedIf([](const T& n) { return n.ThreePhase(); })
          .Named("StatusPhase_3"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessNEM::Action(int action) {
  switch (action) {
    case kActCreate:
      // Set before the base class handles creation, so that its create step already sees the
      // record table option.
      SetOptions(uint16_t(Options() | kRessOptVCA));
      TNodRess::Action(action);
      SetActivationTextId(kTextNemWitness);
      // Code 1 is a voltage fault, so a new node reports a fault until its first record arrives. A
      // single-phase node leaves the two unused slots at 0.
      phase_status_ = {1, int8_t(ThreePhase() ? 1 : 0), int8_t(ThreePhase() ? 1 : 0)};
      view_mode_ = kNemViewVariables;
      profile_ = DefaultProfile();
      SyncChildren(false);
      Props().Declare(*this, kNemPropProfile, kNemPropStatusPhase + 2);
      return;
    case kActStart:
      TNodRess::Action(action);
      // The request stays set until Cycle finds a table, so a table that appears later gets its
      // flow class before its first recording step there.
      if (VCAChild() == nullptr) vca_class_request_ = 1;
      return;
    default:
      TNodRess::Action(action);
      return;
  }
}

void TNodRessNEMTri::Action(int action) {
  // The phase kind must be known before the shared create step, which uses ThreePhase for the
  // initial phase states, the default profile and the declared properties.
  if (action == kActCreate) SetPhaseKind(2);
  TNodRessNEM::Action(action);
}

TNodName TNodRessNEM::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  if (index >= kNemPropFirstValue && index <= kNemPropLastValue) {
    for (int c = 0; c < kEnergyChannelCount; ++c) {
      const TEnergyChannel& ch = EnergyChannel(c);
      // The kind of node is tested along with the number, so a number listed for both a
      // single-phase and a three-phase channel yields the name that fits this node.
      if (ch.Property == index && (ch.AppliesTo & (ThreePhase() ? kEnergyThree : kEnergySingle))) {
        return TNodName(ch.Name);
      }
    }
  }
  return TNodRess::PropertyName(index);
}

bool TNodRessNEM::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  // values_ begins at property 40, so property 49 is element 9. In a single-phase node 50..74 are
  // not served here and go on to the base class.
  if (index >= kNemPropFirstValue && index <= LastValueProperty()) {
    MakeValueDouble(rec, values_[size_t(index - kNemPropFirstValue)]);
    return true;
  }
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessNEM::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  if (index >= kNemPropFirstValue && index <= LastValueProperty()) {
    return SetValueProperty(index, rec);
  }
  return TNodRess::SetProperty(index, rec);
}

bool TNodRessNEM::SetValueProperty(int32_t index, const TVODRecord& rec) {
  double value = ValueAsDouble(rec);
  // A written energy of 2e11 is stored as 1.8e11. TakeRecord stores measured energies without this
  // limit.
  if (IsEnergyProperty(index)) value = std::clamp(value, -kNemEnergyLimit, kNemEnergyLimit);
  StoreDouble(index, value, values_[size_t(index - kNemPropFirstValue)]);
  return true;
}

void TNodRessNEM::SetViewMode(int mode) {
  if (mode == view_mode_) return;
  view_mode_ = int8_t(mode);
  // Pins and imported measurements carry the same channel names. Without the deletion SyncChildren
  // would find the children of the old mode by name and keep them.
  DeleteChannels();
  SyncChildren(true);
  NotifyChildChange(kNemPropViewMode);
}

TEnergyNodeHost* TNodRessNEM::Host() const {
  // The host interface is a second base beside the parent's node class, so a dynamic cast is
  // needed to reach it. The result is null without a parent or under a parent that is no host.
  return dynamic_cast<TEnergyNodeHost*>(Parent());
}

bool TNodRessNEM::DeltaWiring() const {
  const TEnergyNodeHost* host = Host();
  return ThreePhase() && host != nullptr && host->EnergyDeltaWiring();
}

bool TNodRessNEM::Applies(int channel) const {
  const TEnergyChannel& c = EnergyChannel(channel);
  // AppliesTo is a bit mask, so kEnergyBoth (3) passes for either kind of node. Under delta wiring
  // a channel also needs a delta pin position.
  if ((c.AppliesTo & (ThreePhase() ? kEnergyThree : kEnergySingle)) == 0) return false;
  return !DeltaWiring() || c.PosDelta != 0;
}

std::string TNodRessNEM::DefaultProfile() const {
  std::string profile(kEnergyChannelCount, '0');
  for (int c = 0; c < kEnergyChannelCount; ++c) {
    if (Applies(c)) profile[size_t(c)] = '1';
  }
  return profile;
}

void TNodRessNEM::Changed(TNod* node) {
  TNodRess::Changed(node);
  // Only direct children count; a change deeper in the tree must not be taken for the node's own
  // title or table switch.
  if (node == nullptr || node->Parent() != this) return;
  switch (node->PropertyIndex()) {
    case kRessPropTitle: {
      TEnergyNodeHost* host = Host();
      // A title the device has just read from the module is not marked as changed, otherwise it
      // would be sent straight back.
      if (host == nullptr || !host->EnergyIsMeter() || host->EnergyLabelsFromDevice()) return;
      // The meter keeps labels of 20 characters.
      if (Title().size() > 20) SetChildText(kRessPropTitle, Title().substr(0, 20));
      // The mark is set before the host is told, so that LabelChanged already answers true during
      // the call.
      label_changed_ = 1;
      host->EnergyLabelsChanged();
      return;
    }
    case kRessPropVCAEnabled: {
      TVODRecord rec;
      if (node->GetValue(rec) && ValueAsBoolean(rec)) vca_class_request_ = 1;
      return;
    }
    default:
      return;
  }
}

// Only leaves a request; the class itself is written by the next Cycle. False means there is no
// table to write it to.
bool TNodRessNEM::RequestVCAClass() {
  if (VCAChild() == nullptr) return false;
  vca_class_request_ = 1;
  return true;
}

void TNodRessNEM::Cycle() {
  const int32_t now = UptimeSecs();
  // The work runs at most once per uptime second, except that a pending class request gets through
  // at once.
  if (now == last_cycle_second_ && vca_class_request_ == 0) return;
  last_cycle_second_ = now;
  TRessRecordTable* table = VCAChild();
  if (table != nullptr) {
    if (vca_class_request_ != 0) {
      vca_class_request_ = 0;
      TVODRecord rec;
      // The class is worked out when the request is served, so it follows the wiring of that
      // moment. It is written before the recording step below.
      MakeValueLong(rec, EnergyNodeFlowClass(*this));
      table->SetProperty(kVCAPropClass, rec);
    }
    table->StepRecording(false, false);
  }
  // A missing table is no fault; an existing one is, unless its state is 1. The order matters: the
  // state is read after this cycle's recording step.
  bool fault = table != nullptr && table->StepTableError() != kVCAStateOk;
  for (int p = 1; p <= (ThreePhase() ? 3 : 1); ++p) {
    const uint8_t s = phase_status_[size_t(p - 1)];
    // An absent current (code 2) is deliberately left out: it shows in the phase status but raises
    // no fault.
    if (s == kPhaseVoltageFault || s == kPhaseCtReversed) fault = true;
  }
  SetFault(fault);
  SetWitnessInput(fault);
}

// The word follows the phase states alone. A table error raises the node's fault in Cycle but does
// not change this text.
std::string TNodRessNEM::ValueText() {
  bool fault = false;
  for (int p = 1; p <= (ThreePhase() ? 3 : 1); ++p) {
    const uint8_t s = phase_status_[size_t(p - 1)];
    if (s == kPhaseVoltageFault || s == kPhaseCtReversed) fault = true;
  }
  std::string text = Lang(fault ? kTextEnergyFault : kTextEnergyNormal);
  if (TRessRecordTable* table = VCAChild()) {
    TVODRecord rec;
    table->GetProperty(kVCAPropSize, rec);
    text += " (DataSize= " + IntToText(ValueAsLong(rec)) + ")";
  }
  return text;
}

// ---- Records -------------------------------------------------------------------

void TNodRessNEM::TakeRecord(const TEnergyRecord& record, int phase) {
  // The phase matters to a single-phase node only, where it selects the block of the record; a
  // three-phase node takes all three.
  phase = std::clamp(phase, 1, 3);
  status_word_ = record.Status;
  for (int p = 1; p <= 3; ++p) {
    if (!ThreePhase() && p != phase) continue;
    const uint8_t code = PhaseStatusCode(uint16_t(record.Status >> (4 * (p - 1))));
    // A single-phase node keeps its state in slot 0 whichever phase it measures. On phase 2 with
    // Status 0x0400 (bit 10), the shifted word is 0x0040, a voltage fault, and code 1 goes to
    // property 37.
    const int slot = ThreePhase() ? p - 1 : 0;
    if (phase_status_[size_t(slot)] != int8_t(code)) {
      phase_status_[size_t(slot)] = int8_t(code);
      NotifyChildChange(kNemPropStatusPhase + slot);
    }
  }
  for (int c = 0; c < kEnergyChannelCount; ++c) {
    if (!Applies(c)) continue;
    const double value = EnergyChannelValue(record, c, phase);
    // Stored before the child is looked up, so that the record table and ChannelValue also get
    // channels the profile does not select.
    channel_values_[size_t(c)] = value;
    TNod* child = ChannelChild(c);
    if (child == nullptr) continue;
    if (view_mode_ == kNemViewVariables) {
      const int32_t index = EnergyChannel(c).Property;
      const double shown = EnergyChannelIsEnergy(c) ? value : RoundFloat(2, value);
      StoreDouble(index, shown, values_[size_t(index - kNemPropFirstValue)]);
    } else if (auto* measure = NodCast<TNodRessImportMesure>(child)) {
      measure->FeedValue(value);
    }
  }
}

// Fills only the slots whose channel has a child; the others keep what the caller put there, so
// their valid mark must be cleared beforehand. The source follows the view mode: the node's own
// value, or the index of the imported counter.
void TNodRessNEM::ReadCounters(int phase, std::array<TNemPreset, kNemPresetSlots>& out) {
  // Slot k of a phase block: active, reactive, apparent energy.
  auto read = [&](int channel, int slot) {
    TNod* child = ChannelChild(channel);
    if (child == nullptr) return;
    double value = 0;
    if (view_mode_ == kNemViewVariables) {
      value = values_[size_t(EnergyChannel(channel).Property - kNemPropFirstValue)];
    } else if (auto* counter = NodCast<TNodRessImportMC>(child)) {
      value = counter->Index();
    }
    out[size_t(slot - 1)] = {value, 1};
  };
  if (!ThreePhase()) {
    // A single-phase node on phase 2 has base 3, so its three energies land in slots 4, 5 and 6.
    const int base = 3 * (std::clamp(phase, 1, 3) - 1);
    read(0, base + 1);
    read(5, base + 2);
    read(10, base + 3);
    return;
  }
  for (int p = 1; p <= 3; ++p) {
    read(p, 3 * (p - 1) + 1);
    read(5 + p, 3 * (p - 1) + 2);
    read(10 + p, 3 * (p - 1) + 3);
  }
}

void TNodRessNEM::PresetsTaken() {
  for (int k = 1; k <= (ThreePhase() ? 9 : 3); ++k) presets_[size_t(k - 1)].Pending = 0;
}

// The flags of the phase end up in the upper four bits. For phase 2 a voltage fault, 0x0400,
// becomes 0x40. Phase 1 also brings along the lowest four bits of the word, which the other phases
// mask out.
uint8_t TNodRessNEM::PhaseStatusBits(int phase) const {
  if (phase <= 1) return uint8_t(status_word_ & 0xFF);
  return uint8_t((status_word_ >> (4 * (phase - 1))) & 0xF0);
}

// ---- Presets ---------------------------------------------------------------------

int TNodRessNEM::PresetShift() const {
  const TEnergyNodeHost* host = Host();
  if (host == nullptr || !host->EnergyIsMeter() || ThreePhase() || position_ < 1) return 0;
  // A single-phase node at position 2 of the meter gets shift 3, so its energies 1..3 use slots
  // 4..6. Position 0 means no shift.
  return 3 * (position_ - 1);
}

void TNodRessNEM::EnterPreset(int k, std::string_view text) {
  if (k < 1 || k > kNemPresetSlots) return;
  // Limited first, then cut toward zero: 1234.9 becomes 1234 and -5.7 becomes -5. Entering a value
  // does not mark it pending; ConfirmPreset does that.
  const double value =
      std::trunc(std::clamp(TextToFloatLoose(text), -kNemEnergyLimit, kNemEnergyLimit));
  const int slot = k + PresetShift();
  // A position above 3 leads past the ninth slot, so the entry is dropped.
  if (slot > kNemPresetSlots) return;
  presets_[size_t(slot - 1)].Value = value;
  // Delta wiring implies three phases, hence shift 0 and slot equal to k. Entering k = 1 clears
  // slots 4 and 7.
  if (DeltaWiring()) {
    // The total sets the energies of L2 and L3 to 0.
    if (k < 7) presets_[size_t(k + 3 - 1)].Value = 0;
    if (k < 4) presets_[size_t(k + 6 - 1)].Value = 0;
  }
}

void TNodRessNEM::ConfirmPreset(int k) {
  if (k < 1 || k > kNemPresetSlots) return;
  TEnergyNodeHost* host = Host();
  if (host != nullptr && host->EnergyIsMeter()) {
    const int slot = k + PresetShift();
    if (slot > kNemPresetSlots) return;
    presets_[size_t(slot - 1)].Pending = 1;
    host->EnergyPresetsChanged();
    return;
  }
  presets_[size_t(k - 1)].Pending = 1;
  if (DeltaWiring()) {
    // The zeros EnterPreset put into the L2 and L3 slots must reach the sensor with the total, so
    // they become pending too: k = 1 marks slots 1, 4 and 7.
    if (k + 3 <= kNemPresetSlots) presets_[size_t(k + 3 - 1)].Pending = 1;
    if (k + 6 <= kNemPresetSlots) presets_[size_t(k + 6 - 1)].Pending = 1;
  }
  presets_pending_ = 1;
}

// ---- Children ----------------------------------------------------------------------

TNod* TNodRessNEM::ChannelChild(int channel) const {
  return ChildByName(EnergyChannel(channel).Name);
}

int16_t TNodRessNEM::PinPosition(int channel) const {
  const TEnergyChannel& c = EnergyChannel(channel);
  if (!ThreePhase()) return c.PosSingle;
  return DeltaWiring() ? c.PosDelta : c.PosThree;
}

// The caller checks that the channel applies and has no child yet. Only pins use the position;
// imported measurements are ordered by OrderChildren.
void TNodRessNEM::CreateChannel(int channel, int16_t position) {
  const TEnergyChannel& c = EnergyChannel(channel);
  if (view_mode_ == kNemViewVariables) {
    NodDeclarePinNamed(this, c.Property, TNodPropIOOutVirtualAnalog::StaticClass(), c.Name, false,
                       true, position);
    return;
  }
  const TNodClass& cls = ImportClassOfKind(c.Kind);
  TNod* made = nullptr;
  if (TNodFolderRessource* folder = TNodFolderRessource::Instance()) {
    made = folder->CreateNamedRessource(cls, this, c.Property, c.Name);
  } else {
    // Without a resource folder the child is added directly, and is started only if this node is
    // starting or running itself.
    made = AddChild(cls, c.Name, State() == kNodStarting || State() == kNodRunning);
  }
  if (made == nullptr) return;
  made->SetChildText(kRessPropTitle, EnergyChannelCaption(channel));
  auto* instant = NodCast<TNodRessImportMI>(made);
  const TEnergyNodeHost* host = Host();
  double minimum = 0;
  double maximum = 0;
  // Counters fail the cast and get no range. A host without a range column answers -1, for which
  // EnergyChannelRange returns false, and the measurement keeps its own range.
  if (instant != nullptr && host != nullptr &&
      EnergyChannelRange(channel, host->EnergyRangeColumn(*this), minimum, maximum)) {
    instant->SetRange(minimum, maximum);
  }
}

void TNodRessNEM::DeleteChannels() {
  // Runs over all channels, not just the applicable ones, so children made under another wiring go
  // as well.
  for (int c = 0; c < kEnergyChannelCount; ++c) {
    // Two channels share each total's name: delete until none is left.
    while (TNod* child = ChannelChild(c)) DeleteChild(child);
  }
}

void TNodRessNEM::SyncChildren(bool delete_first) {
  if (delete_first) DeleteChannels();
  for (int c = 0; c < kEnergyChannelCount; ++c) {
    // This skip protects the totals: two channels share each name, and the one that does not
    // apply, normally marked '0', would otherwise find and delete the child of the other.
    if (!Applies(c)) continue;
    // A profile shorter than 44 characters counts as '0' for the missing channels.
    const bool marked = size_t(c) < profile_.size() && profile_[size_t(c)] == '1';
    TNod* child = ChannelChild(c);
    const int32_t index = EnergyChannel(c).Property;
    if (view_mode_ == kNemViewVariables) {
      if (marked && child != nullptr) {
        // An existing pin keeps its published state but gets its position again, as that differs
        // between star and delta wiring.
        NodSetPinState(this, index, child->IsPublished(), true, PinPosition(c));
      } else if (marked) {
        CreateChannel(c, PinPosition(c));
      } else if (child != nullptr) {
        DeleteChild(child);
      }
    } else if (marked && child == nullptr) {
      CreateChannel(c, PinPosition(c));
    } else if (!marked && child != nullptr) {
      DeleteChild(child);
    }
  }
  // After a full deletion the loop has created the children in channel order already, so sorting
  // is needed only when some were kept.
  if (view_mode_ == kNemViewResources && !delete_first) OrderChildren();
}

void TNodRessNEM::OrderChildren() {
  // Each child is moved to the front, so the loop runs backwards: moving 3, then 2, then 1 leaves
  // 1, 2, 3.
  for (int c = kEnergyChannelCount - 1; c >= 0; --c) {
    if (!Applies(c)) continue;
    if (TNod* child = ChannelChild(c)) child->MoveAmongSiblings(0);
  }
}

void TNodRessNEM::ToggleChannel(int channel, bool cleared) {
  if (channel < 0 || channel >= kEnergyChannelCount) return;
  // An older or shorter profile is filled up with '0' first, so that the mark can be written at
  // the channel's index.
  if (profile_.size() < size_t(kEnergyChannelCount)) profile_.resize(kEnergyChannelCount, '0');
  TNod* child = ChannelChild(channel);
  if (cleared) {
    if (child != nullptr) DeleteChild(child);
    profile_[size_t(channel)] = '0';
  } else {
    if (child == nullptr && Applies(channel)) CreateChannel(channel, PinPosition(channel));
    // The mark is set even if the channel does not apply now; SyncChildren creates the child once
    // the wiring allows it.
    profile_[size_t(channel)] = '1';
    if (view_mode_ == kNemViewResources) OrderChildren();
  }
  NotifyChildChange(kNemPropProfile);
}

void TNodRessNEM::SelectAll() {
  // Marks only the channels that apply to the present wiring. Children that exist already are
  // kept, not rebuilt.
  profile_ = DefaultProfile();
  SyncChildren(false);
  NotifyChildChange(kNemPropProfile);
}

void TNodRessNEM::UnselectAll() {
  DeleteChannels();
  profile_.assign(kEnergyChannelCount, '0');
  NotifyChildChange(kNemPropProfile);
}

// ---- Record table and icons ------------------------------------------------------

int TNodRessNEM::DeclareVCAInput(std::string_view name, TVODRecord& rec) {
  // Names are compared over at most 19 characters and without case. The result is 0 with a value,
  // or 2 with a cleared record when no applicable channel matches.
  name = name.substr(0, kEnergyChannelNameMax);
  for (int c = 0; c < kEnergyChannelCount; ++c) {
    if (!Applies(c)) continue;
    const std::string_view own = EnergyChannel(c).Name;
    if (own.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < own.size() && same; ++i) {
      // The cast is required: std::tolower is undefined for negative values, which a plain char
      // can hold.
      same = std::tolower(static_cast<unsigned char>(own[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    }
    if (!same) continue;
    const double value = channel_values_[size_t(c)];
    // Read from the stored channel values, so a field works without a child for its channel. The
    // rounding is the same in both view modes.
    MakeValueDouble(rec, EnergyChannelIsEnergy(c) ? value : RoundFloat(2, value));
    return 0;
  }
  ClearVODRecord(rec);
  return 2;
}

void TNodRessNEM::IconRecord(TRessIconRecord& out) {
  TNodRess::IconRecord(out);
  out.Picture = ThreePhase() ? kIconThree : kIconSingle;
}

void TNodRessNEM::AdjustIconRecord(TRessIconRecord& rec) {
  const bool variables = view_mode_ == kNemViewVariables;
  if (!ThreePhase()) {
    if (variables) rec.Width = 22;
    return;
  }
  // The three-phase size for Resources mode, replaced below in Variables mode. A single-phase node
  // in Resources mode keeps the size it was given.
  rec.Width = 20;
  rec.Height = 28;
  if (variables) {
    rec.Width = DeltaWiring() ? 22 : 26;
    rec.Height = DeltaWiring() ? 28 : 50;
  }
}

uint32_t TNodRessNEM::IconId() {
  const TEnergyNodeHost* host = Host();
  const int column = host != nullptr ? host->EnergyRangeColumn(*this) : -1;
  // Column 4 serves nodes without a range column (-1) and loop type 0 of the meter (5).
  int col = 4;
  if (column == 2) {
    col = 0;
  } else if (column == 3 || column == 4) {
    col = 1;
  } else if (column == 0 || column == 1) {
    col = 2;
  } else if (column == 6 || column == 7) {
    col = 3;
  }
  const bool resources = view_mode_ == kNemViewResources;
  int row = resources ? 0 : 1;
  if (ThreePhase()) {
    const bool delta = DeltaWiring();
    // A star-wired node in Variables mode takes row 4; with range column 6 it uses icon column 3,
    // which gives 3471070.
    row = resources ? (delta ? 3 : 2) : (delta ? 5 : 4);
  }
  return kIconIds[row][col];
}

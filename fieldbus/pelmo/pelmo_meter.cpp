/*
 * Runs one energy meter module as a site on the KelBUS: it polls up to three circuit groups in
 * turn, hands their measurements to child energy nodes, and keeps the configuration and labels in
 * step with the module. AppendReadRequest sends the polls and DecodeAnswer takes the replies,
 * whose two dates are compared with the site's own. The side with the later date wins: the
 * comparison sets bits in write_ or read_, and BuildSpecialRequest turns these into one frame per
 * call. Settings live in flat arrays indexed by group or by input, and nodes_ holds four places a
 * group, the first for a three-phase node and three for single-phase ones.
 */
#include "fieldbus/pelmo/pelmo_meter.h"

#include <algorithm>

#include "fieldbus/energy/energy_node.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/pelmo/pelmo_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "links/serial/net_com.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessKelBusPelmo, TNodRessKelBusSite)

namespace {

using namespace virtual_prop_classes;

constexpr uint32_t kPicture = 4177318;
constexpr size_t kPinLength = 6;

// The order must follow the property indexes from kPelmoPropSectorType on, since a name is found
// by subtracting that index: three network types, three phase counts, nine references, nine loop
// types. An entry put in the middle would shift the names after it.
constexpr std::string_view kGroupNames[] = {
    "SectorType1", "SectorType2", "SectorType3", "PhaseCount1", "PhaseCount2", "PhaseCount3",
    "MapU1",       "MapU2",       "MapU3",       "MapU4",       "MapU5",       "MapU6",
    "MapU7",       "MapU8",       "MapU9",       "SensorType1", "SensorType2", "SensorType3",
    "SensorType4", "SensorType5", "SensorType6", "SensorType7", "SensorType8", "SensorType9",
};

bool IsGroupProperty(int32_t index) {
  return index >= kPelmoPropSectorType && index < kPelmoPropSensorType + 9;
}

// A place is 4 * group + position. Place 4 gives "NEMTri2", place 6 gives "NEM5" (3 * 1 + 2) and
// place 11 gives "NEM9". BindPlaces finds the loaded nodes by these names, so changing the scheme
// would lose the nodes of existing structure files.
std::string NodeName(size_t place) {
  const size_t g = place / 4;
  const size_t j = place % 4;
  if (j == 0) return "NEMTri" + std::to_string(g + 1);
  return "NEM" + std::to_string(3 * g + j);
}

}  // namespace

void RegisterPelmoMeterClasses() {
  RegisterNodClass(TNodRessKelBusPelmo::StaticClass());
  KelBusRegisterSiteClass(kPelmoCatalogueIndex, TNodRessKelBusPelmo::StaticClass());
}

void TNodRessKelBusPelmo::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdKelBusPelmo, kPicture, kTextPelmoLabel);
}

// Get, Set and Name on this table come first in the property methods; an index it doesn't serve
// goes on to the group settings and then to the base class. The virtual voltage row calls
// ConfigChanged, so an edit is stamped and queued for the module.
const TPropTable<TNodRessKelBusPelmo>& TNodRessKelBusPelmo::Props() {
  using T = TNodRessKelBusPelmo;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Bool(PropByHand(kPelmoProp3U), &T::pelmo3u_).ReadOnly(),
      P::Bool(PropByHand(kPelmoPropRunBLE), &T::run_ble_).ReadOnly(),
      // The PIN is written, never read back: the record is always empty.
      P::Computed(
           {kPelmoPropCode, kVString, kPropFlagsStored, 0},
           [](T&, TVODRecord& rec) {
             MakeValueString(rec, "");
             return true;
           },
           [](T& n, int32_t, const TVODRecord& rec) {
             const std::string text = ValueAsText(rec);
             if (text.empty()) {
               n.pin_.clear();
             } else {
               // Numbers are clamped to 0..999999 and padded to six characters, so 42 becomes a
               // six-character text and 1234567 becomes 999999. AppendBluetoothFrame sends a PIN
               // only at exactly that length.
               n.pin_ = IntToTextPadded(std::clamp(TextToIntLoose(text), 0, 999999), 6);
             }
             return true;
           })
          .Named("Code"),
      P::Bool({kPelmoPropVirtVolt, kVBool, kPropFlagsStored, 0}, &T::virtual_voltage_)
          .OnChange([](T& n) { n.ConfigChanged(); })
          .Named("VirtVolt"),
      P::Long({kPelmoPropDateConfig, kVLong, kPropFlagsStored, 0}, &T::date_config_)
          .Named("DateConfig"),
      P::Long({kPelmoPropDateLabels, kVLong, kPropFlagsStored, 0}, &T::date_labels_)
          .Named("DateLibelle"),
      P::Small({kPelmoPropCycleKind, kVSmall, kPropFlagsStored, 0}, &T::cycle_kind_, 1, 3)
          .Named("CycleKind"),
      // Declared after the groups' settings.
      P::String({kPelmoPropFileUpd, kVString, kPropFlagsStored, 0}, &T::file_upd_, 255).Named("FileUpd"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessKelBusPelmo::Action(int action) {
  switch (action) {
    case kActCreate:
      // The base class acts first, because the lines below adjust the state of pins that this
      // method doesn't declare itself.
      TNodRessKelBusSite::Action(action);
      NodSetPinState(this, kRessPropFault, false, false, 0);
      NodSetPinState(this, kRessPropSynchro, false, false, 0);
      NodSetPinState(this, kRessPropWitness, false, true, 1);
      NodSetPinState(this, kKelBusSitePropConnected, false, true, 8);
      NodDeclarePinNamed(this, kPelmoPropToggleBLE, TNodPropIOInBoolean::StaticClass(), "ToggleBLE",
                         true, true, 4);
      NodDeclarePinNamed(this, kPelmoProp3U, TNodPropIOOutVirtualDigital::StaticClass(), "Pelmo3U",
                         false, true, 10);
      NodDeclarePinNamed(this, kPelmoPropRunBLE, TNodPropIOOutVirtualDigital::StaticClass(),
                         "RunBLE", false, true, 12);
      Props().Declare(*this, kPelmoPropCode, kPelmoPropCycleKind);
      for (int32_t i = kPelmoPropSectorType; i < kPelmoPropSensorType + 9; ++i) {
        DeclareNamedChild(i, TNodPropVirtualSmall::StaticClass(), kPropFlagsStored,
                          kGroupNames[size_t(i - kPelmoPropSectorType)]);
      }
      Props().Declare(*this, kPelmoPropFileUpd);
      return;
    case kActStart:
      TNodRessKelBusSite::Action(action);
      // While the file loaded, SetGroupProperty stored values without touching nodes, so nodes_ is
      // filled here, before the first poll reply can be dispatched.
      BindPlaces();
      poll_step_ = 0;
      // With step 0 and the current slot noted, the first round starts at once and the second
      // waits for the next slot.
      round_slot_ = RoundSlot();
      pin_.clear();
      return;
    default:
      TNodRessKelBusSite::Action(action);
      return;
  }
}

TNodName TNodRessKelBusPelmo::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  if (IsGroupProperty(index)) return TNodName(kGroupNames[size_t(index - kPelmoPropSectorType)]);
  return TNodRessKelBusSite::PropertyName(index);
}

// The group branches test rising upper bounds, so each relies on the ones before it having failed.
// Index kPelmoPropMapU + 4 reads reference_[4], the second input of the second group.
bool TNodRessKelBusPelmo::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  if (IsGroupProperty(index)) {
    int8_t v = 0;
    if (index < kPelmoPropPhaseCount) {
      v = network_[size_t(index - kPelmoPropSectorType)];
    } else if (index < kPelmoPropMapU) {
      v = phases_[size_t(index - kPelmoPropPhaseCount)];
    } else if (index < kPelmoPropSensorType) {
      v = reference_[size_t(index - kPelmoPropMapU)];
    } else {
      v = loop_[size_t(index - kPelmoPropSensorType)];
    }
    MakeValueSmall(rec, v);
    return true;
  }
  return TNodRessKelBusSite::GetProperty(index, rec);
}

// A group setting is reported as served even when SetGroupProperty ignores the value, for example
// a loop type for a group not in use.
bool TNodRessKelBusPelmo::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  if (IsGroupProperty(index)) {
    SetGroupProperty(index, ValueAsLong(rec));
    return true;
  }
  return TNodRessKelBusSite::SetProperty(index, rec);
}

// Stores one group setting together with the settings that depend on it. Values are clamped rather
// than refused. Outside loading, a new network type or phase count also rebuilds the group's
// nodes, and an accepted change ends in ConfigChanged.
void TNodRessKelBusPelmo::SetGroupProperty(int32_t index, int32_t value) {
  // While the structure file loads the values are only stored: the nodes
  // come with the file and are bound at start.
  const bool loading = Root() != nullptr && Root()->Loading();
  auto store = [&](int32_t at, int8_t v, int8_t& field) { return StoreSmall(at, v, field); };
  if (index < kPelmoPropPhaseCount) {
    const size_t g = size_t(index - kPelmoPropSectorType);
    // The store comes before the loading test, so a loading file still sets the field. An
    // unchanged value stops here and causes no new stamp or rebuild.
    if (!store(index, int8_t(std::clamp(value, 0, 2)), network_[g]) || loading) return;
    // A group out of use falls back to one phase and loop type 0. A three-phase group gets three
    // phases and the references U1, U2, U3. A single-phase group keeps the count it had: 3 when it
    // was three-phase before, 1 when it was unused.
    if (network_[g] == 0) {
      store(kPelmoPropPhaseCount + int32_t(g), 1, phases_[g]);
      for (size_t k = 0; k < 3; ++k) store(kPelmoPropSensorType + int32_t(3 * g + k), 0, loop_[3 * g + k]);
    } else if (network_[g] == 1) {
      store(kPelmoPropPhaseCount + int32_t(g), 3, phases_[g]);
      for (size_t k = 0; k < 3; ++k) store(kPelmoPropMapU + int32_t(3 * g + k), int8_t(k), reference_[3 * g + k]);
    }
    // This must follow the stores above, since RebuildGroup reads network_ and phases_.
    RebuildGroup(int(g), true);
    ConfigChanged();
    return;
  }
  if (index < kPelmoPropMapU) {
    const size_t g = size_t(index - kPelmoPropPhaseCount);
    // Only a single-phase group has a free count: 5 becomes 3 there, while a three-phase group
    // gets 3 and an unused one 1 whatever is asked. During loading the value is just clamped to
    // 1..3, without looking at the network type.
    int8_t v = 1;
    if (loading || network_[g] == 2) v = int8_t(std::clamp(value, 1, 3));
    if (!loading && network_[g] == 1) v = 3;
    if (!store(index, v, phases_[g]) || loading) return;
    RebuildGroup(int(g), true);
    ConfigChanged();
    return;
  }
  if (index < kPelmoPropSensorType) {
    const size_t input = size_t(index - kPelmoPropMapU);
    const int8_t v = int8_t(std::clamp(value, 0, 2));
    const bool changed = store(index, v, reference_[input]);
    if (loading) return;
    // Three-phase groups share their reference voltages.
    if (network_[input / 3] == 1) {
      // The same phase of the other three-phase groups follows. Setting input 4 (group 1, second
      // phase) also sets inputs 1 and 7 if groups 0 and 2 are three-phase.
      for (size_t g = 0; g < 3; ++g) {
        if (g != input / 3 && network_[g] == 1) {
          store(kPelmoPropMapU + int32_t(3 * g + input % 3), v, reference_[3 * g + input % 3]);
        }
      }
    }
    if (changed) ConfigChanged();
    return;
  }
  const size_t input = size_t(index - kPelmoPropSensorType);
  const size_t g = input / 3;
  const int8_t v = int8_t(std::clamp(value, 0, 2));
  if (loading) {
    store(index, v, loop_[input]);
    return;
  }
  if (network_[g] == 0) return;
  if (input % 3 != 0) {
    // The second and third inputs keep the first's family: 90 A alone, or
    // 500 A and 2000 A.
    const bool large = loop_[input] == 1 || loop_[input] == 2;
    // With a stored type of 1, the values 1 and 2 pass and 0 is ignored; with a stored 0, only 0
    // passes. To change family, the first input has to be set, which copies its type to the other
    // two below.
    if (large != (v == 1 || v == 2)) return;
  }
  if (!store(index, v, loop_[input])) return;
  if (input % 3 == 0) {
    for (size_t k = 1; k < 3; ++k) store(index + int32_t(k), v, loop_[input + k]);
  }
  ConfigChanged();
}

// Returns true only when the value differs, and callers use this to skip stamping. The field is
// written before the notification so that a listener reads the new value.
bool TNodRessKelBusPelmo::StoreSmall(int32_t index, int8_t value, int8_t& field) {
  if (field == value) return false;
  field = value;
  NotifyChildChange(index);
  return true;
}

// The flat arrays hold three inputs a group, so input k of group g is at 3 * g + k. An unused
// group has a phase count of 1 here, and the payload encoder sends 0 for it.
TPelmoConfig TNodRessKelBusPelmo::Config() const {
  TPelmoConfig c;
  c.VirtualVoltage = virtual_voltage_ ? 1 : 0;
  for (size_t g = 0; g < 3; ++g) {
    c.Groups[g].Network = uint8_t(network_[g]);
    c.Groups[g].Phases = uint8_t(phases_[g]);
    for (size_t k = 0; k < 3; ++k) {
      c.Groups[g].Loop[k] = uint8_t(loop_[3 * g + k]);
      c.Groups[g].Reference[k] = uint8_t(reference_[3 * g + k]);
    }
  }
  return c;
}

// ---- Changes ---------------------------------------------------------------------

void TNodRessKelBusPelmo::Changed(TNod* node) {
  TNodRessKelBusSite::Changed(node);
  if (node == nullptr || node->Parent() != this) return;
  switch (node->PropertyIndex()) {
    case kRessPropTitle:
      // TakeConfig sets the title too; without this test the module's own caption would be stamped
      // as a new edit and sent back.
      if (taking_module_config_) return;
      if (Title().size() > kPelmoCaptionMax) {
        SetChildText(kRessPropTitle, Title().substr(0, kPelmoCaptionMax));
      }
      // The kind's name a new site is given is no configuration: a module
      // found with a configuration of its own keeps it (its date wins).
      if (date_config_ == 0 && !Connected()) return;
      ConfigChanged();
      return;
    case kKelBusSitePropConnected:
      // The date comparison of the next reply sets them again.
      if (!Connected()) write_ = 0;
      return;
    case kPelmoPropToggleBLE: {
      auto* pin = NodCast<TNodPropIOInBoolean>(node);
      // Only a change to true asks for a toggle; the pin going back to false does nothing.
      if (pin != nullptr && pin->Value()) RequestBluetoothToggle();
      return;
    }
    default:
      return;
  }
}

// With a previous stamp of 1500, a clock at 1000 gives 1501 and a clock at 2000 gives 2000. A
// stamp that didn't rise would let CompareDates miss the edit or take the module's older settings
// over it.
int32_t TNodRessKelBusPelmo::NextStamp(int32_t previous) const {
  // Later than the last stamp, whatever the clock says now.
  return std::max(UTCNow(), previous + 1);
}

// Without a connection only the date moves; the first poll reply with dates then shows the module
// to be older, and CompareDates queues the write. While TakeConfig runs nothing is stamped, so the
// module's date stays in place.
void TNodRessKelBusPelmo::ConfigChanged() {
  if (taking_module_config_) return;
  if (Connected()) write_ |= kPelmoWriteConfig;
  StoreLong(kPelmoPropDateConfig, NextStamp(date_config_), date_config_);
}

// Sets kPelmoWriteLabels without kPelmoWriteAllLabels, so the frame carries just the nodes whose
// label is marked as changed.
void TNodRessKelBusPelmo::LabelsChanged() {
  if (taking_labels_) return;
  StoreLong(kPelmoPropDateLabels, NextStamp(date_labels_), date_labels_);
  if (Connected()) write_ |= kPelmoWriteLabels;
}

// Takes the clock as it stands, without NextStamp's step past the previous stamp, and queues no
// write itself.
void TNodRessKelBusPelmo::StampDates() {
  StoreLong(kPelmoPropDateConfig, UTCNow(), date_config_);
  StoreLong(kPelmoPropDateLabels, UTCNow(), date_labels_);
}

// The write_ bit gets a Bluetooth frame built, and the flag tells AppendBluetoothFrame what to put
// in it. A toggle and a PIN asked for before the frame goes out share one frame.
void TNodRessKelBusPelmo::RequestBluetoothToggle() {
  toggle_requested_ = true;
  write_ |= kPelmoWriteBluetooth;
}

// Returns false when no PIN is held. As the PIN is cleared once it is put in a frame, sending
// again needs it written again.
bool TNodRessKelBusPelmo::RequestPinSend() {
  if (pin_.empty()) return false;
  pin_requested_ = true;
  write_ |= kPelmoWriteBluetooth;
  return true;
}

// ---- Energy nodes ------------------------------------------------------------------

int TNodRessKelBusPelmo::LoopTypeOf(const TNodRessNEM& node) const {
  for (size_t place = 0; place < nodes_.size(); ++place) {
    if (nodes_[place] != &node) continue;
    const size_t g = place / 4;
    const size_t j = place % 4;
    return loop_[3 * g + (j == 0 ? 0 : j - 1)];
  }
  return -1;
}

// Loop types 0, 1 and 2 give columns 5, 6 and 7; -1 is passed on for a node that isn't bound here.
int TNodRessKelBusPelmo::EnergyRangeColumn(const TNodRessNEM& node) const {
  const int loop = LoopTypeOf(node);
  return loop < 0 ? -1 : 5 + loop;
}

// nodes_ holds plain pointers, so a child removed by anyone has to leave its place, or the next
// reply would be dispatched to a node that is gone.
void TNodRessKelBusPelmo::ChildRemoved(TNod* child) {
  TNodRessKelBusSite::ChildRemoved(child);
  for (TNodRessNEM*& n : nodes_) {
    if (n == child) n = nullptr;
  }
}

void TNodRessKelBusPelmo::FreePlace(size_t place) {
  if (nodes_[place] != nullptr) DeleteChild(nodes_[place]);
  nodes_[place] = nullptr;
}

// Fills one place and returns its node, or null when none could be made. A child with the right
// name and class is reused; one with the name but another class is deleted first to free the name.
TNodRessNEM* TNodRessKelBusPelmo::MakeNode(size_t place, bool renaming) {
  const bool three = place % 4 == 0;
  const TNodClass& cls = three ? TNodRessNEMTri::StaticClass() : TNodRessNEM::StaticClass();
  const std::string name = NodeName(place);
  TNod* made = ChildByNameOfClass(name, cls);
  if (made == nullptr) {
    if (TNod* other = ChildByName(name)) DeleteChild(other);
    if (TNodFolderRessource* folder = TNodFolderRessource::Instance()) {
      made = folder->CreateNamedRessource(cls, this, 0, name);
    } else {
      // Without the resource folder the node is added directly, and the last argument tells
      // whether the site is already starting or running.
      made = AddChild(cls, name, State() == kNodStarting || State() == kNodRunning);
    }
  }
  auto* node = NodCast<TNodRessNEM>(made);
  if (node == nullptr) return nullptr;
  nodes_[place] = node;
  node->SetPosition(uint8_t(place % 4));
  if (renaming) {
    const size_t g = place / 4;
    // Place 4 is titled "TRI2" and place 6 "I5". TakeConfig passes renaming as false, so the
    // labels keep coming from the module.
    const std::string title = three ? "TRI" + std::to_string(g + 1)
                                    : "I" + std::to_string(3 * g + place % 4);
    taking_labels_ = true;  // a title of our own making is not a label change
    node->SetChildText(kRessPropTitle, title);
    taking_labels_ = false;
  }
  return node;
}

// Brings the nodes of one group in line with network_ and phases_. Nodes of the other kind are
// freed, missing ones are made, and those already in place stay untouched. A single-phase group
// with two phases keeps or makes positions 1 and 2 and frees position 3.
void TNodRessKelBusPelmo::RebuildGroup(int group, bool renaming) {
  const size_t base = size_t(4 * group);
  switch (network_[size_t(group)]) {
    case 1:
      for (size_t j = 1; j <= 3; ++j) FreePlace(base + j);
      if (nodes_[base] == nullptr) MakeNode(base, renaming);
      break;
    case 2:
      FreePlace(base);
      for (size_t j = 1; j <= 3; ++j) {
        if (phases_[size_t(group)] < int8_t(j)) {
          FreePlace(base + j);
        } else if (nodes_[base + j] == nullptr) {
          MakeNode(base + j, renaming);
        }
      }
      break;
    default:
      for (size_t j = 0; j <= 3; ++j) FreePlace(base + j);
      break;
  }
  ReorderPlaces();
}

// Moving each node to the front while walking from the last place to the first leaves them in
// rising order: with places 0, 5 and 6 filled, 6 goes first, then 5, then 0. The decrement inside
// the test keeps the unsigned index from wrapping.
void TNodRessKelBusPelmo::ReorderPlaces() {
  for (size_t place = nodes_.size(); place-- > 0;) {
    if (nodes_[place] != nullptr) nodes_[place]->MoveAmongSiblings(0);
  }
}

// Looks up the nodes the settings call for, by name and class, and creates none. A missing node
// leaves its place null, which Dispatch and the frame builders skip.
void TNodRessKelBusPelmo::BindPlaces() {
  nodes_ = {};
  for (size_t g = 0; g < 3; ++g) {
    for (size_t j = 0; j <= 3; ++j) {
      const size_t place = 4 * g + j;
      const bool wanted = j == 0 ? network_[g] == 1 : network_[g] == 2 && phases_[g] >= int8_t(j);
      if (!wanted) continue;
      const TNodClass& cls = j == 0 ? TNodRessNEMTri::StaticClass() : TNodRessNEM::StaticClass();
      auto* node = NodCast<TNodRessNEM>(ChildByNameOfClass(NodeName(place), cls));
      if (node == nullptr) continue;
      nodes_[place] = node;
      node->SetPosition(uint8_t(j));
    }
  }
}

// A three-phase node takes the whole record; single-phase nodes get the same record with their
// channel number, 1 to 3. An unused group still has a phase count of 1, but RebuildGroup has
// emptied its places, so nothing is delivered.
void TNodRessKelBusPelmo::Dispatch(int group, const TEnergyRecord& record) {
  const size_t base = size_t(4 * group);
  if (network_[size_t(group)] == 1) {
    if (nodes_[base] != nullptr) nodes_[base]->TakeRecord(record, 1);
    return;
  }
  for (int j = 1; j <= phases_[size_t(group)] && j <= 3; ++j) {
    if (TNodRessNEM* node = nodes_[base + size_t(j)]) node->TakeRecord(record, j);
  }
}

// ---- The exchange ---------------------------------------------------------------------

int TNodRessKelBusPelmo::RoundSlot() const {
  const int second = SecsToDateRec(UTCNow()).second;
  switch (fw_request_ ? 3 : cycle_kind_) {
    case 2:
      return second / 5;
    case 3:
      return second / 10;
    default:
      return second;
  }
}

void TNodRessKelBusPelmo::BuildPoints() {
  const bool had_port = Port(1) != nullptr;
  BuildPorts();
  TNodKelBUS_COM* port = Port(1);
  // The settings below go only to a port created by this call; one that was there before keeps
  // what it has.
  if (had_port || port == nullptr) return;
  auto* net = NodCast<TNodNetCom>(port->PortNet());
  if (net == nullptr) return;
  net->SetChildText(kComPropFormat, "-|1200|E|7|1");
  // Off until the installer switches it on (the polls tell the module
  // only then); the meter talks unasked, so the link then starts by itself,
  // as the protocol's options would set it.
  if (auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx))) {
    cnx->Setup(true, 1, ":", "", "", kPelmoPortProtocol, kCnxModeCustomer);
    cnx->SetBoolean(false);
  }
}

// The first connexion that is switched on decides, and those after it are not looked at. With no
// port, or no connexion on, the answer is false.
bool TNodRessKelBusPelmo::PortRunsPmePmi() const {
  TNodKelBUS_COM* port = Port(1);
  TNodNet* net = port != nullptr ? port->PortNet() : nullptr;
  if (net == nullptr) return false;
  for (TNod* c = net->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* cnx = NodCast<TNodConnexion>(c);
    if (cnx != nullptr && cnx->Value()) return cnx->Record().ProtocolNumber == kPelmoPortProtocol;
  }
  return false;
}

// Adds the poll byte to a request that already holds its frame header. Steps 0 to 2 poll the
// groups; step 3 repeats an idle poll until RoundSlot changes. A pending firmware step takes the
// place of one poll, and the poll step doesn't advance.
void TNodRessKelBusPelmo::AppendReadRequest(std::string& request) {
  if (fw_step_) {
    fw_step_ = false;
    FirmwareStep(request);
    return;
  }
  if (poll_step_ >= 3) {
    const int slot = RoundSlot();
    if (slot != round_slot_) {
      round_slot_ = slot;
      poll_step_ = 0;
    }
  }
  // Bits 2-3 carry the group and bits 0-1 the block kind. Group 1 with two single-phase channels
  // gives 0x06, a three-phase group 0 gives 0x00, an unused group 2 gives 0x18, and the idle poll
  // gives 0x0C before the PME-PMI bit.
  uint8_t byte = uint8_t(std::min<uint8_t>(poll_step_, 3) << 2);
  if (poll_step_ <= 2) {
    const size_t g = poll_step_;
    if (network_[g] == 2 && phases_[g] >= 1 && phases_[g] <= 3) {
      byte |= uint8_t(phases_[g]);
    } else if (network_[g] != 1) {
      byte |= kPelmoNoData;
    }
  }
  if (PortRunsPmePmi()) byte |= kPelmoPmePmi;
  request.push_back(static_cast<char>(byte));
  if (TNodKelBUS_COM* port = Port(1)) {
    port->EncodeRequest(request, *this);
    // The port's settings took the whole request: the group is polled by
    // the next one, not skipped for a round.
    if ((static_cast<uint8_t>(request[0]) & kKelBusCommandMask) != kKelBusRead) return;
  }
  // Noted only now that the request is known to remain a poll, since TakePollReply matches the
  // echo of the answer against it.
  last_request_ = byte;
  if (poll_step_ <= 2) {
    ++poll_step_;
  } else {
    // Firmware is scheduled from idle polls only, so the three groups of a round are polled first.
    ScheduleFirmware();
  }
}

void TNodRessKelBusPelmo::DecodeAnswer(std::string_view frame, size_t end, size_t& position) {
  // substr needs position within the frame; on a range that doesn't hold, position is left as it
  // was.
  if (frame.empty() || end > frame.size() || position > end) return;
  const std::string_view payload = frame.substr(position, end - position);
  const size_t start = position;
  // The payload counts as consumed whatever the handler makes of it, even for a command not known
  // here. The handlers therefore get the old position in start.
  position = end;
  switch (static_cast<uint8_t>(frame[0]) & kKelBusCommandMask) {
    case kPelmoPoll:
      TakePollReply(frame, end, start);
      return;
    case kPelmoRead:
      TakeReadReply(payload);
      return;
    case kPelmoFirmware:
      TakeFirmwareReply(payload);
      return;
    default:
      return;
  }
}

void TNodRessKelBusPelmo::TakePollReply(std::string_view frame, size_t end, size_t position) {
  const std::string_view payload = frame.substr(position, end - position);
  TPelmoPollReply reply;
  if (!PelmoDecodePollReply(payload, reply)) return;
  // An answer to another request than the last one is dropped.
  if ((reply.Echo & kPelmoEchoMask) != (last_request_ & kPelmoEchoMask)) return;
  StoreBoolean(kPelmoProp3U, (reply.Echo & kPelmo3U) != 0, pelmo3u_);
  StoreBoolean(kPelmoPropRunBLE, (reply.Status & kPelmoBleRunning) != 0, run_ble_);
  module_status_ = reply.Status;
  // A configuration error, or a measurement block cut short, leaves the
  // port's bytes of the reply aside with the measurements.
  const bool block_wanted = reply.HasDates && (reply.Echo & kPelmoNoData) == 0;
  const bool port_data = (reply.Status & kPelmoConfigError) == 0 && (!block_wanted || reply.HasRecord);
  TNodKelBUS_COM* port = Port(1);
  if (port_data && port != nullptr && reply.PortDataAt < payload.size()) {
    // The port decodes from the whole frame, so the payload offset is turned into a frame offset.
    // The top bit of the first port byte tells port 2 from port 1.
    size_t at = position + reply.PortDataAt;
    const uint8_t number = (static_cast<uint8_t>(frame[at]) & 0x80) != 0 ? 2 : 1;
    if (number == port->PortNumber()) port->DecodeAnswer(frame, end, at);
  }
  if (!reply.HasDates) return;
  if (reply.HasRecord) Dispatch(reply.Group(), reply.Record);
  // The dates are compared even when no measurement came, so a module reporting a configuration
  // error can still be sent a newer configuration.
  CompareDates(reply.ConfigDate, reply.LabelsDate);
}

// Only sets bits, so repeating it with each group's reply does no harm, and equal dates ask for
// nothing. With 1500 here and 1000 in the module the site writes; the other way round it reads.
// Labels queued this way go out for every node, changed or not, because the module's whole set is
// older.
void TNodRessKelBusPelmo::CompareDates(int32_t module_config, int32_t module_labels) {
  if (module_config < date_config_) {
    write_ |= kPelmoWriteConfig;
  } else if (date_config_ < module_config) {
    read_ |= kPelmoReadConfig;
  }
  if (module_labels < date_labels_) {
    write_ |= kPelmoWriteLabels | kPelmoWriteAllLabels;
  } else if (date_labels_ < module_labels) {
    read_ |= kPelmoReadLabels;
  }
}

void TNodRessKelBusPelmo::TakeReadReply(std::string_view payload) {
  if (payload.empty()) return;
  if (static_cast<uint8_t>(payload[0]) == kPelmoConfigFrame) {
    int32_t date = 0;
    TPelmoConfig config;
    std::string caption;
    // The date is checked again on arrival: if the site was edited after the read was asked for,
    // its stamp may now be as late or later, and the reply is dropped.
    if (!PelmoDecodeConfigReply(payload, date, config, caption) || date <= date_config_) return;
    StoreLong(kPelmoPropDateConfig, date, date_config_);
    TakeConfig(config, caption);
    return;
  }
  int32_t date = 0;
  std::vector<TPelmoLabel> labels;
  if (!PelmoDecodeLabelsReply(payload, date, labels) || date <= date_labels_) return;
  StoreLong(kPelmoPropDateLabels, date, date_labels_);
  // Setting a title would otherwise count as a label change and replace the date just stored.
  taking_labels_ = true;
  for (const TPelmoLabel& label : labels) {
    // The place is the low four bits of the index: 5 is group 1, position 1. A place beyond the
    // array or without a node is skipped.
    const size_t place = size_t(4 * ((label.Index >> 2) & 3) + (label.Index & 3));
    if (place < nodes_.size() && nodes_[place] != nullptr) {
      nodes_[place]->SetChildText(kRessPropTitle, label.Text);
    }
  }
  taking_labels_ = false;
}

// Takes over the module's settings under taking_module_config_, which keeps ConfigChanged quiet.
// The caller has already stored the module's date, and a new stamp would send the same settings
// back.
void TNodRessKelBusPelmo::TakeConfig(const TPelmoConfig& config, std::string_view caption) {
  taking_module_config_ = true;
  StoreBoolean(kPelmoPropVirtVolt, config.VirtualVoltage != 0, virtual_voltage_);
  for (size_t g = 0; g < 3; ++g) {
    const TPelmoGroupConfig& c = config.Groups[g];
    // The network type is stored first because the phase count below depends on it: 3 for
    // three-phase, 1 for unused. Values from the wire are limited to the ranges the arrays use.
    StoreSmall(kPelmoPropSectorType + int32_t(g), int8_t(uint8_t(std::min<uint8_t>(c.Network, 2))), network_[g]);
    int8_t phases = int8_t(std::clamp<int>(c.Phases, 1, 3));
    if (network_[g] == 1) phases = 3;
    if (network_[g] == 0) phases = 1;
    StoreSmall(kPelmoPropPhaseCount + int32_t(g), int8_t(uint8_t(phases)), phases_[g]);
    for (size_t k = 0; k < 3; ++k) {
      StoreSmall(kPelmoPropMapU + int32_t(3 * g + k), int8_t(uint8_t(std::min<uint8_t>(c.Reference[k], 2))), reference_[3 * g + k]);
      StoreSmall(kPelmoPropSensorType + int32_t(3 * g + k), int8_t(uint8_t(std::min<uint8_t>(c.Loop[k], 2))), loop_[3 * g + k]);
    }
  }
  SetChildText(kRessPropTitle, caption);
  // Nodes are rebuilt once the settings of the three groups are in. Passing false leaves titles to
  // the labels reply.
  for (int g = 0; g < 3; ++g) RebuildGroup(g, false);
  taking_module_config_ = false;
}

// Builds at most one frame and leaves request empty when nothing is waiting. Configuration goes
// first, so that the module knows its groups before presets and labels for them arrive.
void TNodRessKelBusPelmo::BuildSpecialRequest(std::string& request) {
  request.clear();
  if (write_ & (kPelmoWriteConfig | kPelmoWriteBluetooth)) {
    // Only the request whose frame went out is cleared: a Bluetooth toggle
    // or PIN waiting behind presets or labels keeps its turn.
    write_ &= uint8_t(~BuildWriteFrame(request));
  } else if (read_ & kPelmoReadConfig) {
    // The bit is cleared as the request is built. If no answer comes, the dates still differ and
    // the next poll reply sets it again.
    read_ &= uint8_t(~kPelmoReadConfig);
    FrameHeader(request, kPelmoRead);
    const auto& clock = KernelClock();
    request += PelmoReadPayload(kPelmoConfigFrame, UTCNow(), clock.ZoneHours(), clock.SummerTime());
  } else if (write_ & kPelmoWritePresets) {
    write_ &= uint8_t(~kPelmoWritePresets);
    AppendPresetsFrame(request);
  } else if (write_ & kPelmoWriteLabels) {
    AppendLabelsFrame(request);
  } else if (read_ & kPelmoReadLabels) {
    read_ &= uint8_t(~kPelmoReadLabels);
    FrameHeader(request, kPelmoRead);
    const auto& clock = KernelClock();
    request += PelmoReadPayload(kPelmoLabelsFrame, UTCNow(), clock.ZoneHours(), clock.SummerTime());
  }
}

// Returns the write_ bit the caller may clear. A waiting Bluetooth request brings control here
// too, but presets and labels still go before it, so the returned bit can be another than the one
// that led here.
uint8_t TNodRessKelBusPelmo::BuildWriteFrame(std::string& request) {
  if (write_ & kPelmoWriteConfig) {
    AppendConfigFrame(request);
    return kPelmoWriteConfig;
  }
  if (write_ & kPelmoWritePresets) {
    AppendPresetsFrame(request);
    return kPelmoWritePresets;
  }
  if (write_ & kPelmoWriteLabels) {
    // The builder clears the label bits itself once every label went.
    AppendLabelsFrame(request);
    // An empty request means no node had a label to send, so the Bluetooth frame can use this
    // turn. Returning 0 leaves the label bits as AppendLabelsFrame set them.
    if (!request.empty()) return 0;
  }
  AppendBluetoothFrame(request);
  return kPelmoWriteBluetooth;
}

void TNodRessKelBusPelmo::AppendConfigFrame(std::string& request) {
  FrameHeader(request, kPelmoWrite);
  // The date sent is the stamp of the last edit, not the time of sending, because that is the
  // value CompareDates works with.
  request += PelmoConfigPayload(Config(), date_config_, KernelClock().ZoneHours(),
                                KernelClock().SummerTime(), GetCaption());
}

void TNodRessKelBusPelmo::AppendPresetsFrame(std::string& request) {
  FrameHeader(request, kPelmoWrite);
  request.push_back(static_cast<char>(kPelmoPresetsFrame));
  for (size_t place = 0; place < nodes_.size(); ++place) {
    TNodRessNEM* node = nodes_[place];
    if (node == nullptr) continue;
    for (int k = 1; k <= kNemPresetSlots; ++k) {
      TNemPreset& preset = node->Preset(k);
      if (preset.Pending == 0) continue;
      preset.Pending = 0;
      // The group is in the high four bits and the slot, counted from 1, in the low four: group 2,
      // slot 3 gives 0x23. Five bytes of energy follow.
      request.push_back(static_cast<char>(((place / 4) << 4) + size_t(k)));
      PelmoAppendEnergy40(request, preset.Value);
    }
  }
}

// Adds a label entry (index, length, text) for each node that needs one, as long as the frame has
// room. Returns whether an entry went in; if none did, request is emptied so that no bare header
// is sent.
bool TNodRessKelBusPelmo::AppendLabelsFrame(std::string& request) {
  FrameHeader(request, kPelmoWrite);
  request.push_back(static_cast<char>(kPelmoLabelsFrame));
  for (int i = 0; i < 4; ++i) request.push_back(static_cast<char>((uint32_t(date_labels_) >> (8 * i)) & 0xFF));
  const bool all = (write_ & kPelmoWriteAllLabels) != 0;
  bool every_one = true;
  bool any = false;
  for (size_t place = 0; place < nodes_.size(); ++place) {
    TNodRessNEM* node = nodes_[place];
    if (node == nullptr || (!all && !node->LabelChanged())) continue;
    std::string entry;
    entry.push_back(static_cast<char>(4 * (place / 4) + place % 4));
    const std::string caption = node->GetCaption().substr(0, kPelmoLabelMax);
    entry.push_back(static_cast<char>(caption.size()));
    entry += caption;
    std::string next = request + entry;
    // The size check is made on a trial copy whose length byte already counts the new entry,
    // without the two leading bytes. The real request grows only after the entry is known to fit.
    next[1] = static_cast<char>(next.size() - 2);
    if (request.size() + entry.size() > kPelmoLabelsFrameMax || !KelBusBodyFits(next)) {
      every_one = false;  // the rest waits for the next labels frame
      break;
    }
    request += entry;
    node->SetLabelChanged(false);
    any = true;
  }
  // The bits go only when the loop reached the last place. If no label had changed they are
  // cleared too, since nothing is left to send.
  if (every_one) write_ &= uint8_t(~(kPelmoWriteLabels | kPelmoWriteAllLabels));
  if (!any) request.clear();
  return any;
}

// The frame has a fixed layout: type, toggle byte, then six characters. Six spaces fill the PIN
// field when no PIN was asked for or its length isn't six, so a plain toggle carries no PIN.
void TNodRessKelBusPelmo::AppendBluetoothFrame(std::string& request) {
  FrameHeader(request, kPelmoWrite);
  request.push_back(static_cast<char>(kPelmoBluetoothFrame));
  request.push_back(toggle_requested_ ? 1 : 0);
  toggle_requested_ = false;
  if (pin_requested_ && pin_.size() == kPinLength) {
    request += pin_;
  } else {
    request.append(kPinLength, ' ');
  }
  // Once its frame went out, the PIN is kept nowhere.
  if (pin_requested_) pin_.clear();
  pin_requested_ = false;
}

// Overwrites the PIN field of a Bluetooth write frame with asterisks and leaves other frames as
// they are. The length stays the same, and six spaces are masked too, so the trace doesn't show
// whether a PIN was sent. The loop also stops at the end of a frame cut short.
void TNodRessKelBusPelmo::ConcealForTrace(std::string& frame) const {
  // [command][length][VID 4][131][toggle][PIN 6]
  if (frame.size() < kKelBusDataStart + 2 || (uint8_t(frame[0]) & kKelBusCommandMask) != kPelmoWrite ||
      uint8_t(frame[kKelBusDataStart]) != kPelmoBluetoothFrame) {
    return;
  }
  const size_t pin = kKelBusDataStart + 2;
  for (size_t i = pin; i < frame.size() && i < pin + kPinLength; ++i) frame[i] = '*';
}

// ---- Status text ----------------------------------------------------------------------

std::string TNodRessKelBusPelmo::ValueText() {
  std::string text = TNodRessKelBusSite::ValueText();
  if (!Value()) return text;
  std::string issues;
  if (module_status_ & kPelmoConfigError) issues = Lang(kTextPelmoConfigError);
  if (module_status_ & kPelmoBleConnected) {
    if (!issues.empty()) issues += ", ";
    issues += Lang(kTextPelmoBle);
  }
  if (!issues.empty()) text += " (" + issues + ")";
  return text + FirmwareText();
}

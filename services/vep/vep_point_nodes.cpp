/*
 * Presents a unit's shared points as tree nodes, one node class per kind of point. A node looks
 * its point up by name in the parent unit whenever it needs it, and most of its properties are
 * read from and written to that point. Values to send arrive on input pins and reach the point
 * through Changed, while Refresh carries the point's state back to the node, its pins and its
 * title. Creation binds or makes the point, start aligns both sides, and release removes the
 * point. A node without a matching point still answers reads, with neutral values.
 */
#include "services/vep/vep_point_nodes.h"

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "schedules/planning/planning.h"
#include "services/vep/nod_loading.h"
#include "services/vep/vep_exchange.h"
#include "services/vep/vep_texts.h"
#include "services/vep/vep_unit_nodes.h"
#include "tree/core/class_registry.h"
#include "tree/core/prop_table.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessPTS, TNodRess)

namespace {

constexpr uint32_t kTextManualMode = 2753;  // "Manuel"

// The order follows the property numbers from kPtsPropPTInfo on, because PropertyName indexes this
// table by the distance from it: number 38 is entry 3, "_CmdSend".
constexpr std::string_view kBaseNames[] = {"_PTInfo", "_Status", "_CmdPh",
                                           "_CmdSend", "_CmdCancel", "_ParLocal"};

// A kind's pin: its values are served outputs, its values to send inputs
// that keep what they receive.
const TNodClass& PinClass(const TPtsProp& prop) {
  if (prop.Command) {
    switch (prop.Type) {
      case TPtsPropType::Bool: return TNodPropIOInBoolean::StaticClass();
      case TPtsPropType::Double: return TNodPropIOInAnalog::StaticClass();
      case TPtsPropType::Int: return TNodPropIOInInteger::StaticClass();
      default: return TNodPropIOInString::StaticClass();
    }
  }
  switch (prop.Type) {
    case TPtsPropType::Bool: return TNodPropIOOutVirtualDigital::StaticClass();
    case TPtsPropType::Double: return TNodPropIOOutVirtualAnalog::StaticClass();
    case TPtsPropType::Int: return TNodPropIOOutVirtualInteger::StaticClass();
    default: return TNodPropIOOutVirtualString::StaticClass();
  }
}

// A null property is accepted, so callers can pass the result of a lookup straight in. A command
// property without a pin position is not a pin and is handled as a plain property.
bool IsCommandPin(uint16_t kind, const TPtsProp* prop) {
  return prop != nullptr && prop->Command && PtsPinPosition(kind, prop->N) != 0;
}

// A point's value as a record of the property's type.
void PointRecord(const TSharedPoint& point, const TPtsProp& prop, TVODRecord& rec) {
  switch (prop.Type) {
    case TPtsPropType::Bool: MakeValueBoolean(rec, point.Number(prop.N) != 0); break;
    case TPtsPropType::Double: MakeValueDouble(rec, point.Number(prop.N)); break;
    case TPtsPropType::Int: MakeValueLong(rec, int32_t(point.Number(prop.N))); break;
    default: MakeValueString(rec, point.Prop(prop.N)); break;
  }
}

// Used for properties that get no pin; a type other than the three listed is kept as text.
const TNodClass& PropClass(TPtsPropType type) {
  switch (type) {
    case TPtsPropType::Bool: return TNodPropVirtualBoolean::StaticClass();
    case TPtsPropType::Double: return TNodPropVirtualDouble::StaticClass();
    case TPtsPropType::Int: return TNodPropVirtualLong::StaticClass();
    default: return TNodPropVirtualString::StaticClass();
  }
}

}  // namespace

// Labels: "Reflet numérique" .. "Reflet zone TOR", one text apart.
constexpr uint32_t kTextPtsLabel = 267541;
// The text kind, label 4, gets 267541 + 4 * 96 = 267925.
constexpr uint32_t kTextPtsLabelStep = 96;

// KindNo must be known to PtsKind, since Describe uses the kind it returns without a test. LabelNo
// only picks the label and is independent of the kind's number.
#define BRIXY_PTS_DEFINE(Name, KindNo, LabelNo)                                         \
  BRIXY_NOD_CLASS_DEFINE(Name, TNodRessPTS)                                             \
  void Name::Describe(TNodDescriptor& d) {                                              \
    const TPtsKind* kind = PtsKind(KindNo);                                             \
    NodDescribeEx(d, kVtBoolean, kind->ClassId, kIconRess,                              \
                  kTextPtsLabel + kTextPtsLabelStep * (LabelNo));                       \
  }                                                                                     \
  uint16_t Name::KindNumber() const { return KindNo; }

BRIXY_PTS_DEFINE(TNodRessPTS_Digital, kPtsKindDigital, 0)
BRIXY_PTS_DEFINE(TNodRessPTS_Analog, kPtsKindAnalog, 1)
BRIXY_PTS_DEFINE(TNodRessPTS_PlanningQ, kPtsKindPlanningQ, 2)
BRIXY_PTS_DEFINE(TNodRessPTS_ZoneDTFP, kPtsKindZoneFP, 3)
BRIXY_PTS_DEFINE(TNodRessPTS_Text, kPtsKindText, 4)
BRIXY_PTS_DEFINE(TNodRessPTS_Etat, kPtsKindEtat, 5)
BRIXY_PTS_DEFINE(TNodRessPTS_ZoneDTTOR, kPtsKindZoneTOR, 6)

#undef BRIXY_PTS_DEFINE

const TNodClass* PtsNodeClass(uint16_t kind) {
  switch (kind) {
    case kPtsKindDigital: return &TNodRessPTS_Digital::StaticClass();
    case kPtsKindAnalog: return &TNodRessPTS_Analog::StaticClass();
    case kPtsKindPlanningQ: return &TNodRessPTS_PlanningQ::StaticClass();
    case kPtsKindZoneFP: return &TNodRessPTS_ZoneDTFP::StaticClass();
    case kPtsKindText: return &TNodRessPTS_Text::StaticClass();
    case kPtsKindEtat: return &TNodRessPTS_Etat::StaticClass();
    case kPtsKindZoneTOR: return &TNodRessPTS_ZoneDTTOR::StaticClass();
    // Callers must expect null for a kind that has no node class.
    default: return nullptr;
  }
}

void RegisterVepPointNodeClasses() {
  // Each kind listed here needs its case in PtsNodeClass, because the result is dereferenced at
  // once.
  for (uint16_t kind : {kPtsKindDigital, kPtsKindAnalog, kPtsKindPlanningQ, kPtsKindZoneFP,
                        kPtsKindText, kPtsKindEtat, kPtsKindZoneTOR}) {
    RegisterNodClass(*PtsNodeClass(kind));
  }
}

void TNodRessPTS::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 0, kIconRess, 0);
}

TNodRessVEPUTL* TNodRessPTS::UnitNode() const { return NodCast<TNodRessVEPUTL>(Parent()); }

// The point is searched on each call and not kept, so the node holds no pointer to a point the
// unit has removed. A point of the same name but another kind counts as none, which keeps the
// property numbers from being read against the wrong kind.
TSharedPoint* TNodRessPTS::Point() const {
  TNodRessVEPUTL* unit = UnitNode();
  if (unit == nullptr) return nullptr;
  TSharedPoint* point = unit->Unit().FindPoint(PointName());
  return point != nullptr && point->Kind().Kind == KindNumber() ? point : nullptr;
}

// An empty stored name means that the point bears the node's own name.
std::string TNodRessPTS::PointName() const {
  return point_name_.empty() ? GetName().Str() : point_name_;
}

// Binds the node to another point of its unit, making that point when the unit has none. It
// returns false, with nothing changed, when the name has no usable characters left after cleaning
// or when a sibling node already serves the point. An empty name, or the node's own, returns to
// the default binding and is stored as empty.
bool TNodRessPTS::BindPoint(std::string_view name) {
  std::string clean = VepPointName(name);
  if (!name.empty() && clean.empty()) return false;
  if (clean.empty() || SameNodName(clean, GetName().View())) clean.clear();
  // Binding to the present name succeeds without touching the point; going on would remove and
  // remake a point that this node had made.
  if (clean.empty() ? point_name_.empty() : StrSameText(clean, PointName())) return true;
  TNodRessVEPUTL* unit = UnitNode();
  const std::string target = clean.empty() ? GetName().Str() : clean;
  if (unit != nullptr) {
    // One node per point: a copy or a merged file does not share another's.
    if (TSharedPoint* taken = unit->Unit().FindPoint(target); taken != nullptr) {
      for (TNod* n = unit->FirstChild(); n != nullptr; n = n->NextSibling()) {
        auto* other = NodCast<TNodRessPTS>(n);
        if (other != nullptr && other != this && other->Point() == taken) return false;
      }
    }
    // Only a point that this node made, and that has not been through a start, is removed; one
    // that was already in the unit stays. This has to come before point_name_ changes, because
    // Point searches by the old name until then.
    if (TSharedPoint* mine = Point(); mine != nullptr && made_point_) {
      unit->Unit().RemovePoint(mine);
    }
  }
  made_point_ = false;
  point_name_ = clean;
  if (unit != nullptr && unit->Unit().FindPoint(target) == nullptr) {
    made_point_ = unit->Unit().CreatePoint(KindNumber(), target) != nullptr;
  }
  NotifyChildChange(kPtsPropPointName);
  return true;
}

TNodName TNodRessPTS::PropertyName(int32_t index) const {
  if (index >= kPtsPropPTInfo && index < kPtsPropFirstKind) {
    return TNodName(kBaseNames[index - kPtsPropPTInfo]);
  }
  if (index == kPtsPropPointName) return TNodName("_PointName");
  if (const TPtsKind* kind = PtsKind(KindNumber())) {
    if (const TPtsProp* prop = PtsProp(*kind, index)) return TNodName(prop->Name);
  }
  return TNodRess::PropertyName(index);
}

// The options are set before the base handles creation, and the node's own steps follow the
// base's.
void TNodRessPTS::Action(int action) {
  // A shared point has no alarm of its own.
  if (action == kActCreate) SetOptions(kRessOptNoWitness | kRessOptOwnWitness);
  TNodRess::Action(action);
  switch (action) {
    case kActCreate: {
      // The unit's point of that name, made when the node comes first (from
      // the structure file or a user). A node the unit makes under another
      // name is bound to its point from the start.
      TNodRessVEPUTL* unit = UnitNode();
      if (unit != nullptr && !unit->AdoptingPointName().empty() &&
          !SameNodName(unit->AdoptingPointName(), GetName().View())) {
        point_name_ = unit->AdoptingPointName();
      }
      // The second test matters when a point of another kind holds the name: Point answers null
      // for it, and no second point is made under the same name.
      if (unit != nullptr && Point() == nullptr &&
          unit->Unit().FindPoint(PointName()) == nullptr) {
        made_point_ = unit->Unit().CreatePoint(KindNumber(), PointName()) != nullptr;
      }
      using namespace virtual_prop_classes;
      // First of the node's own: a loaded node is bound before its point's
      // settings arrive.
      DeclareProperty(kPtsPropPointName, TNodPropVirtualString::StaticClass(), kPropFlagsStored,
                      0);
      DeclareProperty(kPtsPropPTInfo, TNodPropVirtualString::StaticClass(), kPropFlagsStored, 0);
      NodDeclarePinNamed(this, kPtsPropStatus, TNodPropIOOutVirtualInteger::StaticClass(),
                         "_Status", true, true, 1);
      NodDeclarePinNamed(this, kPtsPropCmdPh, TNodPropIOOutVirtualInteger::StaticClass(),
                         "_CmdPh", true, true, 3);
      NodDeclarePinNamed(this, kPtsPropCmdSend, TNodPropIOInBoolean::StaticClass(), "_CmdSend",
                         true, true, 1);
      NodDeclarePinNamed(this, kPtsPropCmdCancel, TNodPropIOInBoolean::StaticClass(),
                         "_CmdCancel", true, true, 3);
      DeclareProperty(kPtsPropParLocal, TNodPropVirtualBoolean::StaticClass(), kPropFlagsStored,
                      0);
      // Each property of the kind takes one of three forms: the planning's day node, a pin when it
      // has a position, or a plain stored property.
      if (const TPtsKind* kind = PtsKind(KindNumber())) {
        for (const TPtsProp& prop : kind->Props) {
          if (KindNumber() == kPtsKindPlanningQ && prop.N == kPtsPropDayCmd) {
            // The day to send is a daily planning whose periods are the
            // point's modes; the structure file keeps it.
            DeclareProperty(prop.N, TNodPlanningDay::StaticClass(), kPropFlagsStored, 0);
          } else if (const int16_t position = PtsPinPosition(KindNumber(), prop.N);
                     position != 0) {
            // Values to send are switched on with the command (ApplyPTInfo).
            NodDeclarePinNamed(this, prop.N, PinClass(prop), prop.Name, !prop.Command,
                               !prop.Command, position);
          } else {
            DeclareProperty(prop.N, PropClass(prop.Type), kPropFlagsStored, 0);
          }
        }
      }
      break;
    }
    case kActStart:
      // From here on the point is no longer this node's provisional one, so a later BindPoint
      // leaves it in the unit.
      made_point_ = false;
      // Loaded values to send are not a change an operator made.
      if (TSharedPoint* point = Point(); point != nullptr && Loading(*this)) {
        point->SetCommandState(kPtsCmdNone);
      }
      // The order counts. The day kept in the node goes to the point first, because Refresh copies
      // the point's day into the node and would otherwise overwrite the loaded one.
      ApplyPTInfo();
      TakeDayFromNode();
      Refresh();
      break;
    case kActRelease: {
      // A user's deletion takes the unit's point with it.
      TNodRessVEPUTL* unit = UnitNode();
      if (TSharedPoint* point = Point(); point != nullptr && unit != nullptr) {
        unit->Unit().RemovePoint(point);
      }
      break;
    }
    default:
      break;
  }
}

// Switches the command inputs to match what the point allows; without a point they are all off. It
// has to run again whenever the point's information text changes, as SetPTInfo does.
void TNodRessPTS::ApplyPTInfo() {
  TSharedPoint* point = Point();
  const bool commandable = point != nullptr && point->Commandable();
  NodSwitchPin(this, kPtsPropCmdSend, commandable);
  NodSwitchPin(this, kPtsPropCmdCancel, commandable);
  // The kind's values to send; the planning's mode index stays off.
  if (const TPtsKind* kind = PtsKind(KindNumber())) {
    for (const TPtsProp& prop : kind->Props) {
      if (!IsCommandPin(KindNumber(), &prop)) continue;
      const bool on = commandable && !(KindNumber() == kPtsKindPlanningQ && prop.N == 45);
      NodSwitchPin(this, prop.N, on);
    }
  }
}

// Brings the command pins to the values the point holds. Setting a pin leads back into Changed,
// which calls this again, so the comparison is what ends the loop. If a pin receives 150 and the
// point keeps 100, the pin is set to 100, and the next pass finds both equal.
void TNodRessPTS::SyncCommandPins() {
  TSharedPoint* point = Point();
  const TPtsKind* kind = PtsKind(KindNumber());
  if (point == nullptr || kind == nullptr) return;
  for (const TPtsProp& prop : kind->Props) {
    if (!IsCommandPin(KindNumber(), &prop)) continue;
    TNod* pin = PropertyNode(prop.N);
    TVODRecord have;
    if (pin == nullptr || !pin->GetValue(have)) continue;
    TVODRecord want;
    PointRecord(*point, prop, want);
    if (ValueAsText(have) != ValueAsText(want)) pin->SetValue(want);
  }
}

// The fixed rows 35..40: the node declares them itself (two of them are
// pins); the command inputs 38 and 39 are the base's pins.
const TPropTable<TNodRessPTS>& TNodRessPTS::Props() {
  using P = TProps<TNodRessPTS>;
  using T = TNodRessPTS;
  // The command phase has no setter here, as it follows from the values, sends and cancels that
  // the point receives.
  static constexpr TPropRow<T> kRows[] = {
      P::Computed(PropByHand(kPtsPropPTInfo), &T::GetPTInfo, &T::SetPTInfo),
      P::Computed(PropByHand(kPtsPropStatus), &T::GetStatus, &T::SetStatus),
      P::Computed(PropByHand(kPtsPropCmdPh), &T::GetCmdPh),
      P::Computed(PropByHand(kPtsPropParLocal), &T::GetParLocal, &T::SetParLocal),
      P::Computed(PropByHand(kPtsPropPointName), &T::GetPointName, &T::SetPointName),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessPTS::GetPTInfo(TNodRessPTS& node, TVODRecord& rec) {
  TSharedPoint* point = node.Point();
  MakeValueString(rec, point != nullptr ? point->PTInfoText() : std::string());
  return true;
}

bool TNodRessPTS::SetPTInfo(TNodRessPTS& node, int32_t index, const TVODRecord& rec) {
  TSharedPoint* point = node.Point();
  if (point == nullptr) return false;
  // The texts are compared as the point gives them back, not as they were received, so input that
  // leaves the point's information unchanged switches no pins and notifies nobody.
  const std::string before = point->PTInfoText();
  point->SetPTInfoText(ValueAsText(rec));
  if (point->PTInfoText() != before) {
    node.ApplyPTInfo();
    node.NotifyChildChange(index);
  }
  return true;
}

bool TNodRessPTS::GetStatus(TNodRessPTS& node, TVODRecord& rec) {
  TSharedPoint* point = node.Point();
  MakeValueLong(rec, point != nullptr ? point->Status() : 0);
  return true;
}

bool TNodRessPTS::SetStatus(TNodRessPTS& node, int32_t index, const TVODRecord& rec) {
  TSharedPoint* point = node.Point();
  if (point == nullptr) return false;
  // Unlike the local switch below, a status is announced even when it equals the one before.
  point->SetStatus(ValueAsLong(rec));
  node.NotifyChildChange(index);
  return true;
}

bool TNodRessPTS::GetCmdPh(TNodRessPTS& node, TVODRecord& rec) {
  TSharedPoint* point = node.Point();
  MakeValueLong(rec, point != nullptr ? point->CmdState() : 0);
  return true;
}

bool TNodRessPTS::GetParLocal(TNodRessPTS& node, TVODRecord& rec) {
  TSharedPoint* point = node.Point();
  MakeValueBoolean(rec, point != nullptr && point->ParLocal());
  return true;
}

bool TNodRessPTS::SetParLocal(TNodRessPTS& node, int32_t index, const TVODRecord& rec) {
  TSharedPoint* point = node.Point();
  if (point == nullptr) return false;
  const bool local = ValueAsBoolean(rec);
  if (local != point->ParLocal()) {
    point->SetParLocal(local);
    node.NotifyChildChange(index);
  }
  return true;
}

bool TNodRessPTS::GetPointName(TNodRessPTS& node, TVODRecord& rec) {
  // Gives the stored name, which is empty while the node goes by its own name, and not the
  // effective name from PointName.
  MakeValueString(rec, node.point_name_);
  return true;
}

bool TNodRessPTS::SetPointName(TNodRessPTS& node, int32_t, const TVODRecord& rec) {
  return node.BindPoint(ValueAsText(rec));
}

// The fixed rows are served first, then the base's below the kind's range, then the kind's own; a
// number the kind does not know goes back to the base. Without a point the answer is still true,
// with false, 0 or an empty text.
bool TNodRessPTS::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  // Below the kind's rows: the base's; from them on, the kind's own rows.
  if (index < kPtsPropFirstKind) return TNodRess::GetProperty(index, rec);
  TSharedPoint* point = Point();
  const TPtsKind* kind = PtsKind(KindNumber());
  const TPtsProp* prop = kind != nullptr ? PtsProp(*kind, index) : nullptr;
  if (prop == nullptr) return TNodRess::GetProperty(index, rec);
  switch (prop->Type) {
    case TPtsPropType::Bool:
      MakeValueBoolean(rec, point != nullptr && point->Number(index) != 0);
      break;
    case TPtsPropType::Double:
      MakeValueDouble(rec, point != nullptr ? point->Number(index) : 0);
      break;
    case TPtsPropType::Int:
      MakeValueLong(rec, point != nullptr ? int32_t(point->Number(index)) : 0);
      break;
    default:
      MakeValueString(rec, point != nullptr ? point->Prop(index) : std::string());
      break;
  }
  return true;
}

bool TNodRessPTS::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  // Below the kind's rows: the base's; from them on, the kind's own rows.
  if (index < kPtsPropFirstKind) return TNodRess::SetProperty(index, rec);
  TSharedPoint* point = Point();
  const TPtsKind* kind = PtsKind(KindNumber());
  if (kind == nullptr || PtsProp(*kind, index) == nullptr) return TNodRess::SetProperty(index, rec);
  if (point == nullptr) return false;
  // A value to send is its pin's: the pin takes it and tells Changed.
  if (IsCommandPin(KindNumber(), PtsProp(*kind, index))) {
    // Going through the pin keeps one path for values to send: Changed hands them to the point,
    // announces the phase and corrects the pin.
    TNod* pin = PropertyNode(index);
    return pin != nullptr && pin->SetValue(rec);
  }
  // Writing a property can also move the command state, so the phase is compared and announced
  // apart from the value.
  const uint8_t state = point->CmdState();
  const std::string before = point->Prop(index);
  point->SetProp(index, ValueAsText(rec));
  if (point->Prop(index) != before) NotifyChildChange(index);
  if (point->CmdState() != state) NotifyChildChange(kPtsPropCmdPh);
  return true;
}

void TNodRessPTS::Changed(TNod* node) {
  // 0 stands for the node itself, a direct child gives its property number, and anything deeper
  // gives -1, which matches no branch and goes only to the base.
  const int32_t index = node == this ? 0 : node->Parent() == this ? node->PropertyIndex() : -1;
  TSharedPoint* point = Point();
  if (index == 0 && point != nullptr) {
    // The node's value is the point's validity and its switch.
    point->SetValid(Enabled());
    point->SetActive(Enabled());
  } else if (index == kRessPropTitle) {
    // Refresh compares the label with this copy. If the label is "Pump" and an operator types
    // "Pump A", the next Refresh sees a difference and restores "Pump", unless the point keeps its
    // labels local.
    shown_title_ = Title();
  } else if (const TPtsKind* kind = PtsKind(KindNumber());
             index >= kPtsPropFirstKind && point != nullptr && kind != nullptr &&
             IsCommandPin(KindNumber(), PtsProp(*kind, index))) {
    // A value to send arrived on its pin (an operator, a link, the
    // structure file): the point takes it within its range, and the pin
    // shows what the point kept.
    const TPtsProp& prop = *PtsProp(*kind, index);
    TVODRecord rec;
    if (node->GetValue(rec)) {
      const uint8_t state = point->CmdState();
      // Booleans are reduced to "1" or "0", so the point's text does not depend on how the pin
      // writes them.
      point->SetProp(index, prop.Type == TPtsPropType::Bool ? (ValueAsBoolean(rec) ? "1" : "0")
                                                            : ValueAsText(rec));
      if (point->CmdState() != state) NotifyChildChange(kPtsPropCmdPh);
      SyncCommandPins();
    }
  } else if ((index == kPtsPropCmdSend || index == kPtsPropCmdCancel) && point != nullptr) {
    auto* pin = NodCast<TNodPropIOInBoolean>(node);
    const bool value = pin != nullptr && pin->Value();
    // Each input acts on its rising edge: the values 0, 1, 1, 0, 1 make two requests. The last
    // value is recorded during loading too, so an input loaded as true sends nothing then and must
    // fall before it can trigger.
    bool& last = index == kPtsPropCmdSend ? send_in_ : cancel_in_;
    const bool rose = value && !last;
    last = value;
    if (rose && !Loading(*this)) {
      if (index == kPtsPropCmdSend) {
        point->RequestSend();
      } else {
        point->RequestCancel();
      }
      NotifyChildChange(kPtsPropCmdPh);
    }
  }
  TNodRess::Changed(node);
}

TNodPlanningDay* TNodRessPTS::DayNode() const {
  return KindNumber() == kPtsKindPlanningQ ? NodCast<TNodPlanningDay>(PropertyNode(kPtsPropDayCmd))
                                           : nullptr;
}

// Copies the node's day into the point as hexadecimal text; PutDayInNode is the opposite
// direction.
void TNodRessPTS::TakeDayFromNode() {
  TNodPlanningDay* day = DayNode();
  TSharedPoint* point = Point();
  if (day == nullptr || point == nullptr || day->Profile() == nullptr) return;
  point->SetProp(kPtsPropDayCmd, DayProfileToHex(day->Profile()->Profile()));
}

void TNodRessPTS::PutDayInNode() {
  TNodPlanningDay* day = DayNode();
  TSharedPoint* point = Point();
  if (day == nullptr || point == nullptr || day->Profile() == nullptr) return;
  // Modes: field 1 of the names is mode 0, field 2 mode 1, each further
  // field one more mode.
  const std::string names = point->Prop(kPtsPropModeNames);
  // The periods are rebuilt only when the mode names differ from those last applied, while the
  // day's profile is copied on each call.
  if (names != day_modes_) {
    day_modes_ = names;
    day->ClearPeriods();
    for (int mode = 0; mode < 15; ++mode) {
      const std::string_view name = VepField(names, mode + 1);
      // Modes 0 and 1 are always given their text, even an empty one; later ones are added up to
      // the first empty or refused name. With "Off|On|Eco", Eco becomes mode 2 and the empty
      // fourth field ends the loop. Stopping there keeps mode numbers in step with field numbers.
      if (mode < 2) {
        day->SetPeriodText(mode, name);
      } else if (name.empty() || !day->AddOrRemovePeriod(name, true)) {
        break;
      }
    }
  }
  TDayProfile profile{};
  DayProfileFromText(point->Prop(kPtsPropDayCmd), profile);
  day->Profile()->SetProfile(profile);
}

void TNodRessPTS::Refresh() {
  TSharedPoint* point = Point();
  if (point == nullptr) return;
  PutDayInNode();
  // Set only on a difference, since a change of the node's value comes back through Changed to the
  // point's validity and switch.
  if (Enabled() != point->Valid()) SetBoolean(point->Valid());
  // The unit's label, unless an operator keeps the labels here. A node
  // named otherwise than its point and still without a title shows the
  // point's name.
  const bool untitled = !point_name_.empty() && Title().empty();
  const std::string& label = point->Title().empty() && untitled ? point->Name() : point->Title();
  // A local label setting protects an existing title, but a renamed node without one still
  // receives a label. The title is cut to kRessTitleMax characters.
  if (!label.empty() && label != shown_title_ && (!point->ParLocal() || untitled)) {
    shown_title_ = label;
    TVODRecord rec;
    MakeValueString(rec, std::string_view(shown_title_).substr(0, kRessTitleMax));
    TNodRess::SetProperty(kRessPropTitle, rec);
  }
  NotifyChildChange(kPtsPropStatus);
  NotifyChildChange(kPtsPropCmdPh);
  SyncCommandPins();
  if (const TPtsKind* kind = PtsKind(KindNumber())) {
    for (const TPtsProp& prop : kind->Props) {
      // Command pins are left out because SyncCommandPins has just set those that differed.
      if (!IsCommandPin(KindNumber(), &prop)) NotifyChildChange(prop.N);
    }
  }
}

// Builds the display text from the kind's main value and a remark on its status. Without a point
// it is the general "no value" text, with no remark.
std::string TNodRessPTS::ValueText() {
  TSharedPoint* point = Point();
  std::string text = point == nullptr ? std::string(kRessNoValueText) : std::string();
  if (point != nullptr) {
    const TPtsKind& kind = point->Kind();
    // The value: the first property of the kind that the unit fills.
    if (kind.Kind == kPtsKindDigital) {
      // Property 41 is the state, and its text is property 45 when it is not 0, otherwise 44.
      text = point->Prop(point->Number(41) != 0 ? 45 : 44);
    } else if (kind.Kind == kPtsKindPlanningQ) {
      // The period in force by its mode's name (mode n is field n + 1).
      const int index = int(point->Number(41));
      // Mode 2 reads the third name, field 3. From 128 on no name is looked up and the text stays
      // empty before the status remark.
      if (index < 128) {
        text = Lang(kTextPtsPeriod) + ": " + std::string(VepField(point->Prop(46), index + 1));
      }
    } else if (!kind.Props.empty()) {
      text = point->Prop(kind.Props.front().N);
    }
    // A value of "21.5" in status class 2 reads "21.5 (Manuel)" where the manual mode text is
    // "Manuel"; class 3 adds the error text and the status number instead.
    switch (PtsStatusClass(point->Status())) {
      case 2: text += " (" + std::string(GetLangText(kTextManualMode)) + ")"; break;
      case 3:
        text += " (" + std::string(GetLangText(kTextError)) + ":" + IntToText(point->Status()) + ")";
        break;
      default: break;
    }
  }
  return text;
}

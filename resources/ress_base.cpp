// TNodRess: properties, lifecycle and children. The witness, the alarm
// state and the journal events are in witness.cpp.
#include "resources/ress_base.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_folder.h"
#include "resources/ress_plugin_classes.h"
#include "resources/ress_view.h"
#include "resources/ress_info.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRess, TZoneResource)

void TNodRess::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdRessBase, kIconRess, kTextRessResources);
}

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;

// A child made by the resource after its create action (sprite, record
// table, point-exchange object): declared, numbered, and started when the
// resource already runs.
TNod* MakeNamedChild(TNod* owner, const TNodClass& cls, std::string_view name, int32_t index,
                     bool start) {
  TNod* child = owner->DeclareNamedChild(index, cls, kFlags, name);
  if (child != nullptr && start) child->ApplyAction(kActStart);
  return child;
}

// Direct children only. For a deeper node Changed keeps the index -1 and leaves the matter to the
// base class.
bool IsUnder(const TNod* node, const TNod* parent) {
  return node != nullptr && node->Parent() == parent;
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle

void TNodRess::Action(int action) {
  TNodVarBoolean::Action(action);
  switch (action) {
    case kActCreate: {
      wack_ = true;
      value_ = true;
      // -1 stands for "no number"; SetVNNumber releases a number only when it is 0 or more.
      vn_number_ = -1;
      vca_class_ = RessClass(TRessClassSlot::RecordTable);
      // Must come before the zone and group steps below: it sets zone_ and group_, and both steps
      // do nothing while these are null.
      DeclareBaseProperties();
      // True only for a resource created while the tree is being loaded; one added later begins
      // with false.
      walarm_ = Root() != nullptr && Root()->Loading();
      sprite_enabled_ = SpriteClass() != nullptr;
      if (zone_ != nullptr) zone_->SetTargetClass(TNodAttribZone::StaticClass());
      RewriteClassGroups();
      break;
    }
    case kActStart: {
      TNodFolderRessource* folder = TNodFolderRessource::Instance();
      // Keeps the outcome of Register, so that the stop action unregisters only a resource the
      // folder really took.
      registered_ = folder != nullptr && folder->Register(this);
      // A started resource makes no transition of its own.
      raw_witness_ = witness_;
      UpdateRunState(true);
      UpdateSpriteChild();
      LinkVCA();
      // Settles ptclass_ and the exchange object first; RefreshPTC further down works on whatever
      // object this leaves and does nothing without one.
      RebuildPTC();
      CallChanged(kRessPropClassNo);
      RefreshPTC();
      break;
    }
    case kActCycle:
      // A cycle that still arrives when the resource is not running takes it off the schedule
      // instead of doing any work.
      if (running_) {
        RunCycle();
      } else {
        SetScheduled(false);
      }
      break;
    case kActStop:
      if (registered_) {
        if (TNodFolderRessource* folder = TNodFolderRessource::Instance()) folder->Unregister(this);
        registered_ = false;
      }
      running_ = false;
      break;
    case kActRelease:
      if (TNodJrnl* jrnl = TNodJrnl::Instance()) jrnl->KillNodeEvents(this);
      // A freed resource gives its VumNet number back, so it can be used
      // again.
      SetVNNumber(-1);
      break;
    default:
      break;
  }
}

// Declares the children in a fixed order, with the table's rows filling the gaps between those
// made by hand. The pointers kept here (view_, fnct_, group_, zone_, info_) may be null, and
// ChildRemoved clears them when their node goes.
void TNodRess::DeclareBaseProperties() {
  if (const TNodClass* view = RessClass(TRessClassSlot::View)) {
    view_ = DeclareProperty(kRessPropView, *view, kFlags, kTextRessView);
  }
  fnct_ = DeclareProperty(kRessPropFnct, TNodFolder::StaticClass(), kFlags, kTextRessFnct);
  const TPropTable<TNodRess>& props = Props();
  props.Declare(*this, kRessPropTitle);
  group_ = NodCast<TNodPropAttribSet>(props.Declare(*this, kRessPropGroupSet));
  props.Declare(*this, kRessPropEquipmentNo);
  zone_ = NodCast<TNodAlias>(props.Declare(*this, kRessPropZoneAlias));
  props.Declare(*this, kRessPropClassNo, kRessPropJrnlZone);
  // Without a witness the pin, the delays, the flags and the mode are all left out, since they lie
  // in the range declared inside this block.
  if (!(options_ & kRessOptNoWitness)) {
    NodDeclarePin(this, kRessPropWitness, TNodPropIOOutVirtualDigital::StaticClass(),
                  kTextRessWitness, false, true, 1);
    props.Declare(*this, kRessPropWUpDelay, kRessPropWMode);
    if (options_ & kRessOptWMode) ClearWitnessModes();
  }
  NodDeclarePin(this, kRessPropStatusID, TNodPropIOOutVirtualAnalog::StaticClass(),
                kTextPropStatusID, true, false, 4);
  NodDeclarePin(this, kRessPropFault, TNodPropIOOutVirtualDigital::StaticClass(),
                kTextRessFault, true, false, 17);
  NodDeclarePin(this, kRessPropSynchro, TNodPropIOOutVirtualDigital::StaticClass(),
                kTextRessSynchro, true, false, 19);
  info_ = NodCast<TNodRessInfo>(props.Declare(*this, kRessPropInfo));
  props.Declare(*this, kRessPropSpriteEnabled, kRessPropVNVarLabel);
}

// The view, the function folder and the pins are declared by hand
// (DeclareBaseProperties) between the rows.
const TPropTable<TNodRess>& TNodRess::Props() {
  using P = TProps<TNodRess>;
  using T = TNodRess;
  using W = const TVODRecord&;
  using namespace virtual_prop_classes;
  // Evaluated for each object, so one shared table serves classes with and without the three
  // delays.
  constexpr auto with_delays = [](const T& n) { return !(n.options_ & kRessOptNoWitnessDelays); };
  static constexpr TPropRow<T> kRows[] = {
      P::String({kRessPropTitle, kVString, kFlags, kTextPropTitle}, &T::title_, kRessTitleMax)
          .WrittenBy([](T& n, int32_t index, W rec) {
            // The text is cut to kRessTitleMax before it is stored, so a longer title is shortened
            // and not refused.
            const std::string text = ValueAsText(rec);
            n.StoreString(index, std::string_view(text).substr(0, kRessTitleMax), n.title_,
                          kRessTitleMax);
            return true;
          }),
      P::Declared(
          {kRessPropGroupSet, &TNodPropAttribSetGroupe::StaticClass, kFlags, kTextPropGroup}),
      P::Short({kRessPropEquipmentNo, kVShort, kFlags, kTextPropEquipment}, &T::equipment_, -1,
               kRessVNMax),
      P::Declared({kRessPropZoneAlias, &TNodAlias::StaticClass, kFlags, kTextPropZone}),
      P::Short({kRessPropClassNo, kVShort, kFlags, kTextPropClass}, &T::class_, -1, 9),
      P::Small({kRessPropJrnl, kVSmall, kFlags, kTextPropJrnl}, &T::jrnl_, 0, 5),
      P::Small({kRessPropJrnlZone, kVSmall, kFlags, kTextRessJrnlZone}, &T::jrnl_zone_, 0, 2),
      P::Bool(PropByHand(kRessPropWitness), &T::witness_).ReadOnly(),
      P::Long({kRessPropWUpDelay, kVLong, kFlags, kTextRessWUpDelay}, &T::up_delay_, 0,
              kRessDelayMax)
          .OnlyIf(with_delays),
      P::Long({kRessPropWDownDelay, kVLong, kFlags, kTextRessWDownDelay}, &T::down_delay_, 0,
              kRessDelayMax)
          .OnlyIf(with_delays),
      P::Long({kRessPropWInterfDelay, kVLong, kFlags, kTextRessWInterfDelay}, &T::interf_delay_,
              0, kRessDelayMax)
          .OnlyIf(with_delays),
      P::Bool({kRessPropWAck, kVBool, kPropFlagsShown, kTextRessWAck}, &T::wack_).ReadOnly(),
      P::Bool({kRessPropWAlarm, kVBool, kFlags, kTextRessWAlarm}, &T::walarm_),
      P::Bool({kRessPropWGroup, kVBool, kFlags, kTextRessWGroup}, &T::wgroup_),
      P::Bool({kRessPropWZoneFlag, kVBool, kFlags, kTextPropWZone}, &T::wzone_),
      P::Bool({kRessPropWEquipment, kVBool, kFlags, kTextRessWEquipment}, &T::wequipment_),
      P::Bool({kRessPropWHZone, kVBool, kFlags, kTextRessWHZone}, &T::whzone_),
      P::Small({kRessPropWMode, kVSmall, kFlags, kTextRessWMode}, &T::wmode_, 0, 3)
          .OnlyIf([](const T& n) { return (n.options_ & kRessOptWMode) != 0; }),
      P::Computed(PropByHand(kRessPropStatusID),
                  [](T& n, TVODRecord& rec) {
                    MakeValueDouble(rec, n.status_);
                    return true;
                  }),
      P::Bool(PropByHand(kRessPropFault), &T::fault_).WrittenBy([](T& n, int32_t, W rec) {
        // Goes through SetFault and does not write fault_ directly, so a write to the property
        // takes the same path as a call from code.
        n.SetFault(ValueAsBoolean(rec));
        return true;
      }),
      P::Bool(PropByHand(kRessPropSynchro), &T::synchro_).WrittenBy([](T& n, int32_t, W rec) {
        n.SetSynchro(ValueAsBoolean(rec));
        return true;
      }),
      P::Declared({kRessPropInfo, &TNodRessInfo::StaticClass, kFlags, kTextPropInfo}),
      P::Bool({kRessPropSpriteEnabled, kVBool, kFlags, kTextRessSpriteEnabled},
              &T::sprite_enabled_)
          .Then(&T::UpdateSpriteChild),
      P::Bool({kRessPropVCAEnabled, kVBool, kFlags, kTextRessVCAEnabled}, &T::vca_enabled_)
          .Then(&T::LinkVCA),
      P::Long({kRessPropPTClass, kVLong, kFlags, kTextRessPTClass}, &T::ptclass_)
          .WrittenBy([](T& n, int32_t, W rec) {
            // SetPTClass also replaces the exchange object; storing the number alone would leave
            // the old object in place.
            n.SetPTClass(ValueAsLong(rec));
            return true;
          }),
      P::Computed({kRessPropVNVarLabel, kVString, kFlags, kTextRessVNVarLabel},
                  [](T& n, TVODRecord& rec) {
                    // A negative number reads as an empty text. Otherwise the label is "R" and the
                    // number padded to three places, so 123 reads as "R123".
                    MakeValueString(rec, n.vn_number_ < 0
                                             ? std::string()
                                             : "R" + IntToTextPadded(n.vn_number_, 3));
                    return true;
                  },
                  [](T& n, int32_t, W rec) {
                    // The reverse of the label: "R123" gives 123. A text without number characters
                    // gives -1, which returns the number held, and larger values are limited to
                    // kRessVNMax.
                    const std::string digits = StrKeepNumberChars(ValueAsText(rec));
                    n.SetVNNumber(digits.empty() ? -1
                                                 : ClampInt(TextToIntLoose(digits), -1, kRessVNMax));
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

// Clears the kept pointer of a child that goes away. UpdateSpriteChild, LinkVCA and RebuildPTC
// test their pointer for null right after DeleteChild and count on this to make the replacement. A
// further kept child needs its own line here.
void TNodRess::ChildRemoved(TNod* child) {
  TNodVarBoolean::ChildRemoved(child);
  if (child == view_) view_ = nullptr;
  if (child == fnct_) fnct_ = nullptr;
  if (child == group_) group_ = nullptr;
  if (child == zone_) zone_ = nullptr;
  if (child == info_) info_ = nullptr;
  if (child == sprite_) sprite_ = nullptr;
  if (child == vca_) vca_ = nullptr;
  if (child == ptc_) ptc_ = nullptr;
}

// ---------------------------------------------------------------------------
// Captions and properties

std::string TNodRess::GetCaption() const {
  if (!title_.empty()) return title_;
  return GetName().Str();
}

TNod* TNodRess::CaptionNode() const { return PropertyNode(kRessPropTitle); }

std::string TNodRess::PropertyCaption(int32_t index) const {
  // Index 0, negative indexes and properties that were not declared get the caption of the base
  // class.
  TNod* property = index > 0 ? PropertyNode(index) : nullptr;
  if (property == nullptr) return TNodVarBoolean::PropertyCaption(index);
  return GetCaption() + "." + property->GetName().Str();
}

std::string TNodRess::ZoneName() const {
  TNodAttribZone* zone = Zone();
  return zone != nullptr ? zone->FullPath() : std::string();
}

bool TNodRess::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty answer means that the table does not serve this index, and only then is the base
  // class asked. A served "false" is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodRess::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

// Gives up the old number before claiming the new one, so a refused claim ends with no number and
// not with the old one. Holding 5 and asking for 7 when 7 is taken, the resource releases 5 and
// ends at -1. Without a folder no number can be claimed.
void TNodRess::SetVNNumber(int32_t number) {
  if (number == vn_number_) return;
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder != nullptr && vn_number_ >= 0) folder->ReleaseVNNumber(this, vn_number_);
  if (number >= 0 && (folder == nullptr || !folder->ClaimVNNumber(this, number))) number = -1;
  // Needed a second time because a refused claim has turned the number into -1: a resource that
  // had none before has not changed and notifies nobody.
  if (number == vn_number_) return;
  vn_number_ = int16_t(number);
  NotifyChildChange(kRessPropVNVarLabel);
}

// Sorts a change by its source: 0 for the resource itself, the property index for a direct child,
// -1 for other nodes. The cases handled here do not reach the base class; everything else does.
void TNodRess::Changed(TNod* node) {
  int32_t index = -1;
  if (node == this) {
    index = 0;
  } else if (IsUnder(node, this)) {
    index = node->PropertyIndex();
  }
  switch (index) {
    case 0:
    case kRessPropEquipmentNo:
      UpdateRunState(false);
      break;
    case kRessPropTitle: {
      if (vca_ != nullptr) vca_->ResetCounters();
      if (ptc_ != nullptr) ptc_->MarkChanged();
      break;
    }
    case kRessPropClassNo:
      RewriteClassGroups();
      break;
    default:
      TNodVarBoolean::Changed(node);
      break;
  }
}

void TNodRess::AfterCopy(TNod* from) {
  TNodVarBoolean::AfterCopy(from);
  auto* source = NodCast<TNodRess>(from);
  if (source == nullptr) return;
  // A copy of "Pump" is titled "Pump+". A title that already has kRessTitleMax characters stays
  // the same, since the cut drops the plus sign.
  const std::string title = source->title_ + "+";
  StoreString(kRessPropTitle, std::string_view(title).substr(0, kRessTitleMax), title_,
              kRessTitleMax);
  MoveAfter(source);
  RefreshCommands();
}

bool TNodRess::InfoLink(std::string& label, std::string& link) {
  if (info_ == nullptr) return false;
  return info_->InfoLink(label, link);
}

// ---------------------------------------------------------------------------
// Groups, class and zone

void TNodRess::GetGroupSet(TAttribSet& out) const {
  // Without the group property the set is empty, so below level 3 nobody may view or command the
  // resource.
  if (group_ == nullptr) {
    AttribSetClear(out);
    return;
  }
  group_->GetSet(out);
}

// The class is also kept as a member of the group set. All members of the class range are taken
// out and the current one is put in, so at most one remains: class 3 leaves kAttribClassGroupFirst
// + 3, class -1 leaves none. Groups outside the range are not touched.
void TNodRess::RewriteClassGroups() {
  if (group_ == nullptr) return;
  TAttribSet set = group_->RawSet();
  for (int32_t m = kAttribClassGroupFirst; m <= kAttribClassGroupLast; ++m) {
    AttribSetInclude(set, m, false);
  }
  if (class_ >= 0) AttribSetInclude(set, kAttribClassGroupFirst + class_, true);
  group_->StoreSet(set);
}

// The opposite direction of RewriteClassGroups: derives the class from the group set. With several
// class members the lowest wins, and with none, or without a group property, the class becomes -1.
void TNodRess::GroupSetToClass() {
  int16_t found = -1;
  if (group_ != nullptr) {
    const TAttribSet& set = group_->RawSet();
    for (int32_t m = kAttribClassGroupFirst; m <= kAttribClassGroupLast; ++m) {
      if (AttribSetHas(set, m)) {
        found = int16_t(m - kAttribClassGroupFirst);
        break;
      }
    }
  }
  // A running resource is left to Changed, whose class case rewrites the groups. In any other
  // state this is done here, so that surplus class members disappear as well.
  if (StoreShort(kRessPropClassNo, found, class_) && State() != kNodRunning) {
    RewriteClassGroups();
  }
}

// Null when there is no alias, when the alias has no target, or when the target is not a zone;
// callers must test for it.
TNodAttribZone* TNodRess::Zone() const {
  if (zone_ == nullptr) return nullptr;
  return NodCast<TNodAttribZone>(zone_->Target());
}

bool TNodRess::ZoneInService() const {
  TNodAttribZone* zone = Zone();
  // A resource without a zone counts as being in service.
  return zone == nullptr || zone->InService();
}

// From level 3 on the groups and even the user do not matter. Below that a user is required, and
// one group shared by the user's view groups and the resource is enough.
bool TNodRess::MayView(int32_t level, TNodUser* user) {
  if (level >= 3) return true;
  if (user == nullptr) return false;
  TAttribSet view;
  TAttribSet mine;
  user->GetViewGroups(view);
  GetGroupSet(mine);
  return AttribSetOverlaps(view, mine);
}

bool TNodRess::MayCommand(int32_t level, TNodUser* user) {
  if (level >= 3) return true;
  // Level 1 cannot command even with matching command groups; only level 2 goes on to the
  // comparison.
  if (level != 2 || user == nullptr) return false;
  TAttribSet cmd;
  TAttribSet mine;
  user->GetCmdGroups(cmd);
  GetGroupSet(mine);
  return AttribSetOverlaps(cmd, mine);
}

TNod* TNodRess::ResourceSynoptic() const {
  if (info_ == nullptr) return nullptr;
  TNodAlias* syn = info_->SynAlias();
  return syn != nullptr ? syn->Target() : nullptr;
}

// ---------------------------------------------------------------------------
// Class operations with a base behaviour

void TNodRess::SetSynchro(bool flag) { StoreBoolean(kRessPropSynchro, flag, synchro_); }

// The base accepts the state class alone, and without commands. RebuildPTC asks this before it
// makes an object, so a derived class has to override it to allow other exchange classes.
bool TNodRess::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  commandable = false;
  return class_id == kClassIdPTCState;
}

void TNodRess::FillIconRecord(TRessIconRecord& out) {
  const TNodDescriptor& d = Class().Descriptor();
  out = TRessIconRecord{};
  out.ClassIcon = d.Icon;
  out.LabelId = d.Label;
  out.ClassId = ClassID();
}

void TNodRess::IconRecord(TRessIconRecord& out) {
  // The fill comes first because it resets the whole record and would wipe out any adjustment made
  // earlier.
  FillIconRecord(out);
  AdjustIconRecord(out);
}

uint32_t TNodRess::IconId() {
  TRessIconRecord rec;
  IconRecord(rec);
  return rec.Picture;
}

std::string TNodRess::ValueText16() {
  std::string text = StatusValueText();
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x80) continue;
    // The case is noted before the accent is removed and restored afterwards, so that É ends as E
    // and é as e. Characters below 0x80 pass unchanged.
    const bool upper = CharLower1252(c) != c;
    c = upper ? CharUpper1252(CharBase1252(c)) : CharBase1252(c);
  }
  return StrPadRight(text, 16);
}

std::string TNodRess::StatusLetter(int mode) {
  // Mode 1 looks at the witness alone. Any other mode gives the active character, a tab and the
  // value text of ValueText16.
  if (mode == 1) return witness_ ? "A" : "I";
  std::string text(1, ActiveChar());
  text += '\t';
  text += ValueText16();
  return text;
}

bool TNodRess::TraceSettings(TRessTraceSettings& out) {
  out = TRessTraceSettings{};
  out.Kind = 2;
  return false;
}

// Reads the pin that belongs to an input name and returns 0 on success, 2 on failure. The record
// is cleared first, so after a missing table or pin it holds no value from an earlier call.
int TNodRess::DeclareVCAInput(std::string_view name, TVODRecord& rec) {
  ClearVODRecord(rec);
  if (!vca_enabled_ || vca_ == nullptr) return 2;
  // Pins carry a leading underscore: "Temp" is looked up as "_Temp". The second cut is needed
  // because the underscore makes a name of full length one character too long.
  const std::string pin_name = "_" + std::string(name.substr(0, kVODNameMax));
  TNod* pin = ChildByName(std::string_view(pin_name).substr(0, kVODNameMax));
  if (pin == nullptr || !pin->GetValue(rec)) return 2;
  return 0;
}

void TNodRess::RefreshCommands() {
  if (ptc_ != nullptr) ptc_->ForgetSent();
  if (vca_ != nullptr) vca_->ResetTransfer();
}

// ---------------------------------------------------------------------------
// Children made on demand

void TNodRess::UpdateSpriteChild() {
  const TNodClass* cls = SpriteClass();
  if (sprite_enabled_ && cls != nullptr && cls->InheritsFrom(TRessSprite::StaticClass())) {
    // An object of another class is deleted first; ChildRemoved then sets sprite_ to null and the
    // next test makes the right one. An object that already fits is kept.
    if (sprite_ != nullptr && !sprite_->IsA(*cls)) DeleteChild(sprite_);
    if (sprite_ == nullptr) {
      sprite_ = NodCast<TRessSprite>(
          MakeNamedChild(this, *cls, "Sprite", kRessPropSprite, State() == kNodRunning));
    }
  } else if (sprite_ != nullptr) {
    DeleteChild(sprite_);
  }
}

// Brings the record table in line with the switch, the option and the class. If all three allow
// it, a table of the right class is kept or made; otherwise any table is deleted.
void TNodRess::LinkVCA() {
  if (vca_enabled_ && (options_ & kRessOptVCA) && vca_class_ != nullptr &&
      vca_class_->InheritsFrom(TRessRecordTable::StaticClass())) {
    if (vca_ != nullptr && !vca_->IsA(*vca_class_)) DeleteChild(vca_);
    if (vca_ == nullptr) {
      // While the tree is still loading the table is made and linked but not started here.
      const bool start = State() == kNodRunning && !(Root() != nullptr && Root()->Loading());
      vca_ = NodCast<TRessRecordTable>(MakeNamedChild(this, *vca_class_, "VCA", kRessPropVCA, false));
      if (vca_ == nullptr) return;
      // The table is made with start off because its fields have to exist before the start action
      // runs; linking comes last.
      SetupVCAFields();
      if (start) vca_->ApplyAction(kActStart);
      vca_->Link(this, (options_ & kRessOptVCALinkFlag) != 0);
    }
    return;
  }
  // The switch is on but the option or a fitting class is lacking, so it is turned off again and
  // the change is announced.
  if (vca_enabled_) {
    vca_enabled_ = false;
    NotifyChildChange(kRessPropVCAEnabled);
  }
  if (vca_ != nullptr) DeleteChild(vca_);
}

void TNodRess::SetPTClass(int32_t class_id) {
  // The old value is needed after RebuildPTC, which resets a refused class to 0. Going from 0 to a
  // refused class ends at 0 again, so nothing is announced; going from the state class to a
  // refused one ends at 0 and is announced.
  const int32_t before = ptclass_;
  if (class_id == ptclass_) return;
  ptclass_ = class_id;
  RebuildPTC();
  if (ptclass_ == before) return;
  NotifyChildChange(kRessPropPTClass);
  RefreshPTC();
}

void TNodRess::RebuildPTC() {
  // The state class and 0 (no exchange) need no consent. Any other class the resource does not
  // accept falls back to 0, and its object is deleted.
  if (ptclass_ != kClassIdPTCState && ptclass_ != 0) {
    bool commandable = false;
    if (!AcceptsPTClass(ptclass_, commandable)) {
      if (ptc_ != nullptr) DeleteChild(ptc_);
      ptclass_ = 0;
    }
  }
  if (ptc_ != nullptr && ptc_->ClassID() != ptclass_) DeleteChild(ptc_);
  if (ptc_ != nullptr || ptclass_ == 0) return;
  // If no class is found for the number, ptclass_ keeps its value without an object, and a later
  // call tries again. The other methods therefore test ptc_ and not ptclass_.
  const TNodClass* cls = RessClassById(ptclass_, TRessPointExchange::StaticClass());
  if (cls == nullptr) return;
  ptc_ = NodCast<TRessPointExchange>(
      MakeNamedChild(this, *cls, "PT", kRessPropPT, State() == kNodRunning));
}

void TNodRess::RefreshPTC() {
  if (ptc_ == nullptr) return;
  // The state object is only marked, as RefreshPTCIfDue passes it the values later. Other classes
  // are set up by the resource's own CreatePTC.
  if (ptc_->ClassID() == kClassIdPTCState) {
    ptc_->MarkChanged();
    return;
  }
  CreatePTC();
}

void TNodRess::PTCNoteEvent(uint32_t time) {
  if (ptc_ != nullptr) ptc_->NoteEvent(time);
}

void TNodRess::RefreshPTCIfDue() {
  if (ptc_ == nullptr) return;
  // Nothing is refreshed in the first kRessPTCRefreshSecs of uptime. After that, a refresh at
  // second 100 with a delay of 10 sets the next to 110, and the call at 110 already passes.
  const int32_t now = UptimeSecs();
  // Due once the delay the last refresh gave has passed: every 10 s, not 11.
  if (now <= kRessPTCRefreshSecs || next_ptc_refresh_ > now) return;
  if (ptc_->ClassID() == kClassIdPTCState) {
    ptc_->UpdateState(CommandKind(), witness_, fault_, StatusValueText());
    next_ptc_refresh_ = now + kRessPTCRefreshSecs;
    return;
  }
  // The value PTCKind returns is used as the number of seconds until it is called again, so each
  // class sets its own pace.
  next_ptc_refresh_ = now + PTCKind();
}

// ---------------------------------------------------------------------------
// Node queries

void RessMadeByRequest(THTMLBuffer& page, TNod* made) {
  // Begins with the made node itself and goes on through the tree from there, so resources inside
  // a made folder are reached too. A null node ends the loop at once.
  for (TNod* n = made; n != nullptr; n = n->NextInTree(made, false))
    if (auto* resource = NodCast<TNodRess>(n)) resource->HtmlMadeByRequest(page);
}

// Builds the form that ParseNodeQuery takes apart: path, '?', number, '&', text, such as
// "path?12&Pump". The result is limited to kVODPathMax by cutting the end, so the text is
// shortened first. A null node gives an empty query.
std::string BuildNodeQuery(TNod* node, int32_t number, std::string_view text) {
  if (node == nullptr) return {};
  std::string query = node->PrefixedWebPath();
  query += '?';
  query += IntToText(number);
  query += '&';
  query.append(text);
  if (query.size() > kVODPathMax) query.resize(kVODPathMax);
  return query;
}

bool ParseNodeQuery(TNod* root, std::string_view text, TNodRess*& resource, int32_t& number,
                    std::string& label) {
  // The outputs are set before the first test, so a failed call leaves a null resource, the number
  // 999 and an empty label, never values from the caller.
  resource = nullptr;
  number = 999;
  label.clear();
  if (root == nullptr) return false;
  const size_t mark = text.find('?');
  // Without a '?' mark is npos, and substr then takes the whole text as the path.
  const std::string path = UrlToNodPath(text.substr(0, mark));
  resource = NodCast<TNodRess>(root->FindByPath(path));
  if (resource == nullptr) return false;
  if (mark != std::string_view::npos) {
    const std::string_view query = text.substr(mark + 1);
    // "?12&Pump" gives 12 and "Pump". The number is held between 0 and kRessVNMax, so a query
    // cannot yield -1.
    number = ClampInt(TextToIntLoose(StrField(query, 1, '&')), 0, kRessVNMax);
    label = StrLeft(StrField(query, 2, '&'), int(kRessTitleMax));
  } else {
    // A bare path takes both values from the resource itself; here the number can be -1 when the
    // resource has none.
    number = resource->VNNumber();
    label = resource->GetCaption();
  }
  return true;
}

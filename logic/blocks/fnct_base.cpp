/*
 * Gives function blocks their shared create and start behaviour, pins and picture record. A
 * property read or write is offered first to the class's own table and goes to the parent class
 * when no row serves it. In the dynamic family a write to InCount ends in SetInputCount, which
 * declares or frees pins and keeps them in dyn_pins_, the array the lookups read. Overrides of
 * Action run the parent's action first, because it sets defaults that the derived class then
 * replaces.
 */
#include "logic/blocks/fnct_base.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "tree/core/root.h"

BRIXY_NOD_CLASS_DEFINE(TNodFnct, TRessFunctionBlock)
BRIXY_NOD_CLASS_DEFINE(TNodFnctDynIO, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctNil, TNodFnct)

void FnctDescribe(TNodDescriptor& d, int32_t class_id) {
  const TFnctCatalogueRow* row = FnctCatalogueRow(class_id);
  NodDescribeEx(d, kVtNone, class_id, row != nullptr ? row->Icon : kIconFnct,
                row != nullptr ? row->Label : 0);
}

int32_t FnctClockField(const TNod& node, int base) {
  TNodRoot* root = node.Root();
  if (root == nullptr) return -1;
  root->RefreshClock();
  const TDateRec& now = root->LocalDate();
  switch (base) {
    case 0: return now.second;
    case 1: return now.minute;
    case 2: return now.hour;
    case 3: return now.day;
    default: return -1;
  }
}

// ---------------------------------------------------------------------------
// TNodFnct

void TNodFnct::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtNone, kClassIdFnct, kIconFnct, kTextFnctLabelFunctions);
}

namespace {

// Not owned, and read by Action on create alone: a block made before the class is set has no View
// child, and setting it later adds none to existing blocks.
const TNodClass* g_view_class = nullptr;

}  // namespace

void SetFnctViewClass(const TNodClass* cls) { g_view_class = cls; }
const TNodClass* FnctViewClass() { return g_view_class; }

void TNodFnct::Action(int action) {
  TNodMajor::Action(action);
  if (action == kActCreate && g_view_class != nullptr)
    DeclareProperty(1, *g_view_class, kPropFlagsStored, kTextFnctView);
  if (action == kActStart) Compute();
}

std::string TNodFnct::GetCaption() const {
  return std::string(GetName().View().substr(0, kNodCaptionMax));
}

std::string TNodFnct::PropertyCaption(int32_t index) const {
  TNod* property = PropertyNode(index);
  if (property == nullptr) return "?";
  std::string text(GetName().View());
  text += '.';
  text += property->GetName().View();
  // The cut falls on the joined text, so a 36-character block name leaves room for the dot and two
  // characters of the property's name.
  if (text.size() > 39) text.resize(39);
  return text;
}

void TNodFnct::IconRecord(TFnctIconRecord& rec) const {
  const TFnctCatalogueRow* row = FnctCatalogueRow(ClassID());
  rec.Icon = IconID();
  rec.BoxPicture = row != nullptr ? row->Box : rec.Icon;
  rec.FramePicture = kPictureFnctFrame;
  rec.BackgroundPicture = kPictureFnctBackground;
  rec.Width = 4;
  rec.Height = 3;
  rec.Label = LabelID();
  rec.ClassId = ClassID();
  rec.Family = row != nullptr ? row->Family : 0;
}

TNodPropIO* TNodFnct::DeclarePin(int32_t index, const TNodClass& cls, int16_t row) {
  return NodDeclarePinNamed(this, index, cls, PropertyName(index).View(), false, true, row);
}

// ---------------------------------------------------------------------------
// TNodFnctDynIO

void TNodFnctDynIO::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    // While this is null SetInputCount does nothing. A family makes its own choices after this
    // action returns; made earlier, they would be overwritten by these defaults.
    dyn_class_ = nullptr;
    dyn_min_ = 2;
    show_count_buttons_ = 1;
    dyn_row_base_ = 2;
    dyn_name_id_ = kTextFnctIn;
    add_hint_id_ = kTextFnctAddInput;
    remove_hint_id_ = kTextFnctRemoveInput;
    DeclareProperty(kPropInCount, TNodPropVirtualShort::StaticClass(), kFnctParamFlags, 0);
  }
}

// The input count is declared by the create action (its class is a virtual
// short); setting it declares or frees the dynamic inputs.
const TPropTable<TNodFnctDynIO>& TNodFnctDynIO::Props() {
  using P = TProps<TNodFnctDynIO>;
  static constexpr P::Row kRows[] = {
      P::Computed(
           PropByHand(kPropInCount),
           [](TNodFnctDynIO& b, TVODRecord& rec) {
             MakeValueShort(rec, b.dyn_count_);
             return true;
           },
           [](TNodFnctDynIO& b, int32_t, const TVODRecord& rec) {
             // A request that clamps to the present count sends no notice: at 8 pins, writing 20
             // changes nothing.
             const int before = b.dyn_count_;
             b.SetInputCount(ValueAsShort(rec));
             if (b.dyn_count_ != before) b.NotifyChildChange(kPropInCount);
             return true;
           })
          .Named("InCount"),
  };
  static constexpr TPropTable<TNodFnctDynIO> kTable(kRows);
  return kTable;
}

BRIXY_FNCT_NAMES(TNodFnctDynIO, TNodFnct)

std::string TNodFnctDynIO::InputName(int i) const {
  std::string name(dyn_name_.empty() ? GetDictText(dyn_name_id_) : dyn_name_);
  name += std::to_string(i);
  if (name.size() > 19) name.resize(19);
  return name;
}

void TNodFnctDynIO::SetInputCount(int n) {
  if (dyn_class_ == nullptr) return;
  // Clamping comes before the narrowing to int8_t, so a large n cannot wrap: with a minimum of 2,
  // 20 gives 8 and 0 gives 2.
  dyn_count_ = int8_t(std::clamp(n, int(dyn_min_), kDynMax));
  // All eight slots are visited, whatever the old count was. Pins that stay keep their node, and a
  // slot emptied from outside is filled again. With first index 4 and row base 2, pin 3 gets index
  // 6 and row 6.
  for (int i = 1; i <= kDynMax; ++i) {
    TNodPropIO*& slot = dyn_pins_[size_t(i - 1)];
    if (i <= dyn_count_ && slot == nullptr) {
      slot = NodDeclarePinNamed(this, dyn_first_index_ + i - 1, *dyn_class_, InputName(i), false,
                                true, int16_t(dyn_row_base_ + 2 * (i - 1)));
    } else if (i > dyn_count_ && slot != nullptr) {
      TNod* pin = slot;
      // Cleared before the free, so code that runs during it finds an empty slot and not a dying
      // pin.
      slot = nullptr;
      TNod::Free(pin);
    }
  }
}

TNodPropIO* TNodFnctDynIO::InputByIndex(int i) const {
  // Even within the count the slot can be null after a pin was freed from outside, so callers must
  // test the result.
  if (i < 1 || i > dyn_count_) return nullptr;
  return dyn_pins_[size_t(i - 1)];
}

int TNodFnctDynIO::DynPinNumber(const TNod* node) const {
  for (int i = 0; i < kDynMax; ++i) {
    // Without the null test a null node would match the first empty slot.
    if (dyn_pins_[size_t(i)] != nullptr && dyn_pins_[size_t(i)] == node) return i + 1;
  }
  return 0;
}

void TNodFnctDynIO::ChildRemoved(TNod* child) {
  // A pin freed from outside (a page's KILL) leaves no dangling slot.
  for (TNodPropIO*& slot : dyn_pins_) {
    // dyn_count_ stays as it was, so setting the same count again declares the missing pin.
    if (slot == child) slot = nullptr;
  }
  TNodFnct::ChildRemoved(child);
}

bool TNodFnctDynIO::GetProperty(int32_t index, TVODRecord& rec) {
  // An engaged result means a row handled the index, even if the answer in it is false; only an
  // empty one passes to the parent.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctDynIO::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

// ---------------------------------------------------------------------------
// TNodFnctNil

void TNodFnctNil::Describe(TNodDescriptor& d) { FnctDescribe(d, kClassIdFnctNil); }

const TPropTable<TNodFnctNil>& TNodFnctNil::Props() {
  using P = TProps<TNodFnctNil>;
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kPropIn)).Named("In"),
      // The last text passed on, served on the output pin.
      P::String(PropByHand(kPropOut), &TNodFnctNil::last_text_, 255).Named("Out"),
  };
  static constexpr TPropTable<TNodFnctNil> kTable(kRows);
  return kTable;
}

BRIXY_FNCT_NAMES(TNodFnctNil, TNodFnct)

void TNodFnctNil::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    DeclarePin(kPropIn, TNodPropIOInString::StaticClass(), 1);
    DeclarePin(kPropOut, TNodPropIOOutVirtualDigital::StaticClass(), 1);
  }
}

void TNodFnctNil::IconRecord(TFnctIconRecord& rec) const {
  TNodFnct::IconRecord(rec);
  rec.BoxPicture = kPictureFnctNilBox;
  rec.Family = kTextFnctFamOthers;
}

void TNodFnctNil::Compute() {
  auto* in = NodCast<TNodPropIOInString>(PropertyNode(kPropIn));
  if (in == nullptr) return;
  // Comparison with last_text_ lets a repeated text pass without a notice, and 255 matches the
  // limit of the Out row in the table.
  StoreString(kPropOut, in->Value(), last_text_, 255);
}

bool TNodFnctNil::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFnct::GetProperty(index, rec);
}

bool TNodFnctNil::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFnct::SetProperty(index, rec);
}

// Property declaration and typed value access.
#include <algorithm>
#include <utility>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/class_registry.h"
#include "tree/core/node.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"

namespace {

// Dates in property texts are read in this format.
constexpr int kPropertyDateFormat = 8;

// An id of 0 falls back to the owner's own name for the index. Declaring and finding both build
// the name here, so a redeclaration with the same id compares equal to its child's name.
TNodName DeclaredName(const TNod* owner, int32_t index, uint32_t text_id) {
  return text_id != 0 ? TNodName(GetDictText(text_id)) : owner->PropertyName(index);
}

// The typed accessors. A read that finds no value (or no property) gives the
// value-initialised result: false, 0, an empty text or nil.
template <auto Convert>
auto ReadValue(TNod* node) -> decltype(Convert(std::declval<const TVODRecord&>())) {
  // Convert runs only on a record that GetValue has filled. The empty result cannot be told from a
  // stored false, 0 or empty text.
  TVODRecord rec;
  if (!node->GetValue(rec)) return {};
  return Convert(rec);
}

template <auto Make, class T>
bool WriteValue(TNod* node, T value) {
  TVODRecord rec;
  Make(rec, value);
  return node->SetValue(rec);
}

template <auto Read>
auto ReadChild(const TNod* owner, int32_t index) -> decltype((std::declval<TNod&>().*Read)()) {
  TNod* p = owner->PropertyNode(index);
  if (p == nullptr) return {};
  return (p->*Read)();
}

template <auto Write, class T>
bool WriteChild(const TNod* owner, int32_t index, T value) {
  TNod* p = owner->PropertyNode(index);
  return p != nullptr && (p->*Write)(value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Declaration and lookup

TNod* TNod::DeclareProperty(int32_t index, const TNodClass& cls, uint8_t flags, uint32_t text_id) {
  // The base class is refused: any child would pass the IsA test below, so a stale one could not
  // be recognised by its class.
  if (&cls == &TNod::StaticClass()) return nullptr;
  const TNodName name = DeclaredName(this, index, text_id);
  // A child that holds the index with another class or name is stale.
  for (TNod* c = first_child_; c != nullptr;) {
    // Only children with this index are looked at. One that still fits in class and name stays and
    // keeps its value; when index 3 changes from a long to a text class, the old child is freed
    // before the new one is added.
    if (c->property_index_ == index && (!c->IsA(cls) || c->GetName().View() != name.View())) {
      c = FreeAndNext(c);
    } else {
      c = c->NextSibling();
    }
  }
  // Must come before AddChild: it sets the creation mark for the child made next, and declared
  // children are expected to carry -1.
  root_->pending_mark_ = -1;
  // For an unchanged declaration this gives back the child that stayed, not a second one. It gives
  // nil when the name is held by a child of another class.
  TNod* child = AddChild(cls, name.View(), false);
  if (child == nullptr) return nullptr;
  // Index and flags are written on a kept child too, so a redeclaration can change the flag byte
  // without losing the value.
  child->property_index_ = index;
  child->flags_ = flags;
  if (auto* property = NodCast<TNodProperty>(child)) {
    property->SetNameTextId(text_id);
    // Declared after the create action: it starts at once.
    if (state_ != kNodBuilt) child->ApplyAction(kActStart);
  }
  return child;
}

TNod* TNod::DeclarePropertyAndUnit(int32_t index, const TNodClass& cls, int32_t unit,
                                   uint8_t flags, uint32_t text_id) {
  // On an owner past the built state the property may already have been started when its unit is
  // set, so its start action cannot rely on the unit.
  TNod* property = DeclareProperty(index, cls, flags, text_id);
  if (property != nullptr) property->unit_code_ = unit;
  return property;
}

// Declares the rows in order and returns the outcome of the last one only. A row that fails in the
// middle goes unreported, and a failing last row gives nil although earlier rows were declared.
TNod* TNod::DeclarePropertyTable(const TNodPropertyEntry* entries, size_t count) {
  TNod* last = nullptr;
  if (entries == nullptr) return nullptr;
  count = std::min(count, kPropertyTableMax);
  for (size_t i = 0; i < count; ++i) {
    const TNodPropertyEntry& e = entries[i];
    last = DeclareProperty(e.Index, NodClassByID(e.ClassId), e.Flags, e.TextId);
  }
  return last;
}

// Takes the name as given instead of from the dictionary. Unlike DeclareProperty it removes no
// stale child with the same index, sets no text id and starts nothing.
TNod* TNod::DeclareNamedChild(int32_t index, const TNodClass& cls, uint8_t flags,
                              std::string_view name) {
  if (name.empty()) return nullptr;
  root_->pending_mark_ = -1;
  TNod* child = AddChild(cls, name, false);
  if (child == nullptr) return nullptr;
  child->property_index_ = index;
  child->flags_ = flags;
  return child;
}

TNod* TNod::FindDeclaredProperty(int32_t index, const TNodClass& cls, uint32_t text_id) const {
  const TNodName name = DeclaredName(this, index, text_id);
  // Index 0 means the node itself, and its name is not compared. If the class does not fit, the
  // search goes on among children whose index is 0.
  if (index == 0 && IsA(cls)) return const_cast<TNod*>(this);
  for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
    if (c->property_index_ == index && c->IsA(cls) && c->GetName().View() == name.View()) {
      return c;
    }
  }
  return nullptr;
}

// Resolves the index for the child accessors, Put and Store methods: 0 is the node itself, a
// negative or unused index gives nil.
TNod* TNod::PropertyNode(int32_t index) const {
  if (index == 0) return const_cast<TNod*>(this);
  if (index < 0 || first_child_ == nullptr) return nullptr;
  // Declared properties usually stand at the position of their number.
  TNod* at = ChildAt(index);
  // The position is only a guess, since undeclared or deleted children shift it. After a wrong
  // guess the scan below finds the child by its index.
  if (at != nullptr && at->property_index_ == index) return at;
  for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
    if (c->property_index_ == index) return c;
  }
  return nullptr;
}

TNod* TNod::PropertyNodeOfClass(int32_t index, const TNodClass& cls) const {
  if (index == 0) return IsA(cls) ? const_cast<TNod*>(this) : nullptr;
  if (index < 0 || first_child_ == nullptr) return nullptr;
  TNod* at = ChildAt(index);
  if (at != nullptr && at->property_index_ == index && at->IsA(cls)) return at;
  // A child at the guessed position with the wrong class does not end the search; another with the
  // same index may still fit.
  for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
    if (c->property_index_ == index && c->IsA(cls)) return c;
  }
  return nullptr;
}

bool TNod::DeleteProperty(int32_t index, const TNodClass& cls) {
  TNod* property = PropertyNodeOfClass(index, cls);
  // Index 0 resolves to this node, which must not go to DeleteChild as its own child.
  if (property == nullptr || property == this) return false;
  return DeleteChild(property);
}

// Runs the Changed hook directly, without NotifyChange. A positive index reports that property, if
// it exists; 0 and negative values report the node itself.
void TNod::CallChanged(int32_t index) {
  if (index > 0) {
    if (TNod* property = PropertyNode(index)) Changed(property);
    return;
  }
  const int32_t own = property_index_;
  // During the call the node shows index 0, which stands for the node itself, even if it is a
  // property of its parent. Its own index must be put back, or the parent could no longer find it
  // by number.
  property_index_ = 0;
  Changed(this);
  property_index_ = own;
}

bool TNod::NotifyChildChange(int32_t index) {
  TNod* property = PropertyNode(index);
  return property != nullptr && property->NotifyChange();
}

// With the flag off, SetValueIfSettable refuses writes and a save skips the value, while
// GetValueIfReadable still works outside a save. The switch itself is not announced.
void TNod::SetValueSettable(int32_t index, bool on) {
  TNod* property = PropertyNode(index);
  if (property == nullptr) return;
  if (on) {
    property->flags_ |= kNodSettable;
  } else {
    property->flags_ &= uint8_t(~kNodSettable);
  }
}

// ---------------------------------------------------------------------------
// Guarded and typed access

bool TNod::GetValueIfReadable(TVODRecord& rec) {
  // A save writes only the values it can restore.
  if (!IsReadable() || (root_->Saving() && !IsSettable())) return false;
  // The typed As accessors call GetValue without this guard; code that must respect the flags has
  // to come through here.
  return GetValue(rec);
}

bool TNod::SetValueIfSettable(const TVODRecord& rec) { return IsSettable() && SetValue(rec); }

// The converter takes whatever kind of value the node gives, so accessor and stored type may
// differ: a node holding the text 2,5 reads as the long 2.
bool TNod::AsBoolean() { return ReadValue<ValueAsBoolean>(this); }
int8_t TNod::AsSmall() { return ReadValue<ValueAsSmall>(this); }
int16_t TNod::AsShort() { return ReadValue<ValueAsShort>(this); }
int32_t TNod::AsLong() { return ReadValue<ValueAsLong>(this); }
float TNod::AsSingle() { return ReadValue<ValueAsSingle>(this); }
double TNod::AsDouble() { return ReadValue<ValueAsDouble>(this); }
std::string TNod::AsText() { return ReadValue<ValueAsText>(this); }
TBuffer* TNod::AsBLOB() { return ReadValue<ValueAsBLOB>(this); }

bool TNod::SetBoolean(bool value) { return WriteValue<MakeValueBoolean>(this, value); }
bool TNod::SetSmall(int8_t value) { return WriteValue<MakeValueSmall>(this, value); }
bool TNod::SetShort(int16_t value) { return WriteValue<MakeValueShort>(this, value); }
bool TNod::SetLong(int32_t value) { return WriteValue<MakeValueLong>(this, value); }
bool TNod::SetDouble(double value) { return WriteValue<MakeValueDouble>(this, value); }
bool TNod::SetText(std::string_view value) { return WriteValue<MakeValueString>(this, value); }
bool TNod::SetBLOB(TBuffer* value) { return WriteValue<MakeValueBLOB>(this, value); }

bool TNod::ChildBoolean(int32_t index) { return ReadChild<&TNod::AsBoolean>(this, index); }
bool TNod::SetChildBoolean(int32_t index, bool value) {
  return WriteChild<&TNod::SetBoolean>(this, index, value);
}
int8_t TNod::ChildSmall(int32_t index) { return ReadChild<&TNod::AsSmall>(this, index); }
bool TNod::SetChildSmall(int32_t index, int8_t value) {
  return WriteChild<&TNod::SetSmall>(this, index, value);
}
int16_t TNod::ChildShort(int32_t index) { return ReadChild<&TNod::AsShort>(this, index); }
bool TNod::SetChildShort(int32_t index, int16_t value) {
  return WriteChild<&TNod::SetShort>(this, index, value);
}
int32_t TNod::ChildLong(int32_t index) { return ReadChild<&TNod::AsLong>(this, index); }
// The child need not hold the value itself: in the tests the write goes through it to a field of
// the owner, which limits 500 to 120.
bool TNod::SetChildLong(int32_t index, int32_t value) {
  return WriteChild<&TNod::SetLong>(this, index, value);
}
double TNod::ChildDouble(int32_t index) { return ReadChild<&TNod::AsDouble>(this, index); }
bool TNod::SetChildDouble(int32_t index, double value) {
  return WriteChild<&TNod::SetDouble>(this, index, value);
}
std::string TNod::ChildText(int32_t index) { return ReadChild<&TNod::AsText>(this, index); }
bool TNod::SetChildText(int32_t index, std::string_view value) {
  return WriteChild<&TNod::SetText>(this, index, value);
}
TBuffer* TNod::ChildBLOB(int32_t index) { return ReadChild<&TNod::AsBLOB>(this, index); }
bool TNod::SetChildBLOB(int32_t index, TBuffer* value) {
  return WriteChild<&TNod::SetBLOB>(this, index, value);
}

// ---------------------------------------------------------------------------
// Serving fields

namespace {

// Shared end of most Assign methods. An equal value returns false in silence, which keeps repeated
// writes from sending notices. The field is set before NotifyChange so that listeners already read
// the new value. Without a node to announce, the notice comes from self.
template <typename T>
bool StoreAndAnnounce(TNod* self, TNod* announce, T value, T& field) {
  if (value == field) return false;
  field = value;
  (announce != nullptr ? announce : self)->NotifyChange();
  return true;
}

}  // namespace

// The comparison is made after conversion, so writing the text True to a field that is already
// true changes nothing.
bool TNod::AssignBoolean(TNod* announce, const TVODRecord& rec, bool& field) {
  return StoreAndAnnounce(this, announce, ValueAsBoolean(rec), field);
}

bool TNod::AssignSmall(TNod* announce, const TVODRecord& rec, int8_t& field) {
  return StoreAndAnnounce(this, announce, ValueAsSmall(rec), field);
}

bool TNod::AssignShort(TNod* announce, const TVODRecord& rec, int16_t& field) {
  return StoreAndAnnounce(this, announce, ValueAsShort(rec), field);
}

bool TNod::AssignLong(TNod* announce, const TVODRecord& rec, int32_t& field) {
  return StoreAndAnnounce(this, announce, ValueAsLong(rec), field);
}

bool TNod::AssignSingle(TNod* announce, const TVODRecord& rec, float& field) {
  return StoreAndAnnounce(this, announce, ValueAsSingle(rec), field);
}

bool TNod::AssignDouble(TNod* announce, const TVODRecord& rec, double& field) {
  return StoreAndAnnounce(this, announce, ValueAsDouble(rec), field);
}

// Compares the full text before cutting it. With length 15, a 20-character text never equals the
// cut field, so writing it twice stores and announces it twice. A length of 0 leaves an empty
// text.
bool TNod::AssignString(TNod* announce, const TVODRecord& rec, std::string& field, size_t length) {
  std::string text = ValueAsText(rec);
  if (text == field) return false;
  if (text.size() > length) text.resize(length);
  field = std::move(text);
  (announce != nullptr ? announce : this)->NotifyChange();
  return true;
}

bool TNod::AssignStringTrunc(TNod* announce, const TVODRecord& rec, std::string& field,
                             size_t length) {
  std::string text = ValueAsText(rec);
  // Here 0 selects the general limit. The cut comes before the comparison, so a repeated overlong
  // write is seen as equal.
  const size_t max = length != 0 ? length : kValueTextMax;
  if (text.size() > max) text.resize(max);
  return StoreAndAnnounce(this, announce, std::move(text), field);
}

// Cleaning comes first, so a raw text that cleans to the stored name is no change: "  bad name 1!"
// matches a stored bad_name_1.
bool TNod::AssignName(TNod* announce, const TVODRecord& rec, std::string& field) {
  return StoreAndAnnounce(this, announce, CleanNodName(ValueAsText(rec)), field);
}

// The field owns a copy of the data and does not take over the buffer in the record. A nil buffer
// clears the field.
bool TNod::AssignBLOB(TNod* announce, const TVODRecord& rec, std::unique_ptr<TBuffer>& field) {
  TBuffer* source = ValueAsBLOB(rec);
  if (source == nullptr) {
    if (!field || field->Count() == 0) return false;
    field->Reset();
  } else {
    // With no field yet, only a source with content is a change; otherwise the contents are
    // compared, not the pointers.
    if (field ? field->SameData(source) : source->Count() == 0) return false;
    if (!field) field = std::make_unique<TBuffer>();
    if (!field->SetStr(source->View())) return false;
  }
  (announce != nullptr ? announce : this)->NotifyChange();
  return true;
}

// Mind the order: high comes before low. The high limit is applied last, so it wins if the two
// cross. -300 with limits 100 and -100 gives -100.
bool TNod::AssignSmallClamped(TNod* announce, const TVODRecord& rec, int8_t& field, int32_t high,
                              int32_t low) {
  const int32_t v = std::min<int32_t>(std::max<int32_t>(ValueAsSmall(rec), low), high);
  return StoreAndAnnounce(this, announce, ClampSmall(v), field);
}

bool TNod::AssignShortClamped(TNod* announce, const TVODRecord& rec, int16_t& field, int32_t high,
                              int32_t low) {
  const int32_t v = std::min<int32_t>(std::max<int32_t>(ValueAsShort(rec), low), high);
  return StoreAndAnnounce(this, announce, ClampShort(v), field);
}

bool TNod::AssignLongClamped(TNod* announce, const TVODRecord& rec, int32_t& field, int32_t high,
                             int32_t low) {
  const int32_t v = std::min(std::max(ValueAsLong(rec), low), high);
  return StoreAndAnnounce(this, announce, v, field);
}

bool TNod::AssignSingleClamped(TNod* announce, const TVODRecord& rec, float& field, double high,
                               double low) {
  // Clamped as a double because the limits are doubles, then brought back to single precision, so
  // that two floats are compared.
  const float v = float(RoundToSingle(ClampFloat(ValueAsSingle(rec), low, high)));
  return StoreAndAnnounce(this, announce, v, field);
}

bool TNod::AssignDoubleClamped(TNod* announce, const TVODRecord& rec, double& field, double high,
                               double low) {
  return StoreAndAnnounce(this, announce, ClampFloat(ValueAsDouble(rec), low, high), field);
}

bool TNod::AssignDoubleRounded(TNod* announce, const TVODRecord& rec, double& field, double high,
                               double low, uint8_t decimals) {
  double v = ValueAsDouble(rec);
  // Equal limits mean no limits: passing 0 and 0 leaves the value alone. The clamp runs before the
  // rounding.
  if (high != low) v = ClampFloat(v, low, high);
  // The top bit of decimals switches rounding off. 3.14159 with 2 gives 3.14; with 0x82 and limits
  // 3 and 0 the clamp alone gives 3.0.
  if (!(decimals & 0x80)) v = RoundFloat(decimals, v);
  return StoreAndAnnounce(this, announce, v, field);
}

// The Put methods name the property to announce by index. If there is none, PropertyNode gives
// nil, the field is still stored and the notice comes from this node.
bool TNod::PutBoolean(int32_t index, const TVODRecord& rec, bool& field) {
  return AssignBoolean(PropertyNode(index), rec, field);
}
bool TNod::PutSmall(int32_t index, const TVODRecord& rec, int8_t& field) {
  return AssignSmall(PropertyNode(index), rec, field);
}
bool TNod::PutShort(int32_t index, const TVODRecord& rec, int16_t& field) {
  return AssignShort(PropertyNode(index), rec, field);
}
bool TNod::PutLong(int32_t index, const TVODRecord& rec, int32_t& field) {
  return AssignLong(PropertyNode(index), rec, field);
}
bool TNod::PutSingle(int32_t index, const TVODRecord& rec, float& field) {
  return AssignSingle(PropertyNode(index), rec, field);
}
bool TNod::PutDouble(int32_t index, const TVODRecord& rec, double& field) {
  return AssignDouble(PropertyNode(index), rec, field);
}
bool TNod::PutString(int32_t index, const TVODRecord& rec, std::string& field, size_t length) {
  return AssignString(PropertyNode(index), rec, field, length);
}
bool TNod::PutStringTrunc(int32_t index, const TVODRecord& rec, std::string& field,
                          size_t length) {
  return AssignStringTrunc(PropertyNode(index), rec, field, length);
}
bool TNod::PutName(int32_t index, const TVODRecord& rec, std::string& field) {
  return AssignName(PropertyNode(index), rec, field);
}
bool TNod::PutBLOB(int32_t index, const TVODRecord& rec, std::unique_ptr<TBuffer>& field) {
  return AssignBLOB(PropertyNode(index), rec, field);
}
bool TNod::PutSmallClamped(int32_t index, const TVODRecord& rec, int8_t& field, int32_t high,
                           int32_t low) {
  return AssignSmallClamped(PropertyNode(index), rec, field, high, low);
}
bool TNod::PutShortClamped(int32_t index, const TVODRecord& rec, int16_t& field, int32_t high,
                           int32_t low) {
  return AssignShortClamped(PropertyNode(index), rec, field, high, low);
}
bool TNod::PutLongClamped(int32_t index, const TVODRecord& rec, int32_t& field, int32_t high,
                          int32_t low) {
  return AssignLongClamped(PropertyNode(index), rec, field, high, low);
}
bool TNod::PutSingleClamped(int32_t index, const TVODRecord& rec, float& field, double high,
                            double low) {
  return AssignSingleClamped(PropertyNode(index), rec, field, high, low);
}
bool TNod::PutDoubleClamped(int32_t index, const TVODRecord& rec, double& field, double high,
                            double low) {
  return AssignDoubleClamped(PropertyNode(index), rec, field, high, low);
}
bool TNod::PutDoubleRounded(int32_t index, const TVODRecord& rec, double& field, double high,
                            double low, uint8_t decimals) {
  return AssignDoubleRounded(PropertyNode(index), rec, field, high, low, decimals);
}

bool TNod::PutDateText(int32_t index, const TVODRecord& rec, int32_t& field) {
  const int32_t secs = ParseSecs(ValueAsText(rec), kPropertyDateFormat);
  if (secs == field) return false;
  field = secs;
  // Without the property nothing is announced, unlike the Put methods above, which fall back to
  // this node.
  if (TNod* property = PropertyNode(index)) property->NotifyChange();
  return true;
}

bool TNod::PutColor(int32_t index, const TVODRecord& rec, std::string& field) {
  std::string color = ValueAsText(rec);
  if (color.empty() || color[0] != '#') color.insert(0, 1, '#');
  // Room for the # and six digits: 00FF00 becomes #00FF00 and #12345678 becomes #123456. Both
  // steps precede the comparison, so a color written without its # matches the stored form.
  if (color.size() > 7) color.resize(7);
  if (color == field) return false;
  field = std::move(color);
  if (TNod* property = PropertyNode(index)) property->NotifyChange();
  return true;
}

// ---------------------------------------------------------------------------
// Fields the class changes itself

namespace {

// Counterpart of StoreAndAnnounce for values that need no conversion. The notice result is
// ignored: with no property at the index the field still changes and true is returned, but no node
// is notified.
template <typename T>
bool StoreField(TNod* self, int32_t index, T value, T& field) {
  if (value == field) return false;
  field = value;
  self->NotifyChildChange(index);
  return true;
}

}  // namespace

bool TNod::StoreBoolean(int32_t index, bool value, bool& field) {
  return StoreField(this, index, value, field);
}
bool TNod::StoreByte(int32_t index, uint8_t value, uint8_t& field) {
  return StoreField(this, index, value, field);
}
bool TNod::StoreShort(int32_t index, int16_t value, int16_t& field) {
  return StoreField(this, index, value, field);
}
bool TNod::StoreLong(int32_t index, int32_t value, int32_t& field) {
  return StoreField(this, index, value, field);
}
bool TNod::StoreSingle(int32_t index, float value, float& field) {
  return StoreField(this, index, value, field);
}
bool TNod::StoreDouble(int32_t index, double value, double& field) {
  return StoreField(this, index, value, field);
}

// Compared uncut, as in AssignString: storing abcdef with length 3 leaves abc, and storing it
// again counts as a change once more.
bool TNod::StoreString(int32_t index, std::string_view value, std::string& field, size_t length) {
  if (value == field) return false;
  field.assign(value.substr(0, length));
  NotifyChildChange(index);
  return true;
}

// Cuts first and compares after, so repeating an overlong text is silent.
bool TNod::StoreStringLeft(int32_t index, std::string_view value, std::string& field,
                           size_t length) {
  return StoreField(this, index, std::string(value.substr(0, length)), field);
}

bool TNod::StoreDateText(int32_t index, std::string_view text, int32_t& field) {
  return StoreField(this, index, ParseSecs(text, kPropertyDateFormat), field);
}

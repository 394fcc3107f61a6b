/*
 * Moves values between nodes and manages the pins that carry them. A change on an output reaches
 * an input through the input's link; a read of an input goes through Value, where Pull first
 * fetches from a source that refreshes on read. Virtual outputs hold nothing and forward to their
 * parent's properties, while stored outputs answer from a field of their own. The free functions
 * declare, switch and label pins; enabled and the published flag are separate states, and each
 * function couples them in its own way.
 */
#include "tree/values/pins.h"

#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/values/typed_props.h"
#include "tree/values/value_ids.h"

// Each stored output derives from the virtual output of the same value type, so it keeps that
// Describe and replaces only GetValue and SetValue. Integers have no stored output.
BRIXY_NOD_CLASS_DEFINE(TNodPropIO, TNodMajor)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOIn, TNodPropIO)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOInBoolean, TNodPropIOIn)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOInInteger, TNodPropIOIn)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOInAnalog, TNodPropIOIn)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOInString, TNodPropIOIn)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOOut, TNodPropIO)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOOutVirtualDigital, TNodPropIOOut)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOOutVirtualInteger, TNodPropIOOut)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOOutVirtualAnalog, TNodPropIOOut)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOOutVirtualString, TNodPropIOOut)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOOutDigital, TNodPropIOOutVirtualDigital)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOOutAnalog, TNodPropIOOutVirtualAnalog)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOOutString, TNodPropIOOutVirtualString)

namespace {

constexpr size_t kPinPathMax = 20;
constexpr size_t kBlockCaptionMax = 39;
constexpr int32_t kDrawOutput = 258;
constexpr int32_t kDrawInput = 136;
// Equals kDrawInput with bit 15 added: 136 + 32768 = 32904.
constexpr int32_t kDrawInputNot = 32904;

// Changes the published bit alone and keeps the other flag bits. It applies no rule itself; a
// caller bound by NodPinMayBePublic has to ask first.
void SetPublicMark(TNod* node, bool on) {
  const uint8_t flags = node->RawFlags();
  node->SetFlags(on ? uint8_t(flags | kNodPublished) : uint8_t(flags & ~kNodPublished));
}

std::string_view LabelName() {
  return GetDictText(kTextPropTitle);
}

TNod* LabelOf(const TNod* pin) {
  return pin->ChildByNameOfClass(LabelName(), TNodVarStr63::StaticClass());
}

}  // namespace

bool NodIsOfClassId(const TNod* node, int32_t class_id) {
  if (node == nullptr) return false;
  const TNodClass& cls = NodClassByID(class_id);
  // An unknown id comes back as the TNod class itself. Without the first test such an id would
  // match every node, since each one is a TNod.
  return &cls != &TNod::StaticClass() && node->IsA(cls);
}

// ---------------------------------------------------------------------------
// TNodPropIO

std::string TNodPropIO::PinPath() const {
  // The limit counts the dot, so a name of 25 characters contributes its first 19.
  std::string path = ".";
  path += GetName().View();
  if (path.size() > kPinPathMax) path.resize(kPinPathMax);
  return path;
}

TNod* TNodPropIO::CaptionNode() const {
  return LabelOf(this);
}

// Tries label, function block, resource and base class in that order. A pin without a parent
// passes a null owner, for which NodIsOfClassId answers false, so it gets the base caption.
std::string TNodPropIO::GetCaption() const {
  std::string text;
  TNod* owner = Parent();
  if (TNod* label = CaptionNode()) {
    text = label->AsText();
  } else if (NodIsOfClassId(owner, kClassIdFunctionBlock)) {
    text = owner->GetName().Str() + "." + GetName().Str();
    if (text.size() > kBlockCaptionMax) text.resize(kBlockCaptionMax);
  } else if (NodIsOfClassId(owner, kClassIdResource)) {
    text = owner->GetCaption() + "." + GetName().Str();
  } else {
    return TNodMajor::GetCaption();
  }
  if (text.size() > kNodCaptionMax) text.resize(kNodCaptionMax);
  return text;
}

// ---------------------------------------------------------------------------
// Inputs

void TNodPropIOIn::Action(int action) {
  TNodPropIO::Action(action);
  if (action == kActCreate) {
    // Index 1 is also what Link() reads, so the two must change together. The link is declared on
    // create only.
    DeclareProperty(1, TNodLinkRCplDyn::StaticClass(), kPropFlagsStored, kTextPropLink);
  }
}

TNodLinkRCplDyn* TNodPropIOIn::Link() const {
  return static_cast<TNodLinkRCplDyn*>(PropertyNodeOfClass(1, TNodLinkRCplDyn::StaticClass()));
}

bool TNodPropIOIn::IsLinked() const {
  TNodLinkRCplDyn* link = Link();
  return link != nullptr && link->Target() != nullptr;
}

void TNodPropIOIn::Disconnect() {
  if (TNodLinkRCplDyn* link = Link()) link->DropTarget();
}

// Runs ahead of each read of the value field. NotifyChange makes the link deliver the source's
// value to this input before it returns, so the field is fresh when Value() reads it. An unlinked
// input keeps the last value delivered.
void TNodPropIOIn::Pull() {
  TNodLinkRCplDyn* link = Link();
  // The link fetches the source's current value and delivers it.
  if (link != nullptr && link->HeldTarget() != nullptr && link->TargetRefreshes()) {
    link->NotifyChange();
  }
}

void TNodPropIOInBoolean::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 17, kIconPinInBoolean, 0);
}
bool TNodPropIOInBoolean::GetValue(TVODRecord& rec) {
  MakeValueBoolean(rec, Value());
  return true;
}
bool TNodPropIOInBoolean::SetValue(const TVODRecord& rec) {
  AssignBoolean(nullptr, rec, value_);
  return true;
}
bool TNodPropIOInBoolean::Value() {
  Pull();
  return value_;
}

void TNodPropIOInInteger::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtLong, 20, kIconPinInNumber, 0);
}
bool TNodPropIOInInteger::GetValue(TVODRecord& rec) {
  MakeValueLong(rec, Value());
  return true;
}
bool TNodPropIOInInteger::SetValue(const TVODRecord& rec) {
  AssignLong(nullptr, rec, value_);
  return true;
}
int32_t TNodPropIOInInteger::Value() {
  Pull();
  return value_;
}

void TNodPropIOInAnalog::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtDouble, 22, kIconPinInNumber, 0);
}
bool TNodPropIOInAnalog::GetValue(TVODRecord& rec) {
  MakeValueDouble(rec, Value());
  return true;
}
bool TNodPropIOInAnalog::SetValue(const TVODRecord& rec) {
  AssignDouble(nullptr, rec, value_);
  return true;
}
double TNodPropIOInAnalog::Value() {
  Pull();
  return value_;
}

void TNodPropIOInString::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 23, kIconPinInString, 0);
}
bool TNodPropIOInString::GetValue(TVODRecord& rec) {
  // Only the structure file may carry the secret (so it survives a restart).
  const bool hidden = NodIsSecretTextPin(*this) && (Root() == nullptr || !Root()->Saving());
  // A hidden pin does not call Value(), so reading it pulls nothing from the source. A pin without
  // a root cannot be part of a save and therefore stays hidden.
  MakeValueString(rec, hidden ? std::string() : Value());
  return true;
}
bool TNodPropIOInString::SetValue(const TVODRecord& rec) {
  AssignStringTrunc(nullptr, rec, value_, kValueTextMax);
  return true;
}
bool TNodPropIOInString::HtmlEditValue(THTMLBuffer& page, bool editable) {
  TNodValueEditorHook hook = ValueEditorHook();
  return hook != nullptr && hook(*this, page, editable);
}

// Gives the real text even for a secret pin, because the masking sits in GetValue. Code that
// displays values must use GetValue.
std::string TNodPropIOInString::Value() {
  Pull();
  return value_;
}

// ---------------------------------------------------------------------------
// Outputs

void TNodPropIOOut::Disconnect() {
  // Subscribers are gathered first: each one's notice may change the list.
  std::vector<TMethode> subscribers;
  // Taken once, before anything is dropped. With 3 live subscribers the scan ends when the third
  // is found, or after position 67 at the latest.
  const int32_t live = SubscriberCount();
  // Positions may hold holes while notices run; a few spare steps find the
  // entries behind them.
  for (int32_t i = 1; int32_t(subscribers.size()) < live && i <= live + 64; ++i) {
    TMethode m = SubscriberAt(i);
    if (!m.IsNil()) subscribers.push_back(m);
  }
  for (const TMethode& m : subscribers) Unsubscribe(m);
}

// The owner must serve the value under the same index the pin was declared with. Without a parent,
// or when the owner refuses that index, the result is false and the caller gets no value.
bool TNodPropIOOut::GetServed(TVODRecord& rec) {
  return Parent() != nullptr && Parent()->GetProperty(PropertyIndex(), rec);
}

bool TNodPropIOOut::SetServed(const TVODRecord& rec) {
  return Parent() != nullptr && Parent()->SetProperty(PropertyIndex(), rec);
}

#define BRIXY_PIN_OUT_VIRTUAL_DEFINE(Name, Type, Id, Icon) \
  void Name::Describe(TNodDescriptor& d) {                 \
    NodDescribeEx(d, Type, Id, Icon, 0);                   \
  }                                                        \
  bool Name::GetValue(TVODRecord& rec) {                   \
    return GetServed(rec);                                 \
  }                                                        \
  bool Name::SetValue(const TVODRecord& rec) {             \
    return SetServed(rec);                                 \
  }

BRIXY_PIN_OUT_VIRTUAL_DEFINE(TNodPropIOOutVirtualDigital, kVtBoolean, 17, kIconPinOutDigital)
BRIXY_PIN_OUT_VIRTUAL_DEFINE(TNodPropIOOutVirtualInteger, kVtLong, 20, kIconPinOutNumber)
BRIXY_PIN_OUT_VIRTUAL_DEFINE(TNodPropIOOutVirtualAnalog, kVtDouble, 22, kIconPinOutNumber)
BRIXY_PIN_OUT_VIRTUAL_DEFINE(TNodPropIOOutVirtualString, kVtString, 23, kIconPinOutString)

#undef BRIXY_PIN_OUT_VIRTUAL_DEFINE

bool TNodPropIOOutDigital::GetValue(TVODRecord& rec) {
  MakeValueBoolean(rec, value_);
  return true;
}
bool TNodPropIOOutDigital::SetValue(const TVODRecord& rec) {
  AssignBoolean(nullptr, rec, value_);
  return true;
}

bool TNodPropIOOutAnalog::GetValue(TVODRecord& rec) {
  MakeValueDouble(rec, value_);
  return true;
}
bool TNodPropIOOutAnalog::SetValue(const TVODRecord& rec) {
  AssignDouble(nullptr, rec, value_);
  return true;
}

bool TNodPropIOOutString::GetValue(TVODRecord& rec) {
  MakeValueString(rec, value_);
  return true;
}
bool TNodPropIOOutString::SetValue(const TVODRecord& rec) {
  AssignStringTrunc(nullptr, rec, value_, kValueTextMax);
  return true;
}

// ---------------------------------------------------------------------------
// Declaring and setting up

void NodDeclarePins(TNod* owner, std::span<const TPinDecl> pins) {
  // Rows have no enabled column, so true is passed for each. A row whose name clashes with a child
  // of another class yields no pin, and the later rows are still declared.
  for (const TPinDecl& pin : pins)
    NodDeclarePinNamed(owner, pin.index, pin.cls(), pin.name, pin.is_public, true, pin.position);
}

TNodPropIO* NodDeclarePinNamed(TNod* owner, int32_t index, const TNodClass& pin_class,
                               std::string_view name, bool is_public, bool enabled,
                               int16_t position) {
  if (owner == nullptr || !pin_class.InheritsFrom(TNodPropIO::StaticClass())) return nullptr;
  TNod* pin = owner->ChildByName(name);
  // The existing child stays as it is. A child of the same or a derived class is accepted, which
  // makes declaring twice harmless to the tree.
  if (pin != nullptr && !pin->IsA(pin_class)) return nullptr;
  if (pin == nullptr) {
    pin = index != 0 ? owner->DeclareNamedChild(index, pin_class, kPropFlagsStored, name)
                     : owner->AddChild(pin_class, name, false);
    if (pin == nullptr) return nullptr;
    // Only an owner still in the built state leaves the new pin unstarted. In any other state the
    // pin is started here, or it would sit idle inside a running owner.
    if (owner->State() != kNodBuilt) pin->ApplyAction(kActStart);
  }
  auto* io = static_cast<TNodPropIO*>(pin);
  if (is_public) SetPublicMark(io, true);
  // Enabled and position are overwritten on each declaration, also for a pin that already existed.
  io->SetEnabled(enabled);
  io->SetPosition(position);
  return io;
}

TNodPropIO* NodDeclarePin(TNod* owner, int32_t index, const TNodClass& pin_class,
                          uint32_t name_text_id, bool is_public, bool enabled, int16_t position) {
  return NodDeclarePinNamed(owner, index, pin_class, GetDictText(name_text_id), is_public, enabled,
                            position);
}

TNodPropIO* NodDeclareAnalogPin(TNod* owner, int32_t index, const TNodClass& pin_class,
                                uint32_t name_text_id, bool is_public, bool enabled,
                                int16_t position, int32_t unit_code) {
  TNodPropIO* pin =
      NodDeclarePin(owner, index, pin_class, name_text_id, is_public, enabled, position);
  if (pin != nullptr) pin->SetUnitCode(unit_code);
  return pin;
}

namespace {

TNodPropIO* PinOf(TNod* owner, int32_t index) {
  if (owner == nullptr) return nullptr;
  return static_cast<TNodPropIO*>(owner->PropertyNodeOfClass(index, TNodPropIO::StaticClass()));
}

}  // namespace

TNodPropIO* NodSetPinState(TNod* owner, int32_t index, bool is_public, bool enabled,
                           int16_t position) {
  TNodPropIO* pin = PinOf(owner, index);
  if (pin == nullptr) return nullptr;
  SetPublicMark(pin, is_public && NodPinMayBePublic(pin, owner));
  pin->SetEnabled(enabled);
  pin->SetPosition(position);
  return pin;
}

TNodPropIO* NodEnablePin(TNod* owner, int32_t index, bool enabled) {
  TNodPropIO* pin = PinOf(owner, index);
  // A pin already in the requested state keeps its published mark, so a repeated call does not
  // re-apply the public rule.
  if (pin == nullptr || pin->Enabled() == enabled) return pin;
  pin->SetEnabled(enabled);
  SetPublicMark(pin, enabled && NodPinMayBePublic(pin, owner));
  return pin;
}

uint8_t NodSwitchPin(TNod* owner, int32_t index, bool enabled) {
  TNodPropIO* pin = PinOf(owner, index);
  if (pin == nullptr || pin->Enabled() == enabled) return 0;
  SetPublicMark(pin, enabled);
  pin->SetEnabled(enabled);
  // Disconnect is virtual: an output drops its subscribers, an input its own source. It runs last,
  // when the pin already reads as disabled.
  if (!enabled) pin->Disconnect();
  return 1;
}

// Only an input owned by a resource can be refused. The test compares nodes, not classes: an input
// of resource R linked below R is refused, one linked below another resource or below none is
// allowed. Without a target it is allowed too, so the answer depends on the link's state at the
// time of the call.
bool NodPinMayBePublic(TNodPropIO* pin, TNod* owner) {
  auto* input = NodCast<TNodPropIOIn>(pin);
  if (input == nullptr || !NodIsOfClassId(owner, kClassIdResource)) return true;
  TNodLinkRCplDyn* link = input->Link();
  TNod* target = link != nullptr ? link->Target() : nullptr;
  if (target == nullptr) return true;
  // An input wired to its own resource stays private.
  return target->AncestorOfClass(NodClassByID(kClassIdResource)) != owner;
}

void NodSetPinLabel(TNodPropIO* pin, bool is_public, std::string_view text) {
  if (pin == nullptr) return;
  SetPublicMark(pin, is_public);
  TNod* label = LabelOf(pin);
  // A private pin and an empty text both mean no label, so passing an empty text is the way to
  // remove one from a public pin.
  if (is_public && !text.empty()) {
    if (label == nullptr) {
      label = pin->AddChild(TNodVarStr63::StaticClass(), LabelName(), pin->State() > kNodBuilt);
    }
    if (label != nullptr) label->SetText(text);
  } else if (label != nullptr) {
    pin->DeleteChild(label);
  }
}

std::string NodPinLabelText(const TNodPropIO* pin) {
  TNod* label = pin != nullptr ? LabelOf(pin) : nullptr;
  if (label == nullptr) return {};
  std::string text = label->AsText();
  if (text.size() > kNodCaptionMax) text.resize(kNodCaptionMax);
  return text;
}

namespace {

// The pins of a subtree in tree order, the top included.
std::vector<TNodPropIO*> PinsIn(TNod* top) {
  // Collected up front so that callers may delete label children or rewrite links while they loop,
  // without disturbing the walk through the tree.
  std::vector<TNodPropIO*> pins;
  for (TNod* n = top; n != nullptr; n = n->NextInTree(top, false)) {
    if (auto* pin = NodCast<TNodPropIO>(n)) pins.push_back(pin);
  }
  return pins;
}

}  // namespace

void NodDropPinLabels(TNod* node) {
  if (node == nullptr) return;
  for (TNodPropIO* pin : PinsIn(node)) {
    if (TNod* label = LabelOf(pin)) pin->DeleteChild(label);
  }
}

void NodToggleLinkForm(TNod* node) {
  if (node == nullptr) return;
  bool decided = false;
  bool relative = false;
  for (TNodPropIO* pin : PinsIn(node)) {
    auto* input = NodCast<TNodPropIOIn>(pin);
    if (input == nullptr || !NodIsPublic(input)) continue;
    TNodLinkRCplDyn* link = input->Link();
    if (link == nullptr) continue;
    if (!decided) {
      // The first public input with a link sets the form for the rest, so a mixed subtree ends up
      // uniform: absolute, relative, absolute becomes relative for all three.
      relative = !link->IsRelative();
      decided = true;
    }
    link->SetRelative(relative);
    // Written back in the new form; the target stays.
    link->SetText(link->AsText());
  }
}

bool NodIsPublic(const TNod* node) {
  return node != nullptr && node->IsPublished();
}

int32_t NodPinDrawKind(TNodPropIO* pin) {
  if (pin == nullptr || !pin->Enabled()) return 0;
  if (NodCast<TNodPropIOOut>(pin) != nullptr) return kDrawOutput;
  auto* input = NodCast<TNodPropIOIn>(pin);
  if (input == nullptr) return 0;
  TNodLinkRCplDyn* link = input->Link();
  return link != nullptr && link->Not() ? kDrawInputNot : kDrawInput;
}

bool NodIsSecretTextPin(const TNod& node) {
  if (!node.IsA(TNodPropIOInString::StaticClass())) return false;
  // The name is read on each call and searched for a substring, so "pswd" and "MailPassword" match
  // as well, and renaming a pin can change whether it is hidden.
  const std::string name = StrUpper(node.GetName().Str());
  return name.find("PSW") != std::string::npos || name.find("PASSWORD") != std::string::npos;
}

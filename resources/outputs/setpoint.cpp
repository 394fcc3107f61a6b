/*
 * Implements points that hold a commanded value, as a boolean, a number or a text, together with
 * the previous value, a prepared value and the identity of the last author. Web edits, terminal
 * edits, remote commands and the set pin all lead to the class's WriteSetPoint, which ignores an
 * unchanged value and otherwise saves the old one before storing the new. The change of the
 * setpoint pin comes back through Changed, where the base class records the author and marks a
 * change as pending. The next Cycle turns that mark into a pulse on the witness input.
 */
#include "resources/outputs/setpoint.h"

#include <algorithm>

#include "kernel/lib/number_text.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/pages/ress_page_hooks.h"
#include "resources/ress_plugin_classes.h"
#include "resources/ress_toolbox.h"
#include "tree/core/node_props.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessSetPoint_, TNodRess)
BRIXY_NOD_CLASS_DEFINE(TNodRessSetPointDigital, TNodRessSetPoint_)
BRIXY_NOD_CLASS_DEFINE(TNodRessSetPointAnalog, TNodRessSetPoint_)
BRIXY_NOD_CLASS_DEFINE(TNodRessSetPointString, TNodRessSetPoint_)

namespace {

// PTCKind returns this on both of its paths, with or without a remote child.
constexpr int32_t kPTCPollSecs = 10;

// Who makes a change: the user of the web request being served, when known.
std::string RequestIdentity() {
  TNodFolderUser* users = TNodFolderUser::Instance();
  TNodUser* user = users != nullptr ? users->RequestUser() : nullptr;
  // A user without an identity counts as unknown too, so the caller gets the external name rather
  // than an empty one.
  if (user == nullptr || user->Identity().empty()) return std::string(kSpUserExternal);
  return user->Identity();
}

// Only the first character counts: "1", "10" and "Active" are true, while "0", "true" and an empty
// text are false.
bool RawTrue(std::string_view text) {
  return !text.empty() && (text[0] == '1' || text[0] == 'A' || text[0] == 'a');
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessSetPoint_

void TNodRessSetPoint_::Action(int action) {
  // The options are added before the base class handles the creation, so it finds them already
  // set. Bits that were there before are kept.
  if (action == kActCreate)
    SetOptions(uint16_t(Options() | kRessOptJrnlPulses | kRessOptNoWitnessDelays |
                        kRessOptGroupCommands));
  TNodRess::Action(action);
  if (action != kActCreate) return;
  // The pin is remembered so that Changed can recognise it by pointer.
  set_ = NodCast<TNodPropIOInBoolean>(NodDeclarePin(
      this, kSpPropSet, TNodPropIOInBoolean::StaticClass(), kTextOutSet, false, true, 12));
  // First and last index are the same, so just the key string is declared from the table; the user
  // identity is a pin and is declared by hand below.
  Props().Declare(*this, kSpPropKeyStrEtat, kSpPropKeyStrEtat);
  NodDeclarePin(this, kSpPropUserIdentity, TNodPropIOOutVirtualString::StaticClass(),
                kTextOutUserIdentity, false, true, 12);
  SetActivationTextId(kTextOutActivationSetPoint);
}

// Drops the remembered pin when it goes away, so that Changed never compares with or reads a node
// that has left the tree.
void TNodRessSetPoint_::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  if (child == set_) set_ = nullptr;
}

// A PropByHand row gives its property storage and a length limit but no declaration of the node;
// Action declares that node itself.
const TPropTable<TNodRessSetPoint_>& TNodRessSetPoint_::Props() {
  using P = TProps<TNodRessSetPoint_>;
  using T = TNodRessSetPoint_;
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kSpPropKeyStrEtat, &TNodPropVirtualString::StaticClass, kOutputPropFlags,
               kTextOutKeyStrEtat},
              &T::key_str_, kSpKeyStrMax),
      P::Text(PropByHand(kSpPropUserIdentity), &T::user_, kSpUserMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessSetPoint_::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the table has no such index, and the base class is asked. A result
  // that holds false is still an answer and is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessSetPoint_::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// Reacts only to direct children. A change of the setpoint or of the set pin is dealt with here
// and not passed on to the base class.
void TNodRessSetPoint_::Changed(TNod* node) {
  if (node != this && node->Parent() == this) {
    if (node->PropertyIndex() == kSpPropSetPoint) return SetPointChanged();
    if (node == set_) {
      // Only a change to on applies the prepared value; the return to off does nothing, so one
      // on-off sequence applies it once.
      if (set_->Value()) ApplySetPointSet();
      return;
    }
  }
  TNodRess::Changed(node);
}

// Reached after a real change of the setpoint pin, whichever path wrote it. Without the
// data-center flag the author is taken from the web request, or is the external name when there is
// none.
void TNodRessSetPoint_::SetPointChanged() {
  change_pending_ = true;
  const std::string user =
      from_data_center_ ? std::string(kSpUserDataCenter) : RequestIdentity();
  // The flag serves one change only; left on, it would credit the next web edit to the data
  // center.
  from_data_center_ = false;
  SetUser(user);
}

void TNodRessSetPoint_::SetUser(std::string_view text) {
  // The text is cut before the comparison because the stored name is cut too; otherwise a name
  // longer than the limit would look different each time and be stored again.
  text = text.substr(0, kSpUserMax);
  if (!StrSameText(text, user_)) StoreString(kSpPropUserIdentity, text, user_, kSpUserMax);
}

// Holds the witness input on for one cycle after a change and lets it fall at the next. Several
// changes between two cycles merge into a single pulse.
void TNodRessSetPoint_::Cycle() {
  SetWitnessInput(change_pending_);
  change_pending_ = false;
}

// Slot 0 is the author; the derived class fills the slots from 1 on with the setpoint, the last
// setpoint and, for a number, the unit. The key string chooses which of them appear.
std::string TNodRessSetPoint_::ValueText() {
  TCaretArgs tags;
  ClearCaretArgs(tags);
  tags[0] = user_;
  FillTags(tags);
  return ExpandCaretText(key_str_, tags);
}

// Offers the current setpoint to the remote child and applies the command it may hand back.
// Without a child there is nothing to ask.
int32_t TNodRessSetPoint_::PTCKind() {
  if (PTChild() == nullptr) return kPTCPollSecs;
  TVODRecord current;
  SetPointRecord(current);
  TVODRecord commanded;
  if (PTChild()->RemoteCommand(CommandKind(), current, commanded)) {
    // Set here as well as in SetPointChanged, so that a remote command gives a pulse even when it
    // repeats the present value.
    change_pending_ = true;
    // Must be raised before the write, because SetPointChanged reads it while SetProperty runs.
    from_data_center_ = true;
    SetProperty(kSpPropSetPoint, commanded);
    // A command equal to the setpoint changed nothing and names no one.
    from_data_center_ = false;
  }
  return kPTCPollSecs;
}

// ---------------------------------------------------------------------------
// TNodRessSetPointDigital

void TNodRessSetPointDigital::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessSetPointDigital, kIconOutputs,
                kTextOutLabelSetPointDigital);
}

void TNodRessSetPointDigital::Action(int action) {
  TNodRessSetPoint_::Action(action);
  if (action != kActCreate) return;
  // These are the texts a new point starts with; both can be changed through their properties.
  true_str_ = "ON";
  false_str_ = "OFF";
  const TNodClass& pin = TNodPropIOOutVirtualDigital::StaticClass();
  NodDeclarePin(this, kSpPropSetPoint, pin, kTextOutSetPoint, true, true, 6);
  NodDeclarePin(this, kSpPropLastSetPoint, pin, kTextOutLastSetPoint, false, true, 9);
  // Declares the table rows from the prepared value to the off text in one call. The two pins
  // above are not part of that range.
  Props().Declare(*this, kSpPropSetPointSet, kSpPropText42);
}

const TPropTable<TNodRessSetPointDigital>& TNodRessSetPointDigital::Props() {
  using P = TProps<TNodRessSetPointDigital>;
  using T = TNodRessSetPointDigital;
  constexpr auto kText = &TNodPropVirtualString::StaticClass;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool(PropByHand(kSpPropSetPoint), &T::set_point_)
          .WrittenBy([](T& n, int32_t index, const TVODRecord& rec) {
            // Sends writes of the setpoint through WriteSetPoint, since a plain store would lose
            // the previous value.
            return n.WriteSetPoint(index, rec);
          }),
      P::Bool(PropByHand(kSpPropLastSetPoint), &T::last_),
      P::Bool({kSpPropSetPointSet, &TNodPropVirtualBoolean::StaticClass, kOutputPropFlags,
               kTextOutSetPointSet},
              &T::set_point_set_),
      P::Text({kSpPropText41, kText, kOutputPropFlags, kTextOutTrueStr}, &T::true_str_,
              kSpStateTextMax),
      P::Text({kSpPropText42, kText, kOutputPropFlags, kTextOutFalseStr}, &T::false_str_,
              kSpStateTextMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessSetPointDigital::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessSetPoint_::GetProperty(index, rec);
}

bool TNodRessSetPointDigital::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessSetPoint_::SetProperty(index, rec);
}

// Starting from off, writing on leaves the last setpoint off and the setpoint on. Writing on again
// returns early, so the last setpoint stays off instead of becoming a copy of the present value.
// True is returned in both cases, as the write was handled.
bool TNodRessSetPointDigital::WriteSetPoint(int32_t index, const TVODRecord& rec) {
  const bool value = ValueAsBoolean(rec);
  if (value == set_point_) return true;
  // The old value has to be saved before the next line overwrites it.
  StoreBoolean(kSpPropLastSetPoint, set_point_, last_);
  StoreBoolean(index, value, set_point_);
  return true;
}

void TNodRessSetPointDigital::Changed(TNod* node) {
  if (node != this && node->Parent() == this &&
      (node->PropertyIndex() == kSpPropText41 || node->PropertyIndex() == kSpPropText42)) {
    // CreatePTC gave both state texts to the remote child, so a new text must reach it as well.
    RefreshPTC();
    return;
  }
  TNodRessSetPoint_::Changed(node);
}

// Goes through SetProperty like an outside write, so the last setpoint, the author and the pulse
// are handled in the same way.
void TNodRessSetPointDigital::ApplySetPointSet() {
  TVODRecord rec;
  MakeValueBoolean(rec, set_point_set_);
  SetProperty(kSpPropSetPoint, rec);
}

void TNodRessSetPointDigital::FillTags(TCaretArgs& tags) {
  tags[1] = TextOf(set_point_);
  tags[2] = TextOf(last_);
}

// Claims the one remote class that matches this kind of setpoint and marks it as able to send
// commands; for any other class the base class decides.
bool TNodRessSetPointDigital::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  if (class_id == kClassIdPTCSetPointDigital) {
    commandable = true;
    return true;
  }
  return TNodRessSetPoint_::AcceptsPTClass(class_id, commandable);
}

void TNodRessSetPointDigital::CreatePTC() {
  if (PTChild() != nullptr) PTChild()->ConfigureDigital(true_str_, false_str_);
}

const TNodClass* TNodRessSetPointDigital::SpriteClass() const {
  return RessClass(TRessClassSlot::SpriteDigitalSetPoint);
}

// The off text comes before the on text here, the reverse of the order in CreatePTC.
void TNodRessSetPointDigital::UpdateSprite(THTMLBuffer& page) {
  if (SpriteChild() != nullptr)
    SpriteChild()->ShowDigital(page, set_point_, false_str_, true_str_, false);
}

std::string TNodRessSetPointDigital::StatusLetter(int mode) {
  if (mode == 1) return set_point_ ? "A" : "I";
  return TNodRessSetPoint_::StatusLetter(mode);
}

// The hash marks the choice that is in force. With the setpoint on, EditValueText builds "#1=" and
// the on text, a bar, then "0=" and the off text.
std::string TNodRessSetPointDigital::ChoiceText(bool value) const {
  return std::string(value == set_point_ ? "#" : "") + (value ? "1=" : "0=") + TextOf(value);
}

int TNodRessSetPointDigital::EditValueText(std::string& out, size_t length) {
  out = ChoiceText(true) + "|" + ChoiceText(false);
  // The cut is by length alone and can fall in the middle of a choice.
  if (out.size() > length) out.resize(length);
  return 1;
}

void TNodRessSetPointDigital::ApplyEditValueText(std::string_view text) {
  TVODRecord rec;
  MakeValueBoolean(rec, TextToBoolLoose(text));
  SetProperty(kSpPropSetPoint, rec);
}

// Raw text is judged by its first character through RawTrue, other text by the looser reading that
// the edit field also uses.
void TNodRessSetPointDigital::WriteOutputText(bool raw, std::string_view text) {
  TVODRecord rec;
  MakeValueBoolean(rec, raw ? RawTrue(text) : TextToBoolLoose(text));
  SetProperty(kSpPropSetPoint, rec);
}

void TNodRessSetPointDigital::ToggleFromTerminal(std::string_view user) {
  TVODRecord rec;
  MakeValueBoolean(rec, !set_point_);
  SetProperty(kSpPropSetPoint, rec);
  // Named after the write, because the change itself has just recorded the web user or the
  // external name; in the other order the terminal's user would be overwritten.
  SetUser(user);
}

// ---------------------------------------------------------------------------
// TNodRessSetPointAnalog

void TNodRessSetPointAnalog::Describe(TNodDescriptor& d) {
  // The node is described as boolean here too: the number is held by the setpoint property.
  NodDescribeEx(d, kVtBoolean, kClassIdRessSetPointAnalog, kIconOutputs,
                kTextOutLabelSetPointAnalog);
}

void TNodRessSetPointAnalog::Action(int action) {
  TNodRessSetPoint_::Action(action);
  // Start is handled after the base class and returns at once, so that nothing is declared a
  // second time on a point that already exists.
  if (action == kActStart) {
    // The setpoint pin's unit code, as loaded, decoded and encoded again.
    TNod* pin = PropertyNode(kSpPropSetPoint);
    if (TRessUnitTags* tags = RessUnitTags(); pin != nullptr && tags != nullptr) {
      pin->SetUnitCode(tags->Repacked(pin->UnitCode()));
    }
    return;
  }
  if (action != kActCreate) return;
  SetDefaultKeyStr("^2 ^4");
  const TNodClass& pin = TNodPropIOOutVirtualAnalog::StaticClass();
  NodDeclareAnalogPin(this, kSpPropSetPoint, pin, kTextOutSetPoint, true, true, 6,
                      kSpAnalogUnitCode);
  NodDeclarePin(this, kSpPropLastSetPoint, pin, kTextOutLastSetPoint, false, true, 9);
  const TPropTable<TNodRessSetPointAnalog>& props = Props();
  props.Declare(*this, kSpPropSetPointSet, kSpPropText41);
  // The decimals row is declared on its own to keep its node, because the count is stored there
  // and not in a member of this class.
  decimal_ = NodCast<TNodPropSmall>(props.Declare(*this, kSpPropText42));
  props.Declare(*this, kSpPropMinLimit, kSpPropMaxLimit);
}

// After the removal Decimals falls back to the unset count instead of reading a node that is gone.
void TNodRessSetPointAnalog::ChildRemoved(TNod* child) {
  TNodRessSetPoint_::ChildRemoved(child);
  if (child == decimal_) decimal_ = nullptr;
}

const TPropTable<TNodRessSetPointAnalog>& TNodRessSetPointAnalog::Props() {
  using P = TProps<TNodRessSetPointAnalog>;
  using T = TNodRessSetPointAnalog;
  constexpr auto kDbl = &TNodPropVirtualDouble::StaticClass;
  static constexpr TPropRow<T> kRows[] = {
      P::Double(PropByHand(kSpPropSetPoint), &T::set_point_)
          .WrittenBy([](T& n, int32_t index, const TVODRecord& rec) {
            return n.WriteSetPoint(index, rec);
          }),
      P::Double(PropByHand(kSpPropLastSetPoint), &T::last_),
      P::Double({kSpPropSetPointSet, kDbl, kOutputPropFlags, kTextOutSetPointSet},
                &T::set_point_set_)
          .WrittenBy([](T& n, int32_t index, const TVODRecord& rec) {
            // The prepared value is limited as it is written. If the limits change later it is
            // left alone, but WriteSetPoint limits it again when it is applied.
            TVODRecord limited;
            MakeValueDouble(limited, n.Limited(ValueAsDouble(rec)));
            n.PutDouble(index, limited, n.set_point_set_);
            return true;
          }),
      P::Text({kSpPropText41, &TNodPropVirtualString::StaticClass, kOutputPropFlags, kTextOutUnit},
              &T::unit_, kSpUnitMax),
      P::Declared(
          {kSpPropText42, &TNodPropDecimalCount::StaticClass, kOutputPropFlags, kTextOutDecimal}),
      P::Double({kSpPropMinLimit, kDbl, kOutputPropFlagsPublic, kTextOutMinLimit}, &T::min_limit_),
      P::Double({kSpPropMaxLimit, kDbl, kOutputPropFlagsPublic, kTextOutMaxLimit}, &T::max_limit_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessSetPointAnalog::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessSetPoint_::GetProperty(index, rec);
}

bool TNodRessSetPointAnalog::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessSetPoint_::SetProperty(index, rec);
}

int TNodRessSetPointAnalog::Decimals() const {
  return decimal_ != nullptr ? decimal_->Value() : kDecimalCountUnset;
}

// Two zero limits mean no limits at all. With 5 and 30, a value of 35 becomes 30 and 2 becomes 5.
// While the maximum is below the minimum, the minimum serves as both bounds, so limits of 10 and 5
// give 10 for any number.
double TNodRessSetPointAnalog::Limited(double value) const {
  value = SanitizeDouble(value);
  if (min_limit_ == 0 && max_limit_ == 0) return value;
  return ClampFloat(value, min_limit_, std::max(min_limit_, max_limit_));
}

bool TNodRessSetPointAnalog::WriteSetPoint(int32_t index, const TVODRecord& rec) {
  const double value = Limited(ValueAsDouble(rec));
  // The comparison uses the limited value: with the setpoint at a maximum of 30, writing 35 gives
  // 30 again and counts as no change, so the last setpoint and the author stay as they are.
  if (value == set_point_) return true;
  // As in the digital class, the old value is saved before it is replaced.
  StoreDouble(kSpPropLastSetPoint, set_point_, last_);
  StoreDouble(index, value, set_point_);
  return true;
}

void TNodRessSetPointAnalog::Changed(TNod* node) {
  if (node != this && node->Parent() == this) {
    switch (node->PropertyIndex()) {
      case kSpPropText41:
      case kSpPropText42:
        // The unit and the decimals are part of what CreatePTC hands to the remote child, so it
        // has to be refreshed.
        RefreshPTC();
        return;
      case kSpPropMinLimit:
      case kSpPropMaxLimit:
        LimitsChanged();
        return;
      default:
        break;
    }
  }
  TNodRessSetPoint_::Changed(node);
}

void TNodRessSetPointAnalog::LimitsChanged() {
  // A maximum below the minimum is raised to it: a minimum of 25 against a maximum of 20 makes
  // both 25. If this store leads back here through Changed, the condition no longer holds and the
  // adjustment is not repeated.
  if (max_limit_ < min_limit_) StoreDouble(kSpPropMaxLimit, min_limit_, max_limit_);
  // The setpoint written again, so that the limits apply to it.
  TVODRecord rec;
  MakeValueDouble(rec, set_point_);
  // A setpoint already within the limits is left untouched; one that had to move is recorded as a
  // change, with the old number in the last setpoint.
  WriteSetPoint(kSpPropSetPoint, rec);
  // Needed even when the setpoint stayed the same, because the remote child was configured with
  // the limits.
  RefreshPTC();
}

void TNodRessSetPointAnalog::ApplySetPointSet() {
  TVODRecord rec;
  MakeValueDouble(rec, set_point_set_);
  SetProperty(kSpPropSetPoint, rec);
}

// An unset count, or anything above it, shows the number without trailing padding; a lower count
// shows exactly that many decimals.
std::string TNodRessSetPointAnalog::Number(double value) const {
  const int decimals = Decimals();
  return decimals >= kDecimalCountUnset ? FloatToTextTrim(value) : FloatToTextDec(decimals, value);
}

void TNodRessSetPointAnalog::FillTags(TCaretArgs& tags) {
  tags[1] = Number(set_point_);
  tags[2] = Number(last_);
  tags[3] = unit_;
}

bool TNodRessSetPointAnalog::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  if (class_id == kClassIdPTCSetPointAnalog) {
    commandable = true;
    return true;
  }
  return TNodRessSetPoint_::AcceptsPTClass(class_id, commandable);
}

// The maximum is passed before the minimum. Should the setpoint pin be absent, the unit code it
// was declared with is used instead.
void TNodRessSetPointAnalog::CreatePTC() {
  if (PTChild() == nullptr) return;
  TNod* pin = PropertyNode(kSpPropSetPoint);
  PTChild()->ConfigureAnalog(pin != nullptr ? pin->UnitCode() : kSpAnalogUnitCode, unit_,
                             Decimals(), max_limit_, min_limit_);
}

const TNodClass* TNodRessSetPointAnalog::SpriteClass() const {
  return RessClass(TRessClassSlot::SpriteAnalogSetPoint);
}

// The limits double as the range of the display, so without limits both ends of the range are 0.
void TNodRessSetPointAnalog::UpdateSprite(THTMLBuffer& page) {
  if (SpriteChild() == nullptr) return;
  TRessAnalogShow show;
  show.Decimals = Decimals();
  show.Unit = unit_;
  show.RangeMax = max_limit_;
  show.RangeMin = min_limit_;
  show.Value = set_point_;
  SpriteChild()->ShowAnalog(page, show);
}

// Builds a line of at most 16 characters: the active mark, a space, three places of unit and a
// colon take 6, which leaves 10 for the number.
std::string TNodRessSetPointAnalog::ValueText16() {
  std::string unit = unit_.substr(0, 3);
  for (char& c : unit) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative, pass for plain
    // ASCII and be skipped.
    if (static_cast<unsigned char>(c) < 0x80) continue;
    // Case is tested on the original character, before its replacement by the base letter, so that
    // a capital can be made a capital again.
    const bool upper = CharLower1252(c) != c;
    c = upper ? CharUpper1252(CharBase1252(c)) : CharBase1252(c);
  }
  std::string text(1, ActiveChar());
  text += ' ';
  // Padding a short or empty unit keeps the colon and the number in the same columns.
  text += StrPadRight(unit, 3);
  text += ':';
  // At most 8 decimals are asked for, which leaves two of the ten places for a leading digit and
  // the decimal point.
  text += FormatRealText10(std::min(Decimals(), 8), set_point_);
  return text.substr(0, 16);
}

int TNodRessSetPointAnalog::EditValueText(std::string& out, size_t length) {
  // The number is offered without regard to the configured decimals, so 19.25 shown with one
  // decimal does not lose its last digit by being edited.
  out = FloatToTextTrim(set_point_);
  if (out.size() > length) out.resize(length);
  return 2;
}

void TNodRessSetPointAnalog::ApplyEditValueText(std::string_view text) {
  // An empty field leaves the setpoint alone instead of being converted to a number.
  if (text.empty()) return;
  TVODRecord rec;
  MakeValueDouble(rec, TextToFloatLoose(text));
  SetProperty(kSpPropSetPoint, rec);
}

// Raw text is ignored for a number, unlike in the digital class.
void TNodRessSetPointAnalog::WriteOutputText(bool raw, std::string_view text) {
  if (!raw) ApplyEditValueText(text);
}

void TNodRessSetPointAnalog::SetFromTerminal(std::string_view value, std::string_view user) {
  // Compared with the text as displayed: with one decimal 19.04 shows as 19.0, and sending that
  // text back untouched must not turn the setpoint into 19.
  if (value.empty() || StrSameText(value, Number(set_point_))) return;
  // "19" typed over 19.0 is no change, and names no author.
  const double before = set_point_;
  ApplyEditValueText(value);
  // The comparison comes after limiting, so an entry that the limits bring back to the old number
  // names no author either. As in ToggleFromTerminal, the name is set after the write.
  if (set_point_ != before) SetUser(user);
}

// ---------------------------------------------------------------------------
// TNodRessSetPointString

void TNodRessSetPointString::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessSetPointString, kIconOutputs,
                kTextOutLabelSetPointString);
}

void TNodRessSetPointString::Action(int action) {
  TNodRessSetPoint_::Action(action);
  if (action != kActCreate) return;
  const TNodClass& pin = TNodPropIOOutVirtualString::StaticClass();
  NodDeclarePin(this, kSpPropSetPoint, pin, kTextOutSetPoint, true, true, 6);
  NodDeclarePin(this, kSpPropLastSetPoint, pin, kTextOutLastSetPoint, false, true, 9);
  // Only the prepared text comes from the table; both setpoint properties are pins declared by
  // hand.
  Props().Declare(*this, kSpPropSetPointSet, kSpPropSetPointSet);
}

const TPropTable<TNodRessSetPointString>& TNodRessSetPointString::Props() {
  using P = TProps<TNodRessSetPointString>;
  using T = TNodRessSetPointString;
  static constexpr TPropRow<T> kRows[] = {
      P::Text(PropByHand(kSpPropSetPoint), &T::set_point_, kSpTextMax)
          .WrittenBy([](T& n, int32_t index, const TVODRecord& rec) {
            return n.WriteSetPoint(index, rec);
          }),
      P::Text(PropByHand(kSpPropLastSetPoint), &T::last_, kSpTextMax),
      P::Text({kSpPropSetPointSet, &TNodPropVirtualString::StaticClass, kOutputPropFlags,
               kTextOutSetPointSet},
              &T::set_point_set_, kSpTextMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessSetPointString::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessSetPoint_::GetProperty(index, rec);
}

bool TNodRessSetPointString::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessSetPoint_::SetProperty(index, rec);
}

bool TNodRessSetPointString::WriteSetPoint(int32_t index, const TVODRecord& rec) {
  std::string value = ValueAsText(rec);
  // Cut before the comparison, so that writing the same over-long text twice finds it equal to
  // what was stored the first time.
  if (value.size() > kSpTextMax) value.resize(kSpTextMax);
  // Exact: a change of letter case is a change.
  if (value == set_point_) return true;
  // Must precede the store of the new text, which replaces the old one.
  StoreString(kSpPropLastSetPoint, set_point_, last_, kSpTextMax);
  StoreString(index, value, set_point_, kSpTextMax);
  return true;
}

void TNodRessSetPointString::ApplySetPointSet() {
  TVODRecord rec;
  MakeValueString(rec, set_point_set_);
  SetProperty(kSpPropSetPoint, rec);
}

// There is no unit for a text, so slot 3 stays as ClearCaretArgs left it.
void TNodRessSetPointString::FillTags(TCaretArgs& tags) {
  tags[1] = set_point_;
  tags[2] = last_;
}

bool TNodRessSetPointString::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  if (class_id == kClassIdPTCSetPointText) {
    commandable = true;
    return true;
  }
  return TNodRessSetPoint_::AcceptsPTClass(class_id, commandable);
}

void TNodRessSetPointString::CreatePTC() {
  // Tells the remote child the longest text that WriteSetPoint keeps.
  if (PTChild() != nullptr) PTChild()->ConfigureText(int32_t(kSpTextMax));
}

const TNodClass* TNodRessSetPointString::SpriteClass() const {
  return RessClass(TRessClassSlot::SpriteTextSetPoint);
}

void TNodRessSetPointString::UpdateSprite(THTMLBuffer& page) {
  if (SpriteChild() != nullptr) SpriteChild()->ShowText(page, set_point_, false);
}

// There is no test for an empty text as in the analog class: here it is a valid value and clears
// the setpoint.
void TNodRessSetPointString::ApplyEditValueText(std::string_view text) {
  TVODRecord rec;
  MakeValueString(rec, text);
  SetProperty(kSpPropSetPoint, rec);
}

// As for a number, only text that is not raw is applied.
void TNodRessSetPointString::WriteOutputText(bool raw, std::string_view text) {
  if (!raw) ApplyEditValueText(text);
}

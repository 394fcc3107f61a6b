/*
 * Runs text points: each cycle chooses between the input text and the forced one, stores a changed
 * text as the output, journals it as a pulse and keeps the witness on while the output is not
 * empty. The input comes from the InLink pin, which Changed marks when it has something new and
 * ReadInLink then copies into input_. TNodRessBasicString_ holds this logic, and TNodRessString
 * adds the pin, the class description and the exchange child.
 */
#include "resources/points/text_point.h"

#include "resources/points/point_ids.h"
#include "resources/ress_plugin_classes.h"
#include "tree/core/node_props.h"
#include "tree/journal/jrnl_event.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessBasicString_, TNodRessBasic)
BRIXY_NOD_CLASS_DEFINE(TNodRessString, TNodRessBasicString_)

void TNodRessBasicString_::Action(int action) {
  // The options are set before the base class handles the creation, the pin and properties
  // declared after it.
  if (action == kActCreate) {
    SetOptions(uint16_t(Options() | kRessOptWitnessNoJrnl | kRessOptJrnlPulses |
                        kRessOptNoWitnessDelays));
  }
  TNodRessBasic::Action(action);
  // Values written while loading were not announced.
  if (action == kActStart) in_link_changed_ = true;
  if (action != kActCreate) return;
  forced_ = kPointDefaultForcedText;
  NodDeclarePin(this, kStrPropOutput, TNodPropIOOutVirtualString::StaticClass(), kTextPtOutput,
                true, true, 6);
  Props().Declare(*this, kStrPropManual, kStrPropTrueStr);
  FinishCreate(kTextPtActivationText);
}

void TNodRessBasicString_::DeclareInLink(int16_t position) {
  in_link_ = NodCast<TNodPropIOInString>(NodDeclarePin(
      this, kStrPropInLink, TNodPropIOInString::StaticClass(), kTextPtInLink, true, true,
      position));
}

void TNodRessBasicString_::ChildRemoved(TNod* child) {
  TNodRessBasic::ChildRemoved(child);
  // The pointer does not own the pin. Once it is null, ReadInLink and WriteOutputText do nothing.
  if (child == in_link_) in_link_ = nullptr;
}

void TNodRessBasicString_::StoreInputText(std::string_view text) {
  // An unchanged text is not assigned again; one of 300 characters is kept as its first 255.
  if (text != input_) input_.assign(text.substr(0, kPointTextMax));
}

void TNodRessBasicString_::ReadInLink() {
  if (in_link_ == nullptr) return;
  // The pin announces each new text; reading it copies the text, so it is
  // read only then (or always when its source refreshes on read).
  TNodLinkRCplDyn* link = in_link_->Link();
  // The order matters: TargetRefreshes is asked only of a link that exists and holds a target.
  const bool refreshes = link != nullptr && link->HeldTarget() != nullptr && link->TargetRefreshes();
  if (!in_link_changed_ && !refreshes) return;
  // Cleared before the read, so a change announced during GetValue is kept for the next cycle.
  in_link_changed_ = false;
  TVODRecord rec;
  // A failed read or a value that is not a string leaves the last text in place.
  if (in_link_->GetValue(rec) && rec.ValueType == kVtString) StoreInputText(rec.Text());
}

void TNodRessBasicString_::Changed(TNod* node) {
  // Without the null test, a null node would match as long as there is no pin.
  if (node != nullptr && node == in_link_) in_link_changed_ = true;
  TNodRessBasic::Changed(node);
}

// The output pin is declared by hand (NodDeclarePin) before the rows.
const TPropTable<TNodRessBasicString_>& TNodRessBasicString_::Props() {
  using P = TProps<TNodRessBasicString_>;
  using T = TNodRessBasicString_;
  // Manual is held to 0 to 2, and Cycle treats 1 and 2 alike: both put out forced_.
  static constexpr TPropRow<T> kRows[] = {
      P::Text(PropByHand(kStrPropOutput), &T::output_, kPointTextMax),
      P::Small({kStrPropManual, &TNodPropVirtualSmall::StaticClass, kPointPropFlags, kTextPtManual},
               &T::manual_, 0, 2),
      P::Text(
          {kStrPropTrueStr, &TNodPropVirtualString::StaticClass, kPointPropFlags, kTextPtTrueStr},
          &T::forced_, kPointTextMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessBasicString_::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no such index and the base class is asked; a false inside
  // it is an answer and is returned as such.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessBasic::GetProperty(index, rec);
}

bool TNodRessBasicString_::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessBasic::SetProperty(index, rec);
}

void TNodRessBasicString_::Cycle() {
  ReadInput();
  // A reference, so an idle cycle copies no text.
  const std::string& text = manual_ != 0 ? forced_ : input_;
  if (text != output_) {
    StoreString(kStrPropOutput, text, output_, kPointTextMax);
    // A zone out of service suppresses the journal entry, not the new output.
    if (!WHZone() || ZoneInService()) {
      JournalEvent(kJrnlPulse, JrnlMode(), StatusValueText(), 0, false);
    }
  }
  // Done in each cycle, changed or not, and it looks at the output, so a forced text counts as
  // well.
  SetWitnessInput(!output_.empty());
  ComputeOutput();
}

std::string TNodRessBasicString_::ValueText() {
  // The mark is added to a copy; output_ stays the bare text.
  std::string text = output_;
  AppendManualMark(text, Forced());
  return text;
}

const TNodClass* TNodRessBasicString_::SpriteClass() const {
  return RessClass(TRessClassSlot::SpriteText);
}

void TNodRessBasicString_::UpdateSprite(THTMLBuffer& page) {
  if (SpriteChild() != nullptr) SpriteChild()->ShowText(page, output_, Forced());
}

void TNodRessBasicString_::WriteOutputText(bool raw, std::string_view text) {
  // A linked pin takes its text from its source, so writing is left to unlinked ones; raw texts
  // are ignored.
  if (raw || in_link_ == nullptr || in_link_->IsLinked()) return;
  in_link_->SetText(text);
}

// ---------------------------------------------------------------------------
// TNodRessString

void TNodRessString::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessString, kIconRessString, kTextPtLabelString);
}

void TNodRessString::Action(int action) {
  TNodRessBasicString_::Action(action);
  // The base class has declared the output pin by now, so InLink comes after it.
  if (action == kActCreate) DeclareInLink(6);
}

void TNodRessString::CreatePTC() {
  if (PTChild() != nullptr) PTChild()->ConfigureText(int32_t(kPointTextMax));
}

int32_t TNodRessString::PTCKind() {
  if (PTChild() != nullptr) PTChild()->PushText(CommandKind(), OutputText());
  return kRessPTCRefreshSecs;
}

bool TNodRessString::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  if (class_id == kClassIdPTCText) {
    commandable = false;
    return true;
  }
  return TNodRessBasicString_::AcceptsPTClass(class_id, commandable);
}

uint32_t TNodRessString::RecordPicture() const { return kPictureRessString; }

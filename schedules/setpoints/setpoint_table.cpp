/*
 * Lets one of 2 to 8 numbered analog inputs be chosen by hand and copies its number, value and
 * caption to three outputs. Choices from the actor, the terminal and WriteOutputText meet in
 * SetManual, which writes ManualVal through SetProperty so that SetManualRow clamps them. Cycle
 * then turns manual_val_ into the outputs, which ValueText, ValueText16 and the sprite show.
 * SetPointText reads the pins themselves, so lists and terminal fields can be ahead of the outputs
 * until the next cycle. SetCount keeps pins, count and choice in step and has to run at start.
 */
#include "schedules/setpoints/setpoint_table.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_terminal.h"
#include "resources/ress_toolbox.h"
#include "synoptics/sprites/sprite_setpoint.h"
#include "tree/users/user.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodRessSetPoint, TNodRess)

namespace {

constexpr size_t kCaptionMax = 255;
constexpr uint16_t kStpOptions = 0xC0;
// Stands in for a caption that isn't there: as the first text of a new pin's caption, in
// SetPointCaption, and on the Caption output when the chosen pin is missing.
constexpr std::string_view kNoCaption = "- -";

// Terminal fields: two per row, the chosen one highlighted.
constexpr int kTermFieldX[2] = {10, 160};
constexpr int kTermFieldTop = 97;
constexpr int kTermFieldPitch = 35;
constexpr int kTermFieldWidth = 140;
constexpr int kTermFieldHeight = 32;
constexpr uint16_t kTermFieldImage = 108;
constexpr uint16_t kTermFieldPressed = 109;
constexpr uint8_t kTermFirstKey = 8;
constexpr uint8_t kTermLastKey = 15;

// The 8-bit settings, stored and announced like the other fields.
bool StoreSmall(TNod& node, int32_t index, int8_t value, int8_t& field) {
  // StoreByte works on an unsigned byte, so the signed field goes through b and is copied back;
  // without that the member would miss the new value.
  uint8_t b = uint8_t(field);
  const bool changed = node.StoreByte(index, uint8_t(value), b);
  field = int8_t(b);
  return changed;
}

}  // namespace

// ---- properties -----------------------------------------------------------------------------

const TPropTable<TNodRessSetPoint>& TNodRessSetPoint::Props() {
  using P = TProps<TNodRessSetPoint>;
  using T = TNodRessSetPoint;
  static constexpr P::Row kRows[] = {
      P::Small({kStpPropCountIndex, kVSmall, kPropFlagsStored, 0}, &T::count_index_, kStpMinPins,
               kStpMaxPins).Named("CountIndex"),
      P::Small({kStpPropManualVal, kVSmall, kPropFlagsStored, 0}, &T::manual_val_)
          .WrittenBy(&T::SetManualRow).Named("ManualVal"),
      P::Small({kStpPropKind, kVSmall, kPropFlagsStored, 0}, &T::kind_, 0, 2).Named("Kind"),
      // The outputs, on pins the class declares itself.
      P::Long(PropByHand(kStpPropIndex), &T::index_)
          .WrittenBy([](T& self, int32_t index, const TVODRecord& rec) {
            // Out of range moves to the nearest end: 12 is stored as 8, -1 as 0. What is written
            // here lasts until the next Cycle, which puts manual_val_ back into index_.
            self.StoreLong(index, std::clamp<int32_t>(ValueAsLong(rec), 0, kStpMaxPins),
                           self.index_);
            return true;
          }).Named("Index"),
      P::Double(PropByHand(kStpPropValue), &T::value_)
          .WrittenBy([](T& self, int32_t index, const TVODRecord& rec) {
            self.StoreDouble(index, std::clamp(ValueAsDouble(rec), 0.0, kStpValueMax), self.value_);
            return true;
          }).Named("Value"),
      P::String(PropByHand(kStpPropCaption), &T::caption_, kCaptionMax)
          .WrittenBy([](T& self, int32_t index, const TVODRecord& rec) {
            self.StoreString(index, rec.Text(), self.caption_, kCaptionMax);
            return true;
          }).Named("Caption"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

// Clamps to the current count: with 3 setpoints, 9 becomes 3 and 0 becomes 1. The clamp comes
// before the narrowing to int8_t, so a large number can't wrap into another choice.
bool TNodRessSetPoint::SetManualRow(TNodRessSetPoint& self, int32_t index, const TVODRecord& rec) {
  int8_t n = int8_t(std::clamp<int32_t>(ValueAsLong(rec), 1, self.count_index_));
  StoreSmall(self, index, n, self.manual_val_);
  return true;
}

void TNodRessSetPoint::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessSetPoint, kPicSetPointTable, kStpTextLabel);
}

void TNodRessSetPoint::Action(int action) {
  if (action == kActCreate) {
    SetOptions(uint16_t(Options() | kStpOptions));
    SetActivationTextId(kSpTextWitnessIndex);
    SetOptions(uint16_t(Options() | kRessOptGroupCommands));
  }
  TNodRess::Action(action);
  switch (action) {
    case kActCreate:
      NodDeclarePinNamed(this, kStpPropIndex, TNodPropIOOutVirtualInteger::StaticClass(), "Index",
                         false, true, 6);
      NodDeclarePinNamed(this, kStpPropValue, TNodPropIOOutVirtualAnalog::StaticClass(), "Value",
                         true, true, 9);
      NodDeclarePinNamed(this, kStpPropCaption, TNodPropIOOutVirtualString::StaticClass(),
                         "Caption", false, true, 12);
      Props().Declare(*this, kStpPropCountIndex, kStpPropKind);
      // All eight pins are made here, then the count drops to 2 without a second SetCount, so none
      // is deleted yet. A CountIndex of 5 set before kActStart still finds In1 to In5 in place,
      // and the SetCount there removes In6 to In8.
      count_index_ = kStpMaxPins;
      manual_val_ = 1;
      SetCount(kStpMaxPins);
      count_index_ = kStpMinPins;
      break;
    case kActStart:
      SetCount(count_index_);
      // Taken after SetCount, which may move the choice. Without this line a table starting with
      // ManualVal 3 would compare it with the initial 1 in its first Cycle and give a pulse.
      previous_ = manual_val_;
      break;
    default:
      break;
  }
}

TNodName TNodRessSetPoint::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  // Goes by number alone, whether or not the pin exists: a table with two setpoints still names
  // the eighth In8.
  if (index >= kStpPropFirstIn && index < kStpPropFirstIn + kStpMaxPins)
    return TNodName("In" + std::to_string(index - kStpPropFirstIn + 1));
  return TNodRess::PropertyName(index);
}

bool TNodRessSetPoint::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means no row for this index, and the base class is asked; a false held in it
  // is a final answer and is returned.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessSetPoint::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// ---- setpoints ------------------------------------------------------------------------------

TNodPropIOInAnalog* TNodRessSetPoint::SetPointPin(int n) const {
  // Keeps a number outside 1..8 from being turned into the index of some other property.
  if (n < 1 || n > kStpMaxPins) return nullptr;
  return NodCast<TNodPropIOInAnalog>(PropertyNode(kStpPropFirstIn + n - 1));
}

std::string TNodRessSetPoint::SetPointCaption(int n) const {
  TNodPropIOInAnalog* pin = SetPointPin(n);
  // Found by class, not by name: the pin's first TNodVarStr127 child is the caption.
  TNod* caption = pin != nullptr ? pin->FirstChildOfClass(TNodVarStr127::StaticClass()) : nullptr;
  return caption != nullptr ? caption->AsText() : std::string(kNoCaption);
}

std::string TNodRessSetPoint::SetPointText(int n) const {
  TNodPropIOInAnalog* pin = SetPointPin(n);
  // A missing pin counts as 0, so with kind 0 its text reads "- - = 0".
  const std::string value = pin != nullptr ? FloatToTextTrim(pin->Value()) : "0";
  switch (kind_) {
    case kStpKindCaption:
      return SetPointCaption(n);
    case kStpKindValue:
      return value;
    default:
      return SetPointCaption(n) + " = " + value;
  }
}

std::string TNodRessSetPoint::ChoiceOptions() const {
  std::string choice;
  for (int n = 1; n <= kStpMaxPins; ++n) {
    if (SetPointPin(n) == nullptr) continue;
    std::string text = SetPointText(n);
    // A bar ends an option, so one inside a caption would split it. With kind 0, "Eco|Nuit" at 17
    // and a chosen "Confort" at 21 give "1=Eco/Nuit = 17|#2=Confort = 21|".
    std::replace(text.begin(), text.end(), '|', '/');
    choice += (n == manual_val_ ? "#" : "") + IntToText(n) + "=" + text + "|";
  }
  return choice;
}

// Walks all eight places whatever the old count was, so a gap left by a deleted pin is filled too.
// Pins that stay are not touched and keep their value and caption. Going from 3 to 2 with setpoint
// 3 chosen deletes In3 and makes the choice 2.
void TNodRessSetPoint::SetCount(int n) {
  n = std::clamp(n, kStpMinPins, kStpMaxPins);
  StoreSmall(*this, kStpPropCountIndex, int8_t(n), count_index_);
  const bool running = State() == kNodRunning;
  for (int k = 1; k <= kStpMaxPins; ++k) {
    const int32_t index = kStpPropFirstIn + k - 1;
    TNod* pin = PropertyNodeOfClass(index, TNodPropIOInAnalog::StaticClass());
    if (k > n) {
      if (pin != nullptr) DeleteChild(pin);
      if (manual_val_ == k) StoreSmall(*this, kStpPropManualVal, int8_t(n), manual_val_);
      continue;
    }
    if (pin != nullptr) continue;
    pin = NodDeclarePinNamed(this, index, TNodPropIOInAnalog::StaticClass(),
                             "In" + std::to_string(k), false, true, int16_t(2 * k));
    // The count stays at n even when a pin can't be declared; the next SetCount tries again.
    if (pin == nullptr) continue;
    if (TNod* caption = pin->AddChild(TNodVarStr127::StaticClass(), "Caption", running))
      caption->SetText(kNoCaption);
  }
}

// ---- the cycle and the choice -----------------------------------------------------------------

void TNodRessSetPoint::Cycle() {
  // The sprite shows the new choice the next time a page draws it.
  StoreLong(kStpPropIndex, manual_val_, index_);
  // True only in the cycle that first sees a new choice, as previous_ catches up right after.
  // Going from 1 to 2 and back between two cycles gives no pulse.
  SetWitnessInput(manual_val_ != previous_);
  previous_ = manual_val_;
  TNodPropIOInAnalog* pin = SetPointPin(manual_val_);
  // Read anew in each cycle, so a change at the chosen pin reaches the output without a new
  // choice.
  StoreDouble(kStpPropValue, pin != nullptr ? pin->Value() : 0.0, value_);
  // The conditional yields a string_view, into a temporary string when the pin exists. That string
  // dies with this statement, so the view must not be kept in a local.
  StoreString(kStpPropCaption, pin != nullptr ? SetPointCaption(manual_val_) : kNoCaption,
              caption_, kCaptionMax);
}

void TNodRessSetPoint::SetManual(int n) {
  TVODRecord rec;
  MakeValueLong(rec, n);
  SetProperty(kStpPropManualVal, rec);
}

void TNodRessSetPoint::ApplyEditValueText(std::string_view text) {
  SetManual(TextToIntLoose(text));
  // Runs a cycle at once so that the outputs already hold the new choice on return.
  if (Running()) RunCycle();
}

void TNodRessSetPoint::WriteOutputText(bool raw, std::string_view text) {
  // Unlike ApplyEditValueText this runs no cycle, so the outputs follow at the next one.
  if (!raw) SetManual(TextToIntLoose(text));
}

// ---- texts, icon and sprite ---------------------------------------------------------------------

std::string TNodRessSetPoint::ValueText() {
  switch (kind_) {
    case kStpKindCaption:
      return caption_;
    case kStpKindValue:
      return FloatToTextTrim(value_);
    default:
      return caption_ + " = " + FloatToTextTrim(value_);
  }
}

std::string TNodRessSetPoint::ValueText16() {
  // Five characters of caption, a colon and ten of value make 16. "Eco" is padded to keep the
  // colon in sixth place; 19.5 becomes "19,500000", nine characters, and gets one space in front.
  const std::string caption = StrPadRight(StrRemoveAccents(caption_).substr(0, 5), 5);
  std::string value = FormatRealText10(7, value_);
  if (value.size() < 10) value.insert(0, 10 - value.size(), ' ');
  return (caption + ":" + value).substr(0, 16);
}

void TNodRessSetPoint::IconRecord(TRessIconRecord& out) {
  TNodRess::IconRecord(out);
  out.Picture = kIconSetPointTable;
  out.KindTextId = kStpTextSetPoint;
}

const TNodClass* TNodRessSetPoint::SpriteClass() const {
  return &TNodSpriteSetPoint::StaticClass();
}

void TNodRessSetPoint::UpdateSprite(THTMLBuffer& page) {
  if (auto* sprite = NodCast<TNodSpriteSetPoint>(SpriteChild()))
    SpriteShowSetPoint(page, *sprite, caption_, value_);
}

// ---- the synoptic actor ----------------------------------------------------------------------

void TNodRessSetPoint::ActorControl(TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  // Without a page the rights are asked for level 0 and no user, for a posted choice too.
  const int32_t level = page != nullptr ? page->UserLevel : 0;
  TNodUser* user = page != nullptr ? NodCast<TNodUser>(page->User) : nullptr;
  switch (ctx.Phase) {
    case kActPhaseRender:
    case kActPhaseRefresh: {
      if (page == nullptr || !MayView(level, user)) return;
      // ChildAt counts from 1, so this is the parameter's third child. Its text becomes the name
      // of the select.
      TNod* name = ctx.Param != nullptr ? ctx.Param->ChildAt(3) : nullptr;
      // Whoever may view but not command still gets the list, with the refusal passed to
      // BeginSelect.
      const bool may_choose = ctx.Editable && MayCommand(level, user);
      page->BeginSelect(1, 0, !may_choose, page->StyleToCSS(ctx.Style, false), true,
                        name != nullptr ? name->AsText() : std::string());
      for (int n = 1; n <= kStpMaxPins; ++n)
        if (SetPointPin(n) != nullptr)
          page->WriteOption(IntToText(n), SetPointText(n), {}, n == manual_val_);
      page->EndSelect();
      return;
    }
    case kActPhasePosted:
      // A posted choice changes the table only for a user who may command it.
      if (ctx.Editable && MayCommand(level, user)) ApplyEditValueText(ctx.Posted);
      return;
    default:
      TNodRess::ActorControl(ctx);
      return;
  }
}

// ---- the operator terminal ---------------------------------------------------------------------

void TNodRessSetPoint::TerminalPageStep(TTerminalStep& step, TVUIDisplay& display) {
  switch (step.Step) {
    case kTermStepOpen:
    case kTermStepRedraw: {
      if (!step.MayCommand) return;
      int position = 0;
      for (TNod* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
        auto* pin = NodCast<TNodPropIOInAnalog>(child);
        const int32_t index = child->PropertyIndex();
        if (pin == nullptr || index < kStpPropFirstIn || index >= kStpPropFirstIn + kStpMaxPins)
          continue;
        const int n = index - kStpPropFirstIn + 1;
        // Position counts the pins found, from 0, and fills rows left to right: position 2 lands
        // at x 10, y 97 + 35 = 132, with key 10.
        VUIAddEditField(kTermFieldX[position % 2], kTermFieldTop + kTermFieldPitch * (position / 2),
                        kTermFieldWidth, display, n == manual_val_, true, kTermFieldImage,
                        kTermFieldPressed, uint8_t(kTermFirstKey + position), SetPointText(n),
                        kTermFieldHeight);
        ++position;
      }
      return;
    }
    case kTermStepWaitKey:
      // Keys and texts choose only for a user who may command the table.
      if (step.MayCommand && step.Key >= kTermFirstKey && step.Key <= kTermLastKey) {
        // Key 8 means setpoint 1 and key 15 setpoint 8, so the 7 has to change along with
        // kTermFirstKey. SetManualRow still clamps: with three setpoints, key 15 chooses the
        // third.
        ApplyEditValueText(IntToText(step.Key - 7));
        step.Step = kTermStepRedraw;
      }
      return;
    case kTermStepText:
      if (step.MayCommand && !step.Text.empty()) {
        ApplyEditValueText(std::string_view(step.Text).substr(0, kTermTextMax));
        step.Step = kTermStepRedraw;
      }
      return;
    default:
      return;
  }
}

/*
 * Implements a resource whose status text, fault, synchro and witness are copied from input pins,
 * and a second one that also runs a script task. The create action declares the pins and the task
 * and keeps plain pointers to them; ChildRemoved clears these pointers, and the code that uses
 * them tests for null. On each Cycle the inputs are copied first and the task makes its step
 * afterwards.
 */
#include "logic/scripted/diy_resource.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "logic/blocks/script_node.h"
#include "logic/scripted/scripted_ids.h"
#include "logic/scripted/scripted_pin.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessDIY, TNodRess)
BRIXY_NOD_CLASS_DEFINE(TNodRessScript, TNodRessDIY)

namespace {

constexpr size_t kStatusMax = 255;

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessDIY

void TNodRessDIY::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessDIY, kIconRessDIY, kTextLabelDIY);
}

void TNodRessDIY::Action(int action) {
  TNodRess::Action(action);
  if (action != kActCreate) return;
  // The mask counts only at this moment: a suppressed pin is not declared and its pointer stays
  // null, which Cycle takes as "no such input".
  if ((suppress_ & kDIYNoInStatus) == 0) {
    in_status_ = ScriptedPin<TNodPropIOInString>(this, kDIYPropInStatus, kTextPropInStatus, 3);
  }
  if ((suppress_ & kDIYNoInFault) == 0) {
    in_fault_ = ScriptedPin<TNodPropIOInBoolean>(this, kDIYPropInFault, kTextPropInFault, 5);
  }
  if ((suppress_ & kDIYNoInSynchro) == 0) {
    in_synchro_ = ScriptedPin<TNodPropIOInBoolean>(this, kDIYPropInSynchro, kTextPropInSynchro, 7);
  }
  if ((suppress_ & kDIYNoInWitness) == 0) {
    in_witness_ = ScriptedPin<TNodPropIOInBoolean>(this, kDIYPropInWitness, kTextPropInWitness, 9);
  }
  if ((suppress_ & kDIYNoStatus) == 0) {
    // The pin is virtual: its text is status_, served through Props(), so reads and writes of the
    // property must go on passing there.
    NodDeclarePin(this, kDIYPropStatus, TNodPropIOOutVirtualString::StaticClass(),
                  kTextPropStatus, false, true, 3);
  }
  NodSetPinState(this, kRessPropStatusID, false, true, 1);
  NodSetPinState(this, kRessPropFault, false, true, 5);
  NodSetPinState(this, kRessPropSynchro, false, true, 7);
  NodSetPinState(this, kRessPropWitness, false, true, 9);
  SetActivationTextId(kTextActivationDIY);
}

void TNodRessDIY::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // The child is on its way out; a pointer kept here would be followed by the next Cycle.
  if (child == in_status_) in_status_ = nullptr;
  if (child == in_fault_) in_fault_ = nullptr;
  if (child == in_synchro_) in_synchro_ = nullptr;
  if (child == in_witness_) in_witness_ = nullptr;
}

// Status is a pin the create action declares (unless suppressed); a write
// takes only a text, and announces the pin when there is one.
const TPropTable<TNodRessDIY>& TNodRessDIY::Props() {
  using P = TProps<TNodRessDIY>;
  using T = TNodRessDIY;
  static constexpr P::Row kRows[] = {
      P::String(PropByHand(kDIYPropStatus), &T::status_, kStatusMax)
          .WrittenBy([](T& r, int32_t, const TVODRecord& rec) {
            if (rec.ValueType != kVtString) return false;
            r.StoreString(kDIYPropStatus, rec.Text(), r.status_, kStatusMax);
            return true;
          }),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodRessDIY::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the table has no row for the index, and only then is the base class
  // asked. A row's own false is an answer and is returned as such.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessDIY::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// A missing input leaves its state as it was last set; nothing is reset to false. The status is
// copied only when both the input and the Status pin are wanted.
void TNodRessDIY::Cycle() {
  if (in_status_ != nullptr && (suppress_ & kDIYNoStatus) == 0) {
    StoreString(kDIYPropStatus, in_status_->Value(), status_, kStatusMax);
  }
  if (in_fault_ != nullptr) SetFault(in_fault_->Value());
  if (in_synchro_ != nullptr) SetSynchro(in_synchro_->Value());
  if (in_witness_ != nullptr) SetWitnessInput(in_witness_->Value());
}

// The ranges include both ends and rely on the numbering of the constants: a property number
// placed between kDIYPropInStatus and kDIYPropStatus counts as an own pin too.
bool TNodRessDIY::OwnPinIndex(int32_t index) const {
  return index == kRessPropWitness || (index >= kRessPropStatusID && index <= kRessPropSynchro) ||
         (index >= kDIYPropInStatus && index <= kDIYPropStatus);
}

void TNodRessDIY::WriteOutputText(bool raw, std::string_view text) {
  // A linked pin gets its value from the link, so a written text is dropped there. Otherwise the
  // text reaches status_ by way of the pin, at the next Cycle.
  if (raw || in_status_ == nullptr || in_status_->IsLinked()) return;
  in_status_->SetText(text);
}

void TNodRessDIY::AdjustIconRecord(TRessIconRecord& rec) {
  rec.KindTextId = kTextFamilyProcess;
  rec.Picture = kPictureRessDIY;
  rec.Width = 20;
  rec.Height = 20;
}

void TNodRessDIY::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  if (page.Section() != kScriptedSecStatus) return;
  page.Html.PageNode = this;
  page.Html.BeginFormTable(300, 0);
  page.StatusRow(*this, false);
  page.Html.EndTable();
}

// ---------------------------------------------------------------------------
// TNodRessScript

void TNodRessScript::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessScript, kIconRessScript, kTextLabelScript);
}

void TNodRessScript::Action(int action) {
  TNodRessDIY::Action(action);
  if (action != kActCreate) return;
  task_ = NodCast<TNodScriptTsk>(DeclareProperty(kScriptPropTask, TNodScriptTsk::StaticClass(),
                                                 kPropFlagsStored, kTextPropScript));
}

bool TNodRessScript::ClassDeclaresPin(const TNod* pin) const {
  if (pin == nullptr || pin->Parent() != this) return false;
  // The record table's "_" inputs are the resource's too.
  if (pin->GetName().View().starts_with("_")) return true;
  const int32_t index = pin->PropertyIndex();
  // The number alone is not enough: the node must also be the one the resource holds under that
  // number, so another child with an equal index is not taken for a class pin.
  return OwnPinIndex(index) && PropertyNode(index) == pin;
}

void TNodRessScript::ChildRemoved(TNod* child) {
  TNodRessDIY::ChildRemoved(child);
  if (child == task_) task_ = nullptr;
}

void TNodRessScript::Cycle() {
  TNodRessDIY::Cycle();
  // The comparison is strict: with a limit of 5 the first step comes when the uptime reads 6.
  if (task_ != nullptr && UptimeSecs() > kScriptStartSecs) RunTaskStep();
}

// Relies on the null test in Cycle; any other caller must make the same test first.
void TNodRessScript::RunTaskStep() { task_->RunStep(); }

void TNodRessScript::AdjustIconRecord(TRessIconRecord& rec) {
  rec.KindTextId = kTextFamilyProcess;
  rec.Picture = kPictureRessScript;
  rec.Width = 20;
  rec.Height = 31;
}

void TNodRessScript::HtmlToolButtons(TRessPage& page) {
  TNodRessDIY::HtmlToolButtons(page);
  if (task_ == nullptr || !page.Installer()) return;
  page.Html.AddTitleWindowButton(task_->Class().Descriptor().Icon, kTextScriptButtonHint, 700,
                                 1000, "WF" + std::string(task_->GetName().View()), task_, 0);
}

/*
 * Turns a new text on the StepTime pin into a record of the resource's table: Changed calls Step,
 * which parses the time, refreshes the input pins and appends. Action prepares this in two stages,
 * the pins at create and the table at start. Cycle then carries the table's record count and error
 * state over to StepCount, the fault and the witness input. The table is fetched through VCAChild
 * at each use and may be null, which the methods here check before they touch it.
 */
#include "logic/scripted/script_vca_resource.h"

#include "kernel/lib/date_text.h"
#include "resources/ress_record_table.h"
#include "logic/scripted/scripted_ids.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessScriptVCA, TNodRessScript)

namespace {

constexpr uint8_t kRecordStep = 4;  // a series step (the table makes the first one 3)
constexpr uint32_t kFlowModelArg = 1038;
constexpr std::string_view kTxtFlowModel = "Mod\xE8le de flux";

}  // namespace

void TNodRessScriptVCA::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessScriptVCA, kIconRessScriptVCA, kTextLabelScriptVCA);
}

void TNodRessScriptVCA::Action(int action) {
  if (action == kActCreate) {
    // Set before the base class handles create, so the mask and options are already in force when
    // it runs.
    SetSuppressMask(kDIYNoInStatus | kDIYNoInFault | kDIYNoInSynchro | kDIYNoInWitness);
    SetOptions(uint16_t(Options() | kRessOptVCA | kRessOptVCALinkFlag));
  }
  TNodRessScript::Action(action);
  if (action == kActStart) {
    // The resource always keeps its table: marking it makes the child.
    TVODRecord on;
    MakeValueBoolean(on, true);
    SetProperty(kRessPropVCAEnabled, on);
    LinkVCA();
    return;
  }
  if (action != kActCreate) return;
  step_time_ = NodCast<TNodPropIOInString>(NodDeclarePin(
      this, kVCAPropStepTime, TNodPropIOInString::StaticClass(), kTextPropStepTime, false, true, 1));
  NodDeclarePin(this, kVCAPropStepCount, TNodPropIOOutVirtualInteger::StaticClass(),
                kTextPropStepCount, false, true, 16);
  NodSetPinState(this, kRessPropWitness, false, true, 1);
  NodSetPinState(this, kRessPropStatusID, false, false, 1);
  NodSetPinState(this, kDIYPropStatus, false, false, 3);
  NodSetPinState(this, kRessPropFault, false, false, 5);
  NodSetPinState(this, kRessPropSynchro, false, false, 7);
  SetActivationTextId(kTextActivationVCA);
}

void TNodRessScriptVCA::ChildRemoved(TNod* child) {
  TNodRessScript::ChildRemoved(child);
  // Without this the pointer would dangle; once null, Step returns early and Changed passes
  // everything to the base class.
  if (child == step_time_) step_time_ = nullptr;
}

bool TNodRessScriptVCA::GetProperty(int32_t index, TVODRecord& rec) {
  if (index == kVCAPropStepCount) {
    MakeValueLong(rec, step_count_);
    return true;
  }
  return TNodRessScript::GetProperty(index, rec);
}

void TNodRessScriptVCA::Changed(TNod* node) {
  if (node != nullptr && node == step_time_) {
    // A text that arrives while the resource is not running stores nothing, and the start does not
    // pick it up later.
    if (State() == kNodRunning) Step();
    return;
  }
  TNodRessScript::Changed(node);
}

void TNodRessScriptVCA::Step() {
  TRessRecordTable* table = VCAChild();
  if (table == nullptr || step_time_ == nullptr) return;
  const int32_t time = ParseSecs(step_time_->Value(), 8);
  // Writing 20261215100000 twice in a row appends one record. The comparison covers the last
  // record only, so a time earlier than that one still goes to StepAppend.
  if (time == 0 || time == table->StepLastTime()) return;
  // Must come before the append, because the record takes its fields from these pins.
  UpdateVCAInputs();
  table->StepAppend(time, kRecordStep);
}

void TNodRessScriptVCA::UpdateVCAInputs() {
  if (TRessRecordTable* table = VCAChild()) table->BuildOwnerInputs(*this, kVCAPropFirstInput);
}

void TNodRessScriptVCA::Cycle() {
  TNodRessScript::Cycle();
  TRessRecordTable* table = VCAChild();
  if (table != nullptr) {
    StoreLong(kVCAPropStepCount, int32_t(table->StepRecordCount()), step_count_);
    // Only the value 1 clears the fault; any other, 0 included, raises it.
    SetFault(table->StepTableError() != 1);
  } else {
    SetFault(true);
  }
  SetWitnessInput(Fault());
}

void TNodRessScriptVCA::AdjustIconRecord(TRessIconRecord& rec) {
  rec.KindTextId = kTextFamilyDataStorage;
  rec.Picture = kPictureRessScriptVCA;
  rec.Width = 26;
  rec.Height = 29;
}

void TNodRessScriptVCA::HtmlToolButtons(TRessPage& page) {
  TNodRessScript::HtmlToolButtons(page);
  const int32_t section = page.Section();
  if (section != 14 && section != 15) return;
  const std::string script =
      "WGUIOpenSubWindow('" + NodPathURL(page.Html, this, kFlowModelArg) + "',600,98,true);";
  page.Html.AddTitleButton(kPictureFlowModel, kTxtFlowModel, script);
}

void TNodRessScriptVCA::HtmlPageSection(TRessPage& page) {
  TNodRessScript::HtmlPageSection(page);
  const int32_t section = page.Section();
  if (section != 10 && section != 28 && section != 29) return;
  if (TRessRecordTable* table = VCAChild()) table->HtmlOwnerSection(page.Html, section);
}

bool TNodRessScriptVCA::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The base class has first claim on a post; the table sees only what it declined, and false
  // tells the caller that nobody took it.
  if (TNodRessScript::HandleFormAction(page, argument, code)) return true;
  const int32_t section = page.Section();
  if (section != 10 && section != 28 && section != 29) return false;
  TRessRecordTable* table = VCAChild();
  return table != nullptr && table->HandleOwnerPost(page.Html, code, {});
}

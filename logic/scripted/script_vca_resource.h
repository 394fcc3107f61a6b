// The record-table script resource TNodRessScriptVCA (class id 335, "Script
// Flux"): a script resource that keeps a record table ("VCA") and stores one
// record per step.
//
// A step is a new text on its StepTime pin: a date and time of fourteen
// digits (year to second) that differs from the table's last record. The
// record's fields come from the resource's "_" input pins, which the table
// makes from its field list. StepCount shows the records held; Fault (and
// so the witness) follows the table's trouble, and a resource without its
// table is in fault.
#pragma once

#include <cstdint>

#include "logic/scripted/diy_resource.h"
#include "logic/scripted/scripted_ids.h"

class TNodPropIOInString;
class TRessRecordTable;

class TNodRessScriptVCA : public TNodRessScript {
  BRIXY_NOD_CLASS(TNodRessScriptVCA)

 public:
  // Boolean, class id 335, icon 402917, label "Script Flux".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  void UpdateVCAInputs() override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  void HtmlToolButtons(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  int32_t StepCount() const { return step_count_; }
  bool OwnPinIndex(int32_t index) const override {
    return index == kVCAPropStepTime || index == kVCAPropStepCount ||
           TNodRessScript::OwnPinIndex(index);
  }

 protected:
  TNodRessScriptVCA() = default;

 private:
  // Appends the record of a new StepTime text.
  void Step();

  TNodPropIOInString* step_time_ = nullptr;
  int32_t step_count_ = 0;
};

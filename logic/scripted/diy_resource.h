// The user-defined resource TNodRessDIY (class id 620) and the script
// resource TNodRessScript (class id 306).
//
// A user-defined resource takes its alarm-relevant state from the tree: its
// status text, fault, synchro and witness condition come through the input
// pins InStatus, InFault, InSynchro and InWitness that the installer links
// to any value; a subclass suppresses pins it does not want with its
// suppression mask before the create action runs.
//
// A script resource adds a task (its child "Script", property 40) that runs
// one step on every resource cycle once the station has been up for 5 s,
// with the task's channel context installed for that step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "logic/formula/script.h"
#include "resources/ress_base.h"
#include "logic/scripted/scripted_ids.h"

class TNodPropIOInBoolean;
class TNodPropIOInString;
class TNodScriptTsk;

class TNodRessDIY : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessDIY)

 public:
  // Boolean, class id 620, icon 2301771, label "D.I.Y.".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;

  void Cycle() override;
  std::string ValueText() override { return status_; }
  // Selector 0 (not raw): the text goes into an unlinked InStatus pin.
  void WriteOutputText(bool raw, std::string_view text) override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  void HtmlPageSection(TRessPage& page) override;

  const std::string& StatusText() const { return status_; }
  TNodPropIOInString* InStatus() const { return in_status_; }
  // Whether the class declares a pin of that property number.
  virtual bool OwnPinIndex(int32_t index) const;

 protected:
  TNodRessDIY() = default;
  // Only before the create action.
  void SetSuppressMask(uint8_t mask) { suppress_ = mask; }
  uint8_t SuppressMask() const { return suppress_; }

 private:
  std::string status_;
  TNodPropIOInString* in_status_ = nullptr;
  TNodPropIOInBoolean* in_fault_ = nullptr;
  TNodPropIOInBoolean* in_synchro_ = nullptr;
  TNodPropIOInBoolean* in_witness_ = nullptr;
  uint8_t suppress_ = 0;
  static const TPropTable<TNodRessDIY>& Props();
};

// The task's IN and OUT variables become pins of the resource; the pins of
// the resource's own class are never touched by them (ClassDeclaresPin).
class TNodRessScript : public TNodRessDIY, public TScriptHost {
  BRIXY_NOD_CLASS(TNodRessScript)

 public:
  bool ClassDeclaresPin(const TNod* pin) const override;
  // Script pins stand past every property of the resource classes (and the
  // record table's inputs), inputs odd and outputs even, so that a pin's
  // change is never taken for one of the resource's own properties.
  int32_t FirstScriptInPin() const override { return kScriptPinFirstIn; }
  int32_t FirstScriptOutPin() const override { return kScriptPinFirstIn + 1; }
  // Boolean, class id 306, icon 400713, label "Script".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  // Level 3: a title button opening the task's page.
  void HtmlToolButtons(TRessPage& page) override;

  TNodScriptTsk* Task() const { return task_; }

 protected:
  TNodRessScript() = default;
  // One step of the task (after 5 s of uptime); the script driver wraps it.
  virtual void RunTaskStep();

 private:
  TNodScriptTsk* task_ = nullptr;
};

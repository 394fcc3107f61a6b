// TNodRessTelegestion: a dial-out agent seen as a resource. Its "Agent"
// (35) names an agent of the class the subclass wants; its output pin
// "Status" (36) carries the agent's run state (0 disabled, 1 started, 2
// with actions queued) and its alarm condition ("When agent in error") is
// on while the agent's result is neither Ok nor Wait.
//
// Lifetime: the resource keeps no pointer to its agent. The alias follows
// its target (it drops a deleted one), and the agent is resolved from it
// at each use, so an agent deleted while bound leaves the resource without
// agent (state 0, no alarm) instead of a dangling reference.
//
// The class is abstract: each subclass sets the agent class it wants in
// its create action, before calling this one.
#pragma once

#include <cstdint>

#include "resources/ress_system.h"
#include "tree/core/prop_table.h"

class TNodAgentTelegestion;

enum : int32_t { kTeleRessPropAgent = 35, kTeleRessPropStatus = 36 };
// Resource page sections.
enum : int32_t { kTeleRessSecStatus = 10, kTeleRessSecParameters = 13 };

class TNodRessTelegestion : public TNodRessSystem {
  BRIXY_NOD_CLASS(TNodRessTelegestion)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  // The run state's text of the bound agent ("---" without one).
  std::string ValueText() override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  // The agent property 35 resolves to, when it is of the wanted class; nil
  // otherwise.
  TNodAgentTelegestion* BindAgent() const;
  uint8_t RunState() const { return run_state_; }
  const TNodClass& WantedClass() const { return *wanted_class_; }

 protected:
  TNodRessTelegestion() = default;
  const TNodClass* wanted_class_ = nullptr;

 private:
  static const TPropTable<TNodRessTelegestion>& Props();
  // Pin 36 and the alarm condition from the bound agent.
  void Follow();

  uint8_t run_state_ = 0;
};

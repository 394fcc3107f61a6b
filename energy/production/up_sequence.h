// TNodUPSequence: the plan of commands of a unit of production as its
// property node "Cmd". Its value is the command in force; its properties
// are the time that command was last reported (1 "Date"), the plan as
// text (2 "Seq", which applies a text written to it) and the time of the
// plan's last change (3 "SeqDate").
#pragma once

#include <cstdint>
#include <string>

#include "energy/production/up_plan.h"
#include "tree/core/prop_table.h"
#include "tree/values/typed_props.h"

inline constexpr int32_t kUPSeqDate = 1;
inline constexpr int32_t kUPSeqText = 2;
inline constexpr int32_t kUPSeqChange = 3;

class TNodUPSequence : public TNodPropVirtualSmall {
  BRIXY_NOD_CLASS(TNodUPSequence)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The command in force (reported with its time when it changed); a value
  // written is only reported, the plan stays.
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;

  uint8_t CurrentCommand();
  const TUPPlan& Plan() const { return plan_; }
  // Once a second: the past commands go.
  void Refresh();
  // A plan text from the reflection object (source: its command id) or
  // from a user (0); true when the plan changed.
  bool ApplyText(std::string_view text, int32_t source);
  bool CommandStop(bool permanent);
  bool CommandStandby(bool permanent);
  bool CommandRunFor(int32_t duration, uint8_t next);
  bool CommandRunUntilNext();
  // A stop dated now and nothing planned (copies and models of a unit).
  void Reset();
  int32_t LastChange() const { return last_change_; }
  int32_t ChangeSource() const { return change_source_; }

 protected:
  TNodUPSequence() = default;

 private:
  static const TPropTable<TNodUPSequence>& Props();
  friend struct TUPSequenceRows;
  void PlanChanged(int32_t source);

  TUPPlan plan_;
  uint8_t reported_command_ = 0;
  int32_t reported_time_ = 0;
  int32_t change_source_ = 0;
  int32_t last_change_ = 0;
};

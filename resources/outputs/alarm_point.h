// TNodRessAlarm (class id 347): the intrusion alarm point.
//
// One detection input watched according to the arming of the resource's
// zone (or always, AlarmMode 1 "H24"), with an exit delay after arming, an
// entry delay before an alarm, an inhibition input, a tamper input
// ("AutoProtect") and a counter that inhibits the point after AlarmMax
// alarms. Its state 0..9 ("AlarmID") drives the "Alarm" output and the
// witness:
//   0 armed, at rest      1 armed, alarm         2 disarmed, at rest
//   3 disarmed, active    4 tamper               5 inhibited by the input
//   6 inhibited after AlarmMax alarms (until the zone is armed again or
//     AlarmID is written)  7 exit delay  8 entry delay  9 no zone
// Times are whole seconds of uptime; a delay of 0 acts at once. The field-bus
// module's variant derives from it and replaces only DetectionInput.
#pragma once

#include <string>

#include "resources/outputs/outputs_ids.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodPropIOInBoolean;

class TNodRessAlarm : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessAlarm)

 public:
  // Boolean, class id 347, label "Intrusion alarm".
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;

  void Cycle() override;
  // The state text; with alarms counted " (", the count and "!)".
  std::string ValueText() override;
  // Kind "Safety".
  void IconRecord(TRessIconRecord& out) override {
    TNodRess::IconRecord(out);
    out.KindTextId = kTextOutCategorySafety;
  }
  // Level 3: the tab "Parameters" (13).
  void HtmlPageTabs(TRessPage& page) override;
  // 10: the status; 13: arming, delays, AlarmMax and the rest state.
  void HtmlPageSection(TRessPage& page) override;

  // The detection input: the "InLink" pin, false without one.
  virtual bool DetectionInput();

  int32_t State() const { return state_; }
  bool AlarmOut() const { return alarm_out_; }
  int32_t AlarmCount() const { return alarm_count_; }
  bool OutDelayOn() const { return out_delay_on_; }
  bool InDelayOn() const { return in_delay_on_; }
  int16_t OutDelay() const { return out_delay_; }
  int16_t InDelay() const { return in_delay_; }
  int8_t AlarmMode() const { return alarm_mode_; }
  TNodPropIOInBoolean* InLink() const { return in_link_; }
  TNodPropIOInBoolean* InhibitionPin() const { return inhibition_; }
  TNodPropIOInBoolean* AutoProtectPin() const { return auto_protect_; }

 protected:
  TNodRessAlarm() = default;

 private:
  bool Armed(int32_t& s);
  bool TamperCheck(int32_t& s);
  void DetectionStep(bool armed, int32_t& s);
  void CountAlarm(int32_t state, int32_t& s);

  TNodPropIOInBoolean* in_link_ = nullptr;
  TNodPropIOInBoolean* inhibition_ = nullptr;
  TNodPropIOInBoolean* auto_protect_ = nullptr;
  bool invert_ = false;
  int16_t in_delay_ = 0;
  int16_t out_delay_ = 0;
  int16_t alarm_max_ = 0;
  int8_t alarm_mode_ = 0;
  bool alarm_out_ = false;
  int32_t state_ = 0;
  bool in_delay_on_ = false;
  bool out_delay_on_ = false;
  int32_t alarm_count_ = 0;
  bool tamper_memo_ = false;
  int32_t exit_deadline_ = 0;
  int32_t entry_deadline_ = 0;  // 0: no entry delay running
  bool alarm_latched_ = false;
  bool armed_memo_ = false;
  bool disarmed_active_ = false;  // this pass's detection step gave state 3

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodRessAlarm>& Props();
};

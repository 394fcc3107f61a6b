// The PID regulation points: TNodRessPID (class id 509) and the three-point
// valve regulations built on it, TNodRess_PID_SVAxxx with its local variant
// TNodRess_PID_SVA (676, two relay outputs) and its field-bus variant
// TNodRessKelBus_PID_SVA (570, commands sent to a module).
//
// PID cycle (every 100 ms while the point runs): the controller
// (PidStep, ress_toolbox.h) steps once per LoopTime on "SetPoint" and
// "Measure"; Manual 2 or "SetMax" presets it to 100 %, Manual 0 or "SetMin"
// to 0 %; "Output" follows it. The witness input is on while "Measure" lies
// outside WMin..WMax (with WHysteresis).
//
// Valve classes, after each controller step: with "Stop" on, a close pulse
// of one loop time while the stop timer (2 x RangeDelay from the moment Stop
// came on) runs, then nothing; otherwise the controller's Delta becomes a
// command in tenths of a second, 10 x Delta x RangeDelay / 100 within
// +-2 x LoopTime seconds, at least one tenth. Changing Manual commands a
// full closing (0) or opening (2) stroke, or a stop (1); a new point makes a
// full closing stroke.
#pragma once

#include <string>

#include "resources/outputs/fieldbus_outputs.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/ress_base.h"
#include "resources/ress_toolbox.h"
#include "tree/core/prop_table.h"

class TNodPropIOInAnalog;
class TNodPropIOInBoolean;
class TNodPropSmall;

class TNodRessPID : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessPID)

 public:
  // Boolean, class id 509, label "PID regulation".
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;

  void Cycle() override;
  // "Forced closed M=..", "Forced open M=.." or "Automatic M/SP=../..", the
  // unit after the numbers.
  std::string ValueText() override;
  // Kind "HVCA & DHW".
  void IconRecord(TRessIconRecord& out) override {
    TNodRess::IconRecord(out);
    out.KindTextId = kTextOutCategoryHVAC;
  }
  // True unless automatic.
  bool StateFlag(bool& out) override {
    out = manual_ != kPidAutomatic;
    return true;
  }
  // The last character while the witness is changing; else '+', '-' or
  // '=' for the band state.
  char ActiveChar() override;
  // ActiveChar, a blank, "%  ", ":" and Output on ten characters.
  std::string ValueText16() override;
  void HtmlPageTabs(TRessPage& page) override;
  // 10: the status; 38: mode, witness limits, controller settings.
  void HtmlPageSection(TRessPage& page) override;

  // Reflections 742 (and 744 for the valve regulations): settings and
  // forced mode commanded by the data centre.
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;
  void CreatePTC() override;
  int32_t PTCKind() override;
  bool HasPTC() const override { return PTChild() != nullptr; }

  double Measure();
  double SetPointValue();
  double Output() const { return output_; }
  int8_t Manual() const { return manual_; }
  const PidState& Regulator() const { return pid_; }
  const ThresholdRecord& Band() const { return band_; }
  const std::string& Unit() const { return unit_; }
  int Decimals() const;

 protected:
  TNodRessPID() = default;
  // The controller stepped in this cycle (the valve classes clear it).
  bool TakeComputed() {
    const bool was = computed_;
    computed_ = false;
    return was;
  }
  PidState& Controller() { return pid_; }
  // Manual changed (and once at start); nothing here.
  virtual void ManualChanged() {}
  // The regulation rows of section 38 after the controller's; nothing here.
  virtual void HtmlRegulationRows(TRessPage& page) { (void)page; }
  // Appended to the value text; nothing here.
  virtual std::string MovementMark() { return {}; }
  // The valve's Close and Open outputs; none here.
  virtual void ValveOutputs(bool& close, bool& open) const { close = open = false; }

 private:
  TNodPropIOInAnalog* measure_ = nullptr;
  TNodPropIOInAnalog* setpoint_ = nullptr;
  TNodPropIOInBoolean* reverse_ = nullptr;
  TNodPropIOInBoolean* reset_ = nullptr;
  TNodPropIOInBoolean* set_max_ = nullptr;
  TNodPropIOInBoolean* set_min_ = nullptr;
  TNodPropSmall* decimal_ = nullptr;
  double output_ = 0;
  int8_t manual_ = kPidForcedClosed;
  std::string unit_;
  ThresholdRecord band_{20, 80, 2, kThresholdNormal};
  bool computed_ = false;
  PidState pid_;
  char last_char_ = '=';

  static const TPropTable<TNodRessPID>& Props();
};

// The three-point valve regulation: "Stop" input, "Close" and "Open"
// outputs and the valve's stroke time "RangeDelay".
class TNodRess_PID_SVAxxx : public TNodRessPID {
  BRIXY_NOD_CLASS(TNodRess_PID_SVAxxx)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;

  // Command := tenths (positive opens, negative closes), pending.
  virtual void SetCommand(int32_t tenths);

  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;

  bool CloseOut() const { return close_out_; }
  bool OpenOut() const { return open_out_; }
  bool CommandPending() const { return command_pending_; }
  int32_t Command() const { return command_; }
  int16_t Movement() const { return movement_; }
  int16_t RangeDelay() const { return range_delay_; }

 protected:
  TNodRess_PID_SVAxxx() = default;
  void ManualChanged() override;
  void HtmlRegulationRows(TRessPage& page) override;
  std::string MovementMark() override;
  void ValveOutputs(bool& close, bool& open) const override {
    close = close_out_;
    open = open_out_;
  }
  // Takes the pending command: false when none was.
  bool TakeCommand(int32_t& tenths);
  void StoreOutputs(bool close, bool open);
  void StoreMovement(int16_t m) { movement_ = m; }
  // The outputs' public mark (the local valve shows them).
  virtual bool PublicOutputs() const { return false; }

 private:
  void ValveStep();

  TNodPropIOInBoolean* stop_ = nullptr;
  int16_t range_delay_ = kValveRangeDelayDefault;
  bool close_out_ = false;
  bool open_out_ = false;
  int32_t stop_timer_ = 0;
  bool command_pending_ = false;
  int32_t command_ = 0;
  int16_t movement_ = 0;

  static const TPropTable<TNodRess_PID_SVAxxx>& Props();
};

// The local valve: drives "Close" and "Open" itself, as pulses of the
// commanded length in whole seconds (a command under one second gives one
// cycle); a new command replaces a running pulse.
class TNodRess_PID_SVA : public TNodRess_PID_SVAxxx {
  BRIXY_NOD_CLASS(TNodRess_PID_SVA)

 public:
  // Boolean, class id 676, label "Régulation PID 3 Points".
  static void Describe(TNodDescriptor& d);
  void Cycle() override;

 protected:
  TNodRess_PID_SVA() = default;
  bool PublicOutputs() const override { return true; }

 private:
  int32_t pulse_timer_ = 0;
};

// The field-bus valve: commands go to the module, which reports the
// movement back; "Close" and "Open" mirror the movement's sign.
class TNodRessKelBus_PID_SVA : public TNodRess_PID_SVAxxx {
  BRIXY_NOD_CLASS(TNodRessKelBus_PID_SVA)

 public:
  // Boolean, fixed, class id 570.
  static void Describe(TNodDescriptor& d);
  // Limited to 16 bits; the site is told a command waits.
  void SetCommand(int32_t tenths) override;

  // ---- frame operations, called by the field-bus site -------------------
  // With skip the position advances by 4; else the big-endian movement at
  // the position is applied and the position advances by 2.
  void DecodeMovement(const TFieldBusFrame& frame, int32_t& position, bool skip);
  // Two zero bytes.
  void AppendRequest(TFieldBusFrame& frame);
  // Idle: two zero bytes. Else the pending command (0 when none), taken and
  // applied as the movement; out_sent tells whether one was pending.
  void AppendCommand(TFieldBusFrame& frame, bool idle, bool& out_sent);
  void SetMovement(int16_t m);

 protected:
  TNodRessKelBus_PID_SVA() = default;
};

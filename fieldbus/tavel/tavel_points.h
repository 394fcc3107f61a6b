// The point resources of TAVEL I/O channels, children of their module
// (tavel_models.h). The module hands each point its channel's reply bytes
// (DecodeRecord) and asks it for its request bytes (EncodeRecord) at the
// channel's offset; a point never addresses the bus. The records' rules
// are in tavel_records.h.
//
// Built: TNodRessTavelDI (225), TNodRessTavelDO (226), TNodRessTavelAI
// (227), TNodRessTavelAO (228), TNodRessTavelDOCP (229) and the pilot wire's
// TNodRessTavelFP (233) and its direct command TNodRessTavelFPDirect (234),
// the three-point commands TNodRessTavel_SVA (232) and TNodRessTavelPID_SVA
// (230, regulated), the regulated analog output TNodRessTavelAVA (231) and
// the intrusion alarm TNodRessTavelAlarm (350). Points are made disabled: a
// point runs once a user enables it.
#pragma once

#include <cstdint>
#include <string_view>

#include "fieldbus/tavel/tavel_point_icons.h"
#include "fieldbus/tavel/tavel_records.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/outputs/alarm_point.h"
#include "resources/outputs/analog_output.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/pilot_wire.h"
#include "resources/outputs/valve_outputs.h"
#include "tree/core/prop_table.h"

class TNodRessTAVELIO;
class TNodPropIOInBoolean;
class TNodPropIOInAnalog;

class TTavelChannelPoint {
 public:
  virtual ~TTavelChannelPoint() = default;
  virtual void DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) = 0;
  virtual void EncodeRecord(char* request, const TNodRessTAVELIO& module) = 0;
  // The module was absent: what the point sends is worked out again.
  virtual void Refresh() {}
  // A three-point command also drives the next channel, which has no
  // point of its own.
  virtual bool DrivesNextChannel() const { return false; }
  virtual void DecodeSecond(std::string_view reply) { (void)reply; }
  virtual void EncodeSecond(char* request) { (void)request; }
};

// The registered class of a point class id; nil for ids without a class.
const TNodClass* TavelPointClass(int32_t class_id);
void RegisterTavelPointClasses();

enum : int32_t {
  kTavelDIPropAC = 45,
  kTavelDIPropIntegration = 46,
  kTavelDIPropNot = 47,
  kTavelDIPropFall = 48,
  kTavelDIPropClear = 49,
  kTavelDIPropCountIndex = 50,
  kTavelDOPropBackValue = 46,
  kTavelDOPropKind = 47,
  kTavelDOPropNot = 48,
  kTavelDOPropDefValue = 49,
  kTavelDOPropDelay = 50,
  kTavelDOCPPropInLink = 35,
  kTavelDOCPPropOutput = 36,
  kTavelDOCPPropDefValue = 37,
  kTavelDOCPPropPeriod = 38,
  kTavelDOCPPropManual = 39,
  kTavelDOCPPropManualVal = 40,
  kTavelAIPropOffset = 56,
  kTavelAIPropConvert = 57,
  kTavelAIPropFilter = 58,
  kTavelAOPropDefAO = 57,
  kTavelAOPropAverage = 58,
  kTavelAOPropConvert = 59,
  kTavelAVAPropConvert = 56,
  kTavelFPDirectPropInLink = 50,
};

class TNodRessTavelDI : public TNodRessDI_, public TTavelChannelPoint {
  BRIXY_NOD_CLASS(TNodRessTavelDI)

 public:
  static void Describe(TNodDescriptor& d);
  void AdjustIconRecord(TRessIconRecord& rec) override { TavelIconRecord(rec, ClassID(), false); }
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  void ReadInput() override;
  // 38: "Input Parameters": AC mode, integration, counting front, rest state.
  void HtmlInputSection(TRessPage& page) override;
  void DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) override;
  void EncodeRecord(char* request, const TNodRessTAVELIO& module) override;

  int32_t CountIndex() const { return record_.CountIndex; }
  bool PresetPending() const { return record_.PresetPending; }

 protected:
  TNodRessTavelDI() = default;

 private:
  TTavelDigitalInput record_;
  bool ac_ = false;
  int32_t integration_ = 0;
  bool not_ = false;
  bool fall_ = false;
  bool last_clear_ = false;

  static const TPropTable<TNodRessTavelDI>& Props();
};

class TNodRessTavelDO : public TNodRessDO_, public TTavelChannelPoint {
  BRIXY_NOD_CLASS(TNodRessTavelDO)

 public:
  static void Describe(TNodDescriptor& d);
  void AdjustIconRecord(TRessIconRecord& rec) override { TavelIconRecord(rec, ClassID(), false); }
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ReadInput() override;
  void ComputeOutput() override;
  // 38: the command link; 39: rest state, safety value, working mode and
  // the kind's duration.
  void HtmlInputSection(TRessPage& page) override;
  void HtmlOutputSection(TRessPage& page) override;
  void DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) override;
  void EncodeRecord(char* request, const TNodRessTAVELIO& module) override;

  bool BackValue() const { return back_value_; }
  bool Command() const { return command_; }

 protected:
  TNodRessTavelDO() = default;

 private:
  bool back_value_ = false;
  int8_t kind_ = 1;
  bool not_ = false;
  bool def_value_ = false;
  int32_t delay_ = 0;
  bool command_ = false;
  TTavelTeleBreaker breaker_;

  static const TPropTable<TNodRessTavelDO>& Props();
};

class TNodRessTavelDOCP : public TNodRess, public TTavelChannelPoint {
  BRIXY_NOD_CLASS(TNodRessTavelDOCP)

 public:
  static void Describe(TNodDescriptor& d);
  void AdjustIconRecord(TRessIconRecord& rec) override { TavelIconRecord(rec, ClassID(), false); }
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  // Installers get the "Parameters" tab (13).
  void HtmlPageTabs(TRessPage& page) override;
  // 10: status and forcing; 13: operation value, command link, forcing,
  // safety value, period.
  void HtmlPageSection(TRessPage& page) override;
  bool StateFlag(bool& out) override {
    out = manual_ != 0;
    return true;
  }
  void DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) override;
  void EncodeRecord(char* request, const TNodRessTAVELIO& module) override;
  void Refresh() override { duty_.Refresh = true; }

  int32_t Output() const { return duty_.Output; }

  // Reflection 734: the data centre commands the output's input value and
  // its forcing.
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;
  int32_t PTCKind() override;
  bool HasPTC() const override { return PTChild() != nullptr; }

 protected:
  TNodRessTavelDOCP() = default;

 private:
  TTavelDutyCycle duty_;
  bool def_value_ = false;
  int32_t period_ = 1000;
  int8_t manual_ = 0;
  int32_t manual_val_ = 0;
  TNodPropIOInAnalog* in_link_ = nullptr;

  static const TPropTable<TNodRessTavelDOCP>& Props();
};

class TNodRessTavelAI : public TNodRessAI_, public TTavelChannelPoint {
  BRIXY_NOD_CLASS(TNodRessTavelAI)

 public:
  static void Describe(TNodDescriptor& d);
  void AdjustIconRecord(TRessIconRecord& rec) override { TavelIconRecord(rec, ClassID(), false); }
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ReadInput() override;
  // 38: "Input Parameters": the module's filter, offset, conversion type.
  void HtmlInputSection(TRessPage& page) override;
  void DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) override;
  void EncodeRecord(char* request, const TNodRessTAVELIO& module) override;

  double Measure() const { return record_.Measure; }
  bool InvalidMeasure() const { return record_.Invalid; }

 protected:
  TNodRessTavelAI() = default;

 private:
  TTavelAnalogInput record_;
  double offset_ = 0;
  int8_t convert_ = 1;
  bool filter_ = false;

  static const TPropTable<TNodRessTavelAI>& Props();
};

class TNodRessTavelAO : public TNodRessAO_, public TTavelChannelPoint {
  BRIXY_NOD_CLASS(TNodRessTavelAO)

 public:
  static void Describe(TNodDescriptor& d);
  void AdjustIconRecord(TRessIconRecord& rec) override { TavelIconRecord(rec, ClassID(), false); }
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ComputeOutput() override;
  // 38: the command link and percent values; 39: signal and safety value.
  void HtmlInputSection(TRessPage& page) override;
  void HtmlOutputSection(TRessPage& page) override;
  void DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) override;
  void EncodeRecord(char* request, const TNodRessTAVELIO& module) override;

 protected:
  TNodRessTavelAO() = default;

 private:
  double def_ao_ = 0;
  bool average_ = false;
  int8_t convert_ = 0;
  double command_ = 0;
  bool safety_pending_ = true;

  static const TPropTable<TNodRessTavelAO>& Props();
};

// The pilot wire of a 519 channel: the order goes out (the default order
// once, first and whenever DefValue changes); the module's echo that
// differs seven times in a row sets Fault, and a matching echo clears it.
class TNodRessTavelFP : public TNodRessBasic_FP, public TTavelChannelPoint {
  BRIXY_NOD_CLASS(TNodRessTavelFP)

 public:
  static void Describe(TNodDescriptor& d);
  // With six orders the pilot wire shows its six-order pictures.
  uint32_t IconID() const override { return TavelPointIcon(ClassID(), Six()); }
  void AdjustIconRecord(TRessIconRecord& rec) override { TavelIconRecord(rec, ClassID(), Six()); }
  void DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) override;
  void EncodeRecord(char* request, const TNodRessTAVELIO& module) override;

 protected:
  TNodRessTavelFP() = default;

 private:
  TTavelPilotWire record_;
  int8_t default_sent_ = -1;
};

// A three-point valve command on a pair of digital outputs: the first
// channel opens, the second closes; a movement goes out once (command 9
// with its time), then the channel holds (command 8) while it lasts.
class TNodRessTavel_SVA : public TNodRess_SVAxxx, public TTavelChannelPoint {
  BRIXY_NOD_CLASS(TNodRessTavel_SVA)

 public:
  static void Describe(TNodDescriptor& d);
  void AdjustIconRecord(TRessIconRecord& rec) override { TavelIconRecord(rec, ClassID(), false); }
  void DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) override;
  void EncodeRecord(char* request, const TNodRessTAVELIO& module) override;
  bool DrivesNextChannel() const override { return true; }
  void DecodeSecond(std::string_view reply) override;
  void EncodeSecond(char* request) override;

 protected:
  TNodRessTavel_SVA() = default;

 private:
  void TakeMovement();

  TTavelThreePoint record_;
  bool opening_ = false;
  bool closing_ = false;
};

// An intrusion alarm on a digital input: the module's contact is the
// alarm's detection input (the base applies Not and its delays).
class TNodRessTavelAlarm : public TNodRessAlarm, public TTavelChannelPoint {
  BRIXY_NOD_CLASS(TNodRessTavelAlarm)

 public:
  static void Describe(TNodDescriptor& d);
  void AdjustIconRecord(TRessIconRecord& rec) override { TavelIconRecord(rec, ClassID(), false); }
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  bool DetectionInput() override { return raw_; }
  // 13 (installers): after the alarm's rows, the module's integration.
  void HtmlPageSection(TRessPage& page) override;
  void DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) override;
  void EncodeRecord(char* request, const TNodRessTAVELIO& module) override;

 protected:
  TNodRessTavelAlarm() = default;

 private:
  bool raw_ = false;
  int32_t integration_ = 100;

  static const TPropTable<TNodRessTavelAlarm>& Props();
};

// The pilot wire driven directly: the order is the integer on InLink
// (0..3, or 0..5 with six orders, Comfort giving way to Comfort-1/-2 while
// Load is above its limits) instead of the Run/OutFreez/Reduced/Stop inputs.
// An unlinked InLink starts at 3 (Stop).
class TNodRessTavelFPDirect : public TNodRessTavelFP {
  BRIXY_NOD_CLASS(TNodRessTavelFPDirect)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void ChildRemoved(TNod* child) override;

 protected:
  TNodRessTavelFPDirect() = default;
  int32_t AutomaticMode() override;

 private:
  TNodPropIOInInteger* in_link_ = nullptr;
};

// The regulated three-point command: the PID regulation's valve commands go
// to a pair of digital outputs as TNodRessTavel_SVA's do; the module's
// echoes of the two channels are Open and Close.
class TNodRessTavelPID_SVA : public TNodRess_PID_SVAxxx, public TTavelChannelPoint {
  BRIXY_NOD_CLASS(TNodRessTavelPID_SVA)

 public:
  static void Describe(TNodDescriptor& d);
  void AdjustIconRecord(TRessIconRecord& rec) override { TavelIconRecord(rec, ClassID(), false); }
  void DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) override;
  void EncodeRecord(char* request, const TNodRessTAVELIO& module) override;
  bool DrivesNextChannel() const override { return true; }
  void DecodeSecond(std::string_view reply) override;
  void EncodeSecond(char* request) override;

 protected:
  TNodRessTavelPID_SVA() = default;

 private:
  TTavelThreePoint record_;
  bool opening_ = false;
  bool closing_ = false;
};

// The regulated analog output: the PID regulation's Output (percent) goes
// to the module as mV or µA by Convert; the safety value DefAO goes once,
// at start and whenever it changes.
class TNodRessTavelAVA : public TNodRessXXX_AV, public TTavelChannelPoint {
  BRIXY_NOD_CLASS(TNodRessTavelAVA)

 public:
  static void Describe(TNodDescriptor& d);
  void AdjustIconRecord(TRessIconRecord& rec) override { TavelIconRecord(rec, ClassID(), false); }
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // 38 (level 3): after the regulation's rows, "Output signal".
  void HtmlPageSection(TRessPage& page) override;
  void DecodeRecord(std::string_view reply, const TNodRessTAVELIO& module) override;
  void EncodeRecord(char* request, const TNodRessTAVELIO& module) override;

  int8_t Convert() const { return convert_; }
  // The safety value goes to the module when it differs from the one last
  // sent: at start, and whenever DefAO changes.
  bool SafetyPending() const { return safety_sent_ != DefAO(); }

 protected:
  TNodRessTavelAVA() = default;

 private:
  static constexpr int16_t kSafetyNotSent = -1000;  // no DefAO (-99..255) is this

  int8_t convert_ = 0;
  int16_t safety_sent_ = kSafetyNotSent;

  static const TPropTable<TNodRessTavelAVA>& Props();
};

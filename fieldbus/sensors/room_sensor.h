// The room-temperature sensors below a host (pelmo_sensor.h):
// TNodRessPelmo100 holds what the models share (temperature, thresholds
// with hysteresis, forcing, the status text template), 105 (157) is the
// plain sensor, 106 (158) adds the set-point shift wheel and 107 (159) the
// fan-coil speed selector. Each extends its predecessor.
//
// The exchange is command 6 once per acquisition slot (every idle step
// while CycleKind is 0, its value at create): the request carries the
// format code and the wheel and selector bytes (value, mark, force bit),
// the answer the temperature and the positions. An answer of another
// format code only sets FaultID 2, yet counts as a good exchange.
//
// Property 51 is held by two children in models 106 and 107: the status
// template KeyStrEtat (a virtual text of the owner) and the SetPoint input
// pin. A look-up by number alone is ambiguous, so this class finds its
// pins by name and class, and GetProperty(51) serves the template.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "fieldbus/sensors/pelmo_sensor.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_toolbox.h"

class TNodPropIOInAnalog;
class TNodPropIOInBoolean;
class TNodPropIOInInteger;

enum : int32_t {
  kRoomPropFaultID = 43,
  kRoomPropTemp = 44,
  kRoomPropTempFault = 45,
  kRoomPropManual = 46,
  kRoomPropManualVal = 47,
  kRoomPropWMin = 48,
  kRoomPropWMax = 49,
  kRoomPropWHysteresis = 50,
  kRoomPropKeyStrEtat = 51,
  kRoomPropSetPoint = 51,  // the same number: see above
  kRoomPropShiftInit = 52,
  kRoomPropShiftValue = 53,
  kRoomPropShift = 54,
  kRoomPropShiftedSetPoint = 55,
  kRoomPropCoef = 56,
  kRoomPropShiftForced = 57,
  kRoomPropShiftInitEv = 58,
  kRoomPropFanInit = 59,
  kRoomPropFanValue = 60,
  kRoomPropFan = 61,
  kRoomPropStop = 62,
  kRoomPropFanForced = 63,
  kRoomPropFanInitEv = 64,
};

enum : uint8_t {
  kRoomStRequest = 18,
  kRoomStReply = 19,
};

class TNodRessPelmo100 : public TNodRessPelmoBasic {
  BRIXY_NOD_CLASS(TNodRessPelmo100)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  bool AcceptIdentity(const TPelmoIdentity& identity) override;
  std::string LinkStateText() override;
  bool StateFlag(bool& out) override {
    out = manual_ != 0;
    return true;
  }
  char ActiveChar() override;
  std::string ValueText16() override;
  // Pages (room_sensor_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlWitnessSection(TRessPage& page, bool editable) override;
  void HtmlEventSection(TRessPage& page, bool editable) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  // ---- What the models give ------------------------------------------------------
  virtual int Model() const { return 100; }
  virtual void StatusTags(TCaretArgs& args);
  virtual void AppendRoomRequest(std::string& payload) { (void)payload; }
  virtual bool DecodeRoomReply(std::string_view payload) {
    (void)payload;
    return false;
  }

  // ---- State, for pages and tests ----------------------------------------------------
  double Temp() const { return temp_; }
  int32_t FaultID() const { return fault_id_; }
  uint8_t ThresholdState() const { return thresholds_.State; }
  bool Alarm() const { return alarm_; }
  bool MeasureValid() const { return measure_valid_; }
  const std::string& KeyStrEtat() const { return key_str_etat_; }
  // An input pin by name (never by number: see above).
  TNod* Pin(std::string_view name) const;

 protected:
  TNodRessPelmo100() = default;
  // The decoded answer's common part: the temperature and FaultID; false
  // (FaultID 2) for another format code.
  bool TakeRoomAnswer(const TRoomAnswer& answer);
  uint8_t FormatCode() const { return format_code_; }
  void SetKeyStrEtat(std::string_view text) { key_str_etat_ = std::string(text.substr(0, 127)); }
  static std::string Degrees(double value);

 private:
  void IdentityReply();
  void IdleStep();
  void SendRoom();
  void RoomReply();

  TNodPropIOInAnalog* temp_fault_ = nullptr;
  double temp_ = 0;
  int32_t fault_id_ = 0;
  int8_t manual_ = 0;
  double manual_val_ = 21.0;
  ThresholdRecord thresholds_{10.0, 25.0, 1.0, kThresholdNormal};
  std::string key_str_etat_ = "^2 ^1";
  uint8_t format_code_ = kRoomFormatCode;
  double measured_temp_ = 0;
  bool measure_valid_ = false;
  char active_char_ = '=';
  bool alarm_ = false;

  static const TPropTable<TNodRessPelmo100>& Props();
};

class TNodRessPelmo105 : public TNodRessPelmo100 {
  BRIXY_NOD_CLASS(TNodRessPelmo105)

 public:
  static void Describe(TNodDescriptor& d);
  int Model() const override { return 105; }
  bool DecodeRoomReply(std::string_view payload) override;

 protected:
  TNodRessPelmo105() = default;
};

class TNodRessPelmo106 : public TNodRessPelmo105 {
  BRIXY_NOD_CLASS(TNodRessPelmo106)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void WriteOutputText(bool raw, std::string_view text) override;
  int Model() const override { return 106; }
  void StatusTags(TCaretArgs& args) override;
  void AppendRoomRequest(std::string& payload) override;
  bool DecodeRoomReply(std::string_view payload) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlEventSection(TRessPage& page, bool editable) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  double Shift() const { return shift_; }
  double ShiftedSetPoint() const { return shifted_set_point_; }
  bool ShiftForced() const { return shift_forced_; }
  // Buttons 25 (freeze or release) and 26 (initialise).
  void ToggleShiftForced();
  void RequestShiftInit();

 protected:
  TNodRessPelmo106() = default;
  int32_t ShiftValueInput();
  void ComputeShiftedSetPoint();
  void SetShift(int32_t value);

 private:
  void ShiftEvent(bool trigger);

  double shift_ = 0;
  double shifted_set_point_ = 0;
  double coef_ = 1.0;
  bool shift_forced_ = false;
  bool shift_init_ev_ = false;
  uint8_t shift_mark_ = 1;
  bool shift_init_request_ = false;

  static const TPropTable<TNodRessPelmo106>& Props();
};

class TNodRessPelmo107 : public TNodRessPelmo106 {
  BRIXY_NOD_CLASS(TNodRessPelmo107)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  int Model() const override { return 107; }
  void StatusTags(TCaretArgs& args) override;
  void AppendRoomRequest(std::string& payload) override;
  bool DecodeRoomReply(std::string_view payload) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlEventSection(TRessPage& page, bool editable) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  int8_t FanPosition() const { return fan_position_; }
  double Fan() const { return fan_; }
  bool Stop() const { return stop_; }
  bool FanForced() const { return fan_forced_; }
  void ToggleFanForced();
  void RequestFanInit();
  // "Stop", "Auto.", "Speed n" for a position (clamped to -1..3).
  static std::string FanText(int32_t position);

 protected:
  TNodRessPelmo107() = default;

 private:
  int32_t FanValueInput();
  void SetFanPosition(int32_t position);
  void FanEvent(bool trigger);

  double fan_ = 0;
  bool stop_ = false;
  bool fan_forced_ = false;
  bool fan_init_ev_ = false;
  uint8_t fan_mark_ = 1;
  int8_t fan_position_ = 0;
  bool fan_init_request_ = false;

  static const TPropTable<TNodRessPelmo107>& Props();
};

void RegisterRoomSensorClasses();

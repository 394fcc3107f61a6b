// The reflection kinds of resources: the state reflection that every
// resource may carry, the digital, analog and text reflections of points
// and setpoints, and the data-centre reflection of the VEP customer.
//
// Each kind keeps what its owner last described and reported. A describe
// call stores every argument that differs and marks the description
// changed; an exchange call stores the mode and the value (a change
// stamps the value's time), then hands the owner a command that fell due.
// A command body is one TAB-separated record: the kind's field must be
// present and ended by a TAB, else the command is refused before any slot
// is taken.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "resources/ress_device_exchange.h"
#include "services/reflections/ptc_node.h"

// The command body readers of the kinds: the slot's payload, or nullopt
// when the body is refused.
std::optional<bool> PtcReadDigitalCommand(std::string_view body);
std::optional<double> PtcReadAnalogCommand(std::string_view body);
// The value and the forced mode: field 4 ended by a TAB and field 6 present;
// an empty field 6 gives mode 0 (automatic).
struct TPtcForcedCommand {
  bool Value = false;
  uint8_t ForcedMode = 0;
};
std::optional<TPtcForcedCommand> PtcReadForcedDigitalCommand(std::string_view body);
// Cut to the smaller of max_length and 63.
std::optional<std::string> PtcReadTextCommand(std::string_view body, int32_t max_length);
// A daily planning's command: fields 5 (the day plan) and 6 (the period
// byte) both present, at least one ended by a TAB; a field not ended by a
// TAB gives an empty day plan (48 zero bytes) or the period byte 254.
struct TPtcPlanningCommand {
  std::array<uint8_t, 48> Day{};
  uint8_t Period = 254;
};
std::optional<TPtcPlanningCommand> PtcReadPlanningCommand(std::string_view body);

// Class ids by kind index (0..22); 0 past the table.
int32_t PtcClassIdOfKind(int32_t kind);

enum : int32_t {
  kClassIdPtcDigital = 720,
  kClassIdPtcAnalog = 721,
  kClassIdPtcText = 722,
  kClassIdPtcPlanningQ = 723,
  kClassIdPtcEtat = 725,
  kClassIdPtcDigitalWForcage = 732,
  kClassIdPtcDC = 750,
};

class TNodPTC_Etat : public TNodPTC {
  BRIXY_NOD_CLASS(TNodPTC_Etat)

 public:
  static void Describe(TNodDescriptor& d);
  void UpdateState(uint8_t mode, bool witness, bool fault, std::string_view status) override;

 protected:
  TNodPTC_Etat() = default;
  TPtcKindInfo InitKind() override { return {6, 0, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;

 private:
  std::string state_text_;
  bool witness_ = false, fault_ = false;
  int32_t state_time_ = 0;
};

class TNodPTC_Digital : public TNodPTC {
  BRIXY_NOD_CLASS(TNodPTC_Digital)

 public:
  static void Describe(TNodDescriptor& d);
  void ConfigureDigital(std::string_view on_text, std::string_view off_text) override;
  void PushDigital(uint8_t mode, bool value) override;
  bool RemoteCommand(uint8_t mode, const TVODRecord& current, TVODRecord& out) override;
  std::string CommandText(int slot) const override;
  // The exchange: the commanded value when a command fell due.
  std::optional<bool> ExchangeDigital(uint8_t mode, bool value);

 protected:
  TNodPTC_Digital() = default;
  TPtcKindInfo InitKind() override { return {1, 1, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;
  // The off and on texts as the description's label: "off|on|".
  std::string StateLabel() const;
  // Stores the mode and the value; the slot of a command that fell due, or 0.
  int ExchangeDigitalSlot(uint8_t mode, bool value);

  bool value_ = false;
  int32_t value_time_ = 0;
  std::string on_text_, off_text_;
};

// A digital output that may be forced: the digital fields and the forced
// mode (0..2) the owner reports; a command carries the value and the mode.
class TNodPTC_DigitalWForcage : public TNodPTC_Digital, public TRessDeviceExchange {
  BRIXY_NOD_CLASS(TNodPTC_DigitalWForcage)

 public:
  static void Describe(TNodDescriptor& d);
  // The value and the forced mode; the command that fell due.
  std::optional<TRessDigitalCommand> ExchangeForcedDigital(
      const TRessDigitalReport& report) override;
  void SetForcedMode(uint8_t mode);
  uint8_t ForcedMode() const { return forced_mode_; }
  // The forced mode of a slot's command.
  uint8_t SlotForcedMode(int slot) const;

 protected:
  TNodPTC_DigitalWForcage() = default;
  TPtcKindInfo InitKind() override { return {13, 2, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;

 private:
  uint8_t forced_mode_ = 0;
};

class TNodPTC_Analog : public TNodPTC {
  BRIXY_NOD_CLASS(TNodPTC_Analog)

 public:
  static void Describe(TNodDescriptor& d);
  void ConfigureAnalog(int32_t unit_code, std::string_view unit, int decimals, double max,
                       double min) override;
  void PushAnalog(uint8_t mode, double value) override;
  bool RemoteCommand(uint8_t mode, const TVODRecord& current, TVODRecord& out) override;
  std::string CommandText(int slot) const override;
  std::optional<double> ExchangeAnalog(uint8_t mode, double value);

 protected:
  TNodPTC_Analog() = default;
  TPtcKindInfo InitKind() override { return {2, 8, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;
  // Stores the mode and the value (a change stamps its time).
  void StoreAnalog(uint8_t mode, double value);
  // The value that begins a slot's payload.
  double SlotValue(int slot) const;
  // "min|max|decimals|unit", each number with the decimals.
  std::string RangeLabel() const;

  double value_ = 0;
  int32_t value_time_ = 0;
  int32_t unit_ = 0;
  double min_ = 0, max_ = 0;
  int decimals_ = 0;
  std::string unit_text_;
};

class TNodPTC_Text : public TNodPTC {
  BRIXY_NOD_CLASS(TNodPTC_Text)

 public:
  static constexpr int kSlotTextMax = 63;
  static void Describe(TNodDescriptor& d);
  void ConfigureText(int32_t length) override;
  void PushText(uint8_t mode, std::string_view text) override;
  bool RemoteCommand(uint8_t mode, const TVODRecord& current, TVODRecord& out) override;
  std::string CommandText(int slot) const override;
  std::optional<std::string> ExchangeText(uint8_t mode, std::string_view text);
  int32_t MaxLength() const { return max_length_; }

 protected:
  TNodPTC_Text() = default;
  TPtcKindInfo InitKind() override { return {5, 64, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;

 private:
  std::string value_;
  int32_t value_time_ = 0;
  int32_t max_length_ = 255;
};

// A daily planning's reflection: its current period, its day plan as text
// and the names of its periods; a command carries a day plan and a period
// byte. The payload area holds the 100 day plans (48 bytes each), then the
// 100 period bytes.
class TNodPTC_PlanningQ : public TNodPTC {
  BRIXY_NOD_CLASS(TNodPTC_PlanningQ)

 public:
  static constexpr uint32_t kDayBytes = 48;
  static constexpr size_t kPeriodNamesMax = 207;
  static void Describe(TNodDescriptor& d);
  void DescribePlanning(std::string_view period_names) override;
  bool ExchangePlanning(uint8_t mode, int32_t period, std::string_view day_text,
                        std::string& day_out, uint8_t& period_out) override;
  // The day plan of a slot in hexadecimal.
  std::string CommandText(int slot) const override;
  // The period byte of a slot (1..100); 254 outside.
  uint8_t PlannedPeriod(int slot) const;

 protected:
  TNodPTC_PlanningQ() = default;
  TPtcKindInfo InitKind() override { return {3, kDayBytes + 1, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;

 private:
  std::span<const uint8_t> SlotDay(int slot) const;
  int32_t period_index_ = 0;
  std::string day_text_;
  int32_t day_time_ = 0;
  std::string period_names_;
};

// What the VEP customer reports of itself.
struct TPtcDCState {
  uint8_t Mode = 0;
  bool Connected = false;
  uint8_t Status = 0;
  int32_t NextCall = 0;
  std::string Identity;
  int32_t CountErr = 0;
  int32_t CountOk = 0;
  int32_t ExchangeTime = 0;
};

class TNodPTC_DC : public TNodPTC {
  BRIXY_NOD_CLASS(TNodPTC_DC)

 public:
  static void Describe(TNodDescriptor& d);
  void SetLabel(std::string_view label);
  void ExchangeDC(const TPtcDCState& state);

 protected:
  TNodPTC_DC() = default;
  TPtcKindInfo InitKind() override { return {22, 0, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;

 private:
  TPtcDCState state_;
};

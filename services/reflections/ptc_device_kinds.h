// The reflection kinds of devices and regulators: analog points with
// witness thresholds and with forcing, the chrono-proportional output, PID
// regulations (with and without valve outputs), heating curves, pumps,
// valves and remote sites.
//
// The owner reaches them through TRessDeviceExchange (resources): every ten
// seconds it hands its values, the kind reports what changed and answers the
// command that fell due, which the owner applies.
//
// Command bodies. Each kind reads the fields its data centre writes for it;
// the first field listed must be present and ended by a TAB, else the
// command is refused before any slot is taken. An optional field counts only
// when a TAB ends it (CAN alone is the protocol's "no value"); a setting the
// command leaves out keeps the owner's current one, so that applying the
// slot's whole record changes only what was commanded. A valve's number is
// the exception: without it the slot keeps the number it held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "resources/ress_device_exchange.h"
#include "services/reflections/ptc_kinds.h"

enum : int32_t {
  kClassIdPtcAnalogWSeuils = 729,
  kClassIdPtcAnalogWForcage = 733,
  kClassIdPtcTavelDOCP = 734,
  kClassIdPtcPID = 742,
  kClassIdPtcPIDSVA = 744,
  kClassIdPtcCCC = 746,
  kClassIdPtcPump = 747,
  kClassIdPtcValve = 748,
  kClassIdPtcSite = 749,
};

// ---- Command body readers (a slot's payload, or nullopt: refused) --------

// Analog with thresholds: fields 3 (ended by a TAB), 6 and 7; with forcing
// also the optional 9 (forced mode) and 11 (forced value).
struct TPtcAnalogWCommand {
  double Value = 0, WMin = 0, WMax = 0;
  std::optional<bool> Forced;
  std::optional<double> ForcedValue;
};
std::optional<TPtcAnalogWCommand> PtcReadAnalogWCommand(std::string_view body, bool forcing);

// Chrono-proportional output: field 8 (ended by a TAB), optional 10 (forced
// mode) and 12 (forced value).
struct TPtcDutyCommand {
  double Value = 0;
  std::optional<bool> Forced;
  std::optional<double> ForcedValue;
};
std::optional<TPtcDutyCommand> PtcReadDutyCommand(std::string_view body);

// PID: field 4 (the forced mode, 0..255), optional 6, 8, 10 (P, I, D).
struct TPtcPIDCommand {
  uint8_t ModeForced = 0;
  std::optional<double> P, I, D;
};
std::optional<TPtcPIDCommand> PtcReadPIDCommand(std::string_view body);

// Heating curve: field 7 (a whole number), optional 10 and 14 (flags) and
// 18 (the text, up to 255 characters).
struct TPtcCurveCommand {
  double Offset = 0;
  std::optional<bool> Reduced, Stop;
  std::optional<std::string> Coords;
};
std::optional<TPtcCurveCommand> PtcReadCurveCommand(std::string_view body);

// Pump: field 19, the manual mode (0..255).
std::optional<uint8_t> PtcReadPumpCommand(std::string_view body);

// Valve: field 14 (the flag); field 19 ended by a TAB gives the number.
struct TPtcValveCommand {
  bool Flag = false;
  std::optional<uint8_t> Number;
};
std::optional<TPtcValveCommand> PtcReadValveCommand(std::string_view body);

// ---- Kinds ----------------------------------------------------------------

// An analog point with witness thresholds. Payload per slot (38 bytes):
// +0 value, +9 witness minimum, +18 witness maximum (doubles).
class TNodPTC_AnalogWSeuils : public TNodPTC_Analog, public TRessDeviceExchange {
  BRIXY_NOD_CLASS(TNodPTC_AnalogWSeuils)

 public:
  static constexpr uint32_t kPayload = 38;
  static void Describe(TNodDescriptor& d);
  std::optional<TRessAnalogCommand> ExchangeAnalogDevice(const TRessAnalogReport& report) override;
  // value "&VPTF_WSeuilMin=" minimum "&VPTF_WSeuilMax=" maximum.
  std::string CommandText(int slot) const override;

 protected:
  TNodPTC_AnalogWSeuils() = default;
  TPtcKindInfo InitKind() override { return {10, kPayload, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;
  // Stores the report's values; a change marks the value changed.
  void StoreReport(const TRessAnalogReport& report);
  virtual bool Forcing() const { return false; }
  TRessAnalogCommand SlotCommand(int slot) const;

  double wmin_ = 0, wmax_ = 0;
  double forced_value_ = 0;
  bool forced_ = false;
};

// The same with forcing: +27 forced mode (0/1), +29 forced value.
class TNodPTC_AnalogWForcage : public TNodPTC_AnalogWSeuils {
  BRIXY_NOD_CLASS(TNodPTC_AnalogWForcage)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodPTC_AnalogWForcage() = default;
  TPtcKindInfo InitKind() override { return {14, kPayload, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  bool Forcing() const override { return true; }
};

// A chrono-proportional output. Payload per slot (38 bytes): +0 value, +27
// forced mode (0/1), +29 forced value.
class TNodPTC_TavelDOCP : public TNodPTC, public TRessDeviceExchange {
  BRIXY_NOD_CLASS(TNodPTC_TavelDOCP)

 public:
  static constexpr uint32_t kPayload = 38;
  static void Describe(TNodDescriptor& d);
  std::optional<TRessDutyCommand> ExchangeDuty(const TRessDutyReport& report) override;

 protected:
  TNodPTC_TavelDOCP() = default;
  TPtcKindInfo InitKind() override { return {15, kPayload, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;

 private:
  double output_ = 0;
  int32_t output_time_ = 0;
  double forced_value_ = 0;
  bool forced_ = false;
  int32_t unit_ = 0;
};

// A PID regulation. Payload per slot (29 bytes): +1 P, +10 I, +18 D
// (doubles), +27 forced mode.
class TNodPTC_PID : public TNodPTC, public TRessDeviceExchange {
  BRIXY_NOD_CLASS(TNodPTC_PID)

 public:
  static constexpr uint32_t kPayload = 29;
  static void Describe(TNodDescriptor& d);
  void SetDeviceLabel(std::string_view label) override;
  std::optional<TRessPIDCommand> ExchangePID(const TRessPIDReport& report) override;
  // "P (G)|PI (G)|PID (G)|P (B)|PI (B)|PID (B)": G the gain's text, B the
  // proportional band's, in the current language.
  static std::string KindNames();

 protected:
  TNodPTC_PID() = default;
  TPtcKindInfo InitKind() override { return {16, kPayload, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;

  double measure_ = 0;
  std::string unit_text_;
  int decimals_ = 0;
  uint8_t kind_ = 0;
  double p_ = 0, i_ = 0, d_ = 0;
  uint8_t mode_forced_ = 0;
  int32_t unit_ = 0;
  bool close_ = false, open_ = false;
};

// A PID regulation driving a three-point valve: its Close and Open outputs
// as well.
class TNodPTC_PIDSVA : public TNodPTC_PID {
  BRIXY_NOD_CLASS(TNodPTC_PIDSVA)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodPTC_PIDSVA() = default;
  TPtcKindInfo InitKind() override { return {17, kPayload, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
};

// A heating curve. Payload per slot (366 bytes): +0 the reduced offset
// (double), +9 and +11 the reduced and stop flags, +13 the curve's points
// as a counted text of up to 255 characters.
class TNodPTC_CCC : public TNodPTC, public TRessDeviceExchange {
  BRIXY_NOD_CLASS(TNodPTC_CCC)

 public:
  static constexpr uint32_t kPayload = 366;
  static void Describe(TNodDescriptor& d);
  void SetDeviceLabel(std::string_view label) override;
  std::optional<TRessCurveCommand> ExchangeCurve(const TRessCurveReport& report) override;

 protected:
  TNodPTC_CCC() = default;
  TPtcKindInfo InitKind() override { return {18, kPayload, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;

 private:
  double red_offset_ = 0, outdoor_ = 0, mode_status_ = 0;
  bool reduced_ = false, stop_ = false;
  double steps_ = 0, set_point_ = 0;
  std::string coords_;
};

// A pump. Payload per slot (1 byte): the commanded manual mode.
class TNodPTC_Pump : public TNodPTC, public TRessDeviceExchange {
  BRIXY_NOD_CLASS(TNodPTC_Pump)

 public:
  static void Describe(TNodDescriptor& d);
  void SetDeviceLabel(std::string_view label) override;
  std::optional<int32_t> ExchangePump(const TRessPumpReport& report) override;
  // The commanded number.
  std::string CommandText(int slot) const override;

 protected:
  TNodPTC_Pump() = default;
  TPtcKindInfo InitKind() override { return {19, 1, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;

 private:
  TRessPumpReport state_;
};

// A valve. Payload per slot (2 bytes): +0 flag 0/1, +1 number 0..255.
class TNodPTC_Valve : public TNodPTC, public TRessDeviceExchange {
  BRIXY_NOD_CLASS(TNodPTC_Valve)

 public:
  static void Describe(TNodDescriptor& d);
  void SetDeviceLabel(std::string_view label) override;
  std::optional<TRessValveCommand> ExchangeValve(const TRessValveReport& report) override;
  // The number, "&", then "True" or "False" for the flag.
  std::string CommandText(int slot) const override;

 protected:
  TNodPTC_Valve() = default;
  TPtcKindInfo InitKind() override { return {20, 2, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;

 private:
  TRessValveReport state_;
};

// A remote site: its link, last exchange, exchange count, fault and
// synchronisation. No payload; commands are refused.
class TNodPTC_Site : public TNodPTC, public TRessDeviceExchange {
  BRIXY_NOD_CLASS(TNodPTC_Site)

 public:
  static void Describe(TNodDescriptor& d);
  void SetDeviceLabel(std::string_view label) override;
  void ReportSite(const TRessSiteReport& report) override;

 protected:
  TNodPTC_Site() = default;
  TPtcKindInfo InitKind() override { return {21, 0, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;

 private:
  TRessSiteReport state_;
};

void RegisterDeviceReflectionClasses();

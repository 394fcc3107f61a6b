// TRessDeviceExchange: what a device or regulator hands its point-exchange
// object ("PT", property 30) beyond the plain values of TRessPointExchange:
// a digital or an analog point's forcing and witness thresholds, a PID regulation's
// settings, a heating curve's row, a pump's, a valve's or a site's states, a
// chrono-proportional output's forcing.
//
// A point-exchange class that reflects such a resource derives from this
// interface as well; the resource reaches it through RessDeviceExchange and
// gets nil from a point-exchange object that is not one (the state image, a
// station without the exchange layer).
//
// Every ten seconds the resource hands its current values to its family's
// Exchange*: the object reports what changed and answers the remote command
// that fell due, if any, which the resource then applies. A site takes no
// command. SetDeviceLabel gives the label the data centre shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "resources/ress_point_exchange.h"

// Class ids of the point-exchange classes that take this interface.
inline constexpr int32_t kClassIdPTCDigitalWForcage = 732;
inline constexpr int32_t kClassIdPTCAnalogWSeuils = 729;
inline constexpr int32_t kClassIdPTCAnalogWForcage = 733;
inline constexpr int32_t kClassIdPTCTavelDOCP = 734;
inline constexpr int32_t kClassIdPTCPID = 742;
inline constexpr int32_t kClassIdPTCPIDSVA = 744;
inline constexpr int32_t kClassIdPTCCurve = 746;
inline constexpr int32_t kClassIdPTCPump = 747;
inline constexpr int32_t kClassIdPTCValve = 748;
inline constexpr int32_t kClassIdPTCSite = 749;

// Digital points that may be forced. ForcedMode: 0 automatic, 1 forced to
// the off state, 2 forced to the on state.
struct TRessDigitalReport {
  uint8_t Mode = 0;
  bool Value = false;
  uint8_t ForcedMode = 0;
};
struct TRessDigitalCommand {
  bool Value = false;
  uint8_t ForcedMode = 0;
};

// Analog points with witness thresholds, and forcing.
struct TRessAnalogReport {
  uint8_t Mode = 0;
  double Value = 0;
  double WMin = 0, WMax = 0;
  bool Forced = false;
  double ForcedValue = 0;
};
struct TRessAnalogCommand {
  double Value = 0;
  double WMin = 0, WMax = 0;
  bool Forced = false;  // kinds with forcing only
  double ForcedValue = 0;
};

// PID regulations; the valve regulations add their two outputs.
struct TRessPIDReport {
  uint8_t Mode = 0;
  double Measure = 0;
  std::string_view Unit;
  int Decimals = 0;
  uint8_t Kind = 0;  // 0..5: P, PI, PID with a gain, then with a band
  double P = 0, I = 0, D = 0;
  uint8_t ModeForced = 0;
  bool Close = false, Open = false;
};
struct TRessPIDCommand {
  double P = 0, I = 0, D = 0;
  uint8_t ModeForced = 0;
};

// Heating curves.
struct TRessCurveReport {
  uint8_t Mode = 0;
  double RedOffset = 0, OutdoorTemp = 0, ModeStatus = 0;
  bool Reduced = false, Stop = false;
  double CurveNbStep = 0, SetPoint = 0;
  std::string_view CoordCons;
};
struct TRessCurveCommand {
  double RedOffset = 0;
  bool Reduced = false, Stop = false;
  std::string CoordCons;
};

// Pumps: run orders, faults and return of one or two pumps, their counts
// and running times, the return delay and the manual mode.
struct TRessPumpReport {
  uint8_t Mode = 0;
  bool Run = false, Run1 = false, Run2 = false, Fault1 = false, Fault2 = false;
  bool Return = false, ReturnUsed = false;
  int32_t Count1 = 0, Count2 = 0, Time1 = 0, Time2 = 0, ReturnDelay = 0;
  uint8_t Manual = 0;
};

// Valves: six states, two more, two numbers and the manual mode.
struct TRessValveReport {
  uint8_t Mode = 0;
  std::array<bool, 6> States{};
  std::array<bool, 2> MoreStates{};
  std::array<int32_t, 2> Numbers{};
  uint8_t Manual = 0;
};
struct TRessValveCommand {
  bool Flag = false;
  uint8_t Number = 0;
};

// Remote sites. ExchangeTime in UTC seconds.
struct TRessSiteReport {
  uint8_t Mode = 0;
  bool Connected = false;
  int32_t ExchangeTime = 0;
  int32_t CountExchange = 0;
  bool Fault = false, Synchro = false;
};

// Chrono-proportional outputs.
struct TRessDutyReport {
  uint8_t Mode = 0;
  double Output = 0;
  double ForcedValue = 0;
  bool Forced = false;
};
struct TRessDutyCommand {
  double Value = 0;
  bool Forced = false;
  double ForcedValue = 0;
};

class TRessDeviceExchange {
 public:
  virtual ~TRessDeviceExchange() = default;

  virtual void SetDeviceLabel(std::string_view label) { (void)label; }
  virtual std::optional<TRessDigitalCommand> ExchangeForcedDigital(
      const TRessDigitalReport& report) {
    (void)report;
    return std::nullopt;
  }
  virtual std::optional<TRessAnalogCommand> ExchangeAnalogDevice(const TRessAnalogReport& report) {
    (void)report;
    return std::nullopt;
  }
  virtual std::optional<TRessPIDCommand> ExchangePID(const TRessPIDReport& report) {
    (void)report;
    return std::nullopt;
  }
  virtual std::optional<TRessCurveCommand> ExchangeCurve(const TRessCurveReport& report) {
    (void)report;
    return std::nullopt;
  }
  // The commanded manual mode.
  virtual std::optional<int32_t> ExchangePump(const TRessPumpReport& report) {
    (void)report;
    return std::nullopt;
  }
  virtual std::optional<TRessValveCommand> ExchangeValve(const TRessValveReport& report) {
    (void)report;
    return std::nullopt;
  }
  virtual void ReportSite(const TRessSiteReport& report) { (void)report; }
  virtual std::optional<TRessDutyCommand> ExchangeDuty(const TRessDutyReport& report) {
    (void)report;
    return std::nullopt;
  }

 protected:
  TRessDeviceExchange() = default;
};

inline TRessDeviceExchange* RessDeviceExchange(TRessPointExchange* ptc) {
  return dynamic_cast<TRessDeviceExchange*>(ptc);
}

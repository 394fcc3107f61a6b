// TNodRessTAVEL515: the TAVEL meter-reading module (class id 206, type
// code 13) behind a TAVEL interface module, in one of two modes (Type 37):
//
// - 1 tele-information client: the module passes on the bytes a meter's
//   tele-information output sends; the station assembles the frames
//   (tic_frame.h) and decodes each into the fixed child "Compteur_TIC"
//   (TNodRessIECptEuridisTIC). The bytes also go to a text monitor of at
//   most 10,000 bytes (its first half goes when it would pass that), shown
//   and exported from the module's page.
// - 0 Euridis: the station polls the module's Euridis meters
//   (TNodRessIECptEuridisBUS children, at most 100) one after the other:
//     0 choose  the next running meter whose first point waits for an import
//     1 ask     the addressed request (CRC start kEuridisModuleCrcStart) until
//               the interface module placed it; then 5 s for the answer
//     2 wait    4-byte polls; the answer, or a failure after 5 s
//     3 store   the answer's bytes into the meter's points
//   Every third failure in a row (time-out, bad CRC) counts one error on the
//   meter; a wrong status byte counts one at once. An answer for another
//   address is ignored while the wait runs.
//
// The module's overrun counter (a byte that wraps) adds what it grew by to
// OverRun (39); the Clear input (40) puts OverRun back to 0.
//
// It lives with the meters, whose sites it hosts; the TAVEL interface module
// makes it by its class id. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fieldbus/tavel/tavel_module.h"
#include "meters/teleinfo/euridis_frame.h"
#include "meters/teleinfo/tic_frame.h"

class TNodRessIECptEuridisTIC;
class TNodRessIECptEuridisBUS;

inline constexpr int32_t kClassIdTavel515 = 206;

enum : int32_t {
  kTavel515PropType = 37,
  kTavel515PropTicMeter = 38,
  kTavel515PropOverRun = 39,
  kTavel515PropClear = 40,
};

class TNodRessTAVEL515 : public TNodRessTAVEL {
  BRIXY_NOD_CLASS(TNodRessTAVEL515)

 public:
  enum : uint8_t { kModeEuridis = 0, kModeTic = 1 };
  enum : uint8_t { kChoose = 0, kAsk = 1, kWait = 2, kStore = 3 };
  static constexpr size_t kMonitorMax = 10000;
  static constexpr size_t kMonitorCut = 5000;
  static constexpr int kEuridisMeterMax = 100;
  static constexpr int32_t kAnswerSecs = 5;

  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  void BuildData(std::string& sub, size_t budget) override;
  bool DecodeData(std::string_view sub) override;

  // ---- Pages (meter_reading_module_pages.cpp) ---------------------------------
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  void HtmlPageSection(TRessPage& page) override;

  uint8_t Mode() const { return uint8_t(type_); }
  uint8_t ExchangeState() const { return state_; }
  int32_t OverRun() const { return overrun_; }
  const std::string& Monitor() const { return monitor_; }
  void ClearMonitor() { monitor_.clear(); }
  TNodRessIECptEuridisTIC* TicMeter() const;
  TNodRessIECptEuridisBUS* CurrentMeter() const;
  int EuridisMeterCount() const;
  // The file name of the monitor's download: "MonitorTIC_" + the caption,
  // kept to letters, digits, '-' and '_'.
  std::string MonitorFileName() const;

 protected:
  TNodRessTAVEL515() = default;

 private:
  void ApplyMode();
  void AppendMonitor(std::string_view data);
  void TakeTicData(uint8_t status, std::string_view data);
  bool TakeEuridisAnswer(std::string_view data);
  void ChooseMeter();
  void StoreAnswer();
  void MeterFailed(bool at_once);
  bool MeterStillCurrent() const;

  int8_t type_ = kModeTic;
  int32_t overrun_ = 0;
  std::string monitor_;
  bool download_requested_ = false;
  TTicAssembly assembly_;
  uint8_t last_overrun_ = 0;
  uint8_t counter_ = 0;
  uint8_t state_ = kAsk;
  // Euridis: the meter being read, by path (a deleted meter is not found).
  std::string meter_path_;
  int32_t meter_index_ = 0;
  std::string meter_address_;
  int32_t deadline_ = 0;
  std::string expected_header_;
  std::vector<uint8_t> answer_;
  bool request_sent_ = false;

  static const TPropTable<TNodRessTAVEL515>& Props();
};

// TNodRessTAVELxS: the TAVEL modules that carry the maker's sensors, 516
// ("4S", class 207, type code 14, 4 channels) and 521 ("6S", class 210,
// type code 17, 6 channels). The module is its sensors' host
// (pelmo_sensor.h): it carries their requests through its own sub-frames
// one at a time, puts the answers in their exchange buffers, searches the
// empty channels and starts a firmware update of all its sensors.
//
// Sub-frames (the interface module adds the module's own check sum):
//   request  [n + 11][8][ch - 1][command][n + 4][VID 4][payload n][CRC-16]
//   search   [11][8][ch - 1][0][4][VID or FF FF FF FF][CRC-16]
//   poll     [3][8][ch - 1 + 8]                 (waiting, every 100 ms)
//   alive    [6][9][module VID 4]               (no sensor at all)
// The embedded CRC-16 (0xA001 reflected, start 0xFFFF, low byte first)
// covers the embedded request from its command byte on. A reply
// [length][flags][type][status][answer] with status bit 3 set means "not
// yet"; else bits 0-2 name the channel and the answer, its CRC checked and
// removed, is the sensor's reply.
//
// Exchange states: 1 choose, 2 start, 3 place, 4 wait, 5 search step,
// 6 place search, 7 search answer. A request is dropped when the interface
// module has not placed it within 10 s, or its answer has not come within
// 3 s (15 s from module version 0x100). A sensor payload longer than the
// 244 bytes a sub-frame holds is refused at once.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "fieldbus/sensors/pelmo_sensor.h"
#include "fieldbus/tavel/tavel_module.h"

enum : int32_t {
  kCarrierPropFileUpdCpt = 37,
};

inline constexpr size_t kCarrierPayloadMax = 244;
inline constexpr int32_t kCarrierPlaceSecs = 10;
inline constexpr int32_t kCarrierSearchSecs = 120;

class TNodRessTAVELxS : public TNodRessTAVEL {
  BRIXY_NOD_CLASS(TNodRessTAVELxS)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  std::string ValueText() override;
  void BuildData(std::string& sub, size_t budget) override;
  bool DecodeData(std::string_view sub) override;
  // Pages (tavel_sensor_carrier_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  bool HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                      std::string_view value) override;

  virtual int ChannelCount() const { return 4; }

  // ---- Commands (pages and tests) ------------------------------------------------
  void ToggleSearch();
  void ToggleUpdateAll();
  void SetChannelSensor(int channel, uint8_t type);

  // ---- State ----------------------------------------------------------------------
  uint8_t ExchangeState() const { return state_; }
  int CurrentChannel() const { return current_; }
  bool SearchOn() const { return search_on_; }
  bool UpdateAll() const { return update_all_; }
  TNodRessPelmoBasic* Sensor(int channel) { return slots_.At(channel); }

 protected:
  TNodRessTAVELxS() = default;

 private:
  void LookUpChildren();
  void ChooseStep();
  void StartExchange();
  void PlaceStep(uint8_t timed_out_state, uint8_t placed_state);
  void WaitStep();
  void SearchStep();
  void SearchAnswer();
  void StopSearch();
  std::string* AnswerBuffer();

  std::string file_upd_cpt_;
  TPelmoSlots slots_;
  uint8_t state_ = 1;
  int current_ = 1;
  bool pending_ = false;
  bool not_placed_ = false;
  bool waiting_ = false;
  int32_t place_timer_ = 0;
  int32_t answer_timer_ = 0;
  uint16_t poll_timer_ = kMsTimerStopped;
  uint8_t answer_secs_ = 3;
  bool search_on_ = false;
  bool search_exchange_ = false;
  uint32_t search_mask_ = 0;
  int32_t search_timer_ = 0;
  std::string search_buffer_;
  uint8_t search_passes_ = 0;
  bool update_all_ = false;
  bool looked_up_ = false;
  bool was_connected_ = false;

  static const TPropTable<TNodRessTAVELxS>& Props();
};

void RegisterTavelSensorCarrierClasses();

// TNodRessTAVEL507 (199): the TAVEL interface module, a field-bus site
// (models 8 "TAVEL507", 9 "TAVEL517", 10 "TAVEL518" by the identity's
// type code) that carries the sub-frames of up to ten modules at places
// 1..10, each a child TAVEL01..TAVEL10 (tavel_module.h).
//
// One poll, first matching case:
//   1. a search was asked: command 16 with an identify entry for every
//      place; replacements are allowed for the next 30 s (once a user has
//      pressed the search button);
//   2. the firmware's turn: one step of the interface module's own update
//      (HEX lines, command 31); the frame may stay empty;
//   3. the module cycle: command 16, the own entry [0][3][8][6], then the
//      modules' sub-frames from the place where the last poll stopped; one
//      that does not fit ends the poll and comes first in the next.
// The reply's entries go to EnsureModule, which brings each place in line
// with the type code it announces (create, convert, migrate or free), then
// to the module.
//
// Config (43) is the saved arrangement, the places' type codes as 20
// hexadecimal digits; writing it makes the stack so.
//
// The interface module's firmware: the file FileUpd (49) is read and
// checked whole first (line 1 names the model and the version, every other
// line a sound HEX record); lines go out whole, never cut; three blocks
// without an answer end with result 5. Withdrawing the request stops the
// transfer without sending anything more (result 3): the module then keeps
// its running image, as after any refused file.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/tavel/tavel_table.h"
#include "tree/core/prop_table.h"

class TNodRessTAVEL;

inline constexpr int32_t kClassIdTavelInterface = 199;
inline constexpr int32_t kTavelSearchWindowSecs = 30;
inline constexpr uint8_t kTavelHexRetries = 4;

enum : int32_t {
  kTavelIfPropMotherKind = 42,
  kTavelIfPropConfig = 43,
  kTavelIfPropLight = 44,
  kTavelIfPropPower = 45,
  kTavelIfPropPower5v = 46,
  kTavelIfPropPower15v = 47,
  kTavelIfPropComClass = 48,
  kTavelIfPropFileUpd = 49,
};

class TNodRessTAVEL507 : public TNodRessKelBusSite {
  BRIXY_NOD_CLASS(TNodRessTAVEL507)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string ValueText() override;
  void ChildRemoved(TNod* child) override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  void DecodeAnswer(std::string_view frame, size_t end, size_t& position) override;
  void AppendReadRequest(std::string& request) override;
  void BuildPoints() override;
  // A 517 or 518 taking over a 507's site (or the other way round) gets
  // its model's pins.
  void TookOverModule() override { ApplyCarrier(); }

  // Brings a place in line with a type code; false: do not decode the
  // place's reply.
  bool EnsureModule(uint8_t place, uint8_t type_code, bool replacement_allowed);
  // The search button: a search is asked (or withdrawn) and replacements
  // are unlocked.
  void ToggleSearch();
  bool SearchRequested() const { return search_requested_; }
  bool ReplacementAllowed() const;

  uint8_t Model() const;  // 8, 9 or 10
  uint8_t MotherKind() const { return static_cast<uint8_t>(mother_kind_); }
  bool CarrierKnown() const { return TavelCarrierKnown(MotherKind()); }
  TNodRessTAVEL* Place(uint8_t place) const;
  TTavelConfig Config() const;
  void ApplyConfig(const TTavelConfig& codes);
  bool Light() const { return light_; }
  double Power() const { return power_ / 10.0; }
  double Power5v() const { return power5v_ / 10.0; }
  double Power15v() const { return power15v_ / 10.0; }

  // The interface module's own firmware.
  void RequestUpdate(bool on) { update_requested_ = on; }
  bool UpdateRequested() const { return update_requested_; }
  uint8_t FirmwareState() const { return fw_state_; }
  uint8_t FirmwareResult() const { return fw_result_; }
  std::string UpToDateName() const;
  // Module cycles completed and the bytes of the module cycle's last frame,
  // for the figures of the bus.
  uint32_t CyclesDone() const { return cycles_done_; }
  size_t LastFrameBytes() const { return last_frame_bytes_; }

 protected:
  TNodRessTAVEL507() = default;

 private:
  void DecodeOwnStatus(std::string_view sub);
  void DecodeFirmwareStatus(uint8_t status);
  void FirmwareStep(std::string& request);
  void ApplyCarrier();
  void FreePlace(uint8_t place);
  TNodRessTAVEL* CreateModule(uint8_t place, uint8_t type_code, bool temporary);
  void ConvertModule(uint8_t place, uint8_t type_code);
  void OrderPlaces();
  void AdoptPlaces();
  void ModuleCycle(std::string& request);
  // The port's turn after this frame, while it is on.
  void AskPortTurn();

  int8_t mother_kind_ = 0;
  bool light_ = false;
  int16_t power_ = 0;
  int16_t power5v_ = 0;
  int16_t power15v_ = 0;
  int32_t com_class_ = 96;
  std::string file_upd_;
  bool search_requested_ = false;
  // The serial port's own exchange comes next (it has something to say).
  bool port_turn_ = false;
  bool replacement_locked_ = true;
  uint8_t next_place_ = 1;
  int32_t search_timer_ = 0;
  bool search_window_open_ = false;
  bool carrier_reported_ = false;
  // firmware
  bool update_requested_ = false;
  bool firmware_turn_ = false;
  bool all_sent_ = false;
  std::string image_;
  size_t position_ = 0;
  size_t block_start_ = 0;
  uint8_t fw_state_ = 0;
  uint8_t fw_result_ = 0;
  uint8_t retries_ = 0;
  std::array<TNodRessTAVEL*, kTavelPlaces> places_{};
  uint32_t cycles_done_ = 0;
  size_t last_frame_bytes_ = 0;

  static const TPropTable<TNodRessTAVEL507>& Props();
};

// The class of a module type code, when registered (nil otherwise).
const TNodClass* TavelModuleClass(uint8_t type_code);

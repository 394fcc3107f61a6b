// TNodRessTAVEL: one TAVEL module behind an interface module
// (tavel_interface.h), the child the interface module makes at a place
// when a module announces its type code there. Model classes derive from
// it and fill in their data sub-frames (BuildData, DecodeData).
//
// Every bus cycle the interface module asks BuildRequest for the module's
// sub-frame (into an emptied buffer, with the budget of bytes the frame
// still has for it) and hands the module's reply to DecodeReply:
//   - not Connected: the identify request [6][13][VID low byte first];
//   - a firmware transfer under way: the next block [n + 3][0x88][counter]
//     [n bytes], n up to 60, when the budget holds it;
//   - boot mode: [2][8]; otherwise the model's data request.
// With the check sum on (identification flag bit 2), the CRC goes after
// the request and is checked on every reply but identifications.
//
// Presence: every accepted reply keeps the module Connected for 20 s; a
// reply with type code 0 ends it at the next cycle.
//
// Firmware (states 0 idle, 1 load, 2 send, 5 wait for the verdict, 4 end):
// the file named by FileUpd, opening with the model's 13-character id, goes
// out in 60-byte blocks; the module's firmware reply gives the verdict, or
// 5 s of silence after the last block gives result 5. Withdrawing the
// request stops the transfer (result 3).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fieldbus/tavel/tavel_firmware.h"
#include "fieldbus/tavel/tavel_subframe.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

enum : int32_t {
  kTavelPropConnected = 35,
  kTavelPropFileUpd = 36,
};

inline constexpr int32_t kTavelPresenceSecs = 20;
inline constexpr int32_t kTavelVerdictWaitSecs = 5;

class TNodRessTAVEL : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessTAVEL)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string ValueText() override;
  void Cycle() override;
  // Release and firmware rows (main section), VID and software (status).
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  // ---- What a model overrides --------------------------------------------
  virtual bool DecodeData(std::string_view sub) {
    (void)sub;
    return true;
  }
  virtual void BuildData(std::string& sub, size_t budget) { (void)sub, (void)budget; }
  // The 13 characters a firmware file for this model opens with; empty
  // when the model takes none.
  virtual std::string ModuleIdText() const;
  virtual void AbsentHook() {}

  // ---- What the interface module calls ------------------------------------
  bool BuildRequest(std::string& sub, size_t budget);
  bool DecodeReply(std::string_view sub);
  // A block that did not go into the frame is sent again next time.
  void SetRequestPlaced(bool placed);
  uint8_t RequestPlaced() const { return request_placed_; }

  uint8_t OwnTypeCode() const { return own_type_code_; }
  uint8_t OwnCategory() const { return own_category_; }
  bool Connected() const { return connected_; }
  const TTavelIdentification& Identification() const { return identification_; }
  uint16_t Version() const { return identification_.Version; }
  bool UsesCheckSum() const { return identification_.UsesCheckSum(); }
  bool UpdateAllowed() const { return update_allowed_; }

  // Firmware, for the page and tests.
  void RequestUpdate(bool on) { update_requested_ = on; }
  bool UpdateRequested() const { return update_requested_; }
  uint8_t FirmwareState() const { return fw_state_; }
  uint8_t FirmwareResult() const { return fw_result_; }
  uint8_t BlockCounter() const { return block_counter_; }
  const std::string& FileUpd() const { return file_upd_; }
  // The page was written with the state idle: the result shown goes.
  void FirmwareResultSeen() {
    if (fw_state_ == 0) fw_result_ = 0;
  }

 protected:
  TNodRessTAVEL() = default;

 private:
  void SetConnected(bool on);
  void Rearm();
  void FirmwareStep(std::string& sub, size_t budget);
  void FirmwareLoad();

  bool connected_ = false;
  std::string file_upd_;
  int32_t presence_timer_ = 0;
  TTavelIdentification identification_;
  uint8_t own_type_code_ = 0;
  uint8_t own_category_ = 0;
  uint8_t request_placed_ = 0;
  bool update_allowed_ = false;
  int32_t fw_wait_timer_ = 0;
  bool update_requested_ = false;
  uint8_t fw_state_ = 0;
  uint8_t fw_result_ = 0;
  uint8_t block_counter_ = 0;
  std::string image_;
  size_t image_position_ = 0;
  // Where the block of this bus cycle began, while one was built.
  bool block_built_ = false;
  size_t block_position_ = 0;
  uint8_t block_counter_before_ = 0;

  static const TPropTable<TNodRessTAVEL>& Props();
};

// The text of a firmware result for the module page and value texts;
// result 4 is the module's own "à jour".
std::string TavelFirmwareResultText(uint8_t result, std::string_view up_to_date);
// " (...)" after "Connected" for the result, "" when none.
std::string TavelFirmwareValueSuffix(uint8_t result, size_t position, size_t length,
                                     std::string_view up_to_date);
// A flash-store file name as a page or a structure file gives it: a bare
// name, never a path.
bool TavelFileNameSound(std::string_view name);

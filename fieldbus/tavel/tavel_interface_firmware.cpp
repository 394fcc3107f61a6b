// The interface module's own firmware: HEX lines in command-31 frames.
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/tavel/tavel_firmware.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "fieldbus/tavel/tavel_module.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"

// Runs one step of the transfer per call, chosen by fw_state_: 1 reads and checks the file, 2
// sends a block, 3 means the block is still unanswered, 4 tidies up. DecodeFirmwareStatus moves
// the state between calls.
void TNodRessTAVEL507::FirmwareStep(std::string& request) {
  switch (fw_state_) {
    case 1: {
      request.clear();  // nothing is sent while the file is read
      TBuffer file;
      image_.clear();
      if (!TavelFileNameSound(file_upd_) || Hard() == nullptr ||
          !Hard()->FileRead(file_upd_, &file) || file.View().empty()) {
        fw_result_ = kTavelFwFileAccess;
        fw_state_ = 4;
        return;
      }
      image_.assign(file.View());
      TTavelHexHeader header;
      size_t body = 0;
      // The whole file is checked before its first line goes out.
      const uint8_t verdict = TavelCheckHexFile(image_, header, body);
      if (header.FileName != ":" + UpToDateName() + ".HEX" || verdict != kTavelFwNone) {
        fw_result_ = kTavelFwBadFormat;
        fw_state_ = 4;
        return;
      }
      // Only an equal version stops here; a file with an older version number is still sent.
      if (header.Version == Identity().Bytes[TKelBusIdentity::kVersion]) {
        fw_result_ = kTavelFwUpToDate;
        fw_state_ = 4;
        return;
      }
      position_ = body;
      retries_ = 0;
      all_sent_ = false;
      fw_result_ = kTavelFwRunning;
      fw_state_ = 2;
      return;
    }
    case 2:
      if (fw_result_ == kTavelFwInterrupted) {
        // Withdrawn: the module is left as it is; its end records would
        // close an image it holds only part of.
        request.clear();
        fw_state_ = 4;
        return;
      }
      // Remembered because packing moves position_ on; a repeat must start from the same line.
      block_start_ = position_;
      request[0] = static_cast<char>(kKelBusDevice31);
      all_sent_ = TavelPackHexLines(image_, position_, request);
      fw_state_ = 3;
      return;
    case 3:
      request.clear();
      // With the limit at 4, a block goes out once and is repeated after counts 1, 2 and 3; the
      // fourth count gives up.
      if (++retries_ < kTavelHexRetries) {
        position_ = block_start_;
        fw_state_ = 2;
      } else {
        fw_result_ = kTavelFwCommunication;
        fw_state_ = 4;
      }
      return;
    // fw_result_ is left standing, so the outcome can still be read once the state is back to 0.
    case 4:
    default:
      request.clear();
      image_.clear();
      image_.shrink_to_fit();
      position_ = 0;
      all_sent_ = false;
      fw_state_ = 0;
      update_requested_ = false;
      return;
  }
}

// Status 2 leads back to state 3, so the next step repeats the block and counts a try, just as for
// no answer.
void TNodRessTAVEL507::DecodeFirmwareStatus(uint8_t status) {
  switch (status) {
    case 1:
      if (all_sent_) {
        fw_state_ = 4;
        fw_result_ = kTavelFwOk;
      } else {
        fw_state_ = 2;
        // The tries are counted per block, so an accepted block starts the count afresh.
        retries_ = 0;
      }
      return;
    case 2:
      fw_state_ = 3;
      return;
    case 3:
      fw_result_ = kTavelFwFlashWrite;
      fw_state_ = 4;
      return;
    case 4:
      // A withdrawn transfer keeps its own result even if the module then reports this status.
      if (fw_result_ != kTavelFwInterrupted) fw_result_ = kTavelFwChecksum;
      fw_state_ = 4;
      return;
    default:
      return;
  }
}

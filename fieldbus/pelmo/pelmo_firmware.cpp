// The meter's firmware update: the file in blocks of 130 bytes in type-31
// frames, one block per exchange between the idle polls of a finished
// round; each block acknowledged, repeated up to three times.
#include <algorithm>

#include "fieldbus/pelmo/pelmo_meter.h"
#include "fieldbus/pelmo/pelmo_texts.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"

namespace {

// A run leaves kFwIdle through kFwStart, goes between kFwSend and kFwSent for each block, and
// passes kFwFinish before it is idle again, after success and failure alike.
enum : uint8_t {
  kFwIdle = 0,
  kFwStart = 1,
  kFwSend = 2,
  kFwSent = 3,
  kFwFinish = 4,
};

enum : uint8_t {
  kReplyAccepted = 1,
  kReplyRepeat = 2,
  kReplyFlashFailed = 3,
  kReplyChecksum = 4,
};

// The counter is raised before it is compared: 1, 2 and 3 repeat the block, 4 gives up.
constexpr uint8_t kRetriesMax = 4;

// A flash-store name: no path.
bool FileNameSound(std::string_view name) {
  if (name.empty() || name == "---") return false;
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

}  // namespace

void TNodRessKelBusPelmo::ScheduleFirmware() {
  if (fw_state_ != kFwIdle) {
    // A withdrawn request does not stop the run here. It only changes the status, which makes the
    // next block built carry the abort offset. With no file loaded the status stays as it was.
    if (!fw_request_ && !fw_file_.empty()) fw_status_ = kPelmoFwInterrupted;
    fw_step_ = true;
  } else if (fw_request_) {
    fw_state_ = kFwStart;
    fw_step_ = true;
  }
}

// Makes one state transition per call. The request stays empty except when kFwSend builds a block,
// so several steps put nothing on the bus.
void TNodRessKelBusPelmo::FirmwareStep(std::string& request) {
  request.clear();
  switch (fw_state_) {
    case kFwStart: {
      TBuffer file;
      if (!FileNameSound(file_upd_) || Hard() == nullptr || !Hard()->FileRead(file_upd_, &file)) {
        fw_status_ = kPelmoFwFile;
        fw_state_ = kFwFinish;
        return;
      }
      uint32_t version = 0;
      // The whole file is checked before its first block goes out.
      if (!PelmoCheckFirmware(file.View(), version)) {
        fw_status_ = kPelmoFwFormat;
        fw_state_ = kFwFinish;
        return;
      }
      // A file whose version reads 0 skips this test and is sent whatever the module's version.
      if (version != 0 && version == Identity().Bytes[TKelBusIdentity::kVersion]) {
        fw_status_ = kPelmoFwUpToDate;
        fw_state_ = kFwFinish;
        return;
      }
      fw_file_.assign(file.View());
      fw_retries_ = 0;
      fw_end_ = false;
      fw_status_ = kPelmoFwRunning;
      fw_position_ = 0;
      fw_state_ = kFwSend;
      return;
    }
    case kFwSend: {
      if (fw_file_.empty()) {
        fw_end_ = true;
        fw_state_ = kFwFinish;
        return;
      }
      // The position moves on when a block is built, not when it is acknowledged, so the block's
      // start is kept for a repeat. A 300-byte file goes out from 0, 130 and 260; the last block
      // has 40 bytes and sets fw_end_.
      fw_offset_ = uint32_t(fw_position_);
      const std::string_view block =
          std::string_view(fw_file_).substr(fw_position_, kPelmoFirmwareBlock);
      fw_position_ += block.size();
      // The abort offset cannot be mistaken for a real one, because PelmoCheckFirmware refuses
      // files of that size or larger.
      const uint32_t field =
          fw_status_ == kPelmoFwInterrupted ? kPelmoFirmwareAbortOffset : fw_offset_;
      FrameHeader(request, kPelmoFirmware);
      for (int i = 0; i < 4; ++i) request.push_back(static_cast<char>((field >> (8 * i)) & 0xFF));
      request += block;
      if (fw_position_ >= fw_file_.size()) fw_end_ = true;
      fw_state_ = kFwSent;
      return;
    }
    case kFwSent:
      // No acknowledgement came, or the module asked for the block again.
      if (++fw_retries_ < kRetriesMax) {
        // Only rewinds; the block itself is built again by the next step.
        fw_position_ = fw_offset_;
        fw_state_ = kFwSend;
      } else {
        fw_status_ = kPelmoFwCommunication;
        fw_state_ = kFwFinish;
      }
      return;
    case kFwFinish:
      // The file's memory is given back, but fw_status_ is kept so that FirmwareText can still
      // show the outcome.
      fw_file_.clear();
      fw_file_.shrink_to_fit();
      fw_end_ = false;
      fw_request_ = false;
      fw_state_ = kFwIdle;
      return;
    default:
      return;
  }
}

void TNodRessKelBusPelmo::TakeFirmwareReply(std::string_view payload) {
  if (payload.empty() || fw_state_ == kFwIdle) return;
  switch (static_cast<uint8_t>(payload[0])) {
    case kReplyAccepted:
      if (fw_end_) {
        fw_state_ = kFwFinish;
        fw_status_ = kPelmoFwOk;
      } else {
        fw_state_ = kFwSend;
        // The limit applies to each block, not to the whole file.
        fw_retries_ = 0;
      }
      return;
    case kReplyRepeat:
      // A repeat asked for by the module counts against the same limit as a missing answer.
      fw_state_ = kFwSent;
      return;
    case kReplyFlashFailed:
      fw_status_ = kPelmoFwFlash;
      fw_state_ = kFwFinish;
      return;
    case kReplyChecksum:
      // An interrupted run keeps its status, so this reply ends it without showing a checksum
      // error.
      if (fw_status_ != kPelmoFwInterrupted) fw_status_ = kPelmoFwChecksum;
      fw_state_ = kFwFinish;
      return;
    default:
      return;
  }
}

// Measures what has been built for sending, including a block not yet acknowledged: 130 of 260
// bytes gives 50. The empty test avoids dividing by zero.
int TNodRessKelBusPelmo::FirmwarePercent() const {
  if (fw_file_.empty()) return 0;
  return FloatToIntSat(double(fw_position_) * 100.0 / double(fw_file_.size()));
}

std::string TNodRessKelBusPelmo::FirmwareText() const {
  switch (fw_status_) {
    case kPelmoFwRunning: {
      std::string text = " (" + Lang(kTextPelmoFwRunning) + "... ";
      if (!fw_file_.empty()) text += IntToText(FirmwarePercent()) + "%";
      return text + ")";
    }
    case kPelmoFwOk:
      return " (" + Lang(kTextPelmoFwOk) + ")";
    case kPelmoFwInterrupted:
      return " (" + Lang(kTextPelmoFwInterrupted) + ")";
    case kPelmoFwUpToDate:
      return " (PELMO " + Lang(kTextPelmoFwUpToDate) + ")";
    case kPelmoFwCommunication:
    case kPelmoFwFlash:
    case kPelmoFwChecksum:
    case kPelmoFwFile:
    case kPelmoFwFormat: {
      // Indexed by distance from kPelmoFwCommunication, so these five statuses must stay
      // consecutive and in this order.
      static constexpr uint32_t kTexts[] = {kTextPelmoFwCommunication, kTextPelmoFwFlash,
                                            kTextPelmoFwChecksum, kTextPelmoFwFile,
                                            kTextPelmoFwFormat};
      return " (" + Lang(kTextPelmoError) + ": " + Lang(kTexts[fw_status_ - kPelmoFwCommunication]) +
             ")";
    }
    default:
      return {};
  }
}

/*
 * Runs one bus module's exchange: it builds the sub-frame for each bus cycle, decodes the reply,
 * tracks presence and carries a firmware transfer along. BuildRequest advances the transfer
 * through FirmwareStep and falls back to boot or model data when that yields nothing.
 * SetRequestPlaced then has to report whether the sub-frame went into the frame, so that an unsent
 * block can be rolled back. DecodeReply renews the presence timer and may end the transfer, while
 * Cycle turns an expired timer into a lost connection.
 */
#include "fieldbus/tavel/tavel_module.h"

#include "fieldbus/tavel/tavel_table.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

namespace {

// Indexed by the result code, so the order must follow the kTavelFw constants; entry 0 only fills
// the slot of "no result".
constexpr uint32_t kResultTexts[] = {
    0,
    kTextTavelFwRunning,
    kTextTavelFwOk,
    kTextTavelFwInterrupted,
    kTextTavelFwUpToDate,
    kTextTavelFwCommunication,
    kTextTavelFwFlashWrite,
    kTextTavelFwChecksum,
    kTextTavelFwFileAccess,
    kTextTavelFwBadFormat,
};

}  // namespace

std::string TavelFirmwareResultText(uint8_t result, std::string_view up_to_date) {
  if (result == kTavelFwUpToDate) {
    std::string text(up_to_date);
    if (!text.empty()) text += ' ';
    return text + Lang(kTextTavelFwUpToDate);
  }
  // A module's status byte is stored as the result unfiltered, so values beyond the table do
  // arrive here and give an empty text.
  if (result == 0 || result > kTavelFwBadFormat) return {};
  return Lang(kResultTexts[result]);
}

std::string TavelFirmwareValueSuffix(uint8_t result, size_t position, size_t length,
                                     std::string_view up_to_date) {
  switch (result) {
    case kTavelFwRunning:
      // Without an image there is no percentage, and the division below would be by zero. With 120
      // of 480 bytes built it shows 25%.
      if (length == 0) return {};
      return " (" + Lang(kTextTavelFwRunning) + "... " +
             std::to_string(position * 100 / length) + "%)";
    case kTavelFwOk:
    case kTavelFwInterrupted:
    case kTavelFwUpToDate:
      return " (" + TavelFirmwareResultText(result, up_to_date) + ")";
    case kTavelFwCommunication:
    case kTavelFwFlashWrite:
    case kTavelFwChecksum:
    case kTavelFwFileAccess:
    case kTavelFwBadFormat:
      return " (" + Lang(kTextTavelError) + ": " + TavelFirmwareResultText(result, up_to_date) +
             ")";
    default:
      return {};
  }
}

// "---" is the select's entry for no file. The ".." test covers the whole name, so "a..b" is
// refused too.
bool TavelFileNameSound(std::string_view name) {
  if (name.empty() || name == "---") return false;
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

BRIXY_NOD_CLASS_DEFINE(TNodRessTAVEL, TNodRess)

void TNodRessTAVEL::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 0, kIconRess, kTextTavelModuleLabel);
}

const TPropTable<TNodRessTAVEL>& TNodRessTAVEL::Props() {
  using T = TNodRessTAVEL;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Bool(PropByHand(kTavelPropConnected), &T::connected_).ReadOnly(),
      P::Text({kTavelPropFileUpd, kVString, kPropFlagsStored, 0}, &T::file_upd_, 255)
          .Named("FileUpd"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessTAVEL::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

bool TNodRessTAVEL::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty optional means the index is not in this table; a served false is a final answer and
  // does not reach the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessTAVEL::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessTAVEL::Action(int action) {
  TNodRess::Action(action);
  switch (action) {
    case kActCreate:
      SetActivationTextId(kTextKelBusIfUnconnected);
      // The category is derived from the type code, so this line must come first.
      own_type_code_ = TavelTypeCodeOfClass(ClassID());
      own_category_ = TavelModuleCategory(own_type_code_);
      update_allowed_ = false;
      NodDeclarePin(this, kTavelPropConnected, TNodPropIOOutVirtualDigital::StaticClass(),
                    kTextKelBusConnectedPin, false, true, 9);
      Props().Declare(*this, kTavelPropFileUpd, kTavelPropFileUpd);
      return;
    case kActStart:
      // With the timer at 0 the module counts as absent until a reply is accepted.
      connected_ = false;
      presence_timer_ = 0;
      return;
    default:
      return;
  }
}

std::string TNodRessTAVEL::ModuleIdText() const {
  return TavelModuleIdText(own_type_code_);
}

std::string TNodRessTAVEL::ValueText() {
  if (!Value()) return Lang(kTextKelBusInhibited);
  if (!connected_) return Lang(kTextKelBusUnconnected);
  std::string text = Lang(kTextKelBusConnected);
  // 6 is the interface module's verdict, never a module's.
  if (fw_result_ == kTavelFwFlashWrite) return text;
  return text + TavelFirmwareValueSuffix(fw_result_, image_position_, image_.size(), {});
}

void TNodRessTAVEL::SetConnected(bool on) {
  if (connected_ == on) return;
  connected_ = on;
  NotifyChildChange(kTavelPropConnected);
}

void TNodRessTAVEL::Cycle() {
  SetConnected(!SecTimerDone(presence_timer_));
  // The witness reports a missing module only while its value is on; an inhibited one stays quiet.
  SetWitnessInput(!connected_ && Value());
}

void TNodRessTAVEL::Rearm() {
  SecTimerStart(presence_timer_, kTavelPresenceSecs);
  SetConnected(true);
}

void TNodRessTAVEL::SetRequestPlaced(bool placed) {
  request_placed_ = placed ? 1 : 0;
  // Puts position and counter back to where the unsent block began: if it covered bytes 60 to 119,
  // the position returns from 120 to 60. If it was the last block, state 5 goes back to 2, as no
  // verdict can come yet.
  if (placed || !block_built_) return;
  block_built_ = false;
  image_position_ = block_position_;
  block_counter_ = block_counter_before_;
  if (fw_state_ == 5) fw_state_ = 2;
}

bool TNodRessTAVEL::BuildRequest(std::string& sub, size_t budget) {
  sub.clear();
  block_built_ = false;
  // An absent module gets only the identify request, without check sum, and a transfer under way
  // stands still meanwhile.
  if (!connected_) {
    AbsentHook();
    sub = TavelIdentifyRequest(identification_.VID);
    return true;
  }
  if (fw_state_ != 0) {
    // In state 5 the whole image is out, so withdrawing the request no longer changes the result.
    if (!update_requested_ && fw_state_ != 5) fw_result_ = kTavelFwInterrupted;
    FirmwareStep(sub, budget);
  } else if (update_requested_) {
    fw_state_ = 1;
    FirmwareStep(sub, budget);
  }
  // Also reached during a transfer, when the step built no block: after loading, while waiting for
  // the verdict or when the budget is too small.
  if (sub.empty()) {
    if (identification_.BootMode()) {
      sub = std::string{2, kTavelCmdData};
    } else {
      BuildData(sub, budget);
    }
  }
  // A leading length of 0 means nothing to send; it must get no check sum, or the bytes would no
  // longer be an empty request.
  if (!sub.empty() && sub[0] != 0 && UsesCheckSum()) TavelAppendCheckSum(sub);
  if (!sub.empty() && sub[0] == 0) sub.clear();
  return !sub.empty();
}

bool TNodRessTAVEL::DecodeReply(std::string_view sub) {
  if (sub.size() < 3) return false;
  const uint8_t flags = static_cast<uint8_t>(sub[1]);
  if (sub[2] == 0) {
    presence_timer_ = 0;  // gone: not Connected at the next cycle
    return false;
  }
  // Handled before the check sum test, because the identification itself tells whether later
  // replies carry one.
  if ((flags & kTavelFlagIdentification) != 0) {
    TTavelIdentification id;
    if (!TavelReadIdentification(sub, id)) return false;
    identification_ = id;
    // Stays set once granted; a later identification does not withdraw it.
    if (id.AcceptsUpdate()) update_allowed_ = true;
    Rearm();
    return true;
  }
  std::string body(sub);
  if (UsesCheckSum()) {
    if (!TavelCheckSumGood(body)) return false;
    // Drops the two check sum bytes and corrects the length byte, so a 10-byte reply reaches the
    // decoders as 8 bytes with body[0] = 8.
    body.resize(body.size() - 2);
    body[0] = static_cast<char>(body.size());
  }
  bool accepted = true;
  if ((flags & kTavelFlagFirmware) != 0) {
    if (body.size() != kTavelFirmwareReplyLength) return false;
    const uint8_t status = static_cast<uint8_t>(body[3]);
    // Status 1 means still running. Another value becomes the result, and state 4 lets the next
    // BuildRequest clean up.
    if (status != 1) {
      fw_result_ = status;
      fw_state_ = 4;
    }
  } else if (!identification_.BootMode()) {
    accepted = DecodeData(body);
  }
  if (accepted) Rearm();
  return accepted;
}

void TNodRessTAVEL::FirmwareLoad() {
  image_.clear();
  image_position_ = 0;
  TBuffer file;
  if (!TavelFileNameSound(file_upd_) || Hard() == nullptr || !Hard()->FileRead(file_upd_, &file) ||
      file.View().empty()) {
    fw_result_ = kTavelFwFileAccess;
    fw_state_ = 4;
    return;
  }
  image_.assign(file.View());
  if (!TavelImageMatches(image_, ModuleIdText())) {
    fw_result_ = kTavelFwBadFormat;
    fw_state_ = 4;
    return;
  }
  fw_result_ = kTavelFwRunning;
  block_counter_ = 0;
  fw_state_ = 2;
}

void TNodRessTAVEL::FirmwareStep(std::string& sub, size_t budget) {
  switch (fw_state_) {
    case 1:
      FirmwareLoad();
      if (fw_state_ == 4) FirmwareStep(sub, budget);
      return;
    case 2:
      if (fw_result_ != kTavelFwRunning) {
        // Withdrawn or refused: the module keeps what it has; nothing more
        // goes out.
        fw_state_ = 4;
        FirmwareStep(sub, budget);
        return;
      }
      // Saved before TavelNextBlock moves them on, for the rollback in SetRequestPlaced.
      block_position_ = image_position_;
      block_counter_before_ = block_counter_;
      block_built_ = TavelNextBlock(image_, image_position_, block_counter_, budget, sub);
      if (block_built_ && image_position_ >= image_.size()) {
        fw_state_ = 5;
        SecTimerStart(fw_wait_timer_, kTavelVerdictWaitSecs);
      }
      return;
    case 5:
      if (SecTimerDone(fw_wait_timer_)) {
        fw_result_ = kTavelFwCommunication;
        fw_state_ = 4;
        FirmwareStep(sub, budget);
      }
      return;
    case 4:
      // The result is kept for the page. Clearing update_requested_ matters: otherwise the next
      // BuildRequest would load the file again.
      image_.clear();
      image_.shrink_to_fit();
      image_position_ = 0;
      update_requested_ = false;
      fw_state_ = 0;
      return;
    default:
      fw_state_ = 0;
      return;
  }
}

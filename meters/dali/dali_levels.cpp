/*
 * Converts levels between percent and the DALI arc scale, and turns one request bit into the
 * forward frames it stands for. The conversions keep no state; DaliQueueRequest calls them and
 * appends to the queue it is handed. Direct arc power goes to base, commands to base + 1, and a
 * stored setting is queued with its DTR value first.
 */
#include "meters/dali/dali_levels.h"

#include <algorithm>
#include <cmath>

uint8_t DaliPercentToArc(int32_t percent) {
  percent = std::clamp(percent, 0, 100);
  // Zero needs its own branch, since log10(0) is minus infinity.
  if (percent == 0) return 0;
  const double arc = 1.5 + (253.0 / 3.0) * std::log10(10.0 * percent);
  return static_cast<uint8_t>(std::clamp(std::floor(arc), 0.0, 254.0));
}

uint8_t DaliArcToPercent(uint8_t arc) {
  // Arc 0 gives 0.097 + 0.5, so 0 %; arc 255 gives about 103 and is held to 100.
  const double percent = std::pow(10.0, (arc - 1) * 3.0 / 253.0) / 10.0 + 0.5;
  return static_cast<uint8_t>(std::clamp(std::floor(percent), 0.0, 100.0));
}

uint8_t DaliFadeCode(uint8_t choice) {
  static constexpr uint8_t kCodes[kDaliFadeChoices] = {0, 4, 6, 8, 10, 12};
  return choice < kDaliFadeChoices ? kCodes[choice] : 0;
}

void DaliQueueRequest(TDaliQueue& queue, uint8_t bit, uint8_t base, const TDaliSettings& s) {
  const uint8_t command = uint8_t(base + 1);
  switch (bit) {
    case kDaliReqLevel:
      queue.Append(base, DaliPercentToArc(s.Level));
      return;
    case kDaliReqMax:
      queue.AppendWithDtr(DaliPercentToArc(s.MaxLevel), command, kDaliCmdStoreMax);
      return;
    case kDaliReqMin:
      queue.AppendWithDtr(DaliPercentToArc(s.MinLevel), command, kDaliCmdStoreMin);
      return;
    case kDaliReqFade:
      queue.AppendWithDtr(s.Winking ? 0 : DaliFadeCode(s.FadeChoice), command, kDaliCmdStoreFade);
      return;
    case kDaliReqPowerOn:
      queue.AppendWithDtr(DaliPercentToArc(s.PowerOnLevel), command, kDaliCmdStorePowerOn);
      return;
    case kDaliReqFailure:
      queue.AppendWithDtr(DaliPercentToArc(s.FailureLevel), command, kDaliCmdStoreFailure);
      return;
    case kDaliReqPhysMin:
      queue.Append(command, kDaliCmdQueryPhysMin);
      return;
    case kDaliReqStatus:
      queue.Append(command, kDaliCmdQueryStatus);
      return;
    case kDaliReqGroups:
      queue.Append(command, kDaliCmdQueryGroupsLow);
      queue.Append(command, kDaliCmdQueryGroupsHigh);
      return;
    case kDaliReqAddGroup:
      // The mask keeps the command within 96..111, below the remove commands that begin at 112.
      queue.Append(command, uint8_t(kDaliCmdAddToGroup + (s.GroupToAdd & 0x0F)));
      return;
    case kDaliReqRemoveGroups:
      for (uint8_t g = 0; g < 16; ++g) {
        // The shift binds tighter than the &: 0x0101 queues 112 and 120.
        if ((s.GroupsToRemove >> g & 1) != 0) queue.Append(command, uint8_t(kDaliCmdRemoveFromGroup + g));
      }
      return;
    default:
      return;
  }
}

/*
 * Turns the power modules' reply sub-frames into readings and builds their order bytes. Each read
 * function checks the length first, so a reply of the wrong size leaves the caller's reading as it
 * was. The second-generation path is a loop: the OutStatus decoded from one reply is handed back
 * to the request builder, where a trip holds the order at 0.
 */
#include "fieldbus/tavel/tavel_power_records.h"

#include <cmath>

namespace {

// The cast keeps bytes from 0x80 up positive where char is signed; 137 would otherwise read as
// -119.
uint8_t At(std::string_view sub, size_t i) {
  return static_cast<uint8_t>(sub[i]);
}

int32_t Word(std::string_view sub, size_t i) {
  return At(sub, i) | (At(sub, i + 1) << 8);
}

}  // namespace

double TavelRoundTenth(double v) {
  return std::round(v * 10.0) / 10.0;
}

bool TavelRead508(std::string_view sub, TTavel508Reading& out) {
  if (sub.size() != 8) return false;
  const uint8_t bits = At(sub, 3);
  out.UserPowerOn = (bits & 0x10) != 0;
  out.BattCharge = (bits & 0x20) != 0;
  out.Fault = (bits & 0x08) != 0;
  out.Batt = (bits & 0x04) != 0;
  out.Power12v = (bits & 0x02) != 0;
  out.Mains = (bits & 0x01) != 0;
  out.BattTenths = At(sub, 4);
  return true;
}

std::string Tavel508Request(bool user_power) {
  return std::string{3, 8, static_cast<char>(user_power ? 0x10 : 0)};
}

bool TavelReadPwr2(std::string_view sub, TTavelPwr2Reading& out) {
  if (sub.size() != 16) return false;
  const uint8_t output = At(sub, 3);
  const uint8_t module = At(sub, 4);
  out.V15Tenths = At(sub, 7);
  out.IBatt = Word(sub, 8);
  out.IDCOut = Word(sub, 10);
  out.IDCOut2 = Word(sub, 12);
  out.I5V = Word(sub, 14);
  const double sum = double(out.IBatt) + out.IDCOut + out.IDCOut2 + out.I5V;
  // Tenths of a volt times milliamps over 10000 gives watts, taken against 20.75 W: 150 and 600
  // give 9 W, so 43.4.
  out.FullPower = TavelRoundTenth(sum * out.V15Tenths / 10000.0 * 100.0 / 20.75);
  const uint8_t state = output & 0x03;
  out.Out = state == 1 || state == 2;
  out.OutStatus = state == 2 ? 8 : state == 3 ? 4 : 0;
  if ((output & 0x04) != 0) out.OutStatus += 1;
  if ((output & 0x08) != 0) out.OutStatus += 2;
  out.OutPower = TavelRoundTenth(double(out.V15Tenths) * out.IDCOut / 10000.0 * 100.0 / 4.5);
  out.Status = (module & 0x80) != 0 ? 2 : (module & 0x40) != 0 ? 1 : 0;
  // Tests the rounded figure, so 100.04 has become 100.0 and does not count as overload.
  if (out.FullPower > 100) out.Status += 4;
  if ((module & 0x20) != 0) out.Status += 8;
  const uint8_t batt = module & 0x03;
  out.Batt = batt != 0;
  out.BattStatus = batt == 2 ? 1 : batt == 3 ? 2 : 0;
  if ((module & 0x04) != 0) out.BattStatus += 4;
  if ((module & 0x08) != 0) out.BattStatus += 8;
  if ((module & 0x10) != 0) out.BattStatus += 16;
  out.BattTenths = At(sub, 6);
  out.In12v = (At(sub, 5) & 0x02) != 0;
  out.Mains = (At(sub, 5) & 0x01) != 0;
  return true;
}

std::string TavelPwr2Request(bool out_enable, int32_t out_status, bool out_rearm) {
  const bool on = out_enable && ((out_status & 0x02) == 0 || out_rearm);
  return std::string{3, 8, static_cast<char>(on ? 1 : 0)};
}

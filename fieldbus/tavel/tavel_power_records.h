// The data sub-frames of the TAVEL power modules: 508, 508S and 510 (reply
// of 8 bytes) and the second-generation 522 and 523 (reply of 16 bytes).
// Requests are [3][8][order].
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TTavel508Reading {
  bool UserPowerOn = false;
  bool BattCharge = false;
  bool Fault = false;
  bool Batt = false;
  bool Power12v = false;
  bool Mains = false;        // 24 V on a 508, 230 V on a 510
  int32_t BattTenths = 0;    // tenths of a volt
};
// False for any length but 8.
bool TavelRead508(std::string_view sub, TTavel508Reading& out);
std::string Tavel508Request(bool user_power);

struct TTavelPwr2Reading {
  double FullPower = 0;  // percent
  bool Out = false;
  int32_t OutStatus = 0;
  double OutPower = 0;   // percent
  int32_t Status = 0;
  bool Batt = false;
  int32_t BattStatus = 0;
  int32_t BattTenths = 0;
  int32_t V15Tenths = 0;
  int32_t IBatt = 0, IDCOut = 0, IDCOut2 = 0, I5V = 0;
  bool In12v = false;
  bool Mains = false;  // 230 V on a 522, 24 V on a 523
};
// False for any length but 16.
bool TavelReadPwr2(std::string_view sub, TTavelPwr2Reading& out);
// Order 1 while the output is enabled, unless it tripped (OutStatus bit 1)
// and no re-arm is asked.
std::string TavelPwr2Request(bool out_enable, int32_t out_status, bool out_rearm);
// Rounded to one decimal, half away from zero.
double TavelRoundTenth(double v);

// What the radio network site decides when it learns devices, apart from
// its node: which telegrams of an unknown sender it keeps, the profile a
// teach-in telegram announces and its readable text, and the colour of a
// radio level in the device list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "meters/enocean/enocean_frame.h"

enum EEnOceanSearchMode : uint8_t {
  kEnOceanSearchOff = 0,
  kEnOceanSearchTeachIn = 1,  // keep an unknown sender's teach-in telegram
  kEnOceanSearchAny = 2,      // keep the first telegram of an unknown sender
};

struct TEnOceanProfile {
  uint8_t rorg = 0;
  uint32_t func = 0;
  uint32_t type = 0;
  uint32_t manufacturer = 0;
  bool operator==(const TEnOceanProfile&) const = default;
};

// A telegram that may be a teach-in: RPS, VLD and UTE always; 1BS and 4BS
// with their learn bit (bit 3 of the data byte, of DB0) clear.
bool EnOceanTeachInCandidate(const TEnOceanTelegram& telegram);
// Whether an unknown sender's telegram goes into the empty learning slot.
bool EnOceanKeepForLearning(uint8_t searchMode, bool slotEmpty, const TEnOceanTelegram& telegram);
// True when the telegram announces its profile (4BS teach-in with profile,
// or any UTE telegram).
bool EnOceanTeachInProfile(const TEnOceanTelegram& telegram, TEnOceanProfile& profile);
// "Manufacturer: Thermokon,  Kind: HVAC Components Battery powered actuator
// (BI-DIR)", with the two labels in the reader's language.
std::string EnOceanProfileText(const TEnOceanProfile& profile, std::string_view manufacturerLabel,
                               std::string_view kindLabel);
// Background of a radio level in the device list (hex RGB): green up to
// 75 dBm below 0, yellow to 79, red from 80; empty without a level.
std::string_view EnOceanRadioLevelColour(int level);

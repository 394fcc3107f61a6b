// The module catalogue: the kinds of field-bus module, by the index every
// site keeps as its type index. An identity record (its type code, or when
// the code says nothing its channel counts) chooses the index; the index
// chooses the site class, the name, the picture and the points.
//
// Index 51 shares code 116 with index 49 and so is never chosen by code.
// Codes above 191 are stations: a master network identifies itself as 43,
// a slave network as 37. Indexes 59 and 60 are never offered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fieldbus/kelbus/kelbus_identity.h"

struct TKelBusKind {
  uint8_t Code;
  // The model name; the same in every language except where the dictionary
  // gives one (key readers, refrigeration controllers).
  std::string_view Name;
  uint8_t DI, DO, AI, AO, Ports;
  bool Offered;
  bool OwnPicture;  // else the common module picture

  bool HasChannels() const { return (DI | DO | AI | AO | Ports) != 0; }
};

inline constexpr size_t kKelBusKindCount = 61;
inline constexpr size_t kKelBusMasterIndex = 43;
inline constexpr size_t kKelBusSlaveIndex = 37;
inline constexpr size_t kKelBusOfferedLast = 58;  // 59 and 60 are never offered

// The entry of an index; index 0 ("?") for one out of range.
const TKelBusKind& KelBusKind(size_t index);
uint8_t KelBusTypeCode(size_t index);
size_t KelBusTypeIndex(const TKelBusIdentity& identity);
// "Expension" (French "Extension"), a blank and the entry's name, in the
// current language.
std::string KelBusKindText(size_t index);
TKelBusIdentity KelBusIdentityOf(size_t index, uint32_t vid);
// The indexes a user may pick when adding a module by hand, 0 first: every
// offered index up to 58, and when only_with_io only those with channels.
std::vector<size_t> KelBusOfferedKinds(bool only_with_io);

// The 4-channel modules a brixBox carrier holds in its slots, by slot code
// 0 to 5; code 0 ("?") for any other.
struct TKelBusSlotKind {
  uint8_t DI, DO, AI, AO, Ports;
  std::string_view Name;
};
const TKelBusSlotKind& KelBusCarrierSlotKind(uint8_t slot_code);

/*
 * Holds the constant module table and the functions that turn an identity into a table index and
 * back. KelBusTypeIndex looks the type code up first and falls back on IndexByCounts; callers then
 * read the entry through KelBusKind, which also catches an index out of range. An entry's position
 * in kKinds is its index, and IndexByCounts returns such positions as bare numbers, so entries
 * must keep their places. No function here changes shared state.
 */
#include "fieldbus/kelbus/kelbus_catalogue.h"

#include <array>

#include "kernel/lib/dictionary.h"

namespace {

constexpr uint32_t kTextExpension = 6558;

// Code, name, DI, DO, AI, AO, ports, offered, own picture.
constexpr std::array<TKelBusKind, kKelBusKindCount> kKinds{{
    {0, "?", 0, 0, 0, 0, 0, true, false},                                            // 0
    {0, "8.0.0.0", 8, 0, 0, 0, 0, true, true},                                       // 1
    {128, "8.0.0.0s", 8, 0, 0, 0, 0, true, false},                                   // 2
    {0, "15.0.0.0", 15, 0, 0, 0, 0, true, true},                                     // 3
    {0, "0.8.0.0", 0, 8, 0, 0, 0, true, true},                                       // 4
    {0, "0.0.4.0", 0, 0, 4, 0, 0, true, true},                                       // 5
    {0, "2.2.3.1", 2, 2, 3, 1, 0, true, true},                                       // 6
    {0, "4.4.0.0", 4, 4, 0, 0, 0, true, true},                                       // 7
    {0, "6.2.0.0", 6, 2, 0, 0, 0, true, true},                                       // 8
    {0, "5.1.2.0", 5, 1, 2, 0, 0, true, true},                                       // 9
    {0, "IAV", 0, 3, 2, 0, 0, false, false},                                         // 10
    {0, "0.0.0.4", 0, 0, 0, 4, 0, true, true},                                       // 11
    {0, "7.2.1.0", 7, 2, 1, 0, 0, true, true},                                       // 12
    {0, "2.5.3.0", 2, 5, 3, 0, 0, true, true},                                       // 13
    {2, "ACR", 2, 0, 3, 1, 0, true, true},                                           // 14
    {3, "4SVA", 0, 0, 0, 0, 0, true, true},                                          // 15
    {4, "Zorizu Elec", 3, 4, 1, 0, 0, true, false},                                  // 16
    {5, "DCF77", 0, 0, 0, 0, 0, false, false},                                       // 17
    {6, "4DI,2SVA", 4, 0, 0, 0, 0, true, false},                                     // 18
    {7, "brixBox", 0, 0, 0, 0, 0, false, false},                                     // 19
    {1, "Key Reader", 1, 1, 0, 0, 0, true, false},                                   // 20
    {101, "Dallas Key Reader", 0, 0, 0, 0, 0, false, false},                         // 21
    {102, "ISO2 Key Reader", 0, 0, 0, 0, 0, false, false},                           // 22
    {103, "2Blocs Key Reader", 0, 0, 0, 0, 0, false, false},                         // 23
    {104, "Wiegand 26 bits Key Reader", 0, 0, 0, 0, 0, false, false},                // 24
    {105, "Wiegand 30 bits Key Reader", 0, 0, 0, 0, 0, false, false},                // 25
    {106, "Future Key Reader 1", 0, 0, 0, 0, 0, false, false},                       // 26
    {107, "Future Key Reader 2", 0, 0, 0, 0, 0, false, false},                       // 27
    {127, "Zorizu", 0, 0, 1, 0, 1, true, true},                                      // 28
    {129, "TeleInfo", 0, 0, 0, 0, 0, false, false},                                  // 29
    {0, "2COM", 0, 0, 0, 0, 2, false, true},                                         // 30
    {141, "2COM", 0, 0, 0, 0, 2, true, false},                                       // 31
    {130, "2COM GSM", 0, 0, 0, 0, 2, true, true},                                    // 32
    {134, "1COM GSM", 0, 0, 0, 0, 1, true, true},                                    // 33
    {131, "Power-KelBUS", 6, 0, 1, 0, 0, true, true},                                // 34
    {132, "RVL470", 0, 0, 0, 0, 0, false, false},                                    // 35
    {133, "1COM LS", 0, 0, 0, 0, 1, true, false},                                    // 36
    {135, "Ethernet", 0, 0, 0, 0, 2, false, false},                                  // 37
    {136, "Fil Pilote", 0, 0, 0, 0, 0, true, false},                                 // 38
    {143, "7.1FP.1.0", 7, 0, 1, 0, 0, true, false},                                  // 39
    {137, "Hesk", 2, 6, 0, 0, 0, true, false},                                       // 40
    {139, "GSM Terra", 0, 0, 0, 0, 1, true, true},                                   // 41
    {140, "RTC/1COM", 0, 0, 0, 0, 0, false, false},                                  // 42
    {192, "BRIX", 0, 0, 0, 0, 0, false, false},                                      // 43
    {110, "Refrigeration Controller DI21", 0, 0, 0, 0, 0, false, false},             // 44
    {114, "Refrigeration Controller DI21L", 0, 0, 0, 0, 0, false, false},            // 45
    {115, "Refrigeration Controller DI22-2", 0, 0, 0, 0, 0, false, false},           // 46
    {112, "Refrigeration Controller DI22-4", 0, 0, 0, 0, 0, false, false},           // 47
    {117, "Refrigeration Controller DI24E-2/DI24D-2", 0, 0, 0, 0, 0, false, false},  // 48
    {116, "Refrigeration Controller DI24E-4/DI24D-4", 0, 0, 0, 0, 0, false, false},  // 49
    {119, "Refrigeration Controller DI24EE/DI24DE", 0, 0, 0, 0, 0, false, false},    // 50
    {116, "Refrigeration Controller DI24X", 0, 0, 0, 0, 0, false, false},            // 51
    {8, "TAVEL507 KelBUS/1COM RS232", 0, 0, 0, 0, 1, true, false},                   // 52
    {9, "TAVEL517 KelBUS/1COM RS232", 0, 0, 0, 0, 1, true, false},                   // 53
    {10, "TAVEL518 KelBUS/1COM RS485", 0, 0, 0, 0, 1, true, false},                  // 54
    {138, "Euridis", 0, 0, 0, 0, 1, true, false},                                    // 55
    {142, "PowerII-KelBUS", 6, 1, 2, 0, 0, true, true},                              // 56
    {11, "PELMO 9I", 0, 0, 0, 0, 1, true, false},                                    // 57
    {12, "Bridge EnOcean", 0, 0, 0, 0, 1, true, true},                               // 58
    {13, "", 0, 0, 0, 0, 1, true, false},                                            // 59
    {14, "", 0, 0, 0, 0, 1, true, false},                                            // 60
}};

// The position is the slot code. Entry 5 has a name but no channels, so counts of zero alone do
// not mean that the code was unknown.
constexpr std::array<TKelBusSlotKind, 6> kSlotKinds{{
    {0, 0, 0, 0, 0, "?"},
    {4, 0, 0, 0, 0, "Tavel 4 Di"},
    {0, 4, 0, 0, 0, "Tavel 4 Do"},
    {0, 0, 4, 0, 0, "Tavel 4 Ai"},
    {0, 0, 0, 4, 0, "Tavel 4 Ao"},
    {0, 0, 0, 0, 0, "DORLE"},
}};

// Modules that report no type code are known by their channel counts.
size_t IndexByCounts(const TKelBusIdentity& id) {
  const auto& b = id.Bytes;
  const uint8_t di = b[TKelBusIdentity::kDI];
  const uint8_t dout = b[TKelBusIdentity::kDO];
  const uint8_t ai = b[TKelBusIdentity::kAI];
  // Tested before the digital inputs, so 8 DI with two ports gives index 30 and not 1.
  if (b[TKelBusIdentity::kPorts] == 2) return 30;
  switch (di) {
    case 0:
      if (dout == 0 && ai == 0) return 11;
      if (dout == 0 && ai == 4) return 5;
      // From here the digital outputs decide alone: 3 DO gives 10 whatever the analogue inputs
      // are, while 1 DO matches nothing and gives 0.
      if (dout == 3) return 10;
      if (dout == 8) return 4;
      return 0;
    case 2:
      if (dout == 2) return 6;
      if (dout == 5) return 13;
      return 0;
    case 4:
      return 7;
    case 5:
      return 9;
    case 6:
      return 8;
    case 7:
      return 12;
    case 8:
      return 1;
    case 15:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

const TKelBusKind& KelBusKind(size_t index) {
  // The reference points into the constant table, so it stays valid for as long as the program
  // runs.
  return kKinds[index < kKinds.size() ? index : 0];
}

uint8_t KelBusTypeCode(size_t index) {
  // A result of 0 does not identify an entry: several entries have no type code, and an index out
  // of range reads as entry 0.
  return KelBusKind(index).Code;
}

size_t KelBusTypeIndex(const TKelBusIdentity& identity) {
  const uint8_t code = identity.TypeCode();
  // Code 0 means that no code was reported. Searching for it would stop at index 0 every time and
  // never reach the channel counts.
  if (code != 0) {
    for (size_t i = 0; i < kKinds.size(); ++i) {
      // The first match wins, so table order settles a shared code: 116 stops at 49. Moving an
      // entry can change which one is found.
      if (kKinds[i].Code == code) return i;
    }
  }
  // Also reached by a code the table does not list: code 200 with two ports gives 30.
  return IndexByCounts(identity);
}

std::string KelBusKindText(size_t index) {
  // The word is looked up on each call, so the text follows a change of language. Entries 59 and
  // 60 have empty names, and their text ends with the blank.
  std::string text(GetLangText(kTextExpension));
  text += ' ';
  text += KelBusKind(index).Name;
  return text;
}

TKelBusIdentity KelBusIdentityOf(size_t index, uint32_t vid) {
  const TKelBusKind& k = KelBusKind(index);
  // The counts come from the entry, but the index is passed on as given; above 60 the counts are
  // therefore those of entry 0. The 0 after vid is the version.
  return KelBusMakeIdentity(vid, 0, k.DI, k.DO, k.AI, k.AO, k.Ports, index);
}

std::vector<size_t> KelBusOfferedKinds(bool only_with_io) {
  std::vector<size_t> out;
  // The bound keeps 59 and 60 out, not the flag: both have Offered set. Since 58 lies inside the
  // table, kKinds can be read without the range check of KelBusKind.
  for (size_t i = 0; i <= kKelBusOfferedLast; ++i) {
    const TKelBusKind& k = kKinds[i];
    // Index 0 skips both tests; it has no channels and would otherwise drop out when only_with_io
    // is set. Index 15 is offered but has no channels, so it appears only when only_with_io is
    // false.
    if (i != 0 && (!k.Offered || (only_with_io && !k.HasChannels()))) continue;
    out.push_back(i);
  }
  return out;
}

const TKelBusSlotKind& KelBusCarrierSlotKind(uint8_t slot_code) {
  return kSlotKinds[slot_code < kSlotKinds.size() ? slot_code : 0];
}

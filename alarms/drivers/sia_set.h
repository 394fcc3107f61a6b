// TNodSetSIA: the SIA agent's resources, each with the SIA codes and the
// zone its events go out with. The set's member list keeps a 9-byte record
// beside every member:
//   selected (1), alarm code (length + 2), restore code (length + 2), zone (2)
// A member starts as not selected, "UA", "UR", zone 1. In the stored list a
// member's line is its path, TAB, alarm code, TAB, restore code, TAB, zone
// in decimal; a line read back leaves the member unselected.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/ptr_list.h"
#include "tree/groups/node_set.h"

inline constexpr uint32_t kSiaMemberBytes = 9;

struct TSiaCodes {
  bool selected = false;
  std::string alarm = "UA";
  std::string restore = "UR";
  uint16_t zone = 1;

  friend bool operator==(const TSiaCodes&, const TSiaCodes&) = default;
};

// A code as stored: at most 2 characters; a code of 1 or 3 characters and
// more is no SIA code and becomes "UA" (alarm) or "UR" (restore).
std::string SiaStoredCode(std::string_view code, bool restore);

class TObjListSIA : public TObjList {
 public:
  TObjListSIA() : TObjList(kSiaMemberBytes) {}
};

class TNodSetSIA : public TNodSet {
  BRIXY_NOD_CLASS(TNodSetSIA)

 public:
  std::unique_ptr<TObjList> CreateMemberList() override;
  void WriteMemberData(TNod* node, TBuffer& buffer) override;
  void ReadMemberData(TNod* node, std::string_view line) override;

  // A member's codes; false (and the defaults) when the node is no member.
  bool Codes(const TNod* node, TSiaCodes& codes) const;
  bool SetCodes(const TNod* node, const TSiaCodes& codes);

 protected:
  TNodSetSIA() = default;
};

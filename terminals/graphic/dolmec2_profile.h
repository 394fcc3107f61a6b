// TNodDolmec2: a user's graphic-terminal profile, the user's child
// "VARAVA2" (property 38) while the user's terminal access is on. It holds
// the login code (1..999999, unique among all profiles; 0 means the user
// has no terminal login) and where the user lands after logging in.
#pragma once

#include <cstdint>
#include <string>

#include "tree/core/prop_table.h"
#include "tree/values/variables.h"

class TNodUser;

enum : int32_t {
  kD2ProfPropCode = 1,
  kD2ProfPropHomeScreen = 2,
  kD2ProfPropFilterScreen = 3,
  kD2ProfPropSetPath = 4,
  kD2ProfPropZonePath = 5,
  kD2ProfPropEquipID = 6,
};

inline constexpr int32_t kD2CodeMax = 999999;
inline constexpr int32_t kClassIdDolmec2Profile = 3001;

class TNodDolmec2 : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodDolmec2)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  TNodName PropertyName(int32_t index) const override;

  // Clamped to 0..999999; a code another user's profile holds leaves this
  // one with the negative of its current code (shown as a warning).
  void SetCode(int32_t code);
  int32_t Code() const { return code_; }
  int32_t HomeScreen() const { return home_screen_; }
  // 0 all, 1 a set, 2 a zone, 3 an equipment member.
  int32_t FilterScreen() const { return filter_screen_; }
  const std::string& SetPath() const { return set_path_; }
  const std::string& ZonePath() const { return zone_path_; }
  int32_t EquipID() const { return equip_id_; }
  TNodUser* Owner() const;

  // The enabled user whose profile has the code, in the order of the users
  // folder; nil for code 0 or less (no terminal login) and when none has it.
  static TNodUser* UserOfCode(int32_t code);
  // The profile of a user; nil when it has none.
  static TNodDolmec2* Of(TNod* user);

 protected:
  TNodDolmec2() = default;

 private:
  int32_t code_ = 0;
  int32_t home_screen_ = 0;
  int32_t filter_screen_ = 0;
  std::string set_path_;
  std::string zone_path_;
  int8_t equip_id_ = -1;

  static const TPropTable<TNodDolmec2>& Props();
};

// Registers the profile as the users' terminal node class.
void InstallDolmec2Profiles();

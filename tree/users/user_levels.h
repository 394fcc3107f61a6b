// Access levels (a user's Kind), apart from the user class so that page
// code can name them without the users' whole header.
#pragma once

#include <cstdint>

enum : uint8_t {
  kUserLevelAnonymous = 0,
  kUserLevelGuest = 1,
  kUserLevelUser = 2,
  kUserLevelInstaller = 3,
  kUserLevelAdministrator = 4,
};

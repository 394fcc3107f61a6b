// Dictionary texts shared by the balance's resource, page and sprite.
#pragma once

#include <cstdint>

#include "energy/balances/balance_period.h"

inline constexpr uint32_t kBilanTextReport = 8331;
inline constexpr uint32_t kBilanTextArchives = 299468;
inline constexpr uint32_t kBilanTextPeriodNames[kBilanPeriodCount] = {178601, 178701, 178801,
                                                                      178901, 179001};

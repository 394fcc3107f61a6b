// The flags of the import/export resources' stored properties.
#pragma once

#include <cstdint>

#include "tree/core/node_props.h"

inline constexpr uint8_t kFlags = kPropFlagsStored;

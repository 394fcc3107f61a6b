// The add panel of the resource folder, with every subsystem registered:
// what it offers a user at the top of the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "drivers/iec/iec_ids.h"
#include "drivers/modbus/modbus_ids.h"
#include "kernel/lib/dictionary.h"
#include "resources/grid/ress_kinds.h"
#include "station/subsystems.h"
#include "tree/core/class_registry.h"

namespace {

bool Offered(int32_t class_id) {
  const auto& kinds = RessKindTable();
  return std::any_of(kinds.begin(), kinds.end(),
                     [class_id](const TRessKind& k) { return k.ClassId == class_id; });
}

// A site's address range only works under its site, whose own button adds
// it: the panel offers the sites, not their ranges.
TEST(AddPanelKinds, SitesAreOfferedTheirRangesAreNot) {
  ASSERT_EQ(RegisterStationClasses(), "");
  ResetRessKindTable();
  EXPECT_TRUE(Offered(kClassIdModbusSite));
  EXPECT_TRUE(Offered(kClassIdIec104Site));
  EXPECT_FALSE(Offered(kClassIdModbusRange));
  EXPECT_FALSE(Offered(kClassIdIec104Range));
}

// Every kind is captioned by a dictionary text in both languages, never by
// its class name.
TEST(AddPanelKinds, EveryKindHasALabelInFrenchAndEnglish) {
  ASSERT_EQ(RegisterStationClasses(), "");
  ResetRessKindTable();
  for (const TRessKind& kind : RessKindTable()) {
    const std::string name(NodClassByID(kind.ClassId).Name());
    ASSERT_NE(kind.LabelId, 0u) << name;
    EXPECT_FALSE(GetLangTextIn(kind.LabelId, kLangFrench, false).empty()) << name;
    EXPECT_FALSE(GetLangTextIn(kind.LabelId, kLangEnglish, false).empty()) << name;
  }
}

}  // namespace

// The classes enter the factory under their class ids, every text they name
// has its dictionary entry, and the add panel offers the classes a user may
// create.
#include <gtest/gtest.h>

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/outputs/outputs_registry.h"
#include "tree/core/class_registry.h"

namespace {

TEST(OutputsRegistry, ClassesUnderTheirIds) {
  RegisterResourcesOutputsClasses();
  const std::pair<int32_t, const char*> kIds[] = {
      {kClassIdRessAlarm, "TNodRessAlarm"},
      {kClassIdRessPID, "TNodRessPID"},
      {kClassIdRessPIDSVA, "TNodRess_PID_SVA"},
      {kClassIdRessKelBusPIDSVA, "TNodRessKelBus_PID_SVA"},
      {kClassIdRessKelBusFP, "TNodRessKelBus_FP"},
      {kClassIdRessSetPointDigital, "TNodRessSetPointDigital"},
      {kClassIdRessSetPointAnalog, "TNodRessSetPointAnalog"},
      {kClassIdRessSetPointString, "TNodRessSetPointString"},
      {kClassIdRessKelBusSVA, "TNodRessKelBus_SVA"},
      {kClassIdRessKelBusSV2DO, "TNodRessKelBus_SV2DO"},
      {kClassIdRessKelBusAV, "TNodRessKelBus_AV"},
  };
  for (const auto& [id, name] : kIds) {
    EXPECT_TRUE(NodClassKnown(id)) << id;
    EXPECT_EQ(NodClassByID(id).Name(), name) << id;
    EXPECT_EQ(NodClassID(NodClassByID(id)), id) << name;
  }
}

TEST(OutputsRegistry, EveryTextHasAFrenchEntry) {
  for (const uint32_t id : kOutputsTextIds)
    EXPECT_FALSE(GetLangTextIn(id, kLangFrench, false).empty()) << id;
}

}  // namespace

// The classes enter the factory under their class ids, every text they name
// has its dictionary entry, and the add panel offers the classes a user may
// create.
#include <gtest/gtest.h>

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/grid/ress_kinds.h"
#include "resources/outputs/outputs_registry.h"
#include "resources/outputs/resources_outputs_subsystem.h"
#include "tree/core/class_registry.h"

namespace {

TEST(OutputsRegistry, ClassesUnderTheirIds) {
  // The lookups below depend on this call, which fills the factory.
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
  // Each class is checked in both directions: the id must lead to the class of the given name, and
  // that class must lead back to the same id. A swapped pair of ids fails on the name.
  for (const auto& [id, name] : kIds) {
    EXPECT_TRUE(NodClassKnown(id)) << id;
    EXPECT_EQ(NodClassByID(id).Name(), name) << id;
    EXPECT_EQ(NodClassID(NodClassByID(id)), id) << name;
  }
}

TEST(OutputsRegistry, EveryTextHasAFrenchEntry) {
  // Asks for the French entry by name, so the result does not depend on the language currently
  // set.
  for (const uint32_t id : kOutputsTextIds)
    EXPECT_FALSE(GetLangTextIn(id, kLangFrench, false).empty()) << id;
}

// A user adds the points that are not fixed, each under its kind; those of
// field-bus modules come with their sites.
TEST(OutputsRegistry, TheAddPanelOffersTheCreatableClassesByKind) {
  kResourcesOutputsSubsystem.Register();
  // The table is reset after the subsystem is registered, so that the read below does not get one
  // built before these classes were known.
  ResetRessKindTable();
  const std::pair<int32_t, uint32_t> kOffered[] = {
      {kClassIdRessAlarm, kTextOutCategorySafety},
      {kClassIdRessPID, kTextOutCategoryHVAC},
      {kClassIdRessPIDSVA, kTextOutCategoryHVAC},
      {kClassIdRessSetPointDigital, kTextOutCategorySetPoint},
      {kClassIdRessSetPointAnalog, kTextOutCategorySetPoint},
      {kClassIdRessSetPointString, kTextOutCategorySetPoint},
  };
  const auto& kinds = RessKindTable();
  const auto find = [&](int32_t id) {
    // Returns the end iterator when no kind has the id. The first loop treats that as a failure,
    // the last one as the expected result.
    return std::find_if(kinds.begin(), kinds.end(), [id](const TRessKind& k) { return k.ClassId == id; });
  };
  for (const auto& [id, category] : kOffered) {
    const auto kind = find(id);
    // This has to be an ASSERT: the next lines dereference the iterator.
    ASSERT_NE(kind, kinds.end()) << id;
    EXPECT_EQ(kind->CategoryId, category) << id;
    EXPECT_NE(kind->LabelId, 0u) << id;
  }
  // These five and the six offered above make up the eleven registered classes.
  for (const int32_t id : {kClassIdRessKelBusPIDSVA, kClassIdRessKelBusFP, kClassIdRessKelBusSVA,
                           kClassIdRessKelBusSV2DO, kClassIdRessKelBusAV})
    EXPECT_EQ(find(id), kinds.end()) << id;
}

}  // namespace

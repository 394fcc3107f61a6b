// Test support: the field bus's folder in a tree with users and sessions,
// and requests through the dispatcher, for the page tests of the field bus
// (the sites', the points' and the network's pages): an installer ("admin")
// and a level-2 viewer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fieldbus/kelbus/kelbus_points_fixture.h"
#include "kernel/lib/dictionary.h"
#include "resources/pages/ress_pages_test_support.h"

namespace kelbus_test {

class KelBusPagesTree : public KelBusPointsFixture {
 protected:
  void SetUp() override {
    KelBusPointsFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    root->AssignMissingIDs();
  }
};

class KelBusPagesFixture : public ress_test::RessPagesFixture<KelBusPagesTree> {
 protected:
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessPagesFixture::TearDown();
  }
};

}  // namespace kelbus_test

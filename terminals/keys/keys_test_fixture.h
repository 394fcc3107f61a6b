// A station tree for the key tests: the groups fixture's root on a manual
// clock (zones, groups) with the key folder "EKey" as the current folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "terminals/keys/key_folder.h"
#include "tree/groups/groups_test_fixture.h"
#include "tree/users/user_key_records.h"

namespace keys_test {

class KeysFixture : public groups_test::GroupsFixture {
 protected:
  void SetUp() override {
    GroupsFixture::SetUp();
    RegisterKeyFolder();
    folder = NodCast<TNodEKeyFolder>(root->AddChild(TNodEKeyFolder::StaticClass(), "EKey", true));
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(CurrentKeyFolder(), folder);
    SetCount(Groups(), 10);
  }
  void TearDown() override {
    SetZoneKeys(nullptr);
    SetUserKeyRecords(nullptr);
    GroupsFixture::TearDown();
  }

  TEKeyBox& Box() { return folder->Box(); }
  TNodAttribZone* NewZone(std::string_view name, TNod* parent = nullptr) {
    return NodCast<TNodAttribZone>((parent != nullptr ? parent : static_cast<TNod*>(Zones()))
                                       ->AddChild(TNodAttribZone::StaticClass(), name, true));
  }
  // An enabled key in the given groups with the given roles.
  TEKeyRecord& Key(std::string_view code, std::string_view roles = "A",
                   std::initializer_list<int32_t> groups = {1}) {
    TEKeyRecord* key = Box().AddKey(code, kKeyKindUndefined, false);
    EXPECT_NE(key, nullptr);
    key->KeyStatus = kKeyEnabled;
    key->KeyApplic = KeyApplicFromText(roles);
    key->Label = "Label " + std::string(code);
    key->Groups = groups_test::SetOf(groups);
    return *key;
  }
  // Seconds on the station clock (uptime and UTC move together).
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) Advance(1000);
  }

  TNodEKeyFolder* folder = nullptr;
};

}  // namespace keys_test

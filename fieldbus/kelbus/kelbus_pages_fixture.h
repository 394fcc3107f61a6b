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
#include "resources/pages/ress_pages.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/node_page.h"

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

class KelBusPagesFixture : public session_test::DispatchFixture<KelBusPagesTree> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    InstallNodePageRegistry();
    RegisterRessPages();
    folder->SetViewLevel(1);
    folder->SetEditLevel(3);
    OpenSessions("Viewer", 2);
  }
  void TearDown() override {
    RegisterNodePage(TNodRess::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    SetLanguage(kLangFrench);
    DispatchFixture::TearDown();
  }
  bool Has(std::string_view text) const { return answer.find(text) != std::string::npos; }
  // A dictionary text as the page writes it: blanks as &nbsp; or not, an
  // apostrophe escaped.
  bool HasText(uint32_t id) const {
    std::string plain;
    std::string spaced;
    for (char c : GetLangText(id)) {
      const std::string e = c == '\'' ? std::string("&#39;") : std::string(1, c);
      plain += e;
      spaced += c == ' ' ? std::string("&nbsp;") : e;
    }
    return Has(plain) || Has(spaced);
  }
};

}  // namespace kelbus_test

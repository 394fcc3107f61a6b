// A station tree for the standard screen's tests: the resources' fixture
// with a panel site (a folder standing for it) holding the screen and its
// set list, and panels in memory driven on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resources/ress_test_fixture.h"
#include "terminals/text/dolmec_panel_for_tests.h"
#include "terminals/text/dolmec_session.h"
#include "terminals/text/dolmec_std.h"
#include "terminals/text/terminals_text_subsystem.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"

namespace dolmec_test {

// A resource with an editing text of its own: kind 2 (a value) or 1 (a
// choice list); what was applied is kept.
class TEditRess : public ress_test::TTestRess {
  BRIXY_NOD_CLASS(TEditRess)

 public:
  int EditValueText(std::string& out, size_t) override {
    out = edit_text;
    return edit_kind;
  }
  void ApplyEditValueText(std::string_view text) override { applied.emplace_back(text); }
  std::string ValueText() override { return "V=" + edit_text; }
  int edit_kind = 2;
  std::string edit_text = "12";
  std::vector<std::string> applied;

 protected:
  TEditRess() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TEditRess, ress_test::TTestRess)

// One panel: its line, its session and the screen it rebuilds.
struct TPanel : public TDolmecLine {
  TPanel() : session(*this) {}
  void Deliver(std::string& output) override {
    bytes += output;
    screen.Feed(output);
    output.clear();
  }
  void CloseSession(int) override {}
  std::string bytes;
  TDolmecTestPanel screen;
  TDolmecSession session;
};

class DolmecStdFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterTerminalsTextClasses();
    RegisterNodClassAs(991, TEditRess::StaticClass());
    site = NewRess();
    SetText(site, 3, "Lobby");
    screen = NodCast<TNodDolmecStd>(site->AddChild(TNodDolmecStd::StaticClass(), "Dolmec", true));
    set_list = NodCast<TNodSet>(site->AddChild(TNodSet::StaticClass(), "SetList", true));
    set_list->SetExpandSets(false);
  }
  void TearDown() override {
    panels.clear();
    RessFixture::TearDown();
  }
  TPanel& NewPanel() {
    panels.push_back(std::make_unique<TPanel>());
    TPanel& p = *panels.back();
    p.session.Open(screen);
    Run(4100);
    return p;
  }
  // ms of simulated time in 10 ms passes, every panel ticked.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) {
      Pass(10);
      for (auto& p : panels) p->session.Tick();
    }
  }
  static void Keys(TPanel& p, std::string_view digits) {
    for (char d : digits) p.session.Receive(std::string("\x1b" "F") + d);
  }
  TNodSet* NewSet(std::string_view name) {
    auto* s = NodCast<TNodSet>(root->AddChild(TNodSet::StaticClass(), name, true));
    set_list->AddMember(s);
    return s;
  }
  TEditRess* NewEditRess(std::string_view title) {
    auto* r = NodCast<TEditRess>(folder->CreateRessource(TEditRess::StaticClass(), nullptr));
    SetText(r, 3, title);
    return r;
  }
  TNodAttribZone* NewZone(std::string_view name) {
    return NodCast<TNodAttribZone>(Zones()->AddChild(TNodAttribZone::StaticClass(), name, true));
  }
  TDolmecStdContext& Ctx(TPanel& p) { return static_cast<TDolmecStdContext&>(*p.session.Context()); }

  TNod* site = nullptr;
  TNodDolmecStd* screen = nullptr;
  TNodSet* set_list = nullptr;
  std::vector<std::unique_ptr<TPanel>> panels;
};

}  // namespace dolmec_test

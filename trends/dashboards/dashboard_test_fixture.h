// A station tree for the dashboard tests: the resources fixture's tree
// with users and sessions, a test dashboard resource whose record table is
// a small in-memory series (the record tables themselves live in a layer
// above; their own tests cover them), and pages rendered as the server
// would, bound to a session.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_plugin_classes.h"
#include "resources/ress_record_table.h"
#include "resources/ress_test_fixture.h"
#include "trends/dashboards/dashboard_page.h"
#include "trends/dashboards/dashboard_resource.h"
#include "trends/dashboards/dashboard_texts.h"
#include "tree/users/user_folder.h"
#include "web/server/session_test_tree.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_buffer.h"

namespace tdb_test {

// One numeric series (field 4) held as (UTC time, value) in time order.
class TSeriesTable : public TRessRecordTable {
  BRIXY_NOD_CLASS(TSeriesTable)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtBLOB, 0); }
  void Link(TNodRess*, bool) override {}
  void ResetTransfer() override {}
  void ResetCounters() override {}
  uint32_t StepRecordCount() override { return uint32_t(records.size()); }
  bool StepRecording(bool, bool) override {
    ++steps;
    return false;
  }
  int32_t OldestTime() override { return records.empty() ? 0 : records.front().first; }
  int32_t LastRecordTime() override { return records.empty() ? 0 : records.back().first; }
  int SeriesPeriodIndex() const override { return period_index; }
  int32_t SeriesPeriodSeconds() const override { return period_secs; }
  int SeriesFieldCount() const override { return 4; }
  std::string SeriesFieldLabel(int n) const override { return n == 4 ? "Eau froide" : ""; }
  std::string SeriesFieldUnit(int n) const override { return n == 4 ? "m3" : ""; }
  // As the record tables do: the value at the last record at or before
  // `to` less the value at the last at or before `from` (the oldest when
  // none), when a record lies in (from, to].
  bool FieldDelta(int32_t from, int32_t to, int n, double& delta) override {
    delta = 0;
    if (!(0 < from && from < to) || n != 4 || records.empty()) return false;
    const auto last_at = [&](int32_t t) -> const std::pair<int32_t, double>* {
      const std::pair<int32_t, double>* found = nullptr;
      for (const auto& r : records)
        if (r.first <= t) found = &r;
      return found;
    };
    const auto* end = last_at(to);
    if (end == nullptr || end->first <= from) return false;
    const auto* start = last_at(from);
    if (start == nullptr) start = &records.front();
    delta = end->second - start->second;
    return true;
  }

  std::vector<std::pair<int32_t, double>> records;
  int period_index = 13;  // one hour
  int32_t period_secs = 3600;
  int steps = 0;

 protected:
  TSeriesTable() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TSeriesTable, TRessRecordTable)

// A dashboard that writes, after the base's preparation, the time-scale
// menu and both picker headers.
class TTestDashboard : public TNodRessTDB_ {
  BRIXY_NOD_CLASS(TTestDashboard)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 991, kIconRess, 0); }
  void RenderDashboard(THTMLBuffer& page) override {
    TNodRessTDB_::RenderDashboard(page);
    WriteTimeScaleMenu(page);
    WritePickerHeader(page, kTDBTextDashboard, false);
    WritePickerHeader(page, kTDBTextDashboard, true);
    ++renders;
  }
  int renders = 0;

 protected:
  TTestDashboard() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestDashboard, TNodRessTDB_)

class DashboardFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    ress_test::RegisterAll();
    session_test::RegisterSessionTreeClasses();
    RegisterRessClass(TRessClassSlot::DashboardTable, TSeriesTable::StaticClass());
    SetLanguage(1);
    KernelClock().SetSource(&clock);
    ClockInit();
    KernelClock().SetZoneHours(1);
    KernelClock().SetSummerTime(false);
    ClockTick();
    SetJrnlLinks(&links);
    root = TNodRoot::CreateRoot();
    attrib = NodCast<TNodAttribFolderSet>(
        root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", false));
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", false));
    sessions = NodCast<TNodSessionFolder>(
        root->AddChild(TNodSessionFolder::StaticClass(), "Session", false));
    brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
    jrnl = NodCast<TNodJrnlRAM>(brix->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", false));
    folder = NodCast<TNodFolderRessource>(
        brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", false));
    page_node = NodCast<TNodDashboard>(
        brix->AddChild(TNodDashboard::StaticClass(), "Dashboard", false));
    folder->SetViewLevel(kUserLevelGuest);
    root->AssignMissingIDs();
    root->RunTasks();
    Seconds(3);
    ASSERT_NE(page_node, nullptr);
    ASSERT_NE(sessions, nullptr);
  }
  void TearDown() override {
    root.reset();
    SetJrnlLinks(nullptr);
    UnregisterRessClass(TRessClassSlot::DashboardTable);
    KernelClock().SetZoneHours(0);
    KernelClock().SetSource(nullptr);
    SetLanguage(0);
  }

  // A dashboard in the groups given (member numbers), named.
  TTestDashboard* NewDashboard(std::string_view title, std::initializer_list<int> groups = {1}) {
    auto* d = NodCast<TTestDashboard>(folder->CreateRessource(TTestDashboard::StaticClass(), nullptr));
    if (d == nullptr) return nullptr;
    SetText(d, kRessPropTitle, title);
    TAttribSet set;
    for (int g : groups) AttribSetInclude(set, g, true);
    d->GroupProperty()->StoreSet(set);
    Seconds(1);
    return d;
  }
  static TSeriesTable* TableOf(TNodRessTDB_* d) { return NodCast<TSeriesTable>(d->Table()); }

  TNodUser* NewUser(std::string_view name, uint8_t level, std::string_view view_groups) {
    TNodUser* u = users->GetOrCreateUser(name, level, false);
    if (u != nullptr) u->PropertyNode(kUserPropGroupView)->SetText(view_groups);
    return u;
  }
  uint32_t Open(TNodUser* user) { return sessions->CreateSession(user)->Id(); }

  // A request of the session, made as the server makes it, written by the
  // page operation of node (the dashboards page by default).
  std::unique_ptr<THTMLBuffer> Request(uint32_t session, TNodUser* user, std::string_view query = {},
                                       std::string_view body = {}, int32_t arg = 0) {
    auto page = session_test::MakeRequest(root.get(), "/brix/Dashboard", query,
                                          body.empty() ? kHttpGet : kHttpPost);
    page->SessionId = session;
    page->User = user;
    page->UserLevel = uint8_t(user != nullptr ? user->Kind() : 0);
    page->Arg = arg;
    page->PageNode = page_node;
    page->WriteMarkup(body);
    page->ScanRequest();
    return page;
  }
  std::string Render(uint32_t session, TNodUser* user, std::string_view query = {},
                     std::string_view body = {}, int32_t arg = 0) {
    auto page = Request(session, user, query, body, arg);
    page_node->HtmlPage(*page);
    return std::string(page->View());
  }
  // The dashboard's preparation for the session alone.
  void Prepare(TNodRessTDB_* d, uint32_t session, TNodUser* user) {
    auto page = Request(session, user);
    d->PrepareDashboard(*page);
  }
  int32_t SessInt(uint32_t session, std::string_view name, int32_t def = -99) {
    std::string value;
    if (!sessions->GetSessionVar(session, name, value)) return def;
    return TextToIntLoose(value);
  }
  void SetSess(uint32_t session, std::string_view name, int32_t value) {
    sessions->SetSessionVar(session, name, IntToText(value));
  }

  TNodFolderUser* users = nullptr;
  TNodSessionFolder* sessions = nullptr;
  TNodDashboard* page_node = nullptr;
};

}  // namespace tdb_test

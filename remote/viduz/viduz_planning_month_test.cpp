// eRESS?, eRESS! and eRESS!? on the months of a yearly planning: a field
// named "MMYY" that is no property of the resource reads and writes the
// month's day types, one hexadecimal digit a day, through the planning
// service the schedules install (here a stand-in that keeps the days as
// the yearly planning does).
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "kernel/host/host_loop.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_trace.h"
#include "logic/formula/eval_services.h"
#include "remote/core/ie_test_fixture.h"
#include "remote/viduz/viduz_driver.h"
#include "remote/viduz/viduz_frame.h"
#include "remote/viduz/viduz_server.h"
#include "remote/viduz/viduz_test_support.h"
#include "resources/ress_ids.h"
#include "tree/core/service_guard.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/users/users_test_tree.h"

namespace {

using viduz_test::TVidUZTestConnexion;
using viduz_test::TVidUZTestCv;
using viduz_test::TVidUZTestNet;

// One yearly planning resource: its months' day types, 0 until written.
class TFakePlannings : public TEvalPlanningService {
 public:
  // Any node but planning is refused, which is how resource 9 of the fixture comes to have no
  // months. A month never written still answers, because Month makes it full of zeros: February
  // 2024 then reads as 29 "0" digits.
  bool MonthText(TNod& node, int month, int year, std::string& text) override {
    if (&node != planning) return false;
    text.clear();
    // The mask keeps the index within the 16 digits whatever the day holds.
    for (int8_t d : Month(month, year)) text += "0123456789ABCDEF"[d & 15];
    return true;
  }
  // Days are taken from the first of the month on. A value outside 0..14 leaves its day as it was,
  // and so does a span shorter than the month: four values for February 2024 would set the 1st to
  // the 4th and keep the other 25.
  bool SetMonth(TNod& node, int month, int year, std::span<const int8_t> days) override {
    if (&node != planning) return false;
    std::vector<int8_t>& m = Month(month, year);
    for (size_t i = 0; i < days.size() && i < m.size(); ++i)
      if (days[i] >= 0 && days[i] < 15) m[i] = days[i];
    // Counts accepted calls, not changed days, so a test can tell a field refused before the
    // service from one whose days were merely skipped here.
    ++writes;
    return true;
  }
  // Months are keyed by year and month together, 202402 for February 2024. The length of a given
  // month is fixed, so the resize fills in zeros on first use and later leaves the stored days
  // alone.
  std::vector<int8_t>& Month(int month, int year) {
    std::vector<int8_t>& m = months[year * 100 + month];
    m.resize(size_t(DaysInMonth(year, month)), 0);
    return m;
  }
  TNod* planning = nullptr;
  std::map<int, std::vector<int8_t>> months;
  int writes = 0;
};

std::string Request(std::string_view payload) {
  TBuffer b;
  b.SetStr(payload);
  TVidUZFraming f;
  f.WakeUp = true;
  VidUZFrameLine(b, f);
  return std::string(b.View());
}

// Turns everything sent into comparable texts: the closing TAB goes and the others become "|", so
// "eRESS=", "8" and "0224?" read "eRESS=|8|0224?".
std::vector<std::string> Replies(const std::string& sent) {
  std::vector<std::string> out;
  TBuffer stream;
  stream.SetStr(sent);
  for (;;) {
    TVidUZLine line;
    const TVidUZCut cut = VidUZCutLine(stream, line);
    // Waiting for more means no whole line is left, so an unfinished tail shows up as a missing
    // reply in the size checks. Other cuts that give no line are passed over.
    if (cut == TVidUZCut::kWait) break;
    if (cut != TVidUZCut::kLine) continue;
    VidUZTakeHeader(line, "");
    std::string text = line.Payload;
    if (!text.empty() && text.back() == '\t') text.pop_back();
    for (char& c : text) {
      if (c == '\t') c = '|';
    }
    out.push_back(text);
  }
  return out;
}

class VidUZPlanningMonths : public ie_test::IEFixture {
 protected:
  void SetUp() override {
    RegisterLinksCoreClasses();
    RegisterVidUZProtocols();
    InstallVidUZServer();
    users_test::RegisterAll();
    IEFixture::SetUp();
    loop = THostLoop::Create();
    ASSERT_NE(loop, nullptr);
    SetLinkHostLoop(loop.get());
    SetNetTraceOn(true);
    auto* users =
        NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    ASSERT_NE(users, nullptr);
    // The password must match the ACCES request of the tests. The view and command groups match
    // the group set of both resources, so the refusals expected below come from the month field
    // and not from the user's rights.
    TNodUser* oper = users->GetOrCreateUser("oper", kUserLevelUser, false);
    ASSERT_NE(oper, nullptr);
    ASSERT_TRUE(oper->SetPassword("Plan-pw3"));
    oper->SetChildText(kUserPropGroupView, "1;");
    oper->SetChildText(kUserPropGroupCmd, "1;");
    planning =
        NodCast<TNodRess>(folder->CreateRessource(ress_test::TTestRess::StaticClass(), nullptr));
    other =
        NodCast<TNodRess>(folder->CreateRessource(ress_test::TTestRess::StaticClass(), nullptr));
    ASSERT_NE(planning, nullptr);
    ASSERT_NE(other, nullptr);
    planning->SetChildLong(kRessPropVNVarLabel, 8);
    planning->SetChildText(kRessPropGroupSet, "1;");
    other->SetChildLong(kRessPropVNVarLabel, 9);
    other->SetChildText(kRessPropGroupSet, "1;");
    plannings.planning = planning;
    net = static_cast<TVidUZTestNet*>(root->AddChild(TVidUZTestNet::StaticClass(), "VNet", true));
    net->SetBoolean(true);
    Step();
    cnx = static_cast<TVidUZTestConnexion*>(
        net->AddChild(TVidUZTestConnexion::StaticClass(), "VZ", true));
    cnx->Setup(false, 2, ":", "", "", kProtocolVidUZNumber, kCnxModeCustomer);
    cnx->SetChildText(kCnxPropProtocolMode, "2");
    cnx->SetBoolean(true);
    cnx->SetStatus(kNetStart);
    root->AssignMissingIDs();
    Step();
    // Session uses net->cv without a check of its own, so a null one has to fail here, where gtest
    // then skips the test body.
    ASSERT_NE(net->cv, nullptr);
  }
  // The base teardown runs while the loop is still installed, so that work it defers can be
  // drained. The loop is withdrawn before it is destroyed, or the links would keep a dangling
  // pointer.
  void TearDown() override {
    SetNetTraceHook(nullptr);
    IEFixture::TearDown();
    loop->DrainDeferred();
    SetLinkHostLoop(nullptr);
    SetNetTraceOn(false);
    loop.reset();
  }
  void Step(int64_t ms = 10) {
    Pass(ms);
    loop->DrainDeferred();
  }
  // Each request gets its own step, which keeps the replies in request order. The result covers
  // all that was sent so far, so a second call in one test would return the earlier replies again.
  std::vector<std::string> Session(const std::vector<std::string>& requests) {
    for (const std::string& r : requests) {
      net->cv->Feed(Request(r));
      Step();
    }
    return Replies(net->cv->sent);
  }

  std::unique_ptr<THostLoop> loop;
  TFakePlannings plannings;
  TNodRess* planning = nullptr;
  TNodRess* other = nullptr;
  TVidUZTestNet* net = nullptr;
  TVidUZTestConnexion* cnx = nullptr;
};

TEST_F(VidUZPlanningMonths, MonthFieldsReadAndWriteTheDayTypes) {
  TServiceGuard<TEvalPlanningService> guard(SetEvalPlanningService, EvalPlanningService,
                                            &plannings);
  const auto replies =
      Session({"ACCES\toper:Plan-pw3", "eRESS!\t8\t0224=0123", "eRESS?\t8\t0224\t1324\t0250\t0206",
               "eRESS!\t8\t0324=012F", "eRESS!\t8\t0324=", "eRESS!\t8\t0324=0G",
               "eRESS!?\t8\t0324=e1", "eRESS?\t9\t0224", "eRESS!\t9\t0224=1"});
  ASSERT_EQ(replies.size(), 9u);
  EXPECT_EQ(replies[0], "STATUT|000|Ok");
  EXPECT_EQ(replies[1], "STATUT|000|Ok");
  // February 2024 has 29 days; months outside 01..12 and years outside
  // 07..49 are no month.
  EXPECT_EQ(replies[2], "eRESS=|8|0224=0123" + std::string(25, '0') + "|1324?|0250?|0206?");
  // "F", an empty value or a character that is no hexadecimal digit: the
  // field is refused as a whole and March is left alone.
  EXPECT_EQ(replies[3], "STATUT|133|Err.Parameter");
  EXPECT_EQ(replies[4], "STATUT|133|Err.Parameter");
  EXPECT_EQ(replies[5], "STATUT|133|Err.Parameter");
  // The two writes are "0224=0123" and "0324=e1"; the refused fields for resource 8 never reached
  // SetMonth.
  EXPECT_EQ(plannings.writes, 2);
  // The reply shows the month after the write: 2 digits given and 29 zeros make 31 days, with "e"
  // returned in upper case. The zero on the third day also proves that "012F" was not applied up
  // to its bad digit, which would have left a 2 there.
  EXPECT_EQ(replies[6], "eRESS=|8|0324=E1" + std::string(29, '0'));
  // A resource that is no yearly planning has no months.
  EXPECT_EQ(replies[7], "eRESS=|9|0224?");
  EXPECT_EQ(replies[8], "STATUT|133|Err.Parameter");
}

TEST_F(VidUZPlanningMonths, WithoutThePlanningServiceAMonthIsUnknown) {
  TServiceGuard<TEvalPlanningService> guard(SetEvalPlanningService, EvalPlanningService, nullptr);
  const auto replies = Session({"ACCES\toper:Plan-pw3", "eRESS?\t8\t0224", "eRESS!\t8\t0224=1"});
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[1], "eRESS=|8|0224?");
  EXPECT_EQ(replies[2], "STATUT|133|Err.Parameter");
}

}  // namespace

// The VidUZ server on a tree of resources with a journal:
// - eRESS?, eRESS! and eRESS!? on the months of a yearly planning: a field
//   named "MMYY" that is no property of the resource reads and writes the
//   month's day types, one hexadecimal digit a day, through the planning
//   service the schedules install (here a stand-in that keeps the days as
//   the yearly planning does);
// - EVEN? and EVEN!, the events to send to the logged-in user one by one.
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
#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/users/user_journal.h"
#include "tree/users/users_test_tree.h"

namespace {

using viduz_test::Replies;
using viduz_test::Request;
using viduz_test::TVidUZTestConnexion;
using viduz_test::TVidUZTestCv;
using viduz_test::TVidUZTestNet;

// One yearly planning resource: its months' day types, 0 until written.
class TFakePlannings : public TEvalPlanningService {
 public:
  bool MonthText(TNod& node, int month, int year, std::string& text) override {
    if (&node != planning) return false;
    text.clear();
    for (int8_t d : Month(month, year)) text += "0123456789ABCDEF"[d & 15];
    return true;
  }
  bool SetMonth(TNod& node, int month, int year, std::span<const int8_t> days) override {
    if (&node != planning) return false;
    std::vector<int8_t>& m = Month(month, year);
    for (size_t i = 0; i < days.size() && i < m.size(); ++i)
      if (days[i] >= 0 && days[i] < 15) m[i] = days[i];
    ++writes;
    return true;
  }
  std::vector<int8_t>& Month(int month, int year) {
    std::vector<int8_t>& m = months[year * 100 + month];
    m.resize(size_t(DaysInMonth(year, month)), 0);
    return m;
  }
  TNod* planning = nullptr;
  std::map<int, std::vector<int8_t>> months;
  int writes = 0;
};

// The users' view of the journal, as the alarms give it at start.
class TUsersJournal : public TUserJournal {
 public:
  int32_t LastId() override {
    TNodJrnl* journal = TNodJrnl::Instance();
    return journal != nullptr ? journal->LastId() : 0;
  }
  bool NextEventForGroups(const TAttribSet& groups, int32_t after_id, int32_t max_age,
                          JrnlEvent& out) override {
    TNodJrnl* journal = TNodJrnl::Instance();
    if (journal == nullptr) return false;
    TJrnlMemberSet members = {};
    AttribSetToBytes(groups, members.data());
    int32_t cursor = after_id;
    return journal->NextEventForGroups(members, cursor, out, true, max_age);
  }
};

class VidUZServedTree : public ie_test::IEFixture {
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
    TNodUser* oper = users->GetOrCreateUser("oper", kUserLevelUser, false);
    ASSERT_NE(oper, nullptr);
    ASSERT_TRUE(oper->SetPassword("Plan-pw3"));
    oper->SetChildText(kUserPropGroupView, "1;");
    oper->SetChildText(kUserPropGroupCmd, "1;");
    oper->SetChildText(kUserPropGroupDiff, "1;");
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
    ASSERT_NE(net->cv, nullptr);
  }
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

TEST_F(VidUZServedTree, PlanningMonthFieldsReadAndWriteTheDayTypes) {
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
  EXPECT_EQ(plannings.writes, 2);
  EXPECT_EQ(replies[6], "eRESS=|8|0324=E1" + std::string(29, '0'));
  // A resource that is no yearly planning has no months.
  EXPECT_EQ(replies[7], "eRESS=|9|0224?");
  EXPECT_EQ(replies[8], "STATUT|133|Err.Parameter");
}

TEST_F(VidUZServedTree, WithoutThePlanningServiceAMonthIsUnknown) {
  TServiceGuard<TEvalPlanningService> guard(SetEvalPlanningService, EvalPlanningService, nullptr);
  const auto replies = Session({"ACCES\toper:Plan-pw3", "eRESS?\t8\t0224", "eRESS!\t8\t0224=1"});
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[1], "eRESS=|8|0224?");
  EXPECT_EQ(replies[2], "STATUT|133|Err.Parameter");
}

// EVEN? gives the next event to send to the user (its groups, after its
// send cursor), EVEN! acknowledges it: the one after comes next, and
// without acknowledgement the same comes again.
TEST_F(VidUZServedTree, EventsAreSentOneByOneAndAcknowledged) {
  TUsersJournal journal;
  TServiceGuard<TUserJournal> guard(SetUserJournal, UserJournal, &journal);
  for (int i = 1; i <= 2; ++i)
    ASSERT_TRUE(planning->NewJournalEntry(2, "Heating " + std::to_string(i), true));
  Step();
  const auto replies = Session({"EVEN?", "ACCES\toper:Plan-pw3", "EVEN?", "EVEN!", "EVEN?", "EVEN?",
                                "EVEN!", "EVEN?", "EVEN!"});
  ASSERT_EQ(replies.size(), 9u);
  EXPECT_EQ(replies[0], "STATUT|132|Err.Acces");
  // Id (four digits), date and time, object number, state letter, caption.
  const auto fields = viduz_test::BarFields;
  const auto first = fields(replies[2]);
  ASSERT_EQ(first.size(), 6u) << replies[2];
  EXPECT_EQ(first[0], "EVEN=");
  EXPECT_EQ(first[1].size(), 4u) << replies[2];
  EXPECT_EQ(first[2].size(), 17u) << replies[2];  // dd/mm/yy hh:mm:ss
  EXPECT_EQ(first[3], "008") << replies[2];
  EXPECT_EQ(first[5], planning->GetCaption()) << replies[2];
  EXPECT_EQ(replies[3], "STATUT|000|Ok");
  const auto second = fields(replies[4]);
  ASSERT_EQ(second.size(), 6u) << replies[4];
  EXPECT_EQ(std::stoi(second[1]), std::stoi(first[1]) + 1) << replies[4];
  EXPECT_EQ(replies[5], replies[4]);  // not acknowledged: the same again
  EXPECT_EQ(replies[6], "STATUT|000|Ok");
  EXPECT_EQ(replies[7], "STATUT|001|End");
  EXPECT_EQ(replies[8], "STATUT|001|End");
}

}  // namespace

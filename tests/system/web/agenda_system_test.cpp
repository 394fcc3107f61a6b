// The agenda service from outside, with curl against the station program:
// every answer is JSON by python3 -m json.tool; a list shows to the users
// whose viewing groups meet its own; posted periods change the plan only for
// a user who may command the list, and come back in the instructions; bad
// ids and an unreadable text answer their codes with the status 500; the
// preflight answers an empty body.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "resources/ress_folder.h"
#include "saved_tree_edit.h"
#include "schedules/setpoints/setpoint_ids.h"
#include "schedules/setpoints/setpoint_list.h"
#include "station_process.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/pins.h"

namespace {

using namespace station_system;

bool AddUser(TNodFolderUser* users, const char* name, int level, const char* password,
             bool commands) {
  TNodUser* user = users->GetOrCreateUser(name, level, false);
  if (user == nullptr || !user->SetPassword(password)) return false;
  user->SetBoolean(true);
  auto* view = NodCast<TNodPropAttribSet>(user->PropertyNode(kUserPropGroupView));
  auto* cmd = NodCast<TNodPropAttribSet>(user->PropertyNode(kUserPropGroupCmd));
  if (view == nullptr || cmd == nullptr) return false;
  view->StoreSet(AttribSetOnly(1));
  cmd->StoreSet(commands ? AttribSetOnly(1) : TAttribSet{});
  return true;
}

class AgendaSystem : public TSharedStationHttpTest<AgendaSystem> {
 public:
  static constexpr std::string_view kIdentity = "AGENDA";
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* folder = root.FindByPath(":brix.RESS");
      TNodFolderUser* users = TNodFolderUser::Instance();
      if (folder == nullptr || users == nullptr) return false;
      auto* list = NodCast<TNodRessSetPointsPlannedList>(
          folder->AddChild(TNodRessSetPointsPlannedList::StaticClass(), "Heating", true));
      // Without any group a list is never shown; "Hidden" has none.
      if (list == nullptr || list->GroupProperty() == nullptr ||
          folder->AddChild(TNodRessSetPointsPlannedList::StaticClass(), "Hidden", true) == nullptr)
        return false;
      list->GroupProperty()->StoreSet(AttribSetOnly(1));
      list->SetPointPin(1)->SetDouble(17);
      list->SetPointPin(2)->SetDouble(21.5);
      // Setpoint 1 lies under every period: each period ends back on it.
      if (TNod* def = list->PropertyNode(kSplPropDefault)) def->SetLong(1);
      return AddUser(users, "Agent", 2, "agent2", true) &&
             AddUser(users, "Viewer", 1, "look1", false);
    });
  }

 protected:
  // The answer's body, then its status code on the last line.
  static std::string Call(const std::string& who, const std::string& command,
                          const std::string& extra = "") {
    return Shell("curl -s --max-time 20 -w '\\n%{http_code}' -u '" + who + "' " + extra + " " +
                 Url("/brix/RIA/Agenda/" + command));
  }
  static std::string Body(const std::string& reply) { return reply.substr(0, reply.rfind('\n')); }
  static std::string Status(const std::string& reply) {
    return reply.substr(reply.rfind('\n') + 1);
  }
  static bool IsJson(const std::string& text) {
    const std::string file = dir_->Dir() + "/answer.json";
    std::ofstream(file, std::ios::binary) << text;
    int status = -1;
    Shell("python3 -m json.tool '" + file + "' >/dev/null", &status);
    return status == 0;
  }
  static std::string ListId() {
    return Match(Body(Call("Agent:agent2", "ressourceCPInfos")), "\"id\":([0-9]+)");
  }
  // "nc" and the day of "dc" of the period titled so, read by Python's json.
  static std::string CreatorAndDay(const std::string& json, const std::string& title) {
    const std::string file = dir_->Dir() + "/periods_answer.json";
    std::ofstream(file, std::ios::binary) << json;
    return Shell("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                 "p=[p for p in d[\"periods\"] if p[\"t\"]==sys.argv[2]][0]; "
                 "print(p.get(\"nc\"), p[\"dc\"][:10], end=\"\")' '" +
                 file + "' '" + title + "'");
  }
  // Periods sent as the agenda sends them: PUT, which a browser preflights.
  static std::string Put(const std::string& who, const std::string& id, const std::string& json,
                         const std::string& method = "PUT") {
    const std::string file = dir_->Dir() + "/periods.json";
    std::ofstream(file, std::ios::binary) << json;
    return Call(
        who, "periods?resourceId=" + id,
        "-X " + method + " -H 'Content-Type: application/json' --data-binary @'" + file + "'");
  }
};

// One period every day from 08:00 to 10:00 on setpoint 2.
const std::string kPeriods =
    "{\"pc\":1,\"p\":[{\"p.id\":0,\"p.t\":\"Cours\",\"p.d\":null,\"p.p\":3,"
    "\"p.b\":\"2026-01-01T00:00:00Z\",\"p.e\":null,\"p.ecd\":null,"
    "\"p.r\":{\"r.t\":\"DAILY\",\"r.n\":1,\"r.m\":null,\"r.s\":null,\"r.ym\":null,\"r.d\":null,"
    "\"r.ecc\":0,\"r.ec\":{}},\"p.cc\":1,"
    "\"p.c\":[{\"c.id\":0,\"c.o\":28800,\"c.v\":\"2\",\"c.c\":null,\"c.t\":\"Jour\","
    "\"c.de\":null,\"c.d\":7200}]}]}";

TEST_F(AgendaSystem, ListsShowByGroups) {
  std::string reply = Call("Agent:agent2", "ressourceCPInfos");
  EXPECT_EQ(Status(reply), "200");
  EXPECT_TRUE(IsJson(Body(reply))) << reply;
  EXPECT_NE(reply.find("\"t\":\"LIST\""), std::string::npos) << reply;
  EXPECT_NE(reply.find("\"ro\":false"), std::string::npos) << reply;
  EXPECT_NE(reply.find("\"1\":{\"v\":\"17\",\"t\":\"Consigne 1\"}"), std::string::npos) << reply;
  EXPECT_EQ(reply.find("Hidden"), std::string::npos) << reply;
  reply = Call("Viewer:look1", "ressourceCPInfos");
  EXPECT_NE(reply.find("\"ro\":true"), std::string::npos) << reply;
  // A filter naming the list: that list alone.
  reply = Call("Viewer:look1", "ressourceCPInfos?resourceFilter=" + ListId());
  EXPECT_TRUE(IsJson(Body(reply))) << reply;
  EXPECT_NE(reply.find("\"id\":" + ListId()), std::string::npos) << reply;
  // Bad filters answer their codes.
  reply = Call("Agent:agent2", "ressourceCPInfos?resourceFilter=0");
  EXPECT_EQ(Status(reply), "500");
  EXPECT_TRUE(IsJson(Body(reply))) << reply;
  EXPECT_NE(reply.find("\"code\":101"), std::string::npos) << reply;
  reply = Call("Agent:agent2", "ressourceCPInfos?resourceFilter=99999999");
  EXPECT_NE(reply.find("\"code\":100"), std::string::npos) << reply;
  // The preflight: an empty body.
  reply = Call("Agent:agent2", "periods", "-X OPTIONS");
  EXPECT_EQ(Body(reply), "") << reply;
}

TEST_F(AgendaSystem, PostedPeriodsChangeThePlanOnlyWithRights) {
  const std::string id = ListId();
  ASSERT_FALSE(id.empty());
  std::string reply = Call("Agent:agent2", "periods?resourceId=" + id);
  EXPECT_EQ(Status(reply), "200");
  EXPECT_TRUE(IsJson(Body(reply))) << reply;
  EXPECT_EQ(reply.find("\"t\":\"Cours\""), std::string::npos);

  // A POST of the session without the form's token (what a cross-site form
  // could send) loses its body: nothing changes.
  reply = Put("Agent:agent2", id, kPeriods, "POST");
  EXPECT_EQ(Status(reply), "200") << reply;
  EXPECT_EQ(reply.find("Cours"), std::string::npos) << reply;
  // A user who may only look is refused; nothing changes.
  reply = Put("Viewer:look1", id, kPeriods);
  EXPECT_EQ(Status(reply), "403") << reply;
  EXPECT_EQ(Body(Call("Agent:agent2", "periods?resourceId=" + id)).find("Cours"),
            std::string::npos);

  reply = Put("Agent:agent2", id, kPeriods);
  EXPECT_EQ(Status(reply), "200") << reply;
  EXPECT_TRUE(IsJson(Body(reply))) << reply;
  EXPECT_NE(reply.find("\"t\":\"Cours\""), std::string::npos) << reply;
  EXPECT_NE(reply.find("\"t\":\"DAILY\""), std::string::npos) << reply;
  // The new period is the sender's, made today (UTC).
  EXPECT_EQ(CreatorAndDay(Body(reply), "Cours"),
            "Agent " + Shell("date -u +%Y-%m-%d | tr -d '\\n'"))
      << reply;

  // The instructions: 08:00 and 10:00 local each day, in UTC.
  reply = Call("Viewer:look1", "instructions?resourceId=" + id);
  EXPECT_EQ(Status(reply), "200");
  EXPECT_TRUE(IsJson(Body(reply))) << reply;
  EXPECT_NE(reply.find("\"v\":21.5}"), std::string::npos) << reply;

  // An unreadable text: code 200, the plan kept.
  reply = Put("Agent:agent2", id, "{\"pc\":1,\"p\":[{\"p.id\":");
  EXPECT_EQ(Status(reply), "500");
  EXPECT_TRUE(IsJson(Body(reply))) << reply;
  EXPECT_NE(reply.find("\"code\":200"), std::string::npos) << reply;
  EXPECT_NE(Body(Call("Agent:agent2", "periods?resourceId=" + id)).find("Cours"),
            std::string::npos);

  // Ids: none, unknown, of another class.
  reply = Call("Agent:agent2", "instructions?resourceId=0");
  EXPECT_EQ(Status(reply), "500");
  EXPECT_NE(reply.find("\"code\":101"), std::string::npos) << reply;
  reply = Call("Agent:agent2", "periods?resourceId=99999999");
  EXPECT_NE(reply.find("\"code\":106"), std::string::npos) << reply;
}

}  // namespace

namespace {

TEST_F(AgendaSystem, ListPagesAndInstructionDownload) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  std::string page = Curl(Url(prefix + "/brix/RESS/Heating-10"));
  // The forcing select (automatic, then each setpoint with its value) and
  // the return-to-automatic box; the tool buttons of the agenda and export.
  EXPECT_NE(page.find(">Consigne&nbsp;2&nbsp;=&nbsp;21,5</option>"), std::string::npos)
      << page.substr(page.size() > 7000 ? page.size() - 7000 : 0);
  EXPECT_NE(page.find("Frame_"), std::string::npos);
  EXPECT_NE(page.find("resourceFilter="), std::string::npos);
  EXPECT_NE(page.find("Heating-41"), std::string::npos);
  page = Curl(Url(prefix + "/brix/RESS/Heating-13"));
  EXPECT_NE(page.find("In2"), std::string::npos) << page.substr(0, 4000);
  EXPECT_EQ(page.find("In3"), std::string::npos);
  // A user of level 1 gets neither installer tab.
  const std::string viewer =
      Shell("curl -s --max-time 20 -u Viewer:look1 " + Url("/brix/RESS/Heating-10"));
  EXPECT_EQ(viewer.find("-38"), std::string::npos);

  // The download: one line per instruction, CR between them.
  const std::string id = ListId();
  Put("Agent:agent2", id, kPeriods);
  const std::string text = Curl("-D - " + Url(prefix + "/brix/RESS/Heating-41"));
  EXPECT_NE(text.find("Instructions_"), std::string::npos) << text.substr(0, 600);
  // Whatever the hour (the first line is the setpoint in force from now),
  // a later day holds setpoint 1, setpoint 2 from the period's start on the
  // hour and the return to setpoint 1 two hours later.
  std::smatch m;
  const std::regex day("\t17\tConsigne 1\r[0-9/]+ (\\d\\d):00:00\t21,5\tConsigne 2\r"
                       "[0-9/]+ (\\d\\d):00:00\t17\tConsigne 1");
  ASSERT_TRUE(std::regex_search(text, m, day)) << text.substr(0, 600);
  EXPECT_EQ(std::stoi(m[2].str()), (std::stoi(m[1].str()) + 2) % 24) << m[0].str();
  // An empty timeline gives an empty file.
  const std::string empty = Curl(Url(prefix + "/brix/RESS/Hidden-41"));
  EXPECT_EQ(empty, "");
}

}  // namespace

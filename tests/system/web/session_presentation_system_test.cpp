// How the rich applications and the web service present their session,
// with curl against the station program. The agenda's application runs in
// the station's own frame page (/web/ria/...): its calls are same-site, so
// the browser sends the session's cookie with them, and the "vsid" of their
// query names the session; the id alone binds nothing. The web service's
// programs log in with Basic on every call, or keep the cookie of their
// log-in (a cookie jar) and name the session by its prefix; a prefix or a
// "#" + id without the cookie opens nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "resources/ress_folder.h"
#include "saved_tree_edit.h"
#include "schedules/setpoints/setpoint_list.h"
#include "station_process.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/pins.h"
#include "tree/values/variables.h"

namespace {

using namespace station_system;

class SessionPresentation : public TSharedStationHttpTest<SessionPresentation> {
 public:
  static constexpr std::string_view kIdentity = "SESSIONS";
  // A list the agent may command, and a document for the web service.
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* folder = root.FindByPath(":brix.RESS");
      TNod* brix = root.FindByPath(":brix");
      TNodFolderUser* users = TNodFolderUser::Instance();
      if (folder == nullptr || brix == nullptr || users == nullptr) return false;
      auto* list = NodCast<TNodRessSetPointsPlannedList>(
          folder->AddChild(TNodRessSetPointsPlannedList::StaticClass(), "Heating", true));
      if (list == nullptr || list->GroupProperty() == nullptr) return false;
      list->GroupProperty()->StoreSet(AttribSetOnly(1));
      TNodUser* agent = users->GetOrCreateUser("Agent", 2, false);
      if (agent == nullptr || !agent->SetPassword("agent2")) return false;
      agent->SetBoolean(true);
      auto* view = NodCast<TNodPropAttribSet>(agent->PropertyNode(kUserPropGroupView));
      auto* cmd = NodCast<TNodPropAttribSet>(agent->PropertyNode(kUserPropGroupCmd));
      if (view == nullptr || cmd == nullptr) return false;
      view->StoreSet(AttribSetOnly(1));
      cmd->StoreSet(AttribSetOnly(1));
      auto* doc = NodCast<TNodVarBLOB>(brix->AddChild(TNodVarBLOB::StaticClass(), "Doc~VOD", true));
      TBuffer bytes;
      bytes.AppendStr("plan");
      return doc != nullptr && doc->SetBLOB(&bytes);
    });
  }

 protected:
  // The agent's log-in by the form, keeping its cookie in the jar: the
  // session's prefix ("/VSID" + 10 digits).
  static std::string LogInAgent() {
    return Match(Shell("curl -s --max-time 10 -c '" + Jar() + "' -d "
                       "'C_00010001=Agent&C_00010002=agent2&BP_12=Enable' " +
                       Url("/System/Session-1")),
                 "(/VSID[0-9]{10})");
  }
  static std::string Jar() { return dir_->Dir() + "/agent-cookies"; }
  // A request with the jar's cookies or without them; the body, then the
  // status on the last line.
  static std::string Call(bool cookie, const std::string& args) {
    return Shell("curl -s --max-time 10 -w '\\n%{http_code}' " +
                 (cookie ? "-b '" + Jar() + "' " : std::string()) + args);
  }
  // The application's call: the session first in the query, as the
  // station reads it, then the command's own parameters.
  static std::string Agenda(bool cookie, const std::string& vsid, const std::string& command,
                            const std::string& params = "", const std::string& extra = "") {
    return Call(cookie, extra + " " +
                            Url("/brix/RIA/Agenda/" + command + "?vsid=" + vsid + params));
  }
  static std::string Put(bool cookie, const std::string& vsid, const std::string& id) {
    const std::string file = dir_->Dir() + "/periods.json";
    std::ofstream(file, std::ios::binary)
        << "{\"pc\":1,\"p\":[{\"p.id\":0,\"p.t\":\"Cours\",\"p.d\":null,\"p.p\":3,"
           "\"p.b\":\"2026-01-01T00:00:00Z\",\"p.e\":null,\"p.ecd\":null,\"p.r\":null,\"p.cc\":1,"
           "\"p.c\":[{\"c.id\":0,\"c.o\":28800,\"c.v\":\"1\",\"c.c\":null,\"c.t\":\"Jour\","
           "\"c.de\":null,\"c.d\":7200}]}]}";
    return Agenda(cookie, vsid, "periods", "&resourceId=" + id,
                  "-X PUT -H 'Content-Type: application/json' --data-binary @'" + file + "'");
  }
  static std::string Status(const std::string& reply) { return reply.substr(reply.rfind('\n') + 1); }
};

TEST_F(SessionPresentation, TheAgendasCallsAreBoundByTheSessionsCookieBesideTheirVsid) {
  const std::string prefix = LogInAgent();
  ASSERT_FALSE(prefix.empty());
  const std::string vsid = prefix.substr(1);
  // The frame page hands the application the session's name.
  const std::string frame = Call(true, Url(prefix + "/brix/RIA/Agenda"));
  EXPECT_EQ(Match(frame, "vsid=(VSID[0-9]{10})"), vsid) << frame;

  // With the cookie the agent's rights apply: the list is his to change.
  std::string reply = Agenda(true, vsid, "ressourceCPInfos");
  EXPECT_EQ(Status(reply), "200") << reply;
  const std::string id = Match(reply, "\"id\":([0-9]+)");
  ASSERT_FALSE(id.empty()) << reply;
  EXPECT_NE(reply.find("\"ro\":false"), std::string::npos) << reply;
  // The same call without the cookie is nobody's: read-only at best.
  reply = Agenda(false, vsid, "ressourceCPInfos");
  EXPECT_EQ(reply.find("\"ro\":false"), std::string::npos) << reply;

  // A change by the id alone is refused and changes nothing...
  reply = Put(false, vsid, id);
  EXPECT_NE(Status(reply), "200") << reply;
  EXPECT_EQ(Agenda(true, vsid, "periods", "&resourceId=" + id).find("Cours"), std::string::npos);
  // ...with the cookie it is the agent's.
  reply = Put(true, vsid, id);
  EXPECT_EQ(Status(reply), "200") << reply;
  EXPECT_NE(Agenda(true, vsid, "periods", "&resourceId=" + id).find("\"t\":\"Cours\""),
            std::string::npos);
}

TEST_F(SessionPresentation, TheWebServiceTakesBasicOrThePrefixWithItsCookie) {
  const std::string prefix = LogInAgent();
  ASSERT_FALSE(prefix.empty());
  const std::string query = "/WEB/WebService?BIN=/brix/Doc~VOD";
  struct TCase {
    const char* what;
    bool cookie;
    std::string args;
    bool served;
  };
  const TCase cases[] = {
      {"the prefix with its cookie", true, Url(prefix + query), true},
      {"Basic credentials on the call", false, "-u Agent:agent2 " + Url(query), true},
      {"the prefix alone", false, Url(prefix + query), false},
      {"the id in the Authorization header alone", false,
       "-H \"Authorization: X $(printf '#" + prefix.substr(5) + "' | base64)\" " + Url(query),
       false},
      {"nothing", false, Url(query), false},
  };
  for (const TCase& c : cases) {
    const std::string reply = Call(c.cookie, c.args);
    // "plan" in Base64, whatever its end.
    EXPECT_EQ(reply.find("<DATA64>\r\ncGxhb") != std::string::npos, c.served) << c.what << "\n" << reply;
  }
}

}  // namespace

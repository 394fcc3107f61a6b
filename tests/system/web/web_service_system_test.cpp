// The web service and the RIA frame from outside, with curl against the
// station program: a BLOB written by PUT and read back in standard Base64
// (GNU base64 -d reads it), a refusal a script can tell (401), the VOD list, a viewer's writes refused and a private variable
// kept from the viewer, secrets never served; the RIA service page with its
// session query, the start page with the host's address, and the
// cross-origin preflight answered for the allowed origin only.
#include <gtest/gtest.h>

#include <string>

#include "saved_tree_edit.h"
#include "station_process.h"
#include "tree/users/user.h"
#include "web/server/firewall.h"
#include "tree/users/user_folder.h"
#include "tree/values/variables.h"

namespace {

using namespace station_system;

class WebServiceSystem : public TSharedStationHttpTest<WebServiceSystem> {
 public:
  static constexpr const char* kIdentity = "WSTEST";
  static constexpr std::string_view kExtraConfig =
      "USER.:System.RootPath=//apps.example\r"
      "USER.:Net.LAN.HTTP.AllowedCORsOrigins=http://app.example\r";

  // A viewer account, a folder the viewer may see and a private one.
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNodFolderUser* users = TNodFolderUser::Instance();
      TNodUser* viewer = users != nullptr ? users->GetOrCreateUser("Viewer", 1, false) : nullptr;
      TNod* brix = root.FindByPath(":brix");
      if (viewer == nullptr || brix == nullptr || !viewer->SetPassword("look1")) return false;
      viewer->SetBoolean(true);
      if (TNodUser* admin = TNodUser::FindUserByIdentity(users, "Admin"))
        admin_psw_ = admin->WebPath() + "/PSW";
      // Firewall folders: their levels are saved with them.
      auto guarded = [&](std::string_view name, int32_t read, int32_t write) {
        TNod* folder = brix->AddChild(TNodFolderFireWall::StaticClass(), name, true);
        TVODRecord rec;
        MakeValueLong(rec, read);
        if (folder != nullptr) folder->SetProperty(kFireWallPropRead, rec);
        MakeValueLong(rec, write);
        if (folder != nullptr) folder->SetProperty(kFireWallPropWrite, rec);
        return folder;
      };
      TNod* shared = guarded("Shared", 1, 3);
      TNod* hidden = guarded("Private", 3, 3);
      if (shared == nullptr || hidden == nullptr) return false;
      auto* blob = NodCast<TNodVarBLOB>(hidden->AddChild(TNodVarBLOB::StaticClass(), "Plan~VOD", true));
      if (blob == nullptr) return false;
      TBuffer bytes;
      bytes.AppendStr("private");
      return blob->SetBLOB(&bytes);
    });
  }

 protected:
  static inline std::string admin_psw_;

  static std::string Service(const std::string& credentials, const std::string& query,
                             const std::string& extra = "") {
    return Shell("curl -s --max-time 10 -u '" + credentials + "' " + extra + " " +
                 Url("/WEB/WebService?" + query));
  }
  static std::string Put(const std::string& credentials, const std::string& path,
                         const std::string& base64) {
    const std::string block = "<VUMO_ASCII>\r\n<DATA64>\r\n" + base64 + "\r\n</DATA64>\r\n</VUMO_ASCII>";
    const std::string file = dir_->Dir() + "/block.txt";
    std::ofstream(file, std::ios::binary) << block;
    return Service(credentials, "BIN=" + path + "&PUT=", "-X PUT --data-binary @'" + file + "'");
  }
  static std::string Data64(const std::string& reply) {
    return Match(reply, "<DATA64>\r\n([^<]*)</DATA64>");
  }
};

constexpr const char* kAdmin = "Admin:.";
constexpr const char* kViewer = "Viewer:look1";

TEST_F(WebServiceSystem, BinRoundTripListAndRights) {
  std::string reply = Service(kAdmin, "SYSTEM=");
  EXPECT_EQ(reply.rfind("<VUMO_ASCII>\r\n<SYSTEM>\r\n<!Libelle\tWSTEST>\r\n</SYSTEM>\r\n", 0), 0u)
      << reply;

  // Four bytes written, read back as six characters.
  Put(kAdmin, "/brix/Shared/Doc~VOD", "AAECAw==");
  reply = Service(kAdmin, "BIN=/brix/Shared/Doc~VOD");
  EXPECT_EQ(Data64(reply), "AAECAw==") << reply;
  EXPECT_NE(reply.find("\r\n</BIN>\r\n</VUMO_ASCII>\r\n"), std::string::npos) << reply;
  reply = Service(kAdmin, "VOD=&LIST=");
  EXPECT_NE(reply.find("<LIST>\r\n<VOD>\r\n/brix/Shared/Doc.VOD\t4\t"), std::string::npos) << reply;
  EXPECT_NE(reply.find("/brix/Private/Plan.VOD\t7\t"), std::string::npos) << reply;

  // The viewer reads what it may see, and writes nothing.
  EXPECT_EQ(Data64(Service(kViewer, "BIN=/brix/Shared/Doc~VOD")), "AAECAw==");
  Put(kViewer, "/brix/Shared/Doc~VOD", "////");
  Put(kViewer, "/brix/Shared/New~VOD", "////");
  reply = Service(kAdmin, "VOD=&LIST=");
  EXPECT_EQ(Data64(Service(kAdmin, "BIN=/brix/Shared/Doc~VOD")), "AAECAw==");
  EXPECT_EQ(reply.find("New.VOD"), std::string::npos) << reply;
  // Nor what lies above its level, nor in a list.
  EXPECT_EQ(Data64(Service(kAdmin, "BIN=/brix/Private/Plan~VOD")), "cHJpdmF0ZQ==");
  reply = Service(kViewer, "BIN=/brix/Private/Plan~VOD");
  EXPECT_EQ(reply.find("<BIN>"), std::string::npos) << reply;
  reply = Service(kViewer, "VOD=&LIST=");
  EXPECT_EQ(reply.find("Plan.VOD"), std::string::npos) << reply;
  EXPECT_NE(reply.find("Doc.VOD"), std::string::npos) << reply;

  // Without a log-in there is no service at all.
  reply = Shell("curl -s --max-time 10 " + Url("/WEB/WebService?BIN=/brix/Shared/Doc~VOD"));
  EXPECT_EQ(reply.find("VUMO_ASCII"), std::string::npos) << reply;
}

// A script tells a refusal from data by the status: 401 with a Basic
// challenge, without a body, for no credentials and for wrong ones.
TEST_F(WebServiceSystem, ARefusalIs401WithABasicChallenge) {
  const std::string query = Url("/WEB/WebService?BIN=/brix/Shared/Doc~VOD");
  // Asked first without credentials, curl answers the challenge with them.
  EXPECT_EQ(Shell("curl -s -o /dev/null -w '%{http_code} %{num_connects}' --max-time 10 "
                  "--anyauth -u 'Admin:.' " + query),
            "200 1");
  for (const std::string& credentials : {std::string(), std::string("-u 'Admin:wrong'")}) {
    SCOPED_TRACE(credentials);
    const std::string head = Shell("curl -s -i --max-time 10 " + credentials + " " + query);
    EXPECT_EQ(head.rfind("HTTP/1.1 401", 0), 0u) << head;
    EXPECT_NE(head.find("WWW-Authenticate: Basic realm="), std::string::npos) << head;
    EXPECT_NE(head.find("Content-Length:0\r\n"), std::string::npos) << head;
    const std::string code = Shell("curl -s -o /dev/null -w '%{http_code}' --max-time 10 " +
                                   credentials + " " + query);
    EXPECT_EQ(code, "401");
  }
}

// Whatever the length of the last group, a strict decoder reads the block
// back to the bytes written.
TEST_F(WebServiceSystem, Base64ReadsBackThroughGnuBase64) {
  const std::string raw = dir_->Dir() + "/bytes.bin";
  const std::string text = dir_->Dir() + "/bytes.b64";
  for (const std::string& bytes : {std::string("A"), std::string("AB"), std::string("ABC"),
                                   std::string("\x01\xff\x80\x7f", 4)}) {
    SCOPED_TRACE(bytes.size());
    std::ofstream(raw, std::ios::binary) << bytes;
    const std::string b64 = Shell("base64 -w0 '" + raw + "'");
    Put(kAdmin, "/brix/Shared/Bytes~VOD", b64);
    const std::string data = Data64(Service(kAdmin, "BIN=/brix/Shared/Bytes~VOD"));
    EXPECT_EQ(data, b64) << "the same text as GNU base64 writes";
    std::ofstream(text, std::ios::binary) << data;
    int status = -1;
    EXPECT_EQ(Shell("base64 -d '" + text + "'", &status), bytes) << data;
    EXPECT_EQ(status, 0) << data;
  }
}

TEST_F(WebServiceSystem, SecretsAreNeverServed) {
  // Even empty, a secret gives no value at all.
  ASSERT_FALSE(admin_psw_.empty());
  for (const std::string& path : {std::string("/System/MailPSWD"), admin_psw_}) {
    const std::string reply = Service(kAdmin, "BIN=" + path);
    EXPECT_EQ(reply.find("<BIN>"), std::string::npos) << path << "\n" << reply;
  }
}

TEST_F(WebServiceSystem, RiaFrameStartPageAndPreflight) {
  std::string page = Shell("curl -s --max-time 10 -u 'Admin:.' " + Url("/brix/RIA/Grph"));
  EXPECT_NE(page.find("<iframe src=\"/web/ria/grapher/Latest/indext.html?lang="), std::string::npos)
      << page;
  EXPECT_FALSE(Match(page, "#/preparations\\?vsid=(VSID[0-9]{10})&amp;vid=").empty()) << page;

  // The start page, for anyone, with the host's address in place.
  page = Shell("curl -s --max-time 10 " + Url("/web/ria/grapher/Latest/indext.html"));
  EXPECT_NE(page.find("src=\"//apps.example/web/ria/grapher/Latest/main.js\""), std::string::npos)
      << page;
  EXPECT_EQ(page.find("{{riaOriginUrl}}"), std::string::npos);

  // The preflight: answered, with cross-origin lines for the allowed origin
  // only.
  const std::string preflight =
      "curl -s -i --max-time 10 -X OPTIONS -H 'Access-Control-Request-Method: GET' ";
  std::string head = Shell(preflight + "-H 'Origin: http://app.example' " + Url("/brix/RIA/Grph"));
  EXPECT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
  EXPECT_NE(head.find("Access-Control-Allow-Origin:http://app.example"), std::string::npos) << head;
  head = Shell(preflight + "-H 'Origin: http://evil.example' " + Url("/brix/RIA/Grph"));
  EXPECT_EQ(head.rfind("HTTP/1.1 200", 0), 0u) << head;
  EXPECT_EQ(head.find("Access-Control-Allow-Origin"), std::string::npos) << head;
}

}  // namespace

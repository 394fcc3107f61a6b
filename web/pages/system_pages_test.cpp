// The System page through the HTTP dispatcher with real sessions: a
// structure upload is checked before it replaces the structure file, the
// page's changes need the token and the System node's edit level, the mail
// password never goes back to the browser, and the FTP button takes only a
// plain host name from the request.
#include "web/pages/system_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "tree/system/system_test_fixture.h"
#include "tree/users/user_folder.h"
#include "tree/users/user_hooks.h"
#include "web/pages/page_registry.h"
#include "web/server/http_dispatch.h"
#include "web/server/login.h"
#include "web/server/web_session.h"
#include "web/toolkit/node_page.h"

namespace {

class SystemPagesTest : public system_test::SystemFixture {
 protected:
  void SetUp() override {
    RegisterTypedPropertyClasses();
    RegisterVariableClasses();
    RegisterUserClasses();
    RegisterSessionClasses();
    UserHooks() = {};
    LoginThrottle().Reset();
    SystemFixture::SetUp();
    InstallNodePageRegistry();
    RegisterSystemPages();
    system->SetEditLevel(4);
    sessions = SessionFolder();
    users = TNodFolderUser::Instance();
    ASSERT_NE(sessions, nullptr);
    ASSERT_NE(users, nullptr);
    admin = sessions->CreateSession(users->PrincipalUser())->Id();
    TNodUser* viewer = users->GetOrCreateUser("Viewer", 3, false);
    viewer_session = sessions->CreateSession(viewer)->Id();
    // A structure file this program wrote: a valid container.
    ASSERT_TRUE(root->SaveStructure());
    valid = store.file;
    ASSERT_FALSE(valid.empty());
    hard->files.clear();
  }
  void TearDown() override {
    RegisterNodePage(TNodSystem::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    SystemFixture::TearDown();
    UserHooks() = {};
    LoginThrottle().Reset();
  }
  void BuildBeforeStart() override {
    if (TNodFolderUser::Instance() == nullptr)
      root->AddChild(TNodFolderUser::StaticClass(), "Users", false);
  }
  int16_t Send(uint32_t id, uint8_t method, std::string_view query, std::string_view body,
               int32_t arg = 0) {
    auto page = std::make_unique<THTMLBuffer>();
    page->RequestPath = "/" + system->GetName().Str();
    page->QueryText = NormalizeQueryText(query);
    page->Method = method;
    page->ServedRoot = root.get();
    page->HostHeader = host;
    page->WriteMarkup(body);
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = id;
    (void)arg;
    const int16_t status = HttpDispatch(*page, context).Status;
    answer = std::string(page->View());
    return status;
  }
  // The text's first two words as a page writes them (blanks as &nbsp;).
  static std::string FirstWords(uint32_t id) {
    const std::string text(GetLangText(id));
    const size_t a = text.find(' ');
    const size_t b = text.find(' ', a + 1);
    return text.substr(0, a) + "&nbsp;" + text.substr(a + 1, b - a - 1);
  }
  std::string Token(uint32_t id) { return sessions->SessionToken(id); }
  std::string Multipart(uint32_t id, std::string_view data) {
    const std::string b = "------brixyform\r\n";
    return b + "Content-Disposition: form-data; name=\"VTOK\"\r\n\r\n" + Token(id) + "\r\n" + b +
           "Content-Disposition: form-data; name=\"UpLoad\"; filename=\"s.VZ4\"\r\n"
           "Content-Type: application/octet-stream\r\n\r\n" +
           std::string(data) + "\r\n------brixyform--\r\n";
  }
  // The stored mail password (the property never reads it out).
  std::string StoredPassword() { return std::string(StationTexts().MailPassword()); }
  std::string StoredStructure() {
    auto it = hard->files.find(hard->StructureFileName());
    return it == hard->files.end() ? std::string() : it->second;
  }

  TNodFolderUser* users = nullptr;
  TNodSessionFolder* sessions = nullptr;
  uint32_t admin = 0, viewer_session = 0;
  std::string valid, answer, host = "station.local:8080";
};

TEST(FtpAddressOfHost, OnlyPlainHostNamesAndAddresses) {
  const struct {
    const char* host;
    const char* ftp;
  } cases[] = {
      {"station.local:8080", "ftp://station.local"},
      {"10.0.0.1", "ftp://10.0.0.1"},
      {"[fe80::1]:80", "ftp://[fe80::1]"},
      {"x'onmouseover=alert(1)", ""},
      {"a\"><script>", ""},
      {"host name", ""},
      {"[fe80::1", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FtpAddressOfHost(c.host), c.ftp) << c.host;
}

TEST_F(SystemPagesTest, StructureUploadIsCheckedBeforeItIsStored) {
  // Damaged: one byte changed in the middle fails the check; nothing stored.
  std::string damaged = valid;
  damaged[damaged.size() / 2] ^= 0x55;
  ASSERT_EQ(Send(admin, kHttpPost, "", Multipart(admin, damaged)), 200);
  EXPECT_EQ(StoredStructure(), "");
  EXPECT_EQ(system->StructureCheckState(), 1);
  // The answer is the maintenance tab with the result line.
  EXPECT_NE(answer.find(FirstWords(425501)), std::string::npos);
  // Not a container at all.
  Send(admin, kHttpPost, "", Multipart(admin, "plain text, no container"));
  EXPECT_EQ(StoredStructure(), "");
  EXPECT_NE(system->StructureCheckState(), 0);

  // A user below the System node's edit level: refused.
  Send(viewer_session, kHttpPost, "", Multipart(viewer_session, valid));
  EXPECT_EQ(StoredStructure(), "");

  // The valid container from the admin: stored, restart asked for.
  Send(admin, kHttpPost, "", Multipart(admin, valid));
  EXPECT_TRUE(StoredStructure() == valid);
  EXPECT_EQ(system->StructureCheckState(), 0);
  EXPECT_NE(answer.find(FirstWords(425351)), std::string::npos);
  // Another session never uploaded: no result line.
  Send(viewer_session, kHttpGet, "", "");
  EXPECT_EQ(answer.find(FirstWords(425351)), std::string::npos);
}

TEST_F(SystemPagesTest, TheUploadFormAsksFirstAndOnlyEditorsGetIt) {
  Send(admin, kHttpGet, "", "");
  ASSERT_EQ(Send(admin, kHttpGet, "", ""), 200);
  auto page = std::make_unique<THTMLBuffer>();
  // Tab 10 through the query argument is the dispatcher's business; the
  // writer is called directly for the form.
  page->ServedRoot = root.get();
  page->UserLevel = 4;
  page->Arg = kSystemTabUpload;
  page->SessionId = admin;
  WriteSystemPage(*system, *page);
  const std::string form(page->View());
  EXPECT_NE(form.find("enctype=\"multipart/form-data\""), std::string::npos);
  EXPECT_NE(form.find("return confirm("), std::string::npos);

  page = std::make_unique<THTMLBuffer>();
  page->ServedRoot = root.get();
  page->UserLevel = 3;
  page->Arg = kSystemTabUpload;
  WriteSystemPage(*system, *page);
  EXPECT_EQ(std::string(page->View()).find("UpLoad"), std::string::npos);
}

TEST_F(SystemPagesTest, MailPasswordIsNeverShownAndAnEmptyFieldKeepsIt) {
  TNod* pass = system->PropertyNode(kSysPropMailPassword);
  TNod* ident = system->PropertyNode(kSysPropIdentity);
  ASSERT_NE(pass, nullptr);
  pass->SetText("hunter2");
  ASSERT_EQ(Send(admin, kHttpGet, "", ""), 200);
  EXPECT_EQ(answer.find("hunter2"), std::string::npos);
  EXPECT_NE(answer.find("type=\"password\""), std::string::npos) << answer;

  // Posting the form as shown: identity changed, password field empty.
  Send(admin, kHttpPost, "",
       ident->FullPath() + "=Plant+7&" + pass->FullPath() + "=&BP_1=&VTOK=" + Token(admin));
  EXPECT_EQ(ident->AsText(), "Plant 7");
  EXPECT_EQ(StoredPassword(), "hunter2");
  // Without the token nothing changes.
  Send(admin, kHttpPost, "", ident->FullPath() + "=Other&BP_1=");
  EXPECT_EQ(ident->AsText(), "Plant 7");
}

TEST_F(SystemPagesTest, MaintenanceTabShowsTheFtpButtonOnlyForAPlainHost) {
  auto page = std::make_unique<THTMLBuffer>();
  page->ServedRoot = root.get();
  page->UserLevel = 4;
  page->Arg = kSystemTabMaintenance;
  page->HostHeader = "station.local:8080";
  WriteSystemPage(*system, *page);
  // The address sits in a script text, its slashes escaped.
  EXPECT_NE(std::string(page->View()).find("window.open('ftp:\\/\\/station.local')"),
            std::string::npos);

  page = std::make_unique<THTMLBuffer>();
  page->ServedRoot = root.get();
  page->UserLevel = 4;
  page->Arg = kSystemTabMaintenance;
  page->HostHeader = "x');alert(1);//";
  WriteSystemPage(*system, *page);
  const std::string out(page->View());
  EXPECT_EQ(out.find("ftp://"), std::string::npos);
  EXPECT_EQ(out.find("alert(1)"), std::string::npos);
}

}  // namespace

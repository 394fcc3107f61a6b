#include "web/server/login.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"
#include "tree/core/service_guard.h"
#include "tree/users/user_folder.h"
#include "web/server/http_dispatch.h"
#include "web/server/login_banner.h"
#include "web/server/session_key.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/toolkit_test_doubles.h"

using session_test::kAddrA;
using session_test::kAddrB;
using session_test::SessionFixture;

namespace {

class Login : public SessionFixture {
 protected:
  // A posted login form from the address; the page as answered.
  std::unique_ptr<THTMLBuffer> PostForm(std::string_view name, std::string_view password,
                                        uint32_t address = kAddrA) {
    auto page = Request("/Session-1", {}, kHttpPost, address);
    page->Arg = 1;
    page->AppendStr("C_00010001=" + QueryEncodeValue(name) +
                    "&C_00010002=" + QueryEncodeValue(password) + "&BP_12=Enable");
    page->ScanRequest();
    SetCurrentPageBuffer(page.get());
    LoginPage(*page, folder);
    SetCurrentPageBuffer(nullptr);
    return page;
  }
  // The login page as the dispatcher answers a GET of the session folder's
  // argument 1 with the query (PPCScreen makes it a small screen).
  std::string DispatchedLoginPage(std::string_view query, uint32_t session = 0) {
    auto page = Request((session ? SessionPrefixOf(session) : std::string()) + "/Session-1", query);
    if (const TSessionItem* s = FindSessionEntry(session))
      page->CookieHeader = SessionCookieName(session) + "=" + s->Key();
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = SessionOfRequest(*page);
    HttpDispatch(*page, context);
    return std::string(page->View());
  }
};

TEST_F(Login, CredentialsSplitAtTheFirstTwoColons) {
  struct Case {
    std::string_view text;
    bool ok;
    std::string_view user, password;
  };
  const Case cases[] = {
      {"u:a:b", true, "u", "a"}, {"u:pw", true, "u", "pw"},  {"u:", true, "u", ""},
      {":pw", true, "", "pw"},   {"nocolon", false, "", ""}, {"", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string user, password;
    EXPECT_EQ(SplitCredentials(c.text, user, password), c.ok) << c.text;
    EXPECT_EQ(user, c.user) << c.text;
    EXPECT_EQ(password, c.password) << c.text;
  }
  // VLOG "u:a:b" checks the password a.
  NewUser("u", kUserLevelUser, "a");
  TLoginResult r;
  EXPECT_NE(LoginFromText("u:a:b", kAddrA, &r), nullptr);
  EXPECT_EQ(r, TLoginResult::kOk);
}

TEST_F(Login, AWrongPasswordPutsTheAddressInBackoff) {
  TLoginResult r;
  EXPECT_EQ(LoginSession("Admin", "wrong", kAddrA, false, &r), nullptr);
  EXPECT_EQ(r, TLoginResult::kRefused);
  // Even the right password is not tried while the back-off runs...
  EXPECT_EQ(LoginSession("Admin", ".", kAddrA, false, &r), nullptr);
  EXPECT_EQ(r, TLoginResult::kBackoff);
  // ...from that address only.
  EXPECT_NE(LoginSession("Admin", ".", kAddrB, false, &r), nullptr);
  Advance(1000);
  EXPECT_NE(LoginSession("Admin", ".", kAddrA, false, &r), nullptr);
  EXPECT_EQ(r, TLoginResult::kOk);
  EXPECT_EQ(LoginThrottle().WaitFor(kAddrA), 0);
}

TEST_F(Login, BackoffDoublesUpToItsLimit) {
  const int32_t expected[] = {1, 2, 4, 8, 16, 32, 60, 60};
  int n = 0;
  for (int32_t wait : expected) {
    TLoginResult r;
    // Names of their own: the back-off is the address's, whatever the name.
    EXPECT_EQ(LoginSession("nobody" + std::to_string(++n), "x", kAddrA, false, &r), nullptr);
    EXPECT_EQ(r, TLoginResult::kRefused);
    EXPECT_EQ(LoginThrottle().WaitFor(kAddrA), wait);
    Advance(int64_t(wait) * 1000);
  }
  // A success forgets the address.
  EXPECT_NE(LoginSession("Admin", ".", kAddrA, false), nullptr);
  EXPECT_EQ(LoginThrottle().Tracked(), 0u);
}

TEST_F(Login, BasicReusesTheSessionOfTheSameUserAndAddress) {
  auto page = Request("/a");
  const uint32_t first = SessionOfAuthorization(*page, "Basic", "Admin:.");
  ASSERT_NE(first, 0u);
  EXPECT_EQ(SessionOfAuthorization(*page, "BASIC", "Admin:."), first);
  EXPECT_EQ(folder->SessionCount(), 1u);
  auto other = Request("/a", {}, kHttpGet, kAddrB);
  const uint32_t second = SessionOfAuthorization(*other, "basic", "Admin:.");
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
  // Wrong password: no session, and no reuse of the live one.
  EXPECT_EQ(SessionOfAuthorization(*other, "Basic", "Admin:bad"), 0u);
  // Another scheme with credentials logs nobody in; "#" + id names a
  // session, with its key only.
  EXPECT_EQ(SessionOfAuthorization(*page, "Bearer", "Admin:."), 0u);
  EXPECT_EQ(SessionOfAuthorization(*page, "Bearer", "#" + std::to_string(first)), 0u);
  page->CookieHeader = SessionCookieName(first) + "=" + FindSessionEntry(first)->Key();
  EXPECT_EQ(SessionOfAuthorization(*page, "Bearer", "#" + std::to_string(first)), first);
  EXPECT_EQ(SessionOfAuthorization(*page, "x", "#"), 0u);
  EXPECT_EQ(SessionOfAuthorization(*page, "x", "#99999999999"), 0u);
  EXPECT_EQ(folder->SessionCount(), 2u);
}

TEST_F(Login, TheFormLogsInAndRedirectsWithTheSessionPrefix) {
  auto page = PostForm("admin", ".");
  ASSERT_NE(page->SessionId, 0u);
  EXPECT_EQ(page->User, Admin());
  EXPECT_TRUE(page->SessionActive);
  // The browser gets the session's key, for the whole site, out of reach of
  // scripts and of other sites' pages.
  ASSERT_EQ(page->SetCookies.size(), 1u);
  EXPECT_EQ(page->SetCookies[0], SessionCookieName(page->SessionId) + "=" +
                                     FindSessionEntry(page->SessionId)->Key() +
                                     "; Path=/; HttpOnly; SameSite=Strict");
  const std::string body(page->View());
  EXPECT_NE(body.find("window.location.href=&quot;" + SessionPrefixOf(page->SessionId) + "/"),
            std::string::npos)
      << body;
  EXPECT_EQ(body.find("C_00010002"), std::string::npos);
}

TEST_F(Login, ASmallScreenGetsItsStartPageAtOnce) {
  TNod* home = root->AddChild(TNodFolder::StaticClass(), "PPC", true);
  folder->SetSmallScreenHome(home);
  auto page = Request("/Session-1", {}, kHttpPost);
  page->Arg = 1;
  page->SmallScreen = true;
  page->AppendStr("C_00010001=Admin&C_00010002=.&BP_12=Enable");
  page->ScanRequest();
  SetCurrentPageBuffer(page.get());
  LoginPage(*page, folder);
  SetCurrentPageBuffer(nullptr);
  EXPECT_NE(page->SessionId, 0u);
  EXPECT_EQ(page->PageNode, home);
  EXPECT_EQ(std::string(page->View()).find("window.location"), std::string::npos);
}

TEST_F(Login, AFailedFormSaysWhyInThePagesLanguageAndNeverShowsThePassword) {
  struct TCase {
    uint8_t lang;
    std::string refused, wait;
  };
  const TCase cases[] = {
      {kLangEnglish, "Wrong identity or password.", "Too many failed log-ins: try again in 1 s."},
      {kLangFrench, "Identit\xE9 ou mot de passe incorrect.",
       "Trop d'\xE9" "checs d'identification : nouvel essai possible dans 1 s."},
      {kLangGerman, "Falsche Identit\xE4t oder falsches Passwort.",
       "Zu viele fehlgeschlagene Anmeldungen: neuer Versuch m\xF6glich in 1 s."},
  };
  const uint8_t saved = CurrentLanguage();
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.lang));
    SetLanguage(c.lang);
    LoginThrottle().Reset();
    auto page = PostForm("admin", "S3cr3t<x>");
    EXPECT_EQ(page->SessionId, 0u);
    EXPECT_EQ(folder->SessionCount(), 0u);
    std::string body(page->View());
    EXPECT_NE(body.find(HtmlEscapeText(c.refused)), std::string::npos) << body;
    EXPECT_NE(body.find("C_00010001"), std::string::npos);
    EXPECT_EQ(body.find("S3cr3t"), std::string::npos);
    // At once again: refused without a check, and the page tells how long.
    auto again = PostForm("admin", ".");
    EXPECT_EQ(again->SessionId, 0u);
    body = std::string(again->View());
    EXPECT_NE(body.find(HtmlEscapeText(c.wait)), std::string::npos) << body;
  }
  SetLanguage(saved);
}

TEST_F(Login, ANameLockedOutForOneAddressLogsInFromAnother) {
  // A stranger's wrong passwords for Admin, from one address (each after
  // that address's back-off).
  for (int i = 0; i < kLoginFreeFailures; ++i) {
    EXPECT_EQ(PostForm("Admin", "guess" + std::to_string(i), kAddrB)->SessionId, 0u);
    Advance(int64_t(LoginThrottle().WaitFor(kAddrB)) * 1000);
  }
  ASSERT_GT(users->LoginLockedFor("Admin", kAddrB), 0);
  // The stranger's address is refused even the right password, and told
  // how long; Admin from elsewhere logs in.
  const uint8_t saved = CurrentLanguage();
  SetLanguage(kLangEnglish);
  auto locked = PostForm("Admin", ".", kAddrB);
  SetLanguage(saved);
  EXPECT_EQ(locked->SessionId, 0u);
  EXPECT_NE(std::string(locked->View()).find(HtmlEscapeText("try again in")), std::string::npos);
  EXPECT_NE(PostForm("Admin", ".", kAddrA)->SessionId, 0u);
}

// Stand-ins of the GUI's banner pieces (the GUI is built on this layer).
class TFakeLoginBanner : public TLoginBanner {
 public:
  void WriteSkinTitle(THTMLBuffer& page) override {
    page.WriteMarkup("background:skin;\"><img src=\"/title\" />");
  }
  void WriteLogoPanel(THTMLBuffer& page) override { page.WriteMarkup("<div id=\"logo\"></div>"); }
};

TEST_F(Login, TheFormHasTheSkinsBanner) {
  const auto form = [&] {
    auto page = Request("/Session-1");
    page->Arg = 1;
    SetCurrentPageBuffer(page.get());
    LoginPage(*page, folder);
    page->EndPage();
    SetCurrentPageBuffer(nullptr);
    return std::string(page->View());
  };
  // Without the GUI's pieces: the title background alone, 250 px kept free
  // on the right; the skin's page colour behind the form.
  std::string body = form();
  const std::string left =
      "<div style=\"position:relative;width:100%;height:70px;\"><div style=\"position:absolute;"
      "left:0;top:0;bottom:0;right:250px;background-image:url('" + LibFileURL(2057251) +
      "'); background-repeat: repeat;\"></div></div>";
  EXPECT_NE(body.find(left), std::string::npos) << body;
  EXPECT_NE(body.find("style=\"background:#FFFFFF;\""), std::string::npos);
  EXPECT_LT(body.find(left), body.find("C_00010001"));
  EXPECT_NE(body.find(LibFileURL(124451)), std::string::npos) << "the version corner";
  // With the GUI's pieces and a skin: the skin's width and colour, its title
  // picture and the logo panel, in that order.
  TFakeGuiLook look;
  look.values = {{4, "#ABCDEF"}, {31, "300"}};
  TFakeLoginBanner gui_banner;
  {
    TServiceGuard<TGuiLook> look_guard(SetGuiLook, GuiLook, &look);
    TServiceGuard<TLoginBanner> banner_guard(SetLoginBanner, LoginBanner, &gui_banner);
    body = form();
  }
  const std::string banner =
      "<div style=\"position:relative;width:100%;height:70px;\"><div style=\"position:absolute;"
      "left:0;top:0;bottom:0;right:300px;background:skin;\"><img src=\"/title\" /></div>"
      "<div id=\"logo\"></div></div>";
  EXPECT_NE(body.find(banner), std::string::npos) << body;
  EXPECT_LT(body.find(banner), body.find("C_00010001"));
  EXPECT_NE(body.find("style=\"background:#ABCDEF;\""), std::string::npos);
  // A small screen gets the plain form.
  auto small = Request("/Session-1");
  small->Arg = 1;
  small->SmallScreen = true;
  SetCurrentPageBuffer(small.get());
  LoginPage(*small, folder);
  SetCurrentPageBuffer(nullptr);
  EXPECT_EQ(std::string(small->View()).find("height:70px"), std::string::npos);
}

TEST_F(Login, ATouchScreenGetsTheOnScreenKeyboard) {
  const std::string form_tag = "style=\"overflow:hidden;\">";
  const std::string keyboard = "<div id=\"keyboard\"></div>";
  const std::string warning =
      "<!--[if lt IE 10]> <script type=\"text/javascript\">alert(\"Votre version d'Internet "
      "Explorer n'est pas support\xE9" "e.\\nVeuillez d\xE9" "sactiver le mode compatibilit\xE9"
      " ou utiliser un navigateur r\xE9" "cent.\"); </script> <![endif]-->";
  const std::string banner = "<div style=\"position:relative;width:100%;height:70px;\">";
  const std::string script = "src=\"" + LibFileURLOfKind(547318, 6) + "\"";
  struct TCase {
    const char* query;
    bool keyboard;
  };
  for (const TCase& c : {TCase{"", false}, TCase{"TScreen=0", false}, TCase{"TScreen=1", true},
                         TCase{"TScreen=1&PPCScreen=1", false}}) {
    SCOPED_TRACE(c.query);
    const std::string body = DispatchedLoginPage(c.query);
    ASSERT_NE(body.find("C_00010001"), std::string::npos) << body;
    const bool small = std::string_view(c.query).find("PPC") != std::string_view::npos;
    if (c.keyboard) {
      // Right after the form's tag: the keyboard's place, the old-browser
      // warning, then the banner; the keyboard script starts it on load.
      EXPECT_NE(body.find(form_tag + keyboard + warning + banner), std::string::npos) << body;
      EXPECT_NE(body.find(script), std::string::npos) << body;
      EXPECT_NE(body.find("VKbInit();"), std::string::npos);
      EXPECT_NE(body.find("onLoad=\"WFnctScript1(event);\""), std::string::npos);
      // The form posts back with the query, so a failed log-in keeps it.
      EXPECT_NE(body.find("action=\"/Session-1?TScreen=1"), std::string::npos) << body;
    } else {
      EXPECT_EQ(body.find(keyboard), std::string::npos) << body;
      EXPECT_EQ(body.find(script), std::string::npos);
      EXPECT_EQ(body.find("VKbInit"), std::string::npos);
      if (!small) {
        EXPECT_NE(body.find(form_tag + warning + banner), std::string::npos) << body;
      }
    }
    if (small) {
      EXPECT_EQ(body.find("[if lt IE 10]"), std::string::npos);
    }
  }
  // A session that came from a touch screen keeps the flag; the login page
  // ends the session and still offers the keyboard.
  const uint32_t id = folder->CreateSession(Admin())->Id();
  FindSessionEntry(id)->TScreen = true;
  const std::string body = DispatchedLoginPage("", id);
  EXPECT_EQ(folder->FindSession(id, nullptr), nullptr) << "the login page ends the session";
  EXPECT_NE(body.find(keyboard), std::string::npos) << body;
  EXPECT_NE(body.find(script), std::string::npos);
}

TEST_F(Login, LogOffEndsTheSessionAndOpensTheLoginPageOnTop) {
  auto page = Request("/Session");
  ASSERT_TRUE(page->SetSessionUser(Admin()));
  const uint32_t id = page->SessionId;
  SetCurrentPageBuffer(page.get());
  LogOffPage(*page, folder);
  SetCurrentPageBuffer(nullptr);
  EXPECT_EQ(FindSessionEntry(id), nullptr);
  EXPECT_EQ(page->SessionId, 0u);
  const std::string body(page->View());
  EXPECT_NE(body.find("open(&quot;/Session-1&quot;,&quot;_top&quot;);"), std::string::npos) << body;
  // The browser forgets the session's key.
  ASSERT_EQ(page->SetCookies.size(), 1u);
  EXPECT_EQ(page->SetCookies[0],
            SessionCookieName(id) + "=; Max-Age=0; Path=/; HttpOnly; SameSite=Strict");
}

}  // namespace

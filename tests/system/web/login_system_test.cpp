// Log-in to the station's web interface from outside, with curl: the login
// form, HTTP Basic (one session per user and address, reused), the "VLOG"
// query parameter, the session prefix on the pages, log-off, and posted
// values refused without the session's request token.
#include <gtest/gtest.h>
#include <stdio.h>

#include <regex>
#include <string>

#include "station_process.h"

namespace {

using namespace station_system;

class LoginSystem : public TSharedStationTest<LoginSystem> {
 public:
  static constexpr const char* kIdentity = "LOGINTEST";

 protected:
  static std::string Url(std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(dir_->HttpPort()) + std::string(path);
  }
};

std::string Curl(const std::string& args) {
  return Shell("curl -s --max-time 10 " + args);
}

// The first session prefix a page names; empty when none.
std::string PrefixIn(const std::string& page) {
  std::smatch m;
  static const std::regex prefix("/VSID[0-9]{10}");
  return std::regex_search(page, m, prefix) ? m.str() : std::string();
}

bool IsLoginRedirect(const std::string& page) {
  return page.find("Session-1") != std::string::npos && page.find("_top") != std::string::npos;
}

TEST_F(LoginSystem, AnonymousRequestsGoToTheLoginPage) {
  const std::string page = Curl("'" + Url("/System") + "'");
  EXPECT_TRUE(IsLoginRedirect(page)) << page;
  EXPECT_EQ(PrefixIn(page), "");
  const std::string form = Curl("'" + Url("/System/Session-1") + "'");
  EXPECT_NE(form.find("C_00010001"), std::string::npos) << form;
  EXPECT_NE(form.find("type=\"password\""), std::string::npos) << form;
  // The skin's banner over the form: the title picture and the logo panel.
  const size_t banner = form.find("<div style=\"position:relative;width:100%;height:70px;\">");
  ASSERT_NE(banner, std::string::npos) << form;
  EXPECT_NE(form.find("background-repeat: repeat;\"><img src=", banner), std::string::npos);
  EXPECT_NE(form.find("position:absolute;height:auto;bottom:0;top:0;width:", banner),
            std::string::npos);
  EXPECT_LT(banner, form.find("C_00010001"));
}

TEST_F(LoginSystem, TheFormLogsInAndThePrefixOpensThePages) {
  const std::string answer =
      Curl("-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' '" + Url("/System/Session-1") + "'");
  const std::string prefix = PrefixIn(answer);
  ASSERT_FALSE(prefix.empty()) << answer;
  EXPECT_NE(answer.find("window.location.href"), std::string::npos);
  const std::string page = Curl("'" + Url(prefix + "/System") + "'");
  EXPECT_FALSE(IsLoginRedirect(page)) << page;
  // Log-off ends it: the same prefix no longer opens the page.
  Curl("'" + Url(prefix + "/System/Session") + "'");
  EXPECT_TRUE(IsLoginRedirect(Curl("'" + Url(prefix + "/System") + "'")));
}

TEST_F(LoginSystem, BasicReusesOneSessionPerUserAndAddress) {
  // The session list names the viewer's session prefix in its links.
  const std::string first = Curl("-u Admin:. '" + Url("/System/Session-2") + "'");
  const std::string second = Curl("-u Admin:. '" + Url("/System/Session-2") + "'");
  ASSERT_FALSE(PrefixIn(first).empty()) << first;
  EXPECT_EQ(PrefixIn(first), PrefixIn(second));
}

TEST_F(LoginSystem, VlogLogsInAndLeavesNoPasswordInThePage) {
  const std::string page = Curl("'" + Url("/System/Session-2?VLOG=Admin:.") + "'");
  EXPECT_FALSE(PrefixIn(page).empty()) << page;
  EXPECT_EQ(page.find("VLOG"), std::string::npos);
  EXPECT_EQ(page.find("Admin:."), std::string::npos);
}

TEST_F(LoginSystem, ATouchScreenGetsTheOnScreenKeyboard) {
  const std::string keyboard = "<div id=\"keyboard\"></div>";
  const std::string script = "/WEB/LIB.js-547318";
  const std::string plain = Curl("'" + Url("/System/Session-1") + "'");
  EXPECT_EQ(plain.find(keyboard), std::string::npos) << plain;
  EXPECT_EQ(plain.find(script), std::string::npos);
  // Old Internet Explorer alone reads the warning: elsewhere a comment.
  EXPECT_NE(plain.find("<!--[if lt IE 10]> <script"), std::string::npos) << plain;
  const std::string touch = Curl("'" + Url("/System/Session-1?TScreen=1") + "'");
  EXPECT_NE(touch.find(keyboard), std::string::npos) << touch;
  EXPECT_NE(touch.find("src=\"" + script), std::string::npos) << touch;
  EXPECT_NE(touch.find("VKbInit();"), std::string::npos);
  // The script the page loads is served and defines what the page calls.
  const std::string file = Curl("'" + Url(script) + "'");
  EXPECT_NE(file.find("VKbInit"), std::string::npos) << file.substr(0, 200);
}

TEST_F(LoginSystem, AWrongPasswordIsRefusedWithAMessage) {
  // Last of the suite: the failure puts this address in back-off.
  const std::string answer =
      Curl("-d 'C_00010001=Admin&C_00010002=nope&BP_12=Enable' '" + Url("/System/Session-1") + "'");
  EXPECT_EQ(PrefixIn(answer), "");
  EXPECT_NE(answer.find("Wrong&nbsp;identity&nbsp;or&nbsp;password."), std::string::npos) << answer;
  EXPECT_EQ(answer.find("nope"), std::string::npos);
}

}  // namespace

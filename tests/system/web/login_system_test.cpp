// Log-in to the station's web interface from outside, with curl: the login
// form, HTTP Basic (one session per user and address, reused), the "VLOG"
// query parameter, the session prefix on the pages (with the session's key
// in a cookie), log-off, the failures of one address that leave the others
// alone, and the form's messages in the browser's language.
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
  // Pages in the language the browser asks for.
  static constexpr std::string_view kExtraConfig = "USER.:System.AutoLanguage=1\r";

 protected:
  static std::string Url(std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(dir_->HttpPort()) + std::string(path);
  }
  // curl options that keep the cookies of a browser of that name.
  static std::string Jar(std::string_view name) {
    const std::string file = dir_->Dir() + "/cookies-" + std::string(name);
    return "-b '" + file + "' -c '" + file + "' ";
  }
  // Wrong passwords from the address curl's options give, until three were
  // refused as wrong: the back-off then lasts 4 s, time enough for the next
  // request however loaded the machine (after one failure it lasts under a
  // second). Answers held back in between are waited out. The last refusal.
  static std::string FailUntilHeldBack(const std::string& options, const std::string& refused_text,
                                       const std::string& held_text) {
    std::string answer;
    for (int refused = 0, tries = 0; refused < 3 && tries < 60; ++tries) {
      const std::string page = Shell("curl -s --max-time 10 " + options +
                                     "-d 'C_00010001=Admin&C_00010002=nope&BP_12=Enable' '" +
                                     Url("/System/Session-1") + "'");
      if (page.find(refused_text) != std::string::npos) {
        answer = page;
        ++refused;
      } else if (page.find(held_text) != std::string::npos) {
        std::this_thread::sleep_for(250ms);
      } else {
        ADD_FAILURE() << "neither refused nor held back:\n" << page;
        break;
      }
    }
    return answer;
  }
};

std::string Curl(const std::string& args) {
  return Shell("curl -s --max-time 10 -H 'Accept-Language: en' " + args);
}

constexpr std::string_view kLogInForm = "-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' ";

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
  const std::string jar = Jar("form");
  const std::string answer =
      Curl(jar + std::string(kLogInForm) + "'" + Url("/System/Session-1") + "'");
  const std::string prefix = PrefixIn(answer);
  ASSERT_FALSE(prefix.empty()) << answer;
  EXPECT_NE(answer.find("window.location.href"), std::string::npos);
  const std::string page = Curl(jar + "'" + Url(prefix + "/System") + "'");
  EXPECT_FALSE(IsLoginRedirect(page)) << page;
  // The session id alone, without the cookie of the session's key, opens
  // nothing: not by the prefix, not by "#" + id.
  EXPECT_TRUE(IsLoginRedirect(Curl("'" + Url(prefix + "/System") + "'")));
  const std::string hash = "#" + prefix.substr(5);
  EXPECT_TRUE(IsLoginRedirect(Curl("-H \"Authorization: X $(printf '" + hash +
                                   "' | base64)\" '" + Url("/System") + "'")));
  // Log-off ends it: the same prefix no longer opens the page.
  Curl(jar + "'" + Url(prefix + "/System/Session") + "'");
  EXPECT_TRUE(IsLoginRedirect(Curl(jar + "'" + Url(prefix + "/System") + "'")));
}

TEST_F(LoginSystem, AStrangersFailuresFromOneAddressLeaveAdminElsewhereAlone) {
  // Wrong passwords for Admin from 127.0.0.2; the address is held back,
  // whatever the password, and says for how long.
  const std::string stranger = "--interface 127.0.0.2 ";
  const std::string wrong =
      FailUntilHeldBack("-H 'Accept-Language: en' " + stranger, "Wrong&nbsp;identity&nbsp;or&nbsp;password.", "try&nbsp;again&nbsp;in");
  EXPECT_EQ(PrefixIn(wrong), "") << wrong;
  EXPECT_NE(wrong.find("Wrong&nbsp;identity&nbsp;or&nbsp;password."), std::string::npos) << wrong;
  const std::string held =
      Curl(stranger + std::string(kLogInForm) + "'" + Url("/System/Session-1") + "'");
  EXPECT_EQ(PrefixIn(held), "");
  EXPECT_NE(held.find("try&nbsp;again&nbsp;in"), std::string::npos) << held;
  // Admin from 127.0.0.1 logs in.
  const std::string jar = Jar("admin");
  const std::string in = Curl(jar + std::string(kLogInForm) + "'" + Url("/System/Session-1") + "'");
  const std::string prefix = PrefixIn(in);
  ASSERT_FALSE(prefix.empty()) << in;
  EXPECT_FALSE(IsLoginRedirect(Curl(jar + "'" + Url(prefix + "/System") + "'")));
}

TEST_F(LoginSystem, AHandHeldBasicRequestLeavesTheNextOrdinaryOneAlone) {
  // Small-screen pages have no style sheet in their head.
  const std::string style = "LIB.css-40698";
  const std::string hand_held = "-A 'Mozilla/4.0 (compatible; MSIE 6.0; Windows CE; IEMobile 7.11)' ";
  const std::string small = Curl("-u Admin:. " + hand_held + "'" + Url("/System") + "'");
  ASSERT_FALSE(PrefixIn(small).empty()) << small;
  EXPECT_EQ(small.find(style), std::string::npos) << small;
  const std::string desk = Curl("-u Admin:. '" + Url("/System") + "'");
  EXPECT_EQ(PrefixIn(desk), PrefixIn(small)) << "the same Basic session";
  EXPECT_NE(desk.find(style), std::string::npos) << desk;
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

TEST_F(LoginSystem, AWrongPasswordIsRefusedWithAMessageInTheBrowsersLanguage) {
  // Last of the suite: the failure puts this address in back-off.
  const std::string answer = FailUntilHeldBack(
      "-H 'Accept-Language: de-DE,de;q=0.9' ",
      "Falsche&nbsp;Identit\xE4t&nbsp;oder&nbsp;falsches&nbsp;Passwort.", "Zu&nbsp;viele");
  EXPECT_EQ(PrefixIn(answer), "");
  EXPECT_NE(answer.find("Falsche&nbsp;Identit\xE4t&nbsp;oder&nbsp;falsches&nbsp;Passwort."),
            std::string::npos)
      << answer;
  EXPECT_EQ(answer.find("nope"), std::string::npos);
  const std::string held = Shell(
      "curl -s --max-time 10 -H 'Accept-Language: it' " + std::string(kLogInForm) + "'" +
      Url("/System/Session-1") + "'");
  EXPECT_NE(held.find("Troppi&nbsp;accessi&nbsp;non&nbsp;riusciti:&nbsp;riprovare&nbsp;tra"),
            std::string::npos)
      << held;
}

}  // namespace

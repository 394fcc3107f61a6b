// The network pages from outside, with curl against the station program: the
// LAN's page reached through the LAN itself offers neither its switch nor a
// reset, a connection tab shows its rows, a connection is added only by a
// tokened POST, and a posted password never comes back in a page.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "station_process.h"

namespace {

using namespace station_system;

class NetSystem : public TSharedStationTest<NetSystem> {
 public:
  static constexpr const char* kIdentity = "NETTEST";

 protected:
  static std::string Url(std::string_view path) {
    return "'http://127.0.0.1:" + std::to_string(dir_->HttpPort()) + std::string(path) + "'";
  }
  // curl with the suite's cookie jar: the browser's session key goes along
  // with the session prefix, as a browser's would.
  static std::string Curl(const std::string& args) {
    const std::string jar = dir_->Dir() + "/cookies";
    return Shell("curl -s --max-time 10 -b '" + jar + "' -c '" + jar + "' " + args);
  }
};


std::string NetMatch(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? m.str(1) : std::string();
}

TEST_F(NetSystem, LanPageConnexionTabAndCommandsThroughCurl) {
  const std::string login =
      Curl("-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' " + Url("/System/Session-1"));
  const std::string prefix = NetMatch(login, "(/VSID[0-9]{10})");
  ASSERT_FALSE(prefix.empty()) << login;

  // The LAN carries this very request: no switch, no reset.
  std::string page = Curl(Url(prefix + "/Net/LAN"));
  ASSERT_NE(page.find("name=\"VTOK\""), std::string::npos) << page.substr(0, 2000);
  EXPECT_EQ(page.find("name=\":Net.LAN\""), std::string::npos);
  EXPECT_EQ(page.find("'BP_1'"), std::string::npos);
  EXPECT_NE(page.find(">HTTP<"), std::string::npos);
  const std::string token = NetMatch(page, "name=\"VTOK\" value=\"([0-9A-Fa-f]+)\"");
  ASSERT_FALSE(token.empty());

  // The HTTP connection's tab (the third connection): a server with its port.
  page = Curl(Url(prefix + "/Net/LAN-10"));
  EXPECT_NE(page.find("name=\":Net.LAN.HTTP.HotePort\""), std::string::npos)
      << page.substr(0, 3000);

  // Adding a connection: never without the token.
  Curl("-d 'BP_13=1' " + Url(prefix + "/Net/LAN"));
  page = Curl(Url(prefix + "/Net/LAN"));
  EXPECT_EQ(page.find(">Cnx_1<"), std::string::npos);
  page = Curl("-d 'BP_13=1&VTOK=" + token + "' " + Url(prefix + "/Net/LAN"));
  EXPECT_NE(page.find(">Cnx_1<"), std::string::npos);

  // A password posted on its tab is taken and never shown.
  const std::string tab = Url(prefix + "/Net/LAN?ITEM=/Net/LAN/Cnx_1");
  page = Curl("-d 'CnxPSW=Zq7Secret&VTOK=" + token + "' " + tab);
  EXPECT_EQ(page.find("Zq7Secret"), std::string::npos);
  page = Curl(Url(prefix + "/Net/LAN/Cnx_1/PSW"));
  EXPECT_EQ(page.find("Zq7Secret"), std::string::npos);
}

}  // namespace

// The node explorer from outside, with curl against the station program:
// the children rows, the structure export as a download, its upload as a
// copy, a damaged upload refused with the tree unchanged, and a delete that
// needs the session's token.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "station_process.h"

namespace {

using namespace station_system;

class ExplorerSystem : public TSharedStationTest<ExplorerSystem> {
 public:
  static constexpr const char* kIdentity = "EXPLTEST";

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
  static std::string Scratch(std::string_view name) {
    return dir_->ParamDir() + std::string(name);
  }
};


std::string Match(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? m.str(1) : std::string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ExplorerSystem, ExportUploadAndToolsThroughCurl) {
  const std::string login =
      Curl("-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' " + Url("/System/Session-1"));
  const std::string prefix = Match(login, "(/VSID[0-9]{10})");
  ASSERT_FALSE(prefix.empty()) << login;

  // The process node's children, numbered "01" on.
  std::string page = Curl(Url(prefix + "/brix?Explore"));
  EXPECT_NE(page.find("<td>01</td>"), std::string::npos) << page.substr(0, 2000);
  // No unpadded row number (a row's last cell, its child count, may be 1).
  EXPECT_FALSE(std::regex_search(page, std::regex("<td>1</td>(?!</tr>)")));
  const std::string token = Match(page, "name=\"VTOK\" value=\"([0-9A-Fa-f]+)\"");
  ASSERT_FALSE(token.empty());

  // Export of :brix.EKey: a dated download named after the station.
  const std::string file = Scratch("ekey.VZ4");
  const std::string headers = Curl("-D - -o '" + file + "' -d 'BP_1=&VTOK=" + token + "' " +
                                   Url(prefix + "/brix/EKey?Explore"));
  EXPECT_TRUE(std::regex_search(
      headers, std::regex("filename=\"[0-9]{4}_[0-9]{2}_[0-9]{2} EXPLTEST-brix\\.EKey\\.VZ4\"")))
      << headers;
  const std::string bytes = ReadFile(file);
  ASSERT_GT(bytes.size(), 36u);
  EXPECT_EQ(bytes.substr(0, 2), "Z4");

  // A damaged copy is refused: "Error", no new child.
  std::string damaged = bytes;
  damaged[damaged.size() / 2] ^= 0x21;
  const std::string bad = Scratch("bad.VZ4");
  std::ofstream(bad, std::ios::binary) << damaged;
  const std::string set = Url(prefix + "/brix/Set?Explore");
  page = Curl("-F VTOK=" + token + " -F 'Import=@" + bad + "' -F BP_1=Add " + set);
  EXPECT_NE(page.find("Error</div>"), std::string::npos) << page.substr(0, 2000);
  EXPECT_EQ(page.find(">EKey<"), std::string::npos);

  // The good file: first under its own name, then as the copy "Nod_1".
  page = Curl("-F VTOK=" + token + " -F 'Import=@" + file + "' -F BP_1=Add " + set);
  EXPECT_EQ(page.find("Error</div>"), std::string::npos);
  EXPECT_NE(page.find(">EKey<"), std::string::npos);
  page = Curl("-F VTOK=" + token + " -F 'Import=@" + file + "' -F BP_1=Add " + set);
  EXPECT_NE(page.find(">Nod_1<"), std::string::npos);

  // Delete without the token (a plain link, then a post): the copy stays.
  const std::string kill = Url(prefix + "/brix/Set-4?Explore&ITEM=/brix/Set/Nod_1");
  Curl(kill);
  Curl("-d 'x=1' " + kill);
  page = Curl(set);
  EXPECT_NE(page.find(">Nod_1<"), std::string::npos);
  // With it: gone.
  Curl("-d 'VTOK=" + token + "' " + kill);
  page = Curl(set);
  EXPECT_EQ(page.find(">Nod_1<"), std::string::npos);
  EXPECT_NE(page.find(">EKey<"), std::string::npos);
}

}  // namespace

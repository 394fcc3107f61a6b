// The dashboards page with curl against the station program: a UTF-8 page
// with its page kit, the sidebar of the web interface's window and of the
// new window, nothing before log-in; every file of the page kit served
// (the larger ones gzip-encoded); and the grapher's JSON listing the fields
// of a flow's record table, checked with python3 -m json.tool.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "saved_tree_edit.h"
#include "services/records/flow_resource.h"
#include "station_process.h"

namespace {

using namespace station_system;

// Checks the dashboards page, its linked files and the grapher's JSON as a client sees them,
// through curl replies searched for text. Prepare puts one flow resource in the saved tree, under
// the path that the grapher test later addresses. Tests that need a session take its prefix from
// LogIn and put it before the path. A whole reply is split by Headers and Body, while IsUtf8 and
// IsJson save a text with Saved and let python3 judge it through Run. The grapher test goes in
// strict order: token, structure, upload, then the three JSON queries.
class DashboardsSystem : public TSharedStationHttpTest<DashboardsSystem> {
 public:
  static constexpr std::string_view kIdentity = "TDBTEST";
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* folder = root.FindByPath(":brix.RESS");
      // A missing folder ends the expression before AddChild is reached, and the false result
      // reports the preparation as failed.
      return folder != nullptr &&
             folder->AddChild(TNodRessVCA::StaticClass(), "Flow", true) != nullptr;
    });
  }

 protected:
  static bool Has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
  }
  // Without a blank line the whole reply counts as headers and Body gives an empty string, so a
  // failed check can still print what came back.
  static std::string Headers(const std::string& reply) {
    const size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? reply : reply.substr(0, end);
  }
  static std::string Body(const std::string& reply) {
    const size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 4);
  }
  // The status starts at -1, so a command counts as successful only once Shell has stored an exit
  // status of 0.
  static bool Run(const std::string& command) {
    int status = -1;
    Shell(command, &status);
    return status == 0;
  }
  // The stream is a temporary, closed at the end of its statement, so the file is complete before
  // a command reads it. A second call with the same name overwrites the first file.
  static std::string Saved(const std::string& name, const std::string& text) {
    const std::string file = dir_->Dir() + "/" + name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  // Strict decoding raises an exception at the first invalid byte, which makes python3 exit with a
  // non-zero status.
  static bool IsUtf8(const std::string& text) {
    return Run("python3 -c \"open('" + Saved("page.html", text) +
               "','rb').read().decode('utf-8')\"");
  }
  static bool IsJson(const std::string& text) {
    return Run("python3 -m json.tool '" + Saved("answer.json", text) + "' >/dev/null");
  }
};

TEST_F(DashboardsSystem, ThePageIsUtf8WithItsKitAndSidebar) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string reply = Curl("-i " + Url(prefix + "/brix/Dashboard"));
  const std::string headers = Headers(reply), page = Body(reply);
  EXPECT_TRUE(std::regex_search(headers, std::regex("Content-Type: *text/html; *charset=utf-8",
                                                    std::regex::icase)))
      << headers;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // page ends its lines with a bare carriage return.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\r<html>\r<head>\r<meta charset=\"utf-8\">", 0), 0u)
      << page.substr(0, 300);
  EXPECT_TRUE(IsUtf8(page));
  // No dashboard resource in this station: the message, in the station's
  // language (French by default), and the page kit still loaded.
  EXPECT_TRUE(Has(page, "<div class=\"callout-info\">Aucun tableau de bord de ressource n&#39;a "
                        "\xC3\xA9t\xC3\xA9 cr\xC3\xA9\xC3\xA9</div>"))
      << page;
  EXPECT_TRUE(Has(page, "<script src=\"/WEB/LIB.js-3899632"));
  // The web interface's window offers a new window; that one the way back.
  EXPECT_TRUE(Has(page, "<li class=\"sidebar-newwindow\"><a href=\"" + prefix +
                            "/brix/Dashboard-1\" target=\"_blank\""));
  const std::string window = Curl(Url(prefix + "/brix/Dashboard-1"));
  EXPECT_TRUE(Has(window, "<li class=\"sidebar-brand\"><a href=\"" + prefix + "/brix\""));
  EXPECT_FALSE(Has(window, "sidebar-newwindow"));
}

TEST_F(DashboardsSystem, NothingIsShownBeforeLogIn) {
  // Sent through Shell with neither credentials nor a session prefix, unlike the requests of the
  // other tests.
  const std::string page = Shell("curl -s --max-time 10 " + Url("/brix/Dashboard"));
  EXPECT_FALSE(Has(page, "sidebar-nav")) << page.substr(0, 400);
}

TEST_F(DashboardsSystem, EveryFileOfThePageKitIsServed) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string page = Curl(Url(prefix + "/brix/Dashboard"));
  // A set keeps one entry for a file linked twice, so the count below is of distinct addresses.
  std::set<std::string> urls;
  const std::regex link("(?:href|src)=\"(/WEB/LIB\\.(?:css|js)-[0-9]+[^\"]*)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator();
       ++it)
    urls.insert((*it)[1]);
  // Five style sheets, five scripts and the picker's French translation.
  EXPECT_EQ(urls.size(), 11u);
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    const std::string file = dir_->Dir() + "/kit.bin";
    // The headers go to standard output and so into the returned string, the body into the file.
    // With --compressed curl asks for an encoded reply and unpacks it, so the marks are searched
    // in plain text while Content-Encoding stays visible in the headers.
    const std::string headers =
        Shell("curl -s --max-time 10 --compressed -D - -o '" + file + "' " + Url(url));
    EXPECT_TRUE(Has(headers, " 200 ")) << headers;
    std::ifstream in(file, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), {});
    EXPECT_GT(body.size(), 100u);
    // What each file is, by a line it must hold.
    const std::pair<const char*, const char*> marks[] = {{"-1865779", "Bootstrap v3.4.1"},
                                                         {"-1950849", "Bootstrap v3.4.1"},
                                                         {"-1972902", "jQuery v3."},
                                                         {"-3899632", "function VUrara("}};
    // An address that holds none of these ids is checked for status and size alone.
    for (const auto& [id, mark] : marks) {
      if (Has(url, id)) {
        EXPECT_TRUE(Has(body, mark)) << mark;
      }
    }
    if (Has(url, "-1972902") || Has(url, "-1865779")) {
      EXPECT_TRUE(std::regex_search(headers, std::regex("Content-Encoding: *gzip", std::regex::icase)))
          << headers;
    }
  }
}

TEST_F(DashboardsSystem, TheGrapherListsTheFieldsOfRecordTables) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string token = Token(Curl(Url(prefix + "/brix/RESS/Flow-14")));
  ASSERT_FALSE(token.empty());
  // The upload is the current structure plus one tab-separated line, so what the table already had
  // is sent back with the new field.
  const std::string structure = Curl(Url(prefix + "/brix/RESS/Flow-28"));
  const std::string file =
      Saved("structure.txt", structure + "#Temp\tDouble\tBoiler temperature\t0\t0\t0\t\t\t\t\r");
  Curl("-F 'UpLoad=@" + file + ";filename=structure.txt' -F 'BP_4=Import' -F 'VTOK=" + token +
       "' " + Url(prefix + "/brix/RESS/Flow-29"));

  const std::string all = Shell("curl -s --max-time 20 -u Admin:. " +
                                Url("/brix/RIA/Grph/GetItemSchemas"));
  EXPECT_TRUE(IsJson(all)) << all;
  std::smatch m;
  // The id joins the table's id and the field's label with the blank as an underscore: "Boiler
  // temperature" in table VCI_12 gives VCI_12_Boiler_temperature. Group 1 keeps VCI_12, from which
  // the next two queries are built.
  ASSERT_TRUE(std::regex_search(all, m, std::regex("\"id\":\"(VCI_[0-9]+)_Boiler_temperature\"")))
      << all;
  const std::string table_id = m[1];
  EXPECT_TRUE(Has(all, "\"name\":\"Temp\",\"label\":\"Boiler temperature\",\"Kind\":\"ANALOG\""))
      << all;
  EXPECT_TRUE(Has(all, "\"Flux\":{\"Name\":\"Flow\""));

  const std::string one = Shell("curl -s --max-time 20 -u Admin:. " +
                                Url("/brix/RIA/Grph/GetItemSchema?DataIDs=" + table_id +
                                    "_Boiler_temperature"));
  EXPECT_TRUE(IsJson(one)) << one;
  EXPECT_TRUE(Has(one, "\"label\":\"Boiler temperature\"")) << one;
  const std::string points = Shell("curl -s --max-time 20 -u Admin:. " +
                                   Url("/brix/RIA/Grph/GetData?DataIDs=" + table_id +
                                       "_Boiler_temperature&From=2020-01-01T00:00:00Z"));
  EXPECT_TRUE(IsJson(points)) << points;
  // The comparison stops at the opening bracket, so a table without any records passes too.
  EXPECT_EQ(points.rfind("{\"points\":[", 0), 0u) << points;
}

}  // namespace

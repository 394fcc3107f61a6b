// The library files and the web folder from outside: one station program
// with its own HTTP port, asked with curl for scripts, style sheets and
// pictures, their cache lines and the 304 revalidation.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "station_process.h"

namespace {

using namespace station_system;

class WebFilesSystem : public TSharedStationTest<WebFilesSystem> {
 public:
  static constexpr const char* kIdentity = "FILESTEST";

 protected:
  static std::string Url(std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(dir_->HttpPort()) + std::string(path);
  }
};

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value of a header line of a response, without the line end.
std::string Header(const std::string& response, std::string_view name) {
  const size_t at = response.find("\r\n" + std::string(name) + ":");
  if (at == std::string::npos) return {};
  size_t start = at + 3 + name.size();
  while (start < response.size() && response[start] == ' ') ++start;
  return response.substr(start, response.find("\r\n", start) - start);
}

std::string Body(const std::string& response) {
  const size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

TEST_F(WebFilesSystem, LibraryFilesCarryTheirTypeAndCacheLines) {
  struct Case {
    std::string path;
    std::string file;
    std::string type;
  } cases[] = {
      {"/WEB/LIB.js-30249", "30249-commontools.js", "application/javascript; charset=utf-8"},
      {"/WEB/LIB.css-40698", "40698-common.css", "text/css; charset=utf-8"},
      {"/WEB/LIB.gif-11574", "11574-move-up.gif", "image/gif"},
  };
  for (const auto& c : cases) {
    const std::string out = Shell("curl -s -i --max-time 10 " + Url(c.path));
    EXPECT_EQ(out.rfind("HTTP/1.1 200 ", 0), 0u) << out.substr(0, 200);
    // The whole value: no parameter list may end in ';'.
    EXPECT_EQ(Header(out, "Content-Type"), c.type) << c.path;
    EXPECT_EQ(Body(out), FileBytes(std::string(BRIXY_FILES_DIR) + "/" + c.file)) << c.path;
    EXPECT_FALSE(Header(out, "Last-Modified").empty()) << c.path;
    // Expires 28 days after the answer's date.
    const std::string code = Shell(
        "python3 -c \"import sys,email.utils as u;"
        "d=u.parsedate_to_datetime(sys.argv[1]);e=u.parsedate_to_datetime(sys.argv[2]);"
        "print(int((e-d).total_seconds()))\" '" +
        Header(out, "Date") + "' '" + Header(out, "Expires") + "'");
    EXPECT_NEAR(std::stol(code), 2419200L, 2L) << c.path;
  }
}

TEST_F(WebFilesSystem, RevalidationAnswersNotModified) {
  const std::string first = Shell("curl -s -i --max-time 10 " + Url("/WEB/LIB.js-30249"));
  const std::string modified = Header(first, "Last-Modified");
  ASSERT_FALSE(modified.empty());
  const std::string again = Shell("curl -s -i --max-time 10 -H 'If-Modified-Since: " + modified +
                                  "' " + Url("/WEB/LIB.js-30249"));
  EXPECT_EQ(again.rfind("HTTP/1.1 304 ", 0), 0u) << again.substr(0, 200);
  EXPECT_EQ(Body(again), "");
  const std::string old = Shell(
      "curl -s -o /dev/null -w '%{http_code}' --max-time 10 -H 'If-Modified-Since: Sat, 01 Jan "
      "2000 00:00:00 GMT' " +
      Url("/WEB/LIB.js-30249"));
  EXPECT_EQ(old, "200");
}

TEST_F(WebFilesSystem, UnknownIdsAnswerEmptyAndTheFolderNeedsALogIn) {
  const std::string out = Shell("curl -s -i --max-time 10 " + Url("/WEB/LIB.js-7"));
  EXPECT_EQ(out.rfind("HTTP/1.1 200 ", 0), 0u);
  EXPECT_EQ(Header(out, "Content-Length"), "0");
  // The picture browser needs no log-in; the folder's own page does.
  const std::string browser = Shell("curl -s --max-time 10 " + Url("/WEB/VIL.GIF"));
  EXPECT_NE(browser.find("VUMOFormBegin"), std::string::npos) << browser.substr(0, 300);
  const std::string folder = Shell("curl -s --max-time 10 " + Url("/WEB"));
  EXPECT_EQ(folder.find("LIB.JS"), std::string::npos);
}

TEST_F(WebFilesSystem, LibraryPicturesAnswerByTheirTableNumber) {
  // "/VIL" + four digits: the picture of that entry of the picture table.
  const std::string out = Shell("curl -s -i --max-time 10 " + Url("/VIL0001"));
  EXPECT_EQ(out.rfind("HTTP/1.1 200 ", 0), 0u) << out.substr(0, 200);
  EXPECT_EQ(Header(out, "Content-Type"), "image/gif");
  EXPECT_EQ(Body(out).rfind("GIF8", 0), 0u);
  const std::string none = Shell("curl -s -o /dev/null -w '%{http_code}' --max-time 10 " +
                                 Url("/VIL9999"));
  EXPECT_EQ(none, "404");
}

TEST_F(WebFilesSystem, TheBrowsersIconRequestGetsTheStationsIcon) {
  // Browsers ask for /favicon.ico on their own: the System node's icon
  // answers, cached like every library picture, and needs no log-in.
  const std::string out = Shell("curl -s -i --max-time 10 " + Url("/favicon.ico"));
  EXPECT_EQ(out.rfind("HTTP/1.1 200 ", 0), 0u) << out.substr(0, 200);
  EXPECT_EQ(Header(out, "Content-Type"), "image/gif");
  EXPECT_EQ(Body(out), FileBytes(std::string(BRIXY_FILES_DIR) + "/281218-system.gif"));
  EXPECT_FALSE(Header(out, "Expires").empty());
}

}  // namespace

/*
 * Checks the viewer texts against literal results: the encoded settings with and without a
 * session, the address taken from a request, and the OBJECT tag of each kind. Each test sets up
 * its own settings or page buffer, so none depends on another.
 */
#include "trends/graphs/trend_viewer.h"

#include <gtest/gtest.h>

#include "kernel/lib/encodings.h"
#include "web/toolkit/html_buffer.h"

namespace {

TEST(TrendViewer, SettingsTextCarriesCredentialsHostZoneAndPath) {
  TViewerSettings s;
  ViewerSettingsDefaults(s);
  EXPECT_EQ(s.Port, 80);
  EXPECT_EQ(s.Span, 31536000);
  EXPECT_EQ(s.InstallPath, "c:\\VUMO\\BrixGraphX");
  s.Host = "station.example";
  s.Session = 1234567;
  s.ZoneHours = 1;
  s.SummerTime = 1;
  EXPECT_EQ(ViewerSettingsEncode(s), Base64BlankFill("#0001234567") +
                                         "@station.example:80@1|1||c:\\VUMO\\BrixGraphX|");
  // Without session: user ":" password, here both empty.
  s.Session = 0;
  EXPECT_EQ(ViewerSettingsEncode(s).substr(0, 3), Base64BlankFill(":") + "@");
  // Base64 without padding, the last group filled with blanks.
  EXPECT_EQ(Base64BlankFill(":"), "Oi");
  // Host and path are each cut to 127 characters, which still makes 267 with the rest, so the
  // final cut to 255 is reached as well.
  s.InstallPath = std::string(300, 'x');
  s.Host = std::string(300, 'h');
  EXPECT_EQ(ViewerSettingsEncode(s).size(), 255u);
}

TEST(TrendViewer, HostAddressOfTheRequest) {
  THTMLBuffer page;
  page.HostHeader = "10.0.0.5:8080";
  page.SessionId = 42;
  EXPECT_EQ(ViewerSettingsText(page, 1), Base64BlankFill("#42:") + "@10.0.0.5:8080");
  page.HostHeader = "plant";
  EXPECT_EQ(ViewerSettingsText(page, 2), Base64BlankFill("#42:") + "@plant:80");
  // The 11 characters of "#0000000042" take 15 in Base64 without padding; with the "@" that makes
  // the 16 compared.
  EXPECT_EQ(ViewerSettingsText(page, 3).substr(0, 16), Base64BlankFill("#0000000042") + "@");
  EXPECT_EQ(ViewerSettingsText(page, 4), "");
}

TEST(TrendViewer, ObjectTagByKind) {
  struct TCase {
    int kind;
    bool forced;
    const char* version;
    bool codebase;
  };
  // Kind 2 has no cabinet file, so its codebase begins directly with the version; a forced update
  // replaces the version for either sort.
  const TCase cases[] = {{1, false, "#Version=4,0,3,0", true},
                         {2, false, "codebase=\"#Version=4,0,3,0\"", false},
                         {3, false, "#Version=1,0,9,0", true},
                         {2, true, "codebase=\"#Version=-1,-1,-1,-1\"", false},
                         {3, true, "#Version=-1,-1,-1,-1", true}};
  for (const TCase& c : cases) {
    THTMLBuffer page;
    WriteViewerObject(page, c.kind, -100, -100, true, " ID=\"G\"", c.forced);
    const std::string out(page.View());
    EXPECT_EQ(out.rfind("<OBJECT classid=\"clsid:", 0), 0u) << c.kind;
    EXPECT_NE(out.find(c.version), std::string::npos) << out;
    EXPECT_EQ(out.find("LIB") != std::string::npos, c.codebase) << out;
    // Also fixes the order: the sizes come before the caller's attributes.
    EXPECT_NE(out.find(" width=\"100%\" height=\"100%\" ID=\"G\""), std::string::npos) << out;
    EXPECT_EQ(out.back(), '"');  // left open
  }
}

}  // namespace

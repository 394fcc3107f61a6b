// The web service node on a small tree: the reply's frame, BIN reads and
// writes with the rights they need, the keyword order and the VOD list.
#include "web/service/web_service.h"

#include <gtest/gtest.h>

#include <string>

#include "tree/system/station_texts.h"
#include "web/service/service_tags.h"
#include "web/toolkit/page_test_support.h"

namespace {

using page_test::PageFixture;

constexpr std::string_view kHead =
    "<VUMO_ASCII>\r\n<SYSTEM>\r\n<!Libelle\tSTATION-9>\r\n</SYSTEM>\r\n";
constexpr std::string_view kTail = "</VUMO_ASCII>\r\n";

class WebServiceTest : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    StationTexts().SetIdentity("STATION-9");
    TNod* web = root->AddChild(TNodFolder::StaticClass(), "WEB", true);
    service = static_cast<TNodWebService*>(
        web->AddChild(TNodWebService::StaticClass(), "WebService", true));
    blob = static_cast<TNodVarBLOB*>(
        folder->AddChild(TNodVarBLOB::StaticClass(), "Data~VOD", true));
    TBuffer bytes;
    bytes.AppendStr(std::string("\x00\x01\x02\x03", 4));
    blob->SetBLOB(&bytes);
    folder->AddChild(TNodVarBLOB::StaticClass(), "VOD", true);
    secret = folder->AddChild(TNodVarString::StaticClass(), "MailPSW", true);
    secret->SetText("hunter2");
    folder->SetViewLevel(2);
    folder->SetEditLevel(3);
    As(4, true);
  }
  void As(uint8_t level, bool session) {
    page->UserLevel = level;
    page->SessionId = session ? 1234 : 0;
    page->User = session ? folder2 : nullptr;
  }
  // One request: the query, an optional posted body, the reply.
  std::string Ask(std::string_view query, std::string_view body = {}, uint8_t method = kHttpGet) {
    page->ResetPage(true);
    page->TBuffer::Clear();
    page->QueryText = std::string(query);
    page->Method = method;
    page->AppendStr(body);
    service->HtmlPage(*page);
    return Out();
  }
  static std::string Reply(std::string_view middle) {
    return std::string(kHead) + std::string(middle) + std::string(kTail);
  }
  std::string BlobBytes(std::string_view path) {
    TNod* node = root->FindByPath(path);
    auto* b = NodCast<TNodVarBLOB>(node);
    return b != nullptr && b->Buffer() != nullptr ? std::string(b->Buffer()->View()) : "<none>";
  }

  TNodWebService* service = nullptr;
  TNodVarBLOB* blob = nullptr;
  TNod* secret = nullptr;
};

TEST_F(WebServiceTest, FrameAndBinGet) {
  EXPECT_EQ(Ask(""), Reply(""));
  EXPECT_EQ(page->ContentCode, 2);
  EXPECT_EQ(Ask("SYSTEM="), Reply(""));
  const std::string bin = "<BIN>\r\n<DATA64>\r\nAAECAw==</DATA64>\r\n</BIN>\r\n";
  EXPECT_EQ(Ask("BIN=/brix/Folder1/Data~VOD"), Reply(bin));
  // The path without its leading "/", and VOD as the kind: the same BIN.
  EXPECT_EQ(Ask("VOD=brix/Folder1/Data~VOD"), Reply(bin));
  // The later keyword wins: TRACE and BIN together are a BIN.
  EXPECT_EQ(Ask("TRACE=/brix/Folder1/Data~VOD&BIN=/brix/Folder1/Data~VOD"), Reply(bin));
  // Other values travel as their text.
  EXPECT_EQ(Ask("BIN=/brix/Folder1/Number"),
            Reply("<BIN>\r\n<DATA64>\r\nNDI=</DATA64>\r\n</BIN>\r\n"));
  EXPECT_EQ(Ask("BIN=/brix/Missing"), Reply(""));
}

TEST_F(WebServiceTest, ReadsNeedTheViewLevelAndNeverServeSecrets) {
  As(1, true);
  EXPECT_EQ(Ask("BIN=/brix/Folder1/Data~VOD"), Reply(""));
  EXPECT_EQ(Ask("VOD=&LIST="), Reply("<LIST>\r\n<VOD>\r\n</VOD>\r\n</LIST>\r\n"));
  As(4, true);
  EXPECT_EQ(Ask("BIN=/brix/Folder1/MailPSW"), Reply(""));
}

TEST_F(WebServiceTest, PutWritesAPlainBlobWhereTheUserMayEdit) {
  const std::string block = "<VUMO_ASCII><DATA64>\r\nAAEC\r\nAw\r\n</DATA64></VUMO_ASCII>";
  const std::string bytes("\x00\x01\x02\x03", 4);
  struct TCase {
    const char* Name;
    uint8_t Level;
    bool Session;
    std::string Query;
    std::string Path;    // where the bytes would land
    std::string Expect;  // what is there afterwards
  };
  const TCase cases[] = {
      {"new variable", 3, true, "BIN=/brix/Folder1/New&PUT=", ":brix.Folder1.New", bytes},
      {"no session", 4, false, "BIN=/brix/Folder1/Anon&PUT=", ":brix.Folder1.Anon", "<none>"},
      {"below the edit level", 2, true, "BIN=/brix/Folder1/Low&PUT=", ":brix.Folder1.Low",
       "<none>"},
      {"missing parent", 4, true, "BIN=/brix/Nowhere/X&PUT=", ":brix.Nowhere.X", "<none>"},
      {"another class", 4, true, "BIN=/brix/Folder1/Text&PUT=", ":brix.Folder1.Text", "<none>"},
      {"replaces a BLOB", 3, true, "BIN=/brix/Folder1/VOD&PUT=", ":brix.Folder1.VOD", bytes},
  };
  for (const TCase& c : cases) {
    As(c.Level, c.Session);
    EXPECT_EQ(Ask(c.Query, block, kHttpPut), Reply("")) << c.Name;
    EXPECT_EQ(BlobBytes(c.Path), c.Expect) << c.Name;
  }
  EXPECT_EQ(root->FindByPath(":brix.Folder1.Text")->AsText(), "a<b");
  // PUT and LIST together are a LIST: nothing written.
  As(4, true);
  Ask("BIN=/brix/Folder1/Listed&PUT=&LIST=", block, kHttpPut);
  EXPECT_EQ(root->FindByPath(":brix.Folder1.Listed"), nullptr);
  // Without the envelope or the DATA64 block nothing is stored.
  Ask("BIN=/brix/Folder1/Bare&PUT=", "<DATA64>AAEC</DATA64>", kHttpPut);
  Ask("BIN=/brix/Folder1/Empty&PUT=", "<VUMO_ASCII>AAEC</VUMO_ASCII>", kHttpPut);
  EXPECT_EQ(root->FindByPath(":brix.Folder1.Bare"), nullptr);
  EXPECT_EQ(root->FindByPath(":brix.Folder1.Empty"), nullptr);
}

TEST_F(WebServiceTest, VodListFindsOnlyVodFiles) {
  const std::string line = "/brix/Folder1/Data.VOD\t4\t" + blob->GetCaption() + "\r\n";
  EXPECT_EQ(Ask("VOD=&LIST="), Reply("<LIST>\r\n<VOD>\r\n" + line + "</VOD>\r\n</LIST>\r\n"));
  EXPECT_EQ(Ask("VOD=/brix/Folder1/Data~VOD&LIST="),
            Reply("<LIST>\r\n<VOD>\r\n" + line + "</VOD>\r\n</LIST>\r\n"));
  EXPECT_EQ(Ask("VOD=/brix/Folder1/VOD&LIST="), Reply("<LIST>\r\n<VOD>\r\n</VOD>\r\n</LIST>\r\n"));
  // Without the trace store, a trace list is empty.
  EXPECT_EQ(Ask("TRACE=&LIST="), Reply("<LIST>\r\n<TRACE>\r\n</TRACE>\r\n</LIST>\r\n"));
}

}  // namespace

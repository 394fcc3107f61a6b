// The node explorer served through the HTTP dispatcher with real web
// sessions: the children rows, the structure export and its re-import as a
// copy, refused imports that leave the tree as it was, and tools that act
// only on a POST carrying the session's token.
#include "web/controls/node_explorer.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "tree/system/station_texts.h"
#include "tree/values/links.h"
#include "tree/values/variables.h"
#include "web/server/http_dispatch.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

// Fixture with a small tree and an administrator's session. A test changes the tree through node
// pointers, sends requests through Send, then checks both the page in answer and the tree itself:
// the refused actions tested here also return status 200, so the status alone proves nothing.
class NodeExplorerTest : public session_test::SessionFixture {
 protected:
  // The base class comes first because root and folder are used right after it. The tree is Plant
  // with the children Pump and Level, and Pump holds Speed 1450 and Note "north wing"; the tests
  // rely on these values, on this order and on Plant having two children.
  void SetUp() override {
    SessionFixture::SetUp();
    RegisterLinkClasses();
    SetHttpExplorePage(&ExploreNod);
    StationTexts().SetIdentity("STATION");
    plant = root->AddChild(TNodFolder::StaticClass(), "Plant", true);
    a = root->FindByPath(":Plant");
    pump = plant->AddChild(TNodFolder::StaticClass(), "Pump", true);
    TNod* speed = pump->AddChild(TNodVarLong::StaticClass(), "Speed", true);
    speed->SetLong(1450);
    pump->AddChild(TNodVarString::StaticClass(), "Note", true)->SetText("north wing");
    plant->AddChild(TNodVarLong::StaticClass(), "Level", true)->SetLong(7);
    // The id is kept rather than the session object, since requests and tokens are both asked for
    // by id.
    session = folder->CreateSession(Admin())->Id();
  }
  // Takes back the explorer page and the station identity set in SetUp before the base class ends,
  // so that they don't carry over into other tests.
  void TearDown() override {
    SetHttpExplorePage(nullptr);
    StationTexts().SetIdentity("");
    SessionFixture::TearDown();
  }

  // Runs one request through the dispatcher and returns its status. The session goes straight into
  // the context, so no cookie or key is needed; id 0 stands for the fixture's own session. Each
  // call overwrites answer and download, so a test that needs an earlier answer must copy it
  // first.
  int16_t Send(std::string_view path, uint8_t method, std::string_view query,
               std::string_view body, uint32_t id = 0) {
    auto page = Request(path, query, method);
    // Passed with its length, because an uploaded container is binary and may hold zero bytes.
    page->AppendBytes(body.data(), uint32_t(body.size()));
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = id == 0 ? session : id;
    const int16_t status = HttpDispatch(*page, context).Status;
    answer = std::string(page->View());
    download = page->DownloadName;
    return status;
  }
  // The token belongs to the fixture's session, also when Send is given another id.
  std::string Token() { return folder->SessionToken(session); }
  // A multipart upload of file with the button (1 Add, 2 Replace).
  std::string Upload(std::string_view file, int button, bool token = true) {
    // The delimiter line made from this text must not occur in the uploaded bytes, or the file
    // part would end there.
    const std::string b = "----XyZ";
    std::string body;
    // With token false the VTOK part is missing while the rest stays the same, so a refusal can
    // only come from the missing token.
    if (token)
      body += "--" + b + "\r\nContent-Disposition: form-data; name=\"VTOK\"\r\n\r\n" + Token() +
              "\r\n";
    body += "--" + b +
            "\r\nContent-Disposition: form-data; name=\"Import\"; filename=\"x.VZ4\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n";
    body.append(file);
    // The line break before the delimiter belongs to the delimiter, not to the file, so the
    // container arrives byte for byte. The button travels as a part named BP_1 or BP_2, and the
    // trailing "--" closes the body.
    body += "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"BP_" +
            std::to_string(button) + "\"\r\n\r\nGo\r\n--" + b + "--\r\n";
    return body;
  }
  // The whole tree below the root as a record stream: any change shows.
  std::string Snapshot() {
    // Covers Plant and what lies below it. A folder added beside Plant, such as "Other", doesn't
    // show here and has to be checked on its own.
    TVOD stream(1024, 1024);
    EXPECT_TRUE(plant->WriteRecords(stream, false));
    return std::string(stream.View());
  }
  // Presses button 1 on Pump's own page. The answer to that is the container itself, not a page,
  // and it is returned as a copy that later requests leave alone.
  std::string ExportPump() {
    EXPECT_EQ(Send("/Plant/Pump", kHttpPost, "Explore", "BP_1=&VTOK=" + Token()), 200);
    return answer;
  }

  TNod* plant = nullptr;
  TNod* a = nullptr;
  TNod* pump = nullptr;
  uint32_t session = 0;
  std::string answer, download;
};

TEST_F(NodeExplorerTest, RowsAreNumberedToTheWidthOfTheCount) {
  // Ten folders beside Pump and Level make 12 rows, so numbers take two digits: the first row
  // reads 01 and the last 12.
  for (int i = 0; i < 10; ++i)
    plant->AddChild(TNodFolder::StaticClass(), "F" + std::to_string(i), true);
  ASSERT_EQ(Send("/Plant", kHttpGet, "Explore", {}), 200);
  EXPECT_NE(answer.find("&quot;:Plant&quot;"), std::string::npos);
  EXPECT_NE(answer.find("<td>01</td>"), std::string::npos);
  EXPECT_NE(answer.find("<td>12</td>"), std::string::npos);
  EXPECT_EQ(answer.find("<td>13</td>"), std::string::npos);
  EXPECT_NE(answer.find("&nbsp;(12)</Font>"), std::string::npos);
  // The upload form posts with the session's token.
  EXPECT_NE(answer.find("name=\"upform\""), std::string::npos);
  EXPECT_NE(answer.find(Token()), std::string::npos);
}

TEST_F(NodeExplorerTest, BelowLevelFourNothingIsWritten) {
  TNodUser* installer = NewUser("Inst", 3, "pw");
  const uint32_t id = folder->CreateSession(installer)->Id();
  // Plant's view level is set below the user's level 3, so that the explorer's own limit is what
  // is tested here.
  plant->SetViewLevel(1);
  ASSERT_EQ(Send("/Plant", kHttpGet, "Explore", {}, id), 200);
  EXPECT_EQ(answer.find("&quot;:Plant&quot;"), std::string::npos);
  // Two children need one digit, so a first row would read 1 here, not 01 as in the test above.
  EXPECT_EQ(answer.find("<td>1</td>"), std::string::npos);
}

TEST_F(NodeExplorerTest, ExportIsAContainerNamedAfterTheStationThatImportsAsACopy) {
  // Exported from a declared property, the copy is still a plain child.
  pump->SetFlags(uint8_t(pump->RawFlags() | kNodDeclared));
  // Taken after the flag was set, so that the comparison following the export sees the export's
  // effect alone.
  const std::string before = Snapshot();
  const std::string file = ExportPump();
  // The leading digits are checked by shape only, as they vary. STATION is the identity from
  // SetUp, and the node's path follows without its leading colon.
  EXPECT_TRUE(std::regex_match(download, std::regex(R"(\d{4}_\d{2}_\d{2} STATION-Plant\.Pump\.VZ4)")))
      << download;
  ASSERT_GT(file.size(), kVZ4HeaderSize);
  EXPECT_EQ(file.substr(0, 2), "Z4");
  EXPECT_EQ(Snapshot(), before);  // an export changes nothing

  // Uploaded on the parent, whose child "Pump" exists: a copy "Nod_1".
  ASSERT_EQ(Send("/Plant", kHttpPost, "Explore", Upload(file, 1)), 200);
  TNod* copy = plant->ChildByName("Nod_1");
  ASSERT_NE(copy, nullptr) << answer;
  // A missing Speed gives -1, so the test reports a mismatch instead of calling through a null
  // pointer.
  EXPECT_EQ(copy->FindByPath(".Speed") ? copy->FindByPath(".Speed")->AsLong() : -1, 1450);
  EXPECT_EQ(copy->ChildByName("Note")->AsText(), pump->ChildByName("Note")->AsText());
  // Pins the original's text as well; comparing copy and original alone would also pass if both
  // had been emptied.
  EXPECT_EQ(pump->ChildByName("Note")->AsText(), "north wing");
  EXPECT_EQ(answer.find(">Error<"), std::string::npos);
  EXPECT_EQ(answer.find("Error</div>"), std::string::npos);
  // Pump had the declared flag when it was exported, and the copy must not take it over.
  EXPECT_FALSE(copy->IsDeclared());
  EXPECT_EQ(answer.find("ITEM=%2FPlant%2FNod_1&amp;\" enctype"), std::string::npos);

  // Into another folder without such a child it keeps its name.
  TNod* other = root->AddChild(TNodFolder::StaticClass(), "Other", true);
  ASSERT_EQ(Send("/Other", kHttpPost, "Explore", Upload(file, 1)), 200);
  ASSERT_NE(other->ChildByName("Pump"), nullptr);
  EXPECT_EQ(other->ChildByName("Pump")->ChildByName("Speed")->AsLong(), 1450);
}

TEST_F(NodeExplorerTest, ReplaceRebuildsTheExistingChild) {
  const std::string file = ExportPump();
  // Changed after the export, so the file and the tree differ: Speed must go from 3 back to 1450,
  // and Extra must disappear.
  pump->ChildByName("Speed")->SetLong(3);
  pump->AddChild(TNodVarLong::StaticClass(), "Extra", true);
  ASSERT_EQ(Send("/Plant", kHttpPost, "Explore", Upload(file, 2)), 200);
  EXPECT_EQ(plant->ChildByName("Nod_1"), nullptr);
  EXPECT_EQ(answer.find("Error</div>"), std::string::npos);
  // Looked up again, because a replaced child need not be the same node; pump isn't used from here
  // on.
  TNod* rebuilt = plant->ChildByName("Pump");
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->ChildByName("Speed")->AsLong(), 1450);
  // The container's subtree, in the old child's place.
  EXPECT_EQ(rebuilt->ChildByName("Extra"), nullptr);
  EXPECT_EQ(plant->FirstChild(), rebuilt);
  EXPECT_EQ(plant->CountChildren(), 2);
}

// A container that decodes record by record but whose child list ends
// before its last child: the load fails midway through the subtree.
std::string ContainerEndingMidway(TNod* node) {
  TVOD records(1024, 1024);
  EXPECT_TRUE(node->WriteRecords(records, true));
  std::unique_ptr<TVZ4> container = CreateVZ4From(nullptr);
  TVODRecord rec;
  // Writing leaves the stream at its end, so it is rewound before the records are read back.
  records.Seek(0);
  while (records.Position() < records.Count()) {
    EXPECT_TRUE(records.ReadRecord(rec));
    // Once a record is read, a position equal to the count means it was the final one. Clearing
    // its last-child mark makes a reader expect a further sibling that never comes, although each
    // record is valid in itself.
    if (records.Position() == records.Count()) rec.Marks &= uint8_t(~kMarkLast);
    EXPECT_TRUE(container->AppendRecord(rec, true));
  }
  EXPECT_TRUE(container->Pack());
  return std::string(container->View());
}

TEST_F(NodeExplorerTest, AContainerFailingMidwayChangesNothing) {
  // The file holds Speed 1450 and Note "north wing"; the tree holds others.
  const std::string file = ContainerEndingMidway(pump);
  // Set after the file was built. A load that got as far as Speed before failing would leave 1450
  // here and show in the snapshot.
  pump->ChildByName("Speed")->SetLong(3);
  pump->ChildByName("Note")->SetText("south wing");
  const std::string before = Snapshot();
  for (int button : {2, 1}) {
    ASSERT_EQ(Send("/Plant", kHttpPost, "Explore", Upload(file, button)), 200);
    EXPECT_NE(answer.find("Error</div>"), std::string::npos) << button;
    EXPECT_EQ(Snapshot(), before) << button;
    // Compares the node itself: a Pump deleted and rebuilt with equal content would pass the
    // snapshot but fail here.
    EXPECT_EQ(plant->ChildByName("Pump"), pump);
  }
  // Into a folder without such a child: no half-built "Pump" either.
  TNod* other = root->AddChild(TNodFolder::StaticClass(), "Other", true);
  TBuffer bytes(64, 64);
  bytes.AppendStr(file);
  // Called directly to see the result code: 0 means imported, anything else refused. The last
  // argument chooses between adding (false) and replacing (true).
  EXPECT_NE(ImportNodVZ4(*other, &bytes, false), 0);
  EXPECT_EQ(other->FirstChild(), nullptr);
  // A declared child is rebuilt in place, and only from a whole container.
  pump->SetFlags(uint8_t(pump->RawFlags() | kNodDeclared));
  EXPECT_NE(ImportNodVZ4(*plant, &bytes, true), 0);
  EXPECT_EQ(pump->ChildByName("Speed")->AsLong(), 3);
  EXPECT_EQ(plant->CountChildren(), 2);
  // Speed is 1450 while the whole container is exported and 4 afterwards, so the 1450 found at the
  // end can only come from the import.
  pump->ChildByName("Speed")->SetLong(1450);
  const std::string good = ExportPump();
  pump->ChildByName("Speed")->SetLong(4);
  TBuffer whole(64, 64);
  whole.AppendStr(good);
  EXPECT_EQ(ImportNodVZ4(*plant, &whole, true), 0);
  EXPECT_EQ(plant->ChildByName("Pump"), pump);
  EXPECT_EQ(pump->ChildByName("Speed")->AsLong(), 1450);
}

TEST_F(NodeExplorerTest, DamagedOrForeignFilesAreRefusedAndChangeNothing) {
  const std::string good = ExportPump();
  std::string flipped = good;
  // Flipping one bit always changes the byte and keeps the length, so the size can't give the
  // damage away.
  flipped[flipped.size() / 2] ^= 0x40;
  std::string cut = good.substr(0, good.size() - 9);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"flipped byte", flipped},
      {"cut short", cut},
      {"plain text", "hello, this is no container at all"},
      {"header only", good.substr(0, kVZ4HeaderSize)},
  };
  const std::string before = Snapshot();
  for (const auto& c : cases) {
    for (int button : {1, 2}) {
      ASSERT_EQ(Send("/Plant", kHttpPost, "Explore", Upload(c.bytes, button)), 200) << c.what;
      EXPECT_EQ(Snapshot(), before) << c.what;
      EXPECT_NE(answer.find("Error</div>"), std::string::npos) << c.what;
    }
    TBuffer file(64, 64);
    file.AppendStr(c.bytes);
    EXPECT_NE(ImportNodVZ4(*plant, &file, false), 0) << c.what;
  }
  // Another key: refused.
  VZ4Settings().DefaultKey = "AnotherKey";
  // The file is undamaged and comes with a token; it was packed under the former key, so the key
  // is the one thing that differs.
  ASSERT_EQ(Send("/Plant", kHttpPost, "Explore", Upload(good, 1)), 200);
  // Put back at once, since later imports and exports would otherwise work with the other key.
  VZ4Settings().DefaultKey = "PlainNodCrypt";
  EXPECT_EQ(Snapshot(), before);
  // Without the session's token an upload is not taken.
  ASSERT_EQ(Send("/Plant", kHttpPost, "Explore", Upload(good, 1, false)), 200);
  EXPECT_EQ(Snapshot(), before);
}

// The number at the end of the path picks the tool: 1 moves up, 2 moves down, 3 duplicates, 4
// deletes. ITEM names the child it acts on, while the path names the explored parent.
TEST_F(NodeExplorerTest, ToolsActOnlyOnAPostWithTheToken) {
  const std::string before = Snapshot();
  const std::string item = "Explore&ITEM=" + pump->WebPath();
  // A plain link (GET), a POST without token, a POST with a wrong token.
  ASSERT_EQ(Send("/Plant-4", kHttpGet, item, {}), 200);
  ASSERT_EQ(Send("/Plant-4", kHttpPost, item, "x=1"), 200);
  ASSERT_EQ(Send("/Plant-4", kHttpPost, item, "VTOK=0123456789abcdef"), 200);
  ASSERT_EQ(Send("/Plant-3", kHttpPost, item, "x=1"), 200);
  // One snapshot covers all four refused requests, as none of them may change anything.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_NE(plant->ChildByName("Pump"), nullptr);

  // Duplicate twice: Nod_1, then Nod_2.
  ASSERT_EQ(Send("/Plant-3", kHttpPost, item, "VTOK=" + Token()), 200);
  ASSERT_EQ(Send("/Plant-3", kHttpPost, item, "VTOK=" + Token()), 200);
  ASSERT_NE(plant->ChildByName("Nod_1"), nullptr);
  ASSERT_NE(plant->ChildByName("Nod_2"), nullptr);
  EXPECT_EQ(plant->ChildByName("Nod_2")->ChildByName("Speed")->AsLong(), 1450);

  // Move down, then up.
  ASSERT_EQ(plant->FirstChild(), pump);
  ASSERT_EQ(Send("/Plant-2", kHttpPost, item, "VTOK=" + Token()), 200);
  EXPECT_EQ(plant->ChildAt(2), pump);
  ASSERT_EQ(Send("/Plant-1", kHttpPost, item, "VTOK=" + Token()), 200);
  // The move up must exactly undo the move down and bring Pump back to first place.
  EXPECT_EQ(plant->FirstChild(), pump);

  // Delete, with the token.
  ASSERT_EQ(Send("/Plant-4", kHttpPost, "Explore&ITEM=" + plant->ChildByName("Nod_2")->WebPath(),
                 "VTOK=" + Token()),
            200);
  EXPECT_EQ(plant->ChildByName("Nod_2"), nullptr);

  // A node that is not a child of the explored one is left alone.
  ASSERT_EQ(Send("/Plant/Pump-4", kHttpPost, "Explore&ITEM=" + plant->ChildByName("Level")->WebPath(),
                 "VTOK=" + Token()),
            200);
  // Method and token were right, but Level is a child of Plant and the explored node was Pump.
  EXPECT_NE(plant->ChildByName("Level"), nullptr);
}

// Tool 5 is a switch: the same request sent twice first creates the child LinkAdd and then removes
// it. The link pointer must not be used after the second request.
TEST_F(NodeExplorerTest, LinkToolAddsThenRemovesTheReadLink) {
  TNod* level = plant->ChildByName("Level");
  const std::string item = "Explore&ITEM=" + level->WebPath();
  ASSERT_EQ(Send("/Plant-5", kHttpPost, item, "VTOK=" + Token()), 200);
  TNod* link = level->ChildByName("LinkAdd");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->IsA(TNodLinkR::StaticClass()));
  ASSERT_EQ(Send("/Plant-5", kHttpPost, item, "VTOK=" + Token()), 200);
  EXPECT_EQ(level->ChildByName("LinkAdd"), nullptr);
}

TEST_F(NodeExplorerTest, RenameAndPublicNeedTheTokenAndAFreeName) {
  // Field (1, 1) renames, (1, 2) sets the mark.
  ASSERT_EQ(Send("/Plant/Pump", kHttpPost, "Explore", "C_00010001=Motor&C_00010002=1"), 200);
  EXPECT_EQ(pump->GetName().Str(), "Pump");
  // Level is Pump's sibling, so the name is taken and the rename is refused even with a token. The
  // empty name that follows is refused too.
  ASSERT_EQ(Send("/Plant/Pump", kHttpPost, "Explore", "C_00010001=Level&VTOK=" + Token()), 200);
  EXPECT_EQ(pump->GetName().Str(), "Pump");  // a sibling has it
  ASSERT_EQ(Send("/Plant/Pump", kHttpPost, "Explore", "C_00010001=&VTOK=" + Token()), 200);
  EXPECT_EQ(pump->GetName().Str(), "Pump");
  ASSERT_EQ(Send("/Plant/Pump", kHttpPost, "Explore", "C_00010001=Motor&VTOK=" + Token()), 200);
  EXPECT_EQ(pump->GetName().Str(), "Motor");
  TNod* level = plant->ChildByName("Level");
  // The current mark is read first and its opposite is posted; posting the same value would pass
  // without anything having been done.
  const bool was = level->IsPublished();
  ASSERT_EQ(Send("/Plant/Level", kHttpPost, "Explore",
                 std::string("C_00010002=") + (was ? "0" : "1") + "&VTOK=" + Token()),
            200);
  EXPECT_EQ(level->IsPublished(), !was);
}

TEST_F(NodeExplorerTest, RootHasNoBackNorUploadForm) {
  // A folder without children still gets the upload form, which shows that its absence on the root
  // page isn't due to an empty list.
  TNod* empty = root->AddChild(TNodFolder::StaticClass(), "Empty", true);
  (void)empty;
  ASSERT_EQ(Send("/Empty", kHttpGet, "Explore", {}), 200);
  EXPECT_NE(answer.find("name=\"upform\""), std::string::npos);
  ASSERT_EQ(Send("/", kHttpGet, "Explore", {}), 200);
  // Shows that the root's page was really written, so the missing form below isn't just the result
  // of an empty answer.
  EXPECT_NE(answer.find("&quot;:&quot;"), std::string::npos);
  EXPECT_EQ(answer.find("name=\"upform\""), std::string::npos);
}

}  // namespace

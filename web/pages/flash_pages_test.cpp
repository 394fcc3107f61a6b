// The flash store's file manager through the HTTP dispatcher with real
// sessions: uploads are stored under safe names, deletions need a POST with
// the session's token by a user who may change the store, the structure
// file in use and the start application are kept, and export answers the
// file's bytes.
#include "web/pages/flash_pages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "kernel/flash/flash_store.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vz4.h"
#include "tree/system/memory_hard_for_tests.h"
#include "web/pages/flash_grid.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/node_page.h"

namespace {

constexpr const char* kBoundary = "----brixyform";

class FlashPagesTest : public session_test::DispatchFixture<session_test::SessionFixture> {
 protected:
  void SetUp() override {
    hard = THard::Create<TMemoryHard>();
    DispatchFixture::SetUp();
    char tmpl[] = "/tmp/flash_pages_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = std::string(tmpl) + "/";
    RegisterFlashClasses();
    InstallNodePageRegistry();
    RegisterFlashPages();
    store = DeclareFlashDisk(root.get(), 5, "FlashDisk", 32, 65536, dir);
    ASSERT_NE(store, nullptr);
    store->SetSpaceReserve(0);
    store->SetViewLevel(1);
    store->SetEditLevel(3);
    root->RunTasks();
    NewUser("Low", 1, "pw");
    OpenSessions("Low", 1);
  }
  void TearDown() override {
    root.reset();
    hard.reset();
    RegisterNodePage(TNodFlashDisk::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    HostDeleteDirTree(dir.substr(0, dir.size() - 1));
    DispatchFixture::TearDown();
  }
  static std::string FacePath(int32_t face = 0) {
    return face == 0 ? std::string("/FlashDisk") : "/FlashDisk-" + std::to_string(face);
  }
  int16_t Send(uint32_t id, uint8_t method, std::string_view query, std::string_view body,
               int32_t face = 0) {
    return Dispatch(id, method, FacePath(face), query, body);
  }
  std::string Post(uint32_t id, std::string_view fields, bool token = true) {
    std::string body(fields);
    if (token) body += "&VTOK=" + Token(id);
    Send(id, kHttpPost, "", body);
    return answer;
  }
  std::string Multipart(uint32_t id, std::string_view file_name, std::string_view data) {
    std::string b = std::string("--") + kBoundary + "\r\n";
    std::string body = b + "Content-Disposition: form-data; name=\"VTOK\"\r\n\r\n" + Token(id) +
                       "\r\n" + b + "Content-Disposition: form-data; name=\"UpLoad\"; filename=\"" +
                       std::string(file_name) +
                       "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + std::string(data) +
                       "\r\n--" + kBoundary + "--\r\n";
    return body;
  }
  // A store's flush runs beside the passes as long as the disk takes (whole
  // seconds on a busy machine): passes wait a moment for it rather than
  // spending the limit.
  void Drain() {
    for (int i = 0; i < 100000 && (store->AgentCount() > 0 || store->SaveRunning() ||
                                   store->SaveDue() || store->StoreState() == kFlashBusy);
         ++i) {
      if (store->AgentCount() == 0 && i > 1000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Advance(10);
      root->RunTasks();
    }
  }
  std::string PostFace(uint32_t id, int32_t face, std::string_view fields) {
    Send(id, kHttpPost, "", std::string(fields) + "&VTOK=" + Token(id), face);
    return answer;
  }
  // A configuration file (a packed container) with its label and comment.
  static std::string Container(std::string_view label, std::string_view comment) {
    TBuffer body;
    body.AppendStr("structure body");
    std::unique_ptr<TVZ4> c = CreateVZ4From(&body);
    c->SetTagText(kVZ4TagLabel, label, true);
    c->SetTagText(kVZ4TagComment, comment, true);
    EXPECT_TRUE(c->Pack());
    return std::string(c->View());
  }
  bool Stored(std::string_view name) { return store->FindFile(name, false) != nullptr; }
  void Put(std::string_view name, std::string_view bytes) {
    TBuffer b;
    b.AppendStr(bytes);
    ASSERT_TRUE(store->WriteFile(name, &b));
    Drain();
  }

  THardPtr<TMemoryHard> hard;
  std::string dir;
  TNodFlashDisk* store = nullptr;
};

TEST(FlashSafeFileName, NamesAreConfinedToTheStore) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"my config:1.VZ4", "my_config_1.VZ4"},
      {"  Report.BIN  ", "Report.BIN"},
      {"../../etc/passwd", "___.._etc_passwd"},
      {"a<b>|c?*\"d+.INI", "a_b__c___d_.INI"},
      {".hidden", "_hidden"},
      {"tab\there\x01.txt", "tab_here_.txt"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FlashSafeFileName(c.in), c.out) << c.in;
}

TEST_F(FlashPagesTest, UploadIsStoredUnderASafeNameAndExportedBack) {
  ASSERT_EQ(Send(admin, kHttpPost, "", Multipart(admin, "my config:1.VZ4", "ABC\r\nDEF")), 200);
  Drain();
  EXPECT_TRUE(Stored("my_config_1.VZ4"));
  EXPECT_FALSE(Stored("my config:1.VZ4"));
  ASSERT_EQ(Send(admin, kHttpPost, "", Multipart(admin, "..\\../up/../x.BIN", "Z")), 200);
  Drain();
  EXPECT_TRUE(Stored("___up_.._x.BIN"));

  ASSERT_EQ(Send(admin, kHttpGet, "", ""), 200);
  EXPECT_NE(answer.find("my_config_1.VZ4"), std::string::npos);

  ASSERT_EQ(Send(admin, kHttpGet, "EXP=my_config_1.VZ4", ""), 200);
  EXPECT_EQ(answer, "ABC\r\nDEF");
  // A user who may only look can neither read a file back nor upload.
  Send(viewer, kHttpGet, "EXP=my_config_1.VZ4", "");
  EXPECT_EQ(answer.find("ABC"), std::string::npos);
  Send(viewer, kHttpGet, "", "");
  EXPECT_EQ(answer.find("EXP="), std::string::npos);
  ASSERT_EQ(Send(viewer, kHttpPost, "", Multipart(viewer, "low.BIN", "L")), 200);
  Drain();
  EXPECT_FALSE(Stored("low.BIN"));
  EXPECT_EQ(answer.find("name=\"UpLoad\""), std::string::npos);
}

TEST_F(FlashPagesTest, AnUploadPastTheStoresRoomIsRefusedAndNotListed) {
  // Two uploads back to back, each taking 60% of the room: the second is
  // refused though the first has not been written yet.
  const std::string big(size_t(store->FreeBytes() * 6 / 10), 'x');
  ASSERT_EQ(Send(admin, kHttpPost, "", Multipart(admin, "one.BIN", big)), 200);
  EXPECT_EQ(answer.find("FDError"), std::string::npos);
  ASSERT_EQ(Send(admin, kHttpPost, "", Multipart(admin, "two.BIN", big)), 200);
  EXPECT_NE(answer.find("<p class=\"FDError\">"), std::string::npos);
  // The line names the file and its size against the room left.
  EXPECT_NE(answer.find(HtmlEscapeText("\"two.BIN\" " + SizeToKoText(int64_t(big.size())))),
            std::string::npos)
      << answer.substr(answer.find("FDError"), 300);
  EXPECT_FALSE(Stored("two.BIN"));
  Drain();
  EXPECT_TRUE(Stored("one.BIN"));
  ASSERT_EQ(Send(admin, kHttpGet, "", ""), 200);
  EXPECT_EQ(answer.find("two.BIN"), std::string::npos);
}

TEST_F(FlashPagesTest, DeletionNeedsATokenedPostByAUserWhoMayChangeTheStore) {
  Put("Old.BIN", "old");
  // A link followed by GET, a post without token (the body is dropped) or
  // below the store's edit level deletes nothing; the editor's tokened
  // post: gone.
  ExpectOnlyTokenedPostApplies(FacePath(), "KillFile=Old.BIN",
                               [&](const session_test::TTokenedPostCase& c) {
                                 // No delete buttons for a user who may only look.
                                 if (!c.editor) {
                                   EXPECT_EQ(answer.find("KillFile"), std::string::npos);
                                 }
                                 return !Stored("Old.BIN");
                               });
}

TEST_F(FlashPagesTest, DeleteAllKeepsTheStructureFileAndTheStartApplication) {
  hard->SetStructureFileName("Structure.VZ4");
  hard->IniWriteString("SYSTEM", "APP_START", "Start.Z4APP");
  Put("Structure.VZ4", "s");
  Put("Start.Z4APP", "a");
  Put("A.BIN", "1");
  Put("B.INI", "2");
  Put("C.VZ4", "3");
  // The file in use is not deleted one by one either.
  Post(admin, "KillFile=Structure.VZ4");
  EXPECT_TRUE(Stored("Structure.VZ4"));

  Post(viewer, "FileKillAll=1");  // refused: nothing starts
  Send(viewer, kHttpGet, "", "");
  EXPECT_TRUE(Stored("A.BIN"));

  Post(admin, "FileKillAll=1");
  for (int i = 0; i < 10; ++i) {
    Drain();
    Send(admin, kHttpGet, "", "");
  }
  EXPECT_FALSE(Stored("A.BIN"));
  EXPECT_FALSE(Stored("B.INI"));
  EXPECT_FALSE(Stored("C.VZ4"));
  EXPECT_TRUE(Stored("Structure.VZ4"));
  EXPECT_TRUE(Stored("Start.Z4APP"));
  // The run is over: the page no longer refreshes each second.
  EXPECT_EQ(answer.find("content=\"1"), std::string::npos);
}

TEST_F(FlashPagesTest, KindFilterListsOnlyThatKind) {
  Put("A.INI", "1");
  Put("B.BIN", "2");
  Put("C.INI", "3");
  Post(admin, "C_00020001=9");  // field 2/1: INI
  Send(admin, kHttpGet, "", "");
  EXPECT_NE(answer.find("A.INI"), std::string::npos);
  EXPECT_NE(answer.find("C.INI"), std::string::npos);
  EXPECT_EQ(answer.find("B.BIN"), std::string::npos);
  // The filter belongs to the session.
  Send(viewer, kHttpGet, "", "");
  EXPECT_NE(answer.find("B.BIN"), std::string::npos);
}

TEST_F(FlashPagesTest, TheGridPagesTheFilesFifteenAtATime) {
  for (int i = 0; i < 20; ++i)
    Put("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".BIN", "x");
  Send(admin, kHttpGet, "", "");
  EXPECT_NE(answer.find(">F00.BIN<"), std::string::npos);
  EXPECT_NE(answer.find(">F14.BIN<"), std::string::npos);
  EXPECT_EQ(answer.find(">F15.BIN<"), std::string::npos);
  // Sorted by name, descending: the last ones come first.
  Send(admin, kHttpGet, "FieldOrder=-2", "");
  EXPECT_NE(answer.find(">F19.BIN<"), std::string::npos);
  EXPECT_EQ(answer.find(">F00.BIN<"), std::string::npos);
}

TEST_F(FlashPagesTest, ConfigurationFacesShowTheSelectedFilesLabelAndComment) {
  hard->SetStructureFileName("Structure.VZ4");
  Put("Structure.VZ4", Container("Main", "In use"));
  Put("Other.VZ4", Container("Second", "Spare"));
  Put("Structure.BAK", Container("Old", "Kept"));
  Put("Notes.BIN", "n");
  // The file in use is selected at first.
  Send(admin, kHttpGet, "", "", 2);
  EXPECT_NE(answer.find(">Main"), std::string::npos);
  EXPECT_NE(answer.find(">In use<"), std::string::npos);
  EXPECT_NE(answer.find("Other.VZ4"), std::string::npos);
  EXPECT_EQ(answer.find("Notes.BIN"), std::string::npos);
  EXPECT_EQ(answer.find("Structure.BAK"), std::string::npos);  // face 3 only
  // Choosing another file is a view change of the session.
  Send(admin, kHttpGet, "SET=Other.VZ4", "", 2);
  EXPECT_NE(answer.find(">Spare<"), std::string::npos);
  EXPECT_EQ(answer.find(">In use<"), std::string::npos);
  // Face 3 lists the kept copy; face 2 shows no label for it.
  Send(admin, kHttpGet, "SET=Structure.BAK", "", 3);
  EXPECT_NE(answer.find(">Kept<"), std::string::npos);
  EXPECT_NE(answer.find("value=\"Old\""), std::string::npos);  // editable in face 3
  Send(admin, kHttpGet, "", "", 2);
  EXPECT_EQ(answer.find(">Kept<"), std::string::npos);
  EXPECT_EQ(answer.find(">Old"), std::string::npos);
  // Deleting the selected file clears the selection: the file in use again.
  PostFace(admin, 3, "KillFile=Structure.BAK");
  Drain();
  EXPECT_FALSE(Stored("Structure.BAK"));
  Send(admin, kHttpGet, "", "", 3);
  EXPECT_NE(answer.find(">In use<"), std::string::npos);
}

TEST_F(FlashPagesTest, RestartWithAnotherFileOnlyAfterATokenedPostOfAnEditor) {
  hard->SetStructureFileName("Structure.VZ4");
  Put("Structure.VZ4", Container("Main", "In use"));
  Put("Other.VZ4", Container("Second", "Spare"));
  Send(admin, kHttpGet, "SET=Other.VZ4", "", 2);
  // A link to the notice restarts nothing.
  Send(admin, kHttpGet, "", "", 4);
  EXPECT_FALSE(hard->RestartPending());
  // By a GET, without token, or by a user below the store's edit level:
  // nothing, not even after the notice. Accepted: the key names the file.
  Send(viewer, kHttpGet, "SET=Other.VZ4", "", 2);
  ExpectOnlyTokenedPostApplies(FacePath(2), "BP_5=1", [&](const session_test::TTokenedPostCase& c) {
    const bool named = hard->IniText().find("Other.VZ4") != std::string::npos;
    if (!named) {
      Send(c.editor ? admin : viewer, kHttpGet, "", "", 4);
      Drain();
      EXPECT_FALSE(hard->RestartPending());
    }
    return named;
  });
  // The notice waits for the store, then restarts.
  EXPECT_NE(hard->IniText().find("FILE_VZ4=Other.VZ4"), std::string::npos) << hard->IniText();
  EXPECT_NE(answer.find("FlashDisk-4"), std::string::npos);
  Drain();
  Send(admin, kHttpGet, "", "", 4);
  EXPECT_TRUE(hard->RestartPending());
}

TEST_F(FlashPagesTest, AdvancedFaceTakesOnlyValidConfigurationFiles) {
  const struct {
    const char* name;
    std::string bytes;
    bool stored;
    const char* error;
  } cases[] = {
      {"Plain.BIN", "abc", false, "FDError"},
      {"Broken.VZ4", "Z4 not a container at all", false, "Checksum&nbsp;Error"},
      {"Good.VZ4", Container("G", "good"), true, nullptr},
  };
  for (const auto& c : cases) {
    Send(admin, kHttpPost, "", Multipart(admin, c.name, c.bytes), 3);
    Drain();
    EXPECT_EQ(Stored(FlashSafeFileName(c.name)), c.stored) << c.name;
    if (c.error != nullptr) {
      EXPECT_NE(answer.find(c.error), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(answer.find("FDError"), std::string::npos) << c.name;
    }
  }
}

// The configuration upload of face 3 that does not fit says which file and
// how much room is left, as face 1 does.
TEST_F(FlashPagesTest, AnAdvancedUploadPastTheRoomNamesTheFileAndTheRoom) {
  const std::string good = Container("G", "good");
  store->SetSpaceReserve(store->FreeBytes() - good.size() / 2);
  Send(admin, kHttpPost, "", Multipart(admin, "Big.VZ4", good), 3);
  Drain();
  EXPECT_FALSE(Stored("Big.VZ4"));
  const size_t at = answer.find("<p class=\"FDError\">");
  ASSERT_NE(at, std::string::npos) << answer;
  const std::string line = answer.substr(at, answer.find("</p>", at) - at);
  EXPECT_NE(line.find(HtmlEscapeText(std::string(GetLangText(kTextInsufficientMemory)) +
                                     ": \"Big.VZ4\" " + SizeToKoText(int64_t(good.size())))),
            std::string::npos)
      << line;
  EXPECT_NE(line.find(HtmlEscapeText(std::string(GetLangText(kTextBytesAvailable)))),
            std::string::npos)
      << line;
}

TEST_F(FlashPagesTest, FileSelectOffersTheAllowedKindsUnderThePropertysPath) {
  Put("A.INI", "1");
  Put("B.BIN", "2");
  Put("c.ini", "3");
  TNod* user = NewUser("Someone", 2, {});
  int32_t index = 1;
  while (index < 100 && user->PropertyNode(index) == nullptr) ++index;
  ASSERT_NE(user->PropertyNode(index), nullptr);
  THTMLBuffer page;
  page.ServedRoot = root.get();
  page.PageNode = user;
  page.CanEdit = true;
  TFlashFileSelectOptions options;
  options.Kinds = uint32_t(1) << FileKindFromExt("INI");
  options.WithButton = true;
  options.Button = 7;
  options.CaptionId = kTextExport;
  options.Current = "c.ini";
  HTMLFlashFileSelect(page, store, kTextFile, index, options);
  std::string out(page.View());
  EXPECT_NE(out.find(HtmlAttrEscapeRaw(user->PropertyNode(index)->FullPath())), std::string::npos);
  EXPECT_NE(out.find("A.INI"), std::string::npos);
  EXPECT_EQ(out.find("B.BIN"), std::string::npos);
  EXPECT_NE(out.find("selected"), std::string::npos);
  EXPECT_NE(out.find("BP_7"), std::string::npos);
  // A current file the store lacks: no button; no kinds: every file.
  page.TBuffer::Clear();
  options.Current = "Gone.INI";
  options.Kinds = 0;
  HTMLFlashFileSelect(page, store, kTextFile, index, options);
  out = std::string(page.View());
  EXPECT_NE(out.find("B.BIN"), std::string::npos);
  EXPECT_EQ(out.find("BP_7"), std::string::npos);
}

}  // namespace

// Face 3's label and comment go into the stored file: read back from the
// store they show the new texts, the rest of the container unchanged.
TEST_F(FlashPagesTest, AdvancedFaceWritesTheLabelAndCommentIntoTheStoredFile) {
  hard->SetStructureFileName("Structure.VZ4");
  Put("Structure.VZ4", Container("Main", "In use"));
  Put("Other.VZ4", Container("Second", "Spare"));
  const std::string before = [&] {
    TBuffer b;
    EXPECT_TRUE(store->ReadFile("Other.VZ4", &b));
    return std::string(b.View());
  }();
  auto stored = [&](std::string& label, std::string& comment, std::string& body) {
    TBuffer b;
    ASSERT_TRUE(store->ReadFile("Other.VZ4", &b));
    std::unique_ptr<TVZ4> c = CreateVZ4From(&b);
    c->GetTagText(kVZ4TagLabel, label, 63);
    c->GetTagText(kVZ4TagComment, comment, 255);
    ASSERT_TRUE(c->Unpack());
    body.assign(c->View());
  };
  TBuffer in_use_before;
  ASSERT_TRUE(store->ReadFile("Structure.VZ4", &in_use_before));
  const std::string edit = FieldKey(1, 1) + "=New+label&" + FieldKey(1, 2) + "=New+comment";
  Send(admin, kHttpGet, "SET=Other.VZ4", "", 3);
  Send(viewer, kHttpGet, "SET=Other.VZ4", "", 3);
  TBuffer now;
  // Face 2 shows the texts but does not edit the file.
  PostFace(admin, 2, edit);
  Drain();
  ASSERT_TRUE(store->ReadFile("Other.VZ4", &now));
  EXPECT_EQ(now.View(), before);
  // By a GET, without the token, or below the store's edit level: the file
  // stays. Accepted: the store holds the new texts, the same body and stamps.
  ExpectOnlyTokenedPostApplies(FacePath(3), edit, [&] {
    Drain();
    TBuffer file;
    EXPECT_TRUE(store->ReadFile("Other.VZ4", &file));
    return file.View() != before;
  });
  EXPECT_EQ(answer.find("FDError"), std::string::npos);
  Drain();
  std::string label, comment, body;
  stored(label, comment, body);
  EXPECT_EQ(label, "New label");
  EXPECT_EQ(comment, "New comment");
  EXPECT_EQ(body, "structure body");
  ASSERT_TRUE(store->ReadFile("Other.VZ4", &now));
  EXPECT_EQ(now.View().substr(0, 14), std::string_view(before).substr(0, 14));
  // A fresh session reads the texts from the file.
  const uint32_t other = folder->CreateSession(Admin())->Id();
  Send(other, kHttpGet, "SET=Other.VZ4", "", 3);
  EXPECT_NE(answer.find("value=\"New label\""), std::string::npos);
  EXPECT_NE(answer.find(">New comment<"), std::string::npos);
  // The file in use is untouched by edits of another file.
  TBuffer in_use;
  ASSERT_TRUE(store->ReadFile("Structure.VZ4", &in_use));
  EXPECT_EQ(in_use.View(), in_use_before.View());
}

// A stored file that is damaged (its tags still read, its CRC fails) or is
// no container at all is refused and left as it was, with an error.
TEST_F(FlashPagesTest, ADamagedConfigurationFileKeepsItsBytes) {
  hard->SetStructureFileName("Structure.VZ4");
  Put("Structure.VZ4", Container("Main", "In use"));
  std::string damaged = Container("Old", "Kept");
  damaged[damaged.size() - 6] = char(damaged[damaged.size() - 6] ^ 0x20);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"Damaged.VZ4", damaged}, {"Text.VZ4", "INI=text, no container"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.name, c.bytes);
    Send(admin, kHttpGet, std::string("SET=") + c.name, "", 3);
    PostFace(admin, 3, FieldKey(1, 1) + "=X&" + FieldKey(1, 2) + "=Y");
    EXPECT_NE(answer.find("Checksum&nbsp;Error"), std::string::npos);
    Drain();
    TBuffer now;
    ASSERT_TRUE(store->ReadFile(c.name, &now));
    EXPECT_EQ(now.View(), c.bytes);
  }
}

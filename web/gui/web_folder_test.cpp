/*
 * Tests web files and folders from name to answer: how a file name becomes a node name, how the
 * content code is told from extension or bytes, and what the pages of stored and generated files
 * send. The plain tests call the helpers directly. The fixture tests make nodes under one folder,
 * fill them and ask for their page, then check both the text sent and the fields left on the page
 * object. Several expectations depend on nodes made earlier in the same test, so the order of
 * lines matters.
 */
#include "web/gui/web_folder.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/embedded_files.h"
#include "web/gui/library_files.h"
#include "web/toolkit/page_test_support.h"

namespace {

class WebFiles : public page_test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    files = folder2;
  }
  TNodWEBFile* File(std::string_view path) {
    return NodCast<TNodWEBFile>(CreateWebFileNod(path, files));
  }
  // Goes through SetBLOB like any other write of contents, so the side effects of a write, such as
  // clearing the transfer status, are tested too.
  static void Fill(TNod* node, std::string_view bytes) {
    TBuffer b;
    b.AppendStr(bytes);
    node->SetBLOB(&b);
  }
  // The page of the node with an argument, as the dispatcher asks it.
  std::string Answer(TNod* node, int32_t arg) {
    // Only the output, the argument and the node are set afresh here. Method keeps what the test
    // gave it, which GeneratedFiles relies on to ask with OPTIONS.
    page->Clear();
    page->Arg = arg;
    page->PageNode = node;
    node->HtmlPage(*page);
    page->EndPage();
    return Out();
  }
  TNod* files = nullptr;
};

TEST(WebFileNames, MapToNodeNames) {
  // When maps is false the node name must come back empty, while the extension is still given. The
  // 29 characters of the fifth case are too many; "a.verylongextension" has exactly 19 and still
  // maps, but its extension is cut to 7 characters.
  struct Case {
    std::string file;
    bool maps;
    std::string node;
    std::string ext;
  } cases[] = {
      {"report.txt", true, "report~txt", "txt"},
      {"my report.txt", false, "", "txt"},
      {"logo.PNG", true, "logo~PNG", "PNG"},
      {"README", true, "README", ""},
      {std::string(25, 'a') + ".txt", false, "", "txt"},
      {"archive.tar.gz", true, "archive~tar~gz", "gz"},
      {"a.verylongextension", true, "a~verylongextension", "verylon"},
  };
  for (const auto& c : cases) {
    std::string node, ext;
    EXPECT_EQ(FileNameToNodName(c.file, node, ext), c.maps) << c.file;
    EXPECT_EQ(node, c.node) << c.file;
    EXPECT_EQ(ext, c.ext) << c.file;
  }
}

TEST(WebFileNames, ContentCodes) {
  // Code 0 means that the extension tells nothing, as for "txt", and the mixed case of "HTML" and
  // "JPG" must not matter.
  struct Case {
    std::string ext;
    uint8_t code;
  } exts[] = {{"gif", 5}, {"HTML", 4}, {"htm", 4}, {"JPG", 8}, {"jfif", 8}, {"png", 6},
              {"ico", 7}, {"bmp", 3},  {"js", 9},   {"json", 10}, {"css", 11}, {"mp3", 12},
              {"wav", 13}, {"txt", 0}, {"", 0}};
  for (const auto& c : exts) EXPECT_EQ(ContentCodeOfExt(c.ext), c.code) << c.ext;

  using namespace std::string_literals;
  // The samples with zero bytes need the s suffix, since a plain literal would end at the first
  // zero. "Exif" stands in a literal of its own because its E would otherwise be read as another
  // hex digit of \x10. The sample that pairs E1 with JFIF shows that marker and tag must agree.
  struct Sniff {
    std::string bytes;
    uint8_t code;
  } sniffs[] = {
      {"GIF89a-------", 5},
      {"\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01"s, 8},
      {"\xFF\xD8\xFF\xE1\x00\x10" "Exif\x00\x01\x01"s, 8},
      {"\xFF\xD8\xFF\xE1\x00\x10JFIF\x00\x01\x01"s, 0},
      {"\x89PNG\r\n\x1A\n\x00\x00\x00\x0DI"s, 6},
      {"\x00\x00\x01\x00\x01\x00\x10\x10\x00\x00\x01\x00"s + "x", 7},
      {"BM------------", 3},
      {"GIF89a", 0},  // 12 bytes or fewer tell nothing
      {"<html><body>x</body>", 0},
  };
  for (const auto& s : sniffs) {
    TBuffer b;
    b.AppendStr(s.bytes);
    EXPECT_EQ(SniffContentCode(&b), s.code) << s.bytes;
  }
  EXPECT_EQ(SniffContentCode(nullptr), 0);
}

TEST_F(WebFiles, CreateMapsOrGeneratesNames) {
  TNodWEBFile* report = File("/x/report.txt");
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->GetName().Str(), "report~txt");
  EXPECT_EQ(report->FileName(), "report.txt");
  EXPECT_EQ(report->ChildText(1), "");  // the node name says it all

  TNodWEBFile* mine = File("my report.txt");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->GetName().Str(), "FILE0001~txt");
  EXPECT_EQ(mine->FileName(), "my report.txt");
  EXPECT_EQ(mine->ChildText(1), "my report.txt");
  // FILE0001~txt is taken by the file above, so the next free number is used.
  EXPECT_EQ(File("my other.txt")->GetName().Str(), "FILE0002~txt");

  TNodWEBFile* picture = File("pic.gif");
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->IsA(TNodWEBFileImg::StaticClass()));
  // The same name again gives the same node; another class is never replaced.
  EXPECT_EQ(File("report.txt"), report);
  // The plain folder already holds the node name that "taken.txt" maps to, so the creation must
  // give nil and leave the folder alone.
  files->AddChild(TNodFolder::StaticClass(), "taken~txt", true);
  EXPECT_EQ(File("taken.txt"), nullptr);
  EXPECT_EQ(CreateWebFileNod("a/", files), nullptr);
  EXPECT_EQ(CreateWebFileNod("x.txt", nullptr), nullptr);
}

TEST_F(WebFiles, PathsNeverLeaveTheFolder) {
  // Only "Number" counts, so a new file of that name appears in files and the node the path seems
  // to point at is not touched.
  TNodWEBFile* f = File("../../brix/Folder1/Number");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Parent(), files);
  EXPECT_EQ(File(".."), nullptr);
  EXPECT_EQ(CreateWebFolderNod("..", files), nullptr);
  // Lookups take the last element only, and only web files.
  EXPECT_EQ(FindWebFileNod("/brix/Folder1/Number", folder), nullptr);
  EXPECT_EQ(FindWebFileNod("../Number", files), f);
}

TEST_F(WebFiles, FindByNodeNameOrFullName) {
  TNodWEBFile* report = File("report.txt");
  TNodWEBFile* mine = File("My Report.txt");
  // This one matches by its node name and the next by the full name in property 1, both without
  // regard to case.
  EXPECT_EQ(FindWebFileNod("/a/REPORT.TXT", files), report);
  EXPECT_EQ(FindWebFileNod("my report.TXT", files), mine);
  EXPECT_EQ(FindWebFileNod("other.txt", files), nullptr);
  EXPECT_EQ(WebFileExt(mine), "txt");
  EXPECT_TRUE(WebFileExtIs(mine, "TXT"));
}

TEST_F(WebFiles, FoldersAndFreeNames) {
  TNod* short_name = CreateWebFolderNod("pages", files);
  ASSERT_NE(short_name, nullptr);
  EXPECT_EQ(short_name->GetName().Str(), "pages");
  // These 25 characters are too long for a node name, so the name is generated and the text is
  // kept as the full name.
  TNod* long_name = CreateWebFolderNod("a folder with a long name", files);
  ASSERT_NE(long_name, nullptr);
  EXPECT_EQ(long_name->GetName().Str(), "FOLDER01");
  EXPECT_EQ(NodCast<TNodWEBFolder>(long_name)->FileName(), "a folder with a long name");
  EXPECT_EQ(long_name->GetCaption(), "a folder with a long name");
  EXPECT_EQ(CreateWebFolderNod("pages", files), short_name);

  // FOLDER01 exists already, so the 98 passes take FOLDER02 to FOLDER99. Plain folders serve as
  // well, because a name is free only when no child of whatever class has it.
  for (int n = 2; n <= 99; ++n) files->AddChild(TNodFolder::StaticClass(), FreeFolderName(files), false);
  EXPECT_EQ(FreeFolderName(files), "");
  EXPECT_EQ(CreateWebFolderNod(std::string(30, 'z'), files), nullptr);
  // "FILE0001~" takes 9 of the 19 characters, which leaves 10 for the extension.
  EXPECT_EQ(FreeFileName(files, "verylongextension"), "FILE0001~verylongex");
}

TEST_F(WebFiles, RawAnswerKeepsUserPagesFromRunning) {
  // The PNG sample has only 8 bytes, too few to be recognised, so its code must come from the
  // extension; "noext" is told by its contents instead. "notes.txt" is known by neither and
  // becomes a download.
  struct Case {
    std::string name;
    std::string bytes;
    uint8_t code;
  } cases[] = {
      {"logo.PNG", "\x89PNG....", kWebContentPng},
      {"noext", "GIF89a-------------", kWebContentGif},
      {"page.html", "<script>alert(1)</script>", kWebContentTextPlain},
      {"page.HTM", "<b>x</b>", kWebContentTextPlain},
      {"notes.txt", "<script>alert(1)</script>", kWebContentOctetStream},
      {"app.js", "var a;", kWebContentJavascript},
  };
  for (const auto& c : cases) {
    TNodWEBFile* f = File(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    Fill(f, c.bytes);
    EXPECT_EQ(Answer(f, 0), c.bytes) << c.name;
    EXPECT_EQ(page->ContentCode, c.code) << c.name;
    EXPECT_TRUE(page->CorsAnswer);
    EXPECT_EQ(page->Expires, kWebFileDefaultExpiry);
    EXPECT_EQ(page->LastModified, LocalToUTC(f->ChangeStamp()));
  }
}

TEST_F(WebFiles, PropertiesAndPages) {
  TNodWEBFile* f = File("data.bin");
  Fill(f, "12345");
  EXPECT_EQ(f->ChildLong(2), 5);
  // The size in property 2 follows the contents and refuses a write; property 4, the expiry, takes
  // one.
  EXPECT_FALSE(f->SetChildLong(2, 9));
  EXPECT_TRUE(f->SetChildLong(4, 1000));
  EXPECT_EQ(f->Expiry(), 1000);
  f->SetStatus(9);
  Fill(f, "123");  // a new content clears the transfer status
  EXPECT_EQ(f->Status(), 0);

  std::string out = Answer(f, 3);
  const std::string body = Body(out);
  EXPECT_NE(body.find("Information"), std::string::npos);
  EXPECT_NE(body.find("<td>3</td>"), std::string::npos);
  EXPECT_NE(body.find("<td>Ok</td>"), std::string::npos);
  EXPECT_EQ(page->Expires, 1000);

  TNodWEBFile* pic = File("pic.gif");
  out = Body(Answer(pic, 2));
  EXPECT_NE(out.find("<img src=\"/brix/Folder2/pic.gif\" width=\"100%\" height=\"100%\""),
            std::string::npos);
  EXPECT_TRUE(f->ClearContent());
  EXPECT_EQ(f->FileSize(), 0u);
}

TEST_F(WebFiles, GeneratedFiles) {
  // Static, so that the lambda can count without a capture; only a lambda without captures
  // converts to the plain function pointer TWriter.
  static int calls = 0;
  auto writer = [](void* object, uint32_t id, TBuffer& target) {
    ++calls;
    target.AppendStr(*static_cast<std::string*>(object) + std::to_string(id));
  };
  // The node is given only the address of this string, so it has to live as long as answers are
  // asked for.
  std::string prefix = "made-";
  TNodWebResFile* res = AddWebResFile(files, 77, "index.html", writer, &prefix, 1, kWebContentHtml);
  ASSERT_NE(res, nullptr);
  EXPECT_FALSE(res->IsSaved());
  EXPECT_TRUE(res->IsFixed());
  EXPECT_EQ(res->FileName(), "index.html");
  EXPECT_EQ(Answer(res, 0), "made-77");
  EXPECT_EQ(page->ContentCode, kWebContentHtml);
  EXPECT_EQ(page->EncodingCode, 1);
  EXPECT_EQ(page->Expires, UTCNow() + kLibFileExpirySecs);
  // An OPTIONS request gets an empty body and must not run the writer, so calls stays at 1.
  page->Method = kHttpOptions;
  EXPECT_EQ(Answer(res, 0), "");
  EXPECT_EQ(calls, 1);
  page->Method = kHttpGet;

  // Without a writer the bytes come from the embedded file with this id.
  TNodWebResFile* builtin = AddWebResFile(files, 30249, "commontools.js", nullptr, nullptr, 0,
                                          kWebContentJavascript);
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(Answer(builtin, 0).size(), EmbeddedFileLength(30249));
  EXPECT_EQ(AddWebResFile(files, 0, "x", nullptr, nullptr, 0, 0), nullptr);
}

}  // namespace

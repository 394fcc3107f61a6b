/*
 * Checks the WEB folder from creation to finished answers: its child nodes, the raw library files,
 * the mapping of picture paths to page arguments, the picture browser and the class registration.
 * SetUp builds a new folder under the fixture's root for each test, and Answer plays one request
 * on the fixture's single page object. The tests read the reply text from Answer's result, and the
 * codes, dates and final node from the page object, which holds them only until the next call.
 */
#include "web/gui/library_files.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/embedded_files.h"
#include "kernel/lib/number_text.h"
#include "tree/core/class_registry.h"
#include "tree/system/process_node.h"
#include "tree/system/standard_classes.h"
#include "web/gui/web_folder.h"
#include "web/toolkit/page_test_support.h"

namespace {

class LibraryFiles : public page_test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    web = root->AddChild(TNodFolderWEB::StaticClass(), "WEB", true);
    ASSERT_NE(web, nullptr);
  }
  // Plays one request. A non-empty posted text is put into the page's buffer and scanned before
  // the node renders, so that the node finds the posted fields. Arg and PageNode are set after the
  // scan, so the values given here are the ones the node sees.
  std::string Answer(TNod* node, int32_t arg, std::string_view posted = {}) {
    page->Clear();
    if (!posted.empty()) {
      page->AppendStr(posted);
      page->ScanRequest();
    }
    page->Arg = arg;
    page->PageNode = node;
    node->HtmlPage(*page);
    page->EndPage();
    return Out();
  }
  TNod* web = nullptr;
};

TEST_F(LibraryFiles, FolderChildrenAndLevels) {
  const char* names[] = {"LIB~GIF", "LIB~JPG", "LIB~PNG", "LIB~ICO", "LIB~JS", "LIB~CAB",
                         "LIB~CSS", "LIB~HTM", "IMG",     "VIL",     "VIL~GIF"};
  // After the two level properties, in this order.
  TNod* child = web->ChildByName("WriteAcces");
  ASSERT_NE(child, nullptr);
  // Moves from sibling to sibling, so an extra node between two names or a changed order fails
  // here just as a missing node does.
  for (const char* name : names) {
    child = child->NextSibling();
    ASSERT_NE(child, nullptr) << name;
    EXPECT_EQ(child->GetName().Str(), name);
  }
  EXPECT_EQ(web->ViewLevel(), 1);
  EXPECT_EQ(web->EditLevel(), 4);
  EXPECT_EQ(web->ChildByName("LIB~JS")->ViewLevel(), 0);
  // Pointers are compared, not names: the process-wide references must lead to the very nodes made
  // under this folder.
  EXPECT_EQ(VILNode(), web->ChildByName("VIL~GIF"));
  EXPECT_EQ(VILFolder(), web->ChildByName("VIL"));
  // The path of a library URL finds its node.
  EXPECT_EQ(root->FindByPath(UrlToNodPath("/WEB/LIB.js")), web->ChildByName("LIB~JS"));
}

TEST_F(LibraryFiles, LibraryFileAnswers) {
  struct Case {
    const char* node;
    uint32_t id;
    uint8_t content;
    uint8_t charset;
  } cases[] = {
      {"LIB~JS", 30249, kWebContentJavascript, 3},
      {"LIB~CSS", 40698, kWebContentCss, 3},
      {"LIB~GIF", 11574, kWebContentGif, 0},
  };
  for (const auto& c : cases) {
    TNod* lib = web->ChildByName(c.node);
    const std::string out = Answer(lib, int32_t(c.id));
    ASSERT_GT(EmbeddedFileLength(c.id), 0u) << c.id;
    const auto data = EmbeddedFileData(c.id);
    // The expected string is built with an explicit length, so zero bytes inside a file do not end
    // the comparison early.
    EXPECT_EQ(out, std::string(reinterpret_cast<const char*>(data.data()), data.size()));
    EXPECT_EQ(page->ContentCode, c.content);
    EXPECT_EQ(page->CharsetCode, c.charset);
    EXPECT_TRUE(page->CorsAnswer);
    EXPECT_EQ(page->Expires, UTCNow() + kLibFileExpirySecs);
    // The change stamp is local time and the answer's date is UTC, hence the conversion.
    EXPECT_EQ(page->LastModified, LocalToUTC(lib->ChangeStamp()));
  }
  // Unknown ids, id 0 and ids past the block answer an empty body.
  for (int32_t id : {0, 2, int32_t(kEmbeddedBlockSize) + 5}) {
    EXPECT_EQ(Answer(web->ChildByName("LIB~JS"), id), "") << id;
    // An empty answer still carries the content code of its node.
    EXPECT_EQ(page->ContentCode, kWebContentJavascript);
  }
}

TEST_F(LibraryFiles, PicturePaths) {
  int32_t arg = 0;
  ASSERT_TRUE(VILPathArg("/VIL0012", arg));
  // The 2 added to the position keeps arguments 0 and 1 free for the two forms of the browser
  // page.
  EXPECT_EQ(arg, int32_t(EmbeddedFilePos(12)) + 2);
  EXPECT_TRUE(VILPathArg("/vil0012", arg));
  // Two digits are too few and five too many. The two paths after these have the right length, but
  // their numbers 0 and 575 lie outside 1..574.
  EXPECT_FALSE(VILPathArg("/VIL12", arg));
  EXPECT_FALSE(VILPathArg("/VIL00120", arg));
  EXPECT_FALSE(VILPathArg("/VIL0000", arg));
  EXPECT_FALSE(VILPathArg("/VIL0575", arg));
  // Every library picture is answered as a GIF, whatever its format.
  ASSERT_TRUE(VILPathArg("/VIL0012", arg));
  const std::string out = Answer(VILNode(), arg);
  EXPECT_EQ(out.size(), EmbeddedFileLength(EmbeddedFilePos(12)));
  EXPECT_EQ(page->ContentCode, kWebContentGif);
}

// A library picture of known size.
int KnownPicture(int32_t& w, int32_t& h) {
  // The first picture with a known size is enough. 0 means that there is none, and w and h must
  // then not be used.
  for (int n = 1; n <= kImageTableSize; ++n)
    if (ImageSize(EmbeddedFilePos(n), w, h)) return n;
  return 0;
}

TEST(PictureCells, FitKeepsTheShape) {
  // The longer side becomes 40 and the other one shrinks by the same factor, so 100 x 50 gives 40
  // x 20.
  EXPECT_EQ(PictureFitCss(100, 50, 40), "Width:40px;Height:20px;");
  EXPECT_EQ(PictureFitCss(50, 100, 40), "Width:20px;Height:40px;");
  EXPECT_EQ(PictureFitCss(30, 30, 40), "");
  EXPECT_EQ(PictureFitCss(0, 0, 40), "");
}

TEST_F(LibraryFiles, PictureBrowser) {
  std::string body = Body(Answer(VILNode(), 0));
  EXPECT_NE(body.find("Picture&nbsp;library"), std::string::npos);
  EXPECT_NE(body.find("I.name=&#39;BP_19&#39;"), std::string::npos);  // explorer button
  EXPECT_NE(body.find("<colgroup width=\"300px\" span=\"2\"></colgroup>"), std::string::npos);
  EXPECT_NE(body.find("name=\"BP_25\""), std::string::npos);
  EXPECT_NE(body.find("Air&nbsp;conditionning"), std::string::npos);
  EXPECT_NE(body.find("src=\"/VIL0001\""), std::string::npos);

  // Argument 1: no explorer button.
  std::string body1 = Body(Answer(VILNode(), 1));
  EXPECT_EQ(body1.find("BP_19"), std::string::npos);

  // Titles carry the known size.
  int32_t w = 0, h = 0;
  const int n = KnownPicture(w, h);
  ASSERT_GT(n, 0);
  const std::string name = "VIL" + IntToTextPadded(n, 4);
  // The fit is computed for 290 pixels, ten less than the 300 pixel columns of this size.
  const std::string cell = PictureFitCss(w, h, 290) + " \" src=\"/" + name + "\" value=\"/" +
                           name + "\" title=\"" + name + "&nbsp;(" + IntToText(w) + "x" +
                           IntToText(h) + ")\"";
  EXPECT_NE(body.find(cell), std::string::npos) << cell;

  // Size 2: 12 cells of 50 px per row.
  body = Body(Answer(VILNode(), 1, "BP_25=2&"));
  // Twelve columns of 50 px make 600 px, the same total as the two columns of 300 px above.
  EXPECT_NE(body.find("<colgroup width=\"50px\" span=\"12\"></colgroup>"), std::string::npos);
  EXPECT_NE(body.find("<option value=\"2\" selected"), std::string::npos);

  // Kind 40 is stored as 18, which no picture has.
  body = Body(Answer(VILNode(), 1, "BP_28=40&"));
  EXPECT_EQ(body.find("src=\"/VIL"), std::string::npos);
}

// The browser's "Picture Explorer" button answers the station explorer's
// picture library (its argument 7); without an explorer the browser stays.
TEST_F(LibraryFiles, ExplorerButtonAnswersTheExplorersPictureLibrary) {
  // There is no explorer to go to at this point, so the page node must still be the picture
  // library afterwards.
  std::string out = Answer(VILNode(), 0, "BP_19=1&");
  EXPECT_EQ(page->PageNode, VILNode());
  EXPECT_NE(Body(out).find("Picture&nbsp;library"), std::string::npos);

  TNod* process = root->AddChild(TNodProcess::StaticClass(), "Process", true);
  ASSERT_EQ(ProcessNode(), process);
  TNod* explorer = process->PropertyNode(kProcFolderExplore);
  ASSERT_NE(explorer, nullptr);
  // The same request as before, now with an explorer present. The page object shows the switch, as
  // its node and argument are then the explorer's.
  out = Answer(VILNode(), 0, "BP_19=1&");
  EXPECT_EQ(page->PageNode, explorer);
  EXPECT_EQ(page->Arg, 7);
  EXPECT_EQ(out.find("Picture&nbsp;library"), std::string::npos);
}

TEST_F(LibraryFiles, StationClassRegistry) {
  // Called here so that the lookups below do not rest on another test having registered the
  // classes.
  RegisterWebGuiClasses();
  EXPECT_EQ(&StandardNodeClass("TNodFolderWEB", 8), &TNodFolderWEB::StaticClass());
  EXPECT_EQ(&NodClassByID(8), &TNodFolderWEB::StaticClass());
  // Ids 355 and 69 both lead to the web file class.
  EXPECT_EQ(&NodClassByID(355), &TNodWEBFile::StaticClass());
  EXPECT_EQ(&NodClassByID(69), &TNodWEBFile::StaticClass());
  EXPECT_EQ(&NodClassByID(356), &TNodWEBFolder::StaticClass());
  EXPECT_EQ(&NodClassByID(71), &TNodWEBFileImg::StaticClass());
}

}  // namespace

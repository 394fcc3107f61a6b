// The synoptic page's answers by argument, its refresh, clicks and posted
// values with their checks, and the folder's list commands.
#include "synoptics/pages/synoptic_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_text.h"
#include "synoptics/actors/actors_registry.h"
#include "tree/core/class_registry.h"
#include "synoptics/pages/synoptic_folder.h"
#include "tree/values/links.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/page_test_support.h"

// An actor that counts its clicks.
class TTestClickActor : public TNodWebActeur {
  BRIXY_NOD_CLASS(TTestClickActor)

 public:
  // Records the kind and returns a script, so a test can check both that the click arrived and
  // that the actor's answer reached the page.
  std::string Clicked(THTMLBuffer& page, uint16_t kind) override {
    (void)page;
    kinds.push_back(kind);
    return "window.clicked=1;";
  }
  std::vector<uint16_t> kinds;

 protected:
  TTestClickActor() = default;
};
BRIXY_NOD_CLASS_DEFINE(TTestClickActor, TNodWebActeur)

namespace {

// The accented letters are single bytes, not UTF-8, and the text is compared with the whole
// answer, so nothing else may be written beside it.
constexpr std::string_view kNotAllowed = "Erreur: Acc\xE8s non autoris\xE9";

class SynopticPageTest : public page_test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    InstallDefaultActorControl();
    // Copies are made by class id.
    RegisterSynopticActorClasses();
    RegisterNodClass(TNodSynoptique::StaticClass());
    folder_syn = NodCast<TNodFolderSynoptique>(
        brix->AddChild(TNodFolderSynoptique::StaticClass(), "SYN", true));
    syn = NodCast<TNodSynoptique>(folder_syn->AddChild(TNodSynoptique::StaticClass(), "SYN_1", true));
    // I1 is added before C1, so the tests address them as fields C_00030001 and C_00030002;
    // changing this order breaks the keys used below.
    input = NodCast<TNodWebActInput>(syn->AddChild(TNodWebActInput::StaticClass(), "I1", true));
    // Links the input to the fixture's text variable by path; the posted-value test reads the
    // result there.
    input->PropertyNode(14)->PropertyNode(1)->SetText(text->FullPath());
    clicker = NodCast<TTestClickActor>(syn->AddChild(TTestClickActor::StaticClass(), "C1", true));
  }
  void TearDown() override {
    // The controls are set through free functions and would outlast the fixture, so they are
    // cleared before the base fixture goes.
    SetDefaultActorControl(nullptr);
    SetDateActorControl(nullptr);
    PageFixture::TearDown();
  }
  // The page's answer to a request of the argument with the query.
  std::string Ask(TNod* node, int32_t arg, std::string_view query = {},
                  std::string_view body = {}) {
    page->Clear();
    // Tests call Ask several times on one page. Without emptying the buffer, an earlier answer
    // would mix with the next one, or with the body appended below.
    page->TBuffer::Clear();
    page->QueryText = std::string(query);
    page->Arg = arg;
    page->PageNode = page->FormNode = node;
    // A body makes the request a POST and puts its text in the page buffer; without one it is a
    // GET that carries just the query.
    page->Method = body.empty() ? kHttpGet : kHttpPost;
    if (!body.empty()) {
      page->AppendStr(body);
      page->PostValid = true;
    }
    node->HtmlPage(*page);
    // Dropped at once, so that a later Ask without a body is not taken for a valid post.
    page->PostValid = false;
    return Finish();
  }

  TNodFolderSynoptique* folder_syn = nullptr;
  TNodSynoptique* syn = nullptr;
  TNodWebActInput* input = nullptr;
  TTestClickActor* clicker = nullptr;
};

// The script's time is four times the stored period: 1000 is stored as 900 and gives 3600, and 2
// gives 8. Period 0 writes no refresh code.
TEST_F(SynopticPageTest, RefreshPeriodAndTheViewLayer) {
  const struct {
    int32_t written;
    int16_t stored;
    const char* present;
  } cases[] = {{1000, 900, "gWVDynTime=3600;"}, {2, 2, "gWVDynTime=8;"}, {0, 0, nullptr}};
  for (const auto& c : cases) {
    syn->SetChildLong(kSynPropRefresh, c.written);
    EXPECT_EQ(syn->Refresh(), c.stored);
    const std::string out = Ask(syn, 5);
    if (c.present != nullptr) {
      EXPECT_NE(out.find(c.present), std::string::npos) << out;
      EXPECT_NE(out.find("<DIV id=\"WVDyn\"></DIV>"), std::string::npos);
      // The layer refreshes itself from argument 6 of the same page.
      EXPECT_NE(out.find("gWVDynURL=\"/brix/SYN/SYN_1-6\";"), std::string::npos) << out;
    } else {
      // The short text covers the DIV and the script variables together, as their names share it.
      EXPECT_EQ(out.find("WVDyn"), std::string::npos) << out;
    }
    EXPECT_NE(out.find("LIB.js-148735"), std::string::npos) << out;
    EXPECT_NE(out.find("id=\"C_00030001\""), std::string::npos);
  }
}

TEST_F(SynopticPageTest, ViewingPageAndInvisiblePage) {
  syn->SetChildText(kSynPropPictURL, "/WEB/plan.png");
  syn->SetChildBoolean(kSynPropPictStretch, true);
  std::string out = Ask(syn, 0);
  EXPECT_NE(out.find("<img src=\"/WEB/plan.png\" style=\"z-index:0;top:0px;left:0px;width:800px;"
                     "height:500px;\">"),
            std::string::npos)
      << out;
  // Argument 0 is a frame around the page; its actors come from argument 5.
  EXPECT_NE(out.find("src=\"/brix/SYN/SYN_1-5\""), std::string::npos) << out;
  // The page's own boolean is its visibility. Once false, the three viewing arguments show neither
  // the frame nor the actors.
  syn->SetBoolean(false);
  for (int32_t arg : {0, 5, 6}) {
    out = Ask(syn, arg);
    EXPECT_EQ(out.find("IFRAME"), std::string::npos) << arg;
    EXPECT_EQ(out.find("C_0002"), std::string::npos) << arg;
  }
}

TEST_F(SynopticPageTest, RefreshAnswerEndsWithWVDOk) {
  const std::string out = Ask(syn, 6);
  EXPECT_NE(out.find("parent.WVDOk();"), std::string::npos) << out;
  EXPECT_NE(out.find("<span  id=\"C_00020001\""), std::string::npos) << out;
  EXPECT_EQ(out.find("LIBJS-492168"), std::string::npos) << out;  // no feature script
}

TEST_F(SynopticPageTest, ClickOnTheItemActor) {
  // The key splits into 0003, the kind handed to Clicked, and 0002, the number of the actor, here
  // C1.
  const std::string out = Ask(syn, 7, "ITEM=C_00030002&");
  ASSERT_EQ(clicker->kinds.size(), 1u);
  EXPECT_EQ(clicker->kinds[0], 3);
  EXPECT_NE(out.find("window.clicked=1;"), std::string::npos) << out;
  EXPECT_NE(out.find("id=\"C_00020002\""), std::string::npos) << out;  // the view layer
  // No actor 9; an ITEM that is no field key.
  for (std::string_view q : {"ITEM=C_00030009&", "ITEM=C_3&"}) {
    const std::string other = Ask(syn, 7, q);
    // The count stays at 1 from the first click, and the view layer is still answered for a key
    // that finds no actor.
    EXPECT_EQ(clicker->kinds.size(), 1u) << q;
    EXPECT_NE(other.find("id=\"C_00020002\""), std::string::npos) << q;
  }
}

TEST_F(SynopticPageTest, ClickOfASessionNeedsItsToken) {
  page->SessionId = 1234567890;  // a session without the token in the query
  // The same request as in the click test, so the session alone explains why no click arrives.
  Ask(syn, 7, "ITEM=C_00030002&");
  EXPECT_TRUE(clicker->kinds.empty());
}

TEST_F(SynopticPageTest, ViewersAndTheirArguments) {
  page->UserLevel = 2;
  EXPECT_EQ(Ask(syn, 5), kNotAllowed);  // no group shared
  page->UserLevel = 3;
  // Level 3 sees the editor arguments as the editor's (nothing here)...
  EXPECT_EQ(Ask(syn, 8).find("IFRAME"), std::string::npos);
}

TEST_F(SynopticPageTest, PostedValueReachesTheInputsVariable) {
  page->CanEdit = true;
  Ask(syn, 5, {}, "C_00030001=typed&");
  EXPECT_EQ(text->AsText(), "typed");
  // CanEdit stays true, so the refusal comes from the levels: the variable now asks for 4 and the
  // user has 3.
  text->SetEditLevel(4);
  page->UserLevel = 3;
  Ask(syn, 5, {}, "C_00030001=other&");
  EXPECT_EQ(text->AsText(), "typed");
}

TEST_F(SynopticPageTest, KillByAPlainGetFreesNothing) {
  Ask(syn, 0, "KILL=:brix.Folder1.Number&");
  // Comparing pointers shows that the very same node is still there, not a new one under the old
  // name.
  EXPECT_EQ(folder->ChildByName("Number"), number);
  Ask(syn, 5, "KILL=:brix.SYN.SYN_1.I1&");
  EXPECT_EQ(syn->ChildByName("I1"), input);
}

TEST_F(SynopticPageTest, FolderAddsAndDuplicatesPages) {
  // SYN_1 is taken by the fixture, so the added page becomes SYN_2, with its identity, size and
  // visibility already filled in.
  Ask(folder_syn, 0, {}, "BP_13=1&");
  auto* added = NodCast<TNodSynoptique>(folder_syn->ChildByName("SYN_2"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Identity(), "SYN_2");
  EXPECT_EQ(added->WorkWidth(), 800);
  EXPECT_EQ(added->WorkHeight(), 500);
  EXPECT_TRUE(added->AsBoolean());
  // An identity that differs from the node name shows that the copy's "Plan+" comes from the
  // identity, not from SYN_2.
  added->SetChildText(kSynPropIdentity, "Plan");
  // Argument 5 of the folder duplicates the page named by its web path; the copy gets the next
  // number, SYN_3.
  Ask(folder_syn, 5, "ITEM=" + added->WebPath() + "&");
  auto* copy = NodCast<TNodSynoptique>(folder_syn->ChildByName("SYN_3"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Identity(), "Plan+");
  // Deleting by a link does nothing.
  Ask(folder_syn, 3, "ITEM=" + copy->WebPath() + "&");
  EXPECT_EQ(folder_syn->ChildByName("SYN_3"), copy);
  const std::string list = Ask(folder_syn, 0);
  EXPECT_NE(list.find("Plan+"), std::string::npos) << list;
}

TEST_F(SynopticPageTest, PageSelectorListsVisiblePages) {
  TNod* hidden = folder_syn->AddChild(TNodSynoptique::StaticClass(), "SYN_9", true);
  hidden->SetBoolean(false);
  TNod* choice = folder2->AddChild(TNodVarString::StaticClass(), "Choice", true);
  ClearOut();
  // With nothing chosen yet, the empty option is the selected one, and the hidden SYN_9 is left
  // out of the list.
  HtmlSynopticSelect(*page, choice, true);
  std::string out = Out();
  EXPECT_NE(out.find("<option value=\"\" selected>---</option>"), std::string::npos) << out;
  EXPECT_NE(out.find(":brix.SYN.SYN_1"), std::string::npos);
  EXPECT_EQ(out.find("SYN_9"), std::string::npos);
  choice->SetText(syn->FullPath());
  page->CanEdit = false;
  ClearOut();
  HtmlSynopticSelect(*page, choice, true);
  // Without the right to edit there is no select: the stored path :brix.SYN.SYN_1 is shown as the
  // bare name.
  EXPECT_EQ(Out(), "SYN_1");
}

}  // namespace

// A synoptic page from outside, with curl against the station program: the
// view layer shows a text actor and an input actor bound to one variable; a
// value posted through the input (with the session's token) reaches the
// variable, which the text actor and the refresh answer then show; a post
// without the token and a delete by a plain GET change nothing.
#include <gtest/gtest.h>

#include <string>

#include "saved_tree_edit.h"
#include "station_process.h"
#include "synoptics/actors/actor_text.h"
#include "synoptics/pages/synoptic_page.h"

namespace {

using namespace station_system;

class SynopticSystem : public TSharedStationHttpTest<SynopticSystem> {
 public:
  static constexpr std::string_view kIdentity = "SYNTEST";
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* brix = root.FindByPath(":brix");
      TNod* folder = root.FindByPath(":brix.SYN");
      if (brix == nullptr || folder == nullptr) return false;
      TNod* pub = brix->AddChild(TNodFolder::StaticClass(), "PUB", true);
      TNod* label = pub->AddChild(TNodVarString::StaticClass(), "Label", true);
      label->SetText("Start");
      TNod* syn = folder->AddChild(TNodSynoptique::StaticClass(), "SYN_1", true);
      if (syn == nullptr) return false;
      syn->SetChildLong(kSynPropRefresh, 1);
      TNod* text = syn->AddChild(TNodWebActStatic::StaticClass(), "T1", true);
      TNod* input = syn->AddChild(TNodWebActInput::StaticClass(), "I1", true);
      if (text == nullptr || input == nullptr) return false;
      for (TNod* actor : {text, input})
        actor->PropertyNode(14)->PropertyNode(1)->SetText(label->FullPath());
      input->SetChildLong(6, 60);  // below the text
      return true;
    });
  }
};

TEST_F(SynopticSystem, AValuePostedThroughTheInputReachesTheVariable) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string layer = Url(prefix + "/brix/SYN/SYN_1-5");
  std::string page = Curl(layer);
  ASSERT_NE(page.find("<font  id=\"C_00030001\" name=\"C_00030001\">Start</font>"),
            std::string::npos)
      << page.substr(0, 4000);
  EXPECT_NE(page.find("<input id=\"C_00030002\" name=\"C_00030002\" type=\"text\""),
            std::string::npos);
  EXPECT_NE(page.find("gWVDynTime=4;"), std::string::npos);
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty());

  // Without the token the body is dropped.
  page = Curl("-d 'C_00030002=Forged' " + layer);
  EXPECT_NE(page.find(">Start</font>"), std::string::npos);

  page = Curl("-d 'C_00030002=Hello%20there&VTOK=" + token + "' " + layer);
  EXPECT_NE(page.find(">Hello&nbsp;there</font>"), std::string::npos) << page.substr(0, 4000);
  const std::string refresh = Curl(Url(prefix + "/brix/SYN/SYN_1-6"));
  EXPECT_NE(refresh.find("\"Hello there\".split"), std::string::npos) << refresh.substr(0, 4000);
  EXPECT_NE(refresh.find("parent.WVDOk();"), std::string::npos);
}

TEST_F(SynopticSystem, DeleteByAPlainGetIsRefused) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  Curl(Url(prefix + "/brix/SYN/SYN_1-5?KILL=:brix.SYN.SYN_1.T1"));
  const std::string page = Curl(Url(prefix + "/brix/SYN/SYN_1-5"));
  EXPECT_NE(page.find("id=\"C_00030001\""), std::string::npos) << page.substr(0, 3000);
}

TEST_F(SynopticSystem, TheFolderListsThePage) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string list = Curl(Url(prefix + "/brix/SYN"));
  EXPECT_NE(list.find("/brix/SYN/SYN_1"), std::string::npos) << list.substr(0, 4000);
  // The first page from the menu's entry (argument 4).
  const std::string first = Curl(Url(prefix + "/brix/SYN-4"));
  EXPECT_NE(first.find("/brix/SYN/SYN_1-5"), std::string::npos) << first.substr(0, 3000);
}

}  // namespace

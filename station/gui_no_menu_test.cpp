// The GUI's main frame without a menu, on the assembled station: it opens
// the resource the ITEM names, else the first resource of the resources
// folder, in the choice frame. The GUI sits below the resources and finds
// them through the groups' interface (the folder the resources installed,
// the resource class by its persistent id).
#include <gtest/gtest.h>

#include <string>

#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "station/station_test_fixture.h"
#include "station/station_tree.h"
#include "web/gui/gui_node.h"
#include "web/server/session_test_tree.h"

namespace {

class GUINoMenuTest : public session_test::DispatchFixture<station_test::StationFixture> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    root = BuildStationTree();
    ASSERT_NE(root, nullptr);
    OpenSessions("Viewer", 3);
  }
  std::string NoMenuMain(std::string_view query) {
    Dispatch(admin, kHttpGet, "/brix/GUI-1536", query, {});
    return answer;
  }
};

TEST_F(GUINoMenuTest, OpensTheNamedResourceElseTheFirst) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  ASSERT_NE(folder, nullptr);
  // No resource: nothing is opened.
  EXPECT_EQ(NoMenuMain("").find("setUrl"), std::string::npos);

  TNod* first = folder->CreateRessource(TNodRess::StaticClass(), nullptr);
  TNod* second = folder->CreateRessource(TNodRess::StaticClass(), nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  struct Case {
    std::string query;
    const char* opened;
  };
  for (const Case& c : {Case{"", "R00001"}, Case{"ITEM=" + second->WebPath(), "R00002"},
                        Case{"ITEM=" + first->WebPath(), "R00001"},
                        // Not a resource: the first one.
                        Case{"ITEM=" + folder->WebPath(), "R00001"}}) {
    const std::string out = NoMenuMain(c.query);
    const size_t at = out.find("VUMO.H.setUrl(WAbsMainFrame().WChoice,\"/VSID");
    ASSERT_NE(at, std::string::npos) << c.query;
    EXPECT_NE(out.find(std::string("?ITEM=%2Fbrix%2FRESS%2F") + c.opened + "\\x26\");", at),
              std::string::npos)
        << c.query;
  }
}

}  // namespace

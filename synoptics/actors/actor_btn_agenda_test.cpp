// The agenda button: its defaults, the URL it makes of its selection (and
// keeps whatever is written into it), its click and its property page.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/number_text.h"
#include "synoptics/actors/actor_btn_agenda.h"
#include "synoptics/actors/actor_ids.h"
#include "web/controls/actor_controls.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/page_test_support.h"

namespace {

// Each test gets a fresh button under a synoptic folder, with the default actor control installed
// for the time of the test. The control is global state, so TearDown clears it before the page
// fixture is taken down.
class AgendaButtonTest : public page_test::PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    InstallDefaultActorControl();
    syn = brix->AddChild(TNodFolder::StaticClass(), "SYN_1", true);
    button = NodCast<TNodWebActBtnAgenda>(syn->AddChild(TNodWebActBtnAgenda::StaticClass(), "A1", true));
    ASSERT_NE(button, nullptr);
    button->SetIndex(1);
  }
  void TearDown() override {
    SetDefaultActorControl(nullptr);
    PageFixture::TearDown();
  }
  // Writes the selection as texts, the type in property 25 and the node's path in 26. Nothing is
  // drawn here, so a test that reads the URL made for drawing must call Rendered afterwards.
  void Select(std::string_view type, std::string_view path) {
    button->SetChildText(25, type);
    button->SetChildText(26, path);
  }
  // The buffer is emptied first, so that the text returned holds this drawing alone.
  std::string Rendered() {
    ClearOut();
    button->RenderDiv(*page, kActModeView, TWebStyleRec{});
    return Out();
  }

  TNod* syn = nullptr;
  TNodWebActBtnAgenda* button = nullptr;
};

TEST_F(AgendaButtonTest, DefaultsOpenTheWholeAgendaInANewWindow) {
  EXPECT_EQ(button->ClassID(), 571);
  EXPECT_EQ(button->Frame(), "_blank");
  EXPECT_EQ(button->Width(), 90);
  EXPECT_EQ(button->PropertyNode(14)->AsText(), "Agenda");
  EXPECT_EQ(button->PropertyNode(17)->AsText(), "");
  EXPECT_EQ(button->PropertyNode(20)->AsText(), "600");
  EXPECT_EQ(button->PropertyNode(21)->AsText(), "800");
  // This is read before the first drawing and still shows the calendar form. After Rendered below,
  // the click opens the plain "/brix/RIA/Agenda", so the order of these checks matters.
  EXPECT_EQ(button->URL(), "/brix/RIA/Agenda?#/calendar/week?");
  EXPECT_NE(button->Hidden() & kActHideStates, 0);
  const std::string out = Rendered();
  EXPECT_NE(out.find(">Agenda</button>"), std::string::npos) << out;
  EXPECT_EQ(out.find("<img"), std::string::npos) << out;
  EXPECT_EQ(button->Clicked(*page, kActElemContent),
            "window.open('/brix/RIA/Agenda','Frame','height=600,width=800,toolbar=No');");
}

// A single resource gives its id twice, as filter and as resource; a folder or a set gives the
// filter only. Type 0 ignores a valid path, and so does the out-of-range type -1.
TEST_F(AgendaButtonTest, TheSelectionFiltersTheAgenda) {
  const std::string id = IntToText(number->NodId());
  const std::string folder_id = IntToText(folder->NodId());
  const struct {
    const char* type;
    std::string path;
    std::string url;
  } cases[] = {
      {"0", number->FullPath(), "/brix/RIA/Agenda"},
      {"1", number->FullPath(), "/brix/RIA/Agenda?resourceFilter=" + id + "&resourceId=" + id},
      {"2", folder->FullPath(), "/brix/RIA/Agenda?resourceFilter=" + folder_id},
      {"3", folder->FullPath(), "/brix/RIA/Agenda?resourceFilter=" + folder_id},
      // A selection that names nothing opens every agenda.
      {"1", ":brix.Nowhere", "/brix/RIA/Agenda"},
      {"1", "", "/brix/RIA/Agenda"},
      {"-1", number->FullPath(), "/brix/RIA/Agenda"},
  };
  for (const auto& c : cases) {
    Select(c.type, c.path);
    EXPECT_EQ(button->SelectionURL(), c.url) << c.type << " " << c.path;
    // Drawing stores the selection's URL in the button. Clicked builds its script from that stored
    // URL, so both checks below depend on this call.
    Rendered();
    EXPECT_EQ(button->URL(), c.url);
    EXPECT_EQ(button->Clicked(*page, kActElemContent),
              "window.open('" + c.url + "','Frame','height=600,width=800,toolbar=No');");
  }
}

// Nothing is drawn here: the written text is already gone when the property is read back. The
// calendar form carries the selected path as it was written, not the node's id.
TEST_F(AgendaButtonTest, AWrittenURLIsReplacedByTheSelections) {
  button->SetChildText(18, "javascript:alert(1)");
  EXPECT_EQ(button->URL(), "/brix/RIA/Agenda?#/calendar/week?");
  Select("1", ":brix.Folder1.Number");
  button->SetChildText(18, "http://elsewhere/");
  EXPECT_EQ(button->URL(), "/brix/RIA/Agenda?#/calendar/week?r=:brix.Folder1.Number");
}

TEST_F(AgendaButtonTest, PropertyPageOffersTheSelectionAndNotTheButtonsOwnRows) {
  // The node picker's label by selection type; none for 0.
  const char* labels[] = {nullptr, ">Ressource<", ">Resource folder<", ">Set<"};
  for (int type = 0; type < 4; ++type) {
    Select(std::to_string(type), "");
    ClearOut();
    button->EditRows(*page);
    std::string out = Out();
    // Hard spaces become plain ones so that the labels can be searched as ordinary text. The loop
    // ends because the replacement never forms a new "&nbsp;".
    for (size_t at; (at = out.find("&nbsp;")) != std::string::npos;) out.replace(at, 6, " ");
    EXPECT_NE(out.find("Basic selection"), std::string::npos) << out;
    EXPECT_NE(out.find("<select name=\"" + button->PropertyNode(25)->FullPath() + "\""),
              std::string::npos);
    EXPECT_NE(out.find("value=\"" + std::to_string(type) + "\" selected"), std::string::npos);
    EXPECT_NE(out.find(">All agendas<"), std::string::npos);
    EXPECT_NE(out.find(">The agendas of a set<"), std::string::npos);
    for (const char* gone : {"Action type", "URL destination", "Display the Toolbar"})
      EXPECT_EQ(out.find(gone), std::string::npos) << gone;
    // Starts at 1 because the label for type 0 is null. Each type must show its own label and
    // neither of the other two.
    for (int other = 1; other < 4; ++other)
      EXPECT_EQ(out.find(labels[other]) != std::string::npos, other == type)
          << type << " " << labels[other];
    // The picker for the node appears only when the type needs a node, thus for 1 to 3.
    EXPECT_EQ(out.find("SelectValue") != std::string::npos, type != 0);
  }
}

}  // namespace

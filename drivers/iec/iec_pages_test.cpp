// The IEC pages through the HTTP dispatcher with real sessions: the meter
// site's list of values (a check box per value, posted by an installer with
// the token; select and unselect all, both asking first), its bigger-window
// button, and the 104 range's period choices and overlap warning.
#include <gtest/gtest.h>

#include <string>

#include "drivers/iec/iec102_site.h"
#include "drivers/iec/iec104_range.h"
#include "drivers/iec/iec104_site.h"
#include "drivers/iec/iec_ids.h"
#include "drivers/iec/iec_registry.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/points/points_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Drives the IEC pages as a browser would: a fixture builds a tree with one meter site and one 104
// site with a range, and the tests fetch or post a page section as admin or viewer. Each request
// leaves its HTML in the shared answer text, which the checks then search, so a check refers to
// the latest request only. Posts are checked twice over, in the node's state and in the page that
// comes back. The connection test alone skips HTTP and has the protocol class write its rows
// straight into a buffer.
constexpr int32_t kSecParameters = 13;
constexpr int32_t kSecVariables = 14;
// The command codes must match those the meter's page handles, because the tests post them as
// button names made with ButtonKey.
constexpr int kCmdSelectAll = 33;
constexpr int kCmdUnselectAll = 34;
constexpr int kCmdPublish = 35;

// The tree under test, kept apart from the page helpers so that RessPagesFixture can wrap it with
// its users and requests.
class IecTree : public ress_test::RessFixture {
 protected:
  // Classes are registered first, since the base set-up and the nodes created after it depend on
  // them. Missing ids are assigned once all nodes are in place, because pages and window names are
  // built from them.
  void SetUp() override {
    RegisterResourcesPointsClasses();
    RegisterIecClasses();
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    meter = NodCast<TNodRessIESiteIEC102>(
        folder->CreateRessource(TNodRessIESiteIEC102::StaticClass(), nullptr));
    site = NodCast<TNodRessIESiteIEC104>(
        folder->CreateRessource(TNodRessIESiteIEC104::StaticClass(), nullptr));
    range = AddRange(100);
    root->AssignMissingIDs();
    Pass(100);
  }
  // Makes a range of kind 1 with 8 addresses from the given one, so AddRange(100) covers 100 to
  // 107. The fixed count is what makes the later range at 104 overlap.
  TNodRessIEC104AddRange* AddRange(int32_t ioa) {
    auto* r = NodCast<TNodRessIEC104AddRange>(
        folder->CreateRessource(TNodRessIEC104AddRange::StaticClass(), site));
    r->SetKind(1);
    r->SetFirstIoa(ioa);
    r->SetCount(8);
    return r;
  }

  TNodRessIESiteIEC102* meter = nullptr;
  TNodRessIESiteIEC104* site = nullptr;
  TNodRessIEC104AddRange* range = nullptr;
};

class IecPages : public ress_test::RessPagesFixture<IecTree> {
 protected:
  // The check box of value n as the page writes it ("1" ticked or not).
  bool Ticked(int n) const {
    // The name is searched together with value "1" because the page also writes a twin input of
    // the same name with value "0". The search for " checked" stops at the end of this tag, so a
    // neighbouring box can't be mistaken for it. A box that is not on the page also gives false.
    const std::string name = "name=\"" + Iec102ChoiceKey(n) + "\" value=\"1\"";
    const size_t at = answer.find(name);
    if (at == std::string::npos) return false;
    const size_t end = answer.find('>', at);
    return answer.substr(at, end - at).find(" checked") != std::string::npos;
  }
  // A click on a check box: every box comes with the command.
  std::string Boxes(const std::string& profil) const {
    // The publish command comes first with an empty value, then one pair per value. The profile
    // needs at least kIec102Values characters, as each one is indexed.
    std::string body = THTMLBuffer::ButtonKey(kCmdPublish) + "=";
    for (int n = 0; n < kIec102Values; ++n)
      body += "&" + Iec102ChoiceKey(n) + "=" + (profil[size_t(n)] == '1' ? "1" : "0");
    return body;
  }
};

// Value 7 is unpublished beforehand so that the list has to show both states; with all boxes
// ticked, a page that ticks blindly would pass.
TEST_F(IecPages, TheMeterListsEveryValueWithACheckBoxForInstallers) {
  meter->Publish(7, false);
  Get(admin, meter, kSecVariables);
  EXPECT_TRUE(HasText(kTextIec102VariableList)) << answer;
  for (int n = 0; n < kIec102Values; ++n) {
    // Browsers leave unticked boxes out of a form, so the "0" twin is what lets unticking a value
    // reach the server.
    EXPECT_TRUE(Has("name=\"" + Iec102ChoiceKey(n) + "\" value=\"0\"")) << n << " its twin";
    EXPECT_EQ(Ticked(n), n != 7) << n;
    EXPECT_TRUE(HasText(Iec102ValueInfo(n).Text)) << n;
  }
  // Nine groups, nine rows of at most four boxes of 210 pixels.
  EXPECT_EQ(Count("width:210px;"), size_t(kIec102Values));
  // Both buttons ask first.
  EXPECT_TRUE(Has(std::string(GetLangText(kTextIec102AskSelectAll)) + " ?")) << answer;
  EXPECT_TRUE(Has(std::string(GetLangText(kTextIec102AskUnselectAll)) + " ?"));
  Get(viewer, meter, kSecVariables);
  EXPECT_FALSE(Has(Iec102ChoiceKey(0)));
}

// Three posts carry the same boxes and differ only in user and token, so each refusal has a single
// cause: first the viewer's rights, with a valid token, then the missing token. Only the third may
// change the profile.
TEST_F(IecPages, PostedBoxesPublishAndUnpublishValues) {
  // kW_Total and the three voltages only.
  std::string profil(kIec102Values, '0');
  for (int n : {7, 10, 11, 12}) profil[size_t(n)] = '1';
  Post(viewer, meter, kSecVariables, WithToken(viewer, Boxes(profil)));
  EXPECT_EQ(meter->ProfilChoice(), std::string(kIec102Values, '1')) << "a viewer changes nothing";
  Post(admin, meter, kSecVariables, Boxes(profil));
  EXPECT_EQ(meter->ProfilChoice(), std::string(kIec102Values, '1')) << "nor a post without token";
  Post(admin, meter, kSecVariables, WithToken(admin, Boxes(profil)));
  EXPECT_EQ(meter->ProfilChoice(), profil);
  // The profile text and the property nodes must agree: a value that is switched off loses its
  // node, and one that is on has it.
  for (int n = 0; n < kIec102Values; ++n)
    EXPECT_EQ(meter->PropertyNode(kIec102SitePropValueFirst + n) != nullptr, profil[size_t(n)] == '1')
        << n;
  // The page shows the list again, as posted.
  EXPECT_TRUE(Ticked(7));
  EXPECT_FALSE(Ticked(0));
  // Any value other than "0" publishes; a box not posted stays as it is.
  Post(admin, meter, kSecVariables,
       WithToken(admin, THTMLBuffer::ButtonKey(kCmdPublish) + "=&" + Iec102ChoiceKey(0) +
                            "=on&" + Iec102ChoiceKey(7) + "=0"));
  // Before this post values 7, 10, 11 and 12 were on. It turns 0 on and 7 off and leaves the rest
  // unposted, so 0, 10, 11 and 12 remain, which gives 1000000000111.
  EXPECT_EQ(meter->ProfilChoice().substr(0, 13), "1000000000111");
  EXPECT_NE(meter->PropertyNode(kIec102SitePropValueFirst), nullptr);
  EXPECT_EQ(meter->PropertyNode(kIec102SitePropValueFirst + 7), nullptr);
  // Boxes without their command are not applied.
  Post(admin, meter, kSecVariables, WithToken(admin, Iec102ChoiceKey(1) + "=1"));
  EXPECT_EQ(meter->ProfilChoice()[1], '0');
}

// Unselecting comes first because a new meter publishes every value; selecting first would change
// nothing and prove nothing.
TEST_F(IecPages, SelectAndUnselectAllTakeEveryValue) {
  Post(admin, meter, kSecVariables,
       WithToken(admin, THTMLBuffer::ButtonKey(kCmdUnselectAll) + "="));
  EXPECT_EQ(meter->ProfilChoice(), std::string(kIec102Values, '0'));
  for (int n = 0; n < kIec102Values; ++n)
    EXPECT_EQ(meter->PropertyNode(kIec102SitePropValueFirst + n), nullptr) << n;
  EXPECT_FALSE(Ticked(0)) << "the list is shown again";
  Post(admin, meter, kSecVariables, WithToken(admin, THTMLBuffer::ButtonKey(kCmdSelectAll) + "="));
  EXPECT_EQ(meter->ProfilChoice(), std::string(kIec102Values, '1'));
  EXPECT_NE(meter->PropertyNode(kIec102SitePropValueFirst + 27), nullptr);
  EXPECT_TRUE(Ticked(27));
}

TEST_F(IecPages, TheMeterOpensItsPageInABiggerWindow) {
  for (int32_t section : {10, kSecParameters, kSecVariables}) {
    Get(admin, meter, section);
    // The window name carries the meter's node id. From there the test steps back to the nearest
    // onclick and reads up to the end of the tag, so the address and size are checked within this
    // button's script.
    const size_t at = answer.find("frSCH" + IntToText(meter->NodId()));
    ASSERT_NE(at, std::string::npos) << section << answer;
    // The window's script: the site's page of that section, 950 x 600.
    const size_t begin = answer.rfind("onclick=", at);
    const std::string script = answer.substr(begin, answer.find('>', at) - begin);
    EXPECT_NE(script.find(meter->WebPath() + "-" + IntToText(section)), std::string::npos)
        << script;
    EXPECT_NE(script.find("950"), std::string::npos) << script;
    EXPECT_NE(script.find("600"), std::string::npos) << script;
  }
}

// A master 102 connection's rows: the reply time-out first, in the
// station's language, then the frame settings.
TEST_F(IecPages, TheMeterConnectionLabelsItsReplyTimeOutInEitherLanguage) {
  auto* cnx = NodCast<TNodConnexionTCP>(root->AddChild(TNodConnexionTCP::StaticClass(), "M102", true));
  ASSERT_NE(cnx, nullptr);
  // The protocol and the master mode have to be set before the rows are written, since the reply
  // time-out row is expected for a master.
  cnx->Setup(false, 2, ":", "", "", kProtocolIec102, kCnxModeCustomer);
  cnx->SetChildLong(kCnxPropProtocolMode, kProtocolModeMaster);
  struct TCase {
    uint8_t Lang;
    std::string Label;
  };
  // The texts are in Latin-1, where \xE9 is an accented e. The literal is split after it because a
  // hex escape takes in all hex digits that follow, and the b of "but" is one.
  const TCase cases[] = {
      {kLangFrench, "Attente&nbsp;max.&nbsp;d\xE9" "but&nbsp;de&nbsp;r\xE9" "ponse&nbsp;(s)"},
      {kLangEnglish, "Max.&nbsp;waiting.&nbsp;beginning&nbsp;of&nbsp;answer&nbsp;(S)"},
  };
  for (const TCase& c : cases) {
    SetLanguage(c.Lang);
    THTMLBuffer rows;
    rows.PageNode = cnx;
    ProtocolClass(kProtocolIec102).OptionText(cnx, rows);
    const std::string text(rows.View());
    std::string next;
    // The rows are written with non-breaking spaces, so the dictionary text is converted the same
    // way before it is searched.
    for (char ch : GetLangText(kTextIec102LabelSizeLinkAdr)) next += ch == ' ' ? "&nbsp;" : std::string(1, ch);
    const size_t wait = text.find(c.Label);
    ASSERT_NE(wait, std::string::npos) << text;
    EXPECT_LT(wait, text.find(next)) << text;
  }
  // The language outlives this test, so French is put back for those that run after it and expect
  // French captions.
  SetLanguage(kLangFrench);
}

// Reads the options of the period list one by one, then adds a second range and expects the
// overlap warning that was absent before.
TEST_F(IecPages, TheRangeOffersThePeriodTableAndWarnsOfOverlaps) {
  Get(admin, range, kSecParameters);
  const size_t at = answer.find(range->PropertyNode(kIec104RangePropTopPeriod)->FullPath());
  ASSERT_NE(at, std::string::npos) << answer;
  const std::string select = answer.substr(at, answer.find("</select>", at) - at);
  struct Case {
    int index;
    const char* caption;
  };
  for (const Case& c : {Case{0, "---"}, Case{6, "30&nbsp;Secondes"}, Case{7, "1&nbsp;Minute"},
                        Case{12, "30&nbsp;Minutes"}, Case{13, "1&nbsp;Heure"},
                        Case{19, "1&nbsp;Jour"}, Case{20, "2&nbsp;Jours"},
                        Case{21, "1&nbsp;Semaine"}}) {
    // The closing quote belongs to the search: without it, index 1 or 2 would also match 12, 13 or
    // 20.
    const std::string option = "value=\"" + IntToText(c.index) + "\"";
    const size_t o = select.find(option);
    ASSERT_NE(o, std::string::npos) << c.index << select;
    const size_t text = select.find('>', o) + 1;
    const std::string caption = select.substr(text, select.find('<', text) - text);
    EXPECT_TRUE(caption == c.caption || caption == [&] {
      std::string plain(c.caption);
      for (size_t p; (p = plain.find("&nbsp;")) != std::string::npos;) plain.replace(p, 6, " ");
      return plain;
    }()) << c.index << ": " << caption;
  }
  EXPECT_EQ(select.find("value=\"5\""), std::string::npos) << "index 6 and above only";
  EXPECT_FALSE(HasText(kTextIec104Overlap));
  // This range covers 104 to 111 and the first one 100 to 107, so they share 104 to 107.
  AddRange(104);
  Pass(100);
  Get(admin, range, kSecParameters);
  EXPECT_TRUE(HasText(kTextIec104Overlap)) << answer;
  EXPECT_TRUE(Has("22008")) << "the warning picture";
}

}  // namespace

// The pages of a remote unit and of its shared points through the HTTP
// dispatcher with real sessions: the unit's requests are taken only from an
// installer's tokened post and reach the unit's next exchange, the
// parameters tab is the installers', the point's remote-control rows follow
// the command state, and a command prepared on a digital point leaves with
// the next reply; every caption in both languages.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_test_fixture.h"
#include "resources/pages/ress_pages_test_support.h"
#include "services/vep/vdc_nodes.h"
#include "services/vep/vep_point_nodes.h"
#include "services/vep/vep_test_support.h"
#include "services/vep/vep_texts.h"
#include "services/vep/vep_unit_nodes.h"
#include "tree/users/user.h"
#include "web/gui/gui_menu.h"
#include "web/gui/gui_node.h"
#include "web/toolkit/html_buffer.h"

namespace {

using vep_test::BirthArg;
using vep_test::Record;

constexpr uint32_t kVid = 0x00A1B2C3;
constexpr int32_t kSecStatus = 10;
constexpr int32_t kSecParameters = 13;
constexpr uint32_t kCommandable = 1u << 24;

class VepUnitTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterVdcNodeClasses();
    RegisterVepUnitNodeClasses();
    RegisterVepPointNodeClasses();
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    server = NodCast<TNodVDC_Server>(brix->AddChild(TNodVDC_Server::StaticClass(), "VDCServer", true));
    ASSERT_NE(server, nullptr);
    server->SetBoolean(true);
    Pass(200);
    ASSERT_TRUE(Exchange(Record("P", "PTPAR", "", "Relay|" + std::to_string(1 | kCommandable) + "|S1",
                                "Pump\r\r\r\r0\r") +
                         Record("V", "PTVAL", "", "Relay|S1|", "0\t0\t")));
    unit = TNodRessVEPFolder::Station()->FindUnit(kVid);
    ASSERT_NE(unit, nullptr);
    root->AssignMissingIDs();
    Seconds(1);
    for (TNod* n = unit->FirstChild(); n != nullptr; n = n->NextSibling()) {
      if (n->GetName().View() == "Relay") relay = NodCast<TNodRessPTS>(n);
    }
    ASSERT_NE(relay, nullptr);
  }

  // One exchange of the unit: its VID and the records; the reply kept.
  bool Exchange(const std::string& records = {}) {
    TBuffer out;
    const bool sent = server->Server().Serve(
        Record("ID1", "VID", "20261227120000|", BirthArg(kVid), "SoftName=Unit\tSoftVersion=2.1\t") +
            records,
        uint32_t(UptimeSecs()), UTCNow(), out);
    reply = std::string(out.View());
    return sent;
  }

  TNodVDC_Server* server = nullptr;
  TNodRessVEPUTL* unit = nullptr;
  TNodRessPTS* relay = nullptr;
  std::string reply;
};

class VepUnitPages : public ress_test::RessPagesFixture<VepUnitTree> {
 protected:
  // The caption as a page writes it: blanks unbroken, quotes escaped.
  bool HasCaption(uint32_t id) const {
    std::string text;
    for (char c : GetLangText(id)) {
      text += c == ' ' ? std::string("&nbsp;") : c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    return Has(text) || HasText(id);
  }
};

std::string Path(TNod* node, int32_t section) {
  return node->WebPath() + "-" + std::to_string(section);
}

TEST_F(VepUnitPages, TheUnitsRequestsTakeOnlyAnInstallersTokenedPost) {
  struct Case {
    uint8_t button;
    std::function<bool(TVepUnit&)> applied;
  } cases[] = {
      {33, [](TVepUnit& u) { return u.RebuildAsked; }},
      {40, [](TVepUnit& u) { return u.SaveParAsked; }},
      {34, [](TVepUnit& u) { return u.Upload.State() == kVepTransferAsked; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.button));
    ExpectOnlyTokenedPostApplies(Path(unit, kSecParameters), THTMLBuffer::ButtonKey(c.button) + "=",
                                 [&] { return c.applied(unit->Unit()); });
  }
  // Told to the unit at its next exchange: the rebuild first (10).
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(reply.rfind("\r<VEP CMD=\"VID\" ID=\"ID1\" ST=\"10|", 0), 0u) << reply;
  ASSERT_TRUE(Exchange());
  EXPECT_NE(reply.find("ARG=\"|PF|PARAM|\""), std::string::npos) << reply;
}

TEST_F(VepUnitPages, AFileOfferedOnThePageIsTheOneTheUnitIsToldToFetch) {
  SetText(unit, kUtlPropGFileName, "Offer.bin");
  ExpectOnlyTokenedPostApplies(Path(unit, kSecParameters), THTMLBuffer::ButtonKey(37) + "=",
                               [&] { return unit->Unit().Offer.State() == kVepTransferAsked; });
  ASSERT_TRUE(Exchange());
  EXPECT_NE(reply.find("ARG=\"|GF|Offer.bin|\""), std::string::npos) << reply;
  // The wink box of the same tab.
  Post(admin, unit, kSecParameters, WithToken(admin, "VEPWINK=1"));
  EXPECT_TRUE(unit->Unit().Wink);
  Post(viewer, unit, kSecParameters, WithToken(viewer, "VEPWINK=0"));
  EXPECT_TRUE(unit->Unit().Wink);
  Post(admin, unit, kSecParameters, WithToken(admin, "VEPWINK=0"));
  EXPECT_FALSE(unit->Unit().Wink);
}

TEST_F(VepUnitPages, TheUnitsPagesSpeakBothLanguages) {
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(admin, unit, kSecStatus);
    for (uint32_t id : {kTextUtlLastExchange, kTextUtlExchangeCount, kTextUtlSoftName,
                        kTextUtlSoftVersion, kTextUtlNextCall}) {
      EXPECT_TRUE(HasCaption(id)) << lang << " " << id;
    }
    EXPECT_TRUE(Has("2.1"));
    Get(admin, unit, kSecParameters);
    for (uint32_t id : {kTextUtlVID, kTextUtlWDDelay, kTextUtlWink, kTextUtlSavePar, kTextUtlRebuild,
                        kTextUtlFetchPar, kTextUtlFileToSend}) {
      EXPECT_TRUE(HasCaption(id)) << lang << " " << id;
    }
    EXPECT_TRUE(Has("'BP_33'")) << answer;
  }
  SetLanguage(kLangFrench);
  // The parameters are the installers': a viewer sees no request button.
  Get(viewer, unit, kSecParameters);
  EXPECT_FALSE(Has("'BP_33'"));
}

TEST_F(VepUnitPages, ACommandPreparedOnADigitalPointReachesTheUnit) {
  Get(admin, relay, kSecStatus);
  EXPECT_TRUE(HasText(kTextPtsRemoteControl)) << answer;
  EXPECT_TRUE(HasText(kTextPtsValueToSend));
  EXPECT_TRUE(Has("'BP_38'"));
  EXPECT_TRUE(HasText(kTextPtsCmdNone));
  const std::string field = relay->PropertyNode(43)->FullPath();
  // Only a tokened post of who may command the point releases it.
  ExpectOnlyTokenedPostApplies(Path(relay, kSecStatus),
                               field + "=1&" + THTMLBuffer::ButtonKey(38) + "=",
                               [&] { return relay->Point()->CmdState() == kPtsCmdWaiting; });
  Get(admin, relay, kSecStatus);
  EXPECT_TRUE(HasCaption(kTextPtsCmdNone + 2 * kTextPtsCmdStep)) << answer;  // waiting
  EXPECT_TRUE(Has("'BP_39'"));
  const std::string key = relay->Point()->CmdKey();
  ASSERT_TRUE(Exchange(Record("V", "PTVAL", "", "Relay|S1|", "0\t0\t")));
  EXPECT_NE(reply.find("ARG=\"" + key + "|\""), std::string::npos) << reply;
  ASSERT_TRUE(Exchange(Record("V", "PTVAL", "", "Relay|S1|" + key, "0\t1\t")));
  EXPECT_EQ(relay->Point()->CmdState(), kPtsCmdConfirmed);
  SetLanguage(kLangEnglish);
  Get(admin, relay, kSecStatus);
  EXPECT_TRUE(Has("Confirmed")) << answer;
  SetLanguage(kLangFrench);
}

TEST_F(VepUnitPages, TheServerHasItsMenuEntry) {
  ASSERT_NE(brix->AddChild(TNodGUI::StaticClass(), "GUI", true), nullptr);
  Pass(200);
  ASSERT_NE(GUIMenuFolder(), nullptr);
  EXPECT_NE(FindMenuEntry(0, server), nullptr);
  // The test's tree frees the GUI before the sessions: they forget its
  // small-screen home first.
  SessionFolder()->SetSmallScreenHome(nullptr);
}

}  // namespace

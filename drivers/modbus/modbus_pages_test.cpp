// The Modbus site and range pages through the HTTP dispatcher with real
// sessions: the kind list by the site's wake-up, the timing rows of a polled
// range, the memory map, a range added from the site's page, and the
// management tab for experts, whose buttons need the installer's level.
#include <gtest/gtest.h>

#include <string>

#include "drivers/modbus/modbus_ids.h"
#include "drivers/modbus/modbus_memory_grid.h"
#include "drivers/modbus/modbus_points.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_site.h"
#include "drivers/modbus/modbus_test_support.h"
#include "drivers/modbus/modbus_word_bits.h"
#include "kernel/lib/dictionary.h"
#include "drivers/modbus/modbus_driver.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "web/pages/connexion_pages.h"
#include "remote/core/ie_point.h"
#include "remote/core/remote_ids.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/points/points_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"

namespace {

class ModbusTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    modbus_test::RegisterModbusClasses();
    RessFixture::SetUp();
    SetLanguage(kLangEnglish);
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    site = NodCast<TNodRessIESiteModBus>(
        folder->CreateRessource(TNodRessIESiteModBus::StaticClass(), nullptr));
    site->SetUnit(1);
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }

  TNodRessIEModBusAddRange* AddRange(uint8_t kind, uint16_t start, int32_t count) {
    auto* range = NodCast<TNodRessIEModBusAddRange>(
        folder->CreateRessource(TNodRessIEModBusAddRange::StaticClass(), site));
    range->SetKind(kind);
    range->SetStart(start);
    range->SetCount(count);
    root->AssignMissingIDs();
    Pass(100);
    return range;
  }

  TNodRessIESiteModBus* site = nullptr;
};

class ModbusPages : public ress_test::RessPagesFixture<ModbusTree> {
 protected:
  std::string Options(TNod* range, int32_t n) const {
    const std::string name = "name=\"" + range->PropertyNode(n)->FullPath() + "\"";
    const size_t at = answer.find(name);
    if (at == std::string::npos) return "none";
    return answer.substr(at, answer.find("</select>", at) - at);
  }
  static size_t OptionCount(const std::string& select) {
    size_t n = 0;
    for (size_t at = select.find("<option"); at != std::string::npos;
         at = select.find("<option", at + 1))
      ++n;
    return n;
  }
};

TEST_F(ModbusPages, TheKindListGrowsWithWakeUpAndTheTimingRowsFollowThePoll) {
  TNodRessIEModBusAddRange* range = AddRange(4, 0x100, 2);
  Get(admin, range, 13);
  std::string kinds = Options(range, kModbusRangePropKind);
  EXPECT_EQ(OptionCount(kinds), 12u) << answer;
  EXPECT_NE(kinds.find("[R/W=3/16]"), std::string::npos) << kinds;
  EXPECT_EQ(kinds.find("[R=17]"), std::string::npos);
  // A float kind has its word order beside it.
  EXPECT_EQ(OptionCount(Options(range, kModbusRangePropFormat)), 4u);
  const std::string read_cycle = range->PropertyNode(kModbusRangePropImportDelay)->FullPath();
  EXPECT_TRUE(Has(read_cycle)) << "the timing rows";

  site->SetChildBoolean(kModbusSitePropWakeUp, true);
  range->SetMasterFlag(false);  // it served a slave request
  Get(admin, range, 13);
  kinds = Options(range, kModbusRangePropKind);
  EXPECT_EQ(OptionCount(kinds), 14u);
  const size_t r17 = kinds.find("[R=17]");
  const size_t r20 = kinds.find("[R=20]");
  ASSERT_NE(r17, std::string::npos) << kinds;
  EXPECT_LT(r17, r20);
  EXPECT_EQ(kinds.find("<option", r20), std::string::npos) << "the last two";
  EXPECT_FALSE(Has(read_cycle));

  // Below the installer's level: no parameters.
  Get(viewer, range, 13);
  EXPECT_EQ(Options(range, kModbusRangePropKind), "none");
}

TEST_F(ModbusPages, TheMemoryMapListsEveryPointWithItsAddressAndItsSides) {
  TNodRessIEModBusAddRange* range = AddRange(4, 0x100, 3);
  range->Point(2)->SetKind(kIEKindExport);
  Get(viewer, range, 38);
  for (const char* address : {"0100H", "0102H", "0104H"}) EXPECT_TRUE(Has(address)) << address;
  EXPECT_FALSE(Has("0106H"));
  EXPECT_EQ(Count(">---<"), 3u) << "the export-only point's import, ack. and err. cells";
  THTMLGridMBMemoryDisplay grid(nullptr, range);
  EXPECT_EQ(grid.AddressText(3), "0104H");
}

TEST_F(ModbusPages, AnInstallerAddsARangeFromTheSitesPage) {
  Get(admin, site, 10);
  // The button's hint in the page's language (English here).
  EXPECT_TRUE(Has("title=\"Add&nbsp;a&nbsp;range\"")) << answer;
  EXPECT_TRUE(Has("LIB.gif-" + std::to_string(kIconModbusRange)));
  const std::string add = THTMLBuffer::ButtonKey(38) + "=";
  auto ranges = [&] {
    int n = 0;
    for (TNod* c = site->FirstChild(); c != nullptr; c = c->NextSibling())
      n += c->IsA(TNodRessIEModBusAddRange::StaticClass()) ? 1 : 0;
    return n;
  };
  Post(viewer, site, 10, WithToken(viewer, add));
  EXPECT_EQ(ranges(), 0);
  Post(admin, site, 10, add);  // without the token
  EXPECT_EQ(ranges(), 0);
  Post(admin, site, 10, WithToken(admin, add));
  EXPECT_EQ(ranges(), 1);
}

// The site and its range share the status section of the import-export
// sites: the status text under its label, a rule, and the table closed.
TEST_F(ModbusPages, SiteAndRangeShowTheirStatusInAClosedTable) {
  TNodRessIEModBusAddRange* range = AddRange(2, 0x10, 1);
  for (TNodRess* r : {static_cast<TNodRess*>(site), static_cast<TNodRess*>(range)}) {
    Get(viewer, r, 10);
    const size_t label = answer.find(">Status:<");
    ASSERT_NE(label, std::string::npos) << answer;
    const size_t text = answer.find(r->StatusValueText(), label);
    EXPECT_NE(text, std::string::npos) << r->GetName().View();
    EXPECT_NE(answer.find("<hr></td></tr></table>", text), std::string::npos) << answer;
  }
}

TEST_F(ModbusPages, ManagementShowsToExpertsAndForcesEveryPointsKind) {
  TNodRessIEModBusAddRange* range = AddRange(2, 0x10, 3);
  TNodUser* plain = TNodFolderUser::Instance()->GetOrCreateUser("Plain", 4, false);
  ASSERT_NE(plain, nullptr);
  plain->SetChildBoolean(kUserPropExpert, false);
  const uint32_t not_expert = sessions->CreateSession(plain)->Id();
  Get(not_expert, range, 10);
  EXPECT_FALSE(Has(range->WebPath() + "-39\"")) << "no tab for a non-expert";
  // The actions themselves are an installer's (level 3).
  const std::string import_only = THTMLBuffer::ButtonKey(40) + "=";
  Post(viewer, range, 39, WithToken(viewer, import_only));
  EXPECT_EQ(range->Point(1)->Kind(), kIEKindBoth);

  TNodUser* expert = TNodFolderUser::Instance()->GetOrCreateUser("Expert", 4, false);
  ASSERT_NE(expert, nullptr);
  expert->SetChildBoolean(kUserPropExpert, true);
  const uint32_t session = sessions->CreateSession(expert)->Id();
  Get(session, range, 10);
  EXPECT_TRUE(Has(range->WebPath() + "-39\"")) << answer;
  Post(session, range, 39, WithToken(session, import_only));
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(range->Point(n)->Kind(), kIEKindImport) << n;
  Post(session, range, 39, WithToken(session, THTMLBuffer::ButtonKey(38) + "="));
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(range->Point(n)->Kind(), kIEKindExport) << n;
}

TEST_F(ModbusPages, TheConnectionsPageShowsTheSlaveAddressAfterTheSite) {
  auto* cnx = NodCast<TNodConnexionTCP>(
      root->AddChild(TNodConnexionTCP::StaticClass(), "MBTCP", true));
  ASSERT_NE(cnx, nullptr);
  site->SetConnexion(cnx);
  site->SetUnit(17);
  Pass(100);
  RegisterConnexionPageOps();
  InstallIESiteConnexionNote();
  THTMLBuffer page;
  CnxHtmlParamPage(*cnx, page);
  SetConnexionSubscriberNote(nullptr);
  const std::string text(page.View());
  const size_t link = text.find(site->GetCaption());
  const size_t note = text.find("(Address&nbsp;of&nbsp;the&nbsp;Slave&nbsp;Equipment:&nbsp;17)");
  ASSERT_NE(link, std::string::npos) << text;
  ASSERT_NE(note, std::string::npos) << text;
  EXPECT_LT(link, note);
}

TEST_F(ModbusPages, ASerialConnectionChoosesItsFramingAndACallerItsAnswerDelay) {
  RegisterModbusProtocols();
  auto* cnx = NodCast<TNodConnexionTCP>(
      root->AddChild(TNodConnexionTCP::StaticClass(), "MBLINE", true));
  ASSERT_NE(cnx, nullptr);
  cnx->Setup(false, 2, ":", "", "", kProtocolModbusMaster, kCnxModeCustomer);
  auto rows = [&] {
    THTMLBuffer page;
    page.PageNode = cnx;
    ProtocolClass(kProtocolModbusMaster).OptionText(cnx, page);
    return std::string(page.View());
  };
  std::string text = rows();
  EXPECT_NE(text.find("value=\"False\" checked"), std::string::npos) << text;  // ASCII
  std::string wait_label;
  for (char c : GetLangText(kTextModbusMaxWait)) wait_label += c == ' ' ? "&nbsp;" : std::string(1, c);
  EXPECT_NE(text.find(wait_label), std::string::npos) << text;
  TVODRecord rtu;
  MakeValueString(rtu, "True");
  EXPECT_TRUE(ProtocolClass(kProtocolModbusMaster).ParseOption(cnx, rtu));
  EXPECT_EQ(cnx->Record().LogonText, "RTU");
  text = rows();
  EXPECT_NE(text.find("value=\"True\" checked"), std::string::npos) << text;
  // Modbus over TCP has no framing to choose.
  cnx->Setup(false, 2, ":", "", "", kProtocolModbusTcpMaster, kCnxModeCustomer);
  EXPECT_EQ(rows().find("RTU"), std::string::npos);
  UnregisterProtocolClass(kProtocolModbusMaster);
}

// Choosing "MODBUS-TCP Slave" on a connection gives it Modbus's port to
// listen on, whatever port it had; the other Modbus protocols keep theirs.
TEST_F(ModbusPages, ChoosingTheTcpSlaveListensOnPort502) {
  RegisterModbusProtocols();
  struct Case {
    uint8_t protocol;
    int32_t port_before;
    int32_t port_after;
  } cases[] = {
      {kProtocolModbusTcpSlave, 0, kModbusTcpPort},
      {kProtocolModbusTcpSlave, 2404, kModbusTcpPort},
      {kProtocolModbusTcpMaster, 1502, 1502},
      {kProtocolModbusSlave, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.protocol));
    auto* cnx = NodCast<TNodConnexionTCP>(root->AddChild(TNodConnexionTCP::StaticClass(),
                                                         "MBS" + std::to_string(++n), true));
    ASSERT_NE(cnx, nullptr);
    cnx->Setup(false, 2, ":", "", "", kProtocolTerminal, kCnxModeMultiServer);
    cnx->SetHotePort(c.port_before);
    TVODRecord rec;
    MakeValueLong(rec, c.protocol);
    ASSERT_TRUE(cnx->SetProperty(kCnxPropProtocol, rec));
    EXPECT_EQ(cnx->Record().ProtocolNumber, c.protocol);
    EXPECT_EQ(cnx->HotePort(), c.port_after);
  }
  UnregisterProtocolClass(kProtocolModbusMaster);
}

// The "Status Format" tab (installers): the template's input and the tags
// the point fills, the word's own list and a number point's.
TEST_F(ModbusPages, TheStatusFormatTabListsThePointsTags) {
  TNodRessIEModBusMOT16B* word = NodCast<TNodRessIEModBusMOT16B>(AddRange(8, 0, 1)->Point(1));
  ASSERT_NE(word, nullptr);
  Get(admin, word, kIESecStatusFormat);
  EXPECT_TRUE(Has("Status&nbsp;Format")) << answer;
  EXPECT_TRUE(Has("Status&nbsp;HyperText"));
  EXPECT_TRUE(Has("name=\"" + word->PropertyNode(kIEPropHyperStatus)->FullPath() + "\""));
  EXPECT_TRUE(Has("Summary&nbsp;value"));
  EXPECT_TRUE(Has("Value&nbsp;of&nbsp;the&nbsp;variable&nbsp;Export"));
  EXPECT_TRUE(Has("Value&nbsp;of&nbsp;the&nbsp;variable&nbsp;Import"));
  EXPECT_FALSE(Has("Value&nbsp;of&nbsp;the&nbsp;variable&nbsp;Output")) << "the word has no output";
  EXPECT_FALSE(Has("Auto/Manual")) << "the word has no ^2";

  TNodRessImportExport_* number = AddRange(2, 0x10, 1)->Point(1);
  number->SetKind(kIEKindImport);
  Get(admin, number, kIESecStatusFormat);
  EXPECT_TRUE(Has("Value&nbsp;of&nbsp;the&nbsp;variable&nbsp;Output"));
  EXPECT_TRUE(Has("Value&nbsp;of&nbsp;the&nbsp;variable&nbsp;Import"));
  EXPECT_FALSE(Has("Value&nbsp;of&nbsp;the&nbsp;variable&nbsp;Export")) << "an import-only point";
  EXPECT_TRUE(Has(">^2<")) << answer;
  EXPECT_TRUE(Has("Value&nbsp;of&nbsp;Auto/Manual<"));
  number->SetKind(kIEKindBoth);
  Get(admin, number, kIESecStatusFormat);
  EXPECT_TRUE(Has("Value&nbsp;of&nbsp;Auto/Manual&nbsp;Export"));

  Get(viewer, word, kIESecStatusFormat);
  EXPECT_FALSE(Has("Status&nbsp;HyperText"));
  EXPECT_FALSE(Has("Status&nbsp;Format")) << "no tab below the installer's level";
}

}  // namespace

namespace {

// A range's points are fixed children: the children tab still opens each
// in the main area, as a whole resource page.
TEST_F(ModbusPages, ARangesPointOpensInTheMainArea) {
  TNodRessIEModBusAddRange* range = AddRange(2, 0x10, 2);
  ASSERT_EQ(Get(admin, range, kRessSecChildren), 200);
  // The row's link: the point's page and the frame it opens in.
  const size_t at = answer.find("value=\"" + range->Point(1)->FullPath() + "\"");
  ASSERT_NE(at, std::string::npos) << answer;
  const size_t begin = answer.rfind("<a ", at);
  ASSERT_NE(begin, std::string::npos);
  const std::string link = answer.substr(begin, answer.find('>', at) - begin);
  EXPECT_NE(link.find("WMain"), std::string::npos) << link;
  EXPECT_EQ(link.find("WChoice"), std::string::npos) << "not the narrow side panel: " << link;
}

// The point's page says what it is and what it sends, in the user's
// language: the kind, the input that gives the value to export, and its
// statistics.
TEST_F(ModbusPages, APointShowsItsKindItsInputAndItsStatistics) {
  TNodRessIEModBusAddRange* range = AddRange(2, 0x10, 1);
  TNodRessImportExport_* point = range->Point(1);
  for (int lang : {kLangEnglish, kLangFrench}) {
    SetLanguage(lang);
    ASSERT_EQ(Get(admin, point, kIESecStatus), 200);
    EXPECT_TRUE(HasText(kTextIEKindColon)) << answer;
    EXPECT_TRUE(HasText(kTextIEKindBoth));
    EXPECT_TRUE(HasText(kTextIEInputColon));
    EXPECT_TRUE(Has(point->PropertyNode(kIEPropInLink)->FullPath())) << "the input's editor";
    ASSERT_EQ(Get(admin, point, kIESecStatistics), 200);
    // Texts are escaped as they enter the page.
    for (uint32_t id : {kTextIEExportStatistics, kTextIEImportStatistics, kTextIEErrorCount}) {
      std::string text;
      for (char c : GetLangText(id)) text += c == ' ' ? "&nbsp;" : c == '\'' ? "&#39;" : std::string(1, c);
      EXPECT_TRUE(Has(text)) << text;
    }
  }
  SetLanguage(kLangEnglish);
}

// Export all and import all act on every point: an installer's tokened post
// only.
TEST_F(ModbusPages, TheSitesExportAllNeedsTheInstallersTokenedPost) {
  TNodRessIEModBusAddRange* range = AddRange(2, 0x10, 2);
  TNodRessImportExport_* point = range->Point(2);
  point->ExportDone(point->ExportChangeNo());
  ASSERT_FALSE(point->ExportPending());
  const std::string all = THTMLBuffer::ButtonKey(kIECmdExportAll) + "=";
  Get(admin, site, 10);
  EXPECT_TRUE(HasText(kTextIEExportAll));
  Post(viewer, site, 10, WithToken(viewer, all));
  EXPECT_FALSE(point->ExportPending());
  Post(admin, site, 10, all);  // without the token
  EXPECT_FALSE(point->ExportPending());
  Post(admin, site, 10, WithToken(admin, all));
  EXPECT_TRUE(point->ExportPending());
}

}  // namespace

namespace {

// Legends and status templates are the installer's texts: escaped on every
// section that shows them.
TEST_F(ModbusPages, PointTextsAreEscaped) {
  TNodRessIEModBusAddRange* coils = AddRange(0, 0, 1);
  TNodRessImportExport_* point = coils->Point(1);
  ASSERT_NE(NodCast<TNodRessIEDigital>(point), nullptr);
  SetText(point, kIEDigPropTrueStr, "<i>on</i>");
  SetText(point, kIEPropHyperStatus, "<script>x</script>^1");
  Set(point, kIEPropOutManual, 1);
  Pass(100);
  for (int32_t section : {kIESecStatus, kIESecStatusFormat}) {
    ASSERT_EQ(Get(admin, point, section), 200);
    EXPECT_FALSE(Has("<i>on</i>")) << section;
    EXPECT_FALSE(Has("<script>x</script>")) << section;
  }
  EXPECT_TRUE(Has("&lt;script&gt;x&lt;/script&gt;^1")) << "the template's editor";
  ASSERT_EQ(Get(admin, point, kIESecStatus), 200);
  EXPECT_TRUE(Has("&lt;i&gt;on&lt;/i&gt;")) << "the forced legend";
}

}  // namespace

namespace {

// Under a site that declares NeedExport, the point's parameters offer the
// two Mode boxes; an installer's tokened post sets the bits it ticks.
TEST_F(ModbusPages, ModeBoxesOfAPointUnderASiteThatNeedsExports) {
  TNodRessIEModBusAddRange* range = AddRange(2, 0x10, 1);
  TNodRessImportExport_* point = range->Point(1);
  ASSERT_EQ(Get(admin, point, kIESecParameters), 200);
  EXPECT_TRUE(HasText(kTextIEModeRequest)) << answer;
  EXPECT_TRUE(HasText(kTextIEModeReceipt));
  const std::string body = "C_00010001=1&" + THTMLBuffer::ButtonKey(12) + "=";
  Post(viewer, point, kIESecParameters, WithToken(viewer, body));
  EXPECT_EQ(point->Mode(), 0);
  Post(admin, point, kIESecParameters, body);  // without the token
  EXPECT_EQ(point->Mode(), 0);
  Post(admin, point, kIESecParameters, WithToken(admin, body));
  EXPECT_EQ(point->Mode(), kIEModeRaiseNeedExport);
}

}  // namespace

// The channel points' own rows in their resource pages, in both languages,
// and their settings changed only by an installer's tokened post.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "fieldbus/tavel/tavel_models.h"
#include "fieldbus/tavel/tavel_points.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "kernel/lib/dictionary.h"
#include "links/core/links_registry.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/outputs/outputs_registry.h"
#include "resources/pages/ress_pages.h"
#include "resources/ress_test_fixture.h"
#include "tree/system/memory_hard_for_tests.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/node_page.h"

namespace {

std::string Bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

// A bus with an interface module, users and sessions.
class TavelPagesTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    hard = THard::Create<TMemoryHard>();
    RessFixture::SetUp();
    RegisterLinksCoreClasses();
    RegisterResourcesOutputsClasses();
    RegisterFieldbusKelBusClasses();
    RegisterFieldbusTavelClasses();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    bus = NodCast<TNodRessKelBusFolder>(
        folder->GetOrCreateChild(TNodRessKelBusFolder::StaticClass(), folder, "KelBUS"));
    bus->SetBoolean(true);
    site = NodCast<TNodRessTAVEL507>(KelBusSiteFactory(*bus, KelBusIdentityOf(52, 0x11223344)));
    ASSERT_NE(site, nullptr);
    root->AssignMissingIDs();
  }
  void TearDown() override {
    RessFixture::TearDown();
    hard.reset();
  }

  THardPtr<TMemoryHard> hard;
  TNodRessKelBusFolder* bus = nullptr;
  TNodRessTAVEL507* site = nullptr;
};

class TavelPointPagesTest : public session_test::DispatchFixture<TavelPagesTree> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    InstallNodePageRegistry();
    RegisterRessPages();
    folder->SetViewLevel(1);
    folder->SetEditLevel(3);
    OpenSessions("Viewer", 2);
  }
  void TearDown() override {
    RegisterNodePage(TNodRess::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    SetLanguage(kLangFrench);
    DispatchFixture::TearDown();
  }

  // The modules of the codes at places 1.., identified with that version.
  void Stack(std::initializer_list<uint8_t> codes, uint16_t version = 0x0100) {
    std::string config;
    for (uint8_t code : codes) {
      char hex[3];
      snprintf(hex, sizeof hex, "%02X", code);
      config += hex;
    }
    SetText(site, kTavelIfPropConfig, config);
    uint8_t place = 1;
    for (uint8_t code : codes) {
      TNodRessTAVEL* m = site->Place(place++);
      ASSERT_NE(m, nullptr);
      ASSERT_TRUE(m->DecodeReply(Bytes({9, 1, code, version & 0xFF, version >> 8, 4, 3, 2, 1})));
    }
    root->AssignMissingIDs();
  }
  TNodRess* Point(uint8_t place, size_t channel, int32_t class_id) {
    auto* m = NodCast<TNodRessTAVELIO>(site->Place(place));
    if (m == nullptr) return nullptr;
    m->ChooseChannel(channel, class_id);
    root->AssignMissingIDs();
    return m->ChannelPoint(channel);
  }
  bool Has(std::string_view text) const { return answer.find(text) != std::string::npos; }
  // A text as the page writes it: blanks as &nbsp; or not, escaped.
  bool HasText(std::string_view text) const {
    std::string plain;
    std::string spaced;
    for (char c : text) {
      const std::string e = c == '\'' ? std::string("&#39;")
                            : c == '"' ? std::string("&quot;")
                            : c == '&' ? std::string("&amp;")
                                       : std::string(1, c);
      plain += e;
      spaced += c == ' ' ? std::string("&nbsp;") : e;
    }
    return Has(plain) || Has(spaced);
  }
  bool HasText(uint32_t id) const { return HasText(GetLangText(id)); }
  void Get(TNod* point, int32_t section) {
    ASSERT_EQ(Dispatch(admin, kHttpGet, point->WebPath() + "-" + std::to_string(section), {}, {}),
              200);
  }
};

TEST_F(TavelPointPagesTest, EachPointShowsItsParametersInBothLanguages) {
  Stack({4, 5, 9, 10});  // 501, 502, 511, 512
  TNodRess* di = Point(1, 1, kClassIdTavelDI);
  TNodRess* out = Point(2, 1, kClassIdTavelDO);
  TNodRess* ai = Point(3, 1, kClassIdTavelAI);
  TNodRess* ao = Point(3, 3, kClassIdTavelAO);
  TNodRess* ava = Point(3, 4, kClassIdTavelAVA);
  TNodRess* alarm = Point(1, 2, kClassIdTavelAlarm);
  ASSERT_TRUE(di && out && ai && ao && ava && alarm);
  struct Section {
    TNod* point;
    int32_t section;
    std::vector<uint32_t> texts;
  };
  const Section sections[] = {
      {di, 38, {kTextKelBusInputParameters, kTextTavelACIntegration, kTextTavelIntegrationMs,
                kTextKelBusFall, kTextKelBusRestState, kTextKelBusClose, kTextKelBusOpen}},
      {alarm, 13, {kTextKelBusInputParameters, kTextTavelIntegrationMs}},
      {out, 38, {kTextKelBusCommandLink}},
      {out, 39, {kTextKelBusOutputParameters, kTextKelBusRestState, kTextKelBusSafetyValue,
                 kTextTavelWorkingMode, kTextTavelDOSimple, kTextTavelDOPositive,
                 kTextTavelDONegative, kTextTavelDOTeleBreaker}},
      {ai, 38, {kTextKelBusInputParameters, kTextKelBusOffset, kTextKelBusConversionType}},
      {ao, 38, {kTextKelBusCommandLink, kTextTavelOutputPercent}},
      {ao, 39, {kTextKelBusOutputParameters, kTextTavelOutputSignal, kTextTavelSignalVolts,
                kTextTavelSignalMilliamps, kTextKelBusSafetyValue}},
      {ava, 38, {kTextTavelOutputSignal, kTextTavelSignalVolts, kTextTavelSignalMilliamps}},
  };
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    for (const Section& s : sections) {
      Get(s.point, s.section);
      for (uint32_t id : s.texts) {
        EXPECT_TRUE(HasText(id)) << int(lang) << " " << s.point->GetName().View() << "-"
                                 << s.section << " " << id;
      }
    }
  }
  SetLanguage(kLangEnglish);
  // The analog ranges by their names; the AO's safety value in its unit.
  Get(ai, 38);
  EXPECT_TRUE(HasText("0-20 mA"));
  EXPECT_TRUE(HasText("Ni1000 (5000 ppm/K)"));
  EXPECT_FALSE(HasText(kTextTavelFilter)) << "release 1.0 has no filter";
  Get(ao, 39);
  EXPECT_TRUE(HasText("Safety output value (V)"));
  Set(ao, kTavelAOPropAverage, 1);
  Get(ao, 39);
  EXPECT_TRUE(HasText("Safety output value (%)"));
  // A DO's duration row follows its kind.
  Get(out, 39);
  EXPECT_FALSE(HasText(kTextTavelPulseMs));
  Set(out, kTavelDOPropKind, kTavelDOPositive);
  Get(out, 39);
  EXPECT_TRUE(HasText(kTextTavelPulseMs));
  EXPECT_FALSE(HasText(kTextKelBusRestState)) << "a pulse has no rest state";
  Set(out, kTavelDOPropKind, kTavelDOTeleBreaker);
  Get(out, 39);
  EXPECT_TRUE(HasText(kTextTavelMaxOnSecs));
  // A 512 integrates in AC mode always: no AC box, no integration time.
  TNodRess* ac = Point(4, 1, kClassIdTavelDI);
  ASSERT_NE(ac, nullptr);
  Get(ac, 38);
  EXPECT_FALSE(HasText(kTextTavelACIntegration));
  EXPECT_FALSE(HasText(kTextTavelIntegrationMs));
}

TEST_F(TavelPointPagesTest, TheChronoProportionalOutputHasItsParametersTab) {
  Stack({5});
  TNodRess* cp = Point(1, 2, kClassIdTavelDOCP);
  ASSERT_NE(cp, nullptr);
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(cp, 10);
    EXPECT_TRUE(HasText(kTextTavelStatus)) << int(lang);
    EXPECT_TRUE(Has(cp->WebPath() + "-13")) << "the Parameters tab";
    Get(cp, 13);
    for (uint32_t id : {96213u, kTextKelBusCommandLink, kTextKelBusSafetyValue, kTextTavelPeriodMs}) {
      EXPECT_TRUE(HasText(id)) << int(lang) << " " << id;
    }
    EXPECT_TRUE(Has(cp->PropertyNode(kTavelDOCPPropManual)->FullPath()));
  }
  ASSERT_EQ(Dispatch(viewer, kHttpGet, cp->WebPath() + "-10", {}, {}), 200);
  EXPECT_FALSE(Has(cp->WebPath() + "-13")) << "not below the installer's level";
  auto period = [&] {
    TVODRecord rec;
    cp->GetProperty(kTavelDOCPPropPeriod, rec);
    return ValueAsLong(rec);
  };
  ExpectOnlyTokenedPostChanges(cp->WebPath() + "-13",
                               cp->PropertyNode(kTavelDOCPPropPeriod)->FullPath() + "=5000",
                               period, 1000, 5000);
}

TEST_F(TavelPointPagesTest, TheFilterRowNeedsAModuleThatFilters) {
  Stack({9}, 0x0200);
  TNodRess* ai = Point(1, 1, kClassIdTavelAI);
  ASSERT_NE(ai, nullptr);
  SetLanguage(kLangEnglish);
  Get(ai, 38);
  EXPECT_TRUE(HasText(kTextTavelFilter));
}

TEST_F(TavelPointPagesTest, SettingsChangeOnlyOnAnInstallersTokenedPost) {
  Stack({5, 9});
  TNodRess* out = Point(1, 1, kClassIdTavelDO);
  auto* ava = NodCast<TNodRessTavelAVA>(Point(2, 3, kClassIdTavelAVA));
  ASSERT_TRUE(out != nullptr && ava != nullptr);
  auto kind = [&] {
    TVODRecord rec;
    out->GetProperty(kTavelDOPropKind, rec);
    return ValueAsLong(rec);
  };
  ExpectOnlyTokenedPostChanges(out->WebPath() + "-39",
                               out->PropertyNode(kTavelDOPropKind)->FullPath() + "=3", kind, 1,
                               3);
  ExpectOnlyTokenedPostChanges(
      ava->WebPath() + "-38", ava->PropertyNode(kTavelAVAPropConvert)->FullPath() + "=1",
      [&] { return int(ava->Convert()); }, 0, 1);
}

}  // namespace

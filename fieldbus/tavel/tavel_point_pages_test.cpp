// The channel points' own rows in their resource pages, in both languages,
// and their settings changed only by an installer's tokened post.
#include "fieldbus/tavel/tavel_pages_fixture.h"

namespace {

using TavelPointPagesTest = tavel_test::TavelPagesTest;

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

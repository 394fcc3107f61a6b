// The channel points' own rows in their resource pages, in both languages,
// and their settings changed only by an installer's tokened post.
#include "fieldbus/tavel/tavel_pages_fixture.h"

#include <algorithm>

#include "fieldbus/tavel/tavel_point_icons.h"
#include "kernel/lib/embedded_files.h"

namespace {

using TavelPointPagesTest = tavel_test::TavelPagesTest;

// Stack lays the modules out in the order given, and Point takes the module's place and the
// channel, both counted from 1. Place 1 is therefore the 501 and place 4 the 512. Each point's
// page is fetched section by section and searched for the captions it must carry.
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
  // The out and ao points appear twice because their rows are split between section 38 (command
  // link) and section 39 (output settings).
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
  // The expected texts are ids, so the same table serves both languages; the language must be set
  // before the page is fetched.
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
  // The checks that follow compare literal English words, so the language is fixed again after the
  // loop.
  SetLanguage(kLangEnglish);
  // The analog ranges by their names; the AO's safety value in its unit.
  Get(ai, 38);
  EXPECT_TRUE(HasText("0-20 mA"));
  EXPECT_TRUE(HasText("Ni1000 (5000 ppm/K)"));
  EXPECT_FALSE(HasText(kTextTavelFilter)) << "release 1.0 has no filter";
  Get(ao, 39);
  EXPECT_TRUE(HasText("Safety output value (V)"));
  // With percent values on, the unit of the safety value is % whatever the output signal is;
  // before this the signal is volts and the unit is V.
  Set(ao, kTavelAOPropAverage, 1);
  Get(ao, 39);
  EXPECT_TRUE(HasText("Safety output value (%)"));
  // A DO's duration row follows its kind.
  Get(out, 39);
  // The point still has its first kind here, which has no duration row; each later kind needs a
  // new Get, since the rows are chosen while the page is written.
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
  // The AC property exists only under a module of class 193, and the page writes a check box only
  // for a property node it finds.
  EXPECT_FALSE(HasText(kTextTavelACIntegration));
  EXPECT_FALSE(HasText(kTextTavelIntegrationMs));
}

// Covers the status section 10, the tab it links to (section 13), and who gets that tab.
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
    // 96213 is the id of "Operation Value", written as a number because the page code keeps its
    // constant in an unnamed namespace.
    for (uint32_t id : {96213u, kTextKelBusCommandLink, kTextKelBusSafetyValue, kTextTavelPeriodMs}) {
      EXPECT_TRUE(HasText(id)) << int(lang) << " " << id;
    }
    EXPECT_TRUE(Has(cp->PropertyNode(kTavelDOCPPropManual)->FullPath()));
  }
  // The viewer may open the status page, hence the 200, but HtmlPageTabs writes the tab link only
  // when the page is an installer's.
  ASSERT_EQ(Dispatch(viewer, kHttpGet, cp->WebPath() + "-10", {}, {}), 200);
  EXPECT_FALSE(Has(cp->WebPath() + "-13")) << "not below the installer's level";
  auto period = [&] {
    TVODRecord rec;
    cp->GetProperty(kTavelDOCPPropPeriod, rec);
    return ValueAsLong(rec);
  };
  // The period starts at 1000, the lowest value its property row takes, and must read 5000 after
  // the one post that is allowed to change it.
  ExpectOnlyTokenedPostChanges(cp->WebPath() + "-13",
                               cp->PropertyNode(kTavelDOCPPropPeriod)->FullPath() + "=5000",
                               period, 1000, 5000);
}

// The release given to Stack is 0x0200, exactly the lowest one for which the AI page writes the
// filter row. The first test covers the other side of the limit with its default release.
TEST_F(TavelPointPagesTest, TheFilterRowNeedsAModuleThatFilters) {
  Stack({9}, 0x0200);
  TNodRess* ai = Point(1, 1, kClassIdTavelAI);
  ASSERT_NE(ai, nullptr);
  SetLanguage(kLangEnglish);
  Get(ai, 38);
  EXPECT_TRUE(HasText(kTextTavelFilter));
}

// Checks the rule on one output point in section 39 and one regulated output in section 38, whose
// pages are written by different classes.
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
  // The kind goes from 1 to 3, both inside the 1 to 4 range of its property row, so only the
  // access check can hold the change back.
  ExpectOnlyTokenedPostChanges(out->WebPath() + "-39",
                               out->PropertyNode(kTavelDOPropKind)->FullPath() + "=3", kind, 1,
                               3);
  ExpectOnlyTokenedPostChanges(
      ava->WebPath() + "-38", ava->PropertyNode(kTavelAVAPropConvert)->FullPath() + "=1",
      [&] { return int(ava->Convert()); }, 0, 1);
}

// Each point class has its own node icon and page picture, built into the
// program as a 16 x 16 and a 32 x 32 picture; the pilot wires show other
// ones while they run with six orders, in the tree and on their page.
TEST_F(TavelPointPagesTest, EachPointClassHasItsPicturesThePilotWiresOthersWithSixOrders) {
  // Five modules are needed to reach all the classes: the pilot wires sit on the fourth, the PID
  // three-point command on the fifth.
  Stack({4, 5, 9, 15, 16});  // 501, 502, 511, 519, 520
  struct Case {
    uint8_t place;
    size_t channel;
    int32_t class_id;
    uint32_t icon, six_icon;
  } cases[] = {
      {1, 1, kClassIdTavelDI, 3870000, 3870000},
      {1, 2, kClassIdTavelAlarm, 3871000, 3871000},
      {2, 1, kClassIdTavelDO, 3872000, 3872000},
      {2, 2, kClassIdTavelDOCP, 3873000, 3873000},
      {2, 3, kClassIdTavelSVA, 3874000, 3874000},
      {5, 4, kClassIdTavelPIDSVA, 3875000, 3875000},
      {3, 1, kClassIdTavelAI, 3876000, 3876000},
      {3, 3, kClassIdTavelAO, 3877000, 3877000},
      {3, 4, kClassIdTavelAVA, 3878000, 3878000},
      {4, 1, kClassIdTavelFP, 3879000, 3881000},
      {4, 2, kClassIdTavelFPDirect, 3880000, 3882000},
  };
  // The size of a built-in GIF picture; 0 when the program has none.
  auto size = [](uint32_t id) {
    // A GIF starts with six signature bytes, then width and height as 16-bit numbers, low byte
    // first. Bytes 32 and 0 at offset 6 give 32 | 0 << 8 = 32. The length is tested before bytes 6
    // to 9 are read.
    const auto gif = EmbeddedFileData(id);
    const std::string_view head(reinterpret_cast<const char*>(gif.data()), gif.size());
    if (gif.size() < 10 || head.substr(0, 6) != "GIF89a") return std::pair(0, 0);
    return std::pair(gif[6] | gif[7] << 8, gif[8] | gif[9] << 8);
  };
  // Collects the icon and picture ids of the classes already visited, so that an id used by two
  // classes is caught.
  std::vector<uint32_t> seen;
  for (const Case& c : cases) {
    TNodRess* point = Point(c.place, c.channel, c.class_id);
    ASSERT_NE(point, nullptr) << c.class_id;
    ASSERT_EQ(point->ClassID(), c.class_id);
    // Page pictures start at 3870500 and node icons at 3870000 with the same step, so the two ids
    // of a class lie 500 apart.
    const uint32_t picture = c.icon + 500;
    // IconID and IconId differ only in case: the first gives the node icon, the second the page
    // picture.
    EXPECT_EQ(point->Class().Descriptor().Icon, c.icon) << c.class_id;
    EXPECT_EQ(point->IconID(), c.icon) << c.class_id;
    EXPECT_EQ(point->IconId(), picture) << c.class_id;
    TRessIconRecord rec;
    point->IconRecord(rec);
    EXPECT_EQ(rec.Width, 32);
    EXPECT_EQ(rec.Height, 32);
    EXPECT_EQ(size(c.icon), std::pair(16, 16)) << c.icon;
    EXPECT_EQ(size(picture), std::pair(32, 32)) << picture;
    for (uint32_t id : {c.icon, picture}) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 0) << id;
      seen.push_back(id);
    }
    // Only the pilot wires have six-order pictures.
    EXPECT_EQ(TavelPointIcon(c.class_id, true), c.six_icon);
    // Equal icons mark a class without a six-order form; the rest of the loop concerns the pilot
    // wires.
    if (c.six_icon == c.icon) continue;
    EXPECT_EQ(size(c.six_icon), std::pair(16, 16)) << c.six_icon;
    EXPECT_EQ(size(c.six_icon + 500), std::pair(32, 32)) << c.six_icon;
    Set(point, kFpPropSix, 1);
    EXPECT_EQ(point->IconID(), c.six_icon) << c.class_id;
    EXPECT_EQ(point->IconId(), c.six_icon + 500) << c.class_id;
    EXPECT_EQ(point->Class().Descriptor().Icon, c.icon) << "the class keeps its icon";
    Get(point, 10);
    // The closing quote is part of the search, so a longer id that starts with the same digits
    // does not match.
    EXPECT_TRUE(Has("LIB.gif-" + std::to_string(c.six_icon) + "\"")) << c.class_id;
    // Switching back shows that the picture follows the property's present value and does not stay
    // with the six-order form.
    Set(point, kFpPropSix, 0);
    EXPECT_EQ(point->IconID(), c.icon) << c.class_id;
    Get(point, 10);
    EXPECT_TRUE(Has("LIB.gif-" + std::to_string(c.icon) + "\"")) << c.class_id;
    EXPECT_FALSE(Has("LIB.gif-" + std::to_string(c.six_icon) + "\"")) << c.class_id;
  }
  // Id 1225 is in neither picture list, so the lookup gives 0.
  EXPECT_EQ(TavelPointIcon(kClassIdTavelDI + 1000, false), 0u);
}

}  // namespace

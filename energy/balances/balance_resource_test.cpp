// The balance as a resource: its settings as properties, the archive
// folders and column pins it makes, the tables it records on the station's
// local clock with the closing event in the journal, what a running change
// of the periods does, and the whole balance back from the structure file.
#include "energy/balances/balance_resource.h"

#include <gtest/gtest.h>

#include <string>

#include "energy/balances/balance_folder.h"
#include "energy/balances/balance_pin.h"
#include "energy/balances/balance_sprite.h"
#include "energy/balances/balance_table_node.h"
#include "energy/balances/energy_balances_subsystem.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_test_fixture.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/system_test_fixture.h"
#include "web/toolkit/html_buffer.h"

namespace {

class BilanResource : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterEnergyBalancesClasses();
    SetLanguage(kLangEnglish);
    Make();
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }
  void Make() {
    bilan = NodCast<TNodRessBilan>(folder->CreateRessource(TNodRessBilan::StaticClass(), nullptr));
    ASSERT_NE(bilan, nullptr);
    SetText(bilan, kRessPropTitle, "Boiler");
  }
  // Moves the clock to that local time (zone 0, no summer time) and runs
  // one pass.
  void At(int year, int month, int day, int hour, int minute) {
    TDateRec d;
    d.year = uint8_t(year - 2000);
    d.month = uint8_t(month);
    d.day = uint8_t(day);
    d.hour = uint8_t(hour);
    d.minute = uint8_t(minute);
    clock.SetUTC(DateRecToSecs(d));
    Pass(100);
  }
  TNodPropIOInBilanTrack* Pin(int column) { return bilan->ColumnPin(column); }
  std::string Names(int kind) {
    std::string out;
    TNod* f = bilan->ArchiveFolder(kind);
    TNod* cursor = nullptr;
    while (f != nullptr && f->NextChildOfClass(cursor, BilanTableClass(kind)))
      out += cursor->GetName().Str() + " ";
    return out;
  }
  void Feed(double v) {
    TVODRecord rec;
    MakeValueDouble(rec, v);
    Pin(1)->SetValue(rec);
  }

  TNodRessBilan* bilan = nullptr;
};

TEST_F(BilanResource, MadeWithItsFoldersDefaultsAndPinsPerColumnKind) {
  const char* folders[] = {"BilanDay", "BilanWeek", "BilanMonth", "BilanYearD", "BilanYearM"};
  for (int k = 0; k < kBilanPeriodCount; ++k) {
    ASSERT_NE(bilan->ArchiveFolder(k), nullptr) << k;
    EXPECT_EQ(bilan->ArchiveFolder(k)->GetName().Str(), folders[k]);
  }
  EXPECT_EQ(bilan->ArchiveFolder(kBilanDay)->GetCaption(), "Daily summaries");
  EXPECT_TRUE(bilan->ChildBoolean(kBilanPropEnableFirst + kBilanDay));
  EXPECT_TRUE(bilan->ChildBoolean(kBilanPropEnableFirst + kBilanWeek));
  EXPECT_FALSE(bilan->ChildBoolean(kBilanPropEnableFirst + kBilanMonth));
  EXPECT_EQ(bilan->ChildLong(kBilanPropHour), 8);
  EXPECT_EQ(bilan->ChildLong(kBilanPropMaxFirst), 365);
  EXPECT_EQ(bilan->PropertyName(kBilanPropKindFirst + 6).Str(), "TC07");
  // Values are clamped into their ranges.
  Set(bilan, kBilanPropHour, 30);
  EXPECT_EQ(bilan->ChildLong(kBilanPropHour), 23);
  Set(bilan, kBilanPropMaxFirst + 2, 500);
  EXPECT_EQ(bilan->ChildLong(kBilanPropMaxFirst + 2), 110);

  Set(bilan, kBilanPropKindFirst, kBilanInputAbsolute);
  Set(bilan, kBilanPropKindFirst + 1, kBilanInputRelative);
  ASSERT_NE(Pin(1), nullptr);
  EXPECT_EQ(Pin(1)->GetName().Str(), "TR01");
  EXPECT_EQ(&Pin(1)->Class(), &TNodPropIOInBilanAbsolute::StaticClass());
  EXPECT_EQ(&Pin(2)->Class(), &TNodPropIOInBilanRelative::StaticClass());
  // Another kind replaces the pin; a kind that is no input leaves none.
  Set(bilan, kBilanPropKindFirst, kBilanInputIntegral);
  EXPECT_EQ(&Pin(1)->Class(), &TNodPropIOInBilanIntegral::StaticClass());
  Set(bilan, kBilanPropKindFirst, 12);
  EXPECT_EQ(Pin(1), nullptr);
  EXPECT_EQ(bilan->ChildLong(kBilanPropKindFirst), 12);
}

TEST_F(BilanResource, RecordsHourlyRowsAndJournalsTheClosedDayWithItsCsv) {
  Set(bilan, kBilanPropKindFirst, kBilanInputAbsolute);
  Set(bilan, kBilanPropEventFirst + kBilanDay, 2);
  Set(bilan, kBilanPropJoinFirst + kBilanDay, 3);
  Feed(41.5);
  At(2024, 1, 15, 7, 58);
  Seconds(3);  // past the first 5 s of the station's uptime
  // The day that starts at 08:00 is named by its date: 07:58 is the last
  // hour of the 14th.
  EXPECT_EQ(Names(kBilanDay), "D20240114~txt ");
  const int32_t before = jrnl->LastId();
  Feed(42.25);
  At(2024, 1, 15, 8, 0);
  EXPECT_EQ(Names(kBilanDay), "D20240114~txt D20240115~txt ");
  auto* table = NodCast<TNodBilan>(bilan->ArchiveFolder(kBilanDay)->ChildByName("D20240115~txt"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Table().At(0, 1), 42.25);
  EXPECT_EQ(table->Table().LastRow(), 0);
  EXPECT_EQ(bilan->ChildText(kBilanPropLabelFirst + kBilanDay), "D20240115~txt");
  // The closing of the 14th, with diffusion, its table attached as CSV.
  ASSERT_EQ(jrnl->LastId(), before + 1);
  JrnlEvent event;
  ASSERT_TRUE(jrnl->GetEvent(event, jrnl->LastId()));
  EXPECT_EQ(std::string(event.StatusText.View()), "Daily summary closing : 14/01/24 08:00");
  EXPECT_EQ(event.Diffuse, 1);
  uint8_t kind = 0;
  std::string name;
  const TBuffer* content = nullptr;
  ASSERT_TRUE(jrnl->GetAttachedFile(jrnl->LastId(), 1, kind, name, content));
  EXPECT_EQ(name, "Boiler_D20240114.csv");
  ASSERT_NE(content, nullptr);
  // The last row of the 14th: 07:00 of the 15th, the value at that time.
  EXPECT_NE(std::string(content->View()).find("15/01/24 07:00;41"), std::string::npos)
      << content->View();

  bilan->SetChildLong(kBilanPropState, 1);
  EXPECT_EQ(bilan->ValueText(), "Daily Summary : 15/01/2024");
  // Next hour, next row of the same table.
  Feed(43);
  At(2024, 1, 15, 9, 0);
  EXPECT_EQ(table->Table().LastRow(), 1);
  EXPECT_EQ(table->Table().At(1, 1), 43);
}

TEST_F(BilanResource, RunningChangesOfThePeriodsDropTablesAndFolders) {
  At(2024, 1, 15, 9, 0);
  Seconds(3);
  ASSERT_EQ(Names(kBilanDay), "D20240115~txt ");
  ASSERT_NE(Names(kBilanWeek), "");
  // A new start hour drops today's tables; the next pass records again.
  Set(bilan, kBilanPropHour, 6);
  EXPECT_EQ(Names(kBilanDay), "");
  EXPECT_EQ(bilan->ChildText(kBilanPropLabelFirst + kBilanDay), "");
  Pass(100);
  EXPECT_EQ(Names(kBilanDay), "D20240115~txt ");
  // Switching a period off drops its folder with its tables; on again, an
  // empty folder.
  Set(bilan, kBilanPropEnableFirst + kBilanWeek, 0);
  EXPECT_EQ(bilan->ArchiveFolder(kBilanWeek), nullptr);
  Set(bilan, kBilanPropEnableFirst + kBilanWeek, 1);
  ASSERT_NE(bilan->ArchiveFolder(kBilanWeek), nullptr);
  EXPECT_EQ(Names(kBilanWeek), "");
  EXPECT_EQ(bilan->ArchiveFolder(kBilanWeek)->GetCaption(), "Weekly summaries");
}

TEST_F(BilanResource, ComesBackWholeFromTheStructureFile) {
  Set(bilan, kBilanPropKindFirst + 2, kBilanInputRelCum);
  Set(bilan, kBilanPropHour, 6);
  Set(bilan, kBilanPropEnableFirst + kBilanMonth, 1);
  SetText(bilan, kBilanPropTextColor, "#112233");
  bilan->SetChildLong(kBilanPropConfig, 3);
  TNod* pin = Pin(3);
  ASSERT_NE(pin, nullptr);
  SetText(pin, kBilanPinLibelle, "Gas");
  At(2024, 1, 15, 9, 0);
  Seconds(3);
  const std::string days = Names(kBilanDay);
  const std::string months = Names(kBilanMonth);
  ASSERT_NE(days, "");
  ASSERT_NE(months, "");
  const int32_t last = bilan->ChildLong(kBilanPropMaxFirst + 1);

  system_test::TMemoryStructureStore store;
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  root.reset();
  bilan = nullptr;
  Build();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  Pass(100);
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling())
    if (auto* b = NodCast<TNodRessBilan>(c)) bilan = b;
  ASSERT_NE(bilan, nullptr);
  EXPECT_EQ(Names(kBilanDay), days);
  EXPECT_EQ(Names(kBilanMonth), months);
  EXPECT_EQ(bilan->ChildLong(kBilanPropHour), 6) << "loaded, not applied: the tables stay";
  EXPECT_EQ(bilan->ChildLong(kBilanPropMaxFirst + 1), last);
  EXPECT_EQ(bilan->ChildText(kBilanPropTextColor), "#112233");
  EXPECT_EQ(bilan->ChildLong(kBilanPropConfig), 3);
  ASSERT_NE(Pin(3), nullptr);
  EXPECT_EQ(&Pin(3)->Class(), &TNodPropIOInBilanRelCum::StaticClass());
  EXPECT_EQ(Pin(3)->ChildText(kBilanPinLibelle), "Gas");
  EXPECT_EQ(Pin(1), nullptr);
}

TEST_F(BilanResource, ItsSpriteShowsTheCurrentTablesOfThePeriodsOnAndChosen) {
  At(2024, 1, 15, 9, 0);  // a Monday
  Seconds(3);
  auto* sprite = NodCast<TNodSpriteBilan>(bilan->SpriteChild());
  ASSERT_NE(sprite, nullptr);
  for (int k = 0; k < kBilanPeriodCount; ++k) sprite->SetChildBoolean(kSprBilanFirst + k, true);
  const auto draw = [&](uint8_t level) {
    THTMLBuffer page;
    page.UserLevel = level;
    sprite->Refresh(page, *bilan);
    return std::string(page.View());
  };
  // Day and week are on and have their table; the month is off.
  std::string out = draw(2);
  EXPECT_NE(out.find("15/01/2024"), std::string::npos) << out;
  EXPECT_NE(out.find("Week&nbsp;3"), std::string::npos) << out;
  EXPECT_EQ(out.find("2610670"), std::string::npos) << "no month line: " << out;
  EXPECT_NE(out.find(bilan->LastTableNode(kBilanDay)->WebPath() + "-1"), std::string::npos);
  // A visitor sees the lines without their links.
  out = draw(1);
  EXPECT_NE(out.find("15/01/2024"), std::string::npos);
  EXPECT_EQ(out.find(bilan->LastTableNode(kBilanDay)->WebPath()), std::string::npos) << out;
  // The small-screen panel links the current tables on an editable page.
  THTMLBuffer panel;
  panel.CanEdit = true;
  HtmlRessCommandPanel(*bilan, panel);
  EXPECT_NE(std::string(panel.View()).find(bilan->LastTableNode(kBilanWeek)->WebPath() + "-1"),
            std::string::npos)
      << panel.View();
  // A period the sprite does not show.
  sprite->SetChildBoolean(kSprBilanFirst + kBilanWeek, false);
  EXPECT_EQ(draw(2).find("Week&nbsp;3"), std::string::npos);
}

}  // namespace

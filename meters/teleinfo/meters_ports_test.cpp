// The Euridis bus site and the tele-information client site in a resource
// tree: their variable tables, the points the ticked variables make, the
// bus site's reading rhythm, its Refresh input and its error count.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/clock.h"
#include "meters/teleinfo/euridis_bus.h"
#include "meters/teleinfo/teleinfo_test_support.h"
#include "meters/teleinfo/tic_client_site.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "resources/ress_ids.h"
#include "resources/ress_test_fixture.h"

namespace {

class MetersPortsTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    teleinfo_test::RegisterTeleinfoClasses();
    RessFixture::SetUp();
    bus = NodCast<TNodRessIESiteEuridisBUS>(
        folder->CreateRessource(TNodRessIESiteEuridisBUS::StaticClass(), nullptr));
    client = NodCast<TNodRessIESiteEuridisTeleInfo>(
        folder->CreateRessource(TNodRessIESiteEuridisTeleInfo::StaticClass(), nullptr));
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use both
    // sites without a null check.
    ASSERT_NE(bus, nullptr);
    ASSERT_NE(client, nullptr);
    Pass(100);
  }
  // The result of SetProperty is dropped, so a test of a refused or limited value has to read the
  // value back.
  static void Set(TNod* node, int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    node->SetProperty(index, rec);
  }
  static void SetText(TNod* node, int32_t index, std::string_view text) {
    TVODRecord rec;
    MakeValueString(rec, text);
    node->SetProperty(index, rec);
  }
  // Gives -1 when the property is not served, which a property really holding -1 would look like
  // too.
  static int32_t Get(TNod* node, int32_t index) {
    TVODRecord rec;
    return node->GetProperty(index, rec) ? ValueAsLong(rec) : -1;
  }
  // A missing point or title gives "?", so the comparison fails with a readable text instead of
  // following a null pointer.
  static std::string Title(TNod* point) {
    TVODRecord rec;
    return point != nullptr && point->GetProperty(kRessPropTitle, rec) ? ValueAsText(rec) : "?";
  }

  TNodRessIESiteEuridisBUS* bus = nullptr;
  TNodRessIESiteEuridisTeleInfo* client = nullptr;
};

TEST(EuridisBusTables, LabelsRowsAndTheAddressCodeOfEachType) {
  const int rows[kEuridisBusTypeCount] = {18, 32, 16, 13, 18, 36};
  for (int t = 0; t < kEuridisBusTypeCount; ++t) EXPECT_EQ(EuridisBusVariableCount(t), rows[t]) << t;
  // Padded to 19 characters on type 0, 21 on the others; two rows read otherwise.
  EXPECT_EQ(EuridisBusLabel(0, 0), "Mot Etat 1         ");
  // Compared without padding: 17 characters where type 0 otherwise has 19. The row below likewise
  // has 18 instead of 21. The spelling has to match the table exactly.
  EXPECT_EQ(EuridisBusLabel(0, 4), "Nb Vraissemblance");
  EXPECT_EQ(EuridisBusLabel(4, 10), "defaut ligne elec.");
  EXPECT_EQ(EuridisBusLabel(1, 0).size(), 21u);
  // The filled addresses differ only in their fifth and sixth characters, the code being tested.
  // For example 53 fits type 5 but not type 0, 01 and 15 both fit type 0, and 04 fits type 3 but
  // not type 5.
  struct Case {
    const char* address;
    int type;
    bool fits;
  } cases[] = {{"012353678901", 0, false}, {"012353678901", 5, true}, {"012301678901", 0, true},
               {"012315678901", 0, true},  {"012303678901", 1, true}, {"012304678901", 3, true},
               {"012304678901", 5, false}, {"012377678901", 2, false}, {"", 4, true}};
  for (const Case& c : cases) EXPECT_EQ(EuridisBusAddressFits(c.address, c.type), c.fits) << c.address << " " << c.type;
}

TEST(TicClientTables, CountsGroupsAndMeterCodes) {
  const int rows[kTicClientTypeCount] = {33, 23, 31, 11, 23, 31};
  for (int t = 0; t < kTicClientTypeCount; ++t) EXPECT_EQ(TicClientVariableCount(t), rows[t]) << t;
  // Type 6 is one past the last table and must give no rows.
  EXPECT_EQ(TicClientVariableCount(6), 0);
  const TTicClientVariable* kdc = TicClientVariable(0, 7);
  ASSERT_NE(kdc, nullptr);
  // Row, group and variable are separate numbers: row 7 of table 0 is variable 8 of group 0, while
  // row 30 of table 2, its last, is group 30.
  EXPECT_EQ(kdc->group, 0);
  EXPECT_EQ(kdc->variable, 8);
  EXPECT_EQ(std::string(TicClientVariable(0, 32)->description), "FCOU.Duree en Minute");
  EXPECT_EQ(TicClientVariable(2, 30)->group, 30);
  // The text variables: 4 and 5 of table 1; 1, 15, 16 and the HHPHC row of tables 2 to 4.
  for (int type : {0, 1, 2, 3}) {
    std::string texts;
    // Each text row adds its index and a space, which is why the expected lists end with a space.
    for (int i = 0; i < TicClientVariableCount(type); ++i) {
      if (TicClientVariable(type, i)->text) texts += std::to_string(i) + " ";
    }
    const char* expected[] = {"4 5 ", "1 15 16 21 ", "1 15 16 25 ", "1 9 "};
    EXPECT_EQ(texts, expected[type]) << type;
  }
  // Types 4 and 5 share the codes of types 1 and 2, and have the same row counts (23 and 31), so a
  // code alone does not tell the type.
  const uint8_t codes[kTicClientTypeCount] = {0, 1, 2, 3, 1, 2};
  for (int t = 0; t < kTicClientTypeCount; ++t) EXPECT_EQ(TicClientMeterCode(t), codes[t]) << t;
}

TEST_F(MetersPortsTest, TickedBusVariablesBecomeIntegerImportPointsWithTheirBytes) {
  Set(bus, kEurBusPropEKind, 9);  // clamped to 5
  EXPECT_EQ(bus->BusType(), 5);
  // Back to type 0, whose 18 rows the checks of rows 17 and 18 at the end rely on.
  Set(bus, kEurBusPropEKind, 0);
  // Sixteen characters go in and the first twelve stay; "CDEF" is dropped.
  SetText(bus, kEurBusPropAddress, "0123456789ABCDEF");
  EXPECT_EQ(bus->Address(), "0123456789AB");
  bus->SetVariableSelected(12, false);
  bus->SetVariableSelected(99, false);  // beyond the table: nothing
  auto* point = NodCast<TNodRessIEInteger>(bus->VariablePoint(12));
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetName().Str(), "EUR12");
  // The title keeps the padding of the table's label, 19 characters on type 0.
  EXPECT_EQ(Title(point), "Index 1            ");
  EXPECT_EQ(point->Kind(), kIEKindImport);
  auto* address = NodCast<TNodPropIEAddressEuridisBUS>(point->AddressProperty());
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->Offset(), 14);
  EXPECT_EQ(address->Octet(), 3);
  // The address text is the row number, 12, not the offset, 14.
  EXPECT_EQ(address->AddressText(), "12");
  EXPECT_TRUE(bus->HasPoints());
  bus->SelectAll();
  EXPECT_NE(bus->VariablePoint(17), nullptr);
  EXPECT_EQ(bus->VariablePoint(18), nullptr);
  bus->UnselectAll();
  EXPECT_FALSE(bus->HasPoints());
}

TEST_F(MetersPortsTest, ReadingsFallDueEachPeriodAndRefreshTurnsTheDueReadingOver) {
  // A new site is read at once; its first cycle sets the next reading 10 s on.
  // A new site is read at once; then every period from the next reading on.
  EXPECT_TRUE(bus->ReadingDue());
  Set(bus, kEurBusPropFrequence, 30);
  Seconds(2);
  // Puts the first reading out of the way, so that the next check sees only the new period.
  bus->ClearReadingDue();
  const int32_t next = bus->NextReading();
  // Stops one second short of the due time; the two seconds that follow step past it. With next at
  // 40, the checks run at 39 and 41, and the following reading is set to 71: the period counts
  // from the second the reading fell due, not from 40.
  Seconds(next - UptimeSecs() - 1);
  EXPECT_FALSE(bus->ReadingDue());
  Seconds(2);
  EXPECT_TRUE(bus->ReadingDue());
  EXPECT_EQ(bus->NextReading(), next + 1 + 30);  // due once the second has passed
  EXPECT_EQ(Get(bus, kEurBusPropTimer), bus->NextReading());
  // Refresh false -> true makes it due, true -> false cancels it again.
  bus->ClearReadingDue();
  TNod* refresh = bus->PropertyNode(kEurBusPropRefresh);
  ASSERT_NE(refresh, nullptr);
  // The new input value takes effect in the pass that follows, so each change needs its own Pass
  // before the check.
  refresh->SetBoolean(true);
  Pass(100);
  EXPECT_TRUE(bus->ReadingDue());
  refresh->SetBoolean(false);
  Pass(100);
  EXPECT_FALSE(bus->ReadingDue());
  // The Timer cannot be written.
  const int32_t timer = bus->NextReading();
  Set(bus, kEurBusPropTimer, 5);
  EXPECT_EQ(bus->NextReading(), timer);
}

TEST_F(MetersPortsTest, AnErrorPulseCountsOneErrorAtTheNextCycle) {
  // Raising the pulse counts nothing yet. The next cycle adds the error and lowers the pulse, and
  // the second pass shows that it is not counted twice.
  bus->SetErrorPulse();
  EXPECT_TRUE(bus->ErrorPulse());
  Pass(100);
  EXPECT_FALSE(bus->ErrorPulse());
  EXPECT_EQ(bus->ErrorCount(), 1);
  Pass(100);
  EXPECT_EQ(bus->ErrorCount(), 1);
  // 2,100,000,000 still fits in an int32_t, so the result shows the property's own limit of
  // 2,000,000,000 and not an overflow.
  Set(bus, kEurBusPropCountError, 2100000000);
  EXPECT_EQ(bus->ErrorCount(), 2000000000);
}

TEST_F(MetersPortsTest, TickedGroupsBecomeRealOrTextPoints) {
  // In type 1, row 1 is a text variable and row 3 is not, so the two ticks give one point of each
  // class.
  Set(client, kTicClientPropEKind, 1);
  client->SetGroupSelected(1, false);
  client->SetGroupSelected(3, false);
  EXPECT_NE(NodCast<TNodRessIEString>(client->VariablePoint(1)), nullptr);
  auto* base = NodCast<TNodRessIEReal>(client->VariablePoint(3));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(Title(base), "BASE.Index option Base");
  auto* address = NodCast<TNodPropIEAddressEuridisTeleInfo>(base->AddressProperty());
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->Group(), 3);
  EXPECT_EQ(address->Field(), 0);
  // The argument of ImportPoint is not the group number: 2 finds the point of group 3.
  EXPECT_EQ(client->ImportPoint(2), base);
  // "Select all" adds what is missing, keeps what is there.
  client->SelectAll();
  // Row 22 is the last of the 23 rows of type 1.
  EXPECT_NE(client->VariablePoint(22), nullptr);
  // Compares the pointers, so a point deleted and made again would not count as kept.
  EXPECT_EQ(client->ImportPoint(2), base);
  // True takes away the point that false made above. The site no longer has it, so base must not
  // be used after this.
  client->SetGroupSelected(3, true);
  EXPECT_EQ(client->VariablePoint(3), nullptr);
  client->UnselectAll();
  EXPECT_FALSE(client->HasPoints());
}

}  // namespace

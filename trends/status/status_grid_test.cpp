// The status grid's cell texts: a remote site's "Updating" column shows its
// last good exchange, empty until it has had one and for other resources.
#include "trends/status/status_grid.h"

#include <gtest/gtest.h>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "remote/core/ie_site.h"
#include "resources/ress_test_fixture.h"
#include "trends/status/status_pref.h"

namespace {

// The site class is registered before the base set-up runs, so it is already known when a test
// asks the folder to create a site.
class StatusCells : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterNodClass(TNodRessIESite::StaticClass());
    RessFixture::SetUp();
  }
};

TEST_F(StatusCells, UpdatingShowsASitesLastGoodExchange) {
  auto* site = NodCast<TNodRessIESite>(
      folder->CreateRessource(TNodRessIESite::StaticClass(), nullptr));
  ASSERT_NE(site, nullptr);
  TNod* other = NewRess();
  EXPECT_EQ(GRSCellText(site, kGRSColRefresh), "");
  site->ExchangeDone();
  // The expected text is formatted from a clock read after ExchangeDone, so the test relies on
  // both readings giving the same displayed time.
  EXPECT_EQ(GRSCellText(site, kGRSColRefresh), FormatSecs(LocalNow(), 2));
  EXPECT_EQ(GRSCellText(other, kGRSColRefresh), "");
}

TEST_F(StatusCells, TextColumnsCompareInTheLocalesOrder) {
  TObject* boiler = NewRess();
  TObject* valve = NewRess();
  SetText(static_cast<TNod*>(boiler), kRessPropTitle, "Chaudi\xe8re");
  SetText(static_cast<TNod*>(valve), kRessPropTitle, "vanne");
  TAttribSet all;
  AttribSetFill(all);
  // Page and actor context are null and the grid is never filled: CompareRows is handed its two
  // rows directly and needs only them and the field id.
  THTMLGridRessStatus grid(nullptr, folder, all, all, false, 0, nullptr);
  EXPECT_EQ(grid.CompareRows(boiler, valve, kGRSColLegend), kCompareSmaller);
  EXPECT_EQ(grid.CompareRows(valve, boiler, kGRSColLegend), kCompareGreater);
  EXPECT_EQ(grid.CompareRows(valve, valve, kGRSColLegend), kCompareEqual);
}

}  // namespace

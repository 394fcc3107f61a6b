// The field bus's sprites: a module draws its link state and one picture per
// point; a brixBox carrier has the plain sprite (no sprite child) and draws
// nothing of its own; the folder draws how many modules answer.
#include <gtest/gtest.h>

#include <string>

#include "fieldbus/kelbus/kelbus_points.h"
#include "fieldbus/kelbus/kelbus_points_fixture.h"
#include "kernel/lib/file_ids.h"
#include "synoptics/sprites/sprite_fieldbus.h"
#include "web/toolkit/html_buffer.h"

namespace {

std::string Pic(uint32_t id) { return "/WEB/LIB.gif-" + std::to_string(id); }

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class KelBusSpritesTest : public kelbus_test::KelBusPointsFixture {
 protected:
  static std::string Draw(TNodRess& r) {
    THTMLBuffer page;
    r.UpdateSprite(page);
    return std::string(page.View());
  }
  // A brixBox carrier's identity with module code 2 (four DO) in slot 3.
  static TKelBusIdentity Carrier(uint32_t vid) {
    TKelBusIdentity id = KelBusIdentityOf(kKelBusCarrierIndex, vid);
    id.Bytes[TKelBusIdentity::kSlots + 2] = 2;
    return id;
  }
};

TEST_F(KelBusSpritesTest, AModuleDrawsItsPointsACarrierNothingOfItsOwn) {
  TNodRessKelBusSite* module = Site(1, 11);  // eight DI
  TNodRessKelBusSite* carrier = KelBusSiteFactory(*bus, Carrier(12));
  ASSERT_NE(module, nullptr);
  ASSERT_NE(carrier, nullptr);
  Seconds(1);
  ASSERT_TRUE(module->Connected());
  ASSERT_EQ(module->ChannelCount(), 8u);
  auto* di1 = NodCast<TNodRessKelBus_DI>(module->Channel(1));
  ASSERT_NE(di1, nullptr);
  di1->SetBoolean(true);  // points are made disabled
  Seconds(1);

  ASSERT_NE(NodCast<TNodSpriteExt>(module->SpriteChild()), nullptr);
  const std::string drawn = Draw(*module);
  EXPECT_NE(drawn.find(Pic(kSpriteLinkUp)), std::string::npos) << drawn;
  EXPECT_EQ(Count(drawn, Pic(kSpriteDiDisabled)), 7u) << drawn;
  EXPECT_EQ(Count(drawn, Pic(kSpriteDiOff)), 1u) << drawn;
  EXPECT_NE(drawn.find("title=\"DI1&nbsp;:&nbsp;"), std::string::npos) << drawn;

  // The carrier's points are its slots' modules': the plain sprite, and
  // nothing drawn.
  ASSERT_NE(NodCast<TNodRessKelBus_DO>(carrier->ChildByName("TAVEL03_DO1")), nullptr);
  EXPECT_EQ(carrier->SpriteClass(), nullptr);
  EXPECT_EQ(carrier->SpriteChild(), nullptr);
  EXPECT_EQ(Draw(*carrier), "");
}

// A module that turns out to be a carrier (or stops being one) changes its
// sprite's family; the same family keeps its sprite.
TEST_F(KelBusSpritesTest, AChangeOfKindChangesTheSpritesFamily) {
  TNodRessKelBusSite* site = Site(1, 21);
  ASSERT_NE(site, nullptr);
  Seconds(1);
  const TRessSprite* first = site->SpriteChild();
  ASSERT_NE(NodCast<TNodSpriteExt>(site->SpriteChild()), nullptr);
  site->ApplyIdentity(KelBusIdentityOf(3, 21));
  EXPECT_EQ(site->SpriteChild(), first);
  site->ApplyIdentity(Carrier(21));
  EXPECT_EQ(site->SpriteChild(), nullptr);
  site->ApplyIdentity(KelBusIdentityOf(1, 21));
  EXPECT_NE(NodCast<TNodSpriteExt>(site->SpriteChild()), nullptr);
  EXPECT_NE(Draw(*site).find(Pic(kSpriteDiDisabled)), std::string::npos);
}

// After a whole polling turn over two connected modules, the bus sprite
// shows both answering.
TEST_F(KelBusSpritesTest, TheFolderDrawsHowManyModulesAnswer) {
  ASSERT_NE(Site(1, 31), nullptr);
  ASSERT_NE(Site(1, 32), nullptr);
  Seconds(1);
  bus->SetConnected(true);
  TKelBusStats stats;
  for (int i = 0; i < 3; ++i) bus->NextSite(stats);
  ASSERT_EQ(bus->Count(), 2);
  ASSERT_EQ(bus->CountOk(), 2);
  ASSERT_NE(NodCast<TNodSpriteKelBus>(bus->SpriteChild()), nullptr);
  const std::string drawn = Draw(*bus);
  EXPECT_NE(drawn.find(Pic(kSpriteBusAll)), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(">2/2&nbsp;Extensions<"), std::string::npos) << drawn;
  bus->SetConnected(false);
  EXPECT_NE(Draw(*bus).find(Pic(kSpriteBusDown)), std::string::npos);
}

}  // namespace

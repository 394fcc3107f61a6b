/*
 * Checks the panel's site and its serial line inside a real node tree: class ids, creation through
 * the field bus, beeping, start-up defaults and a save followed by a load. The fixture supplies
 * the tree, the folder and the simulated panels, and each test creates its own site there.
 */
#include "terminals/text/dolmec_site.h"

#include <gtest/gtest.h>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "links/core/connexion.h"
#include "links/core/links_registry.h"
#include "links/core/protocol_registry.h"
#include "links/serial/links_serial_subsystem.h"
#include "terminals/text/dolmec_std.h"
#include "terminals/text/dolmec_std_test_fixture.h"
#include "terminals/text/text_terminal_ids.h"
#include "tree/core/class_registry.h"
#include "tree/system/system_test_fixture.h"

namespace dolmec_test {
namespace {

class DolmecSite : public DolmecStdFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first, since it builds the tree; the class groups registered after it
    // are the ones these tests create or look up by id.
    DolmecStdFixture::SetUp();
    RegisterLinksCoreClasses();
    RegisterLinksSerialClasses();
    RegisterFieldbusKelBusClasses();
    RegisterTerminalsTextClasses();
  }
  TNodRessKelBusDolmec* NewSite() {
    return NodCast<TNodRessKelBusDolmec>(
        folder->CreateRessource(TNodRessKelBusDolmec::StaticClass(), nullptr));
  }
};

TEST_F(DolmecSite, ClassIdsTakeEitherSpelling) {
  // Files carry ids; the table's older names stay, the classes take the ids.
  EXPECT_EQ(&NodClassByID(kClassIdNetComDolmec), &TNodNetComDolmec::StaticClass());
  EXPECT_EQ(&NodClassByID(kClassIdKelBusDolmec), &TNodRessKelBusDolmec::StaticClass());
  EXPECT_EQ(&NodClassByID(kClassIdDolmecStd), &TNodDolmecStd::StaticClass());
  EXPECT_EQ(TNodRessKelBusDolmec::StaticClass().Descriptor().ClassId, kClassIdKelBusDolmec);
  EXPECT_EQ(TNodNetComDolmec::StaticClass().Descriptor().ClassId, kClassIdNetComDolmec);
  EXPECT_EQ(ProtocolName(kProtocolDolmec), "Dolmec");
  EXPECT_TRUE(ProtocolHasDriver(kProtocolDolmec));
}

// The field bus's site factory makes the panel's site for a text panel
// module, and a plain site for the others.
TEST_F(DolmecSite, TheFieldBusFactoryMakesThePanelsSite) {
  auto* bus = NodCast<TNodRessKelBusFolder>(
      folder->GetOrCreateChild(TNodRessKelBusFolder::StaticClass(), folder, "KelBUS"));
  ASSERT_NE(bus, nullptr);
  TNodRessKelBusSite* panel = KelBusSiteFactory(*bus, KelBusIdentityOf(kKelBusTextPanelIndex, 81));
  ASSERT_NE(panel, nullptr);
  // The exact class is compared, because a panel site is also a TNodRessKelBusSite and a cast to
  // that base could not tell the two apart.
  EXPECT_EQ(&panel->Class(), &TNodRessKelBusDolmec::StaticClass());
  EXPECT_NE(NodCast<TNodRessKelBusDolmec>(panel)->Screen(), nullptr);
  TNodRessKelBusSite* plain = KelBusSiteFactory(*bus, KelBusIdentityOf(1, 82));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(&plain->Class(), &TNodRessKelBusSite::StaticClass());
}

TEST_F(DolmecSite, SiteOwnsItsScreenSetListAndBeepInput) {
  TNodRessKelBusDolmec* site = NewSite();
  ASSERT_NE(site, nullptr);
  ASSERT_NE(site->Screen(), nullptr);
  ASSERT_NE(site->SetList(), nullptr);
  // The list has to keep nested sets as members, as the panel browses them one by one.
  EXPECT_FALSE(site->SetList()->ExpandSets());
  EXPECT_EQ(site->Screen()->GetName().Str(), "Dolmec");
  EXPECT_EQ(site->SetList()->GetName().Str(), "SetList");
  TNod* beep = site->PropertyNode(kDolmecSitePropToggleBeep);
  ASSERT_NE(beep, nullptr);
  EXPECT_EQ(beep->GetName().Str(), "ToggleBeep");
  EXPECT_EQ(site->IconId(), kIconDolmecSite);
  EXPECT_EQ(TNodRessKelBusDolmec::StaticClass().Descriptor().Icon, kIconDolmecSiteClass);

  // The input makes the panel beep; a key silences it and resets the input.
  panels.push_back(std::make_unique<TPanel>());
  TPanel& p = *panels.back();
  p.session.Open(site->Screen());
  Run(4100);
  // Setting the input goes through the site's Changed, which raises the flag on the screen; the
  // test never sets the flag itself.
  site->SetChildBoolean(kDolmecSitePropToggleBeep, true);
  EXPECT_TRUE(site->Screen()->BeepFlag());
  // 2100 covers one whole beep interval of 2 s, so at least one beep must have gone out wherever
  // the timer stood.
  Run(2100);
  EXPECT_GE(p.screen.beeps, 1);
  // The key reaches the screen's KeyPressed, which clears the flag, sends the beeper-off text and
  // writes false back to the site's input.
  Keys(p, "1");
  EXPECT_FALSE(site->Screen()->BeepFlag());
  EXPECT_FALSE(beep->AsBoolean());
  EXPECT_GE(p.screen.beeper_offs, 1);
}

TEST_F(DolmecSite, NewNetworkComesUpOnProtocolSix) {
  TNodRessKelBusDolmec* site = NewSite();
  ASSERT_NE(site, nullptr);
  // The site is switched off first, so that the last check proves that adding the network switched
  // it on.
  site->SetBoolean(false);
  auto* net = NodCast<TNodNetComDolmec>(site->AddChild(TNodNetComDolmec::StaticClass(), "LINE", true));
  ASSERT_NE(net, nullptr);
  auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
  ASSERT_NE(cnx, nullptr);
  EXPECT_TRUE(cnx->AsBoolean());
  EXPECT_TRUE(cnx->AutoStart());
  TVODRecord rec;
  ASSERT_TRUE(cnx->GetProperty(kCnxPropProtocol, rec));
  EXPECT_EQ(ValueAsLong(rec), kProtocolDolmec);
  EXPECT_TRUE(net->AsBoolean());
  EXPECT_TRUE(site->AsBoolean());
}

// A structure file carries class 524 by its id, whichever name the class
// goes by: a panel line saved comes back as a panel line with its
// settings.
TEST_F(DolmecSite, APanelLineComesBackFromTheStructureFileAsItself) {
  // The id table and the class give different names for the same id, so a reload that went by the
  // table's name would not find this class.
  EXPECT_EQ(NodClassTableName(kClassIdNetComDolmec), "TNodNetComVisual");
  EXPECT_EQ(TNodNetComDolmec::StaticClass().Name(), "TNodNetComDolmec");
  TNodRessKelBusDolmec* site = NewSite();
  ASSERT_NE(site, nullptr);
  auto* net = NodCast<TNodNetComDolmec>(site->AddChild(TNodNetComDolmec::StaticClass(), "LINE", true));
  ASSERT_NE(net, nullptr);
  // A setting that differs by port and speed from an untouched line shows that the properties are
  // reloaded too, and not just the node.
  net->SetChildText(kComPropFormat, "COM7|19200|None|8|1");
  system_test::TMemoryStructureStore store;
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  // The panels go before the tree, because an open session refers to a screen that the tree owns.
  // Build() then makes a new tree, and only the store carries anything over.
  panels.clear();
  root.reset();
  Build();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  Pass(100);
  TNodRessKelBusDolmec* back = nullptr;
  // The pointers taken before the reload are dead, so the site is looked up again by its class.
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling())
    if (auto* s = NodCast<TNodRessKelBusDolmec>(c)) back = s;
  ASSERT_NE(back, nullptr);
  auto* line = NodCast<TNodNetComDolmec>(back->ChildByName("LINE"));
  ASSERT_NE(line, nullptr) << "the line comes back as a panel line";
  EXPECT_EQ(&line->Class(), &TNodNetComDolmec::StaticClass());
  const std::string format = line->ChildText(kComPropFormat);
  // rfind from position 0 is a prefix test: port and speed must match, while the rest of the
  // format is left open.
  EXPECT_EQ(format.rfind("COM7|19200", 0), 0u) << format;
  auto* cnx = NodCast<TNodConnexion>(line->PropertyNode(kComPropCnx));
  ASSERT_NE(cnx, nullptr);
  TVODRecord rec;
  ASSERT_TRUE(cnx->GetProperty(kCnxPropProtocol, rec));
  EXPECT_EQ(ValueAsLong(rec), kProtocolDolmec);
}

}  // namespace
}  // namespace dolmec_test

// Telegestion sites and the sites of callers: identities kept as each
// class wants them, the site class that a call's protocol picks, matching
// without case and blanks, the cap on sites made for callers, and one site
// at a time bound to the modem's own connection.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/vod_record.h"
#include "links/serial/net_com.h"
#include "remote/core/caller_sites.h"
#include "remote/core/quorv_site.h"
#include "remote/core/tele_site.h"
#include "remote/core/vn_site.h"
#include "resources/ress_test_fixture.h"

namespace {

class TeleSites : public ress_test::RessFixture {};

TEST_F(TeleSites, IdentitiesAreKeptAsEachClassWants) {
  struct {
    const char* written;
    const char* vn;   // trimmed, 15 characters
    const char* vop;  // trimmed, 63 characters
  } cases[] = {
      {"  ABCDEFGHIJKLMNOPQR  ", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOPQR"},
      {"Site 7", "Site 7", "Site 7"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    TNodRessIESiteVN* vn = CreateVNSite(c.written, 9);
    TNodRessIESiteVOP* vop = CreateVOPSite(c.written, nullptr);
    ASSERT_NE(vn, nullptr);
    ASSERT_NE(vop, nullptr);
    EXPECT_EQ(vn->Identity(), c.vn) << c.written;
    EXPECT_EQ(vop->Identity(), c.vop) << c.written;
    EXPECT_EQ(vn->SiteCaption(), c.vn);
    // The title is the identity; the station kind is the caller's.
    EXPECT_EQ(vn->Title(), c.vn);
    EXPECT_EQ(vn->Kind(), 9);
    EXPECT_EQ(Text(vn, kTeleSitePropIdentity), c.vn);
  }
  TNodRessIESiteQuorV* quorv = CreateQuorVSite("Q1", nullptr);
  ASSERT_NE(quorv, nullptr);
  EXPECT_EQ(quorv->Kind(), kTeleKindQuorV);
  EXPECT_EQ(quorv->Login(), "SYSTEM");
  EXPECT_EQ(quorv->PSW(), "");  // no built-in password
  // Station kinds are clamped.
  Set(quorv, kTeleSitePropKind, 99);
  EXPECT_EQ(quorv->Kind(), kTeleKindMax);
}

TEST_F(TeleSites, PasswordNeverReadsBack) {
  TNodRessIESiteVN* site = CreateVNSite("S", 2);
  ASSERT_NE(site, nullptr);
  SetText(site, kTeleSitePropPSW, "secret-password-long");
  EXPECT_EQ(site->PSW(), "secret-password");  // 15 characters
  TVODRecord rec;
  ASSERT_TRUE(site->PropertyNode(kTeleSitePropPSW)->GetValue(rec));
  EXPECT_EQ(ValueAsText(rec), "");
}

TEST_F(TeleSites, CallersFindTheSiteOfTheirProtocolsClass) {
  TCallerSites sites;
  TNodRessIESiteVN* vn = CreateVNSite("SITE-7", 9);
  TNodRessIESiteVOP* vop = CreateVOPSite("SITE-7", nullptr);
  TNodRessIESiteQuorV* quorv = CreateQuorVSite("SITE-7", nullptr);
  struct {
    uint8_t host;
    uint8_t kind;
    const char* identity;
    TNod* expected;
  } cases[] = {
      {2, 9, "SITE-7", vn},  {2, 9, " site-7 ", vn},  {14, 6, "Site-7", vn},
      {3, 9, "site-7", vop}, {3, 5, "SITE-7", quorv}, {2, 9, "SITE-8", nullptr},
      {2, 9, "", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sites.FindSite(c.host, c.kind, c.identity), c.expected)
        << int(c.host) << "/" << int(c.kind) << " " << c.identity;
  }
}

TEST_F(TeleSites, SitesMadeForCallersAreCapped) {
  TCallerSites sites;
  for (int i = 0; i < kAutoConfSitesMax; ++i) {
    TNod* made = sites.CreateSite(2, 9, "CALLER" + std::to_string(i));
    ASSERT_NE(made, nullptr) << i;
    EXPECT_TRUE(made->IsA(TNodRessIESiteVN::StaticClass()));
  }
  EXPECT_EQ(sites.CreatedCount(), kAutoConfSitesMax);
  EXPECT_EQ(sites.CreateSite(2, 9, "ONE-MORE"), nullptr);
  EXPECT_EQ(sites.FindSite(2, 9, "ONE-MORE"), nullptr);
  // No site for an empty identity.
  TCallerSites fresh;
  EXPECT_EQ(fresh.CreateSite(2, 9, "   "), nullptr);
  EXPECT_EQ(fresh.CreatedCount(), 0);
  // The class follows the protocol.
  EXPECT_TRUE(fresh.CreateSite(3, 9, "V")->IsA(TNodRessIESiteVOP::StaticClass()));
  EXPECT_TRUE(fresh.CreateSite(3, 5, "Q")->IsA(TNodRessIESiteQuorV::StaticClass()));
}

TEST_F(TeleSites, OneSiteAtATimeIsBoundToTheConnection) {
  auto* cnx =
      NodCast<TNodConnexion>(root->AddChild(TNodConnexionCOM::StaticClass(), "CnxAT", true));
  auto* other =
      NodCast<TNodConnexion>(root->AddChild(TNodConnexionCOM::StaticClass(), "Other", true));
  ASSERT_NE(cnx, nullptr);
  ASSERT_NE(other, nullptr);
  TCallerSites sites;
  TNodRessIESiteVN* a = CreateVNSite("A", 9);
  TNodRessIESiteVN* b = CreateVNSite("B", 9);
  TNodRessIESiteVOP* c = CreateVOPSite("C", other);
  ASSERT_EQ(c->Connexion(), other);
  sites.BindSite(a, cnx);
  EXPECT_EQ(a->Connexion(), cnx);
  sites.BindSite(b, cnx);
  EXPECT_EQ(b->Connexion(), cnx);
  EXPECT_EQ(a->Connexion(), nullptr);  // unbound
  EXPECT_EQ(c->Connexion(), other);    // another connection's site stays
}

}  // namespace

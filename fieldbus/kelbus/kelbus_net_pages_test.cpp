#include "fieldbus/kelbus/kelbus_net_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/kelbus/kelbus_pages_fixture.h"
#include "fieldbus/kelbus/kelbus_points.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/lib/vod_record.h"
#include "links/core/link_runtime.h"
#include "web/pages/net_monitor_page.h"
#include "web/pages/net_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// The master network's page: its modules' tab acting on a picked row and a
// VID typed, and the trace filter of its main tab and trace page.
class KelBusNetPagesTest : public kelbus_test::KelBusPagesFixture {
 protected:
  void SetUp() override {
    KelBusPagesFixture::SetUp();
    RegisterNetPages();
    RegisterKelBusNetPages();
    net =
        NodCast<TNodNetKlBMaster>(root->AddChild(TNodNetKlBMaster::StaticClass(), "KelBUS", false));
    ASSERT_NE(net, nullptr);
    modules = net->EnsureFolder();
    ASSERT_NE(modules, nullptr);
  }
  void TearDown() override {
    SetNetTraceOn(false);
    KelBusPagesFixture::TearDown();
  }
  TNodRessKelBusSite* Module(size_t kind, uint32_t vid) {
    TNodRessKelBusSite* site = KelBusSiteFactory(*modules, KelBusIdentityOf(kind, vid));
    root->AssignMissingIDs();
    return site;
  }
  static void SetTitle(TNod* node, std::string_view title) {
    TVODRecord rec;
    MakeValueString(rec, title);
    node->SetProperty(kRessPropTitle, rec);
  }
  std::string TabPath(int32_t tab) const { return net->WebPath() + "-" + std::to_string(tab); }
  // The modules' tab posted: the row ticked (1-based, 0 none), the VID
  // typed, the button.
  void PostOnRow(uint32_t session, uint16_t row, uint32_t vid, uint8_t button, bool token = true,
                 uint8_t method = kHttpPost) {
    std::string fields = THTMLBuffer::ButtonKey(button) + "=1&" + FieldKey(kKelBusFieldVID, 0) +
                         "=" + KelBusVIDText(vid);
    if (row != 0) fields += "&" + FieldKey(kKelBusFieldPick, row) + "=1";
    const std::string body = token ? WithToken(session, fields) : fields;
    if (method == kHttpGet) {
      Dispatch(session, kHttpGet, TabPath(kKelBusTabModules), body, {});
    } else {
      Dispatch(session, kHttpPost, TabPath(kKelBusTabModules), {}, body);
    }
  }
  size_t SitesLeft() const {
    size_t count = 0;
    for (TNod* n = modules->FirstChild(); n != nullptr; n = n->NextSibling()) {
      if (NodCast<TNodRessKelBusSite>(n) != nullptr && !n->DeletePending()) ++count;
    }
    return count;
  }

  TNodNetKlBMaster* net = nullptr;
  TNodRessKelBusFolder* modules = nullptr;
};

// Copy: the configuration of the picked module goes to the module of the
// VID typed, whose site is put aside; only the editor's tokened post does it.
TEST_F(KelBusNetPagesTest, CopyGivesThePickedModulesConfigurationToTheOtherVID) {
  TNodRessKelBusSite* from = Module(6, 101);
  TNodRessKelBusSite* to = Module(6, 102);
  TNodRessKelBusSite* last = Module(1, 103);
  SetTitle(from->Channel(1), "Pompe 1");
  from->Channel(1)->PropertyNode(kKelBusDIPropNot)->SetBoolean(true);
  // The picked module winks; the copy serves the other module, which does not.
  TVODRecord wink;
  MakeValueBoolean(wink, true);
  ASSERT_TRUE(from->SetProperty(kKelBusSitePropWink, wink));
  session_test::ExpectOnlyTokenedPostApplies(
      admin, viewer,
      [&](uint32_t session, uint8_t method, bool token) {
        PostOnRow(session, 1, 102, kKelBusCmdCopy, token, method);
      },
      [&] { return to->DeletePending(); });
  EXPECT_EQ(to->GetName().View(), "EXT002_Kill");
  auto* copy = NodCast<TNodRessKelBusSite>(modules->ChildByName("EXT002"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->VID(), 102u);
  EXPECT_EQ(modules->SiteOfVID(102), copy);
  EXPECT_EQ(modules->SiteOfVID(101), from) << "the picked module keeps its site";
  ASSERT_NE(copy->Channel(1), nullptr);
  EXPECT_EQ(copy->Channel(1)->GetCaption(), "Pompe 1");
  EXPECT_TRUE(copy->Channel(1)->PropertyNode(kKelBusDIPropNot)->AsBoolean());
  EXPECT_FALSE(copy->Wink()) << "a stored Wink is the module's own, not a setting to copy";
  EXPECT_TRUE(from->Wink());
  Seconds(1);
  // The copy polls in the place of the module it replaced.
  std::vector<uint32_t> order;
  for (TNod* n = modules->FirstChild(); n != nullptr; n = n->NextSibling()) {
    if (auto* s = NodCast<TNodRessKelBusSite>(n)) order.push_back(s->VID());
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{101, 102, 103}));
  EXPECT_EQ(modules->SiteOfVID(103), last);

  // A VID no module has, or the picked module's own, copies nothing.
  for (uint32_t vid : {104u, 101u}) {
    PostOnRow(admin, 1, vid, kKelBusCmdCopy);
    EXPECT_EQ(SitesLeft(), 3u) << vid;
    EXPECT_EQ(net->PageError(), kTextKelBusIDError) << vid;
    EXPECT_TRUE(HasText(kTextKelBusIDError)) << vid;
  }
  // Nor does a site on its way out, picked before it went.
  last->DeleteLater(true);
  PostOnRow(admin, 3, 101, kKelBusCmdCopy);
  EXPECT_EQ(net->PageError(), kTextKelBusIDError);
  EXPECT_EQ(modules->SiteOfVID(101), from);
  EXPECT_EQ(SitesLeft(), 2u);
}

// Replace: the module of the VID typed takes over the picked site with its
// configuration when they are of one kind (the two serial-port modules
// stand for each other); another kind is refused with its reason.
TEST_F(KelBusNetPagesTest, ReplaceLetsTheNewModuleTakeOverTheSiteOfItsKind) {
  struct Case {
    size_t old_kind;
    size_t new_kind;
    bool taken;
  };
  const Case cases[] = {
      {6, 6, true}, {30, 31, true}, {31, 30, true}, {6, 1, false}, {30, 6, false}};
  uint32_t vid = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.old_kind) + " by " + std::to_string(c.new_kind));
    TNodRessKelBusSite* site = Module(c.old_kind, ++vid);
    TNodRessKelBusSite* module = Module(c.new_kind, ++vid);
    SetTitle(site, "Chaufferie");
    const uint16_t row = static_cast<uint16_t>(SitesLeft() - 1);
    PostOnRow(admin, row, module->VID(), kKelBusCmdReplace);
    if (c.taken) {
      EXPECT_EQ(net->PageError(), 0u);
      EXPECT_EQ(site->VID(), vid);
      EXPECT_EQ(site->TypeIndex(), c.new_kind);
      EXPECT_EQ(site->GetCaption(), "Chaufferie");
      EXPECT_TRUE(module->DeletePending());
      EXPECT_EQ(modules->SiteOfVID(vid), site);
    } else {
      EXPECT_EQ(net->PageError(), kTextKelBusDifferentKind);
      EXPECT_EQ(site->VID(), vid - 1);
      EXPECT_FALSE(module->DeletePending());
      for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
        SetLanguage(lang);
        ASSERT_EQ(Dispatch(admin, kHttpGet, TabPath(kKelBusTabModules), {}, {}), 200);
        EXPECT_TRUE(Has("###")) << int(lang);
        EXPECT_TRUE(HasText(kTextKelBusDifferentKind)) << int(lang);
      }
      SetLanguage(kLangFrench);
    }
    Seconds(1);
  }
  // Below the edit level nothing is replaced.
  TNodRessKelBusSite* site = Module(6, 300);
  TNodRessKelBusSite* module = Module(6, 301);
  PostOnRow(viewer, static_cast<uint16_t>(SitesLeft() - 1), 301, kKelBusCmdReplace);
  EXPECT_EQ(site->VID(), 300u);
  EXPECT_FALSE(module->DeletePending());
}

// The buttons in both languages; "Find" makes the master look for its
// modules again, "Statistics clear" clears every module's counters.
TEST_F(KelBusNetPagesTest, FindAndStatisticsClearAreTokenedButtons) {
  TNodRessKelBusSite* site = Module(1, 401);
  KelBusCount(site->Stats().RX);
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    ASSERT_EQ(Dispatch(admin, kHttpGet, TabPath(kKelBusTabModules), {}, {}), 200);
    for (uint32_t id : {kTextKelBusCopy, kTextKelBusFind, kTextKelBusChangeId}) {
      EXPECT_TRUE(HasText(id)) << int(lang) << " " << id;
    }
    EXPECT_TRUE(Has(THTMLBuffer::ButtonKey(kKelBusCmdReplace)));
    EXPECT_TRUE(Has(THTMLBuffer::ButtonKey(kKelBusCmdResetStats)));
  }
  SetLanguage(kLangFrench);
  session_test::ExpectOnlyTokenedPostApplies(
      admin, viewer,
      [&](uint32_t session, uint8_t method, bool token) {
        PostOnRow(session, 0, 0, kKelBusCmdFind, token, method);
      },
      [&] { return net->InitRequested(); });
  session_test::ExpectOnlyTokenedPostApplies(
      admin, viewer,
      [&](uint32_t session, uint8_t method, bool token) {
        PostOnRow(session, 0, 0, kKelBusCmdResetStats, token, method);
      },
      [&] { return site->Stats().RX == 0; });
}

// While the network is traced its main tab takes a VID to keep the trace
// to; the trace page names it with the module's caption.
TEST_F(KelBusNetPagesTest, TheTraceKeepsToTheVIDTypedAndItsPageSaysSo) {
  RegisterNetMonitorPage();
  SetNetTraceOn(true);
  TNodRessKelBusSite* site = Module(1, 501);
  SetTitle(site, "Sous-station");
  const std::string field = FieldKey(kKelBusFieldTraceFilter, 1);
  ASSERT_EQ(Dispatch(admin, kHttpGet, TabPath(kNetTabMain), {}, {}), 200);
  EXPECT_FALSE(Has(field)) << "not traced";
  net->SetMonitor(true);
  ASSERT_NE(net->TraceRing(), nullptr);
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    ASSERT_EQ(Dispatch(admin, kHttpGet, TabPath(kNetTabMain), {}, {}), 200);
    EXPECT_TRUE(HasText(kTextKelBusTraceFilter)) << int(lang);
    EXPECT_TRUE(Has(field)) << int(lang);
  }
  SetLanguage(kLangFrench);
  const std::string post = THTMLBuffer::ButtonKey(12) + "=1&" + field + "=" + KelBusVIDText(501);
  session_test::ExpectOnlyTokenedPostApplies(
      admin, viewer,
      [&](uint32_t session, uint8_t method, bool token) {
        const std::string body = token ? WithToken(session, post) : post;
        if (method == kHttpGet) {
          Dispatch(session, kHttpGet, TabPath(kNetTabMain), body, {});
        } else {
          Dispatch(session, kHttpPost, TabPath(kNetTabMain), {}, body);
        }
      },
      [&] { return net->TraceFilter() == 501u; });
  ASSERT_EQ(Dispatch(admin, kHttpGet, TabPath(kNetTabMain), {}, {}), 200);
  EXPECT_TRUE(Has("00501-00000"));
  ASSERT_EQ(Dispatch(admin, kHttpGet, TabPath(kNetTabMonitor), {}, {}), 200);
  EXPECT_TRUE(HasText(kTextKelBusTraceFilter));
  EXPECT_TRUE(Has("00501-00000 (Sous-station)") || Has("00501-00000&nbsp;(Sous-station)"))
      << answer;
  // A text that is no VID leaves the filter; an empty one lifts it.
  Dispatch(admin, kHttpPost, TabPath(kNetTabMain), {},
           WithToken(admin, THTMLBuffer::ButtonKey(12) + "=1&" + field + "=abc"));
  EXPECT_EQ(net->TraceFilter(), 501u);
  Dispatch(admin, kHttpPost, TabPath(kNetTabMain), {},
           WithToken(admin, THTMLBuffer::ButtonKey(12) + "=1&" + field + "="));
  EXPECT_EQ(net->TraceFilter(), 0u);
  ASSERT_EQ(Dispatch(admin, kHttpGet, TabPath(kNetTabMonitor), {}, {}), 200);
  EXPECT_FALSE(HasText(kTextKelBusTraceFilter)) << "no filter, no row";
}

}  // namespace

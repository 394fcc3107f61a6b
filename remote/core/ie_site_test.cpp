// The import/export site: the link state on the uptime clock (also across
// both daylight-saving changes and a clock set back), the pending-point
// count behind Synchro, the statistics, deleting invalid points, the build
// protocol, and a site with points of every class through a save and a
// load of the structure file.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/clock.h"
#include "remote/core/ie_test_fixture.h"
#include "remote/core/tele_site.h"
#include "resources/ress_ids.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"

namespace {

using ie_test::IEFixture;

constexpr size_t kStructureHeaderBytes = 64;
constexpr size_t kStructureCheckBytes = 4;

class IESite : public IEFixture {
 protected:
  static void Disable(TNodRess* r) {
    TVODRecord off;
    MakeValueBoolean(off, false);
    r->SetValue(off);
  }
};

// DisconnectDelay counts from the last exchange on the uptime, whatever the
// wall clock does meanwhile.
TEST_F(IESite, UnconnectedDisconnectDelayAfterTheLastExchange) {
  struct {
    const char* name;
    int32_t utc;      // the wall clock at the exchange
    int32_t jump;     // the wall clock set by this much right after it
    int silent;       // seconds without exchange
    bool connected;   // after them
  } cases[] = {
      {"59 s: still connected", EncodeSecs(2023, 6, 1, 12, 0, 0), 0, 59, true},
      {"61 s: unconnected", EncodeSecs(2023, 6, 1, 12, 0, 0), 0, 61, false},
      // Local time goes back an hour at the autumn change: a silent site
      // must drop after its delay all the same.
      {"autumn change", EncodeSecs(2023, 10, 29, 0, 59, 30), 0, 61, false},
      // Local time jumps an hour forward in spring: a live site stays.
      {"spring change", EncodeSecs(2023, 3, 26, 0, 59, 50), 0, 20, true},
      {"clock set back an hour", EncodeSecs(2023, 6, 1, 12, 0, 0), -3600, 61, false},
      {"clock set forward an hour", EncodeSecs(2023, 6, 1, 12, 0, 0), 3600, 20, true},
  };
  KernelClock().SetZoneHours(1);
  KernelClock().SetSummerTime(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TNodRessIESite* site = NewSite();
    Seconds(1);
    clock.SetUTC(c.utc);
    Pass();
    site->ExchangeDone();
    EXPECT_EQ(site->DateExchange(), LocalNow()) << "shown and stored in local time";
    if (c.jump != 0) clock.SetUTC(c.utc + c.jump);
    Seconds(c.silent);
    EXPECT_EQ(site->Connected(), c.connected);
  }
  KernelClock().SetSummerTime(false);
  KernelClock().SetZoneHours(0);
}

TEST_F(IESite, LinkStateWitnessAndValueText) {
  TNodRessIESite* site = NewSite();
  EXPECT_EQ(site->DisconnectDelay(), 60);
  // Connected without an exchange since the start (a file saved while
  // connected) falls at the first cycle.
  Set(site, kIESitePropConnected, 1);
  ASSERT_TRUE(site->Connected());
  Seconds(1);
  EXPECT_FALSE(site->Connected());
  EXPECT_TRUE(site->RawWitness()) << "the witness: If unconnected";
  EXPECT_EQ(site->ValueText(), "D\xE9" "connect\xE9");
  site->SetStatusText(std::string(80, 's'));
  EXPECT_EQ(site->StatusText().size(), 63u);
  site->SetStatusText("busy");
  EXPECT_EQ(site->ValueText(), "D\xE9" "connect\xE9 (busy)");
  site->ExchangeDone();
  Seconds(1);
  EXPECT_FALSE(site->RawWitness());
  site->MarkDisconnected();
  EXPECT_FALSE(site->Connected());
  // A driver's own delay.
  site->SetDisconnectDelay(5);
  site->ExchangeDone();
  Seconds(6);
  EXPECT_FALSE(site->Connected());
  // NeedExport is the points' alone; DateExchange reads back as a date.
  EXPECT_EQ(Text(site, kIESitePropDateExchange).empty(), false);
}

TEST_F(IESite, SynchroFoldsRunningPendingPointsOnly) {
  TNodRessIESite* site = NewSite();
  auto* a = Make<TNodRessIEDigital>(site);
  auto* b = Make<TNodRessIEDigital>(site);
  TNod* sub = folder->CreateFolder(site);
  auto* deep = Make<TNodRessIEDigital>(sub);
  Seconds(1);
  EXPECT_FALSE(site->Synchro());
  a->RequestExport();
  b->RequestExport();
  deep->RequestExport();
  Cycle();
  EXPECT_TRUE(site->Synchro());
  EXPECT_EQ(site->PendingPoints(), 3);
  a->ExportDone(a->ExportChangeNo());
  deep->ExportDone(deep->ExportChangeNo());
  Cycle();
  EXPECT_TRUE(site->Synchro()) << "b still waits";
  // A stopped point keeps nothing pending.
  Disable(b);
  Seconds(1);
  EXPECT_FALSE(site->Synchro());
  EXPECT_EQ(site->PendingPoints(), 0);
  // A point freed while it waits leaves the count too.
  a->RequestExport();
  Cycle();
  ASSERT_TRUE(site->Synchro());
  site->DeleteChild(a);
  EXPECT_FALSE(site->Synchro());
  EXPECT_EQ(site->PendingPoints(), 0);
}

TEST_F(IESite, StatisticsSaturateAndResetImportCountsOnly) {
  TNodRessIESite* site = NewSite();
  auto* p = Make<TNodRessIEInteger>(site);
  Set(site, kIESitePropCountExchange, 999999998);
  site->ExchangeDone();
  site->ExchangeDone();
  EXPECT_EQ(site->CountExchange(), 999999999);
  Set(site, kIESitePropCountExchange, 2000000000);
  EXPECT_EQ(site->CountExchange(), 999999999) << "clamped when written";
  p->StoreImportInt(1, 0);
  p->ImportFailed();
  p->RequestExport();
  p->ExportDone(p->ExportChangeNo());
  p->ExportFailed();
  site->ResetStatistics();
  EXPECT_EQ(site->CountExchange(), 0);
  EXPECT_EQ(p->ImportCount(), 0);
  EXPECT_EQ(p->ImportErrors(), 0);
  EXPECT_EQ(p->ExportCount(), 1);
  EXPECT_EQ(p->ExportErrors(), 1);
}

TEST_F(IESite, DeleteInvalidPointsKeepsEnabledKeptAndNestedPoints) {
  TNodRessIESite* site = NewSite();
  auto* enabled = Make<TNodRessIEDigital>(site);
  auto* disabled = Make<TNodRessIEDigital>(site);
  TNod* sub = folder->CreateFolder(site);
  auto* nested = Make<TNodRessIEDigital>(sub);
  Disable(disabled);
  Disable(nested);
  const std::string keep_name = enabled->GetName().Str();
  const std::string nested_name = nested->GetName().Str();
  site->DeleteInvalidPoints();
  EXPECT_NE(site->ChildByName(keep_name), nullptr);
  EXPECT_NE(sub->ChildByName(nested_name), nullptr);
  int points = 0;
  for (TNod* c = site->FirstChild(); c != nullptr; c = c->NextSibling())
    points += NodCast<TNodRessImportExport_>(c) != nullptr ? 1 : 0;
  EXPECT_EQ(points, 1);
}

TEST_F(IESite, BuildListsReordersAndFrees) {
  TNodRessIESite* site = NewSite();
  auto* a = Make<TNodRessIEDigital>(site);
  auto* b = Make<TNodRessIEDigital>(site);
  auto* c = Make<TNodRessIEDigital>(site);
  const std::string na = a->GetName().Str(), nb = b->GetName().Str(), nc = c->GetName().Str();
  // Not requested: no list, nothing happens.
  site->ResetPointList();
  EXPECT_FALSE(site->HasPointList());
  site->FinishBuild(0);
  Set(site, kIESitePropBuild, 1);
  ASSERT_TRUE(site->BuildRequested());
  // A wrong count: nothing moves, Build stays set.
  site->ResetPointList();
  site->AddBuiltPoint(b);
  site->AddBuiltPoint(a);
  site->AddBuiltPoint(a);
  site->FinishBuild(3);
  EXPECT_FALSE(site->HasPointList());
  EXPECT_TRUE(site->Build());
  EXPECT_NE(site->ChildByName(nc), nullptr);
  // The count matches: B before A, C freed.
  site->ResetPointList();
  site->AddBuiltPoint(b);
  site->AddBuiltPoint(a);
  site->FinishBuild(0);
  EXPECT_FALSE(site->Build());
  EXPECT_EQ(site->ChildByName(nc), nullptr);
  TNod* first = nullptr;
  for (TNod* n = site->FirstChild(); n != nullptr; n = n->NextSibling())
    if (NodCast<TNodRessImportExport_>(n) != nullptr && first == nullptr) first = n;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName().Str(), nb);
  EXPECT_EQ(first->NextSibling(), site->ChildByName(na));
  // BuildAll frees the direct points and asks for a build.
  Set(site, kIESitePropBuildAll, 1);
  EXPECT_TRUE(site->Build());
  EXPECT_EQ(site->ChildByName(na), nullptr);
  EXPECT_EQ(site->ChildByName(nb), nullptr);
}

TEST_F(IESite, PointByNumberIgnoresUnnumberedPoints) {
  TNodRessIESite* site = NewSite();
  auto* p = Make<TNodRessIEDigital>(site);
  EXPECT_EQ(site->PointByNumber(-1), nullptr);
  SetText(p, kRessPropVNVarLabel, "R007");
  EXPECT_EQ(site->PointByNumber(7), p);
  EXPECT_EQ(site->PointByNumber(8), nullptr);
  EXPECT_EQ(site->ConnexionText(), "---");
}

TEST_F(IESite, SiteWithPointsOfEveryClassSavesAndLoadsByteForByte) {
  for (const TNodClass* cls :
       {&TNodRessIESiteVOP::StaticClass(), &TNodRessIEDigital::StaticClass(),
        &TNodRessIEInteger::StaticClass(), &TNodRessIEReal::StaticClass(),
        &TNodRessIEString::StaticClass()})
    RegisterNodClass(*cls);
  TNodRessIESiteVOP* site = CreateVOPSite("S1", nullptr);
  ASSERT_NE(site, nullptr);
  auto* d = Make<TNodRessIEDigital>(site);
  auto* i = Make<TNodRessIEInteger>(site);
  auto* r = Make<TNodRessIEReal>(site);
  auto* t = Make<TNodRessIEString>(site);
  Set(d, kIEDigPropOutUpDelay, 12);
  SetText(d, kIEDigPropTrueStr, "Marche");
  Set(i, kIEAnaPropInHyst, 4);
  SetDoubleProp(r, kIEAnaPropOutFA, 0.5);
  Set(t, kIEStrPropLen, 9);
  Set(t, kIEPropKind, 1);
  Seconds(1);
  store.file.clear();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  const std::string first = store.file;
  root.reset();
  Build();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  Seconds(1);
  ASSERT_TRUE(root->SaveStructure());
  EXPECT_EQ(store.file.size(), first.size());
  // The container's header carries the time of the save and its last
  // bytes the check over it all; the tree lies between.
  const size_t end = first.size() - kStructureCheckBytes;
  size_t at = kStructureHeaderBytes;
  while (at < end && first[at] == store.file[at]) ++at;
  EXPECT_EQ(at, end) << "the second save differs from the first at byte " << at << ": "
                              << first.substr(at > 40 ? at - 40 : 0, 80);
}

// A site saved while connected falls unconnected at its first cycle, with
// its witness on; one saved unconnected comes back with its witness on too
// (it sees no change of Connected to set it from).
TEST_F(IESite, ASiteSavedConnectedComesBackUnconnectedAtEveryStart) {
  RegisterNodClass(TNodRessIESiteVOP::StaticClass());
  TNodRessIESite* site = CreateVOPSite("S1", nullptr);
  ASSERT_NE(site, nullptr);
  site->ExchangeDone();
  Seconds(1);
  ASSERT_TRUE(site->Connected());
  ASSERT_FALSE(site->RawWitness());
  root->SetStructureStore(&store);
  for (int start = 1; start <= 4; ++start) {
    store.file.clear();
    ASSERT_TRUE(root->SaveStructure()) << start;
    root.reset();
    Build();
    root->SetStructureStore(&store);
    ASSERT_TRUE(root->LoadStructure()) << start;
    Seconds(2);
    site = NodCast<TNodRessIESite>(root->FindByPath(":brix.RESS.R00001"));
    ASSERT_NE(site, nullptr) << start;
    EXPECT_FALSE(site->Connected()) << "start " << start;
    EXPECT_TRUE(site->RawWitness()) << "start " << start;
  }
}

}  // namespace

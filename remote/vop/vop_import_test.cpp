// The VOP import on a station tree: who may push, the sites it makes and
// how, the credentials of a site, and each kind of line landing where it
// belongs (site status, points, journal, event points, trace blocks).
#include "remote/vop/vop_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "remote/core/remote_ids.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_digital.h"
#include "remote/core/ie_point_text.h"
#include "remote/core/quorv_point.h"
#include "remote/core/quorv_site.h"
#include "remote/core/tele_site.h"
#include "links/core/tele_action.h"
#include "remote/vop/vop_event_point.h"
#include "remote/vop/vop_message.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_publication_folder.h"
#include "remote/vop/vop_push_text.h"
#include "remote/vop/vop_test_support.h"
#include "resources/ress_function_block.h"
#include "resources/ress_test_fixture.h"
#include "tree/journal/jrnl_event.h"
#include "tree/system/process_node.h"

namespace {

using vop_test::kHeaderB;

// An import trace block that keeps what it is handed.
class TVOPTraceDouble : public TRessFunctionBlock, public TRessTraceBlock, public TRessImportTrace {
  BRIXY_NOD_CLASS(TVOPTraceDouble)

 public:
  void Compute() override {}
  TRessTraceBlock* TraceBlock() override { return this; }
  void SaveTrace() override {}
  void SetTraceNumber(int16_t) override {}
  TRessImportTrace* ImportTrace() override { return this; }
  const std::string& ImportAddress() const override { return address; }
  bool ImportDigital() const override { return false; }
  // 0 stands for a block without samples; otherwise it is the time of the newest one.
  int32_t ImportLastTime() const override { return times.empty() ? 0 : times.back(); }
  int32_t ImportSampleCount() const override { return int32_t(times.size()); }
  double ImportPeriod() const override { return 0; }
  void SetImportPeriod(double) override {}
  int32_t ImportPeriodsDue() const override { return 0; }
  // Keeps a sample only if it is later than the last one, so times stay strictly rising. With
  // 10:00 and 10:01 kept, a second 10:00 or 10:01 returns false and changes nothing.
  bool AppendImported(std::string_view value, int32_t time) override {
    if (!times.empty() && time <= times.back()) return false;
    times.push_back(time);
    values.emplace_back(value);
    return true;
  }
  // Public, so that a test can name the variable the block listens to and read back what it was
  // handed.
  std::string address;
  std::vector<int32_t> times;
  std::vector<std::string> values;

 protected:
  // Not public: a block is made by the factory in StaticClass, when AddChild is given that class.
  TVOPTraceDouble() = default;
};

const TNodClass& TVOPTraceDouble::StaticClass() {
  // Built at the first call and the same object from then on, so the class has one descriptor
  // however often it is asked for.
  static const TNodClass cls(
      "TVOPTraceDouble", &TRessFunctionBlock::StaticClass(),
      []() -> TNod* { return new TVOPTraceDouble(); }, &TVOPTraceDouble::Describe);
  return cls;
}


// Sends each push through the registered receiver instead of the import node, so every test also
// relies on the import having registered itself when it was made.
class VOPImport : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    import = NodCast<TNodVOPImport>(root->AddChild(TNodVOPImport::StaticClass(), "VOPImport", true));
    ASSERT_NE(import, nullptr);
    ASSERT_EQ(TNodVOPImport::Instance(), import);
  }
  // The tree is destroyed here, before the base fixture's own clean-up, to see that the import
  // takes back both global pointers. One left behind would point to a dead node in the next test.
  void TearDown() override {
    root.reset();
    EXPECT_EQ(TNodVOPImport::Instance(), nullptr);
    EXPECT_EQ(VOPPushReceiver(), nullptr);
    RessFixture::TearDown();
  }
  // Wraps the text as a blob value, the form ReceivePush takes a description in. The status is
  // kept before the clock moves on, and the tests then look at the tree one second later.
  uint8_t Push(const std::string& text, const TVOPPushFrom& from) {
    TBuffer blob;
    blob.SetStr(text);
    TVODRecord rec;
    MakeValueBLOB(rec, &blob);
    const uint8_t status = VOPPushReceiver()->ReceivePush(from, rec);
    Seconds(1);
    return status;
  }
  // A logged-in installer.
  uint8_t Push(const std::string& text) { return Push(text, Installer()); }
  // Carries a user and a level but no peer identity, so the allow list has no part in letting it
  // push.
  static TVOPPushFrom Installer() {
    TVOPPushFrom from;
    from.UserLevel = 4;
    from.User = "inst";
    return from;
  }
  // Carries an identity alone and leaves the user level at its default, so it can get in only by
  // the allow list.
  static TVOPPushFrom Guest(std::string_view identity) {
    TVOPPushFrom from;
    from.PeerIdentity = std::string(identity);
    return from;
  }
  TNodRessIESiteTeleVOPImport* Site(std::string_view key = "STATION-B") {
    return TNodVOPImport::FindSiteByCaption(key);
  }
  // Walks the address properties under the site and returns the parent of the one whose address is
  // equal, letter case included. The result is null when no address matches and also when the
  // point is not a T, so a test for null checks the point's class too.
  template <class T>
  T* PointOf(TNodRessIESiteTeleVOPImport* site, std::string_view address) {
    for (TNod* n = site->NextInTreeOfClass(site, TNodPropIEAddressVOP::StaticClass()); n != nullptr;
         n = n->NextInTreeOfClass(site, TNodPropIEAddressVOP::StaticClass())) {
      if (NodCast<TNodPropIEAddressVOP>(n)->VariableAddress() == address)
        return NodCast<T>(n->Parent());
    }
    return nullptr;
  }

  TNodVOPImport* import = nullptr;
};

TEST_F(VOPImport, OnlyAUserWhoMayChangeTheImportOrAListedStationPushes) {
  // The blanks around the names and the small letters are deliberate: " station-b " must still
  // match the identity "Station-B".
  SetText(import, kImportPropAllowList, " station-b ; OTHER");
  TVOPPushFrom low = Installer();
  // Taken from the import's own edit level, so the case stays just under the limit whatever that
  // level is.
  low.UserLevel = int32_t(import->EditLevel()) - 1;
  const struct {
    const char* what;
    TVOPPushFrom from;
    const char* header;
    uint8_t status;
  } cases[] = {
      {"guest off the list", Guest("NOBODY"), "NOBODY\t\t2C\t0\tFalse\t\r", kVOPNotPermiss},
      {"user below the import's edit level", low, kHeaderB, kVOPNotPermiss},
      {"listed station under another's name", Guest("OTHER"), kHeaderB, kVOPNotPermiss},
      {"listed station under its own name", Guest("Station-B"), kHeaderB, kVOPOk},
      {"installer", Installer(), "STATION-C\t\t2C\t0\tFalse\t\r", kVOPOk},
  };
  // The cases share one tree and run in order. STATION-B is refused twice before its own station
  // pushes it, so the site found below comes from that accepted push or from none.
  for (const auto& c : cases) EXPECT_EQ(Push(c.header, c.from), c.status) << c.what;
  EXPECT_EQ(Site("NOBODY"), nullptr);
  EXPECT_NE(Site("STATION-B"), nullptr);
  EXPECT_NE(Site("STATION-C"), nullptr);
}

TEST_F(VOPImport, SitesAreMadeOnlyWhileAllowedAndBelowTheCap) {
  // S1 and Q1 fill the two places, so S3 is refused for want of room and not for its header.
  Set(import, kImportPropSiteMax, 2);
  EXPECT_EQ(Push("S1\t\t2C\t0\tFalse\t\r"), kVOPOk);
  // A QuorV site is made with the log-in its stations use.
  EXPECT_EQ(Push("Q1\tSYSTEM:\t2E\t0\tFalse\t\r"), kVOPOk);
  EXPECT_EQ(Push("S3\t\t2C\t0\tFalse\t\r"), kVOPNotPermiss);
  EXPECT_TRUE(Site("S1")->IsA(TNodRessIESiteVOP::StaticClass()));
  EXPECT_TRUE(Site("Q1")->IsA(TNodRessIESiteQuorV::StaticClass()));
  EXPECT_EQ(Site("S3"), nullptr);
  // A known site still takes its pushes at the cap.
  EXPECT_EQ(Push("s1\t\t2C\t0\tFalse\t\r"), kVOPOk);
  // The cap is raised first, so the next refusal can come only from the switch that forbids new
  // sites.
  Set(import, kImportPropSiteMax, 10);
  Set(import, kImportPropCreateSites, 0);
  EXPECT_EQ(Push("S3\t\t2C\t0\tFalse\t\r"), kVOPNotPermiss);
  EXPECT_EQ(Site("S3"), nullptr);
  EXPECT_EQ(TNodVOPImport::SiteCount(), 2);
}

TEST_F(VOPImport, AQuorVStationsStatusVariablesBecomeQuorVPoints) {
  // The first variable's text splits at the bars: 768 is the kind, A the code, 12 the value and
  // Running the info. The other two lines differ from it in one thing each: a name that does not
  // end in .Status, and an integer type.
  ASSERT_EQ(Push("Q1\tSYSTEM:\t2E\t0\tFalse\t\r"
                 "\t:Q.Pump.STATUS\tPump\tV7.R.\t768|2|A|12|Running\r"
                 "\t:Q.Pump.Name\tName\tV7.R.\tPump 1\r"
                 "\t:Q.Level.Status\tLevel\tV4.R.\t42\r"),
            kVOPOk);
  auto* site = NodCast<TNodRessIESiteQuorV>(Site("Q1"));
  ASSERT_NE(site, nullptr);
  ASSERT_NE(site->Appointment(), nullptr) << "made with its appointment point";
  std::vector<TNodRessImportExport_*> points;
  for (TNod* n = site->NextInTreeOfClass(site, TNodRessImportExport_::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(site, TNodRessImportExport_::StaticClass()))
    points.push_back(NodCast<TNodRessImportExport_>(n));
  // Three lines but four points, as the site's own appointment point is counted too. It comes
  // first in the tree, and the lines take places 1 to 3 in their order.
  ASSERT_EQ(points.size(), 4u);
  auto* status = NodCast<TNodRessIEQuorV>(points[1]);
  ASSERT_NE(status, nullptr) << "a text variable named .Status, in any case";
  EXPECT_EQ(status->QVKind(), 768);
  EXPECT_EQ(status->QVCode(), 'A');
  EXPECT_EQ(status->QVValue(), "12");
  EXPECT_EQ(status->QVInfo(), "Running");
  EXPECT_TRUE(points[2]->IsA(TNodRessIEString::StaticClass())) << "any other text variable";
  EXPECT_TRUE(points[3]->IsA(TNodRessIEInteger::StaticClass())) << "a number, whatever its name";
}

TEST_F(VOPImport, ASiteWithoutCredentialsAdoptsThemOnlyWhenAnInstallerSaysSo) {
  // The log-in that comes with the push making the site is kept as an offer; the site's own log-in
  // and password stay empty.
  ASSERT_EQ(Push("STATION-B\tboss:Secret1\t2C\t0\tFalse\t\r"), kVOPOk);
  TNodRessIESiteTeleVOPImport* site = Site();
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->Login(), "");
  EXPECT_EQ(site->PSW(), "");
  EXPECT_EQ(site->OfferedLogin(), "boss");
  // Until adopted, another station may push under that name: still taken.
  EXPECT_EQ(Push("STATION-B\tmallory:x\t2C\t0\tFalse\t\r"), kVOPOk);
  EXPECT_EQ(site->OfferedLogin(), "mallory");
  // The latest offer replaces the one before, so boss has to push again. Without this line the
  // adoption below would take mallory's log-in.
  ASSERT_EQ(Push("STATION-B\tboss:Secret1\t2C\t0\tFalse\t\r"), kVOPOk);
  ASSERT_TRUE(site->AdoptOfferedLogin());
  EXPECT_EQ(site->Login(), "boss");
  EXPECT_EQ(site->PSW(), "Secret1");
  // Once a log-in is adopted, each push must bring it. The password has to match as a whole:
  // Secret12 fails although it begins with Secret1, and a user without a password or an empty
  // field fails as well.
  const struct {
    const char* login;
    uint8_t status;
  } cases[] = {
      {"boss:Secret1", kVOPOk},
      {"BOSS:Secret1", kVOPOk},         // the user's letter case is free
      {"boss:secret1", kVOPNotPermiss},  // the password's is not
      {"boss:Secret12", kVOPNotPermiss},
      {"boss", kVOPNotPermiss},
      {"", kVOPNotPermiss},
  };
  for (const auto& c : cases) {
    // Read anew for each case, because every accepted push before it has raised the count by one.
    const int32_t count = site->CountExchange();
    const uint8_t status = Push("STATION-B\t" + std::string(c.login) + "\t2C\t0\tFalse\t\r");
    EXPECT_EQ(status, c.status) << c.login;
    // A refused description leaves the site untouched.
    EXPECT_EQ(site->CountExchange(), count + (c.status == kVOPOk ? 1 : 0)) << c.login;
  }
  // Nothing is left to adopt: the offer was used up, and the refused log-ins above did not become
  // new offers.
  EXPECT_FALSE(site->AdoptOfferedLogin());
}

TEST_F(VOPImport, ValueLinesMakeAndFeedTheSitesPoints) {
  // The digit after V chooses the point's class: 1 digital, 4 integer, 6 real, 7 text. Type 8
  // makes no point, yet the push as a whole is accepted. The SITE lines speak of the station
  // itself and make no point either. Lines may leave the date empty.
  const std::string text = std::string(kHeaderB) +
                           "20260301100000\tSITE\tSTATION-B\tV7.R.\tBuildBegin\r"
                           "20260301100000\t:Plant.Pump\tPump\tV1WR.\tTrue\r"
                           "\t:Plant.Level\tLevel\tV4.R.\t42\r"
                           "\t:Plant.Temp\tTemp\tV6.R.\t21,5\r"
                           "\t:Plant.Mode\tMode\tV7W..\tAuto\r"
                           "\t:Plant.Bad\tBad\tV8.R.\t1\r"
                           "\tSITE\tSTATION-B\tV7.R.|4\tBuildEnd\r";
  ASSERT_EQ(Push(text), kVOPOk);
  TNodRessIESiteTeleVOPImport* site = Site();
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(import->LastSite(), site->FullPath());
  EXPECT_TRUE(site->Connected());
  // Asking for each point by its class checks the choice made from the V digit together with the
  // address.
  auto* pump = PointOf<TNodRessIEDigital>(site, ":Plant.Pump");
  auto* level = PointOf<TNodRessIEInteger>(site, ":Plant.Level");
  auto* temp = PointOf<TNodRessIEReal>(site, ":Plant.Temp");
  auto* mode = PointOf<TNodRessIEString>(site, ":Plant.Mode");
  ASSERT_NE(pump, nullptr);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(temp, nullptr);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(PointOf<TNodRessImportExport_>(site, ":Plant.Bad"), nullptr);
  EXPECT_EQ(pump->Title(), "Pump");
  // W and R: both ways; R only: import; W only: export.
  EXPECT_EQ(pump->Kind(), kIEKindBoth);
  EXPECT_EQ(level->Kind(), kIEKindImport);
  EXPECT_EQ(mode->Kind(), kIEKindExport);
  EXPECT_EQ(pump->ImportValueText(), Lang(kTextIETrue));
  EXPECT_EQ(level->ImportValueText(), "42");
  // Pushed as 21,5 with a comma. Only the whole part is looked for, so the check does not depend
  // on how a real shows its decimals.
  EXPECT_NE(temp->ImportValueText().find("21"), std::string::npos) << temp->ImportValueText();

  // The next push updates the same points: no second point per address.
  ASSERT_EQ(Push(std::string(kHeaderB) + "\t:PLANT.LEVEL\tLevel\tV4.R.\t43\r"), kVOPOk);
  EXPECT_EQ(level->ImportValueText(), "43");
  // Counts all points of the site: the four good lines of the first push and nothing more, since
  // :PLANT.LEVEL in capitals found the point of :Plant.Level.
  int points = 0;
  for (TNod* n = site->NextInTreeOfClass(site, TNodRessImportExport_::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(site, TNodRessImportExport_::StaticClass()))
    ++points;
  EXPECT_EQ(points, 4);
}

// With the process option VNet a value line's sixth field is the remote
// resource's site-network label; the point keeps it.
TEST_F(VOPImport, WithVNetAValueLinesSixthFieldIsThePointsSiteNetworkLabel) {
  // The process node is there from the start with its option not yet set, so the first push shows
  // the default and the second the effect of the option alone.
  auto* process = NodCast<TNodProcess>(root->AddChild(TNodProcess::StaticClass(), "Proc", true));
  ASSERT_NE(process, nullptr);
  ASSERT_EQ(Push(std::string(kHeaderB) + "\t:Plant.Level\tLevel\tV4.R.\t42\tR007\r"), kVOPOk);
  auto* level = PointOf<TNodRessIEInteger>(Site(), ":Plant.Level");
  ASSERT_NE(level, nullptr);
  // Without the option the field is not read.
  EXPECT_EQ(level->ChildText(kRessPropVNVarLabel), "");
  process->SetChildBoolean(kProcOptVumoNet, true);
  // The same line with a new value: 43 shows that the line was applied, and the label reaches a
  // point that was made without one.
  ASSERT_EQ(Push(std::string(kHeaderB) + "\t:Plant.Level\tLevel\tV4.R.\t43\tR007\r"), kVOPOk);
  EXPECT_EQ(level->ImportValueText(), "43");
  EXPECT_EQ(level->ChildText(kRessPropVNVarLabel), "R007");
}

TEST_F(VOPImport, EventLinesReachTheJournalWithTheSiteAndOrigin) {
  // An event's text holds its own date, the status text, the kind letter and the groups, parted by
  // bars. Its date is one second before the line's, so the two can be told apart below.
  ASSERT_EQ(Push(std::string(kHeaderB) +
                 "20260301100000\t:RESS.Boiler\tBoiler\tE7.R.\t20260301095959|High temperature|A|3\r"
                 "20260301100000\t:RESS.Boiler\tBoiler\tJ7.R.\t20260301095000|Listed|#\r"),
            kVOPOk);
  TNodRessIESiteTeleVOPImport* site = Site();
  ASSERT_NE(site, nullptr);
  // One event (the J line is a listing, not an event), an appearance.
  EXPECT_EQ(Events(site), "A");
  // FirstEvent opens a scan of the journal that EndScan must close. The event is copied in
  // between, so its texts can be read after the scan has ended.
  ASSERT_TRUE(jrnl->FirstEvent(false, site, 0, 0, false));
  const JrnlEvent ev = jrnl->CurrentEvent();
  jrnl->EndScan();
  EXPECT_EQ(ev.StatusText.View(), "High temperature");
  EXPECT_EQ(ev.OriginSite.View(), "STATION-B");
  EXPECT_EQ(ev.SourceLegend.View(), "Boiler");
  EXPECT_NE(ev.Extra.View().find(":RESS.Boiler"), std::string::npos);
  // The journal keeps 09:59:59, the date inside the event, and not the 10:00:00 at which the line
  // was dated.
  EXPECT_EQ(int64_t(ev.OriginDate), int64_t(ParseSecs("20260301095959", 8)));
}

TEST_F(VOPImport, EventPointsMirrorEachRemoteObjectWhenTheSiteAsks) {
  // The first push is there to make the site; its event options can be set only once it exists,
  // and before the event arrives.
  ASSERT_EQ(Push(kHeaderB), kVOPOk);
  auto* site = NodCast<TNodRessIESiteVOP>(Site());
  ASSERT_NE(site, nullptr);
  Set(site, kVOPSitePropEvtEnable, 1);
  Set(site, kVOPSitePropEvtGrpPropag, 1);
  ASSERT_EQ(Push(std::string(kHeaderB) +
                 "20260301100000\t:RESS.Boiler\tBoiler\tE7.R.\t20260301095959|Too hot|A|5\r"),
            kVOPOk);
  ASSERT_TRUE(site->EventPointsEnabled());
  // The points stand in a folder of their own under the site, one for each remote address.
  TNod* events = site->ChildByName(kVOPEventsFolderName);
  ASSERT_NE(events, nullptr);
  auto* point = NodCast<TNodRessIEVOPEvent>(events->FirstChild());
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->EventAddress(), ":RESS.Boiler");
  EXPECT_EQ(point->Title(), "Boiler");
  EXPECT_EQ(point->Letter(), 'A');
  EXPECT_EQ(point->Status(), "Too hot");
  // Again the event's own date, not the date of the line that carried it.
  EXPECT_EQ(Text(point, kVOPEventPropDate), "20260301095959");
  EXPECT_TRUE(point->RawWitness());
  TAttribSet groups;
  point->GetGroupSet(groups);
  // The last field of the event, 5, arrives as the first word of the group set, that is bits 0 and
  // 2. The group switch set above asks for this.
  EXPECT_EQ(groups.Words[0], 5u);
  EXPECT_EQ(Events(point), "A");
  // The object's disappearance: the same point, its alarm falls.
  ASSERT_EQ(Push(std::string(kHeaderB) +
                 "20260301100500\t:RESS.Boiler\tBoiler\tE7.R.\t20260301100400|Normal|D|5\r"),
            kVOPOk);
  // The address finds the point again, so the second event changes it in place. Had it made a new
  // point, the first one would have a sibling and keep its alarm.
  EXPECT_EQ(events->FirstChild(), point);
  EXPECT_EQ(point->NextSibling(), nullptr);
  EXPECT_EQ(point->Letter(), 'D');
  EXPECT_FALSE(point->RawWitness());
  // An empty letter keeps the letter; one beginning with "A" sets "A".
  SetText(point, kVOPEventPropKind, "");
  EXPECT_EQ(point->Letter(), 'D');
  SetText(point, kVOPEventPropKind, "Alarm");
  Seconds(1);
  EXPECT_EQ(point->Letter(), 'A');
  EXPECT_TRUE(point->RawWitness());
}

TEST_F(VOPImport, TraceLinesLandInTheSitesTraceBlockOnce) {
  ASSERT_EQ(Push(kHeaderB), kVOPOk);
  TNodRessIESiteTeleVOPImport* site = Site();
  ASSERT_NE(site, nullptr);
  ASSERT_NE(site->FnctFolder(), nullptr);
  auto* block = NodCast<TVOPTraceDouble>(
      site->FnctFolder()->AddChild(TVOPTraceDouble::StaticClass(), "F0001", true));
  ASSERT_NE(block, nullptr);
  // Trace lines are matched with this address and not with a point of the site. BOILER.TEMP below
  // must find it in spite of its capitals, while Other has no block and is passed over without
  // failing the push.
  block->address = "Boiler.Temp";
  const std::string lines = std::string(kHeaderB) +
                            "20260301100000\tBoiler.Temp\tTemp\tT6.R.\t20260301100000|21,5\r"
                            "20260301100100\tBOILER.TEMP\tTemp\tT6.R.\t20260301100100|22\r"
                            "20260301100100\tOther\tX\tT6.R.\t20260301100100|1\r";
  ASSERT_EQ(Push(lines), kVOPOk);
  ASSERT_EQ(Push(lines), kVOPOk);  // pushed again: nothing twice
  // The values reach the block as the text that was pushed, comma included, and in the order of
  // the lines.
  EXPECT_EQ(block->values, (std::vector<std::string>{"21,5", "22"}));
  // The line's date is in UTC; the block is handed local time.
  EXPECT_EQ(block->times.front(), UTCToLocal(ParseSecs("20260301100000", 8)));
}

TEST_F(VOPImport, NextPointWalksThePointsThatWaitAndExchangesComeBackByPath) {
  ASSERT_EQ(Push(std::string(kHeaderB) + "\t:P.A\tA\tV4WR.\t1\r\t:P.B\tB\tV4WR.\t2\r"
                                         "\t:P.C\tC\tV4WR.\t3\r"),
            kVOPOk);
  TNodRessIESiteTeleVOPImport* site = Site();
  auto* b = PointOf<TNodRessIEInteger>(site, ":P.B");
  ASSERT_NE(b, nullptr);
  Seconds(1);
  // A walk begins with the cursor at 1 and is over when NextPoint sets it to 0, so a null result
  // with another cursor means only that the walk has to go on.
  int32_t cursor = 1;
  // Nothing waits: the walk ends with the cursor back at 0.
  for (int i = 0; i < 3 && cursor != 0; ++i) EXPECT_EQ(import->NextPoint(site, cursor), nullptr);
  EXPECT_EQ(cursor, 0);
  b->RequestImport();
  Seconds(1);
  ASSERT_TRUE(b->Synchro());
  // The walk before left the cursor at 0, so a new one has to begin at 1 again.
  cursor = 1;
  EXPECT_EQ(import->NextPoint(site, cursor), b);
  // ImportPending fills in the number of the request, and ImportValue gets it back with the
  // answer, so the value is tied to the request it answers. The pending mark falls with it.
  uint16_t number = 0;
  ASSERT_TRUE(b->ImportPending(number));
  TVODRecord rec;
  MakeValueLong(rec, 77);
  import->ImportValue(b->FullPath(), rec, number);
  EXPECT_EQ(b->ImportValueText(), "77");
  EXPECT_FALSE(b->ImportPending(number));
  // An export refused by the peer stays pending; acknowledged, it is done.
  b->RequestExport();
  // The change number does the same for an export: both statuses below name the change they speak
  // of. The refusal is kept as the export's status while the export goes on waiting.
  const uint16_t change = b->ExportChangeNo();
  import->ExchangeStatus(b->FullPath(), kVOPNotPermiss, false, change);
  EXPECT_TRUE(b->ExportPending());
  EXPECT_EQ(b->ExportStatus(), kVOPNotPermiss);
  import->ExchangeStatus(b->FullPath(), kVOPOk, false, change);
  EXPECT_FALSE(b->ExportPending());
}

TEST_F(VOPImport, ReceivedValuesAreRelayedByThePublicationsThatRouteThem) {
  RegisterVOPPublicationClasses();
  auto* links = NodCast<TNodVOPExport>(root->AddChild(TNodVOPExport::StaticClass(), "VOPExport", true));
  ASSERT_NE(links, nullptr);
  auto* relay = NodCast<TNodRessVOPExport>(
      folder->CreateRessource(TNodRessVOPExport::StaticClass(), nullptr));
  auto* quiet = NodCast<TNodRessVOPExport>(
      folder->CreateRessource(TNodRessVOPExport::StaticClass(), nullptr));
  // The two publications differ in this property alone, which makes the second one the control:
  // what it does not relay is missing for want of the route.
  Set(relay, kPubPropPushRoute, 1);
  // Both are switched on before the push, so the values arrive while they are already running.
  for (TNodRessVOPExport* p : {relay, quiet}) p->SetBoolean(true);
  Seconds(1);
  ASSERT_EQ(Push(std::string(kHeaderB) + "20260301100000\t:Plant.Level\tLevel\tV4.R.\t42\r"
                                         "20260301100000\t:Plant.Pump\tPump\tV1WR.\tTrue\r"),
            kVOPOk);
  TNodRessIESiteTeleVOPImport* site = Site();
  auto* level = PointOf<TNodRessIEInteger>(site, ":Plant.Level");
  auto* pump = PointOf<TNodRessIEDigital>(site, ":Plant.Pump");
  ASSERT_NE(level, nullptr);
  ASSERT_NE(pump, nullptr);
  std::string text;
  // The text built is read back with the parser for incoming pushes, so the checks look at fields
  // and not at the layout of the text.
  ASSERT_TRUE(relay->BuildPush(text));
  TVOPPushText read;
  ASSERT_TRUE(VOPReadPushText(text, read)) << text;
  // START, then the two values as the points' import pins, with their dates.
  ASSERT_EQ(read.Lines.size(), 3u) << text;
  EXPECT_EQ(read.Lines[1][0], "20260301100000");
  // A relayed value goes out under the full path of the point's import property on this station,
  // not under the address :Plant.Level it came with.
  EXPECT_EQ(read.Lines[1][1], level->PropertyNode(kIEAnaPropImport)->FullPath());
  EXPECT_EQ(read.Lines[1][4], "42");
  EXPECT_EQ(read.Lines[2][1], pump->PropertyNode(kIEDigPropImport)->FullPath());
  EXPECT_EQ(read.Lines[2][4], "True");
  // Without PushRoute: nothing but its START.
  ASSERT_TRUE(quiet->BuildPush(text));
  ASSERT_TRUE(VOPReadPushText(text, read));
  EXPECT_EQ(read.Lines.size(), 1u) << text;
  // The folder's switch off: no relay.
  links->SetBoolean(false);
  // Closes the push built above. Anything BuildPush gave after this would have to come from the
  // value 43, which must not be relayed while the folder is off.
  relay->PushDone(0);
  ASSERT_EQ(Push(std::string(kHeaderB) + "\t:Plant.Level\tLevel\tV4.R.\t43\r"), kVOPOk);
  EXPECT_FALSE(relay->BuildPush(text)) << text;
}

// A number instead of a blob, an empty text and a text without a header are all answered with
// kVOPOk, so the sender sees no refusal, but none of them makes a site.
TEST_F(VOPImport, WhatIsNoDescriptionChangesNothing) {
  TVOPPushFrom from = Installer();
  TVODRecord rec;
  MakeValueLong(rec, 5);
  EXPECT_EQ(VOPPushReceiver()->ReceivePush(from, rec), kVOPOk);
  EXPECT_EQ(Push(""), kVOPOk);
  EXPECT_EQ(Push("no header"), kVOPOk);
  EXPECT_EQ(TNodVOPImport::SiteCount(), 0);
}

}  // namespace

namespace {

// A description read for this station's own remote-reading call: each kind
// of line moves its mark, and the peer's "BuildEnd" ends every mark the
// call asked for at once (a failed one stays failed), with no wait for the
// line to close.
TEST_F(VOPImport, TheCallingActionsMarksFollowTheLinesAndEndAtBuildEnd) {
  ASSERT_EQ(Push(kHeaderB), kVOPOk);  // the site, made without a call
  TATAction action;
  // Mark 12 is one that the lines below do not move, so it shows what BuildEnd does to a mark
  // still waiting.
  for (int mark : {kMarkLog, kMarkStatus, 12}) action.SetMark(mark, kMarkAsked);
  action.SetMark(kMarkHistorical, kMarkFailed);
  // Runs a description through ApplyExport, the way of a call made by this station, with the
  // action whose marks are to follow it.
  auto apply = [&](const std::string& lines) {
    TBuffer blob;
    blob.SetStr(std::string(kHeaderB) + lines);
    TVODRecord rec;
    MakeValueBLOB(rec, &blob);
    return import->ApplyExport(nullptr, nullptr, &action, rec);
  };
  ASSERT_EQ(apply("20260301100000\t:P.A\tA\tV4WR.\t1\r"
                  "20260301100000\t:P.Obj\tObj\tE7.R.\t20260301100000|On|A|\r"),
            kVOPOk);
  EXPECT_EQ(action.Mark(kMarkLog), kMarkInProgress);
  EXPECT_EQ(action.Mark(kMarkStatus), kMarkInProgress);
  EXPECT_EQ(action.Mark(12), kMarkAsked);
  // Mark 12 goes from asked straight to done although no line moved it, while the failed mark is
  // left as it was.
  ASSERT_EQ(apply("20260301100100\tSITE\tSTATION-B\tV7.R.|1\tBuildEnd\r"), kVOPOk);
  for (int mark : {kMarkLog, kMarkStatus, 12}) EXPECT_EQ(action.Mark(mark), kMarkDone) << mark;
  EXPECT_EQ(action.Mark(kMarkHistorical), kMarkFailed);
  EXPECT_EQ(action.Mark(5), kMarkNone);  // never asked
  // A call makes no site for a station it does not know.
  TBuffer blob;
  // An installer's push with this header would make the site; the call is refused instead, and
  // even kMarkLog, already done, is set to failed.
  blob.SetStr("STRANGER\t\t2C\t0\tFalse\t\r");
  TVODRecord rec;
  MakeValueBLOB(rec, &blob);
  EXPECT_EQ(import->ApplyExport(nullptr, nullptr, &action, rec), kVOPNotPermiss);
  EXPECT_EQ(Site("STRANGER"), nullptr);
  EXPECT_EQ(action.Mark(kMarkLog), kMarkFailed);
}

}  // namespace

// The exchange contract of the import/export points, driven as a driver
// drives it: a table of request and report sequences with the numbers,
// counters and errors they must leave; the wrap of the numbers; the
// direction a point does not serve; stopping; NeedExport through Mode; and
// a fake driver that moves values between the station and a remote side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/core/ie_test_fixture.h"
#include "tree/system/process_node.h"

namespace {

using ie_test::IEFixture;
using ie_test::TFakeDriver;

class IEContract : public IEFixture {};

// One step of a driver or of the station on a point of Kind 0:
//   "RE" RequestExport, "RI" RequestImport,
//   "D<n>" ExportDone(n), "DP" ExportDone of the pending number,
//   "R<n>" ExportRejected(n), "RP" ExportRejected of the pending number,
//   "F" ExportFailed, "IF" ImportFailed, "S" StoreImportInt of the pending
//   import number, "SO" StoreImportInt of an older number (pending - 1).
void Apply(TNodRessImportExport_& p, const std::string& step) {
  uint16_t pending = 0;
  p.ImportPending(pending);
  if (step == "RE") p.RequestExport();
  if (step == "RI") p.RequestImport();
  if (step == "DP") p.ExportDone(p.ExportChangeNo());
  if (step == "RP") p.ExportRejected(p.ExportChangeNo());
  if (step == "F") p.ExportFailed();
  if (step == "IF") p.ImportFailed();
  if (step == "S") p.StoreImportInt(7, pending);
  if (step == "SO") p.StoreImportInt(7, uint16_t(pending - 1));
  if (step.size() > 1 && step[0] == 'D' && step != "DP") p.ExportDone(uint16_t(std::stoi(step.substr(1))));
  if (step.size() > 1 && step[0] == 'R' && isdigit(step[1])) p.ExportRejected(uint16_t(std::stoi(step.substr(1))));
}

TEST_F(IEContract, RequestAndReportSequences) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    bool export_pending, import_pending;
    uint16_t change_no, ack_no;
    int32_t exports, export_errors, imports, import_errors;
    bool fault;
    uint8_t export_status;
  } cases[] = {
      {"new point: nothing pending", {}, false, false, 0, 0, 0, 0, 0, 0, false, 0},
      {"first export gets 1", {"RE"}, true, false, 1, 0, 0, 0, 0, 0, false, 0},
      {"acknowledged", {"RE", "DP"}, false, false, 1, 1, 1, 0, 0, 0, false, 0},
      // A change made while the exchange was under way stays pending.
      {"older ExportDone while a newer change waits", {"RE", "RE", "D1"}, true, false, 2, 1, 1, 0,
       0, 0, false, 0},
      {"failures keep the number pending", {"RE", "F", "F"}, true, false, 1, 0, 0, 2, 0, 0, true,
       9},
      {"a failure then success clears the fault", {"RE", "F", "DP"}, false, false, 1, 1, 1, 1, 0,
       0, false, 0},
      {"rejected: closed, yet an error", {"RE", "RP"}, false, false, 1, 1, 0, 1, 0, 0, true, 9},
      {"import completes with its number", {"RI", "S"}, false, false, 0, 0, 0, 0, 1, 0, false, 0},
      {"import with an older number stays pending", {"RI", "RI", "SO"}, false, true, 0, 0, 0, 0, 1,
       0, false, 0},
      {"import failure stays pending", {"RI", "IF"}, false, true, 0, 0, 0, 0, 0, 1, true, 0},
      // A cyclic read with nothing requested just counts.
      {"unrequested import counts", {"S", "S"}, false, false, 0, 0, 0, 0, 2, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* p = Make<TNodRessIEInteger>(NewSite());
    ASSERT_NE(p, nullptr);
    for (const std::string& s : c.steps) Apply(*p, s);
    uint16_t number = 0;
    EXPECT_EQ(p->ExportPending(), c.export_pending);
    EXPECT_EQ(p->ImportPending(number), c.import_pending);
    EXPECT_EQ(p->ExportChangeNo(), c.change_no);
    EXPECT_EQ(p->ExportAckNo(), c.ack_no);
    EXPECT_EQ(p->ExportCount(), c.exports);
    EXPECT_EQ(p->ExportErrors(), c.export_errors);
    EXPECT_EQ(p->ImportCount(), c.imports);
    EXPECT_EQ(p->ImportErrors(), c.import_errors);
    EXPECT_EQ(p->ExportStatus(), c.export_status);
    p->Cycle();
    EXPECT_EQ(p->Fault(), c.fault);
    EXPECT_EQ(p->Synchro(), c.export_pending || c.import_pending);
  }
}

TEST_F(IEContract, NumbersWrapFrom60000To1AndStayComparable) {
  EXPECT_EQ(IENextNumber(0), 1);
  EXPECT_EQ(IENextNumber(59999), 60000);
  EXPECT_EQ(IENextNumber(60000), 1);
  EXPECT_EQ(IENextNumber(65535), 1);
  auto* p = Make<TNodRessIEDigital>(NewSite());
  for (int i = 0; i < 60000; ++i) p->RequestExport();
  EXPECT_EQ(p->ExportChangeNo(), 60000);
  p->ExportDone(60000);
  EXPECT_FALSE(p->ExportPending());
  p->RequestExport();
  EXPECT_EQ(p->ExportChangeNo(), 1);
  // 1 differs from 60000: pending, though it is "smaller".
  EXPECT_TRUE(p->ExportPending());
  p->ExportDone(1);
  EXPECT_FALSE(p->ExportPending());
}

TEST_F(IEContract, CountersStopAt999999999) {
  EXPECT_EQ(IEIncCounter(999999998), 999999999);
  EXPECT_EQ(IEIncCounter(999999999), 999999999);
  EXPECT_EQ(IEIncCounter(0), 1);
}

TEST_F(IEContract, TheDirectionAPointDoesNotServeChangesNothing) {
  TNodRessIESite* site = NewSite();
  auto* exporter = Make<TNodRessIEDigital>(site);
  auto* importer = Make<TNodRessIEReal>(site);
  exporter->SetKind(kIEKindExport);
  importer->SetKind(kIEKindImport);
  exporter->RequestImport();
  uint16_t number = 0;
  EXPECT_FALSE(exporter->ImportPending(number));
  EXPECT_FALSE(exporter->ImportDone(1));
  EXPECT_FALSE(exporter->StoreImportBool(true, 0));
  EXPECT_FALSE(exporter->StoreImportText("ACTIF", 0));
  EXPECT_FALSE(exporter->ImportFailed());
  EXPECT_FALSE(exporter->ImportValue());
  EXPECT_EQ(exporter->ImportCount(), 0);
  EXPECT_EQ(exporter->ImportErrors(), 0);
  importer->RequestExport();
  EXPECT_FALSE(importer->ExportPending());
  EXPECT_FALSE(importer->ExportDone(1));
  EXPECT_FALSE(importer->ExportFailed());
  EXPECT_FALSE(importer->ExportRejected(1));
  EXPECT_EQ(importer->ExportChangeNo(), 0);
  EXPECT_EQ(importer->ExportErrors(), 0);
}

TEST_F(IEContract, SetPropertyClampsKindAndForcing) {
  auto* p = Make<TNodRessIEDigital>(NewSite());
  struct {
    int32_t index, written, stored;
  } cases[] = {
      {kIEPropKind, 5, 2},      {kIEPropKind, -3, 0},      {kIEPropInManual, 9, 2},
      {kIEPropOutManual, 3, 2}, {kIEPropOutManual, 1, 1},
  };
  for (const auto& c : cases) {
    Set(p, c.index, c.written);
    EXPECT_EQ(Text(p, c.index), std::to_string(c.stored)) << c.index << " := " << c.written;
  }
}

TEST_F(IEContract, StoppingClearsNumbersCountersFaultAndSynchro) {
  TNodRessIESite* site = NewSite();
  auto* p = Make<TNodRessIEInteger>(site);
  Seconds(1);
  ASSERT_TRUE(p->Running());
  p->RequestExport();
  p->ExportFailed();
  p->RequestImport();
  uint16_t n = 0;
  p->ImportPending(n);
  p->StoreImportInt(3, n);
  p->RequestImport();
  Cycle();
  ASSERT_TRUE(p->Fault());
  ASSERT_TRUE(p->Synchro());
  ASSERT_TRUE(site->Synchro());
  TVODRecord off;
  MakeValueBoolean(off, false);
  p->SetValue(off);
  Seconds(1);
  EXPECT_FALSE(p->Fault());
  EXPECT_FALSE(p->Synchro());
  EXPECT_FALSE(site->Synchro()) << "a stopped point keeps nothing pending";
  EXPECT_EQ(p->ExportChangeNo(), 0);
  EXPECT_EQ(p->ImportRequestNo(), 0);
  EXPECT_EQ(p->ExportErrors(), 0);
  EXPECT_EQ(p->ImportCount(), 0);
  EXPECT_EQ(Text(p, kIEPropImportCpt), "0");
}

TEST_F(IEContract, ModeBitsRaiseAndClearTheSitesNeedExport) {
  struct {
    int32_t mode;
    bool after_change, after_ack;
  } cases[] = {{6, true, false}, {2, true, true}, {4, false, false}, {0, false, false}};
  for (const auto& c : cases) {
    TNodRessIESite* site = NewSite();
    auto* p = Make<TNodRessIEDigital>(site);
    site->SetNeedExport(false);
    Set(p, kIEPropMode, c.mode);
    p->RequestExport();
    EXPECT_EQ(site->NeedExport(), c.after_change) << c.mode;
    p->ExportDone(p->ExportChangeNo());
    EXPECT_EQ(site->NeedExport(), c.after_ack) << c.mode;
  }
}

TEST_F(IEContract, StoreImportRecordHandsEachTypeToItsSlot) {
  auto* p = Make<TNodRessIEReal>(NewSite());
  TVODRecord rec;
  MakeValueLong(rec, 42);
  EXPECT_TRUE(p->StoreImportRecord(rec, 0));
  EXPECT_EQ(p->ImportValue(), 42);
  MakeValueString(rec, "2,5");
  EXPECT_TRUE(p->StoreImportRecord(rec, 0));
  EXPECT_EQ(p->ImportValue(), 2.5);
  MakeValueBoolean(rec, true);
  EXPECT_TRUE(p->StoreImportRecord(rec, 0));
  EXPECT_EQ(p->ImportValue(), 1);
  ClearVODRecord(rec);
  EXPECT_FALSE(p->StoreImportRecord(rec, 0));
}

TEST_F(IEContract, RemoteAnnouncementMakesAnImportPointAndCompletesIt) {
  auto* p = Make<TNodRessIEInteger>(NewSite());
  p->RequestImport();
  p->StoreRemoteImport("17", "R012", "Pump ?", true, false);
  uint16_t n = 0;
  EXPECT_EQ(p->Kind(), kIEKindImport);
  EXPECT_FALSE(p->ImportPending(n));
  EXPECT_EQ(p->ImportValue(), 17);
  EXPECT_TRUE(p->ImportError());
  // No process node, so no site-network option: the label is not taken.
  EXPECT_EQ(p->VNNumber(), -1);
}

TEST_F(IEContract, TheAnnouncedLabelBecomesTheVariableLabelOnlyOnASiteNetwork) {
  auto* process = NodCast<TNodProcess>(root->AddChild(TNodProcess::StaticClass(), "Process", false));
  ASSERT_NE(process, nullptr);
  auto* p = Make<TNodRessIEInteger>(NewSite());
  p->StoreRemoteImport("1", "R012", "", false, false);
  EXPECT_EQ(p->VNNumber(), -1);
  process->SetChildBoolean(kProcOptVumoNet, true);
  p->StoreRemoteImport("2", "R012", "", false, false);
  EXPECT_EQ(p->VNNumber(), 12);
  EXPECT_EQ(p->ChildText(kRessPropVNVarLabel), "R012");
  // An empty label keeps the one there.
  p->StoreRemoteImport("3", "", "", false, false);
  EXPECT_EQ(p->VNNumber(), 12);
}

TEST_F(IEContract, FakeDriverMovesValuesBothWaysAndTheSiteCountsExchanges) {
  TNodRessIESite* site = NewSite();
  auto* d = Make<TNodRessIEDigital>(site);
  auto* t = Make<TNodRessIEString>(site);
  Seconds(1);
  TFakeDriver driver(*site);
  SetBool(d->InLink(), true);
  t->InLink()->SetText("hello");
  // The chains request the exports after the state is folded: seen on the
  // next cycle.
  Cycle();
  Cycle();
  ASSERT_TRUE(site->Synchro());
  driver.Pass();
  EXPECT_EQ(driver.Remote[d], "True");
  EXPECT_EQ(driver.Remote[t], "hello");
  EXPECT_TRUE(site->Connected());
  EXPECT_EQ(site->CountExchange(), 2);
  Cycle();
  EXPECT_FALSE(site->Synchro());
  // The remote side changes; an import brings it in.
  driver.Remote[d] = "INACTIF";
  driver.Remote[t] = "bye";
  site->ImportAll();
  driver.Pass();
  Cycle();
  EXPECT_FALSE(d->ImportValue());
  EXPECT_EQ(t->ImportValue(), "bye");
  EXPECT_EQ(t->OutputValue(), "bye");
  // A link down: the requests stay pending, the site drops at once.
  driver.Down = true;
  site->ImportAll();
  driver.Pass();
  Cycle();
  EXPECT_FALSE(site->Connected());
  EXPECT_TRUE(d->Fault());
  EXPECT_TRUE(site->Synchro());
  driver.Down = false;
  driver.Pass();
  Cycle();
  EXPECT_FALSE(d->Fault());
  EXPECT_FALSE(site->Synchro());
  EXPECT_TRUE(site->Connected());
}

}  // namespace

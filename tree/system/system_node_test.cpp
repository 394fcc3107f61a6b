/*
 * Checks the System node and its children on a tree built by a fixture, which also supplies the
 * hardware, the file store, the clock and a log of notices. Most tests write through a child node
 * and then look at the process-wide object behind it, or the other way round. Work that waits for
 * the tree's cycle, such as a restart or a clock notice, is looked for only after Pass. The texts,
 * the class registry and the hooks outlive a tree, so the order of resetting, rebuilding and
 * cleaning up matters.
 */
#include "tree/system/system_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/vz4.h"
#include "tree/system/config_node.h"
#include "tree/system/standard_classes.h"
#include "tree/system/system_ids.h"
#include "tree/system/system_test_fixture.h"

namespace {

using system_test::SystemFixture;
using system_test::TNoticeLog;

// Follows the sibling chain, so the names come in the order of declaration and not in the order of
// their indexes.
std::vector<std::string> SystemChildNames(const TNod* node) {
  std::vector<std::string> names;
  for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
    names.push_back(c->GetName().Str());
  }
  return names;
}

TEST(SystemTexts, EveryNamedTextIsInTheDictionary) {
  for (uint32_t id : kSystemTextIds) {
    EXPECT_FALSE(GetDictText(id).empty()) << id;
  }
}

using SystemNodeTest = SystemFixture;

TEST_F(SystemNodeTest, DeclaresItsPropertiesAndChildrenInOrder) {
  const std::vector<std::string> expected = {
      "Id",        "Kind",      "Version",   "Identity",  "Label",
      "URL",       "Mail",      "MailPSWD",  "Language",  "AutoLanguage",
      "Wink",      "HelpLink",  "RootPath",  "OnPremisesEnabled", "HostingRootDirName",
      "SoftwareVersion", "Hard", "Exec",     "Memory",    "Structure",
      "Clock",     "User",      "Pref",      "Session",   "Config",
      "Attribute", "RModel"};
  EXPECT_EQ(SystemChildNames(system), expected);
  // 24 to 27 stand between 12 and 13 because the node declares its table of properties before its
  // children.
  const int32_t indexes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 24, 25, 26, 27,
                             13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  int i = 0;
  for (TNod* c = system->FirstChild(); c != nullptr; c = c->NextSibling(), ++i) {
    EXPECT_EQ(c->PropertyIndex(), indexes[i]) << c->GetName().Str();
    // Position 26, the last one, is RModel: the System node hands it kActDelegate on start, so it
    // rests in the delegated state while the 26 nodes before it run.
    EXPECT_EQ(c->State(), i == 26 ? kNodDelegated : kNodRunning) << c->GetName().Str();
  }
  EXPECT_EQ(SystemNode(), system);
  EXPECT_EQ(ResourceModelFolder(), Sys(kSysChildRModel));
  // Children of subsystems not built here are plain folders.
  EXPECT_EQ(&Sys(kSysChildUser)->Class(), &TNodFolder::StaticClass());
  EXPECT_EQ(&Sys(kSysChildConfig)->Class(), &TNodConfig::StaticClass());
}

TEST_F(SystemNodeTest, ValueIsTheProductVersionAndIsNeitherSavedNorWritten) {
  EXPECT_EQ(system->AsText(), "brixy-Data-PC v10.2.3 14/09/2023");
  EXPECT_EQ(Sys(kSysPropSoftwareVersion)->AsText(), system->AsText());
  // The start action takes kNodSettable away, so this holds for a started tree.
  EXPECT_FALSE(system->IsSettable());
  EXPECT_EQ(system->ClassID(), 80);
  EXPECT_EQ(system->ViewLevel(), 3);
}

TEST_F(SystemNodeTest, ViewLevelOneForTheListedProperties) {
  // The same fourteen indexes as kLevelOneProperties, written as numbers so that a change to that
  // list or to the enum shows up here.
  for (int32_t index : {1, 2, 3, 4, 5, 6, 9, 10, 22, 24, 25, 26, 27, 17}) {
    EXPECT_EQ(Sys(index)->OwnViewLevel(), 1) << index;
  }
  // A sample of indexes outside the list, to which the System node gives no level.
  for (int32_t index : {7, 8, 11, 12, 14, 18}) EXPECT_EQ(Sys(index)->OwnViewLevel(), -1) << index;
}

TEST_F(SystemNodeTest, IdentityAndLabelAreCleanedAndAnnouncedOnce) {
  Sys(kSysPropIdentity)->Subscribe(log.Method());
  Sys(kSysPropLabel)->Subscribe(log.Method());
  EXPECT_TRUE(Sys(kSysPropIdentity)->SetText("Pump \"North\""));
  EXPECT_TRUE(Sys(kSysPropIdentity)->SetText("Pump North"));  // same once cleaned
  EXPECT_TRUE(Sys(kSysPropLabel)->SetText("main site"));
  EXPECT_EQ(StationTexts().Identity(), "Pump North");
  // The label is cleaned in another way than the identity: here the blank becomes an underscore,
  // while the identity kept its blank and lost its quotes.
  EXPECT_EQ(Sys(kSysPropLabel)->AsText(), "main_site");
  // Three writes but two notices. The second identity text cleans to the one already kept, so the
  // setter reports no change; the write returns true all the same.
  EXPECT_EQ(log.got, (std::vector<std::string>{"Identity", "Label"}));
}

TEST_F(SystemNodeTest, UrlIsAlsoThePrefixOfWebPaths) {
  Sys(kSysPropURL)->SetText("http://station.example");
  // The root has the URL from the property's writer, which passes it on after the texts have
  // accepted it.
  EXPECT_EQ(root->StationURL(), "http://station.example");
  EXPECT_EQ(StationTexts().URL(), "http://station.example");
}

TEST_F(SystemNodeTest, HardwareTextsComeFromTheHardwareSource) {
  EXPECT_EQ(Sys(kSysPropKind)->AsText(), "?");
  EXPECT_EQ(Sys(kSysPropVersion)->AsText(), "");
  // The serial shows its low half first: 0x00020001 has 0x0001 low and 0x0002 high, giving
  // 00001-00002. The version word 0x0123 shows one hex digit for each part, 1.2.3. The tree needs
  // no rebuild, as the source is asked at each read.
  SetStationHardwareSource([] { return TStationHardware{0x00020001, 896, 0x0123}; });
  EXPECT_EQ(Sys(kSysPropId)->AsText(), "00001-00002");
  EXPECT_EQ(Sys(kSysPropKind)->AsText(), "RB417");
  EXPECT_EQ(Sys(kSysPropVersion)->AsText(), "v1.2.3");
  // Read-only.
  EXPECT_FALSE(Sys(kSysPropId)->SetValueIfSettable([] {
    TVODRecord rec;
    MakeValueString(rec, "1");
    return rec;
  }()));
}

TEST_F(SystemNodeTest, MailPasswordIsWriteOnly) {
  TNod* pswd = Sys(kSysPropMailPassword);
  EXPECT_TRUE(pswd->SetText("s3cret"));
  // The write did arrive; only reading it back through the tree is closed.
  EXPECT_EQ(StationTexts().MailPassword(), "s3cret");
  EXPECT_EQ(pswd->AsText(), "");
  TVODRecord rec;
  ASSERT_TRUE(pswd->GetValueIfReadable(rec));
  EXPECT_EQ(ValueAsText(rec), "");
  ASSERT_TRUE(root->AccessByPath(":System.MailPSWD", rec, false));
  EXPECT_EQ(ValueAsText(rec), "");
  // This way in does not pass through TNodPropSecretString, so it tests the check made by the
  // property's own reader in the System node.
  ASSERT_TRUE(system->GetProperty(kSysPropMailPassword, rec));
  EXPECT_EQ(ValueAsText(rec), "");
  // A size other than 0 would give away the length of the password.
  EXPECT_EQ(pswd->ValueSize(), 0u);
  // The class is the plain virtual string's for the structure file.
  EXPECT_EQ(pswd->ClassID(), 190);
}

TEST_F(SystemNodeTest, MailPasswordSurvivesTheStructureFile) {
  Sys(kSysPropMailPassword)->SetText("s3cret");
  Sys(kSysPropMail)->SetText("ops@site.example");
  ASSERT_TRUE(root->SaveStructure());
  ASSERT_FALSE(store.file.empty());
  // The file does not hold the password in clear.
  EXPECT_EQ(store.file.find("s3cret"), std::string::npos);

  // The texts are process-wide and would outlive the tree. Without this reset the checks at the
  // end would pass even if the file had restored nothing.
  StationTexts().ResetAll();
  root.reset();
  BuildTree();
  ASSERT_TRUE(root->LoadStructure());
  EXPECT_EQ(StationTexts().MailPassword(), "s3cret");
  EXPECT_EQ(StationTexts().Mail(), "ops@site.example");
}

TEST_F(SystemNodeTest, LanguageWriteSelectsItAndAnnouncesAChange) {
  Sys(kSysPropLanguage)->Subscribe(log.Method());
  Sys(kSysPropLanguage)->SetSmall(kLangEnglish);
  EXPECT_EQ(CurrentLanguage(), kLangEnglish);
  // Selects the language already in force, so SetLanguage reports no change and the log stays at
  // one notice. That count also needs the first write to be a real change.
  Sys(kSysPropLanguage)->SetSmall(kLangEnglish);
  EXPECT_EQ(log.got.size(), 1u);
  EXPECT_EQ(Sys(kSysPropLanguage)->AsLong(), kLangEnglish);
}

TEST_F(SystemNodeTest, WinkSwitchesTheHardwareMode) {
  EXPECT_FALSE(Sys(kSysPropWink)->AsBoolean());
  Sys(kSysPropWink)->SetBoolean(true);
  EXPECT_EQ(hard->Mode(), 6);
  EXPECT_TRUE(Sys(kSysPropWink)->AsBoolean());
  Sys(kSysPropWink)->SetBoolean(false);
  // Switching off sets mode 5; it does not bring back the mode from before the first write.
  EXPECT_EQ(hard->Mode(), 5);
}

TEST_F(SystemNodeTest, ReferencesClearedWhenTheTreeGoes) {
  root.reset();
  EXPECT_EQ(SystemNode(), nullptr);
  EXPECT_EQ(ResourceModelFolder(), nullptr);
  EXPECT_EQ(PreferencesNode(), nullptr);
  EXPECT_EQ(ConfigNode(), nullptr);
}

TEST(SystemNodeBuilt, ReferencesClearedForATreeNeverStarted) {
  RegisterTreeSystemClasses();
  {
    // The tree lives only in this inner block and is never started, so the pointers must be
    // cleared by its release alone. The first check inside shows that creation had set them.
    TNodRootPtr root = TNodRoot::CreateRoot();
    root->DeclareProperty(2, TNodSystem::StaticClass(), 0xB7, 44316);
    EXPECT_NE(SystemNode(), nullptr);
  }
  EXPECT_EQ(SystemNode(), nullptr);
  EXPECT_EQ(ConfigNode(), nullptr);
  EXPECT_EQ(PreferencesNode(), nullptr);
  // The hook is process-wide, so it is taken out here and not left to the tests that follow.
  SetKernelResetHook(nullptr);
}

// A stand-in for the users folder of a later subsystem.
class TNodStandInUsers : public TNodFolder {
 public:
  // The registered name is what the System node looks up, so it must be TNodFolderUser whatever
  // the C++ class is called. The static object is made once, and its address serves as the
  // identity of the class in the comparisons below.
  static const TNodClass& StaticClass() {
    static const TNodClass cls("TNodFolderUser", &TNodFolder::StaticClass(),
                               []() -> TNod* { return new TNodStandInUsers(); },
                               &TNodFolder::Describe);
    return cls;
  }
  const TNodClass& Class() const override { return StaticClass(); }
};

TEST_F(SystemNodeTest, RegisteredClassesTakeThePlaceOfPlainFolders) {
  // Must come before the rebuild: the class is looked up while the System node is created, and the
  // fixture's first tree already holds a plain folder.
  RegisterStandardNodeClass(TNodStandInUsers::StaticClass());
  root.reset();
  BuildTree();
  EXPECT_EQ(&Sys(kSysChildUser)->Class(), &TNodStandInUsers::StaticClass());
  EXPECT_EQ(Sys(kSysChildUser)->GetName().Str(), "User");
  ClearStandardNodeClasses();
}

// ---- Restart ------------------------------------------------------------------

TEST_F(SystemNodeTest, ResetWaitsUntilStorageIsIdle) {
  hard->storage_busy = true;
  Sys(kSysChildExec)->SetChildBoolean(kExecPropReset, true);
  EXPECT_TRUE(StationRestartRequested());
  // On each of these passes the request is found pending, storage answers busy, and nothing is
  // restarted.
  Pass(5);
  EXPECT_EQ(hard->restarts, 0);
  hard->storage_busy = false;
  Pass();
  EXPECT_EQ(hard->restarts, 1);
  EXPECT_FALSE(StationRestartRequested());
  // More passes show that the request was used up by the one restart, and the execution node has
  // left the schedule.
  Pass(3);
  EXPECT_EQ(hard->restarts, 1);
  EXPECT_FALSE(Sys(kSysChildExec)->IsScheduled());
}

TEST_F(SystemNodeTest, ResetGoesAheadWhenStorageStaysBusy) {
  hard->storage_busy = true;
  Sys(kSysChildExec)->SetChildBoolean(kExecPropReset, true);
  // The clock is advanced in milliseconds: 60 seconds make 60000. The waiting time then equals the
  // limit, which is enough because the comparison includes it. Widening to int64_t first fits the
  // argument without narrowing.
  clock.Advance(int64_t{kRestartMaxWaitSecs} * 1000);
  Pass();
  EXPECT_EQ(hard->restarts, 1);
}

TEST_F(SystemNodeTest, HostRebootClearsTheRunFlag) {
  // Raised first, so that the 0 at the end is a change made by the reboot and not the starting
  // state.
  SetKernelRunning();
  RequestStationRestart(true);
  Pass();
  EXPECT_EQ(hard->reboot_mode, 5);
  // A host reboot takes the place of the ordinary restart; the two are not done together.
  EXPECT_EQ(hard->restarts, 0);
  EXPECT_EQ(KernelRunFlag(), 0);
}

TEST_F(SystemNodeTest, ResetWrittenFromTheStructureFileDoesNothing) {
  // Not readable: its value is never saved, and a stopped command never fires.
  EXPECT_FALSE(Sys(kSysChildExec)->PropertyNode(kExecPropReset)->IsReadable());
  EXPECT_TRUE(Sys(kSysChildExec)->PropertyNode(kExecPropReset)->IsPublished());
}

// ---- Execution, memory, structure ------------------------------------------------

TEST_F(SystemNodeTest, ExecutionFigures) {
  TNod* exec = Sys(kSysChildExec);
  EXPECT_EQ(exec->ChildLong(kExecPropObject), int32_t(root->LiveNodes()));
  EXPECT_EQ(exec->ChildLong(kExecPropTask), root->TaskCount());
  EXPECT_FALSE(exec->ChildText(kExecPropStart).empty());
  exec->SetChildText(kExecPropDebug, "trace on");
  EXPECT_EQ(hard->Text(), "trace on");
  EXPECT_EQ(exec->ChildText(kExecPropDebug), "trace on");
  Pass(20);
  exec->SetChildLong(kExecPropLoopMax, 0);
  // Writing the maximum only marks the statistics for a reset, and the root still shows it as
  // pending here.
  EXPECT_TRUE(root->StatisticsResetPending());
}

TEST_F(SystemNodeTest, MemoryFiguresAndFreePercentNotice) {
  TNod* mem = Sys(kSysChildMemory);
  EXPECT_EQ(mem->AsLong(), 1000000);
  EXPECT_EQ(mem->ChildText(kMemPropFree), "100%");
  EXPECT_EQ(mem->ChildText(kMemPropPercentFreeDisk), "100%");
  EXPECT_DOUBLE_EQ(mem->ChildDouble(kMemPropSizeDisk), 10000000.0);
  mem->PropertyNode(kMemPropFree)->Subscribe(log.Method());
  // The first cycle takes the percentage (from 0 to 100); later ones only
  // announce a change.
  Pass(3);
  EXPECT_EQ(log.got, (std::vector<std::string>{"Free"}));
  Pass(3);
  EXPECT_EQ(log.got.size(), 1u);  // announced on the first pass already, not since
}

TEST_F(SystemNodeTest, SaveWritesTheTreeUnlessTheStoreIsBusy) {
  TNod* structure = Sys(kSysChildStructure);
  hard->config_state = kComBusy;
  structure->SetChildBoolean(kStructPropSave, true);
  hard->config_state = kComWait;
  structure->SetChildBoolean(kStructPropSave, true);
  EXPECT_EQ(store.saves, 0);
  hard->config_state = kComOk;
  structure->SetChildBoolean(kStructPropSave, true);
  // One save and not three: the requests made in the busy and wait states were dropped, not kept
  // until the store was free.
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(structure->ChildText(kStructPropError), "Ok");
  EXPECT_EQ(structure->ChildLong(kStructPropSize), int32_t(store.file.size()));
}

TEST_F(SystemNodeTest, FileTakesOnlyAReadableStructureContainer) {
  TNod* file = Sys(kSysChildStructure)->PropertyNode(kStructPropFile);
  TBuffer garbage;
  garbage.AppendStr("Z4 this is not a container at all");
  EXPECT_FALSE(file->SetBLOB(&garbage));
  // The refusal comes before anything reaches the hardware's file store.
  EXPECT_EQ(hard->config_saves, 0);

  ASSERT_TRUE(root->SaveStructure());
  TBuffer good;
  good.AppendStr(store.file);
  EXPECT_TRUE(file->SetBLOB(&good));
  EXPECT_EQ(hard->config_saves, 1);
  EXPECT_EQ(hard->files["Structure.VZ4"], store.file);

  // One flipped byte fails the check.
  std::string bad = store.file;
  // Flips a single bit in the middle, so the length and both ends stay as they were and only a
  // check of the contents can notice.
  bad[bad.size() / 2] ^= 0x40;
  TBuffer damaged;
  damaged.AppendStr(bad);
  EXPECT_FALSE(file->SetBLOB(&damaged));
  // Still the one save of the good block; the damaged one did not replace it.
  EXPECT_EQ(hard->config_saves, 1);
  // Reads as an empty block.
  EXPECT_EQ(file->ValueSize(), 0u);
}

TEST_F(SystemNodeTest, LoadingTheStructureFileWritesNoStructureFile) {
  ASSERT_TRUE(root->SaveStructure());
  root.reset();
  BuildTree();
  ASSERT_TRUE(root->LoadStructure());
  EXPECT_EQ(hard->config_saves, 0);
  // The one save is the call at the top of the test; loading added none.
  EXPECT_EQ(store.saves, 1);
}

// ---- Clock ------------------------------------------------------------------------

class ClockTest : public SystemFixture {
 protected:
  void SetUp() override {
    SystemFixture::SetUp();
    clk = Sys(kSysChildClock);
    // With zone 0 and summer time off, local time equals UTC, so the dates passed to EncodeSecs
    // can be compared directly with what the node shows.
    clk->SetChildSmall(kClockPropGMT, 0);
    clk->SetChildBoolean(kClockPropWinSum, false);
    // Subscribes only after the two settings above, so their notices stay out of the log.
    for (TNod* c = clk->FirstChild(); c != nullptr; c = c->NextSibling()) {
      c->Subscribe(log.Method());
    }
  }
  // Leaves the clock half a second before utc, with the node having seen
  // the second before it.
  void SettleBefore(int32_t utc) {
    // Starting 2 seconds early, 150 passes bring the clock to half a second before utc, which
    // makes 10 ms for each pass.
    clock.SetUTC(utc - 2);
    Pass(150);
    // Drops the notices of the run-up, so the log holds only what the next second causes.
    log.got.clear();
  }
  // Into the next second.
  void NextSecond() {
    // From half a second before the mark, 600 ms end 0.1 s after it, so exactly one second
    // boundary is crossed.
    clock.Advance(600);
    Pass();
  }
  TNod* clk = nullptr;
};

TEST_F(ClockTest, CreatedWithSummerTimeAndZoneOne) {
  root.reset();
  // The kernel clock outlives the tree. Both settings are moved away from the expected ones, so
  // values left over from the first tree cannot pass for defaults.
  KernelClock().SetZoneHours(0);
  KernelClock().SetSummerTime(false);
  BuildTree();
  EXPECT_EQ(Sys(kSysChildClock)->ChildLong(kClockPropGMT), 1);
  EXPECT_TRUE(Sys(kSysChildClock)->ChildBoolean(kClockPropWinSum));
}

TEST_F(ClockTest, ZoneIsClamped) {
  clk->SetChildSmall(kClockPropGMT, 20);
  // Out of range, the zone is set to the nearest limit and not refused. The limits are uneven: 14
  // upwards and 13 downwards.
  EXPECT_EQ(clk->ChildLong(kClockPropGMT), 14);
  clk->SetChildSmall(kClockPropGMT, -20);
  EXPECT_EQ(clk->ChildLong(kClockPropGMT), -13);
}

TEST_F(ClockTest, SummerTimeSwitchKeepsTheZone) {
  clk->SetChildSmall(kClockPropGMT, 3);
  clk->SetChildBoolean(kClockPropWinSum, true);
  // Summer time is held apart from the zone, so the extra hour does not turn 3 into 4.
  EXPECT_EQ(clk->ChildLong(kClockPropGMT), 3);
  EXPECT_TRUE(KernelClock().SummerTime());
}

TEST_F(ClockTest, MidnightAnnouncesEveryUnitUpToTheDay) {
  SettleBefore(EncodeSecs(2023, 5, 11, 0, 0, 0));
  NextSecond();
  // From 10 to 11 May the month and year stay the same, so the names stop at the day, followed by
  // the two other day counts.
  EXPECT_EQ(log.got, (std::vector<std::string>{"Second", "Minute", "Hour", "Day", "DayOfYear",
                                               "DayOfWeek"}));
  EXPECT_EQ(clk->ChildLong(kClockPropDay), 11);
  EXPECT_EQ(clk->ChildLong(kClockPropHour), 0);
}

TEST_F(ClockTest, NextSecondAnnouncesOnlyTheSecond) {
  // From 12:00:00 to 12:00:01 no larger unit changes, so nothing but the second may be announced.
  SettleBefore(EncodeSecs(2023, 5, 10, 12, 0, 1));
  NextSecond();
  EXPECT_EQ(log.got, (std::vector<std::string>{"Second"}));
  EXPECT_EQ(clk->ChildLong(kClockPropSecond), 1);
}

TEST_F(ClockTest, NewYearAnnouncesTheYear) {
  SettleBefore(EncodeSecs(2024, 1, 1, 0, 0, 0));
  NextSecond();
  ASSERT_FALSE(log.got.empty());
  EXPECT_EQ(log.got.back(), "Year");
  // The year is shown with two digits, 24 for 2024, and the day of the year counts from 1.
  EXPECT_EQ(clk->ChildLong(kClockPropYear), 24);
  EXPECT_EQ(clk->ChildLong(kClockPropDayOfYear), 1);
}

TEST_F(ClockTest, ValueIsTheLocalTimeInFormatTwo) {
  clk->SetChildSmall(kClockPropGMT, 2);
  // Settles at about 08:30:01 UTC, well inside the minute. Zone 2 without summer time makes that
  // 10:30 local. The date fills the first ten characters and the time starts at position 11.
  SettleBefore(EncodeSecs(2023, 1, 15, 8, 30, 2));
  EXPECT_EQ(clk->AsText().substr(0, 10), "15/01/2023");
  EXPECT_EQ(clk->AsText().substr(11, 5), "10:30");
}

// ---- Preferences ------------------------------------------------------------------

TEST_F(SystemNodeTest, PreferencesDefaultsAndBounds) {
  TNod* pref = Sys(kSysChildPref);
  EXPECT_EQ(PreferencesNode(), pref);
  EXPECT_EQ(pref->ChildLong(kPrefPropDefVOPPort), 81);
  EXPECT_EQ(pref->ChildLong(kPrefPropDOTestDelay), 300);
  EXPECT_FALSE(pref->ChildBoolean(kPrefPropPing));
  pref->SetChildLong(kPrefPropDOTestDelay, 0);
  // Too small a delay is raised to 1 and not refused; likewise the size of 9 below ends up as 3.
  EXPECT_EQ(pref->ChildLong(kPrefPropDOTestDelay), 1);
  pref->SetChildLong(kPrefPropScSize, 9);
  EXPECT_EQ(WebPreferences().WorkAreaSize, 3);
  int refreshed = 0;
  SetGraphKindChangedHook([&] { ++refreshed; });
  pref->SetChildLong(kPrefPropGraph, 7);
  pref->SetChildLong(kPrefPropGraph, 4);
  EXPECT_EQ(pref->ChildLong(kPrefPropGraph), 4);
  // Two writes but one call of the hook, so a write that leaves the graph kind as it was does not
  // trigger a refresh.
  EXPECT_EQ(refreshed, 1);
  // The hook refers to a local variable of this test and must be gone before that variable is.
  SetGraphKindChangedHook(nullptr);
}

}  // namespace

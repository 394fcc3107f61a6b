// The push publication on a station tree: its lines, PushLast, builds,
// acknowledgements, refusals, hold and watchdog.
#include "remote/vop/vop_publication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/vop/vop_push_text.h"
#include "resources/ress_test_fixture.h"
#include "tree/groups/node_set.h"
#include "tree/system/process_node.h"
#include "tree/values/variables.h"

namespace {

// Sets up a running publication and two variables, pump and level, that are not yet items of it.
// Each test therefore begins with one START entry waiting, and many take and acknowledge it first
// so that it does not mix with their own lines.
class VOPPublication : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterVOPPublicationClasses();
    plant = root->AddChild(TNodFolder::StaticClass(), "Plant", true);
    pump = NodCast<TNodVarBoolean>(plant->AddChild(TNodVarBoolean::StaticClass(), "Pump", true));
    // Settable and readable, which a line shows as "V1WR.".
    pump->SetFlags(uint8_t(pump->RawFlags() | kNodSettable | kNodReadable));
    level = NodCast<TNodVarLong>(plant->AddChild(TNodVarLong::StaticClass(), "Level", true));
    // Readable but not settable: the line has a dot in place of the W, "V4.R.".
    level->SetFlags(uint8_t((level->RawFlags() & ~kNodSettable) | kNodReadable));
    pub = NodCast<TNodRessVOPExport>(folder->CreateRessource(TNodRessVOPExport::StaticClass(), nullptr));
    ASSERT_NE(pub, nullptr);
    // Set before the publication is switched on, so that the START line carries it.
    SetText(pub, kPubPropPushIdentity, "STATION-B");
    pub->SetBoolean(true);
    Seconds(1);
    ASSERT_TRUE(pub->Running());
  }

  // The lines of the next push (header left out); empty when none.
  std::vector<std::vector<std::string>> Push() {
    std::string text;
    // Building does not use entries up. Until PushDone(0) the next call returns the same lines
    // again, with newer ones after them.
    if (!pub->BuildPush(text)) return {};
    TVOPPushText read;
    EXPECT_TRUE(VOPReadPushText(text, read)) << text;
    EXPECT_EQ(read.Identity, "STATION-B");
    return read.Lines;
  }
  // The last field of each line.
  static std::vector<std::string> Last(const std::vector<std::vector<std::string>>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.back());
    return out;
  }
  // Status 0 accepts the last push and releases its entries; a refusal is reported with 3.
  void Acknowledge() {
    pub->PushDone(0);
  }

  TNod* plant = nullptr;
  TNodVarBoolean* pump = nullptr;
  TNodVarLong* level = nullptr;
  TNodRessVOPExport* pub = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(VOPPublication, StartThenEachChangeAsALineUntilAcknowledged) {
  auto lines = Push();
  ASSERT_EQ(lines.size(), 1u);
  // The date depends on the clock, so the field is compared with itself here and its length of 14
  // digits is checked on the next line.
  EXPECT_EQ(lines[0], (Lines{lines[0][0], "SITE", "STATION-B", "V7.R.", "START"}));
  EXPECT_EQ(lines[0][0].size(), 14u);
  // Not acknowledged: built again from the same entry.
  EXPECT_EQ(Last(Push()), Lines{"START"});
  Acknowledge();
  EXPECT_EQ(pub->PushCount(), 1);
  EXPECT_TRUE(Push().empty());
  // Asked a moment ago: connected, in the user's language.
  SetLanguage(kLangEnglish);
  EXPECT_EQ(pub->ValueText(), "Connected");
  SetLanguage(kLangFrench);
  // The text has one byte per character; E9 is the accented e in Latin-1.
  EXPECT_EQ(pub->ValueText(), "Connect\xE9");
  // Eleven seconds without a build attempt are enough for the state to change.
  Seconds(11);
  EXPECT_EQ(pub->ValueText(), "Non connect\xE9");

  pub->AddItem(pump);
  pub->AddItem(level);
  EXPECT_EQ(Text(pub, kPubPropItemCount), "2");
  // Adding the items queued nothing; the two lines expected come from these two changes.
  pump->SetBoolean(true);
  level->SetLong(-12);
  lines = Push();
  ASSERT_EQ(lines.size(), 2u);
  // The fields are date, path, caption, type with access flags, and value.
  EXPECT_EQ(lines[0], (Lines{lines[0][0], ":Plant.Pump", pump->GetCaption(), "V1WR.", "True"}));
  EXPECT_EQ(lines[1], (Lines{lines[1][0], ":Plant.Level", level->GetCaption(), "V4.R.", "-12"}));
  // Still 2 after the push was built, since entries count as waiting until acknowledged.
  EXPECT_EQ(Text(pub, kPubPropPushWaiting), "2");
  Acknowledge();
  EXPECT_EQ(Text(pub, kPubPropPushWaiting), "0");
  // Counts acknowledged pushes, not lines: START was the first, and the two changes together are
  // the second. The empty attempt in between does not count.
  EXPECT_EQ(pub->PushCount(), 2);
}

TEST_F(VOPPublication, PushLastKeepsOneWaitingEntryPerItemButNeverRewritesOneSent) {
  Push();
  Acknowledge();
  SetText(pub, kPubPropItemAdd, ":Plant.Level");
  ASSERT_EQ(pub->Items().size(), 1u);
  Set(pub, kPubPropPushLast, 1);
  // The one waiting entry is overwritten each time, so of the values 1 to 5 only 5 is left.
  for (int32_t v = 1; v <= 5; ++v) level->SetLong(v);
  EXPECT_EQ(Last(Push()), Lines{"5"});
  // Sent, not acknowledged: the next change is a line of its own.
  level->SetLong(6);
  level->SetLong(7);
  // 5 had already been sent, so 6 opened a new entry and 7 then replaced 6. The repeated push
  // holds 5 and 7.
  EXPECT_EQ(Last(Push()), (Lines{"5", "7"}));
  Acknowledge();
  EXPECT_TRUE(Push().empty());
}

TEST_F(VOPPublication, ASetStandsForItsMembersAsItems) {
  Push();
  Acknowledge();
  auto* set = NodCast<TNodSet>(root->AddChild(TNodSet::StaticClass(), "Watched", true));
  auto* inner = NodCast<TNodSet>(root->AddChild(TNodSet::StaticClass(), "Inner", true));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(inner, nullptr);
  // Sets held as members themselves, each in the other: the walk ends.
  set->SetExpandSets(false);
  inner->SetExpandSets(false);
  ASSERT_TRUE(set->AddMember(pump));
  ASSERT_TRUE(set->AddMember(inner));
  ASSERT_TRUE(inner->AddMember(level));
  ASSERT_TRUE(inner->AddMember(set));
  SetText(pub, kPubPropItemAdd, set->FullPath());
  // The sets themselves do not become items. Pump comes from the outer set and level from the
  // inner one, each once despite the loop.
  EXPECT_EQ(pub->Items(), (std::vector<TNod*>{pump, level}));
  EXPECT_EQ(Text(pub, kPubPropItemCount), "2");
  level->SetLong(3);
  EXPECT_EQ(Last(Push()), Lines{"3"});
  Acknowledge();
  // Removing by the set's path takes out the same members that adding it brought in.
  SetText(pub, kPubPropItemSub, set->FullPath());
  EXPECT_TRUE(pub->Items().empty());
  level->SetLong(4);
  EXPECT_TRUE(Push().empty());
}

TEST_F(VOPPublication, ABuildWaitsForTheRingToEmptyAndListsEveryItem) {
  pub->AddItem(pump);
  pub->AddItem(level);
  Set(pub, kPubPropPushOnCnx, 1);
  // Off and on again, with a second each time for the change to be taken up, because PushOnCnx
  // asks for a build at a start. A single START is expected afterwards, although the first was
  // never acknowledged.
  pub->SetBoolean(false);
  Seconds(1);
  pub->SetBoolean(true);
  Seconds(1);
  // START waits: no build yet.
  EXPECT_EQ(Last(Push()), Lines{"START"});
  Seconds(1);
  EXPECT_EQ(Last(Push()), Lines{"START"});
  Acknowledge();
  Seconds(1);
  const auto lines = Push();
  // BuildBegin, one line for each of the two items in the order they were added, and BuildEnd.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].back(), "BuildBegin");
  EXPECT_EQ(lines[1][1], ":Plant.Pump");
  EXPECT_EQ(lines[2][1], ":Plant.Level");
  // The closing line carries the number of items listed, here 2.
  EXPECT_EQ(lines[3][3], "V7.R.|2");
  EXPECT_EQ(lines[3][4], "BuildEnd");
  // The request counts as done once the lines are queued; they have not been acknowledged yet.
  EXPECT_EQ(pub->Request(kPubReqBuild), kPubReqDone);
}

TEST_F(VOPPublication, ThreeRefusalsStopThePushesUntilARestart) {
  for (int i = 0; i < 3; ++i) {
    // A refused push is not dropped: the lines come again after the first and second refusal.
    ASSERT_FALSE(Push().empty()) << i;
    pub->PushDone(3);
  }
  EXPECT_TRUE(Push().empty());
  Seconds(1);
  // The fault shows after a further second, whereas the pushes stop right at the third refusal.
  EXPECT_TRUE(pub->Fault());
  pub->SetBoolean(false);
  Seconds(1);
  pub->SetBoolean(true);
  Seconds(1);
  // The restart sets the count back to 0, so three new refusals would be needed to stop the pushes
  // again.
  EXPECT_EQ(pub->FailCount(), 0);
  EXPECT_FALSE(Push().empty());
}

TEST_F(VOPPublication, HoldAndWatchdog) {
  Push();
  Acknowledge();
  pub->AddItem(level);
  // A hold takes effect once an attempt found nothing waiting under it.
  Set(pub, kPubPropPushHold, 1);
  // This empty attempt is what puts the hold into force, so it has to come before the change to 3.
  EXPECT_TRUE(Push().empty());
  level->SetLong(3);
  EXPECT_TRUE(Push().empty());
  Set(pub, kPubPropPushHold, 0);
  // The change made under the hold was kept and goes out once the hold is lifted.
  EXPECT_EQ(Last(Push()), Lines{"3"});
  Acknowledge();
  // Idle for the watchdog's 30 s: a "WATCHDOG" marker.
  EXPECT_TRUE(Push().empty());
  // The limit lies between the two waits: 29 s is short of 30 and 31 s is past it. The attempt
  // that notices this queues the marker but returns nothing itself, so the marker comes with the
  // next one.
  Seconds(29);
  EXPECT_TRUE(Push().empty());
  Seconds(2);
  EXPECT_TRUE(Push().empty());  // queued by this attempt
  EXPECT_EQ(Last(Push()), Lines{"WATCHDOG"});
}

TEST_F(VOPPublication, ARemovedItemLeavesNoLineAndTheLoginIsWriteOnly) {
  Push();
  Acknowledge();
  pub->AddItem(pump);
  pub->AddItem(level);
  pump->SetBoolean(true);
  level->SetLong(4);
  plant->DeleteChild(pump);
  // Deleting the node also takes away its waiting entry: pump changed before level, yet only the 4
  // is left to send.
  EXPECT_EQ(pub->Items().size(), 1u);
  EXPECT_EQ(Last(Push()), Lines{"4"});

  SetText(pub, kPubPropPushLogin, "pub:secret");
  EXPECT_EQ(Text(pub, kPubPropPushLogin), "");
  std::string text;
  level->SetLong(5);
  ASSERT_TRUE(pub->BuildPush(text));
  // The header runs up to the first carriage return, with its fields separated by tabs. The log-in
  // is one of them, although reading the property gives an empty text.
  EXPECT_EQ(text.substr(0, text.find('\r')), "STATION-B\tpub:secret\t2C\t" +
                                                  std::to_string(TimeZoneSecs()) + "\tFalse\t");
  EXPECT_EQ(Text(pub, kPubPropItemList), ":Plant.Level\r");
}

TEST_F(VOPPublication, JournalLinesAndTheJournaledResourcesOfABuild) {
  // The literal is split because the hex escape would otherwise take in the A after it. In the
  // pushed line the \x01 has become a space, "Pump A".
  pub->AddJournalLine(":brix.RESS.R1|Pump\x01" "A|20260101120000|Started|A|12", false);
  auto lines = Push();
  // The START is still waiting and comes first, so the journal line is the second.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], (Lines{lines[1][0], ":brix.RESS.R1", "Pump A", "E7.R.",
                             "20260101120000|Started|A|12"}));
  Acknowledge();

  ress_test::TTestRess* listed = NewRess();
  ress_test::TTestRess* other = NewRess();
  // Publication and "listed" share group 1 while "other" is in group 2. Both resources keep a
  // journal, so the group alone decides which one the build lists.
  for (TNod* r : {static_cast<TNod*>(pub), static_cast<TNod*>(listed)})
    r->SetChildText(kRessPropGroupSet, "1;");
  other->SetChildText(kRessPropGroupSet, "2;");
  for (TNod* r : {listed, other}) r->SetChildLong(kRessPropJrnl, 1);
  Seconds(1);
  Set(pub, kPubPropPushJrnl, 1);
  Set(pub, kPubPropPushAll, 1);
  Seconds(1);
  lines = Push();
  ASSERT_EQ(lines.size(), 3u) << lines.size();
  EXPECT_EQ(lines[0].back(), "BuildBegin");
  EXPECT_EQ(lines[1][1], listed->FullPath());
  EXPECT_EQ(lines[1][3], "J7.R.");
  // Skips the 14 digits of the date to compare the status text behind it.
  EXPECT_EQ(lines[1][4].substr(14), "|" + listed->StatusValueText() + "|#");
  // The number at the end counts items only: the journaled resource was listed, yet it reads 0.
  EXPECT_EQ(lines[2][3], "V7.R.|0");
  Acknowledge();

  // Asked while an entry waits: the items alone once it is acknowledged.
  Set(pub, kPubPropPushAll, 0);
  pub->AddMarker("WAIT");
  Set(pub, kPubPropPushAll, 1);
  Seconds(1);
  EXPECT_EQ(Last(Push()), Lines{"WAIT"});
  Acknowledge();
  Seconds(1);
  // There are no items, so nothing stands between the two markers. The journaled resource is not
  // listed this time, although PushJrnl is still set.
  EXPECT_EQ(Last(Push()), (Lines{"BuildBegin", "BuildEnd"}));
}

TEST_F(VOPPublication, WithTheVNetOptionLinesCarryTheResourcesSiteNetworkLabel) {
  Push();
  Acknowledge();
  auto* process = NodCast<TNodProcess>(root->AddChild(TNodProcess::StaticClass(), "Proc", true));
  ASSERT_NE(process, nullptr);
  ASSERT_EQ(ProcessNode(), process);
  ress_test::TTestRess* boiler = NewRess();
  // The label "12" appears in lines as "R012", an R and the number filled up to three digits.
  ASSERT_TRUE(boiler->SetChildText(kRessPropVNVarLabel, "12"));
  auto* count = NodCast<TNodVarLong>(boiler->AddChild(TNodVarLong::StaticClass(), "Cnt", true));
  ASSERT_NE(count, nullptr);
  pub->AddItem(count);
  pub->AddItem(level);
  count->SetLong(1);
  // Without the option: five fields.
  auto lines = Push();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 5u);
  Acknowledge();
  // Takes effect on the running publication: the next lines have a sixth field without a restart.
  process->SetChildBoolean(kProcOptVumoNet, true);
  count->SetLong(2);
  level->SetLong(3);
  lines = Push();
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].size(), 6u);
  EXPECT_EQ(lines[0][1], count->FullPath());
  EXPECT_EQ(lines[0][4], "2");
  EXPECT_EQ(lines[0][5], "R012");
  // A node outside any resource: an empty label.
  ASSERT_EQ(lines[1].size(), 6u);
  EXPECT_EQ(lines[1][5], "");
  Acknowledge();
  // A VidUZ peer's GET (after the line #4 it took): the label right after
  // "Var.".
  count->SetLong(4);
  std::string answer;
  // START was #1, the two changes of count #2 and #3, and level #4. This change is therefore #5,
  // the first after the line the peer names.
  ASSERT_EQ(pub->AnswerGet(4, answer, 10), TNodRessVOPExport::kGetLines);
  EXPECT_NE(answer.find("\t#5\t"), std::string::npos) << answer;
  EXPECT_NE(answer.find(".Var.R012\t4"), std::string::npos) << answer;
}

TEST_F(VOPPublication, AVidUZGetTakesTheLinesAfterTheLastOneHandedOut) {
  pub->AddItem(level);
  std::string answer;
  // No line named: from the last handed out (the START, never handed yet).
  ASSERT_EQ(pub->AnswerGet(-1, answer, 10), TNodRessVOPExport::kGetLines);
  EXPECT_EQ(answer, "GET=\t#1\tSITE.STATION-B\tSTART");
  // Status 3 means that nothing is left, and the answer text is emptied.
  EXPECT_EQ(pub->AnswerGet(-1, answer, 10), 3);
  EXPECT_EQ(answer, "");

  level->SetLong(7);
  level->SetLong(8);
  // The rows build on each other. START was #1, so 7 is #2 and 8 is #3. With max 1 the first row
  // gets #2 alone, and naming 2 then gives #3. The fourth row queues 9 as #4 but names 2 while #3
  // was the last handed out, which gives status 17 and no lines. Naming 1, further back, gives #4.
  struct TCase {
    const char* what;
    int32_t change;  // a new value first, 0 none
    int64_t acknowledged;
    int32_t max;
    int status;
    std::string lines;  // the answer's lines, the date field left out
  } cases[] = {
      {"the last line taken", 0, 1, 1, 0, "#2|:brix.RESS..Var.|7"},
      {"again: the next one", 0, 2, 10, 0, "#3|:brix.RESS..Var.|8"},
      {"nothing left", 0, 3, 10, 3, ""},
      {"the line before the last", 9, 2, 10, 17, ""},
      {"an older line: after the last handed out", 0, 1, 10, 0, "#4|:brix.RESS..Var.|9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.change != 0) level->SetLong(c.change);
    ASSERT_EQ(pub->AnswerGet(c.acknowledged, answer, c.max), c.status);
    std::string lines;
    if (c.status == 0) {
      ASSERT_EQ(answer.substr(0, 4), "GET=");
      // #n, date, address, value.
      std::vector<std::string> fields;
      // Five characters are skipped, "GET=" and the tab after it.
      size_t at = 5;
      for (size_t tab; (tab = answer.find('\t', at)) != std::string::npos; at = tab + 1)
        fields.push_back(answer.substr(at, tab - at));
      fields.push_back(answer.substr(at));
      // Each row yields at most one line, hence exactly four fields.
      ASSERT_EQ(fields.size(), 4u) << answer;
      EXPECT_EQ(fields[1].size(), 14u);
      lines = fields[0] + "|" + fields[2] + "|" + fields[3];
    }
    EXPECT_EQ(lines, c.lines) << answer;
  }
}

}  // namespace

namespace {

TEST_F(VOPPublication, ABuildAskedAtAGetPeersFirstRequestFollowsTheLinesItTook) {
  pub->AddItem(level);
  std::string answer;
  ASSERT_EQ(pub->AnswerGet(-1, answer, 20), TNodRessVOPExport::kGetLines);
  EXPECT_EQ(answer, "GET=\t#1\tSITE.STATION-B\tSTART");
  // Asked after the START was handed out but before the peer has named it as taken.
  pub->RequestBuildAll();
  Seconds(1);
  ASSERT_EQ(pub->AnswerGet(1, answer, 20), TNodRessVOPExport::kGetLines);
  EXPECT_NE(answer.find("#2\tSITE.STATION-B\tBuildBegin\t#3\t"), std::string::npos) << answer;
  EXPECT_NE(answer.find("#4\tSITE.STATION-B\tBuildEnd"), std::string::npos) << answer;
}

}  // namespace

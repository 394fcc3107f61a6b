// Trace blocks through VOP: a publication's T lines from the samples of the
// trace blocks it publishes, and the import's trace blocks that take them
// (made by their class ids when the site builds).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "remote/core/ie_site.h"
#include "remote/core/tele_site.h"
#include "remote/vop/vop_import.h"
#include "remote/vop/vop_message.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_push_text.h"
#include "remote/vop/vop_test_support.h"
#include "resources/ress_function_block.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/class_registry.h"
#include "tree/system/station_texts.h"
#include "tree/values/variables.h"

namespace {

using vop_test::kHeaderB;

// A trace block of both sides: it hands out the sample the test records
// (and tells its subscribers, as a block does), and keeps what an import
// gives it.
class TVOPTraceBlock : public TRessFunctionBlock, public TRessTraceBlock, public TRessImportTrace {
  BRIXY_NOD_CLASS(TVOPTraceBlock)

 public:
  void Compute() override {}
  // This and ImportTrace return the same object, so one class can stand on the publishing side in
  // some tests and on the importing side in others.
  TRessTraceBlock* TraceBlock() override { return this; }
  void SaveTrace() override {}
  void SetTraceNumber(int16_t) override {}
  std::string GetCaption() const override { return title; }
  // Record sets only the time and the value, so the digital flag is filled in here as the sample
  // is handed out. The answer is true even before the first Record, with the sample as it was
  // constructed.
  bool NewestSample(TRessTraceSample& out) const override {
    out = sample;
    out.Digital = digital;
    return true;
  }
  // Only the newest sample is held. Both fields are set before NotifyChange, so a subscriber that
  // asks for NewestSample from its notification gets the new one.
  void Record(int32_t local_time, std::string_view value) {
    sample.Time = local_time;
    sample.Value = std::string(value);
    NotifyChange();
  }

  TRessImportTrace* ImportTrace() override { return this; }
  const std::string& ImportAddress() const override { return address; }
  bool ImportDigital() const override { return digital; }
  // Zero stands for no sample yet.
  int32_t ImportLastTime() const override { return times.empty() ? 0 : times.back(); }
  int32_t ImportSampleCount() const override { return int32_t(times.size()); }
  double ImportPeriod() const override { return 0; }
  void SetImportPeriod(double) override {}
  int32_t ImportPeriodsDue() const override { return 0; }
  // Accepts strictly later times only. A sample repeated at the time of the last one, or older
  // than it, returns false and changes nothing; times and values therefore grow together and the
  // same index belongs to the same sample.
  bool AppendImported(std::string_view value, int32_t time) override {
    if (!times.empty() && time <= times.back()) return false;
    times.push_back(time);
    values.emplace_back(value);
    return true;
  }
  void SetImportAddress(std::string_view a) override { address = std::string(a); }
  // An empty title is ignored, and a title already set is replaced only while it contains a
  // question mark. A block titled "Temp" thus keeps its name whatever later pushes say.
  void TakeImportTitle(std::string_view t) override {
    if (!t.empty() && (title.empty() || title.find('?') != std::string::npos)) title = std::string(t);
  }

  bool digital = false;
  std::string title;
  TRessTraceSample sample;
  std::string address;
  std::vector<int32_t> times;
  std::vector<std::string> values;

 protected:
  // Protected, so blocks are made through the class's factory, as AddChild and the registered
  // class ids do. The factory lambda may call it because it is written inside a member function.
  TVOPTraceBlock() = default;
};

const TNodClass& TVOPTraceBlock::StaticClass() {
  static const TNodClass cls("TVOPTraceBlock", &TRessFunctionBlock::StaticClass(),
                             []() -> TNod* { return new TVOPTraceBlock(); },
                             &TVOPTraceBlock::Describe);
  return cls;
}

// Differs from its base only in being digital from creation, so the choice of class alone decides
// the kind and no setter call is needed.
class TVOPTraceBlockDigital : public TVOPTraceBlock {
  BRIXY_NOD_CLASS(TVOPTraceBlockDigital)

 public:
  void Action(int action) override {
    // Set before the base handles the action, so the flag already holds while the base runs its
    // own creation step.
    if (action == kActCreate) digital = true;
    TVOPTraceBlock::Action(action);
  }

 protected:
  TVOPTraceBlockDigital() = default;
};

const TNodClass& TVOPTraceBlockDigital::StaticClass() {
  static const TNodClass cls("TVOPTraceBlockDigital", &TVOPTraceBlock::StaticClass(),
                             []() -> TNod* { return new TVOPTraceBlockDigital(); },
                             &TVOPTraceBlockDigital::Describe);
  return cls;
}


// Sets up both directions: publications whose pushes are read back as lines, and an import that is
// fed push texts directly, with no session between them.
class VOPTraces : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterVOPPublicationClasses();
    // The trends' import trace classes stand at their ids.
    RegisterNodClassAs(kClassIdRessImportTraceDigital, TVOPTraceBlockDigital::StaticClass(), true);
    // The import makes its blocks by class id. With the test classes registered at the two ids,
    // the blocks it makes can be cast to TVOPTraceBlock and their contents read.
    RegisterNodClassAs(kClassIdRessImportTraceAnalog, TVOPTraceBlock::StaticClass(), true);
  }

  // Returns null when the child cannot be made, which the callers assert on. The block is made
  // readable but not settable, with its other flags left as they were.
  TVOPTraceBlock* NewBlock(TNod* fnct, const char* name, bool digital, const char* title) {
    const TNodClass& cls =
        digital ? TVOPTraceBlockDigital::StaticClass() : TVOPTraceBlock::StaticClass();
    auto* block = NodCast<TVOPTraceBlock>(fnct->AddChild(cls, name, true));
    if (block == nullptr) return nullptr;
    block->title = title;
    block->SetFlags(uint8_t((block->RawFlags() & ~kNodSettable) | kNodReadable));
    return block;
  }
  TNodRessVOPExport* NewPublication() {
    auto* pub =
        NodCast<TNodRessVOPExport>(folder->CreateRessource(TNodRessVOPExport::StaticClass(), nullptr));
    if (pub == nullptr) return nullptr;
    // The identity is set before the publication is switched on, and the second that follows lets
    // it start before a test uses it.
    SetText(pub, kPubPropPushIdentity, "STATION-B");
    pub->SetBoolean(true);
    Seconds(1);
    return pub;
  }
  // The lines of the next push, acknowledged.
  static std::vector<std::vector<std::string>> Push(TNodRessVOPExport& pub) {
    std::string text;
    // With nothing to push the result is an empty list. Otherwise PushDone acknowledges the text,
    // so the next call returns only what came after it; tests rely on this to discard lines they
    // do not want to count.
    if (!pub.BuildPush(text)) return {};
    TVOPPushText read;
    EXPECT_TRUE(VOPReadPushText(text, read)) << text;
    pub.PushDone(0);
    return read.Lines;
  }
  // NewImport must have been called first, since import starts out null. The status is the one
  // ReceiveExport returned, taken before the extra second runs.
  uint8_t Import(const std::string& text) {
    TBuffer blob;
    blob.SetStr(text);
    TVODRecord rec;
    MakeValueBLOB(rec, &blob);
    const uint8_t status = import->ReceiveExport(nullptr, nullptr, rec);
    Seconds(1);
    return status;
  }
  static void SetBool(TNod* node, int32_t index) {
    TVODRecord rec;
    MakeValueBoolean(rec, true);
    Put(node, index, rec);
  }
  TNodVOPImport* NewImport() {
    import = NodCast<TNodVOPImport>(root->AddChild(TNodVOPImport::StaticClass(), "VOPImport", true));
    return import;
  }

  TNodVOPImport* import = nullptr;
};

using Line = std::vector<std::string>;

TEST_F(VOPTraces, EachSampleOfAPublishedTraceBlockIsATLineDatedInUTC) {
  TNodRessVOPExport* pub = NewPublication();
  ASSERT_NE(pub, nullptr);
  ress_test::TTestRess* boiler = NewRess();
  ASSERT_NE(boiler, nullptr);
  SetText(boiler, kRessPropTitle, "Boiler");
  TVOPTraceBlock* temp = NewBlock(boiler->FnctFolder(), "F0001", false, "Temp|T1");
  TVOPTraceBlock* burner = NewBlock(boiler->FnctFolder(), "F0002", true, "Burner");
  ASSERT_NE(temp, nullptr);
  ASSERT_NE(burner, nullptr);
  pub->AddItem(temp);
  pub->AddItem(burner);
  // Takes the opening lines out of the way, so that the next push holds nothing but the samples.
  Push(*pub);  // START
  // Blocks record local time while lines are dated in UTC, so every expected date below is
  // converted from t1.
  const int32_t t1 = ParseSecs("20260301100000", 8);
  temp->Record(t1, "21,5");
  temp->Record(t1 + 60, "22");
  burner->Record(t1 + 60, "True");
  // PushLast never folds samples: each is a line of its own.
  SetBool(pub, kPubPropPushLast);
  temp->Record(t1 + 120, "22,5");
  const auto lines = Push(*pub);
  // Four records make four lines in the order recorded: 21,5 and 22 for Temp, True for Burner,
  // then 22,5 for Temp a minute later.
  ASSERT_EQ(lines.size(), 4u);
  const std::string utc1 = VOPDateText(LocalToUTC(t1));
  // A line has five fields: date, path, caption, kind, and the sample as "date|value". The kind
  // starts with T6 for the analog block and T1 for the digital one.
  EXPECT_EQ(lines[0], (Line{utc1, temp->FullPath(), "Temp|T1", "T6.R.", utc1 + "|21,5"}));
  EXPECT_EQ(lines[1][4], VOPDateText(LocalToUTC(t1 + 60)) + "|22");
  EXPECT_EQ(lines[2], (Line{VOPDateText(LocalToUTC(t1 + 60)), burner->FullPath(), "Burner", "T1.R.",
                            VOPDateText(LocalToUTC(t1 + 60)) + "|True"}));
  EXPECT_EQ(lines[3][4], VOPDateText(LocalToUTC(t1 + 120)) + "|22,5");

  // With TraceIdentExt the caption names its resource first; the VidUZ
  // GET line gives the sample as "value|date" under the title's second field.
  SetBool(pub, kPubPropTraceIdentExt);
  burner->Record(t1 + 180, "False");
  // Read before the push, because the acknowledgement moves the ring's read index past this line.
  const std::string get = pub->GetLine(pub->Ring()->ReadIndex());
  const auto more = Push(*pub);
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0][2], "Boiler.Burner");
  temp->Record(t1 + 240, "23");
  const uint32_t at = pub->Ring()->ReadIndex();
  const std::string temp_get = pub->GetLine(at);
  // The title "Temp|T1" gives the name T1 here, whereas the push line above carries it whole.
  EXPECT_NE(temp_get.find("\t" + folder->FullPath() + "." + std::string(StationTexts().Identity()) +
                          ".Var.T1\t23|" + VOPDateText(LocalToUTC(t1 + 240))),
            std::string::npos)
      << temp_get;
  EXPECT_NE(get.find("False|"), std::string::npos) << get;
}

TEST_F(VOPTraces, ABuildListsTraceBlocksForTAndTheOtherItemsForV) {
  TNodRessVOPExport* pub = NewPublication();
  ASSERT_NE(pub, nullptr);
  ress_test::TTestRess* boiler = NewRess();
  TVOPTraceBlock* temp = NewBlock(boiler->FnctFolder(), "F0001", false, "Temp");
  TNod* level = root->AddChild(TNodVarLong::StaticClass(), "Level", true);
  ASSERT_NE(temp, nullptr);
  ASSERT_NE(level, nullptr);
  level->SetFlags(uint8_t((level->RawFlags() & ~kNodSettable) | kNodReadable));
  // Set directly instead of through Record, so no change is notified and the sample is simply
  // there for the build to list.
  temp->sample.Time = ParseSecs("20260301100000", 8);
  temp->sample.Value = "21";
  pub->AddItem(temp);
  pub->AddItem(level);
  Push(*pub);  // START
  // Requests a build with the given letters, lets it run for a second and keeps the kind field of
  // each line.
  auto build = [&](std::string_view letters) {
    pub->ApplyOptions(letters);
    Seconds(1);
    std::vector<std::string> kinds;
    for (const auto& l : Push(*pub)) kinds.push_back(l[3]);
    return kinds;
  };
  // A V7 line opens and closes each build, and the closing one carries the number of items listed
  // between them: 1 for T or V alone, 2 for B, which lists both.
  EXPECT_EQ(build("T"), (Line{"V7.R.", "T6.R.", "V7.R.|1"}));
  EXPECT_EQ(build("V"), (Line{"V7.R.", "V4.R.", "V7.R.|1"}));
  EXPECT_EQ(build("B"), (Line{"V7.R.", "T6.R.", "V4.R.", "V7.R.|2"}));
}

TEST_F(VOPTraces, TheImportMakesABlockPerTraceWhileTheSiteBuildsAndFeedsItOnce) {
  ASSERT_NE(NewImport(), nullptr);
  // A header without any lines is enough for the import to create the site.
  ASSERT_EQ(Import(kHeaderB), kVOPOk);
  TNodRessIESiteTeleVOPImport* site = TNodVOPImport::FindSiteByCaption("STATION-B");
  ASSERT_NE(site, nullptr);
  TNod* fnct = site->FnctFolder();
  ASSERT_NE(fnct, nullptr);
  const std::string traces = std::string(kHeaderB) +
                             "20260301100000\t:R.Temp\tTemp\tT6.R.\t20260301100000|21,5\r"
                             "20260301100000\t:R.Burner\tBurner\tT1.R.\t20260301100000|True\r";
  // Not building (a VOP site builds from its source unless told not to):
  // no block is made.
  site->SetChildLong(kIESitePropBuildBySrc, 0);
  // Were the site still building, the empty folder below would prove nothing. The push is accepted
  // all the same; it just makes no block.
  ASSERT_FALSE(site->BuildRequested());
  ASSERT_EQ(Import(traces), kVOPOk);
  EXPECT_EQ(fnct->FirstChild(), nullptr);

  // A child already named F0001: the blocks take the next free names.
  fnct->AddChild(TNodFolder::StaticClass(), "F0001", true);
  site->BuildAll();
  ASSERT_TRUE(site->BuildRequested());
  ASSERT_EQ(Import(traces), kVOPOk);
  // F0001 is taken by the folder, so the two traces get F0002 and F0003 in the order of their
  // lines.
  auto* temp = NodCast<TVOPTraceBlock>(fnct->ChildByName("F0002"));
  auto* burner = NodCast<TVOPTraceBlock>(fnct->ChildByName("F0003"));
  ASSERT_NE(temp, nullptr);
  ASSERT_NE(burner, nullptr);
  // The kind in the line selects the class: T6 gave the analog block and T1 the digital one.
  EXPECT_FALSE(temp->digital);
  EXPECT_TRUE(burner->digital);
  EXPECT_EQ(temp->address, ":R.Temp");
  EXPECT_EQ(temp->title, "Temp");
  // Again, and once more after the build: the same blocks, each sample once.
  ASSERT_EQ(Import(traces + "20260301100100\t:R.TEMP\tTemp\tT6.R.\t20260301100100|22\r"), kVOPOk);
  // Ends the build, so the next import shows that known blocks are neither made again nor given
  // old samples twice.
  site->SetChildLong(kIESitePropBuild, 0);
  Seconds(1);
  ASSERT_FALSE(site->BuildRequested());
  ASSERT_EQ(Import(traces), kVOPOk);
  // The address ":R.TEMP" found the block of ":R.Temp", so the letter case of an address does not
  // make a new block.
  EXPECT_EQ(fnct->ChildByName("F0004"), nullptr);
  // The 21,5 of 10:00 arrived in three pushes and is kept once. The last time it came, the block
  // already held the 22 of 10:01, so its time was no longer newer.
  EXPECT_EQ(temp->values, (std::vector<std::string>{"21,5", "22"}));
  EXPECT_EQ(burner->values, (std::vector<std::string>{"True"}));
  // The date in the line is UTC, and the block receives it as local time.
  EXPECT_EQ(burner->times.front(), UTCToLocal(ParseSecs("20260301100000", 8)));
}

}  // namespace

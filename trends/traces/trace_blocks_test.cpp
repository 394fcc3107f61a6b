#include "trends/traces/trace_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "logic/blocks/blocks_test_fixture.h"
#include "logic/formula/eval_script_test_support.h"
#include "logic/formula/function_table.h"
#include "remote/viduz/viduz_server.h"
#include "trends/traces/trace_services.h"
#include "trends/traces/viduz_trace_source.h"
#include "resources/ress_folder.h"
#include "tree/system/memory_hard_for_tests.h"

namespace {

// Files in memory, and a store that can be made busy.
class TTraceFilesHard : public TMemoryHard {
 public:
  bool FileWrite(std::string_view name, const TBuffer* buffer) override {
    if (buffer == nullptr) return false;
    ++file_writes;
    files[std::string(name)] = std::string(buffer->View());
    return true;
  }
  bool FileRead(std::string_view name, TBuffer* buffer) override {
    auto it = files.find(std::string(name));
    if (it == files.end() || buffer == nullptr) return false;
    buffer->Clear();
    buffer->AppendStr(it->second);
    return true;
  }
  int file_writes = 0;

 protected:
  friend class THard;
  TTraceFilesHard() = default;
};

class TraceBlocks : public blocks_test::BlocksFixture {
 protected:
  void SetUp() override {
    RegisterTraceBlockClasses();
    hard = THard::Create<TTraceFilesHard>();
    BlocksFixture::SetUp();
    Seconds(9);  // past the store's first 10 s
  }
  void TearDown() override {
    BlocksFixture::TearDown();
    hard.reset();
  }

  TNodFnctTraceAnalog* Analog(std::string_view name = "T1") {
    return Add<TNodFnctTraceAnalog>(name);
  }
  TNodFnctTraceDigital* Digital(std::string_view name = "T1") {
    return Add<TNodFnctTraceDigital>(name);
  }
  static int32_t Held(TNodFnctTrace* b) { return b->SampleCount(); }
  // The values held, oldest first, as text.
  static std::string Values(TNodFnctTrace* b) {
    std::string out;
    TTrace* t = b->Trace();
    if (t == nullptr || !t->SelectTimeRange(0, 2000000000, false, false)) return out;
    std::string value, time;
    while (t->ReadAsText(value, time)) out += (out.empty() ? "" : " ") + value;
    return out;
  }

  THardPtr<TTraceFilesHard> hard;
};

TEST_F(TraceBlocks, DeclaresItsPropertiesAndPins) {
  auto* a = Analog();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ClassID(), 609);
  EXPECT_EQ(a->Step(), 100);
  EXPECT_EQ(a->Title(), "FNCT.T1");
  for (int32_t index : {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17})
    EXPECT_NE(a->PropertyNode(index), nullptr) << index;
  EXPECT_FALSE(a->PropertyNode(4)->IsSaved());
  auto* d = Digital("T2");
  EXPECT_EQ(d->PropertyNode(13), nullptr);  // no hysteresis for digital
  auto* ie = Add<TNodFnctTraceIEAnalog>("T3");
  EXPECT_EQ(ie->Title(), "");
  EXPECT_EQ(ie->PropertyNode(15), nullptr);
  EXPECT_NE(ie->PropertyNode(11), nullptr);
  // The names stored trees and formulas use, in child order.
  const auto names = [](TNod* block) {
    std::string out;
    for (TNod* c = block->FirstChild(); c != nullptr; c = c->NextSibling()) {
      out += std::to_string(c->PropertyIndex()) + ":" + std::string(c->GetName().View()) + " ";
    }
    return out;
  };
  EXPECT_EQ(names(a),
            "2:Title 3:Id 4:Export 5:Step 6:Clear 7:Total 8:Count 9:Reset 11:Top 12:Changed "
            "16:Cmd 17:Hold 13:Hysteresis 14:Delta 15:In ");
  EXPECT_EQ(names(d),
            "2:Title 3:Id 4:Export 5:Step 6:Clear 7:Total 8:Count 9:Reset 11:Top 12:Changed "
            "16:Cmd 17:Hold 15:In ");
  EXPECT_EQ(names(ie), "2:Title 3:Id 4:Export 5:Step 6:Clear 7:Total 8:Count 9:Reset 11:Address ");
  // Clamps: step, id, period code, hysteresis as its absolute value.
  Set(a, 5, 5);
  EXPECT_EQ(a->Step(), 10);
  Set(a, 3, 5000);
  EXPECT_EQ(a->Id(), 999);
  Set(a, 11, 40);
  EXPECT_EQ(a->PeriodCode(), 13);
  SetD(a, 13, -0.5);
  EXPECT_EQ(D(a, 13), 0.5);
}

// The block page calls every pin and parameter by a caption in the user's
// language, never by its property name; the names themselves stay.
TEST_F(TraceBlocks, PinsHaveCaptionsInEachLanguage) {
  auto* a = Analog();
  auto* ie = Add<TNodFnctTraceIEAnalog>("T3");
  ASSERT_NE(a, nullptr);
  const uint8_t saved = CurrentLanguage();
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    for (auto* b : {static_cast<TNodFnctTrace*>(a), static_cast<TNodFnctTrace*>(ie)}) {
      for (TNod* c = b->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (c->PropertyIndex() <= 1) continue;
        const std::string caption = b->PinCaption(c);
        EXPECT_FALSE(caption.empty()) << c->GetName().View();
        // In French no caption is the property's name ("Export" reads the same).
        if (lang == kLangFrench && c->PropertyIndex() != 4) {
          EXPECT_NE(caption, std::string(c->GetName().View())) << int{lang};
        }
      }
    }
  }
  SetLanguage(kLangEnglish);
  EXPECT_EQ(a->PinCaption(a->PropertyNode(17)), "Hold the recording");
  SetLanguage(kLangFrench);
  EXPECT_EQ(a->PinCaption(a->PropertyNode(17)), "Suspendre l'enregistrement");
  EXPECT_EQ(a->PropertyNode(17)->GetName().View(), "Hold");
  SetLanguage(saved);
}

// Period sampling: one sample each time the bucket of the code changes.
TEST_F(TraceBlocks, PeriodCodesSampleOnTheirBucket) {
  struct Case {
    int8_t code;
    int seconds;
    int samples;
  } cases[] = {
      {0, 120, 0}, {1, 10, 10}, {2, 60, 6}, {3, 60, 4}, {4, 120, 4}, {5, 180, 3},
  };
  for (const Case& c : cases) {
    auto* a = Analog("P" + std::to_string(c.code));
    Set(a, 11, c.code);
    Cycle();  // the first pass after the change may fire: bucket 0 is the start
    const int32_t before = a->Count();
    Seconds(c.seconds);
    EXPECT_NEAR(a->Count() - before, c.samples, 1) << int(c.code);
    EXPECT_EQ(Held(a), a->Count()) << int(c.code);
  }
}

// Change sampling, with the analog hysteresis (strict) and delta mode.
TEST_F(TraceBlocks, ChangeSamplingWithHysteresisAndDelta) {
  auto* a = Analog();
  Set(a, 12, 1);
  SetD(a, 13, 0.5);
  SetD(a, 15, 20.0);
  Cycle();
  const int32_t start = Held(a);
  struct Step {
    double in;
    int added;
  } steps[] = {{20.0, 0}, {20.5, 0}, {20.6, 1}, {20.9, 0}, {21.2, 1}, {10, 1}};
  for (const Step& s : steps) {
    const int32_t before = Held(a);
    SetD(a, 15, s.in);
    Seconds(1);
    EXPECT_EQ(Held(a) - before, s.added) << s.in;
  }
  EXPECT_EQ(Held(a) - start, 3);

  auto* d = Analog("T2");
  Set(d, 12, 1);
  SetB(d, 14, true);
  SetD(d, 15, 5);
  Seconds(1);
  EXPECT_EQ(Held(d), 0);  // the first due decision only primes
  SetD(d, 15, 8);
  Seconds(1);
  SetD(d, 15, 7);
  Seconds(1);
  EXPECT_EQ(Values(d), "3 -1");
}

TEST_F(TraceBlocks, DigitalChangeAndCommandEdges) {
  auto* d = Digital();
  Set(d, 12, 1);
  Seconds(1);
  SetB(d, 15, true);
  Seconds(1);
  SetB(d, 15, false);
  Seconds(1);
  EXPECT_EQ(Values(d), "True False");
  Set(d, 12, 0);
  SetB(d, 16, true);  // rising edge: a sample
  Seconds(1);
  EXPECT_EQ(Held(d), 3);
  SetB(d, 16, false);  // falling edge: none
  Seconds(1);
  EXPECT_EQ(Held(d), 3);
}

TEST_F(TraceBlocks, HoldConsumesDecisionsResetAndClear) {
  auto* a = Analog();
  Set(a, 12, 1);
  SetB(a, 17, true);
  SetD(a, 15, 1);
  Seconds(1);
  SetD(a, 15, 2);
  Seconds(1);
  EXPECT_EQ(Held(a), 0);
  EXPECT_EQ(a->Count(), 0);
  SetB(a, 17, false);
  SetD(a, 15, 2.2);  // from the reference 2 taken while held
  Seconds(1);
  EXPECT_EQ(Values(a), "2,2");
  SetB(a, 9, true);
  Cycle();
  EXPECT_EQ(a->Count(), 0);
  SetB(a, 6, true);
  Cycle();
  EXPECT_EQ(Held(a), 0);
  EXPECT_EQ(D(a, 7), 0);
}

TEST_F(TraceBlocks, StatusTextAndStepChange) {
  auto* a = Analog();
  SetB(a, 16, true);
  SetD(a, 15, 3.25);
  Seconds(1);
  EXPECT_NE(a->AsText().find("|3,25"), std::string::npos) << a->AsText();
  EXPECT_EQ(a->AsText().size(), 14u + 5u);
  EXPECT_EQ(Held(a), 1);
  Set(a, 5, 50);
  EXPECT_EQ(a->Trace()->TraceCapacity(), 50u);
  EXPECT_EQ(Held(a), 0);
}

TEST_F(TraceBlocks, ImportSamplesAndFindImportTrace) {
  auto* ie = Add<TNodFnctTraceIEAnalog>("I1");
  SetS(ie, 11, "ABCDEFG");
  ie->ImportSample("1,5", "Remote title", 0);  // time 0: the title only
  EXPECT_EQ(ie->Title(), "Remote title");
  EXPECT_EQ(Held(ie), 0);
  ie->ImportSample("2,5", "Other", 5000);
  EXPECT_EQ(ie->Title(), "Remote title");
  EXPECT_EQ(Values(ie), "2,5");
  auto* d = Add<TNodFnctTraceIEDigital>("I2");
  SetS(d, 11, "001");
  d->ImportSample("ACTIF", "", 5000);
  EXPECT_EQ(Values(d), "True");
  auto* long_address = Add<TNodFnctTraceIEDigital>("I3");
  SetS(long_address, 11, "abcdefghij");
  TNod* folder = ress->FnctFolder();
  EXPECT_EQ(FindImportTrace(folder, "001"), d);
  EXPECT_EQ(FindImportTrace(folder, "abcdefghij"), ie);
  EXPECT_EQ(FindImportTrace(folder, "002"), nullptr);
}

// T? of a collecting station: the first samples from its start time on,
// so that asking again from the last one received walks the whole store.
TEST_F(TraceBlocks, VidUZReadsTheFirstSamplesFromTheStartTimeOn) {
  auto* ie = Add<TNodFnctTraceIEAnalog>("I1");
  SetS(ie, 2, "Flow|7");
  ie->Action(kActStart);
  ASSERT_EQ(ie->Id(), 7);
  for (int32_t i = 1; i <= 100; ++i) ie->ImportSample(std::to_string(i), "", 100000 + 60 * i);
  ASSERT_EQ(Held(ie), 100);
  InstallVidUZTraceSource(true);
  TVidUZTraceSource* source = VidUZTraceSource();
  ASSERT_NE(source, nullptr);
  struct Case {
    uint32_t start;
    int32_t n;
    const char* first;
    const char* last;
    size_t count;
  } cases[] = {
      // The server asks from a second before the start time it was given.
      {0, 10, "1", "10", 10},                        // from the oldest
      {100000 + 60 * 50 - 1, 20, "50", "69", 20},  // from a time inside the store
      {100000 + 60 * 95 - 1, 20, "95", "100", 6},  // fewer left than asked
  };
  for (const Case& c : cases) {
    std::vector<TVidUZTraceSource::TSample> samples;
    int32_t held = 0;
    ASSERT_TRUE(source->Samples(7, c.start, c.n, held, samples));
    EXPECT_EQ(held, 100);
    ASSERT_EQ(samples.size(), c.count) << c.start;
    EXPECT_EQ(samples.front().Value, c.first) << c.start;
    EXPECT_EQ(samples.back().Value, c.last) << c.start;
    EXPECT_LT(samples.front().Time, samples.back().Time);
  }
  InstallVidUZTraceSource(false);
}

TEST_F(TraceBlocks, TitleWithANumberGivesTheId) {
  struct Case {
    const char* title;
    int16_t id;
    const char* after;
  } cases[] = {{"Pump|7", 7, "Pump"}, {"Pump|x7", 0, "Pump|x7"}, {"Pump", 0, "Pump"}};
  int n = 0;
  for (const Case& c : cases) {
    auto* a = Analog("N" + std::to_string(n++));
    SetS(a, 2, c.title);
    a->Action(kActStart);
    EXPECT_EQ(a->Id(), c.id) << c.title;
    EXPECT_EQ(a->Title(), c.after) << c.title;
  }
}

TEST_F(TraceBlocks, ImageIsSavedAndReadBackAtStart) {
  auto* a = Analog();
  EXPECT_NE(a->ImageFileName().find("Traces&"), std::string::npos);
  EXPECT_EQ(a->ImageFileName().substr(a->ImageFileName().size() - 4), ".BIN");
  EXPECT_EQ(a->ImageFileName().find('.'), a->ImageFileName().size() - 4);
  SetB(a, 16, true);
  SetD(a, 15, 4.5);
  Seconds(1);
  SetB(a, 16, false);
  Seconds(1);
  SetB(a, 16, true);
  SetD(a, 15, 5.5);
  Seconds(1);
  ASSERT_EQ(Values(a), "4,5 5,5");
  EXPECT_TRUE(a->ImageChanged());
  // The station's stop writes every changed trace.
  EXPECT_EQ(SaveChangedTraces(root.get()), 1);
  EXPECT_FALSE(a->ImageChanged());
  EXPECT_EQ(SaveChangedTraces(root.get()), 0);
  ASSERT_EQ(hard->files.count(a->ImageFileName()), 1u);

  // A block of the same path finds its samples when it starts.
  const std::string name = a->ImageFileName();
  TNod::Free(a);
  auto* again = Analog();
  EXPECT_EQ(again->ImageFileName(), name);
  EXPECT_EQ(Values(again), "4,5 5,5");
  // Another capacity does not take the image.
  auto* other = Analog("T9");
  hard->files[other->ImageFileName()] = hard->files[name];
  Set(other, 5, 50);
  other->Action(kActStart);
  EXPECT_EQ(Held(other), 0);
}

TEST_F(TraceBlocks, ChangedTracesAreSavedPeriodicallyWhenTheStoreIsIdle) {
  auto* a = Analog();
  SetB(a, 16, true);
  SetD(a, 15, 1);
  Seconds(1);
  hard->storage_busy = true;
  Seconds(TNodFnctTrace::kSavePeriodSecs + 70);
  EXPECT_EQ(hard->file_writes, 0);
  hard->storage_busy = false;
  Seconds(1);
  EXPECT_EQ(hard->file_writes, 1);
  Seconds(TNodFnctTrace::kSavePeriodSecs + 70);
  EXPECT_EQ(hard->file_writes, 1);  // unchanged since: not written again
}

TEST_F(TraceBlocks, TheFolderBackupSavesTraceBlocks) {
  auto* a = Analog();
  SetB(a, 16, true);
  Seconds(1);
  EXPECT_EQ(RessTraceBlockOf(a), static_cast<TRessTraceBlock*>(a));
  EXPECT_EQ(CountRessTraceBlocks(folder), 1);
  SetB(folder, kRessFolderPropTraceBackUp, true);
  Seconds(1);
  EXPECT_EQ(hard->files.count(a->ImageFileName()), 1u);
}

}  // namespace

namespace {

// Once the trends give their service, the formula function that exports a
// trace into the script's BLOB reads the trace block's samples.
TEST_F(TraceBlocks, TheFormulaExportReadsTheTraceBlock) {
  RegisterAllEvalFunctions();
  auto* a = Analog();
  Set(a, 12, 1);
  SetD(a, 13, 0.5);
  SetD(a, 15, 20.0);
  Cycle();
  for (double v : {21.0, 22.0, 23.0}) {
    SetD(a, 15, v);
    Seconds(1);
  }
  const int32_t held = Held(a);
  ASSERT_GE(held, 3);
  Add(TNodFnctNil::StaticClass(), "N1");
  formula_test::TTestScript script;
  script.AddVar(kMathBLOB, "B");
  const auto run = [&](std::string_view formula) {
    return formula_test::EvalOnce(formula, ress->FnctFolder(), kCtxSetFormula,
                                  script.Context());
  };
  ASSERT_EQ(run("BLOB('B')"), "True");
  InstallTraceServices(true);
  EXPECT_EQ(run("TraceFnctExportBlob('.T1')"), "n:" + std::to_string(held));
  const std::string text = formula_test::EvalOnce("BLOBRead", ress->FnctFolder(), kCtxSetFormula,
                                                  script.Context());
  // One line a sample: its date, a TAB and its value.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), held) << text;
  EXPECT_NE(text.find("\t20"), std::string::npos) << text;
  EXPECT_NE(text.find("\t22"), std::string::npos) << text;
  EXPECT_EQ(run("TraceFnctExportBlob('.N1')"), "n:0");  // no trace block
  // Without the trends' service the function exports nothing.
  InstallTraceServices(false);
  EXPECT_EQ(run("TraceFnctExportBlob('.T1')"), "n:0");
}

}  // namespace

// What a remote site reaches through the resources' trace interfaces: the
// newest sample a publication hands on, and the address and title of a
// block it makes.
TEST_F(TraceBlocks, ThePublishedSampleAndTheImportSideOfABlock) {
  auto* a = Analog();
  TRessTraceSample sample;
  ASSERT_TRUE(RessTraceBlockOf(a)->NewestSample(sample));
  EXPECT_FALSE(sample.Digital);
  EXPECT_EQ(sample.Time, 0);  // nothing recorded yet
  SetB(a, 16, true);
  SetD(a, 15, 3.25);
  Seconds(1);
  ASSERT_TRUE(RessTraceBlockOf(a)->NewestSample(sample));
  EXPECT_EQ(sample.Time, a->LastSampleTime());
  EXPECT_GT(sample.Time, 0);
  EXPECT_EQ(sample.Value, "3,25");
  auto* d = Add<TNodFnctTraceIEDigital>("I2");
  d->ImportSample("1", "", 5000);
  ASSERT_TRUE(RessTraceBlockOf(d)->NewestSample(sample));
  EXPECT_TRUE(sample.Digital);
  EXPECT_EQ(sample.Value, "True");

  TRessImportTrace* ie = RessTraceBlockOf(d)->ImportTrace();
  ie->SetImportAddress(":RESS.R0001.FNCT.F0001");
  EXPECT_EQ(ie->ImportAddress(), ":RESS.R0001.FNCT.F0001");
  ie->TakeImportTitle("Burner");
  EXPECT_EQ(d->Title(), "Burner");
  ie->TakeImportTitle("Other");  // a title set stays
  EXPECT_EQ(d->Title(), "Burner");
}

// The plan of commands: its order rules, its commands, its text form and
// the merge of a text into it, with the cases of the unit's rules.
#include "energy/production/up_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"

namespace {

constexpr int32_t kNow = 800000000;

// Gives the date in the form the plan's text uses, so a case can write an entry as At(t) + "=2|".
std::string At(int32_t t) { return FormatSecs(t, 8); }

// "c@offset" per filled entry, offsets from kNow.
std::string Shape(const TUPPlan& p) {
  std::string out;
  for (int i = 0; i < p.FilledCount(); ++i)
    out += std::to_string(p.Entry(i).command) + "@" + std::to_string(p.Entry(i).date - kNow) + " ";
  return out;
}

// CommandRunFor dates the run now and the next command at its end, so 3600 seconds from offset 0
// gives "2@0 1@3600 ". The refused run before it must leave the plan as it was.
TEST(UPPlan, CommandsAndTheirEnds) {
  TUPPlan p;
  p.Clear(kNow);
  EXPECT_EQ(Shape(p), "0@0 ");
  EXPECT_FALSE(p.CommandRunUntilNext(kNow)) << "nothing planned after it";
  EXPECT_EQ(Shape(p), "0@0 ");
  p.CommandRunFor(3600, kUPStandby, kNow);
  EXPECT_EQ(Shape(p), "2@0 1@3600 ");
  // An hour later the standby is in force.
  EXPECT_TRUE(p.DropPast(kNow + 3600));
  EXPECT_EQ(Shape(p), "1@3600 ");
  // Only the standby is left and it is in force; the stop takes its place with its own date, so
  // the shape holds one entry and not two.
  p.CommandStop(false, kNow + 3700);
  EXPECT_EQ(Shape(p), "0@3700 ");
}

TEST(UPPlan, TextsMergedFromTheCurrentCommandOn) {
  const struct {
    const char* name;
    std::string text;
    bool changed;
    std::string shape;
  } cases[] = {
      {"a run alone in the past becomes a stop now", At(kNow - 10) + "=2|", true, "0@0 "},
      {"entries older than the current command", At(kNow - 7200) + "=1|", false, "0@-3600 "},
      {"a run alone in the future has no end", At(kNow + 60) + "=2|", false, "0@-3600 "},
      {"a planned run with its end", At(kNow + 60) + "=2|" + At(kNow + 120) + "=1|", true,
       "0@-3600 2@60 1@120 "},
      {"two standbys in a row collapse", At(kNow + 60) + "=1|" + At(kNow + 90) + "=1|", true,
       "0@-3600 1@60 "},
      {"commands out of range are skipped", At(kNow + 60) + "=7|" + At(kNow + 90) + "=-1|", false,
       "0@-3600 "},
  };
  for (const auto& c : cases) {
    TUPPlan p;
    // Each case starts from a stop dated an hour before kNow, so an untouched plan reads "0@-3600
    // ". In the first case the run at kNow - 10 displaces that stop, may not stay last, and a stop
    // dated now is left.
    p.Clear(kNow - 3600);
    EXPECT_EQ(p.ApplyText(c.text, kNow), c.changed) << c.name;
    EXPECT_EQ(Shape(p), c.shape) << c.name;
  }
}

TEST(UPPlan, AtMostFifteenEntriesAndTheTextOfTheWholePlan) {
  TUPPlan p;
  p.Clear(kNow - 10);
  std::string text;
  // The commands alternate 1, 0, 1, so no neighbours merge and only the limit of entries can
  // shorten the plan.
  for (int i = 1; i <= 20; ++i) text += At(kNow + 60 * i) + "=" + std::to_string(i % 2) + "|";
  EXPECT_TRUE(p.ApplyText(text, kNow));
  EXPECT_EQ(p.FilledCount(), 15);
  // An entry takes 17 characters: 14 digits of date, the equals sign, one digit and the bar. 15
  // times 17 is 255.
  EXPECT_EQ(p.Text().size(), 255u) << "fifteen entries fill it";
  TUPPlan q;
  q.Clear(0);
  // Removes the stop that Clear put in, so the text meets a plan with no filled entry.
  q = TUPPlan{};
  EXPECT_TRUE(q.ApplyText(p.Text(), kNow)) << "a stored plan loads into an empty one";
  EXPECT_EQ(q, p);
}

TEST(UPPlan, ARunDoesNotSurviveARestart) {
  TUPPlan p;
  p.Clear(kNow);
  p.CommandRunFor(600, kUPStandby, kNow);
  // The run was planned up to 600, but the restart at 60 drops it and brings the standby forward
  // to 60. A plan with no entries gets a stop dated now.
  p.StartRule(kNow + 60);
  EXPECT_EQ(Shape(p), "1@60 ");
  TUPPlan empty;
  empty.StartRule(kNow);
  EXPECT_EQ(Shape(empty), "0@0 ");
}

}  // namespace

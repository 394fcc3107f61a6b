/*
 * Checks the policy table directly, then whole questions over a pair of pipes that stand in for
 * the terminal. The tick handler plays the user: since Ask blocks its caller while the loop runs,
 * typing, closing the keyboard and asking a second question all happen from ticks. The same ticks
 * bound most waits by stopping the loop, so a missing answer shows up as a failure.
 */
#include "kernel/host/host_questions.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using K = TQuestionKind;
// Ask sets no time limit of its own, so the tests count ticks.
constexpr int kMaxTicks = 500;
using P = TQuestionPolicy;

TQuestion Q(K kind, bool default_yes = false) {
  TQuestion q;
  q.Kind = kind;
  q.Caption = "brixy-Data-PC";
  q.Text = "Would you like to save changes ?";
  q.DefaultYes = default_yes;
  return q;
}

TEST(HostQuestionsPolicy, AnswersByTable) {
  // One row gives a question and the answer expected under each of the four policies.
  struct TRow {
    K kind;
    bool default_yes;
    bool none, yes, no, save;
  };
  // The defaults of the last three kinds are the opposite of the kNone answer, which shows that
  // the kind decides there and not the default.
  const TRow rows[] = {
      {K::kGeneral, false, false, true, false, false},
      {K::kGeneral, true, true, true, false, true},
      {K::kFatalQuit, false, false, true, false, false},
      {K::kContinueOnline, false, true, true, false, true},
      {K::kQuit, false, true, true, false, true},
      {K::kSaveChanges, true, false, true, false, true},
  };
  for (const TRow& r : rows) {
    const TQuestion q = Q(r.kind, r.default_yes);
    SCOPED_TRACE(static_cast<int>(r.kind));
    EXPECT_EQ(THostQuestions::PolicyAnswer(P::kNone, q), r.none);
    EXPECT_EQ(THostQuestions::PolicyAnswer(P::kYes, q), r.yes);
    EXPECT_EQ(THostQuestions::PolicyAnswer(P::kNo, q), r.no);
    EXPECT_EQ(THostQuestions::PolicyAnswer(P::kSaveOnExit, q), r.save);
  }
  P p = P::kNone;
  EXPECT_TRUE(QuestionPolicyFromFlag("--save-on-exit", p));
  EXPECT_EQ(p, P::kSaveOnExit);
  EXPECT_TRUE(QuestionPolicyFromFlag("--no", p));
  EXPECT_EQ(p, P::kNo);
  EXPECT_FALSE(QuestionPolicyFromFlag("--maybe", p));
}

// A terminal made of two pipes: the test types into `keys`, reads `screen`.
class HostQuestionsTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    loop_ = THostLoop::Create();
    ASSERT_NE(loop_, nullptr);
    int in[2];
    int out[2];
    ASSERT_EQ(pipe2(in, O_NONBLOCK | O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_NONBLOCK | O_CLOEXEC), 0);
    keys_ = in[1];
    screen_ = out[0];
    // The questions object owns in[0] and out[1] and closes them; the fixture keeps the other two
    // ends.
    questions_ = std::make_unique<THostQuestions>(*loop_, P::kNone, in[0], out[1], true);
  }
  void TearDown() override {
    // Goes first because its destructor still uses the loop to end the watch.
    questions_.reset();
    if (keys_ >= 0) close(keys_);
    close(screen_);
    EXPECT_EQ(loop_->WatchCount(), 0u);
    loop_->DrainDeferred();
    EXPECT_EQ(loop_->DeferredCount(), 0u);
  }
  void Type(const std::string& text) { ASSERT_EQ(write(keys_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  // Reads until the non-blocking pipe is empty, so each call returns only what was written since
  // the last one.
  std::string Screen() {
    std::string s;
    char buf[512];
    ssize_t n;
    while ((n = read(screen_, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
  }
  // Asks from inside a loop run, as the station does, typing `answer` after
  // a few ticks; returns the answer and counts the ticks during the wait.
  bool AskTyping(const TQuestion& q, const std::string& answer, int& ticks_while_waiting) {
    int ticks = 0;
    loop_->SetTickHandler([&] {
      // The answer is held back until the third tick, so Ask has to wait with the loop running.
      if (++ticks == 3) Type(answer);
      if (ticks > kMaxTicks) loop_->Stop();  // bounded: fail instead of hanging
    });
    const bool result = questions_->Ask(q);
    EXPECT_FALSE(loop_->Stopped()) << "no answer within the bounded wait";
    ticks_while_waiting = ticks;
    // The handler refers to this function's locals and must not outlive them.
    loop_->SetTickHandler(nullptr);
    return result;
  }

  std::unique_ptr<THostLoop> loop_;
  std::unique_ptr<THostQuestions> questions_;
  int keys_ = -1;
  int screen_ = -1;
};

TEST_F(HostQuestionsTerminal, AskedOnTheTerminalWhileTicksGoOn) {
  ASSERT_TRUE(questions_->HasTerminal());
  int ticks = 0;
  // The default here is no, so a yes can only come from the typed line.
  TQuestion q = Q(K::kFatalQuit);
  // 0xE9 and 0xE0 are single Windows-1252 bytes; the screen must show them as two UTF-8 bytes
  // each, and CR LF as one newline.
  q.Text = "Fatal Error\r\nObject:?\r\nd\xE9j\xE0 vu";
  EXPECT_TRUE(AskTyping(q, "yes\n", ticks));
  EXPECT_GE(ticks, 3) << "the loop ran while the question waited";
  const std::string screen = Screen();
  EXPECT_NE(screen.find("brixy-Data-PC: Fatal Error\nObject:?\nd\xC3\xA9j\xC3\xA0 vu [y/N] "),
            std::string::npos)
      << screen;
  EXPECT_EQ(questions_->Waiting(), 0u);
  EXPECT_EQ(loop_->WatchCount(), 0u) << "the terminal is watched only while asking";
}

TEST_F(HostQuestionsTerminal, EmptyLineTakesTheDefaultAndNonsenseAsksAgain) {
  int ticks = 0;
  EXPECT_TRUE(AskTyping(Q(K::kSaveChanges, true), "\n", ticks));
  EXPECT_NE(Screen().find("[Y/n] "), std::string::npos);
  // Both lines arrive in one write: the first is unreadable and prompts again, the second is
  // lowered to "non". The policy would say yes to kQuit, so this no was read from the terminal.
  EXPECT_FALSE(AskTyping(Q(K::kQuit), "perhaps\nNON\n", ticks));
  EXPECT_NE(Screen().find("please answer"), std::string::npos);
  EXPECT_TRUE(AskTyping(Q(K::kQuit), "Oui\n", ticks));
}

TEST_F(HostQuestionsTerminal, AQuestionAskedWhileAnotherWaitsIsAnsweredFirst) {
  int ticks = 0;
  bool inner = false;
  bool inner_asked = false;
  loop_->SetTickHandler([&] {
    if (++ticks > kMaxTicks) loop_->Stop();
    if (ticks == 2 && !inner_asked) {
      inner_asked = true;
      Type("n\n");  // answers the inner question, asked just below
      // This runs inside the outer question's loop run, so two questions wait at once. Its default
      // is yes; the no shows that the typed line reached the inner question.
      inner = questions_->Ask(Q(K::kSaveChanges, true));
      // The inner question is off the stack by now, so this line goes to the outer one.
      Type("y\n");  // then the outer one
    }
  });
  const bool outer = questions_->Ask(Q(K::kQuit));
  loop_->SetTickHandler(nullptr);
  EXPECT_FALSE(loop_->Stopped());
  EXPECT_FALSE(inner);
  EXPECT_TRUE(outer);
  EXPECT_EQ(questions_->Waiting(), 0u);
}

TEST_F(HostQuestionsTerminal, ATerminalThatGoesAwayLeavesThePolicyToAnswer) {
  loop_->SetTickHandler([&] {
    if (keys_ >= 0) {
      // With the write end closed, the read gives end of input and the terminal is given up.
      close(keys_);
      keys_ = -1;
    }
  });
  // The default is no, but the policy answers yes for kQuit.
  EXPECT_TRUE(questions_->Ask(Q(K::kQuit)));
  EXPECT_FALSE(questions_->HasTerminal());
  // No terminal is left, so this is answered at once, and against its default of yes.
  EXPECT_FALSE(questions_->Ask(Q(K::kSaveChanges, true)));
  loop_->SetTickHandler(nullptr);
}

TEST(HostQuestions, AFlagAnswersWithoutAskingEvenWithATerminal) {
  auto loop = THostLoop::Create();
  int in[2];
  int out[2];
  ASSERT_EQ(pipe2(in, O_NONBLOCK), 0);
  ASSERT_EQ(pipe2(out, O_NONBLOCK), 0);
  // Declared after the loop and so destroyed before it, which its destructor relies on.
  THostQuestions questions(*loop, P::kSaveOnExit, in[0], out[1], true);
  EXPECT_TRUE(questions.Ask(Q(K::kSaveChanges)));
  EXPECT_FALSE(questions.Ask(Q(K::kFatalQuit)));
  char c;
  // The pipe is non-blocking, so an empty one gives -1 at once instead of holding the test.
  EXPECT_EQ(read(out[0], &c, 1), -1) << "nothing was written";
  close(in[1]);
  close(out[0]);
}

}  // namespace

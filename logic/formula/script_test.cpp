// The script language: compilation, listing, runs, budgets, routines, pins.
#include "kernel/lib/dictionary.h"
#include "logic/formula/script_test_fixture.h"
#include "logic/formula/script_words.h"
#include "tree/values/pins.h"

namespace {

using script_test::ScriptFixture;

// Covers the three steps from source to keyword code: lines, words, keywords. In the line check,
// doubled and mixed line ends leave no empty lines, and the tab before "d" is dropped as a control
// character.
TEST(ScriptWords, SplitsLinesAndWords) {
  EXPECT_EQ(ScriptLines("a\r\rb\r\nc\n\td"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // The rows show what an equal sign does: after it the rest of the line is one word, so "X = A +
  // B" gives "X" and "A + B". Without one, "IF A > B" falls apart at each blank. Quotes and
  // parentheses hold their blanks together.
  struct TCase {
    std::string_view line;
    std::vector<std::string> words;
  } cases[] = {
      {"X = A + B", {"X", "A + B"}},
      {"IF A>B THEN", {"IF", "A>B", "THEN"}},
      {"IF A > B", {"IF", "A", ">", "B"}},
      {"X=Max(1; 2)", {"X", "Max(1; 2)"}},
      {"Y 'a b' (c d)", {"Y", "'a b'", "(c d)"}},
      {"WAIT = 60", {"WAIT", "60"}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> got;
    size_t pos = 0;
    // Only the first call passes true, which lets "=" end the word in "X=Max(1; 2)" while "(MyA =
    // 1)" or "A>=B" later in a line stays whole. An empty word means the line is used up.
    for (bool first = true;; first = false) {
      std::string w = ScriptNextWord(c.line, pos, first);
      if (w.empty()) break;
      got.push_back(w);
    }
    EXPECT_EQ(got, c.words) << c.line;
  }
  // The flags are routine, then no_task. Letter case does not matter, and a longer word that
  // merely starts with a keyword is none.
  EXPECT_EQ(ScriptKeyword("until", false, false), kKwUntil);
  EXPECT_EQ(ScriptKeyword("//x", false, false), kKwComment);
  EXPECT_EQ(ScriptKeyword("RESULT", false, true), kKwNone);  // routines only
  EXPECT_EQ(ScriptKeyword("WAIT", true, true), kKwNone);     // tasks only
  EXPECT_EQ(ScriptKeyword("REPEATS", false, false), kKwNone);
}

// Source -> compile error code and the regenerated listing.
struct TCompileCase {
  std::string_view source;
  uint8_t error;  // 255: fails without a code
  std::string_view listing;
};

// Checks both outcomes of Compile. On success the source text is dropped, since the listing can
// rebuild it; on failure it is kept unchanged together with the error code. The listings also show
// the normal form: keywords in lower case, "then" and "do" added, "WAIT 5" written as "wait = 5".
// A stray THEN or FOR leaves no line, and nothing after an END without an open block is listed.
TEST_F(ScriptFixture, CompilesToListingOrError) {
  const TCompileCase cases[] = {
      {"", 0, "\n\n"},
      {"// hello  world\rMyX = 1", 0, "\n\n // hello  world\n MyX = 1\n"},
      {"VAR Analog X = 5\rREPEAT\rMyX = MyX + 1\rUNTIL MyX > 10",
       0, "\n\n var Analog MyX = 5\n\n repeat\n   MyX = MyX + 1\n until MyX > 10\n"},
      {"VAR String S = 'a b'\rIF .A THEN\rMyS = 'x'\rELSE\rBREAK\rEND",
       0, "\n\n var String MyS = \"a b\"\n\n if .A then\n   MyS = 'x'\n else\n   break\n end\n"},
      {"WHILE MyA<3 DO\rIF (MyA = 1)\rEXIT\rEND\rEND\rWAIT 5\rRAZ",
       0, "\n\n while MyA<3 do\n   if (MyA = 1) then\n     exit\n   end\n end\n wait = 5\n raz\n"},
      {"@('My' && 'X') = 2\rMax(1;2)\rTHEN\rFOR x\rEND\rtrailing = 1",
       0, "\n\n @('My' && 'X') = 2\n Max(1;2)\n"},
      {"IF\rEND", 1, ""},
      {"IF THEN\rEND", 1, ""},
      {"IF .A\rMyX = 1", 2, ""},
      {"WHILE .A\rUNTIL .B", 2, ""},
      {"UNTIL .A", 3, ""},
      {"REPEAT\rMyX = 1\rEND", 4, ""},
      {"REPEAT\rIF .A\rIF\rEND\rUNTIL .B", 4, ""},  // the outermost construct's code
      {"VAR Analog 5", 6, ""},
      {"OUT Digital", 5, ""},
      {"ELSE", 255, ""},
  };
  for (const TCompileCase& c : cases) {
    // The flags are no_task, then routine. Both false makes a task, which is what lets EXIT, WAIT,
    // RAZ, IN and OUT count as keywords in these rows.
    TScript s(owner, kCtxSetFormula, false, false);
    const bool ok = s.Compile(c.source);
    EXPECT_EQ(ok, c.error == 0) << c.source;
    if (c.error == 0) {
      EXPECT_EQ(Listing(s), c.listing) << c.source;
      EXPECT_TRUE(s.Source().empty());
    } else {
      // 255 is only this table's mark: the script itself reports code 0 there, so just the false
      // result of Compile tells that it failed.
      EXPECT_EQ(s.CompileError(), c.error == 255 ? 0 : c.error) << c.source;
      EXPECT_EQ(s.Source(), c.source);
    }
    // Compiling runs nothing, so the state is "waiting" whether or not it succeeded.
    EXPECT_EQ(s.RunState(), kScriptWaiting);
  }
}

// Source -> run state and variables after one task step (each step has a
// 10 ms slice: about ten instructions on the test clock).
struct TRunCase {
  std::string_view source;
  uint8_t state;
  std::string_view var;
  std::string_view value;
};

TEST_F(ScriptFixture, RunsStatements) {
  // Gives ".A" something to resolve to. The rows that write ".A" and ".Missing" differ only in
  // this: the first ends well, the second with an unknown destination.
  Add<TNodFolder>(owner, "A");
  const TRunCase cases[] = {
      {"", kScriptOk, "", ""},
      {"VAR Analog X = 5", kScriptOk, "MyX", "5"},  // the initial value as written
      {"VAR Analog X\rMyX = MyX + 1", kScriptOk, "MyX", "1"},
      {"VAR Digital D = True", kScriptOk, "MyD", "True"},
      {"VAR String S = 'a b'\rMyS = MyS && 'c'", kScriptOk, "MyS", "a bc"},
      {"VAR Analog X\rX = 5", kScriptUnknownDest, "MyX", "0"},  // no "My" prefix
      {"VAR Analog X\rmyX = 5", kScriptUnknownDest, "MyX", "0"},
      {"VAR Analog X\rMyX = Nothing + 1", kScriptEvalError, "MyX", "0"},
      {"VAR Analog X\rIF MyX=0\rMyX = 7\rELSE\rMyX = 8\rEND", kScriptOk, "MyX", "7"},
      // Blanks end the condition word: this tests MyX alone.
      {"VAR Analog X = 1\rIF MyX = 5\rMyX = 7\rEND", kScriptOk, "MyX", "7"},
      {"VAR Analog X = 1\rIF (MyX = 0)\rMyX = 7\rELSE\rMyX = 8\rEND", kScriptOk, "MyX", "8"},
      {"VAR Analog X\rWHILE MyX<3\rMyX = MyX + 1\rEND", kScriptOk, "MyX", "3"},
      {"VAR Analog X\rREPEAT\rMyX = MyX + 1\rUNTIL MyX >= 2", kScriptOk, "MyX", "2"},
      {"VAR Analog X\rREPEAT\rMyX = MyX + 1\rIF MyX=2\rBREAK\rEND\rUNTIL #False", kScriptOk,
       "MyX", "2"},
      {"VAR Analog X\rBREAK\rMyX = 4", kScriptOk, "MyX", "4"},  // no loop: goes on
      {"VAR Analog X\rEXIT\rMyX = 4", kScriptOk, "MyX", "0"},
      {"VAR Analog X\rRAZ\rMyX = 4", kScriptOk, "MyX", "0"},
      {"VAR Analog X\rMyX = 1\rWAIT = 60\rMyX = 2", kScriptRunning, "MyX", "1"},
      {"VAR String S\r@('My'&&'S') = 'dyn'", kScriptOk, "MyS", "dyn"},
      {"VAR String S\r.A = 12", kScriptOk, "MyS", ""},
      {"VAR String S\r.Missing = 12", kScriptUnknownDest, "MyS", ""},
      {"VAR Analog X\rWHILE #True\rMyX = MyX + 1\rEND", kScriptRunning, "", ""},
  };
  for (const TRunCase& c : cases) {
    auto s = Task(c.source);
    // Steps until the run ends (a slice holds about ten instructions).
    for (int i = 0; i < 50; ++i) {
      s->RunTaskStep();
      if (s->RunState() != kScriptRunning) break;
    }
    EXPECT_EQ(s->RunState(), c.state) << c.source;
    // The endless loop names no variable, since its count depends on how many instructions fit in
    // the slices.
    if (!c.var.empty()) {
      EXPECT_EQ(Var(*s, c.var), c.value) << c.source;
    }
  }
}

// A failed line does not stop the run: both assignments are reached in a single step, and each
// instruction keeps its own status. VAR makes no instruction, so "X = 1" is number 0.
TEST_F(ScriptFixture, FailedLinesAreMarkedInTheListing) {
  auto s = Task("VAR Analog X\rX = 1\rMyX = Nothing");
  s->RunTaskStep();
  EXPECT_EQ(s->Pack().At(0)->Status, kScriptUnknownDest);
  EXPECT_EQ(s->Pack().At(1)->Status, kScriptEvalError);
  TBuffer html;
  s->WriteSource(html, true, true, "/warn.gif");
  const std::string_view page = html.View();
  EXPECT_TRUE(page.starts_with("<span style=\"font-family:courier new;font-size:13px;\"><br>"));
  // The expected titles are built with ScriptStateText, so the check holds in whatever language is
  // current.
  const std::string dest = "title=\"" + std::string(ScriptStateText(kScriptUnknownDest)) + "\"";
  const std::string eval = "title=\"" + std::string(ScriptStateText(kScriptEvalError)) + "\"";
  EXPECT_NE(page.find(dest), std::string_view::npos);
  EXPECT_NE(page.find(eval), std::string_view::npos);
  // Each line ran once, so the nine-wide counter is eight blanks and a 1.
  EXPECT_NE(page.find("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;1</span>"),
            std::string_view::npos);
  // The seven last characters are the closing tag of the font span, so nothing may be written
  // after it.
  EXPECT_EQ(page.substr(page.size() - 7), "</span>");
}

// Script text reaches the page through two paths, comments and formulas, and both must be escaped.
// The last check makes sure that no raw tag from the string literal got through beside the escaped
// one.
TEST_F(ScriptFixture, ListingEscapesHtml) {
  auto s = Task("// <b>&\rMyX = '<i>'");
  TBuffer html;
  s->WriteSource(html, true, false);
  EXPECT_NE(html.View().find("// &lt;b&gt;&amp;"), std::string_view::npos);
  EXPECT_NE(html.View().find("&#39;&lt;i&gt;&#39;"), std::string_view::npos);
  EXPECT_EQ(html.View().find("<i>"), std::string_view::npos);
}

// A task that loops runs one slice per call and continues on the next.
TEST_F(ScriptFixture, TaskResumesAcrossTicks) {
  // The loop needs 100 rounds of at least two instructions, the assignment and UNTIL. At about ten
  // instructions a slice that is some twenty steps or more, so the run must be cut and resumed
  // many times.
  auto s = Task("VAR Analog X\rVAR Analog Y\rREPEAT\rMyX = MyX + 1\rUNTIL MyX >= 100\rMyY = MyY + 1");
  int steps = 0;
  double last = 0;
  do {
    s->RunTaskStep();
    ++steps;
    const double x = FindMathArg(s->Vars(), "MyX")->GetFloat();
    if (s->RunState() == kScriptRunning) {
      EXPECT_GT(x, last);  // the loop went on where it stopped
      EXPECT_LE(x, 100);
      // The line after the loop must not run while the loop is still unfinished.
      EXPECT_EQ(Var(*s, "MyY"), "0");
    }
    last = x;
  } while (s->RunState() == kScriptRunning && steps < 1000);
  // A loose lower bound: it proves the run was split without fixing the exact cost of an
  // instruction. The limit of 1000 above keeps a run that never ends from hanging the test.
  EXPECT_GT(steps, 5);
  EXPECT_EQ(s->RunState(), kScriptOk);
  EXPECT_EQ(Var(*s, "MyX"), "100");
  EXPECT_EQ(Var(*s, "MyY"), "1");
  // Runs are counted, not slices: all the steps so far belong to one run.
  EXPECT_EQ(s->RunCount(), 1u);
  s->RunTaskStep();  // ended: the next call starts from the top
  EXPECT_EQ(s->RunCount(), 2u);
}

// A BREAK reached after the task resumed inside its loop still leaves the
// loop: the loop table lives with the script.
TEST_F(ScriptFixture, BreakAfterResumeLeavesTheLoop) {
  // The condition is #True, so BREAK is the only way out. Forty rounds do not fit in one slice, so
  // BREAK is met in a later step than the one that entered the loop.
  auto s = Task(
      "VAR Analog X\rVAR Analog Y\rWHILE #True\rMyX = MyX + 1\rIF MyX>=40\rBREAK\rEND\rEND\r"
      "MyY = 1");
  int steps = 0;
  while (steps < 100) {
    s->RunTaskStep();
    ++steps;
    if (s->RunState() != kScriptRunning) break;
  }
  EXPECT_GT(steps, 2);
  EXPECT_EQ(s->RunState(), kScriptOk);
  EXPECT_EQ(Var(*s, "MyX"), "40");
  // Shows that BREAK went on with the line after the loop and did not end the script.
  EXPECT_EQ(Var(*s, "MyY"), "1");
}

// Stepping before the time is up changes nothing. The final 11 is 1 + 10: the run goes on after
// WAIT, as a restart from the top would have given 12.
TEST_F(ScriptFixture, WaitSuspendsForUptimeSeconds) {
  auto s = Task("VAR Analog X\rMyX = MyX + 1\rWAIT = 60\rMyX = MyX + 10");
  s->RunTaskStep();
  EXPECT_EQ(Var(*s, "MyX"), "1");
  EXPECT_EQ(s->RunState(), kScriptRunning);
  // One second short of the wait. The stepping clock adds a millisecond at each reading, which is
  // far less than the 1000 ms left.
  clock.Advance(59000);
  ClockTick();
  s->RunTaskStep();
  EXPECT_EQ(Var(*s, "MyX"), "1");
  clock.Advance(1000);
  ClockTick();
  s->RunTaskStep();
  EXPECT_EQ(Var(*s, "MyX"), "11");
  EXPECT_EQ(s->RunState(), kScriptOk);
}

// A script without a task cannot be continued by a later step, so an endless loop has to end
// within the one call. It then reports "endless" and not "running", after at least the budgeted
// time.
TEST_F(ScriptFixture, RunsWithoutTaskStopAfterTheirBudget) {
  TScript s(owner, kCtxSetDisplay, true, false);
  ASSERT_TRUE(s.Compile("VAR Analog X\rWHILE #True\rMyX = MyX + 1\rEND"));
  s.RunEvent(5);
  EXPECT_EQ(s.RunState(), kScriptEndless);
  EXPECT_GE(s.LastMs(), kScriptRunBudgetMs);
  EXPECT_GT(FindMathArg(s.Vars(), "MyX")->GetFloat(), 100);
  // Tasks-only keywords are plain expressions here.
  ASSERT_TRUE(s.Compile("EXIT"));
  // The word was not taken as a keyword, so it compiles to an expression, with no error.
  EXPECT_EQ(s.Pack().At(0)->Opcode, kOpcExpression);
}

// Sixty nested blocks are more than the run can hold, though they compile. The inner "MyX = 1" is
// never reached and the run goes on after the blocks: 0 + 2 gives 2, where entering them all would
// give 3. The state is still OK.
TEST_F(ScriptFixture, StackHoldsFiftyBlocks) {
  std::string source = "VAR Analog X\r";
  for (int i = 0; i < 60; ++i) source += "IF #True\r";
  source += "MyX = 1\r";
  for (int i = 0; i < 60; ++i) source += "END\r";
  source += "MyX = MyX + 2";
  TScript s(owner, kCtxSetFormula, true, false);
  ASSERT_TRUE(s.Compile(source));
  s.RunEvent(0);
  EXPECT_EQ(s.RunState(), kScriptOk);
  EXPECT_EQ(Var(s, "MyX"), "2");  // the 50th block is not entered
}

// Arguments are seen under the prefix "The", as variables are under "My". SR1(21; 'x') computes 21
// * 2 and appends the text, giving "42x".
TEST_F(ScriptFixture, RoutinesAnswerFormulaCalls) {
  Routine("SR1", "ARG Analog A\rARG String B\rRESULT = TheA * 2 && TheB");
  Routine("SR2", "RESULT = SR2(1)");  // calls itself: the empty record
  Routine("SR3", "ARG Digital D\rIF TheD\rRESULT 'yes'\rELSE\rRESULT 'no'\rEND");
  const formula_test::TCase cases[] = {
      {"SR1(21; 'x')", "t:42x"},
      {"SR1(21)", "t:42"},  // a missing argument is empty
      {"SR1(1;'a') && SR1(2;'b')", "t:2a4b"},
      {"SR2", "t:"},
      {"SR9(1)", "error 1"},  // deleted after the formula was compiled
      {"SR3(#True)", "t:yes"},
      {"SR3(1 = 2)", "t:no"},
  };
  // SR9 has to exist while the formulas are compiled and be gone when they are evaluated. That is
  // why all the evaluators are built first and kept in a list, and the routine is erased between
  // the two loops.
  Routine("SR9", "RESULT 9");
  std::vector<std::unique_ptr<TEval>> evals;
  for (const formula_test::TCase& c : cases) {
    evals.push_back(std::make_unique<TEval>(c.formula, owner, kCtxSetFormula));
  }
  library.routines.erase("SR9");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const formula_test::TCase& c = cases[i];
    TEval& eval = *evals[i];
    TEvalArg out;
    eval.Evaluate(nullptr, TEvalContext{}, out);
    EXPECT_EQ(formula_test::Show(out), c.expected) << c.formula;
  }
  TScript& sr1 = *library.routines["SR1"];
  EXPECT_EQ(sr1.ArgNames(), "TheA;TheB");
  EXPECT_GE(sr1.RunCount(), 3u);
  // The last formula calls SR1 twice; the left call, 1 * 2 and 'a', leaves its result behind.
  EXPECT_EQ(sr1.ResultText(), "2a");  // right to left: SR1(1;'a') ran last
  // A task calls routines too, and a trial evaluation runs none.
  auto task = Task("VAR String R\rMyR = SR1(5; 'z')");
  task->RunTaskStep();
  EXPECT_EQ(Var(*task, "MyR"), "10z");
  // Taken after the task's real step, so any call made by the trial step would show as a
  // difference.
  const uint32_t runs = sr1.RunCount();
  task->RunTaskStep(kEvalTrial);
  EXPECT_EQ(sr1.RunCount(), runs);
}

// Compiling a task creates its pins as children of the owner. The name may be written with or
// without the leading dot; the child is found without it and listed with it.
TEST_F(ScriptFixture, InAndOutBecomePinsOfTheOwner) {
  auto s = Task("IN Digital Start\rOUT Analog .Level\rIF .Start\r.Level = 12\rEND");
  auto* in = NodCast<TNodPropIOInBoolean>(owner->ChildByName("Start"));
  auto* out = NodCast<TNodPropIOOutAnalog>(owner->ChildByName("Level"));
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  // Both pins carry index 11, so the index alone does not tell an input from an output.
  EXPECT_EQ(in->PropertyIndex(), 11);
  EXPECT_EQ(out->PropertyIndex(), 11);
  EXPECT_EQ(s->Vars(), nullptr);  // IN and OUT live as pins only
  EXPECT_EQ(Listing(*s), "\n\n in Digital .Start\n\n out Analog .Level\n\n if .Start then\n   .Level = 12\n end\n");
  s->RunTaskStep();
  // Start is still false, so the block is skipped and Level keeps 0; once Start is set, the next
  // step writes 12.
  EXPECT_EQ(out->Value(), 0);
  in->SetBoolean(true);
  s->RunTaskStep();
  EXPECT_EQ(out->Value(), 12);
  // A new source: a pin of another kind is made again, an unnamed one goes.
  ASSERT_TRUE(s->Compile("IN Analog Start"));
  EXPECT_NE(NodCast<TNodPropIOInAnalog>(owner->ChildByName("Start")), nullptr);
  EXPECT_EQ(owner->ChildByName("Level"), nullptr);
}

// The second step leaves MyN at 1, so OnInit was false and the variable kept its value between
// runs. Compiling again starts afresh: OnInit holds once more and the count restarts from 0,
// giving 1 and not 2.
TEST_F(ScriptFixture, OnInitIsTrueOnceAfterCompiling) {
  auto s = Task("VAR Analog N\rIF OnInit\rMyN = MyN + 1\rEND");
  s->RunTaskStep();
  s->RunTaskStep();
  EXPECT_EQ(Var(*s, "MyN"), "1");
  ASSERT_TRUE(s->Compile("VAR Analog N\rIF OnInit\rMyN = MyN + 1\rEND"));
  s->RunTaskStep();
  EXPECT_EQ(Var(*s, "MyN"), "1");
}

TEST_F(ScriptFixture, StateTextsComeFromTheDictionary) {
  const std::string_view texts[] = {"Waiting for processing", "OK", "Run...",
                                    "Unknown Dest. Variable", "Evaluation", "Endless Loop",
                                    "Memory error"};
  // The language is shared by the whole process, so the earlier one is put back for the tests that
  // follow.
  const uint8_t before = CurrentLanguage();
  SetLanguage(kLangEnglish);
  for (uint8_t i = 0; i < 7; ++i) EXPECT_EQ(ScriptStateText(i), texts[i]);
  // One past the last state gives an empty text.
  EXPECT_EQ(ScriptStateText(7), "");
  SetLanguage(before);
}

}  // namespace

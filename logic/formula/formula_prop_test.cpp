// The formula property: compiled once per write, error flag, paths from the
// property, and writes and loads that never make a formula act.
#include "logic/formula/formula_prop.h"

#include <gtest/gtest.h>

#include <memory>

#include "kernel/lib/vod.h"
#include "kernel/lib/vod_record.h"
#include "logic/formula/formula_test_fixture.h"
#include "tree/values/variables.h"

namespace {

using formula_test::FormulaFixture;
using formula_test::TLogRoutines;

// A holder that declares a formula property, as a formula block does.
class THolder : public TNodFolder {
  BRIXY_NOD_CLASS(THolder)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 9001); }
  void Action(int action) override {
    TNodFolder::Action(action);
    // The base action runs first and the property is declared on creation alone. Index 1 is the
    // one that PropertyName calls Calc and that Changed and Formula ask for, so these have to stay
    // in step.
    if (action == kActCreate) DeclareProperty(1, TNodPropFormula::StaticClass(), 0xB5, 0);
  }
  TNodName PropertyName(int32_t index) const override { return index == 1 ? "Calc" : ""; }
  void Changed(TNod* node) override {
    if (node == PropertyNode(1)) ++changes;
  }
  TNodPropFormula* Formula() const { return NodCast<TNodPropFormula>(PropertyNode(1)); }
  int changes = 0;

 protected:
  THolder() = default;
};
BRIXY_NOD_CLASS_DEFINE(THolder, TNodFolder)

// Acting functions that count their runs instead of acting.
int g_acts = 0;
void CountAct(TEvalCall& call) {
  ++g_acts;
  call.Out.SetBool(true);
}
constexpr uint8_t kFileDelete = 206;
constexpr uint8_t kVodDelete = 189;
constexpr uint8_t kWinExecute = 213;

class FormulaPropTest : public FormulaFixture {
 protected:
  void SetUp() override {
    FormulaFixture::SetUp();
    RegisterFormulaPropClass();
    // The id is the one in THolder::Describe; the loading test needs Block to come back as a
    // THolder.
    RegisterNodClassAs(9001, THolder::StaticClass());
    const TEvalFnImpl acts[] = {
        {kFileDelete, &CountAct}, {kVodDelete, &CountAct}, {kWinExecute, &CountAct}};
    // Has to follow the base SetUp, which fills the same table through RegisterAllEvalFunctions:
    // the last write to a slot wins, so the other order could bring the real functions back.
    RegisterEvalFunctions(acts);
    g_acts = 0;
    SetEvalRoutineService(&routines);
    holder = Add<THolder>(owner, "Block");
    Add<TNodVarDouble>(owner, "A")->SetDouble(2.5);
  }
  void TearDown() override {
    // routines is a member of this fixture and dies with it, so the service pointer is withdrawn
    // first. The null entries below empty the three slots, and the next SetUp fills the table
    // again.
    SetEvalRoutineService(nullptr);
    const TEvalFnImpl none[] = {
        {kFileDelete, nullptr}, {kVodDelete, nullptr}, {kWinExecute, nullptr}};
    RegisterEvalFunctions(none);
    FormulaFixture::TearDown();
  }
  TNodPropFormula* Prop() { return holder->Formula(); }

  TLogRoutines routines;
  THolder* holder = nullptr;
};

TEST_F(FormulaPropTest, DescriptorAndFactory) {
  const TNodDescriptor& d = TNodPropFormula::StaticClass().Descriptor();
  EXPECT_EQ(d.ClassId, 16);
  EXPECT_EQ(d.ValueType, kVtString);
  EXPECT_EQ(&NodClassByID(16), &TNodPropFormula::StaticClass());
  ASSERT_NE(Prop(), nullptr);
  // Paths in a formula start at the evaluator's owner, so the property itself has to be that
  // owner.
  EXPECT_EQ(Prop()->Evaluator()->Owner(), Prop());
  EXPECT_EQ(Prop()->Evaluator()->ContextSet(), kCtxSetFormula);
}

TEST_F(FormulaPropTest, WriteCompilesAndSetsTheErrorFlag) {
  struct TRow {
    std::string_view text;
    bool error;
    double value;
  };
  // In the third row A is 2.5, so the result is 5; in the last, Exp(2;10) is 1024 and beats 3. A
  // missing node and an unknown name both raise the flag and evaluate to 0, while an empty formula
  // gives 0 without an error.
  const TRow rows[] = {
      {"", false, 0},
      {"1 + 2", false, 3},
      // "." is the property, ".." its holder: A is the holder's sibling.
      {"...A * 2", false, 5},
      {".Missing", true, 0},
      {"MyCount + 1", true, 0},
      {"Max(3;Exp(2;10))", false, 1024},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(std::string(r.text));
    EXPECT_TRUE(Prop()->SetText(r.text));
    EXPECT_EQ(Prop()->AsText(), r.text);
    // Set at once by the write, before any evaluation by the holder.
    EXPECT_EQ(Prop()->ErrorFlag(), r.error);
    EXPECT_DOUBLE_EQ(Prop()->EvalDouble(), r.value);
    EXPECT_EQ(Prop()->ErrorFlag(), r.error);
  }
  Prop()->SetText("1 < 2");
  EXPECT_TRUE(Prop()->EvalBoolean());
  EXPECT_EQ(Prop()->EvalText(), "True");
  Prop()->SetText("'a' && 1,5");
  EXPECT_EQ(Prop()->EvalText(), "a1,5");
}

TEST_F(FormulaPropTest, ChangedTextIsAnnouncedOnce) {
  Prop()->SetText("1 + 1");
  Prop()->SetText("1 + 1");
  Prop()->SetText("2");
  // Three writes but two changes: the second write repeats the stored text and is not announced.
  EXPECT_EQ(holder->changes, 2);
}

TEST_F(FormulaPropTest, WriteNeverActsTheHolderDoes) {
  for (std::string_view text : {"FileDelete('Config.ini')", "VODDelete('...A')",
                                "WinExecute('sh';'-c reboot')", "RecJob(1) & FileDelete('x')"}) {
    SCOPED_TRACE(std::string(text));
    g_acts = 0;
    routines.log.clear();
    Prop()->SetText(text);
    EXPECT_EQ(g_acts, 0);
    EXPECT_TRUE(routines.log.empty());
    // The page's look is a trial too.
    Prop()->EvalText(kEvalTrial);
    EXPECT_EQ(g_acts, 0);
    // A plain evaluation is the real run. For the last text, the one act also shows that &
    // evaluates its right side as well as RecJob(1).
    Prop()->EvalBoolean();
    EXPECT_EQ(g_acts, 1);
  }
}

// Saves the owner's subtree and loads it into a fresh tree: the loader
// writes every stored value (twice), and nothing acts.
TEST_F(FormulaPropTest, LoadingAStructureNeverActs) {
  Prop()->SetText("FileDelete('Config.ini') | RecStart(1) | ...A > 1");
  // A formula property below a node that does not declare it keeps its name.
  TNod* loose = Add<TNodPropFormula>(owner, "Loose");
  ASSERT_NE(loose, nullptr);
  loose->SetText("VODDelete(':OWNER.A')");
  EXPECT_EQ(loose->GetName().View(), "Loose");
  // Cleared after both writes, so the checks below count only what saving and loading do.
  g_acts = 0;
  routines.log.clear();

  TVOD stream(4096, 4096);
  ASSERT_TRUE(owner->WriteRecords(stream, true));
  TNodRootPtr other = TNodRoot::CreateRoot();
  // The same name OWNER keeps the path :OWNER.A in Loose pointing at the copy's own A.
  TNod* copy = other->AddChild(TNodFolder::StaticClass(), "OWNER", false);
  ASSERT_TRUE(copy->LoadFromStream(stream));
  other->RunTasks();

  EXPECT_EQ(g_acts, 0);
  EXPECT_TRUE(routines.log.empty());
  auto* block = NodCast<THolder>(copy->ChildByName("Block"));
  ASSERT_NE(block, nullptr);
  ASSERT_NE(block->Formula(), nullptr);
  EXPECT_EQ(block->Formula()->AsText(), "FileDelete('Config.ini') | RecStart(1) | ...A > 1");
  // Block was added before A, so ...A may have no target yet when Block is read; the flag must
  // still be clear once the load is over.
  EXPECT_FALSE(block->Formula()->ErrorFlag());
  auto* loaded = NodCast<TNodPropFormula>(copy->ChildByName("Loose"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->AsText(), "VODDelete(':OWNER.A')");
  EXPECT_NE(copy->ChildByName("A"), nullptr);
}

TEST_F(FormulaPropTest, ReleasedPropertyGivesDefaultsWithTheErrorFlag) {
  TNodPropFormula* prop = Prop();
  prop->SetText("1 + 1");
  prop->ApplyAction(kActStop);
  prop->ApplyAction(kActRelease);
  EXPECT_EQ(prop->Evaluator(), nullptr);
  // The flag is read after this first evaluation, so the test does not say that release alone sets
  // it.
  EXPECT_FALSE(prop->EvalBoolean());
  EXPECT_TRUE(prop->ErrorFlag());
  EXPECT_EQ(prop->EvalDouble(), 0);
  EXPECT_EQ(prop->EvalText(), "");
  TVODRecord rec;
  EXPECT_TRUE(prop->GetValue(rec));
  EXPECT_EQ(ValueAsText(rec), "");
}

}  // namespace

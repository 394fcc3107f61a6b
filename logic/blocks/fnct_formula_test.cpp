// Formula blocks: the three result kinds reading values beside the block,
// the error output, one evaluation per local second, save and load.
#include "logic/blocks/fnct_formula.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/vod.h"
#include "logic/blocks/blocks_test_fixture.h"
#include "logic/formula/formula_prop.h"
#include "logic/formula/function_table.h"
#include "tree/core/class_registry.h"
#include "tree/values/variables.h"

namespace {

using blocks_test::BlocksFixture;

// Puts two numbers and a text into the resource's function folder, where the formulas reach them
// as "...A", "...B" and "...S".
class FnctFormula : public BlocksFixture {
 protected:
  void SetUp() override {
    // Formula functions and the formula property class are registered before any block is added,
    // because a block declares its formula property as soon as it is created.
    RegisterAllEvalFunctions();
    RegisterFormulaPropClass();
    BlocksFixture::SetUp();
    TNod* fnct = ress->FnctFolder();
    a = NodCast<TNodVarDouble>(fnct->AddChild(TNodVarDouble::StaticClass(), "A", true));
    b = NodCast<TNodVarDouble>(fnct->AddChild(TNodVarDouble::StaticClass(), "B", true));
    s = NodCast<TNodVarString>(fnct->AddChild(TNodVarString::StaticClass(), "S", true));
    a->SetDouble(2);
    b->SetDouble(3);
    s->SetText("abc");
  }
  // Returns nil when the block cannot be created, which the callers assert on. The text is set
  // after creation, so nothing is on "Out" until a later cycle evaluates it.
  TNodFnctFormula* AddFormula(int32_t class_id, std::string_view text) {
    auto* f = Add<TNodFnctFormula>(NodClassByID(class_id));
    if (f == nullptr) return nullptr;
    f->Formula()->SetText(text);
    return f;
  }
  // The next local second starts: the block evaluates on its next cycle.
  void NextSecond() { Run(1000); }

  TNodVarDouble* a = nullptr;
  TNodVarDouble* b = nullptr;
  TNodVarString* s = nullptr;
};

TEST_F(FnctFormula, PinsAndResultKinds) {
  struct Row {
    int32_t class_id;
    const TNodClass* out;
    uint8_t kind;
  };
  const Row rows[] = {
      {585, &TNodPropIOOutDigital::StaticClass(), kFormulaResultBoolean},
      {586, &TNodPropIOOutAnalog::StaticClass(), kFormulaResultNumber},
      {587, &TNodPropIOOutString::StaticClass(), kFormulaResultText},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.class_id);
    TNodFnctFormula* f = AddFormula(r.class_id, "");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ClassID(), r.class_id);
    ASSERT_NE(f->Formula(), nullptr);
    EXPECT_EQ(f->Formula()->ResultKind(), r.kind);
    EXPECT_EQ(f->PropertyName(TNodFnctFormula::kPropFormula).View(), "Formula");
    TNod* out = f->PropertyNode(TNodFnctFormula::kPropOut);
    ASSERT_NE(out, nullptr);
    // Compares the addresses of the class objects, so the pin must be of exactly this class;
    // IsA(), used for "Error" below, would also accept a derived one.
    EXPECT_EQ(&out->Class(), r.out);
    auto* error = NodCast<TNodPropIO>(f->PropertyNode(TNodFnctFormula::kPropError));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->IsA(TNodPropIOOutDigital::StaticClass()));
    // A disabled "Error" pin is still present, can be found by name and, as the later tests show,
    // still receives its value.
    EXPECT_FALSE(error->Enabled());
    EXPECT_EQ(f->ChildByName("Error"), error);
  }
}

TEST_F(FnctFormula, ResultsFromValuesBesideTheBlock) {
  struct Case {
    const char* what;
    int32_t class_id;
    const char* formula;
    std::string expected;  // Out as text
    bool error;
  };
  const Case cases[] = {
      {"Boolean comparison", 585, "...A < ...B", "True", false},
      {"Boolean false", 585, "...A > ...B", "False", false},
      {"number", 586, "...A * ...B + 1", "7", false},
      {"text", 587, "...S && '!'", "abc!", false},
      {"Boolean of a missing value", 585, "...Missing", "False", true},
      {"number of a missing value", 586, "...Missing + 1", "0", true},
      {"text of a missing value", 587, "...Missing", "", true},
  };
  // With A = 2 and B = 3, 2 < 3 gives "True" and 2 * 3 + 1 gives "7". A missing value yields the
  // empty result of the kind, "False", "0" or "", together with the error flag. Earlier blocks
  // stay in the folder while the later cases run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNodFnctFormula* f = AddFormula(c.class_id, c.formula);
    ASSERT_NE(f, nullptr);
    // One second of cycles crosses a second boundary, so the new formula is evaluated whatever the
    // phase of the clock.
    NextSecond();
    EXPECT_EQ(f->ChildText(TNodFnctFormula::kPropOut), c.expected);
    EXPECT_EQ(f->ChildBoolean(TNodFnctFormula::kPropError), c.error);
  }
}

TEST_F(FnctFormula, EvaluatesAtMostOncePerLocalSecond) {
  TNodFnctFormula* f = AddFormula(586, "...A");
  ASSERT_NE(f, nullptr);
  NextSecond();
  EXPECT_EQ(f->ChildDouble(TNodFnctFormula::kPropOut), 2);
  // A value changing every 100 ms cycle shows one value per second: thirty
  // cycles cross exactly three second boundaries, whatever the phase.
  int changes = 0;
  double last = f->ChildDouble(TNodFnctFormula::kPropOut);
  for (int i = 0; i < 30; ++i) {
    // Each cycle writes a value not used before, 100 to 129, so every evaluation shows as a change
    // of "Out" and none can hide behind an equal result.
    a->SetDouble(100 + i);
    Cycle();
    const double now = f->ChildDouble(TNodFnctFormula::kPropOut);
    if (now != last) ++changes, last = now;
  }
  // Thirty cycles of 100 ms make 3 s. An evaluation on every cycle would give about 30 changes,
  // and a block stuck after its first evaluation would give none.
  EXPECT_EQ(changes, 3);
}

TEST_F(FnctFormula, ErrorFollowsTheFormula) {
  TNodFnctFormula* f = AddFormula(586, "...Missing");
  ASSERT_NE(f, nullptr);
  NextSecond();
  EXPECT_TRUE(f->ChildBoolean(TNodFnctFormula::kPropError));
  // The same block gets a valid formula: the error must clear with the next evaluation instead of
  // staying latched, and "Out" must take B's value of 3.
  f->Formula()->SetText("...B");
  NextSecond();
  EXPECT_FALSE(f->ChildBoolean(TNodFnctFormula::kPropError));
  EXPECT_EQ(f->ChildDouble(TNodFnctFormula::kPropOut), 3);
}

TEST_F(FnctFormula, SavesAndLoadsItsFormula) {
  TNodFnctFormula* f = AddFormula(587, "...S && '?'");
  ASSERT_NE(f, nullptr);
  const std::string name(f->GetName().View());
  TNod* fnct = ress->FnctFolder();
  TVOD stream(0, 1 << 20);
  root->SetSaving(true);
  ASSERT_TRUE(fnct->WriteRecords(stream, true));
  root->SetSaving(false);
  // Loading into a second resource keeps the original block in place, so the lookup by name below
  // can only find the loaded copy.
  ress_test::TTestRess* other = NewRess();
  root->SetLoading(true);
  ASSERT_TRUE(other->FnctFolder()->LoadFromStream(stream));
  root->SetLoading(false);
  auto* copy = NodCast<TNodFnctFormula>(other->FnctFolder()->ChildByName(name));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ClassID(), 587);
  ASSERT_NE(copy->Formula(), nullptr);
  EXPECT_EQ(copy->Formula()->Formula(), "...S && '?'");
  EXPECT_EQ(copy->Formula()->ResultKind(), kFormulaResultText);
  // Only one formula property after the load.
  int formulas = 0;
  for (TNod* c = copy->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (c->IsA(TNodPropFormula::StaticClass())) ++formulas;
  }
  // Creating a block already declares a formula property and the stream carries a saved one; the
  // load has to fill the existing property, not add a second beside it.
  EXPECT_EQ(formulas, 1);
  NextSecond();
  // The copy must also work, not just hold the right text: "abc" joined with "?" gives "abc?".
  EXPECT_EQ(copy->ChildText(TNodFnctFormula::kPropOut), "abc?");
  EXPECT_FALSE(copy->ChildBoolean(TNodFnctFormula::kPropError));
}

}  // namespace

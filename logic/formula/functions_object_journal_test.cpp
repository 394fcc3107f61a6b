// Object, resource and event functions on a station tree with a journal and
// resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "logic/formula/eval.h"
#include "logic/formula/eval_services.h"
#include "logic/formula/eval_script_test_support.h"
#include "logic/formula/formula_test_fixture.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/service_guard.h"
#include "tree/values/variables.h"

namespace {

using formula_test::Show;
using formula_test::TCase;

// Checks the functions that read and change the object tree, resources, their events and planning
// months by evaluating formulas on a live tree and comparing the rendered results. Each test
// builds its nodes, then runs formulas with one node as owner, from which relative paths such as
// '.' and '..Note' are resolved. Expected texts carry the result's kind: "t:" for text, "n:" for a
// number, a bare True or False, or "error" with its number. Cases run in order on the same tree,
// so later rows often read what earlier ones wrote. Planning calls go to a fake service, and trial
// evaluations must leave everything unchanged.
class ObjectJournalTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterAllEvalFunctions();
  }
  // Without a context argument the formula runs with no script, so functions that need a script
  // BLOB cannot find one.
  std::string Eval(TNod* owner, std::string_view formula, TEvalContext context = {}) {
    return formula_test::EvalOnce(formula, owner, kCtxSetFormula, context);
  }
  // A failed row does not stop the run, so later rows that depend on it may fail as well; look at
  // the first failure.
  void Steps(TNod* owner, std::span<const TCase> cases, TEvalContext context = {}) {
    for (const TCase& c : cases) {
      EXPECT_EQ(Eval(owner, c.formula, context), c.expected) << "formula: " << c.formula;
    }
  }
  formula_test::TTestScript script;
};

// Position 0 in the child functions means the node itself and children count from 1: for '..', 0
// gives F1, 2 gives Note and 3, past the end, gives empty text.
TEST_F(ObjectJournalTest, Objects) {
  TNod* folder1 = brix->AddChild(TNodFolder::StaticClass(), "F1", true);
  TNod* value = folder1->AddChild(TNodVarLong::StaticClass(), "Count", true);
  folder1->AddChild(TNodVarString::StaticClass(), "Note", true);
  value->SetLong(42);
  // Must run before NodId() is read below, because the id becomes part of a formula that looks the
  // node up again.
  root->AssignMissingIDs();
  // The list functions write into this BLOB by name. The name is no object path, so
  // ObjectIDByPath('B') gives 0, and a list sent to the undeclared 'Nope' gives False.
  script.AddVar(kMathBLOB, "B");
  const std::string id = std::to_string(value->NodId());
  const std::string by_id = "ObjectPathByID(" + id + ")";
  // Row order matters. BLOB('B') selects the BLOB that the BLOBRead rows read, and each list call
  // replaces its content. The class filter leaves only Note in the first list, while class 0 lets
  // both children through, separated by a carriage return. ChildCount goes from 2 to 3 because
  // just one of the three ChildCreate rows succeeds.
  const TCase cases[] = {
      {"Self", "t::brix.F1.Count"},
      {"ParentPath('.')", "t::brix.F1"},
      {"ParentLabel('.')", "t:F1"},
      {"ObjectLabel(' . ')", "t:Count"},
      {"ObjectPath(':brix')", "t::brix"},
      {"ObjectURL('.')", "t:/brix/F1/Count"},
      {"ChildLabel(':'; 1)", "t:Attribute"},
      {"ChildLabel('..'; 0)", "t:F1"},
      {"ChildPath('..'; 2)", "t::brix.F1.Note"},
      {"ChildLabel('..'; 3)", "t:"},
      {"ChildCount('..'; 0)", "n:2"},
      {"ObjectExist('.Nothing')", "False"},
      {"ObjectExist('..Note')", "True"},
      {"Value('.Nothing')", "error 3"},
      {"Value('.')", "n:42"},
      {"Value", "error 1"},
      {"ObjectClass('.Nothing')", "n:0"},
      {"ObjectIDByPath('.') > 0", "True"},
      {"ObjectIDByPath('B')", "n:0"},
      {by_id, "t::brix.F1.Count"},
      {"ObjectPathByID(0)", "t:"},
      {"ChildLabelList('..'; ObjectClass('..Note'); 'B')", "True"},
      {"BLOB('B')", "True"},
      {"BLOBRead", "t:Note"},
      {"DescendantPathList(':brix.F1'; 0; 'B')", "True"},
      {"BLOBRead", "t::brix.F1.Count\r:brix.F1.Note"},
      {"ChildPathList('..'; 0; 'Nope')", "False"},
      {"ChildCreate('..'; 'New one'; ObjectClass(':brix'))", "True"},
      {"ChildCreate('..'; 'Count'; ObjectClass(':brix'))", "False"},  // another class
      {"ChildCreate('..'; ''; ObjectClass(':brix'))", "False"},
      {"ChildCount('..'; 0)", "n:3"},
      {"ObjectChange('.')", "True"},
      {"ObjectChange('.Nothing')", "False"},
  };
  Steps(value, cases, script.Context());
}

TEST_F(ObjectJournalTest, GroupsAndResources) {
  auto* ress = NewRess();
  Seconds(1);
  const std::string path = ress->FullPath();
  const TCase cases[] = {
      {"RessStatus('.')", "t:OFF"},
      {"RessStatus(':brix')", "t:"},
      {"DescendantSetGroupe('.'; 3; #True)", "False"},  // false even when it changed
  };
  Steps(ress, cases);
  // The formula's result is False even on success, so the group is read back from the node itself.
  TAttribSet set;
  ress->GetGroupSet(set);
  EXPECT_TRUE(AttribSetHas(set, 3));
  if (TNod* group = ress->GroupProperty()) {
    // The path is wrapped in quotes to become a text literal inside the formulas.
    const std::string prop = "'" + group->FullPath() + "'";
    // The pairs own their strings, so the formulas joined here outlive this initializer.
    // ObjectSetGroupe returns False here, so the Get row after it is what shows that group 3 was
    // cleared. Group 1000 simply reads as not set.
    const std::pair<std::string, std::string> props[] = {
        {"ObjectGetGroupe(" + prop + "; 3)", "True"},
        {"ObjectSetGroupe(" + prop + "; 3; #False)", "False"},
        {"ObjectGetGroupe(" + prop + "; 3)", "False"},
        {"ObjectGetGroupe(" + prop + "; 1000)", "False"},
    };
    for (const auto& [f, expected] : props) EXPECT_EQ(Eval(ress, f), expected) << f;
  }
}

TEST_F(ObjectJournalTest, Events) {
  auto* ress = NewRess();
  Seconds(1);
  EXPECT_EQ(Eval(brix, "EventNew('x')"), "n:0");  // the owner is no resource
  EXPECT_EQ(Eval(ress, "EventExport(999)"), "t:");
  // EventNew returns the id of the new event, or 0 when none was made; the rows below need a real
  // id, hence the ASSERT.
  const std::string first = Eval(ress, "EventNew('Hot'; #True; 'A')");
  ASSERT_NE(first, "n:0");
  // Drops the "n:" prefix, so "n:17" becomes "17" and can be pasted into formulas.
  const std::string id = first.substr(2);
  const std::string second = Eval(ress, "EventNew('')").substr(2);  // the status text
  // The two events are neighbours: first is the oldest, second the youngest. EventKill must stay
  // behind the rows that read the first event. '[^1]' exports the id padded with zeros to ten
  // digits, so id 17 would give [0000000017].
  const std::pair<std::string, std::string> cases[] = {
      {"EventExists(" + id + ")", "True"},
      {"EventState(" + id + ")", "t:Hot"},
      {"EventKind(" + id + ")", "t:A"},
      {"EventBroadcast(" + id + ")", "True"},
      {"EventState(" + second + ")", "t:OFF"},
      {"EventKind(" + second + ")", "t:."},
      {"EventBroadcast(" + second + ")", "False"},
      {"EventYoung('.') = " + second, "True"},
      {"EventOld('.') = " + id, "True"},
      {"EventNext(" + id + "; '.') = " + second, "True"},
      {"EventPrev(" + second + "; '.') = " + id, "True"},
      {"EventPrev(" + id + "; '.')", "n:0"},
      {"EventDateOrg(" + id + ") > 0", "True"},
      {"EventExport(" + id + "; '[^1]')", "t:[" + std::string(10 - id.size(), '0') + id + "]"},
      {"EventAddJointFile(" + id + "; 'a.txt')", "False"},  // no BLOB
      {"EventAddJointFile(0; 'a.txt'; '.')", "False"},
      {"EventKill(" + id + ")", "True"},
      {"EventExists(" + id + ")", "False"},
      {"EventDateRec(" + id + ")", "n:0"},
  };
  for (const auto& [f, expected] : cases) EXPECT_EQ(Eval(ress, f), expected) << f;
  const std::string line = Eval(ress, "EventExport(" + second + ")");
  // rfind with position 0 matches only at the very start, so this is a prefix test.
  EXPECT_EQ(line.rfind("t:#" + second + "\t", 0), 0u) << line;
  // Six characters: tab, OFF, tab and a dot, which are the status and the kind of an event created
  // without either.
  EXPECT_EQ(line.substr(line.size() - 6), "\tOFF\t.") << line;
}

// The schedules' side of the planning functions: the node "PA" is the only
// planning-action resource; its planning holds one value per day (0..14).
class TFakePlannings : public TEvalPlanningService {
 public:
  bool MonthText(TNod& node, int month, int year, std::string& text) override {
    if (node.GetName().View() != "PA") return false;
    asked = std::to_string(month) + "/" + std::to_string(year);
    text.clear();
    // The literal has fifteen digits, so a day must stay within 0..14; 14 is written as E.
    for (int8_t d : days) text += "0123456789ABCDE"[d];
    return true;
  }
  bool SetMonth(TNod& node, int month, int year, std::span<const int8_t> values) override {
    if (node.GetName().View() != "PA") return false;
    asked = std::to_string(month) + "/" + std::to_string(year);
    // A short list changes only the leading days, and a negative value leaves its day as it was.
    for (size_t i = 0; i < std::min(values.size(), days.size()); ++i) {
      if (values[i] >= 0) days[i] = values[i];
    }
    return true;
  }
  // One month of 30 days serves for every month and year asked, so a value set for one month is
  // also read back for another.
  std::vector<int8_t> days = std::vector<int8_t>(30, 0);
  // The last month and year that reached the service for "PA"; calls for other nodes leave it
  // alone.
  std::string asked;
};

TEST_F(ObjectJournalTest, PlanningMonths) {
  brix->AddChild(TNodVarLong::StaticClass(), "PA", true);
  brix->AddChild(TNodVarLong::StaticClass(), "Other", true);
  // Before the schedules give their service: "" and false.
  const TCase without[] = {{"GetMonthPA(':brix.PA'; '0424')", "t:"},
                           {"SetMonthPA(':brix.PA'; '0424'; '1')", "False"}};
  Steps(brix, without);
  TFakePlannings plannings;
  // Declared after the fake, so it is destroyed first, while the fake still exists.
  TServiceGuard<TEvalPlanningService> guard(SetEvalPlanningService, EvalPlanningService,
                                            &plannings);
  // '12aE' sets the first four days to 1, 2, 10 and 14. 'xF3' then skips two days and sets the
  // third to 3, which gives 123E followed by 26 zeros.
  const TCase cases[] = {
      {"SetMonthPA(':brix.PA'; '0424'; '12aE')", "True"},
      // F (15) and characters that are no hexadecimal digit leave their day.
      {"SetMonthPA(':brix.PA'; '0424'; 'xF3')", "True"},
      {"GetMonthPA(':brix.PA'; '0424')", "t:123E00000000000000000000000000"},
      // Bad month codes: not four digits, month outside 1..12, year
      // outside 07..49.
      {"GetMonthPA(':brix.PA'; '424')", "t:"},
      {"GetMonthPA(':brix.PA'; '04245')", "t:"},
      {"GetMonthPA(':brix.PA'; '0a24')", "t:"},
      {"GetMonthPA(':brix.PA'; '0024')", "t:"},
      {"GetMonthPA(':brix.PA'; '1324')", "t:"},
      {"GetMonthPA(':brix.PA'; '0406')", "t:"},
      {"GetMonthPA(':brix.PA'; '0450')", "t:"},
      {"SetMonthPA(':brix.PA'; '1324'; '1')", "False"},
      // Only a planning-action resource, and only one that exists.
      {"GetMonthPA(':brix.Other'; '0424')", "t:"},
      {"SetMonthPA(':brix.Other'; '0424'; '1')", "False"},
      {"SetMonthPA(':brix.Nothing'; '0424'; '1')", "False"},
      {"GetMonthPA(':brix.PA'; '1207')", "t:123E00000000000000000000000000"},
  };
  Steps(brix, cases);
  // The last row asked for '1207': two digits of month, then the year counted from 2000.
  EXPECT_EQ(plannings.asked, "12/2007");
  // A trial evaluation writes nothing.
  EXPECT_EQ(Eval(brix, "SetMonthPA(':brix.PA'; '0424'; '9')", script.Context(kEvalTrial)),
            "False");
  // Still the 1 from '12aE'; a write by the trial call would have left 9.
  EXPECT_EQ(plannings.days[0], 1);
}

// Results alone could hide a write, so the events and the children are compared with their state
// before the trial calls.
TEST_F(ObjectJournalTest, TrialEvaluationWritesNoEvent) {
  auto* ress = NewRess();
  Seconds(1);
  const std::string before = Events(ress);
  EXPECT_EQ(Eval(ress, "EventNew('Hot')", TEvalContext{nullptr, kEvalTrial}), "n:0");
  EXPECT_EQ(
      Eval(ress, "ChildCreate('.'; 'X'; ObjectClass(':brix'))", TEvalContext{nullptr, kEvalTrial}),
      "False");
  EXPECT_EQ(Events(ress), before);
  EXPECT_EQ(ress->ChildByName("X"), nullptr);
}

}  // namespace

// The script nodes: classes, sources, routines of "LIB" called from
// formulas, synoptic events.
#include "logic/blocks/script_node.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "logic/blocks/script_page.h"
#include "logic/formula/eval.h"
#include "logic/formula/function_table.h"
#include "tree/core/class_registry.h"
#include "tree/system/system_test_fixture.h"
#include "tree/values/values_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"

namespace {

class ScriptNodeTest : public system_test::SystemFixture {
 protected:
  void SetUp() override {
    RegisterTreeValuesClasses();
    RegisterAllEvalFunctions();
    RegisterScriptNodeClasses();
    InstallScriptRoutines();
    SystemFixture::SetUp();
    lib = process->Library();
  }
  void TearDown() override {
    SystemFixture::TearDown();
    SetEvalRoutineService(nullptr);
  }
  TNodScriptRoutine* AddRoutine(std::string_view name, std::string_view source) {
    auto* r = static_cast<TNodScriptRoutine*>(
        lib->AddChild(TNodScriptRoutine::StaticClass(), name, true));
    TBuffer text;
    text.AppendStr(source);
    r->SetChildBLOB(1, &text);
    return r;
  }
  std::string Eval(std::string_view formula) {
    TEval eval(formula, process, kCtxSetFormula);
    return eval.EvalTextString(nullptr, TEvalContext{});
  }

  TNod* lib = nullptr;
};

TEST_F(ScriptNodeTest, ClassIdsAndDescriptors) {
  EXPECT_EQ(&NodClassByID(3), &TNodScriptTsk::StaticClass());
  EXPECT_EQ(&NodClassByID(6), &TNodScriptRoutine::StaticClass());
  EXPECT_EQ(&NodClassByID(11), &TNodScriptSyn::StaticClass());
  // A task reports the routine's id: it is saved as 6.
  EXPECT_EQ(TNodScriptTsk::StaticClass().Descriptor().ClassId, 6);
  EXPECT_EQ(TNodScriptRoutine::StaticClass().Descriptor().ValueType, kVtString);
  TNod* task = lib->AddChild(TNodScriptTsk::StaticClass(), "T", true);
  EXPECT_EQ(task->ClassID(), 6);
  EXPECT_EQ(task->EditLevel(), 3);
  EXPECT_NE(NodCast<TNodScriptSource>(task->ChildByName("Script")), nullptr);
}

TEST_F(ScriptNodeTest, RoutinesAnswerFormulasByName) {
  TNodScriptRoutine* r = AddRoutine("SR1", "ARG Analog A\rARG Analog B\rRESULT = TheA + TheB");
  EXPECT_EQ(EvalFindRoutine("sR1"), r);
  EXPECT_EQ(EvalFindRoutine("SR2"), nullptr);
  EXPECT_EQ(Eval("sr1(40; 2)"), "42");
  EXPECT_EQ(r->GetCaption(), "SR1(TheA;TheB)");
  EXPECT_EQ(r->AsText(), "42");
  EXPECT_EQ(r->Script()->RunCount(), 1u);
  EXPECT_FALSE(r->IsSettable());
  // A routine deleted after the formula was compiled fails the call.
  TEval call("SR1(1; 1)", process, kCtxSetFormula);
  TNod::Free(r);
  TEvalArg out;
  call.Evaluate(nullptr, TEvalContext{}, out);
  EXPECT_TRUE(out.IsError());
  EXPECT_EQ(out.Code, kEvalErrFault);
}

TEST_F(ScriptNodeTest, FailedSourceStaysPendingAndOldScriptRuns) {
  TNodScriptRoutine* r = AddRoutine("SR1", "RESULT 1");
  TScript* running = r->Script();
  TBuffer bad;
  bad.AppendStr("IF\rRESULT 2");
  r->SetChildBLOB(1, &bad);
  EXPECT_EQ(r->Script(), running);
  ASSERT_NE(r->PendingScript(), nullptr);
  EXPECT_EQ(r->PendingScript()->Source(), "IF\rRESULT 2");
  EXPECT_EQ(Eval("SR1"), "1");
  TBuffer good;
  good.AppendStr("RESULT 3");
  r->SetChildBLOB(1, &good);
  EXPECT_EQ(r->PendingScript(), nullptr);
  EXPECT_EQ(Eval("SR1"), "3");
}

// The source property reads as the listing, and a copy of the node (made
// through the structure stream) compiles it back to the same script.
TEST_F(ScriptNodeTest, SourceSurvivesTheStructureStream) {
  TNodScriptRoutine* r = AddRoutine(
      "SR1", "ARG String S\rVAR Analog N = 5\r// twice\rMyN = MyN * 2\rRESULT = TheS && MyN");
  const std::string listing(r->ChildBLOB(1)->View());
  EXPECT_EQ(listing,
            "\r\r arg String TheS = \"\"\r\r var Analog MyN = 5\r\r // twice\r MyN = MyN * 2\r"
            " result = TheS && MyN\r");
  auto* copy = NodCast<TNodScriptRoutine>(r->Duplicate("SR2"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(copy->ChildBLOB(1)->View()), listing);
  EXPECT_EQ(Eval("SR2('n=')"), "n=10");
}

TEST_F(ScriptNodeTest, TaskStepsAndPins) {
  auto* task = static_cast<TNodScriptTsk*>(lib->AddChild(TNodScriptTsk::StaticClass(), "T", true));
  TBuffer text;
  text.AppendStr("IN Analog Level\rOUT Digital High\r.High = .Level > 10");
  task->SetChildBLOB(1, &text);
  ASSERT_NE(task->ChildByName("Level"), nullptr);
  task->ChildByName("Level")->SetDouble(12);
  task->RunStep();
  EXPECT_TRUE(task->ChildByName("High")->AsBoolean());
  EXPECT_EQ(task->Script()->RunState(), kScriptOk);
}

TEST_F(ScriptNodeTest, SynopticEventsSeeTheActor) {
  auto* syn = static_cast<TNodScriptSyn*>(lib->AddChild(TNodScriptSyn::StaticClass(), "S", true));
  TBuffer text;
  text.AppendStr(
      "IF OnClick\r.ActorValue = .ActorLabel && '-' && .ActorValue && .ActorID\r"
      ".SynURL = '/x'\rEND");
  syn->SetChildBLOB(1, &text);
  TNod* actor = lib->AddChild(TNodFolder::StaticClass(), "Pump", true);
  std::string value = "abc";
  std::string url;
  syn->RunActorEvent(nullptr, 6, 7, 1, 2, value, 10, actor, url);
  EXPECT_EQ(value, "Pump-abc7");
  EXPECT_EQ(url, "/x");
  EXPECT_EQ(syn->ChildText(2), "..Pump");
  value = "abcdefghij";
  syn->RunActorEvent(nullptr, 6, 1234, 1, 2, value, 10, actor, url);
  EXPECT_EQ(value, "Pump-abcde");  // cut to the given length
  value = "v";
  syn->RunActorEvent(nullptr, 5, 0, 0, 0, value, 10, nullptr, url);  // not a click
  EXPECT_EQ(value, "v");
  EXPECT_EQ(url, "");
}

TEST_F(ScriptNodeTest, SynopticEventsWorkOnTheirOwnRequestsSession) {
  // The session's user reaches the script only through the request the
  // event is run for.
  auto* syn = static_cast<TNodScriptSyn*>(lib->AddChild(TNodScriptSyn::StaticClass(), "S", true));
  TBuffer text;
  text.AppendStr("IF OnClick\r.ActorValue = '<' && SessUserPath && '>'\rEND");
  syn->SetChildBLOB(1, &text);
  THTMLBuffer request;
  request.SessionId = 5;
  request.User = lib;
  std::string url;
  struct Case {
    THTMLBuffer* request;
    std::string expected;
  };
  // Without request the function has no value: the assignment fails and the
  // event's value stays as it came.
  const Case cases[] = {{&request, "<" + lib->FullPath() + ">"}, {nullptr, "before"}};
  for (const Case& c : cases) {
    std::string value = "before";
    syn->RunActorEvent(c.request, 6, 1, 0, 0, value, 255, nullptr, url);
    EXPECT_EQ(value, c.expected) << (c.request != nullptr ? "with" : "without") << " request";
  }
}

TEST_F(ScriptNodeTest, RoutineListIsTheGridOfLib) {
  SetLanguage(kLangEnglish);
  TNodScriptRoutine* sr1 = AddRoutine("SR1", "ARG Analog A\rRESULT = TheA * 2");
  TNodScriptRoutine* sr2 = AddRoutine("SR2", "RESULT = 'seven'");
  sr2->SetChildText(2, "Tools");
  EXPECT_EQ(Eval("SR2"), "seven");
  lib->AddChild(TNodFolder::StaticClass(), "NotARoutine", true);
  THTMLBuffer page;
  page.ServedRoot = root.get();
  page.UserLevel = 4;
  page.CanEdit = true;
  page.Arg = 8;
  WriteScriptPage(*sr1, page);
  const std::string html(page.View());
  SetLanguage(kLangFrench);
  // The grid's columns: icon, label, family, last result, count, an empty
  // one and the delete column.
  for (const char* caption :
       {">Label<", ">Family<", ">Last&nbsp;Result<", ">Executions&nbsp;Count<"})
    EXPECT_NE(html.find(caption), std::string::npos) << caption;
  EXPECT_NE(html.find("id=\"Routines\""), std::string::npos);
  // One row per routine: its call form, its library, its last result and
  // run count.
  EXPECT_NE(html.find("SR1(TheA)"), std::string::npos);
  const size_t row2 = html.find("SR2()");
  ASSERT_NE(row2, std::string::npos);
  EXPECT_NE(html.find(">Tools<", row2), std::string::npos);
  EXPECT_NE(html.find(">seven<", row2), std::string::npos);
  EXPECT_EQ(html.find("NotARoutine"), std::string::npos);
  // The icon opens the routine's editor in its own window.
  EXPECT_NE(html.find("&#39;WFSR2&#39;"), std::string::npos);
  // Only the other routine can be deleted from this page, after a question.
  size_t kills = 0;
  for (size_t at = html.find("KILL="); at != std::string::npos; at = html.find("KILL=", at + 1))
    ++kills;
  EXPECT_EQ(kills, 1u);
  EXPECT_NE(html.find("Would you like to Delete SR2()"), std::string::npos);
}

}  // namespace

// Scripts under test: a tree on a clock that moves 1 ms at every reading
// (so a slice or a budget ends after a known number of instructions), a
// routine library by name, and helpers that show a listing or a variable.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "kernel/lib/buffer.h"
#include "logic/formula/formula_test_fixture.h"
#include "logic/formula/script.h"

namespace script_test {

// Every reading is 1 ms later than the one before.
class TSteppingClock : public TClockSource {
 public:
  explicit TSteppingClock(TManualClockSource& base) : base_(base) {}
  THostClockReading Read() override {
    base_.Advance(1);
    return base_.Read();
  }

 private:
  TManualClockSource& base_;
};

// Routines for formula calls: scripts held by name.
class TScriptLibrary : public TEvalRoutineService {
 public:
  bool FindRoutine(std::string_view name, TShortText& own_name) override {
    auto it = routines.find(std::string(name));
    if (it == routines.end()) return false;
    own_name.Assign(it->first);
    return true;
  }
  void CallRoutine(std::string_view name, TEvalCall& call) override {
    auto it = routines.find(std::string(name));
    if (it != routines.end()) it->second->CallRoutine(call);
  }
  std::map<std::string, std::unique_ptr<TScript>> routines;
};

class ScriptFixture : public formula_test::FormulaFixture {
 protected:
  void SetUp() override {
    FormulaFixture::SetUp();
    KernelClock().SetSource(&stepping);
    SetEvalRoutineService(&library);
  }
  void TearDown() override {
    SetEvalRoutineService(nullptr);
    library.routines.clear();
    KernelClock().SetSource(&clock);
    FormulaFixture::TearDown();
  }

  std::unique_ptr<TScript> Task(std::string_view source) {
    auto s = std::make_unique<TScript>(owner, kCtxSetFormula, false, false);
    EXPECT_TRUE(s->Compile(source)) << source;
    return s;
  }
  TScript& Routine(const std::string& name, std::string_view source) {
    // Known before it compiles, so that it may name itself.
    auto& slot = library.routines[name];
    slot = std::make_unique<TScript>(owner, kCtxSetFormula, true, true);
    EXPECT_TRUE(slot->Compile(source)) << source;
    return *slot;
  }
  // The text listing with CR shown as "\n".
  static std::string Listing(const TScript& s) {
    TBuffer out;
    s.WriteSource(out, false, false);
    std::string text(out.View());
    for (char& c : text) {
      if (c == '\r') c = '\n';
    }
    return text;
  }
  static std::string Var(const TScript& s, std::string_view name) {
    const TMathArg* v = FindMathArg(s.Vars(), name);
    return v != nullptr ? v->GetTextString() : "<none>";
  }

  TSteppingClock stepping{clock};
  TScriptLibrary library;
};

}  // namespace script_test

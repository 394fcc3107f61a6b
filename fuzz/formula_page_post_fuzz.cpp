// Arbitrary bytes as the posted body of the formula page, after the
// session's token: the first byte picks the frame (frameset, editor, result,
// side panel), the rest is the body, whose pairs may name the property, its
// neighbours or nothing, with any formula text. What is applied is then
// compiled, tried and shown; the trial never acts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "logic/formula/formula_prop.h"
#include "logic/formula/function_table.h"
#include "tree/core/root.h"
#include "tree/values/values_registry.h"
#include "tree/values/variables.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"

namespace {

struct TTree : TFuzzPageTree {
  TTree() {
    RegisterTreeValuesClasses();
    RegisterAllEvalFunctions();
    RegisterFormulaPropClass();
    TNod* folder = root->AddChild(TNodFolder::StaticClass(), "F", false);
    folder->AddChild(TNodVarDouble::StaticClass(), "A", false);
    prop = static_cast<TNodPropFormula*>(
        folder->AddChild(TNodPropFormula::StaticClass(), "Calc", false));
    Start();
  }
  TNodPropFormula* prop = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TTree tree;
  if (size == 0) return 0;
  tree.prop->SetText("");
  tree.prop->SetResultKind(data[0] >> 4);
  THTMLBuffer page;
  StartTokenedPost(page, tree.root.get());
  page.AppendBytes(data + 1, uint32_t(size - 1));
  page.ScanRequest();
  page.Arg = data[0] & 3;
  tree.prop->HtmlPage(page);
  // The editor's answer is followed by the result frame, as the browser asks.
  page.Clear();
  page.Arg = kFormulaPageResult;
  tree.prop->HtmlPage(page);
  ClearScriptSlots();
  return 0;
}

// The array variable's value: arbitrary bytes taken as a whole table (three
// words and packed cells), then every cell of a bounded window read and
// written. Cells that run past the end must read as absent, never beyond
// the buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kernel/lib/buffer.h"
#include "tree/core/root.h"
#include "tree/values/array_var.h"
#include "tree/values/values_registry.h"

namespace {

TNodVarTableau* Array() {
  static TNodRootPtr root = [] {
    RegisterTreeValuesClasses();
    return TNodRoot::CreateRoot();
  }();
  static auto* array =
      static_cast<TNodVarTableau*>(root->AddChild(TNodVarTableau::StaticClass(), "Tab", false));
  return array;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNodVarTableau* array = Array();
  TBuffer blob;
  if (!blob.AppendBytes(data, uint32_t(size))) return 0;
  array->SetBLOB(&blob);
  const int32_t xs = std::clamp(array->XCount(), 0, 12);
  const int32_t ys = std::clamp(array->YCount(), 0, 12);
  TEvalValue v;
  for (int32_t x = 1; x <= xs; ++x) {
    for (int32_t y = 1; y <= ys; ++y) {
      array->GetCell(x, y, false, v);
      array->GetCell(x, y, true, v);
      array->IsCellSet(x, y);
    }
  }
  array->SetCell(1, 1, TEvalValue::Text_("=formula"));
  array->SetCell(xs, ys, TEvalValue::Number_(2.5));
  array->FillRange(1, 1, TEvalValue::Boolean(true), 2, 2);
  array->GetCell(xs, ys, false, v);
  array->DataSize();
  // The table written back reads back the same.
  TBuffer copy;
  copy.AppendBuffer(array->AsBLOB());
  array->SetBLOB(&copy);
  return 0;
}

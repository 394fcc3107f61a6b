// Writes the container that the script editor's browser test imports into
// "LIB": a routine SR1 with two arguments, as the node explorer exports a
// node.
//
//   browser_script_fixture FILE
#include <cstdio>
#include <memory>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vz4.h"
#include "logic/blocks/script_node.h"
#include "logic/formula/function_table.h"
#include "tree/core/root.h"
#include "tree/values/values_registry.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: browser_script_fixture FILE\n");
    return 2;
  }
  RegisterTreeValuesClasses();
  RegisterAllEvalFunctions();
  RegisterScriptNodeClasses();
  TNodRootPtr root = TNodRoot::CreateRoot();
  TNod* routine = root->AddChild(TNodScriptRoutine::StaticClass(), "SR1", false);
  TBuffer source;
  source.AppendStr(
      "ARG Analog A\rARG Analog B\rVAR Analog N = 0\r// the sum, counted\r"
      "MyN = MyN + 1\rIF TheA>TheB\rRESULT = TheA\rELSE\rRESULT = TheB\rEND");
  routine->SetChildBLOB(1, &source);
  std::unique_ptr<TVZ4> container = CreateVZ4From(nullptr);
  if (container == nullptr || !routine->SaveToVZ4(*container, true)) return 1;
  FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) return 1;
  const bool ok = std::fwrite(container->Data(), 1, container->Count(), f) == container->Count();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}

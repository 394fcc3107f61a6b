// Writes the containers that the script editor's browser test imports, as
// the node explorer exports a node: a routine SR1 with two arguments (for
// "LIB"), and with more names a folder PUB holding the public variable
// Level (for "brix") and a synoptic script SS1 (for "LIB").
//
//   browser_script_fixture FILE [PUBLIC_FILE SYNOPTIC_FILE]
#include <cstdio>
#include <memory>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vz4.h"
#include "logic/blocks/script_node.h"
#include "logic/formula/function_table.h"
#include "tree/core/root.h"
#include "tree/values/values_registry.h"
#include "tree/values/variables.h"

namespace {

bool Write(TNod* node, const char* name) {
  std::unique_ptr<TVZ4> container = CreateVZ4From(nullptr);
  if (container == nullptr || !node->SaveToVZ4(*container, true)) return false;
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(container->Data(), 1, container->Count(), f) == container->Count();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: browser_script_fixture FILE [PUBLIC_FILE SYNOPTIC_FILE]\n");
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
  if (!Write(routine, argv[1])) return 1;
  if (argc == 2) return 0;
  TNod* folder = root->AddChild(TNodFolder::StaticClass(), "PUB", false);
  TNod* level = folder->AddChild(TNodVarLong::StaticClass(), "Level", false);
  level->SetFlags(uint8_t(level->RawFlags() | kNodPublished));
  if (!Write(folder, argv[2])) return 1;
  TNod* synoptic = root->AddChild(TNodScriptSyn::StaticClass(), "SS1", false);
  return Write(synoptic, argv[3]) ? 0 : 1;
}

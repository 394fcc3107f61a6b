// A set's import text is an uploaded file and its List text comes from
// structure files: reading either must never fail hard, must only name
// nodes that exist, and must never write a value the user may not set.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/lib/buffer.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/groups/groups_registry.h"
#include "tree/groups/node_set.h"
#include "tree/users/user.h"
#include "tree/values/typed_props.h"
#include "tree/values/values_registry.h"
#include "tree/values/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNodRoot* root = SharedGroupsRoot();
  if (size < 2) return 0;
  const bool semicolon = data[0] & 1;
  const int8_t level = int8_t(data[1] % 5);

  TNod* sets = root->AddChild(TNodFolderSet::StaticClass(), "Set", true);
  auto* set = static_cast<TNodSet*>(sets->AddChild(TNodSet::StaticClass(), "S1", true));
  TNod* data_folder = root->AddChild(TNodFolder::StaticClass(), "Data", true);
  for (int i = 0; i < 8; ++i) {
    TNod* v = data_folder->AddChild(TNodVarLong::StaticClass(), "V" + std::to_string(i), true);
    v->SetEditLevel(int8_t(i % 5));
    v->DeclareNamedChild(1, TNodPropStr31::StaticClass(), i % 2 ? kPropFlagsStored : kPropFlagsShown, "Note");
  }
  // A value nobody may set: it must keep its value whatever the text says.
  TNod* locked = data_folder->AddChild(TNodVarLong::StaticClass(), "Locked", true);
  locked->SetFlags(uint8_t(locked->RawFlags() & ~kNodSettable));
  locked->SetLong(42);

  TBuffer text;
  text.AppendBytes(data + 2, uint32_t(size - 2));
  set->ImportText(text, semicolon, level);
  if (locked->AsLong() != 42) std::abort();
  for (TNod* v = data_folder->FirstChild(); v != nullptr; v = v->NextSibling()) {
    if (v->EditLevel() > level && v->AsLong() != 0 && v != locked) std::abort();
  }
  TBuffer out;
  set->ExportCsv(out);
  // The List text: resolved at the next cyclic run.
  TVODRecord rec;
  MakeValueBLOB(rec, &text);
  set->PropertyNode(kSetPropList)->SetValue(rec);
  set->LoadList();
  if (set->MemberCount() > root->CountInTreeOfClass(TNod::StaticClass())) std::abort();
  TNod::Free(sets);
  TNod::Free(data_folder);
  return 0;
}

// Uploads to the node explorer from bytes of any kind: the bytes as the
// uploaded file itself and, so that the record-stream side is reached too,
// packed as a container of the station's kind; each with "Add" and with
// "Replace". A refused file must leave the tree exactly as it was; an
// accepted one adds or rebuilds one child only. Everything made is freed
// before the next input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/values/links.h"
#include "tree/values/values_registry.h"
#include "web/controls/node_explorer.h"

namespace {

TNodRoot* SharedRoot() {
  static TNodRoot* root = [] {
    RegisterTreeCoreClasses();
    RegisterTreeValuesClasses();
    return TNodRoot::CreateRoot().release();
  }();
  return root;
}

std::string Snapshot(TNod* node) {
  TVOD stream(1024, 1024);
  node->WriteRecords(stream, false);
  return std::string(stream.View());
}

void Import(TNod* target, const TBuffer& file, bool replace) {
  const std::string before = Snapshot(target);
  const int32_t children = target->CountChildren();
  const uint8_t status = ImportNodVZ4(*target, &file, replace);
  if (status != 0 && status != kVZ4StatusNewer) {
    // Refused: nothing may have changed.
    if (Snapshot(target) != before) std::abort();
  } else if (target->CountChildren() > children + 1) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNodRoot* root = SharedRoot();
  root->DeleteChild(nullptr);
  root->SetNextNodId(1);
  TNod* target = TNod::Create(TNodFolder::StaticClass(), "T", root);
  TNod* a = TNod::Create(TNodFolder::StaticClass(), "A", target);
  TNod::Create(NodClassForValueType(kVtLong), "B", a);
  TNod::Create(NodClassForValueType(kVtString), "C", target);
  root->RunTasks();

  TBuffer raw;
  if (!raw.AppendBytes(data, uint32_t(size))) return 0;
  Import(target, raw, false);
  Import(target, raw, true);

  auto packed = std::make_unique<TVZ4>(kVZ4KeyKind, VZ4Settings().DefaultKey, kVZ4Aes, 4096, 0);
  packed->AppendBuffer(&raw);
  if (packed->Pack()) {
    Import(target, *packed, false);
    Import(target, *packed, true);
  }
  root->DeleteChild(nullptr);
  root->RunTasks();
  return 0;
}

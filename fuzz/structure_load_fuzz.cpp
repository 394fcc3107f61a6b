// Structure loading from bytes of any kind: as a record stream, as a
// container, loaded twice into the same tree (matching what the first load
// made), inserted as a copy, duplicated, saved back and scheduled. Nothing
// may crash or leak: every node made is freed before the next input.
//
// One root serves every input (a root allocates the 50 MB scratch container,
// which would be most of the run); it is emptied and reset at each input.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"

namespace {

TNodRoot* SharedRoot() {
  RegisterTreeCoreClasses();
  static TNodRoot* root = TNodRoot::CreateRoot().release();
  return root;
}

// A container of the station's kind with a small growth step.
std::unique_ptr<TVZ4> Container(const TBuffer& bytes) {
  auto c = std::make_unique<TVZ4>(kVZ4KeyKind, VZ4Settings().DefaultKey, kVZ4Aes, 4096, 0);
  c->AppendBuffer(&bytes);
  return c;
}

void Load(TNodRoot* root, TVOD& stream) {
  root->SetLoading(true);
  root->LoadFromStream(stream);
  root->SetLoading(false);
  root->AssignMissingIDs();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNodRoot* root = SharedRoot();
  root->DeleteChild(nullptr);
  root->SetFlags(kNodDefaultFlags);
  root->SetNextNodId(1);
  // A few nodes for the records to meet.
  TNod* folder = TNod::Create(TNodFolder::StaticClass(), "A", root);
  TNod::Create(NodClassForValueType(kVtLong), "B", folder);
  TNod::Create(NodClassForValueType(kVtString), "C", root);
  root->RunTasks();

  TVOD stream;
  if (!stream.AppendBytes(data, uint32_t(size))) return 0;
  Load(root, stream);
  Load(root, stream);

  // The same bytes as a container's content, and as a container.
  auto packed = Container(stream);
  if (packed->Pack()) {
    root->SetLoading(true);
    root->LoadFromVZ4(packed.get());
    root->SetLoading(false);
  }
  auto raw = Container(stream);
  root->LoadFromVZ4(raw.get());

  // The loads may have freed or replaced A: look it up again.
  folder = root->ChildByName("A");
  if (folder != nullptr) {
    if (TNod* copy = folder->InsertFromStream(stream, "Copy", 0, true)) copy->Duplicate("Copy2");
  }
  if (TNod* first = root->FirstChild()) first->Duplicate("Dup");

  TVOD out(0, 1 << 16);
  root->SetSaving(true);
  root->WriteRecords(out, true);
  root->SetSaving(false);
  root->WriteRecords(out, false);
  root->RunTasks();
  root->RunTasks();
  root->DeleteChild(nullptr);
  return 0;
}

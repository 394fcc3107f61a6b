// Resource models from bytes of any kind: the bytes as an uploaded models
// file (raw, and past the container check through ContainerBytes), and as
// the record stream of a model from which a resource is made. A refused
// file adds no model; a model that cannot make a resource leaves the
// resource folder as it was. Everything made is freed before the next input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "resources/models/model_import.h"
#include "resources/models/ress_model.h"
#include "resources/ress_folder.h"
#include "resources/ress_registry.h"
#include "tree/core/root.h"

namespace {

struct TTree {
  TNodRootPtr root;
  TNodFolderRessource* ress = nullptr;
};

TTree& Shared() {
  static TTree tree = [] {
    RegisterTreeValuesClasses();
    RegisterUserClasses();
    RegisterTreeGroupsClasses();
    RegisterResourcesCoreClasses();
    RegisterRessModelClasses();
    TTree t;
    t.root = TNodRoot::CreateRoot();
    TNod* brix = t.root->AddChild(TNodFolder::StaticClass(), "brix", false);
    t.ress = NodCast<TNodFolderRessource>(
        brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", false));
    t.root->AssignMissingIDs();
    t.root->RunTasks();
    return t;
  }();
  return tree;
}

void Import(TNodFolderRessModel& models, const TBuffer& file) {
  const int32_t before = models.CountChildren();
  const TRessModelImport result = ImportRessModels(models, &file);
  if (!result.Ok() && models.CountChildren() != before) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TTree& tree = Shared();
  auto* models = NodCast<TNodFolderRessModel>(
      tree.root->AddChild(TNodFolderRessModel::StaticClass(), "RModel", false));
  models->ApplyAction(kActDelegate);

  TBuffer raw;
  raw.AppendBytes(data, uint32_t(size));
  Import(*models, raw);
  const std::vector<uint8_t> bytes = ContainerBytes(data, size);
  TBuffer container;
  container.AppendBytes(bytes.data(), uint32_t(bytes.size()));
  Import(*models, container);

  // The bytes as a model's stream.
  auto* model = NodCast<TNodRessModel>(
      models->AddChild(TNodRessModel::StaticClass(), "Fuzz", true));
  model->Data()->AppendBuffer(&raw);
  const int32_t before = tree.ress->CountChildren();
  TNod* made = models->CreateFromModel(model, tree.ress);
  if (made == nullptr && tree.ress->CountChildren() != before) std::abort();
  // Every model imported above makes its resource too.
  for (TNod* m = models->FirstChild(); m != nullptr; m = m->NextSibling())
    models->CreateFromModel(m, tree.ress);

  tree.ress->DeleteChild(nullptr);
  tree.root->DeleteChild(models);
  tree.root->RunTasks();
  return 0;
}

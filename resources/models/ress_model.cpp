/*
 * Stores copies of resources as record streams inside model nodes, and makes new resources from
 * those streams. CreateModel writes the source's records, cuts and rewrites them, and puts the
 * result in the model's "Data"; CreateFromModel checks that stream and inserts it below the
 * resource folder. The free functions at the end look the models folder up on each call and give
 * null or an empty list while there is none.
 */
#include "resources/models/ress_model.h"

#include "kernel/lib/vod.h"
#include "resources/models/model_stream.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/system/standard_classes.h"
#include "tree/system/system_node.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessModel, TNodVarString)
BRIXY_NOD_CLASS_DEFINE(TNodFolderRessModel, TNodFolder)

namespace {

// Every resource of the subtree (the top one included) forgets the commands
// its source had sent or queued.
void RefreshCommandsBelow(TNod& top) {
  const TNodClass& cls = TNodRess::StaticClass();
  for (TNod* n = top.NextInTreeOfClass(&top, cls); n != nullptr; n = n->NextInTreeOfClass(&top, cls))
    static_cast<TNodRess*>(n)->RefreshCommands();
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessModel

void TNodRessModel::Describe(TNodDescriptor& d) {
  // The import recognises a model's own record by this class id. With another id, containers
  // exported earlier would be read as holding no models.
  NodDescribeEx(d, kVtString, kClassIdRessModel, kIconRessModel, 0);
}

// The property is declared at creation because CreateModel and the import look for it right after
// AddChild.
void TNodRessModel::Action(int action) {
  TNodVarString::Action(action);
  if (action == kActCreate)
    DeclareProperty(kRessModelPropData, TNodVarBLOB::StaticClass(), kPropFlagsStored,
                    kTextRessModelData);
}

// The cut is repeated on reading because an import sets the value straight from its record,
// without passing through SetLabel.
std::string TNodRessModel::GetCaption() const {
  return Value().substr(0, kRessModelLabelMax);
}

TNodVarBLOB* TNodRessModel::Data() const {
  return NodCast<TNodVarBLOB>(PropertyNode(kRessModelPropData));
}

// A missing property and a property without a buffer both count as 0 bytes.
uint32_t TNodRessModel::DataSize() const {
  TNodVarBLOB* data = Data();
  return data != nullptr && data->Buffer() != nullptr ? data->Buffer()->Count() : 0;
}

// The comparison uses the shortened text and must come before SetValue. Saving an overlong label
// twice therefore reports a change only the first time, though the value is set both times.
bool TNodRessModel::SetLabel(std::string_view label) {
  TVODRecord rec;
  MakeValueString(rec, label.substr(0, kRessModelLabelMax));
  const bool changed = Value() != ValueAsText(rec);
  SetValue(rec);
  return changed;
}

// ---------------------------------------------------------------------------
// TNodFolderRessModel

TNodFolderRessModel* TNodFolderRessModel::Instance() {
  return NodCast<TNodFolderRessModel>(ResourceModelFolder());
}

bool TNodFolderRessModel::CreateModel(TNod* source, std::string_view label, bool keep_absolute,
                                      bool keep_all_links, bool include_descent) {
  if (source == nullptr || source->IsFixed()) return false;
  auto* model = NodCast<TNodRessModel>(
      AddChild(TNodRessModel::StaticClass(), UniqueChildName(kRessModelPrefix), true));
  if (model == nullptr) return false;
  TVOD stream(4096, 4096);
  if (!source->WriteRecords(stream, true) || stream.Count() == 0) return false;
  // The cut has to come before the links are rewritten: a link into a removed sub-resource then
  // finds no target in the copy and is treated as one that leads outside.
  if (!include_descent) CutModelStreamAtSubResource(stream);
  // For a source ":A.R1", a link "{:A.R1.V}" becomes relative if the copy has that node, while
  // "{:A.R2.V}" is emptied unless one of the two keep options is set.
  if (!RewriteModelLinks(stream, source->FullPath(), keep_absolute, keep_all_links)) return false;
  TNodVarBLOB* data = model->Data();
  if (data == nullptr || !data->AppendBuffer(&stream)) return false;
  model->SetLabel(label.empty() ? source->GetCaption() : label);
  return true;
}

TNod* TNodFolderRessModel::CreateFromModel(TNod* model_node, TNod* parent) {
  auto* model = NodCast<TNodRessModel>(model_node);
  TNodFolderRessource* ress = TNodFolderRessource::Instance();
  if (parent == nullptr) parent = ress;
  if (model == nullptr || parent == nullptr || model->Data() == nullptr) return nullptr;
  // Resources live in the resource folder: a copy anywhere else would run
  // outside its index.
  if (ress == nullptr || (parent != ress && !parent->IsWithin(ress))) return nullptr;
  const TBuffer* data = model->Data()->Buffer();
  // A stream this short counts as no content, the same limit that the import applies.
  if (data == nullptr || data->Count() <= kRessModelEmptyMax) return nullptr;
  // Reading moves the stream's position, so it works on a copy of the stored bytes. The check puts
  // the position back to 0, where the insertion has to start.
  TVOD stream(data->Count(), 4096);
  if (!stream.AppendBuffer(data) || !ModelStreamReadsWhole(stream)) return nullptr;
  // The resource folder gives out the name even when the parent is one of its sub-folders.
  const std::string name = ress != nullptr ? ress->NextRessourceName() : std::string();
  if (name.empty()) return nullptr;
  TNod* made = parent->InsertFromStream(stream, name, 0, false);
  if (made == nullptr) return nullptr;
  // The import checks that "Data" reads as records, not what its first record is. The class is
  // therefore tested on the finished node, and anything but a resource or resource folder is
  // deleted again.
  if (!made->IsA(TNodRess::StaticClass()) && !made->IsA(TNodRessFolder::StaticClass())) {
    parent->DeleteChild(made);
    return nullptr;
  }
  RefreshCommandsBelow(*made);
  return made;
}

// ---------------------------------------------------------------------------
// For the add panel and the folder page

std::vector<TNodRessModel*> ListRessModels() {
  std::vector<TNodRessModel*> models;
  TNodFolderRessModel* folder = TNodFolderRessModel::Instance();
  if (folder == nullptr) return models;
  const TNodClass& cls = TNodRessModel::StaticClass();
  // Only direct children of the folder are listed, in child order.
  for (TNod* c = folder->FirstChildOfClass(cls); c != nullptr; c = c->NextSiblingOfClass(cls))
    models.push_back(static_cast<TNodRessModel*>(c));
  return models;
}

TNodRessModel* FindRessModel(std::string_view name) {
  TNodFolderRessModel* folder = TNodFolderRessModel::Instance();
  if (folder == nullptr) return nullptr;
  return NodCast<TNodRessModel>(folder->ChildByNameOfClass(name, TNodRessModel::StaticClass()));
}

// A null parent is passed on and means the resource folder itself.
TNod* CreateRessFromModel(TNod* model, TNod* parent) {
  TNodFolderRessModel* folder = TNodFolderRessModel::Instance();
  return folder != nullptr ? folder->CreateFromModel(model, parent) : nullptr;
}

void RegisterRessModelClasses() {
  RegisterNodClass(TNodRessModel::StaticClass());
  // The folder keeps the plain folder's class id: it is found by its name.
  RegisterStandardNodeClass(TNodFolderRessModel::StaticClass());
}

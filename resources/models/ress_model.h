// Resource models: stored copies of a configured resource (or resource
// folder) from which new resources are made in one step.
//
// TNodFolderRessModel is the models folder, child "RModel" of the System
// node (delegated: its models are started but never run). Each model is a
// TNodRessModel "RM" + n whose value is its label and whose property 1
// "Data" holds the copied subtree as a record stream: the source's own
// record, then its saved subtree depth first, with no header and no count.
// Aliases inside the copy that named the source by its absolute path are
// stored relative, so that a resource made from the model links to its own
// children; other braced (unresolved) links are emptied unless the caller
// keeps them.
//
// What the resource tree's add panel and the folder page use:
// - ListRessModels(): the station's models, in child order, each with its
//   name (the "M:" key is "M:" + name), caption and icon.
// - FindRessModel(name): the model of that name ("RM3"), for an "M:" key.
// - CreateRessFromModel(model, parent): a new resource (or resource folder)
//   named by the resource folder's next "R" name, made from the model below
//   parent (the resource folder when nil, else a node inside it); nil when
//   the model holds nothing usable. The caller checks the user's rights on
//   parent first.
//
// A model's "Data" and an imported file are outside bytes: a stream that
// does not read record by record to its end makes nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tree/core/node.h"
#include "tree/values/variables.h"

class TBuffer;
class TNodVarBLOB;

inline constexpr int32_t kClassIdRessModel = 611;
inline constexpr int32_t kRessModelPropData = 1;
// A label (and the caption) keeps 63 characters.
inline constexpr size_t kRessModelLabelMax = 63;
// "RM" + the first free number among the folder's children.
inline constexpr std::string_view kRessModelPrefix = "RM";
// Streams this short hold no record.
inline constexpr uint32_t kRessModelEmptyMax = 2;
// An imported file adds at most this many models: more is refused whole.
inline constexpr int32_t kRessModelImportMax = 1000;

inline constexpr uint32_t kIconRessModel = 360142;
inline constexpr uint32_t kTextRessModelData = 44968;  // "Data"

class TNodRessModel : public TNodVarString {
  BRIXY_NOD_CLASS(TNodRessModel)

 public:
  // String, class id 611, the model picture.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  // The label cut to 63 characters; the model is its own caption node.
  std::string GetCaption() const override;
  TNod* CaptionNode() const override { return const_cast<TNodRessModel*>(this); }

  // Property 1 "Data"; nil before the create action.
  TNodVarBLOB* Data() const;
  // Bytes of "Data" (0 without).
  uint32_t DataSize() const;
  // Sets the label (cut to 63); false when unchanged.
  bool SetLabel(std::string_view label);

 protected:
  TNodRessModel() = default;
};

class TNodFolderRessModel : public TNodFolder {
  BRIXY_NOD_CLASS(TNodFolderRessModel)

 public:
  // The station's models folder (the System node's child); nil without one.
  static TNodFolderRessModel* Instance();

  // Makes model "RM" + n of a resource or resource folder. False without a
  // source, for a fixed source, or when no stream could be made; a model
  // made before the failing step remains, without data. Without
  // include_descent the copy stops before the first sub-resource.
  bool CreateModel(TNod* source, std::string_view label, bool keep_absolute,
                   bool keep_all_links, bool include_descent);
  // Makes a resource (or resource folder) from the model below parent (the
  // resource folder when nil; else a folder inside it), named by the
  // resource folder's next "R" name. Nil for a model without usable data,
  // a parent outside the resource folder, or when the copy is neither a
  // resource nor a resource folder.
  TNod* CreateFromModel(TNod* model, TNod* parent);


 protected:
  TNodFolderRessModel() = default;
};

// The models of the station's folder, in child order (empty without one).
std::vector<TNodRessModel*> ListRessModels();
// The model of that name in the station's folder; nil when none.
TNodRessModel* FindRessModel(std::string_view name);
// TNodFolderRessModel::CreateFromModel on the station's folder; nil without.
TNod* CreateRessFromModel(TNod* model, TNod* parent);

// Registers the classes (the folder under its standard class name).
void RegisterRessModelClasses();

/*
 * Keeps one saved preparation in three places: the configuration block in the node's own BLOB, the
 * name in label_, and the data block in a property node. Store fills them together and Json joins
 * them again into one object. The blocks go out as they were stored, so whoever calls Store must
 * have checked that they are valid JSON.
 */
#include "trends/graphs/grapher_prep.h"

#include "kernel/lib/buffer.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "tree/core/node_props.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRIA_GRPHPrep, TNodVarBLOB)

namespace {

constexpr size_t kLabelMax = 63;

// An empty block becomes {}, because nothing after "dataParameter": would break the object.
std::string_view BlockOrEmpty(std::string_view text) { return text.empty() ? "{}" : text; }

}  // namespace

void TNodRIA_GRPHPrep::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtBLOB, kClassIdGrapherPrep);
}

void TNodRIA_GRPHPrep::Action(int action) {
  TNodVarBLOB::Action(action);
  if (action != kActCreate) return;
  DeclareProperty(kPropName, TNodPropVirtualString::StaticClass(), kPropFlagsStored, 0);
  DeclareProperty(kPropData, TNodPropBLOB::StaticClass(), kPropFlagsStored, 0);
}

TNodName TNodRIA_GRPHPrep::PropertyName(int32_t index) const {
  if (index == kPropName) return TNodName("Libelle");
  if (index == kPropData) return TNodName("DataParameters");
  return TNodVarBLOB::PropertyName(index);
}

bool TNodRIA_GRPHPrep::GetProperty(int32_t index, TVODRecord& rec) {
  if (index == kPropName) {
    MakeValueString(rec, label_);
    return true;
  }
  return TNodVarBLOB::GetProperty(index, rec);
}

bool TNodRIA_GRPHPrep::SetProperty(int32_t index, const TVODRecord& rec) {
  if (index == kPropName) {
    // The name is held to 63 characters on this way in too, not only in Store.
    PutStringTrunc(index, rec, label_, kLabelMax);
    return true;
  }
  return TNodVarBLOB::SetProperty(index, rec);
}

// Replaces the whole content: an empty name or data text overwrites the old one.
void TNodRIA_GRPHPrep::Store(std::string_view config, std::string_view name,
                             std::string_view data) {
  TBuffer block;
  block.AppendStr(config);
  TVODRecord rec;
  MakeValueBLOB(rec, &block);
  SetValue(rec);
  MakeValueString(rec, name.substr(0, kLabelMax));
  SetProperty(kPropName, rec);
  if (TNod* node = PropertyNode(kPropData)) {
    TBuffer bytes;
    bytes.AppendStr(data);
    MakeValueBLOB(rec, &bytes);
    node->SetValue(rec);
  }
  // The name needs the node's id, so it can only be set once the node exists.
  SetName("Prep_" + IntToText(NodId()));
}

std::string_view TNodRIA_GRPHPrep::ConfigText() const {
  return Buffer() != nullptr ? Buffer()->View() : std::string_view();
}

std::string_view TNodRIA_GRPHPrep::DataText() const {
  auto* node = NodCast<TNodPropBLOB>(PropertyNode(kPropData));
  return node != nullptr && node->Buffer() != nullptr ? node->Buffer()->View()
                                                      : std::string_view();
}

// Only the name is escaped; the two blocks are JSON already and are inserted unquoted.
std::string TNodRIA_GRPHPrep::Json() const {
  return "{\"configurationParameter\":" + std::string(BlockOrEmpty(ConfigText())) +
         ",\"id\":" + IntToText(NodId()) + ",\"name\":\"" + StrEscapeJson(label_) +
         "\",\"dataParameter\":" + std::string(BlockOrEmpty(DataText())) + "}";
}

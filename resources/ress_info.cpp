/*
 * On create the node turns its link flag on and declares four stored properties from one table;
 * SynAlias later finds the fourth by its number and casts it.
 */
#include "resources/ress_info.h"

#include "resources/ress_ids.h"
#include "tree/core/node_props.h"
#include "tree/values/links.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessInfo, TNodPropBoolean)

namespace {

constexpr int32_t kClassIdPropString = 23;
constexpr int32_t kClassIdAlias = 48;

constexpr TNodPropertyEntry kInfoProperties[] = {
    {kRessInfoPropURL, kClassIdPropString, kTextRessURLInfo, kPropFlagsStored},
    {kRessInfoPropNote, kClassIdPropString, kTextRessNote, kPropFlagsStored},
    {kRessInfoPropDescriptor, kClassIdPropString, kTextRessDescriptor, kPropFlagsStored},
    {kRessInfoPropSyn, kClassIdAlias, kTextRessSyn, kPropFlagsStored},
};

}  // namespace

void TNodRessInfo::Action(int action) {
  TNodPropBoolean::Action(action);
  // Other actions end with the base's handling, so the table is declared on create only, after the
  // base has run.
  if (action != kActCreate) return;
  link_enabled_ = true;
  DeclarePropertyTable(kInfoProperties, std::size(kInfoProperties));
}

TNodAlias* TNodRessInfo::SynAlias() const {
  return NodCast<TNodAlias>(PropertyNode(kRessInfoPropSyn));
}

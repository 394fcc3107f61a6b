// Texts of the attribute model come from pages, structure files and the
// data-sharing service: set texts of the class and equipment families, and
// the group, equipment, class and zone exchange texts. Reading any of them
// must never fail hard; a set read through its family never shows a member
// the family does not define, and its text reads back as the same set.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "kernel/lib/buffer.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/groups/zone.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"

namespace {

void CheckFamilySet(TNodPropAttribSet* property, std::string_view text, int32_t count) {
  property->SetText(text);
  TAttribSet set;
  property->GetSet(set);
  for (int32_t m = count; m < kAttribMemberCount; ++m) {
    if (AttribSetHas(set, m)) std::abort();
  }
  const std::string written = property->AsText();
  property->SetText(written);
  TAttribSet again;
  property->GetSet(again);
  if (!(again == set)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNodRoot* root = SharedGroupsRoot();
  if (size == 0) return 0;
  const int32_t equipment_count = data[0] % 40;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  TNod* attrib = root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
  TNod* carrier = root->AddChild(TNodFolder::StaticClass(), "Carrier", true);
  carrier->DeclareNamedChild(1, TNodPropAttribSetClass::StaticClass(), kPropFlagsStored, "Classes");
  carrier->DeclareNamedChild(2, TNodPropAttribSetEquipment::StaticClass(), kPropFlagsStored, "Equipment");
  TNodAttribFolderEquipment* equipment = TNodAttribFolderEquipment::Instance();
  TVODRecord rec;
  MakeValueLong(rec, equipment_count);
  equipment->SetValue(rec);

  CheckFamilySet(NodCast<TNodPropAttribSet>(carrier->PropertyNode(1)), text, kAttribClassCount);
  CheckFamilySet(NodCast<TNodPropAttribSet>(carrier->PropertyNode(2)), text, equipment_count);
  TAttribSet set;
  NodCast<TNodPropAttribSet>(carrier->PropertyNode(2))->GetSet(set);
  if (AttribSetCaptionText(equipment, set, 100).size() > 255) std::abort();

  TBuffer buffer;
  buffer.AppendBytes(data + 1, uint32_t(size - 1));
  AttribGroupsFromText(&buffer);
  AttribEquipmentFromText(&buffer);
  AttribClassesFromText(&buffer);
  if (TNodAttribFolderGroup::Instance()->Value() < kAttribGroupMin) std::abort();
  if (TNodAttribFolderClass::Instance()->Value() != kAttribClassCount) std::abort();
  TNodFolderAttribZone* zones = TNodFolderAttribZone::Instance();
  ZonesFromText(zones, nullptr, &buffer);
  TBuffer out;
  ZonesToText(zones, nullptr, &out);
  if (zones->ZoneCount() != zones->CountInTreeOfClass(TNodAttribZone::StaticClass())) std::abort();
  TNod::Free(carrier);
  TNod::Free(attrib);
  return 0;
}

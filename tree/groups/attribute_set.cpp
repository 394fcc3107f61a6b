/*
 * Reads set properties through their family: the property's class selects the family, the family
 * selects a folder, and the folder's defined members mask a copy of the stored bits. The class and
 * equipment properties call this path directly, while other set properties reach it through two
 * callbacks placed in the shared set model. Those callbacks exist only once
 * RegisterAttributeSetClasses has run. Caption building is separate and works on whatever set and
 * folder the caller passes.
 */
#include "tree/groups/attribute_set.h"

#include "kernel/lib/dictionary.h"
#include "tree/core/class_registry.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_ids.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropAttribSetClass, TNodPropAttribSet)
BRIXY_NOD_CLASS_DEFINE(TNodPropAttribSetEquipment, TNodPropAttribSet)

namespace {

constexpr size_t kCaptionTextMax = 255;

}  // namespace

TNodAttribFolder* AttribFamilyFolder(uint8_t family) {
  switch (family) {
    case kAttribFamilyClass:
      return TNodAttribFolderClass::Instance();
    case kAttribFamilyEquipment:
      return TNodAttribFolderEquipment::Instance();
    default:
      // Any value other than class or equipment, unknown numbers included, ends up at the group
      // folder.
      return TNodAttribFolderGroup::Instance();
  }
}

uint8_t AttribSetFamily(const TNodPropAttribSet* property) {
  if (property == nullptr) return kAttribFamilyGroup;
  if (property->IsA(TNodPropAttribSetClass::StaticClass())) return kAttribFamilyClass;
  if (property->IsA(TNodPropAttribSetEquipment::StaticClass())) return kAttribFamilyEquipment;
  return kAttribFamilyGroup;
}

int32_t AttribFamilyMemberCount(uint8_t family) {
  const TNodAttribFolder* folder = AttribFamilyFolder(family);
  return folder != nullptr ? folder->MemberCount() : kAttribMemberCount;
}

void AttribFamilyRestrict(uint8_t family, TAttribSet& set) {
  const TNodAttribFolder* folder = AttribFamilyFolder(family);
  // The set is operand and result at once, so the caller's set changes in place: with 3 equipment
  // defined, 0-999 becomes 0-2.
  if (folder != nullptr) AttribSetIntersect(set, folder->Defined(), set);
}

void AttribPropertySet(const TNodPropAttribSet* property, TAttribSet& out) {
  if (property == nullptr) {
    AttribSetClear(out);
    return;
  }
  // Start from RawSet, not GetSet: the GetSet overrides below call this function and would recurse
  // without end. The mask then touches only the caller's copy.
  out = property->RawSet();
  AttribFamilyRestrict(AttribSetFamily(property), out);
}

// ---------------------------------------------------------------------------
// Class and equipment sets

void TNodPropAttribSetClass::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtBLOB, kClassIdAttribSetClass);
}

void TNodPropAttribSetClass::GetSet(TAttribSet& out) const { AttribPropertySet(this, out); }

int32_t TNodPropAttribSetClass::MemberCount() const {
  return AttribFamilyMemberCount(kAttribFamilyClass);
}

void TNodPropAttribSetEquipment::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtBLOB, kClassIdAttribSetEquipment);
}

void TNodPropAttribSetEquipment::GetSet(TAttribSet& out) const { AttribPropertySet(this, out); }

int32_t TNodPropAttribSetEquipment::MemberCount() const {
  return AttribFamilyMemberCount(kAttribFamilyEquipment);
}

// ---------------------------------------------------------------------------
// Caption text

std::string AttribSetCaptionText(const TNodAttribFolder* folder, const TAttribSet& set,
                                 int32_t limit) {
  if (AttribSetIsEmpty(set)) return std::string(GetLangText(kTextNone));
  const int32_t count = folder != nullptr ? folder->MemberCount() : 0;
  // Only members below the count are tested, so a full set of 0-999 over 20 groups still reads as
  // all.
  if (count > 0 && AttribSetHasAll(set, count)) return std::string(GetLangText(kTextAllInParens));
  std::string text;
  if (folder == nullptr) return text;
  const TNodClass& member_class = folder->MemberClass();
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* member = NodCast<TNodAttrib>(c);
    if (member == nullptr || !c->IsA(member_class)) continue;
    if (!AttribSetHas(set, member->Number())) continue;
    if (!text.empty()) text += ", ";
    text += member->GetCaption();
    // The length is tested after a whole caption is added. With limit 100 and captions of 30
    // characters the text grows 30, 62, 94, 126, so the fourth caption is kept before the marker.
    if (limit > 0 && text.size() >= size_t(limit)) {
      text += ",...";
      break;
    }
  }
  if (text.size() > kCaptionTextMax) text.resize(kCaptionTextMax);
  return text;
}

void RegisterAttributeSetClasses() {
  RegisterRightsSetClasses();
  // Every set property, the users' group sets included, answers through
  // its family's folder.
  TAttribSetModel& model = AttribSetModel();
  // The family and its folder are looked up on each call, so a changed member count takes effect
  // without registering again.
  model.restrict_set = [](const TNodPropAttribSet& property, TAttribSet& set) {
    AttribFamilyRestrict(AttribSetFamily(&property), set);
  };
  model.member_count = [](const TNodPropAttribSet& property) {
    return AttribFamilyMemberCount(AttribSetFamily(&property));
  };
  RegisterNodClass(TNodPropAttribSetClass::StaticClass());
  RegisterNodClass(TNodPropAttribSetEquipment::StaticClass());
}

// Attribute sets over the three families of the attribute model: which
// members are defined, the set properties of the class and equipment
// families, and the caption text of a set.
//
// The set itself (TAttribSet: 128 bytes over the members 0..999), its text
// of ranges, the older raw and hex forms and the property base
// TNodPropAttribSet with its group class TNodPropAttribSetGroupe come from
// tree/users/rights_set.h; this file adds what needs the family folders of
// the attribute model (attribute_model.h).
//
// Families. Every set property belongs to one family: class sets
// (TNodPropAttribSetClass) to the classes, equipment sets
// (TNodPropAttribSetEquipment) to the equipment, every other set property to
// the groups. A family's folder defines its members 0..count-1: a set read
// through AttribPropertySet or the property's GetSet (the users' group sets
// included, through the TAttribSetModel installed by
// RegisterAttributeSetClasses) is restricted to them, so members beyond the
// current count never appear, while the stored bits stay (growing the
// folder again shows them again). A family without a folder restricts
// nothing, and its texts are written for all 1000 members, so that no stored
// member is lost when a set is saved in a tree without attribute folders.
#pragma once

#include <cstdint>
#include <string>

#include "tree/users/rights_set.h"

class TNod;
class TNodAttribFolder;

enum : uint8_t {
  kAttribFamilyGroup = 0,
  kAttribFamilyClass = 1,
  kAttribFamilyEquipment = 2,
};

// The station's folder of the family; nil when there is none.
TNodAttribFolder* AttribFamilyFolder(uint8_t family);
// The family of a set property (groups for nil).
uint8_t AttribSetFamily(const TNodPropAttribSet* property);
// The members a family's texts are written for: its folder's count, 1000
// without a folder.
int32_t AttribFamilyMemberCount(uint8_t family);
// The set restricted to the family's defined members; unchanged without a
// folder.
void AttribFamilyRestrict(uint8_t family, TAttribSet& set);
// A property's stored set restricted to its family (the empty set for nil).
void AttribPropertySet(const TNodPropAttribSet* property, TAttribSet& out);

// A set of classes: restricted to the classes defined, written for their
// count. Value type BLOB, class id 83.
class TNodPropAttribSetClass : public TNodPropAttribSet {
  BRIXY_NOD_CLASS(TNodPropAttribSetClass)

 public:
  static void Describe(TNodDescriptor& d);
  void GetSet(TAttribSet& out) const override;
  int32_t MemberCount() const override;

 protected:
  TNodPropAttribSetClass() = default;
};

// A set of equipment, the same over the equipment. Class id 84.
class TNodPropAttribSetEquipment : public TNodPropAttribSet {
  BRIXY_NOD_CLASS(TNodPropAttribSetEquipment)

 public:
  static void Describe(TNodDescriptor& d);
  void GetSet(TAttribSet& out) const override;
  int32_t MemberCount() const override;

 protected:
  TNodPropAttribSetEquipment() = default;
};

// The caption of a set over a folder's members: "(None)" when it is empty,
// "(All)" when it holds every member 0..count-1 (never for a count of 0),
// else the captions of its members in child order joined by ", ". With a
// limit above 0, as soon as the text has reached the limit after a member,
// ",..." is added and the list stops. At most 255 characters.
std::string AttribSetCaptionText(const TNodAttribFolder* folder, const TAttribSet& set,
                                 int32_t limit);

// Enters the class and equipment set classes under their class ids (and
// the group class, through the users).
void RegisterAttributeSetClasses();

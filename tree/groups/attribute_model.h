// The attribute model: three numbered families of labels (groups, classes,
// equipment) that resources, users, sets and pages refer to by number.
//
// TNodAttribFolderSet is the attribute folder, the System node's property
// 22 "Attribute". It declares the group folder (1 "Group"), the class folder
// (2 "Class"), the equipment folder (3 "Equipment") and the zone folder
// (child 4 "Zone", zone.h). The first of each made becomes the station's
// folder of its kind (Instance()); releasing the attribute folder forgets
// all five, and a folder released alone forgets itself.
//
// A family folder is a stored Long property whose value is its member count
// (groups 20..1000, 20 on create; equipment 0..1000, 0 on create; classes
// always 10). Its members are its properties 1..count, member m being
// property m+1 named by the family letter and m in three digits (G000,
// C009, E012). Writing the count makes the members match it: extra members
// are freed with their titles, missing ones appended.
//
// A member (TNodAttrib) is a stored Boolean property: its own value is its
// in-service state. Groups and equipment also have an alarm state 0..5 that
// the attribute folder refreshes once a second from the resources folder's
// per-state sets (groups_hooks.h): 4 out of service, else 1, 2, 3 or 5 when
// the member is in that state's set (tested in that order), else 0. Groups
// 10..19 are the class groups: group 10+k stands for class k and takes its
// caption from class member k.
//
// Bulk commands of a member (TNodAttrib::RunCommand) rewrite the rights of
// every user or the groups and class of every resource; the handler checks
// the caller's level itself (see RunCommand).
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/node.h"
#include "tree/core/prop_table.h"
#include "tree/groups/attribute_set.h"
#include "tree/values/typed_props.h"

class TBuffer;
class TNodAttrib;
class TNodFolderAttribZone;

inline constexpr int32_t kAttribGroupMin = 20;
inline constexpr int32_t kAttribGroupCapacity = 1000;
inline constexpr int32_t kAttribClassCount = 10;
inline constexpr int32_t kAttribEquipmentCapacity = 1000;
inline constexpr int32_t kAttribTitleMax = 31;
inline constexpr int32_t kAttribPulseSecs = 4;

// Children of the attribute folder.
enum : int32_t {
  kAttribChildGroup = 1,
  kAttribChildClass = 2,
  kAttribChildEquipment = 3,
  kAttribChildZone = 4,
};

// Member properties.
enum : int32_t {
  kAttribPropTitle = 1,
  kAttribPropLink = 2,
  kAttribPropStatusID = 3,
  kAttribPropActivity = 4,
  kAttribPropBdgPulse = 5,
  kAttribPropColorBegin = 2,
  kAttribPropColorEnd = 3,
  kAttribPropColorOneShot = 4,
};

// Member states.
enum : uint8_t {
  kAttribStateStandby = 0,
  kAttribStateActive = 1,
  kAttribStateActiveAck = 2,
  kAttribStateInactiveNotAck = 3,
  kAttribStateDisabled = 4,
  kAttribStateFault = 5,
};

// Colour indexes of AttribClassColor.
enum : int {
  kClassColorPulse = 1,
  kClassColorAppearance = 2,
  kClassColorDisappearance = 3,
};

// ---------------------------------------------------------------------------
// Family folders

class TNodAttribFolder : public TNodPropSet {
  BRIXY_NOD_CLASS(TNodAttribFolder)

 public:
  // Long, class id 0 (folders exist only as properties).
  static void Describe(TNodDescriptor& d);
  // The member name of m: the folder's letter ("A" for a node that is no
  // family folder) and m in three digits; 19 characters.
  static std::string MemberName(const TNod* folder, int32_t m);

  void Action(int action) override;
  // The class label.
  std::string GetCaption() const override;
  // Member names for the properties 1..1000.
  TNodName PropertyName(int32_t index) const override;
  // Clamps the count to the family's range, stores it and syncs members.
  bool SetValue(const TVODRecord& rec) override;

  virtual const TNodClass& MemberClass() const;
  virtual int32_t MemberCount() const { return Value(); }
  virtual char MemberLetter() const { return 'A'; }
  // The count the family takes for a written one.
  virtual int32_t ClampCount(int32_t n) const;
  int32_t Capacity() const { return UpperBound(); }
  // Exactly the members 0..count-1.
  const TAttribSet& Defined() const { return defined_; }

  // Makes the members match the count (see the file comment).
  void SyncMembers();
  // Appends the next member while the count is below the capacity; nil at
  // capacity.
  TNodAttrib* AddMember();

 protected:
  TNodAttribFolder() = default;
  void StoreCount(int32_t n);

 private:
  TAttribSet defined_;
};

// Groups and equipment: adds the set of members in service.
class TNodAttribFolderGrpEquip : public TNodAttribFolder {
  BRIXY_NOD_CLASS(TNodAttribFolderGrpEquip)

 public:
  const TAttribSet& InService() const { return in_service_; }
  void SetInService(int32_t m, bool on) { AttribSetInclude(in_service_, m, on); }

 protected:
  TNodAttribFolderGrpEquip() = default;

 private:
  TAttribSet in_service_;
};

class TNodAttribFolderGroup : public TNodAttribFolderGrpEquip {
  BRIXY_NOD_CLASS(TNodAttribFolderGroup)

 public:
  // Long, label "Groups".
  static void Describe(TNodDescriptor& d);
  static TNodAttribFolderGroup* Instance();
  void Action(int action) override;
  const TNodClass& MemberClass() const override;
  char MemberLetter() const override { return 'G'; }
  int32_t ClampCount(int32_t n) const override;

 protected:
  TNodAttribFolderGroup() = default;
};

class TNodAttribFolderEquipment : public TNodAttribFolderGrpEquip {
  BRIXY_NOD_CLASS(TNodAttribFolderEquipment)

 public:
  // Long, label "Equipment".
  static void Describe(TNodDescriptor& d);
  static TNodAttribFolderEquipment* Instance();
  void Action(int action) override;
  const TNodClass& MemberClass() const override;
  char MemberLetter() const override { return 'E'; }

 protected:
  TNodAttribFolderEquipment() = default;
};

// The colours of one class, 24-bit RGB (red in bits 16..23), -1 for none.
struct TClassColors {
  int32_t Pulse = 0xFFFF00;
  int32_t Appearance = 0xFF8080;
  int32_t Disappearance = 0x80FF80;
};

class TNodAttribFolderClass : public TNodAttribFolder {
  BRIXY_NOD_CLASS(TNodAttribFolderClass)

 public:
  // Long, label "Classes".
  static void Describe(TNodDescriptor& d);
  static TNodAttribFolderClass* Instance();
  void Action(int action) override;
  const TNodClass& MemberClass() const override;
  char MemberLetter() const override { return 'C'; }
  int32_t ClampCount(int32_t n) const override { (void)n; return kAttribClassCount; }

  // Colour index 1 pulse, 2 appearance, 3 disappearance of class k (clamped
  // to 0..9); 0 for another index.
  int32_t Color(int32_t k, int index) const;
  // Stores a colour clamped to -1..16777215; true when it changed.
  bool SetColor(int32_t k, int index, int32_t color);

 protected:
  TNodAttribFolderClass() = default;

 private:
  std::array<TClassColors, kAttribClassCount> colors_{};
};

// ---------------------------------------------------------------------------
// Members

class TNodAttrib : public TNodPropBoolean {
  BRIXY_NOD_CLASS(TNodAttrib)

 public:
  // Boolean, class id 17 (a stored Boolean property).
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  // The Title (63 characters); the class caption for a class group.
  std::string GetCaption() const override;
  TNod* CaptionNode() const override;
  bool IsCatalogued() const override { return true; }

  int16_t Number() const { return number_; }
  bool InService() const { return Value(); }
  // A group 10..19 standing for a class.
  bool IsClassGroup() const { return derived_caption_; }
  TNodAttribFolder* Folder() const;

  // Runs a bulk command of the member page (1..12, see attribute_model.cpp)
  // for a caller of the given level. Refused (false, nothing changed) below
  // the installer level; users are changed only when their own level is not
  // above the caller's, resources only when their edit level is not. For
  // the group commands 9 and 10 a site title, when not empty, limits the
  // walk to that site's resources. True when the command ran.
  bool RunCommand(int command, std::string_view site_title, int8_t caller_level);

 protected:
  TNodAttrib() = default;
  // The title written on create (before stored values are loaded).
  virtual std::string DefaultTitle() const;
  // The caption follows a class member instead of the own title.
  virtual bool DerivesCaption() const { return false; }

  int16_t number_ = 0;
  bool derived_caption_ = false;
};

class TNodAttribGrpEquip : public TNodAttrib {
  BRIXY_NOD_CLASS(TNodAttribGrpEquip)

 public:
  void Action(int action) override;
  uint32_t IconID() const override;
  uint32_t LabelID() const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  void Changed(TNod* node) override;

  uint8_t MemberState() const { return state_; }
  // Stores the state; reports StatusID when it changed and Activity when the
  // test for state 1 changed.
  virtual void SetState(uint8_t state);

 protected:
  TNodAttribGrpEquip() = default;
  virtual bool IsGroup() const { return false; }
  void NoteInService(bool on);

 private:
  uint8_t state_ = 0;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodAttribGrpEquip>& Props();
};

class TNodAttribGroup : public TNodAttribGrpEquip {
  BRIXY_NOD_CLASS(TNodAttribGroup)

 public:
  // Boolean, label "Group".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  // Also ends the badge pulse once its time is over.
  void SetState(uint8_t state) override;

  bool BdgPulse() const { return bdg_pulse_; }
  // Starts the badge pulse for 4 seconds.
  void StartPulse();

 protected:
  TNodAttribGroup() = default;
  bool IsGroup() const override { return true; }
  std::string DefaultTitle() const override;
  bool DerivesCaption() const override;

 private:
  bool bdg_pulse_ = false;
  int32_t pulse_end_ = 0;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodAttribGroup>& Props();
};

class TNodAttribEquipment : public TNodAttribGrpEquip {
  BRIXY_NOD_CLASS(TNodAttribEquipment)

 public:
  // Boolean, label "Equipment".
  static void Describe(TNodDescriptor& d);

 protected:
  TNodAttribEquipment() = default;
  std::string DefaultTitle() const override;
};

class TNodAttribClass : public TNodAttrib {
  BRIXY_NOD_CLASS(TNodAttribClass)

 public:
  // Boolean, label "Class".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  // ColorBegin, ColorEnd and ColorOneShot as colour texts.
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

 protected:
  TNodAttribClass() = default;
  std::string DefaultTitle() const override;

 private:
  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodAttribClass>& Props();
};

// ---------------------------------------------------------------------------
// The attribute folder

class TNodAttribFolderSet : public TNodFolder {
  BRIXY_NOD_CLASS(TNodAttribFolderSet)

 public:
  static TNodAttribFolderSet* Instance();
  void Action(int action) override;
  // The states of groups, equipment and zones (see the file comment);
  // nothing without the resources folder.
  void RefreshStates();

 protected:
  TNodAttribFolderSet() = default;
};

// ---------------------------------------------------------------------------
// Helpers

// Property m+1 of the folder; nil when missing.
TNod* AttribMemberNode(const TNod* folder, int32_t m);
// The caption of member m, else its name; empty when the member is missing
// or is itself an attribute folder.
std::string AttribMemberCaption(const TNod* folder, int32_t m);
// Starts the badge pulse of every group of the set below the group count.
void AttribGroupsPulse(TNodAttribFolderGroup* folder, const TAttribSet& set);
// The colour of a class (clamped to 0..9) for index 1, 2 or 3; 0 without a
// class folder.
int32_t AttribClassColor(const TNodAttribFolderClass* folder, int32_t k, int index);

// Colour texts: "#" and six hex digits, "---" for a negative colour.
std::string AttribColorText(int32_t color);
// An empty text or "." keeps the current colour, "---" gives -1, six hex
// digits after an optional "#" give that colour; anything else keeps it.
int32_t AttribColorFromText(std::string_view text, int32_t current);

// Text exchange with the data-sharing service: lines ended by CR, each field
// followed by a TAB. The writers empty the buffer first.
bool AttribGroupsToText(const TNodAttribFolderGroup* folder, TBuffer* buffer);
bool AttribEquipmentToText(const TNodAttribFolderEquipment* folder, TBuffer* buffer);
bool AttribClassesToText(const TNodAttribFolderClass* folder, TBuffer* buffer);
// Read into the station's folders; true when at least one line applied.
bool AttribGroupsFromText(const TBuffer* buffer);
bool AttribEquipmentFromText(const TBuffer* buffer);
bool AttribClassesFromText(const TBuffer* buffer);

// Enters the attribute classes under their class ids.
void RegisterAttributeModelClasses();

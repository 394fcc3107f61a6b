// Rights sets: the 128-byte member sets over the members 0..999 of the
// attribute groups, their text of ranges, and the group-set property that
// nodes carry (a user's GroupView, GroupCmd, GroupJrnl and GroupDiff).
//
// Set: 32 words of 32 bits; member m is bit (m mod 32) of word (m div 32).
// Member numbers outside 0..999 are ignored: a test gives false, an include
// or exclude changes nothing and reports false. Filling sets all 1024 bits.
//
// Text of ranges, written for a member count n (1..1000, anything else
// counts as 1000): the members 0..n-1 in increasing order, each run of
// consecutive members as "first-last" (a single member alone), every range
// followed by the separator (';', or '|' in the alternate form); the empty
// set gives the empty text. Reading splits at the separator and skips empty
// fields; in a field the part before '-' must be 1 to 9 decimal digits giving
// a in 0..999 (else the field is skipped); the part after '-', when it is a
// number not below a, gives b, cut to 999; otherwise b = a. Reading starts
// from the empty set and never fails on malformed fields, which are lost
// alone.
//
// The set properties live here because the users, built below the attribute
// model (tree/groups, which reads users), declare them. The attribute model
// restricts every property's set to the members its family folder defines
// and writes its text for their count, through TAttribSetModel, which it
// installs when its classes are registered. Without it, or without the
// family's folder, every member 0..999 counts: a stored set is written and
// read back whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/node.h"

class TBuffer;

inline constexpr int32_t kAttribMemberMax = 999;
inline constexpr int32_t kAttribMemberCount = 1000;
inline constexpr size_t kAttribSetWords = 32;
inline constexpr size_t kAttribSetBytes = 128;
// Groups 10..19 stand for the classes 0..9; select-all and clear-all of a
// group set leave them as they were.
inline constexpr int32_t kAttribClassGroupFirst = 10;
inline constexpr int32_t kAttribClassGroupLast = 19;

struct TAttribSet {
  std::array<uint32_t, kAttribSetWords> Words{};
  friend bool operator==(const TAttribSet&, const TAttribSet&) = default;
};

void AttribSetClear(TAttribSet& set);
void AttribSetFill(TAttribSet& set);
bool AttribSetHas(const TAttribSet& set, int32_t m);
// Sets (on) or clears member m; false and no change outside 0..999.
bool AttribSetInclude(TAttribSet& set, int32_t m, bool on);
TAttribSet AttribSetOnly(int32_t m);
void AttribSetIntersect(const TAttribSet& a, const TAttribSet& b, TAttribSet& out);
void AttribSetUnion(TAttribSet& a, const TAttribSet& b);
bool AttribSetOverlaps(const TAttribSet& a, const TAttribSet& b);
bool AttribSetEqual(const TAttribSet& a, const TAttribSet& b);
bool AttribSetIsEmpty(const TAttribSet& set);
// Members 0..n-1 all in the set; false for n <= 0.
bool AttribSetHasAll(const TAttribSet& set, int32_t n);
// n as a member number when it is in 0..999 or is -1; else -1.
int16_t AttribMemberOrNone(int32_t n);

// Byte k (0..127) of the set: byte k mod 4, least significant first, of
// word k div 4 (the order of the older raw form).
uint8_t AttribSetByte(const TAttribSet& set, size_t k);

// The set as its 128 bytes in that order, and back (other parts of the
// station keep sets as byte arrays).
void AttribSetToBytes(const TAttribSet& set, uint8_t* out);
TAttribSet AttribSetFromBytes(const uint8_t* bytes);

// The text of ranges (see the file comment).
std::string AttribSetText(const TAttribSet& set, int32_t n, bool alternate);
TAttribSet AttribSetFromString(std::string_view text, bool semicolon);
// The same on buffers: appends to a buffer (false for nil); reads a buffer
// from its start (nil: the empty set and false).
bool AttribSetToText(TBuffer* buffer, const TAttribSet& set, int32_t n, bool alternate);
bool AttribSetFromText(const TBuffer* buffer, TAttribSet& out, bool semicolon);

// Older structure files: a text of at most 128 characters is the raw form
// (character k is byte k of the set, missing bytes zero); a longer one the
// hex form (word i from characters 8i..8i+7, one 8-digit hex number; a group
// that is not 8 hex digits gives 0).
TAttribSet AttribSetFromLegacy(std::string_view text);

// ---------------------------------------------------------------------------
// Attribute-set properties

// A property holding one set. Its value is a BLOB holding the text of ranges
// (';'), written into the shared scratch buffer on read; a write takes such
// a text (BLOB or String) and stores the set read from it.
class TNodPropAttribSet : public TNodProperty {
  BRIXY_NOD_CLASS(TNodPropAttribSet)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;

  // The stored set restricted to the defined members of its family
  // (AttribSetModel).
  virtual void GetSet(TAttribSet& out) const;
  // Stores a different set and announces the change; true when it changed.
  virtual bool StoreSet(const TAttribSet& set);
  // Members its text is written for.
  virtual int32_t MemberCount() const;
  virtual void ClearAll();
  virtual void SelectAll();

  const TAttribSet& RawSet() const { return set_; }

 protected:
  TNodPropAttribSet() = default;

 private:
  TAttribSet set_;
};

// The group family: select-all and clear-all keep the class groups 10..19.
class TNodPropAttribSetGroupe : public TNodPropAttribSet {
  BRIXY_NOD_CLASS(TNodPropAttribSetGroupe)

 public:
  static void Describe(TNodDescriptor& d);
  void ClearAll() override;
  void SelectAll() override;

 protected:
  TNodPropAttribSetGroupe() = default;
};

// What the attribute model adds to every set property (see the file
// comment); an empty operation leaves the property's own answer.
struct TAttribSetModel {
  // Restricts the set read from the property to its family's members.
  void (*restrict_set)(const TNodPropAttribSet& property, TAttribSet& set) = nullptr;
  // The members the property's text is written for.
  int32_t (*member_count)(const TNodPropAttribSet& property) = nullptr;
};
TAttribSetModel& AttribSetModel();

// Enters TNodPropAttribSetGroupe under its class id.
void RegisterRightsSetClasses();

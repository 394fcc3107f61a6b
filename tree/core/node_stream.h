// Structure streams: a subtree as a pre-order stream of node records (TVOD)
// and back.
//
// Writing (TNod::WriteRecords) lists a node's record, then its children's,
// each followed by its own children; the first record of a sibling list is
// marked first, the last one marked last. With saved-only, nodes without the
// saved bit are left out with their subtrees, and the marks are those of the
// saved siblings; records are then full (flags, class id, name, node id, unit
// code, extra word and value), otherwise short (marks and value only).
//
// Reading (TNod::LoadFromStream) takes two passes. Pass 1 matches each child
// record to an existing child (by name and class id, or by position for
// nameless records), makes a missing one through the class-id factory (an
// unknown class id gives the class of the record's value type, and the subtree
// below is read by value type), and applies flags, names and settable values.
// Declared nodes keep their own flags except the saved, refresh-on-read and
// published bits. Pass 2 restores node ids (only while the root loads a
// structure file) and applies the values again, now that every node exists.
// Then the root is started, which starts every node that was made.
//
// The root's load hook (while the root loads) sees code 2 with each node's
// own record in pass 1, code 1 with each child record before it is matched
// (a name or class id the hook changes there is the one matched and taken,
// since the child's pass 1 goes on with that same record), code 3 with each
// record of pass 2 before it is applied, and codes 0 and 4 around a
// container (TNod::LoadFromVZ4).
//
// Matching costs the same per record whatever the width of a sibling list:
// the child loop keeps a name index (TNodChildIndex) of a long list, checked
// against the list's change count before every use.
//
// Bounds: a stream of arbitrary bytes never crashes a load. Lists nested
// deeper than kNodLoadMaxDepth are skipped, node ids outside 1..
// kVODNodIdMax are not taken, and a record of the root class makes no node.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tree/core/node.h"

// Deeper lists are skipped: tree paths of 127 characters reach no further.
inline constexpr int kNodLoadMaxDepth = 100;

// A name index of one node's children, valid while the node's child list
// has not changed behind it (TNod's child change count). Small lists are
// searched directly.
class TNodChildIndex {
 public:
  explicit TNodChildIndex(TNod* parent);

  // The first child of that name (cleaned, without case) with that class id.
  TNod* FindByNameAndID(std::string_view name, int32_t class_id);
  // The first child of that name, any class.
  TNod* FindByName(std::string_view name);
  // Tell the index about a child the caller has just linked or is about to
  // free; anything else that changed the list makes it rebuild.
  void Added(TNod* child);
  void Removing(TNod* child);
  void Removed();

 private:
  // Open addressing over the cleaned names' hashes; a freed child leaves a
  // tombstone until the next growth.
  struct TSlot {
    uint64_t hash = 0;
    TNod* node = nullptr;
    uint8_t state = 0;  // 0 empty, 1 full, 2 tombstone
  };

  bool Usable();
  void Build();
  void Insert(uint64_t hash, TNod* node);
  void Grow(size_t entries);
  template <class Match>
  TNod* Find(uint64_t hash, Match match) const;

  TNod* parent_;
  uint32_t epoch_ = 0;
  bool built_ = false;
  int32_t size_hint_;
  std::vector<TSlot> slots_;
  size_t used_ = 0;  // full slots and tombstones
  size_t full_ = 0;
};

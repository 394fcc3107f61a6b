// The "Tag" page of a resource (page argument 1039): the unit editor for the
// unit code of one node of the resource, opened from the resource's tag row.
//
// Query: "VUMNodID" the id of the node whose code is edited (the resource
// itself when absent; only nodes of the resource's subtree), "VUMEdit" which
// parts may change (bit 0 kind, 1 function, 2 unit, 3 material), and
// "VUMUnitID" optionally the id of a text property of the resource that
// takes the unit's text after a change. A post changes the code only with
// the session's request token, a user of level 3 or more who may edit the
// node, and for the parts VUMEdit allows.
#pragma once

#include <cstdint>

class TNod;
class THTMLBuffer;

inline constexpr int32_t kVumTagPageArg = 1039;

// The query flag bits of VUMEdit.
enum : int32_t {
  kVumEditKind = 1,
  kVumEditFunction = 2,
  kVumEditUnit = 4,
  kVumEditMaterial = 8,
};

void WriteVumTagPage(TNod& owner, THTMLBuffer& page);

// Gives resources their tag page at argument 1039; other arguments keep the
// page they had.
void RegisterVumTagPage();

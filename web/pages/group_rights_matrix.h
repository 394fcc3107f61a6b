// The group-rights matrix of the user page: two group sets of a user side
// by side (GroupView and GroupCmd, or GroupJrnl and GroupDiff), one pair of
// check boxes per group of the attribute groups folder, 40 groups a page.
//
// Both boxes of a group are named by the field key of the group's number
// and 0, A's box first: the post reads them in pairs. Checking a group in
// B also checks it in A, so that a confirmed edit always leaves B's groups
// a part of A's. Header buttons: 1 select all of A, 2 unselect all of A
// (A keeps B's groups), 3 select all of A and B, 4 unselect all of B; a
// confirmed edit is button 12.
#pragma once

#include <cstdint>

class TNod;
class THTMLBuffer;

struct TGroupRightsCaptions {
  uint32_t PictureA = 0;
  uint32_t PictureB = 0;
  uint32_t CaptionA = 0;  // text ids
  uint32_t CaptionB = 0;
};

// Writes the matrix of the two set properties; editable: enabled boxes and
// buttons.
void HtmlGroupRightsMatrix(THTMLBuffer& page, TNod* groups, TNod* set_a, TNod* set_b,
                           const TGroupRightsCaptions& captions, bool editable);

// Applies a posted matrix to the two set properties (the caller checks the
// token and the rights). True when a set changed.
bool HtmlGroupRightsPost(THTMLBuffer& page, TNod* groups, TNod* set_a, TNod* set_b);

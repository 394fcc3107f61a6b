// The edit row of an I/O pin on a resource or function-block page, written
// into the current page buffer: a table of one row with, when the pin may be
// deleted, the delete tool cell (it posts "KILL" naming the pin, with the
// session's token, to the page being shown, after a confirmation); then for
// an input the editor of its link's target and, beside it, the pin's value,
// an editor only while the link has no target, the page allows editing and
// the user reaches the pin's edit level; for an output its icon, caption and
// value. Captions and values are escaped.
#pragma once

class TNodPropIO;

void HtmlPinEditRow(TNodPropIO* pin, bool deletable);

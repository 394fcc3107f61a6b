// The edit row of an I/O pin on a resource or function-block page, written
// into the page: a table of one row with, when the pin may be
// deleted, the delete tool cell (it posts "KILL" naming the pin, with the
// session's token, to the page being shown, after a confirmation); then for
// an input the editor of its link's target and, beside it, the pin's value,
// an editor only while the link has no target, the page allows editing and
// the user reaches the pin's edit level; for an output its connected-
// resources row. Captions and values are escaped.
#pragma once

class THTMLBuffer;
class TNod;
class TNodPropIO;

void HtmlPinEditRow(THTMLBuffer& page, TNodPropIO* pin, bool deletable);

// Whether a pin is wired to other resources: it lies inside a resource (the
// nearest one above it is given back in resource) and at least one of its
// subscribers lies inside a resource. False, with resource set as far as it
// is known, otherwise.
bool PinConnectedToResources(TNod* pin, TNod*& resource);

// A plain table of one row for a pin: its caption (italic), the icon of its
// class's value kind, then, when the pin is connected to resources, a
// picture whose click opens, in a sub-window of the main frame (700 x 300),
// argument 19 of its resource's page with "ITEM" naming the pin (the inputs
// wired to it), else the picture of no connection; last its value as text
// (italic). Nothing for a nil pin.
void HtmlConnectedResourcesRow(THTMLBuffer& page, TNod* pin);

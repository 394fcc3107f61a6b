// The pages of the attribute model: a family folder's page (the set editor
// pop-up, the member table with titles and in-service boxes, adding and
// removing members, the summary of the counts) and a member's page
// (navigation, title, in-service value, class colours and the bulk
// commands), and the writers with which other pages show and edit an
// attribute-set property (the row with its editor link, the member matrix,
// the posted matrix).
//
// Changes only by a tokened POST: the set editor stores into the property
// only for a viewer whose level reaches the property's edit level (and,
// for a user's rights, a user whose level is not above the viewer's); the
// folder's counts, titles and in-service values need their own edit level;
// the bulk commands need a viewer who may edit the member.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TNod;
class TNodAttribFolder;
class TNodPropAttribSet;
class THTMLBuffer;

void WriteAttribMemberPage(TNod& node, THTMLBuffer& page);
void WriteAttribFolderPage(TNod& node, THTMLBuffer& page);

// A label row (the text of label_id, or the folder's caption for 0) with
// the folder icon, a link opening the set editor (argument 1 of the folder
// page with LINK and PROMPT) in a new window when editable, and the set's
// caption text (limit 100) in italics. Nothing for a nil property.
void HtmlAttribSetRow(THTMLBuffer& page, TNodAttribFolder* folder, TNodPropAttribSet* property,
                      bool editable, uint32_t label_id, uint32_t prompt_id, const TNod* owner);

// Five columns of check boxes, one per member (named by the field key of
// the member number and 0), checked by the property's set, in member order
// or sorted by caption; only the rows of the current page; the pager row
// follows.
void WriteMemberMatrix(THTMLBuffer& page, TNodAttribFolder* folder, TNodPropAttribSet* property,
                       bool editable, bool allow_class_groups, bool by_number);
// The matrix in a compact titled block (folder icon, title in bold),
// paged by rows_per_page matrix rows, sorted by the session's
// "GrpSort_ById" (default by number).
void HtmlMemberMatrix(THTMLBuffer& page, TNodAttribFolder* folder, TNodPropAttribSet* property,
                      std::string_view title, int32_t rows_per_page, bool editable,
                      bool allow_class_groups);

// Applies a posted matrix to the property: buttons 1 (clear all), 2
// (select all) and 3 (toggle the sort) act at once and end the reading;
// field code 7 sets or clears the member of its first number in a working
// copy; button 12 stores the copy at the end. The caller checks the right
// to change the property.
void HtmlAttribSetPost(THTMLBuffer& page, TNod* node);

// A choice of one member for a Long value node holding a member number (a
// resource's Equipment or Class). Label: the text of label_id, or the
// folder caption for 0; as a label row it opens a label row, else a cell
// with the label in bold and a space, then the next cell. Editable: a
// drop-down named by the value node's path ("---" = -1 first when
// offer_none; then the members in child order that the filter's set holds,
// every member without filter); else the chosen member's caption. Next
// cell: a link to the chosen member's menu page, or the folder icon. The
// row is closed when as_label_row and close_row, else four spaces follow.
void HtmlAttribMemberSelectRow(THTMLBuffer& page, TNodAttribFolder* folder, TNod* value_node,
                               TNodPropAttribSet* filter, bool editable, bool offer_none,
                               uint32_t label_id, bool as_label_row, bool close_row);

// The opening and closing of the select rows (member and zone choices).
void BeginChoiceRow(THTMLBuffer& page, std::string_view label, bool as_label_row);
void EndChoiceRow(THTMLBuffer& page, bool as_label_row, bool close_row);
// A link to the node's entry in the menu of the web GUI (the choice frame
// of the menu folder), the node's icon with its class label as hint; the
// node's own page when the menu has no such entry.
void WriteMenuNodeLink(THTMLBuffer& page, const TNod* menu_folder, const TNod* node);

// The attribute tree page (the tree frame of the attribute folder): a tree
// "Att" of the groups, the equipment (when there is any) and the classes
// with their members, and a tree of the zones. "ITEM" selects a member or a
// zone; a zone dropped on another zone or on the zone folder (field code 7,
// numbers 2 and 1: dragged path '^' target path) moves there, only by a
// tokened POST of a viewer who may edit both, and is selected.
std::string WriteAttribTreePage(TNod& node, THTMLBuffer& page);

// Enters the attribute pages in the page registry.
void RegisterAttribPages();

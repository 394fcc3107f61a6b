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

// Enters the attribute pages in the page registry.
void RegisterAttribPages();

// The HTML editor of a measurement-unit code: drop-down selectors for the
// unit (filtered by family, then quantity, unit name and multiple), the
// material, the kind and the function, each posting its value under the
// form key FieldKey(n, field_suffix) (n: kVumField* of vum_apply.h). A click
// on an entry sets the selector's hidden input and submits the enclosing
// form; the page applies the posted values with VumApplyField.
//
// The editor keeps two session variables: "VUM_Owner", what is being edited
// (a change of owner forgets the family filter), and "VUM_Familly", the
// family filter (0 or absent: show all).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class THTMLBuffer;

// One entry of a drop-down list.
struct VumListEntry {
  int16_t key = 0;
  std::string text;
  std::string title;
  uint32_t icon = 0;  // built-in picture, 0 = none
  bool initial = false;
};

// Which parts may be changed: kind, function, unit, material.
struct VumEditable {
  bool kind = true;
  bool function = true;
  bool unit = true;
  bool material = true;
};

// Session variables of the editor.
inline constexpr std::string_view kVumSessOwner = "VUM_Owner";
inline constexpr std::string_view kVumSessFamily = "VUM_Familly";

// The compact tag display: the tag picture with the labelled tag text as its
// hint, then the tag text by symbol.
void VumTagCell(THTMLBuffer& page, int32_t code);

// The whole editor (see above). owner_id names what is edited: a resource
// page passes the edited node's id (with icon and row ids), the record-table
// page the number of the edited field (with icon, without row ids).
// shown picks the rows written (all by default: a block of common parts
// shows only those).
void VumEditor(THTMLBuffer& page, int32_t owner_id, int32_t code, uint16_t field_suffix,
               VumEditable editable, bool with_icon, bool with_row_ids,
               VumEditable shown = VumEditable{});

// The selectors alone.
void VumUnitSelectors(THTMLBuffer& page, uint16_t field_suffix, int unit_key, bool editable,
                      int threshold);
void VumMaterialSelector(THTMLBuffer& page, const std::string& field_key, int material,
                         bool editable, int threshold);
void VumKindSelector(THTMLBuffer& page, const std::string& field_key, int kind, bool editable,
                     int threshold);
void VumFunctionSelector(THTMLBuffer& page, const std::string& field_key, int function,
                         bool editable, int threshold);

// A drop-down list of entries 0..last_index; with one entry or none, the
// read-only display of text instead.
void VumSelector(THTMLBuffer& page, std::string_view name, std::string_view field_key,
                 std::string_view text, const std::vector<VumListEntry>& list, int threshold,
                 int last_index, uint32_t icon, int selected, std::string_view title);
void VumFixedSelector(THTMLBuffer& page, std::string_view name, std::string_view text,
                      std::string_view title);

// Makes owner_id the edited owner of the session; a change of owner forgets
// the family filter (a filter chosen for one node does not carry over to
// another). VumEditor calls it; a page applying a post calls it first.
void VumSetOwner(THTMLBuffer& page, int32_t owner_id);
// The family filter of the session (0: show all).
int32_t VumSessionFamily(const THTMLBuffer& page);
// Applies one posted field with the session's family filter (VumApplyField).
int32_t VumApplyPostedField(THTMLBuffer& page, int32_t code, std::string_view posted, int field,
                            uint8_t& cascade);

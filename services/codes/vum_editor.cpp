/*
 * Writes the drop-down editor of a unit code as HTML and keeps its family filter in the session.
 * VumEditor decodes the code and writes up to four rows; each selector fills the one shared list
 * and hands it to VumSelector, which falls back to VumFixedSelector when there is nothing to
 * choose. A posted value comes back through VumApplyPostedField, which carries the filter between
 * the session and VumApplyField. The owner has to be set before the filter is read, otherwise the
 * filter of the previous owner would still apply.
 */
#include "services/codes/vum_editor.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "services/codes/vum_apply.h"
#include "services/codes/vum_code.h"
#include "services/codes/vum_names.h"
#include "services/codes/vum_text_ids.h"
#include "services/codes/vum_units.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// All selectors of a page refill this one list (pages are written on the
// one thread), so writing the editor allocates no list of its own.
std::vector<VumListEntry>& SharedList() {
  // The reserve runs once, on the first call, and clear() keeps the capacity. Each call returns
  // the same object, so calling it again empties a list that a caller still holds; finish writing
  // one selector before filling the next.
  static std::vector<VumListEntry> list = [] {
    std::vector<VumListEntry> l;
    l.reserve(kVumUnitCount);
    return l;
  }();
  list.clear();
  return list;
}

// Sorts only the entries from first up to, but not including, last, so a caller can keep its final
// entry in place by passing size() - 1. Equal texts keep the order in which they were added.
void SortByText(std::vector<VumListEntry>& list, size_t first, size_t last) {
  if (last > list.size()) last = list.size();
  if (first >= last) return;
  std::stable_sort(list.begin() + static_cast<long>(first), list.begin() + static_cast<long>(last),
                   [](const VumListEntry& a, const VumListEntry& b) {
                     return CompareTextLocale(a.text, b.text) == kCompareSmaller;
                   });
}

// An empty list gives -1, which VumSelector treats like a single entry: nothing to choose.
int LastIndex(const std::vector<VumListEntry>& list) { return static_cast<int>(list.size()) - 1; }

// The text of a unit row for the lists: its symbol, else its name.
std::string RowText(const VumUnitRow& row) {
  std::string symbol = VumUnitText(row.key, false);
  return symbol.empty() ? VumUnitName(row.key) : symbol;
}

void NameSelector(THTMLBuffer& page, std::string_view name, const std::string& field_key,
                  int value, bool editable, int threshold, int count,
                  std::string (*name_of)(int)) {
  // A value without a name gives an empty text here. The selector then shows nothing as current
  // and marks no entry, but its hidden input still holds the value.
  const std::string current = name_of(value);
  if (!editable) {
    VumFixedSelector(page, name, current, {});
    return;
  }
  std::vector<VumListEntry>& list = SharedList();
  for (int v = 0; v < count; ++v)
    list.push_back({static_cast<int16_t>(v), name_of(v), {}, 0, false});
  SortByText(list, 0, list.size());
  VumSelector(page, name, field_key, current, list, threshold, LastIndex(list), 0, value, {});
}

// Leaves the second cell open for the selectors; the caller must write the closing tags.
void TitleCell(THTMLBuffer& page, uint32_t text_id) {
  page.WriteMarkup("<td class=\"Title\">");
  page.WriteText(GetLangText(text_id));
  page.WriteMarkup("</td><td>");
}

}  // namespace

void VumSetOwner(THTMLBuffer& page, int32_t owner_id) {
  // An unchanged owner returns early, so the filter survives the page reload after each post. A
  // session without the variable reads as owner 0.
  if (page.GetSessVarInt(kVumSessOwner, 0) == owner_id) return;
  page.SetSessVarInt(kVumSessOwner, owner_id);
  page.DeleteSessVar(kVumSessFamily);
}

int32_t VumSessionFamily(const THTMLBuffer& page) {
  const int32_t family = page.GetSessVarInt(kVumSessFamily, 0);
  // A stored number outside the known families counts as 0, so callers can compare and look up the
  // result without checking it again.
  return family >= 0 && family < kVumFamilyCount ? family : 0;
}

int32_t VumApplyPostedField(THTMLBuffer& page, int32_t code, std::string_view posted, int field,
                            uint8_t& cascade) {
  int32_t family = VumSessionFamily(page);
  // The filter goes in with every field, but only a post of the family field writes it back to the
  // session.
  const int32_t result = VumApplyField(code, posted, field, cascade, family);
  if (field == kVumFieldFamily) {
    // "Show all" is stored by removing the variable, which VumSessionFamily reads as 0 again.
    if (family == 0)
      page.DeleteSessVar(kVumSessFamily);
    else
      page.SetSessVarInt(kVumSessFamily, family);
  }
  return result;
}

void VumTagCell(THTMLBuffer& page, int32_t code) {
  page.WriteMarkup("<table style=\"font-size:13px;border-collapse:collapse;\"><tr><td>");
  page.WriteLibImageHint(kFileVumTagIcon, VumTagText(code, true, false));
  page.WriteMarkup("</td><td><nobr>");
  page.WriteText(VumTagText(code, false, true));
  page.WriteMarkup("</nobr></td></tr></table>");
}

// Writes no input element, so a read-only part adds nothing to the posted form. The title is
// escaped here because it goes into an attribute as raw markup.
void VumFixedSelector(THTMLBuffer& page, std::string_view name, std::string_view text,
                      std::string_view title) {
  page.WriteMarkup("<div id=\"VUMSelect" + std::string(name) + "\" class=\"Selector\"><p class=\"Disable\"");
  if (!title.empty()) page.WriteMarkup(" title=\"" + HtmlAttrEscapeRaw(title) + "\"");
  page.WriteMarkup(">");
  page.WriteText(text);
  page.WriteMarkup("</p></div>");
}

void VumSelector(THTMLBuffer& page, std::string_view name, std::string_view field_key,
                 std::string_view text, const std::vector<VumListEntry>& list, int threshold,
                 int last_index, uint32_t icon, int selected, std::string_view title) {
  // Keeps the loop below inside the list even when the caller passes a larger index.
  last_index = std::min(last_index, LastIndex(list));
  if (last_index < 1) {
    VumFixedSelector(page, name, text, title);
    return;
  }
  // The name becomes part of three element ids that the scripts look up, so it must be unique on
  // the page.
  const std::string n(name);
  const std::string list_id = "VUMList" + n;
  const std::string value_id = "VUMValue" + n;
  page.WriteMarkup("<div id=\"VUMSelect" + n + "\" class=\"Selector\" onclick=\"document.getElementById('" +
                   list_id + "').style.display='block';\" onmouseleave=\"document.getElementById('" +
                   list_id + "').style.display='none';\"><p");
  if (!title.empty()) page.WriteMarkup(" title=\"" + HtmlAttrEscapeRaw(title) + "\"");
  page.WriteMarkup(">");
  // With an icon, the picture stands in for the current text, which becomes its hint.
  if (icon != 0)
    page.WriteLibImageHint(icon, text);
  else
    page.WriteText(text);
  // The input starts with the current value. Submitting the form through another selector
  // therefore posts this one unchanged.
  page.WriteMarkup("</p><input type=\"hidden\" id=\"" + value_id + "\" name=\"" +
                   HtmlAttrEscapeRaw(field_key) + "\" value=\"" + IntToText(selected) + "\">");
  page.WriteMarkup("<ul id=\"" + list_id + "\"");
  // The test compares the last index, not the count: with threshold 9 a list of 10 entries stays
  // plain and one of 11 gets the class.
  if (threshold < last_index) page.WriteMarkup(" class=\"BigDropDown\"");
  page.WriteMarkup(" onmouseover=\"this.style.display='block';\" onmouseout=\"this.style.display='none';\">");
  for (int i = 0; i <= last_index; ++i) {
    const VumListEntry& e = list[static_cast<size_t>(i)];
    // The click copies the entry's key into the hidden input before submitting. Returning false
    // keeps the browser from following the "#" link.
    page.WriteMarkup("<li value=\"" + IntToText(e.key) +
                     "\" onclick=\"var v=document.getElementById('" + value_id +
                     "');v.value=this.getAttribute('value');v.form.submit();return false;\"><a href=\"#\"");
    // The initial entry keeps its own class even when it is also the selected one.
    if (e.initial)
      page.WriteMarkup(" class=\"Init\"");
    else if (e.key == selected)
      page.WriteMarkup(" class=\"Selected\"");
    if (!e.title.empty()) page.WriteMarkup(" title=\"" + HtmlAttrEscapeRaw(e.title) + "\"");
    page.WriteMarkup(">");
    if (e.icon != 0) page.WriteLibImageHint(e.icon, e.text);
    page.WriteText(e.text);
    page.WriteMarkup("</a></li>");
  }
  page.WriteMarkup("</ul></div>");
}

// Writes the family, quantity, unit name and multiple selectors in that order. Each later list is
// narrowed by the family filter, and the last two also by the current unit's row, so a choice
// further up changes what is offered below after the reload.
void VumUnitSelectors(THTMLBuffer& page, uint16_t field_suffix, int unit_key, bool editable,
                      int threshold) {
  const VumUnitRow r = VumUnitRecord(unit_key);
  const std::string r_text = RowText(r);
  const std::string r_name = VumUnitName(r.key);
  // Read-only, the family selector is left out, since it only filters and is no part of the code.
  if (!editable) {
    VumFixedSelector(page, "Grd", VumQuantityName(r.quantity), {});
    VumFixedSelector(page, "Unit", VumUnitNameText(r.unit), {});
    VumFixedSelector(page, "Multi", r_text, r_name);
    return;
  }
  const int32_t family = VumSessionFamily(page);

  // Families 9..1 sorted by name, then "show all".
  std::vector<VumListEntry>& list = SharedList();
  // Counting down puts family 0 at the end, where the sort below leaves it because its range stops
  // one entry short.
  for (int f = kVumFamilyCount - 1; f >= 0; --f)
    list.push_back({static_cast<int16_t>(f), VumFamilyName(f), {}, f == 0 ? 0u : VumFamilyIcon(f), f == 0});
  SortByText(list, 0, list.size() - 1);
  const std::string family_text =
      family != 0 ? std::string(GetLangText(kTextVumFilter)) + ": " + VumFamilyName(family)
                  : std::string(GetLangText(kTextVumFilterByFamily));
  // The lower threshold makes the ten families a big list in the row with ids: 9 - 2 = 7 is below
  // the last index 9, whereas 9 itself would not be. With threshold 15 it stays plain.
  VumSelector(page, "Fam", FieldKey(4, field_suffix), family_text, list, threshold - 2,
              LastIndex(list), VumFamilyIcon(family), family, {});

  // Quantities 41..0 (in the family when one is set), "Undefined" last.
  list.clear();
  for (int q = kVumQuantityCount - 1; q >= 0; --q) {
    // Without a filter every quantity is offered, and quantity 0 is offered under any filter, so
    // the list is never empty. Otherwise one matching table row is enough.
    bool offered = family == 0 || q == 0;
    for (const VumUnitRow& row : kVumUnitTable) {
      if (offered) break;
      offered = row.quantity == q && VumInFamily(row, family);
    }
    if (offered) list.push_back({static_cast<int16_t>(q), VumQuantityName(q), {}, 0, q == 0});
  }
  SortByText(list, 0, list.size() - 1);
  // The current quantity is passed as text separately, so it is shown even when the filter leaves
  // it out of the list.
  VumSelector(page, "Grd", FieldKey(5, field_suffix), VumQuantityName(r.quantity), list,
              threshold, LastIndex(list), 0, r.quantity, {});

  // The unit names of the quantity.
  list.clear();
  for (int u = 0; u < kVumUnitNameCount; ++u) {
    // Several multiples can share one unit name. Stopping at the first matching row lists the name
    // once.
    for (const VumUnitRow& row : kVumUnitTable) {
      if (row.quantity == r.quantity && row.unit == u && VumInFamily(row, family)) {
        list.push_back({static_cast<int16_t>(u), VumUnitNameText(u), {}, 0, false});
        break;
      }
    }
  }
  SortByText(list, 0, list.size());
  VumSelector(page, "Unit", FieldKey(6, field_suffix), VumUnitNameText(r.unit), list, threshold,
              LastIndex(list), 0, r.unit, {});

  // The multiples of the unit name, in table order.
  list.clear();
  for (const VumUnitRow& row : kVumUnitTable) {
    // Rows with multiplier 0 are not offered as multiples. This list is not sorted, so the table
    // decides its order.
    if (row.quantity != r.quantity || row.unit != r.unit || !VumInFamily(row, family) ||
        row.multiplier == 0)
      continue;
    std::string symbol = VumUnitText(row.key, false);
    // The full name serves as the title only when a symbol is shown; otherwise it is already the
    // text.
    if (symbol.empty())
      list.push_back({row.key, VumUnitName(row.key), {}, 0, false});
    else
      list.push_back({row.key, symbol, VumUnitName(row.key), 0, false});
  }
  // With no multiple to offer the selector is left out altogether, while VumSelector would have
  // written the current text as a read-only box.
  if (list.empty()) return;
  VumSelector(page, "Multi", FieldKey(7, field_suffix), r_text, list, threshold, LastIndex(list), 0,
              r.key, r_name);
}

void VumMaterialSelector(THTMLBuffer& page, const std::string& field_key, int material,
                         bool editable, int threshold) {
  NameSelector(page, "Material", field_key, material, editable, threshold, kVumMaterialCount,
               &VumMaterialName);
}

void VumKindSelector(THTMLBuffer& page, const std::string& field_key, int kind, bool editable,
                     int threshold) {
  NameSelector(page, "Type", field_key, kind, editable, threshold, kVumKindCount, &VumKindName);
}

void VumFunctionSelector(THTMLBuffer& page, const std::string& field_key, int function,
                         bool editable, int threshold) {
  NameSelector(page, "Function", field_key, function, editable, threshold, kVumFunctionCount,
               &VumFunctionName);
}

void VumEditor(THTMLBuffer& page, int32_t owner_id, int32_t code, uint16_t field_suffix,
               VumEditable editable, bool with_icon, bool with_row_ids, VumEditable shown) {
  VumFields f = VumDecode(code);
  // A "none" code is edited like code 0, so every selector starts at value 0.
  if (f.none) f = VumFields{};
  page.AddHeadStyleFile(kFileVumStyleSheet);
  // This must come before the rows, because VumUnitSelectors reads the family filter from the
  // session.
  VumSetOwner(page, owner_id);

  page.WriteMarkup("<table id=\"VUM\" cellpadding=\"0\" cellspacing=\"0\"><tr class=\"Header\">");
  if (with_icon) {
    // The icon cell spans the header, body and footer rows, which is why only the header row
    // writes it.
    page.WriteMarkup("<td rowspan=\"3\" style=\"width:20px;\">");
    page.WriteLibImage(kFileVumMeasure, "width:20px;height:20px;");
    page.WriteMarkup("</td>");
  }
  page.WriteMarkup("<td class=\"Corner\"></td><td class=\"Caption\">");
  page.WriteText(GetLangText(kTextVumTag));
  page.WriteMarkup("</td><td class=\"Corner\"></td></tr>"
                   "<tr class=\"Body\"><td></td><td><table class=\"Container\" cellpadding=\"0\">");

  // This table, show[] and the switch below are all indexed by i, so a change of row order has to
  // be made in all three.
  const struct {
    const char* id;
    uint32_t label;
    int threshold;
  } rows[] = {{"VUMRowUnit", kTextVumUnit, 9},
              {"VUMRowMaterial", kTextVumMaterial, 7},
              {"VUMRowType", kTextVumKind, 6},
              {"VUMRowFunction", kTextVumFunction, 5}};
  const bool show[] = {shown.unit, shown.material, shown.kind, shown.function};
  for (int i = 0; i < 4; ++i) {
    if (!show[i]) continue;
    // Without row ids the common threshold 15 keeps the 13 materials plain (last index 12); with
    // them, 12 exceeds 7 and the list becomes big.
    const int threshold = with_row_ids ? rows[i].threshold : 15;
    page.WriteMarkup(with_row_ids ? "<tr id=\"" + std::string(rows[i].id) + "\">" : "<tr>");
    TitleCell(page, rows[i].label);
    switch (i) {
      case 0:
        VumUnitSelectors(page, field_suffix, f.unit, editable.unit, threshold);
        break;
      case 1:
        VumMaterialSelector(page, FieldKey(kVumFieldMaterial, field_suffix), f.material,
                            editable.material, threshold);
        break;
      case 2:
        VumKindSelector(page, FieldKey(kVumFieldKind, field_suffix), f.kind, editable.kind,
                        threshold);
        break;
      default:
        VumFunctionSelector(page, FieldKey(kVumFieldFunction, field_suffix), f.function,
                            editable.function, threshold);
        break;
    }
    page.WriteMarkup("</td></tr>");
  }
  page.WriteMarkup("</table></td><td></td></tr>"
                   "<tr class=\"Footer\"><td></td><td></td><td></td></tr></table>");
}

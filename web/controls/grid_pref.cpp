/*
 * Holds a user's table setup, two text flags and an ordered choice of columns, and exchanges it as
 * one line of text. ValueText writes the line and ParseValueText reads it back, and both need
 * PrefColumnKey to turn column numbers into keys. SetValue and HandlePost compare the text before
 * and after, so NotifyChange runs only when the written form differs. The slot count and catalogue
 * size must be set before a text is parsed, since they bound which columns are found and kept.
 */
#include "web/controls/grid_pref.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/class_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr uint32_t kIconGridPref = 162420;
constexpr uint32_t kTextTableSetup = 91092;
constexpr uint32_t kTextTextStyle = 91186;
constexpr uint32_t kTextBold = 91294;
constexpr uint32_t kTextColumns = 23489;
constexpr uint32_t kTextColumn = 23449;

// Field keys of the editor: (1, 1) small, (1, 2) bold, (2, place) a place.
constexpr uint16_t kKeyText = 1;
constexpr uint16_t kKeyPlace = 2;

std::string ColumnLabel(int place) {
  return std::string(GetLangText(kTextColumn)) + " " + IntToText(place);
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodPropGridPref, TNodPropVirtualString)

void TNodPropGridPref::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, kClassIdGridPref, kIconGridPref, kTextTableSetup);
}

// This default answer names no column: ValueText then writes no place and ParseValueText matches
// none.
std::string TNodPropGridPref::PrefColumnKey(int n) const {
  (void)n;
  return {};
}

uint32_t TNodPropGridPref::PrefColumnCaption(int n) const {
  (void)n;
  return 0;
}

// Places count from 1; a place outside 1..kMaxPlaces gives 0, the same as an empty place.
int TNodPropGridPref::PrefColumn(int place) const {
  return place >= 1 && place <= kMaxPlaces ? pref_columns_[place - 1] : 0;
}

void TNodPropGridPref::SetPrefSlots(int slots) {
  // The clamp keeps every loop over the slots inside pref_columns_, which those loops index
  // unchecked.
  pref_slots_ = uint8_t(std::clamp(slots, 0, kMaxPlaces));
}

void TNodPropGridPref::SetPrefCatalogue(int size) { pref_catalogue_ = uint8_t(std::clamp(size, 0, 255)); }

// Places outside the array are ignored, and the column is clamped to fit its byte, so 300 is
// stored as 255. Nothing is notified here.
void TNodPropGridPref::SetPrefColumn(int place, int column) {
  if (place >= 1 && place <= kMaxPlaces) pref_columns_[place - 1] = uint8_t(std::clamp(column, 0, 255));
}

// ---- value text ----------------------------------------------------------------

std::string TNodPropGridPref::ValueText() const {
  std::string text;
  if (small_text_) text += "S;";
  if (bold_text_) text += "B;";
  text += "|";
  for (int place = 1; place <= pref_slots_; ++place) {
    const int n = pref_columns_[place - 1];
    // A number without a key (posted by hand) names nothing in the text.
    const std::string key = n != 0 ? PrefColumnKey(n) : std::string();
    if (!key.empty()) text += key + "|";
  }
  return text;
}

void TNodPropGridPref::ParseValueText(std::string_view text) {
  // Both flags and all places are reset first, so whatever the text leaves out ends up off or
  // empty.
  small_text_ = bold_text_ = false;
  const std::string flags = StrField(text, 1, '|');
  const int flag_parts = StrFieldCount(flags, ';');
  for (int k = 1; k <= flag_parts; ++k) {
    const std::string part = StrField(flags, k, ';');
    if (StrSameText(part, "S")) small_text_ = true;
    if (StrSameText(part, "B")) bold_text_ = true;
  }
  std::fill(std::begin(pref_columns_), std::end(pref_columns_), uint8_t(0));
  const int fields = StrFieldCount(text, '|');
  int place = 0;
  for (int k = 1; k <= fields; ++k) {
    // Field 1 holds the flags, so column keys start at field 2, hence k + 1.
    const std::string key = StrField(text, k + 1, '|');
    // An empty field (the one after the last "|") names no column.
    if (key.empty()) continue;
    int column = 0;
    for (int n = 1; n <= pref_catalogue_; ++n) {
      const std::string known = PrefColumnKey(n);
      if (!known.empty() && StrSameText(known, key)) {
        column = n;
        break;
      }
    }
    // An unknown key is skipped without using up a place, so later columns move forward. With two
    // slots, "|A|X|C|" and X unknown fills place 1 with A and place 2 with C.
    if (column == 0) continue;
    if (place + 1 > pref_slots_) break;
    pref_columns_[place++] = uint8_t(column);
  }
}

bool TNodPropGridPref::GetValue(TVODRecord& rec) {
  MakeValueString(rec, ValueText());
  return true;
}

bool TNodPropGridPref::SetValue(const TVODRecord& rec) {
  const std::string before = ValueText();
  ParseValueText(ValueAsText(rec));
  // Comparing the rewritten texts ignores differences that parsing drops, such as unknown keys or
  // surplus columns.
  if (ValueText() != before) NotifyChange();
  return true;
}

// ---- editor page -----------------------------------------------------------------

bool TNodPropGridPref::MayEdit(const THTMLBuffer& page) const {
  return page_access::MayChange(page, *this);
}

bool TNodPropGridPref::HandlePost(THTMLBuffer& page) {
  // Only a genuine post by a user who may edit the property changes it.
  if (!page_access::MayPostChange(page, *this)) return false;
  const std::string before = ValueText();
  // Reading starts at the front of the buffer, and the second Seek rewinds it again for whoever
  // reads next.
  page.Seek(0);
  std::string value;
  uint8_t code = 0;
  while (page.NextCommand(value, 255, code)) {
    if (code != kCmdFieldKey) continue;
    const uint16_t a = page.FieldCodeA, b = page.FieldCodeB;
    if (a == kKeyText && b == 1) {
      small_text_ = TextToBoolLoose(value);
    } else if (a == kKeyText && b == 2) {
      // The bound on b keeps the index b - 1 within the slots in use, as b comes from the posted
      // field key.
      bold_text_ = TextToBoolLoose(value);
    } else if (a == kKeyPlace && b >= 1 && b <= pref_slots_) {
      pref_columns_[b - 1] = uint8_t(TextToIntClamp(value, 0, 255));
    }
  }
  page.Seek(0);
  if (ValueText() != before) NotifyChange();
  return false;
}

void TNodPropGridPref::WritePlaceSelect(THTMLBuffer& page, int place, bool enabled) {
  // The field key carries the place and the option value the column number, which is the pair
  // HandlePost reads back; option 0 empties the place.
  page.BeginSelect(1, 0, !enabled, {}, false, FieldKey(kKeyPlace, uint16_t(place)));
  page.WriteOption("0", "---", {}, false);
  const int held = PrefColumn(place);
  for (int n = 1; n < pref_catalogue_; ++n) {
    // Numbers that name no column (no key, no caption) are not offered.
    if (held != n && PrefColumnCaption(n) == 0 && PrefColumnKey(n).empty()) continue;
    page.WriteOption(IntToText(n), GetLangText(PrefColumnCaption(n)), {}, held == n);
  }
  page.EndSelect();
}

void TNodPropGridPref::WriteEditor(THTMLBuffer& page, bool two_per_row) {
  const bool enabled = MayEdit(page);
  // Bit 2 of pref_hide_ hides the text flags and bit 1 hides the columns.
  if (!(pref_hide_ & 2)) {
    page.WriteSectionRowId(kTextTextStyle);
    page.WriteFieldCheckBoxRowId(kTextSmall, kKeyText, 1, small_text_, enabled);
    page.WriteFieldCheckBoxRowId(kTextBold, kKeyText, 2, bold_text_, enabled);
  }
  if (!(pref_hide_ & 1)) {
    page.WriteSectionRowId(kTextColumns);
    if (two_per_row) {
      page.EndTable();
      page.BeginFormTable(100, 0);
    }
    for (int i = 1; i <= pref_slots_; ++i) {
      page.BeginLabelRow(ColumnLabel(i), 0);
      WritePlaceSelect(page, i, enabled);
      // The second select of a row advances i itself, so five slots give rows 1-2, 3-4 and 5
      // alone.
      if (two_per_row && i + 1 <= pref_slots_) {
        ++i;
        page.WriteMarkup("</td><td align=Right>");
        page.WriteLabel(ColumnLabel(i), true, false);
        page.WriteMarkup("&nbsp;</td><td>");
        WritePlaceSelect(page, i, enabled);
      }
      page.EndLabelRow();
    }
  }
}

void TNodPropGridPref::HtmlPage(THTMLBuffer& page) {
  // The post must be handled before Clear, because it is read from the same buffer the page is
  // then written into. The editor below therefore shows the new values.
  HandlePost(page);
  page.Clear();
  page.LabelsRight = true;
  page.SetCompact();
  page.BeginForm(NodClassLabel(Class()), IconID(), false, true, ActionBit(kActionEnable), page.Arg,
                 this);
  page.BeginFullHeightFormTable(100, 24);
  WriteEditor(page, false);
  page.EndFullHeightTable();
}

void RegisterWebControlsClasses() { RegisterNodClass(TNodPropGridPref::StaticClass()); }

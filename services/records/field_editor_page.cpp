// The structure editor of a record table on its owner's page (section 16):
// changes go to the working copy and reach the table when confirmed.
#include <algorithm>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/vod_record.h"
#include "resources/ress_base.h"
#include "services/codes/vum_editor.h"
#include "services/records/field_editor.h"
#include "services/records/record_table.h"
#include "services/records/records_texts.h"
#include "services/records/vca_fields_edit_grid.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int kSecOwnerStructure = 14;
constexpr int32_t kGridWidth = 650;
// One below kVCANameMax, so a typed name is cut to 18 bytes before it reaches the working copy.
constexpr size_t kNameMax = 18;
// What the panel's field keys edit (their second number).
constexpr uint16_t kEditName = 1;
constexpr uint16_t kEditKind = 2;
constexpr uint16_t kEditUnit = 3;
constexpr uint16_t kEditCaption = 5;
constexpr uint16_t kEditFormat = 7;
constexpr uint16_t kEditCommonUnit = 8;
// The unit editor's owner for the common parts (fields are numbered 4..103).
constexpr int32_t kCommonUnitOwner = 1000;
constexpr uint32_t kTextCommonSettings = 147400;  // "Paramètres communs"
// The kinds a user may pick: Boolean, Byte, Integer, Double, Str31,
// Str255, Date, VDate and DateTime.
constexpr uint16_t kEditorKinds = (1u << kVCAKindBoolean) | (1u << kVCAKindByte) |
                                  (1u << kVCAKindInteger) | (1u << kVCAKindDouble) |
                                  (1u << kVCAKindStr31) | (1u << kVCAKindStr255) |
                                  (1u << kVCAKindDate) | (1u << kVCAKindVDate) |
                                  (1u << kVCAKindDateTime);

// Bit k of allowed offers kind k. A kind whose bit is clear gets no option, so when the field
// already has such a kind no option is marked selected.
void HtmlKindSelect(THTMLBuffer& page, const std::string& key, uint16_t allowed, uint8_t kind,
                    bool editable) {
  if (!editable) {
    page.WriteText(KindName(kind));
    return;
  }
  // Changing the choice submits the form at once, so the new kind arrives in the next post without
  // a button press.
  page.WriteMarkup("<select name=\"" + HtmlAttrEscapeRaw(key) +
                   "\" size=\"1\" onchange=\"this.form.submit();\">");
  for (uint8_t k = 0; k < kVCAKindCount; ++k) {
    if ((allowed & (1u << k)) == 0) continue;
    page.WriteMarkup("<option value=\"" + IntToText(k) + "\"" + (k == kind ? " selected" : "") +
                     ">");
    page.WriteText(KindName(k));
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select>");
}

void TextInput(THTMLBuffer& page, const std::string& key, std::string_view text, bool editable) {
  if (!editable) {
    page.WriteText(text);
    return;
  }
  page.WriteMarkup("<input type=\"text\" size=\"40\" name=\"" + HtmlAttrEscapeRaw(key) +
                   "\" value=\"" + HtmlAttrEscapeRaw(text) +
                   "\" onchange=\"this.form.submit();\">");
}

}  // namespace

// Applies one posted field key to the working copy and returns true when the copy changed. The
// common block changes the new-field unit and passes the part on to the user fields; the other
// keys act on the selected field alone. ApplyEditorPost calls this for the field keys it finds,
// after the moves and removals.
bool TNodVCA::ApplyEditorField(THTMLBuffer& page, int selected, uint16_t part, uint16_t what,
                               std::string_view value, uint8_t& cascade) {
  if (what == kEditCommonUnit) {
    // A zero mask means no part is common, and parts outside 1 to 7 have no mask byte. Both are
    // refused before a working copy is opened.
    if (common_unit_mask_ == 0 || part < 1 || part > 7) return false;
    OpenWorkingCopy();
    TVCAFieldsEdite& e = *edit_;
    // Only a part the fields share is edited here.
    const bool common = (part == 1 && (common_unit_mask_ & 0xFF)) ||
                        (part == 2 && (common_unit_mask_ & 0xFF00)) ||
                        (part == 3 && (common_unit_mask_ & 0xFF000000)) ||
                        (part >= 4 && (common_unit_mask_ & 0xFF0000));
    // With mask 0x000000FF, for example, part 1 (kind) goes on and part 4 (unit key) stops here.
    if (!common) return false;
    VumSetOwner(page, kCommonUnitOwner);
    // The posted part is worked into the whole new-field code first. SetCommonUnit then takes that
    // single part from the result, so a field keeps its own values for the other parts.
    const int32_t code =
        VumApplyPostedField(page, static_cast<int32_t>(e.NewUnit), value, part, cascade);
    return e.SetCommonUnit(part, static_cast<uint32_t>(code));
  }
  // Unknown keys leave before OpenWorkingCopy, so a post with unrelated pairs does not open a copy
  // from here.
  if (what != kEditName && what != kEditKind && what != kEditUnit && what != kEditCaption &&
      what != kEditFormat)
    return false;
  OpenWorkingCopy();
  TVCAFieldsEdite& e = *edit_;
  // The bound is the working copy's count, not the confirmed table's, because the same post may
  // just have added or removed a field. The fixed fields 1 to 3 are refused here for the whole
  // panel.
  if (selected <= kVCAFixedFields || selected > e.Table.Count) return false;
  TVCAField& f = e.Table.Field(selected);
  switch (what) {
    case kEditName: {
      // A structure that is not editable locks the names; kind, unit, caption and format can still
      // be changed.
      if (!editable_) return false;
      // Cleaning and cutting come before the comparison, so the comparison sees the name as it
      // would be stored.
      const std::string name = CleanNodName(value).substr(0, kNameMax);
      // The same name in other letters' case replaces it.
      if (!name.empty() && StrSameText(name, f.Name) && name != f.Name) {
        f.Name = name;
        e.Changed = 1;
        return true;
      }
      return e.SetName(selected, name);
    }
    case kEditKind:
      return e.SetKind(selected, TextToIntLoose(value));
    case kEditUnit: {
      // A unit part the field locks (its option bits 0 to 3) stays.
      // A part all fields share is changed only in the common block.
      const bool open =
          (part == 1 && (f.Options & 1) && (common_unit_mask_ & 0xFF) == 0) ||
          (part == 2 && (f.Options & 2) && (common_unit_mask_ & 0xFF00) == 0) ||
          (part == 3 && (f.Options & 8) && (common_unit_mask_ & 0xFF000000) == 0) ||
          (part >= 4 && (f.Options & 4) && (common_unit_mask_ & 0xFF0000) == 0);
      // Material is option bit 3 and the unit key bit 2, so the option order differs from the part
      // numbers. With Options 15 and mask 0x000000FF, part 1 is closed here and parts 2 to 7 are
      // open.
      if (!open) return false;
      VumSetOwner(page, selected);
      const int32_t code =
          VumApplyPostedField(page, static_cast<int32_t>(f.Unit), value, part, cascade);
      // An unchanged code leaves Changed alone, so posting the panel back as it was does not mark
      // the copy as edited.
      if (static_cast<uint32_t>(code) == f.Unit) return false;
      f.Unit = static_cast<uint32_t>(code);
      e.Changed = 1;
      return true;
    }
    case kEditCaption:
      return e.SetCaption(selected, value);
    case kEditFormat: {
      if (value == f.FormatValue) return false;
      // The path is resolved and the node's own full path is stored, not the typed text. An empty
      // or unresolved path clears the value and sets the kind to 0, so the two fields stay in
      // step.
      TNod* target = value.empty() ? nullptr : FindByPath(value);
      f.FormatValue = target != nullptr ? target->FullPath() : std::string();
      f.FormatKind = target != nullptr ? 1 : 0;
      e.Changed = 1;
      return true;
    }
    default:
      return false;
  }
}

// A field number in the query wins over the one kept in the session, and 0 stands for no
// selection. The range is not checked here; ApplyEditorField and HtmlEditorSection check it
// against the table they use.
int TNodVCA::SelectedField(const THTMLBuffer& page) const {
  if (page.HasQueryParam(kVCASelectedField)) return page.GetQueryParamInt(kVCASelectedField);
  return page.GetSessVarInt(kVCASelectedField, 0);
}

// Reads the posted pairs in several passes: the owner's extra settings, then the move, remove and
// duplicate buttons, then the field values. Reading runs to the end of the pairs, so a pass needs
// Seek(0) before it. The selection that results goes to the session, where HtmlEditorSection finds
// it.
void TNodVCA::ApplyEditorPost(THTMLBuffer& page) {
  std::string name, value;
  // The owner's block first: once it changed the working copy, the field
  // numbers the rest of the page posted may no longer hold.
  page.Seek(0);
  while (page.NextPair(name, value)) {
    uint16_t part = 0, what = 0;
    if (ParseFieldKey(name, part, what)) HandleExtraPost(page, part, what, value);
  }
  page.Seek(0);
  // Leaves before the selection is read or stored, so the session keeps the earlier one.
  if (ExtraPostHolds()) return;
  int selected = SelectedField(page);
  // In this order, whatever the order they came in.
  for (const char* key : {"UP", "DW", "ANNULER", "DUPLIQUER"}) {
    // The inner loop has used up the pairs for the previous key, so the search for the next key
    // starts over.
    page.Seek(0);
    while (page.NextPair(name, value)) {
      if (name != key) continue;
      OpenWorkingCopy();
      // The button's value is the number of the field it acts on. The edit call rewrites index to
      // the place where the field ends up: MoveUp on 6 gives 5, and the selection follows it.
      int index = TextToIntLoose(value);
      bool done = false;
      if (name == "UP") done = edit_->MoveUp(index);
      if (name == "DW") done = edit_->MoveDown(index);
      // Without editable_ the short circuit skips the call, so fields can still be moved but not
      // removed or duplicated.
      if (name == "ANNULER") done = editable_ && edit_->Remove(index);
      if (name == "DUPLIQUER") done = editable_ && edit_->Duplicate(index);
      if (done) selected = index;
    }
  }
  page.Seek(0);
  // The common block and the panel each run their own unit editor.
  uint8_t cascade = 0, common_cascade = 0;
  while (page.NextPair(name, value)) {
    uint16_t part = 0, what = 0;
    if (!ParseFieldKey(name, part, what)) continue;
    // selected already includes the moves above, so the values land on the field's new number.
    ApplyEditorField(page, selected, part, what, value,
                     what == kEditCommonUnit ? common_cascade : cascade);
  }
  page.Seek(0);
  page.SetSessVarInt(kVCASelectedField, selected);
}

// Draws the side panel for one user field and nothing for 0, a fixed field or a number above the
// count. The keys written here are the ones ApplyEditorField reads back, so the two must change
// together.
void TNodVCA::HtmlEditorPanel(THTMLBuffer& page, const TVCAFieldTable& table, int selected) {
  if (selected <= kVCAFixedFields || selected > table.Count) return;
  const TVCAField& f = table.Field(selected);
  page.WriteMarkup("<table class=\"VCAEditPanel\" border=\"0\" cellpadding=\"2\">");
  page.WriteSectionRow(Lang(series_wording_ ? kTextVCASeriesParams : kTextVCADataParams) + ": " +
                       f.Name);
  page.WriteTextRow(GetLangText(kTextVCAFieldId), THMLGridVCAFields::NumberText(selected));
  page.BeginLabelRow(GetLangText(kTextVCAFieldName), 0);
  // The name becomes plain text when the structure is not editable, matching the refusal in
  // ApplyEditorField. The caption below stays an input in both cases.
  TextInput(page, FieldKey(0, kEditName), f.Name, editable_);
  page.EndLabelRow();
  page.BeginLabelRow(GetLangText(kTextVCAFieldCaption), 0);
  TextInput(page, FieldKey(0, kEditCaption), f.Caption, true);
  page.EndLabelRow();
  page.BeginLabelRow(GetLangText(kTextVCAFieldFormat), 0);
  HtmlKindSelect(page, FieldKey(0, kEditKind), kEditorKinds, f.Kind, true);
  page.EndLabelRow();
  page.WriteMarkup("<tr><td colspan=\"2\">");
  // A part all fields share is edited above the grid, not here.
  VumEditable parts;
  // These four conditions repeat the test for kEditUnit in ApplyEditorField. If they drift apart,
  // the panel offers a part whose posted value is then dropped.
  parts.kind = (f.Options & 1) != 0 && (common_unit_mask_ & 0xFF) == 0;
  parts.function = (f.Options & 2) != 0 && (common_unit_mask_ & 0xFF00) == 0;
  parts.unit = (f.Options & 4) != 0 && (common_unit_mask_ & 0xFF0000) == 0;
  parts.material = (f.Options & 8) != 0 && (common_unit_mask_ & 0xFF000000) == 0;
  VumEditor(page, selected, static_cast<int32_t>(f.Unit), kEditUnit, parts, true, false);
  page.WriteMarkup("</td></tr></table>");
}

// Draws the whole editor: buttons, common unit block, extra settings, grid and side panel. They
// read the working copy once there is one and the confirmed table until then, so a first visit
// opens no copy.
void TNodVCA::HtmlEditorSection(THTMLBuffer& page) {
  if (page.UserLevel < 3 || owner_ == nullptr) return;
  if (edit_cancelled_) {
    // Saved or dropped: back to the structure, once.
    edit_cancelled_ = false;
    page.WriteRedirect(owner_, kSecOwnerStructure, {});
    return;
  }
  int selected = SelectedField(page);
  const TVCAFieldTable& table = edit_ ? edit_->Table : table_;
  // A selection that no longer fits falls back to field 4, or to 0 when there are only fixed
  // fields, and HtmlEditorPanel then draws nothing.
  if (selected <= kVCAFixedFields || selected > table.Count)
    selected = table.Count > kVCAFixedFields ? kVCAFixedFields + 1 : 0;
  // Stored again after the correction, so the next post applies to the field that is shown.
  page.SetSessVarInt(kVCASelectedField, selected);

  page.WriteSectionRow(Lang(kTextVCAEditStructure) + ": " + owner_->GetCaption());
  page.WriteMarkup("<tr><td colspan=\"2\">");
  page.BeginButtonBar();
  if (editable_ && table.Count < most_fields_) {
    page.WriteSubmitButtonStr(4, Lang(series_wording_ ? kTextVCAAddSeries : kTextVCAAddData), {},
                              0, 0);
  }
  page.WriteSubmitButtonStr(5, Lang(kTextVCACancelChanges), {}, 0, 0);
  const std::string question =
      Lang(kTextVCAConfirmChanges) + " ?\n" + Lang(kTextVCAConfirmWarning) + ", " +
      Lang(series_wording_ ? kTextVCAConfirmHintSeries : kTextVCAConfirmHintData);
  page.WriteSubmitButtonStr(6, Lang(send_ ? kTextVCASaveAndSend : kTextVCASaveChanges), question,
                            0, 0);
  page.EndButtonBar();
  // The common parts are read from field 4, so without a user field there is nothing to show.
  if (table.Count > kVCAFixedFields && common_unit_mask_ != 0) {
    VumEditable shown;
    shown.kind = (common_unit_mask_ & 0xFF) != 0;
    shown.function = (common_unit_mask_ & 0xFF00) != 0;
    shown.unit = (common_unit_mask_ & 0xFF0000) != 0;
    shown.material = (common_unit_mask_ & 0xFF000000) != 0;
    // An open copy keeps the common code in NewUnit, where SetCommonUnit changes it. Without a
    // copy the code is worked out from the table, with the masked parts taken from field 4.
    const uint32_t code =
        edit_ ? edit_->NewUnit : VCACommonUnit(table, new_field_unit_, common_unit_mask_);
    page.WriteSectionRow(Lang(kTextCommonSettings));
    page.WriteMarkup("<tr><td colspan=\"2\">");
    // The owner number must be the one ApplyEditorField gives to VumSetOwner when it reads this
    // block back.
    VumEditor(page, kCommonUnitOwner, static_cast<int32_t>(code), kEditCommonUnit, VumEditable{},
              false, false, shown);
    page.WriteMarkup("</td></tr>");
  }
  HtmlExtraSettings(page);
  page.WriteMarkup("<tr><td colspan=\"2\"><table border=\"0\"><tr><td valign=\"top\" style=\"width:" +
                   IntToText(kGridWidth) + "px\">");
  // Freed with the page's controls.
  auto* grid = new THMLGridVCAFieldsEdite(&page, owner_, table, least_fields_, most_fields_,
                                          selected, series_wording_, editable_);
  grid->Prepare();
  grid->Render();
  page.WriteMarkup("</td><td valign=\"top\">");
  HtmlEditorPanel(page, table, selected);
  page.WriteMarkup("</td></tr></table></td></tr>");
}

// The pages and exports of a record table: its own node page (the record
// list, clearing, the CSV export) and the parts of its owner's page.
#include <algorithm>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_base.h"
#include "services/codes/id_code.h"
#include "services/records/cell_align.h"
#include "services/records/field_catalogue.h"
#include "services/records/field_editor.h"
#include "services/records/periods.h"
#include "services/records/record_table.h"
#include "services/records/records_texts.h"
#include "services/records/vca_fields_edit_grid.h"
#include "services/records/vca_fields_report.h"
#include "services/records/vca_text.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// Command numbers have meaning only within one handler. HtmlPage reads 1 and 2 as clear and CSV
// export, while HandleFormPost reads 1 as structure import and 2 as structure clear, so the
// repeated values do not collide.
constexpr uint8_t kCmdClearRecords = 1;
constexpr uint8_t kCmdExportCsv = 2;
constexpr uint8_t kCmdClearStructure = 2;  // the owner's structure section
constexpr uint8_t kCmdExportStructure = 3;
constexpr uint8_t kCmdImportStructure = 1;  // the upload form's button
// The structure editor's buttons.
constexpr uint8_t kCmdAddField = 4;
constexpr uint8_t kCmdCancelEdit = 5;
constexpr uint8_t kCmdConfirmEdit = 6;
// Sections of the owner's page.
constexpr int kSecSummary = 10;
constexpr int kSecStructure = 14;
constexpr int kSecFieldReport = 15;
// HtmlToolButtons opens this section with the literal 16, so the two must change together.
constexpr int kSecEditor = 16;
constexpr int kSecModel = 1038;
// Bounds both the choices HtmlModelSection lists and the number ApplyModelPost accepts.
constexpr int32_t kModelLast = 21;  // the PT classes offered as models
constexpr int kSecStructureExport = 28;
constexpr int kSecStructureImport = 29;
// A table whose owner has this class shows no period rows in its settings section.
constexpr int32_t kClassIdScriptVCA = 335;  // records through its own script
constexpr int32_t kImportFrameWidth = 600;
// The periods offered for periodic records: ten seconds to the longest; an
// offset to the clock only from two hours on.
constexpr int kPeriodLeast = 4;
// These are period indexes, not seconds. The offset row tests for an index above kPeriodOneHour,
// so it first appears at index 14.
constexpr int kPeriodGreatest = 21;
constexpr int kPeriodOneHour = 13;
constexpr uint32_t kPicEditButton = 3533445;  // the pencil of the resource pages' editors
// 262,144 bytes. Both import paths test it before parsing, and a larger file is dropped without a
// message.
constexpr uint32_t kImportMax = 256 * 1024;
// Limits the HTML list only; the CSV export is bounded by kOutputMax alone.
constexpr int kRowsMax = 1000;
// Tested before each row is written, so the output may pass it by one row. It is compared with the
// whole buffer, headings included.
constexpr uint32_t kOutputMax = 1000000;
constexpr std::string_view kReceivedColour = "#AAFFAA";
// Notation, the same in every language.
constexpr std::string_view kCsvSuffix = " (csv)";
constexpr std::string_view kGmtSuffix = " (GMT)";

// The quality byte comes straight from a stored record, so every value above 2 falls into the last
// case and still gets a text.
std::string_view QualityText(uint8_t quality) {
  switch (quality) {
    case 0:
      return GetLangText(kTextVCAQualityNormal);
    case 1:
      return GetLangText(kTextVCAQualityUnsure);
    case 2:
      return GetLangText(kTextVCAQualityPassing);
    default:
      return GetLangText(kTextVCAQualityBad);
  }
}

// "Date (GMT)", the first column of the list and of the export.
std::string DateColumnText() {
  return Lang(kTextVCADate) + std::string(kGmtSuffix);
}

// Numbers and dates line up on the right; text kinds and kinds not listed here stay on the left.
bool RightAligned(uint8_t kind) {
  switch (kind) {
    case kVCAKindByte:
    case kVCAKindInteger:
    case kVCAKindDouble:
    case kVCAKindDate:
    case kVCAKindVDate:
    case kVCAKindDateTime:
      return true;
    default:
      return false;
  }
}

using page_access::IsGenuinePost;
using page_access::MayChange;

// A table without an owner is named by its own caption, so callers need no null test.
std::string OwnerCaption(const TNodVCA& vca) {
  return vca.Owner() != nullptr ? vca.Owner()->GetCaption() : vca.GetCaption();
}

}  // namespace

// ---------------------------------------------------------------------------
// CSV export

void TNodVCA::ExportCsv(TBuffer& out) {
  // Writes one heading line, then one line per record from newest to oldest. Each column, the last
  // one too, ends with a semicolon, and each line ends with a lone carriage return, which is what
  // the tests count.
  const TVCAFieldTable& table = table_;
  std::string line =
      DateColumnText() + ";" + Lang(kTextVCAType) + ";" + Lang(kTextVCAQuality) + ";";
  // Only the user fields are labelled here; the fixed fields already have their headings in the
  // text above.
  for (int n = kVCAFixedFields + 1; n <= table.Count; ++n) line += VCAFieldLabel(table, n) + ";";
  line += '\r';
  out.AppendStr(line);
  // The heading line is already out at this point, so a table whose header cannot be set up still
  // exports its column names.
  if (!EnsureHeader()) return;
  TVCARing ring = Ring();
  const TVCALayout layout = VCAComputeLayout(table);
  // Slot 0 marks the end of the walk, both for an empty ring and after the oldest record.
  for (uint32_t slot = ring.Newest(); slot != 0 && out.Count() <= kOutputMax;
       slot = ring.Older(slot)) {
    const uint8_t* record = ring.RecordAddress(slot);
    // The record begins with its time, so that is read without an offset. Type and quality are
    // single bytes found through the layout.
    line = FormatSecs(VCAReadInt(record), 2) + ";" + IntToText(record[layout.Offsets[1]]) + ";" +
           std::string(QualityText(record[layout.Offsets[2]])) + ";";
    for (int n = kVCAFixedFields + 1; n <= table.Count; ++n) {
      // Fields are numbered from 1 and offsets from 0: field 5 is read at Offsets[4]. The field's
      // kind decides how its bytes are turned into text.
      line += FieldText(record + layout.Offsets[size_t(n - 1)], table.Field(n).Kind) + ";";
    }
    line += '\r';
    out.AppendStr(line);
  }
}

// ---------------------------------------------------------------------------
// The node's page

void TNodVCA::HtmlRecordTable(THTMLBuffer& page) {
  // Draws headings, rows and a filler row straight into the page. The columns follow the same
  // order as in ExportCsv, with a status column in front while the table sends.
  const TVCAFieldTable& table = table_;
  page.WriteMarkup("<table class=\"Grid\" cellspacing=\"0\" width=\"100%\"><tr>");
  // This heading cell and the status cell of each row depend on the same flag; changing one alone
  // would shift every column.
  if (send_) page.WriteMarkup("<th width=\"25\"></th>");
  page.WriteMarkup("<th width=\"120\">");
  page.WriteText(DateColumnText());
  page.WriteMarkup("</th><th width=\"25\">");
  page.WriteText(GetLangText(kTextVCAType));
  page.WriteMarkup("</th><th width=\"25\">");
  page.WriteText(GetLangText(kTextVCAQuality));
  page.WriteMarkup("</th>");
  for (int n = kVCAFixedFields + 1; n <= table.Count; ++n) {
    page.WriteMarkup("<th>");
    page.WriteText(VCAFieldLabel(table, n));
    page.WriteMarkup("</th>");
  }
  page.WriteMarkup("</tr>");
  // Without a header the table still appears, with its headings and no records.
  if (EnsureHeader()) {
    TVCARing ring = Ring();
    const TVCALayout layout = VCAComputeLayout(table);
    // Read once before the loop, so that all rows are judged against the same acknowledged time.
    const int32_t acked = ring.AckTime();
    int rows = 0;
    // Three things end the list: no older slot, 1000 rows, or a page already larger than
    // kOutputMax.
    for (uint32_t slot = ring.Newest(); slot != 0 && rows < kRowsMax && page.Count() <= kOutputMax;
         slot = ring.Older(slot), ++rows) {
      const uint8_t* record = ring.RecordAddress(slot);
      const int32_t time = VCAReadInt(record);
      page.WriteMarkup("<tr class=\"VCARow\">");
      if (send_) {
        // A record stamped exactly at the acknowledged time counts as received. With acked at
        // 5000, time 5000 gets the coloured cell and 5001 is still waiting.
        const bool waiting = time > acked;
        page.WriteMarkup(
            waiting ? "<td>" : "<td style=\"background:" + std::string(kReceivedColour) + "\">");
        page.WriteText(GetLangText(waiting ? kTextVCAWaitingSend : kTextVCAReceived));
        page.WriteMarkup("</td>");
      }
      page.WriteAlignedTextCell(FormatSecs(time, 2), 0, false);
      page.WriteAlignedTextCell(IntToText(record[layout.Offsets[1]]), 0, false);
      page.WriteAlignedTextCell(QualityText(record[layout.Offsets[2]]), 0, false);
      for (int n = kVCAFixedFields + 1; n <= table.Count; ++n) {
        const uint8_t kind = table.Field(n).Kind;
        page.WriteAlignedTextCell(FieldText(record + layout.Offsets[size_t(n - 1)], kind),
                                  RightAligned(kind) ? kAlignRight : kAlignLeft, false);
      }
      page.WriteMarkup("</tr>");
    }
  }
  // The last row takes up the remaining height so that the record rows are not stretched; the
  // large colspan covers whatever number of columns the table has.
  page.WriteMarkup("<tr style=\"height:100%\"><td colspan=\"999\"></td></tr></table>");
}

// Handles the two commands of this page and then draws it. The CSV export replaces the whole
// answer and returns early, while clearing falls through to the normal page.
void TNodVCA::HtmlPage(THTMLBuffer& page) {
  EnsureHeader();
  // Taken before page.Clear(), because the posted form stands in the same buffer the answer is
  // written to. Anything but a valid post gives command 0.
  const uint8_t cmd = page.Method == kHttpPost && page.PostValid ? page.LastCommand() : uint8_t{0};
  // Exporting changes nothing, so the view level is enough and no genuine-post test is made. A
  // user below that level simply gets the normal page.
  if (cmd == kCmdExportCsv && int(page.UserLevel) >= int(ViewLevel())) {
    // The display name without its last four characters names the file.
    std::string name = GetCaption();
    // A caption of 12 characters keeps its first 8. One of four characters or fewer gives an empty
    // name, and the size test keeps the subtraction from wrapping round.
    name = name.substr(0, name.size() > 4 ? name.size() - 4 : 0);
    page.Clear();
    // Raw mode encloses the CSV text, and the return after it keeps form markup out of the
    // download.
    page.BeginRaw();
    page.SetDownloadName(kContentTextPlain, name, true, "csv");
    ExportCsv(page);
    page.EndRaw();
    return;
  }
  const bool may_edit = MayChange(page, *this);
  // Clearing needs both the right to change and a genuine post. It runs before anything is drawn,
  // so the counts and the list below are read after it.
  if (cmd == kCmdClearRecords && may_edit && IsGenuinePost(page)) ClearRecords();

  page.Clear();
  page.BeginForm(Lang(kTextVCAFlowRecords) + ": " + OwnerCaption(*this), IconID(), true, true, 0,
                 page.Arg, this);
  page.WriteSectionRow(GetLangText(kTextVCAFlowRecords));
  page.WriteTextRow(Lang(kTextVCARecordsInMemory) + ":", CardinalToText(RecordsInMemory()));
  page.WriteTextRow(GetLangText(kTextVCARecordsTotal), IntToText(top_count_));
  page.BeginButtonBar();
  // The same flag guards the command above, so the button is offered only to users whose post
  // could pass that test. The export button is shown regardless.
  if (may_edit) {
    page.WriteSubmitButtonStr(kCmdClearRecords, GetLangText(kTextVCAClearRecords),
                              GetLangText(kTextVCAClearRecordsAsk), 0, 0);
  }
  page.WriteSubmitButtonStr(kCmdExportCsv, Lang(kTextVCAExport) + std::string(kCsvSuffix),
                            GetLangText(kTextVCAExportAsk), 0, 0);
  page.EndButtonBar();
  HtmlRecordTable(page);
}

// ---------------------------------------------------------------------------
// The owner's page

namespace {

// The period choice of a period property: "---" (none) then the periods
// least..greatest, the current one selected.
void HtmlPeriodSelect(THTMLBuffer& page, TNod* property, int least, int greatest, bool edit) {
  // A missing property leaves the cell empty instead of failing.
  if (property == nullptr) return;
  // Clamped first, so that both the plain text and the comparisons below work on a valid index.
  const int current = PeriodIndexClamp(property->AsLong());
  if (!edit) {
    page.WriteText(PeriodText(current));
    return;
  }
  // The control is named after the property's full path, escaped because it stands inside an
  // attribute. Value 0 is the "no period" choice.
  page.WriteMarkup("<select name=\"" + HtmlAttrEscapeRaw(property->FullPath()) +
                   "\" size=\"1\"><option value=\"0\"" + (current == 0 ? " selected" : "") +
                   ">---</option>");
  const auto option = [&](int n) {
    page.WriteMarkup("<option value=\"" + IntToText(n) + "\"" + (n == current ? " selected" : "") +
                     ">");
    page.WriteText(PeriodText(n));
    page.WriteMarkup("</option>");
  };
  // A period outside the offered ones stays listed, so that saving the page
  // does not change it behind the user's back.
  if (current != 0 && current < least) option(current);
  // Starts at 1 at the least, since 0 is already listed as "---". With least 4, greatest 21 and a
  // current period of 2, the list reads ---, 2, 4 to 21; a current period above 21 would come
  // last, so the order stays ascending.
  for (int n = std::max(least, 1); n <= greatest; ++n) option(n);
  if (current > greatest) option(current);
  page.WriteMarkup("</select>");
}

}  // namespace

// Level 3 is the floor, and a higher edit level raises it: with an edit level of 1 a user needs 3,
// with 4 a user needs 4. The page's CanEdit must hold as well.
bool TNodVCA::SettingsEditable(const THTMLBuffer& page) const {
  return page.CanEdit && int(page.UserLevel) >= std::max(3, int(EditLevel()));
}

// The period row on its own, with the range chosen by the caller. The hint appears only while no
// period is set.
void TNodVCA::HtmlPeriodRow(THTMLBuffer& page, int least, int greatest, std::string_view hint,
                            bool edit) {
  // A caption number of 0 means that no special caption was given, so the general one is used.
  page.BeginLabelRow(GetLangText(periodic_caption_ != 0 ? periodic_caption_ : kTextVCAPeriodicRecord), 0);
  HtmlPeriodSelect(page, PropertyNode(kVCAPropTopPeriod), least, greatest, edit);
  if (top_period_ == 0 && !hint.empty()) {
    page.WriteMarkup("<br>");
    page.WriteText(hint);
  }
  page.EndLabelRow();
}

void TNodVCA::HtmlSettingsSection(THTMLBuffer& page, bool show_periods) {
  // The rows edit this table's own properties.
  TNod* const saved_node = page.PageNode;
  // The page node is swapped before the edit right is worked out and put back on the last line. An
  // early return added in between would leave the page pointing at this table.
  page.PageNode = this;
  const bool edit = SettingsEditable(page);
  if (send_) page.WriteTextRow(GetLangText(kTextVCAFlowVci), IntToVciCode(vci_));
  page.WriteTextRow(GetLangText(kTextVCAFlowClass), PTClassText(class_));
  if (!auto_record_text_.empty()) {
    page.WriteTextRow(GetLangText(auto_caption_ != 0 ? auto_caption_ : kTextVCAAutoRecord), auto_record_text_);
  }
  if (show_periods) {
    page.BeginLabelRow(GetLangText(periodic_caption_ != 0 ? periodic_caption_ : kTextVCAPeriodicRecord), 0);
    HtmlPeriodSelect(page, PropertyNode(kVCAPropTopPeriod), kPeriodLeast, kPeriodGreatest, edit);
    page.EndLabelRow();
    // The clock rows build on each other: any period brings the GMT choice, and only an index
    // above kPeriodOneHour adds the offset.
    if (top_period_ != 0) {
      page.BeginLabelRow("  " + Lang(kTextVCAClockGmt), 0);
      page.WriteNodValue(PropertyNode(kVCAPropTopGMT), edit, 0);
      page.EndLabelRow();
    }
    if (top_period_ > kPeriodOneHour) {
      page.BeginLabelRow("  " + Lang(kTextVCAClockOffset), 0);
      page.WriteNodValue(PropertyNode(kVCAPropTopOffset), edit, 10);
      page.EndLabelRow();
    }
  }
  page.BeginLabelRow(GetLangText(kTextVCARecordsMax), 0);
  page.WriteNodValue(PropertyNode(kVCAPropRecMax), edit, 10);
  // Shows the storage size beside the maximum that the user is about to change.
  page.WriteText(" (" + SizeToKoText(BlobSize()) + ")");
  page.EndLabelRow();
  page.BeginLabelRow(GetLangText(kTextVCANotPersist), 0);
  page.WriteNodValue(PropertyNode(kVCAPropNotPersist), edit, 0);
  page.EndLabelRow();
  page.PageNode = saved_node;
}

// Draws the section the owner's page asks for by number; a number not listed here writes nothing.
void TNodVCA::HtmlResourceSection(THTMLBuffer& page, int section) {
  switch (section) {
    case kSecSummary:
      page.WriteSectionRow(GetLangText(kTextVCAFlowRecords));
      page.WriteTextRow(GetLangText(kTextVCARecordsInMemory), CardinalToText(RecordsInMemory()));
      page.WriteTextRow(GetLangText(kTextVCARecordsTotal), IntToText(top_count_));
      // Both times are 0 until a period has been worked out, and then the whole block of dates is
      // left out.
      if (period_.Start != 0 || period_.NextStart != 0) {
        page.WriteSectionRow(Lang(kTextVCALocalDates) + " (" + Lang(kTextVCAClock) + ": " +
                             FormatSecs(LocalNow(), 2) + ")");
        // The period's times are kept in UTC and converted for display only, to match the local
        // clock shown in the heading.
        page.WriteTextRow(GetLangText(kTextVCALastRecord),
                          FormatSecs(UTCToLocal(period_.Start), 2));
        page.WriteTextRow(GetLangText(kTextVCANextRecord),
                          FormatSecs(UTCToLocal(period_.NextStart), 2));
      }
      return;
    case kSecStructure:
      if (page.UserLevel < 3) return;
      // Periods are shown for a table without an owner and for every owner class except
      // kClassIdScriptVCA.
      HtmlSettingsSection(page, owner_ == nullptr || owner_->ClassID() != kClassIdScriptVCA);
      page.WriteSectionRow(Lang(kTextVCAFlowStructure) + " (" + IntToText(UserFieldCount()) + " " +
                           Lang(kTextVCAChannels) + ")");
      // The same two conditions guard kCmdClearStructure in HandleFormPost, so the button shows
      // only where the command can work.
      if (editable_ && !send_) {
        page.WriteButtonRow(GetLangText(kTextVCAClearStructure), GetLangText(kTextVCAClear), 0,
                            kCmdClearStructure);
      }
      page.WriteButtonRow(GetLangText(kTextVCAExportStructure), GetLangText(kTextVCAExport), 0,
                          kCmdExportStructure);
      // The upload form is loaded in a frame from the owner's own section, so it cannot be offered
      // without an owner.
      if (editable_ && owner_ != nullptr) {
        page.BeginLabelRow(GetLangText(kTextVCAImportStructure), 0);
        page.WriteNodFrame(owner_, kSecStructureImport, kImportFrameWidth, {}, 0);
        page.EndLabelRow();
      }
      return;
    case kSecFieldReport:
      if (page.UserLevel < 3) return;
      HtmlFieldReport(page);
      return;
    case kSecEditor:
      HtmlEditorSection(page);
      return;
    case kSecModel:
      HtmlModelSection(page);
      return;
    case kSecStructureExport:
      WriteStructureDownload(page);
      return;
    case kSecStructureImport:
      // Alone in the owner's frame: the upload form. It posts to this
      // section in the whole window, which then shows the structure again.
      if (!editable_ || owner_ == nullptr || !MayChange(page, *this)) return;
      if (page.Method == kHttpPost) {
        std::string name;
        // The upload has to be taken out before page.Clear(), which empties the buffer for the
        // answer.
        std::unique_ptr<TBuffer> file = page.ExtractUpload(name);
        if (file != nullptr && IsGenuinePost(page) && file->Count() <= kImportMax) {
          ImportFieldsText(
              std::string_view(reinterpret_cast<const char*>(file->Data()), file->Count()));
        }
        // The redirect follows every post, whether or not the file was accepted, so a refused file
        // just leads back to the unchanged structure.
        page.Clear();
        page.WriteRedirect(owner_, kSecStructure, {});
        return;
      }
      page.Clear();
      page.WriteUploadForm(0, owner_, kSecStructureImport, {}, 400, true, kCmdImportStructure,
                           kTextVCAImport, 0, 0);
      page.EndPage();
      return;
    default:
      return;
  }
}

void TNodVCA::HtmlFieldReport(THTMLBuffer& page) {
  // Freed with the page's controls.
  auto* grid = new THMLGridVCAFieldsReport(&page, owner_, callback_, table_);
  grid->Prepare();
  // One cell across both columns, because the grid sits inside the two-column table of the
  // section.
  page.WriteMarkup("<tr><td colspan=\"2\">");
  grid->Render();
  page.WriteMarkup("</td></tr>");
}

// The choice of a model in its small window; once one is posted, the
// window's opener shows the field report of the new structure.
void TNodVCA::HtmlModelSection(THTMLBuffer& page) {
  // Needs an owner, since the address given to the opener is a section of the owner's page.
  if (owner_ == nullptr || page.UserLevel < 3) return;
  // The posted choice is not applied here; ApplyModelPost does that from the same field key. This
  // branch only writes the script that moves the opener on.
  if (page.Method == kHttpPost) {
    page.Clear();
    page.BeginPage({}, 0, false, 0);
    // The address stands inside a quoted script string, hence the escaping.
    page.AddScriptLine(1, "VUMO.H.setUrl(parent.document,'" +
                              JSEscape(page.NodURL(owner_, kSecFieldReport, {}), false) + "');");
    page.EndPage();
    return;
  }
  page.WriteSectionRow(Lang(kTextVCAModelChoice));
  page.BeginLabelRow(GetLangText(kTextVCAFlowModel), 0);
  // FieldKey(0, 1) must match the key ApplyModelPost looks for. Choosing an entry submits the form
  // at once, so there is no button.
  page.WriteMarkup("<select name=\"" + FieldKey(0, 1) +
                   "\" size=\"1\" onchange=\"this.form.submit();\"><option value=\"0\">---</option>");
  for (int32_t n = 1; n <= kModelLast; ++n) {
    if (PTClassText(n).empty()) continue;  // numbers no class uses
    page.WriteMarkup("<option value=\"" + IntToText(n) + "\"" + (n == class_ ? " selected" : "") +
                     ">");
    page.WriteText(PTClassText(n));
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select>");
  page.EndLabelRow();
}

// Returns true only when a new structure was applied. Each refusal comes before the first change,
// so the table and any open edit stay as they were.
bool TNodVCA::ApplyModelPost(THTMLBuffer& page) {
  std::string posted;
  if (!page.IsFieldKeyPosted(0, 1, posted)) return false;
  const int32_t model = TextToIntLoose(posted);
  // Drops the "---" entry, which posts 0, and numbers past the list such as 22.
  if (model < 1 || model > kModelLast) return false;
  TVCAFieldTable table;
  FieldCatalogue(model, table);
  // The count includes the fixed fields, so a count no higher than theirs means the model brings
  // no user fields. Applying it would leave an empty structure.
  if (table.Count <= kVCAFixedFields) return false;
  // A model's fields may be retagged whole: kind, function, unit, material.
  for (int n = kVCAFixedFields + 1; n <= table.Count; ++n) table.Field(n).Options |= 0xF;
  // The open working copy belongs to the old structure and is dropped first, so it cannot be
  // confirmed over the new one.
  edit_.reset();
  ApplyEditedTable(table);
  return true;
}

void TNodVCA::WriteStructureDownload(THTMLBuffer& page) {
  // The structure as a text file, with its header line.
  page.Clear();
  // Everything up to EndRaw is the file itself. VCAFieldsToText writes directly into the page,
  // which serves as its output buffer.
  page.BeginRaw();
  page.SetDownloadName(kContentTextPlain, "FLUX_" + OwnerCaption(*this), true, "Txt");
  VCAFieldsToText(&page, table_, true);
  page.EndRaw();
}

void TNodVCA::HtmlToolButtons(THTMLBuffer& page) {
  if (page.UserLevel < 3) return;
  // The node's id is part of the window name, so each table gets a window of its own.
  page.AddTitleWindowButton(IconID(), kTextVCASeeRecords, 1000, 700, "Frame_" + IntToText(NodId()), this,
                            0);
  // The structure is not offered for editing while the table sends, and the editor is a section of
  // the owner's page, so an owner is needed.
  if (!send_ && owner_ != nullptr) {
    page.AddTitleWindowButton(kPicEditButton, kTextVCAEditStructure, 1300, 680, "frSCH" + IntToText(NodId()),
                              owner_, 16);
  }
}

// Returns true only when the answer is already complete, which is the case for the structure
// download. Every other command returns false, whether it was carried out or refused.
bool TNodVCA::HandleFormPost(THTMLBuffer& page, int action, std::string_view value) {
  (void)value;
  // The owner's page applies posted commands with its fields locked
  // (CanEdit off): the level decides here.
  const bool level_ok = int(page.UserLevel) >= std::max(3, int(EditLevel()));
  switch (action) {
    case kCmdExportStructure:
      // An export changes nothing, so it needs level 3 and the view level but no genuine-post
      // test.
      if (int(page.UserLevel) < 3 || int(page.UserLevel) < int(ViewLevel())) return false;
      WriteStructureDownload(page);
      return true;
    case kCmdClearStructure:
      // Clearing is done by applying the table's present class again, so the class itself stays as
      // it is.
      if (level_ok && IsGenuinePost(page) && editable_ && !send_)
        ApplyClass(class_);
      return false;
    case kCmdImportStructure: {
      if (!MayChange(page, *this) || !IsGenuinePost(page) || !editable_) return false;
      std::string name;
      std::unique_ptr<TBuffer> file = page.ExtractUpload(name);
      // The same size limit as in the upload section, tested before the text is parsed.
      if (file != nullptr && file->Count() <= kImportMax) {
        const std::string_view text(reinterpret_cast<const char*>(file->Data()), file->Count());
        ImportFieldsText(text);
      }
      return false;
    }
    case kCmdAddField: {
      // ExtraPostHolds() blocks all three editor commands, so none of them touches the working
      // copy while it is true.
      if (!level_ok || ExtraPostHolds() || !IsGenuinePost(page) || !editable_) return false;
      // Must come before edit_ is used below, as the new field goes into the working copy and not
      // into the live table.
      OpenWorkingCopy();
      int selected = page.GetSessVarInt(kVCASelectedField, 0);
      // Add receives the selected position and may move it; the session keeps the new value only
      // if a field was really added.
      if (edit_->Add(selected)) page.SetSessVarInt(kVCASelectedField, selected);
      return false;
    }
    case kCmdCancelEdit:
      if (!level_ok || ExtraPostHolds() || !IsGenuinePost(page)) return false;
      DropWorkingCopy();
      edit_cancelled_ = true;
      return false;
    case kCmdConfirmEdit:
      if (!level_ok || ExtraPostHolds() || !IsGenuinePost(page)) return false;
      ConfirmWorkingCopy();
      // Set after confirming as well as after cancelling: despite its name, the flag marks that
      // the edit has ended either way.
      edit_cancelled_ = true;
      return false;
    default:
      return false;
  }
}

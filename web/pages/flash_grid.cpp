/*
 * Shows the files of a flash store as a grid with state, size, kind, date, export and delete
 * cells, and offers a row for choosing one of them. The kFilters table ties extensions to labels
 * and serves both the grid's filter and its kind column. Fill puts the file nodes in as untyped
 * rows, which CompareRows, GetCellText and WriteRow cast back through FileOf. The structure file
 * in use and the start application are looked up by name through Hard() and get no delete button.
 * Deletions are only posted from here, by small forms with a session token; nothing in this code
 * removes a file.
 */
#include "web/pages/flash_grid.h"

#include <cstdio>

#include "kernel/flash/flash_store.h"
#include "kernel/host/hard.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "web/pages/page_pictures.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

// The start application when the configuration store names none.
constexpr std::string_view kDefaultStartApp = "Brixy.Z4APP";
// Face of the store's page to which both the delete forms and the export links lead.
constexpr int32_t kFaceFiles = 1;

// Pictures of the state column.
constexpr uint32_t kPicFile = 2713825;
constexpr uint32_t kPicConfigInUse = 2714337;
constexpr uint32_t kPicBootApplication = 2715873;
constexpr uint32_t kPicApplication = 2716385;

// A label_id of 0 means there is no text of its own; FlashFilterLabel then makes one from the
// extension.
struct TFilter {
  const char* ext;
  uint32_t label_id;
};
// The index is the filter number, so inserting a line shifts the numbers after it. Entry 0 must
// stay the catch-all: FlashKindLabel starts after it and Fill does not filter for it.
constexpr TFilter kFilters[kFlashFilterCount] = {
    {"*", kTextAll},
    {"VZ4", kTextParametering},
    {"Z4APP", kTextApplication},
    {"Z7APP", kTextTerminalUpdate},
    {"ZR31APP", kTextIoModulesUpdate},
    {"Z7HEX", kTextBridgeUpdate},
    {"ZR31HEX", kTextSensorUpdate},
    {"VPF", kTextProfile},
    {"BAK", 0},
    {"INI", 0},
    {"BIN", 0},
};

// Takes what follows the last dot, without the dot: "Brixy.Z4APP" gives "Z4APP". A name without a
// dot gives an empty text.
std::string FileExt(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

// Valid only for rows added by Fill, which passes TNodFlashFile pointers; a row of another type
// would be misread.
TNodFlashFile* FileOf(void* row) { return static_cast<TNodFlashFile*>(row); }

}  // namespace

std::string FlashFilterExt(int i) {
  return i >= 0 && i < kFlashFilterCount ? kFilters[i].ext : std::string();
}

std::string FlashFilterLabel(int i) {
  if (i < 0 || i >= kFlashFilterCount) return {};
  // Filter 8, for example, has no label and gets the word for "file" followed by "BAK".
  if (kFilters[i].label_id != 0) return std::string(GetLangText(kFilters[i].label_id));
  return std::string(GetLangText(kTextFile)) + " " + kFilters[i].ext;
}

bool FlashFileExtIs(std::string_view file_name, std::string_view ext) {
  return StrSameText(FileExt(file_name), ext);
}

std::string FlashKindLabel(std::string_view file_name) {
  // Starts at 1 because "*" is no real extension. An extension not in the table gives an empty
  // label.
  for (int i = 1; i < kFlashFilterCount; ++i)
    if (FlashFileExtIs(file_name, kFilters[i].ext)) return FlashFilterLabel(i);
  return {};
}

std::string FlashStructureFileInUse() {
  THard* hard = Hard();
  return hard != nullptr ? hard->StructureFileName() : std::string();
}

std::string FlashStartApplication() {
  THard* hard = Hard();
  // The default serves twice: when there is no hardware object, and as the fallback value of the
  // read.
  return hard != nullptr ? hard->IniReadString("SYSTEM", "APP_START", kDefaultStartApp)
                         : std::string(kDefaultStartApp);
}

bool FlashFileDeletable(const TNodFlashFile& file) {
  const std::string& name = file.FileName();
  // Both names are looked up on each call, so a change of configuration or start application shows
  // on the next page view.
  return !StrSameText(name, FlashStructureFileInUse()) &&
         !StrSameText(name, FlashStartApplication());
}

std::string FlashDateText(uint32_t secs) {
  const TDateRec d = SecsToDateRec(int32_t(secs));
  char text[24];
  // The year is cut to two digits: 31 December 2024 at 23:59 gives "31/12/24 23:59", which is 14
  // characters and fits the buffer.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", d.day, d.month, d.year % 100,
                d.hour, d.minute);
  return text;
}

// A form rather than a link, so that the action needs a POST carrying the session token.
// Cancelling the question makes onsubmit return false, and nothing is sent.
void WriteFlashPostButton(THTMLBuffer& page, const TNodFlashDisk& store, int32_t face,
                          std::string_view name, std::string_view value, uint32_t question_id,
                          std::string_view caption) {
  // The question is escaped for JavaScript first and for HTML second, because the browser undoes
  // them in the reverse order. Swapped, a quote in a translated text could end the string early.
  page.WriteMarkup("<form method=\"post\" style=\"margin:0\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&store, face, {})) +
                   "\" onsubmit=\"return confirm('" +
                   HtmlAttrEscapeRaw(JSQuoteEscape(GetLangText(question_id))) + "');\">");
  page.WriteSessionTokenInput();
  page.WriteMarkup("<input type=\"hidden\" name=\"" + HtmlAttrEscapeRaw(name) + "\" value=\"" +
                   HtmlAttrEscapeRaw(value) + "\"><input type=\"submit\" value=\"" +
                   HtmlAttrEscapeRaw(caption) + "\"></form>");
}

// ---- the grid -------------------------------------------------------------------------

THTMLGridFlashFile::THTMLGridFlashFile(THTMLBuffer* page, TNodFlashDisk* store, int filter,
                                       bool editable)
    : THTMLGrid(page, store, nullptr, kRowsPerPage, false, kFieldName, 0),
      store_(store),
      filter_(filter >= 0 && filter < kFlashFilterCount ? filter : 0),
      editable_(editable) {
  // WriteRow writes its cells by hand in the order of these columns, so both must change together.
  // The four columns given true after their title are the ones CompareRows can order.
  FullHeight = false;
  AddColumn(20, 2, {}, false, false, kFieldState);
  AddColumn(300, 1, GetLangText(kTextName), true, false, kFieldName);
  AddColumn(60, 3, GetLangText(kTextSize), true, false, kFieldSize);
  AddColumn(100, 2, GetLangText(kTextKind), true, false, kFieldKind);
  AddColumn(40, 2, GetLangText(kTextDate), true, false, kFieldDate);
  AddColumn(20, 2, GetLangText(kTextExport), false, false, kFieldExport);
  AddColumn(20, 2, {}, false, false, kFieldDelete);
}

void THTMLGridFlashFile::Fill() {
  if (store_ == nullptr) return;
  // The child count is an upper limit; nodes that are not files and files the filter refuses leave
  // fewer rows.
  NeedRowList(int32_t(store_->CountChildren()));
  for (TNod* c = store_->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* file = NodCast<TNodFlashFile>(c);
    if (file == nullptr) continue;
    if (filter_ > 0 && !FlashFileExtIs(file->FileName(), kFilters[filter_].ext)) continue;
    // The row is the node itself, not a copy, so the grid must not outlive the files it lists.
    AddRow(file);
  }
}

int THTMLGridFlashFile::CompareRows(void* a, void* b, int32_t field_id) {
  const TNodFlashFile* x = FileOf(a);
  const TNodFlashFile* y = FileOf(b);
  switch (field_id) {
    case kFieldName: return CompareTextLocale(x->FileName(), y->FileName());
    case kFieldSize: return CompareInt(int32_t(x->Size()), int32_t(y->Size()));
    case kFieldKind:
      return CompareTextLocale(FlashKindLabel(x->FileName()), FlashKindLabel(y->FileName()));
    // The result is 0 for equal, 1 when the first is greater and 2 when it is smaller.
    case kFieldDate:
      // Unsigned seconds: compared as they are, not as signed numbers.
      return x->Date() == y->Date() ? 0 : (x->Date() > y->Date() ? 1 : 2);
    // The state, export and delete columns have no order, so their rows count as equal.
    default: return 0;
  }
}

std::string THTMLGridFlashFile::GetCellText(void* row, int32_t field_id) {
  const TNodFlashFile* file = FileOf(row);
  switch (field_id) {
    case kFieldName: return file->FileName();
    case kFieldSize: return SizeToKoText(file->Size());
    case kFieldKind: return FlashKindLabel(file->FileName());
    case kFieldDate: return FlashDateText(file->Date());
    default: return {};
  }
}

void THTMLGridFlashFile::WriteHeaderCell(int n) {
  THTMLBuffer* page = Buffer();
  const TGridColumn* c = Column(n);
  if (page == nullptr || c == nullptr) return;
  // Only the delete column has a heading of its own, holding the button that removes every file.
  if (c->FieldId != kFieldDelete) {
    THTMLGrid::WriteHeaderCell(n);
    return;
  }
  // Deleting every file is a tokened POST after the question, never a link.
  if (!editable_ || store_ == nullptr || RowCount() == 0) return;
  page->WriteMarkup("<span title=\"" +
                    HtmlAttrEscapeRaw(GetLangText(kTextDeleteAllFiles)) + "\">");
  WriteFlashPostButton(*page, *store_, kFaceFiles, kFlashKillAllField, "1",
                       kTextDeleteAllFilesQuestion, GetLangText(kTextDeleteAllFiles));
  page->WriteMarkup("</span>");
}

void THTMLGridFlashFile::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  TNodFlashFile* file = FileOf(row);
  if (page == nullptr || file == nullptr || store_ == nullptr) return;
  const std::string& name = file->FileName();
  // Decides the colour of the name as well as the delete button, so a file that cannot be deleted
  // is recognisable at once.
  const bool deletable = FlashFileDeletable(*file);
  WriteRowStart();
  // State icon by kind.
  uint32_t picture = kPicFile;
  uint32_t title = 0;
  // A bad file state comes before the kind: even the configuration in use shows the error picture
  // if its file is damaged.
  if (file->FileState() != kFileOk) {
    picture = kPicFileError;
  } else if (FlashFileExtIs(name, "VZ4")) {
    const bool in_use = StrSameText(name, FlashStructureFileInUse());
    picture = in_use ? kPicConfigInUse : kPicConfigFile;
    title = in_use ? kTextCurrentParamSetting : kTextConfigDataFile;
  } else if (FlashFileExtIs(name, "Z4APP")) {
    const bool boot = StrSameText(name, FlashStartApplication());
    picture = boot ? kPicBootApplication : kPicApplication;
    title = boot ? kTextBootApplication : kTextApplication;
  }
  page->WriteImageCell(picture, title, 2);
  page->WriteMarkup("<td class=\"FDName\"" +
                    std::string(deletable ? "" : " style=\"color:" + PaletteColorText(11) + "\"") +
                    ">");
  page->WriteText(name);
  page->WriteMarkup("</td>");
  page->WriteAlignedTextCell(SizeToKoText(file->Size()), 3, false);
  page->WriteAlignedTextCell(FlashKindLabel(name), 2, false);
  page->WriteAlignedTextCell(FlashDateText(file->Date()), 2, false);
  page->WriteMarkup("<td align=\"center\">");
  // Below the installer level the cell stays empty but is still written, so the next column keeps
  // its place. The delete cell works the same way.
  if (page->UserLevel >= kFlashInstallerLevel)
    page->WriteLink(page->NodURL(store_, kFaceFiles, QueryPair("EXP", name)),
                    GetLangText(kTextExport), {}, 0, 0, true, 0);
  page->WriteMarkup("</td><td align=\"center\">");
  if (deletable && editable_)
    WriteFlashPostButton(*page, *store_, kFaceFiles, kFlashKillField, name,
                         kTextDeleteFileQuestion, "X");
  page->WriteMarkup("</td></tr>");
}

// ---- the file chooser row -----------------------------------------------------------

void HTMLFlashFileSelect(THTMLBuffer& page, TNodFlashDisk* store, uint32_t label_id, int32_t index,
                         const TFlashFileSelectOptions& options) {
  if (page.PageNode == nullptr) return;
  TNod* property = page.PageNode->PropertyNode(index);
  if (property == nullptr) return;
  page.BeginLabelRow(label_id == 0 ? std::string_view() : GetLangText(label_id), 0);
  // The select carries the property's path as its name, so the posted choice is tied to that
  // property.
  page.BeginSelect(0, 0, !page.CanEdit, {}, true, property->FullPath());
  page.WriteOption("", "---", {}, options.Current.empty());
  bool current_exists = false;
  // A null store skips the loop and leaves just the "---" entry.
  for (TNod* c = store != nullptr ? store->FirstChild() : nullptr; c != nullptr;
       c = c->NextSibling()) {
    auto* file = NodCast<TNodFlashFile>(c);
    if (file == nullptr) continue;
    const std::string& name = file->FileName();
    bool allowed = options.Kinds == 0;
    // Kinds is a mask with bit n for kind n, and 0 lets everything through. A mask of 6 allows
    // kinds 1 and 2; bit 0 matches no kind. The loop ends at the first match.
    for (int kind = 1; kind <= 28 && !allowed; ++kind)
      allowed = (options.Kinds & (uint32_t(1) << kind)) != 0 &&
                FlashFileExtIs(name, FileKindExt(kind));
    if (!allowed) continue;
    const bool selected = StrSameText(name, options.Current);
    current_exists |= selected;
    page.WriteOption(name, name, {}, selected);
  }
  page.EndSelect();
  // The button needs a current file that is really in the list, so it does not appear for a name
  // whose file is gone or of a kind not allowed here.
  if (options.WithButton && current_exists && page.CanEdit) {
    page.WriteMarkup("&nbsp;");
    page.WriteSubmitButtonId(options.Button,
                             options.UseCaption2 ? options.Caption2Id : options.CaptionId, 100, 1);
  }
  page.EndLabelRow();
}

// Depth first, with the node itself tested before its children. The first store met wins; null
// means there is none below, or that no node was given.
TNodFlashDisk* FlashStoreUnder(TNod* node) {
  if (node == nullptr) return nullptr;
  if (auto* store = NodCast<TNodFlashDisk>(node)) return store;
  for (TNod* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (TNodFlashDisk* store = FlashStoreUnder(child)) return store;
  }
  return nullptr;
}

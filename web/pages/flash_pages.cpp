#include "web/pages/flash_pages.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "kernel/flash/flash_store.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Posted field names of the page's forms.
constexpr std::string_view kKillField = "KillFile";
constexpr std::string_view kKillAllField = "FileKillAll";
constexpr std::string_view kKindField = "FD_Kind";
// Session variables: the kind filter and a delete-all run in progress.
constexpr std::string_view kKindVar = "FD_Kind";
constexpr std::string_view kKillAllVar = "FD_KillAll";

constexpr int kFaceFiles = 1;
constexpr int kFaceUpload = 9;
constexpr int kRowsPerPage = 15;
constexpr int kUploadButton = 1;
// The start application when the configuration store names none.
constexpr std::string_view kDefaultStartApp = "Brixy.Z4APP";
constexpr uint8_t kFileOk = 1;

struct TKindFilter {
  int kind;  // file kind of FileKindExt (0: all)
  uint32_t label_id;
};
// Filter index 0-10 of the page.
constexpr TKindFilter kFilters[] = {
    {0, kTextAll},           {1, kTextParametering},   {3, kTextApplication},
    {4, kTextTerminalUpdate}, {5, kTextIoModulesUpdate}, {6, kTextBridgeUpdate},
    {7, kTextSensorUpdate},  {8, kTextProfile},        {9, 0},
    {10, 0},                 {11, 0}};
constexpr int kFilterCount = int(std::size(kFilters));

// The extension of filter i; the file kinds' table is the reference.
std::string FilterExt(int i) {
  static const char* const exts[] = {"*",     "VZ4",   "Z4APP", "Z7APP", "ZR31APP", "Z7HEX",
                                     "ZR31HEX", "VPF", "BAK",   "INI",   "BIN"};
  return exts[i];
}

std::string FilterLabel(int i) {
  if (kFilters[i].label_id != 0) return std::string(GetLangText(kFilters[i].label_id));
  return std::string(GetLangText(kTextFile)) + " " + FilterExt(i);
}

std::string FileExt(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

bool ExtIs(std::string_view name, std::string_view ext) {
  return StrSameText(FileExt(name), ext);
}

std::string StructureFileInUse() {
  THard* hard = Hard();
  return hard != nullptr ? hard->StructureFileName() : std::string();
}

std::string StartApplication() {
  THard* hard = Hard();
  return hard != nullptr ? hard->IniReadString("SYSTEM", "APP_START", kDefaultStartApp)
                         : std::string(kDefaultStartApp);
}

// Neither the structure file in use nor the start application.
bool MayDeleteFile(const TNodFlashFile& file) {
  const std::string& name = file.FileName();
  return !StrSameText(name, StructureFileInUse()) && !StrSameText(name, StartApplication());
}

bool MayChange(const THTMLBuffer& page, const TNod& store) {
  return page.UserLevel >= store.EditLevel();
}

// A POST that may change the store: valid body, the session's token and a
// user reaching the store's edit level.
bool ChangeAllowed(THTMLBuffer& page, const TNod& store) {
  return page.Method == kHttpPost && page.PostValid && page.Count() > 0 &&
         MayChange(page, store) && page.CheckSessionToken();
}

std::string DateText(uint32_t secs) {
  const TDateRec d = SecsToDateRec(int32_t(secs));
  char text[24];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", d.day, d.month, d.year % 100,
                d.hour, d.minute);
  return text;
}

std::vector<TNodFlashFile*> ListedFiles(TNodFlashDisk& store, int filter) {
  std::vector<TNodFlashFile*> files;
  for (TNod* c = store.FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* file = NodCast<TNodFlashFile>(c);
    if (file == nullptr) continue;
    if (filter > 0 && !ExtIs(file->FileName(), FilterExt(filter))) continue;
    files.push_back(file);
  }
  std::sort(files.begin(), files.end(), [](const TNodFlashFile* a, const TNodFlashFile* b) {
    return CompareTextLocale(a->FileName(), b->FileName()) == 2;
  });
  return files;
}

std::string KindLabel(std::string_view name) {
  for (int i = 1; i < kFilterCount; ++i)
    if (ExtIs(name, FilterExt(i))) return FilterLabel(i);
  return {};
}

// The file's contents as the answer, named after the file.
bool WriteExport(TNodFlashDisk& store, THTMLBuffer& page) {
  std::string name;
  if (!page.GetQueryParam("EXP", name)) return false;
  TNodFlashFile* file = store.FindFile(name, false);
  page.Clear();
  if (file == nullptr) {
    page.StatusOverride = 404;
    return true;
  }
  TBuffer bytes;
  if (!file->Load(TNodFlashFile::kLoadContents, &bytes)) {
    page.StatusOverride = 503;
    return true;
  }
  const std::string& fname = file->FileName();
  const size_t dot = fname.rfind('.');
  page.BeginRaw();
  page.SetDownloadName(kContentOctetStream, fname.substr(0, dot),
                       false, dot == std::string::npos ? "" : fname.substr(dot + 1));
  page.AppendStr(bytes.View());
  page.EndRaw();
  return true;
}

// Applies the posted commands of the files face; the error text id to show
// (0 none).
uint32_t ApplyFilesPost(TNodFlashDisk& store, THTMLBuffer& page, bool& stored) {
  stored = false;
  std::string upload_name;
  std::unique_ptr<TBuffer> upload = page.ExtractUpload(upload_name);
  if (!upload_name.empty() || upload) {
    const std::string name = FlashSafeFileName(upload_name);
    if (upload == nullptr) return kTextInsufficientMemory;
    TNodFlashFile* file = name.empty() ? nullptr : store.FindFile(name, true);
    if (file == nullptr) return kTextBadFileName;
    if (!file->Write(upload.get())) return kTextInsufficientMemory;
    stored = true;
    return 0;
  }
  std::string value;
  if (page.IsPosted(kKindField, value)) {
    const int32_t n = TextToIntClamp(value, 0, kFilterCount - 1);
    page.SetSessVarInt(kKindVar, n);
  }
  if (page.IsPosted(kKillField, value)) {
    TNodFlashFile* file = store.FindFile(value, false);
    if (file != nullptr && MayDeleteFile(*file)) store.DeleteFile(file->FileName());
  }
  if (page.IsPosted(kKillAllField, value)) page.SetSessVarBool(kKillAllVar, true);
  return 0;
}

// One step of a delete-all run: the first listed deletable file goes while
// the store is idle; the run ends when none is left.
bool KillAllStep(TNodFlashDisk& store, THTMLBuffer& page, int filter) {
  if (!page.GetSessVarBool(kKillAllVar, false)) return false;
  if (store.AgentCount() > 0 || store.AnyFileBusy()) return true;
  for (TNodFlashFile* file : ListedFiles(store, filter)) {
    if (!MayDeleteFile(*file)) continue;
    store.DeleteFile(file->FileName());
    return true;
  }
  page.SetSessVarBool(kKillAllVar, false);
  return false;
}

// A one-button form posting name=value with the token after a question.
void WriteConfirmForm(THTMLBuffer& page, TNodFlashDisk& store, std::string_view name,
                      std::string_view value, uint32_t question_id, std::string_view caption) {
  page.WriteMarkup("<form method=\"post\" style=\"margin:0\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&store, kFaceFiles, {})) +
                   "\" onsubmit=\"return confirm('" +
                   HtmlAttrEscapeRaw(JSQuoteEscape(GetLangText(question_id))) + "');\">");
  page.WriteSessionTokenInput();
  page.WriteMarkup("<input type=\"hidden\" name=\"" + HtmlAttrEscapeRaw(name) + "\" value=\"" +
                   HtmlAttrEscapeRaw(value) + "\"><input type=\"submit\" value=\"" +
                   HtmlAttrEscapeRaw(caption) + "\"></form>");
}

void WriteFileRow(THTMLBuffer& page, TNodFlashDisk& store, TNodFlashFile& file, bool editable) {
  const std::string& name = file.FileName();
  const bool deletable = MayDeleteFile(file);
  page.BeginRow(0, 0);
  std::string state;
  if (file.FileState() != kFileOk)
    state = "!";
  else if (!deletable)
    state = "*";
  page.WriteAlignedTextCell(state, 2, false);
  page.WriteMarkup("<td class=\"FDName\"" +
                   std::string(deletable ? "" : " style=\"color:" + PaletteColorText(11) + "\"") +
                   ">");
  page.WriteText(name);
  page.WriteMarkup("</td>");
  page.WriteAlignedTextCell(SizeToKoText(file.Size()), 3, false);
  page.WriteAlignedTextCell(KindLabel(name), 2, false);
  page.WriteAlignedTextCell(DateText(file.Date()), 2, false);
  page.WriteMarkup("<td align=\"center\">");
  page.WriteLink(page.NodURL(&store, kFaceFiles, QueryPair("EXP", name)),
                 GetLangText(kTextExport), {}, 0, 0, true, 0);
  page.WriteMarkup("</td><td align=\"center\">");
  if (deletable && editable)
    WriteConfirmForm(page, store, kKillField, name, kTextDeleteFileQuestion, "X");
  page.WriteMarkup("</td></tr>");
}

void WriteKindFilter(THTMLBuffer& page, TNodFlashDisk& store, int filter) {
  page.WriteMarkup("<form method=\"post\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&store, kFaceFiles, {})) + "\">");
  page.WriteSessionTokenInput();
  page.WriteMarkup("<table><tr><td>");
  page.WriteText(GetLangText(kTextFileTypes));
  page.WriteMarkup("</td><td><select name=\"" + std::string(kKindField) +
                   "\" onchange=\"this.form.submit();\">");
  for (int i = 0; i < kFilterCount; ++i) {
    page.WriteMarkup("<option value=\"" + IntToText(i) + "\"" +
                     (i == filter ? " selected" : "") + ">");
    page.WriteText(FilterLabel(i) + " (*." + FilterExt(i) + ")");
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select></td></tr></table></form>");
}

void WriteFilesFace(TNodFlashDisk& store, THTMLBuffer& page, uint32_t error, bool refresh) {
  const bool editable = MayChange(page, store);
  int filter = page.GetSessVarInt(kKindVar, 0);
  if (filter < 0 || filter >= kFilterCount) filter = 0;
  const bool killing = editable && KillAllStep(store, page, filter);
  const bool busy =
      store.AgentCount() > 0 || store.AnyFileBusy() || store.StoreState() == kFlashBusy;
  if (killing) page.RefreshSecs = 1;
  else if (busy || refresh) page.RefreshSecs = 3;

  page.BeginPage(GetLangText(kTextDiskManagement), 18, false, 3);
  const std::vector<TNodFlashFile*> files = ListedFiles(store, filter);
  page.WriteMarkup("<table class=\"FDFiles\" width=\"100%\"><tr>");
  page.WriteHeaderCell("");
  page.WriteHeaderCellId(kTextName);
  page.WriteHeaderCellId(kTextSize);
  page.WriteHeaderCellId(kTextKind);
  page.WriteHeaderCellId(kTextDate);
  page.WriteHeaderCellId(kTextExport);
  page.WriteMarkup("<th>");
  if (editable && !files.empty())
    WriteConfirmForm(page, store, kKillAllField, "1", kTextDeleteAllFilesQuestion,
                     GetLangText(kTextDeleteAllFiles));
  page.WriteMarkup("</th></tr>");
  page.SetupPaging(int32_t(files.size()), kRowsPerPage);
  for (TNodFlashFile* file : files)
    if (page.ItemOnPage()) WriteFileRow(page, store, *file, editable);
  if (files.empty()) {
    page.SetSessVarBool(kKillAllVar, false);
    page.WriteSectionRowId(kTextNoFilePresent);
  }
  page.WritePagerRow();
  page.WriteMarkup("</table>");
  if (!killing) WriteKindFilter(page, store, filter);
  if (editable) {
    // A fieldset, not a table: a form opened inside a table row is closed
    // at once by the browser, leaving its fields outside.
    page.BeginFieldset(GetLangText(busy ? kTextMemoryAccess : kTextFiles), 0);
    page.WriteUploadForm(kTextLoadingFile, &store, kFaceFiles, {}, 400, false, kUploadButton, 0,
                         0, 0);
    page.EndFieldset();
  }
  if (error != 0) {
    page.WriteMarkup("<p class=\"FDError\">");
    page.WriteText(GetLangText(error));
    page.WriteMarkup("</p>");
  }
  page.EndPage();
}

}  // namespace

std::string FlashSafeFileName(std::string_view name) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  std::string out(name);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || std::string_view("\"*+/:<>?\\|").find(c) != std::string_view::npos) c = '_';
  }
  for (char& c : out) {
    if (c != '.') break;
    c = '_';
  }
  return out;
}

void WriteFlashDiskPage(TNod& node, THTMLBuffer& page) {
  auto* store = NodCast<TNodFlashDisk>(&node);
  if (store == nullptr || page.UserLevel < node.ViewLevel() ||
      (page.ServedRoot != nullptr && !node.IsWithin(page.ServedRoot))) {
    page.Clear();
    return;
  }
  if (WriteExport(*store, page)) return;
  uint32_t error = 0;
  bool stored = false;
  // Only a tokened POST of a user who may change the store changes it.
  if (ChangeAllowed(page, *store)) error = ApplyFilesPost(*store, page, stored);
  const int32_t arg = page.Arg;
  page.Clear();
  page.Arg = arg;
  page.PageNode = store;
  if (arg == kFaceUpload) {
    page.WriteUploadForm(kTextLoadingFile, store, kFaceFiles, {}, 400, true, kUploadButton, 0,
                         0, 0);
    page.EndPage();
    return;
  }
  WriteFilesFace(*store, page, error, stored);
}

void RegisterFlashPages() { RegisterNodePage(TNodFlashDisk::StaticClass(), &WriteFlashDiskPage); }

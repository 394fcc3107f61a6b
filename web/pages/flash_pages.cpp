/*
 * Answers web requests for the flash store: file list, configuration choice, text editing,
 * uploads, export and the restart notice. WriteFlashDiskPage is the entry; it serves an export
 * first, then settles the selection, lets ApplyChanges act on an allowed post, and only then
 * clears the page and writes the chosen face. A TFlashRequest carries face, error and selection
 * from the change step to the writers. Session variables carry what must outlive a request: kind
 * filter, selection, panel texts, a running delete-all and the restart permission. Longer work is
 * spread over self-refreshing pages, so a delete-all removes at most one file per request and a
 * restart waits for the store.
 */
#include "web/pages/flash_pages.h"

#include <memory>

#include "kernel/flash/flash_store.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vz4.h"
#include "kernel/lib/vz4_retag.h"
#include "tree/core/root.h"
#include "tree/system/config_node.h"
#include "web/pages/flash_grid.h"
#include "web/pages/page_commands.h"
#include "web/pages/page_pictures.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr std::string_view kKindVar = "FD_Kind";
// Set by the delete-all post and cleared when a pass finds no deletable file or the list is empty.
constexpr std::string_view kKillAllVar = "FD_KillAll";
// Set by the accepted "restart with this file" POST; the restart notice
// restarts the station only while it is set.
constexpr std::string_view kRestartVar = "FD_Restart";
// The file chosen for the panel, shared by the configuration and advanced faces. When it is empty,
// the next request for one of them falls back to the structure file in use.
constexpr std::string_view kSelectionVar = "FD_FileVZ4InfoParam";
// The panel shows its two texts from the session; they are read from the file again when the
// selection changes, not on each request.
constexpr std::string_view kLabelVar = "FD_StrInfoLibelle";
constexpr std::string_view kCommentVar = "FD_StrInfoComment";

constexpr int kUploadButton = 1;
constexpr int kRestartButton = 5;
// The label input in HtmlConfigPanel repeats this 63 as a literal maxlength, so the two must
// change together.
constexpr size_t kLabelMax = 63;
constexpr size_t kCommentMax = 255;
constexpr uint32_t kPicFlashStore = 2832769;
constexpr uint32_t kPicStructureInUse = 2714337;
constexpr uint32_t kPicConfigNext = 2715361;

// Errors of the upload and of the panel.
enum : int { kErrNone = 0, kErrNotConfig = 2, kErrData = 4, kErrName = 5, kErrMemory = 6 };

// kErrNone and unknown codes give an empty text. WriteErrorLine asks here only when the request
// has no fuller error_text.
std::string ErrorText(int error) {
  switch (error) {
    case kErrNotConfig: return std::string(GetLangText(kTextInvalidConfigFile));
    case kErrData:
      return std::string(GetLangText(kTextDataError)) + " (Checksum Error)...ABORT";
    case kErrName: return std::string(GetLangText(kTextBadFileName));
    case kErrMemory: return std::string(GetLangText(kTextInsufficientMemory));
    default: return {};
  }
}

// The store's files are an installer's, on top of the right to change the
// store itself.
bool FlashMayChange(const THTMLBuffer& page, const TNod& store) {
  return page.UserLevel >= kFlashInstallerLevel && page_access::MayChange(page, store);
}

// The form of the check for posts: the same right that decides which controls are drawn, plus the
// token test.
bool FlashChangeAllowed(THTMLBuffer& page, const TNod& store) {
  return FlashMayChange(page, store) && page_access::IsGenuinePost(page);
}

// A genuine post that only changes what this session sees.
bool ViewPostAllowed(THTMLBuffer& page) { return page_access::IsGenuinePost(page); }

// One of the three signs is enough. The faces use the result to refresh themselves, and the
// restart notice uses it to wait.
bool StoreBusy(TNodFlashDisk& store) {
  return store.AgentCount() > 0 || store.AnyFileBusy() || store.StoreState() == kFlashBusy;
}

// Backups count as configuration files on the advanced face only; the basic face neither lists
// them nor accepts them through SET.
bool IsConfigFile(std::string_view name, bool advanced) {
  return FlashFileExtIs(name, "VZ4") || (advanced && FlashFileExtIs(name, "BAK"));
}

// The file's contents as the answer, named after the file.
bool WriteExport(TNodFlashDisk& store, THTMLBuffer& page) {
  std::string name;
  // A missing EXP is the one case that returns false. A refused or failed export still returns
  // true, so the caller writes no page over the status.
  if (!page.GetQueryParam("EXP", name)) return false;
  TNodFlashFile* file = store.FindFile(name, false);
  page.Clear();
  // Export is a plain link and never passes FlashChangeAllowed, so the level is tested here. It
  // comes before the test for the file, so a low level gets 403 whether or not the name exists.
  if (page.UserLevel < kFlashInstallerLevel) {
    page.StatusOverride = 403;
    return true;
  }
  if (file == nullptr) {
    page.StatusOverride = 404;
    return true;
  }
  // Room behind the file for the HTTP header, so that the answer goes out
  // of this block without another copy.
  constexpr uint32_t kHeaderRoom = 1024;
  TBuffer bytes;
  // The room is subtracted from the limit rather than added to the size, so the test itself cannot
  // overflow. A file of 5000 bytes reserves 6024; one too large for the limit is loaded without a
  // reservation.
  if (file->FileSize() < kHostMemMax - kHeaderRoom)
    bytes.Reserve(int32_t(file->FileSize() + kHeaderRoom));
  if (!file->Load(TNodFlashFile::kLoadContents, &bytes)) {
    page.StatusOverride = 503;
    return true;
  }
  const std::string& fname = file->FileName();
  // The last dot splits the name: "a.b.vz4" goes out as "a.b" with extension "vz4". Without a dot,
  // substr(0, npos) keeps the whole name and the extension is empty.
  const size_t dot = fname.rfind('.');
  page.BeginRaw();
  page.SetDownloadName(kContentOctetStream, fname.substr(0, dot), false,
                       dot == std::string::npos ? "" : fname.substr(dot + 1));
  // The loaded block becomes the answer's (no copy of a large file).
  if (page.Count() == 0)
    page.SwapData(&bytes);
  else
    page.AppendStr(bytes.View());
  page.EndRaw();
  return true;
}

// The state of one request of the page.
struct TFlashRequest {
  // Starts as the face asked for; an accepted restart post changes it to kFlashFaceRestart, which
  // the caller answers with a redirect.
  int32_t face = kFlashFaceFiles;
  int error = kErrNone;
  // The error line in full, when it says more than the error's text.
  std::string error_text;
  // Set after a successful upload or text rewrite, so that the page refreshes once more even if
  // the store does not yet report itself busy.
  bool stored = false;
  // Tells WriteConfigFace to replace the panel texts in the session with those of the newly
  // selected file.
  bool selection_changed = false;
  bool cancel = false;
  std::string selection;
};

// "Insufficient memory: "NAME" 7 168 Ko / Bytes available: 1 024 Ko": the
// room is what a write may still take, the reserve kept.
std::string NoRoomText(const TNodFlashDisk& store, std::string_view name, uint64_t length) {
  const uint64_t free = store.FreeBytesAfterQueue();
  // The comparison keeps the unsigned subtraction from wrapping: 5000 free with a reserve of 2000
  // gives 3000, while 1000 free gives 0.
  const uint64_t room = free > store.SpaceReserve() ? free - store.SpaceReserve() : 0;
  return std::string(GetLangText(kTextInsufficientMemory)) + ": \"" + std::string(name) + "\" " +
         SizeToKoText(int64_t(length)) + " / " + std::string(GetLangText(kTextBytesAvailable)) +
         ": " + SizeToKoText(int64_t(room));
}

// Stores an upload (face 1, or face 3 for a valid configuration file).
void TakeUpload(TNodFlashDisk& store, THTMLBuffer& page, TFlashRequest& r) {
  std::string upload_name;
  std::unique_ptr<TBuffer> upload = page.ExtractUpload(upload_name);
  // Neither a name nor a block means that the post carried no upload, which is no error. A name
  // without a block is reported as a memory error below.
  if (upload_name.empty() && !upload) return;
  // Cleaned before the extension test and the lookup, so that both work on the name under which
  // the file will be stored.
  const std::string name = FlashSafeFileName(upload_name);
  if (upload == nullptr) {
    r.error = kErrMemory;
    return;
  }
  // Only uploads to the advanced face must be valid configuration containers; the files face takes
  // other kinds without this check.
  if (r.face == kFlashFaceAdvanced) {
    if (!FlashFileExtIs(name, "VZ4")) {
      r.error = kErrNotConfig;
      return;
    }
    std::unique_ptr<TVZ4> container = CreateVZ4From(upload.get());
    if (container == nullptr) {
      r.error = kErrMemory;
      return;
    }
    if (!container->Validate()) {
      r.error = kErrData;
      return;
    }
  }
  if (name.empty()) {
    r.error = kErrName;
    return;
  }
  // Refused before anything is made: a file the store cannot hold (after
  // the writes still queued) would be listed now and gone after a restart.
  if (!store.Fits(upload->Count())) {
    r.error = kErrMemory;
    r.error_text = NoRoomText(store, name, upload->Count());
    return;
  }
  // Looked up first without creating, so that a failed write can tell a file made for this upload
  // from one that was already there and must stay.
  TNodFlashFile* existing = store.FindFile(name, false);
  TNodFlashFile* file = existing != nullptr ? existing : store.FindFile(name, true);
  if (file == nullptr) {
    r.error = kErrName;
    return;
  }
  if (!file->Write(upload.get())) {
    // A file made for this upload only is not left listed.
    if (existing == nullptr) TNod::Free(file);
    r.error = kErrMemory;
    // The detailed room text is used only when the upload does not fit now; another write failure
    // keeps the plain memory message.
    if (!store.Fits(upload->Count())) r.error_text = NoRoomText(store, name, upload->Count());
    return;
  }
  r.stored = true;
}

// The label and comment of a configuration file; false when it cannot be
// read as a container.
bool ReadConfigTags(TNodFlashDisk& store, std::string_view name, std::string& label,
                    std::string& comment) {
  // Emptied first, so a caller that ignores the result, as WriteConfigFace does, gets empty texts
  // instead of old ones after a failure.
  label.clear();
  comment.clear();
  TNodFlashFile* file = store.FindFile(name, false);
  if (file == nullptr) return false;
  TBuffer bytes;
  if (!file->Load(TNodFlashFile::kLoadContents, &bytes)) return false;
  std::unique_ptr<TVZ4> container = CreateVZ4From(&bytes);
  if (container == nullptr || !container->ReadHeader(true)) return false;
  container->GetTagText(kVZ4TagLabel, label, kLabelMax);
  container->GetTagText(kVZ4TagComment, comment, kCommentMax);
  return true;
}

// Writes the label and comment into the stored configuration file: the
// file must open whole, the new bytes must read back whole with the new
// texts, and only then does the store replace the file. Returns the page's
// error; on any error the stored file is as it was.
int StoreConfigTexts(TNodFlashDisk& store, std::string_view name, std::string_view label,
                     std::string_view comment) {
  TNodFlashFile* file = store.FindFile(name, false);
  if (file == nullptr) return kErrName;
  TBuffer bytes;
  if (!file->Load(TNodFlashFile::kLoadContents, &bytes)) return kErrData;
  TBuffer next;
  // The rewrite goes into a second buffer, so nothing reaches the store until the result is kOk.
  switch (VZ4RewriteTextTags(bytes, label.substr(0, kVZ4LabelMax),
                             comment.substr(0, kVZ4CommentMax), next)) {
    case TVZ4RetagResult::kOk: break;
    case TVZ4RetagResult::kNotContainer: return kErrNotConfig;
    case TVZ4RetagResult::kFailed: return kErrMemory;
    default: return kErrData;
  }
  // Writes under the name the store holds, not the spelling passed in. A refused write is reported
  // as a memory error.
  return store.WriteFile(file->FileName(), &next) ? kErrNone : kErrMemory;
}

// Runs only after FlashChangeAllowed. The order matters: cancel drops everything else in the post,
// the label must reach the session before the comment step reads it there, and the delete comes
// after the steps that use the selection.
void ApplyChanges(TNodFlashDisk& store, THTMLBuffer& page, TFlashRequest& r) {
  std::string value;
  if (page.IsPosted(THTMLBuffer::ButtonKey(kCancelButton), value)) {
    r.cancel = true;
    return;
  }
  // Does nothing when the post has no upload, so the text and delete posts pass through it
  // unharmed.
  TakeUpload(store, page, r);
  if (page.IsPosted(THTMLBuffer::ButtonKey(kRestartButton), value) &&
      (r.face == kFlashFaceConfig || r.face == kFlashFaceAdvanced) && !r.selection.empty() &&
      store.FindFile(r.selection, false) != nullptr) {
    if (THard* hard = Hard()) {
      // The chosen name is written to the settings and flushed before the restart is permitted, so
      // the station finds it when it starts. Without a hardware object the face stays as it was
      // and nothing is permitted.
      hard->IniWriteString(kConfigSectionSystem, "FILE_VZ4", r.selection);
      hard->IniFlush();
      page.SetSessVarBool(kRestartVar, true);
      r.face = kFlashFaceRestart;
    }
  }
  // Only parked in the session here; the comment step below takes it from there and decides
  // whether the file must be rewritten.
  if (page.IsFieldKeyPosted(1, 1, value)) page.SetSessVarStr(kLabelVar, value.substr(0, kLabelMax));
  // The presence of the comment field marks a panel post. The label field may be missing, since
  // the panel shows the label as plain text when it is not editable; the session's label then
  // stands in.
  if (page.IsPosted(FieldKey(1, 2), value, kCommentMax)) {
    std::string label, comment;
    const bool readable =
        !r.selection.empty() && ReadConfigTags(store, r.selection, label, comment);
    // Face 3 edits the file itself: its tags are rewritten and the file
    // stored again. A failure keeps the stored file and shows its texts.
    const std::string new_label = page.GetSessVarStr(kLabelVar, {});
    int error = kErrNone;
    // The file is rewritten only when a text differs from its tags, so pressing OK without an edit
    // causes no write to the flash.
    if (readable && r.face == kFlashFaceAdvanced && (new_label != label || value != comment)) {
      error = StoreConfigTexts(store, r.selection, new_label, value);
      if (error == kErrNone) r.stored = true;
    }
    if (!readable) {
      // Face 3 says so when the edit could not reach the file.
      if (r.face == kFlashFaceAdvanced && !r.selection.empty()) r.error = kErrData;
      // With no readable file behind them the posted texts are dropped, and the panel comes up
      // blank.
      page.DeleteSessVar(kLabelVar);
      page.DeleteSessVar(kCommentVar);
    } else if (error != kErrNone) {
      r.error = error;
      // The session goes back to the texts just read from the file, so the panel shows what is
      // really stored beside the error.
      page.SetSessVarStr(kLabelVar, label);
      page.SetSessVarStr(kCommentVar, comment);
    } else {
      page.SetSessVarStr(kCommentVar, value);
      // The file in use: its label and comment also go with the next save
      // of the structure.
      if (StrSameText(r.selection, FlashStructureFileInUse()) && page.ServedRoot != nullptr) {
        if (TNodRoot* root = page.ServedRoot->Root()) {
          root->SetStationText4(new_label);
          root->SetStationText1(value);
        }
      }
    }
  }
  // The name comes from the post, not from the drawn buttons, so existence and deletability are
  // tested again here.
  if (page.IsPosted(kFlashKillField, value)) {
    TNodFlashFile* file = store.FindFile(value, false);
    if (file != nullptr && FlashFileDeletable(*file)) {
      // The selection must not name a deleted file. Once emptied, the next request for a
      // configuration face selects the structure file in use.
      if (StrSameText(file->FileName(), r.selection)) {
        page.DeleteSessVar(kSelectionVar);
        r.selection.clear();
      }
      store.DeleteFile(file->FileName());
    }
  }
  // Only starts the run; the files themselves go in KillAllStep, as the files face is written.
  if (page.IsPosted(kFlashKillAllField, value)) page.SetSessVarBool(kKillAllVar, true);
}

// One step of a delete-all run: the first listed deletable file goes while
// the store is idle; the run ends when none is left.
bool KillAllStep(TNodFlashDisk& store, THTMLBuffer& page, THTMLGridFlashFile& grid) {
  // True means that the run goes on, including while it merely waits for the store; false means no
  // run or a finished one. With rows A (in use), B and C, one request deletes B, a later one C,
  // and the next finds only A and clears the flag.
  if (!page.GetSessVarBool(kKillAllVar, false)) return false;
  if (store.AgentCount() > 0 || store.AnyFileBusy()) return true;
  TObjList* rows = grid.Rows();
  // Rows are numbered from 1, hence the start at 1 and the inclusive end.
  for (int32_t i = 1; rows != nullptr && i <= rows->Count(); ++i) {
    auto* file = static_cast<TNodFlashFile*>(rows->Item(i));
    if (file == nullptr || !FlashFileDeletable(*file)) continue;
    store.DeleteFile(file->FileName());
    return true;
  }
  page.SetSessVarBool(kKillAllVar, false);
  return false;
}

void WriteKindFilter(THTMLBuffer& page, TNodFlashDisk& store, int filter) {
  page.WriteMarkup("<form method=\"post\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&store, kFlashFaceFiles, {})) + "\">");
  page.WriteSessionTokenInput();
  page.WriteMarkup("<table><tr><td>");
  page.WriteText(GetLangText(kTextFileTypes));
  page.WriteMarkup("</td><td>");
  page.BeginSelect(0, 0, false, {}, true, FieldKey(2, 1));
  // The option's value is the filter index, which WriteFlashDiskPage reads back as field (2, 1).
  // Filter 0 ends in "(*.*)", since its extension is "*".
  for (int i = 0; i < kFlashFilterCount; ++i)
    page.WriteOption(IntToText(i), FlashFilterLabel(i) + " (*." + FlashFilterExt(i) + ")", {},
                     i == filter);
  page.EndSelect();
  page.WriteMarkup("</td></tr></table></form>");
}

void WriteErrorLine(THTMLBuffer& page, const TFlashRequest& r) {
  if (r.error == kErrNone) return;
  page.WriteMarkup("<p class=\"FDError\">");
  page.WriteText(r.error_text.empty() ? ErrorText(r.error) : r.error_text);
  page.WriteMarkup("</p>");
}

void BeginDiskPage(THTMLBuffer& page, TNodFlashDisk& store, int32_t face) {
  page.BeginPage(GetLangText(kTextDiskManagement), 18, false, 3);
  page.WriteMarkup("<h3>");
  page.WriteLibImage(store.IconID());
  page.WriteMarkup(" ");
  page.WriteText(GetLangText(kTextDiskManagement));
  page.WriteMarkup("</h3>");
  WriteDiskManagementTabs(page, &store, ConfigNode(), face);
}

void WriteFilesFace(TNodFlashDisk& store, THTMLBuffer& page, const TFlashRequest& r) {
  const bool editable = FlashMayChange(page, store);
  int filter = page.GetSessVarInt(kKindVar, 0);
  // An index outside the filter table falls back to 0, every file.
  if (filter < 0 || filter >= kFlashFilterCount) filter = 0;
  // Freed with the page's controls when the page ends.
  auto* grid = new THTMLGridFlashFile(&page, &store, filter, editable);
  // The rows must exist before KillAllStep, which picks the file to delete from them.
  grid->Prepare();
  // Testing editable first means that a viewer without the right to change the store cannot move a
  // run on by opening the page.
  bool killing = editable && KillAllStep(store, page, *grid);
  // The rows still hold the file pointers of the first pass, one of which may just have been
  // deleted, so they are emptied and filled anew before rendering.
  if (killing) {
    // The list without the file just deleted.
    grid->Rows()->Clear();
    grid->Prepare();
  }
  // Read after the delete step, so that work started by it already counts. A run refreshes after 1
  // second, other pending work after 3.
  const bool busy = StoreBusy(store);
  if (killing)
    page.RefreshSecs = 1;
  else if (busy || r.stored)
    page.RefreshSecs = 3;

  BeginDiskPage(page, store, kFlashFaceFiles);
  page.WriteMarkup("<div class=\"FDFiles\">");
  grid->Render();
  page.WriteMarkup("</div>");
  // An empty list also ends a delete-all run, and the kind filter is offered again so that the
  // user can leave a kind without files.
  if (grid->RowCount() == 0) {
    page.SetSessVarBool(kKillAllVar, false);
    killing = false;
    page.BeginTable(0, 0, -100, {});
    page.WriteSectionRowId(kTextNoFilePresent);
    page.EndTable();
  }
  // Left out during a delete-all run, when the page reloads every second.
  if (!killing) WriteKindFilter(page, store, filter);
  if (editable) {
    // A fieldset, not a table: a form opened inside a table row is closed
    // at once by the browser, leaving its fields outside.
    page.BeginFieldset(GetLangText(busy ? kTextMemoryAccess : kTextFiles), 0);
    page.WriteUploadForm(kTextLoadingFile, &store, kFlashFaceFiles, {}, 400, false,
                         kUploadButton, 0, 0, 0);
    page.WriteMarkup("</form>");
    page.EndFieldset();
  }
  WriteErrorLine(page, r);
  page.EndPage();
}

void WriteConfigFace(TNodFlashDisk& store, THTMLBuffer& page, TFlashRequest& r) {
  const bool advanced = r.face == kFlashFaceAdvanced;
  // Governs the text fields and the upload. The list below gets the plain right instead, because
  // it limits its delete buttons to the advanced face itself.
  const bool editable = advanced && FlashMayChange(page, store);
  const bool busy = StoreBusy(store);
  if (busy || r.stored) page.RefreshSecs = 3;
  BeginDiskPage(page, store, r.face);
  HtmlConfigList(page, store, r.selection, advanced, FlashMayChange(page, store));
  // Only a new selection reloads the texts; otherwise an accepted edit kept in the session would
  // be replaced on every refresh.
  if (r.selection_changed) {
    std::string label, comment;
    if (!r.selection.empty() &&
        (advanced || !FlashFileExtIs(r.selection, "BAK")))
      ReadConfigTags(store, r.selection, label, comment);
    page.SetSessVarStr(kLabelVar, label);
    page.SetSessVarStr(kCommentVar, comment);
  }
  std::string label = page.GetSessVarStr(kLabelVar, {});
  std::string comment = page.GetSessVarStr(kCommentVar, {});
  // Both faces share the selection, so a backup chosen on the advanced face may still be selected
  // here. Its texts are blanked for display only; the session keeps them.
  if (!advanced && FlashFileExtIs(r.selection, "BAK")) label.clear(), comment.clear();
  HtmlConfigPanel(page, store, busy, r.error, editable, comment, label, r.selection, advanced,
                  r.error_text);
  page.EndPage();
}

void WriteRestartFace(TNodFlashDisk& store, THTMLBuffer& page) {
  page.BeginPage(GetLangText(kTextDiskManagement), 18, false, 3);
  // The restart waits for the store and for the hardware's storage, asking again every 3 seconds,
  // so that no write is cut off.
  if (StoreBusy(store) || (Hard() != nullptr && Hard()->StorageBusy())) {
    page.RefreshSecs = 3;
    page.WriteText(std::string(GetLangText(kTextSavingInformation)) + "...");
  } else {
    // The permission is used up before the restart is ordered. The refresh after 20 seconds
    // therefore cannot restart again; without the flag WriteFlashDiskPage shows the configuration
    // face.
    page.DeleteSessVar(kRestartVar);
    if (THard* hard = Hard()) hard->RestartIn(2);
    page.RefreshSecs = 20;
    page.WriteText(GetLangText(kTextSystemRestarting));
  }
  page.EndPage();
}

}  // namespace

// Trims blanks at both ends, replaces unsuitable characters, then turns leading dots into
// underscores. " .my cfg.vz4 " becomes ".my cfg.vz4", then ".my_cfg.vz4", then "_my_cfg.vz4". A
// name of blanks only comes back empty, which TakeUpload reports as a bad name.
std::string FlashSafeFileName(std::string_view name) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  std::string out(name);
  for (char& c : out) {
    // Where char is signed, bytes above 127 are negative and would pass the test for 32 and below;
    // the cast keeps accented and UTF-8 bytes as they are.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || std::string_view("\"*+/:<>?\\|").find(c) != std::string_view::npos) c = '_';
  }
  // Stops at the first other character, so the dot before the extension survives while "..a"
  // becomes "__a".
  for (char& c : out) {
    if (c != '.') break;
    c = '_';
  }
  return out;
}

void WriteDiskManagementTabs(THTMLBuffer& page, const TNod* store, const TNod* config,
                             int32_t active) {
  page.BeginTabBar();
  // A null node gives no tab, so the bar also works when there is no configuration node. The
  // argument for the link and the face for the highlight are separate because the configuration
  // node's tab belongs to another page.
  auto tab = [&page, active](uint32_t caption_id, const TNod* node, int32_t arg, int32_t face) {
    if (node == nullptr) return;
    page.WriteTabLink(GetLangText(caption_id), NodPathURL(page, node, arg), face == active, 0, {});
  };
  tab(kTextParametering, store, kFlashFaceConfig, kFlashFaceConfig);
  tab(kTextAdvancedParamSetting, store, kFlashFaceAdvanced, kFlashFaceAdvanced);
  tab(kTextConfigIni, config, 0, 0);
  tab(kTextFiles, store, kFlashFaceFiles, kFlashFaceFiles);
  page.EndTabBar();
}

void HtmlConfigList(THTMLBuffer& page, TNodFlashDisk& store, std::string_view selected,
                    bool advanced, bool editable) {
  const int32_t face = advanced ? kFlashFaceAdvanced : kFlashFaceConfig;
  const std::string in_use = FlashStructureFileInUse();
  page.WriteMarkup("<table class=\"FDConfig\" border=\"1\" cellspacing=\"0\"><tr>");
  page.WriteMarkup("<th width=\"20\"></th><th width=\"300\">");
  page.WriteText(GetLangText(kTextConfigDataFile));
  page.WriteMarkup("</th><th width=\"60\">");
  page.WriteText(GetLangText(kTextSize));
  page.WriteMarkup("</th><th width=\"40\">");
  page.WriteText(GetLangText(kTextDate));
  page.WriteMarkup("</th>");
  if (advanced) {
    page.WriteMarkup("<th width=\"20\">");
    page.WriteText(GetLangText(kTextExport));
    page.WriteMarkup("</th><th width=\"20\"></th>");
  }
  page.WriteMarkup("</tr>");
  int rows = 0;
  for (TNod* c = store.FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* file = NodCast<TNodFlashFile>(c);
    // Children that are not files are skipped along with files of other kinds, and neither counts
    // as a row.
    if (file == nullptr || !IsConfigFile(file->FileName(), advanced)) continue;
    ++rows;
    const std::string& name = file->FileName();
    const bool is_in_use = StrSameText(name, in_use);
    const bool is_selected = StrSameText(name, selected);
    page.WriteMarkup("<tr><td align=\"center\">");
    // Only a file in good state gets the link that selects it; any other shows the error picture
    // and cannot be chosen from here.
    if (file->FileState() == kFileOk) {
      uint32_t picture = kPicConfigFile;
      uint32_t title = 0;
      // Being in use wins over being selected, so the running file keeps its picture even while
      // the panel shows it. The name's background still marks the selection.
      if (is_in_use) {
        picture = kPicStructureInUse;
        title = kTextCurrentParamSetting;
      } else if (is_selected) {
        picture = kPicConfigNext;
        title = kTextConfigNextStart;
      }
      // Choosing the file for the panel changes only this session's view.
      page.WriteLink(page.NodURL(&store, face, QueryPair("SET", name)), {}, {}, picture, title,
                     false, 0);
    } else {
      page.WriteLibImage(kPicFileError);
    }
    page.WriteMarkup(
        "</td><td class=\"FDName\"" +
        std::string(is_selected ? " style=\"background-color:" + PaletteColorText(11) + "\"" : "") +
        ">");
    page.WriteText(name);
    page.WriteMarkup("</td>");
    page.WriteAlignedTextCell(SizeToKoText(file->Size()), 3, false);
    page.WriteAlignedTextCell(FlashDateText(file->Date()), 2, false);
    if (advanced) {
      page.WriteMarkup("<td align=\"center\">");
      // The same level that WriteExport demands, so no link is drawn that would answer 403.
      if (page.UserLevel >= kFlashInstallerLevel)
        page.WriteLink(page.NodURL(&store, face, QueryPair("EXP", name)), GetLangText(kTextExport),
                       {}, 0, 0, true, 0);
      page.WriteMarkup("</td><td align=\"center\">");
      if (editable && !is_in_use && FlashFileDeletable(*file))
        WriteFlashPostButton(page, store, face, kFlashKillField, name, kTextDeleteFileQuestion,
                             "X");
      page.WriteMarkup("</td>");
    }
    page.WriteMarkup("</tr>");
  }
  if (rows == 0) page.WriteSectionRowId(kTextNoConfigFile);
  page.WriteMarkup("</table><p>");
  // This is FreeBytes without deducting the reserve or the queued writes, so it can exceed the
  // room that NoRoomText reports.
  page.WriteText(std::string(GetLangText(kTextBytesAvailable)) + ": " +
                 SizeToKoText(int64_t(store.FreeBytes())));
  page.WriteMarkup("</p>");
}

void HtmlConfigPanel(THTMLBuffer& page, TNodFlashDisk& store, bool busy, int error, bool editable,
                     std::string_view comment, std::string_view label, std::string_view selected,
                     bool advanced, std::string_view error_text) {
  const int32_t face = advanced ? kFlashFaceAdvanced : kFlashFaceConfig;
  // Offered by the rule its post is taken by (FlashChangeAllowed).
  const bool may_restart = FlashMayChange(page, store) && !selected.empty();
  page.WriteMarkup("<form method=\"post\" name=\"FDPanel\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&store, face, {})) + "\">");
  page.WriteSessionTokenInput();
  page.BeginCaptionBox(std::string(GetLangText(kTextFileInformation)) + " " + std::string(selected),
                       0);
  page.WriteMarkup("<table><tr><td valign=\"top\">");
  page.WriteLibImage(kPicFlashStore);
  page.WriteMarkup("</td><td><table>");
  page.BeginLabelRow(GetLangText(kTextLegend), 0);
  // Without the right to edit there is no input, so the post then carries no label field.
  if (editable)
    page.WriteMarkup("<input type=\"text\" size=\"93\" maxlength=\"63\" name=\"" + FieldKey(1, 1) +
                     "\" value=\"" + HtmlAttrEscapeRaw(label) + "\">");
  else
    page.WriteText(label);
  page.EndLabelRow();
  page.BeginLabelRow(GetLangText(kTextComment), 0);
  // A readonly textarea is still sent with its form, unlike a disabled one, so a restart from the
  // basic face posts the comment as well.
  page.WriteMarkup("<textarea cols=\"70\" rows=\"4\" name=\"" + FieldKey(1, 2) + "\"" +
                   (editable ? "" : " readonly") + ">");
  // Blanks stay blanks: the text goes back as it is when the form posts.
  page.WriteMarkup(HtmlAttrEscapeRaw(comment));
  page.WriteMarkup("</textarea>");
  page.EndLabelRow();
  page.WriteMarkup("<tr><td></td><td>");
  // This button has no name; ApplyChanges recognises an edit by the posted fields, not by the
  // button.
  if (editable) page.WriteMarkup("<input type=\"submit\" value=\"OK\"> ");
  if (may_restart)
    page.WriteMarkup("<input type=\"submit\" name=\"" + THTMLBuffer::ButtonKey(kRestartButton) +
                     "\" value=\"" + HtmlAttrEscapeRaw(GetLangText(kTextRestartWithSetting)) +
                     "\" onclick=\"return confirm(this.value+' ?');\">");
  page.WriteMarkup("</td></tr></table></td></tr></table>");
  page.EndCaptionBox();
  page.WriteMarkup("</form>");
  // The upload is a form of its own and must follow the end of the panel's form, since HTML forms
  // cannot be nested.
  if (advanced && editable) {
    page.BeginFieldset(GetLangText(busy ? kTextMemoryAccess : kTextParametering), 0);
    page.WriteUploadForm(kTextDownloadingConfig, &store, kFlashFaceAdvanced, {}, 400, false,
                         kUploadButton, 0, 0, 0);
    page.WriteMarkup("</form>");
    page.EndFieldset();
  }
  // A temporary request, made only so that the error line is written the same way as on the files
  // face.
  TFlashRequest shown;
  shown.error = error;
  shown.error_text = error_text;
  WriteErrorLine(page, shown);
}

void WriteFlashDiskPage(TNod& node, THTMLBuffer& page) {
  auto* store = NodCast<TNodFlashDisk>(&node);
  if (store == nullptr || !page_access::MayView(page, node)) {
    page.Clear();
    return;
  }
  // Comes before the session and change steps, because an export answers with raw bytes or a
  // status and must not be followed by a page.
  if (WriteExport(*store, page)) return;
  TFlashRequest r;
  r.face = page.Arg == 0 ? kFlashFaceFiles : page.Arg;
  const bool config_face = r.face == kFlashFaceConfig || r.face == kFlashFaceAdvanced;
  if (config_face || r.face == kFlashFaceRestart) {
    r.selection = page.GetSessVarStr(kSelectionVar, {});
    // The first visit, or one after the selected file was deleted, selects the structure file in
    // use and has its texts loaded.
    if (r.selection.empty()) {
      r.selection = FlashStructureFileInUse();
      page.SetSessVarStr(kSelectionVar, r.selection);
      r.selection_changed = true;
    }
  }
  if (config_face) {
    std::string set;
    // Following a SET link needs no token, since it alters only the session. The file must exist
    // and suit the face, and the stored spelling of its name is kept.
    if (page.GetQueryParam("SET", set) && !StrSameText(set, r.selection)) {
      TNodFlashFile* file = store->FindFile(set, false);
      if (file != nullptr &&
          IsConfigFile(file->FileName(), r.face == kFlashFaceAdvanced)) {
        r.selection = file->FileName();
        page.SetSessVarStr(kSelectionVar, r.selection);
        r.selection_changed = true;
      }
    }
  }
  // Only a tokened POST of a user who may change the store changes it; the
  // kind filter belongs to the session and needs only the token.
  const bool change = FlashChangeAllowed(page, *store);
  if (change) ApplyChanges(*store, page, r);
  std::string filter;
  if ((change || ViewPostAllowed(page)) && page.IsFieldKeyPosted(2, 1, filter))
    page.SetSessVarInt(kKindVar, TextToIntClamp(filter, 0, kFlashFilterCount - 1));
  // Cancel returns to the parent's page; a store without a parent goes on to show the current
  // face.
  if (r.cancel && store->Parent() != nullptr) {
    page.WriteRedirect(store->Parent(), 0, {});
    return;
  }
  // The accepted restart request: the notice is a page of its own, which
  // refreshes itself while the store still writes.
  if (r.face == kFlashFaceRestart && page.Arg != kFlashFaceRestart) {
    page.WriteRedirect(store, kFlashFaceRestart, {});
    return;
  }
  // The restart notice restarts only after the accepted POST.
  if (r.face == kFlashFaceRestart && !page.GetSessVarBool(kRestartVar, false))
    r.face = kFlashFaceConfig;
  // The page argument is saved around Clear and put back, so the faces are written with the
  // argument of the request.
  const int32_t arg = page.Arg;
  page.Clear();
  page.Arg = arg;
  page.PageNode = store;
  switch (r.face) {
    // Bare upload forms, without the tabs. Each posts to the face that takes its file, so a
    // configuration upload reaches the advanced face and is validated by TakeUpload.
    case kFlashFaceUpload:
      page.WriteUploadForm(kTextLoadingFile, store, kFlashFaceFiles, {}, 400, true,
                           kUploadButton, 0, 0, 0);
      page.EndPage();
      return;
    case kFlashFaceConfigUpload:
      page.WriteUploadForm(kTextDownloadingConfig, store, kFlashFaceAdvanced, {}, 400, true,
                           kUploadButton, 0, 0, 0);
      page.EndPage();
      return;
    case kFlashFaceRestart:
      WriteRestartFace(*store, page);
      return;
    case kFlashFaceConfig:
    case kFlashFaceAdvanced:
      WriteConfigFace(*store, page, r);
      return;
    // An unknown face number shows the file list instead of an error.
    default:
      r.face = kFlashFaceFiles;
      WriteFilesFace(*store, page, r);
      return;
  }
}

// Must run before requests for a flash store can reach WriteFlashDiskPage, which is private to
// nobody but found through this registration by node class.
void RegisterFlashPages() { RegisterNodePage(TNodFlashDisk::StaticClass(), &WriteFlashDiskPage); }

// The steps of the administration commands, one per scheduler pass.
#include <algorithm>

#include "kernel/flash/board_host.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vz4.h"
#include "services/admin/admin_ress.h"
#include "services/admin/admin_texts.h"
#include "tree/core/root.h"
#include "tree/system/config_node.h"

namespace {

// Extensions are kept without their dot, as THard::GetFileExt returns them. Code that builds a
// name adds the dot itself.
constexpr std::string_view kAppExt = "Z4APP";
constexpr std::string_view kSettingsExt = "VZ4";
constexpr std::string_view kBackupExt = "BAK";
constexpr std::string_view kConfigName = "Config.ini";
// These are keys of the "SYSTEM" section. InstallFile and ActivateFile also use them to tell an
// application file from a settings file.
constexpr std::string_view kKeyApp = "APP_START";
constexpr std::string_view kKeySettings = "FILE_VZ4";
// The product names an application file may carry on this hardware.
constexpr std::string_view kAcceptedProducts[] = {"brixy-Data-PC"};

// A leading ":" marks a node path. AdminSafeFileName refuses that character, so one text cannot
// pass as both a node path and a file name.
bool IsNodePath(std::string_view text) { return !text.empty() && text.front() == ':'; }

// Options are separated by "|" and the first one decides: "Restart|x" gives "Restart". Callers
// compare it with ==, so "restart" in lower case has no effect.
std::string FirstOptionField(std::string_view option) { return StrField(option, 1, '|'); }

// Reads the file name the configuration holds under the key. Where the key is absent, the default
// is the program's own name for the application and the current structure file for the settings.
// Without a THard object the result is empty.
std::string ConfiguredFile(std::string_view key) {
  THard* hard = Hard();
  if (hard == nullptr) return {};
  const std::string def = key == kKeyApp ? std::string(THard_RB417::kExeName)
                                         : hard->StructureFileName();
  return hard->IniReadString("SYSTEM", key, def);
}

std::string ResultText(uint8_t code) { return std::string(AdminResultText(code)); }

// name without extension, cut to 18 characters when the whole name is
// longer, then "_." and the extension.
std::string BackupName(std::string_view name) {
  std::string stem = THard::StripFileExt(name);
  // "main.VZ4" gives "main_.VZ4". "averylongsettingsname.VZ4" has a stem of 21 characters, which
  // is cut to 18, giving "averylongsettingsn_.VZ4".
  if (name.size() > 18 && stem.size() > 18) stem.resize(18);
  return stem + "_." + THard::GetFileExt(name);
}

}  // namespace

bool AdminSafeFileName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  // Two dots in a row are refused wherever they stand, so "notes..txt" fails as well as
  // "../notes.txt".
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    // The cast matters where char is signed: bytes of accented UTF-8 letters would be negative
    // there, count as less than 32 and be refused as control characters.
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) return false;
  }
  return true;
}

// Gives null when there is no THard object or when it is not a THard_RB417, as dynamic_cast passes
// null through. Cleaning fails on null, StepWaitIdle takes it as idle, and StepWaitFile falls back
// on FileExist.
TNodFlashDisk* AdminFlashStore() {
  auto* board = dynamic_cast<THard_RB417*>(Hard());
  return board != nullptr ? board->FlashStore() : nullptr;
}

// Runs the handler of the current step. A handler moves on by setting step_, by NextStep, which
// follows the command's script, or by Fail. One that returns without doing so is called again on
// the next pass, and this is how the waiting steps wait.
void TNodRessAdmin::RunStep() {
  switch (step_) {
    case 0: StepIdle(); break;
    case 1: StepBegin(); break;
    case 2: CheckFileToLoad(kAppExt); break;
    case 4: CheckFileToLoad(kSettingsExt); break;
    case 6:
      // The default is set before the check, because CheckFileToLoad would otherwise fill an empty
      // destination with the name of the source.
      if (running_.Destination.empty()) running_.Destination = kConfigName;
      CheckFileToLoad({});
      break;
    case 7: CheckFileToLoad({}); break;
    case 8: StepNodeDestination(); break;
    case 9:
      // Chooses by the form of the destination. Setting step_ directly leaves the script position
      // alone, so step 7 runs on the next pass and its NextStep continues where step 9 would have.
      if (IsNodePath(running_.Destination)) {
        StepNodeDestination();
      } else {
        step_ = 7;
      }
      break;
    case 10: StepDownload(); break;
    case 11: StepWatchDownload(); break;
    case 12: InstallFile(kKeyApp); break;
    case 13: InstallFile(kKeySettings); break;
    // Node files and partial settings imports come with the web file nodes:
    // refused before anything changes.
    case 14: Fail(kAdmMsgUnsupported, ": " + AdminCommandName(running_.Code)); break;
    case 15:
      if (IsNodePath(running_.Destination)) {
        Fail(kAdmMsgUnsupported, ": " + AdminCommandName(running_.Code));
      } else {
        step_ = 16;
      }
      break;
    case 16: StepWriteFile(); break;
    case 18: StepReloadConfig(); break;
    case 19: ActivateFile(kKeyApp); break;
    case 20: ActivateFile(kKeySettings); break;
    case 21: StepApplyConfig(); break;
    case 22: StepSave(); break;
    case 23: StepRestart(); break;
    case 24:
      running_.Source = kConfigName;
      NextStep();
      break;
    case 25:
    case 37:
      running_.Source = SettingsFileName();
      NextStep();
      break;
    case 26: StepSourceExists(); break;
    case 27:
      if (IsNodePath(running_.Source)) {
        Fail(kAdmMsgUnsupported, ": " + AdminCommandName(running_.Code));
      } else {
        step_ = 26;
      }
      break;
    case 29: StepUploadFile(); break;
    case 30: StepWatchUpload(); break;
    case 31: StepUploadSubtree(); break;
    case 32: StepCleanPrepare(); break;
    case 33: StepClean(); break;
    case 34: StepWaitIdle(); break;
    case 35: StepWaitFile(); break;
    case 36: StepWaitSave(); break;
    case 38:
      Report(kAdmMsgDone);
      // Goes to 42 rather than calling Finish here, so the result just reported stands until the
      // next pass. Steps 40 and 41 end in the same way.
      step_ = 42;
      break;
    case 39:
    case 42: Finish(); break;
    case 40:
      Report(kAdmMsgAborted, ": " + AdminCommandName(running_.Code));
      step_ = 42;
      break;
    case 41: StepUnsupported(); break;
    // A step code without a case ends the command with an error instead of leaving the machine in
    // a step that nothing would move.
    default: Fail(kAdmMsgUnknownCommand, " (" + IntToText(running_.Code) + ")"); break;
  }
}

// Takes a queued command. The copy comes before Code is cleared, because a zero Code is what marks
// the queue as empty and would otherwise wipe the code to run. The id is 0 since the command was
// not planned by the centre.
void TNodRessAdmin::StepIdle() {
  if (pending_.Code == 0) return;
  running_ = pending_;
  command_id_ = 0;
  pending_.Code = 0;
  step_ = 1;
}

void TNodRessAdmin::StepBegin() {
  const int32_t code = running_.Code;
  // Recorded before the code is checked, so a refused command also shows as the last one.
  SetLast(code, command_id_);
  if (code < 1 || code > kAdminCommandCount) {
    Report(kAdmMsgNone, Lang(kTextAdminRunning) + ": " + IntToText(code));
    step_ = 41;
    return;
  }
  Report(code);
  StartScript(AdminScript(code));
}

// A command whose code is known but not carried out here names itself; any
// other code is unknown (whatever the pins hold meanwhile).
void TNodRessAdmin::StepUnsupported() {
  const int32_t code = running_.Code;
  if (code >= 1 && code <= kAdminCommandCount) {
    Report(kAdmMsgUnsupported, ": " + AdminCommandName(code));
  } else {
    Report(kAdmMsgUnknownCommand, " (" + IntToText(code) + ")");
  }
  step_ = 42;
}

// ---------------------------------------------------------------------------
// Loading into the station

void TNodRessAdmin::DeriveFileName() {
  // Works out FileName from the source and splits the destination if needed. "G:notes.txt" gives
  // "notes.txt". "#77" with the destination "Config.ini|boot.ini" gives the name "boot.ini" and
  // the destination "Config.ini"; without the second field the name is "FILE_77".
  std::string_view source = running_.Source;
  if (source.size() >= 2 && (source[0] == 'G' || source[0] == 'g') && source[1] == ':') {
    source.remove_prefix(2);
  }
  if (!source.empty() && source.front() == '#') {
    // A copy is needed because both fields are read from this text while running_.Destination is
    // being replaced by the first of them.
    const std::string destination = running_.Destination;
    running_.FileName = StrField(destination, 2, '|');
    running_.Destination = StrField(destination, 1, '|');
    if (running_.FileName.empty()) running_.FileName = "FILE_" + std::string(source.substr(1));
  } else {
    running_.FileName = std::string(source);
  }
  running_.FileName.resize(std::min<size_t>(running_.FileName.size(), 255));
}

void TNodRessAdmin::CheckFileToLoad(std::string_view ext) {
  DeriveFileName();
  THard* hard = Hard();
  if (hard == nullptr) return Fail(kAdmMsgMemory);
  std::string& name = running_.FileName;
  std::string& destination = running_.Destination;
  // With a required extension, "app" becomes "app.Z4APP", and an empty destination takes that
  // name. The extension is then checked on the destination, since that is the name the file is
  // written under.
  if (!ext.empty()) {
    if (THard::GetFileExt(name).empty() && !name.empty()) name += "." + std::string(ext);
    if (destination.empty()) destination = name;
    if (!StrSameText(THard::GetFileExt(destination), ext)) {
      return Fail(kAdmMsgNotCompatible, ": " + destination);
    }
  } else if (destination.empty()) {
    destination = name;
  }
  // The file lands in the flash store under a bare name, never elsewhere.
  if (!AdminSafeFileName(destination)) return Fail(kAdmMsgFileAccess, ": " + destination);
  // A negative answer is raised to 0 first. Cast to unsigned it would become a huge number and
  // pass the space check.
  const int64_t free = std::max<int64_t>(hard->DiskFree(), 0);
  // A size of 0 means that none was given, so the check is left to InstallFile, which knows the
  // real count. For 1,000,000 bytes more than 6,242,880 must be free.
  if (running_.Size != 0 && uint64_t(free) <= uint64_t(running_.Size) + kAdminFlashMargin) {
    return Fail(kAdmMsgNoSpace, " (" + SizeToKoText(free) + ")");
  }
  NextStep();
}

void TNodRessAdmin::StepNodeDestination() {
  // This comes before the lookup because a "#" source may carry a file name behind the node path,
  // and ":Node|name" would not be found as a path.
  DeriveFileName();
  TNodRoot* root = Root();
  const std::string& destination = running_.Destination;
  if (!IsNodePath(destination) || root == nullptr || root->FindByPath(destination) == nullptr) {
    return Fail(kAdmMsgUnknownPath, ": " + destination);
  }
  NextStep();
}

void TNodRessAdmin::StepDownload() {
  TNodPTC_Admin* ex = Exchange();
  if (ex == nullptr) return Fail(kAdmMsgVepMissing);
  ex->ResetTransfer(resume_);
  const uint8_t result = ex->StartDownload(running_.Source, resume_);
  if (result != kAdmResOk) return Fail(kAdmMsgVepProtocol, ": " + ResultText(result));
  const std::string named = " (" + running_.FileName + ")";
  Report(kAdmMsgDownloading, resume_ ? " " + Lang(kTextAdminResume) + named : named);
  // Remembers what the buffer held when this try began. After a resume with 10000 bytes kept, a
  // count still at 10000 is no progress, while 10001 is.
  held_at_start_ = ex->TransferBuffer() != nullptr ? ex->TransferBuffer()->Count() : 0;
  step_ = 11;
}

// Follows the transfer until it leaves the downloading state, then reads its result: End continues
// the script, TimeOut and Abort go back to step 10 to resume, and other results fail at once.
void TNodRessAdmin::StepWatchDownload() {
  TNodPTC_Admin* ex = Exchange();
  if (ex == nullptr) return Fail(kAdmMsgVepMissing);
  const TBuffer* buffer = ex->TransferBuffer();
  // Once a buffer exists the command holds the scratch lease. The flag tells StepSave that there
  // is one to give back.
  if (buffer != nullptr) lease_held_ = true;
  // Progress is bytes received since this (re)start, not merely a running
  // transfer: a centre that answers without data counts as silent.
  if (buffer != nullptr && buffer->Count() > held_at_start_) progress_ = true;
  const uint8_t result = ex->TransferResult();
  if (ex->TransferState() == kAdmXferDownloading) {
    if (abort_) NextStep();
    return;
  }
  if (result == kAdmResEnd) {
    Report(kAdmMsgDownloadOk);
    return NextStep();
  }
  if (result == kAdmResTimeOut || result == kAdmResAbort) {
    // A silence after new data clears the flag and costs nothing. Without new data retry_ grows,
    // and the third such silence ends the command. Data does not reset retry_, so the two allowed
    // silences count for the whole download.
    if (progress_) {
      progress_ = false;
    } else if (++retry_ > 2) {
      return Fail(kAdmMsgDownloadFailed, " (" + ResultText(result) + ")");
    }
    resume_ = true;
    step_ = 10;
    return;
  }
  Fail(kAdmMsgDownloadFailed, " (" + ResultText(result) + ")");
}

// Checks the received bytes and clears the way for them; the write itself is left to
// StepWriteFile. Space, product and container are checked before an existing file is touched, so a
// refused file leaves the store as it was.
void TNodRessAdmin::InstallFile(std::string_view key) {
  TNodPTC_Admin* ex = Exchange();
  TBuffer* buffer = ex != nullptr ? ex->TransferBuffer() : nullptr;
  THard* hard = Hard();
  if (buffer == nullptr || hard == nullptr) return Fail(kAdmMsgMemory);
  const int64_t free = std::max<int64_t>(hard->DiskFree(), 0);
  if (uint64_t(free) <= uint64_t(buffer->Count()) + kAdminFlashMargin) {
    return Fail(kAdmMsgNoSpace, " (" + SizeToKoText(free) + ")");
  }
  std::string& destination = running_.Destination;
  if (key == kKeyApp) {
    // Looks at the first 32 bytes only and takes the text before the first dot, at most 31
    // characters: "brixy-Data-PC.2.0.image" gives "brixy-Data-PC". A shorter or empty buffer is
    // simply read as far as it goes.
    const std::string product = StrField(buffer->View().substr(0, 32), 1, '.').substr(0, 31);
    const bool accepted = std::any_of(std::begin(kAcceptedProducts), std::end(kAcceptedProducts),
                                      [&](std::string_view p) { return StrSameText(p, product); });
    if (!accepted) return Fail(kAdmMsgNotCompatible);
    const std::string ext(kAppExt);
    // Keeps the name within 19 characters: 13 of the stem, the dot and "Z4APP". A name of exactly
    // 19 whose stem ends in "_" loses that character and comes to 18.
    if (destination.size() > 19) {
      std::string stem = THard::StripFileExt(destination);
      stem.resize(std::min(stem.size(), size_t(18 - ext.size())));
      destination = stem + "." + ext;
    } else if (destination.size() == 19 && !THard::StripFileExt(destination).empty() &&
               THard::StripFileExt(destination).back() == '_') {
      std::string stem = THard::StripFileExt(destination);
      stem.pop_back();
      destination = stem + "." + ext;
    }
  } else if (!ValidateVZ4Buffer(buffer, 1)) {
    return Fail(kAdmMsgChecksum);
  }
  if (!hard->FileExist(destination, false)) return NextStep();
  const std::string active = ConfiguredFile(key);
  const bool restart = FirstOptionField(running_.Option) == "Restart";
  if (StrSameText(destination, active) && !restart) {
    // The active file is set aside, and the configuration names the copy,
    // so a station restarted before the new file is activated still finds
    // its own.
    const std::string backup = BackupName(destination);
    // An older copy is removed first to free the name for the rename. For "main.VZ4" the result is
    // "main_.VZ4", and "main.VZ4" is then free for the new file.
    if (hard->FileExist(backup, false)) hard->FileDelete(backup);
    if (!hard->FileRename(destination, backup)) return Fail(kAdmMsgFileAccess, ": " + destination);
    hard->IniWriteString("SYSTEM", key, backup);
    hard->IniFlush();
    // The running structure file has just changed its name. The THard object must follow, as
    // StepClean and the default in ConfiguredFile take the name from there.
    if (key == kKeySettings) hard->SetStructureFileName(backup);
    wait_file_ = backup;
  } else {
    // The file will be overwritten, so step 35 first waits until the store has finished with the
    // present one.
    wait_file_ = destination;
  }
  step_ = 35;
}

// The program is installed by its package on this host: an application
// file is kept in the store, never made the program nor started.
void TNodRessAdmin::ActivateFile(std::string_view key) {
  THard* hard = Hard();
  if (hard == nullptr) return Fail(kAdmMsgMemory);
  // Without "Restart" the stored file stays inactive and the configuration is left unchanged.
  if (FirstOptionField(running_.Option) != "Restart") return NextStep();
  if (key == kKeyApp) return Fail(kAdmMsgUnsupported, ": " + AdminCommandName(running_.Code));
  // Replaces what is left of the script by 23 and 38, so the command goes on to the restart and
  // then to its normal end. The clamps keep both positions inside the array.
  script_[size_t(std::clamp(step_index_ - 1, 0, kAdminScriptMax - 1))] = 23;
  script_[size_t(std::clamp(step_index_, 0, kAdminScriptMax - 1))] = 38;
  if (!StrSameText(ConfiguredFile(key), running_.Destination)) {
    hard->IniWriteString("SYSTEM", key, running_.Destination);
    hard->IniFlush();
    // The restart must wait until "Config.ini" is stored, or the station could come back with the
    // old name. If the configuration already names this file, there is nothing to wait for.
    wait_file_ = std::string(kConfigName);
    step_ = 35;
    return;
  }
  NextStep();
}

void TNodRessAdmin::StepWriteFile() {
  TNodPTC_Admin* ex = Exchange();
  TBuffer* buffer = ex != nullptr ? ex->TransferBuffer() : nullptr;
  THard* hard = Hard();
  if (buffer == nullptr || hard == nullptr) return Fail(kAdmMsgMemory);
  const std::string& destination = running_.Destination;
  if (!AdminSafeFileName(destination)) return Fail(kAdmMsgFileAccess, ": " + destination);
  // A true result does not yet mean that the bytes are stored. Step 35 follows the file's state
  // and reports a write that fails later.
  if (!hard->FileWrite(destination, buffer)) return Fail(kAdmMsgFlashSave);
  Report(kAdmMsgStoredInFlash, " (" + destination + ")");
  wait_file_ = destination;
  step_ = 35;
}

void TNodRessAdmin::StepReloadConfig() {
  THard* hard = Hard();
  if (hard == nullptr) return Fail(kAdmMsgMemory);
  hard->IniReload();
  const std::string option = FirstOptionField(running_.Option);
  // "Apply" puts the reloaded settings into effect now. "Restart" saves first and has the script
  // end with 23 and 38, so the restart comes after the save.
  if (option == "Apply") {
    step_ = 21;
  } else if (option == "Restart") {
    script_[size_t(std::clamp(step_index_ - 1, 0, kAdminScriptMax - 1))] = 23;
    script_[size_t(std::clamp(step_index_, 0, kAdminScriptMax - 1))] = 38;
    step_ = 22;
  } else {
    NextStep();
  }
}

void TNodRessAdmin::StepApplyConfig() {
  if (TNodConfig* config = ConfigNode()) config->ApplyConfig();
  Report(kAdmMsgPrefsApplied);
  NextStep();
}

void TNodRessAdmin::StepSave() {
  // The lease is given back before the save and the flag cleared. This function runs again on each
  // pass while an earlier save is busy, and the flag keeps it from releasing twice.
  if (lease_held_) ReleaseScratchVZ4();
  lease_held_ = false;
  THard* hard = Hard();
  TNodRoot* root = Root();
  if (hard == nullptr || root == nullptr) return Fail(kAdmMsgMemory);
  const TComResult state = hard->ConfigState();
  if (state == kComWait || state == kComBusy) return;
  Report(kAdmMsgSavingSettings);
  root->SaveStructure();
  step_ = 36;
}

void TNodRessAdmin::StepRestart() {
  THard* hard = Hard();
  if (hard == nullptr) return Fail(kAdmMsgMemory);
  Report(kAdmMsgRestartIn15);
  // Only sets the delay and returns, so the command can still report its success and finish within
  // the 15 seconds.
  hard->RestartIn(kAdminRestartSecs);
  NextStep();
}

// ---------------------------------------------------------------------------
// Fetching from the station

void TNodRessAdmin::StepSourceExists() {
  THard* hard = Hard();
  const std::string& source = running_.Source;
  // The name is checked before the store is asked, so a text with a directory part does not reach
  // FileExist. Both cases give the same message.
  if (hard == nullptr || !AdminSafeFileName(source) || !hard->FileExist(source, false)) {
    return Fail(kAdmMsgUnknownFile, ": " + source);
  }
  if (running_.Destination.empty()) running_.Destination = source;
  NextStep();
}

bool TNodRessAdmin::TakeUploadContainer() {
  upload_ = AcquireScratchVZ4(nullptr, true, true);
  if (upload_ == nullptr) return false;
  // Set only when the container was obtained, so that a release matches a lease really held.
  lease_held_ = true;
  return true;
}

void TNodRessAdmin::StepUploadFile() {
  THard* hard = Hard();
  const std::string& source = running_.Source;
  if (hard == nullptr) return Fail(kAdmMsgMemory);
  // An empty file has size 0 as well and is therefore refused as unknown, not sent as an empty
  // upload.
  if (!AdminSafeFileName(source) || hard->FileSize(source) == 0) {
    return Fail(kAdmMsgUnknownFile, ": " + source);
  }
  if (!TakeUploadContainer()) return Fail(kAdmMsgMemory);
  if (!hard->FileRead(source, upload_)) return Fail(kAdmMsgFileAccess, ": " + source);
  BeginUpload(0);
}

// The subtree is written as the structure file would be, but outside a
// save: secret pins read empty, so the export carries no secret in clear.
void TNodRessAdmin::StepUploadSubtree() {
  TNodRoot* root = Root();
  const std::string& source = running_.Source;
  // A source that does not start with ":" is not looked up at all, and it ends with the same
  // message as a path without a node.
  TNod* node = root != nullptr && IsNodePath(source) ? root->FindByPath(source) : nullptr;
  if (node == nullptr) return Fail(kAdmMsgUnknownFile, ": " + source);
  if (!TakeUploadContainer()) return Fail(kAdmMsgMemory);
  if (!node->SaveToVZ4(*upload_, true)) return Fail(kAdmMsgMemory);
  BeginUpload(1);
}

void TNodRessAdmin::BeginUpload(uint8_t kind) {
  TNodPTC_Admin* ex = Exchange();
  if (ex == nullptr) return Fail(kAdmMsgVepMissing);
  ex->ResetTransfer(false);
  const uint8_t result = ex->StartUpload(running_.Destination, upload_);
  if (result != kAdmResOk) return Fail(kAdmMsgVepProtocol, ": " + ResultText(result));
  Report(kAdmMsgUploading, " (" + running_.Source + ")");
  // Remembers how the container was filled, so that a retry can go back to the right step and fill
  // it again.
  upload_kind_ = kind;
  step_ = 30;
}

void TNodRessAdmin::StepWatchUpload() {
  TNodPTC_Admin* ex = Exchange();
  if (ex == nullptr) return Fail(kAdmMsgVepMissing);
  if (ex->TransferState() == kAdmXferUploading) {
    if (abort_) return NextStep();
    // The lease is renewed on each pass while the upload runs, so that it does not lapse under a
    // slow transfer.
    RenewScratchVZ4();
    return;
  }
  const uint8_t result = ex->TransferResult();
  if (result == kAdmResEnd) {
    Report(kAdmMsgFetched, " (" + running_.Destination + ")");
    return NextStep();
  }
  // Only an Abort result is tried again, and other results leave retry_ as it was. The first two
  // aborts start the upload afresh and the third fails. The lease is released because the step
  // gone back to takes a new one.
  if (result == kAdmResAbort && ++retry_ <= 2) {
    if (lease_held_) ReleaseScratchVZ4();
    lease_held_ = false;
    step_ = upload_kind_ == 1 ? 31 : upload_kind_ == 2 ? 28 : 29;
    return;
  }
  Fail(kAdmMsgFetchFailed, " (" + ResultText(result) + ")");
}

// ---------------------------------------------------------------------------
// Cleaning the flash store, saving

void TNodRessAdmin::StepCleanPrepare() {
  TNodFlashDisk* store = AdminFlashStore();
  if (store == nullptr) return Fail(kAdmMsgMemory);
  const std::string& source = running_.Source;
  if (source.empty()) {
    match_mode_ = 4;
  } else {
    match_name_ = THard::StripFileExt(source);
    match_ext_ = THard::GetFileExt(source);
    const bool any_name = match_name_ == "*", any_ext = match_ext_ == "*";
    // "*.*" gives mode 0, "*.txt" 1, "old.*" 2 and "a.txt" 3. A star counts only as the whole name
    // or the whole extension, so "a*.txt" is mode 3 and is compared letter by letter.
    match_mode_ = any_name && any_ext ? 0 : any_name ? 1 : any_ext ? 2 : 3;
  }
  // The names are copied before anything is deleted. Deletions are spread over several passes and
  // change the store's children, so walking them directly would lose the place.
  clean_list_.clear();
  for (TNod* n = store->FirstChild(); n != nullptr; n = n->NextSibling()) {
    if (auto* file = NodCast<TNodFlashFile>(n)) clean_list_.push_back(file->FileName());
  }
  clean_cursor_ = 0;
  StepClean();
}

void TNodRessAdmin::StepClean() {
  TNodFlashDisk* store = AdminFlashStore();
  THard* hard = Hard();
  if (store == nullptr || hard == nullptr) return Fail(kAdmMsgMemory);
  if (clean_cursor_ >= clean_list_.size()) {
    step_ = 34;
    return;
  }
  // The cursor moves on before the file is handled, so each name is looked at once. The protected
  // names are read again for each file and so follow the present configuration.
  const std::string name = clean_list_[clean_cursor_++];
  // The running structure file is kept too, whatever the settings name.
  const std::string kept[] = {ConfiguredFile(kKeyApp), ConfiguredFile(kKeySettings),
                              std::string(kConfigName), hard->StructureFileName()};
  const bool deletable = std::none_of(std::begin(kept), std::end(kept),
                                      [&](const std::string& k) { return StrSameText(k, name); });
  const std::string stem = THard::StripFileExt(name), ext = THard::GetFileExt(name);
  bool match = false;
  switch (match_mode_) {
    case 0: match = true; break;
    case 1: match = StrSameText(ext, match_ext_); break;
    case 2: match = StrSameText(stem, match_name_); break;
    case 3: match = StrSameText(name, running_.Source); break;
    default:
      match = StrSameText(ext, kSettingsExt) || StrSameText(ext, kAppExt) ||
              StrSameText(ext, kBackupExt);
      break;
  }
  if (deletable && match) {
    Report(kAdmMsgDeleting, " " + name);
    // A failed deletion ends the command there: files already deleted stay deleted, and the rest
    // of the list is not looked at.
    if (!store->DeleteFile(name)) return Fail(kAdmMsgDeleteFailed, ": " + name);
  }
  // An exact name can match one file, so the search stops there, even if that file is protected
  // and was kept. Other modes go through the whole list.
  step_ = match_mode_ == 3 && match ? 34 : 33;
}

void TNodRessAdmin::StepWaitIdle() {
  TNodFlashDisk* store = AdminFlashStore();
  // Other waits pass through here before the script goes on, so the next step finds the store at
  // rest. An abort, or a host without this store, does not wait.
  if (abort_ || store == nullptr || store->IsIdle()) NextStep();
}

void TNodRessAdmin::StepWaitFile() {
  TNodFlashDisk* store = AdminFlashStore();
  if (abort_) {
    step_ = 34;
    return;
  }
  TNodFlashFile* file = store != nullptr ? store->FindFile(wait_file_, false) : nullptr;
  if (file == nullptr) {
    // Another host keeps its files elsewhere: the write answered already.
    if (store == nullptr && Hard() != nullptr && Hard()->FileExist(wait_file_, false)) {
      step_ = 34;
      return;
    }
    return Fail(kAdmMsgUnknownFile, ": " + wait_file_);
  }
  // A file still being set up or written leaves step_ alone, so the check runs again on the next
  // pass. A state other than these three counts as a failed write.
  switch (file->FileState()) {
    case kFileOk: step_ = 34; break;
    case kFileInit:
    case kFileBusy: break;
    default: Fail(kAdmMsgFlashSave); break;
  }
}

void TNodRessAdmin::StepWaitSave() {
  THard* hard = Hard();
  if (hard == nullptr) return Fail(kAdmMsgMemory);
  const TComResult state = hard->ConfigState();
  // Unlike the other waits this one does not look at abort_, so a save under way is followed to
  // its result. A failure is reported with its numeric code.
  if (state == kComWait || state == kComBusy) return;
  if (state == kComOk) {
    step_ = 34;
    return;
  }
  Fail(kAdmMsgFlashSave, " (" + IntToText(ComCode(state)) + ")");
}

// File (200-213) and flash store (214-223) functions: the station's files
// through the host layer.
//
// Names stay inside the station's directories (station_files.h): a refused
// name acts as a missing file. Starting a host program and moving the
// present directory are off unless the configuration store allows them; a
// program then starts from the allow-list without a shell, and the
// directory is the formulas' own virtual one: the process never changes
// its present directory.
#include <algorithm>
#include <string>
#include <vector>

#include "kernel/host/hard.h"
#include "kernel/host/host_spawn.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/text_ops.h"
#include "logic/formula/function_table.h"
#include "logic/formula/functions_script_objects.h"
#include "logic/formula/station_files.h"
#include "tree/core/node.h"
#include "tree/system/config_node.h"
#include "web/toolkit/html_buffer.h"

namespace {

// The next argument as a station file name; false when refused or without
// host layer.
bool NextFile(TEvalCall& c, std::string& file) {
  TShortText s;
  return StationFileName(c.NextText(s), file) && Hard() != nullptr;
}

void FnFileExist(TEvalCall& c) {
  std::string f;
  c.Out.SetBool(NextFile(c, f) && Hard()->FileExist(f, false));
}

void FnFileDate(TEvalCall& c) {
  std::string f;
  c.Out.SetNumber(NextFile(c, f) ? Hard()->FileDate(f) : 0);
}

void FnFileSize(TEvalCall& c) {
  std::string f;
  c.Out.SetNumber(NextFile(c, f) ? Hard()->FileSize(f) : 0);
}

template <bool Append>
void FnFileCopy(TEvalCall& c) {
  std::string src, dest;
  const bool ok = NextFile(c, src);
  c.Out.SetBool(NextFile(c, dest) && ok && Hard()->FileCopy(src, dest, Append));
}

void FnFileClear(TEvalCall& c) {
  std::string f;
  c.Out.SetBool(NextFile(c, f) && Hard()->FileClear(f));
}

void FnFileDelete(TEvalCall& c) {
  std::string f;
  c.Out.SetBool(NextFile(c, f) && Hard()->FileDelete(f));
}

void FnFileRename(TEvalCall& c) {
  std::string from, to;
  const bool ok = NextFile(c, from);
  c.Out.SetBool(NextFile(c, to) && ok && Hard()->FileRename(from, to));
}

void FnFileWrite(TEvalCall& c) {
  std::string f;
  const bool ok = NextFile(c, f);
  TShortText s;
  const std::string_view text = c.NextText(s);
  c.Out.SetBool(ok && Hard()->FileAppendText(f, text));
}

void FnFileToObject(TEvalCall& c) {
  std::string f;
  const bool named = NextFile(c, f);
  TNod* node = c.NextArgNodePlain();
  const bool append = c.NextBool();
  const int32_t start = c.NextLong();
  const int32_t size = c.NextLong();
  c.Out.SetBool(false);
  if (node == nullptr || !named) return;
  TBuffer data;
  if (!Hard()->FileRead(f, &data)) data.Clear();  // a missing file reads as empty
  if (start > 0) data.DeleteRange(0, std::min<uint32_t>(uint32_t(start), data.Count()), false);
  if (size > 0 && uint32_t(size) < data.Count()) data.SetLength(uint32_t(size), false);
  if (append) {
    TBuffer joined;
    if (const TBuffer* value = node->AsBLOB()) joined.AppendBuffer(value);
    joined.AppendBuffer(&data);
    node->SetBLOB(&joined);
  } else {
    node->SetBLOB(&data);
  }
  c.Out.SetBool(true);
}

void FnFileFromObject(TEvalCall& c) {
  TNod* node = c.NextArgNodePlain();
  std::string f;
  const bool named = NextFile(c, f);
  const bool append = c.NextBool();
  c.Out.SetBool(false);
  if (node == nullptr || !named) return;
  if (!append) {
    TBuffer empty;
    Hard()->FileWrite(f, &empty);
  }
  const TBuffer* value = node->AsBLOB();
  if (value != nullptr && value->Count() > 0) Hard()->FileAppend(f, value);
  c.Out.SetBool(true);
}

// ---- Present directory and host programs ---------------------------------------

// Refused when the formula runs for the request of a user below level 4 (a
// display script's page event), and unless the configuration store says yes.
bool HostActionAllowed(const TEvalCall& c, std::string_view setting) {
  if (Hard() == nullptr) return false;
  if (const THTMLBuffer* page = c.Context.Request; page != nullptr && page->UserLevel < 4) {
    return false;
  }
  return Hard()->IniReadBool(kSettingsSection, setting, false);
}

std::string DirectoryText() {
  const std::string base = Hard() != nullptr ? Hard()->GetParamDir() : std::string();
  return (base + FormulaDirectory()).substr(0, 255);
}

void FnDirectoryGet(TEvalCall& c) {
  c.Out.SetText(DirectoryText());
}

void FnDirectorySet(TEvalCall& c) {
  TShortText s;
  const std::string_view path = c.NextText(s);
  c.Out.SetText({});
  std::string dir;
  if (!HostActionAllowed(c, kSettingDirectorySet) || path.size() >= 255 ||
      !StationDirName(path, dir) || !Hard()->DirExists(Hard()->GetParamDir() + dir)) {
    return;
  }
  c.Out.SetText(DirectoryText());
  SetFormulaDirectory(dir);
}

void FnWinExecute(TEvalCall& c) {
  TShortText s1, s2;
  const std::string exe = StrTrim(c.NextText(s1));
  const std::string args(c.NextText(s2));
  c.Out.SetBool(false);
  if (exe.empty() || !HostActionAllowed(c, kSettingHostExecute)) return;
  const std::string list = Hard()->IniReadString(kSettingsSection, kSettingHostPrograms, "");
  bool listed = false;
  for (int i = 1; i <= StrFieldCount(list, kFieldBar); ++i) {
    const std::string entry = StrTrim(StrField(list, i, kFieldBar));
    if (!entry.empty() && entry[0] == '/' && entry == exe) listed = true;
  }
  if (!listed) return;
  // Arguments are words, each passed as it is: no shell reads them.
  std::vector<std::string> argv{exe};
  for (int i = 1;; ++i) {
    const std::string word = StrWord(args, i);
    if (word.empty()) break;
    argv.push_back(word);
  }
  c.Out.SetBool(HostSpawnDetached(argv, Hard()->GetParamDir()));
}

// ---- Flash store ------------------------------------------------------------------

void FnFlashReady(TEvalCall& c) {
  THard* hard = Hard();
  c.Out.SetBool(hard != nullptr && hard->FileReady() && !hard->StorageBusy());
}

void FnFlashFree(TEvalCall& c) {
  c.Out.SetNumber(Hard() != nullptr ? double(Hard()->DiskFree()) : 0.0);
}

void FnFlashFileSize(TEvalCall& c) {
  std::string f;
  c.Out.SetNumber(NextFile(c, f) ? double(Hard()->FileSize(f)) : -1.0);
}

void FnFlashFileToBlob(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return CallDefault(c);
  std::string f;
  c.Out.SetBool(NextFile(c, f) && Hard()->FileRead(f, cur));
}

void FnFlashFileFromBlob(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return CallDefault(c);
  std::string f;
  c.Out.SetBool(NextFile(c, f) && Hard()->FileWrite(f, cur));
}

void FnFlashFileKill(TEvalCall& c) {
  std::string f;
  c.Out.SetBool(NextFile(c, f) && Hard()->FileDelete(f));
}

// Whether the file can be read; nothing is read into any buffer.
bool CanRead(std::string_view name) {
  std::string f;
  return StationFileName(name, f) && Hard() != nullptr && Hard()->FileExist(f, false);
}

void FnFlashFileExist(TEvalCall& c) {
  TShortText s;
  c.Out.SetBool(CanRead(c.NextText(s)));
}

void FnFlashFileByIndex(TEvalCall& c) {
  c.Out.SetBool(c.NextArg() && CanRead(std::to_string(ValLong(c.Arg()))));
}

void FnFlashFileRename(TEvalCall& c) {
  FnFileRename(c);
}

void FnFlashFileConfig(TEvalCall& c) {
  const int32_t fn = c.NextLong();
  TNodConfig* config = ConfigNode();
  c.Out.SetBool(false);
  if (config == nullptr || Hard() == nullptr) return;
  switch (fn) {
    case 1:
      config->ApplyConfig();
      break;
    case 2:
      Hard()->IniClear("USER");
      break;
    case 3:
      config->StoreConfig();
      break;
    default:
      return;
  }
  c.Out.SetBool(true);
}

constexpr TEvalFnImpl kFilesImpls[] = {
    {200, FnFileExist},         {201, FnFileDate},         {202, FnFileSize},
    {203, FnFileCopy<false>},   {204, FnFileCopy<true>},   {205, FnFileClear},
    {206, FnFileDelete},        {207, FnFileRename},       {208, FnFileWrite},
    {209, FnFileToObject},      {210, FnFileFromObject},   {211, FnDirectoryGet},
    {212, FnDirectorySet},      {213, FnWinExecute},       {214, FnFlashReady},
    {215, FnFlashFree},         {216, FnFlashFileSize},    {217, FnFlashFileToBlob},
    {218, FnFlashFileFromBlob}, {219, FnFlashFileKill},    {220, FnFlashFileExist},
    {221, FnFlashFileRename},   {222, FnFlashFileByIndex}, {223, FnFlashFileConfig},
};

}  // namespace

void RegisterFileFunctions() {
  RegisterEvalFunctions(kFilesImpls);
}

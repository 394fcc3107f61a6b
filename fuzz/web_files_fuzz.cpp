// Web file names and contents from outside (uploads, FTP, request paths):
// name mapping, lookup and creation inside one folder, content sniffing and
// picture paths. Whatever the bytes, a made node lies directly in the folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "tree/core/root.h"
#include "web/gui/library_files.h"
#include "web/gui/web_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TNodRootPtr root = [] {
    TNodRootPtr r = TNodRoot::CreateRoot();
    r->AddChild(TNodFolder::StaticClass(), "files", false);
    r->RunTasks();
    return r;
  }();
  TNod* folder = root->ChildByName("files");
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  TBuffer bytes;
  bytes.AppendStr(text);
  (void)SniffContentCode(&bytes);
  int32_t arg = 0;
  (void)VILPathArg(text, arg);

  const std::string_view name = text.substr(0, 300);
  if (TNod* node = CreateWebFileNod(name, folder)) {
    if (node->Parent() != folder) std::abort();
  }
  if (TNod* node = CreateWebFolderNod(name, folder)) {
    if (node->Parent() != folder) std::abort();
  }
  if (TNodForWEB* found = FindWebFileNod(name, folder)) {
    if (found->Parent() != folder) std::abort();
  }
  folder->DeleteChild(nullptr);
  return 0;
}

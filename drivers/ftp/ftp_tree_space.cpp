/*
 * Maps slash paths to tree nodes and back, and turns the direct children of a node into listing
 * text. FtpNodeFileName supplies the name for long-name lookup, printed paths and listings alike,
 * so the three agree. Nothing is stored between calls: the caller passes in the current directory
 * node and the session's level, and a negative level switches the view check off. The protection
 * test at the end walks a whole subtree, so a folder counts as protected through what lies below
 * it.
 */
#include "drivers/ftp/ftp_tree_space.h"

#include "drivers/ftp/ftp_lines.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "tree/core/root.h"
#include "tree/journal/jrnl_file.h"
#include "web/gui/web_folder.h"

namespace {

constexpr uint32_t kTextMonths = 31728;
constexpr size_t kQuotedMax = 254;

// The first match in sibling order wins when two children have names that differ in case alone.
// Children without a long file name are passed over, even if their display name matches.
TNod* ChildByFileName(const TNod* dir, std::string_view name) {
  for (TNod* c = dir->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (FtpIsFileNode(c) && StrSameText(FtpNodeFileName(c), name)) return c;
  }
  return nullptr;
}

bool Visible(const TNod* node, int level) { return level < 0 || node->ViewLevel() <= level; }

// The long-name property of a web node is its name, not an entry; a node
// above the level is not shown.
bool Listed(const TNod* dir, const TNod* child, int level) {
  if (NodCast<TNodForWEB>(const_cast<TNod*>(dir)) != nullptr && child->PropertyIndex() == 1) return false;
  return Visible(child, level);
}

}  // namespace

bool FtpIsFileNode(const TNod* node) {
  return NodCast<TNodForWEB>(const_cast<TNod*>(node)) != nullptr || NodCast<TNodFlashFile>(const_cast<TNod*>(node)) != nullptr;
}

std::string FtpNodeFileName(const TNod* node) {
  if (node == nullptr) return {};
  if (auto* web = NodCast<TNodForWEB>(const_cast<TNod*>(node))) return web->FileName();
  if (auto* file = NodCast<TNodFlashFile>(const_cast<TNod*>(node))) return file->FileName();
  return node->DisplayName();
}

TNod* FtpResolvePath(TNodRoot* root, TNod* cwd, std::string_view path, bool exact_only,
                     int level) {
  if (root == nullptr) return nullptr;
  TNod* node = cwd != nullptr ? cwd : root;
  if (!path.empty() && path.front() == '/') node = root;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // An empty path or plain slashes end here. The root comes back without a view check, while a
  // current directory above the level gives nullptr.
  if (path.empty()) return node == root || Visible(node, level) ? node : nullptr;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    TNod* next = nullptr;
    std::string nod_name;
    std::string ext;
    // A node without a parent has nowhere to go up to, so "/.." resolves to nullptr instead of
    // staying at the root.
    if (part == "..") {
      next = node->Parent();
    } else if (part == ".") {
      next = node;
    } else {
      // The node name has precedence: a child found by it hides a sibling whose long file name is
      // the same text.
      if (FileNameToNodName(part, nod_name, ext)) next = node->ChildByName(nod_name);
      if (next == nullptr && !exact_only) next = ChildByFileName(node, part);
    }
    // A folder the level may not see hides what is below it too.
    if (next == nullptr || !Visible(next, level)) return nullptr;
    node = next;
  }
  return node;
}

std::string FtpSlashPath(const TNod* node) {
  std::string path;
  // Walks from the node up and puts each name in front. The top node has no parent and adds no
  // name, so root, A, B gives "/A/B", and a null node ends as "/".
  for (const TNod* n = node; n != nullptr && n->Parent() != nullptr; n = n->Parent()) {
    path.insert(0, "/" + FtpNodeFileName(n));
  }
  if (path.empty()) path = "/";
  return path;
}

std::string FtpQuotedPath(const TNod* node) {
  std::string path = FtpSlashPath(node);
  // The limit is for the bare path; with the two quotes the result has at most 256 characters.
  if (path.size() > kQuotedMax) path.resize(kQuotedMax);
  return "\"" + path + "\"";
}

uint32_t FtpNodeFileSize(TNod* node) {
  if (node == nullptr) return 0;
  // A flash file reports its size before the IsReadable test is reached, and without its contents
  // being fetched as a BLOB.
  if (auto* file = NodCast<TNodFlashFile>(node)) return file->Size();
  if (!node->IsReadable()) return 0;
  const TBuffer* blob = node->AsBLOB();
  return blob != nullptr ? blob->Count() : 0;
}

bool FtpIsDirNode(TNod* node) {
  const bool folder = NodCast<TNodFolder>(node) != nullptr;
  const bool web_folder = NodCast<TNodWEBFolder>(node) != nullptr;
  const bool web_file = FtpIsFileNode(node) && !web_folder;
  // A web or flash file stays a file even if it has children; web folders are taken out of that
  // rule through web_file. The node must not be null, since FirstChild is called on it unchecked.
  return !web_file && (folder || web_folder || node->FirstChild() != nullptr);
}

std::string FtpTreeListing(TNod* dir, int level) {
  std::string out;
  if (dir == nullptr) return out;
  // The clock is read once, so the lines of one listing carry the same stamp: the time of the
  // listing, not a time kept by the node.
  const TDateRec now = GetLocalDateRec();
  const std::string month(GetDictTextField(kTextMonths, now.month));
  for (TNod* c = dir->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (!Listed(dir, c, level)) continue;
    const bool dir_kind = FtpIsDirNode(c);
    const std::string name = FtpNodeFileName(c);
    const uint32_t size = FtpNodeFileSize(c);
    out += FtpListingLine(dir_kind ? 'd' : '-', size, month, now.day, now.hour, now.minute, name);
    // A node with children is both a folder and a file.
    if (dir_kind && NodCast<TNodFolder>(c) == nullptr && NodCast<TNodWEBFolder>(c) == nullptr) {
      // Folders and web folders get the 'd' line alone. A plain value node with children gets this
      // second line under the same name, so that its value can be seen as a file too.
      out += FtpListingLine('-', size, month, now.day, now.hour, now.minute, name);
    }
  }
  return out;
}

std::string FtpTreeNames(TNod* dir, int level) {
  std::string out;
  if (dir == nullptr) return out;
  for (TNod* c = dir->FirstChild(); c != nullptr; c = c->NextSibling()) {
    // Uses the same filter as FtpTreeListing, but a node that has two lines there is named once
    // here.
    if (Listed(dir, c, level)) out += FtpNameLine(FtpNodeFileName(c));
  }
  return out;
}

bool FtpProtectedName(std::string_view file_name) {
  if (StrSameText(file_name, "Config.ini") || StrSameText(file_name, kJrnlFileName)) return true;
  if (THard* hard = Hard()) {
    const std::string& structure = hard->StructureFileName();
    if (!structure.empty()) {
      if (StrSameText(file_name, structure)) return true;
      const size_t dot = structure.rfind('.');
      // The backup name swaps the last extension: "Plant.cfg" gives "Plant.BAK". Without a dot,
      // rfind returns npos, substr keeps the whole name and ".BAK" is appended.
      const std::string backup = structure.substr(0, dot) + ".BAK";
      if (StrSameText(file_name, backup)) return true;
    }
  }
  return false;
}

bool FtpProtectedNode(const TNod* node) {
  if (node == nullptr) return false;
  // Only the store's own files are the station's; a web file of the same
  // name elsewhere is a user file.
  if (NodCast<TNodFlashFile>(const_cast<TNod*>(node)) != nullptr) return FtpProtectedName(FtpNodeFileName(node));
  for (const TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
    // One protected file at any depth is enough, so acting on a folder cannot take a protected
    // file along unnoticed.
    if (FtpProtectedNode(c)) return true;
  }
  return false;
}

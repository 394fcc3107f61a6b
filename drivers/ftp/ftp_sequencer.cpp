/*
 * Runs a client transfer job as a state machine: each NextStep call takes the latest reply code
 * and fills in the next command to send. The path is greeting, login, binary type, then for each
 * folder a CWD per path level, and for each listing or file a PASV, a delay and the command
 * itself. A receive job lists a folder, fetches its files and only then enters the next queued
 * folder; a send job works through the records given to AddFile. The step, the file index and the
 * folder queue carry the job from one call to the next.
 */
#include "drivers/ftp/ftp_sequencer.h"

#include <algorithm>

#include "drivers/ftp/ftp_file_space.h"
#include "drivers/ftp/ftp_listing.h"
#include "drivers/ftp/ftp_tree_space.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "tree/core/root.h"
#include "web/gui/web_folder.h"

namespace {

// Empty parts are dropped, so "//a//b/" gives "a" and "b", and "/" gives no fields.
std::vector<std::string> SlashFields(std::string_view path) {
  std::vector<std::string> fields;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) fields.emplace_back(part);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return fields;
}

// The child folder of that long or node name.
TNod* ChildFolder(TNod* folder, std::string_view name) {
  if (folder == nullptr) return nullptr;
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (StrSameText(FtpNodeFileName(c), name) || StrSameText(c->DisplayName(), name)) return c;
  }
  return nullptr;
}

}  // namespace

// Dots, colons and backslashes separate folders, and "~" stands for a real dot: "a.b~c" becomes
// "/a/b.c". The result begins with "/" even for an empty root.
std::string TFTPCustomSeq::RemotePathOf(std::string_view peer_root) {
  std::string path;
  for (char c : peer_root) {
    if (c == '.' || c == ':' || c == '\\') {
      path += '/';
    } else if (c == '~') {
      path += '.';
    } else {
      path += c;
    }
  }
  if (path.empty() || path.front() != '/') path.insert(0, "/");
  return path;
}

TFTPCustomSeq::TFTPCustomSeq(TSettings settings) : settings_(std::move(settings)) {
  // Reads settings_, not the parameter, which has been moved from. A local root that is not found
  // leaves local_root_text_ empty, and ParseListing then refuses the listing.
  remote_root_ = RemotePathOf(settings_.PeerRoot);
  if (settings_.FileMode) {
    std::string canonical;
    if (HostCanonicalPath(settings_.LocalRoot, canonical) && HostDirExists(canonical)) {
      local_root_text_ = canonical;
    }
  } else if (settings_.Owner != nullptr && settings_.Owner->Root() != nullptr) {
    local_root_node_ = settings_.Owner->Root()->FindByPath(settings_.LocalRoot);
    if (local_root_node_ != nullptr) local_root_text_ = local_root_node_->FullPath();
  }
  // A receive job starts by listing the remote root.
  if (settings_.Action == kFtpJobReceive) subdirs_.push_back(remote_root_);
}

TFTPCustomSeq::~TFTPCustomSeq() = default;

bool TFTPCustomSeq::AddFile(TFtpFileRecord record) {
  if (files_.size() >= kMaxFiles) return false;
  files_.push_back(std::move(record));
  return true;
}

// Indexes count from 1, and 0 is refused. False also tells the callers that no file is left.
bool TFTPCustomSeq::GetFile(size_t index, TFtpFileRecord& out) const {
  if (index == 0 || index > files_.size()) return false;
  out = files_[index - 1];
  return true;
}

void TFTPCustomSeq::ClearFiles() {
  files_.clear();
  subdirs_.clear();
}

void TFTPCustomSeq::Finish(TComResult error) {
  step_ = kSeqFinished;
  error_ = error;
  listing_done_ = false;
}

std::string TFTPCustomSeq::Field(size_t n) const {
  const std::vector<std::string> fields = SlashFields(current_dir_);
  return n >= 1 && n <= fields.size() ? fields[n - 1] : std::string();
}

// A transfer needs a fresh data connection, so PASV goes out first and the real command is put
// aside. OnPasvDelay brings it back together with the step that will read its reply.
void TFTPCustomSeq::QueueAfterPasv(uint8_t step, uint8_t command, std::string argument,
                                   TFtpCommand& out) {
  out.Number = kFtpCmdPasv;
  step_ = kSeqPasvSent;
  saved_step_ = step;
  saved_command_ = command;
  saved_argument_ = std::move(argument);
}

void TFTPCustomSeq::NextFile(TFtpCommand& out) {
  TFtpFileRecord record;
  if (GetFile(file_index_, record)) {
    // The index moves on when the file is queued, not when it arrives, so a file the server
    // refuses is not tried again.
    ++file_index_;
    const uint8_t command = settings_.Action == kFtpJobSend ? kFtpCmdStor : kFtpCmdRetr;
    QueueAfterPasv(kSeqTransferSent, command, record.LocalPath + "|" + record.RemoteName, out);
    return;
  }
  // A receive job ends when its folders are done: the session quits after
  // the last final reply.
  if (settings_.Action == kFtpJobReceive) {
    step_ = kSeqFinished;
    return;
  }
  Finish(kComOk);
}

void TFTPCustomSeq::NextFileOrList(TFtpCommand& out) {
  // A folder just entered is listed before any file is fetched; OnList sets the flag once the
  // listing has been read.
  if (settings_.Action == kFtpJobReceive && !listing_done_) {
    QueueAfterPasv(kSeqListSent, kFtpCmdList, "|", out);
    return;
  }
  NextFile(out);
}

// Chooses the folder of the next file, or the next queued folder when a receive job has no file
// left. With neither, current_dir_ is empty and the call falls through to NextFile, which ends the
// job.
void TFTPCustomSeq::ChangeDir(TFtpCommand& out) {
  TFtpFileRecord record;
  if (GetFile(file_index_, record)) {
    current_dir_ = settings_.SetJob ? remote_root_ : record.RemoteDir;
  } else if (settings_.Action == kFtpJobReceive && !subdirs_.empty()) {
    current_dir_ = subdirs_.front();
    subdirs_.pop_front();
    listing_done_ = false;
    // The same folder as before is listed anew only when it was not yet.
    if (StrSameText(current_dir_, last_dir_)) last_dir_.clear();
  } else {
    current_dir_.clear();
  }
  if (current_dir_.empty() || StrSameText(current_dir_, last_dir_)) {
    NextFileOrList(out);
    return;
  }
  // Remembered before the slash is added: a record's "up/day" must compare equal for the next file
  // of that folder, or each file would cause a new CWD.
  last_dir_ = current_dir_;
  if (current_dir_.front() != '/') current_dir_.insert(0, "/");
  dir_count_ = SlashFields(current_dir_).size();
  step_ = kSeqCwdSent;
  dir_index_ = 1;
  out.Number = kFtpCmdCwd;
  // The first level is absolute, so the walk starts from the server's root wherever the previous
  // folder was. The later levels are sent as bare names.
  out.Argument = "/" + Field(1);
}

void TFTPCustomSeq::AfterLogIn(TFtpCommand& out) {
  // Files go byte for byte: a server left in its default ASCII type would
  // rewrite their line ends.
  step_ = kSeqTypeSent;
  out.Number = kFtpCmdType;
  out.Argument = "I";
}

void TFTPCustomSeq::NextStep(int32_t code, TBuffer* listing, TFtpCommand& out) {
  // Cleared first, so a handler that returns without a choice sends nothing.
  out = TFtpCommand{};
  // Keeps only the reply's class: 331 becomes 300. Steps that must tell single codes apart get the
  // full code.
  const int32_t hundreds = code / 100 * 100;
  switch (step_) {
    case kSeqGreeting:
      return OnGreeting(hundreds, out);
    case kSeqUserSent:
      return OnUser(hundreds, out);
    case kSeqPassSent:
      return hundreds == 200 ? AfterLogIn(out) : Finish(kComRefused);
    case kSeqTypeSent:
      // A server without binary type still gets the job; it is its choice.
      return ChangeDir(out);
    case kSeqPasvSent:
      return OnPasv(hundreds, out);
    case kSeqPasvDelay:
      return OnPasvDelay(out);
    case kSeqCwdSent:
      return OnCwd(hundreds, out);
    case kSeqMkdSent:
      return OnMkd(hundreds, out);
    case kSeqListSent:
      return OnList(code, listing, out);
    case kSeqTransferSent:
      return OnTransfer(code, out);
    default:
      return;
  }
}

void TFTPCustomSeq::OnGreeting(int32_t hundreds, TFtpCommand& out) {
  if (hundreds == 200) {
    if (!settings_.Login.empty()) {
      step_ = kSeqUserSent;
      out.Number = kFtpCmdUser;
      out.Argument = settings_.Login;
    } else {
      AfterLogIn(out);
    }
  } else if (hundreds != 0) {
    Finish(kComNoConnexion);
  }
}

void TFTPCustomSeq::OnUser(int32_t hundreds, TFtpCommand& out) {
  if (hundreds == 200) {
    AfterLogIn(out);
  } else if (hundreds == 300) {
    step_ = kSeqPassSent;
    out.Number = kFtpCmdPass;
    out.Argument = settings_.Password;
  } else {
    Finish(kComRefused);
  }
}

void TFTPCustomSeq::OnPasv(int32_t hundreds, TFtpCommand& out) {
  if (hundreds != 200) {
    Finish(kComNo);
    return;
  }
  SecTimerStart(pasv_timer_, settings_.PasvDelay);
  step_ = kSeqPasvDelay;
  out.Number = kFtpCmdWait;
}

// The job's delay after PASV, then the command that waited for it.
void TFTPCustomSeq::OnPasvDelay(TFtpCommand& out) {
  // The reply code plays no part here: each call answers with a wait until the timer has run out.
  if (!SecTimerDone(pasv_timer_)) {
    out.Number = kFtpCmdWait;
    return;
  }
  step_ = saved_step_;
  out.Number = saved_command_;
  out.Argument = saved_argument_;
}

// One folder of the remote path entered: the next one, or the files; a
// folder missing is made when sending.
void TFTPCustomSeq::OnCwd(int32_t hundreds, TFtpCommand& out) {
  if (hundreds == 200) {
    // For "/a/b" dir_count_ is 2: the first 200 sends CWD b, the second goes on to the files. For
    // "/" it is 0, and the first reply is enough.
    if (dir_index_ >= dir_count_) {
      NextFileOrList(out);
    } else {
      ++dir_index_;
      out.Number = kFtpCmdCwd;
      out.Argument = Field(dir_index_);
    }
  } else if (hundreds == 500) {
    if (settings_.Action == kFtpJobReceive) {
      Finish(kComErrorMedia);
    } else {
      step_ = kSeqMkdSent;
      out.Number = kFtpCmdMkd;
      out.Argument = Field(dir_index_);
    }
  } else {
    Finish(kComErrorParam);
  }
}

void TFTPCustomSeq::OnMkd(int32_t hundreds, TFtpCommand& out) {
  if (hundreds != 200) {
    Finish(kComErrorParam);
    return;
  }
  // Making a folder does not enter it, so the same level is tried again with dir_index_ unchanged.
  step_ = kSeqCwdSent;
  out.Number = kFtpCmdCwd;
  out.Argument = Field(dir_index_);
}

void TFTPCustomSeq::OnList(int32_t code, TBuffer* listing, TFtpCommand& out) {
  // No reply yet, or a preliminary one such as 150: the step stays and the final reply is awaited.
  if (code == 0 || (code >= 100 && code <= 199)) return;
  if (code / 100 != 2) {
    Finish(kComNo);
    return;
  }
  if (settings_.Action == kFtpJobReceive) {
    if (!ParseListing(listing)) {
      Finish(kComErrorMedia);
      return;
    }
    listing_done_ = true;
  }
  // The files of this folder first, then the folders still to visit.
  TFtpFileRecord next;
  // The session is already in this folder, so its first file needs no new CWD.
  if (GetFile(file_index_, next)) {
    NextFile(out);
  } else {
    ChangeDir(out);
  }
}

void TFTPCustomSeq::OnTransfer(int32_t code, TFtpCommand& out) {
  if (code == 0 || (code >= 100 && code <= 199)) return;
  // A 550 gives up this one file and not the job. ChangeDir is called rather than NextFile because
  // the next record may belong to another folder.
  if (code / 100 == 2 || code == 550) {
    ChangeDir(out);
  } else {
    Finish(kComNo);
  }
}

// Turns the listing of current_dir_ into file records and queued subfolders. False ends the job:
// there is no local root, a folder name is refused, or the local folder is not in the tree.
bool TFTPCustomSeq::ParseListing(TBuffer* listing) {
  if (local_root_text_.empty()) return false;
  // The local folder mirrors the remote folder below the remote root.
  const std::vector<std::string> root_fields = SlashFields(remote_root_);
  const std::vector<std::string> dir_fields = SlashFields(current_dir_);
  std::string local_dir = local_root_text_;
  TNod* local_folder = local_root_node_;
  // Starts behind the root's own fields: with remote root "/data" and folder "/data/a/b", only "a"
  // and "b" are added to the local root.
  for (size_t i = root_fields.size(); i < dir_fields.size(); ++i) {
    const std::string& name = dir_fields[i];
    if (!FtpSafeEntryName(name)) return false;
    if (settings_.FileMode) {
      local_dir += "/" + name;
    } else {
      local_folder = ChildFolder(local_folder, name);
    }
  }
  if (!settings_.FileMode && local_folder == nullptr) return false;
  const TFtpMask mask(settings_.Mask);
  // An empty mask takes every file of the root folder but enters no subfolder; "*.*" takes every
  // file and descends as well.
  const bool recursive = !settings_.Mask.empty();
  const std::string text = listing != nullptr ? std::string(listing->View()) : std::string();
  FtpParseListing(text, [&](const TFtpListEntry& entry) {
    if (entry.IsDir) {
      if (!recursive) return;
      if (settings_.FileMode) {
        const TFtpFileSpace space(local_root_text_);
        // MakeDir gets the path below the local root: root "/srv/in" and folder "/srv/in/a" with
        // entry "b" give "/a/b".
        std::string virt = local_dir.substr(local_root_text_.size()) + "/" + entry.Name;
        if (!space.MakeDir(virt)) return;
      } else if (ChildFolder(local_folder, entry.Name) == nullptr) {
        if (CreateWebFolderNod(entry.Name, local_folder) == nullptr) return;
      }
      // Queued only when its local counterpart could be found or made; otherwise that whole branch
      // is left out. New folders go to the end, so folders are visited level by level.
      subdirs_.push_back(current_dir_ + "/" + entry.Name);
      return;
    }
    if (!mask.Matches(entry.Name)) return;
    const std::string local = settings_.FileMode ? local_dir + "/" + entry.Name
                                                 : local_folder->FullPath() + "/" + entry.Name;
    AddFile(TFtpFileRecord{entry.Name, local, current_dir_});
  });
  // Emptied after reading, so these lines are not read again with the next folder's listing.
  if (listing != nullptr) listing->Clear();
  return true;
}

// The server role of TSocketFTP: greeting, the commands, the two file
// spaces, passive and active data links.
#include <algorithm>
#include <memory>
#include <utility>

#include "drivers/ftp/ftp_file_space.h"
#include "drivers/ftp/ftp_roles.h"
#include "drivers/ftp/ftp_tree_space.h"
#include "drivers/ftp/ftp_tree_upload.h"
#include "kernel/host/hard.h"
#include "kernel/host/host_files.h"
#include "kernel/console/monitor.h"
#include "kernel/flash/flash_store.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod_record.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/net_ip.h"
#include "links/core/net_node.h"
#include "links/core/net_trace.h"
#include "tree/core/root.h"
#include "tree/system/station_texts.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "web/gui/web_folder.h"

namespace {

// Ports below this one belong to system services: PORT never names them.
constexpr uint16_t kFirstUserPort = 1024;
constexpr size_t kUserNameMax = 63;
constexpr size_t kPasswordMax = 15;

TNodRoot* TreeRoot(TSocketFTP& s) {
  TNodNet* net = s.Net();
  return net != nullptr ? net->Root() : nullptr;
}

}  // namespace

void TFtpServerRole::Reply(std::string_view line, std::string_view text) { s_.SendLine(line, text); }

void TFtpServerRole::Tick() {
  switch (s_.state_) {
    case 0:
      Greet();
      break;
    case 1:
      if (s_.login_retry_ != 0) {
        if (SecTimerDone(s_.login_retry_timer_)) LoginRetryDone();
        break;
      }
      // Nothing is read past a command that waits for the store.
      if (s_.held_ != nullptr && !AnswerHeld()) break;
      if (TFtpCommand c; FtpReadCommand(*s_.control_in_, c)) Command(c);
      break;
    case 2:
      s_.state_ = 3;
      Reply("221 ");
      break;
    case 3:
      if (s_.data_session_ == nullptr && s_.control_out_->Count() == 0) {
        TCv* channel = s_.Cv();
        s_.Close(kComOk);
        if (channel != nullptr) channel->EndWhenSent();
        return;
      }
      break;
    case 5:
      Passive();
      break;
    case 6:
      Active();
      break;
    default:
      break;
  }
  if (s_.Closed()) return;
  // A send is over once everything went and the peer is connected (a
  // passive peer that has not connected yet must still find the port).
  if (TSocketFTPData* data = s_.data_session_) {
    auto* cv = dynamic_cast<TCvIP*>(data->Cv());
    if (s_.all_handed_over_ != 0 && cv != nullptr && cv->State() == kTeleRunning &&
        cv->OutputDrained()) {
      s_.all_handed_over_ = 0;
      Reply("226 ");
      s_.transfer_kind_ = kFtpXferFinished;
    }
  }
  s_.FlushControl();
  if (s_.Closed()) return;
  if (s_.data_session_ != nullptr && s_.transfer_kind_ == kFtpXferFinished) {
    s_.data_in_->Clear();
    s_.ResetSend();
    s_.CloseDataSession(kComOk);
    s_.transfer_kind_ = kFtpXferNone;
  }
}

void TFtpServerRole::Greet() {
  s_.ResetLogin();
  Reply("220 ", StationTexts().Identity());
  s_.state_ = 1;
  s_.restart_offset_ = 0;
  UpdateSecretInput();
}

void TFtpServerRole::Passive() {
  uint16_t port = 0;
  std::string address;
  const TComResult result = s_.OpenPassive(port, address);
  if (result == kComErrorUnknown) return;  // another request is pending: next tick
  if ((result == kComOk || result == kComWait) && port != 0) {
    std::replace(address.begin(), address.end(), '.', ',');
    Reply("227 ", "(" + address + "," + std::to_string(port >> 8) + "," +
                      std::to_string(port & 255) + ")");
  } else {
    Reply("500 ");
  }
  s_.state_ = 1;
}

void TFtpServerRole::Active() {
  const TComResult result = s_.OpenData(s_.data_address_, s_.data_port_, false);
  if (result == kComErrorUnknown) return;
  if (result == kComOk || result == kComWait) {
    Reply("200 ");
    s_.state_ = 1;
  } else {
    Reply("500 ");
    s_.state_ = 2;
  }
}

void TFtpServerRole::UpdateSecretInput() {
  TCv* cv = s_.Cv();
  if (cv == nullptr) return;
  if (s_.logged_in_ != 0) {
    cv->SetSecretInput(TCv::TSecretInput::kNone);
  } else {
    // The line after a USER line is its password.
    cv->SetSecretInput(s_.user_name_.empty() ? TCv::TSecretInput::kAfterLine
                                             : TCv::TSecretInput::kAll);
  }
}

void TFtpServerRole::Command(const TFtpCommand& c) {
  if (NetTraceOn()) {
    s_.Trace(kTraceRx, c.Number == kFtpCmdPass ? "PASS " + std::string(kTraceMask) : c.Line);
  }
  if (c.Number != kFtpCmdRnfr && c.Number != kFtpCmdRnto) s_.rename_from_.clear();
  SecTimerStart(s_.idle_timer_, kFtpIdleSecs);
  if (c.Number != kFtpCmdRetr) {
    // REST holds for the RETR that follows it only.
    if (c.Number != kFtpCmdRest) s_.restart_offset_ = 0;
  }
  if (LoginStep(c)) return;
  if (s_.logged_in_ == 0) {
    Reply("530 ");
    return;
  }
  switch (c.Number) {
    case kFtpCmdProt:
      Reply(std::to_string(s_.ProtReply(c.Argument)) + " ");
      return;
    case kFtpCmdPort:
      Port(c.Argument);
      return;
    case kFtpCmdPasv:
      s_.state_ = 5;
      return;
    case kFtpCmdType:
      Type(c.Argument);
      return;
    case kFtpCmdStru:
      if (!c.Argument.empty() && (c.Argument[0] == 'F' || c.Argument[0] == 'R' || c.Argument[0] == 'P')) {
        s_.stru_code_ = uint8_t(c.Argument[0]);
        Reply("200 ");
      } else {
        Reply("501 ");
      }
      return;
    case kFtpCmdMode:
      if (!c.Argument.empty() && (c.Argument[0] == 'S' || c.Argument[0] == 'B' || c.Argument[0] == 'C')) {
        s_.mode_code_ = uint8_t(c.Argument[0]);
        Reply("200 ");
      } else {
        Reply("501 ");
      }
      return;
    case kFtpCmdAllo:
      Allo(c.Argument);
      return;
    case kFtpCmdRest:
      s_.restart_offset_ = uint32_t(FtpNumberArgument(c.Argument, 2147483647));
      Reply("350 ");
      return;
    default:
      break;
  }
  if (s_.file_mode_ != 0) {
    FileCommand(c);
  } else {
    TreeCommand(c);
  }
}

// The commands allowed before a log-in; true when the command was one.
bool TFtpServerRole::LoginStep(const TFtpCommand& c) {
  switch (c.Number) {
    case kFtpCmdUnknown:
      Reply("502 ");
      return true;
    case kFtpCmdUser:
      s_.ResetLogin();
      s_.user_name_ = c.Argument.substr(0, kUserNameMax);
      Reply("331 ");
      UpdateSecretInput();
      return true;
    case kFtpCmdPass:
      Pass(c);
      return true;
    case kFtpCmdRein:
      s_.ResetLogin();
      Reply("220 ");
      UpdateSecretInput();
      return true;
    case kFtpCmdQuit:
      s_.state_ = 2;
      return true;
    case kFtpCmdAbor:
      if (s_.data_session_ != nullptr && s_.transfer_kind_ >= kFtpXferStorePending) {
        if (auto* cv = dynamic_cast<TCvIP*>(s_.data_session_->Cv())) cv->ClearOutput();
        s_.ResetSend();
        s_.all_handed_over_ = 1;
        if (s_.transfer_kind_ == kFtpXferStorePending) {
          // Nothing of an abandoned upload is stored; the STOR ends
          // unfinished, then the ABOR is done (RFC 959).
          s_.transfer_kind_ = kFtpXferFinished;
          s_.DropUploads();
          Reply("426 ");
          Reply("226 ");
        }
      } else {
        Reply("226 ");
      }
      return true;
    case kFtpCmdSyst:
      Reply("215 ", "UNIX Type: L8 Version: VOS");
      return true;
    case kFtpCmdOpts:
    case kFtpCmdNoop:
      Reply("200 ");
      return true;
    default:
      return false;
  }
}

void TFtpServerRole::Pass(const TFtpCommand& c) {
  std::string password = c.Argument.substr(0, kPasswordMax);
  TNodFolderUser* users = TNodFolderUser::Instance();
  TNodUser* user = users == nullptr || s_.user_name_.empty()
                       ? nullptr
                       : users->Authenticate(s_.user_name_, password, s_.ControlPeer());
  std::fill(password.begin(), password.end(), '\0');
  if (user != nullptr) {
    s_.logged_in_ = 1;
    s_.level_ = user->Kind();
    s_.login_failures_ = 0;
    Reply("230 ");
    if (TCv* cv = s_.Cv()) cv->SessionLoggedIn();
    UpdateSecretInput();
    return;
  }
  // A session already logged in stays so; a failure is slowed as the
  // console's are, and the third one ends the link.
  if (++s_.login_failures_ >= kLoginTries) {
    Reply("530 ");
    s_.state_ = 2;
    return;
  }
  SecTimerStart(s_.login_retry_timer_, kLoginRetrySecs << (s_.login_failures_ - 1));
  s_.login_retry_ = 1;
}

void TFtpServerRole::LoginRetryDone() {
  s_.login_retry_ = 0;
  Reply("530 ");
  s_.user_name_.clear();
  UpdateSecretInput();
}

void TFtpServerRole::Type(std::string_view arg) {
  if (arg.empty() || arg[0] < 'A' || arg[0] > 'Z') {
    Reply("501 ");
    return;
  }
  switch (arg[0]) {
    case 'A':
    case 'E':
    case 'I':
      s_.type_code_ = uint8_t(arg[0]);
      Reply("200 ");
      return;
    case 'L': {
      uint32_t size = 0;
      for (char ch : arg.substr(1, 10)) {
        if (ch < '0' || ch > '9') continue;
        size = std::min<uint32_t>(size * 10 + uint32_t(ch - '0'), 65535);
      }
      s_.type_code_ = 'L';
      s_.byte_size_ = uint16_t(size);
      Reply("200 ");
      return;
    }
    default:
      Reply("501 ");
      return;
  }
}

void TFtpServerRole::Port(std::string_view arg) {
  uint32_t address = 0;
  uint16_t port = 0;
  // The data connection goes to the client itself, never to a third party
  // or a system port (RFC 2577).
  const uint32_t peer = s_.ControlPeer();
  if (!FtpParseHostPort(arg, address, port) || port < kFirstUserPort ||
      (peer != 0 && address != peer)) {
    Reply("501 ");
    return;
  }
  s_.data_address_ = address;
  s_.data_port_ = port;
  s_.state_ = 6;
}

void TFtpServerRole::StartSend() {
  // dataOut holds the whole value: REST only moves the cursor.
  s_.out_cursor_ = std::min(s_.restart_offset_, s_.data_out_->Count());
  s_.restart_offset_ = 0;
  s_.transfer_kind_ = kFtpXferRetr;
  s_.all_handed_over_ = s_.out_cursor_ >= s_.data_out_->Count() ? 1 : 0;
  Reply("150 ");
}

void TFtpServerRole::StartListing(std::string_view text) {
  s_.ResetSend();
  s_.data_out_->AppendStr(text);
  s_.transfer_kind_ = kFtpXferList;
  s_.all_handed_over_ = s_.data_out_->Count() == 0 ? 1 : 0;
  Reply("125 ");
}

void TFtpServerRole::FailSend() {
  s_.ResetSend();
  s_.all_handed_over_ = 0;
  Reply("451 ");
  s_.transfer_kind_ = kFtpXferFinished;
}

// ---------------------------------------------------------------------------
// Tree mode

bool TFtpServerRole::WaitForStore(const TFtpCommand& c, bool busy) {
  if (!busy) return false;
  if (s_.held_due_ == 0) {
    SecTimerStart(s_.held_due_, kFtpHoldSecs);
  } else if (SecTimerDone(s_.held_due_)) {
    return false;
  }
  // The client waits for the answer: it is not idle.
  SecTimerStart(s_.idle_timer_, kFtpIdleSecs);
  s_.held_ = std::make_unique<TFtpCommand>(c);
  return true;
}

bool TFtpServerRole::AnswerHeld() {
  const std::unique_ptr<TFtpCommand> held = std::move(s_.held_);
  TreeCommand(*held);
  if (s_.held_ != nullptr) return false;
  s_.held_due_ = 0;
  return true;
}

namespace {

// The store cannot be read while it writes (any file): a download would
// find nothing to send.
bool StoreBusy(const TNodFlashFile* file) {
  const TNodFlashDisk* store = file != nullptr ? file->Store() : nullptr;
  return store != nullptr && store->StoreState() == kFlashBusy;
}

// A file of the store whose write or rename is under way: its size and
// contents are not yet those of its last STOR.
bool FileBusy(const TNodFlashFile* file) {
  return file != nullptr && file->Store() != nullptr && file->FileState() == kFileBusy;
}

}  // namespace

// Where a tree-mode command works: the tree, the current directory (the
// root when it is gone) and the user's level.
struct TFtpServerRole::TTreeAt {
  TNodRoot* root = nullptr;
  TNod* cwd = nullptr;
  int level = 0;
  TNod* Resolve(std::string_view path) const {
    return FtpResolvePath(root, cwd, path, false, level);
  }
};

TFtpServerRole::TTreeAt TFtpServerRole::TreeAt() const {
  TTreeAt at;
  at.root = TreeRoot(s_);
  at.cwd = at.root != nullptr ? at.root->FindByPath(s_.current_dir_) : nullptr;
  if (at.cwd == nullptr) at.cwd = at.root;
  at.level = s_.level_;
  return at;
}

void TFtpServerRole::TreeCommand(const TFtpCommand& c) {
  const TTreeAt at = TreeAt();
  switch (c.Number) {
    case kFtpCmdCwd:
    case kFtpCmdCdup:
      return TreeChangeDir(at, c);
    case kFtpCmdSize:
    case kFtpCmdRetr:
      return TreeRetrieve(at, c);
    case kFtpCmdStor:
      return TreeStore(c);
    case kFtpCmdRnfr:
      return TreeRenameFrom(at, c);
    case kFtpCmdRnto:
      return TreeRenameTo(at, c);
    case kFtpCmdDele:
    case kFtpCmdRmd:
      return TreeDelete(at, c);
    case kFtpCmdMkd:
      return TreeMakeDir(at, c);
    case kFtpCmdPwd:
      return Reply("257 ", FtpQuotedPath(at.cwd));
    case kFtpCmdList:
    case kFtpCmdNlst:
      return TreeList(at, c);
    default:
      return Reply("502 ");
  }
}

void TFtpServerRole::TreeChangeDir(const TTreeAt& at, const TFtpCommand& c) {
  TNod* target = nullptr;
  if (c.Number == kFtpCmdCdup || c.Argument == "..") {
    target = at.cwd != nullptr ? at.cwd->Parent() : nullptr;
    if (target == nullptr || target->ViewLevel() > at.level) {
      // 421 would announce the end of the control connection.
      Reply("550 ");
      return;
    }
  } else {
    target = at.Resolve(c.Argument);
  }
  if (target == nullptr) {
    Reply("550 ");
    return;
  }
  s_.current_dir_ = target->FullPath();
  Reply("250 ", FtpQuotedPath(target));
}

// SIZE and RETR: both find the node the same way.
void TFtpServerRole::TreeRetrieve(const TTreeAt& at, const TFtpCommand& c) {
  if (c.Number == kFtpCmdRetr && s_.data_session_ == nullptr) {
    Reply("426 ");
    return;
  }
  TNod* node = at.Resolve(c.Argument);
  if (node == nullptr) {
    Reply("550 ");
    return;
  }
  if (!node->IsReadable()) {
    Reply("530 ");
    return;
  }
  auto* file = NodCast<TNodFlashFile>(node);
  if (c.Number == kFtpCmdSize) {
    // What the download gives, so a client's resumption and its
    // progress agree with the bytes that come: a file being written has
    // its size once written.
    if (WaitForStore(c, FileBusy(file))) return;
    Reply("213 ", std::to_string(FtpNodeFileSize(node)));
    return;
  }
  if (file != nullptr && WaitForStore(c, StoreBusy(file))) return;
  s_.ResetSend();
  if (file != nullptr) {
    // A file of the store goes out of the image a block at a time. It
    // cannot be read while a write runs: an empty answer would pass
    // for the whole file.
    auto download = std::make_unique<TFtpTreeDownload>();
    if (!download->Begin(at.root, file, s_.restart_offset_)) {
      Reply("450 ");
      return;
    }
    s_.download_ = std::move(download);
    s_.restart_offset_ = 0;
    s_.transfer_kind_ = kFtpXferRetr;
    s_.all_handed_over_ = s_.download_->Done() ? 1 : 0;
    Reply("150 ");
    return;
  }
  if (TBuffer* blob = node->AsBLOB()) {
    s_.data_out_->AppendBuffer(blob);
  }
  StartSend();
}

void TFtpServerRole::TreeStore(const TFtpCommand& c) {
  // A file of the store takes a new write once its last one is done.
  const TTreeAt at = TreeAt();
  if (WaitForStore(c, FileBusy(NodCast<TNodFlashFile>(at.Resolve(c.Argument))))) return;
  s_.file_name_ = c.Argument;
  s_.store_announced_ = 0;
  if (s_.data_session_ != nullptr) {
    BeginTreeStore();
  } else {
    StoreToNode();
  }
}

void TFtpServerRole::TreeRenameFrom(const TTreeAt& at, const TFtpCommand& c) {
  TNod* node = at.Resolve(c.Argument);
  if (node == nullptr) {
    // No such file; the session goes on (RFC 959: 421 would announce
    // the end of the control connection).
    Reply("550 ");
  } else if (!node->IsFixed() && at.level >= node->EditLevel() && !FtpProtectedNode(node)) {
    s_.rename_from_ = node->FullPath();
    Reply("350 ");
  } else {
    Reply("530 ");
  }
}

void TFtpServerRole::TreeRenameTo(const TTreeAt& at, const TFtpCommand& c) {
  TNod* node = at.root != nullptr && !s_.rename_from_.empty() ? at.root->FindByPath(s_.rename_from_)
                                                              : nullptr;
  s_.rename_from_.clear();
  const std::string name = c.Argument.substr(c.Argument.rfind('/') + 1);
  if (node == nullptr) {
    // Without a good RNFR first the sequence is wrong.
    Reply("503 ");
    return;
  }
  if (name.empty() || FtpProtectedName(name)) {
    Reply("553 ");
    return;
  }
  if (auto* web = NodCast<TNodForWEB>(node)) {
    std::string nod_name;
    std::string ext;
    if (FileNameToNodName(name, nod_name, ext) && node->Rename(nod_name)) {
      web->SetFileName("");
    } else {
      web->SetFileName(name);
    }
    Reply("250 ");
    return;
  }
  if (auto* file = NodCast<TNodFlashFile>(node)) {
    Reply(file->RenameFile(name) ? "250 " : "553 ");
    return;
  }
  std::string renamed = name;
  std::replace(renamed.begin(), renamed.end(), '.', '~');
  Reply(node->Rename(CleanNodName(renamed)) ? "250 " : "553 ");
}

// DELE and RMD: a node goes with what it holds.
void TFtpServerRole::TreeDelete(const TTreeAt& at, const TFtpCommand& c) {
  TNod* node = at.Resolve(c.Argument);
  if (node == nullptr || node->Parent() == nullptr) {
    Reply("521 ");
    return;
  }
  const bool web_parent = NodCast<TNodForWEB>(node->Parent()) != nullptr ||
                          NodCast<TNodFlashDisk>(node->Parent()) != nullptr;
  if (!(web_parent || !node->IsFixed()) || at.level < node->EditLevel() || FtpProtectedNode(node)) {
    Reply("530 ");
    return;
  }
  if (auto* file = NodCast<TNodFlashFile>(node); file != nullptr && file->Store() != nullptr) {
    Reply(file->Store()->DeleteFile(file->FileName()) ? "250 " : "521 ");
    return;
  }
  node->DeleteLater(true);
  Reply("250 ");
}

void TFtpServerRole::TreeMakeDir(const TTreeAt& at, const TFtpCommand& c) {
  if (c.Argument.empty() || at.cwd == nullptr || at.level < at.cwd->EditLevel() ||
      at.Resolve(c.Argument) != nullptr || c.Argument.find('/') != std::string::npos) {
    Reply("521 ");
    return;
  }
  TNod* folder = CreateWebFolderNod(c.Argument, at.cwd);
  if (folder == nullptr) {
    Reply("521 ");
    return;
  }
  Reply("257 ", FtpQuotedPath(folder));
}

// LIST lists the current directory; NLST names what its argument names.
void TFtpServerRole::TreeList(const TTreeAt& at, const TFtpCommand& c) {
  if (s_.data_session_ == nullptr) {
    Reply("426 ");
    return;
  }
  if (c.Number == kFtpCmdList) {
    // The sizes listed are those of the files once written.
    bool busy = false;
    for (TNod* n = at.cwd != nullptr ? at.cwd->FirstChild() : nullptr; n != nullptr && !busy;
         n = n->NextSibling()) {
      busy = FileBusy(NodCast<TNodFlashFile>(n));
    }
    if (WaitForStore(c, busy)) return;
    StartListing(FtpTreeListing(at.cwd, at.level));
    return;
  }
  const std::string_view path = FtpListPath(c.Argument);
  TNod* target = path.empty() ? at.cwd : at.Resolve(path);
  if (target == nullptr) {
    Reply("550 ");
    return;
  }
  // A file names itself.
  StartListing(FtpIsDirNode(target) ? FtpTreeNames(target, at.level)
                                    : FtpNameLine(FtpNodeFileName(target)));
}

void TFtpServerRole::Allo(std::string_view arg) {
  const int64_t size = FtpNumberArgument(arg, int64_t(kFtpReceiveMax) + 1);
  s_.announced_size_ = size;
  bool room = uint64_t(size) <= kFtpReceiveMax;
  if (s_.file_mode_ != 0) {
    const int64_t free = HostDiskFree(s_.shared_folder_);
    room = room && (free < 0 || size <= free);
  } else {
    room = room && TFtpTreeUpload::RoomFor(TFtpTreeUpload::Store(), uint64_t(size));
  }
  Reply(room ? "200 " : "552 ");
}

std::string_view TFtpServerRole::TreeTarget(bool create, TNod*& target) {
  target = nullptr;
  const TTreeAt at = TreeAt();
  TNod* cwd = at.cwd;
  const std::string& name = s_.file_name_;
  if (cwd == nullptr || name.empty()) return "530 ";
  std::string nod_name;
  std::string ext;
  // A structure file sent to the station is never taken as one.
  const std::string base = name.substr(name.rfind('/') + 1);
  if (FileNameToNodName(base, nod_name, ext) && ext == "VZ4" && !base.empty() && base[0] >= '0' &&
      base[0] <= '9') {
    return "501 ";
  }
  if (FtpProtectedName(base)) return "550 ";
  TNod* found = at.Resolve(name);
  if (found == nullptr) {
    if (name.find('/') != std::string::npos) return "553 ";
    if (s_.level_ < cwd->EditLevel()) return "530 ";
    if (!create) return {};
    found = CreateWebFileNod(name, cwd);
    // No node of that name can be made here (421 would end the session).
    if (found == nullptr) return "553 ";
  } else if (s_.level_ < found->EditLevel() || FtpProtectedNode(found) || found->Parent() == nullptr) {
    return "530 ";
  }
  target = found;
  return {};
}

// A STOR with its data connection: the target and the announced size are
// checked before any byte is taken, then the bytes go to a spool as they
// come (with those that came before the STOR first).
void TFtpServerRole::BeginTreeStore() {
  s_.received_size_ = -1;
  TNod* target = nullptr;
  std::string_view refusal = TreeTarget(false, target);
  const int64_t announced = std::exchange(s_.announced_size_, -1);
  if (refusal.empty() && (s_.overflow_ != 0 ||
                          (announced >= 0 &&
                           !TFtpTreeUpload::RoomFor(TFtpTreeUpload::Store(), uint64_t(announced))))) {
    refusal = "552 ";
  }
  auto upload = std::make_unique<TFtpTreeUpload>();
  const std::string spool_dir = Hard() != nullptr ? Hard()->GetParamDir() : std::string();
  if (refusal.empty() && !upload->Begin(TFtpTreeUpload::Store(), spool_dir, kFtpReceiveMax)) {
    refusal = "452 ";
  }
  if (refusal.empty()) {
    upload->Take(s_.data_in_->Data(), s_.data_in_->Count());
    if (upload->State() != TFtpTreeUpload::kOpen) {
      refusal = upload->State() == TFtpTreeUpload::kTooBig ? "552 " : "452 ";
    }
  }
  s_.data_in_->Clear();
  if (!refusal.empty()) {
    Reply(refusal);
    s_.transfer_kind_ = kFtpXferFinished;
    return;
  }
  s_.tree_upload_ = std::move(upload);
  s_.transfer_kind_ = kFtpXferStorePending;
  s_.store_announced_ = 1;
  Reply("150 ");
}

void TFtpServerRole::FinishTreeUpload() {
  s_.received_size_ = -1;
  const std::unique_ptr<TFtpTreeUpload> upload = std::move(s_.tree_upload_);
  if (upload->State() != TFtpTreeUpload::kOpen) {
    Reply(upload->State() == TFtpTreeUpload::kTooBig ? "552 " : "452 ");
    return;
  }
  TNod* target = nullptr;
  const std::string_view refusal = TreeTarget(true, target);
  if (!refusal.empty()) {
    Reply(refusal);
    return;
  }
  const uint64_t size = upload->Size();
  if (!upload->StoreInto(target)) {
    Reply("452 ");
    return;
  }
  s_.received_size_ = int64_t(size);
  Reply("226 ");
}

void TFtpServerRole::StoreToNode() {
  s_.received_size_ = -1;
  auto done = [this](std::string_view reply) {
    Reply(reply);
    s_.data_in_->Clear();
  };
  TNod* target = nullptr;
  if (s_.overflow_ != 0) return done("552 ");
  if (const std::string_view refusal = TreeTarget(true, target); !refusal.empty()) {
    return done(refusal);
  }
  const uint32_t size = s_.data_in_->Count();
  if (!target->SetBLOB(s_.data_in_.get())) return done("452 ");
  if (s_.store_announced_ == 0) Reply("150 ");
  s_.received_size_ = size;
  done("226 ");
}

// ---------------------------------------------------------------------------
// File mode

// Where a file-mode command works: the shared folder, the command's path
// made absolute (path_ok false when it leaves the folder) and whether the
// user may write there.
struct TFtpServerRole::TFileAt {
  TFileAt(std::string_view folder, std::string_view current_dir, std::string_view argument)
      : space(folder), path_ok(TFtpFileSpace::Normalize(current_dir, argument, virt)) {}
  const TFtpFileSpace space;
  std::string virt;
  bool path_ok;
  bool may_write = false;
};

void TFtpServerRole::FileCommand(const TFtpCommand& c) {
  TFileAt at(s_.shared_folder_, s_.current_dir_, c.Argument);
  // Every user logged in reads the folder; writing takes the
  // connection's own edit level.
  TNodConnexion* cnx = s_.Connection();
  at.may_write = cnx != nullptr && s_.level_ >= cnx->EditLevel();
  switch (c.Number) {
    case kFtpCmdCwd:
    case kFtpCmdCdup:
      return FileChangeDir(at, c);
    case kFtpCmdSize:
      return FileSize(at);
    case kFtpCmdRetr:
      return FileRetrieve(at);
    case kFtpCmdStor:
      return FileStore(at);
    case kFtpCmdRnfr:
      return FileRenameFrom(at);
    case kFtpCmdRnto:
      return FileRenameTo(at);
    case kFtpCmdDele:
    case kFtpCmdRmd:
    case kFtpCmdMkd:
      return FileChangeTree(at, c);
    case kFtpCmdPwd:
      return Reply("257 ", "\"" + s_.current_dir_ + "\"");
    case kFtpCmdList:
      return FileList(at);
    case kFtpCmdNlst:
      return FileNames(at, c);
    default:
      return Reply("502 ");
  }
}

void TFtpServerRole::FileChangeDir(TFileAt& at, const TFtpCommand& c) {
  if (c.Number == kFtpCmdCdup) {
    TFtpFileSpace::Normalize(s_.current_dir_, "..", at.virt);
  } else if (!at.path_ok || !at.space.IsDir(at.virt)) {
    Reply("550 ");
    return;
  }
  s_.current_dir_ = at.virt;
  Reply("250 ", "\"" + at.virt + "\"");
}

void TFtpServerRole::FileSize(const TFileAt& at) {
  uint32_t size = 0;
  if (at.path_ok && at.space.FileSize(at.virt, size)) {
    Reply("213 ", std::to_string(size));
  } else {
    Reply("550 ");
  }
}

void TFtpServerRole::FileRetrieve(const TFileAt& at) {
  if (s_.data_session_ == nullptr) {
    Reply("426 ");
    return;
  }
  // The file is read as the data connection takes it.
  auto download = std::make_unique<TFtpDownload>();
  if (!at.path_ok || !download->Begin(at.space, at.virt, s_.restart_offset_)) {
    Reply("550 ");
    return;
  }
  s_.ResetSend();
  s_.download_ = std::move(download);
  s_.restart_offset_ = 0;
  s_.transfer_kind_ = kFtpXferRetr;
  s_.all_handed_over_ = s_.download_->Done() ? 1 : 0;
  Reply("150 ");
}

void TFtpServerRole::FileStore(const TFileAt& at) {
  if (!at.may_write) {
    Reply("530 ");
    return;
  }
  s_.file_name_ = at.path_ok ? at.virt : std::string();
  if (s_.data_session_ == nullptr) {
    s_.store_announced_ = 0;
    StoreToFile(s_.file_name_);
    return;
  }
  // The file is begun at once and takes the bytes as they come (those
  // that came before this command first). Bytes that came too many
  // before it leave no whole file either.
  const int64_t announced = std::exchange(s_.announced_size_, -1);
  const int64_t free = HostDiskFree(at.space.Root());
  const bool too_big = s_.overflow_ != 0 || (announced >= 0 && free >= 0 && announced > free);
  s_.upload_ = std::make_unique<TFtpUpload>();
  if (too_big || !at.path_ok || !s_.upload_->Begin(at.space, at.virt, kFtpReceiveMax)) {
    s_.upload_.reset();
    s_.data_in_->Clear();
    s_.transfer_kind_ = kFtpXferFinished;
    Reply(too_big ? "552 " : "553 ");
    return;
  }
  s_.transfer_kind_ = kFtpXferStorePending;
  s_.upload_->Take(s_.data_in_->Data(), s_.data_in_->Count());
  s_.data_in_->Clear();
  s_.store_announced_ = 1;
  Reply("150 ");
}

void TFtpServerRole::FileRenameFrom(const TFileAt& at) {
  if (!at.path_ok || !at.space.IsFile(at.virt)) {
    Reply("550 ");
  } else if (at.may_write) {
    s_.rename_from_ = at.virt;
    Reply("350 ");
  } else {
    Reply("530 ");
  }
}

void TFtpServerRole::FileRenameTo(const TFileAt& at) {
  const std::string from = std::exchange(s_.rename_from_, std::string());
  if (from.empty()) {
    Reply("503 ");
    return;
  }
  if (!at.space.IsFile(from)) {
    Reply("550 ");
    return;
  }
  Reply(at.may_write && at.path_ok && at.space.Rename(from, at.virt) ? "250 " : "553 ");
}

// DELE, RMD and MKD: each writes, each answers 521 when it cannot.
void TFtpServerRole::FileChangeTree(const TFileAt& at, const TFtpCommand& c) {
  const bool allowed = at.may_write && at.path_ok;
  if (c.Number == kFtpCmdMkd) {
    if (allowed && !c.Argument.empty() && at.space.MakeDir(at.virt)) {
      Reply("257 ", "\"" + at.virt + "\"");
    } else {
      Reply("521 ");
    }
    return;
  }
  const bool ok =
      allowed && (c.Number == kFtpCmdDele ? at.space.Delete(at.virt) : at.space.RemoveDir(at.virt));
  Reply(ok ? "250 " : "521 ");
}

void TFtpServerRole::FileList(const TFileAt& at) {
  if (s_.data_session_ == nullptr) {
    Reply("426 ");
    return;
  }
  std::vector<TFtpFileSpace::TEntry> entries;
  at.space.List(s_.current_dir_, entries);
  const TDateRec now = GetLocalDateRec();
  const std::string month(GetDictTextField(31728, now.month));
  std::string listing;
  for (const auto& e : entries) {
    listing +=
        FtpListingLine(e.IsDir ? 'd' : '-', e.Size, month, now.day, now.hour, now.minute, e.Name);
  }
  StartListing(listing);
}

// NLST: the names in a folder, or a file's own name.
void TFtpServerRole::FileNames(TFileAt& at, const TFtpCommand& c) {
  if (s_.data_session_ == nullptr) {
    Reply("426 ");
    return;
  }
  const std::string_view path = FtpListPath(c.Argument);
  std::string& virt = at.virt;
  if (!TFtpFileSpace::Normalize(s_.current_dir_, path, virt) ||
      (!at.space.IsDir(virt) && !at.space.IsFile(virt))) {
    Reply("550 ");
    return;
  }
  std::string names;
  if (at.space.IsDir(virt)) {
    std::vector<TFtpFileSpace::TEntry> entries;
    at.space.List(virt, entries);
    for (const auto& e : entries) names += FtpNameLine(e.Name);
  } else {
    names = FtpNameLine(virt.substr(virt.rfind('/') + 1));
  }
  StartListing(names);
}

void TFtpServerRole::StoreToFile(const std::string& virt) {
  s_.received_size_ = -1;
  const TFtpFileSpace space(s_.shared_folder_);
  const uint32_t size = s_.data_in_->Count();
  const char* reply = "452 ";
  if (s_.overflow_ != 0) {
    reply = "552 ";
  } else if (!virt.empty() && space.Write(virt, *s_.data_in_)) {
    if (s_.store_announced_ == 0) Reply("150 ");
    s_.received_size_ = size;
    reply = "226 ";
  }
  Reply(reply);
  s_.data_in_->Clear();
}

void TFtpServerRole::FinishUpload() {
  s_.received_size_ = -1;
  const TFtpUpload::TState state = s_.upload_->Finish();
  const int64_t size = s_.upload_->Size();
  if (state == TFtpUpload::kStored) {
    s_.received_size_ = size;
    Reply("226 ");
  } else {
    Reply(state == TFtpUpload::kTooBig ? "552 " : "452 ");
  }
  // The answer goes before the file replaced is freed.
  s_.FlushControl();
  s_.upload_.reset();
}

void TFtpServerRole::RefuseStore(std::string_view reply) {
  s_.DropUploads();
  s_.received_size_ = -1;
  s_.store_announced_ = 0;
  Reply(reply);
  s_.transfer_kind_ = kFtpXferFinished;
}

void TFtpServerRole::FinishStore(TComResult reason) {
  if (reason != kComOk && reason != kComEnd) {
    // The data connection failed: what came may be only a part of the file.
    s_.DropUploads();
    s_.received_size_ = -1;
    Reply("426 ");
  } else if (s_.upload_) {
    FinishUpload();
  } else if (s_.tree_upload_) {
    FinishTreeUpload();
  } else if (s_.file_mode_ != 0) {
    StoreToFile(s_.file_name_);
  } else {
    StoreToNode();
  }
  s_.store_announced_ = 0;
}

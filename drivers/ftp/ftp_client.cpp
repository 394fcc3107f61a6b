// The client role of TSocketFTP: replies read, the sequencer asked for the
// next command, data links opened to the server.
#include <algorithm>

#include "drivers/ftp/ftp_file_space.h"
#include "drivers/ftp/ftp_roles.h"
#include "drivers/ftp/ftp_sequencer.h"
#include "drivers/ftp/ftp_tree_space.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/net_ip.h"
#include "links/core/net_lan.h"
#include "links/core/net_node.h"
#include "links/core/net_trace.h"
#include "tree/core/node.h"
#include "tree/core/root.h"
#include "web/gui/web_folder.h"

namespace {

// The data pointer must be the TSocketFTP being read, as ReadReply passes it; ReadReply hands over
// this callback only while tracing is on.
void TraceReply(void* data, std::string_view line) {
  static_cast<TSocketFTP*>(data)->Trace(kTraceRx, line);
}

// Transfer commands carry "local|remote" in one argument, cut at the first bar: "/in/a.txt|b.txt"
// gives "/in/a.txt" and "b.txt". Without a bar the whole text is the local part and the remote
// part is empty.
std::pair<std::string, std::string> SplitBar(std::string_view argument) {
  const size_t bar = argument.find('|');
  if (bar == std::string_view::npos) return {std::string(argument), std::string()};
  return {std::string(argument.substr(0, bar)), std::string(argument.substr(bar + 1))};
}

}  // namespace

// Returns the reply code taken in this tick, or 0 when there is none. In state 0 nothing is read,
// so bytes that came early stay in control_in_ for the next tick.
int32_t TFtpClientRole::ReadReply() {
  if (s_.state_ == 0) return 0;
  if (s_.forced_command_ == 0) s_.preliminary_ = 0;
  int32_t code = 0;
  std::string line;
  if (!FtpReadReply(*s_.control_in_, code, line, NetTraceOn() ? &TraceReply : nullptr, &s_)) {
    return 0;
  }
  s_.awaiting_reply_ = 0;
  switch (code / 100) {
    case 1:
      // Holds back the next command for this tick only: the next ReadReply clears the flag unless
      // a forced command is set, and NextCommand then sees the 150 or 125 through last_code_.
      s_.preliminary_ = 1;
      s_.EventRecord().ResultCode = kComOk;
      break;
    case 2:
      s_.EventRecord().ResultCode = kComOk;
      if (s_.state_ == 4 && code == 227) {
        const size_t open = line.find('(');
        // The search starts at the opening bracket, so the length taken below cannot go negative
        // when a stray ")" comes earlier in the text.
        const size_t close = line.find(')', open == std::string::npos ? 0 : open);
        uint32_t address = 0;
        uint16_t port = 0;
        if (open != std::string::npos && close != std::string::npos &&
            FtpParseHostPort(std::string_view(line).substr(open + 1, close - open - 1), address,
                             port)) {
          // The data link goes to the server this session talks to, whatever
          // address the reply names (a server cannot send it elsewhere).
          const uint32_t peer = s_.ControlPeer();
          s_.data_address_ = peer != 0 ? peer : address;
          s_.data_port_ = port;
          s_.state_ = 5;
        } else {
          s_.EventRecord().ResultCode = kComNo;
        }
      }
      break;
    case 5:
      if (code == 550) s_.control_in_->Clear();
      break;
    default:
      s_.EventRecord().ResultCode = kComNo;
      break;
  }
  return code;
}

// One pass of the client: read a reply, let the handler act, run one state step, then flush and
// tidy the data link. The session can close in the handler, the step or the flush, so Closed() is
// asked after each of them before more state is touched.
void TFtpClientRole::Tick() {
  const int32_t code = ReadReply();
  s_.read_final_ = code != 0 ? 1 : 0;
  if (code != 0) {
    s_.last_code_ = code;
    SecTimerStart(s_.idle_timer_, kFtpIdleSecs);
  }
  // The password goes out in clear on the wire; the traces mask it.
  if (auto* cv = dynamic_cast<TCvTCPWin*>(s_.Cv())) {
    // Output counts as secret until the sequencer reports a login, and also when there is no
    // sequencer.
    cv->SetSecretOutput(s_.sequencer_ == nullptr || !s_.sequencer_->LoggedIn());
  }
  s_.CallHandler();
  if (s_.Closed()) return;
  // A command normally waits for the reply to the one before. States 2 and 3 are leaving, so they
  // run regardless; otherwise a silent server could hold the session open.
  if ((s_.awaiting_reply_ == 0 && s_.preliminary_ == 0) || s_.state_ == 2 || s_.state_ == 3) {
    RunState(code);
    if (s_.Closed()) return;
  }
  s_.forced_command_ = 0;
  if (TSocketFTPData* data = s_.data_session_) {
    auto* cv = dynamic_cast<TCvIP*>(data->Cv());
    // Handing over the last byte is not the end of an upload: the link must still be running and
    // its output drained, or closing it below would cut the tail of the file.
    if (s_.all_handed_over_ != 0 && cv != nullptr && cv->State() == kTeleRunning &&
        cv->OutputDrained()) {
      s_.all_handed_over_ = 0;
      s_.transfer_kind_ = kFtpXferFinished;
    }
  }
  s_.FlushControl();
  if (s_.Closed()) return;
  if (s_.data_session_ != nullptr && s_.transfer_kind_ == kFtpXferFinished) {
    s_.ResetSend();
    s_.CloseDataSession(kComOk);
    s_.transfer_kind_ = kFtpXferNone;
  }
}

// States: 0 start, 1 ask the sequencer, 2 send QUIT, 3 wind down, 4 await the 227, 5 open the data
// link to the server, 6 listen and send PORT. Each call makes one step; code is 0 when no reply
// came in this tick.
void TFtpClientRole::RunState(int32_t code) {
  switch (s_.state_) {
    case 0:
      s_.close_reason_ = kComOk;
      s_.state_ = 1;
      return;
    case 1:
      if (s_.sequencer_ == nullptr) {
        s_.state_ = 3;
        SecTimerStart(s_.close_timer_, 1);
        return;
      }
      NextCommand(code);
      return;
    case 2:
      s_.SendLine("QUIT");
      s_.preliminary_ = 0;
      SecTimerStart(s_.close_timer_, s_.close_reason_ != kComOk ? 0 : 1);
      s_.state_ = 3;
      return;
    case 3:
      // An unfinished transfer is dropped: its output is cleared and marked as handed over, so
      // Tick can see the link drained and close it.
      if (s_.data_session_ != nullptr) {
        s_.all_handed_over_ = 1;
        if (auto* cv = dynamic_cast<TCvIP*>(s_.data_session_->Cv())) cv->ClearOutput();
      }
      // Anything still pending restarts the one-second timer, so the close comes only after the
      // data link is gone and both control buffers are empty.
      if (s_.data_session_ != nullptr || s_.control_out_->Count() != 0 ||
          s_.control_in_->Count() != 0) {
        s_.control_in_->Clear();
        SecTimerStart(s_.close_timer_, 1);
        return;
      }
      if (SecTimerDone(s_.close_timer_)) {
        // The channel is fetched before Close because it is still needed afterwards, to end once
        // its remaining output is sent.
        TCv* channel = s_.Cv();
        s_.Close(s_.close_reason_);
        if (channel != nullptr) channel->EndWhenSent();
      }
      return;
    case 4:
      // A refused PASV is shown to the sequencer, whose next command is ignored, and the session
      // quits with an error. The way on from here is ReadReply, which moves to state 5 on a 227.
      if (code >= 400) {
        TFtpCommand ignored;
        s_.sequencer_ != nullptr ? s_.sequencer_->NextStep(code, s_.data_in_.get(), ignored)
                                 : void();
        s_.close_reason_ = kComErrorUnknown;
        s_.state_ = 2;
      }
      return;
    case 5: {
      // kComErrorUnknown leaves the state at 5, so the open is tried again on the next tick;
      // another failure becomes the close reason.
      const TComResult result = s_.OpenData(s_.data_address_, s_.data_port_, false);
      if (result == kComOk || result == kComWait) {
        s_.state_ = 1;
      } else if (result != kComErrorUnknown) {
        s_.close_reason_ = result;
        s_.state_ = 2;
      }
      return;
    }
    case 6: {
      uint16_t port = 0;
      std::string address;
      const TComResult result = s_.OpenPassive(port, address);
      if (result == kComErrorUnknown) return;
      if ((result == kComOk || result == kComWait) && port != 0) {
        std::replace(address.begin(), address.end(), '.', ',');
        s_.SendLine("PORT ", address + "," + std::to_string(port >> 8) + "," +
                                 std::to_string(port & 255));
      }
      s_.state_ = 1;
      return;
    }
    default:
      return;
  }
}

// The sequencer is given last_code_, which survives ticks without a reply, while code is only this
// tick's. A forced command is used only when the sequencer has none of its own.
void TFtpClientRole::NextCommand(int32_t code) {
  TFtpCommand c;
  s_.sequencer_->NextStep(s_.last_code_, s_.data_in_.get(), c);
  if (c.Number == kFtpCmdNone) c.Number = s_.forced_command_;
  switch (c.Number) {
    case kFtpCmdUnknown:
    case kFtpCmdWait:
      return;
    case kFtpCmdUser:
    case kFtpCmdPass:
    case kFtpCmdCwd:
    case kFtpCmdProt:
    case kFtpCmdRest:
    case kFtpCmdRnfr:
    case kFtpCmdRnto:
    case kFtpCmdDele:
    case kFtpCmdMkd:
    case kFtpCmdType:
      s_.SendLine(FtpCommandWord(c.Number), c.Argument);
      return;
    case kFtpCmdRein:
    case kFtpCmdAbor:
    case kFtpCmdNoop:
      s_.SendLine(FtpCommandWord(c.Number));
      return;
    case kFtpCmdPort:
      // Nothing is sent yet: state 6 must first have a listening port to name.
      s_.state_ = 6;
      return;
    case kFtpCmdPasv:
      s_.SendLine("PASV");
      s_.state_ = 4;
      return;
    case kFtpCmdRetr: {
      auto [local, remote] = SplitBar(c.Argument);
      s_.file_name_ = local;
      s_.overflow_ = 0;
      s_.transfer_kind_ = kFtpXferClientRetr;
      s_.file_mode_ = s_.sequencer_->FileMode() ? 1 : 0;
      s_.current_dir_ = s_.sequencer_->LocalRootText();
      s_.SendLine("RETR ", remote);
      return;
    }
    case kFtpCmdStor: {
      auto [local, remote] = SplitBar(c.Argument);
      // The content is loaded before STOR goes out, so it is ready when the server answers 150 or
      // 125. Until then 16 in pending_store_ marks the upload as waiting.
      LoadLocalFile(local);
      s_.SendLine("STOR ", remote);
      s_.pending_store_ = 16;
      return;
    }
    case kFtpCmdList: {
      auto [local, remote] = SplitBar(c.Argument);
      s_.file_name_ = local;
      s_.data_in_->Clear();
      s_.transfer_kind_ = kFtpXferClientList;
      s_.SendLine("LIST ", remote);
      return;
    }
    default:
      if (s_.pending_store_ == 16 && (s_.last_code_ == 150 || s_.last_code_ == 125)) {
        s_.transfer_kind_ = kFtpXferClientStor;
        // With nothing to send, the upload counts as handed over at once; the data link of an
        // empty file would otherwise never be finished.
        s_.all_handed_over_ = s_.data_out_->Count() == 0 ? 1 : 0;
        s_.pending_store_ = 0;
      }
      // No command is left, so a final reply that arrived in this very tick ends the session: 226
      // closes with kComOk, 550 with kComErrorUnknown.
      if (s_.read_final_ == 0 || code < 200) return;
      s_.state_ = 2;
      s_.close_reason_ = code < 400 ? kComOk : kComErrorUnknown;
      return;
  }
}

void TFtpClientRole::LoadLocalFile(std::string_view local) {
  s_.ResetSend();
  TFTPCustomSeq* seq = s_.sequencer_;
  if (seq->FileMode()) {
    // Only a file inside the job's own folder is sent.
    const TFtpFileSpace space(seq->LocalRootText());
    const std::string& root = space.Root();
    // The length test keeps out the root itself. A sibling that merely shares the prefix fails
    // later: for root "/data/job", "/data/job2/x" leaves "2/x", which HostPath refuses for want of
    // a leading slash.
    if (!root.empty() && local.size() > root.size() && local.compare(0, root.size(), root) == 0) {
      space.Read(local.substr(root.size()), *s_.data_out_);
    }
    return;
  }
  TNod* root = seq->Owner() != nullptr ? seq->Owner()->Root() : nullptr;
  TNod* node = root != nullptr ? root->FindByPath(local) : nullptr;
  if (node == nullptr) return;
  if (TBuffer* blob = node->AsBLOB()) s_.data_out_->AppendBuffer(blob);
}

void TFtpClientRole::FinishRetrieve() {
  TFTPCustomSeq* seq = s_.sequencer_;
  // -1 stands for "not stored" and is replaced by the byte count only after a successful write.
  // data_in_ is emptied on both ways out.
  s_.received_size_ = -1;
  if (seq == nullptr || s_.overflow_ != 0 || s_.file_name_.empty()) {
    s_.data_in_->Clear();
    return;
  }
  const std::string& local = s_.file_name_;
  bool stored = false;
  if (seq->FileMode()) {
    const TFtpFileSpace space(seq->LocalRootText());
    const std::string& root = space.Root();
    if (!root.empty() && local.size() > root.size() && local.compare(0, root.size(), root) == 0) {
      stored = space.Write(local.substr(root.size()), *s_.data_in_);
    }
  } else {
    TNod* root = seq->Owner() != nullptr ? seq->Owner()->Root() : nullptr;
    TNod* target = root != nullptr ? root->FindByPath(local) : nullptr;
    if (target == nullptr && root != nullptr) {
      const size_t slash = local.rfind('/');
      TNod* folder = slash == std::string::npos ? nullptr : root->FindByPath(local.substr(0, slash));
      // Only into the job's own local root.
      if (folder != nullptr && seq->LocalRootNode() != nullptr &&
          (folder == seq->LocalRootNode() || folder->IsWithin(seq->LocalRootNode()))) {
        target = CreateWebFileNod(local.substr(slash + 1), folder);
      }
    }
    if (target != nullptr && !FtpProtectedNode(target)) stored = target->SetBLOB(s_.data_in_.get());
  }
  // The count must be read before the buffer is cleared.
  if (stored) s_.received_size_ = s_.data_in_->Count();
  s_.data_in_->Clear();
}

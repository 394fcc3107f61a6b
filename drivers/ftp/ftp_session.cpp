#include "drivers/ftp/ftp_session.h"

#include <algorithm>
#include <cstring>

#include "drivers/ftp/ftp_file_space.h"
#include "drivers/ftp/ftp_roles.h"
#include "drivers/ftp/ftp_tree_upload.h"
#include "kernel/flash/board_host.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/hard.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/net_ip.h"
#include "links/core/net_node.h"
#include "links/core/net_trace.h"
#include "links/core/one_master.h"
#include "links/core/protocol_registry.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kControlMinimum = 256;
constexpr uint32_t kControlStep = 256;
constexpr uint32_t kDataMinimum = 256;
constexpr uint32_t kDataStep = 1048576;
// Received command or reply bytes kept at most: a peer that sends more
// without line ends loses them.
constexpr uint32_t kControlInMax = 65536;
// Commands a server answers in the receive that brought them.
constexpr int kCommandsPerReceive = 8;
constexpr uint32_t kTextSharedFolder = 364001;

}  // namespace

void RegisterFtpProtocols() {
  RegisterProtocolClass(TMessagerieFTP::StaticClass());
  RegisterProtocolClass(TMessagerieFTPData::StaticClass());
}

// ---------------------------------------------------------------------------
// TMessagerieFTP

void TMessagerieFTP::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("FTP", kProtocolFTP, TSocketFTP::StaticClass(), d);
}

void TMessagerieFTP::InitProps(TNodConnexion* connection) {
  if (connection == nullptr) return;
  connection->DeclareProperty(kFtpPropSharedFolder, TNodPropString::StaticClass(),
                              kPropFlagsStored, kTextSharedFolder);
}

void TMessagerieFTP::Options(TNodConnexion* connection, THTMLBuffer& page) {
  if (connection == nullptr || connection->Record().ConnectionMode == kCnxModeCustomer) return;
  page.WritePropRowId(kTextSharedFolder, kFtpPropSharedFolder);
}

bool TMessagerieFTP::StartsAloneOn(const TNodConnexion& connection) {
  return connection.Record().ConnectionMode != kCnxModeCustomer;
}

void TMessagerieFTP::Event(TTeleEvent kind) { TMessagerieMono::Event(kind); }

// ---------------------------------------------------------------------------
// TSocketFTP: what both roles share

bool TSocketFTP::ServerRole() const {
  const uint8_t mode = Params().ConnectionMode;
  return mode >= kCnxModeMultiServer && mode <= kCnxModeServerAgent;
}

TNodConnexion* TSocketFTP::Connection() const { return NodCast<TNodConnexion>(Connexion()); }

// An upload still open goes with the session (its temporary file removed).
TSocketFTP::~TSocketFTP() = default;

void TSocketFTP::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened: {
      control_out_ = std::make_unique<TBuffer>(kControlMinimum, kControlStep);
      control_in_ = std::make_unique<TBuffer>(kControlMinimum, kControlStep);
      data_in_ = std::make_unique<TBuffer>(kDataMinimum, kDataStep);
      data_out_ = std::make_unique<TBuffer>(kDataMinimum, kDataStep);
      send_block_ = std::make_unique<TBuffer>(kDataMinimum, kDataStep);
      state_ = 0;
      awaiting_reply_ = 0;
      pending_store_ = 0;
      preliminary_ = 0;
      SecTimerStart(idle_timer_, kFtpIdleSecs);
      if (Params().ConnectionMode != kCnxModeCustomer) {
        if (TNodConnexion* cnx = Connection()) {
          if (TNod* folder = cnx->PropertyNode(kFtpPropSharedFolder)) {
            shared_folder_ = folder->AsText();
          }
        }
        if (!shared_folder_.empty()) {
          current_dir_ = "/";
          file_mode_ = 1;
        }
      }
      return;
    }
    case kTeleClosing:
      // An upload cut by the end of the control connection keeps nothing:
      // the data session's close below must not store it.
      if (transfer_kind_ == kFtpXferStorePending) {
        transfer_kind_ = kFtpXferNone;
        DropUploads();
      }
      if (data_session_ != nullptr) CloseDataSession(kComEnd);
      // The buffers stay until the session is freed: the data session may
      // still call in during this event.
      return;
    case kTeleTick:
      if (opening_ == 0) Tick();
      return;
    default:
      return;
  }
}

TComResult TSocketFTP::Receive(TBuffer& buffer) {
  if (!control_in_) return kComErrorMemory;
  if (!control_in_->TakeFrom(&buffer, true)) return kComErrorMemory;
  if (control_in_->Count() > kControlInMax) control_in_->Clear();
  // A server answers the commands that came at once, not at its next
  // tick: a client's log-in and transfer take a dozen exchanges, each of
  // which would otherwise wait for one. PASV and PORT open their data link
  // at once too. A command held for the flash store waits for the ticks.
  if (ServerRole()) {
    for (int n = 0; n < kCommandsPerReceive && !Closed() && login_retry_ == 0 && !Holding(); ++n) {
      if (state_ != 1 && state_ != 5 && state_ != 6) break;
      const uint8_t* data = control_in_->Data();
      if (state_ == 1 && (data == nullptr || std::memchr(data, '\r', control_in_->Count()) == nullptr)) {
        break;
      }
      Tick();
    }
  }
  return kComOk;
}

void TSocketFTP::Tick() {
  if (state_ != 3 && SecTimerDone(idle_timer_)) {
    close_reason_ = kComTimeOut;
    state_ = 2;
  }
  if (!control_in_ || !control_out_ || !data_in_ || !data_out_) {
    Close(kComErrorMemory);
    return;
  }
  const uint8_t mode = Params().ConnectionMode;
  if (mode == kCnxModeCustomer) {
    TFtpClientRole(*this).Tick();
  } else if (ServerRole()) {
    TFtpServerRole(*this).Tick();
  } else {
    Close(kComEnd);
  }
}

void TSocketFTP::SendLine(std::string_view code, std::string_view text) {
  if (!control_out_) return;
  std::string line(code);
  if (!text.empty()) line += text;
  // Only the client's PASS line carries a secret.
  if (NetTraceOn()) {
    Trace(kTraceTx, line.rfind("PASS ", 0) == 0 ? "PASS " + std::string(kTraceMask) : line);
  }
  line += "\r\n";
  control_out_->AppendStr(line);
  awaiting_reply_ = 1;
}

void TSocketFTP::FlushControl() {
  if (Closed() || !control_out_ || control_out_->Count() == 0) return;
  if (TMessagerie* instance = Instance()) instance->Send(*control_out_);
}

void TSocketFTP::DropUploads() {
  upload_.reset();
  tree_upload_.reset();
  if (data_in_) data_in_->Clear();
}

void TSocketFTP::ResetSend() {
  if (data_out_) data_out_->Clear();
  if (send_block_) send_block_->Clear();
  out_cursor_ = 0;
  download_.reset();
}

bool TSocketFTP::NextSendBlock() {
  if (!send_block_ || !data_out_) return false;
  if (download_) {
    if (download_->Done()) return false;
    switch (download_->ReadNext(*send_block_, kFtpSendBlock)) {
      case TFtpSendSource::kGot:
        return send_block_->Count() != 0;
      case TFtpSendSource::kAgain:
        return false;
      case TFtpSendSource::kFailed:
        // The file could not be read on: the transfer ends unfinished
        // rather than pass for the whole file.
        download_.reset();
        if (ServerRole()) TFtpServerRole(*this).FailSend();
        return false;
    }
    return false;
  }
  if (out_cursor_ >= data_out_->Count()) return false;
  const uint32_t n = std::min(kFtpSendBlock, data_out_->Count() - out_cursor_);
  if (!send_block_->AppendBytes(data_out_->Data() + out_cursor_, n)) return false;
  out_cursor_ += n;
  return true;
}

void TSocketFTP::ResetLogin() {
  user_name_.clear();
  logged_in_ = 0;
  level_ = 0;
  type_code_ = 'A';
  stru_code_ = 'F';
  mode_code_ = 'S';
}

uint32_t TSocketFTP::ControlPeer() const {
  auto* cv = dynamic_cast<TCvIP*>(Cv());
  if (cv == nullptr) return 0;
  TIPEndpointPair pair;
  cv->GetAddresses(pair);
  return pair.Remote.Address;
}

void TSocketFTP::CallHandler() {
  TNodConnexion* cnx = Connection();
  if (cnx == nullptr || cnx->Handler().IsNil()) return;
  cnx->Handler().Code(cnx->Handler().Data, cnx, this, EventRecord(), kCnxEventTerminal);
}

uint32_t TSocketFTP::ReceiveCap() const {
  uint64_t cap = kFtpReceiveMax;
  if (file_mode_ != 0) {
    const std::string folder = ServerRole() ? shared_folder_ : current_dir_;
    const int64_t free = HostDiskFree(folder.empty() ? "." : folder);
    if (free >= 0) cap = std::min<uint64_t>(cap, uint64_t(free));
  } else if (auto* board = dynamic_cast<THard_RB417*>(Hard())) {
    // Whatever lands in the tree is kept in the flash store in the end.
    if (TNodFlashDisk* store = board->FlashStore()) {
      cap = std::min<uint64_t>(cap, store->FreeBytesAfterQueue());
    }
  }
  return uint32_t(cap);
}

// ---------------------------------------------------------------------------
// Data links

TComResult TSocketFTP::OpenData(uint32_t address, uint16_t port, bool passive) {
  if (opening_ != 0) return kComNo;
  opening_ = 1;
  all_handed_over_ = 0;
  if (transfer_kind_ == kFtpXferStorePending) {
    // A new data connection abandons the upload under way: what came of
    // it is no whole file.
    transfer_kind_ = kFtpXferNone;
    DropUploads();
    SendLine("426 ");
  }
  if (data_session_ != nullptr) CloseDataSession(kComOk);
  TCnxRequest record;
  ClearCnxRequest(record);
  record.ProtocolNumber = kProtocolFTPData;
  record.CallMedium = kCallMediumIP;
  if (TNodNet* net = Net()) record.NetClassId = net->ClassID();
  if (passive) {
    record.ConnectionMode = kCnxModeMonoServer;
    record.HostPort = port;
  } else {
    record.ConnectionMode = kCnxModeCustomer;
    record.DestAddress = address;
    record.DestPort = port;
  }
  const TComResult result = OpenDataLink(record);
  opening_ = 0;
  return result;
}

TComResult TSocketFTP::OpenPassive(uint16_t& port, std::string& address) {
  port = 0;
  const TComResult result = OpenData(0, 0, true);
  TIPEndpointPair pair;
  if (result == kComOk || result == kComWait) {
    if (data_session_ != nullptr) {
      if (auto* cv = dynamic_cast<TCvIP*>(data_session_->Cv())) {
        cv->GetAddresses(pair);
        port = pair.Local.Port;
      }
    }
  }
  // The address the peer reached this station on: the only one it can be
  // sure to reach again (an interface address may be private or unknown).
  uint32_t local = 0;
  if (auto* cv = dynamic_cast<TCvIP*>(Cv())) {
    TIPEndpointPair own;
    cv->GetAddresses(own);
    local = own.Local.Address;
  }
  if (local == 0) local = IPNetAddressOf(Net());
  address = IPToText(local);
  return result;
}

int32_t TSocketFTP::ProtReply(std::string_view argument) {
  (void)argument;
  return 502;
}

void TSocketFTP::CloseDataSession(TComResult reason) {
  TSocketFTPData* data = data_session_;
  data_session_ = nullptr;
  if (data == nullptr || data->Closed()) return;
  // The channel goes with its one session, so the peer sees the end.
  if (TCv* cv = data->Cv()) {
    cv->Close(reason);
  } else {
    data->Close(reason);
  }
}

void TSocketFTP::DataOpened(TSocketFTPData* data) {
  data_session_ = data;
  data_run_ = 0;
  received_size_ = -1;
  overflow_ = 0;
  if (data_in_) data_in_->Clear();
  if (NetTraceOn()) {
    std::string line = "Data Open";
    if (data_out_ && data_out_->Count() != 0) {
      line += " (Start Send=" + IntToByteCountText(int32_t(data_out_->Count())).substr(0, 15) + ")";
    }
    Trace(kTraceEvent, line);
  }
}

void TSocketFTP::DataPump() {
  if (transfer_kind_ != kFtpXferRetr && transfer_kind_ != kFtpXferList &&
      transfer_kind_ != kFtpXferClientStor) {
    return;
  }
  if (!data_out_ || !send_block_ || data_session_ == nullptr) return;
  TMessagerie* instance = data_session_->Instance();
  if (instance == nullptr) return;
  // Blocks go one after the other while the channel takes them at once
  // (its socket keeps up); once it holds one, the rest waits for the next
  // pass.
  uint32_t handed = 0;
  while (handed < kFtpSendPassMax) {
    // A file of the shared folder goes from the host's file cache to the
    // socket, never through a block here, where the channel can do so.
    uint64_t position = 0;
    uint64_t left = 0;
    const std::string* file =
        send_block_->Count() == 0 && download_ ? download_->HostFile(position, left) : nullptr;
    if (file != nullptr && left != 0) {
      uint32_t sent = 0;
      const TComResult result =
          instance->SendFile(*file, position, uint32_t(std::min<uint64_t>(left, kFtpSendBlock)), sent);
      download_->Passed(sent);
      handed += sent;
      if (result == kComOk) continue;
      if (result == kComWait) break;
      // Not this way: the bytes go by blocks.
    }
    if (send_block_->Count() == 0 && !NextSendBlock()) break;
    if (transfer_kind_ == kFtpXferFinished) return;
    const uint32_t n = send_block_->Count();
    instance->Send(*send_block_);
    if (send_block_->Count() != 0 || data_session_ == nullptr) break;
    handed += n;
  }
  if (handed != 0) {
    SecTimerStart(idle_timer_, kFtpIdleSecs);
    if (data_run_ == 0) {
      data_run_ = 1;
      if (NetTraceOn()) {
        Trace(kTraceEvent,
              "Data Run (Start Send=" + IntToByteCountText(int32_t(handed)).substr(0, 15) + ")");
      }
    }
  }
  if (send_block_->Count() == 0 && (download_ ? download_->Done() : out_cursor_ >= data_out_->Count())) {
    all_handed_over_ = 1;
  }
}

TComResult TSocketFTP::TakeUpload(TBuffer& bytes) {
  bool open = false;
  bool too_big = false;
  if (upload_) {
    upload_->Take(bytes.Data(), bytes.Count());
    open = upload_->State() == TFtpUpload::kOpen;
    too_big = upload_->State() == TFtpUpload::kTooBig;
  } else if (tree_upload_) {
    tree_upload_->Take(bytes.Data(), bytes.Count());
    open = tree_upload_->State() == TFtpTreeUpload::kOpen;
    too_big = tree_upload_->State() == TFtpTreeUpload::kTooBig;
  }
  if (open) {
    if (data_run_ == 0) {
      data_run_ = 1;
      if (NetTraceOn()) Trace(kTraceEvent, "Data Run (Start Receive)");
    }
    SecTimerStart(idle_timer_, kFtpIdleSecs);
    return kComOk;
  }
  if (NetTraceOn()) Trace(kTraceError, too_big ? "## Error Data too big" : "## Error Data not written");
  // The client hears it now rather than after sending the rest.
  TFtpServerRole(*this).RefuseStore(too_big ? "552 " : "452 ");
  return too_big ? kComTooBig : kComErrorMedia;
}

TComResult TSocketFTP::DataReceived(TBuffer& bytes) {
  TComResult result = kComOk;
  // What a server session holds before its STOR is bounded whatever the
  // room; the client role's transfers go by the cap alone.
  auto cap = [this] {
    return ServerRole() ? std::min(ReceiveCap(), kFtpEarlyReceiveMax) : ReceiveCap();
  };
  if (ServerRole() && transfer_kind_ == kFtpXferFinished) {
    // The rest of a refused upload, while its data connection closes.
    result = kComTooBig;
  } else if (transfer_kind_ == kFtpXferStorePending && (upload_ || tree_upload_)) {
    result = TakeUpload(bytes);
  } else if (!data_in_) {
    result = kComErrorMemory;
  } else if (overflow_ == 0 && bytes.Count() <= cap() - std::min(cap(), data_in_->Count()) &&
             data_in_->AppendBuffer(&bytes)) {
    if (data_run_ == 0) {
      data_run_ = 1;
      if (NetTraceOn()) Trace(kTraceEvent, "Data Run (Start Receive)");
    }
    SecTimerStart(idle_timer_, kFtpIdleSecs);
  } else {
    // Nothing of an oversized transfer is kept: a part would pass for the
    // whole file.
    data_in_->Clear();
    if (overflow_ == 0 && NetTraceOn()) Trace(kTraceError, "## Error Data too big");
    overflow_ = 1;
    if (Params().ConnectionMode == kCnxModeCustomer && forced_command_ != kFtpCmdAbor) {
      forced_command_ = kFtpCmdAbor;
      preliminary_ = 0;
    }
    result = kComTooBig;
  }
  EventRecord().ResultCode = result;
  CallHandler();
  bytes.Clear();
  return result;
}

void TSocketFTP::DataClosed(TSocketFTPData* data) {
  if (data != data_session_ && data_session_ != nullptr) return;
  data_session_ = nullptr;
  if (transfer_kind_ == kFtpXferStorePending) {
    TFtpServerRole(*this).FinishStore(data != nullptr ? data->EventRecord().ResultCode : kComEnd);
    transfer_kind_ = kFtpXferNone;
  } else if (transfer_kind_ == kFtpXferClientRetr) {
    TFtpClientRole(*this).FinishRetrieve();
    transfer_kind_ = kFtpXferNone;
  } else if (transfer_kind_ == kFtpXferClientList) {
    // The listing stays in dataIn for the sequencer.
    transfer_kind_ = kFtpXferNone;
  } else if ((transfer_kind_ == kFtpXferRetr || transfer_kind_ == kFtpXferList) &&
             ServerRole() && !Closed()) {
    // The peer left before all was sent.
    transfer_kind_ = kFtpXferNone;
    all_handed_over_ = 0;
    SendLine("426 ");
  }
  if (NetTraceOn()) {
    std::string line = "Data Close";
    if (received_size_ >= 0) {
      line += " (End Receive FileSize=" +
              IntToByteCountText(int32_t(std::min<int64_t>(received_size_, INT32_MAX))).substr(0, 15) +
              ")";
    }
    Trace(kTraceEvent, line);
  }
}

// ---------------------------------------------------------------------------
// Protocol 11

void TMessagerieFTPData::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("FTPData", kProtocolFTPData, TSocketFTPData::StaticClass(), d);
}

TComResult TMessagerieFTPData::OpenSocket(TNod* connection, const TCnxRequest& record) {
  // One data connection at a time, whichever session asks for it.
  if (HasOpenSocket(*this)) return kComBusy;
  return CreateSocket(TSocketFTPData::StaticClass(), record, connection);
}

TSocketFTP* TSocketFTPData::Control() const { return dynamic_cast<TSocketFTP*>(Requester()); }

bool TSocketFTPData::PeerAccepted() {
  if (peer_checked_ != 0) return true;
  auto* cv = dynamic_cast<TCvIP*>(Cv());
  TSocketFTP* control = Control();
  if (cv == nullptr || control == nullptr) return false;
  if (cv->State() != kTeleRunning) return false;
  TIPEndpointPair pair;
  cv->GetAddresses(pair);
  const uint32_t expected = control->ControlPeer();
  if (expected != 0 && pair.Remote.Address != expected) {
    Trace(kTraceError, "## Error Data peer " + IPToText(pair.Remote.Address) + " refused");
    cv->Close(kComRefused);
    return false;
  }
  peer_checked_ = 1;
  return true;
}

void TSocketFTPData::Event(TTeleEvent kind) {
  TSocketMono::Event(kind);
  TSocketFTP* control = Control();
  if (control == nullptr) return;
  switch (kind) {
    case kTeleOpened:
      control->DataOpened(this);
      return;
    case kTeleTick:
      if (PeerAccepted()) control->DataPump();
      return;
    case kTeleClosing:
      control->DataClosed(this);
      return;
    default:
      return;
  }
}

void TSocketFTPData::OutputRoom() {
  TSocketFTP* control = Control();
  if (control != nullptr && PeerAccepted()) control->DataPump();
}

TComResult TSocketFTPData::Receive(TBuffer& buffer) {
  TSocketFTP* control = Control();
  if (control == nullptr || !PeerAccepted()) {
    buffer.Clear();
    return kComErrorMemory;
  }
  return control->DataReceived(buffer);
}

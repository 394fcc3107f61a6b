// The FTP driver pair: protocol 10 "FTP" (TMessagerieFTP / TSocketFTP, one
// session per control connection) and protocol 11 "FTPData"
// (TMessagerieFTPData / TSocketFTPData, one per data connection).
//
// A TSocketFTP is a server on a connection in a server mode and a client on
// one in the client mode. Server: it serves the node tree (tree mode) or,
// when the connection's "SharedFolder" names a host folder, that folder
// (file mode). Client: it asks the job's sequencer (ftp_sequencer.h) for
// each next command and runs the transfers.
//
// The contract of the pair (link_objects.h gives the common one):
// - Buffers. The control session owns every buffer: commands in and
//   replies out, the data to send and the data received. They live from
//   Event(kTeleOpened) until the session is freed, so a data session that
//   calls in while the control session closes finds them.
// - Data sessions. A control session asks its net for a data link on its
//   own behalf (TNetSocket::OpenDataLink); the data session made by that
//   request knows it as its requester and hands it every event and every
//   received byte. The control session keeps a pointer to its current data
//   session, which the data session clears when it closes (DataClosed);
//   the link layer clears the data session's requester when the control
//   session goes first.
// - Uploads. A STOR's bytes are never gathered in memory: in file mode they
//   go to the disk as they arrive (TFtpUpload), in tree mode to a spool
//   file whose room is claimed in the flash store as it grows
//   (TFtpTreeUpload). An upload that passes its room is refused with 552 as
//   soon as it does, and its data connection closed; ALLO, and a STOR after
//   an ALLO, that announce more than the room are refused at once. The
//   target's name and rights are checked at the STOR, before any byte is
//   taken. Either way an upload is kept only when its data connection ended
//   cleanly: one cut by ABOR, by the end of the control connection or by a
//   failed data connection, and one over its cap, keeps nothing. Bytes that
//   come before the STOR are held in dataIn, kFtpEarlyReceiveMax at most.
// - Sends. What a RETR, a LIST or the client's STOR sends goes to the data
//   channel a block at a time (kFtpSendBlock), as many blocks in one pass
//   as the channel takes at once: from dataOut (a node's value, a listing)
//   by a cursor, or, for a file of the shared folder or of the flash store,
//   read block by block (TFtpSendSource: TFtpDownload, TFtpTreeDownload),
//   never held whole. A file of the shared folder goes from the host's file
//   cache to the socket (TMessagerie::SendFile) where the channel can; the
//   next part goes as soon as the channel's socket took the last
//   (OutputRoom), not at the next tick.
// - Commands. A server session answers the commands that came in the
//   receive that brought them (at most 8), the rest on its ticks. In tree
//   mode the store writes an upload after its 226, in the background; a
//   command that reads the file meanwhile (RETR, SIZE, a LIST of its
//   folder, a STOR over it) is held, and tried again on each tick until
//   the store can answer it, kFtpHoldSecs at most: the commands after it
//   wait their turn, as on any server, and the session's loop is never
//   blocked.
// - Who may connect. A data connection is accepted only from the control
//   connection's peer, and PORT only names that peer and a port of 1024 or
//   more (no "bounce" through the station).
// - Log-ins. Failed log-ins are slowed as the console's are: after the n-th
//   the 530 comes 2^(n-1) seconds late and commands wait; after three the
//   session ends. The password never reaches a trace.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "drivers/ftp/ftp_file_space.h"
#include "drivers/ftp/ftp_lines.h"
#include "drivers/ftp/ftp_tree_upload.h"
#include "links/core/link_objects.h"

class TBuffer;
class TNod;
class TNodConnexion;
class TFTPCustomSeq;
class TSocketFTPData;

// The connection property of the shared folder.
inline constexpr int32_t kFtpPropSharedFolder = 40;
// What a transfer may receive at most (the flash store's or the disk's room
// may cap it lower, see TSocketFTP::ReceiveCap).
inline constexpr uint32_t kFtpReceiveMax = 1048576000;
// What a server session holds of a data connection's bytes before its STOR
// has come (clients send only after the 150; anything beyond is dropped).
inline constexpr uint32_t kFtpEarlyReceiveMax = 1048576;
inline constexpr int32_t kFtpIdleSecs = 120;
// How long a tree-mode command waits for the flash store (see Commands):
// the store writes a file of its whole room well within it.
inline constexpr int32_t kFtpHoldSecs = 120;
// What a send hands the data channel at a time, and at most in one pass.
inline constexpr uint32_t kFtpSendBlock = 4194304;
inline constexpr uint32_t kFtpSendPassMax = 67108864;

// Transfer kinds.
enum : uint8_t {
  kFtpXferNone = 0,
  kFtpXferFinished = 1,
  kFtpXferStorePending = 2,
  kFtpXferRetr = 3,
  kFtpXferList = 4,
  kFtpXferClientStor = 5,
  kFtpXferClientRetr = 6,
  kFtpXferClientList = 7,
};

// ---------------------------------------------------------------------------
// Protocol 10

class TSocketFTP : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketFTP)

 public:
  ~TSocketFTP() override;
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;

  // Opens a data link to address:port (active) or a listening one on the
  // local port (passive); a result code.
  virtual TComResult OpenData(uint32_t address, uint16_t port, bool passive);
  // A listening data link: the port it got and the address text to give.
  virtual TComResult OpenPassive(uint16_t& port, std::string& address);
  virtual int32_t ProtReply(std::string_view argument);

  // ---- the data session's calls ----
  void DataOpened(TSocketFTPData* data);
  void DataPump();
  void DataClosed(TSocketFTPData* data);
  TComResult DataReceived(TBuffer& bytes);
  // The peer a data connection must come from (the control peer); 0 when
  // the control channel has no address (a test channel).
  uint32_t ControlPeer() const;

  // ---- the client role ----
  void SetSequencer(TFTPCustomSeq* sequencer) { sequencer_ = sequencer; }
  TFTPCustomSeq* Sequencer() const { return sequencer_; }

  // ---- state, for the tests and the pages ----
  uint8_t StateValue() const { return state_; }
  bool LoggedIn() const { return logged_in_ != 0; }
  uint8_t Level() const { return level_; }
  bool FileMode() const { return file_mode_ != 0; }
  const std::string& CurrentDir() const { return current_dir_; }
  uint8_t TransferKind() const { return transfer_kind_; }
  int64_t ReceivedSize() const { return received_size_; }
  TSocketFTPData* DataSession() const { return data_session_; }
  TBuffer* DataIn() const { return data_in_.get(); }
  TBuffer* DataOut() const { return data_out_.get(); }
  int32_t LastCode() const { return last_code_; }
  // A command waits for the flash store (see Commands).
  bool Holding() const { return held_ != nullptr; }

 protected:
  TSocketFTP() = default;

 private:
  friend class TFtpServerRole;
  friend class TFtpClientRole;

  bool ServerRole() const;
  void Tick();
  void ServerTick();
  void ClientTick();
  void SendLine(std::string_view code, std::string_view text = {});
  void FlushControl();
  void CloseDataSession(TComResult reason);
  void ResetLogin();
  // The bytes of a STOR under way, to its upload; a refusal is answered at
  // once.
  TComResult TakeUpload(TBuffer& bytes);
  // Drops the upload under way, if any.
  void DropUploads();
  // Forgets what was to be sent: dataOut, its cursor, the block in hand and
  // the file being read.
  void ResetSend();
  // The next block of the send into sendBlock; false when nothing is left.
  bool NextSendBlock();
  // What one transfer may receive: the cap, lowered to the room of the
  // place the data goes to.
  uint32_t ReceiveCap() const;
  TNodConnexion* Connection() const;
  void CallHandler();

  uint8_t state_ = 0;
  uint8_t opening_ = 0;
  std::string shared_folder_;
  uint8_t file_mode_ = 0;
  std::unique_ptr<TBuffer> control_out_;
  std::unique_ptr<TBuffer> control_in_;
  std::string user_name_;
  uint8_t logged_in_ = 0;
  uint8_t level_ = 0;
  int32_t idle_timer_ = 0;
  uint8_t type_code_ = 'A';
  uint16_t byte_size_ = 0;
  uint8_t stru_code_ = 'F';
  uint8_t mode_code_ = 'S';
  uint32_t data_address_ = 0;
  uint16_t data_port_ = 0;
  std::unique_ptr<TBuffer> data_in_;
  std::unique_ptr<TBuffer> data_out_;
  TSocketFTPData* data_session_ = nullptr;
  uint8_t transfer_kind_ = kFtpXferNone;
  uint8_t all_handed_over_ = 0;
  uint32_t restart_offset_ = 0;
  std::string file_name_;
  std::string current_dir_;
  std::string rename_from_;
  uint8_t data_run_ = 0;
  int64_t received_size_ = -1;
  // The transfer went over the cap: nothing of it is kept.
  uint8_t overflow_ = 0;
  // The STOR in progress already answered 150.
  uint8_t store_announced_ = 0;
  // File mode: the STOR in progress, written to the disk as it arrives.
  std::unique_ptr<TFtpUpload> upload_;
  // Tree mode: the STOR in progress, spooled and counted against the room.
  std::unique_ptr<TFtpTreeUpload> tree_upload_;
  // The size of the last ALLO, for the next STOR; -1 when none.
  int64_t announced_size_ = -1;
  // The send under way: dataOut from the cursor on, or a file.
  uint32_t out_cursor_ = 0;
  std::unique_ptr<TFtpSendSource> download_;
  std::unique_ptr<TBuffer> send_block_;
  // Tree mode: the command that waits for the store, and until when.
  std::unique_ptr<TFtpCommand> held_;
  int32_t held_due_ = 0;
  // Failed log-ins and the time before the next command is read.
  int32_t login_failures_ = 0;
  int32_t login_retry_timer_ = 0;
  uint8_t login_retry_ = 0;

  // client role (ftp_client.cpp)
  TFTPCustomSeq* sequencer_ = nullptr;
  uint8_t forced_command_ = 0;
  uint8_t awaiting_reply_ = 0;
  uint8_t preliminary_ = 0;
  int32_t last_code_ = 0;
  uint8_t pending_store_ = 0;
  int32_t close_timer_ = 0;
  TComResult close_reason_ = kComOk;
  uint8_t read_final_ = 0;  // this tick read a final reply
};

class TMessagerieFTP : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieFTP)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static void InitProps(TNodConnexion* connection);
  static void Options(TNodConnexion* connection, THTMLBuffer& page);
  // A client connection opens for a transfer job only (the job starts it):
  // alone, its session would find nothing to do and leave.
  static bool StartsAloneOn(const TNodConnexion& connection);
  void Event(TTeleEvent kind) override;

 protected:
  TMessagerieFTP() = default;
};

// ---------------------------------------------------------------------------
// Protocol 11

class TSocketFTPData : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketFTPData)

 public:
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;
  // The channel took all it held: the send goes on at once.
  void OutputRoom() override;
  // The control session that asked for it; nil once that one is gone.
  TSocketFTP* Control() const;
  // The channel is connected to the control peer (see the file comment);
  // a connection from anyone else ends the data session.
  bool PeerAccepted();

 protected:
  TSocketFTPData() = default;

 private:
  uint8_t peer_checked_ = 0;
};

class TMessagerieFTPData : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieFTPData)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  // Made without a connection node: busy when it already has its session.
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  // A data channel is never shared with another request.
  bool Accepts(const TCnxRequest& record) const override {
    (void)record;
    return false;
  }

 protected:
  TMessagerieFTPData() = default;
};

// Enters both protocols in the protocol registry.
void RegisterFtpProtocols();

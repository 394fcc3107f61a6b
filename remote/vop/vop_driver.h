// The VOP driver pair: TMessagerieVOP carries whole messages over its
// channel (vop_link.h does the cutting and framing) and TSocketVOP, its one
// session, speaks the protocol: both ends log in to each other with Ping and
// Pong and then take turns with one request at a time.
//
// TMessagerieVOP
//   Opened: the send and receive halves are made, both counters at 0.
//   Tick, only while the channel is connected: the session's tick, then one
//   frame out and one frame in. A frame the channel cannot take now (busy)
//   is offered again at the next step; any other refusal closes the
//   instance with the channel's answer as reason. A frame that arrives while
//   a message of ours is still going out waits until it has gone.
//   Received messages reach the session's HandleMessage, which may start a
//   reply at once (StartMessage); nothing else calls back into the session.
//   Closing: the halves are freed.
//   A received message past the station setting VOPMessageMax (section
//   "COM" of Config.ini; kVOPMessageMaxDefault without it), announced or
//   assembled, is dropped.
//   On a direct serial line the messagerie closes with kComEnd once nothing
//   has moved for its idle time: 120 s after opening, then 17 s after the
//   last frame sent or received or the last escape. The connection's
//   AutoStart opens the line again; a line left open to a silent peer would
//   keep the port from its next call.
//
// TSocketVOP states:
//   0 starting  the first tick sets the option letters (from the session's
//               remote-management action, else from what the VOP site on the
//               connection collects) and arms the timer for 1000 ms, then 1
//   1 idle      when nothing is being sent and the timer is due: a Ping
//               without log-in until the peer has answered one; after that
//               the next request (Poll); the owner asks only here (Ready)
//   2 waiting   a request is out; its reply returns to 1. No reply within
//               15000 ms (re-armed while bytes move) counts a time-out and
//               returns to 1; the third in a row closes with kComTimeOut.
//               Until the peer has sent anything at all, a time-out also
//               sends the escape (two blanks, ESC, "W20") to wake a line.
//   The peer's access: 0 unknown, 1 guest (it pinged or answered), 2 a user
//   of level 3 or more logged in by its Ping. The link: 0 not accepted by
//   the peer, 1 accepted without log-in (or a legacy peer), 2 accepted after
//   a log-in. A Pong that refuses a Ping without log-in brings a Ping with
//   the connection's log-in; one that refuses a log-in, or a refusal when
//   the connection has none, closes with kComRefused.
//
// The log-in travels in clear inside the Ping, as older peers expect: every
// trace shows the user name only (VOPMaskedLogin).
//
// The session's owner (the handler of its connection node) hears the
// session's own events as the connection's kVOPCnxEvent; Reported() then
// says which, for the length of the call only:
//   kVOPEventRepVOD     a RepVOD answered the outstanding request: Records
//                       holds its record stream (every record whole),
//                       Flags the flags it echoes
//   kVOPEventRepValue   a RepValue that no point exchange or clock check
//                       waits for: Value the record, Records its bytes
//   kVOPEventProgress   Progress: 0..100 percent of a message announced
//                       longer than one segment, sent or received; the
//                       bytes so far plus 101 for one without announcement;
//                       minus 0..100 percent of the reply time-out gone
//                       while a reply is awaited (after its first 2 s)
//   kVOPEventNoReply    a request of the owner's (RequestReadVOD,
//                       RequestReadValue) got a Status instead (Status its
//                       code), a reply that does not decode (kVOPErrTrame)
//                       or no reply in time (kVOPTimeLimit): the owner asks
//                       again when it wants to; the session never repeats it
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/host/result_codes.h"
#include "kernel/lib/vod.h"
#include "links/core/link_objects.h"
#include "remote/vop/vop_link.h"
#include "remote/vop/vop_message.h"

class TMessagerieVOP;
class TNodRessVOPExport;
class TNodRessIESiteTeleVOPImport;
class TNodRessImportExport_;

inline constexpr uint8_t kProtocolVOPNumber = 3;

enum : uint8_t {
  kVOPStarting = 0,
  kVOPIdle = 1,
  kVOPWaiting = 2,
};

enum : uint8_t {
  kVOPPeerUnknown = 0,
  kVOPPeerGuest = 1,
  kVOPPeerUser = 2,
};

enum : uint8_t {
  kVOPLinkRefused = 0,
  kVOPLinkOpen = 1,
  kVOPLinkLoggedIn = 2,
};

inline constexpr uint16_t kVOPReplyMs = 15000;
inline constexpr uint16_t kVOPFirstPingMs = 1000;
inline constexpr uint16_t kVOPEscapeMs = 2000;
inline constexpr int32_t kVOPRetryLimit = 3;
// The lowest user level a Ping's log-in must have.
inline constexpr int32_t kVOPLoginLevel = 3;
inline constexpr size_t kVOPIdentityMax = 63;
inline constexpr size_t kVOPLoginMax = 127;
inline constexpr int32_t kVOPIdleFirstSecs = 120;
inline constexpr int32_t kVOPIdleSecs = 17;

// The bound of a received message: the setting VOPMessageMax of section
// "COM" in Config.ini, in bytes, kept within the two bounds below.
inline constexpr std::string_view kVOPSettingsSection = "COM";
inline constexpr std::string_view kVOPMessageMaxKey = "VOPMessageMax";
inline constexpr uint32_t kVOPMessageMaxLeast = 65536;
inline constexpr uint32_t kVOPMessageMaxMost = 256u * 1024 * 1024;
uint32_t ReadVOPMessageMax();

// The connection event the session raises for its owner (a driver's own
// kind, as the terminal driver's).
inline constexpr int kVOPCnxEvent = kCnxEventTerminal;

enum : uint16_t {
  kVOPEventNoReply = 1,
  kVOPEventRepVOD = 2,
  kVOPEventRepValue = 3,
  kVOPEventProgress = 4,
};

// What the session reports with kVOPCnxEvent. The buffer and the record
// live for the length of the handler's call.
struct TVOPEvent {
  uint16_t SubKind = 0;
  TVOD* Records = nullptr;  // RepVOD, RepValue: read from position 0
  const TVODRecord* Value = nullptr;  // RepValue
  uint8_t Flags = 0;   // RepVOD
  uint8_t Status = 0;  // NoReply
  int32_t Progress = 0;
};

class TSocketVOP : public TNetSocket {
  BRIXY_SOCKET_CLASS(TSocketVOP)

 public:
  ~TSocketVOP() override;
  void Event(TTeleEvent kind) override;
  bool WorkPending() const override;

  // A complete message from the peer (at least two bytes).
  void HandleMessage(const std::string& message);

  uint8_t SessionState() const { return state_; }
  uint8_t PeerAccess() const { return peer_access_; }
  uint8_t LinkState() const { return link_state_; }
  const std::string& OwnIdentity() const { return identity_; }
  const std::string& PeerIdentity() const { return peer_identity_; }
  // The identity of the user the peer logged in as; empty for a guest.
  const std::string& UserName() const { return user_name_; }
  // Binds the session to the running VOP import site whose caption is the
  // identity (trimmed, letter case ignored), dropping the binding it had;
  // false when there is none. A Ping without log-in binds by the peer's
  // identity, a Ping with one drops the binding (the session then acts for
  // its user), and the import binds the session that made a site. The
  // bound site gives the Ping's option letters and the log-in a refused
  // Ping offers; the session follows the site (subscribed) and forgets it
  // when it goes.
  bool BindSite(std::string_view identity);
  TNodRessIESiteTeleVOPImport* BoundSite() const { return bound_site_; }
  int32_t TimeOuts() const { return time_outs_; }

  // The owner's requests of the peer (vop_requests.cpp): a sub-tree
  // (flags kVOPFullRecords, kVOPChildrenOnly) or one value, the path as the
  // peer resolves it. Sent only while Ready(); false, and nothing sent,
  // otherwise or for a path past 255 bytes. The answer comes as an event.
  bool RequestReadVOD(uint8_t flags, std::string_view path);
  bool RequestReadValue(std::string_view path);
  // Both ends know each other and the session is idle with nothing going
  // out: a request of the owner's goes now.
  bool Ready() const;
  // The event being reported (see the file comment); SubKind 0 outside.
  const TVOPEvent& Reported() const { return reported_; }
  // The messagerie's progress of a message sent or received: its announced
  // length (0: none) and the bytes so far.
  void TransferProgress(uint32_t announced, uint32_t done);

 protected:
  TSocketVOP() = default;

 private:
  TMessagerieVOP* VOP() const;
  void Opened();
  void Closing();
  void Tick();
  void TickWaiting();
  void TimedOut();
  // The next request (vop_poll.cpp), once both ends know each other: for
  // the VOP site of the peer on this connection (its caption the peer's
  // identity), the clock written when the site asks, else the clock check
  // when due, else the next point whose Synchro is set (its export written,
  // else its import read, at the point's remote address); with nothing to
  // do for the site, on a calling connection, the push of the connection's
  // publication.
  void Poll();
  bool PollSite(TNodRessIESiteTeleVOPImport& site);
  bool PollPoint(TNodRessImportExport_& point);
  void StatusReceived(uint8_t status);
  // A RepValue for the outstanding clock check or point import, else the
  // owner's.
  void TakeRepValue(const TVOPMessage& m);
  void TakeRepVOD(const TVOPMessage& m, bool parsed);
  // Raises kVOPCnxEvent with the event; false when the session closed
  // meanwhile.
  bool Report(const TVOPEvent& event);
  // The owner's request ended without its reply.
  void OwnerNoReply(uint8_t status);
  // The owner's request answered: the event, its records the decoded
  // reply read from the start.
  void OwnerReply(TVOPEvent& event);
  void ReportWaiting();
  void ClearExchanges();
  void ClockChecked(const TVODRecord& rec);
  TNodRessVOPExport* Publication() const;
  void DropBinding();
  void BoundSiteEvent(TNod* node, int notice);
  // A serial line straight to the peer: its one site is the session's.
  bool DirectSerial() const;
  // The VOP import site of the peer on this connection; nil when none.
  TNodRessIESiteTeleVOPImport* PeerSite() const;
  // The running VOP import site whose connection is this session's, when
  // only one is (before the peer has said who it is); nil otherwise.
  TNodRessIESiteTeleVOPImport* ConnexionSite() const;
  // The Ping's option letters: E events, T traces, V values, B a build.
  std::string OptionLetters() const;
  bool SendRequest(const std::string& message, std::string_view trace, uint8_t kind);

  // Serving the peer's requests (vop_serve.cpp).
  // The logged-in user's level as it stands now; -1 for a guest.
  int32_t UserLevel() const;
  TNod* Reach(std::string_view path) const;
  void ServeRequest(const TVOPMessage& m, bool parsed);
  void ServeReadVOD(const TVOPMessage& m, int32_t level);
  void ServeWriteVOD(const TVOPMessage& m, int32_t level);
  void ServeReadValue(const TVOPMessage& m, int32_t level);
  void ServeWriteValue(const TVOPMessage& m, int32_t level);
  void ServeEdite(const TVOPMessage& m, int32_t level);
  bool EditNode(TNod& node, const TVOPMessage& m, int32_t level);
  void ServePush(const TVOPMessage& m);
  void ServeAgent(const TVOPMessage& m);

  // Sends the message built by the caller; false when there was none.
  bool Send(const std::string& message, std::string_view trace);
  void AwaitReply(uint8_t kind);
  uint8_t NewSeq();
  bool SendPing(bool with_login);
  std::string LoginOfConnexion() const;
  void ReplyStatus(uint8_t seq, uint8_t status);
  void ReferenceError(uint8_t kind, uint8_t seq);
  bool TraceRecording() const;
  void TraceMessage(uint8_t kind_of_trace, uint8_t seq, uint8_t kind, std::string_view text);

  // A Ping or Pong from the peer: the channel's network shows running.
  void PeerHeard();
  void ServePing(const TVOPMessage& m);
  uint8_t LogIn(std::string_view login);
  void TakePong(const TVOPMessage& m);
  void TakeStatus(const TVOPMessage& m);
  void ReplyDone();

  uint8_t state_ = kVOPStarting;
  uint8_t outstanding_ = 0;
  uint16_t reply_timer_ = 0;
  uint8_t seq_ = 0;
  int32_t time_outs_ = 0;
  uint8_t peer_access_ = kVOPPeerUnknown;
  uint8_t link_state_ = kVOPLinkRefused;
  bool contact_ = false;
  bool login_sent_ = false;
  bool push_outstanding_ = false;
  bool export_outstanding_ = false;
  bool import_outstanding_ = false;
  uint16_t exchange_number_ = 0;
  int32_t point_cursor_ = 0;
  // The full path of the point (or of the clock) of the outstanding
  // exchange, and of the site whose clock is checked.
  std::string outstanding_path_;
  std::string clock_site_path_;
  uint32_t progress_mark_ = 0;
  std::string identity_;
  std::string options_;
  std::string peer_identity_;
  std::string user_name_;
  TNodRessIESiteTeleVOPImport* bound_site_ = nullptr;
  // The kind of the owner's request awaiting its reply; 0 when none.
  uint8_t owner_request_ = 0;
  // The record part of the reply being reported.
  TVOD decode_;
  TVOPEvent reported_;
};

class TMessagerieVOP : public TMessagerie {
  BRIXY_MESSAGERIE_CLASS(TMessagerieVOP)

 public:
  ~TMessagerieVOP() override;
  static void Descriptor(TProtocolDescriptor& d);

  void Event(TTeleEvent kind) override;
  // kComErrorParam without a connection, kComBusy when the session exists.
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  TComResult Receive(TBuffer& buffer) override;

  // The session wrote a whole message: cut it and send the first frame.
  void StartMessage(std::string message);
  // Two blanks, ESC, "W20", raw, to wake a line that lost its framing.
  void SendEscape();
  bool Sending() const { return out_ != nullptr && (out_->Sending() || !frame_.empty()); }
  uint32_t Receiving() const { return in_ != nullptr ? in_->Assembled() : 0; }
  // A whole frame has arrived that no step has taken yet.
  bool FrameWaiting() const { return in_ != nullptr && in_->FrameWaiting(); }
  // The largest message this messagerie takes (0 before it opens).
  uint32_t MessageMax() const { return in_ != nullptr ? in_->MessageMax() : 0; }

 protected:
  TMessagerieVOP() = default;

 private:
  TSocketVOP* Session() const;
  void SendStep();
  void ReceiveStep();
  // The channel is a serial line straight to the peer.
  bool DirectSerial() const;

  std::unique_ptr<TVOPSegmenter> out_;
  std::unique_ptr<TVOPReassembler> in_;
  std::string frame_;  // a frame the channel has not taken yet
  int32_t idle_timer_ = 0;  // seconds timer (SecTimerStart)
};

void RegisterVOPProtocol();
